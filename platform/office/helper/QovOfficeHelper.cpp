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
#include <LibreOfficeKit/LibreOfficeKitEnums.h>
#include <LibreOfficeKit/LibreOfficeKitInit.h>

#include <cstdlib>
#include <string>

#include "HelperFrames.h"

namespace {

using helper_frames::FileUrl;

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

// The kit tells the family a document opened as, not the filter that read it: a document of
// another family fails here, bytes that only the plain-text import of the right family takes do not.
bool OfItsKind(LibreOfficeKitDocument* doc, helper_frames::TFamily family) {
  const int type = doc->pClass->getDocumentType(doc);
  switch (family) {
    case helper_frames::TFamily::Text:
      return type == LOK_DOCTYPE_TEXT;
    case helper_frames::TFamily::Spreadsheet:
      return type == LOK_DOCTYPE_SPREADSHEET;
    case helper_frames::TFamily::Presentation:
      return type == LOK_DOCTYPE_PRESENTATION;
    case helper_frames::TFamily::Any:
      break;
  }
  return true;
}

office_helper::TMessage Convert(LibreOfficeKit* kit, const office_helper::TMessage& request) {
  office_helper::TMessage reply;
  reply.Kind = office_helper::TKind::Done;
  reply.Id = request.Id;
  LibreOfficeKitDocument* doc = kit->pClass->documentLoad(kit, FileUrl(request.Text).c_str());
  if (!doc) {
    reply.Status = office_helper::kLoadFailed;
    reply.Text = KitError(kit);
    return reply;
  }
  if (!OfItsKind(doc, helper_frames::FamilyOf(request.Text))) {
    doc->pClass->destroy(doc);
    return helper_frames::NotOfItsKind(request, "the document is not of the kind its name says");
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
  if (!helper_frames::StartChecks(argc, argv)) return 2;
  LibreOfficeKit* kit = lok_init_2(argv[1], argv[2]);
  if (!kit) {
    helper_frames::SendFatal(std::string("LibreOfficeKit cannot be loaded from ") + argv[1]);
    return 3;
  }
  helper_frames::Serve([kit](const office_helper::TMessage& request) { return Convert(kit, request); });
}
