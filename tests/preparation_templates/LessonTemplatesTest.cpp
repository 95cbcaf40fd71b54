// The lesson-plan template window: the rights matrix of its buttons, the edit dialog's checks and
// line moves, and its flows against the stand-in (create, edit, delete a mixed selection, ranges,
// picker mode).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

#include "CommonIntf.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TemplateFlowSupport.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTempLesson.h"
#include "UnitSetupTemplateRange.h"

namespace {

// One row of the rights table. The fields up to admin go to LessonTemplateRefusal in this order,
// and refusal holds the expected message as UTF-8 bytes. The rows are filled by position, so
// reordering the fields silently changes the meaning of each row.
struct RightsCase {
  TTemplateOp op;
  // The number of ticked rows. It says nothing about which row is ticked, hence the separate
  // selectedTicked: Edit with one ticked row that is not the selected one is still refused.
  int ticked;
  bool selectedTicked, owner, shared, admin;
  const char* refusal;
};

TEST(LessonTemplateRights, EachButtonRefusesAsTheTableSays) {
  using O = TTemplateOp;
  // Operations differ in what they check. Share ignores ownership, so an administrator may share
  // another user's template, while Edit, UnShare and Range refuse a non-owner. Range also ignores
  // selectedTicked: with one row ticked and selectedTicked false it still goes on to the owner and
  // administrator checks. An unshared template can be edited or given ranges by its owner without
  // administrator rights.
  const RightsCase cases[] = {
      {O::Edit, 2, true, true, false, true, "一次只允许勾选一个教案模板进行编辑操作！"},
      {O::Edit, 1, false, true, false, true, "请勾选需要编辑的教案模板！"},
      {O::Edit, 1, true, false, false, true, "不允许编辑其他用户创建的教案模板！"},
      {O::Edit, 1, true, true, true, false, "编辑已共享的教案模板需要管理员权限！"},
      {O::Edit, 1, true, true, true, true, ""},
      {O::Edit, 1, true, true, false, false, ""},
      {O::Share, 2, true, true, false, true, "一次只允许勾选一个教案模板进行共享操作！"},
      {O::Share, 1, false, true, false, true, "请勾选需要共享的教案模板！"},
      {O::Share, 1, true, true, true, true, "该教案模板已共享不需要再次共享！"},
      {O::Share, 1, true, true, false, false, "共享教案模板需要管理员权限！"},
      {O::Share, 1, true, false, false, true, ""},
      {O::UnShare, 3, true, true, true, true, "一次只允许勾选一个教案模板进行取消共享操作！"},
      {O::UnShare, 0, false, true, true, true, "请勾选需要取消共享的教案模板！"},
      {O::UnShare, 1, true, false, true, true, "不允许取消其他用户共享的教案模板！"},
      {O::UnShare, 1, true, true, true, false, "取消共享教案模板需要管理员权限！"},
      {O::UnShare, 1, true, true, false, true, "该教案模板未共享不需要取消共享！"},
      {O::UnShare, 1, true, true, true, true, ""},
      {O::Range, 2, true, true, false, true, "一次只允许勾选一个教案模板调整适用范围！"},
      {O::Range, 0, false, true, false, true, "请勾选一个教案模板再调整适用范围！"},
      {O::Range, 1, false, false, false, true, "不允许调整其他用户创建的教案模板的适用范围！"},
      {O::Range, 1, false, true, true, false, "调整已共享的教案模板的适用范围需要管理员权限！"},
      {O::Range, 1, false, true, false, false, ""},
  };
  // EXPECT rather than ASSERT lets the loop run through the whole table, and the streamed inputs
  // identify the failing row.
  for (const RightsCase& c : cases)
    EXPECT_EQ(LessonTemplateRefusal(c.op, c.ticked, c.selectedTicked, c.owner, c.shared, c.admin),
              QString::fromUtf8(c.refusal))
        << int(c.op) << " " << c.ticked << c.selectedTicked << c.owner << c.shared << c.admin;
}

TEST(LessonTemplateEdit, SaveChecksTheNameAndTheSections) {
  const QString fifty(25, QChar(u'教'));  // 50 bytes in code page 936
  // The name limit is inclusive: 50 bytes pass, and one more letter makes 51 and is refused.
  // Sections are compared with their spaces: an exact repeat is refused, but the same words with a
  // leading space count as a different section. Blank lines alone are no content.
  const std::pair<std::pair<QString, QString>, QString> cases[] = {
      {{"  ", "教学目标"}, TfrmPreTempLessonEdit::kNoName},
      {{fifty + "a", "教学目标"}, TfrmPreTempLessonEdit::kNameTooLong},
      {{fifty, "教学目标"}, QString()},
      {{"模板", " \n\n "}, TfrmPreTempLessonEdit::kNoContent},
      {{"模板", "教学目标\n教学重点\n教学目标"}, TfrmPreTempLessonEdit::kRepeated},
      {{"模板", "教学目标\n\n 教学目标\n教学重点"}, QString()},
  };
  for (const auto& [input, refusal] : cases)
    EXPECT_EQ(TfrmPreTempLessonEdit::Validate(input.first, input.second), refusal)
        << input.first.toStdString();
  // Five lines go in; the empty one and the one with only spaces are dropped, leaving three.
  EXPECT_EQ(SectionsOf(QStringLiteral("a\n\n b\n  \nc")).size(), 3);
}

TEST(LessonTemplateEdit, UpAndDownSwapTheCaretLineAndStopAtTheEnds) {
  TfrmPreTempLessonEdit d;
  d.mmoContent->setPlainText(QStringLiteral("一\n二\n三"));
  // sendEvent delivers the key synchronously, so the text can be checked on the next line without
  // running an event loop or showing the dialog.
  const auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(d.mmoContent, &e);
  };
  // A cursor built from a block stands at its start with nothing selected, so each move begins
  // from a bare caret rather than from the selection the previous move left.
  const auto caretTo = [&](int line) {
    QTextCursor c(d.mmoContent->document()->findBlockByNumber(line));
    d.mmoContent->setTextCursor(c);
  };
  // Up on the first line has nothing to swap with and must leave the text alone.
  caretTo(0);
  press(Qt::Key_Up);
  EXPECT_EQ(d.mmoContent->toPlainText(), QStringLiteral("一\n二\n三"));
  press(Qt::Key_Down);
  EXPECT_EQ(d.mmoContent->toPlainText(), QStringLiteral("二\n一\n三"));
  // The moved line stays selected after the swap, so the caret travels with it.
  EXPECT_EQ(d.mmoContent->textCursor().selectedText(), QStringLiteral("一"));
  caretTo(2);
  press(Qt::Key_Down);
  EXPECT_EQ(d.mmoContent->toPlainText(), QStringLiteral("二\n一\n三"));
  // The caret is still on the last line after the refused Down, so Up swaps 一 with 三 above it.
  press(Qt::Key_Up);
  EXPECT_EQ(d.mmoContent->toPlainText(), QStringLiteral("二\n三\n一"));
  // The name never passes 50 bytes while typing.
  const QString typed = QString(30, QChar(u'教'));
  d.edtName->setText(QString());
  // setText does not emit textEdited, so the signal is raised by hand to imitate typing. Thirty
  // characters are 60 bytes and must be cut to 25 characters, 50 bytes.
  emit d.edtName->textEdited(typed);
  EXPECT_EQ(d.edtName->text(), QString(25, QChar(u'教')));
}

using templatetest::OnNextModal;

class LessonTemplateFlows : public templatetest::TemplateFlowTest {
 protected:
  static QStringList Names(const TfrmPreTempLesson& w) {
    QStringList out;
    for (int i = 0; i < w.lvTempLesson->topLevelItemCount(); ++i)
      out << w.lvTempLesson->topLevelItem(i)->text(2);
    return out;
  }
};

TEST_F(LessonTemplateFlows, CreateEditAndDeleteAMixedSelection) {
  // teacher02's own template, shared by an administrator with his department.
  SignIn("teacher02", "1000");
  // Created while teacher02 is signed in, because TeacherID is taken from CurUserInfo, which
  // changes with each SignIn.
  rTemplate other;
  other.TeacherID = CurUserInfo.ID;
  other.Name = QStringLiteral("他人共享模板");
  other.TemplateType = 1;
  other.TemplateContent = {{QStringLiteral("教学目标"), 0}};
  other.RangeList = {rTemplateRange{}};
  QString error;
  other.ID = RuvApi.CreateTemplate(other, error);
  ASSERT_GT(other.ID, 0) << error.toStdString();
  SignIn("admin01", "0011");
  // CurUserInfo now describes the administrator, so this is the administrator's department, not
  // the template owner's.
  other.ShareDeptID = CurUserInfo.Department.ID;
  ASSERT_TRUE(RuvApi.UpdateTemplateShareRange(other, error)) << error.toStdString();
  SignIn("teacher01", "1000");

  TfrmPreTempLesson w;
  w.show();
  const int before = w.lvTempLesson->topLevelItemCount();
  ASSERT_TRUE(Names(w).contains(QStringLiteral("他人共享模板")));
  // The handler has to be in place before the click: the dialog is filled and saved while click()
  // is still running, and the lines after it already check the result.
  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmPreTempLessonEdit*>(d);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("增加教案模板"));
    EXPECT_TRUE(dialog->edtName->text().startsWith(QStringLiteral("新建教案模板")));
    EXPECT_EQ(dialog->mmoContent->toPlainText().split('\n').size(), 18);
    dialog->edtName->setText(QStringLiteral("我的新模板"));
    dialog->mmoContent->setPlainText(QStringLiteral("导入\n\n新课\n小结"));
    dialog->btnSave->click();
  });
  w.btnAdd->click();
  ASSERT_EQ(w.lvTempLesson->topLevelItemCount(), before + 1) << shown.join('|').toStdString();
  QTreeWidgetItem* mine = w.lvTempLesson->currentItem();
  ASSERT_NE(mine, nullptr);
  // Rows are rebuilt by every reload: keep the ID, not the row.
  const qint64 mineId = mine->text(5).toLongLong();
  EXPECT_EQ(mine->text(2), QStringLiteral("我的新模板"));
  EXPECT_TRUE(w.Ticked(mine));
  // The blank line typed into the dialog is gone from the saved template: four lines in, three
  // sections out.
  EXPECT_EQ(w.mmoTempContent->toPlainText(), QStringLiteral("导入\n新课\n小结"));
  ASSERT_EQ(w.lvRangeList->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvRangeList->topLevelItem(0)->text(0), QStringLiteral("全年级全学科全部课程类型"));

  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmPreTempLessonEdit*>(d);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("编辑教案模板"));
    dialog->edtName->setText(QStringLiteral("我的新模板（改）"));
    dialog->btnSave->click();
  });
  // No ticking is needed first, since creation left the new row both current and ticked, which is
  // what Edit demands.
  w.btnEdit->click();
  EXPECT_EQ(w.lvTempLesson->currentItem()->text(2), QStringLiteral("我的新模板（改）"));

  // Another's shared template cannot be edited.
  QTreeWidgetItem* theirs = w.RowOf(other.ID);
  ASSERT_NE(theirs, nullptr);
  // With both rows ticked, the refusal for more than one template would hide the ownership refusal
  // wanted here.
  w.SetTicked(w.lvTempLesson->currentItem(), false);
  w.lvTempLesson->setCurrentItem(theirs);
  w.SetTicked(theirs, true);
  shown.clear();
  w.btnEdit->click();
  EXPECT_EQ(shown, QStringList{"不允许编辑其他用户创建的教案模板！"});

  // Delete both: only the own one goes.
  w.SetTicked(w.RowOf(mineId), true);
  shown.clear();
  w.btnDelete->click();
  // The question comes first, then one summary that counts the deleted templates and names the one
  // that was kept.
  EXPECT_EQ(shown, (QStringList{"确认要删除已选择的教案模板吗？",
                                "1个教案模板删除成功！\r\r\"他人共享模板\"需要创建者本人才可删除！"}));
  EXPECT_FALSE(Names(w).contains(QStringLiteral("我的新模板（改）")));
  EXPECT_TRUE(Names(w).contains(QStringLiteral("他人共享模板")));
}

// Each refusal of the server is shown with its reason and leaves the list as it was loaded: a
// failed reload after a creation too.
TEST_F(LessonTemplateFlows, ServerRefusalsLeaveTheListAsLoaded) {
  // One server call to refuse, the button that leads to it and the start of the expected message.
  // The list case presses Add, but only the reload fails; its creation goes through, so it must
  // stay last, or later windows would list the name that must not appear.
  struct Case {
    const char* op;
    const char* path;
    // A pointer to member, because each case builds its own window and the button exists only once
    // that window does.
    QPushButton* TfrmPreTempLesson::*button;
    QString head;
  } const cases[] = {
      {"create", "/RuvAPI/template/CreateTemplate", &TfrmPreTempLesson::btnAdd,
       QStringLiteral("创建教案模板失败！")},
      {"update", "/RuvAPI/template/UpdateTemplate", &TfrmPreTempLesson::btnEdit,
       QStringLiteral("修改教案模板失败！")},
      {"share", "/RuvAPI/Template/UpdateTemplateShareRange", &TfrmPreTempLesson::btnShare,
       QStringLiteral("共享教案模板失败！")},
      {"delete", "/RuvAPI/template/DeleteTemplateList", &TfrmPreTempLesson::btnDelete,
       QStringLiteral("删除教案模板失败！")},
      {"list", "/RuvAPI/Template/GetTemplateList", &TfrmPreTempLesson::btnAdd,
       QStringLiteral("获取模板列表失败！")},
  };
  SignIn("teacher01", "0010");
  // The template belongs to the signed-in user and is not shared, so the window's own ownership
  // and sharing checks do not stop a click before it reaches the server. It serves all cases,
  // since the refused update, share and delete leave it in place.
  rTemplate own;
  own.TeacherID = CurUserInfo.ID;
  own.Name = QStringLiteral("拒绝用教案模板");
  own.TemplateType = 1;
  own.TemplateContent = {{QStringLiteral("教学目标"), 0}};
  own.RangeList = {rTemplateRange{}};
  QString error;
  own.ID = RuvApi.CreateTemplate(own, error);
  ASSERT_GT(own.ID, 0) << error.toStdString();
  const auto rows = [](const TfrmPreTempLesson& w) {
    QStringList out;
    for (int i = 0; i < w.lvTempLesson->topLevelItemCount(); ++i)
      out << w.lvTempLesson->topLevelItem(i)->text(2) + QLatin1Char('|') +
                 w.lvTempLesson->topLevelItem(i)->text(4);
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    TfrmPreTempLesson w;
    w.show();
    QTreeWidgetItem* row = w.RowOf(own.ID);
    ASSERT_NE(row, nullptr);
    w.lvTempLesson->setCurrentItem(row);
    w.SetTicked(row, true);
    // Taken before the fault is set, as is the window's first load; otherwise the list case would
    // have no loaded rows to keep.
    const QStringList before = rows(w);
    // Refused before the server does anything, as a real refusal is.
    ASSERT_TRUE(standin().SetFault(QString::fromLatin1(c.path), "envelope", 0, 1));
    const bool dialog = c.button == &TfrmPreTempLesson::btnAdd || c.button == &TfrmPreTempLesson::btnEdit;
    if (dialog)
      OnNextModal([](QWidget* d) {
        auto* dialog = static_cast<TfrmPreTempLessonEdit*>(d);
        dialog->edtName->setText(QStringLiteral("不该出现的名字"));
        dialog->btnSave->click();
      });
    shown.clear();
    (w.*c.button)->click();
    // Cleared before the assertions, because a failing ASSERT leaves the test at once and would
    // leave the fault set.
    standin().ClearFaults();
    ASSERT_FALSE(shown.isEmpty());
    // Only the last message is compared, as deletion asks for confirmation before it reports the
    // refusal.
    EXPECT_TRUE(shown.last().startsWith(c.head + QStringLiteral("\r\r错误信息：")))
        << shown.join('|').toStdString();
    EXPECT_EQ(rows(w), before);
    EXPECT_FALSE(rows(w).join('|').contains(QStringLiteral("不该出现的名字")));
    // The edit dialog must not stay open after a refused save.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(LessonTemplateFlows, RangesThroughTheRangeDialog) {
  TfrmPreTempLesson w;
  w.show();
  ASSERT_GT(w.lvTempLesson->topLevelItemCount(), 0);
  w.btnRange->click();
  EXPECT_EQ(shown.value(0), QStringLiteral("请勾选一个教案模板再调整适用范围！"));
  QTreeWidgetItem* first = w.lvTempLesson->topLevelItem(0);
  // Ticked but not made current, which is enough for Range.
  w.SetTicked(first, true);
  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmSetupTemplateRange*>(d);
    dialog->SetRows({TRangeRow{2, QStringLiteral("数学"), 7, QStringLiteral("七年级"), 0, kAllLessonTypes}});
    dialog->btnOK->click();
  });
  w.btnRange->click();
  ASSERT_NE(w.lvTempLesson->currentItem(), nullptr);
  ASSERT_EQ(w.lvRangeList->topLevelItemCount(), 1) << shown.join('|').toStdString();
  const TRangeRow row = RangeRowAt(w.lvRangeList->topLevelItem(0));
  EXPECT_EQ(row.SubjectID, 2);
  EXPECT_EQ(row.GradeID, 7);
  // The global pointer to the range dialog must be null again once the click has returned.
  EXPECT_TRUE(frmSetupTemplateRange.isNull());
}

TEST_F(LessonTemplateFlows, PickerModeSelectsThePresetAndReturnsTheChoice) {
  // A second template guarantees two rows, so the preset can be the second one; a window that
  // merely selected its first row would then fail.
  rTemplate extra;
  extra.TeacherID = CurUserInfo.ID;
  extra.Name = QStringLiteral("第二个模板");
  extra.TemplateType = 1;
  extra.TemplateContent = {{QStringLiteral("导入"), 0}};
  extra.RangeList = {rTemplateRange{}};
  QString error;
  ASSERT_GT(RuvApi.CreateTemplate(extra, error), 0) << error.toStdString();
  TfrmPreTempLesson probe;
  probe.show();
  ASSERT_GE(probe.lvTempLesson->topLevelItemCount(), 2);
  const qint64 second = probe.lvTempLesson->topLevelItem(1)->text(5).toLongLong();
  const QString secondName = probe.lvTempLesson->topLevelItem(1)->text(2);
  probe.close();

  TfrmPreTempLesson w;
  // Mode and preset are set before show(), and the checks right after it expect the picker layout
  // and the preset row to be in place.
  w.SelectTemplate = true;
  w.SelectTemplateID = second;
  w.show();
  EXPECT_FALSE(w.sPanel2->isVisible());
  EXPECT_FALSE(w.chkAll->isVisible());
  EXPECT_TRUE(w.btnOK->isVisible());
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("取消"));
  EXPECT_EQ(w.lvTempLesson->columnWidth(0), 0);
  // Without a check state value Qt draws no check box, so picker rows cannot be ticked.
  EXPECT_FALSE(w.lvTempLesson->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
  ASSERT_NE(w.lvTempLesson->currentItem(), nullptr);
  EXPECT_EQ(w.lvTempLesson->currentItem()->text(5).toLongLong(), second);
  w.btnOK->click();
  EXPECT_EQ(w.result(), QDialog::Accepted);
  // The same field takes the preset in and gives the choice back. The name was never passed in, so
  // the next check proves it was filled from the chosen row.
  EXPECT_EQ(w.SelectTemplateID, second);
  EXPECT_EQ(w.SelectTemplateName, secondName);
}

}  // namespace
