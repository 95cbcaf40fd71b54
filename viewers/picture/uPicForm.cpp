/*
 * Builds the picture viewer's toolbar and view, and turns button clicks, zoom box entries and
 * actions into calls on the view. The view owns the picture and the real zoom; the box only
 * displays a text, which ShowZoomText writes without setting off another zoom. Drag mode is kept
 * in the checked state of MovePicAct, from which the button and the view are brought into line.
 * Opening a file loads it, hands it to the view and then fits it.
 */
#include "uPicForm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "PicDocument.h"
#include "TPicView.h"
#include "UnitFunctionsUi.h"

// Set by each constructor, so it points to the newest form, and it turns null by itself when that
// form is destroyed.
QPointer<TPicForm> PicForm;

namespace {

QToolButton* AddButton(QToolBar* bar, const char* name, const QString& hint, QStyle::StandardPixmap icon) {
  auto* button = new QToolButton(bar);
  button->setObjectName(QString::fromLatin1(name));
  button->setToolTip(hint);
  button->setIcon(bar->style()->standardIcon(icon));
  bar->addWidget(button);
  return button;
}

}  // namespace

TPicForm::TPicForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("PicForm"));
  setWindowTitle(QStringLiteral("Pic"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  sToolBar1 = new QToolBar(this);
  sToolBar1->setObjectName(QStringLiteral("sToolBar1"));
  MovePic = AddButton(sToolBar1, "MovePic", QStringLiteral("拖动"), QStyle::SP_ArrowUp);
  MovePic->setCheckable(true);
  ZoomOut = AddButton(sToolBar1, "ZoomOut", QStringLiteral("放大"), QStyle::SP_ArrowUp);
  ZoomOut->setText(QStringLiteral("+"));
  ZoomOut->setToolButtonStyle(Qt::ToolButtonTextOnly);
  ZoomComBox = new QComboBox(sToolBar1);
  ZoomComBox->setObjectName(QStringLiteral("ZoomComBox"));
  ZoomComBox->setEditable(true);
  // A typed zoom is applied but not added to the list.
  ZoomComBox->setInsertPolicy(QComboBox::NoInsert);
  ZoomComBox->addItems({QStringLiteral("2000%"), QStringLiteral("1000%"), QStringLiteral("500%"),
                        QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                        QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"),
                        QStringLiteral("10%"), kPicZoomWhole, kPicZoomWidth, kPicZoomHeight});
  ZoomComBox->setMinimumContentsLength(8);
  // Index 10 is kPicZoomWhole, matching the fit that InOpenPicFile applies.
  ZoomComBox->setCurrentIndex(10);
  sToolBar1->addWidget(ZoomComBox);
  Zoomin = AddButton(sToolBar1, "Zoomin", QStringLiteral("缩小"), QStyle::SP_ArrowDown);
  Zoomin->setText(QStringLiteral("-"));
  Zoomin->setToolButtonStyle(Qt::ToolButtonTextOnly);
  RightRotate = AddButton(sToolBar1, "RightRotate", QStringLiteral("向右旋转90°"), QStyle::SP_BrowserReload);
  LeftRotate = AddButton(sToolBar1, "LeftRotate", QStringLiteral("向左旋转90°"), QStyle::SP_ArrowBack);
  layout->addWidget(sToolBar1);

  img = new TPicView(this);
  layout->addWidget(img, 1);

  MovePicAct = new QAction(QStringLiteral("拖动"), this);
  MovePicAct->setObjectName(QStringLiteral("MovePicAct"));
  MovePicAct->setCheckable(true);
  MagnifierAct = new QAction(this);
  MagnifierAct->setObjectName(QStringLiteral("MagnifierAct"));
  MagnifierAct->setCheckable(true);
  addAction(MovePicAct);
  addAction(MagnifierAct);

  // The button is checkable and has toggled itself by the time of the click; MovePicClick then
  // overwrites its state with that of the action.
  connect(MovePic, &QToolButton::clicked, this, &TPicForm::MovePicClick);
  connect(MovePicAct, &QAction::triggered, this, [this] {
    // The action toggled itself already; MovePicClick toggles it once more.
    MovePicAct->setChecked(!MovePicAct->isChecked());
    MovePicClick();
  });
  // Undoes the action's own toggle, as above, because MagnifierActExecute toggles as well.
  // setChecked does not emit triggered, so this does not call itself.
  connect(MagnifierAct, &QAction::triggered, this, [this] {
    MagnifierAct->setChecked(!MagnifierAct->isChecked());
    MagnifierActExecute();
  });
  connect(ZoomOut, &QToolButton::clicked, this, &TPicForm::ZoomOutClick);
  connect(Zoomin, &QToolButton::clicked, this, &TPicForm::ZoominClick);
  connect(RightRotate, &QToolButton::clicked, this, &TPicForm::RightRotateClick);
  connect(LeftRotate, &QToolButton::clicked, this, &TPicForm::LeftRotateClick);
  connect(ZoomComBox, &QComboBox::textActivated, this, [this] { ZoomComBoxChange(); });
  // Enter is taken from the line edit because a typed text that matches no item does not activate
  // one. Should both signals arrive, the second run sets the same zoom again.
  connect(ZoomComBox->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomComBoxChange(); });
  connect(img, &TPicView::WheelZoomed, this, [this](double zoom) { ShowZoomText(FormatZoom(zoom)); });
  connect(img, &TPicView::MouseMoved, this, &TPicForm::imgMouseMove);
  connect(img, &TPicView::MouseLeft, this, &TPicForm::imgMouseLeave);
  PicForm = this;
}

bool TPicForm::InOpenPicFile(const QString& PicFileName, bool) {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const QImage picture = LoadPicture(PicFileName);
  // Restored before the result is checked, so the failure message does not appear under the wait
  // cursor.
  QApplication::restoreOverrideCursor();
  if (picture.isNull()) {
    // The previous picture goes as well, so a failed open does not leave the old file on view.
    img->Clear();
    MsgError(kPicOpenFailedMsg);
    return false;
  }
  img->SetPicture(picture);
  // Must follow SetPicture, which resets the zoom to 100, and needs the new picture's size.
  img->FitWhole();
  ShowZoomText(kPicZoomWhole);
  return true;
}

// findText looks for an exact match, so the fit names select their item, while a formatted zoom
// such as "200.00%" differs from the item "200%" and only replaces the edit text. While
// FBoxDetached is set, ZoomComBoxChange returns at once.
void TPicForm::ShowZoomText(const QString& text) {
  FBoxDetached = true;
  const int index = ZoomComBox->findText(text);
  if (index >= 0) ZoomComBox->setCurrentIndex(index);
  ZoomComBox->setEditText(text);
  FBoxDetached = false;
}

// Toggles drag mode. An active magnifier is ended first, whichever way the mode goes;
// MagnifierActExecute, in contrast, leaves drag mode as it is.
void TPicForm::MovePicClick() {
  if (MagnifierAct->isChecked()) {
    MagnifierAct->setChecked(false);
    RemoveMagnifier();
  }
  MovePicAct->setChecked(!MovePicAct->isChecked());
  MovePic->setChecked(MovePicAct->isChecked());
  img->SetMouseScrolling(MovePicAct->isChecked());
}

void TPicForm::ZoomOutClick() {
  img->SetZoom(EnlargedZoom(img->Zoom()));
  // Reads the zoom back from the view, which may have clamped it. From 150 the box shows
  // "300.00%"; from 1200 it shows "2000.00%".
  ShowZoomText(FormatZoom(img->Zoom()));
}

void TPicForm::ZoominClick() {
  // Halves down to the lower limit: 12 gives 6, and 8 gives 5.
  img->SetZoom(ReducedZoom(img->Zoom()));
  ShowZoomText(FormatZoom(img->Zoom()));
}

void TPicForm::ZoomComBoxChange() {
  if (FBoxDetached) return;
  const QString text = ZoomComBox->currentText();
  if (text == kPicZoomWhole) {
    img->FitWhole();
  } else if (text == kPicZoomWidth) {
    img->FitWidth();
  } else if (text == kPicZoomHeight) {
    img->FitHeight();
  } else {
    // A text without a number gives 100 and stays in the box as typed. Only a value at or beyond a
    // limit is rewritten: "3000%" becomes "2000.00%", and so does the list's own "2000%".
    const TZoomText zoom = ParseZoomText(text);
    img->SetZoom(zoom.Zoom);
    if (zoom.Clamped) ShowZoomText(FormatZoom(zoom.Zoom));
  }
}

void TPicForm::RightRotateClick() {
  img->Rotate(1);
}

void TPicForm::LeftRotateClick() {
  img->Rotate(-1);
}

// Toggles the action itself, so it can be called directly without a click on the action.
void TPicForm::MagnifierActExecute() {
  MagnifierAct->setChecked(!MagnifierAct->isChecked());
  if (MagnifierAct->isChecked()) {
    img->SetMagnifier(true);
  } else {
    RemoveMagnifier();
  }
}

void TPicForm::RemoveMagnifier() {
  img->SetMagnifier(false);
  // Picks the cursor by the view's own drag flag, which imgMouseLeave clears while the mouse is
  // outside.
  img->viewport()->setCursor(img->MouseScrolling() ? Qt::OpenHandCursor : Qt::ArrowCursor);
}

// Switches the view's dragging on again after imgMouseLeave switched it off. The action holds the
// lasting choice, the view's flag only the state while the mouse is inside.
void TPicForm::imgMouseMove() {
  img->SetMouseScrolling(MovePicAct->isChecked());
}

void TPicForm::imgMouseLeave() {
  img->SetMouseScrolling(false);
  // Has to come after SetMouseScrolling, which sets an arrow cursor of its own.
  img->viewport()->unsetCursor();
}

// Runs on each resize of the form. If the picture no longer fits, a zoom the user chose gives way
// to the whole-page fit. Without a picture the box keeps its text.
void TPicForm::FormResize() {
  if (!img->HasPicture()) return;
  if (img->ShowsScrollBars()) {
    // The picture is fitted, whatever zoom that takes: the box names the fit, not a zoom it is not.
    img->FitWhole();
    ShowZoomText(kPicZoomWhole);
  } else {
    ShowZoomText(kPicZoomWhole);
  }
}

void TPicForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FormResize();
}
