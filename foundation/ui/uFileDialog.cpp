#include "uFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMutex>
#include <QTreeView>

namespace {

TFileDialogHook& Hook() {
  static TFileDialogHook hook;
  return hook;
}

void LogAnswer(const TFileDialogCall& call, const QString& answer) {
  const QString path = qEnvironmentVariable("QOV_MSGBOX_LOG");
  if (path.isEmpty()) return;
  QString text = answer;
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Append))
    f.write((call.Caption + QLatin1Char('\t') + text + '\n').toUtf8());
}

// Qt's own file dialog opens with its detail columns at fixed widths that cut the dates and the
// longer (translated) file types: while one of ours is up, a dialog that shows sizes those columns
// to their texts and leaves the rest of the width to the names.
class TFitFileDialog : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show)
      if (auto* dialog = qobject_cast<QFileDialog*>(watched)) Fit(dialog);
    return QObject::eventFilter(watched, event);
  }

  static void Fit(QFileDialog* dialog) {
    dialog->resize(dialog->size().expandedTo(QSize(860, 500)));
    for (QTreeView* view : dialog->findChildren<QTreeView*>(QStringLiteral("treeView"))) {
      QHeaderView* header = view->header();
      header->setStretchLastSection(false);
      header->setSectionResizeMode(0, QHeaderView::Stretch);
      for (int c = 1; c < header->count(); ++c)
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    }
  }
};

// Qt's file system model writes sizes and dates in the system's locale whatever locale the program
// speaks (under a C locale "521 bytes" and "17 Dec 2026 01:33:48" beside "体积" and "修改日期"):
// the dialogs show them in the program's own locale.
class TLocaleFileModel : public QIdentityProxyModel {
 public:
  using QIdentityProxyModel::QIdentityProxyModel;
  enum { kSizeColumn = 1, kDateColumn = 3 };

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::DisplayRole && (index.column() == kSizeColumn || index.column() == kDateColumn))
      if (const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel())) {
        const QModelIndex source = mapToSource(index);
        if (!source.isValid()) return QVariant();
        if (index.column() == kDateColumn)
          return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        // Folders show no size, as in Qt's own column.
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
      }
    return QIdentityProxyModel::data(index, role);
  }
};

QWidget* Owner(QWidget* parent) {
  return parent ? parent : QApplication::activeWindow();
}

// A real dialog owned by the opener (or the active window), so the window manager keeps it above
// the window that asked; the chosen paths, none when cancelled.
QStringList Show(QWidget* parent, const TFileDialogCall& call, QFileDialog::FileMode mode,
                 QFileDialog::Options options) {
  QFileDialog dialog(Owner(parent), call.Caption, call.Directory, call.Filter);
  dialog.setFileMode(mode);
  dialog.setOptions(options);
  if (call.Kind == TFileDialogKind::Save) dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setProxyModel(new TLocaleFileModel(&dialog));
  TFitFileDialog fit;
  qApp->installEventFilter(&fit);
  const bool chosen = dialog.exec() == QDialog::Accepted;
  qApp->removeEventFilter(&fit);
  return chosen ? dialog.selectedFiles() : QStringList();
}

// The hook when set, else the environment's answer, else the dialog.
QString Route(const TFileDialogCall& call, QWidget* parent, QFileDialog::FileMode mode,
              QFileDialog::Options options = {}) {
  if (Hook()) return Hook()(call);
  if (qEnvironmentVariableIsSet("QOV_FILEDIALOG_ANSWER")) {
    const QString answer = qEnvironmentVariable("QOV_FILEDIALOG_ANSWER");
    LogAnswer(call, answer);
    return answer;
  }
  const QStringList chosen = Show(parent, call, mode, options);
  return call.Kind == TFileDialogKind::OpenMany ? chosen.join(QLatin1Char('\n')) : chosen.value(0);
}

}  // namespace

void SetFileDialogHook(TFileDialogHook hook) {
  Hook() = std::move(hook);
}

QString QovGetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) {
  return Route({TFileDialogKind::Open, caption, directory, filter}, parent, QFileDialog::ExistingFile);
}

QStringList QovGetOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                const QString& filter) {
  return Route({TFileDialogKind::OpenMany, caption, directory, filter}, parent, QFileDialog::ExistingFiles)
      .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString QovGetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter, bool confirmOverwrite) {
  const QFileDialog::Options options =
      confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
  return Route({TFileDialogKind::Save, caption, proposed, filter}, parent, QFileDialog::AnyFile, options);
}

QString QovGetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
  return Route({TFileDialogKind::Folder, caption, directory, QString()}, parent, QFileDialog::Directory,
               QFileDialog::ShowDirsOnly);
}
