#include "uFileDialog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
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

// The hook when set, else the environment's answer, else a real dialog owned by the opener (or the
// active window), so the window manager keeps it above the window that asked.
template <typename Show>
QString Route(const TFileDialogCall& call, Show show) {
  if (Hook()) return Hook()(call);
  if (qEnvironmentVariableIsSet("QOV_FILEDIALOG_ANSWER")) {
    const QString answer = qEnvironmentVariable("QOV_FILEDIALOG_ANSWER");
    LogAnswer(call, answer);
    return answer;
  }
  TFitFileDialog fit;
  qApp->installEventFilter(&fit);
  const QString answer = show();
  qApp->removeEventFilter(&fit);
  return answer;
}

QWidget* Owner(QWidget* parent) {
  return parent ? parent : QApplication::activeWindow();
}

}  // namespace

void SetFileDialogHook(TFileDialogHook hook) {
  Hook() = std::move(hook);
}

QString QovGetOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                           const QString& filter) {
  const TFileDialogCall call{TFileDialogKind::Open, caption, directory, filter};
  return Route(call, [&] { return QFileDialog::getOpenFileName(Owner(parent), caption, directory, filter); });
}

QStringList QovGetOpenFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                const QString& filter) {
  const TFileDialogCall call{TFileDialogKind::OpenMany, caption, directory, filter};
  const QString joined = Route(call, [&] {
    return QFileDialog::getOpenFileNames(Owner(parent), caption, directory, filter).join(QLatin1Char('\n'));
  });
  return joined.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString QovGetSaveFileName(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter, bool confirmOverwrite) {
  const TFileDialogCall call{TFileDialogKind::Save, caption, proposed, filter};
  const QFileDialog::Options options =
      confirmOverwrite ? QFileDialog::Options() : QFileDialog::Options(QFileDialog::DontConfirmOverwrite);
  return Route(call, [&] {
    return QFileDialog::getSaveFileName(Owner(parent), caption, proposed, filter, nullptr, options);
  });
}

QString QovGetExistingDirectory(QWidget* parent, const QString& caption, const QString& directory) {
  const TFileDialogCall call{TFileDialogKind::Folder, caption, directory, QString()};
  return Route(call, [&] { return QFileDialog::getExistingDirectory(Owner(parent), caption, directory); });
}
