#pragma once
// Where the LibreOffice processes of the converter listen, and who else could reach them.
//
// LibreOffice listens on named pipes: a socket "OSL_PIPE_" + the user's ID + "_" + the pipe's name
// in /tmp, open to its user alone when the file mode creation mask says so. For a user it cannot
// look up in the account database it drops the user's ID from the name and opens the socket to
// every local user (mode 0777), whatever the mask; there is no setting that moves the socket out of
// /tmp. Such a user's LibreOffice therefore runs with a /tmp of its own: a mount namespace (through
// a user namespace, which needs no privilege) in which a folder of ours, mode 0700, stands in
// for /tmp, so that its sockets lie where nobody else can reach them. Where no such namespace can be
// made, LibreOffice is not started for that user at all.
#include <QByteArray>
#include <QString>

namespace office_pipes {

// The user can be looked up by its ID: LibreOffice then names its pipes after the ID and leaves
// their mode to the file mode creation mask.
bool UserHasAccountEntry();

// The socket of a named pipe in the system's temporary folder: with the user's ID in its name, as
// LibreOffice makes it for a user it can look up, or without, as for one it cannot.
QByteArray PipeSocketPath(const QByteArray& pipe, bool withUserId);

// Removes the socket at path when it is this user's own socket; anything else stays.
void RemoveOwnSocket(const QByteArray& path);

// The name of the pipe a LibreOffice on the profile at profileUrl (as given to
// -env:UserInstallation) listens on for a second start of itself: "SingleOfficeIPC_" and the MD5 of
// the address's UTF-16 text, each byte in hexadecimal without leading zeros, as LibreOffice names
// it. A LibreOffice that is killed leaves that socket in /tmp.
QByteArray OfficeIpcPipe(const QString& profileUrl);

// Removes the sockets, under either name, that a LibreOffice on profileUrl left behind once it has
// ended (only the user's own sockets).
void RemoveOfficeIpcSockets(const QString& profileUrl);

// A /tmp of LibreOffice's own for a user without an account entry, entered by the child between
// fork and exec. Prepare it in the parent, before the fork; Enter runs plain system calls only.
class TPrivateTmp {
 public:
  // folder: an empty folder of ours, created here with mode 0700 (removed with DeleteTree when the
  // processes that use it have ended). False when it cannot be made.
  bool Prepare(const QString& folder);
  const QString& Folder() const { return FFolderText; }
  // In the child: a user and a mount namespace of its own, the folder over /tmp, and the private
  // temporary root of the suite (where the profile, the documents and the results are) made visible
  // again at its own path when it lies below /tmp. False when any step failed: the child must then
  // end without running LibreOffice.
  bool Enter() const;

 private:
  QString FFolderText;
  QByteArray FFolder;
  QByteArray FKeep;        // the suite's temporary root, when it lies below /tmp
  QByteArray FKeepLevels;  // each level of its path below /tmp, each ended by a null byte
  QByteArray FUidMap, FGidMap;
};

// Whether this machine lets a process of this user have a /tmp of its own (tried once per
// process, in a child of its own); *why says what failed.
bool PrivateTmpWorks(QString* why = nullptr);

// Why LibreOffice is not started for this user, or "" when it may be: a user without an account
// entry on a machine where no private /tmp can be made.
QString RefusalToStart();

// The reason a conversion could not run, as a line of the program's log of the day.
void LogConversionRefused(const QString& why);

// The exit status of a child that could not enter its private /tmp.
inline constexpr int kNoPrivateTmpExit = 125;

}  // namespace office_pipes
