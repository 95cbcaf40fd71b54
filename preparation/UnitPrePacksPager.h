#pragma once
// The sort bar the package page and the package search dialog share: the sort buttons "浏览量",
// "收藏量", "评论量", "评分" over TPacksSort with the tick "精品备课包".
#include <QWidget>
#include <functional>

#include "UnitPrePacksQuery.h"

class QCheckBox;
class QToolButton;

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
