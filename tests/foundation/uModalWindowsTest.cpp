// The message-box layer's boxes under a window manager (openbox, which puts a minimise and a
// maximise box on every dialog), shown the way the program shows them: each offers its close box
// alone, and takes the keys pressed through the X server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QTimer>
#include <functional>

#include "UnitFunctionsUi.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "uDesktop.h"
#include "uMsgBoxOwner.h"

namespace {

using x11wm::UnderWindowManager;
using x11wm::Until;

std::string Lines(const QStringList& l) {
  return l.join(QLatin1Char('\n')).toStdString();
}

// Motif's bits of _MOTIF_WM_HINTS: the flag that makes the functions field count, the minimise and
// maximise functions, and the minimise and maximise boxes among the decorations.
constexpr quint32 kMotifFunctionsFlag = 0x1, kMotifMinimizeFunction = 0x8, kMotifMaximizeFunction = 0x10,
                  kMotifMinimizeBox = 0x20, kMotifMaximizeBox = 0x40;

TEST(BoxesUnderAWindowManager, OfferOnlyTheirCloseBoxAndTakeTheKeys) {
  if (!UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (BoxesOnX11)";
  PrepareDesktop();
  QMainWindow main;
  main.setWindowTitle(QStringLiteral("主窗口"));
  main.resize(900, 600);
  main.show();
  ASSERT_TRUE(Until([&] { return main.isActiveWindow(); }));
  TX11Input input;
  ASSERT_TRUE(input.ThroughServer());

  QString value = QStringLiteral("新收藏夹");
  // Each case shows its box and returns its answer (false for a box that only informs).
  const struct {
    const char* name;
    std::function<bool()> ask;
  } cases[] = {
      {"MsgInfo",
       [] {
         MsgInfo(QStringLiteral("教案保存成功！"));
         return false;
       }},
      {"MsgWarning",
       [] {
         MsgWarning(QStringLiteral("请先选择要删除的任务！"));
         return false;
       }},
      {"MsgError",
       [] {
         MsgError(QStringLiteral("获取任务内容失败！\r\r错误信息：超时"));
         return false;
       }},
      {"MsgBoxError with its owner",
       [&] {
         MsgBoxError(QStringLiteral("打开失败"), kMsgCaption, &main);
         return false;
       }},
      {"MsgOkCancel", [] { return MsgOkCancel(QStringLiteral("确定删除任务？")); }},
      {"MsgYesNoCancel", [] { return MsgYesNoCancel(QStringLiteral("是否保存对教案的修改？")); }},
      {"InputTextDialog",
       [&] {
         return InputTextDialog(QStringLiteral("新建收藏夹"), QStringLiteral("* 收藏夹名称："), QChar(), 50,
                                value);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QStringList offered, kinds;
    QList<quint32> motif;
    bool escaped = false;
    // Once the window manager has taken the box on and handed it the focus, Escape goes through the
    // X server: only a box that takes the keys ends.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isActiveWindow()) return;
      offered = x11wm::AtomNames(modal->winId(), "_NET_WM_ALLOWED_ACTIONS");
      if (offered.isEmpty()) return;
      watch.stop();
      kinds = x11wm::AtomNames(modal->winId(), "_NET_WM_WINDOW_TYPE");
      motif = x11wm::Values(modal->winId(), "_MOTIF_WM_HINTS");
      input.Key(modal, Qt::Key_Escape);
      escaped = true;
    });
    watch.start(10);
    // A bound on a hang only: a box that never takes the key is closed here.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    bound.start(60000);
    EXPECT_FALSE(c.ask());
    EXPECT_TRUE(escaped);
    ASSERT_FALSE(offered.isEmpty());
    EXPECT_TRUE(offered.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) << Lines(offered);
    for (const char* action :
         {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
      EXPECT_FALSE(offered.contains(QLatin1String(action))) << action << "\n" << Lines(offered);
    // What the box asks of any window manager that reads Motif's hints.
    ASSERT_GE(motif.size(), 3);
    EXPECT_TRUE(motif[0] & kMotifFunctionsFlag);
    EXPECT_FALSE(motif[1] & (kMotifMinimizeFunction | kMotifMaximizeFunction)) << motif[1];
    EXPECT_FALSE(motif[2] & (kMotifMinimizeBox | kMotifMaximizeBox)) << motif[2];
    EXPECT_EQ(kinds.value(0).toStdString(), "_NET_WM_WINDOW_TYPE_TOOLBAR") << Lines(kinds);
  }
  EXPECT_EQ(value.toStdString(), "新收藏夹");
}

TEST(BoxesOnX11, UnderOpenboxOfferOnlyTheirCloseBox) {
  x11wm::RunUnderWindowManager(QStringLiteral("BoxesUnderAWindowManager.*"), QStringLiteral("1 test"));
}

}  // namespace
