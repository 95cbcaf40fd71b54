// The upgrade reply parser: any bytes give a refusal or entries whose targets stay inside.
#include <QDir>
#include <cstddef>
#include <cstdint>

#include "VardelUpgrade.h"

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
  for (const auto& e : list) {
    const QString target = QDir::cleanPath(vardel::TargetPath(e, places));
    if (!target.startsWith(places.ProgramFolder) && !target.startsWith(places.CommonFolder)) __builtin_trap();
  }
  return 0;
}
