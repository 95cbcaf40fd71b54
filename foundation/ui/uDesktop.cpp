#include "uDesktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QStyle>
#include <QTranslator>

#include "CommonIntf.h"
#include "uModalWindows.h"

QLocale DesktopLocale(const QLocale& system, const QString& folder) {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  if (system.language() == QLocale::C || system.language() == QLocale::AnyLanguage) return chinese;
  if (system.language() == QLocale::English) return system;
  QTranslator probe;
  return probe.load(system, QStringLiteral("qtbase"), QStringLiteral("_"), folder) ? system : chinese;
}

namespace {

// The desktop's icon folders, also where the platform names none (the offscreen platform), and the
// suite's fallback theme. A desktop without a theme of its own (a bare window manager) gives Qt only
// "hicolor", which holds application pictures and no tool or file pictures.
void UseDesktopIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& dir : QStandardPaths::locateAll(
           QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory))
    if (!paths.contains(dir)) paths << dir;
  QIcon::setThemeSearchPaths(paths);
  QIcon::setFallbackThemeName(kFallbackIconTheme);
  const QString theme = QIcon::themeName();
  if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(kFallbackIconTheme);
}

QIcon ThemeCategoryIcon(int category);

// Words of the file dialogs that Qt's Chinese catalogue does not hold: the type column's names of
// folders, drives and links. Asked before Qt's own catalogue; everything else falls through to it.
class TChineseGaps : public QTranslator {
 public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    static const struct {
      const char* source;
      const char* text;
    } words[] = {{"Folder", "文件夹"},     {"File Folder", "文件夹"}, {"Drive", "驱动器"},
                 {"Shortcut", "快捷方式"}, {"Alias", "快捷方式"},     {"Unknown", "未知"}};
    for (const auto& w : words)
      if (qstrcmp(source, w.source) == 0) return QString::fromUtf8(w.text);
    return QString();
  }
};

}  // namespace

void PrepareDesktop() {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const QLocale locale = DesktopLocale(QLocale::system(), folder);
  // The web engine starts its browser in the default locale's language, and the standard dialogs
  // write dates and sizes in it.
  QLocale::setDefault(locale);
  for (const char* base : {"qtbase", "qtwebengine"}) {
    auto* t = new QTranslator(QCoreApplication::instance());
    if (t->load(locale, QString::fromLatin1(base), QStringLiteral("_"), folder))
      QCoreApplication::installTranslator(t);
    else
      delete t;
  }
  if (locale.language() == QLocale::Chinese)
    QCoreApplication::installTranslator(new TChineseGaps(QCoreApplication::instance()));
  UseDesktopIconTheme();
  InstallModalWindowHandling();
}

QIcon ThemeIcon(std::initializer_list<const char*> names) {
  UseDesktopIconTheme();
  for (const char* n : names) {
    const QString name = QString::fromLatin1(n);
    if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  return QIcon();
}

QIcon FileCategoryIcon(int category) {
  const QIcon icon = ThemeCategoryIcon(category);
  if (!icon.isNull()) return icon;
  // No icon theme at all: the style's own pictures of a folder and a file, never an empty place.
  QStyle* style = QApplication::style();
  return style
             ? style->standardIcon(category == 0 || category == 14 ? QStyle::SP_DirIcon : QStyle::SP_FileIcon)
             : QIcon();
}

namespace {

QIcon ThemeCategoryIcon(int category) {
  switch (category) {
    case 0:
      return ThemeIcon({"folder", "inode-directory"});
    case 1:
      return ThemeIcon({"application-x-shockwave-flash", "video-x-generic"});
    case 2:
      return ThemeIcon({"application-msword", "x-office-document"});
    case 3:
      return ThemeIcon({"audio-x-generic"});
    case 4:
      return ThemeIcon({"video-x-generic"});
    case 5:
      return ThemeIcon({"application-pdf", "x-office-document"});
    case 6:
      return ThemeIcon({"application-vnd.ms-powerpoint", "x-office-presentation"});
    case 7:
      return ThemeIcon({"application-vnd.ms-excel", "x-office-spreadsheet"});
    case 8:
      return ThemeIcon({"text-plain", "text-x-generic"});
    case 9:
      return ThemeIcon({"image-x-generic"});
    case 10:
      return ThemeIcon({"application-zip", "package-x-generic"});
    case 11:
      return ThemeIcon({"text-html"});
    case 12:
      return ThemeIcon({"application-x-ms-dos-executable", "application-x-executable"});
    case 14:
      return ThemeIcon({"folder-documents", "package-x-generic"});
    case 15:
      return ThemeIcon({"internet-web-browser", "applications-internet", "text-html"});
    case 16:
    case 17:
      return ThemeIcon({"application-rtf", "x-office-document"});
    default:
      return ThemeIcon({"unknown", "application-octet-stream", "text-x-generic"});
  }
}

}  // namespace

QIcon FileTypeIcon(const QString& fileName) {
  UseDesktopIconTheme();
  // Our own lesson documents and names the database does not know keep their category's picture.
  const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
  const int category = GetFileCategory(fileName);
  if (mime.isValid() && !mime.isDefault() && category != 16) {
    for (const QString& name : {mime.iconName(), mime.genericIconName()})
      if (QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
  }
  return FileCategoryIcon(category);
}
