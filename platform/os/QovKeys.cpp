#include "QovKeys.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>

#include "TIniFile.h"

namespace {

const QString kSection = QStringLiteral("Keys");

bool IsPrintableAscii(QChar c) {
  return c.unicode() >= 0x20 && c.unicode() <= 0x7E;
}
bool IsUpperLetter(QChar c) {
  return c.unicode() >= 'A' && c.unicode() <= 'Z';
}
bool IsDigit(QChar c) {
  return c.unicode() >= '0' && c.unicode() <= '9';
}
bool IsLowerOrDigit(QChar c) {
  return (c.unicode() >= 'a' && c.unicode() <= 'z') || IsDigit(c);
}

struct KeyRule {
  const char* name;
  int length;
  bool (*accepts)(QChar);
  const char* form;  // shown in the error
  QString TQovKeys::*field;
};

const KeyRule kRules[] = {
    {"DefaultKey", 64, IsPrintableAscii, "64 个可打印 ASCII 字符", &TQovKeys::DefaultKey},
    {"StartupKey", 7, IsPrintableAscii, "7 个可打印 ASCII 字符", &TQovKeys::StartupKey},
    {"AccountKey", 6, IsUpperLetter, "6 个大写英文字母", &TQovKeys::AccountKey},
    {"DbPassword", 8, IsLowerOrDigit, "8 个小写英文字母或数字", &TQovKeys::DbPassword},
    {"InitialPassword", 6, IsDigit, "6 个数字", &TQovKeys::InitialPassword},
};

// Characters that an INI line or a shell never treats specially, so values survive any reader.
QString RandomText(int length, const QString& alphabet) {
  QString s;
  s.reserve(length);
  auto* rng = QRandomGenerator::system();
  for (int i = 0; i < length; ++i) s += alphabet.at(static_cast<int>(rng->bounded(alphabet.size())));
  return s;
}

QString Alphabet(bool (*accepts)(QChar)) {
  QString a;
  for (ushort c = 0x21; c <= 0x7E; ++c) {
    const QChar ch(c);
    if (!accepts(ch)) continue;
    if (QStringLiteral("\"'\\;#=[]$`").contains(ch)) continue;
    a += ch;
  }
  return a;
}

TQovKeys g_keys;

}  // namespace

bool LoadKeyFile(const QString& path, TQovKeys& keys, QString& error) {
  // One open and a look at what it opened: a named pipe opens at once without a writer and is
  // then refused as not a plain file, like a folder.
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    error = QStringLiteral("密钥文件不存在：%1").arg(path);
    return false;
  }
  // As ssh does with a private key: a file that others may read or change, or that belongs to
  // someone else, holds no secret any more and is refused with what to do about it.
  struct stat st;
  const bool known = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (fd >= 0) ::close(fd);
  if (!known) {
    error = QStringLiteral("密钥文件无法读取：%1").arg(path);
    return false;
  }
  if (st.st_uid != geteuid()) {
    error =
        QStringLiteral("密钥文件属于其他用户：%1。请让运行本程序的用户拥有它（chown），并执行 chmod 600 %1")
            .arg(path);
    return false;
  }
  if (st.st_mode & (S_IRWXG | S_IRWXO)) {
    error = QStringLiteral("密钥文件的权限过宽，其他用户可以读取或修改：%1。请执行 chmod 600 %1").arg(path);
    return false;
  }
  TIniFile ini(path);
  if (!ini.SectionExists(kSection)) {
    error = QStringLiteral("密钥文件格式错误：%1 缺少 [%2] 节").arg(path, kSection);
    return false;
  }
  TQovKeys loaded;
  for (const KeyRule& rule : kRules) {
    const QString name = QString::fromLatin1(rule.name);
    // One lookup: a missing key reads as the null default, one present but empty as empty text.
    const QString value = ini.ReadString(kSection, name, QString());
    if (value.isNull()) {
      error = QStringLiteral("密钥文件格式错误：%1 缺少 %2").arg(path, name);
      return false;
    }
    bool ok = value.size() == rule.length;
    for (QChar c : value) ok = ok && rule.accepts(c);
    if (!ok) {
      error =
          QStringLiteral("密钥文件格式错误：%1 的 %2 应为 %3").arg(path, name, QString::fromUtf8(rule.form));
      return false;
    }
    loaded.*rule.field = value;
  }
  keys = loaded;
  return true;
}

TQovKeys MakeFreshKeys() {
  TQovKeys keys;
  for (const KeyRule& rule : kRules) keys.*rule.field = RandomText(rule.length, Alphabet(rule.accepts));
  return keys;
}

bool WriteKeyFile(const QString& path, const TQovKeys& keys, QString& error) {
  QByteArray text = "[Keys]\n";
  for (const KeyRule& rule : kRules) text += QByteArray(rule.name) + '=' + (keys.*rule.field).toUtf8() + '\n';
  // Created 0600 from the first byte and moved into place whole, so no reader sees a partial file
  // or a moment with looser permissions.
  QByteArray tmp = QFile::encodeName(path) + ".XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) {
    error = QStringLiteral("无法写入密钥文件：%1").arg(path);
    return false;
  }
  bool ok = fchmod(fd, 0600) == 0;
  qsizetype done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = write(fd, text.constData() + done, static_cast<size_t>(text.size() - done));
    if (n <= 0)
      ok = false;
    else
      done += n;
  }
  ok = fsync(fd) == 0 && ok;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(tmp.constData(), QFile::encodeName(path).constData()) == 0;
  if (!ok) {
    unlink(tmp.constData());
    error = QStringLiteral("无法写入密钥文件：%1").arg(path);
  }
  return ok;
}

bool WriteFreshKeyFile(const QString& path, QString& error) {
  return WriteKeyFile(path, MakeFreshKeys(), error);
}

const TQovKeys& QovKeys() {
  return g_keys;
}

void SetQovKeys(const TQovKeys& keys) {
  g_keys = keys;
}

QString ProgramKeyFilePath() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Qov_Keys.ini");
}

bool LoadProgramKeys(QString& error) {
  TQovKeys keys;
  if (!LoadKeyFile(ProgramKeyFilePath(), keys, error)) return false;
  SetQovKeys(keys);
  return true;
}
