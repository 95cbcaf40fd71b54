#pragma once
// The package file ".QovPacks" that carries a finished lesson package to a computer without a
// server (docs/qovpacks-format.md describes its bytes):
// - one zlib stream (level 9: it begins 78 DA and ends with the Adler-32), nothing around it;
// - inside, a ZIP archive of flat entries, each deflated: "PacksInfo.txt" (the package's content
//   description as the web API gave it, in code page 936, ending in CR LF) and one entry per file
//   resource, named by PackEntryName.
// The export window writes it, the resource download window lists the same rows, and the offline
// player reads it back through the same naming.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>

#include "CommonIntf_Ruv.h"

namespace qovpacks {

inline const QString kInfoEntry = QStringLiteral("PacksInfo.txt");
inline const QString kExtension = QStringLiteral(".QovPacks");
inline const QString kLessonPlanName = QStringLiteral("教案");
inline const QString kLessonPlanExtension = QStringLiteral(".rvf");
inline constexpr int kLessonPlanKind = 10;

// True for a node that has a file of its own in the package: every resource that is not a lesson
// plan, and a lesson plan that was saved (SOURCEID above 0 and not its template's).
bool IsExportable(const rTask& node);
// The exportable rows of the package's ResourceList, in list order.
lTask ExportableResources(const rTaskInfo& task);

// The entry name of a node: its source ID in decimal, then ".rvf" for a lesson plan, else the
// extension of its name when that is a dot and 1 to 16 ASCII letters or digits, else nothing.
QString PackEntryName(const rTask& node);

// The bytes of "PacksInfo.txt" for the content text: code page 936, a character the code page lacks
// written as a JSON \u escape (two for a character beyond the basic plane), then CR LF, no BOM.
QByteArray PacksInfoBytes(const QString& jsonStr);
// The content text from those bytes: decoded by their byte-order mark (UTF-8, UTF-16) when they
// have one, else from code page 936; lines joined without separators.
QString PacksInfoText(const QByteArray& bytes);

// The chosen save name with the extension ".QovPacks" (compared case-sensitively): another
// extension is replaced, a missing one added.
QString WithPackExtension(const QString& path);

// The overall progress step of an export of n resources: one step per fetched resource and one for
// packing, the rest when it is done.
inline int ExportStep(int resources) {
  return 100 / (resources + 2);
}

// Progress of the writer: bytes of the files read so far of the total.
using TPackProgress = std::function<void(qint64 done, qint64 total)>;

// Writes the package file of the flat folder (its regular files; "PacksInfo.txt" must be among
// them) to target: into a temporary file beside it, renamed over target only once the whole stream
// is written and flushed, so that a failure leaves no partial file and an existing target as it
// was. threads 0 picks a count by the machine. False with a readable reason in *error; never throws.
bool WritePackFile(const QString& folder, const QString& target, QString* error, int threads = 0,
                   const TPackProgress& progress = {});

// What a package file holds.
struct TPackContents {
  QStringList Names;                 // entry names in archive order
  QHash<QString, QByteArray> Files;  // entry name -> bytes
  QString InfoText;                  // "PacksInfo.txt" as text (PacksInfoText)
};

// Limits the reader keeps to against a hostile file.
struct TPackLimits {
  qint64 MaxArchiveBytes = qint64(8) << 30;  // the inflated ZIP
  qint64 MaxEntryBytes = qint64(4) << 30;
  int MaxEntries = 100000;
};

// Reads a package file whole into memory (for files of a sensible size: tests and checks). Refuses,
// with a reason in *error, anything that is not one zlib stream of a ZIP with flat, plain entry
// names, unique names, a "PacksInfo.txt", and entries that inflate to their stated sizes.
bool ReadPackFile(const QString& path, TPackContents& contents, QString* error,
                  const TPackLimits& limits = TPackLimits());
// The same on the file's bytes.
bool ReadPackBytes(const QByteArray& bytes, TPackContents& contents, QString* error,
                   const TPackLimits& limits = TPackLimits());

// Extracts a package file into an existing empty folder: the same checks, every entry written as
// one file of that folder. On failure the folder may hold some entries; the caller removes it.
bool ExtractPackFile(const QString& path, const QString& folder, QStringList* names, QString* error,
                     const TPackLimits& limits = TPackLimits());

}  // namespace qovpacks
