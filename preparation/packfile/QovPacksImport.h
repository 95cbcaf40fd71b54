#pragma once
// The offline player's import of a package file: a file that may come from anyone, unpacked into
// a fresh folder of the player's work folder. Nothing in it may write outside that folder, fill the
// disk or crash the player; anything doubtful refuses the whole package and leaves no trace.
#include <QString>

#include <atomic>
#include <functional>

#include "CommonIntf_Ruv.h"
#include "QovPacks.h"

namespace qovpacks {

// The reasons shown after "加载的备课包有误，无法打开！\r\r错误信息：".
inline const QString kReasonNotZlib = QStringLiteral("备课包文件不是有效的压缩数据");
inline const QString kReasonNotZip = QStringLiteral("备课包内容不是有效的ZIP文件");
inline const QString kReasonUnsafe = QStringLiteral("备课包中含有不安全的文件：");  // + entry name
inline const QString kReasonTooLarge = QStringLiteral("备课包解压后的大小超出限制");
inline const QString kReasonNoInfo = QStringLiteral("备课包中缺少PacksInfo.txt");
inline const QString kReasonBadInfo = QStringLiteral("备课包内容信息无法解析");
inline const QString kNameTooLong = QStringLiteral("备课包名称过长，最大允许输入50个字符！");
inline const QString kFolderFailed = QStringLiteral("导出备课包时发生异常！");

inline constexpr int kMaxPackNameLength = 50;

struct TImportLimits {
  // Each of the inflated archive and the extracted files together; both together also stay within
  // the free space of the work folder's file system less ReserveBytes.
  qint64 MaxBytes = qint64(16) << 30;
  qint64 ReserveBytes = qint64(256) << 20;  // free space the work folder's file system keeps
  int MaxEntries = 65535;
  qint64 MaxInfoBytes = qint64(64) << 20;  // "PacksInfo.txt"
  // Past RatioFreeBytes, nothing may inflate to more than MaxRatio times what it was stored in: the
  // archive and all its files together against the package file, each file against its packed
  // data. Ordinary media hardly compress; a few kilobytes that claim a gigabyte are a bomb.
  qint64 RatioFreeBytes = qint64(16) << 20;
  qint64 MaxRatio = 100;
};

// Ok: unpacked and read. ContentRefused: "PacksInfo.txt" parsed, and its envelope reports a failure,
// whose own message Reason holds. Cancelled: the control's Cancel was set; nothing is left.
enum class TImportStatus { Ok, NameTooLong, FolderFailed, Refused, ContentRefused, Cancelled };

// How far an import got and a way to stop it, for a caller that runs it on a thread of its own.
// Progress is called on the importing thread with 0..100 whenever the figure changes; Cancel is
// read there between pieces of work.
struct TImportControl {
  std::function<void(int percent)> Progress;
  const std::atomic<bool>* Cancel = nullptr;
};

// The content envelope's four lists.
struct TPackContent {
  lTask TaskList, PreparingList, ResourceList, ReferencesList;
};

struct TImportResult {
  TImportStatus Status = TImportStatus::Refused;
  QString Folder;         // Ok: the new import folder, ending in "/", with "Temp/" inside
  QString InfoText;       // Ok: "PacksInfo.txt" as text (lines joined)
  QString Reason;         // Refused: one of the reason texts above (kReasonUnsafe + the entry name);
                          // ContentRefused: the content's own message
  TPackContent Content;   // Ok: the parsed content
  QStringList Extracted;  // Ok: the files written into Folder, "PacksInfo.txt" first
  QStringList Skipped;    // Ok: plain entry names the package's content does not use
};

// Imports packFile into a new folder workFolder + "Import/" + base name + "_" + hhmmsszzz + "/"
// (with "Temp/" inside). workFolder ends in "/" and is created, with "Import/", when missing. A
// base name above 50 characters gives NameTooLong before anything is created. On anything but Ok
// the new import folder and the inflated archive are gone and nothing else was written.
TImportResult ImportPackFile(const QString& packFile, const QString& workFolder,
                             const TImportLimits& limits = TImportLimits(),
                             const TImportControl* control = nullptr);

enum class TContentCheck { Ok, Unreadable, Refused };

// The content description: Unreadable for empty content or text that is not a JSON object
// (*error kReasonBadInfo), Refused for an envelope that reports a failure (its "Message", as it
// stands, in *error). Never throws.
TContentCheck CheckTaskContent(const QString& content, TPackContent& out, QString* error);
// The same as true or false; a refusal without a message says kReasonBadInfo.
bool ParseTaskContent(const QString& content, TPackContent& out, QString* error);

}  // namespace qovpacks
