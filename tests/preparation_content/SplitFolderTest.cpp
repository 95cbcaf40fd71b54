// The folder dialog's "确定": empty, overlong and duplicate names, and a rename to its own name.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "UnitFunctionsUi.h"
#include "UnitPreTaskSplitFolder.h"

namespace {

// Rows 11 and 13 are not folders, so their names stay free for a new folder. Row 14 ends in a
// space, so "素材" would match it only if the stored names were trimmed as well.
const QList<TSiblingNode> kNodes = {{11, 40, "教案", {}},
                                    {12, kFolderKind, "课件", {}},
                                    {13, 50, "素材", "http://a"},
                                    {14, kFolderKind, "素材 ", {}}};

TEST(SplitFolder, TheRuleOfOk) {
  struct Case {
    const char* what;
    QString caption, name;
    bool selected, parent;
    qint64 editing;
    TDialogVerdict verdict;
    QString message;
  };
  // The caption picks the wording: creating a folder gets the first text, renaming one gets the
  // second.
  const QString dup = "同一层级下已经存在同名的文件夹，不能重复创建！";
  const QString dupEdit = "同一层级下已经存在同名的文件夹，名称不允许重复！";
  // The limit counts double-byte characters as two: 128 times U+6587 makes 256 and is refused,
  // though the message speaks of characters. The typed name is trimmed before the comparison, so "
  // 课件 " collides with folder 12. Without a selection or a parent no sibling is compared, so "课件"
  // passes there, and it also passes under a caption that is neither of the two known ones.
  const QList<Case> cases = {
      {"blank", kNewFolderCaption, "   ", true, true, 0, TDialogVerdict::Refuse, "请输入文件夹名称！"},
      {"256 bytes", kNewFolderCaption, QString(256, 'a'), true, true, 0, TDialogVerdict::Refuse,
       "“文件夹名称”内容过长，最大允许输入255个字符！"},
      {"255 bytes", kNewFolderCaption, QString(255, 'a'), true, true, 0, TDialogVerdict::Ok, {}},
      {"128 double-byte characters", kNewFolderCaption, QString(128, QChar(0x6587)), true, true, 0,
       TDialogVerdict::Refuse, "“文件夹名称”内容过长，最大允许输入255个字符！"},
      {"nothing selected", kNewFolderCaption, "课件", false, false, 0, TDialogVerdict::Ok, {}},
      {"new: a folder of that name", kNewFolderCaption, " 课件 ", true, true, 0, TDialogVerdict::Refuse, dup},
      {"new: only a resource of that name", kNewFolderCaption, "教案", true, true, 0, TDialogVerdict::Ok, {}},
      {"new: names compare exactly", kNewFolderCaption, "素材", true, true, 0, TDialogVerdict::Ok, {}},
      {"edit: the root", kEditFolderCaption, "课件", true, false, 99, TDialogVerdict::Ok, {}},
      {"edit: its own name", kEditFolderCaption, "课件", true, true, 12, TDialogVerdict::Cancel, {}},
      {"edit: another folder's name", kEditFolderCaption, "课件", true, true, 14, TDialogVerdict::Refuse,
       dupEdit},
      {"edit: a new name", kEditFolderCaption, "新的", true, true, 12, TDialogVerdict::Ok, {}},
      {"another caption", "别的", "课件", true, true, 0, TDialogVerdict::Ok, {}},
  };
  for (const auto& c : cases) {
    const TFolderCheck got = CheckFolderName(c.caption, c.name, c.selected, c.parent, kNodes, c.editing);
    EXPECT_EQ(got.Verdict, c.verdict) << c.what;
    EXPECT_EQ(got.Message, c.message) << c.what;
  }
}

TEST(SplitFolder, TheDialogClosesAsTheRuleSays) {
  QStringList boxes;
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    boxes.append(call.Text);
    return DefaultMsgBoxAnswer(call);
  });
  struct Case {
    QString caption, name;
    qint64 editing;
    // QDialog's own codes are 0 for Rejected and 1 for Accepted, so -1 tells a dialog that never
    // finished from a rejected one.
    int result;  // -1: still open
    QStringList boxes;
  };
  const QList<Case> cases = {
      {kNewFolderCaption, "课件", 0, -1, {"同一层级下已经存在同名的文件夹，不能重复创建！"}},
      {kNewFolderCaption, "第三单元", 0, QDialog::Accepted, {}},
      {kEditFolderCaption, "课件", 12, QDialog::Rejected, {}},
  };
  for (const auto& c : cases) {
    boxes.clear();
    TfrmPreTaskSplitFolder dlg;
    dlg.setWindowTitle(c.caption);
    dlg.HasSelection = dlg.HasParent = true;
    dlg.Siblings = kNodes;
    dlg.EditingID = c.editing;
    dlg.edtFolder->setText(c.name);
    dlg.show();
    int result = -1;
    // Connected before the click, because the dialog emits finished while the click is being
    // handled.
    QObject::connect(&dlg, &QDialog::finished, [&](int r) { result = r; });
    dlg.btnOK->click();
    EXPECT_EQ(result, c.result) << c.name.toStdString();
    EXPECT_EQ(boxes, c.boxes) << c.name.toStdString();
    // After a refusal the whole name is selected, so the next typing replaces it.
    if (c.result == -1) {
      EXPECT_TRUE(dlg.isVisible());
      EXPECT_EQ(dlg.edtFolder->selectedText(), c.name);
    }
  }
  // The hook refers to the local list of boxes, so it must go before the function returns. The
  // loop uses EXPECT rather than ASSERT, so a failed row still reaches this line.
  SetMsgBoxHook({});
}

}  // namespace
