/*
 * Turns the enciphered start-up text into the Param* globals, the web addresses and the
 * file-server settings, and packs fields back into such a text. Parsing keeps a fixed order:
 * decipher, split, count the fields, store them, check the servers, then complete the paths and
 * join the addresses. A refusal after the count check can leave some Param* globals already
 * written, while ini and the addresses change only once the checks have passed.
 */
#include "uStartupParam.h"

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "QuorinCryptUit.h"
#include "iniconfig.h"

namespace uStartupParam {

// For "a〖〗〖〗b〖〗" the delimiters are found at 1, 3 and 6, giving "a", "" and "b"; from ends at 8,
// nothing is left, and no fourth field is added.
QStringList SplitFields(const QString& text) {
  QStringList fields;
  qsizetype from = 0;
  for (;;) {
    const qsizetype at = text.indexOf(kDelimiter, from);
    if (at < 0) break;
    fields.append(text.mid(from, at - from));
    from = at + kDelimiter.size();
  }
  const QString rest = text.mid(from);
  if (!rest.isEmpty()) fields.append(rest);
  return fields;
}

QString NormalisePath(const QString& path) {
  if (path.trimmed().isEmpty()) return QStringLiteral("/");
  QString p = path;
  if (!p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
  if (!p.endsWith(QLatin1Char('/'))) p.append(QLatin1Char('/'));
  return p;
}

bool ParseStartupText(const QString& arg, const QString& startupKey, TIniOptions& ini, QString& message) {
  if (arg.trimmed().isEmpty()) {
    message = kBlankMessage;
    return false;
  }
  // The cipher text is hexadecimal digits, the same bytes in every code page; the cipher itself
  // brings the deciphered bytes back through the code page.
  const QStringList f = SplitFields(DecryptStr(arg.trimmed(), startupKey));
  // Fields beyond the eleventh are ignored. If field 10 is empty and ends the text, only ten
  // fields result, so the answer is the malformed message and not the server one.
  if (f.size() < kFieldCount) {
    message = kMalformedMessage;
    return false;
  }
  ParamAccount = f[2];
  // A blank user ID is accepted and stays -1.
  qint64 userId = -1;
  if (!f[3].trimmed().isEmpty()) {
    bool ok = false;
    userId = f[3].trimmed().toLongLong(&ok);
    if (!ok) {
      message = kMalformedMessage;
      return false;
    }
  }
  ParamUserID = userId;
  ParamToken = f[4];
  ParamResultUrl = f[6];
  ParamServer = f[7];
  ParamPort = f[8];
  ParamSvrIP = f[9];
  ParamSvrPort = f[10];
  if (ParamServer.trimmed().isEmpty() || ParamSvrIP.trimmed().isEmpty() || ParamSvrPort.trimmed().isEmpty()) {
    message = kServerMessage;
    return false;
  }
  bool portOk = false;
  const int svrPort = ParamSvrPort.trimmed().toInt(&portOk);
  if (!portOk || svrPort <= 0 || svrPort > 65535) {
    message = kServerMessage;
    return false;
  }

  ini.iBaseUrl = NormalisePath(ini.iBaseUrl);
  ini.iUserBaseUrl = NormalisePath(ini.iUserBaseUrl);
  ini.iDownFileUrl = NormalisePath(ini.iDownFileUrl);
  ini.sApiServerUrl_Ruv = NormalisePath(ini.sApiServerUrl_Ruv);

  // Server "S", port "8080" and path "api" give "S:8080/api/"; with a blank port the result is
  // "S/api/".
  const QString prefix =
      ParamPort.trimmed().isEmpty() ? ParamServer : ParamServer + QLatin1Char(':') + ParamPort;
  ResApiUrl = prefix + ini.iBaseUrl;
  ResUserUrl = prefix + ini.iUserBaseUrl;
  ResFileUrl = prefix + ini.iDownFileUrl;
  UserPortalUrl = prefix + ini.iUserBaseUrl;
  RuvApiUrl = prefix + ini.sApiServerUrl_Ruv;

  ini.iSvrIP = ParamSvrIP;
  ini.iSvrPort = svrPort;
  return true;
}

QString MakeStartupParam(const QStringList& fields, const QString& startupKey) {
  return EncryptStr(fields.join(kDelimiter), startupKey);
}

}  // namespace uStartupParam
