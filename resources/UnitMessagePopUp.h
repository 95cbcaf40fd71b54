#pragma once
// Stacks toasts in the lower right corner of the primary screen: the first rests on the work
// area's bottom edge, each further one directly above the newest one still showing.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>
#include <optional>

#include "UnitPromptBox.h"

// Where the next toast rests, given the work area and the resting places of the toasts still
// showing (oldest first). No place when its top would leave the work area: the stack is full.
std::optional<QRect> NextPromptBoxPlace(const QRect& workArea, const QList<QRect>& showing,
                                        const QSize& size);

class TMessagePopUp {
 public:
  TMessagePopUp() = default;
  ~TMessagePopUp();
  TMessagePopUp(const TMessagePopUp&) = delete;
  TMessagePopUp& operator=(const TMessagePopUp&) = delete;

  // Shows one box with the current title, text and time-out; null when the stack is full.
  TForm_PromptBox* ShowPromptBox();

  std::unique_ptr<QList<QPointer<TForm_PromptBox>>> Form_PromptBoxsLst;
  int MsgTimeOut = 3;
  QString MsgTitle = kPromptBoxCaption;
  QString MsgText;
};
