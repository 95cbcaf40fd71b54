/*
 * Creates, saves and closes the document viewers, and maps a file-type code to the routines that
 * do so. A caller turns the code into a kind with ViewerKindOf, takes that kind's function
 * pointers from ViewerRoutines and calls them without knowing the viewer's class. The create
 * routines build the form in the parent panel through NewViewer and hand back a plain QWidget; the
 * save routines and most close routines cast it back to its class. Whoever holds the widget must
 * end it with the close routine of the same kind, since that one also lets the form release its
 * file.
 */
#include "UnitFileReader.h"

#include <QApplication>
#include <QCursor>

#include "TOfficeConverter.h"
#include "uForm_TXT.h"
#include "uHTMLForm.h"
#include "uNewFlash.h"
#include "uOfficeReader.h"
#include "uPDFForm.h"
#include "uPicForm.h"
#include "uPlayer.h"
#include "uRvfReader.h"

namespace {

// Compares without regard to case, so "A.DOCX" matches "docx". The endings carry no dot, and one
// match is enough.
bool EndsWithAny(const QString& fileName, std::initializer_list<const char*> endings) {
  const QString lower = fileName.toLower();
  for (const char* ending : endings)
    if (lower.endsWith(QLatin1String(ending))) return true;
  return false;
}

// A viewer fills its parent panel; the host later places it with its own margins.
template <class Form>
Form* NewViewer(QWidget* parent) {
  // Qt::Widget makes the form a child inside the panel even if its class sets window flags.
  // Changing the flags can hide a widget, so callers show the form after this. Without a parent it
  // becomes a window of its own and keeps its own size.
  auto* form = new Form(parent);
  form->setWindowFlags(Qt::Widget);
  if (parent) form->setGeometry(parent->rect());
  return form;
}

}  // namespace

// The caller gets either a viewer with the file open or nullptr with nothing left behind: a form
// whose file does not open is deleted here.
QWidget* CreateTXTReader(QWidget* parent, const QString& fileName, bool readOnly) {
  if (!EndsWithAny(fileName, {"txt", "text"})) return nullptr;
  auto* form = NewViewer<TForm_TXT>(parent);
  form->show();
  if (!form->InOpenTXTFile(fileName, readOnly)) {
    delete form;
    return nullptr;
  }
  return form;
}

// The cast gives null for a null viewer or one of another class, and the save then reports false.
bool SaveTXTReader(QWidget* viewer, int saveType, const QString& newName) {
  auto* form = qobject_cast<TForm_TXT*>(viewer);
  return form && form->InSaveTXTFile(saveType, newName);
}

// The form closes its file first, while it is still whole. Deleting nullptr does nothing, so an
// empty viewer is accepted.
void CloseTXTReader(QWidget* viewer) {
  if (auto* form = qobject_cast<TForm_TXT*>(viewer)) form->InCloseTXTFile();
  delete viewer;
}

QWidget* CreatePDFReader(QWidget* parent, const QString& fileName, bool readOnly) {
  if (!EndsWithAny(fileName, {"pdf"})) return nullptr;
  auto* form = NewViewer<TPDFForm>(parent);
  // The shared PDFForm is set before the file opens, and each new reader replaces it.
  PDFForm = form;
  form->show();
  if (!form->InOpenPDFFile(fileName, readOnly)) {
    delete form;
    return nullptr;
  }
  return form;
}

void ClosePDFReader(QWidget* viewer) {
  if (auto* form = qobject_cast<TPDFForm*>(viewer)) form->InClosePDFFile();
  // The panel that owns it frees it; a host that closes before its panel goes frees it itself.
  delete viewer;
}

// There is no ending check here; InOpenPicFile alone decides whether the file can be shown.
QWidget* CreatePicReader(QWidget* parent, const QString& fileName, bool readOnly) {
  auto* form = NewViewer<TPicForm>(parent);
  PicForm = form;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Shown (and so laid out) before it opens: "整页" fits the picture to the real view.
  form->show();
  const bool opened = form->InOpenPicFile(fileName, readOnly);
  // Override cursors form a stack, so each set needs one restore; it stands before the result is
  // looked at so that a failed open does not leave the wait cursor on.
  QApplication::restoreOverrideCursor();
  if (!opened) {
    delete form;
    return nullptr;
  }
  return form;
}

void ClosePicReader(QWidget* viewer) {
  delete viewer;
}

QWidget* CreateHTMLReader(QWidget* parent, const QString& fileName, bool readOnly) {
  auto* form = NewViewer<THTMLForm>(parent);
  HTMLForm = form;
  form->show();
  if (!form->InOpenHTML(fileName, readOnly)) {
    delete form;
    return nullptr;
  }
  return form;
}

void CloseHTMLReader(QWidget* viewer) {
  if (auto* form = qobject_cast<THTMLForm*>(viewer)) form->InCloseHTML();
  delete viewer;
}

// The unnamed flag is not used, and the movie is opened before the form is shown. The result of
// opening is not examined here, so the caller gets a viewer in either case.
QWidget* CreateFlashReader(QWidget* parent, const QString& fileName, bool) {
  auto* form = NewViewer<TfrmNewFlash>(parent);
  frmNewFlash = form;
  form->OpenMovie(fileName);
  form->show();
  return form;
}

void CloseFlashReader(QWidget* viewer) {
  // close() sends the form a close event, which delete alone would not do.
  if (viewer) viewer->close();
  delete viewer;
}

QWidget* CreatePlayerReader(QWidget* parent, const QString& fileName, bool) {
  auto* form = NewViewer<TfrmPlayer>(parent);
  frmPlayer = form;
  form->PlayVideo(fileName);
  form->show();
  form->update();
  return form;
}

void ClosePlayerReader(QWidget* viewer) {
  delete viewer;
}

namespace {

// Shared by the three Office kinds, which differ only in the endings they accept. OFIC_OpenFile
// takes just the flag and works on OFIC_FileName, so the name must be set first.
QWidget* CreateOfficeReader(QWidget* parent, const QString& fileName, bool readOnly,
                            std::initializer_list<const char*> endings) {
  if (!EndsWithAny(fileName, endings)) return nullptr;
  auto* form = NewViewer<TOfficeReader>(parent);
  form->show();
  form->OFIC_FileName = fileName;
  // A failed preview has shown "打开文件失败"; the viewer stays so that the host can close it.
  form->OFIC_OpenFile(readOnly);
  return form;
}

}  // namespace

QWidget* CreateWordReader(QWidget* parent, const QString& fileName, bool readOnly) {
  // "docx" does not end in "doc", so both endings have to be listed.
  return CreateOfficeReader(parent, fileName, readOnly, {"docx", "doc"});
}

QWidget* CreateExcelReader(QWidget* parent, const QString& fileName, bool readOnly) {
  return CreateOfficeReader(parent, fileName, readOnly, {"xlsx", "xls"});
}

QWidget* CreatePPTReader(QWidget* parent, const QString& fileName, bool readOnly) {
  return CreateOfficeReader(parent, fileName, readOnly, {"pptx", "ppt"});
}

bool SaveOfficeReader(QWidget* viewer, int saveType, const QString& newName) {
  auto* form = qobject_cast<TOfficeReader*>(viewer);
  // OFIC_Save reports success as 0, which becomes true here.
  return form && form->OFIC_Save(saveType, newName) == 0;
}

void CloseOfficeReader(QWidget* viewer) {
  if (auto* form = qobject_cast<TOfficeReader*>(viewer)) form->OFIC_CloseFile();
  delete viewer;
}

QWidget* CreateRvfReader(QWidget* parent, const QString& fileName, bool readOnly) {
  if (!EndsWithAny(fileName, {"rvf"})) return nullptr;
  auto* form = NewViewer<TfrmRvfReader>(parent);
  form->show();
  // A damaged document has shown its message and leaves the reader empty, as the user expects to
  // see it; the reader stays so that the page is not blank.
  form->InOpenRvfFile(fileName, readOnly);
  return form;
}

void CloseRvfReader(QWidget* viewer) {
  if (auto* form = qobject_cast<TfrmRvfReader*>(viewer)) form->InCloseRvfFile();
  delete viewer;
}

// Codes outside the listed ranges, such as 26 to 33, 48 and above, or negative ones, give None.
TViewerKind ViewerKindOf(int fileType) {
  if (fileType == 0 || fileType == 1) return TViewerKind::Text;
  if (fileType == 2 || fileType == 3) return TViewerKind::Word;
  if (fileType == 4 || fileType == 5) return TViewerKind::Excel;
  if (fileType == 6 || fileType == 7) return TViewerKind::PowerPoint;
  if (fileType >= 8 && fileType <= 12) return TViewerKind::Html;
  if (fileType == 13) return TViewerKind::Flash;
  if (fileType == 14 || (fileType >= 34 && fileType <= 46)) return TViewerKind::Player;
  if (fileType == 15) return TViewerKind::Pdf;
  if (fileType >= 16 && fileType <= 25) return TViewerKind::Picture;
  if (fileType == 47) return TViewerKind::Rvf;
  return TViewerKind::None;
}

// The tables are function statics, built on the first call and kept to the end of the program, so
// the returned reference can be held. Fields left out stay null: callers test create before
// calling it, and a null save marks a viewer that cannot save. The three Office kinds share save
// and close because they share one form class.
const TViewerRoutines& ViewerRoutines(TViewerKind kind) {
  static const TViewerRoutines none;
  static const TViewerRoutines text{CreateTXTReader, SaveTXTReader, CloseTXTReader};
  static const TViewerRoutines html{CreateHTMLReader, nullptr, CloseHTMLReader};
  static const TViewerRoutines flash{CreateFlashReader, nullptr, CloseFlashReader};
  static const TViewerRoutines player{CreatePlayerReader, nullptr, ClosePlayerReader};
  static const TViewerRoutines pdf{CreatePDFReader, nullptr, ClosePDFReader};
  static const TViewerRoutines picture{CreatePicReader, nullptr, ClosePicReader};
  static const TViewerRoutines word{CreateWordReader, SaveOfficeReader, CloseOfficeReader};
  static const TViewerRoutines excel{CreateExcelReader, SaveOfficeReader, CloseOfficeReader};
  static const TViewerRoutines ppt{CreatePPTReader, SaveOfficeReader, CloseOfficeReader};
  static const TViewerRoutines rvf{CreateRvfReader, nullptr, CloseRvfReader};
  switch (kind) {
    case TViewerKind::Text:
      return text;
    case TViewerKind::Html:
      return html;
    case TViewerKind::Flash:
      return flash;
    case TViewerKind::Player:
      return player;
    case TViewerKind::Pdf:
      return pdf;
    case TViewerKind::Picture:
      return picture;
    case TViewerKind::Rvf:
      return rvf;
    case TViewerKind::Word:
      return word;
    case TViewerKind::Excel:
      return excel;
    case TViewerKind::PowerPoint:
      return ppt;
    default:
      return none;
  }
}

// Only resources of kind 40 count, by their PreparingName. The list is passed on even when it is
// empty.
void WarmUpOfficeReader(const lTask& resources) {
  QStringList names;
  for (const rTask& t : resources)
    if (t.ResourceKind == 40) names << t.PreparingName;
  TOfficeConverter::WarmUpFor(names);
}
