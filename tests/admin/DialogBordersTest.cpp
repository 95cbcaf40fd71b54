// The small dialogs of review and administration keep one size and a single border: run modally as
// their openers run them, a window manager offers their close box and neither minimise, maximise
// nor a resize. A decision dialog whose push panel shows grows to hold it and still keeps one size.
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

#include "AdminFixture.h"
#include "UnitAdminForms.h"
#include "UnitFunctionsUi.h"
#include "X11Input.h"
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

// The reference-data dialogs keep Enter in a field for the field's own meaning; a button a user
// reached with Tab takes Enter as it takes Space: Enter on "取消" cancels, and asks nothing.
TEST_F(DialogBordersTest, EnterPressesTheButtonThatHasTheKeyboard) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "keys through the X server (DialogBordersOnX11)";
  PrepareDesktop();
  const struct {
    const char* caption;
    std::function<QDialog*()> make;
  } cases[] = {
      {"编目编辑", [] { return new TfrmCatalogEdit; }},
      {"教材编辑", [] { return new TfrmBooksEdit; }},
      {"课程类型", [] { return new TfrmCourseTypeEdit; }},
  };
  QStringList boxes;
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    boxes << call.Text;
    return DefaultMsgBoxAnswer(call);
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    boxes.clear();
    std::unique_ptr<QDialog> d(c.make());
    auto* cancel = d->findChild<QPushButton*>(QStringLiteral("btnCancel"));
    ASSERT_NE(cancel, nullptr);
    TX11Input input;
    bool reached = false, ran = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, d.get(), [&] {
      if (ran || QApplication::activeModalWidget() != d.get() || !input.HasKeyboard(d.get())) return;
      ran = true;
      // Tab until "取消" has the keyboard (a bound on the fields before it only).
      for (int i = 0; i < 12 && QApplication::focusWidget() != cancel; ++i) {
        QWidget* from = QApplication::focusWidget();
        input.Key(d.get(), Qt::Key_Tab);
        x11wm::Until([&] { return QApplication::focusWidget() != from; }, 5000);
      }
      reached = QApplication::focusWidget() == cancel;
      if (reached) input.Key(d.get(), Qt::Key_Return);
      // A bound on a dialog that took no Enter.
      QTimer::singleShot(5000, d.get(), [&] {
        if (d->isVisible()) d->done(-1);
      });
    });
    poll.start(20);
    const int result = d->exec();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(reached);
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(' ').toStdString();
  }
  SetMsgBoxHook({});
}

// The course type's date pickers are chosen by their calendar: Alt+Down and F4 open it from the
// picker that has the keyboard, a typed digit changes nothing, and Enter there presses "确定".
TEST_F(DialogBordersTest, TheCourseTypesDatePickersOpenTheirCalendarAndPassEnterOn) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "keys through the X server (DialogBordersOnX11)";
  PrepareDesktop();
  const struct {
    const char* keys;
    bool end;  // the second picker
    bool alt;
  } cases[] = {{"start, F4", false, false},
               {"start, Alt+Down", false, true},
               {"end, F4", true, false},
               {"end, Alt+Down", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    TfrmCourseTypeEdit d;
    d.edt_LessonType->setText(QStringLiteral("拓展课"));
    d.cbbType->setCurrentIndex(0);
    d.cbbScope->setCurrentIndex(0);
    QDateEdit* picker = c.end ? d.dtpEnd : d.dtpStart;
    (c.end ? d.chkEnd : d.chkStart)->setChecked(true);
    const QDate date = picker->date();
    TX11Input input;
    bool ran = false, opened = false, stayed = false, kept = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &d, [&] {
      if (ran || QApplication::activeModalWidget() != &d || !input.HasKeyboard(&d)) return;
      ran = true;
      EXPECT_TRUE(ClickInto(input, picker, QPoint(6, picker->height() / 2)))
          << "the click did not reach the date";
      if (c.alt)
        input.Chord(&d, Qt::Key_Alt, Qt::Key_Down);
      else
        input.Key(&d, Qt::Key_F4);
      // The calendar's own window, shown apart from the dialog.
      const auto calendar = [&d] {
        for (QCalendarWidget* c : d.findChildren<QCalendarWidget*>())
          if (c->isVisible() && c->window() != &d) return c->window();
        return static_cast<QWidget*>(nullptr);
      };
      opened = x11wm::Until([&] { return calendar() != nullptr; }, 5000);
      // Enter in the calendar takes the date it shows, the picker's own, and closes it.
      if (QWidget* popup = calendar()) {
        input.Key(popup, Qt::Key_Return);
        x11wm::Until([&] { return !calendar(); }, 5000);
        if (calendar()) calendar()->close();
      }
      stayed = d.isVisible();
      x11wm::Until([&] { return QApplication::focusWidget() == picker; }, 5000);
      input.Type(&d, QStringLiteral("1"));
      input.Key(&d, Qt::Key_Return);
      kept = x11wm::Until([&] { return !d.isVisible(); }, 5000);
      if (d.isVisible()) d.done(-1);
    });
    poll.start(20);
    QStringList boxes;
    SetMsgBoxHook([&](const TMsgBoxCall& call) {
      boxes << call.Text;
      return DefaultMsgBoxAnswer(call);
    });
    const int result = d.exec();
    SetMsgBoxHook({});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(' ').toStdString();
    ASSERT_TRUE(ran);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(kept);
    EXPECT_EQ(result, int(QDialog::Accepted));
    EXPECT_EQ(picker->date(), date);
  }
}

// The cases above on a private X server with openbox.
TEST(DialogBordersOnX11, SmallDialogsUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("DialogBordersTest.*"), QStringLiteral("3 tests"));
}

}  // namespace
