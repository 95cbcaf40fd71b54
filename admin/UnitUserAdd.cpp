/*
 * Builds the window that enrols platform accounts as users, and the small progress window it
 * drives. The constructor fetches the department tree and the accounts of its first node; showing
 * the window collects that node's subtree and fills the platform list from the stored reply. Rows
 * then move between the platform list and the selected list by user ID, which a hidden column
 * carries. OK sends the selected rows in batches with one shared role set, takes them off the list
 * as they succeed and reports progress by a synchronous event. The IDs gathered in fCreatedIDList
 * outlive the closing of the window, so its opener can read them before deleting it.
 */
#include "UnitUserAdd.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "QovKeys.h"
#include "QuorinCryptUit.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminWidgets.h"
#include "UnitAuditRules.h"
#include "UnitFunctionsUi.h"
#include "UnitSelDept.h"
#include "UnitUserManager.h"
#include "uLoading.h"
#include "unitSharePrepare.h"

// Created by the first OK as a child of the add window and destroyed with it. The pointer then
// turns null by itself, so the next add window creates a new one.
QPointer<TfrmUserAddPosition> frmUserAddPosition;

namespace {

// The layout is chosen by object name alone, so a list needs its name before this is called. A
// list with another name is read with the platform columns, and its IDs would come from the wrong
// cell.
const TUserColumns& ColumnsOf(const QTreeWidget* list) {
  return list->objectName() == QLatin1String("lvSelected") ? kSelectedColumns : kPlatformColumns;
}

// Both windows sit over the main window (the opener's top level), else on their screen.
void CentreOnMainWindow(QWidget* w) {
  // For the progress window the parent is the add window, which is its own top level, so it is
  // centred over that one.
  const QWidget* main = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  const QRect over = main ? main->frameGeometry() : w->screen()->availableGeometry();
  // move() places the top left corner, hence half the size is taken off the centre: a window of
  // 1100 x 700 starts 550 left of it and 350 above it.
  w->move(over.center() - QPoint(w->width() / 2, w->height() / 2));
}

// The ID is the last column in both layouts, so c.id + 1 is the column count: 5 for the platform
// list, 4 for the selected one. Column 0 holds the check box and keeps an empty caption.
QTreeWidget* UserList(QWidget* owner, const char* name) {
  auto* lv = new QTreeWidget(owner);
  lv->setObjectName(QLatin1String(name));
  lv->setRootIsDecorated(false);
  const TUserColumns& c = ColumnsOf(lv);
  QStringList captions(c.id + 1);
  if (c.number >= 0) captions[c.number] = QStringLiteral("序号");
  captions[c.name] = QStringLiteral("教师姓名");
  captions[c.login] = QStringLiteral("登录名");
  lv->setColumnCount(int(captions.size()));
  lv->setHeaderLabels(captions);
  lv->setColumnHidden(c.id, true);
  lv->setColumnWidth(0, 30);
  return lv;
}

// The running number is taken before the row goes in: with three rows present the new one gets 4.
// This stays right only while the existing rows are numbered without gaps.
void AddUserRow(QTreeWidget* list, const QString& trueName, const QString& login, qint64 id) {
  const TUserColumns& c = ColumnsOf(list);
  QStringList cells(c.id + 1);
  if (c.number >= 0) cells[c.number] = QString::number(list->topLevelItemCount() + 1);
  cells[c.name] = trueName;
  cells[c.login] = login;
  cells[c.id] = QString::number(id);
  QTreeWidgetItem* r = PlainItem(list, cells);
  // An item shows a check box only once it has a check state, so the unchecked state is set
  // explicitly.
  r->setCheckState(0, Qt::Unchecked);
}

// The row must still belong to a tree, because treeWidget() of a detached item is null. Callers
// therefore read the ID before they delete the row.
qint64 IdOf(const QTreeWidgetItem* r) {
  return r->text(ColumnsOf(r->treeWidget()).id).toLongLong();
}

// A list without a number column has column -1, which ends the loop before its first pass.
void Renumber(QTreeWidget* list) {
  const int column = ColumnsOf(list).number;
  for (int i = 0; column >= 0 && i < list->topLevelItemCount(); ++i)
    list->topLevelItem(i)->setText(column, QString::number(i + 1));
}

// Both directions of moving rows ask this first, so a user is not entered twice in the list that
// receives the row.
bool HasId(QTreeWidget* list, qint64 id) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (IdOf(list->topLevelItem(i)) == id) return true;
  return false;
}

}  // namespace

// ---- The progress window --------------------------------------------------------------------------

TfrmUserAddPosition::TfrmUserAddPosition(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("frmUserAddPosition"));
  auto* l = new QVBoxLayout(this);
  lblText = new QLabel(kUserAddProgress, this);
  PlainLabel(lblText);
  pbPosition = new QProgressBar(this);
  pbPosition->setObjectName(QStringLiteral("pbPosition"));
  pbPosition->setValue(0);
  l->addWidget(lblText);
  l->addWidget(pbPosition);
  resize(420, 90);
}

// The bar advances by the rows of the finished batch, not to an absolute value: for 2500 users it
// goes 1000, 2000, 2500. The maximum must already be the total, since QProgressBar ignores values
// outside its range.
bool TfrmUserAddPosition::event(QEvent* e) {
  if (e->type() == WM_USER_ADD_PROGRESS) {
    pbPosition->setValue(pbPosition->value() + static_cast<TUserAddProgressEvent*>(e)->posint);
    // The batches run on this thread: paint now, not after the last one.
    repaint();
    return true;
  }
  // Centred at showing rather than in the constructor, so a reused window follows the add window
  // if that was moved between two runs.
  if (e->type() == QEvent::Show) CentreOnMainWindow(this);
  return QDialog::event(e);
}

// The window is hidden and kept between runs, so the bar is emptied here for the next showing.
void TfrmUserAddPosition::hideEvent(QHideEvent* e) {
  pbPosition->setValue(0);
  QDialog::hideEvent(e);
}

// ---- The add window -------------------------------------------------------------------------------

TfrmUserAdd::TfrmUserAdd(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUserAdd"));
  setWindowTitle(QStringLiteral("增加Orvanta用户"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  resize(1100, 700);
  auto* l = new QVBoxLayout(this);
  auto* lists = new QHBoxLayout;
  l->addLayout(lists, 1);
  tvDept = new QTreeWidget(this);
  tvDept->setObjectName(QStringLiteral("tvDept"));
  tvDept->setHeaderHidden(true);
  lists->addWidget(tvDept, 1);

  auto* left = new QVBoxLayout;
  auto* bar = new QHBoxLayout;
  auto* nameLabel = new QLabel(QStringLiteral("教师姓名"), this);
  PlainLabel(nameLabel);
  edtSearch = new QLineEdit(this);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  LimitAnsiBytes(edtSearch, 50);
  btnSearch = NamedButton(this, "btnSearch", QStringLiteral("查询"));
  bar->addWidget(nameLabel);
  bar->addWidget(edtSearch);
  bar->addWidget(btnSearch);
  left->addLayout(bar);
  chkAll = new QCheckBox(QStringLiteral("全选"), this);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  left->addWidget(chkAll);
  lvPlatform = UserList(this, "lvPlatform");
  left->addWidget(lvPlatform, 1);
  // The label lies on the list's viewport and in no layout, so it needs its own position and size.
  // ShowEmptyLine switches it.
  lblNoData = new QLabel(auditrules::kNoRecords, lvPlatform->viewport());
  lblNoData->setObjectName(QStringLiteral("lblNoData"));
  PlainLabel(lblNoData);
  lblNoData->move(20, 20);
  lblNoData->adjustSize();
  lblNoData->hide();
  lists->addLayout(left, 2);

  auto* middle = new QVBoxLayout;
  btnSelect = NamedButton(this, "btnSelect", QStringLiteral("   选择 >"));
  btnUnselect = NamedButton(this, "btnUnselect", QStringLiteral("< 取消     "));
  middle->addStretch();
  middle->addWidget(btnSelect);
  middle->addWidget(btnUnselect);
  middle->addStretch();
  lists->addLayout(middle);

  auto* right = new QVBoxLayout;
  chkAllSelected = new QCheckBox(QStringLiteral("全选"), this);
  chkAllSelected->setObjectName(QStringLiteral("chkAllSelected"));
  right->addWidget(chkAllSelected);
  lvSelected = UserList(this, "lvSelected");
  right->addWidget(lvSelected, 1);
  lists->addLayout(right, 2);

  // Must come before the rows below, which place the check boxes, lists and buttons it creates.
  CreateRoleBoxes(this);
  auto label = [this](const char* text) {
    auto* lb = new QLabel(QString::fromUtf8(text), this);
    PlainLabel(lb);
    return lb;
  };
  auto row = [&](std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : ws) h->addWidget(w);
    l->addLayout(h);
  };
  row({chk1, label("年级学科："), lvTeach, btn_SubjectGrade});
  row({chk2, label("审核级别："), cboAudit, label("审核部门："), edtAuditDept, btnAuditDw});
  row({label("审核范围："), lvAudit, btn_SetAudit});
  row({chk3, label("管理部门："), edtManageDept, btnSelDept});
  btnOK = NamedButton(this, "btnOK", QStringLiteral("确定"));
  btnClose = NamedButton(this, "btnClose", QStringLiteral("取消"));
  row({chk4, btnOK, btnClose});

  new TCheckList(lvPlatform, chkAll);
  new TCheckList(lvSelected, chkAllSelected);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmUserAdd::btnSearchClick);
  // A tree click goes through the search button, so it gets the same keyword check and the same
  // refill as a typed search.
  connect(tvDept, &QTreeWidget::itemClicked, this, [this] {
    fSelectIDList = SelectedIDs();
    btnSearch->click();
  });
  connect(btnSelect, &QPushButton::clicked, this, &TfrmUserAdd::btnSelectClick);
  connect(btnUnselect, &QPushButton::clicked, this, &TfrmUserAdd::btnUnselectClick);
  // Subjects and grades apply to the users being added, so the picker does not open while the
  // selected list is empty. The review scope button below follows the same rule.
  connect(btn_SubjectGrade, &QPushButton::clicked, this, [this] {
    if (lvSelected->topLevelItemCount() == 0) return MsgInfo(kUserAddNoTeachers);
    PickPairs(this, lvTeach, QStringLiteral("授课年级学科设置"));
  });
  connect(btn_SetAudit, &QPushButton::clicked, this, [this] {
    if (lvSelected->topLevelItemCount() == 0) return MsgInfo(kUserAddNoReviewers);
    PickPairs(this, lvAudit, QStringLiteral("分配审核范围"));
  });
  // AuditDeptID is passed by reference: the picker writes the box and the ID together, and
  // CreateBatch later sends the ID.
  connect(btnAuditDw, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择审核的部门"), edtAuditDept, AuditDeptID); });
  connect(btnSelDept, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择管理的部门"), edtManageDept, ManagerDeptID); });
  connect(btnOK, &QPushButton::clicked, this, &TfrmUserAdd::btnOKClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  ShowLoading(kUserAddLoading);
  QString error;
  bool treeOk = true;
  // DeptList is shared with the user page. It is fetched here only when still empty, and through a
  // local list, so a failed call leaves it as it was.
  if (DeptList.isEmpty()) {
    lDept depts;
    treeOk = RuvApi.GetDeptList(DeptTreeRoot(), depts, error);
    if (treeOk) DeptList = depts;
  }
  // A failed tree fetch is not reported here: the tree stays empty (the page reports its own).
  if (treeOk) BuildDeptTree(tvDept, DeptTreeRoot());
  // Stays true when the tree has no first node: no user request is made then, and no failure is
  // shown.
  bool usersOk = true;
  // The name box is still empty here, so this first request carries no name filter.
  if (const tDeptNode* first = DeptNodeOf(tvDept->topLevelItem(0)))
    usersOk = LoadPlatformUsers(first->DeptID);
  // The wait window is closed before the message box opens.
  CloseLoading();
  if (!usersOk) MsgError(kPlatformUsersFailed);
}

// The rows are filled here from the reply the constructor fetched; showing the window sends no
// request of its own.
void TfrmUserAdd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as a restore after minimising. They
  // must not reset the tree position and refill the list.
  if (event->spontaneous()) return;
  CentreOnMainWindow(this);
  // Only an operator whose own fourth power digit is 1 may hand out the system administrator role.
  // A power string shorter than four characters yields an empty piece and leaves the box disabled.
  chk4->setEnabled(CurRuvUser.UserPower.mid(3, 1) == QLatin1String("1"));
  ShowLoading(kUsersLoading);
  // flDeptID has to be collected before FillPlatformList, which drops accounts of departments not
  // in it.
  if (QTreeWidgetItem* first = tvDept->topLevelItem(0)) {
    tvDept->setCurrentItem(first);
    first->setSelected(true);
    CollectDeptIDs(first);
  }
  FillPlatformList();
  CloseLoading();
  edtSearch->clear();
}

// Called after each change of the platform list, so that the "no records" label follows its row
// count.
void TfrmUserAdd::ShowEmptyLine() {
  lblNoData->setVisible(lvPlatform->topLevelItemCount() == 0);
}

// The reply goes into a local list and replaces fNotRuvUserList only on success. The name filter
// is read from the search box at the time of the call.
bool TfrmUserAdd::LoadPlatformUsers(qint64 dept) {
  rNotRuvUserSearch search;
  search.DeptID = dept;
  search.TrueName = edtSearch->text().trimmed();
  QString error;
  lNotRuvUser users;
  // A failure keeps the last reply.
  if (!RuvApi.GetNotRuvUserList(search, users, error)) return false;
  fNotRuvUserList = users;
  return true;
}

// Walks the subtree with an explicit stack instead of recursion. Children are pushed last to first
// so that they are popped in tree order: a node A with children B and C gives A, B, C.
void TfrmUserAdd::CollectDeptIDs(QTreeWidgetItem* node) {
  flDeptID.clear();
  // Depth first, the node before its children.
  QList<QTreeWidgetItem*> stack{node};
  while (!stack.isEmpty()) {
    QTreeWidgetItem* n = stack.takeLast();
    if (const tDeptNode* d = DeptNodeOf(n)) flDeptID << d->DeptID;
    for (int i = n->childCount() - 1; i >= 0; --i) stack << n->child(i);
  }
}

// Shows the part of the last reply that lies in flDeptID and is not selected yet. It sends
// nothing, so after a failed search it can still show another department out of the older reply.
void TfrmUserAdd::FillPlatformList() {
  lvPlatform->clear();
  fNowDeptUserList.clear();
  const lID selected = SelectedIDs();
  for (const rNotRuvUser& u : fNotRuvUserList) {
    if (!flDeptID.contains(u.DeptID)) continue;
    // Recorded before the selection test, so an account that is already selected counts too.
    // btnUnselectClick needs this to know that the row may return to the shown list.
    fNowDeptUserList << u.UserID;
    if (!selected.contains(u.UserID)) AddUserRow(lvPlatform, u.TrueName, u.UserName, u.UserID);
  }
  chkAll->setChecked(false);
  ShowEmptyLine();
}

lID TfrmUserAdd::SelectedIDs() const {
  lID ids;
  for (int i = 0; i < lvSelected->topLevelItemCount(); ++i) ids << IdOf(lvSelected->topLevelItem(i));
  return ids;
}

void TfrmUserAdd::btnSearchClick() {
  QTreeWidgetItem* node = tvDept->currentItem();
  const tDeptNode* dept = DeptNodeOf(node);
  // The current item can be deselected and still be current, so both conditions are needed for a
  // search.
  if (!dept || !node->isSelected()) return;
  if (KeywordRefused(edtSearch, kUserNameRefused)) return;
  ShowLoading(kUsersLoading);
  // A failed search is silent and shows what the last reply holds for this subtree.
  LoadPlatformUsers(dept->DeptID);
  CollectDeptIDs(node);
  FillPlatformList();
  CloseLoading();
}

// The checked rows are collected first and moved afterwards, because deleting a row shifts the
// indexes of those behind it.
void TfrmUserAdd::btnSelectClick() {
  QList<QTreeWidgetItem*> checked;
  for (int i = 0; i < lvPlatform->topLevelItemCount(); ++i)
    if (lvPlatform->topLevelItem(i)->checkState(0) == Qt::Checked) checked << lvPlatform->topLevelItem(i);
  if (checked.isEmpty()) return MsgInfo(kUserAddPickNone);
  for (QTreeWidgetItem* r : checked) {
    // Read before the delete below, which takes the row out of the tree.
    const qint64 id = IdOf(r);
    if (!HasId(lvSelected, id))
      AddUserRow(lvSelected, r->text(kPlatformColumns.name), r->text(kPlatformColumns.login), id);
    delete r;
  }
  // Closes the gaps the moved rows left: after taking row 2 of 1, 2, 3 the rest reads 1, 2.
  // AddUserRow relies on this when it numbers a returning row.
  Renumber(lvPlatform);
  ShowEmptyLine();
  chkAll->setChecked(false);
}

void TfrmUserAdd::btnUnselectClick() {
  QList<QTreeWidgetItem*> checked;
  for (int i = 0; i < lvSelected->topLevelItemCount(); ++i)
    if (lvSelected->topLevelItem(i)->checkState(0) == Qt::Checked) checked << lvSelected->topLevelItem(i);
  if (checked.isEmpty()) return MsgInfo(kUserAddCancelNone);
  // Goes from the last checked row to the first, so returned users are appended in reverse: A and
  // B come back as B, A. Nothing leaves the platform list here, so the numbers AddUserRow gives
  // stay continuous.
  for (qsizetype i = checked.size() - 1; i >= 0; --i) {
    QTreeWidgetItem* r = checked[i];
    const qint64 id = IdOf(r);
    // Users of another department than the shown one just leave the selection.
    if (fNowDeptUserList.contains(id) && !HasId(lvPlatform, id))
      AddUserRow(lvPlatform, r->text(kSelectedColumns.name), r->text(kSelectedColumns.login), id);
    delete r;
  }
  ShowEmptyLine();
  chkAllSelected->setChecked(false);
}

// rows must not exceed the selected list's row count, since each index is used without a null
// test. A refused request returns false before a row is removed, so the batch stays in the list.
bool TfrmUserAdd::CreateBatch(int rows, const QString& power, int level) {
  lNewUserList users;
  for (int i = 0; i < rows; ++i) {
    QTreeWidgetItem* r = lvSelected->topLevelItem(i);
    users << rUserIDList{IdOf(r), r->text(kSelectedColumns.login)};
  }
  // One set of role values serves the whole batch and is sent as a list of one element, next to
  // the subject and review pairs.
  rCommonParam common;
  // The teachers sign in with the installation's initial password until they change it.
  common.Password = EncryptStr(QovKeys().InitialPassword);
  common.UserPower = power;
  common.AuditLevel = level;
  common.CreateID = CurRuvUser.UserID;
  common.AuditDeptID = AuditDeptID;
  common.ManageDeptID = ManagerDeptID;
  QString error;
  if (!RuvApi.CreateRuvUserList(users, {common}, PairsOf(lvTeach), PairsOf(lvAudit), error)) return false;
  // The created rows leave the selected list; the page checks them afterwards.
  for (int i = 0; i < rows; ++i) {
    // The ID comes from the copied list because the row itself is being deleted. Deleting index 0
    // each time works since the remaining rows move up; deleting index i would skip every other
    // row.
    fCreatedIDList << users[i].UserID;
    delete lvSelected->topLevelItem(0);
  }
  if (frmUserAddPosition) {
    // sendEvent delivers before it returns, so the event may live on the stack and the bar is
    // painted before the next batch starts.
    TUserAddProgressEvent e(rows);
    QCoreApplication::sendEvent(frmUserAddPosition, &e);
  }
  return true;
}

// Checks everything before the first request, then enrols in batches. Each check that fails leaves
// the lists and roles as they are for correction.
void TfrmUserAdd::btnOKClick() {
  const int total = lvSelected->topLevelItemCount();
  if (total == 0) return MsgInfo(kUserAddEmpty);
  QString power;
  // One digit for each role in the order teacher, reviewer, administrator, system administrator:
  // teacher plus administrator gives "1010".
  for (QCheckBox* c : {chk1, chk2, chk3, chk4}) power += c->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
  if (power == QLatin1String("0000")) return MsgInfo(kUserAddRoleEmpty);
  if (chk2->isChecked() && edtAuditDept->text().isEmpty()) return MsgInfo(kRoleNoAuditDept);
  if (chk3->isChecked() && edtManageDept->text().isEmpty()) return MsgInfo(kRoleNoManageDept);
  // The three review levels are sent as 3, 4 and 5, from box index 0, 1 and 2. Without the
  // reviewer role the level is 0.
  const int level = chk2->isChecked() ? cboAudit->currentIndex() + 3 : 0;

  if (!frmUserAddPosition) frmUserAddPosition = new TfrmUserAddPosition(window());
  // The range is set before the value and before the window appears, so a reused window does not
  // show the previous total.
  frmUserAddPosition->pbPosition->setMaximum(total);
  frmUserAddPosition->pbPosition->setValue(0);
  frmUserAddPosition->show();
  // Painted at once, because the first request blocks this thread before the event loop could do
  // it.
  frmUserAddPosition->repaint();
  bool ok = true;
  // 2500 rows go as 1000, 1000 and 500; 2000 as two full batches with no remainder request. The
  // first failure stops the run. Batches created before it stay enrolled and have left the list,
  // so another OK sends just the remaining rows.
  if (total <= kUserAddBatch) {
    ok = CreateBatch(total, power, level);
  } else {
    for (int i = 0; ok && i < total / kUserAddBatch; ++i) ok = CreateBatch(kUserAddBatch, power, level);
    if (ok && total % kUserAddBatch > 0) ok = CreateBatch(total % kUserAddBatch, power, level);
  }
  frmUserAddPosition->hide();
  if (!ok) return MsgInfo(kUserAddFailed);
  // Tells the user page, after this window closes, to search again and tick the new users.
  fbCreate = true;
  if (MsgBoxYesNoCancel(kUserAddDone, QStringLiteral("提示"))) {
    lvSelected->clear();
    // Unchecking also clears the pairs, departments and IDs through the toggled handlers of
    // TRoleBoxes, so the next round starts without the old roles.
    for (QCheckBox* c : {chk1, chk2, chk3, chk4}) c->setChecked(false);
    return;
  }
  close();
}
