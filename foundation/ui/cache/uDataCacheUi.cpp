/*
 * Fills a tree or a combo box with catalogue entries queried through the cache, storing each whole
 * CatalogInfo as the entry's Qt::UserRole data. CatalogInfoOf turns that data back into the
 * record. Both fills replace the old entries even when the query yields none.
 */
#include "uDataCacheUi.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "UnitFunctionsUi.h"
#include "uDataModule.h"

namespace {

void AddNode(QTreeWidgetItem* parent, const TCatalogTreeNode& node) {
  auto* item = new QTreeWidgetItem(parent, QStringList{node.Info.CataLogText});
  item->setData(0, Qt::UserRole, QVariant::fromValue(node.Info));
  for (const TCatalogTreeNode& child : node.Children) AddNode(item, child);
}

}  // namespace

void InstallDataModuleMessages() {
  TDataModuleMain::SetErrorReporter([](const QString& text) { MsgError(text); });
}

CatalogInfo CatalogInfoOf(const QVariant& data) {
  return data.value<CatalogInfo>();
}

bool TIDataCache::DC_QueryCatalogInfoEx(QTreeWidget* tree, qint64 rootid, qint64 Catalog,
                                        QString& /*retstr*/) {
  QList<TCatalogTreeNode> nodes;
  const bool found = DC_QueryCatalogTree(rootid, Catalog, nodes);
  // With no tree the query has still run, so the caller gets its result without a display.
  if (!tree) return found;
  tree->setUpdatesEnabled(false);
  tree->clear();
  for (const TCatalogTreeNode& node : nodes) {
    auto* item = new QTreeWidgetItem(tree, QStringList{node.Info.CataLogText});
    item->setData(0, Qt::UserRole, QVariant::fromValue(node.Info));
    for (const TCatalogTreeNode& child : node.Children) AddNode(item, child);
  }
  tree->setUpdatesEnabled(true);
  return found;
}

bool TIDataCache::DC_QueryCatalogInfoEx(QComboBox* combox, qint64 Catalog, QString& /*retstr*/) {
  const TCatalogInfos entries = DC_QueryCatalogChildren(Catalog);
  if (!combox) return !entries.isEmpty();
  // Clearing and refilling would emit currentIndexChanged. The first entry becomes current
  // silently, so a caller that must react to it does so itself.
  const QSignalBlocker blocker(combox);
  combox->clear();
  for (const CatalogInfo& info : entries) combox->addItem(info.CataLogText, QVariant::fromValue(info));
  return !entries.isEmpty();
}
