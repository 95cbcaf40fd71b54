#include "UnitMessagePopUp.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

std::optional<QRect> NextPromptBoxPlace(const QRect& workArea, const QList<QRect>& showing,
                                        const QSize& size) {
  QRect place(QPoint(0, 0), size);
  if (showing.isEmpty())
    place.moveTopLeft(QPoint(workArea.x() + workArea.width() - size.width(),
                             workArea.y() + workArea.height() - size.height()));
  else
    place.moveTopLeft(QPoint(showing.last().left(), showing.last().top() - showing.last().height()));
  // The stack grows upward, so it is the top edge that can leave the work area.
  if (place.top() < workArea.top()) return std::nullopt;
  return place;
}

TMessagePopUp::~TMessagePopUp() {
  if (!Form_PromptBoxsLst) return;
  for (const auto& box : *Form_PromptBoxsLst) delete box.data();
}

TForm_PromptBox* TMessagePopUp::ShowPromptBox() {
  if (!Form_PromptBoxsLst) Form_PromptBoxsLst = std::make_unique<QList<QPointer<TForm_PromptBox>>>();
  auto& boxes = *Form_PromptBoxsLst;
  // Closed boxes go before the room is measured: a closing box slides down, and counting it
  // would keep the stack "full" long after every notice has gone.
  for (qsizetype i = boxes.size() - 1; i >= 0; --i) {
    if (!boxes[i] || boxes[i]->IsClose) {
      delete boxes[i].data();
      boxes.removeAt(i);
    }
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return nullptr;
  QList<QRect> showing;
  for (const auto& box : boxes) showing.append(box->PlacedGeometry());
  const auto place =
      NextPromptBoxPlace(screen->availableGeometry(), showing, QSize(kPromptBoxWidth, kPromptBoxHeight));
  if (!place) return nullptr;

  auto* box = new TForm_PromptBox;
  box->lbl_Title->setText(MsgTitle);
  box->lbl_Text->setText(MsgText);
  box->TimeOutTime = MsgTimeOut;
  boxes.append(box);
  box->SlideIn(*place);
  return box;
}
