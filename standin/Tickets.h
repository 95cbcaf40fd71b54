#pragma once
// The stand-in's table of transfer tickets: the "TaskIdentity" that a transfer-preparation
// operation issues and that keys one upload, download or replacement on the web API and on the
// file server. The HTTP side issues tickets; the file server looks them up and closes them.
// Thread-safe: both sides call it from their own threads.
#include <QString>
#include <optional>

namespace standin {

struct TTicket {
  QString TaskIdentity;  // issued by Issue(), a fresh GUID
  qint64 UserID = 0;     // the user the ticket was issued to
  QString Kind;          // "upload", "download", "update", "copy"
  qint64 SourceID = 0;   // the resource concerned (0 for a new upload)
  QString FileName;
  qint64 FileSize = 0;
  QString Md5;  // upper-case hex, when known
  bool Done = false;
};

class ITickets {
 public:
  virtual ~ITickets() = default;
  // Stores the ticket under a fresh TaskIdentity (written back into ticket).
  virtual bool Issue(TTicket& ticket) = 0;
  virtual std::optional<TTicket> Find(const QString& taskIdentity) = 0;
  // Records what the transfer settled (source ID, size, digest) and marks the ticket done.
  virtual bool Complete(const TTicket& ticket) = 0;
};

// The stand-in's ticket table; set by PlatformStandin before any server starts, nullptr elsewhere.
ITickets* Tickets();
void SetTickets(ITickets* tickets);

}  // namespace standin
