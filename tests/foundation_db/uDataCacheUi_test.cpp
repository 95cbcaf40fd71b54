// The widget halves: catalogue tree and combo fills, the connection message boxes, the skins.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTreeWidget>

#include <nlohmann/json.hpp>

#include "CacheTestDb.h"
#include "UnitFunctionsUi.h"
#include "skin/uSkinManager.h"
#include "uDataCacheUi.h"

using json = nlohmann::ordered_json;

namespace {
// Each node carries a child list, an empty array when no children are passed, so leaves and
// parents have the same members.
json Node(qint64 id, qint64 parent, const char* name, json children = json::array()) {
  return json{{"EntryID", id},   {"ParentEntryID", parent}, {"EntryName", name},
              {"EntryDesc", ""}, {"EntryType", 0},          {"ChildCatalogEntryInfos", std::move(children)}};
}
}  // namespace

TEST(CacheWidgets, TreeAndComboAreFilledFromTheCatalogue) {
  dbtest::TestDb db;
  ASSERT_TRUE(db.connected);
  ASSERT_TRUE(DataCache->DC_InsertCatalogInfo(
      QStringLiteral("u"),
      json::array({Node(10, 0, "学科", json::array({Node(11, 10, "语文"), Node(12, 10, "数学")}))})));
  QTreeWidget tree;
  // The stale item shows that a fill replaces the content: afterwards there is one top-level item,
  // not two.
  new QTreeWidgetItem(&tree, QStringList{QStringLiteral("stale")});
  QString unused;
  ASSERT_TRUE(DataCache->DC_QueryCatalogInfoEx(&tree, 10, 10, unused));
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  QTreeWidgetItem* top = tree.topLevelItem(0);
  EXPECT_EQ(top->text(0), QStringLiteral("学科"));
  ASSERT_EQ(top->childCount(), 2);
  EXPECT_EQ(CatalogInfoOf(top->child(1)->data(0, Qt::UserRole)).CataLogId, 12);
  // No entry 999 is stored, so the call reports false, yet it still empties the tree.
  EXPECT_FALSE(DataCache->DC_QueryCatalogInfoEx(&tree, 10, 999, unused));
  EXPECT_EQ(tree.topLevelItemCount(), 0);

  QComboBox combo;
  combo.addItem(QStringLiteral("stale"));
  // The combo takes only the entries under 10, not 10 itself: two items, 11 and 12, with the
  // catalogue record kept as item data.
  ASSERT_TRUE(DataCache->DC_QueryCatalogInfoEx(&combo, 10, unused));
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("语文"));
  EXPECT_EQ(CatalogInfoOf(combo.itemData(0)).CataLogId, 11);
  // Entry 12 is a leaf, so there is nothing to list; the call returns false and the two earlier
  // items are gone.
  EXPECT_FALSE(DataCache->DC_QueryCatalogInfoEx(&combo, 12, unused));
  EXPECT_EQ(combo.count(), 0);
}

TEST(CacheWidgets, AMissingDatabaseShowsOneErrorBox) {
  QStringList boxes;
  // The hook holds a reference to the local list, so it has to be taken out again before the test
  // returns.
  SetMsgBoxHook([&](const TMsgBoxCall& call) {
    boxes << call.Caption + QLatin1Char('|') + call.Text;
    return DefaultMsgBoxAnswer(call);
  });
  InstallDataModuleMessages();
  TDataModuleMain module(nullptr, false);
  // The expected text joins AppDir directly to the file name, so AppDir must end in a separator.
  module.AppDir = dbtest::NewProgramFolder();
  EXPECT_FALSE(module.ConnectDataBase());
  SetMsgBoxHook(nullptr);
  TDataModuleMain::SetErrorReporter(nullptr);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0], QStringLiteral("提示|未找到数据文件") + module.AppDir + QStringLiteral("RuvDB.abs！"));
}

TEST(CacheWidgets, SkinsComeFromTheSkinFolderAndABadOneKeepsTheSkinInUse) {
  const QString folder = dbtest::NewProgramFolder() + QStringLiteral("Skins");
  QDir().mkpath(folder);
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(folder + QLatin1Char('/') + name);
    // A failed ASSERT inside a lambda leaves only the lambda; the test body itself would go on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write(QStringLiteral("Blue.asz"), "QPushButton { color: blue; }");
  // The length is given because the bytes contain a zero: 3 + 7 = 10. Without it the array would
  // stop after two bytes.
  write(QStringLiteral("Broken.asz"), QByteArray("\xff\xfe\x00garbage", 10));
  TSkinManager* skins = SkinMgr();
  skins->SetSkinDirectory(folder);
  // The rows run in order on one manager, so each starts from the skin the row before left. A
  // refused name keeps both Blue and its sheet; the empty name is accepted and leaves the internal
  // skin in use.
  const struct {
    const char* name;
    bool applied;
    const char* inUse;
    const char* sheet;
  } cases[] = {{"Blue", true, "Blue", "QPushButton { color: blue; }"},
               {"Missing", false, "Blue", "QPushButton { color: blue; }"},
               {"Broken", false, "Blue", "QPushButton { color: blue; }"},
               {"../Blue", false, "Blue", "QPushButton { color: blue; }"},
               {"WLM (internal)", true, "WLM (internal)", ""},
               {"", true, "WLM (internal)", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(skins->SetSkinName(QString::fromUtf8(c.name)), c.applied) << c.name;
    EXPECT_EQ(skins->SkinName(), QString::fromUtf8(c.inUse)) << c.name;
    EXPECT_EQ(qApp->styleSheet(), QString::fromUtf8(c.sheet)) << c.name;
  }
}
