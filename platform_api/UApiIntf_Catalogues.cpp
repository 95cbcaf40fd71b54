// Catalogue operations: the full catalogue into the local cache, trees and lists built from it,
// the catalogue entries of resources, and the small queries of the same base.
#include "UApiIntf.h"
#include "UApiIntf_ResourceFields.h"
#include "uDataCache.h"

namespace {

using apifields::ReadFields;
using apifields::TFields;
using qjson::Json;

// Each pair ties a member name of the reply to the TSysinfo field that receives it.
// QuerySystemConfigInfo passes the table to ReadFields, so another setting of the same kind needs
// a field and a row here, not new parsing code.
const TFields<TSysinfo> kSysinfo = {{"Name", &TSysinfo::SysName},
                                    {"Copyright", &TSysinfo::Copyright},
                                    {"RemarkStatus", &TSysinfo::RemarkStatus},
                                    {"RemarkAuditingConfig", &TSysinfo::RemarkAuditingConfig},
                                    {"ResourceAuditingConfig", &TSysinfo::ResourceAuditingConfig}};

CatalogInfo EntryInfo(const Json& entry) {
  return CatalogInfo{qjson::Int(entry, "EntryID"), qjson::Text(entry, "EntryName")};
}

// False for a missing member, a null, an object and an empty array alike, so callers can skip the
// recursion or keep their old data with one test.
bool HasItems(const Json& v) {
  return v.is_array() && !v.empty();
}

// Keeps the order of the list and does not remove duplicates. Anything that is not an array gives
// an empty list.
TInt64s IdsOf(const Json& list) {
  TInt64s ids;
  if (list.is_array())
    for (const Json& e : list) ids.append(qjson::Int(e, "ID"));
  return ids;
}

}  // namespace

namespace UApiIntf {

using UApiHttp::THttpObj;

// Walks the entries depth first in one of two modes. In tree mode each entry becomes a node and
// its children are added below it; otherwise the entries of this level go flat into the box and
// their children are not visited.
void TApi::FillCatalogTree(TTreeNodes* tree, TCatalogInfos* box, bool treeMode, TTreeNode* parent,
                           const Json& entries) {
  // The counter is static so that it survives the recursion, and thread_local so that walks on
  // different threads do not count against each other. Once the guard reports too deep, the
  // entries of that level are left out and no error is raised.
  static thread_local int depth = 0;
  const resfields::TDepthGuard guard(depth);
  if (guard.TooDeep() || !entries.is_array()) return;
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    const CatalogInfo info = EntryInfo(entry);
    if (!treeMode) {
      if (box) box->append(info);
      continue;
    }
    TTreeNode node{info.CataLogText, info, {}};
    TTreeNode* added = nullptr;
    if (parent) {
      parent->Children.append(node);
      // The pointer is taken after the append because appending may move the elements. It stays
      // good during the recursive call, which changes the children of this node but not the list
      // the node sits in.
      added = &parent->Children.last();
    } else if (tree) {
      // Roots are prepended while children are appended, so roots end up in reverse: entries 1, 2,
      // 3 at the top level give 3, 2, 1, but the same three below a parent stay 1, 2, 3.
      tree->prepend(node);
      added = &tree->first();
    } else {
      continue;
    }
    const Json& children = qjson::Member(entry, "ChildCatalogEntryInfos");
    if (HasItems(children)) FillCatalogTree(tree, box, true, added, children);
  }
}

// Flattens a whole subtree into list.CatalogInfos, each parent before its children: entry 2 with
// child 3, followed by entry 4, gives 2, 3, 4. The nesting itself is not kept.
void TApi::FillResourceCatalogs(const Json& entries, CatalogsList& list) {
  static thread_local int depth = 0;
  const resfields::TDepthGuard guard(depth);
  if (guard.TooDeep() || !entries.is_array()) return;
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    list.CatalogInfos.append(EntryInfo(entry));
    const Json& children = qjson::Member(entry, "ChildCatalogEntryInfos");
    if (HasItems(children)) FillResourceCatalogs(children, list);
  }
}

// The local catalogue is replaced only by a catalogue that arrived whole, and in one bracket: a
// failed download or a failed store keeps the catalogue that was there.
bool TApi::QueryAllCatalog(QString& exceptstr) {
  Json obj;
  if (!Accept(THttpObj(LoginKey).QueryCatalogInfo(-1, true), obj, exceptstr)) return false;
  const Json& entries = qjson::Member(obj, "CatalogEntryInfos");
  if (DataCache->DC_ReplaceCatalogInfo(CurLoginInfo.UserName, entries.is_array() ? entries : Json::array()))
    return true;
  // The download has succeeded at this point and the cache call gives back no text, so the message
  // has to be set here.
  exceptstr = QStringLiteral("资源目录保存失败。");
  return false;
}

bool TApi::QueryCatalogLastUpdateTime(QString& LastUpdateTime, QString& exceptstr) {
  return Run(THttpObj(LoginKey).QueryCatalogLastUpdateTime(), exceptstr,
             [&](const Json& obj) { LastUpdateTime = qjson::Text(obj, "LastUpdateTime"); });
}

// Reads the local cache and never asks the server, so exceptstr stays as the caller passed it.
// CatalogBox also acts as a switch: with a box and Recursive set, the tree is filled and the box
// is left alone; with a box and no Recursive, the box gets one flat level.
bool TApi::QueryCatalogInfo(TTreeNodes* CatalogTree, TCatalogInfos* CatalogBox, qint64 Catalog,
                            bool Recursive, QString& exceptstr) {
  (void)exceptstr;
  const QString user = CurLoginInfo.UserName;
  QString text;
  // A positive id and a zero or negative id go to different cache queries, but both answers are
  // read through the same CatalogEntryInfos member below.
  if (Catalog > 0)
    DataCache->DC_QueryCatalogInfo(user, Catalog, text);
  else
    DataCache->DC_QueryCataSortInfo(user, Catalog, text);
  Json obj;
  // The result of the parse is not tested. If no entry array comes out of the text,
  // FillCatalogTree adds nothing, so the chosen container ends up empty and the call still returns
  // true.
  qjson::ParseObject(text, obj);
  const Json& entries = qjson::Member(obj, "CatalogEntryInfos");
  if (CatalogBox) {
    if (Recursive) {
      if (CatalogTree) {
        CatalogTree->clear();
        FillCatalogTree(CatalogTree, nullptr, true, nullptr, entries);
      }
    } else {
      CatalogBox->clear();
      FillCatalogTree(nullptr, CatalogBox, false, nullptr, entries);
    }
    return true;
  }
  // Without a box, Recursive plays no part: a positive id and a tree are both required, and every
  // other combination returns false with nothing changed.
  if (Catalog > 0 && CatalogTree) {
    CatalogTree->clear();
    FillCatalogTree(CatalogTree, nullptr, true, nullptr, entries);
    return true;
  }
  return false;
}

namespace {
// Copies a cache node with its whole subtree, keeping the order of the children. The caption of
// the node is the text of its catalogue entry.
TApi::TTreeNode FromCacheNode(const TCatalogTreeNode& n) {
  TApi::TTreeNode node{n.Info.CataLogText, n.Info, {}};
  for (const TCatalogTreeNode& c : n.Children) node.Children.append(FromCacheNode(c));
  return node;
}
}  // namespace

// The tree is cleared and refilled whatever the cache reports, so after a false result the old
// content is gone. Roots are appended here and keep the order of the cache, unlike those built by
// FillCatalogTree.
bool TApi::QueryCatalogInfoEX(TTreeNodes& CatalogTree, qint64 RootID, qint64 Catalog, QString& exceptstr) {
  (void)exceptstr;
  QList<TCatalogTreeNode> nodes;
  const bool ok = DataCache->DC_QueryCatalogTree(RootID, Catalog, nodes);
  CatalogTree.clear();
  for (const TCatalogTreeNode& n : nodes) CatalogTree.append(FromCacheNode(n));
  return ok;
}

bool TApi::QueryCatalogInfoEX(TCatalogInfos& catalogBox, qint64 Catalog, QString& exceptstr) {
  (void)exceptstr;
  catalogBox = DataCache->DC_QueryCatalogChildren(Catalog);
  // False means that no children were found; a catalogue without children and a query that yielded
  // nothing look the same to the caller. The box has been overwritten in both cases.
  return !catalogBox.isEmpty();
}

bool TApi::QueryGradeCatalogInfo(TTreeNodes& CatalogTree, QString& exceptstr) {
  QString text;
  Json obj;
  // The cached text is used if the cache has it and it parses. Either failure leads to the server,
  // and the downloaded answer is used for this call without being stored here.
  if (!DataCache->DC_QueryGradeCatalogInfo(CurLoginInfo.UserName, text) || !qjson::ParseObject(text, obj)) {
    if (!Accept(THttpObj(LoginKey).QueryGradeCatalogInfo(), obj, exceptstr)) return false;
  }
  // Cleared after the last point of failure, so a failed download leaves the caller's tree as it
  // was.
  CatalogTree.clear();
  FillCatalogTree(&CatalogTree, nullptr, true, nullptr, qjson::Member(obj, "CatalogEntryInfos"));
  return true;
}

bool TApi::QuerySubjectCatalogInfo(TTreeNodes* CatalogTree, QString& exceptstr) {
  const QString user = CurLoginInfo.UserName;
  Json cached;
  if (!DataCache->DC_QuerySubjectCatalogInfo(user, &cached) || !cached.is_object()) {
    Json obj;
    if (!Accept(THttpObj(LoginKey).QuerySubjectCatalogInfo(), obj, exceptstr)) return false;
    const Json& entries = qjson::Member(obj, "CatalogEntryInfos");
    DataCache->DC_InsertSubjectCatalogInfo(user, entries.is_array() ? entries : Json::array());
    return true;
  }
  // The cached root is added just to a tree that exists and is still empty. A tree that already
  // has nodes is not changed, and the call returns false.
  if (!CatalogTree || !CatalogTree->isEmpty()) return false;
  const CatalogInfo info = EntryInfo(cached);
  CatalogTree->append(TTreeNode{info.CataLogText, info, {}});
  return true;
}

bool TApi::AddResourceCatalogInfo(qint64 SourceId, const TCatalogInfos& Catalogs, QString& exceptstr) {
  Json obj;
  // Success takes both an accepted reply and a true Result. When the server accepts the call but
  // answers Result false, this method returns false without setting a text of its own.
  return Accept(THttpObj(LoginKey).AddResourceCatalogInfo(SourceId, Catalogs), obj, exceptstr) &&
         qjson::Bool(obj, "Result");
}

bool TApi::DeleteResourceCatalogInfo(qint64 Resource, const TCatalogInfos& Catalogs, QString& exceptstr) {
  Json obj;
  return Accept(THttpObj(LoginKey).DeleteResourceCatalogInfo(Resource, Catalogs), obj, exceptstr) &&
         qjson::Bool(obj, "Result");
}

bool TApi::QueryResourceCatalogInfos(const TInt64s& Resources, QString& exceptstr,
                                     TResourceCataLogInfos& list) {
  return Run(THttpObj(LoginKey).QueryResourceCatalogInfo(Resources), exceptstr, [&](const Json& obj) {
    // Collected in a local list and assigned at the end, so the caller's list is replaced in one
    // step and not mixed with entries from an earlier call.
    TResourceCataLogInfos result;
    const Json& members = qjson::Member(obj, "ResourceCatalogInfos");
    if (members.is_array()) {
      for (const Json& m : members) {
        TResourceCataLogInfo info;
        info.Resource = qjson::Int(m, "Resource");
        const Json& entries = qjson::Member(m, "CatalogInfos");
        if (entries.is_array()) {
          for (const Json& e : entries) {
            // Each top entry gets its own CatalogsList, and everything beneath it is flattened
            // into that list. Entry 1 with child 2 and grandchild 3 gives ID 1 with CatalogInfos
            // 2, 3; the top entry itself is not repeated there.
            CatalogsList cl;
            cl.ID = qjson::Int(e, "EntryID");
            cl.Text = qjson::Text(e, "EntryName");
            const Json& children = qjson::Member(e, "ChildCatalogEntryInfos");
            if (HasItems(children)) FillResourceCatalogs(children, cl);
            info.CatalogInfos.append(cl);
          }
        }
        result.append(info);
      }
    }
    list = result;
  });
}

bool TApi::QueryDeptHierarchyInfo(qint64 DeptID, TDeptInfos& Deptinfo, QString& exceptionstr) {
  return Run(THttpObj(LoginKey).QueryDeptHierarchyInfo(DeptID), exceptionstr, [&](const Json& obj) {
    const Json& list = qjson::Member(obj, "HierarchyDepts");
    // An empty or missing hierarchy leaves Deptinfo as it was and does not turn the call into a
    // failure, so the caller may still be looking at its earlier departments.
    if (!HasItems(list)) return;
    TDeptInfos depts;
    for (const Json& d : list) {
      TDeptInfo dept;
      dept.ID = qjson::Int(d, "ID");
      dept.Name = qjson::Text(d, "Name");
      depts.append(dept);
    }
    Deptinfo = depts;
  });
}

bool TApi::QuerySystemConfigInfo(QString& exceptstr) {
  return Run(THttpObj(LoginKey).QuerySystemConfigInfo(), exceptstr,
             [&](const Json& obj) { ReadFields(obj, SysInfo, {&kSysinfo}); });
}

bool TApi::SetFocusSubjectAndGradeParam(const TInt64s& Subjects, const TInt64s& Grades, QString& exceptstr) {
  // No handler is passed because nothing in the answer is used beyond whether the call succeeded.
  return Run(THttpObj(LoginKey).SetFocusSubjectAndGrade(Subjects, Grades), exceptstr, nullptr);
}

// The error text is taken by value, so a caller learns of a failure from the return value alone.
bool TApi::QueryFocusSubjectAndGrade(TUserFocuseList& Subjectlist, TUserFocuseList& GradeList,
                                     QString excptstr) {
  return Run(THttpObj(LoginKey).QueryFocusSubjectAndGrade(), excptstr, [&](const Json& obj) {
    Subjectlist = IdsOf(qjson::Member(obj, "Subjects"));
    GradeList = IdsOf(qjson::Member(obj, "Grades"));
  });
}

bool TApi::QueryUserSpaceUsageInfo(qint64& pCapacity, qint64& pSpaceUsed, QString exceptstr) {
  return Run(THttpObj(LoginKey).QueryUserSpaceUsageInfo(), exceptstr, [&](const Json& obj) {
    pCapacity = qjson::Int(obj, "Capacity");
    pSpaceUsed = qjson::Int(obj, "SpaceUsed");
  });
}

bool TApi::QueryMyResourceStatInf(int& pTotalResources, int& pSharedResources, int& pAuditingResources,
                                  QString exceptstr) {
  return Run(THttpObj(LoginKey).QueryMyResourceStatInfo(), exceptstr, [&](const Json& obj) {
    // The counts are read as 64-bit numbers and narrowed to int, so they are expected to stay
    // within 2147483647.
    pTotalResources = int(qjson::Int(obj, "TotalResources"));
    pSharedResources = int(qjson::Int(obj, "SharedResources"));
    pAuditingResources = int(qjson::Int(obj, "AuditingResources"));
  });
}

}  // namespace UApiIntf
