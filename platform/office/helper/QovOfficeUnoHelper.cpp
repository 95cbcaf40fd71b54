// The Office converter helper on LibreOffice's UNO interface: a headless LibreOffice started once
// and driven over a private pipe, converting documents of every Office type (workbooks too, which
// LibreOfficeKit as Debian 12 ships it does not open) to PDF one after another for the program that
// started it, for as long as that program lives.
//
//   QovOfficeUnoHelper <LibreOffice program folder> <profile folder URL> <parent pid>
//
// The pipe's name is QOV_OFFICE_PIPE (environment); QOV_OFFICE_PRIVATE_TMP=1 says that /tmp is a
// folder of the helper's own. Frames and ending as for the kit's helper
// (HelperFrames.h). LibreOffice runs as this helper's child, in its process group and with a death
// signal tied to it, with file mode creation mask 077: its pipe, profile and temporary files are
// the user's alone (for a user LibreOffice cannot look up, its pipe only through the private /tmp
// below). Documents open hidden, read-only, with macros never run and links never
// updated.
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "HelperFrames.h"

using namespace com::sun::star;
using rtl::OUString;
using helper_frames::FileUrl;
using office_helper::TMessage;

namespace {

pid_t gOffice = 0;

OUString Text(const std::string& s) {
  return OUString(s.data(), sal_Int32(s.size()), RTL_TEXTENCODING_UTF8);
}

std::string Utf8(const OUString& s) {
  return OUStringToOString(s, RTL_TEXTENCODING_UTF8).getStr();
}

beans::PropertyValue Property(const char* name, const uno::Any& value) {
  beans::PropertyValue p;
  p.Name = OUString::createFromAscii(name);
  p.Value = value;
  return p;
}

int gOfficeStatus = 0;

bool OfficeAlive() {
  if (gOffice <= 0) return false;
  if (::waitpid(gOffice, &gOfficeStatus, WNOHANG) == 0) return true;
  gOffice = 0;
  return false;
}

// LibreOffice ends with this status after its first start on a new profile, to be started again.
constexpr int kRestartAsked = 81;

// LibreOffice's pipe: a socket in /tmp, named after the user's ID and the pipe when LibreOffice
// can look the user up, and after the pipe alone otherwise (a socket it then opens to every local
// user). The helper expects the name its own look-up gives, the one LibreOffice's gives as well;
// the other name is watched too. For a user without an account entry the program gives the helper
// and LibreOffice a /tmp of their own (QOV_OFFICE_PRIVATE_TMP), where nobody else reaches a socket.
//   Ours    the expected socket is this user's and nobody else's: it is talked to
//   Taken   a file of someone else's under either name: never talked to, the name is given up
//   Opened  a socket of this user's that others may reach (a group or other write bit, which is
//           what connecting takes, outside a private /tmp), or one under the other name: removed,
//           and LibreOffice with it
enum class TPipe { Missing, Ours, Taken, Opened };

bool UserHasAccountEntry() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  for (;;) {
    const int rc = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return rc == 0 && found != nullptr;
  }
}

struct TPipeWatch {
  std::string Expected, Other;
  bool PrivateTmp = false;

  TPipeWatch(const std::string& name, bool privateTmp) : PrivateTmp(privateTmp) {
    const std::string withId = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_" + name;
    const std::string plain = "/tmp/OSL_PIPE_" + name;
    const bool named = UserHasAccountEntry();
    Expected = named ? withId : plain;
    Other = named ? plain : withId;
  }

  // The state of both names; *offending the socket to remove when Opened.
  TPipe Look(std::string* offending) const {
    struct stat st {};
    bool expectedOurs = false;
    if (::lstat(Expected.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return TPipe::Taken;
      if (!PrivateTmp && (st.st_mode & 022) != 0) {
        *offending = Expected;
        return TPipe::Opened;
      }
      expectedOurs = true;
    }
    if (::lstat(Other.c_str(), &st) == 0) {
      if (!S_ISSOCK(st.st_mode) || st.st_uid != ::getuid()) return TPipe::Taken;
      *offending = Other;
      return TPipe::Opened;
    }
    return expectedOurs ? TPipe::Ours : TPipe::Missing;
  }
};

void RemoveOwnSocket(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
    ::unlink(path.c_str());
}

pid_t StartOffice(const std::string& folder, const std::string& profileUrl, const std::string& pipe) {
  const std::string program = folder + "/soffice.bin";
  const std::string profile = "-env:UserInstallation=" + profileUrl;
  const std::string accept = "--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
  std::vector<std::string> args{program,       "--headless",  "--invisible", "--nologo", "--nodefault",
                                "--norestore", "--nolockcheck", profile,     accept};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The usual mask: the pipe LibreOffice makes in /tmp takes no write right for others, and the
    // shared folders of the system it makes (its extension cache) stay readable by every user.
    ::umask(022);
    ::close(helper_frames::kSocket);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

// The office's component context over the pipe, waiting for LibreOffice to open it; nothing when
// LibreOffice ended first or the pipe is not ours to use (*again: under another name it may be).
// The program bounds the wait.
uno::Reference<uno::XComponentContext> Connect(const std::string& folder, const std::string& profileUrl,
                                               const std::string& pipe, bool privateTmp, std::string* why,
                                               bool* again) {
  uno::Reference<uno::XComponentContext> local = cppu::defaultBootstrap_InitialComponentContext();
  uno::Reference<bridge::XUnoUrlResolver> resolver = bridge::UnoUrlResolver::create(local);
  const OUString url = Text("uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext");
  int restarts = 0;
  const TPipeWatch watch(pipe, privateTmp);
  gOffice = StartOffice(folder, profileUrl, pipe);
  for (;;) {
    if (!OfficeAlive()) {
      if (WIFEXITED(gOfficeStatus) && WEXITSTATUS(gOfficeStatus) == kRestartAsked && ++restarts <= 2) {
        gOffice = StartOffice(folder, profileUrl, pipe);
        continue;
      }
      *why = "LibreOffice ended while it started";
      return {};
    }
    std::string offending;
    const TPipe state = watch.Look(&offending);
    if (state == TPipe::Taken || state == TPipe::Opened) {
      // LibreOffice may already listen where others can reach it, or have been answered by a
      // stranger's socket: it goes, and so does a socket of ours that others may reach.
      ::kill(gOffice, SIGKILL);
      while (::waitpid(gOffice, nullptr, 0) < 0 && errno == EINTR) {
      }
      gOffice = 0;
      if (state == TPipe::Opened) RemoveOwnSocket(offending);
      *why = state == TPipe::Taken ? "the converter's pipe name is taken by someone else"
                                   : "LibreOffice opened the converter's pipe to other users";
      *again = true;
      return {};
    }
    if (state == TPipe::Ours) {
      try {
        return uno::Reference<uno::XComponentContext>(resolver->resolve(url), uno::UNO_QUERY_THROW);
      } catch (const connection::NoConnectException&) {
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
}

const char* PdfFilter(const uno::Reference<lang::XComponent>& doc) {
  uno::Reference<lang::XServiceInfo> info(doc, uno::UNO_QUERY);
  if (!info.is()) return nullptr;
  if (info->supportsService("com.sun.star.sheet.SpreadsheetDocument")) return "calc_pdf_Export";
  if (info->supportsService("com.sun.star.presentation.PresentationDocument")) return "impress_pdf_Export";
  if (info->supportsService("com.sun.star.drawing.DrawingDocument")) return "draw_pdf_Export";
  if (info->supportsService("com.sun.star.text.TextDocument")) return "writer_pdf_Export";
  return nullptr;
}

// The document service a family is loaded as: LibreOffice's type detection looks at the filters of
// that service first, so that a ".doc" that is really RTF or HTML opens in Writer as it should.
const char* DocumentService(helper_frames::TFamily family) {
  switch (family) {
    case helper_frames::TFamily::Text:
      return "com.sun.star.text.TextDocument";
    case helper_frames::TFamily::Spreadsheet:
      return "com.sun.star.sheet.SpreadsheetDocument";
    case helper_frames::TFamily::Presentation:
      return "com.sun.star.presentation.PresentationDocument";
    case helper_frames::TFamily::Any:
      break;
  }
  return nullptr;
}

// LibreOffice's plain-text imports take any bytes at all: a document that only they opened is
// damage or something else under an Office name, never the document.
bool PlainTextImport(const OUString& filter) {
  return filter == "Text" || filter.startsWith("Text (") || filter.startsWith("Text - ");
}

// Empty when the document opened as the family its name says, through a filter of that family's
// own; else why not.
std::string KindMismatch(const uno::Reference<lang::XComponent>& doc, helper_frames::TFamily family) {
  const char* service = DocumentService(family);
  if (!service) return {};
  uno::Reference<lang::XServiceInfo> info(doc, uno::UNO_QUERY);
  if (!info.is() || !info->supportsService(OUString::createFromAscii(service)))
    return "the document is not of the kind its name says";
  uno::Reference<frame::XModel> model(doc, uno::UNO_QUERY);
  OUString filter;
  if (model.is())
    for (const beans::PropertyValue& arg : model->getArgs())
      if (arg.Name == "FilterName") arg.Value >>= filter;
  if (filter.isEmpty() || PlainTextImport(filter)) return "only the plain-text import reads the document";
  return {};
}

void CloseDocument(const uno::Reference<lang::XComponent>& doc) {
  try {
    uno::Reference<util::XCloseable> closeable(doc, uno::UNO_QUERY);
    if (closeable.is())
      closeable->close(true);
    else
      doc->dispose();
  } catch (const uno::Exception&) {
  }
}

TMessage Convert(const uno::Reference<frame::XDesktop2>& desktop, const TMessage& request) {
  TMessage reply;
  reply.Kind = office_helper::TKind::Done;
  reply.Id = request.Id;
  uno::Reference<lang::XComponent> doc;
  const helper_frames::TFamily family = helper_frames::FamilyOf(request.Text);
  try {
    std::vector<beans::PropertyValue> load = {
        Property("Hidden", uno::Any(true)),
        Property("ReadOnly", uno::Any(true)),
        Property("MacroExecutionMode", uno::Any(document::MacroExecMode::NEVER_EXECUTE)),
        Property("UpdateDocMode", uno::Any(document::UpdateDocMode::NO_UPDATE)),
    };
    if (const char* service = DocumentService(family))
      load.push_back(Property("DocumentService", uno::Any(OUString::createFromAscii(service))));
    doc = desktop->loadComponentFromURL(
        Text(FileUrl(request.Text)), "_blank", 0,
        uno::Sequence<beans::PropertyValue>(load.data(), sal_Int32(load.size())));
  } catch (const uno::Exception& e) {
    if (!OfficeAlive()) std::_Exit(5);
    reply.Status = office_helper::kLoadFailed;
    reply.Text = Utf8(e.Message);
    return reply;
  }
  if (!doc.is()) {
    reply.Status = office_helper::kLoadFailed;
    reply.Text = "the document did not open";
    return reply;
  }
  const std::string mismatch = KindMismatch(doc, family);
  if (!mismatch.empty()) {
    CloseDocument(doc);
    return helper_frames::NotOfItsKind(request, mismatch);
  }
  const char* filter = PdfFilter(doc);
  try {
    uno::Reference<frame::XStorable> storable(doc, uno::UNO_QUERY);
    if (!filter || !storable.is()) {
      CloseDocument(doc);
      reply.Status = office_helper::kSaveFailed;
      reply.Text = "no PDF export for this document";
      return reply;
    }
    const beans::PropertyValue store[] = {Property("FilterName", uno::Any(OUString::createFromAscii(filter)))};
    storable->storeToURL(Text(FileUrl(request.Output)), uno::Sequence<beans::PropertyValue>(store, 1));
  } catch (const uno::Exception& e) {
    if (!OfficeAlive()) std::_Exit(5);
    CloseDocument(doc);
    reply.Status = office_helper::kSaveFailed;
    reply.Text = Utf8(e.Message);
    return reply;
  }
  CloseDocument(doc);
  reply.Status = office_helper::kConverted;
  return reply;
}

// The helper ends as soon as its LibreOffice does, idle or not: the program sees the socket close
// and puts a fresh converter in its place then, not when the next document comes.
void EndWithOffice() {
  struct sigaction action {};
  action.sa_handler = [](int) {
    if (gOffice > 0 && ::waitpid(gOffice, nullptr, WNOHANG) == gOffice) ::_exit(5);
  };
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(SIGCHLD, &action, nullptr);
  if (!OfficeAlive()) std::_Exit(5);
}

}  // namespace

int main(int argc, char** argv) {
  if (!helper_frames::StartChecks(argc, argv)) return 2;
  const char* pipeSet = std::getenv("QOV_OFFICE_PIPE");
  const std::string pipe = pipeSet ? pipeSet : "";
  if (pipe.empty() || pipe.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos) {
    helper_frames::SendFatal("no pipe name for the converter");
    return 3;
  }
  const std::string folder = argv[1];
  // The local side of the bridge reads LibreOffice's own type and service lists.
  ::setenv("URE_BOOTSTRAP", ("vnd.sun.star.pathname:" + folder + "/fundamentalrc").c_str(), 1);
  struct stat st {};
  if (::stat((folder + "/soffice.bin").c_str(), &st) != 0) {
    helper_frames::SendFatal("no LibreOffice in " + folder);
    return 3;
  }
  const char* privateSet = std::getenv("QOV_OFFICE_PRIVATE_TMP");
  const bool privateTmp = privateSet && std::string(privateSet) == "1";
  uno::Reference<frame::XDesktop2> desktop;
  std::string why;
  bool again = false;
  try {
    uno::Reference<uno::XComponentContext> context = Connect(folder, argv[2], pipe, privateTmp, &why, &again);
    if (context.is()) desktop = frame::Desktop::create(context);
  } catch (const uno::Exception& e) {
    why = Utf8(e.Message);
  } catch (...) {
    why = "LibreOffice's UNO runtime did not start";
  }
  if (!desktop.is()) {
    if (again) {
      office_helper::TMessage message;
      message.Kind = office_helper::TKind::Again;
      message.Text = why;
      helper_frames::Send(message);
    } else {
      helper_frames::SendFatal(why.empty() ? "LibreOffice did not answer" : why);
    }
    if (gOffice > 0) ::kill(gOffice, SIGKILL);
    std::_Exit(3);
  }
  EndWithOffice();
  helper_frames::Serve([&](const TMessage& request) {
    try {
      return Convert(desktop, request);
    } catch (...) {
      // Whatever else LibreOffice threw: this document failed, and the program ends this helper.
      TMessage reply;
      reply.Kind = office_helper::TKind::Done;
      reply.Id = request.Id;
      reply.Status = office_helper::kLoadFailed;
      reply.Text = "the conversion failed";
      return reply;
    }
  });
}
