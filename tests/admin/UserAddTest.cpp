// The add window against the stand-in as admin01: moving accounts between the two lists, the
// batches of at most 1000 with their progress, a failed batch in the middle, and the answers to
// the closing question.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "AdminFixture.h"
#include "UnitAdminWidgets.h"
#include "UnitAuditRules.h"
#include "UnitSelDept.h"
#include "UnitUserAdd.h"
#include "UnitUserManager.h"

namespace {

using admintest::ReviewTest;

// Drives the real window through its widgets: a test picks a department, checks rows, clicks the
// buttons and reads the lists back. boxes_ records the message texts in calls and takes its
// replies from answers, so calls is cleared before a step whose boxes are compared exactly.
class UserAddTest : public ReviewTest {
 protected:
  // The progress window is reached through a global pointer, so one left by a test goes before the
  // base fixture is torn down. With none left, data() is null and the delete does nothing.
  void TearDown() override {
    delete frmUserAddPosition.data();
    ReviewTest::TearDown();
  }
  std::unique_ptr<TfrmUserAdd> Open() {
    // Signing in has to come first, because the constructor already requests the platform
    // accounts.
    As("admin01");
    auto w = std::make_unique<TfrmUserAdd>();
    w->show();
    return w;
  }
  // Breadth-first search over a queue: an item that doesn't match is replaced by its children at
  // the end, so the whole tree is covered whatever is expanded. Returns null when no item carries
  // the department.
  static QTreeWidgetItem* Node(QTreeWidget* tree, qint64 dept) {
    QList<QTreeWidgetItem*> todo;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) todo << tree->topLevelItem(i);
    while (!todo.isEmpty()) {
      QTreeWidgetItem* n = todo.takeFirst();
      if (const tDeptNode* d = DeptNodeOf(n); d && d->DeptID == dept) return n;
      for (int i = 0; i < n->childCount(); ++i) todo << n->child(i);
    }
    return nullptr;
  }
  static void ClickDept(TfrmUserAdd* w, qint64 dept) {
    QTreeWidgetItem* n = Node(w->tvDept, dept);
    ASSERT_NE(n, nullptr) << dept;
    w->tvDept->setCurrentItem(n);
    n->setSelected(true);
    // Qt sends itemClicked only for a real mouse click, not for a change of the current item, so
    // it is emitted by hand.
    emit w->tvDept->itemClicked(n, 0);
  }
  static const TUserColumns& Columns(QTreeWidget* list) {
    return list->objectName() == QLatin1String("lvSelected") ? kSelectedColumns : kPlatformColumns;
  }
  // "序号" (the platform list has one) and "登录名" of each row.
  static QStringList Rows(QTreeWidget* list) {
    const TUserColumns& c = Columns(list);
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* r = list->topLevelItem(i);
      out << (c.number >= 0 ? r->text(c.number) + QLatin1Char(' ') : QString()) + r->text(c.login);
    }
    return out;
  }
  static void Check(QTreeWidget* list, const QStringList& logins) {
    const int login = Columns(list).login;
    // Sets every row, not just the named ones, so checks from an earlier step are cleared. A login
    // that is not in the list is passed over without a failure.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      list->topLevelItem(i)->setCheckState(
          0, logins.contains(list->topLevelItem(i)->text(login)) ? Qt::Checked : Qt::Unchecked);
  }
  bool AddAccounts(int count, qint64 dept) {
    qovhttp::TRequest req;
    req.url = standin().HttpBase() + QStringLiteral("/__standin/addaccounts");
    qjson::Json j = qjson::Json::object();
    j["count"] = count;
    j["dept"] = dept;
    req.body = qjson::Dump(j);
    req.contentType = "application/json";
    return qovhttp::Post(req).ok;
  }
};

TEST_F(UserAddTest, RowsMoveBothWaysAndOtherDepartmentsUsersLeaveForGood) {
  auto w = Open();
  ClickDept(w.get(), 112);
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher03", "2 teacher08"}));
  w->btnSelect->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kUserAddPickNone});
  Check(w->lvPlatform, {"teacher03"});
  w->btnSelect->click();
  EXPECT_EQ(Rows(w->lvPlatform), QStringList{"1 teacher08"});
  EXPECT_EQ(Rows(w->lvSelected), QStringList{"teacher03"});

  ClickDept(w.get(), 121);
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher04", "2 teacher09"}));
  Check(w->lvPlatform, {"teacher04"});
  w->btnSelect->click();
  // Changing the department replaces only the platform list; teacher03 from 112 stays selected.
  EXPECT_EQ(Rows(w->lvSelected), (QStringList{"teacher03", "teacher04"}));

  boxes_->calls.clear();
  w->btnUnselect->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kUserAddCancelNone});
  Check(w->lvSelected, {"teacher03", "teacher04"});
  w->btnUnselect->click();
  // teacher04 returns with the next number; teacher03 (school 112) is not shown here.
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher09", "2 teacher04"}));
  EXPECT_TRUE(Rows(w->lvSelected).isEmpty());
  ClickDept(w.get(), 112);
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher03", "2 teacher08"}));

  // Refusals before anything is sent.
  boxes_->calls.clear();
  w->btnOK->click();
  // click() does nothing on a disabled button, so it is enabled by hand to reach the refusal given
  // while the selected list is still empty.
  w->btn_SubjectGrade->setEnabled(true);
  w->btn_SubjectGrade->click();
  Check(w->lvPlatform, {"teacher08"});
  w->btnSelect->click();
  w->btnOK->click();
  EXPECT_EQ(boxes_->Texts(), (QStringList{kUserAddEmpty, kUserAddNoTeachers, kUserAddRoleEmpty}));
  EXPECT_FALSE(frmUserAddPosition);
}

// Each case enrols fresh accounts of school 111 as teachers; the failing one comes last.
TEST_F(UserAddTest, BatchesOfAtMostAThousandWithTheirProgress) {
  // progress holds the size of each batch that went through, left the rows that remain selected.
  // 1001 rows give 1000 and 1, while exactly 1000 give one batch and no empty second. With 2500
  // and the second call failing, only the first batch counts and 2500 - 1000 = 1500 stay.
  struct Case {
    int rows;
    int failingCall;  // 0: none
    QList<int> progress;
    int left;
  };
  const Case cases[] = {
      {1000, 0, {1000}, 0},
      {1001, 0, {1000, 1}, 0},
      {2000, 0, {1000, 1000}, 0},
      {2500, 2, {1000}, 1500},
  };
  // The order matters: a case that succeeds enrols everything it added, so the next finds only its
  // own accounts in the list. The 1500 left by the failing case would break the row count of a
  // case after it.
  for (const Case& c : cases) {
    ASSERT_TRUE(AddAccounts(c.rows, 111));
    auto w = Open();
    ClickDept(w.get(), 111);
    ASSERT_EQ(w->lvPlatform->topLevelItemCount(), c.rows);
    w->chkAll->click();
    w->btnSelect->click();
    w->chk1->setChecked(true);
    if (c.failingCall > 0) {
      ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/CreateRuvUserList"), "envelope", 0,
                                     c.failingCall));
    }
    // Created here, ahead of the click, so that the filter is in place before the first batch
    // reports.
    if (!frmUserAddPosition) frmUserAddPosition = new TfrmUserAddPosition(w.get());
    QList<int> progress;
    int barMax = 0, barAt = 0;
    // A filter runs before the window handles the event, and returning false lets the event go on
    // to it.
    struct Spy : QObject {
      std::function<void(QEvent*)> on;
      bool eventFilter(QObject*, QEvent* e) override {
        on(e);
        return false;
      }
    } spy;
    spy.on = [&](QEvent* e) {
      if (e->type() != WM_USER_ADD_PROGRESS) return;
      progress << static_cast<TUserAddProgressEvent*>(e)->posint;
      barMax = frmUserAddPosition->pbPosition->maximum();
      // The bar hasn't moved yet at this point, so the batch in the event is added to its value:
      // for 1001 rows the last event gives 1000 + 1.
      barAt = frmUserAddPosition->pbPosition->value() + progress.last();
    };
    frmUserAddPosition->installEventFilter(&spy);
    boxes_->calls.clear();
    // "No" closes the window after a full run. After a failed batch the only box is the failure
    // text, and the window stays open with the remaining rows.
    boxes_->answers = {TMsgBoxAnswer{QMessageBox::No, QString()}};
    w->btnOK->click();
    frmUserAddPosition->removeEventFilter(&spy);
    EXPECT_EQ(progress, c.progress) << c.rows;
    EXPECT_EQ(barMax, c.rows);
    EXPECT_EQ(barAt, c.rows - c.left);
    EXPECT_EQ(w->lvSelected->topLevelItemCount(), c.left) << c.rows;
    EXPECT_EQ(boxes_->Texts(), QStringList{c.left ? kUserAddFailed : kUserAddDone}) << c.rows;
    EXPECT_EQ(w->fbCreate, c.left == 0);
    EXPECT_EQ(w->isVisible(), c.left > 0);
    EXPECT_FALSE(frmUserAddPosition->isVisible());
    EXPECT_EQ(frmUserAddPosition->pbPosition->value(), 0);
    standin().ClearFaults();
  }
}

TEST_F(UserAddTest, YesContinuesWithAnEmptyListAndTheEnrolledTeacherSignsIn) {
  auto w = Open();
  ClickDept(w.get(), 112);
  Check(w->lvPlatform, {"teacher03"});
  w->btnSelect->click();
  w->chk1->setChecked(true);
  PlainItem(w->lvTeach, {QStringLiteral("七年级数学"), "2", "7"});
  // "Yes" keeps the window open for another round, so the selection, the role and the subject rows
  // have to be empty again.
  boxes_->answers = {TMsgBoxAnswer{QMessageBox::Yes, QString()}};
  w->btnOK->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kUserAddDone});
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->lvSelected->topLevelItemCount(), 0);
  EXPECT_FALSE(w->chk1->isChecked());
  EXPECT_EQ(w->lvTeach->topLevelItemCount(), 0);
  const qjson::Json b = Body("RuvUser/CreateRuvUserList");
  EXPECT_EQ(qjson::Dump(qjson::Member(b, "AuditrangeInfoList")), "[]");
  EXPECT_EQ(DecryptStr(qjson::Text(qjson::Member(b, "CommonParam")[0], "Password")),
            standin().Keys().InitialPassword);
  SignIn("teacher03");
  EXPECT_EQ(CurRuvUser.UserPower, "1000");
  ASSERT_EQ(CurRuvUser.TeacherList.size(), 1);
  EXPECT_EQ(CurRuvUser.TeacherList[0].GradeID, 7);
}

// A failed search is silent and keeps what the last reply held; an empty platform list says so.
TEST_F(UserAddTest, AFailedSearchIsSilentAndAnEmptyListSaysSo) {
  auto w = Open();
  EXPECT_TRUE(boxes_->Texts().isEmpty());
  ClickDept(w.get(), 121);
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher04", "2 teacher09"}));
  EXPECT_TRUE(w->lblNoData->isHidden());
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/GetPlatformUser"), "envelope"));
  boxes_->calls.clear();
  w->edtSearch->setText(QStringLiteral("冯"));
  w->btnSearch->click();
  EXPECT_TRUE(boxes_->Texts().isEmpty());
  EXPECT_EQ(Rows(w->lvPlatform), (QStringList{"1 teacher04", "2 teacher09"}));
  standin().ClearFaults();

  // Both accounts of the department are moved away, so the list becomes empty by moving rows,
  // without another search.
  Check(w->lvPlatform, {"teacher04", "teacher09"});
  w->btnSelect->click();
  EXPECT_EQ(w->lvPlatform->topLevelItemCount(), 0);
  EXPECT_FALSE(w->lblNoData->isHidden());
  EXPECT_EQ(w->lblNoData->text(), auditrules::kNoRecords);
  // The selected list has no "序号".
  EXPECT_EQ(w->lvSelected->headerItem()->text(kSelectedColumns.name), QStringLiteral("教师姓名"));
  EXPECT_EQ(w->lvSelected->columnCount(), 4);
  Check(w->lvSelected, {"teacher09"});
  w->btnUnselect->click();
  EXPECT_EQ(Rows(w->lvPlatform), QStringList{"1 teacher09"});
  EXPECT_TRUE(w->lblNoData->isHidden());
}

// The first load's failure uses the error box; a failed tree fetch is not reported by this window.
TEST_F(UserAddTest, AFailedFirstLoadShowsTheErrorBoxAndAFailedTreeNothing) {
  As("admin01");
  // Set before the window exists, since the load runs in its constructor; the box is there without
  // show().
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/GetPlatformUser"), "envelope"));
  {
    TfrmUserAdd w;
    ASSERT_EQ(boxes_->calls.size(), 1);
    EXPECT_EQ(boxes_->calls[0].Kind, TMsgBoxKind::Error);
    EXPECT_EQ(boxes_->calls[0].Text, kPlatformUsersFailed);
  }
  standin().ClearFaults();
  // The department list is global and can still hold what an earlier window fetched; cleared, it
  // makes the new window ask for the tree and meet the fault.
  DeptList.clear();
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/GetDeptList"), "envelope"));
  boxes_->calls.clear();
  TfrmUserAdd w;
  w.show();
  EXPECT_TRUE(boxes_->Texts().isEmpty()) << boxes_->Texts().join('|').toStdString();
  EXPECT_EQ(w.tvDept->topLevelItemCount(), 0);
}

// "增加" on the page: after a "No" the page lists page 1 again with the enrolled user checked.
TEST_F(UserAddTest, ThePageChecksTheCreatedRowsAfterNo) {
  As("admin01");
  auto page = std::make_unique<TfrmUserManager>();
  page->show();
  ASSERT_TRUE(page->btnAdd->isVisible());
  bool seen = false;
  // Registered before the click, because btnAdd's click returns only once the modal window has
  // closed. seen proves that the callback ran; without it a window that never opened would skip
  // these steps silently.
  WhenModal<TfrmUserAdd>([&](TfrmUserAdd* w) {
    seen = true;
    ClickDept(w, 112);
    Check(w->lvPlatform, {"teacher08"});
    w->btnSelect->click();
    w->chk1->setChecked(true);
    boxes_->answers = {TMsgBoxAnswer{QMessageBox::No, QString()}};
    w->btnOK->click();
  });
  page->btnAdd->click();
  EXPECT_TRUE(seen);
  // teacher08 is user 108, and column 5 of the page's list holds the user ID.
  QTreeWidgetItem* row = Row(page->lvUser, 108, 5);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->checkState(0), Qt::Checked);
  EXPECT_EQ(page->lvUser->currentItem(), row);
  EXPECT_EQ(page->edtUserName->text(), "teacher08");
  int checked = 0;
  for (int i = 0; i < page->lvUser->topLevelItemCount(); ++i)
    checked += page->lvUser->topLevelItem(i)->checkState(0) == Qt::Checked ? 1 : 0;
  EXPECT_EQ(checked, 1);  // only the created user
}

}  // namespace
