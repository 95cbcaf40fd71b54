/*
 * Builds throwaway program folders for the shell's tests and stands in for the person who would
 * answer message boxes. A test in the same process creates a TBoxes, acts, and pumps the event
 * loop with WaitFor, while a separate run gets UnattendedEnvironment and its boxes are read back
 * afterwards with ReadBoxLog. ProgramKeys reads the same key file that CopyProgramFolder copies,
 * so a copied or newly made database opens with those keys.
 */
#include "ShellTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QUuid>

#include "CommandLineWatch.h"
#include "TestEnv.h"

namespace shelltest {

namespace {
// Copies depth first and stops at the first failure, leaving what was already copied. QFile::copy
// does not overwrite, so an existing target file also gives false.
bool CopyTree(const QString& from, const QString& to) {
  QDir src(from);
  if (!src.exists() || !QDir().mkpath(to)) return false;
  for (const QFileInfo& fi : src.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    const QString target = to + QLatin1Char('/') + fi.fileName();
    if (fi.isDir()) {
      if (!CopyTree(fi.filePath(), target)) return false;
    } else if (!QFile::copy(fi.filePath(), target)) {
      return false;
    }
  }
  return true;
}
}  // namespace

QString CopyProgramFolder(bool withProgram) {
  const QString bin = qovtest::BinDir();
  const QString dir =
      qovtest::EnvRoot() + QStringLiteral("/prog-") + QUuid::createUuid().toString(QUuid::Id128).left(10);
  QDir().mkpath(dir);
  CopyTree(bin + QStringLiteral("/Images"), dir + QStringLiteral("/Images"));
  CopyTree(bin + QStringLiteral("/LibAV"), dir + QStringLiteral("/LibAV"));
  QFile::copy(bin + QStringLiteral("/Qov_Keys.ini"), dir + QStringLiteral("/Qov_Keys.ini"));
#ifdef QOV_SHELL_RUVDBMAKE
  // A database of its own, made by the build's tool: the program folder's copy may be one that a
  // demo or a person has signed in with, and its rows would change what the tests see.
  QProcess tool;
  tool.start(
      QStringLiteral(QOV_SHELL_RUVDBMAKE),
      {QStringLiteral("--keys"), dir + QStringLiteral("/Qov_Keys.ini"), QStringLiteral("--schema"),
       QStringLiteral(QOV_SHELL_RUVDB_SCHEMA), QStringLiteral("--out"), dir + QStringLiteral("/RuvDB.abs")});
  tool.waitForFinished(60000);
#else
  QFile::copy(bin + QStringLiteral("/RuvDB.abs"), dir + QStringLiteral("/RuvDB.abs"));
#endif
  if (withProgram) qovtest::CopyProgram(bin + QStringLiteral("/Teaching"), dir + QStringLiteral("/Teaching"));
  return dir + QLatin1Char('/');
}

QProcessEnvironment UnattendedEnvironment(const QString& boxLog) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QOV_MSGBOX_LOG"), boxLog);
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return env;
}

// A log that cannot be opened, for instance because no box was ever shown, gives an empty list.
// Empty pieces are dropped, so "a\nb\n" gives two entries, not three.
QStringList ReadBoxLog(const QString& boxLog) {
  QStringList boxes;
  QFile f(boxLog);
  if (f.open(QIODevice::ReadOnly))
    for (const QByteArray& line : f.readAll().split('\n'))
      if (!line.isEmpty()) boxes.append(QString::fromUtf8(line));
  return boxes;
}

TQovKeys ProgramKeys() {
  TQovKeys keys;
  QString error;
  LoadKeyFile(qovtest::BinDir() + QStringLiteral("/Qov_Keys.ini"), keys, error);
  return keys;
}

TBoxes::TBoxes() {
  SetMsgBoxHook([this](const TMsgBoxCall& call) {
    calls.append(call);
    // Runs after the call is recorded but before the queue is looked at, so onBox can append the
    // answer for this very box.
    if (onBox) onBox(call);
    if (!answers.isEmpty()) return answers.takeFirst();
    return DefaultMsgBoxAnswer(call);
  });
}

TBoxes::~TBoxes() {
  // The hook captures this, so it must be removed before the object goes.
  SetMsgBoxHook({});
}

QStringList TBoxes::Texts() const {
  QStringList t;
  for (const TMsgBoxCall& c : calls) t.append(c.Text);
  return t;
}

bool WaitFor(const std::function<bool()>& pred, int maxMs) {
  QElapsedTimer clock;
  clock.start();
  while (!pred()) {
    if (clock.elapsed() > maxMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Outside a running event loop processEvents leaves deleteLater objects alone; without this
    // line a condition waiting for a window to be destroyed could time out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace shelltest
