#pragma once
// Program-wide state that the start-up, the login window and the main window share, until the
// lesson-preparation base data declares the ones it owns (AppDir, OpenFavoritePacks,
// TemplatePickMode, LoginCancelFlag): then these definitions move there unchanged.
#include <QString>

// The program folder with a trailing "/" (the same text as AppPath).
extern QString AppDir;
// The package page opens in its favourites scope while this is set.
extern bool OpenFavoritePacks;
// The package-template manager picks a template (true) or manages them (false).
extern bool TemplatePickMode;
// Set by the login window's cancel; long downloads of the sign-in stop on it.
extern bool LoginCancelFlag;
// A size change happened that the home page should follow.
extern bool HomeRefreshPending;

// The role text of the signed-in user ("1111": teacher, reviewer, administrator, system
// administrator). It comes from the user's lesson-preparation record, which the sign-in loads
// through the hook below; without the hook it stays as the last setter left it.
QString ShellUserPower();
void SetShellUserPower(const QString& power);

// ---- Seams between the windows and the program ------------------------------------------------
#include <functional>

class QUrl;

// Ends the program: the program block makes it leave the message loop; tests record the call.
extern std::function<void()> ShellTerminate;
// Opens a document or address with the desktop (help file, support address).
extern std::function<bool(const QUrl&)> ShellOpenUrl;
