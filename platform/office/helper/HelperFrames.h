#pragma once
// What both converter helpers share: the frames on file descriptor 3, file URLs of paths and the
// loop that answers conversion requests one after another. Header-only, plain C++.
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

#include "OfficeHelperProtocol.h"

namespace helper_frames {

constexpr int kSocket = 3;

inline bool WriteAll(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return false;  // a frame the protocol refused to make
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::send(kSocket, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += std::size_t(n);
  }
  return true;
}

inline bool Send(const office_helper::TMessage& m) {
  return WriteAll(office_helper::Encode(m));
}

inline void SendFatal(const std::string& why) {
  office_helper::TMessage fatal;
  fatal.Kind = office_helper::TKind::Fatal;
  fatal.Text = why;
  Send(fatal);
}

// file:// URL of an absolute path, every byte outside the unreserved set and "/" escaped, so that
// "#", "%", "?" and non-ASCII names reach LibreOffice as they are.
inline std::string FileUrl(const std::string& path) {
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

inline bool EndsWith(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// The kind of document the extension of a path promises. A Word, Excel or PowerPoint name is
// loaded as that kind only: LibreOffice's own type detection would take random bytes, or a workbook
// under a Word name, for whatever reads it, down to its plain-text import, and show mojibake.
enum class TFamily { Any, Text, Spreadsheet, Presentation };

inline TFamily FamilyOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return TFamily::Any;
  std::string ext = path.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (ext == "doc" || ext == "docx") return TFamily::Text;
  if (ext == "xls" || ext == "xlsx") return TFamily::Spreadsheet;
  if (ext == "ppt" || ext == "pptx") return TFamily::Presentation;
  return TFamily::Any;
}

// The reply to a document that opened as another kind than its name says.
inline office_helper::TMessage NotOfItsKind(const office_helper::TMessage& request, const std::string& why) {
  office_helper::TMessage reply;
  reply.Kind = office_helper::TKind::Done;
  reply.Id = request.Id;
  reply.Status = office_helper::kNotOfItsKind;
  reply.Text = why;
  return reply;
}

// The Done reply to a request whose paths are not absolute or whose output is no PDF; nothing when
// the paths may be converted.
inline bool RefusePaths(const office_helper::TMessage& request, office_helper::TMessage* reply) {
  reply->Kind = office_helper::TKind::Done;
  reply->Id = request.Id;
  if (request.Text.empty() || request.Text[0] != '/' || request.Output.empty() || request.Output[0] != '/' ||
      !EndsWith(request.Output, ".pdf")) {
    reply->Status = office_helper::kBadRequest;
    reply->Text = "paths refused";
    return true;
  }
  return false;
}

// The start every helper makes: argument count, the death signal and the parent check. The program
// set the death signal before it ran the helper; should it have gone before that, the helper now
// belongs to someone else and ends.
inline bool StartChecks(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  if (argc != 4) return false;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  const long parent = std::strtol(argv[3], nullptr, 10);
  return parent > 1 && ::getppid() == pid_t(parent);
}

// Sends Ready, then answers each Convert request with convert(request) until the socket closes.
// Ends the process with _Exit: LibreOffice's own clean-up at exit writes the profile, can take
// seconds and may fall over; nothing of the user's is held here.
template <typename TConvert>
[[noreturn]] void Serve(TConvert convert) {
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
      office_helper::TMessage reply;
      if (!RefusePaths(*m, &reply)) reply = convert(*m);
      if (!Send(reply)) std::_Exit(0);
    }
    if (reader.Broken()) std::_Exit(4);
  }
  std::_Exit(0);
}

}  // namespace helper_frames
