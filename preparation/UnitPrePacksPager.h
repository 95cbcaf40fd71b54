#pragma once
// The page navigation and the sort bar the package page and the package search dialog share:
// "共" + count + "页，第", the page spinner (held between 1 and the count), "页", "首页", "上一页",
// "下一页", "尾页", "转到"; the sort buttons "浏览量", "收藏量", "评论量", "评分" over TPacksSort
// with the tick "精品备课包".
#include <QWidget>
#include <functional>

#include "UnitPrePacksQuery.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

class TPacksPager : public QWidget {
  Q_OBJECT
 public:
  explicit TPacksPager(QWidget* parent = nullptr);

  QLabel* lblPageCount;
  QSpinBox* spnPage;
  QPushButton *btnFirst, *btnPrev, *btnNext, *btnLast, *btnGo;

  // Runs with the page a button asks for; "转到" beyond the count shows "超出页码范围！" instead.
  std::function<void(int page)> OnPage;
  // Shows the reply's page index and count.
  void ShowPage(int pageIndex, int pageCount);
  int PageIndex() const { return index_; }
  int PageCount() const { return count_; }

 private:
  int index_ = 0;
  int count_ = 0;
};

class TPacksSortBar : public QWidget {
  Q_OBJECT
 public:
  explicit TPacksSortBar(QWidget* parent = nullptr);

  QToolButton* btnSort[4];  // "浏览量", "收藏量", "评论量", "评分"
  QCheckBox* chkChoiced;    // "精品备课包"
  TPacksSort Sort;

  // Runs after every sort click and every change of the tick, unless the bar is being reset.
  std::function<void()> OnChange;
  // No button pressed, arrows back, the tick off, without OnChange.
  void Reset();
  void SetBusy(bool busy);
  // The sort and excellent fields of the query.
  void WriteInto(rPacksListParam& param) const;

 private:
  void ShowArrows();
  bool resetting_ = false;
};
