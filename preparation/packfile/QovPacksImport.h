#pragma once
// The offline player's import of a package file: a file that may come from anyone, unpacked into
// a fresh folder of the player's work folder. Nothing in it may write outside that folder, fill the
// disk or crash the player; anything doubtful refuses the whole package and leaves no trace.
#include <QString>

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
};

enum class TImportStatus { Ok, NameTooLong, FolderFailed, Refused };

// The content envelope's four lists.
struct TPackContent {
  lTask TaskList, PreparingList, ResourceList, ReferencesList;
};

struct TImportResult {
  TImportStatus Status = TImportStatus::Refused;
  QString Folder;         // Ok: the new import folder, ending in "/", with "Temp/" inside
  QString InfoText;       // Ok: "PacksInfo.txt" as text (lines joined)
  QString Reason;         // Refused: one of the reason texts above (kReasonUnsafe + the entry name)
  TPackContent Content;   // Ok: the parsed content
  QStringList Extracted;  // Ok: the files written into Folder, "PacksInfo.txt" first
  QStringList Skipped;    // Ok: plain entry names the package's content does not use
};

// Imports packFile into a new folder workFolder + "Import/" + base name + "_" + hhmmsszzz + "/"
// (with "Temp/" inside). workFolder ends in "/" and is created, with "Import/", when missing. A
// base name above 50 characters gives NameTooLong before anything is created. On anything but Ok
// the new import folder and the inflated archive are gone and nothing else was written.
TImportResult ImportPackFile(const QString& packFile, const QString& workFolder,
                             const TImportLimits& limits = TImportLimits());

// The content description: false for empty content, text that is not a JSON object, or an
// envelope that reports a failure (its "Message" in *error). Never throws.
bool ParseTaskContent(const QString& content, TPackContent& out, QString* error);

}  // namespace qovpacks
