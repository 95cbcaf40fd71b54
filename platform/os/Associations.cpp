/*
 * Ties an extension word to a program for the current user through three files below the data
 * home: a MIME package, a desktop entry and a defaults list. The MIME type and desktop ID are both
 * derived from the extension, and these shared names link the files to each other. The lists are
 * edited in memory as plain text and written back only when they differ. Registering works on the
 * list in the data home, while clearing works on the one in the configuration home.
 */
#include "Associations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

namespace {

const QString kDefaultGroup = QStringLiteral("[Default Applications]");
const QString kAddedGroup = QStringLiteral("[Added Associations]");

QString DataHome() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
QString ConfigHome() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

bool HasControlCharacters(const QString& text) {
  for (const QChar c : text)
    if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  return false;
}

QString XmlEscape(const QString& text) {
  return text.toHtmlEscaped();
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QByteArray();
  return file.readAll();
}

// Writes content when it differs from what the file holds; true when the file changed.
bool WriteIfChanged(const QString& path, const QByteArray& content) {
  // ReadAll gives empty bytes for a missing file as well as for an empty one, so the isFile test
  // is what lets an empty file still be created. False therefore means either unchanged or not
  // written.
  if (QFileInfo(path).isFile() && ReadAll(path) == content) return false;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  // QSaveFile writes to a temporary file that replaces the target only in commit, so a failed
  // write leaves the old content in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(content);
  return file.commit();
}

// Sets (value non-null) or removes (value null) key in one group of a mimeapps.list text, keeping
// every other line as it stands.
QString EditMimeApps(const QString& text, const QString& group, const QString& key, const QString& value) {
  QStringList lines = text.split(QLatin1Char('\n'));
  // Text ending in a newline splits into a last empty piece; dropping it keeps the join below from
  // adding a blank line on each edit.
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  int groupAt = -1;
  int end = lines.size();
  for (int i = 0; i < lines.size(); ++i) {
    const QString trimmed = lines[i].trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      if (groupAt >= 0) {
        end = i;
        break;
      }
      if (trimmed == group) groupAt = i;
    }
  }
  if (groupAt < 0) {
    // A null value asks for removal, and without the group there is nothing to remove. An empty
    // but non-null value would still be written as "key=".
    if (value.isNull()) return text;
    if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
    lines << group << key + QLatin1Char('=') + value;
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
  }
  bool done = false;
  // Runs backwards so that removeAt shifts only lines already visited. The last duplicate takes
  // the new value and earlier ones go: with a=1, b=2, a=3 and new value 4, the group ends as b=2,
  // a=4.
  for (int i = end - 1; i > groupAt; --i) {
    const QString trimmed = lines[i].trimmed();
    const int eq = trimmed.indexOf(QLatin1Char('='));
    if (eq <= 0 || trimmed.left(eq).trimmed() != key) continue;
    if (value.isNull() || done) {
      lines.removeAt(i);
      --end;
    } else {
      lines[i] = key + QLatin1Char('=') + value;
      done = true;
    }
  }
  // Nothing was removed on this path, so end still points at the next group's header or past the
  // last line, and the new entry stays inside its group.
  if (!value.isNull() && !done) lines.insert(end, key + QLatin1Char('=') + value);
  return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// Returns the first match, or a null string when the key is absent. The value keeps its trailing
// semicolon, which the comparison in RegisterFileType counts on.
QString MimeAppsValue(const QString& text, const QString& group, const QString& key) {
  bool inGroup = false;
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString trimmed = line.trimmed();
    if (trimmed.startsWith(QLatin1Char('['))) {
      inGroup = trimmed == group;
      continue;
    }
    const int eq = trimmed.indexOf(QLatin1Char('='));
    if (inGroup && eq > 0 && trimmed.left(eq).trimmed() == key) return trimmed.mid(eq + 1).trimmed();
  }
  return QString();
}

}  // namespace

QString AssociationMimeType(const QString& extension) {
  return QStringLiteral("application/x-orvanta-") + extension.toLower();
}

// The extension keeps its case here but is lowered in the MIME type, so "Abc" and "abc" share one
// type yet get two desktop entries.
QString AssociationDesktopId(const QString& extension) {
  return extension + QStringLiteral("_Auto_File.desktop");
}

QString AssociationExecLine(const QString& programPath) {
  // Quoting rule of the desktop entry format, then its string escapes (a backslash doubled once
  // more); a percent sign is doubled so that it is not taken for a field code.
  QString quoted;
  for (const QChar c : programPath) {
    if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
      quoted += QLatin1Char('\\');
    if (c == QLatin1Char('%')) quoted += QLatin1Char('%');
    quoted += c;
  }
  // Has to follow the loop, because the backslashes added there need doubling too: /opt/a$b
  // becomes /opt/a\$b and then /opt/a\\$b, while a literal backslash ends up as four.
  quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
  return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

void RegisterFileType(const QString& extension, const QString& description, const QString& iconPath,
                      const QString& programPath) {
  // A line break in a value would start a new line in the desktop entry, and a slash in the
  // extension would change the folder of the files named after it. The dot test also turns away
  // ".abc", since the glob pattern adds its own dot.
  if (extension.isEmpty() || HasControlCharacters(extension) || HasControlCharacters(description) ||
      HasControlCharacters(iconPath) || HasControlCharacters(programPath) ||
      extension.contains(QLatin1Char('/')) || extension.contains(QLatin1Char('.')))
    return;
  const QString dataHome = DataHome();
  if (dataHome.isEmpty()) return;
  const QString mime = AssociationMimeType(extension);
  const QString desktopId = AssociationDesktopId(extension);

  // 1. The type and its file-name pattern.
  const QString package = QStringLiteral(
                              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"%1\">\n"
                              "    <comment>%2</comment>\n"
                              "    <glob pattern=\"*.%3\"/>\n"
                              "  </mime-type>\n"
                              "</mime-info>\n")
                              .arg(XmlEscape(mime), XmlEscape(description), XmlEscape(extension));
  const QString mimeDir = dataHome + QStringLiteral("/mime");
  // Chopping 8 characters takes off ".desktop", so QovPacks_Auto_File.desktop gives
  // QovPacks_Auto_File.xml. The database update, which blocks until it ends, runs only after a
  // package was really written.
  if (WriteIfChanged(mimeDir + QStringLiteral("/packages/") + desktopId.chopped(8) + QStringLiteral(".xml"),
                     package.toUtf8())) {
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!updater.isEmpty()) QProcess::execute(updater, {mimeDir});
  }

  // 2. The desktop entry that opens it.
  const QString entry = QStringLiteral(
                            "[Desktop Entry]\n"
                            "Type=Application\n"
                            "Name=%1\n"
                            "Comment=%2\n"
                            "Exec=%3\n"
                            "Icon=%4\n"
                            "MimeType=%5;\n"
                            "NoDisplay=true\n"
                            "Terminal=false\n")
                            .arg(QFileInfo(programPath).fileName(), description,
                                 AssociationExecLine(programPath), iconPath, mime);
  const QString appsDir = dataHome + QStringLiteral("/applications");
  WriteIfChanged(appsDir + QLatin1Char('/') + desktopId, entry.toUtf8());

  // 3. The installation's default, below any choice of the user's own.
  const QString listPath = appsDir + QStringLiteral("/mimeapps.list");
  QString list = QString::fromUtf8(ReadAll(listPath));
  // The default must be exactly this one ID, whereas for the added associations it is enough that
  // the ID is among those listed. Both edits go into the same string, so the file is written at
  // most once.
  if (MimeAppsValue(list, kDefaultGroup, mime) != desktopId + QLatin1Char(';'))
    list = EditMimeApps(list, kDefaultGroup, mime, desktopId + QLatin1Char(';'));
  if (!MimeAppsValue(list, kAddedGroup, mime).split(QLatin1Char(';')).contains(desktopId))
    list = EditMimeApps(list, kAddedGroup, mime, desktopId + QLatin1Char(';'));
  WriteIfChanged(listPath, list.toUtf8());
}

void ClearFileExtChoice(const QString& extension) {
  if (extension.isEmpty()) return;
  const QString configHome = ConfigHome();
  if (configHome.isEmpty()) return;
  const QString listPath = configHome + QStringLiteral("/mimeapps.list");
  if (!QFileInfo(listPath).isFile()) return;
  const QString text = QString::fromUtf8(ReadAll(listPath));
  // The null value selects removal, and only in the default group; added associations in the
  // user's list stay.
  const QString edited = EditMimeApps(text, kDefaultGroup, AssociationMimeType(extension), QString());
  if (edited != text) WriteIfChanged(listPath, edited.toUtf8());
}
