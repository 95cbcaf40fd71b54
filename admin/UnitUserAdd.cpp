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
#include "UnitFunctionsUi.h"
#include "UnitSelDept.h"
#include "UnitUserManager.h"
#include "uLoading.h"
#include "unitSharePrepare.h"

QPointer<TfrmUserAddPosition> frmUserAddPosition;

namespace {

constexpr int kIdColumn = 4;

// Both windows sit over the main window (the opener's top level), else on their screen.
void CentreOnMainWindow(QWidget* w) {
  const QWidget* main = w->parentWidget() ? w->parentWidget()->window() : nullptr;
  const QRect over = main ? main->frameGeometry() : w->screen()->availableGeometry();
  w->move(over.center() - QPoint(w->width() / 2, w->height() / 2));
}

QTreeWidget* UserList(QWidget* owner, const char* name) {
  auto* lv = new QTreeWidget(owner);
  lv->setObjectName(QLatin1String(name));
  lv->setRootIsDecorated(false);
  lv->setColumnCount(5);
  lv->setHeaderLabels(
      {QString(), QStringLiteral("序号"), QStringLiteral("教师姓名"), QStringLiteral("登录名"), QString()});
  lv->setColumnHidden(kIdColumn, true);
  lv->setColumnWidth(0, 30);
  return lv;
}

void AddUserRow(QTreeWidget* list, const QString& trueName, const QString& login, qint64 id) {
  QTreeWidgetItem* r = PlainItem(list, {QString(), QString::number(list->topLevelItemCount() + 1), trueName,
                                        login, QString::number(id)});
  r->setCheckState(0, Qt::Unchecked);
}

void Renumber(QTreeWidget* list) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    list->topLevelItem(i)->setText(1, QString::number(i + 1));
}

bool HasId(QTreeWidget* list, qint64 id) {
  for (int i = 0; i < list->topLevelItemCount(); ++i)
    if (list->topLevelItem(i)->text(kIdColumn).toLongLong() == id) return true;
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

bool TfrmUserAddPosition::event(QEvent* e) {
  if (e->type() == WM_USER_ADD_PROGRESS) {
    pbPosition->setValue(pbPosition->value() + static_cast<TUserAddProgressEvent*>(e)->posint);
    // The batches run on this thread: paint now, not after the last one.
    repaint();
    return true;
  }
  if (e->type() == QEvent::Show) CentreOnMainWindow(this);
  return QDialog::event(e);
}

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

  chk1 = new QCheckBox(QStringLiteral("普通教师"), this);
  chk1->setObjectName(QStringLiteral("chk1"));
  lvTeach = PairList(this, "lvTeach");
  btn_SubjectGrade = NamedButton(this, "btn_SubjectGrade", QStringLiteral("设置"));
  chk2 = new QCheckBox(QStringLiteral("审核员"), this);
  chk2->setObjectName(QStringLiteral("chk2"));
  cboAudit = new QComboBox(this);
  cboAudit->setObjectName(QStringLiteral("cboAudit"));
  cboAudit->addItems({QStringLiteral("校级审核"), QStringLiteral("区县级审核"), QStringLiteral("市级审核")});
  edtAuditDept = ReadOnlyBox(this, "edtAuditDept");
  btnAuditDw = NamedButton(this, "btnAuditDw", QStringLiteral("..."));
  lvAudit = PairList(this, "lvAudit");
  btn_SetAudit = NamedButton(this, "btn_SetAudit", QStringLiteral("设置"));
  chk3 = new QCheckBox(QStringLiteral("管理员"), this);
  chk3->setObjectName(QStringLiteral("chk3"));
  edtManageDept = ReadOnlyBox(this, "edtManageDept");
  btnSelDept = NamedButton(this, "btnSelDept", QStringLiteral("..."));
  chk4 = new QCheckBox(QStringLiteral("系统管理员"), this);
  chk4->setObjectName(QStringLiteral("chk4"));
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
  for (QWidget* w :
       {static_cast<QWidget*>(lvTeach), static_cast<QWidget*>(btn_SubjectGrade),
        static_cast<QWidget*>(cboAudit), static_cast<QWidget*>(btnAuditDw), static_cast<QWidget*>(lvAudit),
        static_cast<QWidget*>(btn_SetAudit), static_cast<QWidget*>(btnSelDept)})
    w->setEnabled(false);

  new TCheckList(lvPlatform, chkAll);
  new TCheckList(lvSelected, chkAllSelected);
  connect(btnSearch, &QPushButton::clicked, this, &TfrmUserAdd::btnSearchClick);
  connect(tvDept, &QTreeWidget::itemClicked, this, [this] {
    fSelectIDList = SelectedIDs();
    btnSearch->click();
  });
  connect(btnSelect, &QPushButton::clicked, this, &TfrmUserAdd::btnSelectClick);
  connect(btnUnselect, &QPushButton::clicked, this, &TfrmUserAdd::btnUnselectClick);
  connect(chk1, &QCheckBox::toggled, this, &TfrmUserAdd::chk1Click);
  connect(chk2, &QCheckBox::toggled, this, &TfrmUserAdd::chk2Click);
  connect(chk3, &QCheckBox::toggled, this, &TfrmUserAdd::chk3Click);
  connect(btn_SubjectGrade, &QPushButton::clicked, this, [this] {
    if (lvSelected->topLevelItemCount() == 0) return MsgInfo(kUserAddNoTeachers);
    PickPairs(this, lvTeach, QStringLiteral("授课年级学科设置"));
  });
  connect(btn_SetAudit, &QPushButton::clicked, this, [this] {
    if (lvSelected->topLevelItemCount() == 0) return MsgInfo(kUserAddNoReviewers);
    PickPairs(this, lvAudit, QStringLiteral("分配审核范围"));
  });
  connect(btnAuditDw, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择审核的部门"), edtAuditDept, AuditDeptID); });
  connect(btnSelDept, &QPushButton::clicked, this,
          [this] { PickDept(this, QStringLiteral("选择管理的部门"), edtManageDept, ManagerDeptID); });
  connect(btnOK, &QPushButton::clicked, this, &TfrmUserAdd::btnOKClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

  ShowLoading(kUserAddLoading);
  QString error;
  bool treeOk = true;
  if (DeptList.isEmpty()) {
    lDept depts;
    treeOk = RuvApi.GetDeptList(DeptTreeRoot(), depts, error);
    if (treeOk) DeptList = depts;
  }
  if (treeOk) BuildDeptTree(tvDept, DeptTreeRoot());
  bool usersOk = true;
  if (const tDeptNode* first = DeptNodeOf(tvDept->topLevelItem(0)))
    usersOk = LoadPlatformUsers(first->DeptID);
  CloseLoading();
  if (!treeOk) MsgError(kUserDeptsFailed + error);
  if (!usersOk) MsgInfo(kPlatformUsersFailed);
}

void TfrmUserAdd::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (event->spontaneous()) return;
  CentreOnMainWindow(this);
  chk4->setEnabled(CurRuvUser.UserPower.mid(3, 1) == QLatin1String("1"));
  ShowLoading(kUsersLoading);
  if (QTreeWidgetItem* first = tvDept->topLevelItem(0)) {
    tvDept->setCurrentItem(first);
    first->setSelected(true);
    CollectDeptIDs(first);
  }
  FillPlatformList();
  CloseLoading();
  edtSearch->clear();
}

bool TfrmUserAdd::LoadPlatformUsers(qint64 dept) {
  rNotRuvUserSearch search;
  search.DeptID = dept;
  search.TrueName = edtSearch->text().trimmed();
  QString error;
  lNotRuvUser users;
  if (!RuvApi.GetNotRuvUserList(search, users, error)) {
    fNotRuvUserList.clear();
    return false;
  }
  fNotRuvUserList = users;
  return true;
}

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

void TfrmUserAdd::FillPlatformList() {
  lvPlatform->clear();
  fNowDeptUserList.clear();
  const lID selected = SelectedIDs();
  for (const rNotRuvUser& u : fNotRuvUserList) {
    if (!flDeptID.contains(u.DeptID)) continue;
    fNowDeptUserList << u.UserID;
    if (!selected.contains(u.UserID)) AddUserRow(lvPlatform, u.TrueName, u.UserName, u.UserID);
  }
  chkAll->setChecked(false);
}

lID TfrmUserAdd::SelectedIDs() const {
  lID ids;
  for (int i = 0; i < lvSelected->topLevelItemCount(); ++i)
    ids << lvSelected->topLevelItem(i)->text(kIdColumn).toLongLong();
  return ids;
}

void TfrmUserAdd::btnSearchClick() {
  QTreeWidgetItem* node = tvDept->currentItem();
  const tDeptNode* dept = DeptNodeOf(node);
  if (!dept || !node->isSelected()) return;
  if (KeywordRefused(edtSearch, kUserNameRefused)) return;
  ShowLoading(kUsersLoading);
  const bool ok = LoadPlatformUsers(dept->DeptID);
  CollectDeptIDs(node);
  // A failed search shows no rows rather than the previous department's.
  FillPlatformList();
  CloseLoading();
  if (!ok) MsgInfo(kPlatformUsersFailed);
}

void TfrmUserAdd::btnSelectClick() {
  QList<QTreeWidgetItem*> checked;
  for (int i = 0; i < lvPlatform->topLevelItemCount(); ++i)
    if (lvPlatform->topLevelItem(i)->checkState(0) == Qt::Checked) checked << lvPlatform->topLevelItem(i);
  if (checked.isEmpty()) return MsgInfo(kUserAddPickNone);
  for (QTreeWidgetItem* r : checked) {
    const qint64 id = r->text(kIdColumn).toLongLong();
    if (!HasId(lvSelected, id)) AddUserRow(lvSelected, r->text(2), r->text(3), id);
    delete r;
  }
  Renumber(lvPlatform);
  chkAll->setChecked(false);
}

void TfrmUserAdd::btnUnselectClick() {
  QList<QTreeWidgetItem*> checked;
  for (int i = 0; i < lvSelected->topLevelItemCount(); ++i)
    if (lvSelected->topLevelItem(i)->checkState(0) == Qt::Checked) checked << lvSelected->topLevelItem(i);
  if (checked.isEmpty()) return MsgInfo(kUserAddCancelNone);
  for (qsizetype i = checked.size() - 1; i >= 0; --i) {
    QTreeWidgetItem* r = checked[i];
    const qint64 id = r->text(kIdColumn).toLongLong();
    // Users of another department than the shown one just leave the selection.
    if (fNowDeptUserList.contains(id) && !HasId(lvPlatform, id))
      AddUserRow(lvPlatform, r->text(2), r->text(3), id);
    delete r;
  }
  Renumber(lvSelected);
  chkAllSelected->setChecked(false);
}

void TfrmUserAdd::chk1Click() {
  lvTeach->clear();
  lvTeach->setEnabled(chk1->isChecked());
  btn_SubjectGrade->setEnabled(chk1->isChecked());
}

void TfrmUserAdd::chk2Click() {
  const bool on = chk2->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(cboAudit), static_cast<QWidget*>(btnAuditDw),
                     static_cast<QWidget*>(lvAudit), static_cast<QWidget*>(btn_SetAudit)})
    w->setEnabled(on);
  if (!on) {
    cboAudit->setCurrentIndex(0);
    edtAuditDept->clear();
    AuditDeptID = 0;
    lvAudit->clear();
  }
}

void TfrmUserAdd::chk3Click() {
  btnSelDept->setEnabled(chk3->isChecked());
  if (!chk3->isChecked()) {
    edtManageDept->clear();
    ManagerDeptID = 0;
  }
}

bool TfrmUserAdd::CreateBatch(int rows, const QString& power, int level) {
  lNewUserList users;
  for (int i = 0; i < rows; ++i) {
    QTreeWidgetItem* r = lvSelected->topLevelItem(i);
    users << rUserIDList{r->text(kIdColumn).toLongLong(), r->text(3)};
  }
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
    fCreatedIDList << users[i].UserID;
    delete lvSelected->topLevelItem(0);
  }
  if (frmUserAddPosition) {
    TUserAddProgressEvent e(rows);
    QCoreApplication::sendEvent(frmUserAddPosition, &e);
  }
  return true;
}

void TfrmUserAdd::btnOKClick() {
  const int total = lvSelected->topLevelItemCount();
  if (total == 0) return MsgInfo(kUserAddEmpty);
  QString power;
  for (QCheckBox* c : {chk1, chk2, chk3, chk4}) power += c->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
  if (power == QLatin1String("0000")) return MsgInfo(kUserAddRoleEmpty);
  if (chk2->isChecked() && edtAuditDept->text().isEmpty()) return MsgInfo(kRoleNoAuditDept);
  if (chk3->isChecked() && edtManageDept->text().isEmpty()) return MsgInfo(kRoleNoManageDept);
  const int level = chk2->isChecked() ? cboAudit->currentIndex() + 3 : 0;

  if (!frmUserAddPosition) frmUserAddPosition = new TfrmUserAddPosition(window());
  frmUserAddPosition->pbPosition->setMaximum(total);
  frmUserAddPosition->pbPosition->setValue(0);
  frmUserAddPosition->show();
  frmUserAddPosition->repaint();
  bool ok = true;
  if (total <= kUserAddBatch) {
    ok = CreateBatch(total, power, level);
  } else {
    for (int i = 0; ok && i < total / kUserAddBatch; ++i) ok = CreateBatch(kUserAddBatch, power, level);
    if (ok && total % kUserAddBatch > 0) ok = CreateBatch(total % kUserAddBatch, power, level);
  }
  frmUserAddPosition->hide();
  if (!ok) return MsgInfo(kUserAddFailed);
  fbCreate = true;
  if (MsgBoxYesNoCancel(kUserAddDone, QStringLiteral("提示"))) {
    lvSelected->clear();
    for (QCheckBox* c : {chk1, chk2, chk3, chk4}) c->setChecked(false);
    return;
  }
  close();
}
