/*
 * Keeps keys with named string values in an INI-like text file, one for the user and one for the
 * machine. Load replaces the list in memory with the file's sections, the other members work on
 * that list alone, and changes reach the disk only through Save, so an edit is Load, change, Save.
 * Keys are a flat list of section names in which backslashes express the hierarchy, and key and
 * value names compare without regard to case. The free lookup functions read the files afresh on
 * each call.
 */
#include "ComponentRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const QString kRegistryFile = QStringLiteral("Orvanta/components.ini");

// Keeps a value on one line of the file. The backslash is doubled as well, so that C:\new is
// stored as C:\\new and its \n does not read back as a line break.
QString Escape(const QString& s) {
  QString r;
  r.reserve(s.size());
  for (QChar c : s) {
    if (c == u'\\')
      r += QStringLiteral("\\\\");
    else if (c == u'\n')
      r += QStringLiteral("\\n");
    else if (c == u'\r')
      r += QStringLiteral("\\r");
    else
      r += c;
  }
  return r;
}

// Reverses Escape in one pass from the left. A backslash before any character other than n or r
// yields that character, and a lone backslash at the end is kept as it is.
QString Unescape(QStringView s) {
  QString r;
  r.reserve(s.size());
  for (qsizetype i = 0; i < s.size(); ++i) {
    if (s[i] == u'\\' && i + 1 < s.size()) {
      const QChar n = s[++i];
      r += n == u'n' ? QChar(u'\n') : n == u'r' ? QChar(u'\r') : n;
    } else {
      r += s[i];
    }
  }
  return r;
}

// Key names and value names are written in sections and before "="; these characters would change
// how the line reads back.
QString CleanName(const QString& name) {
  QString r = name;
  for (QChar& c : r)
    if (c == u'\n' || c == u'\r' || c == u'[' || c == u']' || c == u'=') c = u'_';
  return r;
}

}  // namespace

TComponentRegistry::TComponentRegistry(TRegistryScope scope) : FFileName(FileName(scope)) {}

TComponentRegistry::TComponentRegistry(const QString& fileName) : FFileName(fileName) {}

QString TComponentRegistry::FileName(TRegistryScope scope) {
  if (scope == TRegistryScope::User) {
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty()) home = QDir::homePath() + QStringLiteral("/.config");
    return home + u'/' + kRegistryFile;
  }
  QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
  // Only the first non-empty entry of the list counts: ":/a:/b" gives /a.
  QString first = dirs.split(u':', Qt::SkipEmptyParts).value(0);
  if (first.isEmpty()) first = QStringLiteral("/etc/xdg");
  return first + u'/' + kRegistryFile;
}

bool TComponentRegistry::Load(QString* error) {
  // Cleared before anything can fail, so after an unreadable file the registry is empty rather
  // than stale.
  FKeys.clear();
  QFile f(FFileName);
  // A missing file is an empty registry, not an error; the first Save creates it.
  if (!f.exists()) return true;
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("无法读取组件注册文件 %1").arg(FFileName);
    return false;
  }
  const QString text = QString::fromUtf8(f.readAll());
  int current = -1;
  for (QStringView line : QStringView(text).split(u'\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#')) continue;
    if (line.startsWith(u'[') && line.endsWith(u']')) {
      const QString key = line.mid(1, line.size() - 2).toString();
      // A section that appears twice, even in different case, continues the first one, so a key
      // occurs once in the list.
      current = IndexOf(key);
      if (current < 0) {
        FKeys.append({key, {}});
        current = FKeys.size() - 1;
      }
      continue;
    }
    // The first "=" splits the line, so "a=b=c" gives the name a and the value "b=c". Lines before
    // the first section, without "=" or with nothing before it are skipped.
    const qsizetype eq = line.indexOf(u'=');
    if (current < 0 || eq <= 0) continue;
    const QString name = line.left(eq).trimmed().toString();
    const QString value = Unescape(line.mid(eq + 1));
    auto& values = FKeys[current].Values;
    bool replaced = false;
    // For a repeated name the last line wins, in the position and spelling of the first.
    for (auto& v : values)
      if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
        v.second = value;
        replaced = true;
      }
    if (!replaced) values.append({name, value});
  }
  return true;
}

bool TComponentRegistry::Save(QString* error) const {
  QDir().mkpath(QFileInfo(FFileName).absolutePath());
  // QSaveFile writes to a temporary file that replaces the real one only in commit(), so a failed
  // write leaves the earlier registry intact.
  QSaveFile f(FFileName);
  if (!f.open(QIODevice::WriteOnly)) {
    if (error) *error = QStringLiteral("无法写入组件注册文件 %1").arg(FFileName);
    return false;
  }
  QByteArray out;
  for (const TKey& k : FKeys) {
    out += '[' + k.Name.toUtf8() + "]\n";
    for (const auto& v : k.Values) out += v.first.toUtf8() + '=' + Escape(v.second).toUtf8() + '\n';
    out += '\n';
  }
  if (f.write(out) != out.size() || !f.commit()) {
    if (error) *error = QStringLiteral("无法写入组件注册文件 %1").arg(FFileName);
    return false;
  }
  return true;
}

int TComponentRegistry::IndexOf(const QString& key) const {
  for (int i = 0; i < FKeys.size(); ++i)
    if (FKeys[i].Name.compare(key, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

bool TComponentRegistry::KeyExists(const QString& key) const {
  return IndexOf(key) >= 0;
}

// A null string means that the key or the name is missing; a value that exists but is empty comes
// back as a non-null empty string, so callers can tell the two apart with isNull().
QString TComponentRegistry::Value(const QString& key, const QString& name) const {
  const int i = IndexOf(key);
  if (i < 0) return {};
  for (const auto& v : FKeys[i].Values)
    if (v.first.compare(name, Qt::CaseInsensitive) == 0)
      return v.second.isNull() ? QStringLiteral("") : v.second;
  return {};
}

// An existing key keeps its values and its spelling.
void TComponentRegistry::CreateKey(const QString& key) {
  if (IndexOf(key) < 0) FKeys.append({CleanName(key), {}});
}

void TComponentRegistry::SetValue(const QString& key, const QString& name, const QString& value) {
  CreateKey(key);
  auto& values = FKeys[IndexOf(key)].Values;
  for (auto& v : values)
    if (v.first.compare(name, Qt::CaseInsensitive) == 0) {
      v.second = value;
      return;
    }
  values.append({CleanName(name), value});
}

// Removes the key and everything below it. The backslash in the prefix protects siblings: deleting
// "A\B" also takes "A\B\C" but leaves "A\BC".
void TComponentRegistry::DeleteKey(const QString& key) {
  const QString prefix = key + u'\\';
  FKeys.removeIf([&](const TKey& k) {
    return k.Name.compare(key, Qt::CaseInsensitive) == 0 || k.Name.startsWith(prefix, Qt::CaseInsensitive);
  });
}

QStringList TComponentRegistry::Keys() const {
  QStringList r;
  for (const TKey& k : FKeys) r << k.Name;
  return r;
}

// Gives the direct children only, each once. They are derived from longer names too: with just
// "CLSID\X\InprocServer32" stored, SubKeys("CLSID") returns X although X has no section of its
// own.
QStringList TComponentRegistry::SubKeys(const QString& key) const {
  const QString prefix = key + u'\\';
  QStringList r;
  for (const TKey& k : FKeys) {
    if (!k.Name.startsWith(prefix, Qt::CaseInsensitive)) continue;
    const QString rest = k.Name.mid(prefix.size()).section(u'\\', 0, 0);
    if (!rest.isEmpty() && !r.contains(rest, Qt::CaseInsensitive)) r << rest;
  }
  return r;
}

// The first scope that holds the key decides. If the user's file has the key but not the name, the
// result is null with found set to true, and the machine's file is not consulted. A file that
// cannot be read counts as having no keys.
QString RegistryLookup(const QString& key, const QString& name, bool* found) {
  for (TRegistryScope scope : {TRegistryScope::User, TRegistryScope::Machine}) {
    TComponentRegistry reg(scope);
    reg.Load();
    if (reg.KeyExists(key)) {
      if (found) *found = true;
      return reg.Value(key, name);
    }
  }
  if (found) *found = false;
  return {};
}

bool RegistryKeyExists(const QString& key) {
  bool found = false;
  // The value is ignored; found depends on the key alone, so a key without a default value still
  // exists.
  RegistryLookup(key, kRegDefault, &found);
  return found;
}

QString PreviewHandlerKey(const QString& ext) {
  return ext + QStringLiteral("\\shellex\\") + kPreviewHandlerCategory;
}

QString InprocServerKey(const QUuid& clsid) {
  return QStringLiteral("CLSID\\") + GuidText(clsid) + QStringLiteral("\\InprocServer32");
}

// Braces and upper case give each ID a single spelling wherever it becomes part of a key.
QString GuidText(const QUuid& id) {
  return id.toString(QUuid::WithBraces).toUpper();
}
