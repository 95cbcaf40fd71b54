#pragma once
// The tree builders of lesson preparation without widgets: the content tree of a task, the
// organisation tree of the teacher picker and the chapter tree of the chapter picker. Each turns a
// flat record list linked by parent IDs into one pre-order list of placements, which a window then
// turns into tree items in one pass.
//
// Outside data may be damaged: a record that is its own parent, a loop of several records or IDs
// that repeat. Every builder places each record at most once, never walks into a record already
// placed, uses no recursion and reports each loop once; the rest of the tree is built.
#include <QList>
#include <QString>
#include <QVector>

#include "CommonIntf_Ruv.h"

inline const QString kTreeLoopWarning = QStringLiteral("请检查上下级ID是否一致，否则会造成死循环！");

// One placed record: its index in the input and the index of its parent placement (-1 for a root).
struct TTreePlace {
  int record = -1;
  int parent = -1;
  int depth = 0;
};
using TTreePlaces = QVector<TTreePlace>;

// The shape every builder reduces to: record i has ids[i] and parents[i]; roots are the record
// indices to start from, in order. Children of a placed record r are the unplaced records j with
// parents[j] > 0 and parents[j] == ids[r], in index order. A record whose parent is itself is never
// placed. loops counts the loops among the records left out (a record that is its own parent is a
// loop of one).
void BuildTreeOrder(const QVector<qint64>& ids, const QVector<qint64>& parents, const QVector<int>& roots,
                    TTreePlaces& out, int& loops);

// The content of a task in the order the tree shows it: TaskList, ResourceList, PreparingList,
// ReferencesList (server order inside each), roots are records with ParentID 0, siblings in that
// order whatever their LevelSeq.
lTask ContentFlatList(const rTaskInfo& info);
void BuildContentTree(const lTask& flat, TTreePlaces& out, int& loops);

// The picture of a content node by kind (40: by the file category of its name).
int ContentImageIndex(int resourceKind, const QString& text);

// Organisation tree: roots are the entries with ParentId -1 when there is any, else the entries of
// the user's own organisation.
void BuildDeptTree(const lDept& depts, qint64 ownDeptID, TTreePlaces& out, int& loops);

// Chapter tree: one textbook's top chapters (BooksID and PID 0) and their sub-chapters.
void BuildChapterTree(const lChapter& chapters, qint64 bookID, TTreePlaces& out, int& loops);
