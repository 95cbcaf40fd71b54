#pragma once
// Where the class's screen stands after a projection: on the class's screen or monitor (the
// teacher's only one), full screen there or 600 x 400 at its corner, with "退出全屏" or "全屏" on
// its button, as the teacher left it.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "UnitTeachingStudentNew.h"

namespace teachingtest {

inline void ExpectWhereTheTeacherLeftIt(TfrmTeachingStudentNew* s, bool fullScreen) {
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* own = screens.size() >= 2 ? screens.at(1) : screens.at(0);
  EXPECT_EQ(s->screen(), own) << "the class's screen left its screen";
  const QRect monitor = own->geometry();
  const auto placed = [&] {
    if (fullScreen)
      return s->isMaximized() && monitor.contains(s->frameGeometry()) &&
             s->width() * 10 >= monitor.width() * 9;
    return !s->isMaximized() && s->geometry() == QRect(monitor.topLeft(), QSize(600, 400));
  };
  EXPECT_TRUE(QTest::qWaitFor(placed, 5000))
      << (fullScreen ? "full screen" : "600 x 400") << " expected, is " << s->geometry().x() << ","
      << s->geometry().y() << " " << s->width() << "x" << s->height()
      << (s->isMaximized() ? " maximised" : "");
  EXPECT_EQ(s->btnState->text().toStdString(),
            (fullScreen ? kStudentLeaveFullScreen : kStudentFullScreen).toStdString());
}

// The teacher left the class's screen in full screen or not: its button's own step.
inline void LeaveTheClassScreen(TfrmTeachingStudentNew* s, bool fullScreen) {
  if ((s->btnState->text() == kStudentLeaveFullScreen) != fullScreen) s->btnStateClick();
}

}  // namespace teachingtest
