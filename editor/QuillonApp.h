#pragma once
// The program block of Quillon: its application object, whose event delivery writes whatever
// escapes a handler to the day's log instead of ending the process, and the start steps.
#include <QApplication>
#include <QStringList>
#include <functional>

inline const QString kQuillonTitle = QStringLiteral("Rvf文档编辑器");
inline const QString kQuillonLogTag = QStringLiteral("QuillonMainException");

// Runs deliver; an exception that escapes it becomes one line of "logs/" + "yyyyMMdd.log" beside the
// program (tag "QuillonMainException"), without a box. False when one escaped.
bool QuillonDeliver(const std::function<bool()>& deliver);

class TQuillonApplication : public QApplication {
 public:
  using QApplication::QApplication;
  bool notify(QObject* receiver, QEvent* event) override;
};

// The document path of a command line: every argument after the program, joined by single blanks
// and trimmed (a path with blanks arrives from the desktop unquoted as several arguments).
QString QuillonDocumentPath(const QStringList& arguments);

// The association of ".rvf" with this program, written at every start, and the user's own choice
// of program for the type removed. programFolder ends with "/".
void QuillonRegisterAssociation(const QString& programFolder);
