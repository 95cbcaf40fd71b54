// Discussion entries, comments on packages and messages with their read marks.
#include <functional>

#include "RestFixture.h"

namespace {

using namespace lessonrest_test;

class TalkTest : public SignedInTest {
 protected:
  // The list reads share one signature, so a member pointer lets one helper serve them. It asks
  // for CurUserInfo.ID, so the result follows the latest SignIn. A failed read is recorded without
  // stopping the test, because ASSERT macros need a function returning void; callers therefore
  // check the size before they index.
  lMessage Messages(bool (UApiIntf_Ruv::TApi::*read)(qint64, lMessage&, QString&)) {
    lMessage list;
    QString error;
    EXPECT_TRUE((RuvApi.*read)(CurUserInfo.ID, list, error)) << S(error);
    return list;
  }
};

// Compares bodies as text, so member names, their order and the choice between number and string
// all count. The operations' results are ignored here.
TEST_F(TalkTest, EachOperationSendsItsPathAndBody) {
  // Initialised by position. "t", "n" and "time" are recognisable fillers: they are absent from
  // talkBody, which shows that these members are not sent.
  const rTalk talk{999001, 999002, "t", 101, "n", "time", QStringLiteral("标题"), QStringLiteral("内容")};
  // The empty title still goes out as "Titel":"", while the filler "time" is left out of noteBody.
  const rIntrospection note{999003, 999004, "",  QStringLiteral("好"),
                            0,      "time", 101, QStringLiteral("王老师")};
  const rMessageList marks{"(3,5)"};
  lTalk talks;
  lIntrospection notes;
  lMessage messages;
  struct Case {
    const char* path;
    std::function<void(QString&)> call;
    QString body;
  };
  // Creation and update share this body, so a creation carries the record's ID as well.
  const QString talkBody =
      R"({"ID":999001,"PID":999002,"TeacherID":101,"TalkTitel":"标题","Content":"内容"})";
  const QString noteBody =
      R"({"ID":999003,"PackageID":999004,"Titel":"","Content":"好","IsEvaluation":0,"TeacherID":101,"TeacherName":"王老师"})";
  // The lambdas capture the locals above by reference, so those must outlive the loop. Bodies with
  // an ID list use the delimiter j because the text holds )" after the 5, which would end a plain
  // raw string early.
  const Case cases[] = {
      // The node goes out as "TaskID"; its entries carry it back as "PID".
      {"Talk/GetTalkList", [&](QString& e) { RuvApi.GetTalkList(999002, talks, e); }, R"({"TaskID":999002})"},
      {"Talk/CreateTalk", [&](QString& e) { RuvApi.CreateTalk(talk, e); }, talkBody},
      {"Talk/UpdateTalk", [&](QString& e) { RuvApi.UpdateTalk(talk, e); }, talkBody},
      {"Talk/DeleteTalkByID", [&](QString& e) { RuvApi.DeleteTalkByID(999001, e); }, R"({"talkID":999001})"},
      {"Introspection/GetIntrospectionList",
       [&](QString& e) { RuvApi.GetIntrospectionList(999004, notes, e); }, R"({"PackageID":999004})"},
      {"Introspection/CreateIntrospection", [&](QString& e) { RuvApi.CreateIntrospection(note, e); },
       noteBody},
      {"Introspection/UpdateIntrospection", [&](QString& e) { RuvApi.UpdateIntrospection(note, e); },
       noteBody},
      {"Introspection/DeleteIntrospectionByID",
       [&](QString& e) { RuvApi.DeleteIntrospectionByID(999003, e); }, R"({"introspectionID":999003})"},
      {"Message/GetNoReadList", [&](QString& e) { RuvApi.GetNoReadList(101, messages, e); },
       R"({"TeacherID":101})"},
      {"Message/GetReadMessageList", [&](QString& e) { RuvApi.GetReadMessageList(101, messages, e); },
       R"({"TeacherID":101})"},
      {"Message/GetOverdueMessageList", [&](QString& e) { RuvApi.GetOverdueMessageList(101, messages, e); },
       R"({"TeacherID":101})"},
      // The filtered read list asks the whole list.
      {"Message/GetMessageList", [&](QString& e) { RuvApi.GetReadMessageList2(101, messages, e); },
       R"({"TeacherID":101})"},
      {"Message/ReadMessage", [&](QString& e) { RuvApi.ReadMessage(999005, e); }, R"({"messageID":999005})"},
      {"Message/ReadMessageList", [&](QString& e) { RuvApi.ReadMessageList(marks, e); },
       R"j({"IDList":"(3,5)"})j"},
      {"Message/DeleteMessageByID", [&](QString& e) { RuvApi.DeleteMessageByID(999005, e); },
       R"({"messageID":999005})"},
      {"Message/DeleteMessageList", [&](QString& e) { RuvApi.DeleteMessageList(marks, e); },
       R"j({"IDList":"(3,5)"})j"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    QString error;
    c.call(error);
    EXPECT_EQ(S(Sent(c.path)), S(c.body));
  }
}

// Creates an entry and a comment as teacher01, then lets different accounts try to change them.
// The refused attempts come before the author's deletions, since they need the entry and the
// comment to exist.
TEST_F(TalkTest, DiscussionAndCommentsBelongToTheirAuthors) {
  QString error;
  lTalk talks;
  ASSERT_TRUE(RuvApi.GetTalkList(1003, talks, error)) << S(error);
  ASSERT_EQ(talks.size(), 2);
  EXPECT_EQ(talks[1].PID, 1003);
  // The quotes and angle brackets in the name must come through JSON unchanged.
  EXPECT_EQ(talks[1].TeacherName, QStringLiteral("李\"小\"明<初二>"));
  EXPECT_EQ(talks[1].TaskName, QStringLiteral("七年级数学·有理数的加法"));
  rTalk mine{0, 1003, "", kTeacher01, "", "", "", QStringLiteral("明天集体备课。")};
  mine.ID = RuvApi.CreateTalk(mine, error);
  ASSERT_GT(mine.ID, 0) << S(error);

  lIntrospection notes;
  ASSERT_TRUE(RuvApi.GetIntrospectionList(3009, notes, error)) << S(error);
  ASSERT_EQ(notes.size(), 1);
  EXPECT_EQ(notes[0].TeacherName, QStringLiteral("李\"小\"明<初二>"));
  EXPECT_EQ(notes[0].ThinkingTime, "2026-09-20 10:00:00");
  rIntrospection note{0, 3009, "", QStringLiteral("值得借鉴。"), 0, "", kTeacher01, QStringLiteral("王老师")};
  note.ID = RuvApi.CreateIntrospection(note, error);
  ASSERT_GT(note.ID, 0) << S(error);
  rTask pkg;
  ASSERT_TRUE(RuvApi.GetTaskDetail(3009, pkg, error));
  EXPECT_EQ(pkg.Comments, 1);

  const QString notAuthor = QStringLiteral("只能修改或删除自己发表的内容。");
  // An empty error stands for an allowed call, so the expected return value is derived from it and
  // needs no member of its own.
  struct Case {
    const char* what;
    const char* account;
    std::function<bool(QString&)> call;
    QString error;
  };
  const Case cases[] = {
      {"another teacher edits the entry", "teacher02",
       [&](QString& e) {
         rTalk edit = mine;
         // The edit carries teacher02's own ID, so the refusal has to come from who wrote the
         // stored entry, not from acting under another teacher's name.
         edit.TeacherID = kTeacher02;
         return RuvApi.UpdateTalk(edit, e);
       },
       notAuthor},
      {"another teacher deletes the comment", "teacher02",
       [&](QString& e) { return RuvApi.DeleteIntrospectionByID(note.ID, e); }, notAuthor},
      {"an outsider joins the discussion", "school01",
       [&](QString& e) {
         // CreateTalk returns an ID; comparing it with 0 turns it into the success flag that Case
         // expects.
         rTalk other{0, 1003, "", kSchoolReviewer, "", "", "", QStringLiteral("路过")};
         return RuvApi.CreateTalk(other, e) > 0;
       },
       QStringLiteral("只有备课任务的参与教师才能修改备课内容。")},
      {"the author edits", "teacher01",
       [&](QString& e) {
         // Edits a copy, so mine stays as created and its ID still serves the deletion below.
         rTalk edit = mine;
         edit.Content = QStringLiteral("后天集体备课。");
         return RuvApi.UpdateTalk(edit, e);
       },
       ""},
      {"the author deletes the entry", "teacher01",
       [&](QString& e) { return RuvApi.DeleteTalkByID(mine.ID, e); }, ""},
      {"the author deletes the comment", "teacher01",
       [&](QString& e) { return RuvApi.DeleteIntrospectionByID(note.ID, e); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case picks its own account. The last one is teacher01, so the read after the loop runs
    // as him.
    SignIn(c.account);
    QString err;
    EXPECT_EQ(c.call(err), c.error.isEmpty());
    EXPECT_EQ(err, c.error);
  }
  ASSERT_TRUE(RuvApi.GetTalkList(1003, talks, error));
  // Two demo entries, plus the author's, minus its deletion, gives 2 again. The outsider's refused
  // entry would have made it 3.
  EXPECT_EQ(talks.size(), 2);
}

// A node's discussion is read by whoever may open its task or package, also where the package
// is shared and under review at once; a refusal says that reading was refused.
TEST_F(TalkTest, TheDiscussionIsReadByWhoeverMayOpenTheTask) {
  const QString refused = QStringLiteral("您无权查看此备课任务的讨论。");
  // The node may be one inside a task, such as 1003, or a package's own ID, such as 3009.
  // teacher01 appears with both outcomes, 3012 allowed and 3016 refused, so the answer depends on
  // the package as well as on the account.
  const struct {
    const char* who;
    const char* account;
    qint64 node;
    QString error;
  } cases[] = {
      {"a participant of a running task", "teacher01", 1003, ""},
      {"a reviewer over the task's school", "school01", 1003, ""},
      {"a teacher of another school", "teacher04", 1003, refused},
      {"a teacher of the school, a package shared there while the county reviews it", "teacher01", 3012, ""},
      {"a teacher of the school, a package shared in the whole city", "teacher03", 3009, ""},
      {"a teacher of another county, a package waiting in its own school", "teacher01", 3016, refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    SignIn(QString::fromLatin1(c.account));
    lTalk talks;
    QString error;
    EXPECT_EQ(RuvApi.GetTalkList(c.node, talks, error), c.error.isEmpty());
    EXPECT_EQ(S(error), S(c.error));
  }
}

// Starts from one unread, one read and one overdue message, marks two of them as read, and then
// follows a new invitation through teacher02's account.
TEST_F(TalkTest, MessagesAndTheirReadMarks) {
  const lMessage unread = Messages(&UApiIntf_Ruv::TApi::GetNoReadList);
  ASSERT_EQ(unread.size(), 1);
  EXPECT_EQ(unread[0].MessageType, 1);
  EXPECT_EQ(unread[0].TaskID, 2001);
  EXPECT_EQ(unread[0].TaskName, QStringLiteral("七年级数学·整式的加减"));
  EXPECT_EQ(unread[0].sMessage, QStringLiteral("李老师邀请您参与【七年级数学·整式的加减】备课任务!"));
  EXPECT_EQ(unread[0].ToName, QStringLiteral("王老师"));
  const lMessage read = Messages(&UApiIntf_Ruv::TApi::GetReadMessageList);
  ASSERT_EQ(read.size(), 1);
  EXPECT_EQ(read[0].ReadTime, "2026-09-12 12:00:00");
  const lMessage overdue = Messages(&UApiIntf_Ruv::TApi::GetOverdueMessageList);
  ASSERT_EQ(overdue.size(), 1);
  // One message in each of the three lists adds up to the 3 of the whole list.
  EXPECT_EQ(Messages(&UApiIntf_Ruv::TApi::GetMessageList).size(), 3);

  // The filtered read list appends behind what the caller held.
  QString error;
  lMessage kept(1);
  // The ID -7 marks the caller's own entry, so it can be told apart from what the call appends.
  kept[0].ID = -7;
  ASSERT_TRUE(RuvApi.GetReadMessageList2(kTeacher01, kept, error)) << S(error);
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0].ID, -7);
  EXPECT_EQ(kept[1].ID, read[0].ID);

  struct Case {
    const char* what;
    QString ids;
    bool ok;
    QString error;
  };
  // The lists are texts of the form "(a,b)". With an unread ID of 12, the first case sends
  // "(12,x)". The refused lists come first, while the message is still unread.
  const Case cases[] = {
      {"not a list of integers", QStringLiteral("(%1,x)").arg(unread[0].ID), false,
       QStringLiteral("编号列表格式不正确。")},
      {"someone else's message", QStringLiteral("(%1,999999)").arg(unread[0].ID), false,
       QStringLiteral("消息不存在。")},
      {"the unread and the overdue one", QStringLiteral("(%1,%2)").arg(unread[0].ID).arg(overdue[0].ID), true,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QString err;
    EXPECT_EQ(RuvApi.ReadMessageList({c.ids}, err), c.ok);
    EXPECT_EQ(err, c.error);
  }
  EXPECT_TRUE(Messages(&UApiIntf_Ruv::TApi::GetNoReadList).isEmpty());
  // The message read before plus the two just marked gives 3; an overdue message moves to the read
  // list as well.
  EXPECT_EQ(Messages(&UApiIntf_Ruv::TApi::GetReadMessageList).size(), 3);

  // A list in which no message is read leaves the caller's list as it was.
  rTask t;
  t.PreparingName = QStringLiteral("邀请任务");
  t.ResourceKind = 1;
  const qint64 task = RuvApi.CreateTaskPackage(t, error);
  // teacher01 invites teacher02 to the new task, which gives teacher02 one message that is still
  // unread.
  rTaskTeacherParam invite{task, kTeacher01, {kTeacher02}, 1, 0, QStringLiteral("邀请")};
  ASSERT_TRUE(RuvApi.InviterTeacherList(invite, error)) << S(error);
  SignIn("teacher02");
  ASSERT_EQ(Messages(&UApiIntf_Ruv::TApi::GetMessageList).size(), 1);
  // kept still holds the two entries from above. teacher02's single message is unread, so the
  // filter leaves nothing to append and the size stays 2.
  ASSERT_TRUE(RuvApi.GetReadMessageList2(kTeacher02, kept, error));
  EXPECT_EQ(kept.size(), 2);
  const lMessage invitation = Messages(&UApiIntf_Ruv::TApi::GetNoReadList);
  ASSERT_EQ(invitation.size(), 1);
  EXPECT_TRUE(RuvApi.ReadMessage(invitation[0].ID, error)) << S(error);
  EXPECT_TRUE(RuvApi.DeleteMessageByID(invitation[0].ID, error)) << S(error);
  EXPECT_TRUE(Messages(&UApiIntf_Ruv::TApi::GetMessageList).isEmpty());
  // teacher02 is signed in but asks for teacher01's messages. The refusal must also leave the two
  // kept entries in place.
  EXPECT_FALSE(RuvApi.GetNoReadList(kTeacher01, kept, error));  // not one's own
  EXPECT_EQ(kept.size(), 2);
}

}  // namespace
