/*
 * Provides small helpers for dialogs and input boxes, and three reusable controls for list pages:
 * a page bar, check-box behaviour for a list or tree, and a row of sort buttons. The page bar and
 * the sort bar load nothing themselves: they keep their state and call the owner's Load or
 * Clicked. After a page load the owner reports the result through SetReply, which is what moves
 * the page bar. The sort bar's choice is read back with ApplyTo when a query is put together. The
 * check list works on the view's model directly and keeps the select-all box in step with the
 * rows.
 */
#include "UnitAdminWidgets.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UnitAuditRules.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "uItemClicks.h"

// A QLabel left at its default guesses the format and would render text that looks like markup.
void PlainLabel(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
}

QTreeWidgetItem* PlainItem(QTreeWidget* list, const QStringList& texts) {
  // QTreeWidget items never interpret markup; the text is shown as given.
  return new QTreeWidgetItem(list, texts);
}

// Call this after the layout is set, or the size is not fixed, and before the dialog is shown,
// because setWindowFlags replaces all flags and hides a visible window.
void SingleBorderDialog(QDialog* dialog) {
  dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  if (QLayout* l = dialog->layout()) l->setSizeConstraint(QLayout::SetFixedSize);
}

QLineEdit* ReadOnlyBox(QWidget* owner, const char* name) {
  auto* e = new QLineEdit(owner);
  e->setObjectName(QLatin1String(name));
  e->setReadOnly(true);
  return e;
}

QPushButton* NamedButton(QWidget* owner, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, owner);
  b->setObjectName(QLatin1String(name));
  return b;
}

namespace {

// Text within the limit comes back unchanged, so callers compare result and input to learn whether
// anything was cut.
QString CutToBytes(const QString& text, int max) {
  if (!AnsiLengthExceeds(text, max)) return text;
  int count = max;
  QString cut;
  AnsiCopyByBytes(text, count, 1, cut);
  return cut;
}

}  // namespace

// setText raises textChanged again from inside the handler. The nested call finds nothing more to
// cut and returns, which ends the recursion.
void LimitAnsiBytes(QLineEdit* box, int max) {
  QObject::connect(box, &QLineEdit::textChanged, box, [box, max](const QString& text) {
    const QString cut = CutToBytes(text, max);
    if (cut == text) return;
    box->setText(cut);
    box->setCursorPosition(int(cut.size()));
  });
}

void LimitAnsiBytes(QPlainTextEdit* box, int max) {
  QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, max] {
    const QString text = box->toPlainText();
    const QString cut = CutToBytes(text, max);
    if (cut == text) return;
    // setPlainText puts the cursor at the start, so it is moved to the end for typing to go on
    // there.
    box->setPlainText(cut);
    box->moveCursor(QTextCursor::End);
  });
}

// True means the keyword was rejected, the user told and the box emptied, so the caller should not
// search. The check looks at the trimmed text.
bool KeywordRefused(QLineEdit* box, const QString& message) {
  if (!HasInvalidNameChars(box->text().trimmed(), true)) return false;
  MsgInfo(message);
  box->clear();
  return true;
}

bool KeywordRefused(QLineEdit* box) {
  return KeywordRefused(box, auditrules::kKeyRefused);
}

// ---- Page bar -------------------------------------------------------------------------------------

namespace {

QPushButton* BarButton(QWidget* owner, QHBoxLayout* l, const char* name, const QString& caption) {
  QPushButton* b = NamedButton(owner, name, caption);
  l->addWidget(b);
  return b;
}

}  // namespace

TPageBar::TPageBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPage"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->addStretch();
  lblPageCount = new QLabel(this);
  lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
  PlainLabel(lblPageCount);
  l->addWidget(lblPageCount);
  edtPageIndex = new QLineEdit(QStringLiteral("1"), this);
  edtPageIndex->setObjectName(QStringLiteral("edtPageIndex"));
  edtPageIndex->setFixedWidth(48);
  l->addWidget(edtPageIndex);
  auto* page = new QLabel(QStringLiteral("页"), this);
  PlainLabel(page);
  l->addWidget(page);
  btnFirstPage = BarButton(this, l, "btnFirstPage", QStringLiteral("首页"));
  btnPriorPage = BarButton(this, l, "btnPriorPage", QStringLiteral("上一页"));
  btnNextPage = BarButton(this, l, "btnNextPage", QStringLiteral("下一页"));
  btnEndPage = BarButton(this, l, "btnEndPage", QStringLiteral("尾页"));
  btnGoto = BarButton(this, l, "btnGoto", QStringLiteral("转到"));
  // Runs before the signals are connected, so the first page and count are in place before a
  // handler can read them.
  SetReply(1, 1);
  connect(btnFirstPage, &QPushButton::clicked, this, [this] { Run(btnFirstPage, 1); });
  connect(btnPriorPage, &QPushButton::clicked, this,
          [this] { Run(btnPriorPage, pageIndex_ > 1 ? pageIndex_ - 1 : pageIndex_); });
  connect(btnNextPage, &QPushButton::clicked, this,
          [this] { Run(btnNextPage, pageIndex_ < pageCount_ ? pageIndex_ + 1 : pageIndex_); });
  connect(btnEndPage, &QPushButton::clicked, this, [this] { Run(btnEndPage, pageCount_); });
  connect(btnGoto, &QPushButton::clicked, this, &TPageBar::GotoClick);
  connect(edtPageIndex, &QLineEdit::textChanged, this, &TPageBar::edtPageIndexChange);
}

// The count is stored first because setting the edit's text runs edtPageIndexChange, which clamps
// against it. std::clamp needs pageCount_ to be at least 1. With pageCount_ 4, a reply for page 9
// shows page 4, with Prior enabled and Next disabled.
void TPageBar::SetReply(int pageIndex, int pageCount) {
  pageCount_ = auditrules::PageCountOf(pageCount);
  pageIndex_ = std::clamp(pageIndex, 1, pageCount_);
  lblPageCount->setText(QStringLiteral("共%1页，第").arg(pageCount_));
  edtPageIndex->setText(QString::number(pageIndex_));
  btnPriorPage->setEnabled(pageIndex_ >= 2);
  btnNextPage->setEnabled(pageIndex_ < pageCount_);
}

void TPageBar::SetEnabledAll(bool enabled) {
  for (QPushButton* b : {btnFirstPage, btnPriorPage, btnNextPage, btnEndPage, btnGoto})
    b->setEnabled(enabled);
  // The loop has just enabled every button, so Prior and Next are set again by position; otherwise
  // they would be usable on the first and last page.
  if (enabled) {
    btnPriorPage->setEnabled(pageIndex_ >= 2);
    btnNextPage->setEnabled(pageIndex_ < pageCount_);
  }
}

void TPageBar::Run(QPushButton* button, int page) {
  if (!Load) return;
  const bool was = button->isEnabled();
  // Keeps the same button from starting a second load while Load is running. Prior and Next are
  // not restored afterwards: SetReply or SetEnabledAll decides them, since the old state could be
  // wrong for the new page.
  button->setEnabled(false);
  Load(page);
  // The load may have set the paging buttons from its reply; the first and last stay usable.
  if (button == btnFirstPage || button == btnEndPage || button == btnGoto) button->setEnabled(was);
}

void TPageBar::edtPageIndexChange() {
  const QString text = edtPageIndex->text().trimmed();
  // An empty box is allowed, so that the user can delete the number and type another.
  if (text.isEmpty()) return;
  bool ok = false;
  const qint64 typed = text.toLongLong(&ok);
  // With 5 pages, "12" becomes "5" and "0" becomes "1", while "3a" falls back to the current page.
  // Rewriting the text calls this handler once more, which then finds it equal and stops.
  const int value = ok ? int(std::clamp<qint64>(typed, 1, pageCount_)) : pageIndex_;
  if (QString::number(value) != edtPageIndex->text()) edtPageIndex->setText(QString::number(value));
}

void TPageBar::GotoClick() {
  bool ok = false;
  const qint64 value = edtPageIndex->text().trimmed().toLongLong(&ok);
  if (ok && value > pageCount_) {
    MsgInfo(auditrules::kOutOfRange);
    if (ReloadWhenOutOfRange) Run(btnGoto, pageIndex_);
    return;
  }
  // An empty box does not parse, so Goto then loads the current page again.
  Run(btnGoto, ok && value >= 1 ? int(value) : pageIndex_);
}

// ---- Check lists ----------------------------------------------------------------------------------

TCheckList::TCheckList(QAbstractItemView* view, QCheckBox* all) : QObject(view), view_(view), all_(all) {
  // Mouse events of an item view arrive at its viewport, so a filter on the view itself would miss
  // the presses.
  view->viewport()->installEventFilter(this);
  // The row is made current before the page's details read it, whether the click was on its box
  // or its text, and a key that moves the current row shows its details as a click does.
  OnClickBeforeItemSignal(view, this, [this](const QModelIndex& index) { Clicked(index); });
  ItemSignalOnKeyMove(view);
  // Item signals, not the model's: a dying view resets its model after its widget part is gone.
  if (auto* tree = qobject_cast<QTreeWidget*>(view))
    connect(tree, &QTreeWidget::itemChanged, this, &TCheckList::Follow);
  else if (auto* list = qobject_cast<QListWidget*>(view))
    connect(list, &QListWidget::itemChanged, this, &TCheckList::Follow);
  // Uses clicked, not toggled: setChecked in Follow emits only toggled, so updating the box from
  // the rows never sets the rows in turn.
  if (all_) connect(all_, &QCheckBox::clicked, this, &TCheckList::AllClicked);
}

// Notes the row and its check state before the view handles the press, for Clicked to compare with
// later. The state is taken from column 0 whichever column was hit, and is -1 outside the rows.
// The event is passed on as usual.
bool TCheckList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    const auto* me = static_cast<QMouseEvent*>(event);
    pressed_ = view_->indexAt(me->position().toPoint());
    pressedState_ =
        pressed_.isValid() ? QModelIndex(pressed_).siblingAtColumn(0).data(Qt::CheckStateRole).toInt() : -1;
  }
  return QObject::eventFilter(watched, event);
}

void TCheckList::Clicked(const QModelIndex& index) {
  if (!index.isValid() || QModelIndex(pressed_) != index) return;
  const QModelIndex first = index.siblingAtColumn(0);
  const int now = first.data(Qt::CheckStateRole).toInt();
  QItemSelectionModel* sel = view_->selectionModel();
  // A click on the box has already changed the state by now, so an unchanged state means the text
  // was hit. Pressing the text of an unchecked row records 0 and still reads 0 here, so the row is
  // checked; hitting its box reads 2, and only the selection is left to do.
  if (now == pressedState_) {
    // The click was on the text: toggle here.
    const bool check = now != Qt::Checked;
    // setData raises itemChanged, which leads to Follow; busy_ holds that back, and Follow runs
    // once at the end instead.
    busy_ = true;
    view_->model()->setData(first, check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    busy_ = false;
    if (check) {
      sel->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
      sel->select(first, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
      // Unchecking also leaves no current row, and NoUpdate keeps the selection of other rows as
      // it is.
      sel->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    }
  } else if (now == Qt::Checked) {
    sel->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  Follow();
  // Forgetting the press makes a further click signal without a new press return at the top.
  pressed_ = QPersistentModelIndex();
}

void TCheckList::AllClicked() {
  QAbstractItemModel* m = view_->model();
  // With no rows, Follow takes back the tick the user has just put in the box.
  if (m->rowCount() == 0 || busy_) {
    Follow();
    return;
  }
  const bool check = all_->isChecked();
  // Without the flag each row set would run Follow, which rescans the list and could clear the box
  // while rows are still unchecked.
  busy_ = true;
  for (int r = 0; r < m->rowCount(); ++r)
    m->setData(m->index(r, 0), check ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
  busy_ = false;
}

void TCheckList::Follow() {
  if (!all_ || busy_) return;
  QAbstractItemModel* m = view_->model();
  // An empty list does not count as fully checked, and the scan stops at the first row that is
  // not.
  bool every = m->rowCount() > 0;
  for (int r = 0; r < m->rowCount() && every; ++r)
    every = m->index(r, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
  all_->setChecked(every);
}

// ---- Sort buttons ---------------------------------------------------------------------------------

TSortBar::TSortBar(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("tlbSort"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  group_ = new QButtonGroup(this);
  // An exclusive group keeps one button checked, so the hidden btnHide takes the check when no
  // sort is chosen. Its tag 0 also leaves it without a click handler.
  group_->setExclusive(true);
  const struct {
    QToolButton** b;
    const char* name;
    const char* caption;
    int tag;
  } buttons[] = {{&btn7, "btn7", "浏览量", 13},
                 {&btn9, "btn9", "收藏量", 14},
                 {&btn13, "btn13", "评论量", 16},
                 {&btn11, "btn11", "评分", 15},
                 {&btnHide, "btnHide", "", 0}};
  for (const auto& d : buttons) {
    auto* b = new QToolButton(this);
    b->setObjectName(QLatin1String(d.name));
    b->setText(QString::fromUtf8(d.caption));
    b->setCheckable(true);
    b->setProperty("tag", d.tag);
    b->setProperty("image", 0);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    group_->addButton(b);
    l->addWidget(b);
    *d.b = b;
    if (d.tag > 0) connect(b, &QToolButton::clicked, this, [this, b] { Click(b); });
  }
  btnHide->hide();
  btnHide->setChecked(true);
  l->addStretch();
}

int TSortBar::ImageOf(QToolButton* b) const {
  return b->property("image").toInt();
}

void TSortBar::Click(QToolButton* b) {
  const int tag = b->property("tag").toInt();
  // Only a repeated click flips the direction: the first click on btn7 stores 13 and keeps the
  // down arrow, the second turns it up, the third down again. The other buttons are reset below,
  // so returning to one starts with down.
  if (tag == LastTag) {
    const int image = ImageOf(b) == 0 ? 1 : 0;
    b->setProperty("image", image);
    b->setIcon(style()->standardIcon(image == 0 ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp));
  }
  b->setChecked(true);
  LastTag = tag;
  for (QToolButton* other : {btn7, btn9, btn13, btn11})
    if (other != b) {
      other->setProperty("image", 0);
      other->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
    }
  // Comes last, so that an owner calling ApplyTo from here reads the new button and direction.
  if (Clicked) Clicked();
}

// Goes back to no sorting without calling Clicked. Zeroing LastTag makes the next click on the
// same button count as a first one, not as a flip.
void TSortBar::Release() {
  btnHide->setChecked(true);
  LastTag = 0;
  for (QToolButton* b : {btn7, btn9, btn13, btn11}) {
    b->setProperty("image", 0);
    b->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  }
}

// btnHide is not looked at, so without a chosen sort ApplySort receives tag 0 and image 0.
void TSortBar::ApplyTo(rPacksListParam& q) const {
  int tag = 0, image = 0;
  for (QToolButton* b : {btn7, btn9, btn13, btn11})
    if (b->isChecked()) {
      tag = b->property("tag").toInt();
      image = ImageOf(b);
    }
  auditrules::ApplySort(q, tag, image);
}

void TSortBar::SetEnabledAll(bool enabled) {
  for (QToolButton* b : {btn7, btn9, btn13, btn11}) b->setEnabled(enabled);
}
