// The package page's favourites tree from the server's flat folder list: 2,000 folders five
// levels deep (the largest tree a teacher's folders are expected to reach), in server order (by
// parent), and the same list reversed so that every child comes before its parent. Goal: under
// 20 ms for either; the escaped two-line cells of a full folder view (500 names) under 2 ms.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "UnitPrePacksQuery.h"

namespace {

lFavorites MakeFolders(int total) {
  lFavorites out;
  qint64 next = 1;
  QList<qint64> level;
  rFavorites top;
  top.FavoriteID = next++;
  top.FavoriteName = QStringLiteral("我的收藏");
  out << top;
  level << top.FavoriteID;
  while (out.size() < total) {
    QList<qint64> below;
    for (qint64 parent : level)
      for (int k = 0; k < 5 && out.size() < total; ++k) {
        rFavorites f;
        f.FavoriteID = next++;
        f.PID = parent;
        f.FavoriteName = QStringLiteral("收藏夹%1").arg(f.FavoriteID);
        out << f;
        below << f.FavoriteID;
      }
    level = below;
  }
  return out;
}

void BM_FavoriteTree(benchmark::State& state) {
  lFavorites folders = MakeFolders(int(state.range(0)));
  if (state.range(1)) std::reverse(folders.begin(), folders.end());
  for (auto _ : state) {
    int warnings = 0;
    benchmark::DoNotOptimize(BuildFavoriteTree(folders, &warnings));
  }
}
BENCHMARK(BM_FavoriteTree)->Args({2000, 0})->Args({2000, 1})->Unit(benchmark::kMillisecond);

void BM_NameCells(benchmark::State& state) {
  QStringList names;
  for (int i = 0; i < 500; ++i) names << QStringLiteral("<b>第%1课</b> & \"练习\"").arg(i);
  for (auto _ : state)
    for (const QString& n : names) benchmark::DoNotOptimize(FavoriteNameCell(n, n.size() % 2 == 0));
}
BENCHMARK(BM_NameCells)->Unit(benchmark::kMicrosecond);

}  // namespace
