#pragma once
// The transfer job manager and the entry points through which windows start and stop transfers.
// Everything here runs on the user-interface thread.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>

#include "uVars.h"

class TSource;

class TThreadManager {
 public:
  // The program's one manager, made on first use and released when the application object goes.
  static TThreadManager& Instance();

  QString sIpAddr;
  int sIpPort = 0;
  QString sUserName, sUserPwd;
  QPointer<QObject> sHandle;

  void SetSvrInfo(const QString& ip, const QString& user, const QString& pwd, int port, QObject* handle);
  // Creates, registers and starts a job, then waits (handling events) until the server has issued
  // the identifier, an error has occurred or the start wait has run out.
  bool AddOperate(const QString& user, const QString& fileName, const QString& filePath, int threadCount,
                  uVars::TransOperate operate, int fileType, QString* uid, QString* error);
  // Stops the first job registered under the key of (ticket, file name); nothing when there is none.
  void StopOperate(const QString& user, const QString& fileName);

  static QByteArray JobKey(const QString& user, const QString& fileName);
  bool HasJob(const QByteArray& key) const;
  // A job leaves the list when it is released.
  void Forget(TSource* job);
  void ReleaseAll();

 private:
  TThreadManager();
  QList<QPair<QByteArray, QPointer<TSource>>> stringlist;
};

// Entry points. The ticket is the transfer ticket of the web API's preparation operation; the folder
// is the local folder of the file (with or without a trailing separator); the file name is one plain
// name. The start procedures return true with the transfer identifier in *uid, or false with a
// readable text in *error. The stop procedures always return true.
bool TransUploadFile(const QString& ticket, const QString& fileName, const QString& folder,
                     const QString& svrIp, int svrPort, int fileType, QObject* notify, QString* error,
                     QString* uid);
bool TransUpdateFile(const QString& ticket, const QString& fileName, const QString& folder,
                     const QString& svrIp, int svrPort, int fileType, QObject* notify, QString* error,
                     QString* uid);
bool TransDownloadFile(const QString& ticket, const QString& fileName, const QString& folder,
                       const QString& svrIp, int svrPort, QObject* notify, QString* error, QString* uid);
bool TransCopyFile(const QString& ticket, const QString& fileName, const QString& svrIp, int svrPort,
                   QObject* notify, QString* error);
bool TransStopUpload(const QString& ticket, const QString& fileName, const QString& folder = {},
                     const QString& svrIp = {}, int svrPort = 0);
bool TransStopDownload(const QString& ticket, const QString& fileName, const QString& folder = {},
                       const QString& svrIp = {}, int svrPort = 0);
