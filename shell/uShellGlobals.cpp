#include "uShellGlobals.h"

QString AppDir;
bool OpenFavoritePacks = false;
bool TemplatePickMode = false;
bool LoginCancelFlag = false;
bool HomeRefreshPending = false;

namespace {
QString g_userPower;
}

QString ShellUserPower() {
  return g_userPower;
}
void SetShellUserPower(const QString& power) {
  g_userPower = power;
}

#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

std::function<void()> ShellTerminate = [] { QCoreApplication::exit(0); };
std::function<bool(const QUrl&)> ShellOpenUrl = [](const QUrl& url) {
  return QDesktopServices::openUrl(url);
};
