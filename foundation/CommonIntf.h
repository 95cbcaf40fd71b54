#pragma once
// Records, classes and globals of the resource-platform client: resource metadata, folders,
// catalogues, sharing requests, transfer tasks and the signed-in user.
//
// The platform's "classes" are plain value types here: an array of them owns its elements and a
// record that refers to another object (a user's department, a comment's resource) holds it by
// value, so no caller has to free anything. Every server ID is 64-bit.
#include <QList>
#include <QString>
#include <QStringList>

// The enumerations of this unit share two names with the file-transfer client's (uVars.h); each
// unit keeps its own in a namespace of the unit's name.
namespace CommonIntf {
// Status of a row of the local transfer task tables.
enum TransStatus { WORKING, WAITING, STOP, COMPLETE };
enum TransOperate { DOWNLOAD, UPLOAD, UPDATE };
}  // namespace CommonIntf

enum TDirType { SPACETYPE, FAVTYPE };
enum SharingStatus { sPrivate, sPublic, sAuditing, sRejected };
enum ResourceStatus { Normal, Invalid, Locked, Freezed, Deleted };

using TInt64s = QList<qint64>;
using TUserFocuseList = QList<qint64>;

struct TLoginInfo {
  QString UserName;
  QString Userpwd;
  bool loginFlag = false;
};

struct UserQuestion {
  qint64 ID = 0;
  QString Question;
  QString Answer;
};
using TUserQuestion = QList<UserQuestion>;

struct TDeptInfo {
  qint64 ID = 0;
  qint64 ParentID = 0;
  QString Name;
  QString DeptAddr;
  qint64 DeptType = 0;
  QString Desc;
  QString DeptAcronym;
  QString DeptIcon;
};
using TDeptInfos = QList<TDeptInfo>;

struct TUserInfo {
  qint64 ID = 0;
  QString Name;
  QString RealName;
  TDeptInfo Department;
  QString UserSex;
  QString IdentityCode;
  QString Mobile;
  QString WorkingPhone;
  QString HomePhone;
  QString Mail;
  QString QQ;
  QString Icon;      // picture as Base64 text
  QString Password;  // enciphered under the default key, never the clear text
  bool KeepPasswod = false;
  bool AutoLogin = false;
  TUserFocuseList Subjectlst;
  TUserFocuseList Gradelst;
};

struct TSharingResourceRequestInfo {
  qint64 Resource = 0;
  qint64 Cost = 0;
};
using TSharingResourceRequestInfos = QList<TSharingResourceRequestInfo>;

struct TSharingResourceRequestLogInfo {
  qint64 Resource = 0;
  qint64 Status = 0;
  QString Remark;
  QString Scope;
  int Cost = 0;
  QString SubmitTime;
  bool AuditResult = false;
  QString AuditSuggestion;
  QString AuditTime;
  bool IsChoiced = false;
  bool IsRecommended = false;
};
using TSharingResourceRequestLogInfos = QList<TSharingResourceRequestLogInfo>;

struct RemarkInfo {
  qint64 ID = 0;
  qint64 ParentID = 0;
  qint64 UserID = 0;
  QString UserName;
  QString UserIcon;
  QString Title;
  QString Remark;
  QString PublishTime;
  QList<RemarkInfo> ChildRemarks;  // the replies
  QString SourceTile;
  QString SourceSummary;
  int Status = 0;
};
using TRemarkInfos = QList<RemarkInfo>;

struct EvaluateInfo {
  qint64 UserID = 0;
  QString UserName;
  qint64 Resource = 0;
  qint64 Grade = 0;
  QString GradeTime;
};
using TEvaluateInfo = QList<EvaluateInfo>;

struct RecommendRsInfo {
  qint64 ResourceID = 0;
  qint64 Subject = 0;
  int ChoicedType = 0;
  QString UpdateTime;
  int DownloadTimes = 0;
  int StoreupTimes = 0;
};
using TRecommendRsInfo = QList<RecommendRsInfo>;

struct UserPointInfo {
  qint64 ID = 0;
  QString Name;
  int Balance = 0;
  QString Title;
};
using TUserPointInfo = QList<UserPointInfo>;

struct TSystemSet {
  bool AutoStartUp = false;
  int CloseType = 0;
  int MinType = 0;
  int SaveDirStyle = 0;
  QString CustomSaveDir;
  bool begindownafteropen = false;
  bool beginupafteropen = false;
};

using AttachmentsName = QStringList;

struct Announcements {
  qint64 AnnID = 0;
  QString PublisherName;
  QString AnnTitle;
  QString AnnContent;
  QString PublishDate;
  AttachmentsName Attachments;
};
using TAnnouncements = QList<Announcements>;

struct TI_Cash {
  QString Name;
  int Balance = 0;
  QString Units;
  QString Title;
  QString TitleIcon;
  QString CurrencyIcon;
};
using TAccountInfos = QList<TI_Cash>;

struct UpgradeFileInfo {
  qint64 FileID = 0;
  QString FileName;
  QString Version;
  qint64 Size = 0;
  QString PublishTime;
};
using TUpgradeFileInfo = QList<UpgradeFileInfo>;

struct TSysinfo {
  QString SysName;
  QString Copyright;
  int RemarkStatus = 0;
  int RemarkAuditingConfig = 0;
  int ResourceAuditingConfig = 0;
};

struct CatalogIDs {
  TInt64s catalogs;
};

struct rTree {
  qint64 ID = 0;
  qint64 PID = 0;
  QString Name;
};

struct TDirInfo {
  qint64 DirID = -1;  // -1 = none
  QString DirName;
  QString CreateTime;
};

struct CatalogInfo {
  qint64 CataLogId = 0;
  QString CataLogText;
};
using TCatalogInfos = QList<CatalogInfo>;

struct CatalogsList {
  TCatalogInfos CatalogInfos;
  qint64 ID = 0;
  QString Text;
};
using TCatalogsList = QList<CatalogsList>;

struct TResourceCataLogInfo {
  qint64 Resource = 0;
  TCatalogsList CatalogInfos;
};
using TResourceCataLogInfos = QList<TResourceCataLogInfo>;

// The metadata of one resource; field names are the server's keys.
struct UploadData {
  QString UploadTime;
  QString DownLoadTime;
  QString TaskIdentity;
  QString Author;
  QString AuthorUnit;
  QString AuthorAddr;
  QString AuthorMail;
  QString OtherAuthors;
  QString Publisher;
  QString PublisherUnit;
  QString PublisherUnitAddr;
  QString PublisherUnitMail;
  QString Source;
  QString Path;
  qint64 Dir = 0;
  bool IsChoiced = false;
  bool IsRecommended = false;
  qint64 ID = 0;
  QString Title;
  QString Summary;
  QString Keys;
  QString Lang;
  QString ApplyScope;
  QString Copyright;
  QString Version;
  QString LastUpdateTime;
  double Score = 0;
  qint64 ResourceSize = 0;
  ResourceStatus Status = Normal;
};
using TUploadData = QList<UploadData>;

struct TSharedResource : UploadData {
  SharingStatus ResourceSharingStatus = sPrivate;
  qint64 SharingRequestID = 0;
  TCatalogsList sCatalogInfo;
  int DownloadCount = 0;
  int CollectCount = 0;
  QString CollectTime;
  qint64 CollectDir = 0;
  qint64 Cost = 0;
  // A folder field of its own that hides the inherited one; the inherited field stays reachable
  // as UploadData::Dir, as the server fills both.
  qint64 Dir = 0;
  qint64 SharingScope = 0;
  int RemarkCount = 0;
  qint64 NominalAuthorID = 0;
  QString NominalAuthorName;
};
using TSharedResources = QList<TSharedResource>;

struct TMyResource : UploadData {
  SharingStatus ResourceSharingStatus = sPrivate;
};
using TMyResources = QList<TMyResource>;

struct Comment {
  UploadData inUploadData;
  RemarkInfo inRemarkInfo;
};
using TComments = QList<Comment>;

// Speed sampling of a transfer.
struct UploadTime {
  quint32 lastTime = 0;  // tick count
  int count = 0;
};

struct TQuerySharingResourceRequest {
  qint64 IsAudited = 0;
  qint64 AuditorID = 0;
  QString Auditor;
  QString AuditTime;
  bool Passed = false;
  QString Opinion;
  bool IsChoiced = false;
  bool IsRecommended = false;
};
using TQuerySharingResourceRequests = QList<TQuerySharingResourceRequest>;

struct TUploadTask {
  QString TaskID;
  QString SourceID;
  QString filename;
  qint64 FileSize = 0;
  int progress = 0;
  QString speed;  // as shown, ending " KB/S"
  QString lastTime;
  CommonIntf::TransStatus Status = CommonIntf::WORKING;
  QString CreateTime;
  QString CompleteTime;
  QString DeleteTime;
  qint64 DirID = 0;
  quint32 LastTransTime = 0;  // tick count of the last progress report
  qint64 ParentID = 0;        // the task-content node that asked for the upload
};
using TUploadTasks = QList<TUploadTask>;

struct TDownloadTask {
  QString NewTaskID;
  QString TaskID;
  QString FileID;
  QString Title;
  QString FileName;
  qint64 FileSize = 0;
  int progress = 0;
  QString speed;
  QString lastTime;
  CommonIntf::TransStatus Status = CommonIntf::WORKING;
  QString CreateTime;
  QString CompleteTime;
  QString DeleteTime;
  TInt64s SourceID;
};
using TDownloadTasks = QList<TDownloadTask>;

struct TUpLoadSource {
  QString UpLoadSourcePathName;
  int FileType = 0;
  qint64 TargetDir = 0;
};

// Program-wide state. Read and written on the user-interface thread only.
extern TUserInfo CurUserInfo;
extern TLoginInfo CurLoginInfo;
extern TInt64s FavoriteResourceIDs;
// The program folder with a trailing "/"; set by the program at start.
extern QString AppPath;
extern TSystemSet SystemSet;  // nothing fills it: it keeps its zero values
extern TSysinfo SysInfo;
extern QString ResApiUrl;
extern QString ResUserUrl;
extern QString ResFileUrl;

// Fields of the start-up parameter.
extern QString ParamAccount;
extern qint64 ParamUserID;  // -1 when the field is blank
extern QString ParamToken;
extern QString ParamResultUrl;
extern QString ParamServer;
extern QString ParamPort;
extern QString ParamSvrIP;
extern QString ParamSvrPort;

// ---- File types and file helpers -------------------------------------------------------------
// The widget half (pictures, Base64 pictures, label hints) is in CommonIntfUi.h.

class QIODevice;

// The 48 known upper-case extensions; a file's index here is its file-type code (the viewer).
inline constexpr int kKnownExtCount = 48;
extern const char* const KnownExtTable[kKnownExtCount];

// One row of the magic-number table: description, name, extension, leading bytes as hex digits.
struct TMagicNumber {
  const char* Description;
  const char* Name;
  const char* Extension;
  const char* Magic;
};
inline constexpr int kMagicNumberCount = 31;
extern const TMagicNumber MagicNumberTable[kMagicNumberCount];

// The extension without the dot in upper case (ASCII letters only); empty without one.
QString GetFileExtUpper(const QString& fileName);
// The name or path without its extension and dot (the folder part stays).
QString GetFileNameNoExt(const QString& fileName);
// 0..47 by KnownExtTable, -1 when not listed.
int GetKnownExtIndex(const QString& fileName);
// The icon category 1..16 of a file (13 for anything not listed).
int GetFileCategory(const QString& fileName);
// Size in KiB rounded down; -1 when the file does not exist or cannot be read.
qint64 GetFileSizeKB(const QString& path);
// True when the file exists and cannot be opened for reading and writing, or another program holds
// a lock on it.
bool IsFileInUse(const QString& path);
// HH:MM:SS (hours grow past two digits); a negative count shows as 00:00:00.
QString FormatSecondsHMS(qint64 seconds);
// Whether the name holds one of \ / : * ? " > < |, and with extra also ' % _.
bool HasInvalidNameChars(const QString& name, bool extra);
bool IsFavoriteResource(qint64 resourceID);
// Match the first 16 bytes against MagicNumberTable; out-arguments are left alone without a match.
// Shorter content is compared as far as it goes.
bool DetectFileTypeByFile(const QString& path, QString& description, QString& name, QString& extension);
// The same for the bytes at the device's position; the device is left after the bytes read.
bool DetectFileTypeByStream(QIODevice* stream, QString& description, QString& name, QString& extension);
bool DetectFileTypeByBytes(const QByteArray& head, QString& description, QString& name, QString& extension);
// The media-type name of a file from "FileType.ini" (lines name = comma list of extensions); the
// last line with an item containing the lower-case extension wins; "default" otherwise.
QString GetMediaTypeName(const QString& fileName, const QString& iniPath);
