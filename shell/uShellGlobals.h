#pragma once
// Program-wide state that the start-up, the login window and the main window share. The
// lesson-preparation globals they also use (OpenFavoritePacks, TemplatePickMode, LoginCancelFlag)
// live with the base data of CommonIntf_Ruv.h.
#include <QString>

#include "CommonIntf_Ruv.h"

// The program folder with a trailing "/" (the same text as AppPath).
extern QString AppDir;
// A size change happened that the home page should follow.
extern bool HomeRefreshPending;

// The role text of the signed-in user ("1111": teacher, reviewer, administrator, system
// administrator): the UserPower of the user's lesson-preparation record, CurRuvUser.
QString ShellUserPower();
void SetShellUserPower(const QString& power);

// ---- Seams between the windows and the program ------------------------------------------------
#include <functional>

class QUrl;

// The box of a second start: the program already runs for this user. It shows before any window
// of its own program, so it stands in front of whatever is there (the first start's login window
// stays on top) and takes the keyboard.
inline const QString kAlreadyRunning = QStringLiteral("客户端已运行！");
void ShowAlreadyRunning();

// Ends the program: the program block makes it leave the message loop; tests record the call.
extern std::function<void()> ShellTerminate;
// Opens a document or address with the desktop (help file, support address).
extern std::function<bool(const QUrl&)> ShellOpenUrl;
