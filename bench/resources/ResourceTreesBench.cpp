// Trees of 10,000 nodes shown fully expanded up to their first paint, from data at hand: the
// collect dialog's favourites folders from a parsed folder reply, and the library's classification
// tree from the local catalogue cache (the cache read is part of the time), each beside a bare
// QTreeWidget filled with the same shape. Goal: at most 50 ms each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "QovJson.h"
#include "QovKeys.h"
#include "UApiIntf.h"
#include "UnitFavirate.h"
#include "UnitSource.h"
#include "uDataCache.h"
#include "uDataModule.h"

namespace {

using json = nlohmann::ordered_json;
// 1 root, 20 below it, 20 below each of those, 24 below each of those: 10,021 nodes.
constexpr int kWide = 20, kLeaves = 24;
// Catalogue ids count up from here: the root is 900000 and the last leaf 910020. The library
// benchmark asks for the tree by this same id, so the stored root and the query must keep sharing
// it.
constexpr qint64 kRoot = 900000;

// Every folder starts with an empty SubDirectories array, which the caller fills for inner folders
// and leaves empty for the deepest ones.
json Folder(qint64 id, const std::string& name) {
  return json{{"ID", id},
              {"Name", name},
              {"Type", 1},
              {"Created", "2026-09-01 08:00:00"},
              {"SubDirectories", json::array()}};
}

// Ids are handed out parent first, depth first: the root is 1, the first subject 2, its first year
// 3, that year's leaves 4 to 27, the next year 28. A subject with all below it takes 501 ids, so
// the second subject is 503 and the last leaf 10021.
json FolderReply() {
  json root = Folder(1, "收藏夹");
  qint64 next = 2;
  for (int a = 0; a < kWide; ++a) {
    json x = Folder(next++, "学科收藏 " + std::to_string(a));
    for (int b = 0; b < kWide; ++b) {
      json y = Folder(next++, "年级收藏 " + std::to_string(b));
      for (int c = 0; c < kLeaves; ++c)
        y["SubDirectories"].push_back(Folder(next++, "单元 " + std::to_string(c)));
      // Children are stored by value, so a node must have all its own children before it is moved
      // into its parent.
      x["SubDirectories"].push_back(std::move(y));
    }
    root["SubDirectories"].push_back(std::move(x));
  }
  return root;
}

// An entry names its parent by id as well as being nested in it, so the two must agree.
json Entry(qint64 id, qint64 parent, const std::string& name) {
  return json{{"EntryID", id},   {"ParentEntryID", parent}, {"EntryName", name},
              {"EntryDesc", ""}, {"EntryType", 1},          {"ChildCatalogEntryInfos", json::array()}};
}

json Catalogue() {
  json root = Entry(kRoot, 0, "资源分类");
  qint64 next = kRoot + 1;
  for (int a = 0; a < kWide; ++a) {
    json x = Entry(next++, kRoot, "学科 " + std::to_string(a));
    for (int b = 0; b < kWide; ++b) {
      // The parent's id is read from x while x is still whole; it is moved into the root only
      // after this loop.
      json y = Entry(next++, x["EntryID"], "年级 " + std::to_string(b));
      for (int c = 0; c < kLeaves; ++c)
        y["ChildCatalogEntryInfos"].push_back(Entry(next++, y["EntryID"], "章节"));
      x["ChildCatalogEntryInfos"].push_back(std::move(y));
    }
    root["ChildCatalogEntryInfos"].push_back(std::move(x));
  }
  // The result is a list holding the one root, not the root itself.
  return json::array({root});
}

// A local database file holding the catalogue, as the sign-in leaves it.
struct TCacheAtHand {
  // The order matters: the keys are set before the password is read from them, the raw connection
  // creates the file and is closed before the module opens it, and the user name is set before the
  // catalogue is stored under it.
  TCacheAtHand() {
    SetQovKeys(MakeFreshKeys());
    const QString folder = dir.path() + QLatin1Char('/');
    sqlite3* raw = nullptr;
    const QByteArray key = QovKeys().DbPassword.toUtf8();
    QFile schemaFile(QStringLiteral(QOV_RUVDB_SCHEMA));
    schemaFile.open(QIODevice::ReadOnly);
    sqlite3_open_v2(QFile::encodeName(folder + TDataModuleMain::DatabaseFile).constData(), &raw,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The key has to be given before the first statement touches the new file, or the schema would
    // be written without it.
    sqlite3_key(raw, key.constData(), int(key.size()));
    sqlite3_exec(raw, schemaFile.readAll().constData(), nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    module = new TDataModuleMain(nullptr, false);
    // AppDir keeps its trailing slash, as the path above is made by plain joining, and is set
    // before the module connects.
    module->AppDir = folder;
    module->ConnectDataBase();
    DataModuleMain = module;
    CurLoginInfo.UserName = QStringLiteral("teacher01");
    DataCache->DC_InsertCatalogInfo(CurLoginInfo.UserName, Catalogue());
  }
  QTemporaryDir dir;
  TDataModuleMain* module = nullptr;
};

// Visits items at all depths, so a complete tree gives 1 + 20 + 400 + 9,600 = 10,021.
int CountItems(QTreeWidget& tree) {
  int n = 0;
  for (QTreeWidgetItemIterator it(&tree); *it; ++it) ++n;
  return n;
}

void BM_CollectDialogFolders(benchmark::State& state) {
  qjson::Json reply;
  // Building the reply and parsing it from text happen once, before the loop, so the time covers
  // only making the nodes, filling the widget and painting.
  qjson::ParseObject(QString::fromStdString(FolderReply().dump()), reply);
  QTreeWidget tree;
  tree.resize(320, 400);
  tree.show();
  for (auto _ : state) {
    UApiIntf::TApi::TTreeNodes nodes;
    UApiIntf::TApi::FillDirectoryTree(nodes, reply, FAVTYPE, nullptr);
    TFormFavirate::FillFolders(&tree, nodes);
    // repaint() paints before it returns, where update() would only queue the work and let it fall
    // outside the iteration.
    tree.repaint();
  }
  state.counters["nodes"] = CountItems(tree);
}

void BM_LibraryClassification(benchmark::State& state) {
  // Static because the benchmark library may call this function several times while it settles the
  // iteration count; the database is then built only once.
  static TCacheAtHand cache;
  QTreeWidget tree;
  tree.resize(220, 600);
  tree.show();
  for (auto _ : state) {
    UApiIntf::TApi::TTreeNodes nodes;
    QString error;
    ResApi.QueryCatalogInfoEX(nodes, kRoot, kRoot, error);
    TFormSource::FillTree(&tree, nodes);
    tree.repaint();
  }
  state.counters["nodes"] = CountItems(tree);
}

// The same shape put straight into the widget, item by item.
void BM_BareTreeWidget(benchmark::State& state) {
  QTreeWidget tree;
  tree.resize(320, 400);
  tree.show();
  for (auto _ : state) {
    // With updates off, nothing is painted during the fill. They must be on again before
    // repaint(), which does nothing while they are off.
    tree.setUpdatesEnabled(false);
    // Deletes the items of the previous iteration, so from the second one on that cost is part of
    // the time.
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("收藏夹")));
    for (int a = 0; a < kWide; ++a) {
      auto* x = new QTreeWidgetItem(root, QStringList(QStringLiteral("学科收藏 %1").arg(a)));
      for (int b = 0; b < kWide; ++b) {
        auto* y = new QTreeWidgetItem(x, QStringList(QStringLiteral("年级收藏 %1").arg(b)));
        for (int c = 0; c < kLeaves; ++c)
          new QTreeWidgetItem(y, QStringList(QStringLiteral("单元 %1").arg(c)));
      }
    }
    tree.expandAll();
    tree.setUpdatesEnabled(true);
    tree.repaint();
  }
  state.counters["nodes"] = CountItems(tree);
}

BENCHMARK(BM_CollectDialogFolders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibraryClassification)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareTreeWidget)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Set before QApplication is constructed, since that is when the platform plugin is chosen. It
  // replaces any value already set, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
