// The profile dialog's filters (typed and pasted text alike) and the order of its OK checks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include "ShellTestSupport.h"
#include "UUserInfoGuid.h"
#include "uChangeUserName.h"

using namespace shelltest;

namespace {

// Checks two sign-in dialogs on their own, without signing in: text goes in by key clicks, the
// clipboard or setText, and the tests read back what the box kept and which message came. The
// profile dialog's filters drop a refused character, keep the rest and say so in a box, while the
// user name dialog drops it without a word. OkCheck returns its message instead, and an empty one
// means that the fields pass.
TEST(ProfileDialog, FiltersRefuseTypedAndPastedCharacters) {
  TUserInfoFormGuid dlg;
  struct Case {
    QLineEdit* edit;
    const char* input;
    bool paste;
    const char* expectedText;
    QString message;
  };
  const Case cases[] = {
      {dlg.edt_Mobile, "138a", false, "138", UUserInfoGuid::kMobileDigits},
      {dlg.edt_Mobile, "13 8", true, "138", UUserInfoGuid::kMobileDigits},
      {dlg.edt_QQ, "80010x", true, "80010", UUserInfoGuid::kQQDigits},
      {dlg.edt_WorkingPhone, "0571-8888", true, "0571-8888", QString()},
      {dlg.edt_HomePhone, "0571/8", false, "05718", UUserInfoGuid::kHomePhoneChars},
      {dlg.edt_Mobile, "13800001111", true, "13800001111", QString()},
  };
  for (const Case& c : cases) {
    c.edit->clear();
    // A fresh recorder for each row, made after clear(), so only this row's input can account for
    // a box.
    TBoxes boxes;
    if (c.paste) {
      QApplication::clipboard()->setText(QString::fromLatin1(c.input));
      c.edit->paste();
    } else {
      QTest::keyClicks(c.edit, QString::fromLatin1(c.input));
    }
    EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.expectedText)) << c.input;
    // A refusal needs its message at least once; the number of boxes is left open.
    if (c.message.isEmpty())
      EXPECT_TRUE(boxes.calls.isEmpty()) << c.input;
    else
      EXPECT_TRUE(boxes.Texts().contains(c.message)) << c.input;
  }
}

// The row of blanks shows the order: an empty work phone is allowed, and the mobile is asked for
// before mail and QQ. In the last row a mail with spaces around it passes.
TEST(ProfileDialog, OkChecksInTheirOrder) {
  TUserInfoFormGuid dlg;
  struct Case {
    const char *work, *mobile, *mail, *qq;
    QString message;
  };
  const Case cases[] = {
      {"0571-88889999", "13800001111", "a@b.cn", "80010", UUserInfoGuid::kWorkPhoneLength},
      {"", "", "", "", UUserInfoGuid::kNeedMobile},
      {"", "1380000111", "a@b.cn", "80010", UUserInfoGuid::kMobileLength},
      {"", "13800001111", "", "80010", UUserInfoGuid::kNeedMail},
      {"", "13800001111", "not-a-mail", "80010", UUserInfoGuid::kBadMail},
      {"", "13800001111", "a@b.cn", "", UUserInfoGuid::kNeedQQ},
      {"", "13800001111", "a@b.cn", "8001", UUserInfoGuid::kQQLength},
      {"", "13800001111", " a@b.cn ", "80010", QString()},
  };
  for (const Case& c : cases) {
    // The length limits of the boxes do not apply to text set by the program.
    dlg.edt_WorkingPhone->setMaxLength(32767);
    // "0571-88889999" has 13 characters and must arrive whole for the length check to refuse it.
    dlg.edt_WorkingPhone->setText(QString::fromLatin1(c.work));
    dlg.edt_Mobile->setText(QString::fromLatin1(c.mobile));
    dlg.edt_Mail->setText(QString::fromLatin1(c.mail));
    dlg.edt_QQ->setText(QString::fromLatin1(c.qq));
    EXPECT_EQ(dlg.OkCheck(nullptr), c.message) << c.work << "|" << c.mobile << "|" << c.mail << "|" << c.qq;
  }
}

// From "Ab c_1-@!" the capital, the space and the exclamation mark fall out, which leaves
// "bc_1-@".
TEST(ChangeUserNameDialog, CapitalsAndSignsAreDroppedSilently) {
  TfrmChangeUserName dlg;
  TBoxes boxes;
  QTest::keyClicks(dlg.edt_NewUserName, QStringLiteral("Ab c_1-@!"));
  EXPECT_EQ(dlg.edt_NewUserName->text(), QStringLiteral("bc_1-@"));
  EXPECT_TRUE(boxes.calls.isEmpty());
}

}  // namespace
