// The sign-in road through the real login window against the real stand-in, with every request
// passing a recording relay: the order of the requests, the gate's forced dialogs, the
// single-sign-on result post, the textbook/chapter update check and the portal.
#include <httplib.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWindow>

#include "CommonIntf_Ruv.h"
#include "QovTransport.h"
#include "RequestJournal.h"
#include "ShellFixture.h"
#include "UApiIntf_Ruv.h"
#include "UForget.h"
#include "UGuideFrm.h"
#include "UUserInfoGuid.h"
#include "UnitPreForms.h"
#include "uChangeUserName.h"
#include "uLoading.h"
#include "uPostLogin.h"
#include "uSite.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDesktop.h"
#include "uFormHome.h"
#include "uModalWindows.h"

using namespace shelltest;

namespace {

class SignInTest : public ShellWindowsTest {
 protected:
  void SetUp() override {
    ShellWindowsTest::SetUp();
    ASSERT_TRUE(journal_.Start(standin().HttpPort()));
    // Every request of the road goes through the relay.
    ResApiUrl = journal_.Base() + QStringLiteral("/TirvAPI/");
    ResUserUrl = journal_.Base() + QStringLiteral("/UserPortal/");
    RuvApiUrl = journal_.Base() + QStringLiteral("/RuvAPI/");
    UserPortalUrl = ResUserUrl;
    frmMain = new TfrmMain({Param()});
    ASSERT_TRUE(frmMain->StartupOk());
    ResApiUrl = journal_.Base() + QStringLiteral("/TirvAPI/");
    ResUserUrl = journal_.Base() + QStringLiteral("/UserPortal/");
    RuvApiUrl = journal_.Base() + QStringLiteral("/RuvAPI/");
    UserPortalUrl = ResUserUrl;
    frmSite = new TfrmSite;
    // A fresh program: no key of an earlier sign-in in either client.
    RuvApi.SetLoginID(QString());
    journal_.Clear();
  }
  void TearDown() override {
    delete frmSite.data();
    ShellWindowsTest::TearDown();
  }

  // Types the account and password and clicks the login button.
  void SignIn(const QString& account, const QString& password) {
    TfrmLogin* login = ShowLogin();
    login->cbb_UserAccount->setText(account);
    login->edt_UserPassword->setText(password);
    login->btn_Login->click();
  }

  // The first modal dialog of type T that shows is handed to act (on the event loop).
  template <class T>
  void OnModal(std::function<void(T*)> act) {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
      if (auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget())) {
        timer->stop();
        timer->deleteLater();
        act(dlg);
      }
    });
    timer->start(10);
  }

  // The position of each expected path in the journal, in order; fails at the first missing.
  static void ExpectInOrder(const QStringList& journal, const QStringList& expected) {
    int from = 0;
    for (const QString& path : expected) {
      const int at = int(journal.indexOf(path, from));
      ASSERT_GE(at, 0) << path.toStdString() << " missing after position " << from << " in\n"
                       << journal.join(QLatin1Char('\n')).toStdString();
      from = at + 1;
    }
  }

  signintest::TRequestJournal journal_;
};

TEST_F(SignInTest, NormalSignInMakesTheRequestsInOrderAndOpensThePortal) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag) << boxes.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(frmSite->isVisible());
  EXPECT_FALSE(frmLogin->isVisible());
  EXPECT_EQ(frmLogin->result(), QDialog::Accepted);
  ExpectInOrder(journal_.Paths(), {
                                      "/UserPortal/User/Login",
                                      "/UserPortal/User/QueryAllConfirmingQuestion",
                                      "/UserPortal/User/QueryUserConfirmingQuestion",
                                      "/RuvAPI/RuvUser/GetRuvUserInfo",
                                      "/RuvAPI/RuvUser/GetRuvUserConfig",
                                      "/RuvAPI/Template/GetSystemParamList",
                                      "/RuvAPI/Books/GetLessonTypeList",
                                      "/RuvAPI/TirvCatalog/GetPressList",
                                      "/RuvAPI/TirvCatalog/GetSubjectList",
                                      "/RuvAPI/TirvCatalog/GetGradeList",
                                      "/RuvAPI/Teacher/GetTeacherInfoList",
                                      "/RuvAPI/Template/GetUpdatetime",
                                      "/RuvAPI/Books/GetBooksList",
                                      "/RuvAPI/Books/GetChapterList",
                                      "/RuvAPI/RuvUser/GetCityCountySchoolList",
                                      "/RuvAPI/RuvUser/GetUserDepts",
                                      "/TirvAPI/RCCatManage/QueryCatalogLastUpdateTime",
                                  });
  EXPECT_FALSE(journal_.Paths().contains(QStringLiteral("/sso-result")));
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SignInTest, SchoolUserPortalShowsTheSchoolFiguresAndNoSchoolRanking) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  const QString chart = QStringLiteral("/RuvAPI/Site/GetRegionalPacksInfo");
  ASSERT_TRUE(WaitFor([&] { return journal_.Paths().contains(chart) && !frmLoading; }));
  EXPECT_TRUE(frmSite->lbl_SharedCount->text().startsWith(QStringLiteral("校共享总量：")))
      << frmSite->lbl_SharedCount->text().toStdString();
  EXPECT_EQ(frmSite->lbl_RankingCaption->text(), QStringLiteral("教师排行榜"));
  EXPECT_FALSE(frmSite->lbl_SchoolCount->isVisibleTo(frmSite));
  EXPECT_FALSE(frmSite->pnl_TeacherRanking->isVisibleTo(frmSite));
  EXPECT_DOUBLE_EQ(frmSite->ChartMaximum(), 10.1);
  EXPECT_EQ(frmSite->RegionLevel(), 3);
  // The full-screen copy: the same caption, a wider axis, Esc closes it.
  double fullMax = 0;
  QString fullCaption;
  OnModal<TfrmRegionalPacksReport>([&](TfrmRegionalPacksReport* report) {
    fullMax = report->ChartMaximum();
    fullCaption = report->lbl_Caption->text();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(report, &esc);
  });
  frmSite->btn_FullScreen->click();
  EXPECT_DOUBLE_EQ(fullMax, 14.1);
  EXPECT_EQ(fullCaption, QStringLiteral("各教师数据统计"));
  const QStringList paths = journal_.Paths();
  EXPECT_FALSE(paths.contains(QStringLiteral("/RuvAPI/Site/GetSchoolRankingList")));
  ExpectInOrder(paths, {"/RuvAPI/Site/GetChoicePacksList", "/RuvAPI/Site/GetHotPacksList",
                        "/RuvAPI/Site/GetNewSharedPacksList", "/RuvAPI/Site/GetSiteBaseInfo",
                        "/RuvAPI/Site/GetTeacherRankingList", "/RuvAPI/Site/GetRegionalPacksInfo"});
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SignInTest, LoaderFailureShowsItsFixedTextWhileTheLoadingBoxShows) {
  standin().SetFault(QStringLiteral("/RuvAPI/Site/GetChoicePacksList"), QStringLiteral("envelope"));
  TBoxes boxes;
  QString loadingText;
  boxes.onBox = [&](const TMsgBoxCall&) {
    if (frmLoading) loadingText = frmLoading->lbl_Hint->text();
  };
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  ASSERT_TRUE(WaitFor([&] {
    return journal_.Paths().contains(QStringLiteral("/RuvAPI/Site/GetRegionalPacksInfo")) && !frmLoading;
  }));
  ASSERT_EQ(boxes.calls.size(), 1) << boxes.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(boxes.calls[0].Text, QStringLiteral("获取精品备课包列表失败！"));
  EXPECT_EQ(loadingText, QStringLiteral("正在加载门户数据，请稍候..."));
  // The other parts still load.
  EXPECT_TRUE(frmSite->lbl_AllCount->text().size() > QStringLiteral("备课包总量：").size());
}

TEST_F(SignInTest, WrongPasswordShowsTheReasonAndReturnsToTheLoginPage) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), QStringLiteral("wrong-password"));
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  ASSERT_EQ(boxes.calls.size(), 1);
  EXPECT_EQ(boxes.calls[0].Kind, TMsgBoxKind::Info);
  EXPECT_EQ(boxes.calls[0].Text, QStringLiteral("登录密码有误！"));
  EXPECT_EQ(frmLogin->Notebook_Login->currentWidget(), frmLogin->Page_Login);
  EXPECT_TRUE(frmLogin->btn_Login->isVisibleTo(frmLogin));
  EXPECT_FALSE(frmLogin->btn_CancelLogin->isVisibleTo(frmLogin));
  EXPECT_FALSE(frmSite->isVisible());
  EXPECT_EQ(journal_.Paths(), QStringList{QStringLiteral("/UserPortal/User/Login")});
}

TEST_F(SignInTest, RefusedQuestionSetUpEndsWithoutSignIn) {
  TBoxes boxes;
  bool guideShown = false;
  OnModal<TGuideFrm>([&](TGuideFrm* dlg) {
    guideShown = true;
    dlg->reject();
  });
  // school01 has no security questions yet.
  SignIn(QStringLiteral("school01"), Password());
  EXPECT_TRUE(guideShown);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(frmLogin->result(), QDialog::Rejected);
  EXPECT_FALSE(frmSite->isVisible());
}

TEST_F(SignInTest, FirstSignInWithoutProfileGetsTheProfileDialogAndRefusingEndsTheProgram) {
  // teacher02 answers three questions first, but has no QQ number.
  QString reason;
  ASSERT_TRUE(ResApi.login(QStringLiteral("teacher02"), EncryptStr(Password()), reason))
      << reason.toStdString();
  ASSERT_TRUE(ResApi.UpdateQuestion(1, 2, 3, QStringLiteral("您母亲的姓名是？"), QStringLiteral("甲"),
                                    QStringLiteral("您父亲的姓名是？"), QStringLiteral("乙"),
                                    QStringLiteral("您的出生地是？"), QStringLiteral("丙"), reason))
      << reason.toStdString();
  ResApi.loginout();
  journal_.Clear();
  TBoxes boxes;
  bool profileShown = false;
  OnModal<TUserInfoFormGuid>([&](TUserInfoFormGuid* dlg) {
    profileShown = true;
    EXPECT_EQ(dlg->edt_Name->text(), QStringLiteral("teacher02"));
    dlg->reject();
  });
  SignIn(QStringLiteral("teacher02"), Password());
  EXPECT_TRUE(profileShown);
  EXPECT_GE(terminated_, 1);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_FALSE(frmSite->isVisible());
}

TEST_F(SignInTest, SingleSignOnPostsExactlyOneResultForm) {
  httplib::Client control("127.0.0.1", standin().HttpPort());
  auto r = control.Post("/__standin/startup", R"({"sso":"teacher01"})", "application/json");
  ASSERT_TRUE(r && r->status == 200);
  qjson::Json reply;
  ASSERT_TRUE(qjson::ParseObject(QByteArray::fromStdString(r->body), reply));
  SingleSignOn = true;
  ParamUserID = qjson::Int(reply, "UserID");
  ParamAccount = QStringLiteral("teacher01");
  ParamToken = QStringLiteral("token-7f3a");
  ParamResultUrl = journal_.Base() + QStringLiteral("/sso-result");
  TBoxes boxes;
  ShowLogin();  // signs on by itself
  ASSERT_TRUE(WaitFor([] { return CurLoginInfo.loginFlag && frmSite && frmSite->isVisible(); }))
      << boxes.Texts().join(QLatin1Char('|')).toStdString();
  SingleSignOn = false;
  const QList<signintest::TFormPost> posts = journal_.SsoPosts();
  ASSERT_EQ(posts.size(), 1);
  EXPECT_EQ(posts[0].contentType, QByteArrayLiteral("application/x-www-form-urlencoded"));
  EXPECT_EQ(posts[0].userAgent, QByteArrayLiteral("Mozilla/3.0 (compatible; Indy Library)"));
  EXPECT_FALSE(posts[0].hasIdentity);
  const QByteArray prefix = QByteArrayLiteral("QuorinResult=");
  ASSERT_TRUE(posts[0].body.startsWith(prefix));
  const QString value = QUrl::fromPercentEncoding(posts[0].body.mid(prefix.size()));
  const QString sep = QStringLiteral("\u3016\u3017");
  ASSERT_TRUE(value.startsWith(ParamToken + sep)) << value.toStdString();
  EXPECT_EQ(DecryptStr(value.mid(ParamToken.size() + sep.size()), QovKeys().StartupKey),
            QStringLiteral("Succeed"));
  // The post comes after the portal's sign-in requests, never before the user is in.
  EXPECT_GT(journal_.Paths().indexOf(QStringLiteral("/sso-result")),
            journal_.Paths().indexOf(QStringLiteral("/RuvAPI/RuvUser/GetUserDepts")));
}

TEST_F(SignInTest, NewerChaptersAloneDownloadOnlyTheChapters) {
  QString reason;
  ASSERT_TRUE(ResApi.login(QStringLiteral("teacher01"), EncryptStr(Password()), reason));
  lUpdateHistory times;
  ASSERT_TRUE(RuvApi.GetUpdatetime(times, reason)) << reason.toStdString();
  ResApi.loginout();
  QString books, chapters;
  for (const rUpdateHistory& t : times) {
    if (t.TableName == QLatin1String("ta_ruv_books")) books = t.LastTime;
    if (t.TableName == QLatin1String("ta_ruv_chapter")) chapters = t.LastTime;
  }
  ASSERT_FALSE(books.isEmpty());
  ASSERT_FALSE(chapters.isEmpty());
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from UpdateHistory"));
  DataModuleMain->ExecuteSQL(
      QStringLiteral("insert into UpdateHistory (TableName, LastTime) values (:n, :t)"),
      {{QStringLiteral("n"), QStringLiteral("ta_ruv_books")}, {QStringLiteral("t"), books}});
  DataModuleMain->ExecuteSQL(
      QStringLiteral("insert into UpdateHistory (TableName, LastTime) values (:n, :t)"),
      {{QStringLiteral("n"), QStringLiteral("ta_ruv_chapter")},
       {QStringLiteral("t"), QStringLiteral("2000-01-01 00:00:00")}});
  journal_.Clear();
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  const QStringList paths = journal_.Paths();
  EXPECT_FALSE(paths.contains(QStringLiteral("/RuvAPI/Books/GetBooksList")));
  EXPECT_TRUE(paths.contains(QStringLiteral("/RuvAPI/Books/GetChapterList")));
  TQuery q;
  DataModuleMain->QuerySQL(
      q, QStringLiteral("select TableName, LastTime from UpdateHistory order by TableName"));
  QStringList rows;
  for (; !q.Eof(); q.Next()) rows << q.Fields(0).AsString() + QLatin1Char('=') + q.Fields(1).AsString();
  EXPECT_EQ(rows, (QStringList{QStringLiteral("ta_ruv_books=") + books,
                               QStringLiteral("ta_ruv_chapter=") + chapters}));
}

TEST_F(SignInTest, CancelDuringTheTextbookDownloadWritesNoUpdateTime) {
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from UpdateHistory"));  // both tables are due
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from Books"));
  DataModuleMain->ExecuteSQL(QStringLiteral("insert into Books values (1, 'kept', '', '', '', '')"));
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Books/GetBooksList"), QStringLiteral("delay"), 600));
  TBoxes boxes;
  QString hintAtCancel;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!frmLogin || frmLogin->lbl_LoginingHint->text() != uPostLogin::kUpdatingBooks) return;
    poll.stop();
    hintAtCancel = frmLogin->lbl_LoginingHint->text();
    frmLogin->btn_CancelLogin->click();
  });
  poll.start(5);
  SignIn(QStringLiteral("teacher01"), Password());
  EXPECT_EQ(hintAtCancel, uPostLogin::kUpdatingBooks);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_EQ(entered_, 0);
  EXPECT_FALSE(frmSite->isVisible());
  EXPECT_EQ(frmLogin->Notebook_Login->currentWidget(), frmLogin->Page_Login);
  TQuery q;
  DataModuleMain->QuerySQL(q, QStringLiteral("select count(*) from UpdateHistory"));
  EXPECT_EQ(q.Fields(0).AsInteger(), 0);
  DataModuleMain->QuerySQL(q, QStringLiteral("select BookName from Books"));
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("kept"));
  EXPECT_FALSE(journal_.Paths().contains(QStringLiteral("/RuvAPI/Books/GetChapterList")));
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

// Cancelling a slow sign-in and closing the window ends the request in flight at once: its reply,
// held back by the stand-in, never reaches the client, so the sign-in has no key to sign out with.
// With the read time-out set far beyond the stand-in's delay, a request left waiting would take
// the late reply in full, and its key would show as a sign-out in the journal.
TEST_F(SignInTest, CancelThenCloseEndsTheWaitingSignInRequestAtOnce) {
  qovtransport::SetReadTimeoutForTests(600000);
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/UserPortal/User/Login"), QStringLiteral("delay"), 3000));
  TBoxes boxes;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!frmLogin || !frmLogin->btn_CancelLogin->isVisible() ||
        !journal_.Paths().contains(QStringLiteral("/UserPortal/User/Login")))
      return;
    poll.stop();
    frmLogin->btn_CancelLogin->click();
    frmLogin->btn_Close->click();
  });
  poll.start(5);
  SignIn(QStringLiteral("teacher01"), Password());
  qovtransport::SetReadTimeoutForTests(0);
  EXPECT_FALSE(poll.isActive());
  EXPECT_EQ(frmLogin->result(), QDialog::Rejected);
  EXPECT_FALSE(CurLoginInfo.loginFlag);
  EXPECT_TRUE(ResApi.LoginKey.isEmpty()) << ResApi.LoginKey.toStdString();
  EXPECT_EQ(entered_, 0);
  EXPECT_FALSE(journal_.Paths().contains(QStringLiteral("/UserPortal/User/Logout")));
  EXPECT_TRUE(boxes.calls.isEmpty()) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

// A stand-in of its own: the test renames an account.
class IdentityNumberSignInTest : public SignInTest {};

// An account still named by an identity number takes a new name before anything else is loaded,
// is remembered under it and signs in again with it.
TEST_F(IdentityNumberSignInTest, AccountTakesANewNameFirst) {
  const QString idName = QStringLiteral("440524188001010014");
  {
    // teacher02 (no security questions yet) is named by the number first.
    QString reason;
    ASSERT_TRUE(ResApi.login(QStringLiteral("teacher02"), EncryptStr(Password()), reason))
        << reason.toStdString();
    rUserIDList user;
    user.UserID = CurUserInfo.ID;
    user.UserName = idName;
    ASSERT_TRUE(RuvApi.UpdateUserName(user, reason)) << reason.toStdString();
    ResApi.loginout();
    CurUserInfo = TUserInfo();
    journal_.Clear();
  }
  TBoxes boxes;
  QStringList pathsAtRename;
  OnModal<TfrmChangeUserName>([&](TfrmChangeUserName* dlg) {
    pathsAtRename = journal_.Paths();
    dlg->edt_NewUserName->setText(QStringLiteral("teacher26"));
    dlg->sButton1->click();
  });
  // It has no security questions yet: the set-up that follows is refused.
  bool guideShown = false;
  OnModal<TGuideFrm>([&](TGuideFrm* dlg) {
    guideShown = true;
    dlg->reject();
  });
  SignIn(idName, Password());
  EXPECT_EQ(pathsAtRename, QStringList{QStringLiteral("/UserPortal/User/Login")});
  EXPECT_TRUE(guideShown);
  EXPECT_EQ(CurUserInfo.Name, QStringLiteral("teacher26"));
  EXPECT_EQ(RememberedAccounts(), QStringList{QStringLiteral("teacher26")});
  const QStringList paths = journal_.Paths();
  ExpectInOrder(paths, {"/UserPortal/User/Login", "/RuvAPI/RuvUser/UpdateUserName", "/UserPortal/User/Logout",
                        "/UserPortal/User/Login", "/UserPortal/User/QueryAllConfirmingQuestion"});
  EXPECT_TRUE(qjson::Text(standin().LastRequest(QStringLiteral("/UserPortal/User/Login")), "Plain")
                  .contains(QStringLiteral("teacher26")));
  EXPECT_TRUE(boxes.Texts().contains(QStringLiteral("用户名已成功修改为：teacher26")))
      << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

// Closing the portal asks first: Cancel keeps it, OK ends the program.
TEST_F(SignInTest, ClosingThePortalAsksAndOnlyOkEnds) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  ASSERT_TRUE(WaitFor([&] { return !frmLoading && frmSite->isVisible(); }));
  boxes.calls.clear();
  boxes.answers = {{QMessageBox::Cancel, {}}};
  frmSite->close();
  EXPECT_EQ(boxes.Texts(), QStringList{uSite::kAskExit});
  EXPECT_TRUE(frmSite->isVisible());
  EXPECT_EQ(terminated_, 0);
  boxes.calls.clear();
  boxes.answers = {{QMessageBox::Ok, {}}};
  frmSite->close();
  EXPECT_EQ(boxes.Texts(), QStringList{uSite::kAskExit});
  EXPECT_FALSE(frmSite->isVisible());
  EXPECT_EQ(terminated_, 1);
}

// A double click on a listed package opens the detail window read-only for that package.
TEST_F(SignInTest, PackageDoubleClickOpensItsDetailWindowToBrowse) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  ASSERT_TRUE(WaitFor([&] {
    return journal_.Paths().contains(QStringLiteral("/RuvAPI/Site/GetRegionalPacksInfo")) && !frmLoading;
  }));
  QTableWidget* grid = frmSite->AdvGrid_ChoicePacksList;
  int row = -1;
  qint64 id = 0;
  for (int r = 0; r < grid->rowCount() && row < 0; ++r) {
    const QTableWidgetItem* cell = grid->item(r, grid->columnCount() - 1);
    bool ok = false;
    if (cell) id = cell->text().toLongLong(&ok);
    if (ok) row = r;
  }
  ASSERT_GE(row, 0) << "no package listed";
  struct {
    bool shown = false;
    QString state;
    bool exportShown = false, loadShown = true;
    FormOptState mode = sNormal;
    qint64 id = 0;
  } seen;
  OnModal<TfrmPreTaskInfo>([&](TfrmPreTaskInfo* dlg) {
    seen.shown = true;
    seen.state = dlg->lblTaskState->text();
    seen.exportShown = !dlg->btnExportPacks->isHidden();
    seen.loadShown = !dlg->btnLoadPacks->isHidden();
    seen.mode = dlg->OptState;
    seen.id = dlg->CurrentTaskID;
    dlg->reject();
  });
  emit grid->cellDoubleClicked(row, 0);
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.state, QStringLiteral("任务进展状态：已完成"));
  EXPECT_TRUE(seen.exportShown);
  EXPECT_FALSE(seen.loadShown);
  EXPECT_EQ(seen.mode, sBrowse);
  EXPECT_EQ(seen.id, id);
  EXPECT_TRUE(frmPreTaskInfo.isNull());
  // The hidden first row holds no package: nothing opens.
  seen.shown = false;
  emit grid->cellDoubleClicked(-1, 0);
  EXPECT_FALSE(seen.shown);
}

TEST_F(SignInTest, AFailedCatalogueDownloadKeepsTheOldCatalogue) {
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from cataloginfo"));
  DataModuleMain->ExecuteSQL(
      QStringLiteral(
          "insert into cataloginfo (user_name, EntryID, ParentEntryID, EntryName, EntryType, RootID) "
          "values (:u, 400, 0, :n, 0, 400)"),
      {{QStringLiteral("u"), QStringLiteral("teacher01")},
       {QStringLiteral("n"), QStringLiteral("媒体类型")}});
  IniOptions->iLastUpdateTime = QStringLiteral("2000-01-01 00:00:00");  // the server's catalogue is newer
  standin().SetFault(QStringLiteral("/TirvAPI/RCCatManage/QueryCatalogInfo"), QStringLiteral("envelope"));
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  standin().ClearFaults();
  ASSERT_TRUE(CurLoginInfo.loginFlag) << boxes.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(journal_.Paths().contains(QStringLiteral("/TirvAPI/RCCatManage/QueryCatalogInfo")));
  TQuery q;
  DataModuleMain->QuerySQL(q, QStringLiteral("select EntryID, EntryName from cataloginfo"));
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.Fields(0).AsLargeInt(), 400);
  EXPECT_EQ(q.Fields(1).AsString(), QStringLiteral("媒体类型"));
  q.Next();
  EXPECT_TRUE(q.Eof());
  EXPECT_EQ(IniOptions->iLastUpdateTime, QStringLiteral("2000-01-01 00:00:00"));  // asked again next time
}

TEST_F(SignInTest, RegionChosenInTheChooserReloadsThePortalForThatRegion) {
  TBoxes boxes;
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  ASSERT_TRUE(WaitFor([&] {
    return journal_.Paths().contains(QStringLiteral("/RuvAPI/Site/GetRegionalPacksInfo")) && !frmLoading;
  }));
  frmSite->cbb_CurrentDeptRightButtonClick();
  ASSERT_TRUE(frmSelectDept);
  EXPECT_GT(frmSelectDept->tv_DeptTree->topLevelItemCount(), 0);
  // An empty search asks for a name; a search by part of the name finds the county.
  frmSelectDept->btn_QueryClick();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("请输入要查询的名称！")});
  frmSelectDept->edt_DeptName->setText(QStringLiteral("青山区教育"));
  frmSelectDept->btn_QueryClick();
  ASSERT_EQ(frmSelectDept->grid_Query->rowCount(), 1);
  EXPECT_EQ(frmSelectDept->grid_Query->item(0, 1)->text(), QStringLiteral("青山区教育局"));
  journal_.Clear();
  emit frmSelectDept->grid_Query->cellDoubleClicked(0, 1);
  EXPECT_FALSE(frmSelectDept->isVisible());
  EXPECT_EQ(frmSite->RegionLevel(), 4);
  EXPECT_EQ(frmSite->cbb_CurrentDept->text(), QStringLiteral("青山区教育局"));
  EXPECT_TRUE(frmSite->lbl_SharedCount->text().startsWith(QStringLiteral("区共享总量：")));
  EXPECT_EQ(frmSite->lbl_RankingCaption->text(), QStringLiteral("学校排行榜"));
  EXPECT_TRUE(frmSite->pnl_TeacherRanking->isVisibleTo(frmSite));
  EXPECT_DOUBLE_EQ(frmSite->ChartMaximum(), 6.1);
  EXPECT_TRUE(journal_.Paths().contains(QStringLiteral("/RuvAPI/Site/GetSchoolRankingList")));
  EXPECT_EQ(boxes.calls.size(), 1) << boxes.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_F(SignInTest, ForgottenPasswordNeedsTheRightAnswersAndThenTheNewPasswordSignsIn) {
  TBoxes boxes;
  // school01 has no questions: the dialog is not shown.
  ASSERT_FALSE(ShowForgetPassword(QStringLiteral("school01")));
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("未设置密保问题！")});
  boxes.calls.clear();
  ASSERT_TRUE(FormForget);
  CurLoginInfo.UserName = QStringLiteral("teacher01");
  ASSERT_TRUE(FormForget->CheckQuestion());
  EXPECT_EQ(FormForget->lbledt_q1->text(), QStringLiteral("您母亲的姓名是？"));
  TFormForget& f = *FormForget;
  // A short new password is refused in its label before anything is sent.
  f.lbledt_a1->setText(QStringLiteral("张兰"));
  f.lbledt_a2->setText(QStringLiteral("滨江"));
  f.lbledt_a3->setText(QStringLiteral("错的"));
  f.lbledt_newpwd->setText(QStringLiteral("12345"));
  f.lbledt_newpwd2->setText(QStringLiteral("12345"));
  f.btn_ok->click();
  EXPECT_EQ(f.sLabel4->text(), QStringLiteral("密码长度不允许少于6位！"));
  EXPECT_TRUE(boxes.calls.isEmpty());
  f.lbledt_newpwd->setText(QStringLiteral("n3w-pass"));
  f.lbledt_newpwd2->setText(QStringLiteral("n3w-pass"));
  f.btn_ok->click();
  EXPECT_TRUE(f.sLabel4->text().isEmpty());
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("密保回答错误，请重新输入！")});
  boxes.calls.clear();
  f.lbledt_a3->setText(QStringLiteral("刘老师"));
  f.btn_ok->click();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("重置密码成功，请使用新密码登录！")});
  EXPECT_EQ(f.result(), QDialog::Accepted);
  EXPECT_TRUE(f.lbledt_a1->text().isEmpty());
  QString reason;
  EXPECT_FALSE(ResApi.login(QStringLiteral("teacher01"), EncryptStr(Password()), reason));
  EXPECT_TRUE(ResApi.login(QStringLiteral("teacher01"), EncryptStr(QStringLiteral("n3w-pass")), reason))
      << reason.toStdString();
  ResApi.loginout();
  // The kept dialog serves again: the initial password comes back for the other tests.
  boxes.calls.clear();
  ASSERT_TRUE(f.CheckQuestion());
  f.lbledt_a1->setText(QStringLiteral("张兰"));
  f.lbledt_a2->setText(QStringLiteral("滨江"));
  f.lbledt_a3->setText(QStringLiteral("刘老师"));
  f.lbledt_newpwd->setText(Password());
  f.lbledt_newpwd2->setText(Password());
  f.btn_ok->click();
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("重置密码成功，请使用新密码登录！")});
}

// The home page loads once per sign-in, and only once the main window is on screen: "进入备授课"
// after the first sign-in, after a sign-out and a new sign-in, with a load that fails (its box
// comes once, over the shown main window), and after that. Counted at the stand-in's door.
TEST_F(SignInTest, TheHomePageLoadsOncePerSignInOnceTheMainWindowShows) {
  // Under a window manager, as the program prepares its desktop.
  if (x11wm::UnderWindowManager()) PrepareDesktop();
  const QString load = QStringLiteral("/RuvAPI/Task/GetFirstAllList");
  const auto loads = [&] { return int(journal_.Paths().count(load)); };
  TBoxes boxes;
  int failureBoxes = 0;
  bool failureOverShownWindow = true;
  boxes.onBox = [&](const TMsgBoxCall& call) {
    if (!call.Text.startsWith(uFormHome::kLoadHomeFailed)) return;
    ++failureBoxes;
    failureOverShownWindow = failureOverShownWindow && frmMain && frmMain->isVisible() &&
                             frmMain->windowHandle() && frmMain->windowHandle()->isExposed();
  };
  // Signs out of the main window and, as the login window shows, in again.
  const auto signOutAndIn = [&] {
    bool signedIn = false;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
      if (!frmLogin || QApplication::activeModalWidget() != frmLogin.data()) return;
      timer->stop();
      timer->deleteLater();
      frmLogin->cbb_UserAccount->setText(QStringLiteral("teacher01"));
      frmLogin->edt_UserPassword->setText(Password());
      frmLogin->btn_Login->click();
      signedIn = true;
    });
    timer->start(10);
    frmMain->btn_loginout->click();
    EXPECT_TRUE(signedIn);
  };
  const struct {
    const char* road;
    bool signOutFirst;
    bool failing;
  } roads[] = {
      {"first sign-in", false, false},
      {"after a sign-out", true, false},
      {"a load that fails", true, true},
      {"after a failed load", true, false},
  };
  SignIn(QStringLiteral("teacher01"), Password());
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    if (r.signOutFirst) signOutAndIn();
    ASSERT_TRUE(CurLoginInfo.loginFlag) << boxes.Texts().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(frmSite->isVisible());
    standin().SetFault(load, r.failing ? QStringLiteral("envelope") : QString());
    failureBoxes = 0;
    const int before = loads();
    frmSite->btnRuv->click();
    ASSERT_TRUE(WaitFor([&] {
      return loads() > before && !frmLoading && frmMain->windowHandle() && frmMain->windowHandle()->isExposed();
    }));
    // Whatever the showing has still queued runs before the count is read.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(loads() - before, 1);
    EXPECT_EQ(failureBoxes, r.failing ? 1 : 0);
    EXPECT_TRUE(failureOverShownWindow);
    // The home command afterwards loads once more, and once only.
    frmMain->btnHome->click();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(loads() - before, 2);
  }
  standin().SetFault(load, QString());
}

// A box raised during a list load, under a window manager (openbox) with the clicks and keys
// through the X server: the home page's load fails at the start, as "进入备授课" shows the main
// window, and later, when "首页" is pressed in the main window. The box is active, in front of the
// window the teacher pressed in, never owned by the loading box, and the loading box is out of
// its way; Enter answers it.
TEST_F(SignInTest, ABoxOfAFailedLoadIsInFrontOfTheLoadingBoxAndTakesEnter) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (LoadBoxesOnX11)";
  PrepareDesktop();
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());
  SignIn(QStringLiteral("teacher01"), Password());
  ASSERT_TRUE(CurLoginInfo.loginFlag);
  // The portal's own loads have ended and the portal is the window the teacher works in.
  ASSERT_TRUE(WaitFor([&] {
    return journal_.Paths().contains(QStringLiteral("/RuvAPI/Site/GetRegionalPacksInfo")) && !frmLoading &&
           x11wm::ActiveWindow() == frmSite->winId();
  }));
  // One after the other: the first load of the main window, then a later one in it.
  const struct {
    const char* name;
    std::function<QWidget*()> button;
    std::function<QWidget*()> pressedIn;  // the window the box belongs to
  } cases[] = {
      // The main window's first load runs as it reaches the screen: its box is the main window's.
      {"进入备授课 from the portal", [] { return static_cast<QWidget*>(frmSite->btnRuv); },
       [] { return static_cast<QWidget*>(frmMain.data()); }},
      {"首页 in the main window", [] { return static_cast<QWidget*>(frmMain->btnHome); },
       [] { return static_cast<QWidget*>(frmMain.data()); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* pressedIn = c.pressedIn();
    QWidget* button = c.button();
    ASSERT_TRUE(WaitFor([&] { return x11wm::ActiveWindow() == button->window()->winId() && !frmLoading; }));
    ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetFirstAllList"), QStringLiteral("envelope")));
    QString text;
    QWidget* owner = nullptr;
    bool active = false, inFront = false, loadingOut = false, answered = false;
    auto* watch = new QTimer(qApp);
    QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !x11wm::Mapped(box)) return;
      watch->stop();
      watch->deleteLater();
      text = box->text();
      owner = box->parentWidget() ? box->parentWidget()->window() : nullptr;
      active = x11wm::Until([&] { return x11wm::ActiveWindow() == box->winId() && box->isActiveWindow(); }, 2000);
      const QList<QWidget*> all{frmSite.data(), frmMain.data(), box};
      inFront = x11wm::Until([&] { return x11wm::Topmost(all) == box; }, 2000);
      // Hidden, or stacked below the box.
      loadingOut = !frmLoading || !frmLoading->isVisible() ||
                   x11wm::Stacking().indexOf(frmLoading->winId()) < x11wm::Stacking().indexOf(box->winId());
      QPointer<QMessageBox> gone = box;
      input.Key(box, Qt::Key_Return);
      answered = x11wm::Until([&] { return !gone || !gone->isVisible(); }, 2000);
      if (gone && gone->isVisible()) gone->close();
    });
    watch->start(10);
    input.Click(button, button->rect().center());
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); })) << "no box";
    EXPECT_TRUE(text.startsWith(QStringLiteral("获取首页信息失败！"))) << text.toStdString();
    EXPECT_EQ(owner, pressedIn) << (owner ? owner->objectName().toStdString() : "none");
    EXPECT_TRUE(CanOwnWindows(owner));
    EXPECT_TRUE(active);
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(loadingOut);
    EXPECT_TRUE(answered);
    standin().SetFault(QStringLiteral("/RuvAPI/Task/GetFirstAllList"), QString());
    // The load ends and the main window is the teacher's, on screen and active.
    EXPECT_TRUE(WaitFor([&] { return !frmLoading && x11wm::Mapped(frmMain) && frmMain->isActiveWindow(); }));
  }
}

// A window manager maps the main window anew at every showing and sizes it as it maps it: the
// loads are counted there too.
TEST(HomeLoadsOnX11, UnderOpenboxTheHomePageLoadsOncePerSignIn) {
  x11wm::RunUnderWindowManager(QStringLiteral("SignInTest.TheHomePageLoadsOnce*"), QStringLiteral("1 test"));
}

TEST(LoadBoxesOnX11, UnderOpenboxTheBoxOfAFailedLoadIsReadAndAnswered) {
  x11wm::RunUnderWindowManager(QStringLiteral("SignInTest.ABoxOfAFailedLoad*"), QStringLiteral("1 test"));
}

}  // namespace
