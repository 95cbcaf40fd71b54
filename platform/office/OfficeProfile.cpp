/*
 * Lays down a fixed settings file in a profile folder, so that LibreOffice finds these settings in
 * place on its first start there.
 */
#include "OfficeProfile.h"

#include <QDir>
#include <QFile>

namespace {

// The fresh profile's settings: macros never run (security level "very high" with no trusted
// places), links to other files are never updated, no first-start wizard or tip of the day.
const char kRegistryModifications[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="MacroSecurityLevel" oor:op="fuse"><value>3</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="DisableMacrosExecution" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Security/Scripting"><prop oor:name="BlockUntrustedRefererLinks" oor:op="fuse"><value>true</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Writer/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>2</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Content/Update"><prop oor:name="Link" oor:op="fuse"><value>2</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Load"><prop oor:name="UserDefinedSettings" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

}  // namespace

bool WriteOfficeProfile(const QString& profile) {
  const QString user = profile + QStringLiteral("/user");
  // mkpath also makes the profile folder itself and succeeds where the folders exist already, so
  // the caller need not create anything first.
  if (!QDir().mkpath(user)) return false;
  QFile f(user + QStringLiteral("/registrymodifications.xcu"));
  // WriteOnly truncates, so settings already in the file are replaced as a whole, not merged.
  if (!f.open(QIODevice::WriteOnly)) return false;
  // The array's size counts the closing null byte, which write, given a C string, leaves out:
  // hence the - 1. A shorter count, or -1 on an error, gives false.
  return f.write(kRegistryModifications) == qint64(sizeof(kRegistryModifications) - 1);
}
