// The Office converter helper: LibreOffice loaded once through LibreOfficeKit, converting documents to
// PDF one after another for the program that started it, for as long as that program lives.
//
//   QovOfficeHelper <LibreOffice program folder> <profile folder URL> <parent pid>
//
// The frames (OfficeHelperProtocol.h) come and go on file descriptor 3, a stream socket; standard
// output stays away from them because LibreOffice writes there. The helper ends when the socket
// closes, when a frame is broken, and (set up by the program before it ran this) when the program's
// thread that started it ends.
#include <LibreOfficeKit/LibreOfficeKit.h>
#include <LibreOfficeKit/LibreOfficeKitInit.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OfficeHelperProtocol.h"

namespace {

constexpr int kSocket = 3;

bool WriteAll(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(kSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

bool Send(office_helper::TMessage m) {
  return WriteAll(office_helper::Encode(m));
}

// file:// URL of an absolute path, every byte outside the unreserved set and "/" escaped, so that
// "#", "%", "?" and non-ASCII names reach LibreOffice as they are.
std::string FileUrl(const std::string& path) {
  static const char hex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      url += char(c);
    } else {
      url += '%';
      url += hex[c >> 4];
      url += hex[c & 15];
    }
  }
  return url;
}

bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

std::string KitError(LibreOfficeKit* kit) {
  char* e = kit->pClass->getError(kit);
  std::string text = e ? e : "";
  if (e) {
    if (LIBREOFFICEKIT_HAS(kit, freeError))
      kit->pClass->freeError(e);
    else
      std::free(e);
  }
  return text;
}

office_helper::TMessage Convert(LibreOfficeKit* kit, const office_helper::TMessage& request) {
  office_helper::TMessage reply;
  reply.Kind = office_helper::TKind::Done;
  reply.Id = request.Id;
  if (request.Text.empty() || request.Text[0] != '/' || request.Output.empty() || request.Output[0] != '/' ||
      !EndsWith(request.Output, ".pdf")) {
    reply.Status = office_helper::kBadRequest;
    reply.Text = "paths refused";
    return reply;
  }
  LibreOfficeKitDocument* doc = kit->pClass->documentLoad(kit, FileUrl(request.Text).c_str());
  if (!doc) {
    reply.Status = office_helper::kLoadFailed;
    reply.Text = KitError(kit);
    return reply;
  }
  const int saved = doc->pClass->saveAs(doc, FileUrl(request.Output).c_str(), "pdf", nullptr);
  doc->pClass->destroy(doc);
  if (!saved) {
    reply.Status = office_helper::kSaveFailed;
    reply.Text = KitError(kit);
    return reply;
  }
  reply.Status = office_helper::kConverted;
  return reply;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc != 4) return 2;
  // The program set the death signal before it ran this; should it have gone before that, the
  // helper now belongs to someone else and ends.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const long parent = std::strtol(argv[3], nullptr, 10);
  if (parent <= 1 || ::getppid() != pid_t(parent)) return 2;

  LibreOfficeKit* kit = lok_init_2(argv[1], argv[2]);
  if (!kit) {
    office_helper::TMessage fatal;
    fatal.Kind = office_helper::TKind::Fatal;
    fatal.Text = std::string("LibreOfficeKit cannot be loaded from ") + argv[1];
    Send(fatal);
    return 3;
  }
  // From here on the helper ends with _Exit: LibreOffice's own clean-up at exit writes the profile,
  // can take seconds and falls over when the kit was not destroyed first; nothing of the user's is
  // held here.
  if (!Send({})) std::_Exit(0);

  office_helper::TFrameReader reader;
  std::uint8_t buffer[16384];
  for (;;) {
    const ssize_t n = ::recv(kSocket, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the program closed the socket or went away
    reader.Append(buffer, std::size_t(n));
    while (std::optional<office_helper::TMessage> m = reader.Next()) {
      if (m->Kind != office_helper::TKind::Convert) std::_Exit(4);
      if (!Send(Convert(kit, *m))) std::_Exit(0);
    }
    if (reader.Broken()) std::_Exit(4);
  }
  std::_Exit(0);
}
