#pragma once
// The launcher's own log, its purge, the process check and the folders it makes.
#include <QDate>
#include <QString>
#include <QStringList>

namespace vardel {

// Appends "yyyy-MM-dd HH:mm:ss.zzz====tag:text" in code page 936 to folder + "logs/Vardel_" +
// "yyyyMMdd" + ".log" (folder ends with "/"); never raises, a failure loses the line.
void WriteLog(const QString& folder, const QString& tag, const QString& text);

// Deletes folder + "logs/" files named exactly "Vardel_" + 8 digits + ".log" whose date is before
// today minus days (compared as text). Only regular files; symbolic links and the other programs'
// logs stay. days 0 keeps today's.
void DeleteOverdueLogs(const QString& folder, int days, const QDate& today = QDate::currentDate());

// True when a process of the current user runs an executable of that base name: trimmed, letter
// case ignored, a trailing ".exe" on either side ignored, the " (deleted)" left by a replaced file
// removed. A program started through its front runs as its image, whose file name ends in the image
// suffix: that suffix is ignored too.
bool IsProcessRunning(const QString& name);

// Creates that one folder (trimmed) when it is not there; the parent must exist. "" does nothing.
void EnsureFolder(const QString& path);

// Creates every missing level of a folder path, one separator at a time, so a name with blanks
// stays one folder.
void ForceDirs(const QString& path);

// The fonts of one old desktop system; there is nothing to install here.
void InstallXPFonts();

// The common program files folder, $XDG_DATA_HOME/Qov/ (default ~/.local/share/Qov/).
QString CommonFolder();

// A server list file: a byte-order mark decides the encoding, else code page 936. False when the
// file cannot be read.
bool ReadServerListFile(const QString& path, QStringList& lines);
QStringList DecodeServerList(const QByteArray& bytes);

}  // namespace vardel
