// The file dialogs under a C locale (a bare login, a service): the sizes and dates beside "体积" and
// "修改日期" are written in the program's own locale, not in the system's English one. Run with
// LC_ALL=C.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include "uDesktop.h"
#include "uFileDialog.h"

namespace {

struct DialogCase {
  const char* name;
  std::function<void(const QString& folder)> open;
};

// The texts the dialog's detail view shows for one file: its size and its date.
struct Shown {
  QString size, date;
};

class FileDialogLocale : public ::testing::TestWithParam<DialogCase> {
 protected:
  static void SetUpTestSuite() { PrepareDesktop(); }
};

// Once the modal dialog runs: waits until its list holds the file, reads the row's texts and
// cancels the dialog.
class RowReader : public QObject {
 public:
  RowReader(const QString& fileName, Shown* out) : fileName_(fileName), out_(out) {
    QTimer::singleShot(0, this, [this] { Arm(); });
  }

 private:
  void Arm() {
    dialog_ = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog_) return;
    view_ = dialog_->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!view_) return dialog_->reject();
    QAbstractItemModel* m = view_->model();
    connect(m, &QAbstractItemModel::rowsInserted, this, &RowReader::Look, Qt::QueuedConnection);
    connect(m, &QAbstractItemModel::dataChanged, this, &RowReader::Look, Qt::QueuedConnection);
    connect(m, &QAbstractItemModel::layoutChanged, this, &RowReader::Look, Qt::QueuedConnection);
    // Only bounds a hang: the dialog is cancelled even when the row never comes.
    QTimer::singleShot(120000, dialog_, &QDialog::reject);
    Look();
  }
  void Look() {
    if (!dialog_ || !view_) return;
    QAbstractItemModel* m = view_->model();
    const QModelIndex root = view_->rootIndex();
    for (int r = 0; r < m->rowCount(root); ++r) {
      if (m->index(r, 0, root).data().toString() != fileName_) continue;
      out_->size = m->index(r, 1, root).data().toString();
      out_->date = m->index(r, 3, root).data().toString();
      if (!out_->size.isEmpty() && !out_->date.isEmpty()) dialog_->reject();
      return;
    }
  }

  QString fileName_;
  Shown* out_;
  QPointer<QFileDialog> dialog_;
  QPointer<QTreeView> view_;
};

TEST_P(FileDialogLocale, SizesAndDatesInTheProgramsLocale) {
  ASSERT_EQ(QLocale::system().language(), QLocale::C) << "run under LC_ALL=C";
  ASSERT_EQ(QLocale().language(), QLocale::Chinese);
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  QTemporaryDir dir;
  const QString name = QStringLiteral("教案.txt");
  const QDateTime modified(QDate(2026, 12, 17), QTime(1, 33, 48));
  {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(QByteArray(521, 'x')), 521);
    ASSERT_TRUE(f.flush());
    ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
  }
  Shown shown;
  RowReader reader(name, &shown);
  GetParam().open(dir.path());
  EXPECT_EQ(shown.size.toStdString(), chinese.formattedDataSize(521).toStdString());
  EXPECT_EQ(shown.date.toStdString(), chinese.toString(modified, QLocale::ShortFormat).toStdString());
  EXPECT_FALSE(shown.size.contains(QStringLiteral("bytes"))) << shown.size.toStdString();
  EXPECT_FALSE(shown.date.contains(QStringLiteral("Dec"))) << shown.date.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FileDialogLocale,
    ::testing::Values(DialogCase{"open",
                                 [](const QString& folder) { QovGetOpenFileName(nullptr, "打开", folder); }},
                      DialogCase{"save",
                                 [](const QString& folder) {
                                   QovGetSaveFileName(nullptr, "另存为",
                                                      folder + QStringLiteral("/新教案.txt"));
                                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
