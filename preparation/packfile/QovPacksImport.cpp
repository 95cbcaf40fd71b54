// The import of a package file into the offline player's work folder.
#include "QovPacksImport.h"

namespace qovpacks {

TImportResult ImportPackFile(const QString& packFile, const QString& workFolder,
                             const TImportLimits& limits) {
  Q_UNUSED(packFile);
  Q_UNUSED(workFolder);
  Q_UNUSED(limits);
  TImportResult result;
  result.Reason = kReasonNotZlib;
  return result;
}

bool ParseTaskContent(const QString& content, TPackContent& out, QString* error) {
  Q_UNUSED(content);
  out = TPackContent();
  if (error) *error = kReasonBadInfo;
  return false;
}

}  // namespace qovpacks
