/*
 * Lets the leader of a task collect teachers to invite, moving them between a search list, lvUser,
 * and a list of picked teachers, lvTeacher. BuildDeptTree loads the organisations, Search fetches
 * matching teachers into fInviterTeacherList, and FillUsers shows those of the chosen organisation
 * and its subtree who are not picked yet. The order matters: Search reads fiDeptID and
 * fsSearchName, and FillUsers needs a current item in the tree and the result of Search. The picks
 * live only in the rows of lvTeacher, with the user ID in a hidden column, and PickedIDs reads
 * them from there.
 */
#include "UnitPreSelectTeacher.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitPreCheckRows.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTrees.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"
#include "uShowText.h"
#include "unitSharePrepare.h"

QPointer<TfrmPreSelectTeacher> frmPreSelectTeacher;

namespace {

constexpr int kDeptIDRole = Qt::UserRole + 1;

// Makes a list whose column 0 carries the tick box and whose columns from hiddenFrom on are hidden
// but still hold data. lvUser has 5 headers and hiddenFrom 4, so only column 4 is hidden;
// lvTeacher has 4 and hiddenFrom 2, so columns 2 and 3 are. The headers must include "教师姓名", which
// is looked up to find the column that stretches.
QTreeWidget* CheckList(QWidget* parent, const char* name, const QStringList& headers, int hiddenFrom) {
  auto* l = new QTreeWidget(parent);
  l->setObjectName(QLatin1String(name));
  l->setRootIsDecorated(false);
  l->setHeaderLabels(headers);
  l->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int c = hiddenFrom; c < headers.size(); ++c) l->setColumnHidden(c, true);
  l->setColumnWidth(0, 28);
  // The names and login names shown whole; the name takes the spare room.
  FitColumns(l, int(headers.indexOf(QStringLiteral("教师姓名"))), {0});
  return l;
}

}  // namespace

// Builds the widgets and also runs the first queries, so the current user, the current task and,
// if used, frmPreTaskInfoBase_New must be set before construction. An error message from loading
// the organisations can therefore appear before the dialog does.
TfrmPreSelectTeacher::TfrmPreSelectTeacher(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreSelectTeacher"));
  setWindowTitle(QStringLiteral("邀请老师参与备课"));
  KeepCloseBoxOnly(this);
  // A dialog with a close box only keeps its size: window managers such as openbox offer the
  // maximise box to every window that can be resized, whatever its hints say.
  setFixedSize(900, 560);
  auto* root = new QVBoxLayout(this);
  auto* halves = new QHBoxLayout;
  auto* left = new QGroupBox(QStringLiteral("Orvanta老师"), this);
  auto* ll = new QGridLayout(left);
  tvDept = new QTreeWidget(left);
  tvDept->setObjectName(QStringLiteral("tvDept"));
  tvDept->setHeaderHidden(true);
  tvDept->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Its width comes from the stretch alone, not from what the tree would like.
  tvDept->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  tvDept->setMinimumWidth(120);
  ll->addWidget(tvDept, 0, 0, 3, 1);
  auto* filter = new QHBoxLayout;
  edtFilter = new QLineEdit(left);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  edtFilter->setPlaceholderText(QStringLiteral("请输入姓名"));
  btnSearch = new QPushButton(QStringLiteral("查询"), left);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  chkAll = new QCheckBox(left);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  filter->addWidget(chkAll);
  filter->addWidget(edtFilter, 1);
  filter->addWidget(btnSearch);
  ll->addLayout(filter, 0, 1);
  lvUser = CheckList(
      left, "lvUser",
      {QString(), QStringLiteral("序号"), QStringLiteral("教师姓名"), QStringLiteral("登录名"), QString()},
      4);
  ll->addWidget(lvUser, 1, 1);
  lblEmpty = new QLabel(QStringLiteral("没有检索到符合条件的记录！"), left);
  lblEmpty->setObjectName(QStringLiteral("lblEmpty"));
  lblEmpty->hide();
  ll->addWidget(lblEmpty, 2, 1);
  auto* detail = new QGroupBox(QStringLiteral("老师详细信息"), left);
  auto* dl = new QHBoxLayout(detail);
  edtTeacherName = new QLineEdit(detail);
  edtTeacherName->setObjectName(QStringLiteral("edtTeacherName"));
  edtTeacherName->setReadOnly(true);
  edtSchool = new QLineEdit(detail);
  edtSchool->setObjectName(QStringLiteral("edtSchool"));
  edtSchool->setReadOnly(true);
  dl->addWidget(new QLabel(QStringLiteral("老师姓名："), detail));
  dl->addWidget(edtTeacherName);
  dl->addWidget(new QLabel(QStringLiteral("所在学校："), detail));
  dl->addWidget(edtSchool);
  ll->addWidget(detail, 3, 0, 1, 2);
  // The search list's four columns take the room they need beside the organisations, which take
  // the rest; the picked list shows one name per row and makes do with less.
  ll->setColumnStretch(0, 2);
  ll->setColumnStretch(1, 3);
  halves->addWidget(left, 2);

  auto* middle = new QVBoxLayout;
  btnSelect = new QPushButton(QStringLiteral("    选择 >"), this);
  btnSelect->setObjectName(QStringLiteral("btnSelect"));
  btnCancelSel = new QPushButton(QStringLiteral("< 取消     "), this);
  btnCancelSel->setObjectName(QStringLiteral("btnCancelSel"));
  middle->addStretch();
  middle->addWidget(btnSelect);
  middle->addWidget(btnCancelSel);
  middle->addStretch();
  halves->addLayout(middle);

  auto* right = new QGroupBox(QStringLiteral("参与老师"), this);
  auto* rl = new QVBoxLayout(right);
  chk3All1 = new QCheckBox(right);
  chk3All1->setObjectName(QStringLiteral("chk3All1"));
  rl->addWidget(chk3All1);
  lvTeacher = CheckList(right, "lvTeacher", {QString(), QStringLiteral("教师姓名"), QString(), QString()}, 2);
  rl->addWidget(lvTeacher, 1);
  halves->addWidget(right, 1);
  root->addLayout(halves, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnOK->setObjectName(QStringLiteral("btnOK"));
  btnCancel = new QPushButton(QStringLiteral("取消"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);

  // Both helpers must exist before FillUsers runs below, as it ends with a call on userRows_.
  userRows_ = new TCheckRows(lvUser, chkAll);
  teacherRows_ = new TCheckRows(lvTeacher, chk3All1);
  connect(tvDept, &QTreeWidget::itemClicked, this, [this] { tvDeptClick(); });
  connect(btnSearch, &QPushButton::clicked, this, &TfrmPreSelectTeacher::btnSearchClick);
  connect(btnSelect, &QPushButton::clicked, this, &TfrmPreSelectTeacher::btnSelectClick);
  connect(btnCancelSel, &QPushButton::clicked, this, &TfrmPreSelectTeacher::btnCancelSelClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPreSelectTeacher::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(lvUser, &QTreeWidget::itemClicked, this, [this] { ShowDetail(); });
  connect(lvTeacher, &QTreeWidget::itemClicked, this, [this] { ShowDetail(); });

  // BuildDeptTree makes the first organisation the current item, and FillUsers works from that
  // item. If loading failed there is none, and FillUsers returns at once with the list left empty.
  BuildDeptTree();
  fiDeptID = CurUserInfo.Department.ID;
  Search();
  FillUsers();
  // The organisation is chosen already; what the leader types first is the name to look for, and
  // Enter there runs "查询". In the tree Enter chooses the organisation under the keyboard, as a
  // click does; in a list it ticks or unticks the row under the keyboard, as a press on it does, and
  // never searches again (a search drops the search list's ticks). From elsewhere it is "确定".
  edtFilter->setFocus();
  fieldkeys::SetEnterUse(edtFilter, [this] { btnSearch->click(); });
  fieldkeys::SetEnterUse(tvDept, [this] {
    if (tvDept->currentItem()) tvDeptClick();
  });
  for (QTreeWidget* list : {lvUser, lvTeacher})
    fieldkeys::SetEnterUse(list, [this, list] {
      QTreeWidgetItem* row = list->currentItem();
      if (!row) return;
      row->setCheckState(0, row->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
      ShowDetail();
    });
  fieldkeys::KeepFieldKeys(this, btnOK);
}

// Loads the organisations for the user's own department and rebuilds the tree. On failure the tree
// stays empty, so later searches stop at their test for a current item.
void TfrmPreSelectTeacher::BuildDeptTree() {
  tvDept->clear();
  fiDeptID = CurUserInfo.Department.ID;
  QString error;
  DeptList.clear();
  if (!RuvApi.GetInviterDeptList(fiDeptID, DeptList, error)) {
    MsgError(QStringLiteral("获取组织机构失败！") + kRuvErrorSeparator + error);
    return;
  }
  // Each place holds an index into DeptList and the index of its parent within places, negative
  // for a top item. The call below needs its leading "::", because inside the class this method
  // hides the free function of the same name.
  TTreePlaces places;
  ::BuildDeptTree(DeptList, fiDeptID, places, TreeLoops);
  // Filled in the order of places; a parent has to come before its children, as items[parent] is
  // null until then.
  QVector<QTreeWidgetItem*> items(places.size());
  QList<QTreeWidgetItem*> tops;
  for (int i = 0; i < places.size(); ++i) {
    const rDept& d = DeptList[places[i].record];
    auto* it = new QTreeWidgetItem({d.DeptName});
    it->setData(0, kDeptIDRole, d.DeptID);
    items[i] = it;
    if (places[i].parent < 0)
      tops << it;
    else
      items[places[i].parent]->addChild(it);
  }
  tvDept->addTopLevelItems(tops);
  // One warning for each loop counted while the tree was built.
  for (int i = 0; i < TreeLoops; ++i) MsgWarning(kTreeLoopWarning);
  if (tvDept->topLevelItemCount() > 0) {
    tvDept->topLevelItem(0)->setExpanded(true);
    tvDept->setCurrentItem(tvDept->topLevelItem(0));
    tvDept->scrollToTop();
  }
}

// Only refreshes fInviterTeacherList; the rows on screen change when FillUsers runs. Without
// frmPreTaskInfoBase_New the subject and grade keep the defaults of the search record.
void TfrmPreSelectTeacher::Search() {
  rInviterTeacherSearch s;
  s.TrueName = fsSearchName;
  s.PackageID = CurTaskInfo.TaskID;
  s.DeptID = fiDeptID;
  if (frmPreTaskInfoBase_New) {
    s.SubjectID = frmPreTaskInfoBase_New->SubjectId;
    s.GradeID = frmPreTaskInfoBase_New->GradeId;
  }
  QString error;
  lInviterTeacher found;
  // A failed search keeps the last result; its reason is not shown.
  if (RuvApi.GetInviterTeacherList(s, found, error)) fInviterTeacherList = found;
}

// Rebuilds lvUser from the last search result. Ticks in that list are lost, while the picked list
// is left alone. Without a current organisation nothing changes, not even the old rows.
void TfrmPreSelectTeacher::FillUsers() {
  QTreeWidgetItem* dept = tvDept->currentItem();
  if (!dept) return;
  flDeptID.clear();
  flDeptID << dept->data(0, kDeptIDRole).toLongLong();
  // The iterator starts at the chosen item but runs on through the rest of the tree, so each
  // item's parents are followed up to see whether it still lies below the chosen one. With A
  // holding B and C, choosing B meets C next; C's parents are A and then none, so the loop ends
  // with B's ID alone. Stopping there is right because a subtree is contiguous in this order.
  for (QTreeWidgetItemIterator it(dept); *it; ++it) {
    if (*it == dept) continue;
    // Stop at the first item after the subtree of the chosen organisation.
    QTreeWidgetItem* up = (*it)->parent();
    while (up && up != dept) up = up->parent();
    if (up != dept) break;
    flDeptID << (*it)->data(0, kDeptIDRole).toLongLong();
  }
  lvUser->clear();
  fNowDeptUserList.clear();
  // Read from the picked rows themselves, column 3 being the user ID, so the filter below always
  // matches what the user sees on the right.
  const QStringList picked = [this] {
    QStringList ids;
    for (int i = 0; i < lvTeacher->topLevelItemCount(); ++i) ids << lvTeacher->topLevelItem(i)->text(3);
    return ids;
  }();
  QList<QTreeWidgetItem*> rows;
  for (const rInviterTeacher& t : fInviterTeacherList) {
    const QString id = QString::number(t.UserID);
    // Added before the filter, so this holds every teacher of the last result, shown or not.
    // btnCancelSelClick relies on that to decide who can go back to the search list.
    fNowDeptUserList << id;
    // Leaves out teachers already picked, those outside the chosen subtree, and the current user,
    // who cannot invite himself.
    if (picked.contains(id) || !flDeptID.contains(t.DeptID) || t.UserID == CurUserInfo.ID) continue;
    // Numbered by rows shown, not by place in the result: if the first of three teachers is left
    // out, the other two get 1 and 2.
    auto* row =
        new QTreeWidgetItem({QString(), QString::number(rows.size() + 1), t.TrueName, t.UserName, id});
    row->setCheckState(0, Qt::Unchecked);
    rows << row;
  }
  lvUser->addTopLevelItems(rows);
  lblEmpty->setVisible(rows.isEmpty());
  lvUser->scrollToTop();
  userRows_->UpdateAll();
}

// Empties the details first, since they belong to a teacher of the previous list, then searches
// with whatever name is in the filter field.
void TfrmPreSelectTeacher::tvDeptClick() {
  edtTeacherName->clear();
  edtSchool->clear();
  btnSearchClick();
}

void TfrmPreSelectTeacher::btnSearchClick() {
  QTreeWidgetItem* dept = tvDept->currentItem();
  if (!dept) return;
  const QString filter = edtFilter->text().trimmed();
  // A rejected name empties the field and ends here, so the last search name, its result and the
  // rows stay as they were.
  if (HasInvalidNameChars(filter, true)) {
    MsgInfo(kInvalidFilterChars);
    edtFilter->clear();
    return;
  }
  // While the button is disabled, Enter in the filter field does nothing either, because it goes
  // through btnSearch->click().
  btnSearch->setEnabled(false);
  // Both members must be set before Search, which takes its name and organisation from them and
  // not from the widgets.
  fsSearchName = filter;
  fiDeptID = dept->data(0, kDeptIDRole).toLongLong();
  Search();
  FillUsers();
  btnSearch->setEnabled(true);
}

// Moves the ticked teachers to the picked list. fSelectIDList starts as the IDs picked so far and
// grows with each move, so no ID is added twice; a ticked row whose ID is there already is only
// removed from the search list.
void TfrmPreSelectTeacher::btnSelectClick() {
  fSelectIDList.clear();
  for (int i = 0; i < lvTeacher->topLevelItemCount(); ++i)
    fSelectIDList << lvTeacher->topLevelItem(i)->text(3);
  const QList<QTreeWidgetItem*> ticked = userRows_->Ticked();
  if (ticked.isEmpty()) {
    MsgInfo(QStringLiteral("请先勾选要邀请的老师！"));
    return;
  }
  for (QTreeWidgetItem* r : ticked) {
    const QString id = r->text(4);
    if (fSelectIDList.contains(id)) continue;
    // The columns shift by one, as lvTeacher has no number column: name 2 to 1, login name 3 to 2,
    // user ID 4 to 3. The new row starts unticked, so a tick there means "to be cancelled".
    auto* t = new QTreeWidgetItem({QString(), r->text(2), r->text(3), id});
    t->setCheckState(0, Qt::Unchecked);
    lvTeacher->addTopLevelItem(t);
    fSelectIDList << id;
  }
  // Deleting an item also takes it out of its tree, so this waits until all its texts have been
  // copied.
  for (int i = int(ticked.size()) - 1; i >= 0; --i) delete ticked[i];
  // Closes the gaps left by the moved rows: with 2 gone from 1, 2, 3, the last row becomes 2.
  for (int i = 0; i < lvUser->topLevelItemCount(); ++i)
    lvUser->topLevelItem(i)->setText(1, QString::number(i + 1));
  chkAll->setChecked(false);
  teacherRows_->UpdateAll();
}

// Takes the ticked teachers off the picked list. One goes back to the search list only if the last
// search found him and he is not there already; otherwise he just disappears. Someone picked under
// one name and cancelled after a search for another is thus not mixed into the new result, and a
// fitting search shows him again.
void TfrmPreSelectTeacher::btnCancelSelClick() {
  fCancelIDList.clear();
  for (int i = 0; i < lvUser->topLevelItemCount(); ++i) fCancelIDList << lvUser->topLevelItem(i)->text(4);
  const QList<QTreeWidgetItem*> ticked = teacherRows_->Ticked();
  if (ticked.isEmpty()) {
    MsgInfo(QStringLiteral("请先勾选要取消的老师！"));
    return;
  }
  // Runs from the end, and each returned row goes to the bottom with the next number: for ticked A
  // and B with 4 rows left in the search list, B becomes 5 and A 6.
  for (int i = int(ticked.size()) - 1; i >= 0; --i) {
    QTreeWidgetItem* r = ticked[i];
    const QString id = r->text(3);
    if (!fCancelIDList.contains(id) && fNowDeptUserList.contains(id)) {
      // The reverse of the shift in btnSelectClick; the login name is kept in a hidden column of
      // lvTeacher just so that it can be shown here again.
      auto* u = new QTreeWidgetItem(
          {QString(), QString::number(lvUser->topLevelItemCount() + 1), r->text(1), r->text(2), id});
      u->setCheckState(0, Qt::Unchecked);
      lvUser->addTopLevelItem(u);
      fCancelIDList << id;
    }
  }
  for (int i = int(ticked.size()) - 1; i >= 0; --i) delete ticked[i];
  // A returned row may be the first in an empty search list, so the notice is worked out anew.
  lblEmpty->setVisible(lvUser->topLevelItemCount() == 0);
  chk3All1->setChecked(false);
  userRows_->UpdateAll();
}

// Refuses an empty picked list and leaves the dialog open, so after this handler accepts,
// PickedIDs has at least one entry.
void TfrmPreSelectTeacher::btnOKClick() {
  if (lvTeacher->topLevelItemCount() == 0) {
    MsgInfo(QStringLiteral("请选择参与老师！"));
    return;
  }
  accept();
}

void TfrmPreSelectTeacher::ShowDetail() {
  QTreeWidgetItem* row = lvUser->currentItem();
  if (!row) return;
  // The row holds no organisation name, so the teacher is looked up by ID in the last search
  // result. An ID not found there leaves both fields unchanged.
  const qint64 id = row->text(4).toLongLong();
  for (const rInviterTeacher& t : fInviterTeacherList)
    if (t.UserID == id) {
      edtTeacherName->setText(t.TrueName);
      edtSchool->setText(t.DeptName);
      return;
    }
}

// Turns the ID texts, written with QString::number when the rows were made, back into numbers. It
// reads the widget directly, so it must be called while the dialog still exists.
lID TfrmPreSelectTeacher::PickedIDs() const {
  lID ids;
  for (int i = 0; i < lvTeacher->topLevelItemCount(); ++i)
    ids << lvTeacher->topLevelItem(i)->text(3).toLongLong();
  return ids;
}
