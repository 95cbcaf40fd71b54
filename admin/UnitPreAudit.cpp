/*
 * Lets a reviewer decide on shared packages that wait at their level. A search fills PendingQuery,
 * LoadPage puts the reply into PendingPage and the rows, and btnAuditClick gathers the checked
 * rows into the program-wide Sel lists before it opens TfrmPreAuditInfo. That dialog builds the
 * request from those lists, sends it and leaves fbSuccess and iscancel for the caller to read.
 * TfrmPreAuditMain hosts this list and the reviewed list in one panel, showing one at a time.
 */
#include "UnitPreAudit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminWidgets.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreAuditPackge.h"
#include "uLoading.h"
#include "unitSharePrepare.h"

rPacksListParam PendingQuery;
rTaskList PendingPage;
QPointer<TfrmPreAudit> frmPreAudit;
QPointer<TfrmPreAuditMain> frmPreAuditMain;

// ---- The pending list -----------------------------------------------------------------------------

TfrmPreAudit::TfrmPreAudit(QWidget* parent) : TAuditListPage(parent) {
  setObjectName(QStringLiteral("frmPreAudit"));
  setWindowTitle(QStringLiteral("备课包审核"));
  AuditLevel = CurRuvUser.AuditLevel;
  // Name to master fill subitems 1 to 6, the state 7 and the four counters 8 to 11, so the ID that
  // LoadPage appends lands in 12. When columns move, this number, CounterSubItem and the subitems
  // read in btnAuditClick have to move together.
  fiColPID = 12;
  BuildPage({QStringLiteral("序号"), QStringLiteral("备课包名称"), QStringLiteral("备课类型"),
             QStringLiteral("课程类型"), QStringLiteral("学科"), QStringLiteral("年级"),
             QStringLiteral("负责人"), QStringLiteral("当前状态"), QStringLiteral("浏览量"),
             QStringLiteral("收藏量"), QStringLiteral("评论量"), QStringLiteral("评分"), QString()},
            Col(12));
  // The three filters keep to the left, each label beside its box, as on the reviewed list.
  filterRow->addStretch();
  btnAudit = new QPushButton(QStringLiteral("审核"), this);
  btnAudit->setObjectName(QStringLiteral("btnAudit"));
  actionRow->addWidget(btnAudit);
  actionRow->addWidget(btnOpen);
  pnlPage->ReloadWhenOutOfRange = true;
  FillCommonCombos();
  ConnectQueryControls();
  connect(btnAudit, &QPushButton::clicked, this, &TfrmPreAudit::btnAuditClick);
}

void TfrmPreAudit::btnSearchClick() {
  Search([this] { auditrules::FillPendingQuery(PendingQuery, ReadFilters(), CurRuvUser, CurUserInfo.ID); });
}

void TfrmPreAudit::btnClearClick() {
  ClearCommonFilters();
}

void TfrmPreAudit::LoadPage(int page) {
  // Only the page number changes here; the filters stay those that the last search wrote into
  // PendingQuery, even if the boxes have been edited since.
  PendingQuery.PageIndex = page;
  LoadPacks(PendingQuery, page, kPendingLoading, kPendingFailed, PendingPage, [](const rTask& t) {
    return NameToMaster(t) + QStringList{VerifyStateNameByID(t.VerifyState)} + Counters(t) +
           QStringList{QString::number(t.ID)};
  });
}

void TfrmPreAudit::btnAuditClick() {
  // The lists outlive each click, so they start empty. They are filled in row order and stay
  // parallel: entry 0 of the package, subject, grade and change lists belongs to the first checked
  // row.
  ClearSelLists();
  const QList<QTreeWidgetItem*> checked = CheckedRows();
  for (QTreeWidgetItem* r : checked) {
    SelPackageIDList << PackageIDOf(r);
    SelSubjectIDList << SubjectIDByName(SubjectList, SubItem(r, 4));
    SelGradeIDList << GradeIDByName(GradeList, SubItem(r, 5));
  }
  for (QTreeWidgetItem* r : checked)
    SelChangeIDList << auditrules::LastChangeID(PendingPage.SharedList, PackageIDOf(r));
  if (checked.isEmpty()) {
    MsgInfo(kAuditNoneChecked);
    return;
  }
  // exec runs an event loop in which the parent window, and the dialog with it, can be destroyed;
  // the QPointer then reads null and nothing more is touched.
  QPointer<TfrmPreAuditInfo> dialog = new TfrmPreAuditInfo(window());
  dialog->exec();
  if (!dialog) return;
  // Read before the dialog is deleted. Success searches again, a cancel says nothing, and neither
  // flag set means that the request failed.
  const bool success = dialog->fbSuccess, cancelled = dialog->iscancel;
  delete dialog.data();
  if (success) {
    MsgInfo(kAuditSucceeded);
    btnSearch->click();
  } else if (!cancelled) {
    // The server's own words are not shown here.
    MsgInfo(kAuditFailed);
  }
}

// ---- The decision dialog --------------------------------------------------------------------------

TfrmPreAuditInfo::TfrmPreAuditInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreAuditInfo"));
  setWindowTitle(QStringLiteral("备课包审核"));
  auditLevel = CurRuvUser.AuditLevel;
  auto* l = new QVBoxLayout(this);
  auto* caption = new QLabel(QStringLiteral("审核意见："), this);
  PlainLabel(caption);
  l->addWidget(caption);
  mmo = CommentMemo(this, l);
  auto* radios = new QHBoxLayout;
  rdoPass = new QRadioButton(QStringLiteral("通过"), this);
  rdoPass->setObjectName(QStringLiteral("rdoPass"));
  rdoRefuse = new QRadioButton(QStringLiteral("拒绝"), this);
  rdoRefuse->setObjectName(QStringLiteral("rdoRefuse"));
  rdoStop = new QRadioButton(QStringLiteral("终止"), this);
  rdoStop->setObjectName(QStringLiteral("rdoStop"));
  for (QRadioButton* r : {rdoPass, rdoRefuse, rdoStop}) radios->addWidget(r);
  radios->addStretch();
  l->addLayout(radios);
  auto* checks = new QHBoxLayout;
  chkPush = new QCheckBox(QStringLiteral("推送上级审核"), this);
  chkPush->setObjectName(QStringLiteral("chkPush"));
  chkChoiced = new QCheckBox(QStringLiteral("推荐精品"), this);
  chkChoiced->setObjectName(QStringLiteral("chkChoiced"));
  checks->addWidget(chkPush);
  checks->addWidget(chkChoiced);
  checks->addStretch();
  l->addLayout(checks);
  sPanel1 = new QWidget(this);
  sPanel1->setObjectName(QStringLiteral("sPanel1"));
  auto* pl = new QVBoxLayout(sPanel1);
  pl->setContentsMargins(0, 0, 0, 0);
  auto* pushCaption = new QLabel(QStringLiteral("推送意见："), sPanel1);
  PlainLabel(pushCaption);
  pl->addWidget(pushCaption);
  sMemo1 = new QPlainTextEdit(sPanel1);
  sMemo1->setObjectName(QStringLiteral("sMemo1"));
  LimitAnsiBytes(sMemo1, 50);
  pl->addWidget(sMemo1);
  l->addWidget(sPanel1);
  OkCancelRow(this, l, btnOK, btnCancel);
  SingleBorderDialog(this);

  // Level 3 has no stop choice. The two ticks below belong to a pass and stay disabled until
  // rdoPass is clicked, which in turn leaves chkPush disabled at level 5.
  rdoStop->setVisible(auditLevel != 3);
  sPanel1->hide();
  chkPush->setEnabled(false);
  chkChoiced->setEnabled(false);
  // The radios are wired by clicked, not toggled, so clicking an already chosen rdoPass runs its
  // handler again and drops both ticks.
  connect(rdoPass, &QRadioButton::clicked, this, &TfrmPreAuditInfo::rdoPassClick);
  connect(rdoRefuse, &QRadioButton::clicked, this, &TfrmPreAuditInfo::rdoRefuseOrStopClick);
  connect(rdoStop, &QRadioButton::clicked, this, &TfrmPreAuditInfo::rdoRefuseOrStopClick);
  // Unticking chkPush from code also emits toggled and hides the panel; the hide calls in the
  // radio handlers cover the case where the tick did not change.
  connect(chkPush, &QCheckBox::toggled, sPanel1, &QWidget::setVisible);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreAuditInfo::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::close);
}

void TfrmPreAuditInfo::rdoPassClick() {
  chkPush->setChecked(false);
  chkChoiced->setChecked(false);
  sPanel1->hide();
  chkPush->setEnabled(auditLevel != 5);
  chkChoiced->setEnabled(true);
}

void TfrmPreAuditInfo::rdoRefuseOrStopClick() {
  for (QCheckBox* c : {chkPush, chkChoiced}) {
    c->setChecked(false);
    c->setEnabled(false);
  }
  sPanel1->hide();
}

void TfrmPreAuditInfo::btnOKClick() {
  using auditrules::TDecision;
  const TDecision d = rdoPass->isChecked()     ? TDecision::Pass
                      : rdoRefuse->isChecked() ? TDecision::Refuse
                      : rdoStop->isChecked()   ? TDecision::Stop
                                               : TDecision::None;
  if (d == TDecision::None) {
    MsgInfo(kAuditChooseDecision);
    return;
  }
  // A reference, so the shared record is already changed when a length check below returns to the
  // open dialog; nothing has been sent by then.
  rSharedNew& info = SharedNewInfo;
  auditrules::DecisionFields(auditLevel, d, info.VerifyState, info.VerifyKind);
  if (d == TDecision::Pass) {
    info.IsPush = chkPush->isChecked();
    info.IsChoiced = chkChoiced->isChecked() ? 1 : 0;
  } else if (d == TDecision::Refuse) {
    info.IsPush = false;
    info.IsChoiced = 0;
  }
  const QString comment = mmo->toPlainText();
  if (AnsiLengthExceeds(comment, 50)) {
    MsgInfo(kAuditViewTooLong);
    mmo->setFocus();
    return;
  }
  info.PackageIDList = SelPackageIDList;
  info.ChangeIDList = SelChangeIDList;
  QString error;
  // The two requests carry the comment in different fields: a stop sends it as SubmitDesc, a pass
  // or refusal as VerifyView, which leaves SubmitDesc for the push comment.
  if (d == TDecision::Stop) {
    info.SubmitUser = CurUserInfo.ID;
    info.SubmitUserName = CurUserInfo.RealName;
    info.SubmitDesc = comment;
    fbSuccess = RuvApi.StopSharedPackageList(info, error);
  } else {
    info.SubjectIDList = SelSubjectIDList;
    info.GradeIDList = SelGradeIDList;
    info.VerifyUser = CurUserInfo.ID;
    info.VerifyUserName = CurUserInfo.RealName;
    info.VerifyView = comment;
    info.DeptID = CurRuvUser.AuditDeptID;
    if (info.IsPush) {
      const QString push = sMemo1->toPlainText();
      if (AnsiLengthExceeds(push, 50)) {
        MsgInfo(kPushViewTooLong);
        sMemo1->setFocus();
        return;
      }
      info.SubmitDesc = push;
    } else {
      // The record is reused between decisions, so an earlier push or stop comment would otherwise
      // go out with this one.
      info.SubmitDesc.clear();
    }
    fbSuccess = RuvApi.AuditSharedPackageList(info, error);
  }
  // Both flags are set before accept, which ends in done: without decided_ a sent decision would
  // count as cancelled. They are set after a failed request too, so the dialog closes and
  // btnAuditClick reports the failure.
  decided_ = true;
  iscancel = false;
  accept();
}

// Every way out ends here: "取消", the close box and Escape (which rejects without a close event).
void TfrmPreAuditInfo::done(int result) {
  if (!decided_) iscancel = true;
  QDialog::done(result);
}

// ---- The review page ------------------------------------------------------------------------------

TfrmPreAuditMain::TfrmPreAuditMain(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreAuditMain"));
  setWindowTitle(QStringLiteral("审核管理主界面"));
  auto* l = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btnPreAudit = new QPushButton(QStringLiteral("待审备课包"), this);
  btnPreAudit->setObjectName(QStringLiteral("btnPreAudit"));
  btnPreAuditPackge = new QPushButton(QStringLiteral("已审备课包"), this);
  btnPreAuditPackge->setObjectName(QStringLiteral("btnPreAuditPackge"));
  for (QPushButton* b : {btnPreAudit, btnPreAuditPackge}) {
    b->setCheckable(true);
    bar->addWidget(b);
  }
  bar->addStretch();
  l->addLayout(bar);
  pnlAudit = new QWidget(this);
  pnlAudit->setObjectName(QStringLiteral("pnlAudit"));
  auto* pl = new QVBoxLayout(pnlAudit);
  pl->setContentsMargins(0, 0, 0, 0);
  l->addWidget(pnlAudit, 1);
  connect(btnPreAudit, &QPushButton::clicked, this, &TfrmPreAuditMain::btnPreAuditClick);
  connect(btnPreAuditPackge, &QPushButton::clicked, this, &TfrmPreAuditMain::btnPreAuditPackgeClick);
}

// A page enters the layout once; after that the two pages only trade places by hide and show.
// other is null until its own button has been used.
void TfrmPreAuditMain::Dock(QWidget* page, QWidget* other) {
  if (other) other->hide();
  if (pnlAudit->layout()->indexOf(page) < 0) {
    // setParent hides the page, so show has to come after it.
    page->setParent(pnlAudit);
    page->setWindowFlags(Qt::Widget);
    pnlAudit->layout()->addWidget(page);
  }
  page->show();
  page->repaint();
}

void TfrmPreAuditMain::btnPreAuditClick() {
  // A checkable button has already flipped itself when clicked fires; setting both states keeps
  // this one down on a second click.
  btnPreAudit->setChecked(true);
  btnPreAuditPackge->setChecked(false);
  // A missing list is created, one already in front searches again, and a hidden one is only
  // docked. This has to come before Dock, which makes the page visible.
  if (!frmPreAudit) {
    frmPreAudit = new TfrmPreAudit(pnlAudit);
    frmPreAudit->hide();
  } else if (frmPreAudit->isVisible()) {
    frmPreAudit->btnSearch->click();
  }
  Dock(frmPreAudit, frmPreAuditPackge);
}

void TfrmPreAuditMain::btnPreAuditPackgeClick() {
  btnPreAudit->setChecked(false);
  btnPreAuditPackge->setChecked(true);
  if (!frmPreAuditPackge) {
    frmPreAuditPackge = new TfrmPreAuditPackge(pnlAudit);
    frmPreAuditPackge->hide();
  } else if (frmPreAuditPackge->isVisible()) {
    frmPreAuditPackge->btnSearch->click();
  }
  Dock(frmPreAuditPackge, frmPreAudit);
}
