#pragma once
// The stand-in's file server. It lives on the thread that created it (the main event loop of
// PlatformStandin) and keeps the stored files under <data>/files. It speaks the transfer client's
// frames: uploads that resume from the bytes held for their ticket, replacements, downloads from any
// offset, and server-side copies.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace standin {

struct FileServerConfig {
  QString dataDir;   // the stand-in's data folder
  quint16 port = 0;  // 0 picks a free port
};

// What the ticket table says about one transfer ticket.
struct FileTicket {
  // The stored file (one plain name under <data>/files) that the ticket writes (upload,
  // replacement) or reads (download, the source of a copy).
  QString storedName;
  // A copy's new stored file; empty: a fresh name.
  QString targetName;
  // The transfer identifier to issue; empty: one of the server's own.
  QString uid;
  // An upload whose stored file already holds all of it: its session ends at once, as a resumed
  // upload whose last block was already in.
  bool whole = false;
};

// Answers whether a ticket may do opttype (0 upload, 1 download, 2 replacement, 3 copy); false with
// the refusal's description otherwise. fileName is the login's "fname" (copies only).
using FileTicketLookup = std::function<bool(const QString& ticket, int opttype, const QString& fileName,
                                            FileTicket* ticketOut, QString* refusal)>;
// Called when an upload or replacement has been stored whole, or a copy has been made (storedName is
// then the new copy's stored name); fileName is the client's name of the file.
using FileTransferDone = std::function<void(const QString& ticket, int opttype, const QString& storedName,
                                            const QString& fileName, qint64 size)>;

class FileServer : public QObject {
  Q_OBJECT
 public:
  explicit FileServer(FileServerConfig config, QObject* parent = nullptr);
  ~FileServer() override;

  // Listens on 127.0.0.1; false with a readable reason when the port cannot be had.
  bool Start(QString* error);
  // Serves one connection that is already open (accepted here, or one end of a socket pair that a
  // fuzz target feeds without the cost of a TCP connection per input); the session takes it over
  // and deletes it when it ends.
  void Serve(QTcpSocket* socket);
  quint16 Port() const;
  // Copy heartbeats answered so far.
  int HeartbeatsSeen() const;

  // The folder of the stored files.
  QString FilesDir() const;

  // Without a lookup the stand-in's ticket table decides (Tickets.h): a ticket must be issued for
  // the same kind of transfer; a new upload and a copy write "upload-" + TaskIdentity, the others
  // read or replace "res-" + SourceID, and a finished transfer is completed in the table with its
  // size and digest. A finished upload logs in again while its whole file is held ("upload-" +
  // TaskIdentity before the web side completes it, "res-" + SourceID after). In a process without the table a
  // ticket of letters, digits, "-", "_" and "." (not leading) names its stored file itself.
  void SetTicketLookup(FileTicketLookup lookup);
  void SetTransferDone(FileTransferDone done);

  // Fault switch for tests, for every session from now on:
  //   ""                  none
  //   "refuse"            close every new session at once
  //   "drop"              close a session after its first frame
  //   "refuse-login:TEXT" refuse every login with the description TEXT
  //   "silent"            read the login and never answer
  //   "drop-after:K"      close a session after K data blocks (sent or received)
  //   "copy-results:N"    answer a copy with N results, only the last marked as such
  //   "copy-delay:MS"     make the copy after MS milliseconds
  //   "stall-after:K"     stop sending a download after K blocks and keep the connection open;
  //                       an upload's session takes in everything after its K-th block and
  //                       answers nothing more
  //   "slow:MS"           pause MS milliseconds after each data block sent or received
  //   "split"             write every frame in three pieces, a little apart
  //   "pack"              write two frames at a time in one write
  //   "bad-digest"        send frames whose digest is wrong
  //   "lower-digest"      send frames whose digest is written in lower case
  //   "huge-length"       send a frame header announcing a body of 2 GiB
  //   "block-outside"     send download blocks whose offset lies beyond the file
  //   "lie-held-whole"    answer an upload's heartbeats with the whole file's size
  //   "lie-held-short"    answer an upload's heartbeats with one byte less than was read
  //   "lie-held-beyond"   answer an upload's heartbeats with one byte more than the file
  //                       (each of the three with ":MS": also pause as "slow:MS")
  //   "lie-end-early"     answer an upload's information with an end reply (code 0) too, before
  //                       any data; the session then goes on as usual
  //   "heartbeat-none"    answer no heartbeat of an upload or a replacement
  //   "heartbeat-every:K" answer only every K-th heartbeat of an upload's session, with its size
  //   "heartbeat-session" answer an upload's heartbeats with the bytes received in this session
  //                       alone (a resumed upload's count starts at 0 again)
  //   "skip-block:OFFSET" leave out the download block that starts at byte OFFSET, every time
  //   "skip-block-once:OFFSET"  leave it out the first time only (since the switch was set)
  //   "silent-second-range:OFFSET"  leave out the download block at OFFSET, then answer nothing
  //                       from the session's second range request on (the connection stays open)
  void SetFault(const QString& fault);

 private:
  struct Impl;
  friend class FileServerSession;
  std::unique_ptr<Impl> d;
};

}  // namespace standin
