// The landed windows as a user sees them: dialogs above their opener, docked pages that cover the
// page area, no cut or overlapping controls, and outside text shown as the characters it holds.
#include <QApplication>
#include <QBarCategoryAxis>
#include <QChartView>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QWindow>

#include "LayoutCheck.h"
#include "ShellFixture.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UForget.h"
#include "UGuideFrm.h"
#include "UUserInfoGuid.h"
#include "UnitAdminForms.h"
#include "UnitAuditPage.h"
#include "UnitPreForms.h"
#include "uFormHome.h"
#include "uMessage.h"
#include "uPostLogin.h"
#include "uShowText.h"
#include "uSite.h"
#include "uUserCenter.h"

namespace shelltest {
namespace {

std::string Lines(const QStringList& lines) {
  return lines.join(QLatin1Char('\n')).toStdString();
}

// What the first modal window of the given kind showed while it was up: its opener and whether it
// was centred on the screen. The window is closed right after.
struct TSeenModal {
  bool seen = false;
  QWindow* transientParent = nullptr;
  bool staysOnTop = false;
  bool centred = false;
  QString title;
};

template <class T>
void WatchModal(TSeenModal& seen) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, &seen] {
    auto* dlg = qobject_cast<T*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    seen.seen = true;
    seen.title = dlg->windowTitle();
    seen.transientParent = dlg->windowHandle() ? dlg->windowHandle()->transientParent() : nullptr;
    seen.staysOnTop = dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    const QRect area = dlg->screen()->availableGeometry();
    seen.centred = (dlg->geometry().center() - area.center()).manhattanLength() <= 2;
    dlg->reject();
  });
  timer->start(5);
}

class WindowLookTest : public ShellWindowsTest {};

TEST_F(WindowLookTest, DialogsOfTheLoginWindowOpenAboveItAndTakeTheInput) {
  TfrmLogin* login = ShowLogin();
  ASSERT_TRUE(login->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  CurLoginInfo.UserName = QStringLiteral("teacher01");

  TSeenModal forget, guide, profile, box;
  WatchModal<TFormForget>(forget);
  ShowForgetPassword(QStringLiteral("teacher01"));
  // The guides follow a successful sign-in call.
  QString error;
  ASSERT_TRUE(ResApi.login(QStringLiteral("teacher01"), EncryptStr(Password()), error));
  WatchModal<TGuideFrm>(guide);
  ShowQuestionGuide();
  WatchModal<TUserInfoFormGuid>(profile);
  ShowUserInfoGuide();
  // A real message box, not the test hook: the box layer must attach it too.
  WatchModal<QMessageBox>(box);
  MsgInfo(QStringLiteral("登录提示"));

  const struct {
    const char* name;
    const TSeenModal& seen;
  } cases[] = {
      {"forgotten password", forget}, {"question guide", guide}, {"profile guide", profile}, {"box", box}};
  for (const auto& c : cases) {
    EXPECT_TRUE(c.seen.seen) << c.name;
    EXPECT_EQ(c.seen.transientParent, login->windowHandle()) << c.name;
    EXPECT_TRUE(c.seen.staysOnTop) << c.name;
    EXPECT_TRUE(c.seen.centred) << c.name;
  }
}

TEST_F(WindowLookTest, ModalWindowsOfTheMainWindowBelongToIt) {
  SignIn();
  TSeenModal centre, messages, about;
  WatchModal<TfrmUserCenter>(centre);
  frmMain->btn_PerInfo->click();
  WatchModal<TfrmMessage>(messages);
  frmMain->btn_optset->click();
  WatchModal<TfrmAbout>(about);
  frmMain->mi_About2->trigger();
  for (const TSeenModal* s : {&centre, &messages, &about}) {
    EXPECT_TRUE(s->seen) << s->title.toStdString();
    EXPECT_EQ(s->transientParent, frmMain->windowHandle()) << s->title.toStdString();
  }
}

TEST_F(WindowLookTest, EveryDockedPageCoversThePageAreaAndHidesTheOneUnderIt) {
  // The pages load their lists when docked; a failure box must not wait for a person.
  TBoxes boxes;
  const struct {
    const char* power;
    const char* button;
    const char* page;
  } cases[] = {
      {"1000", "btnTask", "frmPreTask"},
      {"1000", "btnPacks", "frmPrePacks"},
      {"0010", "btnUserManager", "frmUserManager"},
      {"0100", "btnAudit", "frmPreAuditMain"},
      {"1000", "btnHome", "frmFormHome"},
  };
  for (const auto& c : cases) {
    SetShellUserPower(QLatin1String(c.power));
    frmMain = new TfrmMain({Param()});
    frmMain->show();
    frmMain->resize(1200, 800);
    QApplication::processEvents();
    if (frmMain->btnHome->isVisible()) frmMain->btnHome->click();
    frmMain->findChild<QToolButton*>(QLatin1String(c.button))->click();
    QApplication::processEvents();
    ASSERT_TRUE(frmMain->DockedPage()) << c.button;
    EXPECT_EQ(frmMain->DockedPage()->objectName(), QLatin1String(c.page)) << c.button;
    EXPECT_EQ(Lines(DockFaults(frmMain->pnl_main)), "") << c.button;
    // The area follows the window, the page with it.
    frmMain->resize(900, 640);
    QApplication::processEvents();
    EXPECT_EQ(Lines(DockFaults(frmMain->pnl_main)), "") << c.button;
    delete frmMain.data();
  }
}

TEST_F(WindowLookTest, SignInWindowsShowNothingCutOrOverlapping) {
  TfrmLogin* login = ShowLogin();
  EXPECT_EQ(Lines(LayoutFaults(login)), "");
  CurLoginInfo.UserName = QStringLiteral("teacher01");
  if (!FormForget) FormForget = new TFormForget;
  ASSERT_TRUE(FormForget->CheckQuestion());
  EXPECT_EQ(Lines(LayoutFaults(FormForget)), "");
  // A red hint keeps the boxes and the questions as they were.
  const int answerWidth = FormForget->lbledt_a1->width();
  for (QLineEdit* e : {FormForget->lbledt_a1, FormForget->lbledt_a2, FormForget->lbledt_a3})
    e->setText(QStringLiteral("答案"));
  FormForget->lbledt_newpwd->setText(QStringLiteral("123"));
  FormForget->lbledt_newpwd2->setText(QStringLiteral("123"));
  FormForget->btn_ok->click();
  QApplication::processEvents();
  EXPECT_FALSE(FormForget->sLabel4->text().isEmpty());
  EXPECT_EQ(FormForget->lbledt_a1->width(), answerWidth);
  EXPECT_EQ(Lines(LayoutFaults(FormForget)), "");
  FormForget->hide();

  TGuideFrm guide;
  EXPECT_EQ(Lines(LayoutFaults(&guide)), "");
  QString error;
  ASSERT_TRUE(ResApi.login(QStringLiteral("teacher01"), EncryptStr(Password()), error));
  TUserInfoFormGuid profile;
  EXPECT_EQ(Lines(LayoutFaults(&profile)), "");
}

TEST_F(WindowLookTest, MainWindowPortalAndItsDialogsShowNothingCutOrOverlapping) {
  SignIn();
  frmMain->btnTask->click();
  EXPECT_EQ(Lines(LayoutFaultsAtBothSizes(frmMain)), "");
  EXPECT_EQ(Lines(DockFaults(frmMain->pnl_main)), "");
  frmMain->btnHome->click();
  EXPECT_EQ(Lines(LayoutFaultsAtBothSizes(frmMain)), "");
  EXPECT_EQ(Lines(DockFaults(frmMain->pnl_main)), "");

  TfrmUserCenter centre;
  EXPECT_EQ(Lines(LayoutFaultsAtBothSizes(&centre)), "");
  TfrmMessage messages;
  EXPECT_EQ(Lines(LayoutFaultsAtBothSizes(&messages)), "");

  frmSite = new TfrmSite;
  EXPECT_EQ(Lines(LayoutFaultsAtBothSizes(frmSite)), "");
  delete frmSite.data();
}

TEST_F(WindowLookTest, PortalHalvesFollowTheClientHeightOnEveryResize) {
  SignIn();
  frmSite = new TfrmSite;
  frmSite->show();
  auto* halves = frmSite->findChild<QSplitter*>(QStringLiteral("spl_Halves"));
  ASSERT_TRUE(halves);
  for (const QSize& size : {QSize(1600, 1000), QSize(1024, 768), QSize(1280, 1024)}) {
    frmSite->resize(size);
    QApplication::processEvents();
    EXPECT_EQ(
        halves->sizes().value(0),
        uSite::PortalUpperHeight(frmSite->height(), frmSite->pnl_Banner->height(), halves->handleWidth()))
        << size.height();
  }
  delete frmSite.data();
}

// How a list uses its width: a column narrower than what it shows, columns that end short of the
// list's edge, or columns that run past it behind a sideways scroll bar.
QStringList RoomFaults(QTreeWidget* list) {
  // The columns follow the list's size and rows through posted events: a scroll bar that comes or
  // goes resizes the viewport once more.
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
  QStringList faults = ColumnFaults(list);
  QHeaderView* h = list->header();
  int sum = 0;
  for (int c = 0; c < h->count(); ++c)
    if (!h->isSectionHidden(c)) sum += h->sectionSize(c);
  const int width = list->viewport()->width();
  if (sum != width)
    faults << QStringLiteral("%1: columns %2 wide in a list %3 wide")
                  .arg(list->objectName())
                  .arg(sum)
                  .arg(width);
  if (list->horizontalScrollBar()->maximum() > 0)
    faults << QStringLiteral("%1 scrolls sideways by %2")
                  .arg(list->objectName())
                  .arg(list->horizontalScrollBar()->maximum());
  return faults;
}

// The main window for account, signed on as the sign-in sequence leaves the
// program (user records and dictionaries) and showing the pages of power.
TfrmMain* MainWindowFor(const QString& account, const QString& power, const QString& param,
                        const QString& password) {
  SetShellUserPower(power);
  frmMain = new TfrmMain({param});
  QString error;
  CurUserInfo = TUserInfo();
  EXPECT_TRUE(ResApi.login(account, EncryptStr(password), error)) << error.toStdString();
  CurLoginInfo.UserName = account;
  CurLoginInfo.loginFlag = true;
  CurRuvUser = rUser();
  EXPECT_TRUE(RuvApi.GetRuvUserInfo(CurUserInfo.ID, CurRuvUser, error)) << error.toStdString();
  DownloadSubjectList(SubjectList, true);
  DownloadGradeList(GradeList, true);
  LoadBaseData();
  // Maximised, as the portal shows it, on the smallest screen the program is made for.
  frmMain->show();
  frmMain->resize(1366, 768);
  QApplication::processEvents();
  return frmMain;
}

// In the main window maximised on a 1366 x 768 screen, with the demo's data: the reviewed packages, their
// review history and the course types show every column whole and leave no room unused beside them.
TEST_F(WindowLookTest, ReviewListsAndCourseTypesGiveTheirColumnsTheRoomThereIs) {
  TBoxes boxes;
  MainWindowFor(QStringLiteral("school01"), QStringLiteral("0100"), Param(), Password());
  frmMain->btnAudit->click();
  ASSERT_TRUE(frmPreAuditMain);
  frmPreAuditMain->btnPreAuditPackge->click();
  ASSERT_TRUE(frmPreAuditPackge);
  QApplication::processEvents();
  QTreeWidget* packs = frmPreAuditPackge->lvPacks;
  ASSERT_GT(packs->topLevelItemCount(), 0);
  EXPECT_EQ(Lines(RoomFaults(packs)), "");
  // The history of the package that went furthest.
  const auto click = [&](int row) {
    packs->setCurrentItem(packs->topLevelItem(row));
    emit packs->itemClicked(packs->topLevelItem(row), 1);
    QApplication::processEvents();
    return frmPreAuditPackge->lvAuditList->topLevelItemCount();
  };
  int longest = 0;
  for (int i = 0, most = 0; i < packs->topLevelItemCount(); ++i)
    if (const int n = click(i); n > most) {
      most = n;
      longest = i;
    }
  click(longest);
  ASSERT_GT(frmPreAuditPackge->lvAuditList->topLevelItemCount(), 0);
  EXPECT_EQ(Lines(RoomFaults(frmPreAuditPackge->lvAuditList)), "");
  EXPECT_TRUE(boxes.calls.isEmpty());
  delete frmMain.data();
  delete frmPreAuditMain.data();

  MainWindowFor(QStringLiteral("admin01"), QStringLiteral("0010"), Param(), Password());
  QStringList faults;
  bool seen = false;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [&, timer] {
    auto* dlg = qobject_cast<TfrmCourseType*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible() || dlg->lvCourseType->topLevelItemCount() == 0) return;
    timer->stop();
    timer->deleteLater();
    QApplication::processEvents();
    seen = true;
    faults = RoomFaults(dlg->lvCourseType);
    dlg->reject();
  });
  timer->start(5);
  frmMain->mi_CourseType->trigger();
  EXPECT_TRUE(seen);
  EXPECT_EQ(Lines(faults), "");
  EXPECT_TRUE(boxes.calls.isEmpty());
}

// In the main window on a 1366 x 768 screen, with the demo's packages: both review lists show a
// dozen rows at least above their details; the details keep to their own area, where what does not
// fit scrolls, and dragging the splitter down stops at a size between instead of closing them.
TEST_F(WindowLookTest, ReviewListsShowADozenRowsAboveDetailsThatScroll) {
  TBoxes boxes;
  MainWindowFor(QStringLiteral("school01"), QStringLiteral("0100"), Param(), Password());
  frmMain->btnAudit->click();
  ASSERT_TRUE(frmPreAuditMain);
  frmPreAuditMain->btnPreAuditPackge->click();
  ASSERT_TRUE(frmPreAuditPackge);
  frmPreAuditMain->btnPreAudit->click();
  ASSERT_TRUE(frmPreAudit);
  const struct {
    const char* name;
    QPushButton* button;
    TAuditListPage* page;
  } cases[] = {{"待审备课包", frmPreAuditMain->btnPreAudit, frmPreAudit},
               {"已审备课包", frmPreAuditMain->btnPreAuditPackge, frmPreAuditPackge}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.button->click();
    QApplication::processEvents();
    TAuditListPage* page = c.page;
    ASSERT_TRUE(page->isVisible());
    QTreeWidget* packs = page->lvPacks;
    ASSERT_GT(packs->topLevelItemCount(), 0);
    const int row = packs->visualItemRect(packs->topLevelItem(0)).height();
    ASSERT_GT(row, 0);
    EXPECT_GE(packs->viewport()->height() / row, 12) << packs->viewport()->height() << " / " << row;
    QTabWidget* details = page->pcPacksInfo;
    const int detailsTop = details->mapTo(page, QPoint(0, 0)).y();
    EXPECT_GE(detailsTop, packs->mapTo(page, QPoint(0, packs->height())).y());
    EXPECT_LE(detailsTop + details->height(), page->height());
    // Dragged down as far as the mouse goes, the details stop at their least size, still there.
    QSplitterHandle* handle = page->splitDetail->handle(1);
    const QPoint grip = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(0, 2000));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(0, 2000));
    QApplication::processEvents();
    const int least = details->height();
    EXPECT_GT(least, details->tabBar()->height()) << "the details closed";
    EXPECT_LT(least, 200);
    EXPECT_TRUE(details->tabBar()->isVisible());
    // What the details no longer show whole scrolls in their area.
    auto* area = page->tabAudit->findChild<QScrollArea*>();
    ASSERT_TRUE(area);
    EXPECT_GT(area->height(), 0);
    EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
    // Dragged up as far as it goes, the list keeps its rows in sight.
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip - QPoint(0, 2000));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip - QPoint(0, 2000));
    QApplication::processEvents();
    EXPECT_GT(packs->viewport()->height(), row);
  }
  EXPECT_TRUE(boxes.calls.isEmpty());
}

TEST_F(WindowLookTest, MarkupInANameOrATitleShowsAsText) {
  const QString markup =
      QStringLiteral("<img src=file:///tmp/qov-look.png><b><font color=red>系统管理员</font></b>");
  const QString title = QStringLiteral("<b>李\"小\"明<初</b>");
  SignIn();
  // The teacher saves the name through the profile and a package title through the task editor.
  TUserInfo u = CurUserInfo;
  u.RealName = markup;
  ASSERT_EQ(ResApi.UpdateUserInfo(u), QStringLiteral("成功"));
  rTask t;
  t.PreparingName = title;
  t.ResourceKind = 1;
  QString error;
  const qint64 task = RuvApi.CreateTaskPackage(t, error);
  ASSERT_GT(task, 0) << error.toStdString();

  QString reason;
  ASSERT_TRUE(ResApi.QueryUserInfo(CurUserInfo.ID, CurUserInfo, reason)) << reason.toStdString();
  ASSERT_EQ(CurUserInfo.RealName, markup);
  frmMain->hide();
  frmMain->show();
  frmMain->resize(1600, 1000);
  frmMain->btnHome->click();
  ASSERT_TRUE(frmFormHome);
  frmFormHome->RefreshHomePage();
  ASSERT_TRUE(WaitFor([] {
    for (TfrmHomeCard* card : frmFormHome->findChildren<TfrmHomeCard*>())
      if (PlainToolTip(card->lbl_FileName) == QStringLiteral("<b>李\"小\"明<初</b>")) return true;
    return false;
  }));
  TfrmUserCenter centre;
  QList<QLabel*> shown{frmMain->lbl_uname, centre.lbl_RealName};
  for (TfrmHomeCard* card : frmFormHome->findChildren<TfrmHomeCard*>())
    if (PlainToolTip(card->lbl_FileName) == title) shown << card->lbl_FileName;
  ASSERT_EQ(shown.size(), 3);
  for (QLabel* l : shown) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->objectName().toStdString();
    EXPECT_TRUE(l->text() == markup || title.startsWith(l->text().remove(QStringLiteral("..."))))
        << l->text().toStdString();
  }
  EXPECT_EQ(shown.last()->toolTip().contains(QStringLiteral("<b>")), false);

  // On the portal of the teacher's school the chart names the teachers: the axis labels (which
  // take HTML) carry a name with angle brackets escaped, broken where WrapTextLines breaks it, and
  // the axis keeps the ten places of a school.
  frmSite = new TfrmSite;
  frmSite->show();
  auto* chart = frmSite->findChild<QChartView*>(QStringLiteral("chart_Regional"));
  ASSERT_TRUE(chart);
  auto* axis = qobject_cast<QBarCategoryAxis*>(chart->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_TRUE(axis);
  ASSERT_TRUE(WaitFor([&] { return axis->count() > 0; }));
  EXPECT_EQ(axis->count(), 10);
  for (QString label : axis->categories()) {
    label.remove(QStringLiteral("<br>"));
    EXPECT_FALSE(label.contains(QLatin1Char('<')) || label.contains(QLatin1Char('>'))) << label.toStdString();
  }
  EXPECT_TRUE(axis->categories().contains(QStringLiteral("李&quot;小&quot;明&lt;初<br>二&gt;")))
      << axis->categories().join(QLatin1Char('|')).toStdString();
  delete frmSite.data();

  t.ID = task;
  RuvApi.DeleteTaskContent(t, error);
}

}  // namespace
}  // namespace shelltest
