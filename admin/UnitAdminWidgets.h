#pragma once
// The small widget pieces that the review pages and the user pages share: the paged-list bar,
// check-box lists with their "all" box, byte-limited boxes, the keyword check and the four
// grouped sort buttons.
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractItemView;
class QButtonGroup;
class QCheckBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

struct rPacksListParam;

// A label and a plain item never take markup from the text they show.
void PlainLabel(QLabel* label);
QTreeWidgetItem* PlainItem(QTreeWidget* list, const QStringList& texts);

// A small dialog of one size with its title, system menu and close box only: window managers give
// it neither a minimise nor a maximise box. It keeps fitting its contents as parts of it show and
// hide. Call it before the dialog is shown, once its layout is set.
void SingleBorderDialog(QDialog* dialog);

// A read-only line box and a push button named for their callers and tests.
QLineEdit* ReadOnlyBox(QWidget* owner, const char* name);
QPushButton* NamedButton(QWidget* owner, const char* name, const QString& caption);

// Every change of the box (typing, paste, setText) cuts it to max bytes of code page 936 without
// splitting a double-byte character and puts the caret at the end.
void LimitAnsiBytes(QLineEdit* box, int max);
void LimitAnsiBytes(QPlainTextEdit* box, int max);

// The search keyword check with the extended set: on a forbidden character the message, the box
// emptied, true (the caller sends nothing).
bool KeywordRefused(QLineEdit* box);
bool KeywordRefused(QLineEdit* box, const QString& message);

// "共" + page count + "页，第" [page box] "页" 首页 上一页 下一页 尾页 转到. It keeps the last reply's page
// and count and asks its owner to load a page through Load.
class TPageBar : public QWidget {
  Q_OBJECT
 public:
  explicit TPageBar(QWidget* parent = nullptr);

  // What the owner loads; it calls SetReply after a successful load.
  std::function<void(int page)> Load;
  // "转到" past the last page: the pending list loads its current page again, the others nothing.
  bool ReloadWhenOutOfRange = false;

  void SetReply(int pageIndex, int pageCount);
  int PageIndex() const { return pageIndex_; }
  int PageCount() const { return pageCount_; }
  void SetEnabledAll(bool enabled);

  QLabel* lblPageCount;
  QLineEdit* edtPageIndex;
  QPushButton* btnFirstPage;
  QPushButton* btnPriorPage;
  QPushButton* btnNextPage;
  QPushButton* btnEndPage;
  QPushButton* btnGoto;

 private:
  void Run(QPushButton* button, int page);
  void edtPageIndexChange();
  void GotoClick();
  int pageIndex_ = 1;
  int pageCount_ = 1;
};

// Check marks of a list view (QTreeWidget or QListWidget with checkable items): a click on an
// item's text toggles its check once, checking also selects it, unchecking drops its focus; a
// click on a checked item's box selects it. With an "all" box: it checks or unchecks every item
// (ignored on an empty list and while an item's check is handled) and follows the items. The
// view's item signal (itemClicked) goes out after the click is handled here, and also when a key
// moves the current row, so that a page's details on it show the row that is current.
class TCheckList : public QObject {
  Q_OBJECT
 public:
  TCheckList(QAbstractItemView* view, QCheckBox* all = nullptr);
  // Whether a check handler is running (the all box ignores clicks meanwhile).
  bool Busy() const { return busy_; }
  // Puts the all box in step with the items (after rows were removed).
  void Follow();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Clicked(const QModelIndex& index);
  void AllClicked();
  QAbstractItemView* view_;
  QPointer<QCheckBox> all_;
  QPersistentModelIndex pressed_;
  int pressedState_ = -1;
  bool busy_ = false;
};

// The four grouped sort buttons with tags 13 "浏览量", 14 "收藏量", 16 "评论量", 15 "评分" and a hidden
// button that releases them. A second click on the pressed one turns its arrow (image 0 and 1).
class TSortBar : public QWidget {
  Q_OBJECT
 public:
  explicit TSortBar(QWidget* parent = nullptr);
  std::function<void()> Clicked;  // after the buttons changed: load page 1

  void Release();
  void ApplyTo(rPacksListParam& q) const;
  int ImageOf(QToolButton* b) const;
  void SetEnabledAll(bool enabled);

  QToolButton* btn7;   // 浏览量
  QToolButton* btn9;   // 收藏量
  QToolButton* btn13;  // 评论量
  QToolButton* btn11;  // 评分
  QToolButton* btnHide;
  int LastTag = 0;

 private:
  void Click(QToolButton* b);
  QButtonGroup* group_;
};
