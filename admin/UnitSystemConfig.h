#pragma once
// The system settings window "系统设置": the server's function switches and the portal's refresh
// interval, shown from the program-wide SystemParamList and sent back whole on every change.
#include <QAbstractButton>
#include <QDialog>
#include <QMap>
#include <QPointer>
#include <functional>

#include "CommonIntf_Ruv.h"

class QPushButton;
class QSpinBox;

namespace systemconfig_text {
inline const QString kNoParam = QStringLiteral("没有找到指定的系统参数！");
inline const QString kUpdateFailed = QStringLiteral("更新系统参数失败！\r\r错误信息：");
inline const QString kNegativeRefresh = QStringLiteral("门户数据刷新间隔不能小于零分钟！");
inline const QString kApplied = QStringLiteral("设置成功！");
inline const QString kRefreshParam = QStringLiteral("Site_RefreshTime");
}  // namespace systemconfig_text

// An on/off slider "开"/"关". A click asks BeforeChange with the new state first; a refusal leaves
// the slider where it was.
class TOnOffSwitch : public QAbstractButton {
  Q_OBJECT
 public:
  explicit TOnOffSwitch(QWidget* parent = nullptr);
  std::function<bool(bool)> BeforeChange;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void nextCheckState() override;
};

class TfrmSystemConfig : public QDialog {
  Q_OBJECT
 public:
  // The switches' parameter names, in the page's order.
  static const QStringList& SwitchParams();

  explicit TfrmSystemConfig(QWidget* parent = nullptr);
  // Puts the sliders and the number box where SystemParamList says.
  void ShowParams();
  // Allows (true) or refuses the change of one parameter to value: looked up, sent when it
  // differs; a refused update gives the entry its old value back.
  bool SetSwitchParam(const QString& param, const QString& value);

  TOnOffSwitch* Switch(const QString& param) const { return switches_.value(param); }
  QSpinBox* seRefreshTime;
  QPushButton* btnApply;

 private:
  void ApplyClick();
  QMap<QString, TOnOffSwitch*> switches_;
};
extern QPointer<TfrmSystemConfig> frmSystemConfig;
