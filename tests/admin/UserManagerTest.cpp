// The user management page against the stand-in: buttons by role, the name check, the role
// dialog's preset, checks and request, the password reset's texts and request, and deleting.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include "AdminFixture.h"
#include "QuorinCryptUit.h"
#include "UnitAdminWidgets.h"

namespace {

using namespace admintest;
using qjson::Int;
using qjson::Text;

class UserManagerTest : public ReviewTest {
 protected:
  void TearDown() override {
    delete frmUserManager.data();
    ReviewTest::TearDown();
  }
  TfrmUserManager* Open(const QString& account) {
    As(account);
    delete frmUserManager.data();
    DeptList.clear();
    frmUserManager = new TfrmUserManager;
    frmUserManager->resize(1200, 800);
    frmUserManager->show();
    return frmUserManager;
  }
  static constexpr int kId = 5;
};

TEST_F(UserManagerTest, PageListsTheDepartmentsUsersByRole) {
  TfrmUserManager* p = Open("school01");
  EXPECT_FALSE(p->btnAdd->isVisible());
  EXPECT_FALSE(p->btnDel->isVisible());
  EXPECT_TRUE(p->btnEdit->isVisible());
  EXPECT_TRUE(p->btnPwd->isVisible());
  const qjson::Json b = Body("RuvUser/GetRuvUserInfoList");
  EXPECT_EQ(Int(b, "DeptID"), 111);
  EXPECT_EQ(Int(b, "Page"), 1);
  EXPECT_EQ(Int(b, "Rows"), 50);
  QTreeWidgetItem* teacher = Row(p->lvUser, 101, kId);
  ASSERT_NE(teacher, nullptr);
  EXPECT_EQ(teacher->text(3), "teacher01");
  p->lvUser->setCurrentItem(teacher);
  p->ShowUserDetail();
  EXPECT_EQ(p->edtUserName->text(), "teacher01");
  EXPECT_EQ(p->edtSex->text(), QStringLiteral("女"));
  EXPECT_GE(p->lvTeach->topLevelItemCount(), 1);
  // school01 manages school 111: its list holds that school's users and nobody else.
  ASSERT_EQ(p->lvUser->topLevelItemCount(), p->fRuvUserList.RuvUserList.size());
  for (const rRuvUser& u : p->fRuvUserList.RuvUserList) EXPECT_EQ(u.DeptID, 111) << u.UserID;
  EXPECT_EQ(Row(p->lvUser, 105, kId), nullptr);
  TfrmUserRole role;
  EXPECT_FALSE(role.chk4->isEnabled());
  // A refused name sends nothing.
  p->edtSearch->setText(QStringLiteral("王_"));
  boxes_->calls.clear();
  p->btnSearch->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kUserNameRefused});
  EXPECT_TRUE(p->edtSearch->text().isEmpty());
  EXPECT_EQ(Text(Body("RuvUser/GetRuvUserInfoList"), "TeacherName"), "");
}

// Docked in the main window of a 1366 x 768 screen, the list takes the room first and shows a page's
// worth of rows; the details below it scroll in what is left.
TEST_F(UserManagerTest, TheListTakesTheRoomOnASmallScreen) {
  As("admin01");
  delete frmUserManager.data();
  DeptList.clear();
  frmUserManager = new TfrmUserManager;
  frmUserManager->resize(1366, 620);
  frmUserManager->show();
  TfrmUserManager* p = frmUserManager;
  ASSERT_GT(p->lvUser->topLevelItemCount(), 0);
  const int row = p->lvUser->visualItemRect(p->lvUser->topLevelItem(0)).height();
  ASSERT_GT(row, 0);
  EXPECT_GE(p->lvUser->viewport()->height() / row, 12);
  // The details stay within the page, below the list.
  EXPECT_GT(p->edtUserName->mapTo(p, QPoint(0, 0)).y(), p->lvUser->mapTo(p, QPoint(0, 0)).y());
  EXPECT_LE(p->edtUserName->mapTo(p, QPoint(0, 0)).y() + p->edtUserName->height(), p->height());
}

TEST_F(UserManagerTest, RoleDialogPresetsChecksAndSends) {
  TfrmUserManager* p = Open("school01");
  rRuvUser u;
  u.UserID = 101;
  u.UserPower = "0101";
  u.AuditLevel = 4;
  u.AuditDeptID = 11;
  u.AuditDeptName = QStringLiteral("青山区教育局");
  TfrmUserRole role;
  role.UserIDList = {101};
  role.Preset(u);
  EXPECT_TRUE(role.chk2->isChecked());
  EXPECT_TRUE(role.chk4->isChecked());
  EXPECT_EQ(role.cboAudit->currentText(), QStringLiteral("区县级审核"));
  boxes_->calls.clear();
  role.btnOK->click();
  qjson::Json b = Body("RuvUser/UpdateRuvUserList");
  EXPECT_EQ(Text(b, "UserPower"), "0101");
  EXPECT_EQ(Int(b, "AuditLevel"), 4);
  EXPECT_EQ(Int(b, "AuditDeptID"), 11);
  EXPECT_EQ(Int(b, "CreateID"), CurRuvUser.UserID);
  EXPECT_EQ(qjson::Dump(qjson::Member(b, "UserIDList")), "[101]");
  // Unchecking the reviewer: level 0 and no audit department.
  role.chk2->setChecked(false);
  role.chk1->setChecked(true);
  role.btnOK->click();
  b = Body("RuvUser/UpdateRuvUserList");
  EXPECT_EQ(Text(b, "UserPower"), "1001");
  EXPECT_EQ(Int(b, "AuditLevel"), 0);
  EXPECT_EQ(Int(b, "AuditDeptID"), 0);
  // The three refusals keep the dialog and send nothing.
  const QByteArray before = qjson::Dump(b);
  const struct {
    bool c1, c2, c3, c4;
    QString message;
  } cases[] = {{false, false, false, false, kRoleEmpty},
               {false, true, false, false, kRoleNoAuditDept},
               {false, false, true, false, kRoleNoManageDept}};
  for (const auto& c : cases) {
    TfrmUserRole blank;
    blank.chk1->setChecked(c.c1);
    blank.chk2->setChecked(c.c2);
    blank.chk3->setChecked(c.c3);
    boxes_->calls.clear();
    blank.btnOK->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{c.message});
    EXPECT_FALSE(blank.fbSaved);
  }
  EXPECT_EQ(qjson::Dump(Body("RuvUser/UpdateRuvUserList")), before);
  // Several checked users: a blank dialog for all of them, in list order.
  CheckOnly(p->lvUser, {101, 102}, kId);
  bool seen = false;
  WhenModal<TfrmUserRole>([&](TfrmUserRole* d) {
    seen = true;
    EXPECT_FALSE(d->chk1->isChecked());
    EXPECT_EQ(d->UserIDList.size(), 2);
    d->reject();
  });
  p->btnEdit->click();
  EXPECT_TRUE(seen);
}

TEST_F(UserManagerTest, PasswordResetAsksWithTheInitialPasswordAndSendsItEnciphered) {
  TfrmUserManager* p = Open("school01");
  CheckOnly(p->lvUser, {101, 102}, kId);
  boxes_->calls.clear();
  p->btnPwd->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kResetMany});
  CheckOnly(p->lvUser, {101}, kId);
  boxes_->calls.clear();
  p->btnPwd->click();
  const QString pwd = standin().Keys().InitialPassword;
  EXPECT_EQ(boxes_->Texts(),
            (QStringList{QStringLiteral("确认重置\"王老师\"用户的登录密码为") + pwd + QStringLiteral("吗？"),
                         QStringLiteral("\"王老师\"用户的登录密码被重置为") + pwd + QStringLiteral("。")}));
  const qjson::Json b = Body("RuvUser/RevertPwd");
  EXPECT_EQ(Text(b, "UserName"), "teacher01");
  EXPECT_EQ(DecryptStr(Text(b, "Password")), pwd);
  // The teacher signs in with it.
  SignIn("teacher01", pwd);
}

class UserDeleteTest : public UserManagerTest {};

TEST_F(UserDeleteTest, OneUserByItsPathSeveralByTheList) {
  TfrmUserManager* p = Open("school01");
  CheckOnly(p->lvUser, {}, kId);
  p->btnDel->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kDeleteNone});
  CheckOnly(p->lvUser, {102}, kId);
  boxes_->calls.clear();
  p->btnDel->click();
  ASSERT_GE(boxes_->calls.size(), 2);
  EXPECT_EQ(boxes_->calls[0].Text, kDeleteAsk);
  EXPECT_EQ(Int(Body("RuvUser/DeleteRuvUser"), "userID"), 102);
  if (boxes_->calls[1].Text == kDeleteDone) {
    EXPECT_EQ(Row(p->lvUser, 102, kId), nullptr);
  }
  CheckOnly(p->lvUser, {101, 201}, kId);
  boxes_->calls.clear();
  p->btnDel->click();
  EXPECT_TRUE(qjson::Has(Body("RuvUser/DeleteRuvUserList"), "userList"));
  // The stand-in refuses (the caller itself is among them): only "删除失败！".
  EXPECT_EQ(boxes_->Texts(), (QStringList{kDeleteAsk, kDeleteFailed}));
}

// The system administrator deletes teacher05: the message, page 1 again, and the row is gone.
TEST_F(UserDeleteTest, ASystemAdministratorsDeletionReloadsWithoutTheUser) {
  TfrmUserManager* p = Open("admin01");
  ASSERT_NE(Row(p->lvUser, 105, kId), nullptr);
  CheckOnly(p->lvUser, {105}, kId);
  boxes_->calls.clear();
  p->btnDel->click();
  EXPECT_EQ(boxes_->Texts(), (QStringList{kDeleteAsk, kDeleteDone}));
  EXPECT_EQ(Int(Body("RuvUser/DeleteRuvUser"), "userID"), 105);
  EXPECT_EQ(Int(Body("RuvUser/GetRuvUserInfoList"), "Page"), 1);
  EXPECT_EQ(Row(p->lvUser, 105, kId), nullptr);
  ASSERT_NE(Row(p->lvUser, 101, kId), nullptr);
}

}  // namespace
