/*
 * Runs a preview tab: it downloads a resource, shows it in the fitting viewer and sends edited
 * documents back to the server. OpenPreviewHost makes the tab and starts the download; progress
 * then arrives as events, and CallBackMsg acts on their end according to sType. sType 0 and 1
 * stand for a download opened read-only or editable, 2 for an upload as a new resource and 3 for
 * an update of the existing one. The host flips between a wait page and a viewer page, and
 * officeWaiting_ and officeFailed_ keep the wait page up for Office documents. A set of held
 * paths, shared by all hosts, keeps two tabs off the same local copy.
 */
#include "UnitReaderMain.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QSet>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "SafeName.h"
#include "TransEvents.h"
#include "UApiIntf.h"
#include "UnitFileReader.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uManager.h"
#include "uOfficeReader.h"
#include "uProgressPaint.h"
#include "uSaveDir.h"
#include "uShowText.h"
#include "uVars.h"

namespace {

// One set for all hosts in the process, created on first use. It holds cleaned paths only, so
// lookups must clean theirs as well.
QSet<QString>& HeldFiles() {
  static QSet<QString> held;
  return held;
}

// Without loaded options the address is empty and the port 0, rather than a null pointer being
// followed.
QString ServerIp() {
  return IniOptions ? IniOptions->iSvrIP : QString();
}
int ServerPort() {
  return IniOptions ? IniOptions->iSvrPort : 0;
}

}  // namespace

TFormReaderMain::TFormReaderMain(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("资源预览"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  pg1 = new QStackedWidget(this);
  layout->addWidget(pg1);

  tbMain = new QWidget(pg1);
  tbMain->setObjectName(QStringLiteral("tbMain"));
  tbMain->setWindowTitle(QStringLiteral("显示"));
  auto* mainLayout = new QVBoxLayout(tbMain);
  mainLayout->setContentsMargins(0, 0, 0, 0);
  mainLayout->setSpacing(0);
  spnl_1 = new QWidget(tbMain);
  spnl_1->setFixedHeight(28);
  auto* tools = new QHBoxLayout(spnl_1);
  tools->setContentsMargins(2, 0, 2, 0);
  btn_Save = new QToolButton(spnl_1);
  btn_Save->setText(QStringLiteral("保存"));
  btn_Save->setToolTip(QStringLiteral("保存"));
  btn_SaveAs = new QToolButton(spnl_1);
  btn_SaveAs->setText(QStringLiteral("另存为"));
  btn_SaveAs->setToolTip(QStringLiteral("另存为"));
  tools->addWidget(btn_Save);
  tools->addWidget(btn_SaveAs);
  tools->addStretch();
  // The tool bar stays hidden until tbMainShow finds a document that may be edited.
  spnl_1->hide();
  mainLayout->addWidget(spnl_1);
  pnl_Client = new QWidget(tbMain);
  pnl_Client->setObjectName(QStringLiteral("pnl_Client"));
  mainLayout->addWidget(pnl_Client, 1);
  connect(btn_Save, &QToolButton::clicked, this, &TFormReaderMain::btn_SaveClick);
  connect(btn_SaveAs, &QToolButton::clicked, this, &TFormReaderMain::btn_saveAsClick);

  tb_ini = new QWidget(pg1);
  tb_ini->setObjectName(QStringLiteral("tb_ini"));
  tb_ini->setWindowTitle(QStringLiteral("初始化"));
  lblInfo = new QLabel(kPreviewLoadingText, tb_ini);
  // The label also shows error texts from elsewhere; as plain text they cannot be taken for
  // markup.
  lblInfo->setTextFormat(Qt::PlainText);
  lblInfo->setAlignment(Qt::AlignCenter);
  Progress = new QProgressBar(tb_ini);
  Progress->setRange(0, 100);
  Progress->setValue(0);
  // The bar keeps this size: FormResize only moves it.
  Progress->resize(263, 35);
  progressPaint_ = new TProgressPainter(Progress);
  // The page is sized by the stack only while it is current: it places its bar and text itself.
  tb_ini->installEventFilter(this);

  pg1->addWidget(tbMain);
  pg1->addWidget(tb_ini);
  // One record is there from the start, because the save code writes to sSourceInfo[0] without
  // checking the size.
  sSourceInfo = {UploadData{}};
  // While this is false FormCloseQuery refuses to close and the destructor leaves the local copy
  // alone. It turns true when the download has ended, well or badly.
  isclose = false;
  pg1->setCurrentWidget(tb_ini);
}

TFormReaderMain::~TFormReaderMain() {
  // The viewers go first so that they let go of the file before it is removed below. Save type 0
  // means that nothing is saved.
  CloseViewers(false, 0, QString());
  if (!heldPath_.isEmpty()) {
    HeldFiles().remove(heldPath_);
    // The downloaded copy goes with its tab; only a copy this host downloaded itself.
    if (isclose) QFile::remove(heldPath_);
  }
}

bool TFormReaderMain::IsHeld(const QString& path) {
  // Cleaning makes "/tmp//Qov/5.txt" and "/tmp/Qov/5.txt" the same entry.
  return HeldFiles().contains(QDir::cleanPath(path));
}

// A host holds one path at a time: taking a new one gives up the old one.
void TFormReaderMain::HoldFile(const QString& path) {
  if (!heldPath_.isEmpty()) HeldFiles().remove(heldPath_);
  heldPath_ = QDir::cleanPath(path);
  HeldFiles().insert(heldPath_);
}

// The QPointers turn null when a viewer is deleted, whoever deletes it, so the list has living
// viewers only.
QList<QWidget*> TFormReaderMain::OpenViewers() const {
  QList<QWidget*> list;
  for (const QPointer<QWidget>& v : {FileTXTForm, FileWordForm, FileExcelForm, FilePPTForm, HTMLForm,
                                     FileFlashForm, VideoForm, FilePDFForm, FilePicForm, FileRvfForm})
    if (v) list << v.data();
  return list;
}

// Returns false when the file type has no viewer or the viewer could not open the file. On success
// the viewer is stored in the pointer of its kind and its flag is set, which is what CloseViewers
// goes by.
bool TFormReaderMain::OpenFile(const QString& sFileName, bool ReadOnly) {
  const TViewerKind kind = ViewerKindOf(GetKnownExtIndex(sFileName));
  const TViewerRoutines& routines = ViewerRoutines(kind);
  if (!routines.create) return false;
  // HTML and PDF always open editable; the others that take no flag ignore it.
  const bool readOnly = (kind == TViewerKind::Html || kind == TViewerKind::Pdf) ? false : ReadOnly;
  // The stack sizes only its current page: the viewer page takes the host's size first, so that a
  // viewer that fits its document while it opens fits it to the real panel.
  pg1->setCurrentWidget(tbMain);
  // Activating the layout sizes pnl_Client now; otherwise that would wait for a later event, after
  // the viewer has already measured its panel.
  if (tbMain->layout()) tbMain->layout()->activate();
  QWidget* viewer = routines.create(pnl_Client, sFileName, readOnly);
  if (!viewer) return false;
  // What a viewer shows in a window of its own (a slide show's title) is the resource's name.
  viewer->setProperty("ResourceName", sTitle);
  switch (kind) {
    case TViewerKind::Text:
      FileTXTForm = viewer, FileTXTFormIsOpen = true;
      break;
    case TViewerKind::Html:
      HTMLForm = viewer, HTMLFormIsOpen = true;
      break;
    case TViewerKind::Flash:
      FileFlashForm = viewer, FileFlashFormIsOpen = true;
      break;
    case TViewerKind::Player:
      VideoForm = viewer, VideoFormIsOpen = true;
      break;
    case TViewerKind::Pdf:
      FilePDFForm = viewer, FilePDFFormIsOpen = true;
      break;
    case TViewerKind::Picture:
      FilePicForm = viewer, FilePicFormIsOPen = true;
      break;
    case TViewerKind::Word:
      FileWordForm = viewer, FileWordFormIsOpen = true;
      break;
    case TViewerKind::Excel:
      FileExcelForm = viewer, FileExcelFormIsOpen = true;
      break;
    case TViewerKind::PowerPoint:
      FilePPTForm = viewer, FilePPTFormIsOpen = true;
      break;
    case TViewerKind::Rvf:
      FileRvfForm = viewer, FileRvfFormIsOpen = true;
      break;
    default:
      break;
  }
  viewer->setGeometry(pnl_Client->rect());
  viewer->show();
  // Replaces the geometry just set with the host's own size less 10 pixels each way.
  FormResize();
  if (auto* office = qobject_cast<TOfficeReader*>(viewer)) WaitForOffice(office);
  return true;
}

void TFormReaderMain::WaitForOffice(TOfficeReader* office) {
  // The conversion of a document takes seconds: the wait page stays until its pages are there,
  // rather than a blank white page. A preview that failed has said so in its message; the host's
  // own page then says it too, where an empty viewer would show nothing at all.
  officeFailed_ = false;
  // A preview neither pending nor running right after the open has already ended without pages, so
  // no signal is to be expected.
  if (!office->PreviewPending() && !office->PreviewRunning()) {
    officeFailed_ = true;
    ShowFailurePage({});
    return;
  }
  officeWaiting_ = true;
  lblInfo->setText(kPreviewLoadingText);
  progressPaint_->Set(Progress->maximum());
  Progress->show();
  pg1->setCurrentWidget(tb_ini);
  FormResize();
  // With the host as context, the connection ends when either object goes. The flag lets only the
  // first result count; a later preview of the same document does not flip the pages again.
  connect(office, &TOfficeReader::PreviewFinished, this, [this](bool success) {
    if (!officeWaiting_) return;
    officeWaiting_ = false;
    officeFailed_ = !success;
    if (success)
      ShowViewerPage();
    else
      ShowFailurePage({});
  });
}

bool TFormReaderMain::eventFilter(QObject* watched, QEvent* e) {
  // Only the resize is picked up; the event still goes on to the page itself.
  if (watched == tb_ini && e->type() == QEvent::Resize) FormResize();
  return QWidget::eventFilter(watched, e);
}

// The preview is started by a zero timer, so it runs once the event loop is back from showing the
// window. The viewer is the timer's context, so nothing is called if it has been freed by then.
void TFormReaderMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // An Office document that finished while its tab was not in front previews once the tab is
  // shown: its control can have a window only now.
  for (const QPointer<QWidget>& v : {FileWordForm, FileExcelForm, FilePPTForm})
    if (auto* office = qobject_cast<TOfficeReader*>(v.data()))
      QTimer::singleShot(0, office, &TOfficeReader::StartPendingPreview);
}

bool TFormReaderMain::event(QEvent* e) {
  // The type number tells that this is a TTransferProgressEvent, which makes the static cast
  // valid.
  if (e->type() == WM_TRANSFER_PROGRESS) {
    const auto* p = static_cast<TTransferProgressEvent*>(e);
    CallBackMsg(p->progress, p->error);
    return true;
  }
  return QWidget::event(e);
}

// Takes both ordinary percentages and the two special values Failed and Finished. Failed is
// handled first, then plain progress, so the switch below sees finished transfers only.
void TFormReaderMain::CallBackMsg(int progress, const QString& error) {
  if (progress == TTransferProgressEvent::Failed) {
    // A transfer that will not finish must not leave a tab that can never close.
    if (sType == 0 || sType == 1) {
      sGuidStr.clear();
      isclose = true;
      ShowFailurePage(error);
    } else {
      // A failed save, unlike a failed download, still has a document to show, so the user gets
      // the closable tab and the viewer back.
      SetTabClosable(true);
      MsgError(kPreviewSaveFailedText + QLatin1Char(' ') + error);
      ShowViewerPage();
    }
    return;
  }
  if (progress != TTransferProgressEvent::Finished) {
    // Limits the value to the bar's range: 130 becomes 100.
    progressPaint_->Follow(qBound(0, progress, 100));
    return;
  }
  QString err;
  switch (sType) {
    case 0:
    case 1: {
      sGuidStr.clear();
      isclose = true;
      const QString file = sFilePath + sFilename;
      // The size before editing, in KB; SaveDocument later subtracts it to tell the server how
      // much the resource grew.
      sFileSize = GetFileSizeKB(file);
      OpenFile(file, sType == 0);
      ShowViewerPage();
      break;
    }
    case 2: {
      // The record still describes the resource that was opened. ID and time are emptied and the
      // folder is replaced, so that it stands for a new resource.
      sSourceInfo[0].ID = 0;
      sSourceInfo[0].LastUpdateTime.clear();
      sSourceInfo[0].Dir = sSaveDir;
      // The transferred bytes alone do not end the save: the server has to complete it, and may
      // still refuse.
      if (ResApi.CompleteUploadResource(sSourceInfo, err)) {
        sProcessType = 1;
        SetTabClosable(true);
        // The hook is optional and needs both its target and its function to be set.
        if (SaveDirRefreshHook.target && SaveDirRefreshHook.call) SaveDirRefreshHook.call(sSaveDir);
        // The page is freed with deleteLater, so this object still exists while the message is
        // shown; no member is used after this point.
        FreeTab();
        MsgInfo(kPreviewSavedText);
      } else {
        ShowViewerPage();
        SetTabClosable(true);
        MsgError(kPreviewSaveFailedText + QLatin1Char(' ') + err);
      }
      break;
    }
    case 3: {
      if (ResApi.CompleteUpdateResource(sTaskId, sSourceInfo, err)) {
        // Marks the save as done, so that FormCloseQuery does not ask about unsaved changes.
        sProcessType = 1;
        SetTabClosable(true);
        FreeTab();
        MsgInfo(kPreviewSavedText);
      } else {
        SetTabClosable(true);
        ShowViewerPage();
        MsgError(kPreviewSaveFailedText + err);
      }
      break;
    }
    default:
      break;
  }
}

// Shows the bar again, as an earlier failure page may have hidden it.
void TFormReaderMain::ShowWaitPage(const QString& text) {
  lblInfo->setText(text);
  Progress->show();
  pg1->setCurrentWidget(tb_ini);
  FormResize();
}

void TFormReaderMain::ShowFailurePage(const QString& reason) {
  // Nothing moves any more: a bar left at its last value would read as a transfer still waiting.
  Progress->hide();
  lblInfo->setText(reason.isEmpty() ? kPreviewFailedText : kPreviewFailedText + QLatin1Char('\n') + reason);
  pg1->setCurrentWidget(tb_ini);
  FormResize();
}

// Does not always end on the viewer: a failed Office preview keeps its failure page, and one still
// converting goes back to the wait page. CallBackMsg can therefore call this after each download
// without exposing a blank viewer.
void TFormReaderMain::ShowViewerPage() {
  if (officeFailed_) return;
  if (officeWaiting_) {
    pg1->setCurrentWidget(tb_ini);
    FormResize();
    return;
  }
  // A save closed the document; it comes back from the local copy rather than as an empty page.
  if (OpenViewers().isEmpty() && isclose && sType != 0) {
    // The save's own type is put back after the reopening, since tbMainShow and later steps go by
    // it.
    const int mode = sType;
    sType = 1;
    OpenFile(sFilePath + sFilename, false);
    sType = mode;
  }
  pg1->setCurrentWidget(tbMain);
  tbMainShow();
  FormResize();
}

void TFormReaderMain::tbMainShow() {
  if (sType == 0) {
    spnl_1->hide();
    return;
  }
  spnl_1->show();
  // Saving in place is offered only for sDocType 0; saving under a new name is open to every
  // editable document.
  btn_Save->setEnabled(sDocType == 0);
  btn_SaveAs->setEnabled(true);
}

// Climbs through all parents, because the host sits in a page and QTabWidget keeps its pages in a
// stack of its own. Gives nullptr when the host is not in a tab, and the callers then do nothing.
QTabWidget* TFormReaderMain::HostTabs() const {
  for (QWidget* w = parentWidget(); w; w = w->parentWidget())
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
  return nullptr;
}

void TFormReaderMain::SetTabClosable(bool on) {
  QTabWidget* tabs = HostTabs();
  if (!tabs) return;
  // The tab's widget is the page around the host, not the host itself, hence the test for an
  // ancestor.
  for (int i = 0; i < tabs->count(); ++i)
    if (tabs->widget(i)->isAncestorOf(this)) SetTabCloseButton(tabs, tabs->widget(i), on);
}

void TFormReaderMain::FreeTab() {
  QTabWidget* tabs = HostTabs();
  if (!tabs) return;
  for (int i = 0; i < tabs->count(); ++i) {
    QWidget* page = tabs->widget(i);
    if (page->isAncestorOf(this)) {
      // removeTab takes the page out but does not delete it, so it is deleted separately. The loop
      // ends here because the remaining indexes have shifted.
      tabs->removeTab(i);
      page->deleteLater();
      return;
    }
  }
}

void TFormReaderMain::btn_SaveClick() {
  if (!parentWidget()) return;
  sType = 1;
  // The tab stays without its close button until the save has finished or failed; each of those
  // paths turns it on again.
  SetTabClosable(false);
  SaveDocument();
}

void TFormReaderMain::btn_saveAsClick() {
  TFormSaveDir dialog(this);
  dialog.edt1->setText(sTitle);
  // Cancelling leaves everything as it was, since sType and sSaveDir change only below.
  if (dialog.exec() != QDialog::Accepted) return;
  SetTabClosable(false);
  sType = 2;
  sSaveDir = dialog.SaveDir;
  // The new name keeps the document's own extension, whatever the box was given.
  const QString ext = QFileInfo(sTitle).suffix();
  SaveDocument(dialog.edt1->text() + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext));
}

// Ends the open viewers, saving them first unless saveType is 0. With editableOnly, kinds without
// a save routine are passed over and stay open. Flags and pointers are reset, so a second call
// finds nothing to do.
void TFormReaderMain::CloseViewers(bool editableOnly, int saveType, const QString& newName) {
  struct Slot {
    bool* flag;
    QPointer<QWidget>* form;
    TViewerKind kind;
  };
  const Slot table[] = {{&FileTXTFormIsOpen, &FileTXTForm, TViewerKind::Text},
                        {&FileWordFormIsOpen, &FileWordForm, TViewerKind::Word},
                        {&FileExcelFormIsOpen, &FileExcelForm, TViewerKind::Excel},
                        {&FilePPTFormIsOpen, &FilePPTForm, TViewerKind::PowerPoint},
                        {&HTMLFormIsOpen, &HTMLForm, TViewerKind::Html},
                        {&FileFlashFormIsOpen, &FileFlashForm, TViewerKind::Flash},
                        {&VideoFormIsOpen, &VideoForm, TViewerKind::Player},
                        {&FilePDFFormIsOpen, &FilePDFForm, TViewerKind::Pdf},
                        {&FilePicFormIsOPen, &FilePicForm, TViewerKind::Picture},
                        {&FileRvfFormIsOpen, &FileRvfForm, TViewerKind::Rvf}};
  for (const Slot& s : table) {
    const TViewerRoutines& r = ViewerRoutines(s.kind);
    if (editableOnly && !r.save) continue;
    if (!*s.flag) continue;
    // Saving has to come first, because the close routine frees the viewer.
    if (saveType != 0 && r.save && *s.form) r.save(s.form->data(), saveType, newName);
    if (r.close && *s.form) r.close(s.form->data());
    *s.flag = false;
    s.form->clear();
  }
}

// Writes the document to disk, asks the server for a ticket and starts the transfer; the rest of
// the save happens in CallBackMsg when the transfer ends. It runs only from the viewer page, so a
// save already under way on the wait page is not started twice.
void TFormReaderMain::SaveDocument(const QString& newName) {
  if (pg1->currentWidget() != tbMain) return;
  if (sType != 1 && sType != 2) return;
  QString err;
  // Every early exit goes through here, so the close button and the viewer come back whichever
  // step failed.
  const auto fail = [this](const QString& text) {
    SetTabClosable(true);
    MsgError(text);
    ShowViewerPage();
  };
  lblInfo->setText(kPreviewSavingText);
  if (sType == 1) {
    // The viewer is saved and closed before the file is measured and sent, so that what is on disk
    // is complete and no longer in use.
    CloseViewers(true, kSaveInPlace, QString());
    ShowWaitPage(kPreviewSavingText);
    progressPaint_->Set(0);
    const qint64 size = GetFileSizeKB(sFilePath + sFilename);
    if (size < 0) return fail(kPreviewSaveFailedText + QLatin1Char(' ') + sFilePath + sFilename);
    sSourceInfo[0].ResourceSize = size;
    QString ticket;
    // The last argument is the growth in KB: 120 before and 150 now gives 30, and a document that
    // shrank gives a negative number.
    if (!ResApi.PreUpdateResource({tag_}, err, ticket, size - sFileSize)) return fail(err);
    sTaskId = ticket;
    sSourceInfo[0].TaskIdentity = ticket;
    QString uid;
    if (!TransUpdateFile(ticket, sFilename, sFilePath, ServerIp(), ServerPort(), uVars::OVERWRITEFILES, this,
                         &err, &uid))
      return fail(err);
    // From here on the end of the transfer means completing an update. Left at 1, it would be
    // handled as a finished download.
    sType = 3;
    return;
  }
  // The new copy is written beside the downloaded one, in the same work folder.
  const QString target = sFilePath + newName;
  CloseViewers(true, kSaveAsNew, target);
  ShowWaitPage(kPreviewSavingText);
  progressPaint_->Set(0);
  const qint64 size = GetFileSizeKB(target);
  if (size < 0) return fail(kPreviewSaveFailedText + QLatin1Char(' ') + target);
  sSourceInfo[0].ResourceSize = size;
  sSourceInfo[0].Title = newName;
  QString ticket;
  if (!ResApi.PreUploadResource(sFilename, quint32(size), 0, sSaveDir, ticket, err)) return fail(err);
  sTaskId = ticket;
  sSourceInfo[0].TaskIdentity = ticket;
  QString uid;
  if (!TransUploadFile(ticket, newName, sFilePath, ServerIp(), ServerPort(), 0, this, &err, &uid))
    return fail(err);
  sType = 2;
}

// Answers whether the tab may close. It also stops a download that is still unfinished and removes
// its partial file.
bool TFormReaderMain::FormCloseQuery() {
  if (!isclose) return false;
  // The partial file is looked for under the copy's name plus ".tmp"; its presence on the wait
  // page is taken as a transfer not yet complete.
  const QString partial = sFilePath + sFilename + QStringLiteral(".tmp");
  if (pg1->currentWidget() == tb_ini && sType >= 0 && sType <= 3 && QFile::exists(partial)) {
    TransStopDownload(sTaskId, sFilename, sFilePath, ServerIp(), ServerPort());
    QFile::remove(partial);
  }
  // A save that has not completed with an Office viewer that holds changes asks first.
  if (sType >= 1 && sType <= 3 && sProcessType == 0) {
    bool dirty = false;
    for (const QPointer<QWidget>& v : {FileWordForm, FileExcelForm, FilePPTForm})
      if (auto* office = qobject_cast<TOfficeReader*>(v.data())) dirty = dirty || office->OFIC_IsDirty();
    if (dirty) return MsgOkCancel(kPreviewDiscardText);
  }
  return true;
}

void TFormReaderMain::closeEvent(QCloseEvent* e) {
  if (FormCloseQuery())
    e->accept();
  else
    e->ignore();
}

void TFormReaderMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  FormResize();
}

// Places by hand what no layout handles: the bar in the middle of the wait page, the text above
// it, and the viewers. In a page 800 wide the 263-wide bar starts at 268.
void TFormReaderMain::FormResize() {
  const QRect area = tb_ini->rect();
  Progress->move((area.width() - Progress->width()) / 2, (area.height() - Progress->height()) / 2);
  // The height grows with the line breaks, so a failure text with a reason on its second line gets
  // twice the hint.
  const int labelHeight =
      lblInfo->sizeHint().height() * qMax(1, int(lblInfo->text().count(QLatin1Char('\n'))) + 1);
  // Leaves 4 pixels between the text and the bar below it.
  lblInfo->setGeometry(0, Progress->y() - 4 - labelHeight, area.width(), labelHeight);
  for (QWidget* viewer : OpenViewers())
    viewer->setGeometry(0, 0, qMax(0, width() - 10), qMax(0, height() - 10));
}

// OpenPreviewHost names each page with kPreviewTabPrefix and the record's ID, so this can find the
// tab a record already has.
QWidget* FindNamedTab(QTabWidget* pages, const QString& name) {
  if (!pages) return nullptr;
  for (int i = 0; i < pages->count(); ++i)
    if (pages->widget(i)->objectName() == name) return pages->widget(i);
  return nullptr;
}

void SetTabCloseButton(QTabWidget* pages, QWidget* page, bool on) {
  const int index = pages ? pages->indexOf(page) : -1;
  if (index < 0) return;
  // The style decides on which side the close button sits, so both sides are tried.
  if (QWidget* button = pages->tabBar()->tabButton(index, QTabBar::RightSide)) button->setVisible(on);
  if (QWidget* button = pages->tabBar()->tabButton(index, QTabBar::LeftSide)) button->setVisible(on);
  page->setProperty("CloseButton", on);
}

TFormReaderMain* PreviewHostOf(QWidget* page) {
  return page ? page->findChild<TFormReaderMain*>() : nullptr;
}

// Returns the host even when the download could not start: the tab then shows the failure and
// error holds the reason. Only missing pages give nullptr, so callers must look at error, which is
// left untouched on success.
TFormReaderMain* OpenPreviewHost(QTabWidget* pages, const UploadData& record, QString* error) {
  if (!pages) return nullptr;
  auto* page = new QWidget;
  page->setObjectName(kPreviewTabPrefix + QString::number(record.ID));
  SetPlainToolTip(page, record.Title);
  page->setProperty("ButtonSkin", QStringLiteral("FORM"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const int index = pages->addTab(page, QString());
  SetPlainTabText(pages, index, record.Title);
  pages->setTabToolTip(index, PlainTipText(record.Title));
  // The close button stays away until the download has started or failed.
  SetTabCloseButton(pages, page, false);
  auto* host = new TFormReaderMain(page);
  layout->addWidget(host);
  pages->setCurrentWidget(page);

  host->setWindowTitle(record.Title);
  host->sType = 0;
  host->sProcessType = 0;
  host->sSourceInfo[0] = record;
  host->SetTag(record.ID);
  host->sTitle = record.Title;
  const auto fail = [&](const QString& reason) {
    // No transfer will report an end, so the tab is made closable here.
    host->isclose = true;
    host->ShowFailurePage(reason);
    SetTabCloseButton(pages, page, true);
    if (error) *error = reason.isEmpty() ? kPreviewFailedText : reason;
    return host;
  };

  QString err, ticket;
  // An empty ticket counts as a refusal even when the call itself succeeded.
  if (!ResApi.PreDownloadResourceForPreview({record.ID}, err, ticket) || ticket.isEmpty()) return fail(err);
  host->sTaskId = ticket;
  QString folder;
  GetTempDir(folder);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  folder += QStringLiteral("Qov/");
  // mkpath also succeeds when the folder is already there.
  if (!QDir().mkpath(folder)) return fail(folder);
  host->sFilePath = folder;
  // The extension comes from the title's own name and only when it is letters and digits, so a
  // title from the server can never put the copy outside the work folder.
  const QString ext = PlainExtension(QFileInfo(record.Title).fileName());
  const QString id = QString::number(record.ID);
  QString name = id + ext;
  // Looks for a name no open host holds: record 57 with ".docx" gives 57.docx, then 57_2.docx,
  // 57_3.docx and so on.
  for (int n = 2; TFormReaderMain::IsHeld(folder + name); ++n)
    name = id + QLatin1Char('_') + QString::number(n) + ext;
  host->sFilename = name;
  // Held before the transfer starts, so that another tab for the same record already picks a
  // different name.
  host->HoldFile(folder + name);

  QString uid;
  if (!TransDownloadFile(ticket, name, folder, ServerIp(), ServerPort(), host, &err, &uid) || uid.isEmpty())
    return fail(err);
  host->sGuidStr = uid;
  host->show();
  // The button appears while the download runs, but FormCloseQuery still answers no until isclose
  // is set.
  SetTabCloseButton(pages, page, true);
  return host;
}
