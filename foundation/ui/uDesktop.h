#pragma once
// What every program of the suite takes from the desktop it runs on: Qt's own translations (the
// standard dialogs, buttons and menus and the embedded browser's pages speak the user's language,
// Chinese unless the system asks for another one Qt speaks), the pictures of the desktop's icon
// theme, with the suite's fallback theme where the desktop gives none or lacks a picture, and modal
// windows that minimise and come back as one with the windows they block (uModalWindows.h).
#include <QIcon>
#include <QLocale>
#include <QString>

// The icon theme that fills in what the desktop's theme lacks (a Debian package of the suite's lists).
inline const QString kFallbackIconTheme = QStringLiteral("breeze");

// The language of Qt's own texts: the system locale when Qt has a translation for it (or it is
// English, Qt's own language), else Chinese (China). folder is where Qt's translations lie.
QLocale DesktopLocale(const QLocale& system, const QString& folder);

// Installs Qt's translations (base and web engine) for DesktopLocale of the system, makes that
// locale the default one (the embedded browser takes its pages' language from it), sets the
// fallback icon theme and installs the handling of modal windows. Called once, right after the
// application object exists and before any window, box or web page is made.
void PrepareDesktop();

// The theme's picture for the first of the names it has, null when it has none.
QIcon ThemeIcon(std::initializer_list<const char*> names);

// The picture of a file's type: its MIME type's icon (by name, not by content), else the type's
// generic icon, else the picture of its file category (GetFileCategory).
QIcon FileTypeIcon(const QString& fileName);
// The picture of a file category of GetFileCategory (0 a folder, 13 anything else and several
// items, 16 a lesson document), and of the content nodes' own pictures: 14 a package, 15 an internet
// link, 17 a lesson plan, 18 an unknown node.
QIcon FileCategoryIcon(int category);
