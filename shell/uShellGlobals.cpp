/*
 * Defines the state and replaceable actions that the windows share; the role text has no copy here
 * but lives in CurRuvUser, so both its functions work on one value.
 */
#include "uShellGlobals.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#include "UnitFunctionsUi.h"

QString AppDir;
bool HomeRefreshPending = false;

QString ShellUserPower() {
  return CurRuvUser.UserPower;
}
void SetShellUserPower(const QString& power) {
  CurRuvUser.UserPower = power;
}

std::function<void()> ShellTerminate = [] { QCoreApplication::exit(0); };
std::function<bool(const QUrl&)> ShellOpenUrl = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};

void ShowAlreadyRunning() {
  MsgBoxInfo(kAlreadyRunning, kMsgCaption);
}
