// The launcher's two windows on the offscreen platform: the start window's size, places and dots,
// and the update dialog that only its own work may close.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "TestEnv.h"
#include "uFormInfo.h"
#include "uMorvaneUpdateFrm.h"

namespace {

using namespace vardel;

const QString kFolder = qovtest::BinDir() + QStringLiteral("/");

TEST(LauncherWindows, TheStartWindowPlacesItsLabelsOnceAndCyclesTheDots) {
  TFormInfo form(kFolder, QStringLiteral("在线Orvanta"));
  form.show();
  EXPECT_EQ(form.size(), QSize(491, 300));
  EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);
  ASSERT_FALSE(form.imgInfo->pixmap().isNull());  // the build draws Images/InfoBackImg.png
  const QFontMetrics fm(form.lbl_Info->font());
  const int caption = fm.horizontalAdvance(QStringLiteral("    提示    "));
  // Six dots are the widest frame of the cycle, so the width reserved here also fits the two- and
  // four-dot frames.
  const int dots = fm.horizontalAdvance(QStringLiteral("    \u00b7\u00b7\u00b7\u00b7\u00b7\u00b7    "));
  // Caption and dots are centred as one unit with integer division: widths of 60 and 80 would give
  // (491 - 140) / 2 = 175.
  EXPECT_EQ(form.lbl_Info->pos(), QPoint((491 - (caption + dots)) / 2, 100));
  EXPECT_EQ(form.lbl_loading->y(), 100);
  EXPECT_EQ(form.lbl_loading->x(),
            form.lbl_Info->x() + caption + fm.horizontalAdvance(QStringLiteral("     ")));
  // A later stage text keeps the place; markup stays text.
  const QPoint placed = form.lbl_Info->pos();
  // This text differs in width from the caption, so placing the labels again on the second show
  // would move lbl_Info.
  form.lbl_Info->setText(QStringLiteral("<b>正在检测升级文件</b>"));
  form.hide();
  form.show();
  EXPECT_EQ(form.lbl_Info->pos(), placed);
  EXPECT_EQ(form.lbl_Info->textFormat(), Qt::PlainText);

  EXPECT_EQ(form.tmr1->interval(), 500);
  // Shortened only after the 500 ms check, so four ticks take about 20 ms instead of two seconds.
  form.tmr1->setInterval(5);
  QSignalSpy ticks(form.tmr1, &QTimer::timeout);
  QStringList seen;
  for (int i = 0; i < 4; ++i) {
    // wait() returns after the timeout emission has finished, so slots connected directly to the
    // timer have already run when the text is read.
    ASSERT_TRUE(ticks.wait());
    seen << form.lbl_loading->text();
  }
  // The fourth tick is needed to show the wrap from six dots back to two.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("    \u00b7\u00b7    "),
                               QStringLiteral("    \u00b7\u00b7\u00b7\u00b7    "),
                               QStringLiteral("    \u00b7\u00b7\u00b7\u00b7\u00b7\u00b7    "),
                               QStringLiteral("    \u00b7\u00b7    ")}));
}

TEST(LauncherWindows, TheUpdateDialogClosesOnlyWhenItsWorkIsDone) {
  TMorvaneUpdateFrm dialog(kFolder, QStringLiteral("在线Orvanta"));
  dialog.show();
  EXPECT_EQ(dialog.size(), QSize(376, 176));
  EXPECT_EQ(dialog.LogoImage->size(), QSize(376, 110));
  EXPECT_FALSE(dialog.LogoImage->pixmap().isNull());
  EXPECT_EQ(dialog.MessageLab->height(), 30);
  EXPECT_EQ(dialog.WaitTimer->interval(), 2000);
  EXPECT_FALSE(dialog.WaitTimer->isActive());
  // QProgressBar ignores out-of-range values rather than clamping them, so SetFileProgress has to
  // bring 150 down to 100 itself.
  dialog.SetFileProgress(150);
  EXPECT_EQ(dialog.FileProgressBar->value(), 100);
  dialog.SetMessage(QStringLiteral("<img src=x>"));
  EXPECT_EQ(dialog.MessageLab->textFormat(), Qt::PlainText);

  // close() returns false when the close event is ignored. Escape is tried separately because
  // QDialog routes that key through reject().
  EXPECT_FALSE(dialog.close());
  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible());
  dialog.FCanCloseSelf = true;
  EXPECT_TRUE(dialog.close());
}

}  // namespace
