// Catalogue trees and media types.
#include <QHash>
#include <QSet>

#include "TreeDepth.h"
#include "uDataCacheImpl.h"

using namespace dc;

namespace {

// InsertStatement lists its placeholders in this same order, so a column added or moved here must
// change there as well, and in NodeWriter, which binds each one by name.
const QString kCatalogColumns = QStringLiteral("EntryID,ParentEntryID,EntryName,EntryDesc,EntryType");

// Writes a JSON catalogue through one prepared insert. The query must already be prepared with
// InsertStatement and the same withRoot, because the constructor looks up the parameter positions,
// and it must outlive the writer, which keeps a reference. Binding by position saves a name lookup
// per column on every row.
struct NodeWriter {
  NodeWriter(TQuery& q, const QString& user, bool withRoot, TDataModuleMain* perRow = nullptr)
      : query(q),
        withRoot(withRoot),
        perRow(perRow),
        pEntry(q.ParamIndex(QStringLiteral("EntryID"))),
        pParent(q.ParamIndex(QStringLiteral("ParentEntryID"))),
        pName(q.ParamIndex(QStringLiteral("EntryName"))),
        pDesc(q.ParamIndex(QStringLiteral("EntryDesc"))),
        pType(q.ParamIndex(QStringLiteral("EntryType"))),
        pRoot(withRoot ? q.ParamIndex(QStringLiteral("RootID")) : 0) {
    // The account is the same for every row: bound once.
    q.SetParam(QStringLiteral("user_name"), user);
  }

  TQuery& query;
  bool withRoot;
  // Bracket per row (the grade catalogue): a failing row is skipped and reported at the end.
  TDataModuleMain* perRow;
  // Changed in per-row mode alone; with one bracket for all rows, a failure leaves as an exception
  // instead.
  bool allStored = true;
  int depth = 0;
  int pEntry, pParent, pName, pDesc, pType, pRoot;

  // Without perRow an exception from ExecSQL passes up through the walk to the caller's Write,
  // which rolls back all rows. With perRow the row gets its own Write, which turns the exception
  // into false, so the walk goes on and the children of a failed row are still stored.
  void Store(const json& node, qint64 root) {
    auto bindAndRun = [&] {
      query.SetParam(pEntry, JInt(node, "EntryID"));
      query.SetParam(pParent, JInt(node, "ParentEntryID"));
      query.SetParamUtf8(pName, JUtf8(node, "EntryName"));
      query.SetParamUtf8(pDesc, JUtf8(node, "EntryDesc"));
      query.SetParam(pType, JInt(node, "EntryType"));
      if (withRoot) query.SetParam(pRoot, root);
      query.ExecSQL();
    };
    if (perRow) {
      if (!Write([&](TDataModuleMain&) { bindAndRun(); })) allStored = false;
    } else {
      bindAndRun();
    }
  }

  // Pre-order: a node, then its children in list order.
  void Walk(const json& list, qint64 root, bool topLevel) {
    // A single node is accepted in place of a list. At the top level a node's own EntryID becomes
    // the root for its whole sub-tree: a tree 400 > 410 > 411 stores RootID 400 on all three rows,
    // which is what lets the readers fetch a tree with one condition on RootID.
    if (list.is_object()) {
      WalkNode(list, topLevel ? JInt(list, "EntryID") : root);
      return;
    }
    // Any other JSON value, null included, stores nothing and is not an error; the same goes for
    // list elements that are not objects.
    if (!list.is_array()) return;
    for (const json& node : list) {
      if (!node.is_object()) continue;
      WalkNode(node, topLevel ? JInt(node, "EntryID") : root);
    }
  }

  void WalkNode(const json& node, qint64 root) {
    const TDepthGuard guard(depth);
    // A node past the depth bound is dropped together with its sub-tree. This raises no error and
    // leaves allStored as it is, so the insert can still report success.
    if (guard.TooDeep()) return;
    Store(node, root);
    if (const json* children = JList(node, "ChildCatalogEntryInfos")) Walk(*children, root, false);
  }
};

// Table names cannot be bound as parameters, so the name goes into the text; callers pass fixed
// names. withRoot adds the RootID column and its placeholder together, and is used for
// cataloginfo, while the grade and subject inserts go without.
QString InsertStatement(const QString& table, bool withRoot) {
  return QStringLiteral(
             "insert into %1(user_name,%2%3) values (:user_name,:EntryID,:ParentEntryID,"
             ":EntryName,:EntryDesc,:EntryType%4)")
      .arg(table, kCatalogColumns, withRoot ? QStringLiteral(",RootID") : QString(),
           withRoot ? QStringLiteral(",:RootID") : QString());
}

// Reads the current row, so the caller checks Eof first. The order of the assignments is the order
// of the members in the JSON text. Children are not included; callers that want them add
// ChildCatalogEntryInfos afterwards.
json NodeOf(const TQuery& q) {
  json node = json::object();
  node["EntryID"] = q.FieldByName(QStringLiteral("EntryID")).AsLargeInt();
  node["ParentEntryID"] = q.FieldByName(QStringLiteral("ParentEntryID")).AsLargeInt();
  node["EntryName"] = S(q.FieldByName(QStringLiteral("EntryName")).AsString());
  node["EntryDesc"] = S(q.FieldByName(QStringLiteral("EntryDesc")).AsString());
  node["EntryType"] = q.FieldByName(QStringLiteral("EntryType")).AsLargeInt();
  return node;
}

// The account's children of parent in table, recursively. path holds the IDs above, so that a
// stored entry that is its own ancestor ends the walk instead of recursing for ever.
json ChildList(TDataModuleMain& db, const QString& table, const QString& user, qint64 parent,
               QSet<qint64>& path) {
  // A leaf, a closed loop and a reached depth bound all give an empty list, not null. If 7 is
  // stored under 5 and 5 under 7, a walk from 5 lists 7, then 5 again below it with an empty list,
  // and stops there.
  json list = json::array();
  // Stored rows may chain deeper than any reply the writer kept: the same bound holds here.
  if (path.contains(parent) || path.size() >= kMaxTreeDepth) return list;
  path.insert(parent);
  TQuery q;
  db.QuerySQL(q,
              QStringLiteral("select %1 from %2 where user_name=:user_name and ParentEntryID=:parent")
                  .arg(kCatalogColumns, table),
              {{QStringLiteral("user_name"), user}, {QStringLiteral("parent"), parent}});
  // Each node costs a further query, and the queries of the levels above stay open while the
  // deeper ones run.
  for (; !q.Eof(); q.Next()) {
    json node = NodeOf(q);
    node["ChildCatalogEntryInfos"] = ChildList(db, table, user, node["EntryID"].get<qint64>(), path);
    list.push_back(std::move(node));
  }
  // Taken out again on the way back, so path holds ancestors and not every visited ID; an entry
  // that appears in two separate branches is expanded in both.
  path.remove(parent);
  return list;
}

json Wrapped(json list) {
  json root = json::object();
  root["CatalogEntryInfos"] = std::move(list);
  return root;
}

// Lists the direct children of parent, each with its own number of children. A null user means no
// account filter; an empty account name would still filter. With a user, the inner count needs the
// filter as well as the outer select, since the join matches on the entry ID alone and would
// otherwise count other accounts' rows.
json LowLevel(TDataModuleMain& db, const QString& table, qint64 parent, const QString* user, bool& hasSub) {
  const QString userFilter = user ? QStringLiteral(" and a.user_name=:user_name") : QString();
  const QString innerFilter = user ? QStringLiteral(" where user_name=:user_name") : QString();
  TSqlParams params{{QStringLiteral("parent"), parent}};
  if (user) params.insert(QStringLiteral("user_name"), *user);
  TQuery q;
  db.QuerySQL(
      q,
      QStringLiteral("select a.EntryID,a.EntryName,b.cnt from %1 a left join (select ParentEntryID,"
                     "count(*) as cnt from %1%2 group by ParentEntryID) b on b.ParentEntryID=a.EntryID "
                     "where a.ParentEntryID=:parent%3")
          .arg(table, innerFilter, userFilter),
      params);
  json list = json::array();
  for (; !q.Eof(); q.Next()) {
    json item = json::object();
    item["EntryID"] = q.Fields(0).AsLargeInt();
    item["EntryName"] = S(q.Fields(1).AsString());
    // The left join keeps entries without children, whose count is then null: three children give
    // "3", none gives "" and not "0".
    item["ChildCount"] = q.Fields(2).IsNull() ? std::string() : std::to_string(q.Fields(2).AsLargeInt());
    list.push_back(std::move(item));
  }
  // Tells whether parent itself has children, not whether the listed entries do.
  hasSub = !list.empty();
  return list;
}

}  // namespace

bool TIDataCache::DC_InsertCatalogInfo(const QString& sUserName, const json& CataLogJson) {
  return Write([&](TDataModuleMain& db) {
    // The query lives inside the body, so it is destroyed before Write commits or rolls back.
    TQuery q;
    q.Prepare(&db, InsertStatement(QStringLiteral("cataloginfo"), true));
    NodeWriter writer(q, sUserName, true);
    writer.Walk(CataLogJson, 0, true);
  });
}

bool TIDataCache::DC_ClearLocalCataLogInfo() {
  // With no data module or no table there is nothing to empty, which counts as success;
  // DC_ClearCatalogInfo returns false in both cases.
  if (!DataModuleMain || !DataModuleMain->TableExists(QStringLiteral("cataloginfo"))) return true;
  return Write([](TDataModuleMain& db) { db.ExecuteSQL(QStringLiteral("delete from cataloginfo")); });
}

bool TIDataCache::DC_ClearCatalogInfo(const QString& sUserName) {
  return Write([&](TDataModuleMain& db) {
    db.ExecuteSQL(QStringLiteral("delete from cataloginfo where user_name=:user_name"),
                  {{QStringLiteral("user_name"), sUserName}});
  });
}

bool TIDataCache::DC_ReplaceCatalogInfo(const QString& sUserName, const json& CataLogJson) {
  return Write([&](TDataModuleMain& db) {
    // This delete is committed even when the trees yield no row, so CataLogJson has to carry the
    // full catalogue and not just a changed part.
    db.ExecuteSQL(QStringLiteral("delete from cataloginfo"));
    TQuery q;
    q.Prepare(&db, InsertStatement(QStringLiteral("cataloginfo"), true));
    NodeWriter writer(q, sUserName, true);
    writer.Walk(CataLogJson, 0, true);
  });
}

TIDataCache::json TIDataCache::DC_QueryCatalogInfoList(const QString& sUserName, qint64 CatalogID) {
  // An unknown entry, an entry without children and a database failure all give the same empty
  // list; a failure shows in the log alone.
  return Read("DC_QueryCatalogInfoList", json::array(), [&](TDataModuleMain& db) {
    QSet<qint64> path;
    return ChildList(db, QStringLiteral("cataloginfo"), sUserName, CatalogID, path);
  });
}

bool TIDataCache::DC_QueryCatalogInfo(const QString& sUserName, qint64 Catalog, QString& retstr) {
  retstr.clear();
  return Read("DC_QueryCatalogInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    // The entry is found by its ID whatever its account, while ChildList below restricts the
    // descendants to sUserName.
    db.QuerySQL(q, QStringLiteral("select %1 from cataloginfo where EntryID=:id").arg(kCatalogColumns),
                {{QStringLiteral("id"), Catalog}});
    if (q.Eof()) return false;
    json node = NodeOf(q);
    q.Close();
    QSet<qint64> path;
    node["ChildCatalogEntryInfos"] =
        ChildList(db, QStringLiteral("cataloginfo"), sUserName, node["EntryID"].get<qint64>(), path);
    json list = json::array();
    list.push_back(std::move(node));
    retstr = Dump(Wrapped(std::move(list)));
    return true;
  });
}

bool TIDataCache::DC_QueryCataSortInfo(const QString& /*sUserName*/, qint64 /*Catalog*/, QString& retstr) {
  return Read("DC_QueryCataSortInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select %1 from cataloginfo where ParentEntryID<=0").arg(kCatalogColumns));
    json list = json::array();
    for (; !q.Eof(); q.Next()) list.push_back(NodeOf(q));
    // retstr is not cleared on entry, so on false it keeps the caller's earlier text, unlike in
    // DC_QueryCatalogInfo.
    if (list.empty()) return false;
    retstr = Dump(Wrapped(std::move(list)));
    return true;
  });
}

// Loads all rows of the root with one query and links them in memory, instead of one query per
// node as ChildList does. The rows sit in the member flTree during the call, so two calls on the
// same object must not overlap.
bool TIDataCache::DC_QueryCatalogTree(qint64 rootid, qint64 Catalog, QList<TCatalogTreeNode>& nodes) {
  nodes.clear();
  flTree.clear();
  const bool read = Read("DC_QueryCatalogInfoEx", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q,
                QStringLiteral("select EntryID,ParentEntryID,EntryName from cataloginfo where RootID=:root"),
                {{QStringLiteral("root"), rootid}});
    for (; !q.Eof(); q.Next())
      flTree.append(rTree{q.Fields(0).AsLargeInt(), q.Fields(1).AsLargeInt(), q.Fields(2).AsString()});
    return true;
  });
  // A failure midway can leave some rows in flTree; returning here keeps a partial tree from being
  // built.
  if (!read) return false;
  // One pass builds the parent index; each entry is then visited once (not once per node, which
  // made a large catalogue quadratic), children in row order, a loop cut where it closes.
  QHash<qint64, QList<int>> childrenOf;
  for (int i = 0; i < flTree.size(); ++i) childrenOf[flTree[i].PID].append(i);
  QSet<qint64> path;
  // A std::function, because the lambda has to call itself by name.
  std::function<void(TCatalogTreeNode&)> addChildren = [&](TCatalogTreeNode& parent) {
    const qint64 id = parent.Info.CataLogId;
    // Rows whose parents chain deeper than the bound were sent as a flat list: cut as a tree is.
    if (path.contains(id) || path.size() + 1 >= kMaxTreeDepth) return;
    path.insert(id);
    const auto found = childrenOf.constFind(id);
    if (found != childrenOf.constEnd()) {
      parent.Children.reserve(found->size());
      for (int i : *found) {
        const rTree& entry = flTree[i];
        // An entry stored as its own parent would otherwise show up once beneath itself; the path
        // check stops the recursion but not that extra item.
        if (entry.ID == id) continue;
        TCatalogTreeNode child{CatalogInfo{entry.ID, entry.Name}, {}};
        addChildren(child);
        parent.Children.append(std::move(child));
      }
    }
    path.remove(id);
  };
  // Catalog may be rootid itself, since a top-level row carries its own ID as RootID. An ID stored
  // in several rows gives one node per row.
  for (const rTree& entry : std::as_const(flTree)) {
    if (entry.ID != Catalog) continue;
    TCatalogTreeNode node{CatalogInfo{entry.ID, entry.Name}, {}};
    addChildren(node);
    nodes.append(std::move(node));
  }
  return !nodes.isEmpty();
}

TCatalogInfos TIDataCache::DC_QueryCatalogChildren(qint64 Catalog) {
  return Read("DC_QueryCatalogInfoEx", TCatalogInfos(), [&](TDataModuleMain& db) {
    TCatalogInfos list;
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select EntryID,EntryName from cataloginfo where ParentEntryID=:parent"),
                {{QStringLiteral("parent"), Catalog}});
    for (; !q.Eof(); q.Next()) list.append(CatalogInfo{q.Fields(0).AsLargeInt(), q.Fields(1).AsString()});
    return list;
  });
}

// Compares ParentID with RootID, so it has to be a top-level entry. With 400 > 410 > 411, asking
// for 411 in 400 gives true, but 411 in 410 gives false. A top-level entry counts as inside
// itself.
bool TIDataCache::DC_IsInCatalog(qint64 childId, qint64 ParentID) {
  return Read("DC_IsInCatalog", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select 1 from cataloginfo where EntryID=:child and RootID=:root limit 1"),
                {{QStringLiteral("child"), childId}, {QStringLiteral("root"), ParentID}});
    return !q.Eof();
  });
}

TIDataCache::json TIDataCache::DC_SearchLowLevelCatalog(qint64 ParentEntryID, const QString& /*pUserName*/,
                                                        bool& IsHasSubNode) {
  // Set before the read because LowLevel assigns it last, and a database failure would skip that.
  IsHasSubNode = false;
  return Read("DC_SearchLowLevelCatalog", json::array(), [&](TDataModuleMain& db) {
    return LowLevel(db, QStringLiteral("cataloginfo"), ParentEntryID, nullptr, IsHasSubNode);
  });
}

bool TIDataCache::DC_QueryMediaType(TCatalogInfos& pCatalogs) {
  return Read("DC_QueryMediaType", false, [&](TDataModuleMain& db) {
    TCatalogInfos list;
    TQuery q;
    db.QuerySQL(q, QStringLiteral("select EntryID,EntryName from cataloginfo where ParentEntryID=400"));
    for (; !q.Eof(); q.Next()) list.append(CatalogInfo{q.Fields(0).AsLargeInt(), q.Fields(1).AsString()});
    // Assigned after the last row is read, so a database failure returns false and leaves the
    // caller's list as it was. An empty result is a success and empties the list.
    pCatalogs = list;
    return true;
  });
}

// Has no bracket around the walk, because Store opens one for each row. A false result can
// therefore mean that some rows were stored and others not. A failed statement preparation is
// logged here, a failed row just clears allStored.
bool TIDataCache::DC_InsertGradeCatalogInfo(const QString& sUserName, const json& CataLogJson) {
  TDataModuleMain* dm = DataModuleMain;
  if (!dm) return false;
  try {
    TQuery q;
    q.Prepare(dm, InsertStatement(QStringLiteral("GradeCatalogInfo"), false));
    NodeWriter writer(q, sUserName, false, dm);
    writer.Walk(CataLogJson, 0, true);
    return writer.allStored;
  } catch (const std::exception& e) {
    WriteLog(QStringLiteral("DC_InsertGradeCatalogInfo"), QString::fromUtf8(e.what()));
    return false;
  }
}

bool TIDataCache::DC_QueryGradeCatalogInfo(const QString& sUserName, QString& retstr) {
  return Read("DC_QueryGradeCatalogInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select %1 from GradeCatalogInfo where user_name=:user_name and ParentEntryID<=0")
            .arg(kCatalogColumns),
        {{QStringLiteral("user_name"), sUserName}});
    json list = json::array();
    for (; !q.Eof(); q.Next()) {
      json node = NodeOf(q);
      // Each top-level entry starts with an empty path, as it has no ancestors.
      QSet<qint64> path;
      node["ChildCatalogEntryInfos"] =
          ChildList(db, QStringLiteral("GradeCatalogInfo"), sUserName, node["EntryID"].get<qint64>(), path);
      list.push_back(std::move(node));
    }
    if (list.empty()) return false;
    retstr = Dump(Wrapped(std::move(list)));
    return true;
  });
}

TIDataCache::json TIDataCache::GadeChildCatalogEntryInfos(const QString& sUserName, qint64 ParentEntryID) {
  return Read("GadeChildCatalogEntryInfos", json::array(), [&](TDataModuleMain& db) {
    QSet<qint64> path;
    return ChildList(db, QStringLiteral("GradeCatalogInfo"), sUserName, ParentEntryID, path);
  });
}

bool TIDataCache::DC_InsertSubjectCatalogInfo(const QString& sUserName, const json& SubjectCataLogJson) {
  // One bracket for all rows, unlike the grade catalogue: a single failing row undoes the whole
  // insert.
  return Write([&](TDataModuleMain& db) {
    TQuery q;
    q.Prepare(&db, InsertStatement(QStringLiteral("SubjectCatalogInfo"), false));
    NodeWriter writer(q, sUserName, false);
    writer.Walk(SubjectCataLogJson, 0, true);
  });
}

bool TIDataCache::DC_QuerySubjectCatalogInfo(const QString& sUserName, json* jsontmp) {
  if (!jsontmp) return false;
  return Read("DC_QuerySubjectCatalogInfo", false, [&](TDataModuleMain& db) {
    TQuery q;
    db.QuerySQL(
        q,
        QStringLiteral("select %1 from SubjectCatalogInfo where user_name=:user_name and ParentEntryID=0")
            .arg(kCatalogColumns),
        {{QStringLiteral("user_name"), sUserName}});
    // Without a top-level row *jsontmp stays untouched. The select has no order, so with several
    // such rows the engine decides which comes first. The node carries no children;
    // SubjectChildCatalogEntryInfos reads those.
    if (q.Eof()) return false;
    *jsontmp = NodeOf(q);
    return true;
  });
}

TIDataCache::json TIDataCache::SubjectChildCatalogEntryInfos(const QString& sUserName, qint64 ParentEntryID) {
  return Read("SubjectChildCatalogEntryInfos", json::array(), [&](TDataModuleMain& db) {
    QSet<qint64> path;
    return ChildList(db, QStringLiteral("SubjectCatalogInfo"), sUserName, ParentEntryID, path);
  });
}

TIDataCache::json TIDataCache::DC_SearchLowLevelSubjectCatalog(qint64 ParentEntryID, const QString& pUserName,
                                                               bool& IsHasSubNode) {
  IsHasSubNode = false;
  return Read("DC_SearchLowLevelSubjectCatalog", json::array(), [&](TDataModuleMain& db) {
    // Passes the account on, so entries and counts cover that account's rows, whereas
    // DC_SearchLowLevelCatalog covers all accounts.
    return LowLevel(db, QStringLiteral("SubjectCatalogInfo"), ParentEntryID, &pUserName, IsHasSubNode);
  });
}

bool TIDataCache::DC_ClearAll() {
  if (!DataModuleMain || !DataModuleMain->TableExists(QStringLiteral("SubjectCatalogInfo"))) return true;
  return Write([](TDataModuleMain& db) { db.ExecuteSQL(QStringLiteral("delete from SubjectCatalogInfo")); });
}

bool TIDataCache::DC_QueryMediaNode(const QString& pFileName, TCatalogInfos& pCatalogs) {
  const QString mediaName = GetMediaTypeName(pFileName, AppPath + QStringLiteral("FileType.ini"));
  return Read("DC_QueryMediaNode", false, [&](TDataModuleMain& db) {
    TCatalogInfos list;
    TQuery q;
    // RootID=400 takes in every level below the media types and entry 400 itself, while
    // DC_QueryMediaType takes the direct children. The escape clause names a single backslash and
    // has to agree with the character LikeContains puts before wildcards.
    db.QuerySQL(
        q,
        QStringLiteral("select EntryID,EntryName from cataloginfo where RootID=400 and EntryName like "
                       ":name escape '\\'"),
        {{QStringLiteral("name"), LikeContains(mediaName)}});
    for (; !q.Eof(); q.Next()) list.append(CatalogInfo{q.Fields(0).AsLargeInt(), q.Fields(1).AsString()});
    pCatalogs = list;
    return true;
  });
}
