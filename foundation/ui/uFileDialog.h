#pragma once
// File and folder dialogs of every window (local upload, save as, export, package load) go through
// here, so that a window asking for a file can run without a person:
// - a hook (SetFileDialogHook) that tests use to read each dialog and give its answer;
// - the environment variable QOV_FILEDIALOG_ANSWER: when it is set, no dialog is shown and its value
//   is the answer (empty: cancelled); when QOV_MSGBOX_LOG names a file as well, each dialog appends
//   one line there: its caption, a tab and the answer.
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

enum class TFileDialogKind { Open, OpenMany, Save, Folder };

struct TFileDialogCall {
  TFileDialogKind Kind = TFileDialogKind::Open;
  QString Caption;
  QString Directory;  // the start folder, or the proposed file for Save
  QString Filter;     // Qt's filter syntax: "PDF 文件 (*.pdf);;所有文件 (*.*)"
};

// Returns the chosen path ("" = cancelled). For OpenMany, several paths are joined by '\n'.
using TFileDialogHook = std::function<QString(const TFileDialogCall&)>;

// Installs the hook (an empty function removes it). While a hook is set no dialog is shown.
void SetFileDialogHook(TFileDialogHook hook);

// Each returns the chosen path, or "" when the user cancelled.
QString QovGetOpenFileName(QWidget* parent, const QString& caption, const QString& directory = QString(),
                           const QString& filter = QString());
QStringList QovGetOpenFileNames(QWidget* parent, const QString& caption, const QString& directory = QString(),
                                const QString& filter = QString());
// confirmOverwrite false: the caller asks about an existing file itself (after fixing the name).
QString QovGetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed = QString(),
                           const QString& filter = QString(), bool confirmOverwrite = true);
QString QovGetExistingDirectory(QWidget* parent, const QString& caption,
                                const QString& directory = QString());
