// The small dialogs of review and administration keep one size and a single border: run modally as
// their openers run them, a window manager offers their close box and neither minimise, maximise
// nor a resize. A decision dialog whose push panel shows grows to hold it and still keeps one size.
#include <QApplication>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "AdminFixture.h"
#include "UnitAdminForms.h"
#include "X11WindowManager.h"
#include "uDesktop.h"

namespace {

using namespace admintest;

class DialogBordersTest : public ReviewTest {};

TEST_F(DialogBordersTest, SmallDialogsOfferOnlyTheirCloseBox) {
  // The window handling every program of the suite installs at its start.
  PrepareDesktop();
  As(QStringLiteral("school01"));
  const struct {
    const char* caption;
    std::function<QDialog*()> make;
    // What a user does in it before the window manager is asked (a panel that shows).
    std::function<void(QDialog*)> act;
  } cases[] = {
      {"备课包审核", [] { return new TfrmPreAuditInfo; }, nullptr},
      {"备课包审核 推送上级审核", [] { return new TfrmPreAuditInfo; },
       [](QDialog* d) {
         auto* info = static_cast<TfrmPreAuditInfo*>(d);
         info->rdoPass->click();
         info->chkPush->click();
       }},
      {"审核意见", [] { return new TfrmPreAuditPackgeInfo; }, nullptr},
      {"用户角色分配", [] { return new TfrmUserRole; }, nullptr},
      {"编目编辑", [] { return new TfrmCatalogEdit; }, nullptr},
      {"教材编辑", [] { return new TfrmBooksEdit; }, nullptr},
      {"课程类型", [] { return new TfrmCourseTypeEdit; }, nullptr},
  };
  const bool managed = x11wm::UnderWindowManager();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    std::unique_ptr<QDialog> d(c.make());
    Qt::WindowFlags flags;
    bool fixed = false, ran = false, grew = true;
    QStringList offered;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, d.get(), [&] {
      if (ran || QApplication::activeModalWidget() != d.get() || !d->isVisible()) return;
      ran = true;
      if (c.act) {
        const QSize before = d->size();
        c.act(d.get());
        QCoreApplication::sendPostedEvents();
        QApplication::processEvents();
        grew = d->height() > before.height();
      }
      flags = d->windowHandle()->flags();
      fixed = d->minimumSize() == d->maximumSize() && d->size() == d->minimumSize();
      if (managed)
        x11wm::Until(
            [&] { return !(offered = x11wm::AtomNames(d->winId(), "_NET_WM_ALLOWED_ACTIONS")).isEmpty(); });
      d->reject();
    });
    poll.start(20);
    d->exec();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(fixed);
    EXPECT_TRUE(grew);
    if (managed) {
      EXPECT_TRUE(offered.contains(QStringLiteral("_NET_WM_ACTION_CLOSE")))
          << offered.join(' ').toStdString();
      for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                 "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_RESIZE"})
        EXPECT_FALSE(offered.contains(QLatin1String(action))) << action;
    }
  }
}

// The case above on a private X server with openbox.
TEST(DialogBordersOnX11, SmallDialogsUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("DialogBordersTest.*"), QStringLiteral("1 test"));
}

}  // namespace
