// Quillon: edits ".rvf" lesson documents outside the main program. A second copy may run; nothing
// here talks to a server or opens a database, a key file or a settings file.
#include <QDir>

#include "CommonIntf.h"
#include "QuillonApp.h"
#include "TRvEditor.h"
#include "Unit3Unicode.h"
#include "dmActionsAlpha.h"
#include "uDesktop.h"

int main(int argc, char** argv) {
  TQuillonApplication app(argc, argv);
  PrepareDesktop();
  QApplication::setApplicationName(QStringLiteral("Quillon"));
  AppPath = QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/');

  // The action module first, then the window.
  TrvActionsResource actions;
  quillon::TfrmPreTaskInfoLesson_new window(&actions);
  ConfigureQuillonActions(&actions, &window);
  QuillonRegisterAssociation(AppPath);
  window.OpenDocument(QuillonDocumentPath(QCoreApplication::arguments()));
  window.showMaximized();
  return app.exec();
}
