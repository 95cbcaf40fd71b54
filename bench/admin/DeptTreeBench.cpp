// Building a city's department tree (10,000 departments on five levels, listed in a shuffled
// order) into a tree view by the list rule, beside a plain fill of the same items into the same
// view with the parents already known. Goal: the rule costs at most twice the plain fill.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <random>

#include "UnitAuditRules.h"
#include "UnitSelDept.h"

namespace {

lDept CityTree() {
  lDept list;
  list.append({1, 0, QStringLiteral("市教育局")});
  QList<qint64> level = {1};
  qint64 next = 2;
  for (int width : {9, 10, 10, 10}) {
    QList<qint64> below;
    for (qint64 parent : level)
      for (int i = 0; i < width; ++i) {
        list.append({next, parent, QStringLiteral("单位%1").arg(next)});
        below.append(next++);
      }
    level = below;
  }
  std::mt19937 random(28);
  std::shuffle(list.begin() + 1, list.end(), random);
  return list;
}

void BM_BuildDeptTree(benchmark::State& state) {
  const lDept list = CityTree();
  QTreeWidget tree;
  int warnings = 0;
  for (auto _ : state) {
    BuildDeptTree(&tree, list, 1, warnings);
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
  state.counters["items"] = double(list.size());
}
BENCHMARK(BM_BuildDeptTree)->Unit(benchmark::kMillisecond);

void BM_PlainFill(benchmark::State& state) {
  const lDept list = CityTree();
  // The same items in depth-first order with their parents worked out beforehand.
  int warnings = 0;
  const QList<auditrules::TDeptTreeNode> order = auditrules::BuildDeptNodes(list, 1, warnings);
  QTreeWidget tree;
  for (auto _ : state) {
    tree.setUpdatesEnabled(false);
    tree.clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(order.size());
    for (const auditrules::TDeptTreeNode& n : order) {
      auto* item = n.Parent < 0 ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(items[n.Parent]);
      item->setText(0, list[n.Entry].DeptName);
      items << item;
    }
    tree.setUpdatesEnabled(true);
    benchmark::DoNotOptimize(tree.topLevelItemCount());
  }
  state.counters["items"] = double(order.size());
}
BENCHMARK(BM_PlainFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
