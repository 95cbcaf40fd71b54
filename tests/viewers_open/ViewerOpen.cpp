// Opens a file (or a web address) in the viewer of its kind, in a window of its own, so that every
// viewer can be looked at by hand: qov_viewer_open FILE-OR-ADDRESS. Office documents need the preview
// library registered (QovRegSvr) and, when it does not lie beside this program, QOV_COMPONENT_DIR
// naming its folder; QOV_SLIDESHOW=1 also starts a presentation's slide show.
#include <QApplication>
#include <QFileInfo>
#include <QTextStream>

#include <QToolButton>
#include "CreateComponent.h"
#include "ViewerStartup.h"
#include "WebPolicy.h"
#include "uForm_TXT.h"
#include "uHTMLForm.h"
#include "uNewFlash.h"
#include "uOfficeReader.h"
#include "uPDFForm.h"
#include "uPicForm.h"
#include "uPlayer.h"
#include "uRvfReader.h"
#include "uWeb.h"

int main(int argc, char** argv) {
  PrepareViewersBeforeApplication();
  QApplication app(argc, argv);
  if (argc < 2) {
    QTextStream(stderr) << "usage: qov_viewer_open FILE-OR-ADDRESS\n";
    return 2;
  }
  const QString target = QString::fromLocal8Bit(argv[1]);
  const QString suffix = QFileInfo(target).suffix().toLower();
  QWidget* viewer = nullptr;
  static const QStringList kPictures{"tif", "tiff", "jpeg", "jpg", "jpe", "bmp",
                                     "ico", "gif",  "jif",  "cur", "png"};
  static const QStringList kMedia{"flv", "mp4", "rmvb", "rm",  "wmv", "avi",  "mkv", "3gp",
                                  "f4v", "mp3", "wav",  "wma", "mid", "midi", "aac", "flac"};
  if (ClassifyWebAddress(QUrl(target)) == TWebTarget::Page) {
    auto* web = new TfrmWeb;
    web->fUrl = target;
    viewer = web;
  } else if (suffix == "txt" || suffix == "text") {
    auto* text = new TForm_TXT;
    text->InOpenTXTFile(target, false);
    viewer = text;
  } else if (kPictures.contains(suffix)) {
    auto* picture = new TPicForm;
    picture->resize(1000, 700);
    picture->show();
    picture->InOpenPicFile(target, true);
    viewer = picture;
  } else if (suffix == "pdf") {
    auto* pdf = new TPDFForm;
    pdf->InOpenPDFFile(target, true);
    viewer = pdf;
  } else if (IsLocalHtmlName(target)) {
    auto* html = new THTMLForm;
    html->InOpenHTML(target, true);
    viewer = html;
  } else if (suffix == "swf") {
    auto* flash = new TfrmNewFlash;
    flash->OpenMovie(target);
    viewer = flash;
  } else if (QStringList{"doc", "docx", "xls", "xlsx", "ppt", "pptx"}.contains(suffix)) {
    if (qEnvironmentVariableIsSet("QOV_COMPONENT_DIR"))
      SetComponentFolder(qEnvironmentVariable("QOV_COMPONENT_DIR"));
    auto* office = new TOfficeReader;
    office->resize(1000, 700);
    office->show();
    office->OFIC_FileName = target;
    office->OFIC_OpenFile(true);
    if (qEnvironmentVariableIntValue("QOV_SLIDESHOW")) office->btn_sliderplay->click();
    viewer = office;
  } else if (suffix == "rvf") {
    auto* rvf = new TfrmRvfReader;
    rvf->InOpenRvfFile(target, false);
    viewer = rvf;
  } else if (kMedia.contains(suffix)) {
    auto* player = new TfrmPlayer;
    player->PlayVideo(target);
    viewer = player;
  } else {
    QTextStream(stderr) << "no viewer for " << target << "\n";
    return 1;
  }
  // A window of its own for looking at: with a frame, unlike inside a tab.
  viewer->setWindowFlag(Qt::FramelessWindowHint, false);
  viewer->resize(1000, 700);
  viewer->show();
  return app.exec();
}
