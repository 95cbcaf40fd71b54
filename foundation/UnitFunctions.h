#pragma once
// Plain helpers for files and folders, the INI file, byte limits of text in code page 936, text
// shortening and wrapping, the e-mail check, dates, the build time, the resident identity number
// check and the whole-file compression of a lesson package. The widget half (message boxes, the
// input dialog, text fitting by font) is in UnitFunctionsUi.h.
#include <QDateTime>
#include <QString>
#include <QStringList>

// Writes target as one zlib stream (level 9, 32 KiB window: it begins 78 DA and ends with the
// Adler-32 of the data) of the whole source file, nothing before or after it. False with a message
// in error when a file cannot be read or written.
bool CompressFile(const QString& source, const QString& target, QString* error = nullptr);

// Inflates a file written by CompressFile (any single zlib stream). False on a damaged stream.
bool DecompressFile(const QString& source, const QString& target, QString* error = nullptr);

// value := the key's text, or defaultValue when it is missing; with writeDefault a missing key (or
// file) first gets the default written into the file.
void ReadIniString(const QString& fileName, const QString& section, const QString& key,
                   const QString& defaultValue, bool writeDefault, QString& value);

// The key's integer, or defaultValue when it is missing or not a number; with writeDefault a
// missing key (or file) first gets the default written into the file.
int ReadIniInteger(const QString& fileName, const QString& section, const QString& key, bool writeDefault,
                   int defaultValue);
// Writes the integer into the file; true (a file that cannot be written keeps the value unsaved, as
// TIniFile does).
bool WriteIniInteger(const QString& fileName, const QString& section, const QString& key, int value);

// The private temporary folder with a trailing "/"; empty when that folder is refused (a planted
// symlink or a folder of another user), so callers never build work folders elsewhere.
void GetTempDir(QString& folder);

// What a program says when the private temporary folder is refused, naming the folder, before it
// ends: the same words in every program of the suite.
QString TempFolderRefusedText();

// True when the text takes more than limit bytes in code page 936.
bool AnsiLengthExceeds(const QString& text, int limit);

// result := the characters of count bytes (code page 936) of text from the 1-based byte start,
// dropping a double-byte character that the range would cut; count := the bytes taken.
void AnsiCopyByBytes(const QString& text, int& count, int start, QString& result);

// False when the folder does not exist. Otherwise deletes everything inside it (symlinks as links,
// never followed), then the folder itself when deleteFolder; true. Entries that cannot be deleted
// are skipped.
bool DeleteDirectoryTree(const QString& folder, bool deleteFolder);

// The whole text matches ^[a-zA-Z0-9]+\w*\@\w+((\.|-)\w+)*\.[a-zA-Z]+$ (ASCII word characters).
bool IsValidEmail(const QString& text);

// The first count characters + "..." when the text is longer, else the text.
void TruncateWithEllipsis(const QString& text, int count, QString& result);

// list := the full paths of the files (not folders) in the mask's folder that match the mask
// ("/skins/*.asz"), sorted by name; empty when the folder does not exist.
void ListFilesByMask(QStringList& list, const QString& pathWithMask);

// "yyyy-MM-dd hh:mm:ss" (one-digit fields and a missing time or seconds accepted). Invalid result
// and *ok false when the text does not convert.
QDateTime ParseDateTimeYMD(const QString& text, bool* ok = nullptr);

// The time the running program was linked, as "yyyy-MM-dd HH:mm:ss" at a fixed eight hours ahead
// of UTC: the stamp that the build writes into the program file's ELF section ".qov_linktime"
// (qov_link_time in cmake/Qov.cmake). False when the file holds none or cannot be read.
inline constexpr const char* kLinkTimeSection = ".qov_linktime";
bool GetExeBuildTime(QString& text);
// The same for any program or library file.
bool GetFileBuildTime(const QString& file, QString& text);

// Cuts the text into lines of lineLength characters separated by a carriage return, showing at
// most maxLength characters; a cut text ends in "...".
void WrapTextLines(const QString& text, int lineLength, int maxLength, QString& result);

// The check character ("0"-"9" or "X") of the first 17 characters of an identity number; a null
// character when they are not 17 digits.
QChar IdCardCheckChar(const QString& text);

// message := empty when text is a valid 15- or 18-character resident identity number, otherwise the
// reason.
void CheckIdCardNumber(const QString& text, QString& message);
