/*
 * Turns flat record lists linked by ID and parent ID into depth-first display orders, and counts
 * the parent cycles that keep records out of them. The public builders extract IDs and parents,
 * choose the root records by their own rule and pass them to BuildOrder, which places what the
 * roots reach and then has CountLoops examine the rest. Places refer to records by index, so the
 * output is meaningful only with the same unchanged input list.
 */
#include "UnitPreTrees.h"

#include <QHash>
#include <vector>

#include "CommonIntf.h"

namespace {

// Loops among the records left out: follows each one's parent chain (the first record of that ID)
// and counts every cycle once. scope, when given, limits which cycles count.
int CountLoops(const QVector<qint64>& ids, const QVector<qint64>& parents, const QVector<bool>& placed,
               const QVector<bool>* scope) {
  const int n = int(ids.size());
  QHash<qint64, int> firstOf;
  firstOf.reserve(n);
  // Inserting backwards lets the lowest index overwrite later duplicates, so an ID resolves to its
  // first record.
  for (int i = n - 1; i >= 0; --i) firstOf.insert(ids[i], i);
  // 0 unvisited, 1 on the chain being followed, 2 done.
  std::vector<char> mark(size_t(n), 0);
  int loops = 0;
  for (int i = 0; i < n; ++i) {
    // A record that is its own parent is a cycle of one, counted here and marked done so the chain
    // walk does not count it again.
    if (placed[i] || parents[i] != ids[i]) continue;
    mark[i] = 2;
    if (!scope || (*scope)[i]) ++loops;
  }
  QVector<int> chain;
  for (int start = 0; start < n; ++start) {
    if (placed[start] || mark[start]) continue;
    chain.clear();
    int cur = start;
    // With IDs 5, 6, 7 and parents 6, 5, 5, the walk from 5 returns to 5 and counts one loop. The
    // later walk from 7 stops at the finished 5 and adds none.
    while (cur >= 0 && !placed[cur] && mark[cur] == 0) {
      mark[cur] = 1;
      chain.append(cur);
      const auto it = parents[cur] > 0 ? firstOf.constFind(parents[cur]) : firstOf.constEnd();
      cur = it == firstOf.constEnd() ? -1 : it.value();
    }
    if (cur >= 0 && !placed[cur] && mark[cur] == 1) {
      // cur closes a cycle of the records on the chain from cur to its end.
      bool inScope = true;
      // Records before cur merely lead into the cycle, so only those from cur onwards are tested;
      // one outside the scope excludes the whole cycle.
      for (int k = int(chain.indexOf(cur)); k < chain.size(); ++k)
        if (scope && !(*scope)[chain[k]]) inScope = false;
      if (inScope) ++loops;
    }
    for (int k : chain) mark[k] = 2;
  }
  return loops;
}

// Walks with an explicit stack, so deep nesting cannot exhaust the call stack. IDs 1, 2, 3, 4 with
// parents 0, 1, 1, 2 and root index 0 give record indexes 0, 1, 3, 2 at depths 0, 1, 2, 1.
void BuildOrder(const QVector<qint64>& ids, const QVector<qint64>& parents, const QVector<int>& roots,
                TTreePlaces& out, int& loops, const QVector<bool>* scope) {
  const int n = int(ids.size());
  out.clear();
  out.reserve(n);
  QHash<qint64, QVector<int>> children;
  children.reserve(n);
  for (int i = 0; i < n; ++i)
    if (parents[i] > 0 && parents[i] != ids[i]) children[parents[i]].append(i);
  QVector<bool> placed(n, false);
  struct Frame {
    int place;
    // Points into the children hash, which must therefore not be modified while the walk runs.
    const QVector<int>* kids;
    int next;
  };
  static const QVector<int> kNone;
  QVector<Frame> stack;
  auto place = [&](int record, int parentPlace, int depth) {
    placed[record] = true;
    out.append({record, parentPlace, depth});
    const auto it = children.constFind(ids[record]);
    stack.append({int(out.size()) - 1, it == children.constEnd() ? &kNone : &it.value(), 0});
  };
  for (int r : roots) {
    if (r < 0 || r >= n || placed[r] || parents[r] == ids[r]) continue;
    place(r, -1, 0);
    while (!stack.isEmpty()) {
      Frame& f = stack.last();
      if (f.next >= f.kids->size()) {
        stack.removeLast();
        continue;
      }
      const int child = (*f.kids)[f.next++];
      // Records sharing an ID find the same children; the first one placed takes them, and no
      // record appears twice.
      if (placed[child]) continue;
      // Copied out because place appends to the stack, which may reallocate and invalidate f.
      const int parentPlace = f.place;
      place(child, parentPlace, out[parentPlace].depth + 1);
    }
  }
  loops = CountLoops(ids, parents, placed, scope);
}

}  // namespace

void BuildTreeOrder(const QVector<qint64>& ids, const QVector<qint64>& parents, const QVector<int>& roots,
                    TTreePlaces& out, int& loops) {
  BuildOrder(ids, parents, roots, out, loops, nullptr);
}

lTask ContentFlatList(const rTaskInfo& info) {
  lTask flat;
  flat.reserve(info.TaskList.size() + info.ResourceList.size() + info.PreparingList.size() +
               info.ReferencesList.size());
  // This order decides how siblings from different lists follow one another in the tree.
  flat << info.TaskList << info.ResourceList << info.PreparingList << info.ReferencesList;
  return flat;
}

void BuildContentTree(const lTask& flat, TTreePlaces& out, int& loops) {
  const int n = int(flat.size());
  QVector<qint64> ids(n), parents(n);
  QVector<int> roots;
  for (int i = 0; i < n; ++i) {
    ids[i] = flat[i].ID;
    parents[i] = flat[i].ParentID;
    if (flat[i].ParentID == 0) roots.append(i);
  }
  BuildOrder(ids, parents, roots, out, loops, nullptr);
}

int ContentImageIndex(int resourceKind, const QString& text) {
  switch (resourceKind) {
    case 1:
      return 14;
    case 2:
      return 0;
    case 10:
      return 17;
    case 30:
      return 18;
    case 40:
      return GetFileCategory(text);
    case 50:
      return 15;
    default:
      return -1;
  }
}

void BuildDeptTree(const lDept& depts, qint64 ownDeptID, TTreePlaces& out, int& loops) {
  const int n = int(depts.size());
  QVector<qint64> ids(n), parents(n);
  QVector<int> roots;
  bool anyTop = false;
  for (int i = 0; i < n; ++i) {
    ids[i] = depts[i].DeptID;
    parents[i] = depts[i].ParentId;
    anyTop = anyTop || depts[i].ParentId == -1;
  }
  // When no department has parent -1, the user's own department becomes the root and only its
  // branch is placed.
  for (int i = 0; i < n; ++i)
    if (anyTop ? depts[i].ParentId == -1 : depts[i].DeptID == ownDeptID) roots.append(i);
  BuildOrder(ids, parents, roots, out, loops, nullptr);
}

void BuildChapterTree(const lChapter& chapters, qint64 bookID, TTreePlaces& out, int& loops) {
  const int n = int(chapters.size());
  QVector<qint64> ids(n), parents(n);
  QVector<bool> ofBook(n);
  QVector<int> roots;
  for (int i = 0; i < n; ++i) {
    ids[i] = chapters[i].ID;
    parents[i] = chapters[i].PID;
    ofBook[i] = chapters[i].BooksID == bookID;
    // Only roots are filtered by book; descendants follow by parent ID alone, while a loop counts
    // only if all its chapters belong to the book.
    if (ofBook[i] && chapters[i].PID == 0) roots.append(i);
  }
  BuildOrder(ids, parents, roots, out, loops, &ofBook);
}
