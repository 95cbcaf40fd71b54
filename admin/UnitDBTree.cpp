/*
 * Turns flat query rows of key, parent and text into the items of a tree widget. ReadTreeRows
 * drains an open query into rows, BuildTreeNodes links them into one node list that refers to
 * children by index, and LoadRows walks that list from the roots to create the items. Every item
 * carries its key as item data, which ItemByKey and Locate search by. Empty the view through Clear
 * rather than the inherited clear, or NodeCount goes stale.
 */
#include "UnitDBTree.h"

#include <QApplication>
#include <QHash>
#include <QStyle>
#include <functional>

#include "uDataModule.h"
#include "uShowText.h"

QList<TTreeNode> BuildTreeNodes(const QList<TTreeRow>& rows, QList<int>& roots) {
  roots.clear();
  QHash<qint64, int> rowOfKey;
  for (int i = 0; i < rows.size(); ++i)
    if (!rowOfKey.contains(rows[i].Key)) rowOfKey.insert(rows[i].Key, i);
  QHash<qint64, QList<int>> childRows;
  QList<int> topRows;
  for (int i = 0; i < rows.size(); ++i) {
    if (rowOfKey.value(rows[i].Key) != i) continue;  // a repeated key shows once
    // A row that is its own parent, or whose parent has no row, becomes a top row. With (key,
    // parent) rows (1,0), (2,1) and (5,5), the first and last are top rows and the second hangs
    // under 1.
    if (rows[i].Parent != rows[i].Key && rowOfKey.contains(rows[i].Parent))
      childRows[rows[i].Parent] << i;
    else
      topRows << i;
  }
  QList<TTreeNode> nodes;
  // Breadth first from the top nodes; a looping chain has no top node and is never reached.
  QList<QPair<int, int>> queue;  // (row, level), parent node index appended below
  QList<int> parentNode;
  for (int r : topRows) {
    queue.append({r, 0});
    parentNode << -1;
  }
  for (int q = 0; q < queue.size(); ++q) {
    // Copied, not bound by reference: the appends at the end of the loop body can reallocate the
    // queue.
    const auto [r, level] = queue[q];
    TTreeNode n;
    n.Key = rows[r].Key;
    n.Text = rows[r].Text;
    n.Level = level;
    n.Row = r;
    // Each queue entry makes one node, so a parent is in the list before its children are queued
    // with this index.
    const int index = int(nodes.size());
    nodes << n;
    if (parentNode[q] < 0)
      roots << index;
    else
      nodes[parentNode[q]].Children << index;
    for (int c : childRows.value(rows[r].Key)) {
      queue.append({c, level + 1});
      parentNode << index;
    }
  }
  return nodes;
}

QList<TTreeRow> ReadTreeRows(TQuery& query, const QString& keyField, const QString& parentField,
                             const QString& textField) {
  QList<TTreeRow> rows;
  // The fields are fetched once and read again for each row. Reading starts where the query stands
  // and leaves it at its end.
  const TField key = query.FieldByName(keyField);
  const TField parent = query.FieldByName(parentField);
  const TField text = query.FieldByName(textField);
  for (; !query.Eof(); query.Next()) rows.append({key.AsLargeInt(), parent.AsLargeInt(), text.AsString()});
  return rows;
}

TDBTreeView::TDBTreeView(QWidget* parent) : QTreeWidget(parent) {
  setHeaderHidden(true);
  setColumnCount(1);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void TDBTreeView::Clear() {
  clear();
  count_ = 0;
}

void TDBTreeView::LoadRows(const QList<TTreeRow>& rows) {
  Clear();
  QList<int> roots;
  const QList<TTreeNode> nodes = BuildTreeNodes(rows, roots);
  const QStyle* s = style();
  const QIcon pictures[4] = {s->standardIcon(QStyle::SP_DriveHDIcon), s->standardIcon(QStyle::SP_DirIcon),
                             s->standardIcon(QStyle::SP_DirOpenIcon), s->standardIcon(QStyle::SP_FileIcon)};
  // The lambda calls itself for the children, hence std::function; it recurses as deep as the
  // tree.
  std::function<void(int, QTreeWidgetItem*)> add = [&](int index, QTreeWidgetItem* item) {
    const TTreeNode& n = nodes[index];
    // Item texts are plain: the tree never reads markup.
    item->setText(0, n.Text);
    item->setToolTip(0, PlainTipText(n.Text));
    item->setData(0, KeyRole, n.Key);
    const int picture = TreeNodePicture(n.Level);
    item->setData(0, PictureRole, picture);
    item->setIcon(0, pictures[picture]);
    for (int c : n.Children) add(c, new QTreeWidgetItem(item));
  };
  for (int r : roots) add(r, new QTreeWidgetItem(this));
  // Counts the nodes shown, which can be fewer than the rows when keys repeat or parents loop.
  count_ = int(nodes.size());
  collapseAll();
}

QTreeWidgetItem* TDBTreeView::Selected() const {
  const QList<QTreeWidgetItem*> items = selectedItems();
  return items.isEmpty() ? nullptr : items.first();
}

// A null item gives 0, the same as an item whose key is 0.
qint64 TDBTreeView::KeyOf(const QTreeWidgetItem* item) {
  return item ? item->data(0, KeyRole).toLongLong() : 0;
}

int TDBTreeView::LevelOf(const QTreeWidgetItem* item) {
  int level = 0;
  for (const QTreeWidgetItem* p = item ? item->parent() : nullptr; p; p = p->parent()) ++level;
  return level;
}

QTreeWidgetItem* TDBTreeView::ItemByKey(qint64 key) const {
  for (QTreeWidgetItemIterator it(const_cast<TDBTreeView*>(this)); *it; ++it)
    if (KeyOf(*it) == key) return *it;
  return nullptr;
}

bool TDBTreeView::Locate(qint64 key) {
  QTreeWidgetItem* item = ItemByKey(key);
  if (!item) return false;
  for (QTreeWidgetItem* p = item->parent(); p; p = p->parent()) p->setExpanded(true);
  setCurrentItem(item);
  clearSelection();
  item->setSelected(true);
  scrollToItem(item);
  return true;
}

void TDBTreeView::ExpandSelected() {
  if (QTreeWidgetItem* item = Selected()) item->setExpanded(true);
}
