// The personal centre: the profile's field checks, the head picture's size and type checks, the
// password group after single sign-on, the security-question wizard's confirmation, and the
// password change with the remembered account.
#include <functional>

#include <QBuffer>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>

#include "CommonIntfUi.h"
#include "HomeFixture.h"
#include "QovKeys.h"
#include "TestEnv.h"
#include "uDataModule.h"
#include "uResetHeadIcon.h"
#include "uUserCenter.h"
#include "uUserQuestion.h"

namespace {

using namespace hometest;
using namespace uUserCenter;

class UserCenterTest : public SignedInTest {
 protected:
  // The window goes before the base class takes down what the window may still use. A test that
  // opened none deletes a null pointer, which does nothing.
  void TearDown() override {
    delete centre_;
    SignedInTest::TearDown();
  }
  // Overwrites centre_ without deleting the window it held, so a test that opens a second one must
  // delete the first itself.
  TfrmUserCenter* Open() {
    centre_ = new TfrmUserCenter;
    centre_->show();
    return centre_;
  }
  // A file of the same name is overwritten. The QFile closes when it goes out of scope, so the
  // bytes are on disk before the caller uses the path.
  QString File(const QString& name, const QByteArray& bytes) {
    const QString path = qovtest::EnvRoot() + QStringLiteral("/") + name;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
  }
  // A PNG picture padded after its end to exactly size bytes.
  static QByteArray PngOfSize(qint64 size) {
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The padding count must not be negative, or nothing is added and the file stays larger than
    // asked. A one-colour 40 x 40 picture compresses to far less than 2000 bytes, the smallest
    // size used here. PNG readers stop at the end chunk, so the zeros do not spoil the picture.
    bytes.append(QByteArray(size - bytes.size(), '\0'));
    return bytes;
  }
  TfrmUserCenter* centre_ = nullptr;
};

// Changes a password: a suite (and stand-in) of its own.
class PasswordChangeTest : public UserCenterTest {};

// No row has more than one bad field, so the box that comes names the check that stopped the save.
// The work phone may be blank or up to 12 characters: "0571-1234567" has 4 + 1 + 7 = 12 and
// passes, one more digit makes 13 and fails.
TEST_F(UserCenterTest, ProfileSaveChecksTheFieldsInOrder) {
  TfrmUserCenter* c = Open();
  EXPECT_EQ(c->edt_UserName->text(), "teacher01");
  struct Case {
    const char* what;
    QString workPhone, mobile, mail, qq;
    QString box;
  } const cases[] = {
      {"work phone of 12", "0571-1234567", "13900000101", "a@school.example", "800101", kAskUpdate},
      {"work phone of 13", "0571-12345678", "13900000101", "a@school.example", "800101", kWorkPhoneTooLong},
      {"blank mobile", "", " ", "a@school.example", "800101", kMobileEmpty},
      {"mobile of 10", "", "1390000010", "a@school.example", "800101", kMobileLength},
      {"blank mail", "", "13900000101", "", "800101", kMailEmpty},
      {"bad mail", "", "13900000101", "a@", "800101", kMailFormat},
      {"blank QQ", "", "13900000101", "a@school.example", "", kQQEmpty},
      {"QQ of 4", "", "13900000101", "a@school.example", "8001", kQQLength},
      {"QQ of 5", "", "13900000101", "a@school.example", "80010", kAskUpdate},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    c->edt_WorkingPhone->setText(k.workPhone);
    c->edt_Mobile->setText(k.mobile);
    c->edt_Mail->setText(k.mail);
    c->edt_QQ->setText(k.qq);
    boxes_->calls.clear();
    // Cancel answers the kAskUpdate question, so even the two rows with good fields send nothing;
    // the check after the loop depends on that.
    boxes_->answers = {{QMessageBox::Cancel, QString()}};
    c->btn_OK->click();
    // Comparing the whole list also fails when a second box follows the first.
    EXPECT_EQ(boxes_->Texts(), QStringList{k.box});
  }
  EXPECT_FALSE(Seen(QStringLiteral("/UserPortal/User/UpdateUserInfo")));
}

// The limit is inclusive: 150 x 1024 = 153600 bytes are taken, 153601 are refused. The third row
// holds PDF bytes under a .jpg name, so a picture's name alone does not get a file through.
TEST_F(UserCenterTest, HeadPictureTakesPicturesUpTo150K) {
  TfrmUserCenter* c = Open();
  c->btn_ResetHeadIcon->click();
  ASSERT_TRUE(c->ChildForm);
  TResetHeadIconForm* chooser = c->ChildForm;
  EXPECT_FALSE(chooser->btn_OK->isEnabled());
  struct Case {
    const char* name;
    QByteArray bytes;
    bool taken;
    QString box;
  } const cases[] = {
      {"exact.png", PngOfSize(153600), true, QString()},
      {"over.png", PngOfSize(153601), false, uResetHeadIcon::kTooLarge},
      {"document.jpg", QByteArray("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<>>\nendobj\n"), false,
       uResetHeadIcon::kWrongType},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const QString path = File(QString::fromLatin1(k.name), k.bytes);
    boxes_->calls.clear();
    // Stands in for the file dialog, which would otherwise wait for a person. The path is captured
    // by value because the hook is static and outlives this pass of the loop.
    TResetHeadIconForm::ChooseFileHook = [path] { return path; };
    // One chooser serves all rows and the first row enables this button; without the reset a
    // refused file would be judged by the state left from the row before.
    chooser->btn_OK->setEnabled(false);
    chooser->btn_browser->click();
    EXPECT_EQ(chooser->btn_OK->isEnabled(), k.taken);
    EXPECT_EQ(boxes_->Texts(), k.box.isEmpty() ? QStringList() : QStringList{k.box});
    if (!k.box.isEmpty()) {
      EXPECT_EQ(boxes_->calls[0].Caption, uResetHeadIcon::kCaption);
    }
  }
  // Being static, the hook would otherwise stay in force for later tests in the same process.
  TResetHeadIconForm::ChooseFileHook = nullptr;
}

// The chooser's "当前头像" is the picture the centre shows: the default one for a user without a
// stored picture, the stored one otherwise.
TEST_F(UserCenterTest, TheChooserShowsThePictureTheCentreShows) {
  // The icon is kept as the Base64 text of an image file, hence the detour through PNG bytes.
  QImage stored(30, 30, QImage::Format_RGB32);
  stored.fill(Qt::green);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  stored.save(&buffer, "PNG");
  const struct {
    const char* what;
    QString icon;
  } cases[] = {{"no stored picture", QString()}, {"a stored picture", QString::fromLatin1(png.toBase64())}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CurUserInfo.Icon = k.icon;
    // Null in the first pass, the previous row's window in the second; each row needs a window
    // built after its icon was set.
    delete centre_;
    TfrmUserCenter* c = Open();
    const QImage shown = c->img_Head->pixmap().toImage();
    // Without this, two missing pictures would compare equal below and the row would pass.
    ASSERT_FALSE(shown.isNull());
    c->btn_ResetHeadIcon->click();
    ASSERT_TRUE(c->ChildForm);
    EXPECT_EQ(c->ChildForm->img_Head->pixmap().toImage(), shown);
  }
  CurUserInfo.Icon.clear();
}

TEST_F(UserCenterTest, SingleSignOnDisablesThePasswordGroup) {
  struct Case {
    bool sso;
    bool enabled;
    QString title;
  } const cases[] = {{false, true, kPasswordGroup}, {true, false, kPasswordGroupSso}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sso);
    // Set before Open(), so that each row judges a window built under its own setting.
    SingleSignOn = k.sso;
    TfrmUserCenter* c = Open();
    c->pc_Main->setCurrentWidget(c->tabSecurity);
    EXPECT_EQ(c->grp_Password->isEnabled(), k.enabled);
    EXPECT_EQ(c->grp_Password->title(), k.title);
    delete centre_;
    // Cleared because TearDown deletes centre_ again after the last row.
    centre_ = nullptr;
  }
}

TEST_F(UserCenterTest, ConfirmationAnswersMustMatch) {
  TUserQuestionForm wizard;
  wizard.OpenPage(TUserQuestionForm::kChoosePage);
  wizard.show();
  // List i starts on question i, so fewer than three entries would leave the last list without a
  // choice of its own.
  ASSERT_GE(wizard.cbb_choose_q[2]->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(wizard.cbb_choose_q[i]->currentIndex(), i);

  // The same question twice clears the later choice.
  boxes_->calls.clear();
  // Question 0 is already taken by the first list, so the second falls back to -1. Exactly one box
  // is expected: the clearing itself must not raise another.
  wizard.cbb_choose_q[1]->setCurrentIndex(0);
  EXPECT_EQ(boxes_->Texts(), QStringList{uUserQuestion::kDuplicate});
  EXPECT_EQ(wizard.cbb_choose_q[1]->currentIndex(), -1);
  wizard.cbb_choose_q[1]->setCurrentIndex(1);

  const QString answers[] = {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")};
  for (int i = 0; i < 3; ++i) wizard.edt_choose_a[i]->setText(answers[i]);
  wizard.btn_next->click();
  ASSERT_EQ(wizard.pages->currentIndex(), int(TUserQuestionForm::kConfirmPage));
  EXPECT_EQ(wizard.windowTitle(), uUserQuestion::kConfirmCaption);
  EXPECT_EQ(wizard.lbl_SetA_Q[1]->text(), wizard.cbb_choose_q[1]->currentText());

  // Row 0 repeats its answer and row 1 does not, which shows that the error stands beside the
  // wrong row only and still blocks the whole page.
  wizard.edt_SetA_A[0]->setText(answers[0]);
  wizard.edt_SetA_A[1]->setText(QStringLiteral("丁"));
  EXPECT_FALSE(wizard.btn_SetA_Next->isEnabled());
  EXPECT_EQ(wizard.lbl_SetA_Err[1]->text(), uUserQuestion::kAnswerDiffers);
  EXPECT_TRUE(wizard.lbl_SetA_Err[0]->text().isEmpty());
  // Correcting the text is enough: the message goes and the button comes back without another
  // click. Only rows 0 and 1 are filled in on this page.
  wizard.edt_SetA_A[1]->setText(answers[1]);
  EXPECT_TRUE(wizard.btn_SetA_Next->isEnabled());
  EXPECT_TRUE(wizard.lbl_SetA_Err[1]->text().isEmpty());
}

// A user without a head picture sees the default one, whichever way the centre shows it again (a
// tab change, the refresh), and a save keeps the server's picture empty; a chosen picture is what
// the next save stores.
// Saves a profile without a picture: a suite (and stand-in) of its own.
class DefaultPictureTest : public UserCenterTest {};

TEST_F(DefaultPictureTest, TheDefaultPictureIsNeverStoredAsTheUsersOwn) {
  SignIn(QStringLiteral("teacher02"));
  ASSERT_TRUE(CurUserInfo.Icon.trimmed().isEmpty());
  TfrmUserCenter* c = Open();
  // The save refuses a blank mobile, mail or QQ, so these must be filled before any picture can be
  // stored.
  c->edt_Mobile->setText(QStringLiteral("13800000002"));
  c->edt_Mail->setText(QStringLiteral("teacher02@example.com"));
  c->edt_QQ->setText(QStringLiteral("800102"));
  // All roads run on the same window one after another, so the later saves also follow earlier
  // ones.
  const struct {
    const char* What;
    std::function<void()> Again;
  } roads[] = {
      {"shown", [] {}},
      {"after a tab change",
       [c] {
         c->pc_Main->setCurrentWidget(c->tabSecurity);
         c->pc_Main->setCurrentWidget(c->tabInfo);
       }},
      {"after the refresh", [c] { c->homeReFresh(); }},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.What);
    road.Again();
    ASSERT_NE(c->img_Head->pixmap().toImage(), QImage());  // the default picture is on show
    boxes_->calls.clear();
    c->btn_OK->click();
    ASSERT_EQ(boxes_->Texts(), (QStringList{kAskUpdate, kUpdated}));
    EXPECT_TRUE(CurUserInfo.Icon.trimmed().isEmpty());
    // Asked from the server again, since CurUserInfo shows only the local copy. The failure text
    // is cut to 40 characters because a stored picture would fill the log.
    TUserInfo stored;
    QString error;
    ASSERT_TRUE(ResApi.QueryUserInfo(CurUserInfo.ID, stored, error)) << S(error);
    EXPECT_TRUE(stored.Icon.trimmed().isEmpty()) << S(stored.Icon.left(40));
  }

  c->btn_ResetHeadIcon->click();
  const QString path = File(QStringLiteral("chosen.png"), PngOfSize(2000));
  TResetHeadIconForm::ChooseFileHook = [path] { return path; };
  c->ChildForm->btn_browser->click();
  TResetHeadIconForm::ChooseFileHook = nullptr;
  // This only hands the picture to the centre; the centre's own OK below sends it. The size 40 x
  // 40 then identifies the picture from PngOfSize().
  c->ChildForm->btn_OK->click();
  boxes_->calls.clear();
  c->btn_OK->click();
  ASSERT_EQ(boxes_->Texts(), (QStringList{kAskUpdate, kUpdated}));
  TUserInfo stored;
  QString error;
  ASSERT_TRUE(ResApi.QueryUserInfo(CurUserInfo.ID, stored, error)) << S(error);
  EXPECT_EQ(Base64ToImage(stored.Icon).size(), QSize(40, 40));
}

TEST_F(PasswordChangeTest, SavedProfileCarriesTheNewPicture) {
  SignIn(QStringLiteral("teacher05"));
  ASSERT_FALSE(CurUserInfo.Icon.isEmpty());
  TfrmUserCenter* c = Open();
  EXPECT_FALSE(c->HeadPicture.isNull());
  EXPECT_EQ(c->edt_QQ->text(), "800105");
  c->btn_ResetHeadIcon->click();
  const QString path = File(QStringLiteral("head.png"), PngOfSize(2000));
  TResetHeadIconForm::ChooseFileHook = [path] { return path; };
  c->ChildForm->btn_browser->click();
  TResetHeadIconForm::ChooseFileHook = nullptr;
  c->ChildForm->btn_OK->click();
  EXPECT_EQ(c->HeadPicture.size(), QSize(40, 40));
  // A chooser that closed itself leaves room for a new one.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(c->ChildForm);
  c->btn_ResetHeadIcon->click();
  ASSERT_TRUE(c->ChildForm);
  c->ChildForm->btn_Cancel->click();
  // A form released with deleteLater lives until its DeferredDelete event is delivered. No event
  // loop runs here, so the test delivers it by hand before looking at ChildForm.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(c->ChildForm);
  c->edt_WorkingPhone->setText(QStringLiteral("0571-7654321"));
  boxes_->calls.clear();
  c->btn_OK->click();
  EXPECT_EQ(boxes_->Texts(), (QStringList{kAskUpdate, kUpdated}));
  EXPECT_EQ(CurUserInfo.WorkingPhone, "0571-7654321");
  EXPECT_EQ(Base64ToImage(CurUserInfo.Icon).size(), QSize(40, 40));
  TUserInfo stored;
  QString error;
  ASSERT_TRUE(ResApi.QueryUserInfo(CurUserInfo.ID, stored, error)) << S(error);
  EXPECT_EQ(stored.WorkingPhone, "0571-7654321");
  // Line breaks in the Base64 text do not count as a difference. The copy of CurUserInfo.Icon
  // keeps remove() from changing the global.
  EXPECT_EQ(stored.Icon.remove('\r').remove('\n'), QString(CurUserInfo.Icon).remove('\r').remove('\n'));
}

TEST_F(PasswordChangeTest, ChangedPasswordReachesTheRememberedAccount) {
  const QString old = standin().Keys().InitialPassword;
  const QString fresh = QStringLiteral("Qov-%1").arg(old);
  SignIn(QStringLiteral("teacher05"));
  // LoginList holds account and password encrypted, the account under its own key. Equal text must
  // encrypt equally, as the lookup by :a and the comparisons below rely on it.
  const QString account = EncryptStr(QStringLiteral("teacher05"), QovKeys().AccountKey);
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from LoginList"));
  DataModuleMain->ExecuteSQL(
      QStringLiteral("insert into LoginList (UserAccount, UserPassword, KeepPassword, AutoLogin, UserIcon) "
                     "values (:a, :p, 1, 1, '')"),
      {{QStringLiteral("a"), account}, {QStringLiteral("p"), EncryptStr(old)}});

  TfrmUserCenter* c = Open();
  c->pc_Main->setCurrentWidget(c->tabSecurity);
  // The rows point at labels of the open window, so the table can only be built after Open(). Each
  // row breaks one rule: "abcde" is repeated correctly, so its length alone is at fault.
  struct Case {
    const char* what;
    QString oldText, newText, repeat;
    QLabel* label;
    QString error;
  } const cases[] = {
      {"wrong old password", QStringLiteral("wrong!"), fresh, fresh, c->lbl_OldPwdErr, kOldPasswordWrong},
      {"five characters", old, QStringLiteral("abcde"), QStringLiteral("abcde"), c->lbl_NewPwdErr,
       kPasswordTooShort},
      {"same as the old", old, old, old, c->lbl_NewPwdErr, kPasswordSame},
      {"repeat differs", old, fresh, fresh + QStringLiteral("x"), c->lbl_ReNewPwdErr, kPasswordsDiffer},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Two neighbouring rows report in the same label, so a message left standing could pass for
    // the next one.
    for (QLabel* l : {c->lbl_OldPwdErr, c->lbl_NewPwdErr, c->lbl_ReNewPwdErr}) l->clear();
    c->edt_OldPwd->setText(k.oldText);
    c->edt_NewPwd->setText(k.newText);
    c->edt_ReNewPwd->setText(k.repeat);
    c->sButton1->click();
    EXPECT_EQ(k.label->text(), k.error);
  }
  // All four refusals, the wrong old password included, come before the change is requested from
  // the server.
  EXPECT_FALSE(Seen(QStringLiteral("/RuvAPI/RuvUser/RevertPwd")));

  c->edt_OldPwd->setText(old);
  c->edt_NewPwd->setText(fresh);
  c->edt_ReNewPwd->setText(fresh);
  boxes_->calls.clear();
  c->sButton1->click();
  EXPECT_EQ(boxes_->Texts(), QStringList{kPasswordChanged});
  EXPECT_EQ(CurUserInfo.Password, EncryptStr(fresh));
  EXPECT_TRUE(c->edt_OldPwd->text().isEmpty());
  TQuery q;
  DataModuleMain->QuerySQL(q, QStringLiteral("select UserPassword from LoginList where UserAccount = :a"),
                           {{QStringLiteral("a"), account}});
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), EncryptStr(fresh));
  // The remembered password signs in.
  QString error;
  // Signs out first, so the login below stands on the stored password alone; login() takes it in
  // its encrypted form, as the table holds it.
  ResApi.loginout();
  EXPECT_TRUE(ResApi.login(QStringLiteral("teacher05"), q.Fields(0).AsString(), error)) << S(error);
}

}  // namespace
