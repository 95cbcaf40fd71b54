// The main window: the tool bar and menus by role, docked pages, teaching without a package,
// skins, the help menu, logout with the second sign-in, and exit.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>

#include "ShellFixture.h"
#include "TIniFile.h"
#include "UBaseData.h"
#include "UUploadMain.h"
#include "UnitAdminForms.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitPreForms.h"
#include "UnitResForms.h"
#include "UnitTeaching.h"
#include "uFormHome.h"
#include "unitSharePrepare.h"

namespace shelltest {
namespace {

using namespace unitMain;

class MainWindowTest : public ShellWindowsTest {
 protected:
  TfrmMain* ShowMain(const QString& power) {
    SetShellUserPower(power);
    frmMain = new TfrmMain({Param()});
    EXPECT_TRUE(frmMain->StartupOk());
    frmMain->show();
    return frmMain;
  }
  static QStringList Shown(const QList<QToolButton*>& buttons) {
    QStringList names;
    for (QToolButton* b : buttons)
      if (!b->isHidden()) names.append(b->objectName());
    return names;
  }
};

TEST_F(MainWindowTest, ToolBarMenusAndFirstPageFollowTheRoles) {
  TBoxes boxes;  // the review page's first load fails without a signed-in reviewer
  const struct {
    const char* power;
    QStringList buttons;
    QStringList entries;  // settings menu entries shown
    QString page;         // object name of the page opened first, "" for none
  } cases[] = {
      {"1111",
       {"btnHome", "btnStart", "btnTask", "btnPacks", "btnTeach", "btnUser", "btnUserManager", "btnAudit",
        "btnExit"},
       {"mi_CourseType", "mn2", "mn1", "N5", "N4", "mi_BeforeSystemConfig", "mi_SystemConfig"},
       "frmFormHome"},
      {"0100", {"btnAudit", "btnExit"}, {}, "frmPreAuditMain"},
      {"0010", {"btnUser", "btnUserManager", "btnExit"}, {"mn2", "mn1"}, "frmUserManager"},
      {"0001",
       {"btnUser", "btnUserManager", "btnExit"},
       {"mi_CourseType", "N5", "N4", "mi_BeforeSystemConfig", "mi_SystemConfig"},
       "frmUserManager"},
      {"0000", {"btnExit"}, {}, ""},
      {"", {"btnExit"}, {}, ""},
  };
  for (const auto& c : cases) {
    TfrmMain* m = ShowMain(QString::fromUtf8(c.power));
    EXPECT_EQ(Shown({m->btnHome, m->btnStart, m->btnTask, m->btnPacks, m->btnTeach, m->btnUser,
                     m->btnUserManager, m->btnAudit, m->btnExit}),
              c.buttons)
        << c.power;
    QStringList entries;
    for (QAction* a : m->pmNew->actions())
      if (a->isVisible() && a->objectName() != QLatin1String("N1") && a->objectName() != QLatin1String("N7"))
        entries.append(a->objectName());
    EXPECT_EQ(entries, c.entries) << c.power;
    EXPECT_EQ(m->mniUsePacks->isVisible(), QByteArray(c.power).startsWith('1')) << c.power;
    const QList<QWidget*> pages = m->pnl_main->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (c.page.isEmpty()) {
      EXPECT_TRUE(pages.isEmpty()) << c.power;
    } else {
      ASSERT_FALSE(pages.isEmpty()) << c.power;
      EXPECT_EQ(pages.last()->objectName(), c.page) << c.power;
      EXPECT_EQ(pages.last()->size(), m->pnl_main->size()) << c.power;
    }
    delete m;
  }
  // The reviewer's page opens with its pending list.
  TfrmMain* m = ShowMain(QStringLiteral("0100"));
  ASSERT_TRUE(frmPreAuditMain);
  EXPECT_TRUE(frmPreAudit);
  EXPECT_TRUE(frmPreAuditMain->btnPreAudit->isChecked());
  EXPECT_TRUE(m->btnAudit->isChecked());
}

TEST_F(MainWindowTest, TeachingWithoutAPackageOpensThePackagePage) {
  TBoxes boxes;
  TfrmMain* m = ShowMain(QStringLiteral("1000"));
  ASSERT_EQ(SelectedPackageID, -1);
  m->btnTeach->click();
  // First the refusal; the package page then queries on its own (here without a session).
  EXPECT_EQ(boxes.Texts().value(0), kNoPackage);
  ASSERT_TRUE(frmPrePacks);
  EXPECT_TRUE(m->btnPacks->isChecked());
  EXPECT_FALSE(m->btnHome->isChecked());
}

// Both openers of the teaching window, the teach action and a finished package's card on the home
// page: the window asks for the package's content once, and a server that refuses it is told once.
TEST_F(MainWindowTest, TheTeachingWindowAsksForItsContentOncePerOpening) {
  const QString path = QStringLiteral("/RuvAPI/Task/GetTaskContent");
  const auto requests = [&] { return qjson::Int(standin().LastRequest(path), "Count"); };
  SignIn();
  IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
  IniOptions->iSvrPort = standin().FilePort();
  TfrmMain* m = frmMain;
  ASSERT_TRUE(WaitFor([] { return bool(frmFormHome); }));
  frmFormHome->RefreshHomePage();
  ASSERT_FALSE(frmFormHome->frmHomeFinishedPacks.isEmpty());
  const QPointer<TfrmHomeCard> card = frmFormHome->frmHomeFinishedPacks.first();
  const struct {
    const char* opener;
    bool refused;
  } cases[] = {{"teach action", false}, {"teach action", true}, {"card", false}, {"card", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.opener) + (c.refused ? ", refused" : ""));
    ASSERT_TRUE(card);
    TBoxes boxes;
    ASSERT_TRUE(standin().SetFault(path, c.refused ? QStringLiteral("envelope") : QString()));
    const qint64 before = requests();
    // The window runs modally: "退出" ends it once it is up (and its plan is in).
    bool shown = false;
    QTimer quit;
    QObject::connect(&quit, &QTimer::timeout, [&] {
      auto* w = qobject_cast<TfrmTeaching*>(QApplication::activeModalWidget());
      if (!w || frmFileUploading) return;
      shown = true;
      quit.stop();
      w->btnQuit->click();
    });
    quit.start(10);
    if (QLatin1String(c.opener) == QLatin1String("card")) {
      emit card->TeachClicked();
    } else {
      SelectedPackageID = card->ID;
      m->actTeach->trigger();
    }
    quit.stop();
    EXPECT_TRUE(shown);
    EXPECT_EQ(requests() - before, 1);
    const QStringList refusals = boxes.Texts().filter(QStringLiteral("获取备课包内容失败！"));
    EXPECT_EQ(refusals.size(), c.refused ? 1 : 0) << boxes.Texts().join('|').toStdString();
  }
  standin().ClearFaults();
}

TEST_F(MainWindowTest, PagesReloadWhenShownAgainAndGoHome) {
  TBoxes boxes;  // the task page queries when it is shown
  TfrmMain* m = ShowMain(QStringLiteral("1000"));
  m->btnTask->click();
  ASSERT_TRUE(frmPreTask);
  QSignalSpy reload(frmPreTask->btnQuery, &QPushButton::clicked);
  TfrmPreTask* first = frmPreTask;
  m->btnTask->click();
  EXPECT_EQ(reload.count(), 1);
  EXPECT_EQ(frmPreTask.data(), first);
  m->btnPacks->click();
  ASSERT_TRUE(frmPrePacks);
  EXPECT_TRUE(frmPreTask);  // kept alive behind the package page
  EXPECT_TRUE(m->btnPacks->isChecked());
  EXPECT_FALSE(m->btnTask->isChecked());
  SelectedPackageID = 77;
  // The upload manager lives beside the window with its uploads: the home command keeps it.
  FormUploadTask = new TFormUploadTask;
  const TFormUploadTask* manager = FormUploadTask;
  m->btnHome->click();
  EXPECT_FALSE(frmPreTask);
  EXPECT_FALSE(frmPrePacks);
  EXPECT_TRUE(frmFormHome);
  EXPECT_EQ(SelectedPackageID, -1);
  EXPECT_TRUE(m->btnHome->isChecked());
  EXPECT_EQ(FormUploadTask.data(), manager);
  delete FormUploadTask.data();
}

TEST_F(MainWindowTest, SkinMenuColumnsAndTheChosenSkin) {
  QDir().mkpath(dir_ + QStringLiteral("Skins"));
  for (int i = 0; i < 45; ++i) {
    QFile f(dir_ + QStringLiteral("Skins/Skin%1.asz").arg(i, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("QWidget { color: #%1%1%1; }").arg(i, 2, 10, QLatin1Char('0')).toUtf8());
  }
  TfrmMain* m = ShowMain(QStringLiteral("1000"));
  m->BuildSkinMenu(kDefaultSkin);
  const QList<QAction*> items = m->SkinItems();
  ASSERT_EQ(items.size(), 46);
  EXPECT_EQ(items.first()->text(), kDefaultSkin);
  EXPECT_TRUE(items.first()->isChecked());
  EXPECT_EQ(items[1]->text(), QStringLiteral("Skin00"));
  QList<int> columns{0};
  for (QAction* a : items) {
    if (a->property("NewColumn").toBool()) columns.append(0);
    ++columns.last();
  }
  EXPECT_EQ(columns, (QList<int>{20, 20, 6}));

  items[8]->trigger();  // "Skin07"
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#070707")));
  EXPECT_TRUE(items[8]->isChecked());
  EXPECT_EQ(IniOptions->sSkinName, QStringLiteral("Skin07"));
  QString saved;
  ReadIniString(dir_ + QStringLiteral("Qov_Ruv.ini"), QStringLiteral("Skin"), QStringLiteral("SkinName"),
                QString(), false, saved);
  EXPECT_EQ(saved, QStringLiteral("Skin07"));

  // A skin file that disappeared keeps the skin in use but records the new name.
  QFile::remove(dir_ + QStringLiteral("Skins/Skin09.asz"));
  items[10]->trigger();
  EXPECT_TRUE(qApp->styleSheet().contains(QStringLiteral("#070707")));
  EXPECT_EQ(IniOptions->sSkinName, QStringLiteral("Skin09"));
  items[0]->trigger();
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
}

TEST_F(MainWindowTest, HelpFileOpensOnlyFromTheProgramFolder) {
  {
    QFile inside(dir_ + QStringLiteral("help.chm"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    QFile outside(qovtest::EnvRoot() + QStringLiteral("/outside.chm"));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
  }
  QList<QUrl> opened;
  ShellOpenUrl = [&](const QUrl& url) {
    opened.append(url);
    return true;
  };
  TfrmMain* m = ShowMain(QStringLiteral("1000"));
  const QString outsideRelative = QStringLiteral("../outside.chm");
  const struct {
    QString setting;
    QStringList boxes;
    int opens;
  } cases[] = {
      {QString(), {kNoHelpFile}, 0},
      {QStringLiteral("   "), {kNoHelpFile}, 0},
      {QStringLiteral("missing.chm"), {kHelpNotFound + dir_ + QStringLiteral("missing.chm")}, 0},
      {outsideRelative, {kHelpNotFound + dir_ + outsideRelative}, 0},
      {QStringLiteral("help.chm"), {}, 1},
  };
  for (const auto& c : cases) {
    TBoxes boxes;
    opened.clear();
    IniOptions->iHelpFile = c.setting;
    m->mi_Help->trigger();
    EXPECT_EQ(boxes.Texts(), c.boxes) << c.setting.toStdString();
    EXPECT_EQ(opened.size(), c.opens) << c.setting.toStdString();
  }
  ShellOpenUrl = nullptr;
}

TEST(SupportAddress, OnlyHttpAddressesWithAHost) {
  const struct {
    const char* setting;
    const char* url;
  } cases[] = {
      {"", ""},
      {"support.example.com/help", "http://support.example.com/help"},
      {"HTTPS://support.example.com", "HTTPS://support.example.com"},
      {"http://support.example.com/a b", "http://support.example.com/a%20b"},
      {"javascript:alert(1)", ""},
      {"http://", ""},
  };
  for (const auto& c : cases) {
    const QUrl url = SupportAddress(QString::fromUtf8(c.setting));
    if (QByteArray(c.url).isEmpty()) {
      EXPECT_FALSE(url.isValid()) << c.setting;
    } else {
      EXPECT_EQ(url, QUrl(QString::fromUtf8(c.url))) << c.setting;
    }
  }
}

TEST_F(MainWindowTest, LogoutAsksThenSignsInAgain) {
  SignIn();
  FormUploadTask = new TFormUploadTask;
  TBoxes boxes;
  boxes.answers = {{QMessageBox::Cancel, {}}};
  frmMain->btn_loginout->click();
  EXPECT_EQ(boxes.Texts(), QStringList{kAskLogout});
  EXPECT_TRUE(frmMain->isVisible());
  EXPECT_TRUE(CurLoginInfo.loginFlag);

  // OK: the login window comes back modally with the remembered account; signing in again ends
  // its modal showing and the main window returns.
  boxes.calls.clear();
  bool filled = false;
  // The sign-out request runs an event loop of its own: act only once the login window shows.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!frmLogin->isVisible()) return;
    poll.stop();
    filled = frmLogin->cbb_UserAccount->text() == QLatin1String("teacher01") &&
             frmLogin->edt_UserPassword->text() == Password();
    frmLogin->btn_Login->click();
  });
  poll.start(10);
  frmMain->btn_loginout->click();
  EXPECT_EQ(boxes.Texts(), QStringList{kAskLogout});
  EXPECT_TRUE(filled);
  EXPECT_TRUE(standin().LastRequest(QStringLiteral("/UserPortal/User/Logout")).value("Seen", false));
  EXPECT_TRUE(CurLoginInfo.loginFlag);
  EXPECT_EQ(entered_, 2);
  EXPECT_EQ(terminated_, 0);
  EXPECT_TRUE(frmMain->isVisible());
  // Logout frees the upload manager with the pages.
  EXPECT_FALSE(FormUploadTask);
  ResApi.loginout();
}

TEST_F(MainWindowTest, LogoutWithoutSignInAgainEndsTheProgram) {
  SignIn();
  TBoxes boxes;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!frmLogin->isVisible()) return;
    poll.stop();
    frmLogin->btn_Cancel->click();
  });
  poll.start(10);
  frmMain->btn_loginout->click();
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(terminated_, 1);
}

TEST_F(MainWindowTest, ExitAsksAndCancelKeepsTheWindow) {
  SignIn();
  TBoxes boxes;
  boxes.answers = {{QMessageBox::Cancel, {}}};
  frmMain->btnExit->click();
  EXPECT_EQ(boxes.Texts(), QStringList{kAskExit});
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(frmMain);
  EXPECT_TRUE(frmMain->isVisible());
  EXPECT_EQ(terminated_, 0);
  ResApi.loginout();
}

// A stand-in of its own: no request of another test may have reached its sign-out.
class ShellExitTest : public ShellWindowsTest {};

TEST_F(ShellExitTest, ExitAfterALostConnectionSkipsTheServerButEmptiesTheWorkFolder) {
  SignIn();
  QString temp;
  GetTempDir(temp);
  ASSERT_FALSE(temp.isEmpty());
  const QString work = temp + QStringLiteral("Qov/");
  QDir().mkpath(work + QStringLiteral("sub"));
  {
    QFile f(work + QStringLiteral("sub/left.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  frmMain->ConnectTimeOut = true;
  TBoxes boxes;
  frmMain->btnExit->click();
  EXPECT_EQ(boxes.Texts(), QStringList{kAskExit});
  ASSERT_TRUE(WaitFor([] { return frmMain.isNull(); }));
  EXPECT_EQ(terminated_, 1);
  EXPECT_FALSE(standin().LastRequest(QStringLiteral("/UserPortal/User/Logout")).value("Seen", true));
  EXPECT_TRUE(QDir(work).exists());
  EXPECT_TRUE(QDir(work).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  EXPECT_EQ(IniOptions, nullptr);  // freed, and so saved
  EXPECT_TRUE(QFile::exists(dir_ + QStringLiteral("Qov_Ruv.ini")));
  ResApi.LoginKey.clear();
}

// A stand-in of its own: the settings upload and the sign-out it must not see are this test's.
class ShellLostLogoutTest : public ShellWindowsTest {};

TEST_F(ShellLostLogoutTest, LogoutAfterALostConnectionUploadsNothingAndSignsNothingOut) {
  SignIn();
  frmMain->ConnectTimeOut = true;
  // Had the settings gone up, the refused upload would say so in a box.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/RuvUser/UpdateRuvUserConfig"), "envelope"));
  SetRuvErrorBox([](const QString& text) { MsgError(text); });
  TBoxes boxes;
  QTimer poll;
  bool loginShown = false;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!frmLogin->isVisible()) return;
    poll.stop();
    loginShown = true;
    frmLogin->btn_Cancel->click();
  });
  poll.start(10);
  frmMain->btn_loginout->click();
  EXPECT_EQ(boxes.Texts(), QStringList{kAskLogout});
  EXPECT_TRUE(loginShown);
  SetRuvErrorBox({});
  EXPECT_FALSE(standin().LastRequest(QStringLiteral("/UserPortal/User/Logout")).value("Seen", true));
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(terminated_, 1);
  ResApi.LoginKey.clear();
}

}  // namespace
}  // namespace shelltest
