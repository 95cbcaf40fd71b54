// A content tree of 10,000 nodes (folders nested five deep, resources and links in them): built
// from the server's flat lists and shown, beside filling the same widget with the same items from
// a parent index prepared beforehand. Goal: the first at most 1.5 times the second, under 50 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTreeWidget>

#include "UnitPreTaskInfo.h"
#include "UnitPreTrees.h"

namespace {

rTaskInfo MakeTask() {
  rTaskInfo info;
  rTask root;
  root.ID = 1;
  root.ResourceKind = 1;
  root.PreparingName = QStringLiteral("任务");
  info.TaskList << root;
  qint64 next = 2;
  // Levels of folders: 4 per folder, five deep (4 + 16 + 64 + 256 + 1024 folders), and the rest
  // resources and links spread over the folders.
  QList<qint64> level{1};
  QList<qint64> folders;
  for (int depth = 0; depth < 5; ++depth) {
    QList<qint64> below;
    for (qint64 parent : level)
      for (int k = 0; k < 4; ++k) {
        rTask f;
        f.ID = next++;
        f.ParentID = parent;
        f.ResourceKind = 2;
        f.PreparingName = QStringLiteral("文件夹%1").arg(f.ID);
        info.PreparingList << f;
        below << f.ID;
        folders << f.ID;
      }
    level = below;
  }
  for (int i = 0; next <= 10000; ++i) {
    rTask r;
    r.ID = next++;
    r.ParentID = folders[i % folders.size()];
    if (i % 5 == 4) {
      r.ResourceKind = 50;
      r.PreparingName = QStringLiteral("链接%1").arg(r.ID);
      r.RefURL = QStringLiteral("https://example.edu/%1").arg(r.ID);
      info.ReferencesList << r;
    } else {
      r.ResourceKind = 40;
      r.PreparingName = QStringLiteral("资源%1.pdf").arg(r.ID);
      info.ResourceList << r;
    }
  }
  return info;
}

void BM_BuildAndShow(benchmark::State& state) {
  const rTaskInfo info = MakeTask();
  QTreeWidget tree;
  tree.show();
  for (auto _ : state) {
    tree.clear();
    FillContentTree(&tree, ContentFlatList(info));
    tree.collapseAll();
    tree.topLevelItem(0)->setExpanded(true);
    QCoreApplication::processEvents();
  }
  state.counters["nodes"] = 10000;
}

void BM_FillFromPreparedIndex(benchmark::State& state) {
  const rTaskInfo info = MakeTask();
  const lTask flat = ContentFlatList(info);
  TTreePlaces places;
  int loops = 0;
  BuildContentTree(flat, places, loops);
  QTreeWidget tree;
  tree.show();
  for (auto _ : state) {
    tree.clear();
    QVector<QTreeWidgetItem*> items(places.size());
    QList<QTreeWidgetItem*> tops;
    for (int i = 0; i < places.size(); ++i) {
      const rTask& r = flat[places[i].record];
      auto* item = new QTreeWidgetItem;
      item->setText(0, r.PreparingName);
      item->setData(0, kNodeIDRole, r.ID);
      item->setData(0, kNodeDataRole, QVariant::fromValue(tPacksNode(r)));
      const int image = ContentImageIndex(r.ResourceKind, r.PreparingName);
      item->setData(0, kNodeImageRole, image);
      if (image >= 0) item->setIcon(0, ContentIcon(image));
      items[i] = item;
      (places[i].parent < 0 ? tops.append(item) : items[places[i].parent]->addChild(item));
    }
    tree.addTopLevelItems(tops);
    tree.collapseAll();
    tree.topLevelItem(0)->setExpanded(true);
    QCoreApplication::processEvents();
  }
}

BENCHMARK(BM_BuildAndShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillFromPreparedIndex)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
