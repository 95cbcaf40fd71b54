// The message window: deleting ticked messages, marking read, answering an invitation; and the
// invitation window's state texts.
#include <algorithm>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include "HomeFixture.h"
#include "uFormHome.h"
#include "uInviterTask.h"
#include "uMessage.h"

namespace {

using namespace hometest;
using namespace uMessage;

// Each test starts signed in as teacher01 with the box recorder running, both from SignedInTest,
// and holds at most one message window, which the fixture owns.
class MessageTest : public SignedInTest {
 protected:
  void TearDown() override {
    delete window_;
    SignedInTest::TearDown();
  }
  TfrmMessage* Open() {
    window_ = new TfrmMessage;
    // The window has to be shown, because isVisible() on a child such as pnlAnswer is false while
    // its window is hidden.
    window_->show();
    return window_;
  }
  // Finds a row by the text of one sub-item; the tests pass 7, the message id. The first match
  // wins, and nullptr means no such row, which the delete test uses as proof that a row has gone.
  static QTreeWidgetItem* RowOf(QTreeWidget* list, int idSubItem, const QString& id) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (TfrmMessage::SubItem(list->topLevelItem(i), idSubItem) == id) return list->topLevelItem(i);
    return nullptr;
  }
  TfrmMessage* window_ = nullptr;
};

// Answering consumes the demo invitation: suites (and stand-ins) of their own.
class MessageAnswerTest : public MessageTest {};
class InvitationWindowTest : public MessageTest {};

TEST_F(MessageTest, DeletingTickedReadMessagesSendsTheirIdList) {
  SignIn(QStringLiteral("teacher05"));
  TfrmMessage* w = Open();
  w->pcMain->setCurrentIndex(1);
  ASSERT_GE(w->lvMessage_Read->topLevelItemCount(), 8);
  for (const char* id : {"4", "9", "11"}) {
    QTreeWidgetItem* row = RowOf(w->lvMessage_Read, 7, QString::fromLatin1(id));
    ASSERT_NE(row, nullptr) << id;
    row->setCheckState(0, Qt::Checked);
  }
  boxes_->calls.clear();
  // The scripted Cancel answers only the first question. The second click relies on it being used
  // up and on the recorder's default answer letting the deletion go ahead.
  boxes_->answers = {{QMessageBox::Cancel, QString()}};
  w->btnDel->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kAskDeleteRead});
  EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/Message/DeleteMessageList")));

  boxes_->calls.clear();
  w->btnDel->click();
  // The ticks survive the cancelled attempt, so the second click sends ids 4, 9 and 11 as the
  // single text "(4,9,11)".
  EXPECT_EQ(S(qjson::Text(Sent(QStringLiteral("/RuvAPI/Message/DeleteMessageList")), "IDList")), "(4,9,11)");
  EXPECT_EQ(boxes_->Texts(), (QStringList{kAskDeleteRead, kDeleted}));
  EXPECT_EQ(RowOf(w->lvMessage_Read, 7, QStringLiteral("9")), nullptr);
  // Row 10 lies between the deleted ids but was never ticked, so it must stay.
  EXPECT_NE(RowOf(w->lvMessage_Read, 7, QStringLiteral("10")), nullptr);
}

TEST_F(MessageTest, MarkingReadSkipsInvitationsAndReadRows) {
  TfrmMessage* w = Open();
  ASSERT_EQ(w->lvMessage->topLevelItemCount(), 1);
  QTreeWidgetItem* invitation = w->lvMessage->topLevelItem(0);
  ASSERT_EQ(TfrmMessage::SubItem(invitation, 7), "1");
  EXPECT_TRUE(invitation->font(1).bold());

  struct Case {
    const char* what;
    bool tick;
    QString box;
  } const cases[] = {
      {"nothing ticked", false, kNothingTicked},
      {"only an invitation", true, kInvitationsSkipped},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w->lvMessage->topLevelItem(0)->setCheckState(0, c.tick ? Qt::Checked : Qt::Unchecked);
    boxes_->calls.clear();
    w->btnRead->click();
    EXPECT_EQ(boxes_->Texts(), QStringList{c.box});
    EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/Message/ReadMessageList")));
  }

  // An unread notice selected is marked read at once; ticked afterwards it counts as read.
  SignIn(QStringLiteral("teacher05"));
  // Signing in changes the session but not the open window, which still lists teacher01's
  // invitation until it loads again. The invitation pointer is not used after this.
  w->LoadNoReadMessages();
  ASSERT_EQ(w->lvMessage->topLevelItemCount(), 1);
  QTreeWidgetItem* notice = w->lvMessage->topLevelItem(0);
  w->lvMessage->setCurrentItem(notice);
  w->ShowSelectedMessage();
  EXPECT_TRUE(Seen(QStringLiteral("/RuvAPI/Message/ReadMessage")));
  // Sub-item 6 is the read flag: showing the notice sets it to "1" and takes the bold off, without
  // reloading the list.
  EXPECT_EQ(TfrmMessage::SubItem(notice, 6), "1");
  EXPECT_FALSE(notice->font(1).bold());
  EXPECT_FALSE(w->pnlAnswer->isVisible());
  notice->setCheckState(0, Qt::Checked);
  // The notice is the only row, so ticking it means every row is ticked and the select-all box
  // follows.
  EXPECT_TRUE(w->chkAll->isChecked());
  boxes_->calls.clear();
  w->btnRead->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kNoUnreadTicked});
  EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/Message/ReadMessageList")));
}

TEST_F(MessageAnswerTest, AgreeingToAnInvitationJoinsTheTask) {
  TfrmMessage* w = Open();
  ASSERT_EQ(w->lvMessage->topLevelItemCount(), 1);
  QTreeWidgetItem* invitation = w->lvMessage->topLevelItem(0);
  w->lvMessage->setCurrentItem(invitation);
  w->ShowSelectedMessage();
  EXPECT_TRUE(w->pnlAnswer->isVisible());
  // Unlike a plain notice, an invitation is not marked read by being selected; it stays open until
  // it is answered.
  EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/Message/ReadMessage")));

  boxes_->calls.clear();
  w->btnAgree->click();
  const auto sent = Sent(QStringLiteral("/RuvAPI/Task/UpdateStateTaskTeacher"));
  EXPECT_EQ(qjson::Int(sent, "TaskID"), 2001);
  // State 2 is the value JoinStateText shows as "同意", the text looked for in the invitation window
  // below.
  EXPECT_EQ(qjson::Int(sent, "State"), 2);
  EXPECT_EQ(qjson::Int(sent, "TeacherID"), 101);
  EXPECT_EQ(S(qjson::Text(sent, "message")), S(CurUserInfo.RealName + kAgreeSuffix));
  EXPECT_EQ(boxes_->Texts(), QStringList{kAgreed});
  EXPECT_EQ(w->lvMessage->topLevelItemCount(), 0);

  // The invitation window lists the task as joined.
  TfrmInviterTask tasks;
  // Stays false both when task 2001 is not listed and when its state text differs, so either case
  // fails the test.
  bool joined = false;
  for (int i = 0; i < tasks.lvTask->topLevelItemCount(); ++i)
    if (tasks.lvTask->topLevelItem(i)->text(7) == "2001")
      joined = tasks.lvTask->topLevelItem(i)->text(2) == "同意";
  EXPECT_TRUE(joined);
}

TEST_F(MessageTest, ClosingUpdatesTheHomeCounters) {
  frmFormHome = new TfrmFormHome;
  // A text no counter can produce, so a label left untouched by closing cannot pass for an updated
  // one.
  frmFormHome->slbl_MessageNum->setText(QStringLiteral("-"));
  TfrmMessage* w = Open();
  w->close();
  const auto sent = Sent(QStringLiteral("/RuvAPI/Task/GetFirstCountsList"));
  // The sum accepts the teacher's id under either key: 101 + 0 or 0 + 101 passes, while both keys
  // filled would give 202.
  EXPECT_EQ(qjson::Int(sent, "UserID") + qjson::Int(sent, "TeacherID"), 101);
  lCountsList counts;
  QString error;
  ASSERT_TRUE(RuvApi.GetFirstNum(101, counts, error)) << S(error);
  const auto unread =
      std::find_if(counts.begin(), counts.end(), [](const rCountsEntity& e) { return e.Flag == 4; });
  ASSERT_NE(unread, counts.end());
  EXPECT_EQ(frmFormHome->slbl_MessageNum->text(), QString::number(unread->Counts));
  // TearDown deletes only the message window, so the home page has to go here.
  delete frmFormHome.data();
}

// The home page's unread counter and the unread tab count the same messages: an overdue unread
// message sits in the overdue tab and in neither of them.
TEST_F(MessageTest, TheUnreadCounterCountsTheUnreadTab) {
  TfrmMessage* w = Open();
  w->pcMain->setCurrentIndex(2);
  // Without an overdue message the comparison below would prove little: a counter that wrongly
  // included overdue ones would still equal the unread tab.
  ASSERT_GE(w->lvMessage_Overdue->topLevelItemCount(), 1);
  lCountsList counts;
  QString error;
  ASSERT_TRUE(RuvApi.GetFirstNum(CurUserInfo.ID, counts, error)) << S(error);
  const auto unread =
      std::find_if(counts.begin(), counts.end(), [](const rCountsEntity& e) { return e.Flag == 4; });
  ASSERT_NE(unread, counts.end());
  EXPECT_EQ(unread->Counts, w->lvMessage->topLevelItemCount());
}

TEST_F(InvitationWindowTest, RefusingAPendingInvitation) {
  TfrmInviterTask w;
  EXPECT_EQ(w.pcMain->currentIndex(), 1);
  EXPECT_FALSE(w.pcMain->isTabVisible(0));
  w.LoadInvitations();
  ASSERT_EQ(w.lvInvitation->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvInvitation->topLevelItem(0)->text(1), "2001");

  boxes_->calls.clear();
  // No row is current yet, so the click must end in a box and send nothing.
  w.btnDisagree->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{uInviterTask::kNothingSelected});
  EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/Task/UpdateStateTaskTeacher")));

  w.lvInvitation->setCurrentItem(w.lvInvitation->topLevelItem(0));
  w.btnDisagree->click();
  const auto sent = Sent(QStringLiteral("/RuvAPI/Task/UpdateStateTaskTeacher"));
  EXPECT_EQ(qjson::Int(sent, "TaskID"), 2001);
  EXPECT_EQ(qjson::Int(sent, "State"), 3);
  EXPECT_EQ(S(qjson::Text(sent, "message")), "");
  // The recorder is not cleared between the two clicks, so both texts are expected, in order.
  EXPECT_EQ(boxes_->Texts(), (QStringList{uInviterTask::kNothingSelected, uInviterTask::kRefused}));
  EXPECT_EQ(w.lvInvitation->topLevelItemCount(), 0);
}

TEST_F(MessageTest, JoinStateTexts) {
  // 0 and 6 lie just outside the known states 1 to 5 and give an empty text.
  const std::pair<int, const char*> cases[] = {{0, ""},     {1, "邀请"}, {2, "同意"}, {3, "拒绝"},
                                               {4, "删除"}, {5, "退出"}, {6, ""}};
  for (const auto& [state, text] : cases) EXPECT_EQ(S(uInviterTask::JoinStateText(state)), text) << state;
}

}  // namespace
