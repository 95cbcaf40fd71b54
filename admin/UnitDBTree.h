#pragma once
// The tree that the reference-data editors show: nodes built from query rows of key, parent and
// text, where a row whose parent is no row's key is a top node and every node keeps its key as
// its state index. The GUI-free half turns rows into nodes; TDBTreeView shows them.
#include <QList>
#include <QString>
#include <QTreeWidget>

class TQuery;

struct TTreeRow {
  qint64 Key = 0;
  qint64 Parent = 0;
  QString Text;
};

struct TTreeNode {
  qint64 Key = 0;
  QString Text;
  int Level = 0;
  int Row = 0;          // position in the query's order
  QList<int> Children;  // indices into the node list, in query order
};

// The nodes reachable from the top nodes, top nodes first, children in query order. A row whose
// parent chain loops is never reached and stays out, so that no loop can hang the view.
QList<TTreeNode> BuildTreeNodes(const QList<TTreeRow>& rows, QList<int>& roots);

// Picture index by level: 0 to 3, deeper nodes 3.
inline int TreeNodePicture(int level) {
  return level < 0 ? 0 : level > 3 ? 3 : level;
}

// Reads key, parent and text fields of every row of an open query.
QList<TTreeRow> ReadTreeRows(TQuery& query, const QString& keyField, const QString& parentField,
                             const QString& textField);

class TDBTreeView : public QTreeWidget {
  Q_OBJECT
 public:
  static constexpr int KeyRole = Qt::UserRole;
  static constexpr int PictureRole = Qt::UserRole + 1;

  explicit TDBTreeView(QWidget* parent = nullptr);

  // Replaces the nodes; the tree collapsed, nothing selected.
  void LoadRows(const QList<TTreeRow>& rows);
  void Clear();

  QTreeWidgetItem* Selected() const;
  static qint64 KeyOf(const QTreeWidgetItem* item);
  static int LevelOf(const QTreeWidgetItem* item);
  int NodeCount() const { return count_; }
  // The node of that key made current and selected (its parents opened); false when absent.
  bool Locate(qint64 key);
  QTreeWidgetItem* ItemByKey(qint64 key) const;
  void ExpandSelected();

 private:
  int count_ = 0;
};
