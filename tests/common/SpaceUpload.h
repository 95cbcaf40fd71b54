#pragma once
// A file put into the signed-in user's personal space through the real transfer client and the web
// API, as the upload manager does it: the resource record with its new ID, or an ID of 0 and the
// reason in error.
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include "CommonIntf.h"
#include "TransferWatch.h"
#include "UApiIntf.h"
#include "uManager.h"

namespace qovtest {

inline UploadData UploadToSpace(const QString& work, const QString& title, const QByteArray& bytes,
                                int filePort, QString* error) {
  UploadData d;
  QString e;
  const auto fail = [&](const QString& why) {
    if (error) *error = why + (e.isEmpty() ? QString() : QStringLiteral(": ") + e);
    return UploadData{};
  };
  QDir().mkpath(work);
  QFile f(work + QStringLiteral("/file.bin"));
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return fail(QStringLiteral("write"));
  f.close();
  TDirInfo space;
  ResApi.QueryDirectoryInfo(space, SPACETYPE);
  if (space.DirID <= 0) return fail(QStringLiteral("no personal space"));
  QString ticket, uid;
  if (!ResApi.PreUploadResource(QStringLiteral("file.bin"), quint32(GetFileSizeKB(f.fileName())), 0,
                                space.DirID, ticket, e))
    return fail(QStringLiteral("PreUploadResource"));
  TransferWatch up;
  if (!TransUploadFile(ticket, QStringLiteral("file.bin"), work, QStringLiteral("127.0.0.1"), filePort, 0,
                       &up, &e, &uid))
    return fail(QStringLiteral("TransUploadFile"));
  QElapsedTimer t;
  t.start();
  while (!up.finished && up.error.isEmpty() && t.elapsed() < 120000) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  if (!up.finished) return fail(QStringLiteral("upload: ") + up.error);
  d.Title = title;
  d.TaskIdentity = ticket;
  d.Dir = space.DirID;
  TUploadData meta = {d};
  if (!ResApi.CompleteUploadResource(meta, e)) return fail(QStringLiteral("CompleteUploadResource"));
  return meta[0];
}

}  // namespace qovtest
