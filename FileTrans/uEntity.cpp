#include "uEntity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTcpSocket>
#include <QtEndian>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "AnsiCodec.h"
#include "TransEvents.h"
#include "TransTexts.h"
#include "uManager.h"
#include "uOwnFile.h"

namespace {
TransTimings g_timings;
TransLimits g_limits;
// What a connection takes from the kernel per read: a fast server then waits in the kernel's
// buffers instead of piling up in ours. The socket's own buffer holds only the first piece of
// each read; the cutter receives the rest itself, without the copy through that buffer.
constexpr qint64 kReadBufferSize = 512 * 1024;
constexpr qint64 kSocketBufferSize = 64 * 1024;
}  // namespace

TransTimings& TransTimingsForTest() {
  return g_timings;
}
const TransTimings& TransTiming() {
  return g_timings;
}
TransLimits& TransLimitsForTest() {
  return g_limits;
}
const TransLimits& TransLimit() {
  return g_limits;
}

namespace {

// The server's own words for a refused login, or its code when it gave none.
QString Refusal(const TBSONDocument& reply) {
  const QString desc = Ansi::ToUnicode(reply.GetValue("desc").AsString());
  return desc.isEmpty() ? TransText::kRefused + QString::number(reply.GetValue("code").AsInteger()) : desc;
}

// The data frames of a run, each followed by a heartbeat numbered after it (the frame of block i
// has seq + 2i + 1, its heartbeat seq + 2i + 2), into *out; the heartbeats are sealed together.
void InterleaveHeartbeats(const QByteArray& frames, int count, quint32 seq, QByteArray* out,
                          std::vector<qsizetype>* starts) {
  out->clear();
  out->reserve(frames.size() + qsizetype(count) * kFrameOverhead);
  starts->clear();
  const char* d = frames.constData();
  qsizetype at = 0;
  for (int i = 0; i < count && at + kFrameHeaderSize <= frames.size(); ++i) {
    const qsizetype size = kFrameOverhead + qFromLittleEndian<qint32>(d + at + 4);
    out->append(d + at, size);
    at += size;
    starts->push_back(AppendUnsealedTransFrame(*out, CMD_HEARTBEAT, seq + 2 * quint32(i) + 2, nullptr));
  }
  SealTransFramesAt(*out, starts->data(), int(starts->size()));
}

// Acknowledges what arrived at once instead of after the kernel's delayed-ACK pause (40 ms and
// more). A file server answers a request with two frames in a row (the range reply, then the first
// data block); with Nagle's rule on its side the second waits for the acknowledgement of the first,
// so every small download and every reply pair stood still for that pause. The mode lasts only a
// while in the kernel, so it is set again after each read.
void AckAtOnce(qintptr fd) {
#ifdef TCP_QUICKACK
  if (fd < 0) return;
  const int on = 1;
  ::setsockopt(int(fd), IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
#else
  Q_UNUSED(fd);
#endif
}

}  // namespace

bool IsPlainFileName(const QString& name) {
  if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
  for (QChar c : name)
    if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() == 0) return false;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Session base

TSourceSession::TSourceSession(TSource* job, int index) : QObject(job), sourceobj(job), iIndex(index) {
  idleTimer.setSingleShot(true);
  connect(&idleTimer, &QTimer::timeout, this, [this] { Fail(TransText::kServerIdle); });
}

TSourceSession::~TSourceSession() {
  if (clientsocket) clientsocket->abort();
}

TSOURCEThread& TSourceSession::Range() {
  return sourceobj->sSourceThread[size_t(iIndex - 1)];
}

bool TSourceSession::Connected() const {
  return clientsocket && clientsocket->state() == QAbstractSocket::ConnectedState;
}

void TSourceSession::Start() {
  Connect();
}

void TSourceSession::Connect() {
  if (FReleased) return;
  if (clientsocket) {
    clientsocket->disconnect(this);
    clientsocket->abort();
    clientsocket->deleteLater();
  }
  FInputBuf.Clear();
  // Every frame is handled before the next bytes are read: a block is copied once, from the
  // receive buffer to the file's run, not first into its document.
  FInputBuf.SetBorrowBinaries(true);
  clientsocket = new QTcpSocket(this);
  clientsocket->setReadBufferSize(kSocketBufferSize);
  connect(clientsocket, &QTcpSocket::connected, this, [this] {
    idleTimer.start(TransTiming().idleMs);
    HandleConnected();
  });
  connect(clientsocket, &QTcpSocket::readyRead, this, &TSourceSession::OnReadyRead);
  connect(clientsocket, &QTcpSocket::bytesWritten, this, [this](qint64 n) { HandleBytesWritten(n); });
  connect(clientsocket, &QTcpSocket::errorOccurred, this,
          [this](QAbstractSocket::SocketError e) { OnError(int(e)); });
  connect(clientsocket, &QTcpSocket::disconnected, this, [this] {
    if (!FDone && !FReleased) HandleDisconnected();
  });
  clientsocket->connectToHost(sourceobj->sIpAddr, quint16(sourceobj->sIpPort));
}

void TSourceSession::OnError(int socketError) {
  if (FDone || FReleased) return;
  if (socketError == QAbstractSocket::SocketTimeoutError) {
    Fail(TransText::kConnectTimeout);
    return;
  }
  // A connection that never came up: during the start the entry point's wait reports it; later it
  // is a lost connection. The closing of an established one arrives as disconnected().
  if (clientsocket && clientsocket->state() != QAbstractSocket::ConnectedState && !sourceobj->sStarting)
    HandleDisconnected();
}

void TSourceSession::HandleDisconnected() {
  Fail(TransText::kConnectionLost);
}

void TSourceSession::OnReadyRead() {
  if (FReleased || !clientsocket) return;
  if (FInputBuf.AppendFrom(clientsocket, clientsocket->socketDescriptor(), kReadBufferSize) <= 0) return;
  AckAtOnce(clientsocket->socketDescriptor());
  if (!FDone) idleTimer.start(TransTiming().idleMs);
  TTransFrame frame;
  TBSONDocument doc;
  QString error;
  QPointer<TSourceSession> self(this);
  for (;;) {
    const TFrameCutter::Result r = FInputBuf.Next(&frame, &doc, &error);
    if (r == TFrameCutter::Result::NeedMore) break;
    if (r == TFrameCutter::Result::Bad) {
      WriteTransferLog(QStringLiteral("ClientSocketRead"), error);
      HandleReadDone();
      if (self) Fail(error);
      return;
    }
    HandleFrame(frame, doc);
    if (!self || FReleased) return;
    if (FDone) break;
  }
  HandleReadDone();
}

void TSourceSession::SendFrame(qint32 cmd, const TBSONDocument* doc) {
  if (!clientsocket) return;
  clientsocket->write(BuildTransFrame(cmd, ++intseq, doc));
  // Silence counts from the first request still unanswered, never from a pause of our own; a
  // heartbeat does not stretch it, a reply does.
  if (!FDone && !idleTimer.isActive()) idleTimer.start(TransTiming().idleMs);
}

void TSourceSession::Fail(const QString& reason) {
  if (FDone || FReleased || !sourceobj) return;
  FDone = true;
  idleTimer.stop();
  sourceobj->SetError(reason);
}

void TSourceSession::Release() {
  if (FReleased) return;
  FReleased = true;
  idleTimer.stop();
  if (clientsocket) {
    clientsocket->disconnect(this);
    clientsocket->abort();
  }
}

// ---------------------------------------------------------------------------------------------
// Download

TSourceDownload::TSourceDownload(TSource* job, int index) : TSourceSession(job, index) {
  connect(&checktimer, &QTimer::timeout, this, [this] {
    // The connection has gone: a new login asks again from the bytes already held.
    if (FState == Finished || FReleased || Connected()) return;
    if (clientsocket && clientsocket->state() != QAbstractSocket::UnconnectedState) return;
    FState = Connecting;
    Connect();
  });
}

QString TSourceDownload::FinalPath() const {
  return sourceobj->LocalPath();
}
QString TSourceDownload::TmpPath() const {
  return sourceobj->LocalPath(QStringLiteral(".tmp"));
}

void TSourceDownload::HandleConnected() {
  FState = LoggingIn;
  TBSONDocument login;
  login.AppendString("uname", Ansi::FromUnicode(sourceobj->sUserName))
      .AppendString("passwd", Ansi::FromUnicode(sourceobj->sUserPwd))
      .AppendInt("opttype", OPT_DOWNLOAD);
  SendFrame(CMD_LOGIN, &login);
}

void TSourceDownload::HandleDisconnected() {
  if (FState == Finished) return;
  // The connection has gone, or a re-activation could not reach the server: a file server that is
  // away for a moment must not end the download, so the re-activation timer tries again for as
  // long as the job lives. The bytes held stay in the ".tmp".
  if (!FlushBlocks()) {
    Fail(TransText::kCannotWrite + sourceobj->sFileName);
    return;
  }
  FState = Connecting;
  idleTimer.stop();
  if (!checktimer.isActive()) checktimer.start(TransTiming().reactivateMs);
}

void TSourceDownload::AfterLogin() {
  if (FReleased || FDone) return;
  if (!fs.isOpen()) {
    // Only a ".tmp" of the user's own is resumed; whatever else stands there gives way to a new one.
    qint64 held = 0;
    QString error;
    const int fd = OpenOwnFile(TmpPath(), &held, &error);
    if (fd < 0) {
      Fail(error);
      return;
    }
    fs.setFileName(TmpPath());
    if (!fs.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle)) {
      ::close(fd);
      Fail(TransText::kCannotWrite + TmpPath());
      return;
    }
    if (!FHeldKnown) Range().iOffsetDownload = held;
  }
  FState = Sizing;
  TBSONDocument info;
  info.AppendString("uid", Ansi::FromUnicode(sourceobj->sUid));
  SendFrame(CMD_DOWNLOAD_INFO, &info);
}

void TSourceDownload::HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) {
  const qint32 code = doc.GetValue("code").AsInteger();
  TSOURCEThread& range = Range();
  switch (frame.cmd) {
    case CMD_LOGIN: {
      if (FState != LoggingIn) return;
      if (code != 0) {
        Fail(Refusal(doc));
        return;
      }
      checktimer.start(TransTiming().reactivateMs);
      FState = Sizing;
      idleTimer.stop();
      sourceobj->SetUid(Ansi::ToUnicode(doc.GetValue("fuid").AsString()));
      QTimer::singleShot(TransTiming().downloadLoginWaitMs, this, [this] { AfterLogin(); });
      return;
    }
    case CMD_DOWNLOAD_INFO: {
      if (FState != Sizing) return;
      if (code != 0) {
        Fail(TransText::kRefused + QString::number(code));
        return;
      }
      const qint64 fsize = doc.GetValue("fsize").AsInt64();
      if (fsize < 0) {
        Fail(TransText::kBlockOutside);
        return;
      }
      if (!FlushBlocks()) {
        Fail(TransText::kCannotWrite + sourceobj->sFileName);
        return;
      }
      sourceobj->sResSize = sourceobj->sTransEnd = fsize;
      range.iOffsetEnd = fsize;
      if (!FHeldKnown) {
        // The ".tmp" of an earlier attempt holds the file's start, as far as it reaches.
        FHeldKnown = true;
        FPrefixEnd = range.iOffsetBegin;
        if (range.iOffsetDownload > 0) {
          Hold(range.iOffsetBegin, range.iOffsetBegin + range.iOffsetDownload);
          FPrefixEnd = range.iOffsetBegin + range.iOffsetDownload;
        }
      }
      // Bytes held beyond the file are not the file's: start over.
      if (range.iOffsetDownload < 0 || range.iOffsetDownload > fsize || fs.size() > fsize ||
          (!FHeld.empty() && FHeld.rbegin()->second > fsize)) {
        range.iOffsetDownload = 0;
        FHeld.clear();
        FAside.clear();
        FAsideBytes = 0;
        FPrefixEnd = range.iOffsetBegin;
        fs.resize(0);
      }
      FState = Receiving;
      AskFrom(FirstGap());
      return;
    }
    case CMD_DOWNLOAD_DATA: {
      if (FState != Receiving) return;
      if (code != 0) {
        Fail(TransText::kRefused + QString::number(code));
        return;
      }
      const qint64 csize = doc.GetValue("csize").AsInt64();
      const TBSONItem& data = doc.GetValue("fdata");
      const QByteArray bytes =
          data.eltype == BSON_BINARY ? static_cast<const TBSONBinaryItem&>(data).Data() : QByteArray();
      // A block must lie inside the file the server announced.
      if (csize < range.iOffsetBegin || csize > range.iOffsetEnd || bytes.size() > range.iOffsetEnd - csize) {
        Fail(TransText::kBlockOutside);
        return;
      }
      if (!WriteBlock(csize, bytes)) {
        Fail(TransText::kCannotWrite + sourceobj->sFileName);
        return;
      }
      range.iOffsetDownload = csize;
      const qint64 span = range.iOffsetEnd - range.iOffsetBegin;
      // The offsets are the server's word: the percentage is taken in a wider type, so no announced
      // size can overflow it. Blocks asked for again lie behind those already counted: the bar
      // never goes back for them.
      const int progress =
          span > 0 ? int(qBound<__int128>(
                         0, __int128(range.iOffsetDownload - range.iOffsetBegin) * 100 / span, 100))
                   : 0;
      range.iprogress = qMax(range.iprogress, progress);
      sourceobj->sProgress = sourceobj->MeanProgress();
      sourceobj->SendProgress(range.iprogress, sourceobj->sUid);
      return;
    }
    case CMD_DOWNLOAD_END:
      if (FState == Receiving) Finish();
      return;
    default:
      return;  // the range reply (7) and anything else is not read
  }
}

bool TSourceDownload::WriteBlock(qint64 at, const QByteArray& bytes) {
  // Only the bytes not held yet are taken: a block sent again over a resume, a reconnection or a
  // gap asked for again never rewrites what the file already has.
  const qint64 end = at + bytes.size();
  for (qint64 pos = at; pos < end;) {
    const auto next = FHeld.upper_bound(pos);
    if (next != FHeld.begin() && std::prev(next)->second > pos) {
      pos = std::prev(next)->second;
      continue;
    }
    const qint64 stop = next == FHeld.end() ? end : qMin(end, next->first);
    Take(pos, bytes.constData() + (pos - at), stop - pos);
    pos = stop;
  }
  return true;
}

void TSourceDownload::Take(qint64 at, const char* data, qint64 size) {
  if (at != FPrefixEnd) {
    // Past a gap: kept aside, never written into the ".tmp" where a crash would leave it behind
    // zeros. What does not fit is dropped, and so not held: it is asked for again with the gap.
    if (FAsideBytes + size > TransLimit().asideMaxBytes) return;
    FAside.emplace(at, QByteArray(data, size));
    FAsideBytes += size;
    Hold(at, at + size);
    return;
  }
  // The bytes live in the receive buffer; HandleReadDone writes them before the next read.
  FPending.Add(at, data, size);
  FPrefixEnd = at + size;
  Hold(at, at + size);
  // The gap is filled: the blocks that waited behind it follow.
  for (auto it = FAside.begin(); it != FAside.end() && it->first == FPrefixEnd; it = FAside.erase(it)) {
    FFlushing.push_back(std::move(it->second));
    FPending.Add(FPrefixEnd, FFlushing.back().constData(), FFlushing.back().size());
    FPrefixEnd += FFlushing.back().size();
    FAsideBytes -= FFlushing.back().size();
  }
}

void TSourceDownload::Hold(qint64 from, qint64 to) {
  if (from >= to) return;
  auto it = FHeld.upper_bound(from);
  if (it != FHeld.begin() && std::prev(it)->second >= from) {
    --it;
    from = it->first;
    to = qMax(to, it->second);
    it = FHeld.erase(it);
  }
  while (it != FHeld.end() && it->first <= to) {
    to = qMax(to, it->second);
    it = FHeld.erase(it);
  }
  FHeld.emplace(from, to);
}

qint64 TSourceDownload::FirstGap() {
  const qint64 begin = Range().iOffsetBegin;
  auto it = FHeld.upper_bound(begin);
  if (it != FHeld.begin() && std::prev(it)->second > begin) return std::prev(it)->second;
  return begin;
}

qint64 TSourceDownload::HeldBytes() const {
  qint64 n = 0;
  for (const auto& [from, to] : FHeld) n += to - from;
  return n;
}

void TSourceDownload::AskFrom(qint64 csize) {
  // From the first byte missing to the file's end: a server that reads "feof" as the file size
  // sends that, and what it sends again of bytes already held is not written twice.
  TBSONDocument req;
  req.AppendString("uid", Ansi::FromUnicode(sourceobj->sUid))
      .AppendInt64("csize", csize)
      .AppendInt64("feof", Range().iOffsetEnd);
  SendFrame(CMD_DOWNLOAD_RANGE, &req);
}

bool TSourceDownload::FlushBlocks() {
  if (FPending.Empty()) return true;
  // Written by position through the descriptor: the file's own buffer and position stay unused.
  const bool ok = FPending.WriteTo(fs.isOpen() ? fs.handle() : -1);
  FFlushing.clear();
  return ok;
}

void TSourceDownload::HandleReadDone() {
  if (!FlushBlocks() && sourceobj) Fail(TransText::kCannotWrite + sourceobj->sFileName);
}

void TSourceDownload::Finish() {
  TSOURCEThread& range = Range();
  if (!FlushBlocks()) {
    Fail(TransText::kCannotWrite + sourceobj->sFileName);
    return;
  }
  const qint64 gap = FirstGap();
  if (gap < range.iOffsetEnd) {
    // The server ended with bytes missing: they are asked for once more, and when that brings
    // nothing new the download fails, its ".tmp" kept for a later resume.
    const qint64 held = HeldBytes();
    if (FAskedAgainAt >= 0 && held <= FAskedAgainAt) {
      Fail(TransText::kIncomplete);
      return;
    }
    FAskedAgainAt = held;
    AskFrom(gap);
    return;
  }
  fs.flush();
  const qint64 held = fs.size();
  if (held != range.iOffsetEnd) {
    fs.close();
    Fail(TransText::kIncomplete);
    return;
  }
  // rename(2) replaces an older copy of the final file in one step, so a stale file never passes
  // for the new one; a link in the final file's place is replaced, never followed.
  if (std::rename(QFile::encodeName(TmpPath()).constData(), QFile::encodeName(FinalPath()).constData()) !=
      0) {
    fs.close();
    Fail(TransText::kCannotWrite + FinalPath());
    return;
  }
  // What now bears the final name must be the file this download wrote, not one put in the
  // ".tmp"'s place while it was open.
  const bool same = IsSameFile(FinalPath(), fs.handle());
  fs.close();
  if (!same) {
    Fail(TransText::kNotOwnFile + FinalPath());
    return;
  }
  FState = Finished;
  Done();
  idleTimer.stop();
  checktimer.stop();
  range.isFinish = 1;
  range.iprogress = 105;
  sourceobj->sProgress = sourceobj->MeanProgress();
  QPointer<TSource> job = sourceobj;
  if (sourceobj->sProgress == 105) sourceobj->SendProgress(105, sourceobj->sUid);
  if (job) job->FinishJob();
}

void TSourceDownload::Release() {
  TSourceSession::Release();
  checktimer.stop();
  // A stopped or failed download keeps the bytes received in its ".tmp" for a later resume: they
  // are the file's first bytes with no gap; the blocks aside are given up.
  FlushBlocks();
  if (fs.isOpen()) fs.close();
  FAside.clear();
  FAsideBytes = 0;
}

// ---------------------------------------------------------------------------------------------
// Upload and replacement

TSourceUpload::TSourceUpload(TSource* job, int index, bool update)
    : TSourceSession(job, index), FUpdate(update), FPath(job->LocalPath()) {
  connect(&aliveTimer, &QTimer::timeout, this, &TSourceUpload::CheckAlive);
}

namespace {
// The bytes in the kernel's send queue of a socket, not yet sent or not yet acknowledged by the
// peer; -1 when the platform cannot tell.
qint64 OutQueue(qintptr fd) {
#ifdef TIOCOUTQ
  int n = 0;
  if (fd >= 0 && ::ioctl(int(fd), TIOCOUTQ, &n) == 0) return n;
#else
  Q_UNUSED(fd);
#endif
  return -1;
}
}  // namespace

void TSourceUpload::CheckAlive() {
  if (FDone || FReleased || !clientsocket) {
    aliveTimer.stop();
    return;
  }
  // Once the pump has handed its blocks over, they may wait in the kernel for a long time while
  // a slow server reads them: the queue shrinking is the server taking them. A server that takes
  // nothing leaves it standing, and no bytesWritten comes either.
  const qint64 queued = OutQueue(clientsocket->socketDescriptor());
  if (queued >= 0 && FLastOutQueue >= 0 && queued != FLastOutQueue) FMoved = true;
  FLastOutQueue = queued;
  if (!FMoved) return;
  FMoved = false;
  sourceobj->PostAlive();
}

TSourceUpload::~TSourceUpload() {
  StopPump();
}

void TSourceUpload::HandleConnected() {
  TBSONDocument login;
  login.AppendString("uname", Ansi::FromUnicode(sourceobj->sUserName))
      .AppendString("passwd", Ansi::FromUnicode(sourceobj->sUserPwd))
      .AppendInt("opttype", FUpdate ? OPT_UPDATE : OPT_UPLOAD);
  SendFrame(CMD_LOGIN, &login);
}

void TSourceUpload::HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) {
  FMoved = true;
  const qint32 code = doc.GetValue("code").AsInteger();
  if (frame.cmd == CMD_LOGIN) {
    if (code != 0) {
      Fail(Refusal(doc));
      return;
    }
    TBSONDocument info;
    info.AppendString("uid", Ansi::FromUnicode(sourceobj->sUid))
        .AppendInt("ftype", sourceobj->sType)
        .AppendString("fname", Ansi::FromUnicode(sourceobj->sFileName))
        .AppendInt64("fsize", sourceobj->sResSize);
    SendFrame(Cmd(CMD_UPLOAD_INFO), &info);
  } else if (frame.cmd == Cmd(CMD_UPLOAD_INFO)) {
    if (FPumpStarted) return;
    if (code != 0) {
      Fail(TransText::kRefused + QString::number(code));
      return;
    }
    const qint64 csize = doc.GetValue("csize").AsInt64();
    TSOURCEThread& range = Range();
    if (csize < 0 || csize > range.iOffsetEnd - range.iOffsetBegin) {
      Fail(TransText::kBlockOutside);
      return;
    }
    range.iOffsetDownload = csize;
    FServerHeld = csize;
    FPumpStarted = true;
    idleTimer.stop();
    aliveTimer.start(TransTiming().aliveCheckMs);
    sourceobj->SetUid(Ansi::ToUnicode(doc.GetValue("uid").AsString()));
    const int wait = FUpdate ? TransTiming().updateInfoWaitMs : TransTiming().uploadInfoWaitMs;
    QTimer::singleShot(wait, this, [this] { StartPump(); });
  } else if (frame.cmd == CMD_HEARTBEAT) {
    if (code != 0 || FUpdate || !FPumpStarted) return;
    HeartbeatAnswered(doc.GetValue("csize").AsInt64());
  } else if (frame.cmd == Cmd(CMD_UPLOAD_END)) {
    // Only the answer to our own end frame ends the transfer; one that comes before it is a
    // server's word on a file it cannot have yet. After it, the server's code 0 is its word that
    // the file is stored: heartbeat answers are no part of that, since a server need not give them.
    if (!FPumpStarted || !FEndSent) return;
    if (code != 0) {
      Fail(TransText::kRefused + QString::number(code));
      return;
    }
    // "FilePaths" names the stored copies; nothing here needs them.
    Done();
    idleTimer.stop();
    aliveTimer.stop();
    Range().isFinish = 1;
    Range().iprogress = 105;
    sourceobj->sProgress = 105;
    QPointer<TSource> job = sourceobj;
    sourceobj->SendProgress(105, sourceobj->sUid);
    if (!job) return;
    job->sStatus = uVars::TRANSFINISH;
    job->FinishJob();
  }
}

void TSourceUpload::HeartbeatAnswered(qint64 claim) {
  // "csize": the bytes of the file the server says it holds.
  const TSOURCEThread& range = Range();
  if (claim < 0 || claim > range.iOffsetEnd - range.iOffsetBegin) {
    Fail(TransText::kServerSizeWrong);
    return;
  }
  // The answers come in the order of the heartbeats, but a server may leave heartbeats unanswered
  // and says not which one it answers. This answer belongs to the oldest unanswered heartbeat that
  // had the claimed bytes sent before it; the older ones went unanswered. When no heartbeat had,
  // the server claims bytes it was never sent.
  auto paired = std::find_if(FHanded.begin(), FHanded.end(), [claim](qint64 sent) { return sent >= claim; });
  if (paired == FHanded.end()) {
    // Words on bytes already counted ask for nothing.
    if (claim > FServerHeld) Fail(TransText::kServerSizeWrong);
    return;
  }
  // Which heartbeat it answers is a guess when some went unanswered, so the progress moves no
  // further than what was sent before the oldest of them: a server that claims, one block in, the
  // bytes still on their way never shows them as read.
  const qint64 reached = qMin(claim, FHanded.front());
  FHanded.erase(FHanded.begin(), paired + 1);
  if (reached <= FServerHeld) return;
  FServerHeld = reached;
  Progressed(reached);
}

void TSourceUpload::StartPump() {
  if (FReleased || FDone || sourcesend) return;
  const TSOURCEThread& range = Range();
  sourcesend = new TSourceSend(this, FPath, Ansi::FromUnicode(sourceobj->sUid), range.iOffsetBegin,
                               range.iOffsetDownload, range.iOffsetEnd, FUpdate);
  Range().threadupload = sourcesend;
  sourcesend->start();
}

void TSourceUpload::PumpFrame(const QByteArray& frame, qint64 transferred, bool isEnd) {
  if (FReleased || FDone || !clientsocket) return;
  clientsocket->write(frame);
  if (!idleTimer.isActive()) idleTimer.start(TransTiming().idleMs);
  if (isEnd)
    FEndSent = true;
  else
    Progressed(transferred);
}

void TSourceUpload::PumpFrames(const QByteArray& frames, const std::vector<qint64>& reached) {
  if (FReleased || FDone || !clientsocket) return;
  // One write for the run: the socket sends it in a few large pieces instead of one per frame.
  clientsocket->write(frames);
  if (!idleTimer.isActive()) idleTimer.start(TransTiming().idleMs);
  if (!FUpdate) {
    // What the socket took may wait in buffers for a long time on a slow server, and a stalled
    // upload would show 100 %: the heartbeat behind each block may be answered with the server's
    // offset once the server has read the block, and only such an answer moves the progress.
    FHanded.insert(FHanded.end(), reached.begin(), reached.end());
    return;
  }
  QPointer<TSourceUpload> self(this);
  for (qint64 transferred : reached) {
    Progressed(transferred);
    if (!self || FReleased || FDone) return;
  }
}

void TSourceUpload::Progressed(qint64 transferred) {
  TSOURCEThread& range = Range();
  range.iOffsetDownload = transferred;
  const qint64 span = range.iOffsetEnd - range.iOffsetBegin;
  const int progress = span > 0 ? int(transferred * 100 / span) : 100;
  range.iprogress = progress;
  if (!FUpdate) sourceobj->sProgress = progress;
  sourceobj->SendProgress(progress, sourceobj->sUid);
}

void TSourceUpload::HandleBytesWritten(qint64 n) {
  // An upload hears nothing while its data flows: bytes leaving for the peer are its sign of life.
  if (!FDone && FPumpStarted) idleTimer.start(TransTiming().idleMs);
  FMoved = true;
  QMutexLocker lock(&FPumpMutex);
  FUnsent = qMax<qint64>(0, FUnsent - n);
  FPumpRoom.wakeAll();
}

void TSourceUpload::PumpFailed(const QString& tag, const QString& reason) {
  WriteTransferLog(tag, reason);
  Fail(reason);
}

void TSourceUpload::StopPump() {
  if (!sourcesend) return;
  {
    QMutexLocker lock(&FPumpMutex);
    isStop = true;
    FPumpRoom.wakeAll();
  }
  sourcesend->wait();
  delete sourcesend;
  sourcesend = nullptr;
  if (sourceobj) Range().threadupload = nullptr;
}

void TSourceUpload::Release() {
  aliveTimer.stop();
  TSourceSession::Release();
  StopPump();
}

TSourceSend::TSourceSend(TSourceUpload* session, const QString& path, const QByteArray& uuid, qint64 begin,
                         qint64 transferred, qint64 end, bool update)
    : FSession(session),
      FPath(path),
      uuid(uuid),
      FBegin(begin),
      FTransferred(transferred),
      FEnd(end),
      FUpdate(update) {}

bool TSourceSend::WaitForRoom(qint64 size) {
  QMutexLocker lock(&FSession->FPumpMutex);
  while (!FSession->isStop && FSession->FUnsent > 0 && FSession->FUnsent + size > kPumpMaxUnsent)
    FSession->FPumpRoom.wait(&FSession->FPumpMutex);
  if (FSession->isStop) return false;
  FSession->FUnsent += size;
  return true;
}

void TSourceSend::run() {
  TSourceUpload* session = FSession;
  auto hand = [session](QByteArray frame, qint64 transferred, bool isEnd) {
    QMetaObject::invokeMethod(
        session, [session, frame, transferred, isEnd] { session->PumpFrame(frame, transferred, isEnd); },
        Qt::QueuedConnection);
  };
  auto handRun = [session](QByteArray run, std::vector<qint64> reached) {
    QMetaObject::invokeMethod(
        session, [session, run, reached] { session->PumpFrames(run, reached); }, Qt::QueuedConnection);
  };
  auto fail = [session](QString tag, QString reason) {
    QMetaObject::invokeMethod(
        session, [session, tag, reason] { session->PumpFailed(tag, reason); }, Qt::QueuedConnection);
  };
  if (!FUpdate) {
    QMutexLocker lock(&session->FPumpMutex);
    if (!session->isStop) session->FPumpRoom.wait(&session->FPumpMutex, TransTiming().pumpStartMs);
  }
  QFile f(FPath);
  if (!f.open(QIODevice::ReadOnly)) {
    fail(QStringLiteral("stream"), TransText::kCannotRead + f.fileName());
    return;
  }
  const qint32 dataCmd = FUpdate ? CMD_UPDATE_DATA : CMD_UPLOAD_DATA;
  const qint32 endCmd = FUpdate ? CMD_UPDATE_END : CMD_UPLOAD_END;
  // A run of blocks at a time: the run's frames are built one after another in one array, the
  // blocks are read from the file straight into them and the frames are sealed together, so that
  // their digests share one pass and the run is one write.
  constexpr int kBatch = 32;
  constexpr qint64 kRun = kBatch * kTransBlockSize;
  TBSONDocument doc;
  doc.AppendString("uid", uuid);
  TDataFrameRun run;
  std::vector<qint64> reached;
  // An upload follows every block with a heartbeat, which a server may answer with its offset once
  // it has read the block: a slow server's progress then counts block by block.
  const quint32 step = FUpdate ? 1 : 2;
  QByteArray beats;
  std::vector<qsizetype> beatStarts;
  for (;;) {
    if (session->isStop) return;
    const qint64 offset = FBegin + FTransferred;
    const qint64 want = qBound<qint64>(0, FEnd - offset, kRun);
    run.Clear(want + kBatch * (kFrameOverhead + 64 + uuid.size()));
    reached.clear();
    for (qint64 at = 0; at < want; at += kTransBlockSize) {
      const qint64 len = qMin(kTransBlockSize, want - at);
      run.Append(dataCmd, intseq + 1 + step * quint32(run.Count()), doc, qint32(len));
      reached.push_back(FTransferred + at + len);
    }
    const int n = run.Count() > 0 ? run.ReadBlocks(f.handle(), offset) : 0;
    const bool readFailed = n < run.Count();
    run.SealFirst(n);
    reached.resize(size_t(n));
    if (n > 0 && !FUpdate) {
      InterleaveHeartbeats(run.Bytes(), n, intseq, &beats, &beatStarts);
      std::swap(run.Bytes(), beats);
    }
    intseq += step * quint32(n);
    if (n > 0) {
      if (!WaitForRoom(run.Bytes().size())) return;
      FTransferred = reached.back();
      handRun(std::move(run.Bytes()), reached);
    }
    if (readFailed) {
      fail(QStringLiteral("stream"), TransText::kCannotRead + f.fileName());
      return;
    }
    if (want < kRun) {
      // Nothing left, also when the server held the whole file from the start.
      TBSONDocument end;
      end.AppendString("uid", uuid);
      const QByteArray frame = BuildTransFrame(endCmd, ++intseq, &end);
      if (WaitForRoom(frame.size())) hand(frame, FTransferred, true);
      return;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Server-side copy

TSourceCopyFile::TSourceCopyFile(TSource* job, int index) : TSourceSession(job, index) {
  connect(&heartTimer, &QTimer::timeout, this, [this] {
    if (Connected()) SendFrame(CMD_HEARTBEAT, nullptr);
  });
}

void TSourceCopyFile::HandleConnected() {
  heartTimer.start(TransTiming().heartbeatMs);
  TBSONDocument login;
  login.AppendString("uname", Ansi::FromUnicode(sourceobj->sUserName))
      .AppendString("passwd", Ansi::FromUnicode(sourceobj->sUserPwd))
      .AppendInt("opttype", OPT_COPY)
      .AppendString("fname", Ansi::FromUnicode(sourceobj->sFileName));
  SendFrame(CMD_LOGIN, &login);
}

void TSourceCopyFile::HandleFrame(const TTransFrame& frame, const TBSONDocument& doc) {
  const qint32 code = doc.GetValue("code").AsInteger();
  if (frame.cmd == CMD_LOGIN) {
    // A refused copy reports the server's reason at once instead of waiting out the start.
    if (code != 0)
      Fail(Refusal(doc));
    else
      sourceobj->SetUid(Ansi::ToUnicode(doc.GetValue("fuid").AsString()));
  } else if (frame.cmd == CMD_HEARTBEAT) {
    if (code != 0) return;
    Range().iOffsetDownload = doc.GetValue("csize").AsInt64();
    sourceobj->SetUid(Ansi::ToUnicode(doc.GetValue("uid").AsString()));
  } else if (frame.cmd == CMD_COPY_RESULT) {
    if (code != 0) return;
    sourceobj->PostProgress(105, Ansi::ToUnicode(doc.GetValue("fname").AsString()));
    if (doc.GetValue("Islast").AsBoolean()) {
      Done();
      idleTimer.stop();
      heartTimer.stop();
      sourceobj->sStatus = uVars::TRANSFINISH;
      sourceobj->FinishJob();
    }
  }
}

void TSourceCopyFile::Release() {
  TSourceSession::Release();
  heartTimer.stop();
}

// ---------------------------------------------------------------------------------------------
// Job

TSource::TSource() = default;

TSource::~TSource() {
  Release(sStatus);
}

QString TSource::LocalPath(const QString& suffix) const {
  QString folder = sFilePath;
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\'))))
    folder.chop(1);
  return QDir(folder).filePath(sFileName + suffix);
}

void TSource::SetThreadSize(int i, int selector, qint64 value) {
  TSOURCEThread& t = sSourceThread[size_t(i - 1)];
  switch (selector) {
    case 1:
      t.iOffsetBegin = value;
      break;
    case 2:
      t.iOffsetEnd = value;
      break;
    case 3:
      t.iOffsetDownload = value;
      break;
    case 4:
      t.isFinish = int(value);
      break;
    default:
      break;
  }
}

void TSource::InitSourceThread(int i, qint64 begin, qint64 end, qint64 transferred) {
  TSOURCEThread& t = sSourceThread[size_t(i - 1)];
  t.iOffsetBegin = begin;
  t.iOffsetEnd = end;
  t.iOffsetDownload = transferred;
  t.isFinish = 0;
}

int TSource::MeanProgress() const {
  const int n = qBound(1, sThreadCount, 10);
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += sSourceThread[size_t(i)].iprogress;
  return sum / n;
}

void TSource::StartJob(bool IsExist) {
  sStatus = uVars::TRANSING;
  sThreadCount = qBound(1, sThreadCount, 10);
  if (sTransType == uVars::COPYFILESTYLE) {
    InitSourceThread(1, 0, 0, 0);
    FSessions[0] = new TSourceCopyFile(this, 1);
    FSessions[0]->Start();
    return;
  }
  qint64 tmpSize = 0;
  if (sTransType == uVars::DOWNSTYLE && !IsExist &&
      IsOwnPrivateFile(LocalPath(QStringLiteral(".tmp")), &tmpSize)) {
    // A ".tmp" of the user's own left by an earlier attempt: the download resumes from the bytes it
    // holds. Anything else in its place is not resumed from (the session replaces it).
    sThreadCount = 1;
    InitSourceThread(1, 0, sResSize, tmpSize);
  } else if (!IsExist) {
    const qint64 chunk = sResSize / sThreadCount;
    for (int i = 1; i <= sThreadCount; ++i)
      InitSourceThread(i, chunk * (i - 1), i == sThreadCount ? sResSize : chunk * i, 0);
  }
  for (int i = 1; i <= sThreadCount; ++i) {
    TSourceSession* s = nullptr;
    if (sTransType == uVars::DOWNSTYLE)
      s = new TSourceDownload(this, i);
    else
      s = new TSourceUpload(this, i, sTransType == uVars::UPDATESTYLE);
    FSessions[size_t(i - 1)] = s;
    s->Start();
  }
}

void TSource::Release(uVars::TransStatus status) {
  if (FReleased) return;
  FReleased = true;
  sStatus = status;
  for (TSourceSession*& s : FSessions) {
    if (!s) continue;
    s->Release();
    // Released after the handler that ended the job has returned.
    s->deleteLater();
    s = nullptr;
  }
  TThreadManager::Instance().Forget(this);
  emit Ended(int(status));
}

void TSource::StopJob() {
  if (FReleased) return;
  Release(uVars::STOPSTRANS);
  deleteLater();
}

void TSource::FinishJob() {
  if (FReleased) return;
  Release(uVars::TRANSFINISH);
  deleteLater();
}

void TSource::SetUid(const QString& uid) {
  sUid = uid;
  if (sUid.size() > 30) emit Settled();
}

void TSource::SetError(const QString& reason) {
  sExceptstr = reason.isEmpty() ? TransText::kConnectionLost : reason;
  if (sStarting) {
    emit Settled();
    return;
  }
  // The start has returned long ago: the window learns of the failure from the job itself.
  QPointer<TSource> self(this);
  SendProgress(TTransferProgressEvent::Failed, sUid.isEmpty() ? sFileName : sUid);
  if (self) FinishJob();
}

void TSource::SendProgress(int progress, const QString& text) {
  QObject* receiver = sHandle.data();
  if (!receiver) return;
  const QString error = progress == TTransferProgressEvent::Failed ? sExceptstr : QString();
  // A receiver of another thread cannot be sent to; it gets the event posted.
  if (receiver->thread() != QThread::currentThread()) {
    QCoreApplication::postEvent(receiver, new TTransferProgressEvent(progress, text, error));
    return;
  }
  TTransferProgressEvent e(progress, text, error);
  QCoreApplication::sendEvent(receiver, &e);
}

void TSource::PostProgress(int progress, const QString& text) {
  if (QObject* receiver = sHandle.data())
    QCoreApplication::postEvent(receiver, new TTransferProgressEvent(progress, text));
}

void TSource::PostAlive() {
  if (QObject* receiver = sHandle.data())
    QCoreApplication::postEvent(receiver, new TTransferAliveEvent(sUid));
}
