/*
 * Lists packages already reviewed and applies six bulk actions to the checked rows. The filters go
 * into ReviewedQuery, LoadPage fills ReviewedPage and the rows, and Bulk reads its facts back from
 * the row cells. Bulk sorts the rows into allowed and refused, asks about the refused ones, takes
 * a comment for the four sharing actions and sends one request. A success searches again, so that
 * the next action judges the new states.
 */
#include "UnitPreAuditPackge.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminWidgets.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uLoading.h"

rPacksListParam ReviewedQuery;
bool ReviewedQueryReady = false;
rTaskList ReviewedPage;
rSharedNew ReviewedChange;
rPackageChoiceStatus ChoiceChange;
QPointer<TfrmPreAuditPackge> frmPreAuditPackge;

using auditrules::TBulk;

TfrmPreAuditPackge::TfrmPreAuditPackge(QWidget* parent) : TAuditListPage(parent) {
  setObjectName(QStringLiteral("frmPreAuditPackge"));
  setWindowTitle(QStringLiteral("已审备课包"));
  AuditLevel = CurRuvUser.AuditLevel;
  // LoadPage fills the subitems to match: 1 to 6 name to master, 7 scope, 8 state, 9 to 12
  // counters, 13 empty, 14 the ID, 15 the choice text and 16 the starting scope. Bulk reads by
  // these numbers, so they have to move together.
  fiColPID = 14;
  BuildPage({QStringLiteral("序号"), QStringLiteral("备课包名称"), QStringLiteral("备课类型"),
             QStringLiteral("课程类型"), QStringLiteral("学科"), QStringLiteral("年级"),
             QStringLiteral("负责人"), QStringLiteral("共享范围"), QStringLiteral("当前状态"),
             QStringLiteral("浏览量"), QStringLiteral("收藏量"), QStringLiteral("评论量"),
             QStringLiteral("评分"), QString(), QString(), QString(), QString()},
            Col(13));
  cbbShareState = new QComboBox(this);
  cbbShareState->setObjectName(QStringLiteral("cbbShareState"));
  cbbAudioState = new QComboBox(this);
  cbbAudioState->setObjectName(QStringLiteral("cbbAudioState"));
  cbbAudioOperate = new QComboBox(this);
  cbbAudioOperate->setObjectName(QStringLiteral("cbbAudioOperate"));
  // AuditLevel must be set by now, since KindNames builds the operation list from it.
  const struct {
    const char* caption;
    QComboBox* combo;
    QStringList items;
  } combos[] = {{"共享范围", cbbShareState, auditrules::ScopeNames()},
                {"当前状态", cbbAudioState, auditrules::StateNames()},
                {"审核操作", cbbAudioOperate, auditrules::KindNames(AuditLevel)}};
  for (const auto& c : combos) {
    auto* l = new QLabel(QString::fromUtf8(c.caption), this);
    PlainLabel(l);
    filterRow->addWidget(l);
    filterRow->addWidget(c.combo);
    c.combo->addItems(c.items);
    c.combo->setCurrentIndex(0);
  }
  filterRow->addStretch();
  FillCommonCombos();

  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("撤销"));
  btnPush = NamedButton(this, "btnPush", QStringLiteral("推送"));
  btnRelegation = NamedButton(this, "btnRelegation", QStringLiteral("降级"));
  btnStop = NamedButton(this, "btnStop", QStringLiteral("终止"));
  btnFine = NamedButton(this, "btnFine", QStringLiteral("推荐精品"));
  btnCancelFine = NamedButton(this, "btnCancelFine", QStringLiteral("取消精品"));
  // Hidden buttons leave no gap: the row's layout closes up behind them.
  for (QPushButton* b : {btnCancel, btnPush, btnRelegation, btnStop, btnFine, btnCancelFine, btnOpen})
    actionRow->addWidget(b);
  // Level 3 gets no relegation, level 5 neither withdrawal nor push; other values keep all three.
  btnRelegation->setVisible(AuditLevel != 3);
  btnCancel->setVisible(AuditLevel != 5);
  btnPush->setVisible(AuditLevel != 5);

  ConnectQueryControls();
  const struct {
    QPushButton* b;
    TBulk action;
  } actions[] = {{btnCancel, TBulk::Cancel}, {btnPush, TBulk::Push}, {btnRelegation, TBulk::Relegation},
                 {btnStop, TBulk::Stop},     {btnFine, TBulk::Fine}, {btnCancelFine, TBulk::CancelFine}};
  // The lambda copies its entry because the array is gone once the constructor returns.
  for (const auto& a : actions) connect(a.b, &QPushButton::clicked, this, [this, a] { Bulk(a.action); });
}

void TfrmPreAuditPackge::btnSearchClick() {
  Search([this] {
    // Stays false until the query is complete; while it is false, as before the first search,
    // LoadPage shows a message instead of loading.
    ReviewedQueryReady = false;
    auditrules::TFilters f = ReadFilters();
    f.Scope = cbbShareState->currentText();
    f.State = cbbAudioState->currentText();
    f.Kind = cbbAudioOperate->currentText();
    auditrules::FillReviewedQuery(ReviewedQuery, f, CurRuvUser, CurUserInfo.ID);
    ReviewedQueryReady = true;
  });
}

void TfrmPreAuditPackge::btnClearClick() {
  ClearCommonFilters();
  for (QComboBox* c : {cbbShareState, cbbAudioState, cbbAudioOperate}) c->setCurrentIndex(0);
}

void TfrmPreAuditPackge::LoadPage(int page) {
  if (!ReviewedQueryReady) {
    MsgInfo(kReviewedNotQueried);
    return;
  }
  LoadPacks(ReviewedQuery, page, kReviewedLoading, kReviewedFailed, ReviewedPage, [](const rTask& t) {
    return NameToMaster(t) +
           QStringList{SharedScopeNameByID(t.SharedScope), VerifyStateNameByID(t.VerifyState)} + Counters(t) +
           QStringList{QString(), QString::number(t.ID),
                       t.IsChoiced ? auditrules::kChoiced : auditrules::kNotChoiced,
                       QString::number(t.StartShareScope)};
  });
}

void TfrmPreAuditPackge::Bulk(TBulk action) {
  const auditrules::TBulkTexts& texts = auditrules::BulkTexts(action);
  ClearSelLists();
  const QList<QTreeWidgetItem*> checked = CheckedRows();
  QStringList refused;
  for (QTreeWidgetItem* r : checked) {
    // State and scope are shown as names and have to be looked up again as IDs; the choice is
    // compared with the same text that LoadPage wrote.
    const int state = VerifyStateIDByName(VerifyStateList, SubItem(r, 8));
    const bool choiced = SubItem(r, 15) == auditrules::kChoiced;
    const int start = SubItem(r, 16).toInt();
    const int scope = SharedScopeIDByName(SharedScopeList, SubItem(r, 7));
    if (!auditrules::BulkAllows(action, AuditLevel, state, choiced, start, scope)) {
      // A refused row is remembered by name only and adds to none of the lists, which keeps them
      // parallel.
      refused << QStringLiteral("【") + SubItem(r, 1) + QStringLiteral("】");
      continue;
    }
    const qint64 id = PackageIDOf(r);
    SelPackageIDList << id;
    // A push adds subject and grade for each package, relegation and stop add a change ID looked
    // up for this user and level, and the other actions go by package ID alone.
    if (action == TBulk::Push) {
      SelSubjectIDList << SubjectIDByName(SubjectList, SubItem(r, 4));
      SelGradeIDList << GradeIDByName(GradeList, SubItem(r, 5));
    }
    if (action == TBulk::Relegation || action == TBulk::Stop)
      SelChangeIDList << auditrules::AnsweredChangeID(ReviewedPage.SharedList, id, CurUserInfo.ID,
                                                      AuditLevel);
  }
  if (checked.isEmpty()) {
    MsgInfo(texts.NoSelection);
    return;
  }
  // Fine and CancelFine switch a mark through ChoiceChange; the other four actions use
  // ReviewedChange and ask for a comment.
  const bool share = action != TBulk::Fine && action != TBulk::CancelFine;
  if (share) {
    auditrules::FillBulkChange(ReviewedChange, action, AuditLevel, CurRuvUser.AuditDeptID);
    ReviewedChange.SubmitUser = CurUserInfo.ID;
    ReviewedChange.SubmitUserName = CurUserInfo.RealName;
  } else {
    ChoiceChange.PackageList = SelPackageIDList;
    ChoiceChange.IsChoice = action == TBulk::Fine ? 1 : 0;
  }
  // With three rows checked and one refused, the question names that one and OK goes on with the
  // other two. All three refused ends here; none refused asks nothing.
  if (!refused.isEmpty()) {
    if (SelPackageIDList.isEmpty()) {
      MsgInfo(texts.NoneAllowed);
      return;
    }
    if (!MsgOkCancel(texts.Question + refused.join(QLatin1Char('\r')))) return;
  }
  if (share) {
    QPointer<TfrmPreAuditPackgeInfo> dialog = new TfrmPreAuditPackgeInfo(window());
    dialog->setWindowTitle(texts.Caption);
    dialog->sLabel2->setText(texts.Label);
    // The second test matters when the dialog was destroyed while exec ran: ok is then false, its
    // text is not read, and delete on the null pointer does nothing.
    const bool ok = dialog->exec() == QDialog::Accepted && dialog;
    ReviewedChange.SubmitDesc = ok ? dialog->mmo->toPlainText() : QString();
    delete dialog.data();
    if (!ok) return;
  }
  QString error;
  bool ok = false;
  // Fine and CancelFine differ only by the IsChoice set above, so they share one call.
  switch (action) {
    case TBulk::Fine:
    case TBulk::CancelFine:
      ok = RuvApi.PackageChoiceStatusChange(ChoiceChange, error);
      break;
    case TBulk::Push:
      ok = RuvApi.CreateSharedPackageList(ReviewedChange, error);
      break;
    case TBulk::Relegation:
      ok = RuvApi.ReduceSharedPackageList(ReviewedChange, error);
      break;
    case TBulk::Stop:
      ok = RuvApi.StopSharedPackageList(ReviewedChange, error);
      break;
    case TBulk::Cancel:
      ok = RuvApi.CancelSharedPackageList(ReviewedChange, error);
      break;
  }
  // The text in error is not shown, and the list stays as it was because no search follows.
  if (!ok) {
    MsgInfo(texts.Failure);
    return;
  }
  MsgInfo(texts.Success);
  btnSearch->click();
}

// ---- The comment dialog ---------------------------------------------------------------------------

TfrmPreAuditPackgeInfo::TfrmPreAuditPackgeInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreAuditPackgeInfo"));
  auto* l = new QVBoxLayout(this);
  sLabel2 = new QLabel(QStringLiteral("审核意见："), this);
  sLabel2->setObjectName(QStringLiteral("sLabel2"));
  PlainLabel(sLabel2);
  l->addWidget(sLabel2);
  mmo = CommentMemo(this, l);
  OkCancelRow(this, l, btnOK, btnCancel);
  SingleBorderDialog(this);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreAuditPackgeInfo::btnOKClick);
  // Unlike the page's btnCancel, which withdraws a share, this one rejects, and Bulk then returns
  // before any request.
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmPreAuditPackgeInfo::btnOKClick() {
  // Too long a comment keeps the dialog open with its text. The message quotes sLabel2, which Bulk
  // has set to the action's own label.
  if (AnsiLengthExceeds(mmo->toPlainText(), 50)) {
    MsgInfo(QStringLiteral("“") + sLabel2->text() + QStringLiteral("”内容过长，最大允许输入50个字符！"));
    mmo->setFocus();
    return;
  }
  accept();
}
