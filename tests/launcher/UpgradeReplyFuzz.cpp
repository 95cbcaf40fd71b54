// The upgrade reply parser: any bytes give a refusal or entries whose targets stay inside, each
// target named once.
#include <QDir>
#include <QSet>
#include <cstddef>
#include <cstdint>

#include "VardelUpgrade.h"

// Feeds arbitrary bytes to ParseUpgradeReply with three fixed folders and checks what it accepts.
// A refusal ends the run quietly; for an accepted list, a trap marks a target outside the folders
// or named twice.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vardel::TUpgradePlaces places;
  places.ProgramFolder = QStringLiteral("/opt/qov/bin/");
  places.CommonFolder = QStringLiteral("/home/t/.local/share/Qov/");
  places.TempFolder = QStringLiteral("/tmp/orvanta-0/");
  vardel::TUpgradeFileInfo list;
  QString reason;
  if (!vardel::ParseUpgradeReply(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), places,
                                 list, reason))
    return 0;
  QSet<QString> targets;
  for (const auto& e : list) {
    // Folding ".." comes first: /opt/qov/bin/../x becomes /opt/qov/x and fails the prefix test,
    // which the raw text would pass.
    const QString target = QDir::cleanPath(vardel::ResolvedTarget(e));
    if (!target.startsWith(places.ProgramFolder) && !target.startsWith(places.CommonFolder) &&
        !target.startsWith(places.TempFolder))
      __builtin_trap();
    if (targets.contains(target)) __builtin_trap();
    targets.insert(target);
  }
  return 0;
}
