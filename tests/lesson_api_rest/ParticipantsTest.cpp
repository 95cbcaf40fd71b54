// Participants and invitations: the teacher in charge invites and removes, the invited teacher
// answers for itself, a restarted task renews or drops its invitations.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class ParticipantsTest : public SignedInTest {
 protected:
  // The signed-in account becomes the teacher in charge of the new task. The check is an EXPECT
  // because gtest's ASSERT macros need a void function, so after a failure the caller still goes
  // on with the bad ID.
  qint64 NewTask(const QString& name) {
    rTask t;
    t.PreparingName = name;
    t.ResourceKind = 1;
    QString error;
    const qint64 id = RuvApi.CreateTaskPackage(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  }
  int StateOf(qint64 task, qint64 teacher) {
    lTeacherInfo list;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskTeacherList(task, list, error)) << S(error);
    for (const rTeacherInfo& t : list)
      if (t.TeacherID == teacher) return t.State;
    return 0;
  }
};

// Only the requests are checked here, so what the calls return and the text they put in the error
// are ignored. The bodies are compared as text, which makes the order of the keys part of the
// expectation.
TEST_F(ParticipantsTest, EachOperationSendsItsPathAndBody) {
  // These are filled by position: task, inviter, invited teachers, state, answering teacher,
  // message. In the answer below, 2 goes out as "State" and 102 as "TeacherID", while its inviter
  // 0 is not sent at all.
  rTaskTeacherParam invite{999001, 101, {}, 1, 0, QStringLiteral("邀请")};
  rTaskTeacherParam answer{999001, 0, {}, 2, 102, QStringLiteral("同意")};
  rTaskTeacherDelParam remove{999001, {{102, 2}, {105, 1}}};
  // The two list queries need somewhere to put their results; nothing reads these lists
  // afterwards.
  lTeacherInfo teachers;
  lTeacherJoinInfo joins;
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  // The lambdas hold references to the locals above, so those must be declared first and stay
  // alive until the loop has run.
  const Case cases[] = {
      // An empty teacher list is still an array.
      {"Task/InviterTeacherList", [&](QString& e) { RuvApi.InviterTeacherList(invite, e); },
       R"({"TaskID":999001,"Inviter":101,"State":1,"Message":"邀请","TeacherList":[]})"},
      {"Task/ReInviterTeacher", [&](QString& e) { RuvApi.ReInviterTeacher(invite, e); },
       R"({"TaskID":999001,"Inviter":101,"State":1,"Message":"邀请"})"},
      // The answer's text goes under "message", lower-case.
      {"Task/UpdateStateTaskTeacher", [&](QString& e) { RuvApi.UpdateStateTaskTeacher(answer, e); },
       R"({"TaskID":999001,"TeacherID":102,"State":2,"message":"同意"})"},
      {"Task/DeleteTeacherFromTask", [&](QString& e) { RuvApi.DeleteTeacherFromTask(remove, e); },
       R"({"TaskID":999001,"TeacherList":[{"TeacherID":102,"TeacherState":2},{"TeacherID":105,"TeacherState":1}]})"},
      {"Task/DeleteInviterTeacher", [&](QString& e) { RuvApi.DeleteInviterTeacher(999001, e); },
       R"({"taskID":999001})"},
      {"Task/GetTaskTeacherCount", [&](QString& e) { RuvApi.GetTaskTeacherCount(999001, e); },
       R"({"taskID":999001})"},
      {"Task/GetTaskTeacherList", [&](QString& e) { RuvApi.GetTaskTeacherList(999001, teachers, e); },
       R"({"taskID":999001})"},
      {"Task/GetInviterTaskList", [&](QString& e) { RuvApi.GetInviterTaskList(101, joins, e); },
       R"({"teacherID":101})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// Follows one invitation through state 1 (invited), 2 (accepted) and 5 (quit), then invites the
// same teacher again and removes it. Each part needs the state that the part before it left.
TEST_F(ParticipantsTest, InvitationAnswersAndRemoval) {
  const qint64 task = NewTask(QStringLiteral("集体备课"));
  QString error;
  rTaskTeacherParam invite{task, kTeacher01, {kTeacher02},
                           1,    0,          QStringLiteral("王老师邀请您参与【集体备课】备课任务!")};
  ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
  EXPECT_EQ(StateOf(task, kTeacher02), 1);

  SignIn("teacher02");
  lTeacherJoinInfo waiting;
  ASSERT_TRUE(RuvApi.GetInviterTaskList(kTeacher02, waiting, error));
  // Searched by task ID, so other invitations waiting for this teacher do not disturb the test.
  auto it =
      std::find_if(waiting.begin(), waiting.end(), [&](const rTeacherJoinInfo& j) { return j.ID == task; });
  // Must stop the test here, because the iterator is dereferenced next.
  ASSERT_NE(it, waiting.end());
  EXPECT_EQ(it->Name, QStringLiteral("集体备课"));
  EXPECT_EQ(it->InviterName, QStringLiteral("王老师"));

  // Each answer from the state the one before left; a repeated or foreign answer is refused.
  struct Case {
    const char* what;
    qint64 teacher;
    int state;
    QString error;
    // The state of teacher02 after the row, also in the row that answers in the name of teacher01.
    int after;
  };
  const QString none = QStringLiteral("没有可以回应的邀请。");
  // The order of the rows matters: quitting is refused at state 1, accepting leads to 2, a second
  // acceptance and a foreign answer leave 2, and quitting then succeeds and leads to 5.
  const Case cases[] = {
      {"quit before accepting", kTeacher02, 5, none, 1},
      {"accept", kTeacher02, 2, "", 2},
      {"accept twice", kTeacher02, 2, none, 2},
      {"answer for another teacher", kTeacher01, 3, QStringLiteral("只能操作自己的数据。"), 2},
      {"quit", kTeacher02, 5, "", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // teacher02 stays signed in for all rows, so a row naming teacher01 is an answer in someone
    // else's name.
    rTaskTeacherParam answer{task, 0, {}, c.state, c.teacher, QStringLiteral("李老师退出")};
    // Without this, the refusal text of the row before could still be there when a successful row
    // expects an empty error.
    error.clear();
    // An empty expected error also stands for expected success, so the table needs no separate
    // flag.
    EXPECT_EQ(RuvApi.UpdateStateTaskTeacher(answer, error), c.error.isEmpty());
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(StateOf(task, kTeacher02), c.after);
  }

  // Only the teacher in charge invites and removes.
  rTaskTeacherParam foreign{task, kTeacher02, {kSchoolReviewer}, 1, 0, ""};
  // teacher02 is still signed in and even names itself as the inviter, which does not make it the
  // teacher in charge.
  EXPECT_FALSE(RuvApi.InviterTeacherList(foreign, error));
  EXPECT_EQ(error, QStringLiteral("只有备课任务的负责人才能执行此操作。"));
  SignIn("teacher01");
  // The same invitation as at the start goes through again, although the teacher has quit with
  // state 5 in the meantime.
  ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
  // The pair gives the teacher and its state, here 1 because the renewed invitation has not been
  // answered.
  rTaskTeacherDelParam remove{task, {{kTeacher02, 1}}};
  ASSERT_TRUE(RuvApi.DeleteTeacherFromTask(remove, error)) << S(error);
  EXPECT_EQ(StateOf(task, kTeacher02), 0);  // removed teachers leave the list
  // This teacher was never invited to the task, so there is nothing to remove and the call must
  // fail.
  rTaskTeacherDelParam stranger{task, {{kCityReviewer, 2}}};
  EXPECT_FALSE(RuvApi.DeleteTeacherFromTask(stranger, error));
}

TEST_F(ParticipantsTest, ARestartRenewsOrDropsTheInvitations) {
  QString error;
  // Both ways of handling the invitations start from the same point, an accepted invitation on a
  // task of their own, so the second pass is not affected by the first.
  for (bool renew : {true, false}) {
    SCOPED_TRACE(renew);
    SignIn("teacher01");
    const qint64 task = NewTask(renew ? QStringLiteral("重启任务甲") : QStringLiteral("重启任务乙"));
    rTaskTeacherParam invite{task, kTeacher01, {kTeacher02}, 1, 0, ""};
    ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
    SignIn("teacher02");
    rTaskTeacherParam accept{task, 0, {}, 2, kTeacher02, ""};
    ASSERT_TRUE(RuvApi.UpdateStateTaskTeacher(accept, error)) << S(error);
    lTeacherInfo list;
    ASSERT_TRUE(RuvApi.GetTaskTeacherList(task, list, error));
    // The list holds the invited teacher alone, without the teacher in charge. The size is
    // asserted because the next lines read the first entry.
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].SchoolID, 111);
    // The name contains quotes and angle brackets, so this also shows that such characters come
    // through the reply unchanged.
    EXPECT_EQ(list[0].TeacherName, QStringLiteral("李\"小\"明<初二>"));

    SignIn("teacher01");
    // The task goes to state 2 and then to 3. The count of 1 that follows shows that neither
    // change drops the participant by itself.
    ASSERT_TRUE(RuvApi.UpdateTaskState(task, 2, error));
    ASSERT_TRUE(RuvApi.UpdateTaskState(task, 3, error));
    EXPECT_EQ(RuvApi.GetTaskTeacherCount(task, error), 1);
    if (renew) {
      // The teacher list is left empty because this operation does not send one; it works on the
      // teachers already on the task. The accepted state 2 falls back to 1, and the count stays 1
      // because it includes unanswered invitations.
      rTaskTeacherParam again{task, kTeacher01, {},
                              1,    0,          QStringLiteral("王老师邀请您参与【重启任务甲】备课任务!")};
      ASSERT_TRUE(RuvApi.ReInviterTeacher(again, error)) << S(error);
      EXPECT_EQ(StateOf(task, kTeacher02), 1);
      EXPECT_EQ(RuvApi.GetTaskTeacherCount(task, error), 1);
    } else {
      // Takes only the task and clears its whole list, including a teacher who had accepted.
      ASSERT_TRUE(RuvApi.DeleteInviterTeacher(task, error)) << S(error);
      EXPECT_EQ(RuvApi.GetTaskTeacherCount(task, error), 0);
    }
  }
  // The count is 0 on failure as well.
  EXPECT_EQ(RuvApi.GetTaskTeacherCount(999999, error), 0);
}

}  // namespace
