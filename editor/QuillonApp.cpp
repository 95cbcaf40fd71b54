/*
 * Keeps the editor running when an event handler throws, and derives its document path and file
 * association.
 */
#include "QuillonApp.h"

#include <exception>

#include "Associations.h"
#include "uVars.h"

bool QuillonDeliver(const std::function<bool()>& deliver) {
  try {
    return deliver();
  } catch (const std::exception& e) {
    WriteLog(kQuillonLogTag, QString::fromLocal8Bit(e.what()));
  } catch (...) {
    WriteLog(kQuillonLogTag, QStringLiteral("unknown exception"));
  }
  return false;
}

bool TQuillonApplication::notify(QObject* receiver, QEvent* event) {
  // An exception must not unwind through Qt's event loop; a throwing handler counts as event
  // unhandled.
  return QuillonDeliver([&] { return QApplication::notify(receiver, event); });
}

QString QuillonDocumentPath(const QStringList& arguments) {
  // Rejoins a path split at spaces: "Quillon", "/a/my", "b.rvf" gives "/a/my b.rvf"; no arguments
  // give an empty string.
  return arguments.mid(1).join(QLatin1Char(' ')).trimmed();
}

// programFolder must end with a slash, since names are appended directly.
void QuillonRegisterAssociation(const QString& programFolder) {
  RegisterFileType(QStringLiteral("rvf"), QStringLiteral("Rvf文档"),
                   programFolder + QStringLiteral("Images/QovRvfFile.png"),
                   programFolder + QStringLiteral("Quillon"));
  ClearFileExtChoice(QStringLiteral("rvf"));
}
