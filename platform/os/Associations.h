#pragma once
// Shell associations of the suite's document types, the freedesktop way: a shared-mime-info package
// that names the type, a desktop entry that opens it with our program, and the installation's
// default in $XDG_DATA_HOME/applications/mimeapps.list. The user's own choice lives in
// $XDG_CONFIG_HOME/mimeapps.list, which takes precedence; ClearFileExtChoice removes it.
//
// A file that cannot be written is skipped silently and the next step still runs, as a registry
// key without write rights would be.
#include <QString>

// The MIME type given to an extension word ("QovPacks" -> "application/x-orvanta-qovpacks").
QString AssociationMimeType(const QString& extension);
// The desktop entry's file name ("QovPacks" -> "QovPacks_Auto_File.desktop").
QString AssociationDesktopId(const QString& extension);
// The Exec= line's value for a program path: the path quoted for the desktop entry, then " %f".
QString AssociationExecLine(const QString& programPath);

// Writes the association of one extension word (without the dot). Each file is rewritten only when
// its content differs, so a second start with the same values changes nothing.
void RegisterFileType(const QString& extension, const QString& description, const QString& iconPath,
                      const QString& programPath);

// Removes the user's own default for the extension's type from $XDG_CONFIG_HOME/mimeapps.list.
void ClearFileExtChoice(const QString& extension);
