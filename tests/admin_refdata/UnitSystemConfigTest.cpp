// The system settings window over the stand-in's parameters, and the About box.
#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>

#include "RefDataFixture.h"
#include "TestEnv.h"
#include "UnitAbout.h"
#include "UnitSystemConfig.h"
#include "X11WindowManager.h"
#include "iniconfig.h"

namespace {

using namespace systemconfig_text;
using refdata_test::RefDataTest;

// The tests compare two copies of the settings: Local reads the list the program holds, and Server
// asks the service again.
class SystemConfigTest : public RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
    // loaded list.
    ASSERT_TRUE(LoadSystemParamList());
  }
  static QString Local(const QString& param) { return SystemParamValue(param); }
  QString Server(const QString& param) {
    lSystemParam list;
    QString error;
    EXPECT_TRUE(RuvApi.GetSystemParamList(list, error));
    for (const rSystemParam& p : list)
      if (p.Param == param) return p.Value;
    return QStringLiteral("<none>");
  }
};

TEST_F(SystemConfigTest, ASwitchIsOnExactlyForOne) {
  struct Case {
    QString value;
    bool on;
  };
  // The text must be exactly "1": " 1" counts as off, so the value is not trimmed first.
  for (const Case& c : {Case{"1", true}, Case{"0", false}, Case{"x", false}, Case{" 1", false}}) {
    SCOPED_TRACE(c.value.toStdString());
    // The list is replaced before the window is built, since the window is expected to show these
    // values. Most of the 14 switches have no entry here, and the window must still come up.
    SystemParamList = {{QStringLiteral("Download_Grade"), c.value, {}},
                       {kRefreshParam, QStringLiteral("45"), {}},
                       {QStringLiteral("Unknown_Switch"), QStringLiteral("1"), {}}};
    TfrmSystemConfig w;
    EXPECT_EQ(w.Switch(QStringLiteral("Download_Grade"))->isChecked(), c.on);
    EXPECT_EQ(w.seRefreshTime->value(), 45);
  }
  EXPECT_EQ(TfrmSystemConfig::SwitchParams().size(), 14);
}

TEST_F(SystemConfigTest, SwitchingToTheSameStateSendsNothing) {
  TfrmSystemConfig w;
  TOnOffSwitch* sw = w.Switch(QStringLiteral("Packs_Grade"));
  ASSERT_TRUE(sw->isChecked());
  // A request would fail and refuse the move.
  standin().SetFault(QStringLiteral("/RuvAPI/Template/UpdateSystemParam"), QStringLiteral("envelope"));
  sw->setChecked(false);  // out of step with its entry, as after another window's change
  // The click turns the slider back on, which is what the entry already says. An empty box list
  // then shows that neither this click nor the setChecked before it sent a request.
  sw->click();
  EXPECT_TRUE(sw->isChecked());
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
}

TEST_F(SystemConfigTest, ApplySendsTheMinutesAndSaysSoEvenWhenUnchanged) {
  TfrmSystemConfig w;
  w.seRefreshTime->setValue(30);
  // If 30 is already stored, 31 is applied first, so that the Apply under test is a real change
  // and has a request to look at. The box from that first round is dropped.
  if (Local(kRefreshParam) == QLatin1String("30")) {
    w.seRefreshTime->setValue(31);
    w.btnApply->click();
    boxes.clear();
    w.seRefreshTime->setValue(30);
  }
  w.btnApply->click();
  EXPECT_EQ(Texts(), QStringList{kApplied});
  const QJsonObject sent = Sent(QStringLiteral("Template/UpdateSystemParam"));
  // Without this flag the loop would pass silently if the request did not carry the refresh
  // parameter at all.
  bool found = false;
  for (const QJsonValue& p : sent.value("ParamList").toArray()) {
    if (p.toObject().value("Param").toString() != kRefreshParam) continue;
    found = true;
    EXPECT_EQ(p.toObject().value("Value").toString(), QStringLiteral("30"));
  }
  EXPECT_TRUE(found);
  EXPECT_EQ(Server(kRefreshParam), QStringLiteral("30"));

  // The minutes are still 30, so this Apply has nothing new to send. The armed fault would show up
  // a request, and the user still gets the one confirmation.
  standin().SetFault(QStringLiteral("/RuvAPI/Template/UpdateSystemParam"), QStringLiteral("envelope"));
  boxes.clear();
  w.btnApply->click();
  EXPECT_EQ(Texts(), QStringList{kApplied});
}

TEST_F(SystemConfigTest, AMissingEntryIsRefused) {
  // The entry goes before the window is built, so the click finds nothing to update.
  SystemParamList.erase(
      std::remove_if(SystemParamList.begin(), SystemParamList.end(),
                     [](const rSystemParam& p) { return p.Param == QLatin1String("Packs_Subject"); }),
      SystemParamList.end());
  TfrmSystemConfig w;
  TOnOffSwitch* sw = w.Switch(QStringLiteral("Packs_Subject"));
  // The test compares with the state before the click, and so does not fix how a switch without an
  // entry is first shown.
  const bool before = sw->isChecked();
  sw->click();
  EXPECT_EQ(sw->isChecked(), before);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Error);
  EXPECT_EQ(boxes[0].Text, kNoParam);
}

TEST_F(SystemConfigTest, AFailedUpdateLeavesTheSliderAndTheProgramsValue) {
  TfrmSystemConfig w;
  TOnOffSwitch* sw = w.Switch(QStringLiteral("Download_Subject"));
  // The switch has to start off, so that the click asks for "1" and a refused update can be told
  // from a successful one.
  ASSERT_FALSE(sw->isChecked());
  standin().SetFault(QStringLiteral("/RuvAPI/Template/UpdateSystemParam"), QStringLiteral("envelope"));
  sw->click();
  EXPECT_FALSE(sw->isChecked());
  EXPECT_FALSE(SystemParamEnabled(QStringLiteral("Download_Subject")));
  ASSERT_EQ(boxes.size(), 1);
  // Only the start is compared, which leaves room for a reason after the fixed text.
  EXPECT_TRUE(boxes[0].Text.startsWith(kUpdateFailed)) << boxes[0].Text.toStdString();

  // Once the server answers again the same click goes through.
  standin().ClearFaults();
  boxes.clear();
  sw->click();
  EXPECT_TRUE(sw->isChecked());
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_TRUE(SystemParamEnabled(QStringLiteral("Download_Subject")));
  EXPECT_EQ(Server(QStringLiteral("Download_Subject")), QStringLiteral("1"));
}

TEST_F(SystemConfigTest, TheStandinTakesOnlyASystemAdministratorsKnownValues) {
  QString error;
  struct Case {
    const char* param;
    const char* value;
  };
  for (const Case& c :
       {Case{"Download_Grade", "2"}, Case{"Download_Grade", ""}, Case{"Site_RefreshTime", "1441"},
        Case{"Site_RefreshTime", "-1"}, Case{"Site_RefreshTime", "1e3"}, Case{"No_Such_Param", "1"}}) {
    SCOPED_TRACE(std::string(c.param) + "=" + c.value);
    lSystemParam list = SystemParamList;
    // The bad entry is added to a copy of the full list, so one wrong value must refuse the whole
    // request. 1441 is one past the limit, and "1e3" is refused although it would read as 1000,
    // which is in range.
    list.append({QLatin1String(c.param), QLatin1String(c.value), {}});
    EXPECT_FALSE(RuvApi.UpdateSystemParam(list, error));
    EXPECT_FALSE(error.isEmpty());
  }
  EXPECT_EQ(Server(QStringLiteral("No_Such_Param")), QStringLiteral("<none>"));
  // 1440 is the highest value taken, so the limit is inclusive.
  lSystemParam edge = SystemParamList;
  edge.append({kRefreshParam, QStringLiteral("1440"), {}});
  EXPECT_TRUE(RuvApi.UpdateSystemParam(edge, error)) << error.toStdString();

  // This comes last because the cases above need the administrator's sign-in. The same list is now
  // refused for the account alone.
  SignIn("school01");
  EXPECT_FALSE(RuvApi.UpdateSystemParam(SystemParamList, error));
  EXPECT_EQ(error, QStringLiteral("没有系统管理员权限，无法执行此操作。"));
}

// A single border with the system menu only, as the main window's menu opens them: modally. The
// window keeps its size, and a window manager offers its close box and neither minimise, maximise
// nor a resize.
TEST_F(SystemConfigTest, TheSettingsWindowAndTheAboutBoxOfferOnlyTheirCloseBox) {
  const struct {
    const char* caption;
    std::function<QDialog*()> make;
  } cases[] = {
      {"系统设置", [] { return new TfrmSystemConfig; }},
      {"关于", [] { return new TfrmAbout; }},
  };
  // Without a window manager the title, flags and fixed size are still checked; only the offered
  // actions are skipped.
  const bool managed = x11wm::UnderWindowManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QDialog> d(c.make());
    Qt::WindowFlags flags;
    bool fixed = false, ran = false;
    QStringList offered;
    QTimer poll;
    // exec() blocks, so the timer looks at the dialog from inside its modal loop and keeps the
    // findings in locals for the checks after it. Setting ran first stops a later tick from
    // repeating the work, should one arrive during the wait below.
    QObject::connect(&poll, &QTimer::timeout, d.get(), [&] {
      if (ran || QApplication::activeModalWidget() != d.get() || !d->isVisible()) return;
      ran = true;
      flags = d->windowHandle()->flags();
      fixed = d->minimumSize() == d->maximumSize();
      // What the window manager offers, once it has taken the window on.
      if (managed)
        x11wm::Until([&] {
          // The assignment inside the condition is meant: it keeps the last answer, and the wait
          // ends once that is not empty.
          return !(offered = x11wm::AtomNames(d->winId(), "_NET_WM_ALLOWED_ACTIONS")).isEmpty();
        });
      // Ends exec(); without it the test would stay in the modal loop.
      d->reject();
    });
    poll.start(20);
    d->exec();
    // If the timer never caught the dialog, the locals still hold their defaults and the checks
    // below would mean nothing.
    ASSERT_TRUE(ran);
    EXPECT_EQ(d->windowTitle(), QString::fromUtf8(c.caption));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(fixed);
    if (managed) {
      EXPECT_TRUE(offered.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << offered.join(' ').toStdString();
      for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(offered.contains(QLatin1String(action))) << action;
    }
  }
}

// The case above on a private X server with openbox.
TEST(SystemConfigOnX11, TheSettingsWindowAndTheAboutBoxUnderAWindowManager) {
  // The pattern names the test above by its text, so renaming that test means changing it here.
  // This suite has another name, so the pattern does not match this test itself.
  x11wm::RunUnderWindowManager(QStringLiteral("SystemConfigTest.TheSettingsWindowAndTheAboutBox*"),
                               QStringLiteral("1 test"));
}

TEST(AboutTest, ShowsTheTitleAsPlainTextAndTheBuildTime) {
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/about/");
  QDir().mkpath(folder);
  TIniOptions* before = IniOptions;
  {
    TIniOptions options(folder);
    // Markup in the title shows whether the label would render it: the tags must come back as
    // text, under PlainText.
    options.iAppTitle = QStringLiteral("<b>在线课堂</b>");
    // The global points at a local object from here on. The checks below are all EXPECT, which do
    // not return early; an ASSERT could skip the restore and leave the pointer dangling.
    IniOptions = &options;
    TfrmAbout about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于"));
    about.show();
    EXPECT_EQ(about.lbl_Product->text(), QStringLiteral("<b>在线课堂</b>"));
    EXPECT_EQ(about.lbl_Product->textFormat(), Qt::PlainText);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                    .match(about.lbl_PEtime->text())
                    .hasMatch())
        << about.lbl_PEtime->text().toStdString();
    EXPECT_FALSE(about.lblRights->text().isEmpty());
    // Restored while options is still alive, before the block destroys the window and then the
    // options.
    IniOptions = before;
  }
}

}  // namespace
