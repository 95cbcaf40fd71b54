#pragma once
// The review page "审核管理主界面" with its two docked lists, the pending list "备课包审核" and the
// decision dialog for the checked pending packages.
#include <QDialog>
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"
#include "UnitAuditPage.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

inline const QString kPendingLoading = QStringLiteral("正在加载待审备课包信息，请稍候...");
inline const QString kPendingFailed = QStringLiteral("获取审核包列表失败！\r\n错误信息：");
inline const QString kAuditNoneChecked = QStringLiteral("请勾选要审核的备课包信息，再进行审核操作！");
inline const QString kAuditSucceeded = QStringLiteral("审核操作成功！");
inline const QString kAuditFailed = QStringLiteral("审核操作失败！");
inline const QString kAuditChooseDecision = QStringLiteral("请选择“通过”、“拒绝”或“终止”！");
inline const QString kAuditViewTooLong = QStringLiteral("“审核意见”内容过长，最大允许输入50个字符！");
inline const QString kPushViewTooLong = QStringLiteral("“推送意见”内容过长，最大允许输入50个字符！");

// The pending list's query and its last reply, kept for the whole program.
extern rPacksListParam PendingQuery;
extern rTaskList PendingPage;

// "备课包审核": the packages waiting at the reviewer's level.
class TfrmPreAudit : public TAuditListPage {
  Q_OBJECT
 public:
  explicit TfrmPreAudit(QWidget* parent = nullptr);
  QPushButton* btnAudit;

  void btnSearchClick() override;
  void btnClearClick() override;
  void btnAuditClick();

 protected:
  const rTaskList& Page() const override { return PendingPage; }
  void LoadPage(int page) override;
  int CounterSubItem() const override { return 8; }
};
extern QPointer<TfrmPreAudit> frmPreAudit;

// "备课包审核": pass, refuse or stop the selected packages, optionally pushing a pass on or
// recommending it as excellent.
class TfrmPreAuditInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreAuditInfo(QWidget* parent = nullptr);
  int auditLevel = 0;
  bool fbSuccess = false;
  bool iscancel = false;

  QPlainTextEdit* mmo;
  QRadioButton* rdoPass;
  QRadioButton* rdoRefuse;
  QRadioButton* rdoStop;
  QCheckBox* chkPush;
  QCheckBox* chkChoiced;
  QWidget* sPanel1;
  QPlainTextEdit* sMemo1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void done(int result) override;

 private:
  void rdoPassClick();
  void rdoRefuseOrStopClick();
  void btnOKClick();
  bool decided_ = false;
};

// "审核管理主界面": btnPreAudit ("待审备课包") docks the pending list into pnlAudit, created once and
// queried again when it already shows; btnPreAuditPackge the reviewed list likewise.
class TfrmPreAuditMain : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPreAuditMain(QWidget* parent = nullptr);
  QPushButton* btnPreAudit;
  QPushButton* btnPreAuditPackge;
  QWidget* pnlAudit;

 private:
  void Dock(QWidget* page, QWidget* other);
  void btnPreAuditClick();
  void btnPreAuditPackgeClick();
};
extern QPointer<TfrmPreAuditMain> frmPreAuditMain;
