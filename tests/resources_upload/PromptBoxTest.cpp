// Toasts stack upward from the primary screen's lower right corner and close by time or click.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "UDialog.h"
#include "UnitFunctionsUi.h"
#include "UnitMessagePopUp.h"

namespace {

// The available geometry leaves out space reserved by panels, so it can be smaller than the
// screen's full geometry.
QRect WorkArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

QRect Corner() {
  const QRect a = WorkArea();
  // QRect's right() and bottom() name the last pixel inside, hence the + 1. In an area of 1600 by
  // 960 this gives 1599 + 1 - 189 = 1411 and 959 + 1 - 101 = 859.
  return QRect(a.right() + 1 - kPromptBoxWidth, a.bottom() + 1 - kPromptBoxHeight, kPromptBoxWidth,
               kPromptBoxHeight);
}

// Waits for the slide-in to reach the resting place.
void AwaitRest(TForm_PromptBox* box) {
  // PlacedGeometry holds the resting place from the start while pos() is still moving, so the
  // position is polled until the two agree.
  QTRY_COMPARE_WITH_TIMEOUT(box->pos(), box->PlacedGeometry().topLeft(), 5000);
}

// Closing starts the slide-out but leaves the box in the list; the next ShowPromptBox call removes
// it. Entries can be null, so each is tested first.
void CloseAll(TMessagePopUp& pop) {
  for (const auto& box : *pop.Form_PromptBoxsLst)
    if (box) box->CloseBox();
}

TEST(PromptBox, TheTestRunsOnTwoScreens) {
  // The checks that boxes stay on the primary screen mean something only when there is a second
  // one to land on.
  ASSERT_EQ(QGuiApplication::screens().size(), 2);
  EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1600, 1000));
}

TEST(PromptBox, PlacementTable) {
  // A fixed area keeps this table independent of the real screen, since the function works only on
  // the rectangles it is given.
  const QRect area(0, 0, 1600, 960);
  const QSize size(kPromptBoxWidth, kPromptBoxHeight);
  struct Case {
    const char* what;
    QList<QRect> showing;
    std::optional<QPoint> topLeft;
  };
  const QRect first(1411, 859, 189, 101);
  const QRect second(1411, 758, 189, 101);
  const QRect top(1411, 50, 189, 101);  // the ninth box: a tenth would start above the area
  // Each new box goes one height above the topmost: 859 - 101 = 758, then 657. From 50 the next
  // would start at -51, outside the area, so there is no place; from 101 it starts at exactly 0
  // and still fits.
  const QList<Case> cases = {
      {"first in the corner", {}, QPoint(1411, 859)},
      {"second directly above", {first}, QPoint(1411, 758)},
      {"third above the second", {first, second}, QPoint(1411, 657)},
      {"full stack", {top}, std::nullopt},
      {"a box that just fits", {QRect(1411, 101, 189, 101)}, QPoint(1411, 0)},
  };
  for (const auto& c : cases) {
    const auto place = NextPromptBoxPlace(area, c.showing, size);
    // Checked before either optional is dereferenced; in the full case both are empty and there is
    // nothing more to compare.
    ASSERT_EQ(place.has_value(), c.topLeft.has_value()) << c.what;
    if (place) {
      EXPECT_EQ(place->topLeft(), *c.topLeft) << c.what;
    }
  }
  // A work area that does not start at the origin (a panel on top, a screen to the right).
  const auto shifted = NextPromptBoxPlace(QRect(100, 30, 800, 600), {}, size);
  ASSERT_TRUE(shifted);
  // The corner counts from the area's own origin: 100 + 800 - 189 = 711 and 30 + 600 - 101 = 529.
  EXPECT_EQ(*shifted, QRect(711, 529, 189, 101));
}

TEST(PromptBox, OneBoxRestsInThePrimaryCornerWithItsTexts) {
  TMessagePopUp pop;
  pop.MsgTitle = QStringLiteral("提示");
  pop.MsgText = QStringLiteral("<b>教案.doc</b> 上传完成！");
  pop.MsgTimeOut = 30;
  TForm_PromptBox* box = pop.ShowPromptBox();
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->size(), QSize(189, 101));
  EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
  EXPECT_EQ(box->lbl_Title->text(), QStringLiteral("提示"));
  // The text contains file names, so tags in it must appear as typed rather than be rendered.
  EXPECT_EQ(box->lbl_Text->textFormat(), Qt::PlainText);
  EXPECT_EQ(box->lbl_Text->text(), QStringLiteral("<b>教案.doc</b> 上传完成！"));
  EXPECT_TRUE(box->windowFlags() & Qt::WindowStaysOnTopHint);
  // A toast must not take the keyboard from the window the user is typing in.
  EXPECT_TRUE(box->windowFlags() & Qt::WindowDoesNotAcceptFocus);
  EXPECT_TRUE(box->tmr_TimeOutClose->isActive());
  // MsgTimeOut is in seconds, the timer in milliseconds.
  EXPECT_EQ(box->tmr_TimeOutClose->interval(), 30000);
  AwaitRest(box);
  EXPECT_EQ(box->geometry(), Corner());
  EXPECT_EQ(QGuiApplication::screenAt(box->geometry().center()), QGuiApplication::primaryScreen());
}

TEST(PromptBox, ThreeStackUpwardThenTheNextReturnsToTheCorner) {
  TMessagePopUp pop;
  // Long enough that no box closes by itself while the stack is being checked.
  pop.MsgTimeOut = 60;
  QList<TForm_PromptBox*> boxes;
  for (int i = 0; i < 3; ++i) {
    pop.MsgText = QStringLiteral("第%1个").arg(i + 1);
    boxes.append(pop.ShowPromptBox());
    ASSERT_TRUE(boxes.last());
  }
  // The boxes were shown one after another without waiting, so each place has to come from the
  // resting places below it, not from where those boxes were on their way in.
  for (auto* box : boxes) AwaitRest(box);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(boxes[i]->geometry(), Corner().translated(0, -101 * i)) << i;
    EXPECT_EQ(boxes[i]->geometry().right(), WorkArea().right()) << i;
  }
  // A fourth while the first three show sits above the third.
  pop.MsgText = QStringLiteral("第4个");
  TForm_PromptBox* fourth = pop.ShowPromptBox();
  ASSERT_TRUE(fourth);
  EXPECT_EQ(fourth->PlacedGeometry(), Corner().translated(0, -303));

  CloseAll(pop);
  // The next call releases the closed boxes, even while they still slide out.
  QPointer<TForm_PromptBox> firstGone = boxes.first();
  pop.MsgText = QStringLiteral("又一个");
  // This call deletes the closed boxes at once, so the raw pointers in boxes must not be used
  // afterwards; only the QPointer can tell that its box is gone.
  TForm_PromptBox* again = pop.ShowPromptBox();
  ASSERT_TRUE(again);
  EXPECT_FALSE(firstGone);
  EXPECT_EQ(pop.Form_PromptBoxsLst->size(), 1);
  AwaitRest(again);
  EXPECT_EQ(again->geometry(), Corner());
}

TEST(PromptBox, AFullStackShowsNothingAndNothingLandsOnTheSecondScreen) {
  TMessagePopUp pop;
  pop.MsgTimeOut = 60;
  // Whole boxes only: a work area 960 high would hold 9, leaving 51 pixels unused.
  const int room = WorkArea().height() / kPromptBoxHeight;
  for (int i = 0; i < room; ++i) {
    TForm_PromptBox* box = pop.ShowPromptBox();
    ASSERT_TRUE(box) << i;
    EXPECT_TRUE(WorkArea().contains(box->PlacedGeometry())) << i;
    EXPECT_EQ(QGuiApplication::screenAt(box->PlacedGeometry().center()), QGuiApplication::primaryScreen())
        << i;
  }
  // A full stack gives a null pointer and adds nothing to the list, so callers must be ready for
  // null.
  EXPECT_EQ(pop.ShowPromptBox(), nullptr);
  EXPECT_EQ(pop.Form_PromptBoxsLst->size(), room);
  // Closing the newest makes room for exactly one again.
  pop.Form_PromptBoxsLst->last()->CloseBox();
  TForm_PromptBox* box = pop.ShowPromptBox();
  ASSERT_TRUE(box);
  // The place freed is the top one, room - 1 heights above the corner.
  EXPECT_EQ(box->PlacedGeometry(), Corner().translated(0, -kPromptBoxHeight * (room - 1)));
}

TEST(PromptBox, TheTimeOutHidesAndSlidesDown) {
  TMessagePopUp pop;
  pop.MsgTimeOut = 1;
  TForm_PromptBox* box = pop.ShowPromptBox();
  ASSERT_TRUE(box);
  // Set up before the event loop runs again, so the timeout cannot fire unnoticed.
  QSignalSpy closed(box, &TForm_PromptBox::Closed);
  EXPECT_FALSE(box->IsClose);
  QTRY_VERIFY_WITH_TIMEOUT(box->IsClose, 5000);
  // IsClose turns true when closing begins, Closed comes after the slide. wait() sees only signals
  // sent from now on, so it belongs here, while the box is still moving.
  ASSERT_TRUE(closed.wait(5000));
  EXPECT_FALSE(box->isVisible());
  // The box ends one full height below its resting place, just past the bottom of the work area.
  EXPECT_EQ(box->pos(), box->PlacedGeometry().topLeft() + QPoint(0, kPromptBoxHeight));
  // A closed box stays listed until the next call.
  EXPECT_EQ(pop.Form_PromptBoxsLst->size(), 1);
}

TEST(PromptBox, AClickOnThePictureHidesAtOnce) {
  TMessagePopUp pop;
  pop.MsgTimeOut = 60;
  TForm_PromptBox* box = pop.ShowPromptBox();
  ASSERT_TRUE(box);
  AwaitRest(box);
  QSignalSpy closed(box, &TForm_PromptBox::Closed);
  // The click lands on the text: the picture beneath it takes it.
  QTest::mouseClick(box->img_BackGroundImage, Qt::LeftButton, {}, box->lbl_Text->geometry().center());
  // Set within the click itself, without waiting for the slide. The timer is stopped too, so the
  // timeout cannot close the box a second time.
  EXPECT_TRUE(box->IsClose);
  EXPECT_FALSE(box->tmr_TimeOutClose->isActive());
  ASSERT_TRUE(closed.wait(5000));
  EXPECT_FALSE(box->isVisible());
}

TEST(QovDialog, ErrorAndInfoCarryTheirIconAndCaption) {
  QList<TMsgBoxCall> calls;
  // The hook records each call and answers with the default, so no dialog waits for a user.
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    calls.append(call);
    return DefaultMsgBoxAnswer(call);
  });
  QovDialog.ShowError(QStringLiteral("出错了"));
  QovDialog.ShowInfo(QStringLiteral("好了"));
  // Removed before the first ASSERT, which may leave the test early: the hook holds a reference to
  // the local list.
  SetMsgBoxHook({});
  ASSERT_EQ(calls.size(), 2);
  EXPECT_EQ(calls[0].Kind, TMsgBoxKind::Error);
  // The caller passes only the text; both kinds get the same caption.
  EXPECT_EQ(calls[0].Caption, QStringLiteral("提示"));
  EXPECT_EQ(calls[0].Text, QStringLiteral("出错了"));
  EXPECT_EQ(calls[1].Kind, TMsgBoxKind::Info);
  EXPECT_EQ(calls[1].Caption, QStringLiteral("提示"));
  EXPECT_EQ(calls[1].Text, QStringLiteral("好了"));
}

}  // namespace
