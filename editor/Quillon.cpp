// Quillon: edits ".rvf" lesson documents outside the main program. A second copy may run; nothing
// here talks to a server or opens a database, a key file or a settings file.
#include <QDir>

#include "CommonIntf.h"
#include "QuillonApp.h"
#include "Unit3Unicode.h"
#include "uDesktop.h"

int main(int argc, char** argv) {
  TQuillonApplication app(argc, argv);
  PrepareDesktop();
  QApplication::setApplicationName(QStringLiteral("Quillon"));
  AppPath = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');

  const std::unique_ptr<TQuillonProgram> program = StartQuillon(QCoreApplication::arguments());
  return app.exec();
}
