// The link dialog's "确定": blank and overlong texts, a sibling link's name, the same address asked.
#include <gtest/gtest.h>

#include "UnitPreTaskSplitURL.h"

namespace {

// Folder 21 shares its name with link 22. Editing link 22 under that name must pass, which holds
// only if folders are left out of the name comparison.
const QList<TSiblingNode> kNodes = {{21, kFolderKind, "百科", {}},
                                    {22, kLinkKind, "百科", "http://baike.example/a"},
                                    {23, kLinkKind, "词典", "http://dict.example/"}};

TEST(SplitURL, TheRuleOfOk) {
  struct Case {
    const char* what;
    QString caption, name, address, comment;
    qint64 editing;
    // Matters only in rows that expect a question; elsewhere the callback is not called and the
    // value has no effect.
    bool answer;  // to the same-address question
    TDialogVerdict verdict;
    QString message;
    TLinkField focus;
    QStringList asked;
  };
  // The quoted name is that of the sibling already holding the address, here "词典" of row 23, not
  // the name being typed.
  const QString sameNew = "同一层级下的互联网引用资源“词典”和本资源指向同一URL链接地址，是否继续创建？";
  const QString sameEdit = "同一层级下的互联网引用资源“词典”和本资源指向同一URL链接地址，是否继续保存修改？";
  // The name limit counts a double-byte character as two, so 26 of them make 52 and exceed 50. A
  // shared name is refused outright, while a shared address is left to the user: going on gives
  // Ok, and declining gives Refuse with an empty message and the focus on the address, since the
  // question has already said why. An edited link is compared with neither its own name nor its
  // own address, so row 22 can be saved unchanged without a question.
  const QList<Case> cases = {
      {"blank name",
       kNewLinkCaption,
       " ",
       "http://x",
       "",
       0,
       true,
       TDialogVerdict::Refuse,
       "请输入资源名称！",
       TLinkField::Name,
       {}},
      {"long name",
       kNewLinkCaption,
       QString(26, QChar(0x540D)),
       "http://x",
       "",
       0,
       true,
       TDialogVerdict::Refuse,
       "“资源名称”内容过长，最大允许输入50个字符！",
       TLinkField::Name,
       {}},
      {"blank address",
       kNewLinkCaption,
       "新",
       "  ",
       "",
       0,
       true,
       TDialogVerdict::Refuse,
       "请输入资源对应的URL链接！",
       TLinkField::Address,
       {}},
      {"long address",
       kNewLinkCaption,
       "新",
       QString(256, 'u'),
       "",
       0,
       true,
       TDialogVerdict::Refuse,
       "“URL链接”内容过长，最大允许输入255个字符！",
       TLinkField::Address,
       {}},
      {"long description",
       kNewLinkCaption,
       "新",
       "http://x",
       QString(201, 'c'),
       0,
       true,
       TDialogVerdict::Refuse,
       "“资源说明”内容过长，最大允许输入200个字符！",
       TLinkField::Comment,
       {}},
      {"new: a link of that name",
       kNewLinkCaption,
       "百科",
       "http://x",
       "",
       0,
       true,
       TDialogVerdict::Refuse,
       "同一层级下已经存在同名的互联网引用资源，不能重复创建！",
       TLinkField::Name,
       {}},
      {"new: the same address, go on",
       kNewLinkCaption,
       "新",
       "http://dict.example/",
       "",
       0,
       true,
       TDialogVerdict::Ok,
       {},
       TLinkField::None,
       {sameNew}},
      {"new: the same address, cancel",
       kNewLinkCaption,
       "新",
       "http://dict.example/",
       "",
       0,
       false,
       TDialogVerdict::Refuse,
       {},
       TLinkField::Address,
       {sameNew}},
      {"edit: itself is skipped",
       kEditLinkCaption,
       "百科",
       "http://baike.example/a",
       "",
       22,
       true,
       TDialogVerdict::Ok,
       {},
       TLinkField::None,
       {}},
      {"edit: another link's name",
       kEditLinkCaption,
       "百科",
       "http://x",
       "",
       23,
       true,
       TDialogVerdict::Refuse,
       "同一层级下已经存在同名的互联网引用资源，名称不允许重复！",
       TLinkField::Name,
       {}},
      {"edit: another link's address",
       kEditLinkCaption,
       "新名",
       "http://dict.example/",
       "",
       22,
       true,
       TDialogVerdict::Ok,
       {},
       TLinkField::None,
       {sameEdit}},
  };
  for (const auto& c : cases) {
    QStringList asked;
    // The question comes in as a callback, so the rule runs here without a message box. Both flags
    // before the sibling list are true in every row, so these cases say nothing about the outcome
    // when one is false.
    const TLinkCheck got = CheckLink(c.caption, c.name, c.address, c.comment, true, true, kNodes, c.editing,
                                     [&](const QString& q) {
                                       // Noted before answering, so an empty list proves that no
                                       // question was put, not merely that its answer was ignored.
                                       asked << q;
                                       return c.answer;
                                     });
    EXPECT_EQ(got.Verdict, c.verdict) << c.what;
    EXPECT_EQ(got.Message, c.message) << c.what;
    // In this table None goes with Ok, and every refusal names the field to return to, even the
    // one without a message.
    EXPECT_EQ(got.Focus, c.focus) << c.what;
    EXPECT_EQ(asked, c.asked) << c.what;
  }
}

}  // namespace
