#pragma once
// "已审备课包": the packages that passed through the reviewer's level, and the six bulk actions on
// the checked ones (push, demote, stop, withdraw a push, mark and unmark excellent) with the
// comment dialog of the four share actions.
#include <QDialog>
#include <QPointer>

#include "CommonIntf_Ruv.h"
#include "UnitAuditPage.h"

class QLabel;
class QPlainTextEdit;

inline const QString kReviewedLoading = QStringLiteral("正在加载已审备课包信息，请稍候...");
inline const QString kReviewedFailed = QStringLiteral("获取已审备课包列表失败！\r\r错误信息：");
inline const QString kReviewedNotQueried = QStringLiteral("请先点击“查询”按钮查询数据！");

extern rPacksListParam ReviewedQuery;
extern bool ReviewedQueryReady;
extern rTaskList ReviewedPage;
extern rSharedNew ReviewedChange;
extern rPackageChoiceStatus ChoiceChange;

class TfrmPreAuditPackge : public TAuditListPage {
  Q_OBJECT
 public:
  explicit TfrmPreAuditPackge(QWidget* parent = nullptr);

  QComboBox* cbbShareState;
  QComboBox* cbbAudioState;
  QComboBox* cbbAudioOperate;
  QPushButton* btnCancel;
  QPushButton* btnPush;
  QPushButton* btnRelegation;
  QPushButton* btnStop;
  QPushButton* btnFine;
  QPushButton* btnCancelFine;

  void btnSearchClick() override;
  void btnClearClick() override;
  void Bulk(auditrules::TBulk action);

 protected:
  const rTaskList& Page() const override { return ReviewedPage; }
  void LoadPage(int page) override;
  int CounterSubItem() const override { return 9; }
};
extern QPointer<TfrmPreAuditPackge> frmPreAuditPackge;

// The comment of one bulk action; the caller sets the caption and the label.
class TfrmPreAuditPackgeInfo : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreAuditPackgeInfo(QWidget* parent = nullptr);
  QLabel* sLabel2;
  QPlainTextEdit* mmo;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 private:
  void btnOKClick();
};
