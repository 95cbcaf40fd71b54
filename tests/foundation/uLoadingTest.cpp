/*
 * Takes the loading box through its life: closed when there is none, shown three times, closed
 * twice. The shared pointer frmLoading tells whether a box exists, so each show must reuse the
 * first one.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "uLoading.h"

namespace {

TEST(LoadingBox, ShowChangeAndClose) {
  CloseLoading();  // without a box: nothing happens
  EXPECT_TRUE(frmLoading.isNull());

  // Empty and blank texts both fall back to the standard hint.
  const struct {
    QString text;
    QString shown;
  } cases[] = {{QString(), QStringLiteral("正在加载数据，请稍候...")},
               {QStringLiteral("   "), QStringLiteral("正在加载数据，请稍候...")},
               {QStringLiteral("正在获取任务列表..."), QStringLiteral("正在获取任务列表...")}};
  TfrmLoading* first = nullptr;
  for (const auto& c : cases) {
    ShowLoading(c.text);
    ASSERT_FALSE(frmLoading.isNull());
    if (!first) first = frmLoading;
    EXPECT_EQ(frmLoading.data(), first);  // one box, only its text changes
    EXPECT_TRUE(frmLoading->isVisible());
    EXPECT_EQ(frmLoading->findChild<QLabel*>("lbl_Hint")->text(), c.shown);
    EXPECT_TRUE(frmLoading->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frmLoading->windowFlags() & Qt::FramelessWindowHint);
  }
  QPointer<TfrmLoading> box = frmLoading;
  CloseLoading();
  EXPECT_TRUE(frmLoading.isNull());
  // No event loop runs here, so the deferred delete is delivered by hand before the box is
  // checked.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(box.isNull());  // it freed itself
  CloseLoading();
}

}  // namespace
