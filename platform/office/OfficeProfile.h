#pragma once
// The settings every LibreOffice profile of ours starts with: macros never run, links to other
// files are never updated, no first-start wizard.
#include <QString>

// Writes them into the profile folder (its user/registrymodifications.xcu); false when it cannot.
bool WriteOfficeProfile(const QString& profile);
