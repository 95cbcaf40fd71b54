#pragma once
// The local cache of platform data: the methods that copy what the resource-platform web API returns
// into the local database and answer later reads from it.
//
// Rules every method follows:
// - A write runs inside its own BeginTrans ... CommitTrans bracket (or one bracket per element where
//   the method says so); any failure rolls the bracket back and the method returns false. No method
//   throws and none shows a message.
// - A read returns its "nothing found" result when the database fails (not connected, missing
//   table) and writes a log line; it never throws into the caller.
// - Every value is a bound parameter; a "contains" search matches the words literally.
// - Rows of per-user tables carry an account name: the argument sUserName / pUserName, or
//   CurLoginInfo.UserName where the method says "signed-in account".
// - Tree and combo-box fills have a half here that returns the data, and a widget half in
//   foundation/ui/cache (uDataCacheUi.h).
// - JSON arguments and results are nlohmann::ordered_json: members keep their order, texts are
//   written by dump() without blanks.
#include <QByteArray>
#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include "CommonIntf.h"

class TDataModuleMain;
class QComboBox;
class QTreeWidget;

// One node of a catalogue tree as the tree view shows it.
struct TCatalogTreeNode {
  CatalogInfo Info;
  QList<TCatalogTreeNode> Children;
};

class TIDataCache {
 public:
  using json = nlohmann::ordered_json;

  // ---- signed-in user, security questions, remembered accounts --------------------------------
  // False when the account has no row; otherwise Name, RealName, Mobile, WorkingPhone, HomePhone,
  // Mail, QQ and Icon come from the first row and every other field stays.
  bool DC_QueryUserInfo(const QString& sUserName, TUserInfo& userinfo);
  // Replaces the account's row (delete, then insert) in one bracket; logs the failing statement.
  bool DC_UpdateUserInfo(const TUserInfo& userinfo);
  bool DC_ClearUserinfo(const QString& sUserName);
  // Every stored question (Answer empty); empty when none.
  TUserQuestion QueryAllQuestion();
  // Inserts all questions in one bracket, keeping the rows already there; all or nothing.
  bool UpdateAllQuestion(const TUserQuestion& UserQuestion);
  // Empties the question table (every user) when it exists.
  bool DC_ClearLocalQuestion();
  // Sets the picture of the signed-in user's remembered account (its enciphered account name);
  // pUserName is not used.
  bool DC_UpateLoginList(const QString& pUserName, const QString& pUserIcon);
  // After a password change: the signed-in user's remembered account that keeps its password
  // stores the new enciphered one, so that its next automatic sign-in works; pUserName is not used.
  bool DC_UpdateLoginPassword(const QString& pUserName, const QString& pPassword);

  // ---- catalogues and media types ---------------------------------------------------------------
  // Stores every node of the trees in pre-order, RootID = the top-level node's EntryID, in one
  // bracket (all or nothing).
  bool DC_InsertCatalogInfo(const QString& sUserName, const json& CataLogJson);
  // Empties cataloginfo (every account) when the table exists.
  bool DC_ClearLocalCataLogInfo();
  bool DC_ClearCatalogInfo(const QString& sUserName);
  // A catalogue refresh: the rows of every account go and the trees come in under sUserName, in
  // pre-order with their RootID, all in one bracket, so that a failure keeps the old catalogue
  // whole. Every account's rows go because the table holds one catalogue, the platform's, and the
  // readers that list the sorts do not filter by account: stale rows would show twice.
  bool DC_ReplaceCatalogInfo(const QString& sUserName, const json& CataLogJson);
  // The children of CatalogID (rows of the account), each with its children: a list of nodes.
  json DC_QueryCatalogInfoList(const QString& sUserName, qint64 CatalogID);
  // retstr = {"CatalogEntryInfos":[the node Catalog with its sub-tree]}; false (retstr empty) when
  // the entry is not stored.
  bool DC_QueryCatalogInfo(const QString& sUserName, qint64 Catalog, QString& retstr);
  // retstr = {"CatalogEntryInfos":[every top-level node, without children]}; the arguments do not
  // narrow the selection.
  bool DC_QueryCataSortInfo(const QString& sUserName, qint64 Catalog, QString& retstr);
  // Tree form: clears the tree and fills it with the entry Catalog and its descendants (each item's
  // Qt::UserRole holds its CatalogInfo); false when the entry is not under rootid. Widget half,
  // defined in foundation_ui.
  bool DC_QueryCatalogInfoEx(QTreeWidget* tree, qint64 rootid, qint64 Catalog, QString& retstr);
  // Combo form: the combo box's items become the children of Catalog (Qt::UserRole: CatalogInfo);
  // false (items cleared) when there is none. Widget half, defined in foundation_ui.
  bool DC_QueryCatalogInfoEx(QComboBox* combox, qint64 Catalog, QString& retstr);
  // Tree form, data half: the entry Catalog among the rows of root rootid, with its descendants.
  // False (nodes empty) when the entry is not under that root.
  bool DC_QueryCatalogTree(qint64 rootid, qint64 Catalog, QList<TCatalogTreeNode>& nodes);
  // Combo form, data half: the children of Catalog (of any account).
  TCatalogInfos DC_QueryCatalogChildren(qint64 Catalog);
  bool DC_IsInCatalog(qint64 childId, qint64 ParentID);
  // [{"EntryID":n,"EntryName":"..","ChildCount":"3" or ""}] for the children of ParentEntryID.
  json DC_SearchLowLevelCatalog(qint64 ParentEntryID, const QString& pUserName, bool& IsHasSubNode);
  // The media types (children of entry 400); always true.
  bool DC_QueryMediaType(TCatalogInfos& pCatalogs);
  // The media-type entries (RootID 400) whose name contains the file's media-type name of
  // AppPath + "FileType.ini"; always true.
  bool DC_QueryMediaNode(const QString& pFileName, TCatalogInfos& pCatalogs);
  // One bracket per row; a failing row is skipped. True when every row was stored.
  bool DC_InsertGradeCatalogInfo(const QString& sUserName, const json& CataLogJson);
  bool DC_QueryGradeCatalogInfo(const QString& sUserName, QString& retstr);
  json GadeChildCatalogEntryInfos(const QString& sUserName, qint64 ParentEntryID);
  // All rows in one bracket.
  bool DC_InsertSubjectCatalogInfo(const QString& sUserName, const json& SubjectCataLogJson);
  // Only when jsontmp is given: *jsontmp = the five members of the account's first top-level row.
  bool DC_QuerySubjectCatalogInfo(const QString& sUserName, json* jsontmp);
  json SubjectChildCatalogEntryInfos(const QString& sUserName, qint64 ParentEntryID);
  json DC_SearchLowLevelSubjectCatalog(qint64 ParentEntryID, const QString& pUserName, bool& IsHasSubNode);
  // Empties SubjectCatalogInfo when it exists (no other table).
  bool DC_ClearAll();

  // ---- personal space ---------------------------------------------------------------------------
  bool DC_ClearDirectoryInfo(const QString& sUserName);
  // A list of folder nodes or one node; one bracket per folder, parent before children; a failing
  // folder is skipped. True when every folder was stored.
  bool DC_InsertDirectoryInfo(const QString& sUserName, const json& DirectJson);
  bool DC_CreateDirectory(const QString& sUserName, const QString& DirName, const QString& createtime,
                          qint64 DirID, qint64 ParentID);
  bool DC_ReNameDirectory(const QString& sUserName, qint64 DirID, const QString& DirName);
  // Deletes that folder's row only.
  bool DC_DeleteDirectory(const QString& sUserName, qint64 DirID);
  // Child folders of ParentID except "收藏夹", whose name contains Key when given; empty when none.
  QList<TDirInfo> GetChildDirList(const QString& sUserName, const QString& Key, qint64 ParentID);
  // Folder nodes under DirID with their sub-trees ("SubDirectories" null for a leaf); null when none.
  json DC_QueryDirectoryList(const QString& sUserName, qint64 DirID);
  // retstr = {"Directories":[the root folder with its sub-tree]}; false when there is no root.
  bool DC_QueryDirectoryInfo(const QString& sUserName, QString& retstr);
  // parent_dir_id of the folder (any account); -1 when not stored.
  qint64 GetParentID(qint64 DirID);
  // True when CurrentDir is CutDirID or lies inside it.
  bool DC_CheckClipboard(qint64 CutDirID, qint64 CurrentDir);
  // All rows in one bracket; false for an empty array.
  bool DC_InsertMyResource(const QString& sUserName, qint64 Directory, const TMyResources& Resourceinfos);
  // Deletes every cached resource of the account (dirId does not narrow it).
  bool DC_ClearMyResource(const QString& sUserName, qint64 dirId);
  // Deletes the listed resources of the account; an empty list deletes all of them.
  bool DC_DelMyResource(const QString& sUserName, const TInt64s& ResourceIDs);
  // Per element, own bracket: title and update_time on the rows of its ID (any account).
  bool DC_UpdateMyresource(const QString& sUserName, const TUploadData& Resourceinfos);
  // Signed-in account's resources of Dir; sort 0 title, 1 newest first, 2 largest first. Always true.
  bool DC_QueryMyResource_sort(qint64 Dir, const QString& Keys, int sort, TMyResources& Resourceinfos);

  // ---- favourite and shared resources ----------------------------------------------------------
  bool DC_ClearFavoriteResource(const QString& sUserName);
  // One bracket per element; stops at the first failure (those before stay).
  bool DC_InsertFavoriteResource(const QString& sUserName, const TSharedResources& sFavoriteResource);
  // Signed-in account; fromtime/totime do not narrow. False (array unchanged) when none.
  bool DC_QueryFavoriteResource(qint64 Directory, const QString& fromtime, const QString& totime,
                                const QString& keys, bool OnlyChoiced, bool OnlyFreeResource,
                                TSharedResources& sFavoriteResource);
  bool DC_QueryFavoriteResource_sort(const QString& sUserName, qint64 Directory, const QString& fromtime,
                                     const QString& totime, const QString& keys, int sort,
                                     bool is_choiced_resource, bool is_free,
                                     TSharedResources& sFavoriteResource);
  // An empty list deletes nothing and gives false.
  bool DC_DelFavoriteResource(const QString& sUserName, const TInt64s& ResourceIDs);
  bool DC_UpdateFavoriteResource(const QString& sUserName, const TSharedResource& sFavoriteResource);
  // True when the signed-in account has NOT collected the resource yet.
  bool DC_CheckFav(qint64 Resouce);
  bool DC_QueryDirFavSource(const QString& sUserName, qint64 DirID, TInt64s& SourceIDs);
  bool DC_DeleteDirFav(const QString& sUserName, qint64 DirID);
  bool DC_ClearSharingResource(const QString& sUserName);
  bool DC_InsertSharingResource(const QString& sUserName, const TSharedResources& sSharingResource);
  // keys matched against the keyword column; Status > 0 narrows to that sharing status.
  bool DC_QuerySharingResource_Sort(const QString& sUserName, qint64 Status, const QString& FromTime,
                                    const QString& ToTime, const QString& keys, int sort,
                                    TSharedResources& sSharingResources);
  bool DC_QuerySharingResourceRequest(const QString& sUserName, qint64 Status, const QString& FromTime,
                                      const QString& ToTime,
                                      TSharingResourceRequestLogInfos& sSharingResourceRequestLogInfos);
  bool DC_UpdateMySharingresource(const QString& sUserName, const TSharedResources& Resourceinfos);

  // ---- transfer tasks (signed-in account) -------------------------------------------------------
  // True when some task's file has that bare file name (any status, trash included).
  bool DC_CheckUploadTask(const QString& filename);
  bool DC_InsertUploadTask(const TUploadTask& UploadTasks);
  // Every account's running tasks outside the trash become waiting.
  bool DC_StopAllUPload();
  // status 0: every task outside the trash that is not finished; otherwise that status. The saved
  // queue is only read. Always true.
  bool DC_QueryUploadTask(TUploadTasks& UploadTasks, int status);
  bool DC_QueryUploadTaskDel(TUploadTasks& UploadTasks);
  bool DC_UpdataUploadTask(const TUploadTask& UploadTasks);
  // flag 1: into the trash with the time; any other flag: DelStatus = flag only.
  bool DC_UpdataUploadTaskDel(const QString& taskid, int flag);
  bool DC_DeleteUploadTask(const TUploadTasks& UploadTasks);
  // Deletes the unfinished tasks outside the trash.
  bool DC_ClearuploadTask();
  bool DC_InsertDownloadTask(const TDownloadTask& DownloadTasks);
  bool DC_QueryDownloadTask(TDownloadTasks& DownloadTasks, int status);
  bool DC_QueryDownloadTaskDel(TDownloadTasks& DownloadTasks);
  // Replaces TaskID by NewTaskID (TaskID when empty); the object takes the new ID after the commit.
  bool DC_UpdataDownloadTask(TDownloadTask& DownloadTasks);
  bool DC_UpdataDownloadTaskDel(const QString& taskid, int flag);
  bool DC_DeleteDownloadTask(const TDownloadTasks& DownloadTasks);
  // The FileID (code-page bytes) of the first unfinished task outside the trash that holds sourceid.
  bool DC_CheckDownloadTask(qint64 sourceid, QByteArray& Guid);

  // ---- search pages, transfer history, recommendations -----------------------------------------
  // One bracket per row; true when every row was stored.
  bool DC_InsertRetrieveResource(const TInt64s& Catalogs, const QString& SearchKey, bool choiced,
                                 bool OnlyFree, int PageSize, int PageIndex, const TUploadData& Resources);
  bool DC_RetrieveResource(const TInt64s& Catalogs, const QString& SearchKey, bool choiced, bool OnlyFree,
                           int PageSize, int PageIndex, TUploadData& Resources);
  bool DC_DeleteRetrieveResourceWithTime(int valid_hours);
  bool DC_InsertHistoryUpInfo(const QString& sUserName, const TUploadData& data);
  bool DC_QueryHistoryUpInfo(const QString& sUserName, const QString& fromtime, const QString& totime,
                             QString& retstr);
  bool DC_ClearHistoryUpInfo(const QString& sUserName);
  bool DC_InsertHistoryDownInfo(const QString& sUserName, const TUploadData& data);
  bool DC_QueryHistoryDownInfo(const QString& sUserName, const QString& fromtime, const QString& totime,
                               QString& retstr);
  bool DC_ClearHistoryDownInfo(const QString& sUserName);
  bool DC_InsertHotResourceInfo(int RsType, const TRecommendRsInfo& data);
  bool DC_QueryHotResourceInfo(int RsType, QString& retstr);
  bool DC_ClearHotResourceInfo(int RsType);
  bool DC_InsertChoicedResourceInfo(int RsType, const TRecommendRsInfo& data);
  bool DC_QueryChoicedResourceInfo(int RsType, QString& retstr);
  bool DC_ClearChoicedResourceInfo(int RsType);

 private:
  // Scratch list of the tree fill.
  QList<rTree> flTree;
};

// The one cache object of the program.
extern TIDataCache* const DataCache;
