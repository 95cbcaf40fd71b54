/*
 * Shows the enrolled users of a department page by page with their details, and lets an
 * administrator add, delete, change roles and reset passwords. A search stores its department and
 * name, the page bar calls LoadUserPage, and the reply kept in fRuvUserList feeds both the rows
 * and the detail boxes; a row finds its record by the ID in hidden column 5. The role controls and
 * their handlers live in TRoleBoxes, which the role dialog and the add window share. Helpers for
 * subject and grade pairs and for picking a department serve both windows as well.
 */
#include "UnitUserManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QSplitter>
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
#include "UnitPreSelectSubjectGrade.h"
#include "UnitSelDept.h"
#include "UnitUserAdd.h"
#include "uFieldKeys.h"
#include "uLoading.h"
#include "unitSharePrepare.h"

QPointer<TfrmUserManager> frmUserManager;

// Column 0 carries the visible name, hidden column 1 the subject ID and hidden column 2 the grade
// ID. FillPairRows and PairsOf depend on this order.
QTreeWidget* PairList(QWidget* owner, const char* name) {
  auto* lv = new QTreeWidget(owner);
  lv->setObjectName(QLatin1String(name));
  lv->setColumnCount(3);
  lv->setHeaderHidden(true);
  lv->setRootIsDecorated(false);
  lv->setColumnHidden(1, true);
  lv->setColumnHidden(2, true);
  lv->setMaximumHeight(90);
  return lv;
}

// Takes the IDs back out of the hidden columns, so the visible text plays no part in what is sent.
// An empty list gives an empty result.
lTeacherList PairsOf(QTreeWidget* list) {
  lTeacherList pairs;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    rTeacherList p;
    p.SubjectID = list->topLevelItem(i)->text(1).toLongLong();
    p.GradeID = list->topLevelItem(i)->text(2).toLongLong();
    pairs << p;
  }
  return pairs;
}

// The pair picker on a list: the list's rows in, the picker's rows back on OK.
void PickPairs(QWidget* owner, QTreeWidget* list, const QString& caption) {
  // exec() runs its own event loop, in which the owner, and with it this child dialog, may be
  // destroyed. The QPointer is null in that case, so the result is not read and the delete below
  // does nothing.
  QPointer<TfrmPreSelectSubjectGrade> picker = new TfrmPreSelectSubjectGrade(owner);
  picker->setWindowTitle(caption);
  // An item can belong to one tree only, so the picker gets clones. The owner's list stays
  // untouched until OK, which makes cancelling harmless.
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    picker->lvSubjectGrade->addTopLevelItem(list->topLevelItem(i)->clone());
  // 1 is QDialog::Accepted. The picker's rows replace the list completely, so pairs removed in the
  // picker disappear here too.
  if (picker->exec() == 1 && picker) {
    list->clear();
    for (int i = 0; i < picker->lvSubjectGrade->topLevelItemCount(); ++i)
      list->addTopLevelItem(picker->lvSubjectGrade->topLevelItem(i)->clone());
  }
  delete picker.data();
}

// The department picker: the node's text into the box and its DeptID into id on OK.
void PickDept(QWidget* owner, const QString& caption, QLineEdit* box, qint64& id) {
  // Held by a QPointer for the same reason as in PickPairs: the dialog may vanish while exec()
  // runs.
  QPointer<TfrmSelDept> picker = new TfrmSelDept(owner);
  picker->setWindowTitle(caption);
  if (picker->exec() == QDialog::Accepted && picker) {
    QTreeWidgetItem* node = picker->tvDept->currentItem();
    // Text and ID change together or not at all. OK without a department node leaves the earlier
    // choice in place.
    if (const tDeptNode* d = DeptNodeOf(node)) {
      box->setText(node->text(0));
      id = d->DeptID;
    }
  }
  delete picker.data();
}

// The visible name is grade then subject, while the hidden IDs are subject then grade, as PairsOf
// reads them. Swapping the two IDs would still look right on screen but send wrong pairs.
void FillPairRows(QTreeWidget* list, const lTeacherList& pairs) {
  list->clear();
  for (const rTeacherList& p : pairs)
    PlainItem(list,
              {GradeNameByID(GradeList, p.GradeID, false) + SubjectNameByID(SubjectList, p.SubjectID, false),
               QString::number(p.SubjectID), QString::number(p.GradeID)});
}

// ---- The page -------------------------------------------------------------------------------------

TfrmUserManager::TfrmUserManager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmUserManager"));
  setWindowTitle(QStringLiteral("用户管理"));
  auto* l = new QHBoxLayout(this);
  auto* split = new QSplitter(this);
  l->addWidget(split);
  tvDept = new QTreeWidget(split);
  tvDept->setObjectName(QStringLiteral("tvDept"));
  tvDept->setHeaderHidden(true);
  auto* right = new QWidget(split);
  auto* rl = new QVBoxLayout(right);
  auto* bar = new QHBoxLayout;
  auto* nameLabel = new QLabel(QStringLiteral("教师姓名"), right);
  PlainLabel(nameLabel);
  edtSearch = new QLineEdit(right);
  edtSearch->setObjectName(QStringLiteral("edtSearch"));
  LimitAnsiBytes(edtSearch, 50);
  btnSearch = NamedButton(right, "btnSearch", QStringLiteral("查询"));
  btnAdd = NamedButton(right, "btnAdd", QStringLiteral("增加"));
  btnDel = NamedButton(right, "btnDel", QStringLiteral("删除"));
  btnEdit = NamedButton(right, "btnEdit", QStringLiteral("修改权限"));
  btnPwd = NamedButton(right, "btnPwd", QStringLiteral("密码重置"));
  bar->addWidget(nameLabel);
  bar->addWidget(edtSearch);
  // Hidden buttons leave no gap, so "修改权限" and "密码重置" take the places of the hidden ones.
  for (QPushButton* b : {btnSearch, btnAdd, btnDel, btnEdit, btnPwd}) bar->addWidget(b);
  bar->addStretch();
  rl->addLayout(bar);
  chkAll = new QCheckBox(QStringLiteral("全选"), right);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  rl->addWidget(chkAll);
  // The list and the details share the rest of the page through a splitter; the list takes the
  // room first, and the details scroll inside theirs.
  splitDetail = new QSplitter(Qt::Vertical, right);
  splitDetail->setObjectName(QStringLiteral("splitDetail"));
  // Neither part can be dragged down to nothing, so the list and the details both stay reachable.
  splitDetail->setChildrenCollapsible(false);
  rl->addWidget(splitDetail, 1);
  // The list and its page bar share one box, so the splitter moves them as a unit.
  auto* listBox = new QWidget(splitDetail);
  auto* ll = new QVBoxLayout(listBox);
  ll->setContentsMargins(0, 0, 0, 0);
  lvUser = new QTreeWidget(listBox);
  lvUser->setObjectName(QStringLiteral("lvUser"));
  lvUser->setRootIsDecorated(false);
  lvUser->setColumnCount(6);
  lvUser->setHeaderLabels({QString(), QStringLiteral("序号"), QStringLiteral("教师姓名"),
                           QStringLiteral("登录名"), QStringLiteral("用户权限"), QString()});
  lvUser->setColumnHidden(5, true);
  lvUser->setColumnWidth(0, 30);
  ll->addWidget(lvUser, 1);
  lblNoData = new QLabel(auditrules::kNoRecords, lvUser->viewport());
  lblNoData->setObjectName(QStringLiteral("lblNoData"));
  PlainLabel(lblNoData);
  lblNoData->move(20, 20);
  lblNoData->adjustSize();
  lblNoData->hide();
  pnlPage = new TPageBar(listBox);
  ll->addWidget(pnlPage);
  auto* detailScroll = new QScrollArea(splitDetail);
  detailScroll->setObjectName(QStringLiteral("scrDetail"));
  detailScroll->setWidgetResizable(true);
  detailScroll->setFrameShape(QFrame::NoFrame);
  auto* detail = new QGroupBox(QStringLiteral("用户详情"));
  auto* df = new QFormLayout(detail);
  // Ties the address of each member pointer to its object name and caption, so the loop below can
  // create the box, store it in the member and add its row. A new detail field needs one more
  // entry here and its text in ShowUserDetail.
  const struct {
    QLineEdit** box;
    const char* name;
    const char* caption;
  } boxes[] = {{&edtUserName, "edtUserName", "登录名"},
               {&edtTrueName, "edtTrueName", "教师姓名"},
               {&edtSex, "edtSex", "性别"},
               {&edtIdentity, "edtIdentity", "身份证号"},
               {&edtMobile, "edtMobile", "移动电话"},
               {&edtWorkPhone, "edtWorkPhone", "办公电话"},
               {&edtHomePhone, "edtHomePhone", "家庭电话"},
               {&edtMail, "edtMail", "邮箱"},
               {&edtQQ, "edtQQ", "QQ"},
               {&edtDept, "edtDept", "所属部门"}};
  for (const auto& b : boxes) {
    *b.box = ReadOnlyBox(detail, b.name);
    // Compared after the assignment above, so the member already points to its box. The home phone
    // is created and filled like the others but gets no row in the form.
    if (*b.box != edtHomePhone) df->addRow(QString::fromUtf8(b.caption), *b.box);
  }
  // Without a layout row the box would otherwise appear in the corner of the group.
  edtHomePhone->hide();
  lvTeach = PairList(detail, "lvTeach");
  lvAudit = PairList(detail, "lvAudit");
  edtAuditDept = ReadOnlyBox(detail, "edtAuditDept");
  edtManageDept = ReadOnlyBox(detail, "edtManageDept");
  df->addRow(QStringLiteral("教授年级学科"), lvTeach);
  df->addRow(QStringLiteral("审核范围"), lvAudit);
  df->addRow(QStringLiteral("审核部门"), edtAuditDept);
  df->addRow(QStringLiteral("管理部门"), edtManageDept);
  // The scroll area takes ownership of the group box, which was created without a parent. It is
  // handed over after its form is complete.
  detailScroll->setWidget(detail);
  // Extra height goes to the list; the details keep theirs when the page grows.
  splitDetail->setStretchFactor(0, 1);
  splitDetail->setStretchFactor(1, 0);
  split->setStretchFactor(1, 3);

  new TCheckList(lvUser, chkAll);
  // The page bar knows nothing of users: it passes a page number, and LoadUserPage answers with
  // SetReply to tell it the page count.
  pnlPage->Load = [this](int page) { LoadUserPage(page); };
  connect(btnSearch, &QPushButton::clicked, this, &TfrmUserManager::btnSearchClick);
  // Enter in the name box is its search button, which a running search keeps disabled.
  connect(edtSearch, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
  // click() does nothing on a disabled button, so a tree click is also held off while the search
  // button is disabled.
  connect(tvDept, &QTreeWidget::itemClicked, this, [this] { btnSearch->click(); });
  connect(lvUser, &QTreeWidget::itemClicked, this, &TfrmUserManager::ShowUserDetail);
  connect(btnAdd, &QPushButton::clicked, this, &TfrmUserManager::btnAddClick);
  connect(btnDel, &QPushButton::clicked, this, &TfrmUserManager::btnDelClick);
  connect(btnEdit, &QPushButton::clicked, this, &TfrmUserManager::btnEditClick);
  connect(btnPwd, &QPushButton::clicked, this, &TfrmUserManager::btnPwdClick);

  ShowLoading(kUserDeptsLoading);
  QString error;
  // A local list, so a failed request leaves the shared DeptList unchanged. On success the add
  // window reuses that list instead of asking again.
  lDept depts;
  const bool ok = RuvApi.GetDeptList(DeptTreeRoot(), depts, error);
  CloseLoading();
  // After a failure the tree stays empty, and btnSearchClick returns early because there is no
  // department to search.
  if (!ok) {
    MsgError(kUserDeptsFailed + error);
  } else {
    DeptList = depts;
    BuildDeptTree(tvDept, DeptTreeRoot());
  }
}

void TfrmUserManager::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore by the window system is not a new showing; without this test it would repeat the
  // search and lose the ticks and the page.
  if (event->spontaneous()) return;
  if (!detailSized) {
    // First showing at the page's docked size: the details get about a third of the height, the
    // list the rest.
    detailSized = true;
    // A height of 600 gives 200 to the details and 400 to the list. Integer division rounds the
    // details down, and the list takes the remainder, so 700 gives 233 and 467.
    const int total = splitDetail->height();
    if (total > 0) {
      const int details = total / 3;
      splitDetail->setSizes({total - details, details});
    }
  }
  // The fourth power digit marks the system administrator. It is read at each showing, so the two
  // buttons follow the user who is current then. A string with fewer than four characters hides
  // them.
  userPower4 = CurRuvUser.UserPower.mid(3, 1);
  btnAdd->setVisible(userPower4 == QLatin1String("1"));
  btnDel->setVisible(userPower4 == QLatin1String("1"));
  // Refreshes the list at each showing, and does nothing while no department is selected.
  btnSearch->click();
}

// The department and name are copied into fields, and paging reads those. Text typed later in the
// box therefore does not change the result between page 1 and page 2; it counts from the next
// search on.
void TfrmUserManager::btnSearchClick() {
  QTreeWidgetItem* node = tvDept->currentItem();
  const tDeptNode* dept = DeptNodeOf(node);
  // The current item may have lost its selection, so being current alone is not enough.
  if (!dept || !node->isSelected()) return;
  if (KeywordRefused(edtSearch, kUserNameRefused)) return;
  fiDeptID = dept->DeptID;
  fsSearchName = edtSearch->text().trimmed();
  // Starting at the first page goes through the page bar, whose Load callback brings control to
  // LoadUserPage.
  pnlPage->btnFirstPage->click();
}

// The details are emptied before the request, since the user they describe may not be on the new
// page. They stay empty until a row is clicked, even if the request fails.
void TfrmUserManager::LoadUserPage(int page) {
  for (QLineEdit* e : {edtUserName, edtTrueName, edtSex, edtIdentity, edtMobile, edtWorkPhone, edtHomePhone,
                       edtMail, edtQQ, edtDept, edtAuditDept, edtManageDept})
    e->clear();
  lvTeach->clear();
  lvAudit->clear();
  fiPageIndex = page;
  fiPageSize = 50;
  rRuvUserSearch search;
  search.TrueName = fsSearchName;
  search.DeptID = fiDeptID;
  search.PageSize = fiPageSize;
  search.PageIndex = page;
  ShowLoading(kUsersLoading);
  // This list leaves the error text alone on an empty reply; an earlier call's words must not show.
  QString error;
  rRuvUserList reply;
  const bool ok = RuvApi.GetNewRuvUserList(search, reply, error);
  CloseLoading();
  // Returning here keeps the old rows together with the old reply, so UserOf still finds the
  // records of the rows on screen.
  if (!ok) {
    MsgError(kUsersFailed + error);
    return;
  }
  // Reply and rows are replaced together. Pointers obtained from UserOf before this assignment
  // must not be used after it.
  fRuvUserList = reply;
  pnlPage->SetReply(page, fRuvUserList.PageCount);
  lvUser->clear();
  // The old rows are already cleared, so the label stands alone on the empty list.
  if (fRuvUserList.RecordCounts <= 0) {
    lblNoData->show();
    lblNoData->raise();
    return;
  }
  lblNoData->hide();
  // The number restarts at 1 on each page; it counts rows on the screen, not records of the whole
  // result.
  int n = 0;
  for (const rRuvUser& u : fRuvUserList.RuvUserList) {
    auto* item = PlainItem(lvUser, {QString(), QString::number(++n), u.TrueName, u.UserName,
                                    UserPowerText(u.UserPower, u.AuditLevel), QString::number(u.UserID)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
  }
}

// Covers the loaded page only. Ticks do not survive a page change, because LoadUserPage builds new
// rows.
QList<QTreeWidgetItem*> TfrmUserManager::CheckedRows() const {
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < lvUser->topLevelItemCount(); ++i)
    if (lvUser->topLevelItem(i)->checkState(0) == Qt::Checked) rows << lvUser->topLevelItem(i);
  return rows;
}

// Returns a pointer into fRuvUserList, valid until the next page is loaded, or null when the row
// is missing or its ID is not in the reply.
const rRuvUser* TfrmUserManager::UserOf(QTreeWidgetItem* row) const {
  if (!row) return nullptr;
  const qint64 id = row->text(5).toLongLong();
  for (const rRuvUser& u : fRuvUserList.RuvUserList)
    if (u.UserID == id) return &u;
  return nullptr;
}

void TfrmUserManager::ShowUserDetail() {
  QTreeWidgetItem* row = lvUser->currentItem();
  // The row must be current and selected, as callers other than a click also come here;
  // setCurrentItem gives both.
  if (!row || !row->isSelected()) return;
  const rRuvUser* u = UserOf(row);
  if (!u) return;
  edtUserName->setText(u->UserName);
  edtTrueName->setText(u->TrueName);
  // Code "1" shows 男 and "2" shows 女; other codes leave the box empty.
  edtSex->setText(u->UserSex == QLatin1String("1")   ? QStringLiteral("男")
                  : u->UserSex == QLatin1String("2") ? QStringLiteral("女")
                                                     : QString());
  edtIdentity->setText(u->IdentityCode);
  edtMobile->setText(u->Mobile);
  edtWorkPhone->setText(u->WorkingPhone);
  edtHomePhone->setText(u->HomePhone);
  edtMail->setText(u->Mail);
  edtQQ->setText(u->QQ);
  edtDept->setText(u->DeptName);
  FillPairRows(lvTeach, u->TeacherInfoList);
  FillPairRows(lvAudit, u->AuditUserInfoList);
  edtAuditDept->setText(u->AuditDeptName);
  edtManageDept->setText(u->ManageDeptName);
}

void TfrmUserManager::btnAddClick() {
  QPointer<TfrmUserAdd> add = new TfrmUserAdd(this);
  add->exec();
  // Nothing is refreshed unless the window reported a complete enrolment through fbCreate.
  if (add && add->fbCreate) {
    // The search runs first so that the ticks below are set on the fresh rows.
    btnSearch->click();
    QTreeWidgetItem* last = nullptr;
    for (int i = 0; i < lvUser->topLevelItemCount(); ++i) {
      QTreeWidgetItem* r = lvUser->topLevelItem(i);
      // A created user who is not on the loaded page is passed over, so fewer rows may be ticked
      // than were enrolled.
      if (!add->fCreatedIDList.contains(r->text(5).toLongLong())) continue;
      r->setCheckState(0, Qt::Checked);
      r->setSelected(true);
      last = r;
    }
    lvUser->setFocus();
    if (last) {
      // The last match becomes current and selected, which ShowUserDetail requires before it fills
      // the boxes.
      lvUser->setCurrentItem(last);
      ShowUserDetail();
    }
  }
  // Freed only after its lists were read.
  delete add.data();
}

// Works on the ticked rows, not on the highlighted one. The IDs are collected before the question
// is asked.
void TfrmUserManager::btnDelClick() {
  lID ids;
  for (QTreeWidgetItem* r : CheckedRows()) ids << r->text(5).toLongLong();
  if (ids.isEmpty()) {
    MsgInfo(kDeleteNone);
    return;
  }
  if (!MsgOkCancel(kDeleteAsk)) return;
  // Success is judged by this flag, which starts as false, so a call that fails without setting it
  // counts as not deleted.
  bool deleted = false;
  QString error;
  // One user goes through the single delete call, two or more through the list call.
  if (ids.size() == 1)
    RuvApi.DeleteRuvUser(ids.first(), deleted, error);
  else
    RuvApi.DeleteRuvUserList(ids, deleted, error);
  if (!deleted) {
    MsgInfo(kDeleteFailed);
    return;
  }
  MsgInfo(kDeleteDone);
  // Goes back to page 1, since the page shown before may no longer exist after the deletion.
  LoadUserPage(1);
}

void TfrmUserManager::btnEditClick() {
  const QList<QTreeWidgetItem*> checked = CheckedRows();
  if (checked.isEmpty()) {
    MsgInfo(kEditNone);
    return;
  }
  // The IDs must be in the dialog before it runs, because its OK handler sends UserIDList as it
  // stands.
  QPointer<TfrmUserRole> dialog = new TfrmUserRole(window());
  for (QTreeWidgetItem* r : checked) dialog->UserIDList << r->text(5).toLongLong();
  // Present roles are shown for a single user only. Several users may differ, so the dialog then
  // starts blank, and the roles set there are sent for all of them.
  if (checked.size() == 1)
    if (const rRuvUser* u = UserOf(checked.first())) dialog->Preset(*u);
  dialog->exec();
  // Read before the dialog is deleted, and false if it was destroyed while it ran.
  const bool saved = dialog && dialog->fbSaved;
  delete dialog.data();
  if (saved) {
    // This deletes the rows that checked points to, so the list must not be used below.
    LoadUserPage(1);
    if (QTreeWidgetItem* first = lvUser->topLevelItem(0)) {
      lvUser->setCurrentItem(first);
      ShowUserDetail();
    }
  }
  lvUser->setFocus();
}

// Resets one account at a time: two or more ticked rows are refused, and so is an empty choice.
void TfrmUserManager::btnPwdClick() {
  const QList<QTreeWidgetItem*> checked = CheckedRows();
  for (QTreeWidgetItem* r : checked) r->setSelected(true);
  if (checked.size() >= 2) {
    MsgInfo(kResetMany);
    return;
  }
  if (checked.isEmpty()) {
    MsgInfo(kResetNone);
    return;
  }
  QTreeWidgetItem* row = checked.first();
  const QString login = row->text(3), name = row->text(2);
  // The administrator must tell the teacher this password, so these two boxes show it.
  const QString password = QovKeys().InitialPassword;
  // The plain text serves the two message boxes; the request and CurUserInfo get the encrypted
  // form.
  const QString cipher = EncryptStr(password);
  const QString quoted = QStringLiteral("\"") + name + QStringLiteral("\"");
  if (!MsgOkCancel(QStringLiteral("确认重置") + quoted + QStringLiteral("用户的登录密码为") + password +
                   QStringLiteral("吗？")))
    return;
  rUser user;
  user.UserName = login;
  user.Password = cipher;
  QString error;
  // The account is identified by its login name here, not by its ID.
  if (!RuvApi.RevertPwd(user, error)) {
    MsgInfo(quoted + QStringLiteral("用户的登录密码重置失败！"));
    return;
  }
  MsgInfo(quoted + QStringLiteral("用户的登录密码被重置为") + password + QStringLiteral("。"));
  // When administrators reset their own account, the password kept in memory must change as well,
  // or it would no longer match the one on the server.
  if (row->text(5).toLongLong() == CurUserInfo.ID) CurUserInfo.Password = cipher;
}

// ---- The role dialog ------------------------------------------------------------------------------

void TRoleBoxes::CreateRoleBoxes(QWidget* owner) {
  // The controls belong to owner but are not placed; each window lays them out itself. This has to
  // run before the owner's layout code uses the pointers.
  chk1 = new QCheckBox(QStringLiteral("普通教师"), owner);
  chk1->setObjectName(QStringLiteral("chk1"));
  lvTeach = PairList(owner, "lvTeach");
  btn_SubjectGrade = NamedButton(owner, "btn_SubjectGrade", QStringLiteral("设置"));
  chk2 = new QCheckBox(QStringLiteral("审核员"), owner);
  chk2->setObjectName(QStringLiteral("chk2"));
  cboAudit = new QComboBox(owner);
  cboAudit->setObjectName(QStringLiteral("cboAudit"));
  // The order matters: the level sent is the index plus 3, so a new entry in front or between
  // would shift the meaning of the stored levels.
  cboAudit->addItems({QStringLiteral("校级审核"), QStringLiteral("区县级审核"), QStringLiteral("市级审核")});
  edtAuditDept = ReadOnlyBox(owner, "edtAuditDept");
  btnAuditDw = NamedButton(owner, "btnAuditDw", QStringLiteral("..."));
  lvAudit = PairList(owner, "lvAudit");
  btn_SetAudit = NamedButton(owner, "btn_SetAudit", QStringLiteral("设置"));
  chk3 = new QCheckBox(QStringLiteral("管理员"), owner);
  chk3->setObjectName(QStringLiteral("chk3"));
  edtManageDept = ReadOnlyBox(owner, "edtManageDept");
  btnSelDept = NamedButton(owner, "btnSelDept", QStringLiteral("..."));
  chk4 = new QCheckBox(QStringLiteral("系统管理员"), owner);
  chk4->setObjectName(QStringLiteral("chk4"));
  // The role check boxes start unchecked and no toggled signal has come yet, so the controls that
  // depend on them are disabled by hand.
  for (QWidget* w :
       {static_cast<QWidget*>(lvTeach), static_cast<QWidget*>(btn_SubjectGrade),
        static_cast<QWidget*>(cboAudit), static_cast<QWidget*>(btnAuditDw), static_cast<QWidget*>(lvAudit),
        static_cast<QWidget*>(btn_SetAudit), static_cast<QWidget*>(btnSelDept)})
    w->setEnabled(false);
  // toggled also fires for setChecked in code, which Preset and the add window's reset rely on;
  // clicked would not. With owner as the context the connections end when the window is destroyed.
  QObject::connect(chk1, &QCheckBox::toggled, owner, [this] { chk1Click(); });
  QObject::connect(chk2, &QCheckBox::toggled, owner, [this] { chk2Click(); });
  QObject::connect(chk3, &QCheckBox::toggled, owner, [this] { chk3Click(); });
}

// Clears the pairs when the role is switched on as well as off. Code that fills lvTeach must
// therefore check the box first.
void TRoleBoxes::chk1Click() {
  lvTeach->clear();
  lvTeach->setEnabled(chk1->isChecked());
  btn_SubjectGrade->setEnabled(chk1->isChecked());
}

// Switching off also discards the level, department and scope, so a role that was set and then
// dropped sends no leftovers.
void TRoleBoxes::chk2Click() {
  const bool on = chk2->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cboAudit), static_cast<QWidget*>(btnAuditDw),
                     static_cast<QWidget*>(lvAudit), static_cast<QWidget*>(btn_SetAudit)})
    w->setEnabled(on);
  if (!on) {
    cboAudit->setCurrentIndex(0);
    edtAuditDept->clear();
    // Goes with the cleared text: the OK handlers test the text but send the ID, so the two must
    // not drift apart.
    AuditDeptID = 0;
    lvAudit->clear();
  }
}

// The ID is reset with the text here for the same reason as in chk2Click.
void TRoleBoxes::chk3Click() {
  btnSelDept->setEnabled(chk3->isChecked());
  if (!chk3->isChecked()) {
    edtManageDept->clear();
    ManagerDeptID = 0;
  }
}

// Lays out the shared role controls without the add window's test for selected users, since the
// users are fixed before this dialog opens.
TfrmUserRole::TfrmUserRole(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmUserRole"));
  setWindowTitle(QStringLiteral("用户角色分配"));
  auto* l = new QVBoxLayout(this);
  CreateRoleBoxes(this);
  auto row = [&](std::initializer_list<QWidget*> ws) {
    auto* h = new QHBoxLayout;
    for (QWidget* w : ws) h->addWidget(w);
    l->addLayout(h);
  };
  row({chk1, btn_SubjectGrade});
  l->addWidget(lvTeach);
  row({chk2, cboAudit, edtAuditDept, btnAuditDw, btn_SetAudit});
  l->addWidget(lvAudit);
  row({chk3, edtManageDept, btnSelDept});
  l->addWidget(chk4);
  btnOK = NamedButton(this, "btnOK", QStringLiteral("确定"));
  btnCancel = NamedButton(this, "btnCancel", QStringLiteral("取消"));
  row({btnOK, btnCancel});
  // Enter saves, wherever the keyboard is; a check box first in line would otherwise hand it to
  // the first button after it, a "设置" that stays disabled until its role is checked.
  fieldkeys::KeepFieldKeys(this, btnOK);
  SingleBorderDialog(this);
  // The box is disabled for an operator without the fourth digit, but Preset can still check it,
  // so the role of an existing system administrator stays visible.
  chk4->setEnabled(CurRuvUser.UserPower.mid(3, 1) == QLatin1String("1"));
  connect(btn_SubjectGrade, &QPushButton::clicked, this,
          [this] { PickPairs(this, lvTeach, QStringLiteral("授课年级学科设置")); });
  connect(btn_SetAudit, &QPushButton::clicked, this,
          [this] { PickPairs(this, lvAudit, QStringLiteral("分配审核范围")); });
  connect(btnAuditDw, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择审核的部门"), edtAuditDept, AuditDeptID); });
  connect(btnSelDept, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择管理的部门"), edtManageDept, ManagerDeptID); });
  connect(btnOK, &QPushButton::clicked, this, &TfrmUserRole::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Expects the blank dialog, as it only switches roles on. Each box is checked before its data is
// filled in, because chk1Click empties the pair list when it toggles.
void TfrmUserRole::Preset(const rRuvUser& u) {
  const QString power = u.UserPower;
  if (power.mid(0, 1) == QLatin1String("1")) {
    chk1->setChecked(true);
    FillPairRows(lvTeach, u.TeacherInfoList);
  }
  if (power.mid(1, 1) == QLatin1String("1")) {
    chk2->setChecked(true);
    // Levels 3 to 5 map to index 0 to 2: level 4 selects "区县级审核". A level outside that range
    // leaves the box at its first entry.
    if (u.AuditLevel >= 3 && u.AuditLevel <= 5) cboAudit->setCurrentIndex(u.AuditLevel - 3);
    // The name satisfies the check in btnOKClick and the ID is what gets sent, so both must be
    // filled.
    edtAuditDept->setText(u.AuditDeptName);
    AuditDeptID = u.AuditDeptID;
    FillPairRows(lvAudit, u.AuditUserInfoList);
  }
  if (power.mid(2, 1) == QLatin1String("1")) {
    chk3->setChecked(true);
    edtManageDept->setText(u.ManageDeptName);
    ManagerDeptID = u.ManageDeptID;
  }
  // setChecked works on a disabled box too, so saving keeps this digit at 1 when the operator may
  // not change it.
  if (power.mid(3, 1) == QLatin1String("1")) chk4->setChecked(true);
}

// Sends one role set for all of UserIDList. A failed check or a refused update leaves the dialog
// open with its entries.
void TfrmUserRole::btnOKClick() {
  QString power;
  // Digit order is chk1 to chk4, the order Preset reads: reviewer plus administrator gives "0110".
  for (QCheckBox* c : {chk1, chk2, chk3, chk4}) power += c->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
  // The reverse of the mapping in Preset: index 1 is sent as 4, and 0 means no reviewer role.
  const int level = chk2->isChecked() ? cboAudit->currentIndex() + 3 : 0;
  if (power == QLatin1String("0000")) {
    MsgInfo(kRoleEmpty);
    return;
  }
  // An empty department box stands for no choice, so a reviewer without a department is refused.
  // The administrator role below is held to the same rule.
  if (chk2->isChecked() && edtAuditDept->text().isEmpty()) {
    MsgInfo(kRoleNoAuditDept);
    return;
  }
  if (chk3->isChecked() && edtManageDept->text().isEmpty()) {
    MsgInfo(kRoleNoManageDept);
    return;
  }
  rUpdateUser u;
  u.UserIDList = UserIDList;
  u.UserPower = power;
  u.AuditLevel = level;
  u.CreateID = CurRuvUser.UserID;
  u.AuditDeptID = AuditDeptID;
  u.ManageDeptID = ManagerDeptID;
  QString error;
  if (!RuvApi.UpdateRuvUserList(u, PairsOf(lvTeach), PairsOf(lvAudit), error)) {
    MsgInfo(kRoleFailed);
    return;
  }
  MsgInfo(kRoleSaved);
  // Set before accept() ends exec(), because the user page decides by this flag whether to reload;
  // cancelling leaves it unset.
  fbSaved = true;
  accept();
}
