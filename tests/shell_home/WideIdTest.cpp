// IDs are 64-bit end to end: the home page, the message and invitation windows and the personal
// centre's grade save send the signed-in user's and the department's IDs whole, also when they
// do not fit 32 bits.
#include <QTreeWidget>

#include "HomeFixture.h"
#include "uFormHome.h"
#include "uInviterTask.h"
#include "uMessage.h"
#include "uUserCenter.h"

namespace {

using namespace hometest;

class WideIdTest : public SignedInTest {
 protected:
  // Above 2^32, with low 32 bits that name another user (101) and department.
  static constexpr qint64 kWideUser = (qint64(1) << 32) + 101;
  static constexpr qint64 kWideDept = (qint64(3) << 32) + 11;
  QString Plain(const char* path) {
    return qjson::Text(standin().LastRequest(QStringLiteral("/RuvAPI/") + QLatin1String(path)), "Plain");
  }
};

TEST_F(WideIdTest, EveryWindowSendsTheWholeIds) {
  CurUserInfo.ID = kWideUser;
  CurUserInfo.Department.ID = kWideDept;
  boxes_->answers.clear();

  frmFormHome = new TfrmFormHome;
  frmFormHome->resize(1200, 800);
  frmFormHome->RefreshHomePage();
  const auto first = Sent(QStringLiteral("/RuvAPI/Task/GetFirstAllList"));
  EXPECT_EQ(qjson::Int(first, "TeacherID"), kWideUser);
  EXPECT_EQ(qjson::Int(first, "DeptID"), kWideDept);
  frmFormHome->GetFirstNumList();
  EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/RuvAPI/Task/GetFirstCountsList")), "TeacherID"), kWideUser);
  delete frmFormHome.data();

  {
    TfrmMessage messages;
    messages.show();
    EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/RuvAPI/Message/GetNoReadList")), "TeacherID"), kWideUser);
  }
  {
    TfrmInviterTask invitations;
    invitations.LoadInvitations();
    EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/RuvAPI/Task/GetInviterTaskList")), "teacherID"), kWideUser);
  }
  {
    TfrmUserCenter centre;
    auto* row = new QTreeWidgetItem(QStringList{QStringLiteral("七年级数学"), "2", "7"});
    centre.lv_SubjectGrade->clear();
    centre.lv_SubjectGrade->addTopLevelItem(row);
    centre.SaveSubjectGrades();
    const QString sent = Plain("Teacher/UpdateTeacherInfo");
    EXPECT_TRUE(sent.contains(QString::number(kWideUser))) << S(sent);
  }
}

}  // namespace
