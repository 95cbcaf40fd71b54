#pragma once
// One transfer job (TSource) and the sessions that serve its byte ranges: download with resume
// and re-activation, upload, replacement and server-side copy. Sessions run on the thread that
// created the job (the user-interface thread); the upload and replacement data pumps run on worker
// threads and hand every frame to the session, which alone writes the socket.
#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <array>
#include <atomic>
#include <deque>
#include <map>
#include <vector>

#include "uTransFrame.h"
#include "uVars.h"

class QTcpSocket;
class TSource;

// The waits that shape a transfer. Tests shorten them; the program keeps these values.
struct TransTimings {
  int startWaitMs = 8000;    // an entry point's wait for the transfer identifier
  int reactivateMs = 60000;  // a download reconnects when its connection has gone
  int heartbeatMs = 2000;    // a copy's heartbeat
  int idleMs = 60000;        // a started session whose server stays silent this long ends
  int pumpStartMs = 1000;    // an upload pump's pause before its first block
  int downloadLoginWaitMs = 1000;
  int uploadInfoWaitMs = 100;
  int updateInfoWaitMs = 1000;
  int aliveCheckMs = 500;  // how often an upload looks whether its connection still moves
};
TransTimings& TransTimingsForTest();
const TransTimings& TransTiming();

// Up to this many bytes of a pump's frames may wait in the session and the socket: three runs, so
// that the pump has the next one ready while the socket sends the last when this thread is late.
constexpr qint64 kPumpMaxUnsent = 768 * 1024;

// A download keeps at most this many bytes past a gap in memory while it waits for the gap to be
// filled; blocks beyond them are dropped and come again when the missing bytes are asked for.
struct TransLimits {
  qint64 asideMaxBytes = 16 * 1024 * 1024;
};
TransLimits& TransLimitsForTest();
const TransLimits& TransLimit();

// A file name from a caller or a server becomes a path only as one plain component.
bool IsPlainFileName(const QString& name);

class TSourceSession : public QObject {
  Q_OBJECT
 public:
  TSourceSession(TSource* job, int index);
  ~TSourceSession() override;

  void Start();
  // Closes the connection, stops the timers and the pump (waiting for it) and closes the file.
  virtual void Release();
  bool Released() const { return FReleased; }

 protected:
  virtual void HandleConnected() = 0;
  virtual void HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) = 0;
  // The connection has gone before the session was done.
  virtual void HandleDisconnected();
  virtual void HandleBytesWritten(qint64) {}
  // The frames of one read have been handled; what they lent from the receive buffer must be used
  // up now, before the next read changes it.
  virtual void HandleReadDone() {}

  void Connect();
  void SendFrame(qint32 cmd, const TBSONDocument* doc);
  // Ends the job with the reason (during the start wait the reason reaches the entry point).
  void Fail(const QString& reason);
  void Done() { FDone = true; }
  bool Connected() const;
  TSOURCEThread& Range();

  QPointer<TSource> sourceobj;
  int iIndex;
  quint32 intseq = 0;
  QTcpSocket* clientsocket = nullptr;
  TFrameCutter FInputBuf;
  QTimer idleTimer;
  bool FDone = false;
  bool FReleased = false;

 private:
  void OnReadyRead();
  void OnError(int socketError);
};

class TSourceDownload : public TSourceSession {
  Q_OBJECT
 public:
  TSourceDownload(TSource* job, int index);
  void Release() override;

 protected:
  void HandleConnected() override;
  void HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) override;
  void HandleDisconnected() override;
  void HandleReadDone() override;

 private:
  enum State { Connecting, LoggingIn, Sizing, Receiving, Finished };
  void AfterLogin();
  void Finish();
  // Blocks that follow one another are gathered and written together, straight from the receive
  // buffer: one write call per read instead of one or two per block, and no copy in between.
  bool WriteBlock(qint64 at, const QByteArray& bytes);
  // Bytes not held yet: at the end of the ".tmp", or aside while a gap is before them.
  void Take(qint64 at, const char* data, qint64 size);
  bool FlushBlocks();
  void Hold(qint64 from, qint64 to);
  // The first byte of the range not held; the range's end when all is held.
  qint64 FirstGap();
  qint64 HeldBytes() const;
  // A range request from csize to the file's end.
  void AskFrom(qint64 csize);
  QString TmpPath() const;
  QString FinalPath() const;

  State FState = Connecting;
  QFile fs;
  // The ".tmp" on disk is always the file's first bytes with no gap, whenever the program may
  // stop: a resume takes it whole. Blocks that arrive past a gap wait here until it is filled.
  TBlockRun FPending;                   // blocks that continue the ".tmp", received and not yet written
  qint64 FPrefixEnd = 0;                // the file offset where the ".tmp" and FPending end
  std::map<qint64, QByteArray> FAside;  // blocks past a gap, by offset, none touching another
  qint64 FAsideBytes = 0;
  std::deque<QByteArray> FFlushing;  // blocks from FAside in FPending, kept until written
  // The byte ranges of the file held (in the ".tmp", pending or aside), [begin, end) by begin,
  // none touching another: those of the ".tmp" resumed from and those received since.
  std::map<qint64, qint64> FHeld;
  bool FHeldKnown = false;
  // The bytes held when missing ones were last asked for again; -1 while none were.
  qint64 FAskedAgainAt = -1;
  QTimer checktimer;
};

class TSourceSend;

// Upload of a new file; with update = true the replacement of a stored file's content.
class TSourceUpload : public TSourceSession {
  Q_OBJECT
 public:
  TSourceUpload(TSource* job, int index, bool update);
  ~TSourceUpload() override;
  void Release() override;

  // Called on this session's thread by its pump.
  void PumpFrame(const QByteArray& frame, qint64 transferred, bool isEnd);
  // Data frames that follow one another, in one write; reached[i] is the offset after frame i.
  void PumpFrames(const QByteArray& frames, const std::vector<qint64>& reached);
  void PumpFailed(const QString& tag, const QString& reason);

  // Shared with the pump: bytes handed over and not yet taken by the kernel.
  QMutex FPumpMutex;
  QWaitCondition FPumpRoom;
  qint64 FUnsent = 0;
  std::atomic<bool> isStop{false};

 protected:
  void HandleConnected() override;
  void HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) override;
  void HandleBytesWritten(qint64 n) override;

 private:
  void StartPump();
  void StopPump();
  void Progressed(qint64 transferred);
  // An upload's server answered a heartbeat with the bytes it holds.
  void HeartbeatAnswered(qint64 claim);
  // The connection moved since the last look (the kernel took or sent bytes, a frame came): the
  // window hears that the transfer lives, whatever its progress says.
  void CheckAlive();
  qint32 Cmd(qint32 uploadCmd) const { return FUpdate ? uploadCmd + 10 : uploadCmd; }

  bool FUpdate;
  bool FPumpStarted = false;
  QString FPath;
  TSourceSend* sourcesend = nullptr;
  // An upload's offsets after each data frame handed to the socket whose heartbeat, sent behind
  // it, the server has not answered yet.
  std::deque<qint64> FHanded;
  // The bytes of the file the server has said it holds, as far as the progress shows them (an
  // upload: its resume offset, then its answers to the heartbeats).
  qint64 FServerHeld = 0;
  // The end frame has been handed to the socket.
  bool FEndSent = false;
  QTimer aliveTimer;
  bool FMoved = false;
  qint64 FLastOutQueue = -1;  // bytes in the kernel's send queue (not sent or not acknowledged)
};

using TSourceUpdate = TSourceUpload;

// The data pump: reads the file block by block on a worker thread and hands each frame over.
class TSourceSend : public QThread {
 public:
  TSourceSend(TSourceUpload* session, const QString& path, const QByteArray& uuid, qint64 begin,
              qint64 transferred, qint64 end, bool update);

 protected:
  void run() override;

 private:
  bool WaitForRoom(qint64 size);
  TSourceUpload* FSession;
  QString FPath;
  QByteArray uuid;
  qint64 FBegin, FTransferred, FEnd;
  bool FUpdate;
  quint32 intseq = 0;
};

class TSourceCopyFile : public TSourceSession {
  Q_OBJECT
 public:
  TSourceCopyFile(TSource* job, int index);
  void Release() override;

 protected:
  void HandleConnected() override;
  void HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) override;

 private:
  QTimer heartTimer;
};

class TSource : public QObject {
  Q_OBJECT
 public:
  TSource();
  ~TSource() override;

  uVars::TransStyle sTransType = uVars::DOWNSTYLE;
  qint64 sTransBegin = 0, sTransEnd = 0, sTransSize = 0;
  QString sFileName, sFilePath;
  QString sIpAddr;
  int sIpPort = 0;
  QString sUserName, sUserPwd;
  uVars::TransStatus sStatus = uVars::TRANSWAIT;
  int sThreadCount = 1;
  qint64 sResSize = 0;
  QString sUid;
  QString sCfgFile;
  int sType = uVars::SINGLEFILE;
  int sProgress = 0;
  QString sExceptstr;
  QPointer<QObject> sHandle;
  std::array<TSOURCEThread, 10> sSourceThread{};
  QByteArray sKey;
  // True while the entry point waits for the start; errors then go to sExceptstr.
  bool sStarting = false;

  void StartJob(bool IsExist = false);
  void StopJob();
  void FinishJob();

  TSOURCEThread GetSourceThread(int i) const { return sSourceThread[size_t(i - 1)]; }
  void SetSourceThread(int i, const TSOURCEThread& t) { sSourceThread[size_t(i - 1)] = t; }
  void SetThreadProgress(int i, int progress) { sSourceThread[size_t(i - 1)].iprogress = progress; }
  void SetThreadSize(int i, int selector, qint64 value);
  void InitSourceThread(int i, qint64 begin, qint64 end, qint64 transferred);
  int MeanProgress() const;
  QString LocalPath(const QString& suffix = {}) const;

  // Reports of the sessions.
  void SetUid(const QString& uid);
  void SetError(const QString& reason);
  // WM_TRANSFER_PROGRESS, sent (handled before this returns) or posted.
  void SendProgress(int progress, const QString& text);
  void PostProgress(int progress, const QString& text);
  void PostAlive();

 signals:
  // The identifier has been issued or an error has occurred: the start wait may end.
  void Settled();
  // The job has been released with its final status.
  void Ended(int status);

 private:
  void Release(uVars::TransStatus status);
  std::array<TSourceSession*, 10> FSessions{};
  bool FReleased = false;
};
