#include "FileServer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>
#include <QtEndian>

#include <sys/socket.h>

#include <cstdio>
#include <utility>
#include <vector>

#include "AnsiCodec.h"
#include "uTransFrame.h"
#ifdef QOV_STANDIN_TICKETS
#include "Tickets.h"
#endif

namespace standin {

namespace {

constexpr qint64 kSendBacklog = 256 * 1024;
constexpr qint64 kReadMore = 384 * 1024;
// Download blocks per run: as many as the digest takes in one pass.
constexpr int kRunBlocks = 32;

bool IsPlainStoredName(const QString& name) {
  static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_\\-][A-Za-z0-9_.\\-]{0,127}$"));
  return re.match(name).hasMatch();
}

bool ReplaceFile(const QString& from, const QString& to) {
  return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

}  // namespace

struct FileServer::Impl {
  FileServerConfig config;
  QTcpServer server;
  QString fault;
  FileTicketLookup lookup;
  FileTransferDone done;
  QHash<QString, QString> uids;  // ticket -> transfer identifier, kept so that a resumed upload keeps it
  int heartbeats = 0;
  bool skippedOnce = false;  // "skip-block-once" has left its block out

  QString FilesDir() const { return QDir(config.dataDir).filePath(QStringLiteral("files")); }
  QString StoredPath(const QString& name) const { return FilesDir() + QLatin1Char('/') + name; }
  QString UidFor(const QString& ticket) {
    QString& uid = uids[ticket];
    if (uid.isEmpty()) uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return uid;
  }
  bool Resolve(const QString& ticket, int opttype, const QString& fileName, FileTicket* t, QString* refusal) {
    if (lookup) return lookup(ticket, opttype, fileName, t, refusal);
#ifdef QOV_STANDIN_TICKETS
    if (ITickets* table = Tickets()) {
      const std::optional<TTicket> found = table->Find(ticket);
      static const char* const kKinds[] = {"upload", "download", "update", "copy"};
      if (!found) {
        *refusal = QStringLiteral("无效的传输凭证");
        return false;
      }
      // A replacement ticket may also copy its file on the server; a copy-only ticket only copies.
      const bool fits = found->Kind == QLatin1String(kKinds[opttype]) ||
                        (opttype == 3 && found->Kind == QLatin1String("update"));
      if (!fits) {
        *refusal = QStringLiteral("传输凭证与操作不符");
        return false;
      }
      const QString own = QStringLiteral("upload-") + found->TaskIdentity;
      const QString resource = QStringLiteral("res-%1").arg(found->SourceID);
      if (found->Done && opttype == 0) {
        // The client may have died between the last block and hearing of it, or before the web
        // side's answer to its completion: a new session on the ticket finds the file whole.
        const QString whole = QFile::exists(StoredPath(own))                               ? own
                              : found->SourceID > 0 && QFile::exists(StoredPath(resource)) ? resource
                                                                                           : QString();
        if (whole.isEmpty()) {
          *refusal = QStringLiteral("传输凭证已使用");
          return false;
        }
        t->storedName = whole;
        t->whole = true;
        return true;
      }
      if (found->Done && opttype != 1) {
        *refusal = QStringLiteral("传输凭证已使用");
        return false;
      }
      t->storedName = opttype == 0 ? own : resource;
      if (opttype == 3) t->targetName = own;
      return true;
    }
#endif
    t->storedName = ticket;
    return true;
  }

  void Completed(const QString& ticket, int opttype, const QString& storedName, const QString& fileName) {
    const qint64 size = QFile(StoredPath(storedName)).size();
#ifdef QOV_STANDIN_TICKETS
    if (ITickets* table = Tickets(); table && !lookup) {
      if (std::optional<TTicket> t = table->Find(ticket)) {
        QFile f(StoredPath(storedName));
        QCryptographicHash md5(QCryptographicHash::Md5);
        if (f.open(QIODevice::ReadOnly)) md5.addData(&f);
        t->FileSize = size;
        t->Md5 = QString::fromLatin1(md5.result().toHex().toUpper());
        table->Complete(*t);
      }
    }
#endif
    if (done) done(ticket, opttype, storedName, fileName, size);
  }

  int FaultCount(const QString& name) const {
    const QString prefix = name + QLatin1Char(':');
    return fault.startsWith(prefix) ? fault.mid(prefix.size()).toInt() : -1;
  }

  // A kind that may carry ":MS" (a pause after each data block read, as "slow:MS").
  bool FaultIs(const QString& name) const {
    return fault == name || FaultCount(name) >= 0;
  }

  // The numbers after a kind's name: "heartbeat-every:4:200" gives {4, 200}; empty for another kind.
  QList<int> FaultArgs(const QString& name) const {
    QList<int> args;
    if (fault != name && !fault.startsWith(name + QLatin1Char(':'))) return args;
    const QStringList parts = fault.mid(name.size() + 1).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& p : parts) args.append(p.toInt());
    return args;
  }

  // The pause after each data block: "slow:MS", or the MS of a lying kind or of a heartbeat kind
  // ("heartbeat-none:MS", "heartbeat-every:K:MS", "heartbeat-late:K:MS").
  int PauseMs() const {
    for (const char* kind : {"slow", "lie-held-whole", "lie-held-short", "lie-held-beyond", "heartbeat-none"})
      if (const int ms = FaultCount(QLatin1String(kind)); ms > 0) return ms;
    for (const char* kind : {"heartbeat-every", "heartbeat-late"})
      if (const QList<int> args = FaultArgs(QLatin1String(kind)); args.size() > 1 && args[1] > 0)
        return args[1];
    return 0;
  }
};

// One client connection.
class FileServerSession : public QObject {
 public:
  FileServerSession(FileServer::Impl* server, QTcpSocket* socket) : QObject(socket), S(server), sock(socket) {
    // A fast uploader waits in the kernel's buffers rather than in ours. The socket's own buffer
    // holds only the first piece of each read; the cutter receives the rest itself (kReadMore),
    // without the copy through that buffer.
    sock->setReadBufferSize(64 * 1024);
    // Frames are handled as they are cut: upload blocks go from the receive buffer to the file.
    cutter.SetBorrowBinaries(true);
    connect(sock, &QTcpSocket::readyRead, this, [this] { OnRead(); });
    connect(sock, &QTcpSocket::bytesWritten, this, [this] { Pump(); });
    connect(sock, &QTcpSocket::disconnected, sock, &QObject::deleteLater);
    splitTimer.setInterval(3);
    connect(&splitTimer, &QTimer::timeout, this, [this] { WriteNextPiece(); });
    packTimer.setSingleShot(true);
    packTimer.setInterval(15);
    connect(&packTimer, &QTimer::timeout, this, [this] {
      if (!held.isEmpty()) sock->write(std::exchange(held, {}));
      Pump();
    });
  }

 private:
  ~FileServerSession() override { FlushPart(); }

  void Close() {
    FlushPart();
    closed = true;
    sending = false;
    sock->abort();
    sock->deleteLater();
  }

  // ---- output with the fault switches ----

  void Emit(qint32 cmd, const TBSONDocument* doc) { Write(BuildTransFrame(cmd, ++seq, doc)); }

  // A whole frame, through the fault switches.
  void Write(QByteArray frame) {
    if (S->fault == QLatin1String("bad-digest")) frame[frame.size() - 1] = frame.back() == 'A' ? 'B' : 'A';
    if (S->fault == QLatin1String("huge-length")) qToLittleEndian(qint32(0x7fffffff), frame.data() + 4);
    if (S->fault == QLatin1String("lower-digest")) {
      for (qsizetype i = frame.size() - kFrameDigestSize; i < frame.size(); ++i)
        frame[i] = char(QChar::toLower(uint(uchar(frame[i]))));
    }
    if (S->fault == QLatin1String("split")) {
      const qsizetype third = qMax<qsizetype>(1, frame.size() / 3);
      for (qsizetype at = 0; at < frame.size(); at += third) pieces.append(frame.mid(at, third));
      if (!splitTimer.isActive()) splitTimer.start();
      return;
    }
    if (S->fault == QLatin1String("pack")) {
      if (held.isEmpty()) {
        held = frame;
        packTimer.start();
      } else {
        sock->write(std::exchange(held, {}) + frame);
      }
      return;
    }
    sock->write(frame);
  }

  void WriteNextPiece() {
    if (pieces.isEmpty()) {
      splitTimer.stop();
      Pump();
      return;
    }
    sock->write(pieces.takeFirst());
    sock->flush();
  }

  qint64 Backlog() const {
    qint64 n = sock->bytesToWrite() + held.size();
    for (const QByteArray& p : pieces) n += p.size();
    return n;
  }

  TBSONDocument Reply(qint32 code) {
    TBSONDocument doc;
    doc.AddInt("code", code);
    return doc;
  }

  // ---- input ----

  void OnRead() {
    if (closed || slowed || deaf) return;
    ReadFrames();
    // What the blocks lent from the receive buffer is written before the next read changes it.
    if (!closed && !FlushPart()) Close();
  }

  void ReadFrames() {
    // A slow server takes from the socket no more than it is about to read, as one that reads
    // slowly does: the client sees its bytes taken as they are read, not in a large gulp followed
    // by a long stillness.
    const bool paced = S->PauseMs() > 0;
    if (paced && !narrowed) {
      // Neither the socket's buffer nor the kernel's holds much more for it: the client's bytes
      // leave it as this server reads them, not all at once into a window that grows as large as
      // the file.
      narrowed = true;
      sock->setReadBufferSize(2 * kTransBlockSize);
      const int bytes = int(2 * kTransBlockSize);
      ::setsockopt(int(sock->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
    // Paced, the frames already cut are read first and more is taken only when they are used up.
    bool appended = !paced;
    if (!paced) cutter.AppendFrom(sock, sock->socketDescriptor(), kReadMore);
    TTransFrame frame;
    TBSONDocument doc;
    QString error;
    for (;;) {
      const TFrameCutter::Result r = cutter.Next(&frame, &doc, &error);
      if (r == TFrameCutter::Result::NeedMore) {
        if (appended) return;
        appended = true;
        // What earlier frames lent from the receive buffer is written before it changes.
        if (!FlushPart()) {
          Close();
          return;
        }
        if (cutter.AppendFrom(sock, sock->socketDescriptor(), 0) <= 0) return;
        continue;
      }
      if (r == TFrameCutter::Result::Bad) {
        Close();
        return;
      }
      ++framesRead;
      if (silent) continue;
      if (deaf) return;
      Handle(frame, doc);
      if (closed) return;
      if (S->fault == QLatin1String("drop") && framesRead == 1) {
        Close();
        return;
      }
      if (frame.cmd == CMD_UPLOAD_DATA || frame.cmd == CMD_UPDATE_DATA) {
        // The rest stays in the kernel's buffers and the cutter until the pause is over.
        if (Slow([this] { OnRead(); })) return;
      }
    }
  }

  // The "slow:MS" fault (or a lying kind's ":MS"): true when the session pauses for MS milliseconds
  // and then calls resume.
  bool Slow(std::function<void()> resume) {
    const int ms = S->PauseMs();
    if (ms <= 0) return false;
    slowed = true;
    QTimer::singleShot(ms, this, [this, resume = std::move(resume)] {
      slowed = false;
      resume();
    });
    return true;
  }

  void Handle(const TTransFrame& frame, const TBSONDocument& doc) {
    switch (frame.cmd) {
      case CMD_LOGIN:
        Login(doc);
        break;
      case CMD_UPLOAD_INFO:
      case CMD_UPDATE_INFO:
        UploadInfo(frame.cmd, doc);
        break;
      case CMD_UPLOAD_DATA:
      case CMD_UPDATE_DATA:
        UploadData(doc);
        break;
      case CMD_UPLOAD_END:
      case CMD_UPDATE_END:
        UploadEnd(frame.cmd);
        break;
      case CMD_DOWNLOAD_INFO: {
        TBSONDocument r = Reply(loggedIn && opttype == OPT_DOWNLOAD ? 0 : 1);
        r.AddInt64("fsize", QFile(S->StoredPath(stored)).size());
        Emit(CMD_DOWNLOAD_INFO, &r);
        break;
      }
      case CMD_DOWNLOAD_RANGE:
        Range(doc);
        break;
      case CMD_HEARTBEAT: {
        ++S->heartbeats;
        TBSONDocument r = Reply(0);
        // An upload or replacement hears how much of its file is here: the blocks read so far.
        const bool upload = opttype == OPT_UPLOAD || opttype == OPT_UPDATE;
        if (upload && !UploadBeatAnswered()) break;
        qint64 held = !upload ? 0 : wholeHeld ? fsize : partHeld;
        // The bytes of this session alone, as a server that counts per connection says them.
        if (upload && S->fault == QLatin1String("heartbeat-session")) held -= sessionFrom;
        // The lying servers: the whole file at once, a byte short of what was read, a byte beyond
        // the file.
        if (upload && S->FaultIs(QStringLiteral("lie-held-whole"))) held = fsize;
        if (upload && S->FaultIs(QStringLiteral("lie-held-short"))) held = qMax<qint64>(0, held - 1);
        if (upload && S->FaultIs(QStringLiteral("lie-held-beyond"))) held = fsize + 1;
        r.AddInt64("csize", held).AddString("uid", uid.toLatin1());
        // "heartbeat-late:K": the answers wait and go out K at a time, each with what was held
        // when its heartbeat came.
        if (const QList<int> late = S->FaultArgs(QStringLiteral("heartbeat-late"));
            upload && !late.isEmpty()) {
          lateBeats.append(BuildTransFrame(CMD_HEARTBEAT, ++seq, &r));
          if (lateBeats.size() >= qMax(1, late[0])) SendLateBeats();
          break;
        }
        Emit(CMD_HEARTBEAT, &r);
        break;
      }
      default:
        break;
    }
  }

  // Whether an upload's heartbeat gets its answer: not at all, or only every K-th one.
  bool UploadBeatAnswered() {
    ++uploadBeats;
    if (S->FaultIs(QStringLiteral("heartbeat-none"))) return false;
    const QList<int> every = S->FaultArgs(QStringLiteral("heartbeat-every"));
    return every.isEmpty() || every[0] <= 0 || uploadBeats % every[0] == 0;
  }

  // The heartbeat answers held back by "heartbeat-late", in their order.
  void SendLateBeats() {
    const QList<QByteArray> beats = std::exchange(lateBeats, {});
    for (const QByteArray& b : beats) Write(b);
  }

  void Login(const TBSONDocument& doc) {
    if (S->fault == QLatin1String("silent")) {
      silent = true;
      return;
    }
    ticket = Ansi::ToUnicode(doc.GetValue("uname").AsString());
    opttype = doc.GetValue("opttype").AsInteger();
    const QString fname = Ansi::ToUnicode(doc.GetValue("fname").AsString());
    auto refuse = [this](const QString& desc) {
      TBSONDocument r = Reply(1);
      r.AddString("desc", Ansi::FromUnicode(desc));
      Emit(CMD_LOGIN, &r);
    };
    if (S->fault.startsWith(QLatin1String("refuse-login:"))) return refuse(S->fault.mid(13));
    if (opttype < OPT_UPLOAD || opttype > OPT_COPY) return refuse(QStringLiteral("不支持的操作类型"));
    FileTicket t;
    QString refusal;
    if (!S->Resolve(ticket, opttype, fname, &t, &refusal))
      return refuse(refusal.isEmpty() ? QStringLiteral("无效的传输凭证") : refusal);
    // A ticket or a name never becomes a path outside the files folder.
    if (!IsPlainStoredName(t.storedName) || (!t.targetName.isEmpty() && !IsPlainStoredName(t.targetName)))
      return refuse(QStringLiteral("无效的传输凭证"));
    stored = t.storedName;
    copyTarget = t.targetName;
    whole = t.whole;
    const QString path = S->StoredPath(stored);
    if ((opttype == OPT_DOWNLOAD || opttype == OPT_COPY || opttype == OPT_UPDATE) && !QFile::exists(path))
      return refuse(QStringLiteral("文件不存在"));
    QDir().mkpath(S->FilesDir());
    loggedIn = true;
    uid = t.uid.isEmpty() ? S->UidFor(ticket) : t.uid;
    TBSONDocument r = Reply(0);
    if (opttype == OPT_DOWNLOAD || opttype == OPT_COPY) r.AddString("fuid", uid.toLatin1());
    Emit(CMD_LOGIN, &r);
    if (opttype == OPT_COPY) {
      const int delay = qMax(0, S->FaultCount(QStringLiteral("copy-delay")));
      QTimer::singleShot(delay, this, [this, fname] { Copy(fname); });
    }
  }

  void Copy(const QString& fname) {
    const QString copyName = copyTarget.isEmpty()
                                 ? QStringLiteral("copy-") + QUuid::createUuid().toString(QUuid::Id128)
                                 : copyTarget;
    const QString to = S->StoredPath(copyName);
    QFile::remove(to);
    const bool ok = QFile::copy(S->StoredPath(stored), to);
    // One result per copied file; only the last says so.
    const int results = qMax(1, S->FaultCount(QStringLiteral("copy-results")));
    for (int i = 1; i <= results; ++i) {
      TBSONDocument r = Reply(ok ? 0 : 1);
      r.AddString("fname", Ansi::FromUnicode(fname)).AddBool("Islast", i == results);
      Emit(CMD_COPY_RESULT, &r);
    }
    if (ok) S->Completed(ticket, OPT_COPY, copyName, fname);
  }

  // Writes the blocks gathered from the receive buffer, by position through the descriptor.
  bool FlushPart() {
    if (partRun.Empty()) return true;
    return partRun.WriteTo(part.isOpen() ? part.handle() : -1);
  }

  // The bytes a transfer has sent so far are its own: an upload's stored name is its ticket's
  // already, but every replacement of a resource shares the resource's name, so its partial file
  // also carries the ticket. A new replacement never resumes at bytes another ticket sent (the two
  // files would be spliced); a session that resumes the same ticket finds its own bytes.
  QString PartPath() const {
    if (opttype != OPT_UPDATE || stored == ticket) return S->StoredPath(stored) + QStringLiteral(".part");
    const QByteArray key = QCryptographicHash::hash(ticket.toUtf8(), QCryptographicHash::Md5).toHex();
    return S->StoredPath(stored) + QLatin1Char('.') + QString::fromLatin1(key) + QStringLiteral(".part");
  }

  void UploadInfo(qint32 cmd, const TBSONDocument& doc) {
    const bool update = cmd == CMD_UPDATE_INFO;
    if (!loggedIn || opttype != (update ? OPT_UPDATE : OPT_UPLOAD)) {
      TBSONDocument r = Reply(1);
      Emit(cmd, &r);
      return;
    }
    fsize = doc.GetValue("fsize").AsInt64();
    fileName = Ansi::ToUnicode(doc.GetValue("fname").AsString());
    if (whole) {
      // All of it is here already; a file of another size is not the one this ticket uploaded.
      const bool same = fsize >= 0 && QFile(S->StoredPath(stored)).size() == fsize;
      TBSONDocument r = Reply(same ? 0 : 1);
      if (same) r.AddInt64("csize", fsize).AddString("uid", uid.toLatin1());
      wholeHeld = same;
      Emit(cmd, &r);
      return;
    }
    FlushPart();
    part.close();
    part.setFileName(PartPath());
    // The bytes held for this ticket are the resume offset, as long as they fit the file.
    if (!part.open(QIODevice::ReadWrite) || fsize < 0) {
      TBSONDocument r = Reply(1);
      Emit(cmd, &r);
      return;
    }
    if (part.size() > fsize) part.resize(0);
    partHeld = sessionFrom = part.size();
    part.seek(partHeld);
    TBSONDocument r = Reply(0);
    r.AddInt64("csize", partHeld).AddString("uid", uid.toLatin1());
    Emit(cmd, &r);
    // "take-none": the session stays connected and reads nothing more from its socket, so the
    // client's bytes stop in the kernel's buffers.
    if (S->fault == QLatin1String("take-none")) deaf = true;
    if (S->fault == QLatin1String("lie-end-early")) {
      // "Finished" before a single byte has come; the session then goes on as usual.
      TBSONDocument end = Reply(0);
      end.SetValue("FilePaths", std::make_unique<TBSONArrayItem>());
      Emit(update ? CMD_UPDATE_END : CMD_UPLOAD_END, &end);
    }
  }

  void UploadData(const TBSONDocument& doc) {
    if (wholeHeld) {
      Close();
      return;
    }
    if (!part.isOpen()) return;
    const TBSONItem& item = doc.GetValue("fdata");
    if (item.eltype != BSON_BINARY) return;
    const QByteArray& data = static_cast<const TBSONBinaryItem&>(item).Data();
    // The count is kept here: asking the file for its size would stat it for every block.
    if (partHeld + data.size() > fsize) {
      Close();
      return;
    }
    // The block lives in the receive buffer: the blocks of one read go to the file together
    // before the next read (OnRead), without a copy in between.
    partRun.Add(partHeld, data.constData(), data.size());
    partHeld += data.size();
    ++blocks;
    // The bytes keep flowing in, but no frame is answered any more.
    if (S->FaultCount(QStringLiteral("stall-after")) == blocks) silent = true;
    if (S->FaultCount(QStringLiteral("drop-after")) == blocks) {
      FlushPart();
      part.flush();
      // The answers already written (a heartbeat's offset) reach the client before the connection goes.
      sock->flush();
      Close();
    }
  }

  void UploadEnd(qint32 cmd) {
    // Held answers go before the end reply, as they would from a server that answers late.
    SendLateBeats();
    const int opt = cmd == CMD_UPDATE_END ? OPT_UPDATE : OPT_UPLOAD;
    bool ok = (part.isOpen() || wholeHeld) && opttype == opt;
    if (ok && !wholeHeld) {
      ok = FlushPart();
      part.flush();
      ok = ok && part.size() == fsize;
      part.close();
      ok = ok && ReplaceFile(PartPath(), S->StoredPath(stored));
    }
    TBSONDocument r = Reply(ok ? 0 : 1);
    auto paths = std::make_unique<TBSONArrayItem>();
    if (ok) {
      auto entry = std::make_unique<TBSONDocumentItem>();
      entry->Document().AddString("guid", uid.toLatin1()).AddString("fname", Ansi::FromUnicode(fileName));
      paths->WriteItem(0, std::move(entry));
    }
    r.SetValue("FilePaths", std::move(paths));
    Emit(cmd, &r);
    if (ok) {
      S->uids.remove(ticket);
      S->Completed(ticket, opt, stored, fileName);
    }
  }

  void Range(const TBSONDocument& doc) {
    // "silent-second-range:OFFSET": the first range leaves out a block, and the request that asks
    // for it again is never answered, nor anything after it.
    if (++ranges >= 2 && S->FaultCount(QStringLiteral("silent-second-range")) >= 0) {
      silent = true;
      return;
    }
    TBSONDocument ack = Reply(0);
    Emit(CMD_DOWNLOAD_RANGE, &ack);
    if (!loggedIn || opttype != OPT_DOWNLOAD) return;
    src.close();
    src.setFileName(S->StoredPath(stored));
    if (!src.open(QIODevice::ReadOnly)) {
      Close();
      return;
    }
    const qint64 size = src.size();
    sendEnd = qBound<qint64>(0, doc.GetValue("feof").AsInt64(), size);
    sendPos = qBound<qint64>(0, doc.GetValue("csize").AsInt64(), sendEnd);
    sending = true;
    Pump();
  }

  // "skip-block:OFFSET" leaves out the download block that starts at OFFSET every time it is due,
  // "skip-block-once:OFFSET" only the first time since the switch was set.
  bool SkipBlock() {
    if (S->FaultCount(QStringLiteral("skip-block")) == sendPos) return true;
    if (S->FaultCount(QStringLiteral("silent-second-range")) == sendPos) return true;
    if (!S->skippedOnce && S->FaultCount(QStringLiteral("skip-block-once")) == sendPos) {
      S->skippedOnce = true;
      return true;
    }
    return false;
  }

  // Streams download blocks while the socket keeps up. Without fault switches a run of kRunBlocks
  // blocks goes at once: its frames are built in one array, the blocks read from the file straight
  // into them, and the run is sealed together and written at once; with a fault switch the blocks
  // go one by one through it.
  void Pump() {
    while (sending && !closed && !slowed && Backlog() < kSendBacklog) {
      if (sendPos >= sendEnd) {
        sending = false;
        TBSONDocument end = Reply(0);
        Emit(CMD_DOWNLOAD_END, &end);
        return;
      }
      const bool plain = S->fault.isEmpty();
      if (SkipBlock()) {
        sendPos = qMin(sendEnd, sendPos + kTransBlockSize);
        continue;
      }
      const qint64 want = qMin((plain ? kRunBlocks : 1) * kTransBlockSize, sendEnd - sendPos);
      run.Clear(want + kRunBlocks * (kFrameOverhead + 64));
      TBSONDocument r = Reply(0);
      for (qint64 at = 0; at < want; at += kTransBlockSize) {
        const qint64 len = qMin(kTransBlockSize, want - at);
        const qint64 offset = S->fault == QLatin1String("block-outside") ? sendEnd + 100 : sendPos + at;
        r.AddInt64("csize", offset);
        run.Append(CMD_DOWNLOAD_DATA, seq + 1 + quint32(run.Count()), r, qint32(len));
      }
      const int n = run.ReadBlocks(src.handle(), sendPos);
      const bool readFailed = n < run.Count();
      run.SealFirst(n);
      seq += quint32(n);
      sendPos = qMin(sendEnd, sendPos + n * kTransBlockSize);
      if (plain) {
        if (n > 0) sock->write(run.Bytes());
      } else if (n > 0) {
        Write(run.Bytes());
      }
      if (readFailed) {
        // The file ended short of what it claimed.
        Close();
        return;
      }
      blocks += n;
      if (S->FaultCount(QStringLiteral("stall-after")) == blocks) {
        sending = false;
        return;
      }
      if (Slow([this] { Pump(); })) return;
      if (S->FaultCount(QStringLiteral("drop-after")) == blocks) {
        // Let the blocks already written reach the client before the connection goes.
        sending = false;
        sock->flush();
        sock->disconnectFromHost();
        return;
      }
    }
  }

  FileServer::Impl* S;
  QTcpSocket* sock;
  TFrameCutter cutter;
  quint32 seq = 0;
  bool closed = false, silent = false, loggedIn = false, sending = false, slowed = false;
  bool deaf = false;      // reads nothing more ("take-none")
  bool narrowed = false;  // a paced session's kernel buffer is kept small
  QList<QByteArray> lateBeats;
  bool whole = false, wholeHeld = false;  // the upload's file is held whole; its size matched
  int framesRead = 0, blocks = 0, uploadBeats = 0, ranges = 0;
  QString ticket, stored, copyTarget, uid, fileName;
  int opttype = -1;
  qint64 fsize = 0, partHeld = 0, sendPos = 0, sendEnd = 0;
  qint64 sessionFrom = 0;  // the bytes an upload held when this session began
  QFile part, src;
  TBlockRun partRun;  // upload blocks not yet written to the ".part", in the receive buffer
  QList<QByteArray> pieces;
  QByteArray held;
  TDataFrameRun run;  // the download blocks being sent
  QTimer splitTimer, packTimer;
};

FileServer::FileServer(FileServerConfig config, QObject* parent)
    : QObject(parent), d(std::make_unique<Impl>()) {
  d->config = std::move(config);
}

FileServer::~FileServer() = default;

bool FileServer::Start(QString* error) {
  QDir().mkpath(d->FilesDir());
  if (!d->server.listen(QHostAddress::LocalHost, d->config.port)) {
    if (error) *error = d->server.errorString();
    return false;
  }
  connect(&d->server, &QTcpServer::newConnection, this, [this] {
    while (QTcpSocket* s = d->server.nextPendingConnection()) Serve(s);
  });
  return true;
}

void FileServer::Serve(QTcpSocket* socket) {
  if (d->fault == QLatin1String("refuse")) {
    socket->abort();
    socket->deleteLater();
    return;
  }
  new FileServerSession(d.get(), socket);
}

quint16 FileServer::Port() const {
  return d->server.serverPort();
}

int FileServer::HeartbeatsSeen() const {
  return d->heartbeats;
}

QString FileServer::FilesDir() const {
  return d->FilesDir();
}

void FileServer::SetTicketLookup(FileTicketLookup lookup) {
  d->lookup = std::move(lookup);
}

void FileServer::SetTransferDone(FileTransferDone done) {
  d->done = std::move(done);
}

void FileServer::SetFault(const QString& fault) {
  d->fault = fault;
  d->skippedOnce = false;
}

}  // namespace standin
