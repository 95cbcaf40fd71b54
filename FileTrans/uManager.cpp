/*
 * Starts file transfers as jobs and holds the caller until each start has a result, so a window
 * gets a plain true or false. The entry points at the end go through Start(), which stores the
 * server details in the single manager and calls AddOperate() to build, list and run a job.
 * AddOperate() waits in a nested event loop, so other events, including further starts and stops,
 * can run before it returns. The job list holds guarded pointers, which turn null when a job is
 * deleted elsewhere, so code reading the list must expect empty entries.
 */
#include "uManager.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "AnsiCodec.h"
#include "TransTexts.h"
#include "uEntity.h"
#include "uMd5.h"

namespace {

TThreadManager* g_manager = nullptr;

// Deletes the jobs but keeps the manager object, so a later Instance() call still returns the same
// one.
void ReleaseManager() {
  if (g_manager) g_manager->ReleaseAll();
}

}  // namespace

TThreadManager& TThreadManager::Instance() {
  if (!g_manager) {
    g_manager = new TThreadManager;
    // Jobs hold sockets and threads; they go before the application object does.
    qAddPostRoutine(ReleaseManager);
  }
  return *g_manager;
}

TThreadManager::TThreadManager() {
  // applicationDirPath() needs a living application object, hence the second test; a path set
  // beforehand is kept.
  if (TransAppPath.isEmpty() && QCoreApplication::instance())
    TransAppPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QByteArray TThreadManager::JobKey(const QString& user, const QString& fileName) {
  // If the codec leaves ASCII as it is, ticket "T1" with file "a.b" gives 5431612E62.
  return BytesToHex(Ansi::FromUnicode(user) + Ansi::FromUnicode(fileName));
}

bool TThreadManager::HasJob(const QByteArray& key) const {
  for (const auto& entry : stringlist)
    if (entry.first == key && entry.second) return true;
  return false;
}

// Also clears out entries whose job is already gone, whichever job was passed.
void TThreadManager::Forget(TSource* job) {
  for (qsizetype i = 0; i < stringlist.size(); ++i) {
    if (stringlist[i].second == job || !stringlist[i].second) {
      stringlist.removeAt(i);
      // removeAt() moves the next entry into this place, so the index steps back to avoid skipping
      // it.
      --i;
    }
  }
}

void TThreadManager::ReleaseAll() {
  // Working on a copy with the list already emptied keeps this loop intact if deleting a job leads
  // to Forget(). A job already gone yields null, which delete ignores.
  const auto jobs = stringlist;
  stringlist.clear();
  for (const auto& entry : jobs) delete entry.second.data();
}

void TThreadManager::SetSvrInfo(const QString& ip, const QString& user, const QString& pwd, int port,
                                QObject* handle) {
  sIpAddr = ip;
  sUserName = user;
  sUserPwd = pwd;
  sIpPort = port;
  sHandle = handle;
}

bool TThreadManager::AddOperate(const QString& user, const QString& fileName, const QString& filePath,
                                int threadCount, uVars::TransOperate operate, int fileType, QString* uid,
                                QString* error) {
  auto fail = [error](const QString& text) {
    if (error) *error = text;
    return false;
  };
  // The identifier is output only: what the caller's string held from an earlier transfer must
  // not pass for the server's answer.
  if (uid) uid->clear();
  if (!IsPlainFileName(fileName)) return fail(TransText::kBadFileName + fileName);
  const QByteArray key = JobKey(user, fileName);
  TSource* job = new TSource;
  job->sKey = key;
  job->sFileName = fileName;
  job->sFilePath = filePath;
  job->sType = fileType;
  // Keeps the count within 1 to 10: 0 becomes 1 and 25 becomes 10.
  job->sThreadCount = qBound(1, threadCount, 10);
  switch (operate) {
    case uVars::DOWNLOAD:
      job->sTransType = uVars::DOWNSTYLE;
      break;
    case uVars::UPLOAD:
    case uVars::UPDATE: {
      job->sTransType = operate == uVars::UPLOAD ? uVars::UPLOADSTYLE : uVars::UPDATESTYLE;
      job->sThreadCount = 1;
      // Opening the file proves it is readable and yields its size; it closes again at the end of
      // this case.
      QFile f(job->LocalPath());
      if (!f.open(QIODevice::ReadOnly)) {
        // The job is not listed yet, so nothing else would release it.
        delete job;
        return fail(TransText::kCannotOpen + fileName);
      }
      job->sResSize = job->sTransSize = job->sTransEnd = f.size();
      break;
    }
    case uVars::COPYFILE:
      job->sTransType = uVars::COPYFILESTYLE;
      job->sThreadCount = 1;
      job->sFilePath.clear();
      break;
  }
  // The job takes its own copies before the wait begins, because another start handled during the
  // wait may overwrite the manager's values.
  job->sIpAddr = sIpAddr;
  job->sIpPort = sIpPort;
  job->sUserName = sUserName;
  job->sUserPwd = sUserPwd;
  job->sHandle = sHandle;
  stringlist.append({key, QPointer<TSource>(job)});

  QPointer<TSource> guard(job);
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent.
  timeout.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
  // Ends the wait at once when the job is deleted, instead of letting it run to the timeout.
  QObject::connect(job, &QObject::destroyed, &loop, &QEventLoop::quit);
  // A copy may finish while we wait; its identifier is kept as it arrives.
  QString issued;
  // With the loop as context object, the connection ends when this method returns, so the captured
  // locals are never used after they are gone.
  QObject::connect(job, &TSource::Settled, &loop, [&issued, &loop, job] {
    // Only a text of 31 or more characters counts as an identifier; 30 does not.
    if (job->sUid.size() > 30) issued = job->sUid;
    loop.quit();
  });
  int ended = -1;
  QObject::connect(job, &TSource::Ended, &loop, [&ended](int status) { ended = status; });
  QElapsedTimer started;
  started.start();
  job->sStarting = true;
  job->StartJob(false);
  // The state is tested before the first exec(), since a quit() issued during StartJob() would
  // have no effect on a loop not yet running. The identifier is tested first, so it wins over an
  // error text or an expired wait.
  for (;;) {
    if (guard && guard->sUid.size() > 30) issued = guard->sUid;
    if (!issued.isEmpty()) {
      if (guard) guard->sStarting = false;
      if (uid) *uid = issued;
      return true;
    }
    if (guard && !guard->sExceptstr.isEmpty()) {
      // Copied first, because the job may not outlive FinishJob().
      const QString text = guard->sExceptstr;
      guard->FinishJob();
      return fail(text);
    }
    // Gone without an identifier: stopped meanwhile, or ended before the server issued one.
    if (!guard) return fail(ended == uVars::STOPSTRANS ? TransText::kStopped : TransText::kStartTimeout);
    // Each round waits only for what remains: with a limit of 5000 ms, a wake-up after 1200 ms
    // leaves 3800.
    const qint64 left = TransTiming().startWaitMs - started.elapsed();
    if (left <= 0) {
      guard->FinishJob();
      return fail(TransText::kStartTimeout);
    }
    timeout.start(int(left));
    loop.exec();
  }
}

void TThreadManager::StopOperate(const QString& user, const QString& fileName) {
  const QByteArray key = JobKey(user, fileName);
  for (const auto& entry : stringlist) {
    if (entry.first == key && entry.second) {
      entry.second->StopJob();
      // Leaving right after StopJob() means the loop never continues over a list that the stop may
      // have changed.
      return;
    }
  }
}

namespace {

// The ticket serves as both user name and key part, with an empty password and one thread.
// Exceptions become error text here, so callers need only check the result.
bool Start(uVars::TransOperate operate, const QString& ticket, const QString& fileName, const QString& folder,
           const QString& svrIp, int svrPort, int fileType, QObject* notify, QString* error, QString* uid) {
  try {
    TThreadManager& m = TThreadManager::Instance();
    m.SetSvrInfo(svrIp, ticket, QString(), svrPort, notify);
    return m.AddOperate(ticket, fileName, folder, 1, operate, fileType, uid, error);
  } catch (const std::exception& e) {
    if (error) *error = QString::fromLocal8Bit(e.what());
    return false;
  }
}

}  // namespace

bool TransUploadFile(const QString& ticket, const QString& fileName, const QString& folder,
                     const QString& svrIp, int svrPort, int fileType, QObject* notify, QString* error,
                     QString* uid) {
  return Start(uVars::UPLOAD, ticket, fileName, folder, svrIp, svrPort, fileType, notify, error, uid);
}

bool TransUpdateFile(const QString& ticket, const QString& fileName, const QString& folder,
                     const QString& svrIp, int svrPort, int fileType, QObject* notify, QString* error,
                     QString* uid) {
  return Start(uVars::UPDATE, ticket, fileName, folder, svrIp, svrPort, fileType, notify, error, uid);
}

bool TransDownloadFile(const QString& ticket, const QString& fileName, const QString& folder,
                       const QString& svrIp, int svrPort, QObject* notify, QString* error, QString* uid) {
  return Start(uVars::DOWNLOAD, ticket, fileName, folder, svrIp, svrPort, uVars::SINGLEFILE, notify, error,
               uid);
}

bool TransCopyFile(const QString& ticket, const QString& fileName, const QString& svrIp, int svrPort,
                   QObject* notify, QString* error) {
  QString uid;  // kept by the job, not returned
  return Start(uVars::COPYFILE, ticket, fileName, QString(), svrIp, svrPort, uVars::SINGLEFILE, notify, error,
               &uid);
}

// The key carries no direction, so this and TransStopDownload() act alike on whatever kind of job
// matches; the unnamed parameters are ignored.
bool TransStopUpload(const QString& ticket, const QString& fileName, const QString&, const QString&, int) {
  TThreadManager::Instance().StopOperate(ticket, fileName);
  return true;
}

bool TransStopDownload(const QString& ticket, const QString& fileName, const QString&, const QString&, int) {
  TThreadManager::Instance().StopOperate(ticket, fileName);
  return true;
}
