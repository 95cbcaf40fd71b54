#pragma once
// The start-up parameter: one text of fields joined by "〖〗", enciphered with the string cipher
// under the start-up key. It names the web API server (fields 7 and 8) and the file server (9 and
// 10) and, for a single sign-on, the account, user ID, token and result address (2, 3, 4 and 6).
// This half reads it and builds the addresses; the main window shows its message.
#include <QString>
#include <QStringList>

#include "QovHandOver.h"

class TIniOptions;

namespace uStartupParam {

inline const QString kDelimiter = QStringLiteral("\u3016\u3017");  // "〖〗"
inline const QString kMissingMessage = QStringLiteral("缺少启动参数！");
inline const QString kBlankMessage = QStringLiteral("启动参数不能为空！");
inline const QString kMalformedMessage = QStringLiteral("启动参数有误！");
inline const QString kServerMessage = QStringLiteral("服务器地址端口有误！");
inline constexpr int kFieldCount = 11;

// The environment variable in which the launcher (and a program's front) hands the parameter down:
// the environment of a process is readable by its own user only, its command line by everyone. The
// main program takes the parameter from there when it is set, else from its first argument.
using ::kHandedParamVariable;

// The fields of a deciphered text: two delimiters in a row give an empty field; a text that ends
// with the delimiter gets no empty last field.
QStringList SplitFields(const QString& text);

// A path setting with a "/" at both ends; blank becomes "/". Not trimmed.
QString NormalisePath(const QString& path);

// Deciphers arg under startupKey, stores the fields in the Param* globals, normalises the path
// settings of ini and builds ResApiUrl, ResUserUrl, ResFileUrl, UserPortalUrl and RuvApiUrl; the
// file server goes into ini. False with the message to show.
//
// A user ID (field 3) or file-server port (field 10) that is no whole number is refused like a
// malformed parameter or a bad server address, before any address is built.
bool ParseStartupText(const QString& arg, const QString& startupKey, TIniOptions& ini, QString& message);

// The parameter for these fields (the portal's and the launcher's side).
QString MakeStartupParam(const QStringList& fields, const QString& startupKey);

}  // namespace uStartupParam
