#pragma once
// teacher01 signed in against the stand-in with the package page open offscreen; the page and
// every window it opened are freed after each test.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "PrepFixture.h"
#include "TestEnv.h"
#include "UnitPrePacks.h"
#include "iniconfig.h"
#include "uFileDialog.h"
#include "unitSharePrepare.h"

namespace packstest {

using preptest::S;
using preptest::WhenReady;

class PacksTest : public preptest::PrepTest {
 protected:
  void TearDown() override {
    delete frmPrePacks.data();
    frmPrePacks.clear();
    OpenFavoritePacks = false;
    PrepTest::TearDown();
  }
  TfrmPrePacks* Page() {
    frmPrePacks = new TfrmPrePacks;
    frmPrePacks->resize(1400, 850);
    frmPrePacks->show();
    return frmPrePacks;
  }
  qjson::Json Body(const char* path) { return Sent(QStringLiteral("/RuvAPI/") + QLatin1String(path)); }
  static QTreeWidgetItem* Row(TfrmPrePacks* p, qint64 id) {
    for (int i = 0; i < p->trlPacks->topLevelItemCount(); ++i)
      if (p->trlPacks->topLevelItem(i)->text(TfrmPrePacks::cID).toLongLong() == id)
        return p->trlPacks->topLevelItem(i);
    return nullptr;
  }
  static bool Select(TfrmPrePacks* p, qint64 id) {
    QTreeWidgetItem* row = Row(p, id);
    if (row) p->trlPacks->setCurrentItem(row);
    return row && p->SelectedRow() == row;
  }
  // Runs act inside the next modal dialog of type T once it is up.
  template <typename T>
  static void InDialog(std::function<void(T*)> act) {
    WhenReady([] { return qobject_cast<T*>(QApplication::activeModalWidget()) != nullptr; },
              [act] { act(qobject_cast<T*>(QApplication::activeModalWidget())); });
  }
  bool HasBox(const QString& text) const { return BoxTexts().contains(text); }
};

// A folder of the test's own (prefix-XXXXXX below the test root) for what an export or a download
// writes: the options that the file transfers read point at the stand-in's file port, and the file
// dialog answers with Target (导出.QovPacks in it). Both go back when it ends.
class TExportHome {
 public:
  TExportHome(const QString& prefix, int filePort)
      : FDir(qovtest::EnvRoot() + QLatin1Char('/') + prefix + QStringLiteral("-XXXXXX")) {
    if (!FDir.isValid()) return;
    FOptions = std::make_unique<TIniOptions>(FDir.path() + QLatin1Char('/'));
    FOptions->iSvrIP = QStringLiteral("127.0.0.1");
    FOptions->iSvrPort = filePort;
    IniOptions = FOptions.get();
    Target = FDir.filePath(QStringLiteral("导出.QovPacks"));
    SetFileDialogHook([target = Target](const TFileDialogCall&) { return target; });
  }
  ~TExportHome() {
    if (!FOptions) return;
    SetFileDialogHook({});
    IniOptions = nullptr;
  }
  TExportHome(const TExportHome&) = delete;
  TExportHome& operator=(const TExportHome&) = delete;

  bool Valid() const { return FOptions != nullptr; }
  QString Path() const { return FDir.path(); }
  QString Target;

 private:
  QTemporaryDir FDir;
  std::unique_ptr<TIniOptions> FOptions;
};

}  // namespace packstest
