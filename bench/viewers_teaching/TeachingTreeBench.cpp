// Building a package's content tree from its flat list: a balanced package (folders of folders of
// resources) and a malformed one whose IDs repeat, which must stay as cheap as the list is long.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include "UnitTeaching.h"

namespace {

QApplication* App() {
  static int argc = 1;
  static char name[] = "TeachingTreeBench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

rTask Item(qint64 id, qint64 parent, int kind, const QString& name) {
  rTask t;
  t.ID = id;
  t.ParentID = parent;
  t.ResourceKind = kind;
  t.PreparingName = name;
  return t;
}

// A root, folders ten wide in two levels, and the rest resources spread over the inner folders.
lTask Balanced(int items) {
  lTask flat{Item(1, 0, 1, QStringLiteral("包"))};
  QList<qint64> inner;
  qint64 id = 2;
  for (int a = 0; a < 10; ++a) {
    const qint64 outer = id++;
    flat << Item(outer, 1, 2, QStringLiteral("文件夹%1").arg(a));
    for (int b = 0; b < 10; ++b) {
      inner << id;
      flat << Item(id++, outer, 2, QStringLiteral("子文件夹%1").arg(b));
    }
  }
  while (flat.size() < items)
    flat << Item(id, inner[int(id % inner.size())], 40, QStringLiteral("资源%1.pdf").arg(id)), ++id;
  return flat;
}

// Every folder repeated under every other: the walk must not multiply.
lTask Repeated(int items) {
  lTask flat{Item(1, 0, 1, QStringLiteral("包"))};
  for (int i = 0; flat.size() < items; ++i) {
    flat << Item(2 + i % 20, 1 + (i % 21), 2, QStringLiteral("重复%1").arg(i));
  }
  return flat;
}

void BM_BuildBalanced(benchmark::State& state) {
  App();
  const lTask flat = Balanced(int(state.range(0)));
  for (auto _ : state) {
    QTreeWidget tree;
    BuildPackageTree(&tree, flat, {});
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BuildBalanced)->Arg(200)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

void BM_BuildRepeated(benchmark::State& state) {
  App();
  const lTask flat = Repeated(int(state.range(0)));
  int warnings = 0;
  for (auto _ : state) {
    QTreeWidget tree;
    BuildPackageTree(&tree, flat, [&] { ++warnings; });
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
  benchmark::DoNotOptimize(warnings);
}
BENCHMARK(BM_BuildRepeated)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
