// The base page: what each mode shows, the save with its checks in order, the renaming of the
// tree's root and of the task page's matching row only, invite and remove, and the discussion.
#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "PrepFixture.h"
#include "UnitPreSelectTeacher.h"
#include "UnitPreTalkPanel.h"

namespace {

using namespace preptest;

// Each test opens the task window through Base and works on the page's real widgets. Server
// replies come from standin(), and the message boxes shown are collected in boxes_, which the
// tests clear before a step so that BoxTexts() holds that step's boxes alone.
class BasePageTest : public PrepTest {
 protected:
  // Returns the global page pointer that OpenInfo has filled. The tests call this again after each
  // CloseInfo instead of keeping the old pointer.
  TfrmPreTaskInfoBase_New* Base(qint64 task, FormOptState opt,
                                const QString& state = TfrmPreTaskInfo::kStateRunning) {
    OpenInfo(task, state, opt);
    return frmPreTaskInfoBase_New;
  }
};

TEST_F(BasePageTest, ModesShowWhatEachMayDo) {
  // SystemParamList is global, so it is saved here and put back at the end; otherwise later tests
  // would run with the last case's parameter.
  const lSystemParam saved = SystemParamList;
  // edit covers saving, undoing, the teacher bar and a writable name; bar and entry are the
  // discussion's button bar and its input area; spin is the class hour spinner. The two sBrowse
  // rows differ in Talk_VisibleInPacks alone: "1" shows the bar but still no input area. sNormal
  // and sWriteLimited show the bar even with "0". The label has its asterisk just where the field
  // can be edited.
  struct Case {
    FormOptState opt;
    const char* talkVisibleInPacks;
    bool edit, bar, entry, spin;
    const char* label;
  } const cases[] = {
      {sNormal, "0", true, true, true, true, "* 课时："},
      {sWriteLimited, "0", false, true, true, false, " 课时："},
      {sBrowse, "1", false, true, false, false, " 课时："},
      {sBrowse, "0", false, false, false, false, " 课时："},
      {sSelect, "0", false, false, false, false, " 课时："},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.opt << " " << c.talkVisibleInPacks);
    // Set before the page is opened, so that the page is built with this case's value.
    SystemParamList = {
        {QStringLiteral("Talk_VisibleInPacks"), QLatin1String(c.talkVisibleInPacks), QString()}};
    TfrmPreTaskInfoBase_New* b = Base(1001, c.opt);
    EXPECT_EQ(b->btnSave->isVisible(), c.edit);
    EXPECT_EQ(b->btnUndo->isVisible(), c.edit);
    // isHidden reports the widget's own state, while isVisible also needs every parent to be
    // shown. The negated form therefore holds for widgets on a tab that is not in front.
    EXPECT_EQ(!b->pnlTeacherBar->isHidden(), c.edit);
    EXPECT_EQ(b->edtName->isReadOnly(), !c.edit);
    // The type is a combo box when it can be edited and a text box when it cannot; exactly one of
    // the two is shown.
    EXPECT_EQ(!b->cbbType->isHidden(), c.edit);
    EXPECT_EQ(!b->edtTypeText->isHidden(), !c.edit);
    EXPECT_EQ(!b->spnClassHour->isHidden(), c.spin);
    EXPECT_EQ(b->talk->BarVisible(), c.bar);
    EXPECT_EQ(!b->talk->pnlEntry->isHidden(), c.entry);
    EXPECT_EQ(S(b->lblClassHour->text()), c.label);
    EXPECT_EQ(S(b->edtName->text()), "七年级数学·有理数的加法");
    // The subject's ID is held twice, as the box's "Tag" property and as SubjectId, and both must
    // agree.
    EXPECT_EQ(b->edtSubject->property("Tag").toLongLong(), 2);
    EXPECT_EQ(b->SubjectId, 2);
    EXPECT_EQ(b->GradeId, 7);
    EXPECT_EQ(b->lvTeacher->topLevelItemCount(), 1);
    CloseInfo();
  }
  SystemParamList = saved;
}

// "撤销" drops what was typed for what the server holds; a read the server refuses says so and
// leaves the boxes as they are, at "撤销" and when the page opens.
TEST_F(BasePageTest, UndoReloadsAndAFailedReadLeavesTheBoxes) {
  const QString stored = QStringLiteral("七年级数学·有理数的加法");
  const QString typed = QStringLiteral("改了没保存");
  const QString failed = QStringLiteral("获取任务基本信息失败！\r\r错误信息：");
  // Both cases type the same text and press the same button; the only difference is whether the
  // server refuses the read. The stored name comes back in the first, and the typed one stays in
  // the second.
  struct Case {
    const char* name;
    bool refused;
    QString shown;  // the name box afterwards
  } const cases[] = {{"undo", false, stored}, {"undo refused", true, typed}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TfrmPreTaskInfoBase_New* b = Base(1001, sNormal);
    ASSERT_EQ(b->edtName->text(), stored);
    b->edtName->setText(typed);
    b->memComm->setPlainText(typed);
    if (c.refused) {
      // Set after Base has loaded the page, so the opening read succeeds and the one started by
      // btnUndo fails.
      ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetTaskDetail"), "envelope"));
    }
    boxes_->calls.clear();
    b->btnUndo->click();
    // Cleared before the checks, so that the next round opens its page on a working server.
    standin().ClearFaults();
    EXPECT_EQ(b->edtName->text(), c.shown);
    // The typed remark may survive exactly when the read was refused.
    EXPECT_EQ(b->memComm->toPlainText() == typed, c.refused);
    EXPECT_EQ(BoxTexts().size(), c.refused ? 1 : 0);
    if (c.refused) {
      EXPECT_TRUE(BoxTexts().value(0).startsWith(failed)) << S(BoxTexts().join('|'));
    }
    EXPECT_EQ(b->lvTeacher->topLevelItemCount(), 1);
    CloseInfo();
  }
  // Opening on a refused read: the box, empty base data, the participants still listed.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetTaskDetail"), "envelope"));
  boxes_->calls.clear();
  TfrmPreTaskInfoBase_New* b = Base(1001, sNormal);
  standin().ClearFaults();
  ASSERT_TRUE(b);
  const QStringList texts = BoxTexts();
  // Counts just the boxes that begin with this failure text: another box would not disturb the
  // check, but showing this one twice would fail it.
  EXPECT_EQ(
      std::count_if(texts.cbegin(), texts.cend(), [&](const QString& t) { return t.startsWith(failed); }), 1)
      << S(texts.join('|'));
  EXPECT_TRUE(b->edtName->text().isEmpty());
  EXPECT_TRUE(b->edtSubject->text().isEmpty());
  EXPECT_EQ(b->lvTeacher->topLevelItemCount(), 1);
  CloseInfo();
}

TEST_F(BasePageTest, SaveChecksInOrderThenRenamesTheRootAndTheMatchingRowOnly) {
  // The task page shows another task selected than the one the window saves.
  frmPreTask = new TfrmPreTask;
  frmPreTask->show();
  // Lists the tasks of all states, as the test needs both 2003 and 1001 in the list.
  frmPreTask->cbbState->setCurrentIndex(frmPreTask->cbbState->findText(QStringLiteral("全部")));
  frmPreTask->btnQuery->click();
  QTreeWidgetItem* other = nullptr;
  // Column 1 of the task list holds the task's ID and column 2 its name.
  for (int i = 0; i < frmPreTask->tlTask->topLevelItemCount(); ++i)
    if (frmPreTask->tlTask->topLevelItem(i)->text(1) == "2003") other = frmPreTask->tlTask->topLevelItem(i);
  ASSERT_TRUE(other);
  frmPreTask->tlTask->setCurrentItem(other);
  const QString otherName = other->text(2);

  TfrmPreTaskInfoBase_New* b = Base(1001, sNormal);
  // The boxes cut text that is too long when it changes. With their signals blocked the long text
  // stays whole and reaches the check in the save; otherwise 128 characters would shrink to 127
  // and the message under test would not appear. The branch is needed because QPlainTextEdit has
  // no setText.
  const auto setQuietly = [](auto* box, const QString& text) {
    const QSignalBlocker block(box);
    if constexpr (std::is_same_v<decltype(box), QLineEdit*>)
      box->setText(text);
    else
      box->setPlainText(text);
  };
  // A Chinese character counts as two towards the limits: 128 of them make 256 against 255, 101
  // make 202 against 200, and 51 make 102 against 100. Each row passes the checks of the rows
  // above it and fails at the next one, and exactly one box is expected.
  struct Case {
    QString name, comm, klass, box;
  } const cases[] = {
      {"   ", "", "", "请输入“任务名称”！"},
      {QString(128, QChar(0x4E2D)), "", "", "“任务名称”内容过长，最大允许输入255个字符！"},
      {"新名字", QString(101, QChar(0x4E2D)), "", "“任务说明”内容过长，最大允许输入200个字符！"},
      {"新名字", "说明", QString(51, QChar(0x4E2D)), "“授课班级”内容过长，最大允许输入100个字符！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.box));
    boxes_->calls.clear();
    setQuietly(b->edtName, c.name);
    setQuietly(b->memComm, c.comm);
    setQuietly(b->edtClass, c.klass);
    b->btnSave->click();
    EXPECT_EQ(S(BoxTexts().join("|")), S(c.box));
  }
  // Typing is cut at the maximum without splitting a character.
  b->edtName->setText(QString(200, QChar(0x4E2D)));
  // 127 characters count as 254, which fits into 255; one more would make 256. The cursor has to
  // stay at the end of what is left.
  EXPECT_EQ(b->edtName->text().size(), 127);
  EXPECT_EQ(b->edtName->cursorPosition(), 127);

  boxes_->calls.clear();
  // The spaces around the name must be gone in the request and in the tree's root, so the save
  // trims before it sends.
  b->edtName->setText(QStringLiteral("  有理数的加法（修订）  "));
  b->memComm->setPlainText(QStringLiteral("新的说明"));
  b->edtClass->setText(QStringLiteral("七(3)班"));
  b->btnSave->click();
  EXPECT_EQ(S(BoxTexts().join("|")), "基本信息更新成功！");
  const qjson::Json body = Sent(QStringLiteral("/RuvAPI/Task/UpdateTaskPackage"));
  EXPECT_EQ(S(qjson::Text(body, "PreparingName")), "有理数的加法（修订）");
  EXPECT_EQ(S(qjson::Text(body, "PreparClass")), "七(3)班");
  EXPECT_EQ(S(frmPreTaskInfo->tv->topLevelItem(0)->text(0)), "有理数的加法（修订）");
  // The task page still has 2003 selected, so saving 1001 must leave that row's name alone.
  EXPECT_EQ(other->text(2), otherName);

  // With the saved task selected on the task page, its row takes the new name.
  CloseInfo();
  for (int i = 0; i < frmPreTask->tlTask->topLevelItemCount(); ++i)
    if (frmPreTask->tlTask->topLevelItem(i)->text(1) == "1001")
      frmPreTask->tlTask->setCurrentItem(frmPreTask->tlTask->topLevelItem(i));
  b = Base(1001, sNormal);
  // Differs from the name saved before, so the row and the task page's name box match only if this
  // second save has updated them.
  b->edtName->setText(QStringLiteral("有理数的加法"));
  b->btnSave->click();
  EXPECT_EQ(S(frmPreTask->SelectedRow()->text(2)), "有理数的加法");
  EXPECT_EQ(S(frmPreTask->edtName->text()), "有理数的加法");
}

TEST_F(BasePageTest, InviteThroughThePickerAndRemoveTickedTeachers) {
  TfrmPreTaskInfoBase_New* b = Base(1001, sNormal);
  // Handed over before btnInvite is pressed, because the picker has already been closed again when
  // that click returns. The first function tells when the picker is up, the second then works it.
  WhenReady([] { return frmPreSelectTeacher && frmPreSelectTeacher->isVisible(); },
            [] {
              TfrmPreSelectTeacher* d = frmPreSelectTeacher;
              // Finds the teacher by the ID in column 4 and ticks the row; btnSelect then takes
              // over the ticked rows and btnOK confirms the choice.
              for (int i = 0; i < d->lvUser->topLevelItemCount(); ++i)
                if (d->lvUser->topLevelItem(i)->text(4) == "106")
                  d->lvUser->topLevelItem(i)->setCheckState(0, Qt::Checked);
              d->btnSelect->click();
              d->btnOK->click();
            });
  boxes_->calls.clear();
  b->btnInvite->click();
  EXPECT_EQ(S(BoxTexts().join("|")), "已向老师发出邀请，请等待老师响应！");
  EXPECT_FALSE(frmPreSelectTeacher);
  qjson::Json body = Sent(QStringLiteral("/RuvAPI/Task/InviterTeacherList"));
  EXPECT_EQ(qjson::Int(body, "TaskID"), 1001);
  EXPECT_EQ(qjson::Int(body, "State"), 1);
  // The invitation text is put together from the current user's real name and the name of the
  // task.
  EXPECT_EQ(S(qjson::Text(body, "Message")), S(CurUserInfo.RealName + QStringLiteral("邀请您参与【") +
                                               b->TaskRecord.PreparingName + QStringLiteral("】备课任务!")));
  ASSERT_EQ(qjson::Member(body, "TeacherList").size(), 1u);
  // The page lists one teacher on opening and two after the invitation, without being reopened. An
  // ASSERT is used because the row at index 1 is read below.
  ASSERT_EQ(b->lvTeacher->topLevelItemCount(), 2);

  // Nothing ticked, then a press on a row's name ticks it.
  boxes_->calls.clear();
  b->btnRemove->click();
  EXPECT_EQ(S(BoxTexts().join("|")), "请先勾选需要删除的老师！");
  QTreeWidgetItem* sun = b->lvTeacher->topLevelItem(1);
  EXPECT_EQ(S(sun->text(1)), "孙老师");
  // Brings the tab with the list to the front, so that the row has a real position to click at.
  b->pgBase->setCurrentIndex(1);
  const QRect cell = b->lvTeacher->visualItemRect(sun);
  // Clicks five pixels into column 2, at the row's middle height. That is away from the check box
  // in column 0, so the tick has to come from the page's own handling of the press.
  QTest::mouseClick(b->lvTeacher->viewport(), Qt::LeftButton, {},
                    QPoint(b->lvTeacher->columnViewportPosition(2) + 5, cell.center().y()));
  EXPECT_EQ(sun->checkState(0), Qt::Checked);
  boxes_->calls.clear();
  b->btnRemove->click();
  // Two boxes in sequence: the question, which the fixture answers with yes, and then the success
  // message.
  EXPECT_EQ(S(BoxTexts().join("|")), "确认要把选中的老师从任务中删除吗？|已成功删除参与老师！");
  body = Sent(QStringLiteral("/RuvAPI/Task/DeleteTeacherFromTask"));
  // Only the ticked teacher is sent, although two are listed.
  ASSERT_EQ(qjson::Member(body, "TeacherList").size(), 1u);
  EXPECT_EQ(qjson::Int(qjson::Member(body, "TeacherList")[0], "TeacherID"), 106);
  EXPECT_EQ(qjson::Int(qjson::Member(body, "TeacherList")[0], "TeacherState"), 1);
  EXPECT_EQ(b->lvTeacher->topLevelItemCount(), 1);
}

TEST_F(BasePageTest, DiscussionPostsRefreshesAndShowsMarkupAsWritten) {
  TfrmPreTaskInfoBase_New* b = Base(1001, sNormal);
  TTalkPanel* t = b->talk;
  t->chkTalk->setChecked(true);
  boxes_->calls.clear();
  t->memTalk->setPlainText(QStringLiteral("   "));
  t->btnPost->click();
  EXPECT_EQ(S(BoxTexts().join("|")), "请输入讨论内容！");
  // 251 bytes are cut to 250 as they are typed.
  t->memTalk->setPlainText(QString(125, QChar(0x4E2D)) + QLatin1Char('a'));
  // The 125 Chinese characters count as 250 and the final "a" would be the 251st byte, so just the
  // "a" is dropped.
  EXPECT_EQ(t->memTalk->toPlainText().size(), 125);

  // Read as HTML, the tags would vanish from toPlainText. Finding the string unchanged in rvTalk
  // shows that the text was escaped before display.
  const QString markup = QStringLiteral("<b>加粗</b> & \"引号\"");
  t->memTalk->setPlainText(markup);
  boxes_->calls.clear();
  t->btnPost->click();
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  // A successful post empties the input box and shows no message; the new entry in rvTalk is the
  // only sign of success.
  EXPECT_TRUE(t->memTalk->toPlainText().isEmpty());
  EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/RuvAPI/Talk/CreateTalk")), "PID"), 1001);
  EXPECT_TRUE(t->rvTalk->toPlainText().contains(markup));
  EXPECT_TRUE(t->rvTalk->toPlainText().contains(CurUserInfo.RealName + QStringLiteral("  ")));

  // A failed post keeps what was typed.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Talk/CreateTalk"), QStringLiteral("envelope")));
  t->memTalk->setPlainText(QStringLiteral("保留这段话"));
  boxes_->calls.clear();
  t->btnPost->click();
  // An ASSERT, because the next line reads the first box and would index an empty list if none had
  // been shown.
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("创建备课讨论失败！")));
  EXPECT_EQ(S(t->memTalk->toPlainText()), "保留这段话");

  // Node 0: "发言" does nothing, "刷新" names the missing ID.
  CurTaskInfo.SelectPreparingID = 0;
  boxes_->calls.clear();
  t->btnPost->click();
  EXPECT_TRUE(BoxTexts().isEmpty());
  t->btnRefresh->click();
  EXPECT_EQ(S(BoxTexts().join("|")), "未指定资源ID！");
}

}  // namespace
