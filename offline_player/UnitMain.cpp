#include "UnitMain.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "Associations.h"
#include "CommonIntf.h"
#include "QovPacks.h"
#include "TempFolder.h"
#include "UnitFileReader.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitReaderMain.h"
#include "UnitTeachingLesson.h"
#include "uFileDialog.h"
#include "uImportProgress.h"
#include "uShowText.h"

namespace tessaly {

namespace {

enum TListColumn { kColName, kColID, kColKind, kColSource };

// The page of a tab whose preview is not in the package: the host's message page says so.
void ShowMissingFile(TFormReaderMain* host) {
  host->lblInfo->setText(kPreviewFailedText);
  host->Progress->hide();
  host->FormResize();
}

}  // namespace

QString PackagePathOf(const QStringList& argumentsAfterProgram) {
  return argumentsAfterProgram.join(QLatin1Char(' ')).trimmed();
}

QString TfrmTeaching::ProgramFolder() {
  QString folder = AppPath.isEmpty() ? QCoreApplication::applicationDirPath() : AppPath;
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

TfrmTeaching::TfrmTeaching(const QStringList& arguments, QWidget* parent) : ::TfrmTeaching(parent) {
  setObjectName(QStringLiteral("frmTeaching"));
  setWindowTitle(kPlayerCaption);
  // The player's bar: loading a package instead of the hidden student and export buttons, and
  // nothing to show or project before a package is there.
  delete btnStudent;
  btnStudent = nullptr;
  delete btnExportPacks;
  btnExportPacks = nullptr;
  btnLoadPacks->show();
  btnDisplay->setEnabled(false);
  btnStudent2->setEnabled(false);
  connect(btnLoadPacks, &QPushButton::clicked, this, &TfrmTeaching::btnLoadPacksClick);
  connect(tv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { tvClick(node); });
  // The class's screen is a window of its own here, owned by no one.
  if (frmTeachingStudentNew) {
    TfrmTeachingStudentNew* owned = frmTeachingStudentNew;
    owned->TeacherSide = nullptr;
    frmTeachingStudentNew.clear();
    delete owned;
  }

  // FormCreate.
  const QString program = ProgramFolder();
  RegisterFileType(kPackExtensionWord, kPackTypeDescription, program + QStringLiteral("Images/QovPacks.png"),
                   program + QStringLiteral("Tessaly"));
  ClearFileExtChoice(kPackExtensionWord);
  ShowStyle = false;
  pgTeaching->setCurrentWidget(tabInfo);
  GetTempDir(SysTempDir);
  if (!SysTempDir.isEmpty()) {
    WorkFolder = SysTempDir + kWorkFolderName + QLatin1Char('/');
    EnsureWorkFolders();
    EmptyFolder(WorkFolder);
  }
  InitPackTypeList();
  CreateLessonPane();
  rg_ViewStyle->hide();
  tv->setContextMenuPolicy(Qt::NoContextMenu);

  const QString path = PackagePathOf(arguments);
  if (!path.isEmpty() && QFileInfo(path).isFile()) {
    QString reason;
    if (!ImportPackFile(path, &reason)) {
      ShowImportFailure(reason);
      QuitRequested = true;
    }
  }
}

TfrmTeaching::~TfrmTeaching() {
  // FormDestroy.
  ClearTeachingContent();
  if (!WorkFolder.isEmpty()) EmptyFolder(WorkFolder);
  currentTask.TaskID = 0;
  currentTask.SelectPreparingID = 0;
}

bool TfrmTeaching::EnsureWorkFolders() {
  if (WorkFolder.isEmpty()) return false;
  return QDir().mkpath(WorkFolder + QStringLiteral("Import"));
}

void TfrmTeaching::InitPackTypeList() {
  PackTypeList = {{-1, QStringLiteral("全部")},
                  {0, QStringLiteral("课时")},
                  {1, QStringLiteral("单元")},
                  {2, QStringLiteral("学期")}};
}

void TfrmTeaching::CreateLessonPane() {
  fbFlash = fbVideo = false;
  btnStudent2->setText(kStudentShowCaption);
  SetRightWidth();
  if (!frmTeachingLesson) frmTeachingLesson = new TfrmTeachingLesson(pnlRight);
  // The player's pane only shows: the plan lies in the import folder and goes nowhere.
  frmTeachingLesson->SetReadOnlyPane();
  if (frmTeachingLesson->parentWidget() != pnlRight) frmTeachingLesson->setParent(pnlRight);
  pnlRight->layout()->addWidget(frmTeachingLesson);
  frmTeachingLesson->show();
  if (!frmTeachingStudentNew) frmTeachingStudentNew = new TfrmTeachingStudentNew(nullptr);
  frmTeachingStudentNew->TeacherSide = this;
}

void TfrmTeaching::ClearTeachingContent() {
  {
    const QSignalBlocker block(tv);
    tv->clear();
  }
  lv->clear();
  while (pgList->count() > 0) delete pgList->widget(pgList->count() - 1);
  if (frmTeachingStudentNew) {
    TfrmTeachingStudentNew* s = frmTeachingStudentNew;
    s->TeacherSide = nullptr;
    s->close();
    frmTeachingStudentNew.clear();
    delete s;
  }
  delete frmTeachingLesson.data();
  frmTeachingLesson.clear();
  btnDisplay->setEnabled(false);
}

void TfrmTeaching::ShowImportFailure(const QString& reason) {
  MsgError(reason.isEmpty() ? kBadPackage : kBadPackage + kReasonPrefix + reason);
}

bool TfrmTeaching::ImportPackFile(const QString& packPath, QString* reason) {
  if (reason) reason->clear();
  if (!EnsureWorkFolders()) {
    MsgError(qovpacks::kFolderFailed);
    return false;
  }
  const qovpacks::TImportResult result = RunImportWithProgress(this, packPath, WorkFolder, ImportLimits);
  switch (result.Status) {
    case qovpacks::TImportStatus::NameTooLong:
      MsgError(qovpacks::kNameTooLong);
      return false;
    case qovpacks::TImportStatus::FolderFailed:
      MsgError(qovpacks::kFolderFailed);
      return false;
    case qovpacks::TImportStatus::Refused:
      if (reason) *reason = result.Reason;
      return false;
    case qovpacks::TImportStatus::ContentRefused:
      // The package is sound and its content tells why it cannot be shown: that is the message,
      // and the package shown before stays.
      MsgError(kContentFailed + result.Reason);
      return true;
    case qovpacks::TImportStatus::Cancelled:
      // The user stopped it; nothing was left behind and there is nothing to tell.
      return true;
    case qovpacks::TImportStatus::Ok:
      break;
  }
  // Only now, with the new package unpacked and read, does the window let the old one go.
  ClearTeachingContent();
  CreateLessonPane();
  ImportFolder = result.Folder;
  PackagePath = packPath;
  PathInfo = ImportFolder + qovpacks::kInfoEntry;
  PacksInfoStr = result.InfoText;
  LoadTaskContent(&result.Content);
  pgTeaching->setCurrentWidget(tabInfo);
  ShowPackInfo();
  btnStudent2->setEnabled(true);
  if (QGuiApplication::screens().size() >= 2 &&
      !(frmTeachingStudentNew && frmTeachingStudentNew->isVisible()))
    btnStudent2->click();
  return true;
}

void TfrmTeaching::TakeContent(const qovpacks::TPackContent& content) {
  currentTask.TaskList = content.TaskList;
  currentTask.PreparingList = content.PreparingList;
  currentTask.ResourceList = content.ResourceList;
  currentTask.ReferencesList = content.ReferencesList;
}

bool TfrmTeaching::ParseTaskContent(const QString& content, QString* error) {
  // A refused content leaves the lists empty, so the tree is empty too.
  qovpacks::TPackContent parsed;
  const bool ok = qovpacks::ParseTaskContent(content, parsed, error);
  TakeContent(ok ? parsed : qovpacks::TPackContent());
  return ok;
}

bool TfrmTeaching::LoadTaskContent(const qovpacks::TPackContent* parsed) {
  currentTask.TaskID = 0;
  currentTask.SelectPreparingID = 0;
  rg_ViewStyle->hide();
  tv->setContextMenuPolicy(Qt::NoContextMenu);
  QString error;
  bool ok = true;
  if (parsed)
    TakeContent(*parsed);
  else
    ok = ParseTaskContent(PacksInfoStr, &error);
  WarmUpOfficeReader(currentTask.ResourceList);
  // A crafted list could raise the warning once per level: once per load is enough to tell.
  bool warned = false;
  const bool any = LoadContentTree([&warned] {
    if (warned) return;
    warned = true;
    MsgWarning(kRecursiveParent);
  });
  if (!ok) {
    MsgError(kContentFailed + error);
    return false;
  }
  if (any) {
    rg_ViewStyle->show();
    tv->setContextMenuPolicy(Qt::CustomContextMenu);
    int style = ReadIniInteger(SettingsPath(), kSettingsSection, kViewStyleKey, true, 0);
    if (style < 0 || style >= rg_ViewStyleGroup->buttons().size()) style = 0;
    rg_ViewStyleGroup->button(style)->setChecked(true);
    rg_ViewStyleClick(style);
    SelectFirstNode();
    currentTask.SelectPreparingID = tv->currentItem() ? NodeID(tv->currentItem()) : 0;
  }
  return true;
}

void TfrmTeaching::ShowPackInfo() {
  CurPackage = currentTask.TaskList.isEmpty() ? rTask() : currentTask.TaskList.first();
  ::TfrmTeaching::ShowPackInfo();
}

QString TfrmTeaching::PackFileOf(const rTask& node) const {
  if (ImportFolder.isEmpty()) return QString();
  const QString entry = qovpacks::PackEntryName(node);
  if (entry.isEmpty() || entry.contains(QLatin1Char('/')) || entry.startsWith(QLatin1Char('.')))
    return QString();
  const QString path = ImportFolder + entry;
  const QFileInfo file(path);
  if (file.isSymLink() || !file.isFile()) return QString();
  if (QFileInfo(file.absolutePath()).canonicalFilePath() != QFileInfo(ImportFolder).canonicalFilePath())
    return QString();
  return path;
}

QString TfrmTeaching::ResourceName(qint64 sourceID, bool last) const {
  QString name;
  for (const rTask& t : currentTask.ResourceList)
    if (t.SOURCEID == sourceID) {
      name = t.PreparingName;
      if (!last) break;
    }
  return name;
}

void TfrmTeaching::FormShow() {
  // The player has no show handler of its own: its package comes from the command line or the
  // load button, never from a server.
}

void TfrmTeaching::tabTeachingShow() {
  // The student screen is shown by the import and by its button only.
}

void TfrmTeaching::tvChange() {
  if (!tv->currentItem()) return;
  ::TfrmTeaching::tvChange();
  LoadLessonPlan();
}

void TfrmTeaching::tvClick(QTreeWidgetItem* node) {
  if (node && NodeData(node).ResourceKind == 1) pgTeaching->setCurrentWidget(tabInfo);
}

void TfrmTeaching::LoadLessonPlan() {
  if (!frmTeachingLesson || ImportFolder.isEmpty()) return;
  rTask plan;
  plan.ResourceKind = qovpacks::kLessonPlanKind;
  plan.SOURCEID = LessonSOURCEID;
  const QString file = PackFileOf(plan);
  if (!file.isEmpty()) frmTeachingLesson->LoadFile(file);
}

void TfrmTeaching::tvDblClick() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node) return;
  const tPacksNode data = NodeData(node);
  if (data.ResourceKind != 40) return ::TfrmTeaching::tvDblClick();
  UploadData record;
  record.ID = data.SOURCEID;
  record.Title = ResourceName(data.SOURCEID, true);
  if (record.Title.isEmpty()) record.Title = node->text(0);
  OpenResourcePreview(record);
}

void TfrmTeaching::lvDblClick() {
  TIconListItem* item = lv->currentItem();
  if (!item) return;
  if (item->text(kColKind).toInt() != 40) return ::TfrmTeaching::lvDblClick();
  UploadData record;
  record.ID = item->text(kColSource).toLongLong();
  record.Title = ResourceName(record.ID, false);
  if (record.Title.isEmpty()) record.Title = item->text(kColName);
  OpenResourcePreview(record);
}

void TfrmTeaching::OpenResourcePreview(const UploadData& record) {
  const int ext = GetKnownExtIndex(record.Title);
  if (!Previewable(ext)) return MsgInfo(kCannotPreview);
  const QString name = kPreviewTabPrefix + QString::number(record.ID);
  if (QWidget* existing = FindPreviewTab(name)) {
    pgList->setCurrentWidget(existing);
    return;
  }
  // Nothing is downloaded here, so there is no preview to wait for: only the question.
  if (ext == 13) {
    if (fbFlash) {
      if (!MsgYesNoCancel(kOneFlash)) return;
      CloseMediaTabs(true);
    }
    fbFlash = true;
  } else if (IsMedia(ext)) {
    if (fbVideo) {
      if (!MsgYesNoCancel(kOneMedia)) return;
      CloseMediaTabs(false);
    }
    fbVideo = true;
  }
  auto* page = new QWidget;
  page->setObjectName(name);
  SetPlainToolTip(page, record.Title);
  page->setProperty("ButtonSkin", QStringLiteral("FORM"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const int index = pgList->addTab(page, QString());
  SetPlainTabText(pgList, index, TabCaption(record.Title));
  pgList->setTabToolTip(index, PlainTipText(record.Title));
  btnDisplay->setEnabled(true);
  auto* host = new TFormReaderMain(page);
  layout->addWidget(host);
  pgList->setCurrentWidget(page);
  host->setWindowTitle(record.Title);
  host->sType = 0;
  host->sProcessType = 0;
  host->sSaveType = 0;
  host->sSourceInfo[0] = record;
  host->SetTag(record.ID);
  host->sTitle = record.Title;
  // The host opens the package's own file: it holds nothing and removes nothing when it closes.
  host->isclose = true;
  host->show();
  rTask node;
  node.ResourceKind = 40;
  node.SOURCEID = record.ID;
  node.PreparingName = record.Title;
  const QString file = PackFileOf(node);
  if (file.isEmpty() || !host->OpenFile(file, true)) ShowMissingFile(host);
}

bool TfrmTeaching::pgListCloseBtnClick(int index) {
  QWidget* page = pgList->widget(index);
  if (!page) return false;
  const int count = pgList->count();
  CloseStudentMediaPanel(page);
  const QList<QWidget*> controls = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
    auto* host = qobject_cast<TFormReaderMain*>(*it);
    if (!host || host->FormCloseQuery()) delete *it;
  }
  ReleaseTab(page);
  btnDisplay->setEnabled(count >= 2);
  return true;
}

void TfrmTeaching::ProjectActiveTab() {
  QWidget* page = pgList->currentWidget();
  if (!page) return MsgInfo(kNoActiveTab);
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  // A screen closed by the window manager keeps its tabs hidden: activating one there would show
  // the class nothing, so the teacher is asked to show the screen first.
  if (s && s->isVisible())
    if (QWidget* shown = FindNamedTab(s->pcDisplay, page->objectName())) {
      s->pcDisplay->setCurrentWidget(shown);
      return;
    }
  if (!s || !s->isVisible()) return MsgInfo(kShowStudentFirst);
  const QString name = page->objectName();
  const QString caption = pgList->tabText(pgList->indexOf(page));
  if (name.startsWith(kWebPreviewTabPrefix)) return s->ShowFile(name, PlainToolTip(page), caption, 2);
  const QString hint = PlainToolTip(page);
  if (!name.startsWith(kPreviewTabPrefix) || hint.trimmed().isEmpty()) return;
  rTask node;
  node.ResourceKind = 40;
  node.SOURCEID = name.mid(kPreviewTabPrefix.size()).toLongLong();
  node.PreparingName = hint;
  const QString local = PackFileOf(node);
  if (local.isEmpty()) return;
  const QString upper = QFileInfo(hint).suffix().toUpper();
  if (upper == QLatin1String("PPT") || upper == QLatin1String("PPTX")) {
    StartPptSlideShow(PreviewHostOf(page));
    return;
  }
  const QString copy = ImportFolder + QStringLiteral("Temp/Student_") + qovpacks::PackEntryName(node);
  if (QFileInfo(copy).exists() || QFileInfo(copy).isSymLink()) QFile::remove(copy);
  QFile::copy(local, copy);
  const QFileInfo copied(copy);
  if (copied.isSymLink() || !copied.isFile()) return MsgError(kStudentCopyFailed);
  QString title = caption;
  const QString own = QFileInfo(caption).suffix();
  if (!own.isEmpty()) title.remove(QLatin1Char('.') + own);
  s->ShowFile(name, copy, TabCaption(title), 1);
}

void TfrmTeaching::rg_ViewStyleClick(int index) {
  ApplyViewStyle(index);
  WriteIniInteger(SettingsPath(), kSettingsSection, kViewStyleKey, index);
}

void TfrmTeaching::btnHideClick() {
  pgTeaching->setCurrentWidget(tabTeaching);
}

void TfrmTeaching::btnStudent2Click() {
  if (btnStudent2->text() != kStudentShowCaption) {
    ReInitStudent();
    return;
  }
  if (!frmTeachingStudentNew) frmTeachingStudentNew = new TfrmTeachingStudentNew(nullptr);
  frmTeachingStudentNew->TeacherSide = this;
  // On a monitor of its own the class's screen has no use for the keyboard: a window manager that
  // gave it the keyboard as it came up (as one of a second X screen does) would keep it from the
  // teacher.
  const bool own = QGuiApplication::screens().size() >= 2;
  frmTeachingStudentNew->setAttribute(Qt::WA_ShowWithoutActivating, own);
  frmTeachingStudentNew->show();
  // Once shown it is never activated by being shown again: a Flash movie or a web page projected
  // later makes its window anew, and a window manager would hand the new window the keyboard.
  frmTeachingStudentNew->setAttribute(Qt::WA_ShowWithoutActivating, true);
  // A window system that activates every window it shows gets the teacher's back at once.
  if (own && isVisible()) activateWindow();
  btnStudent2->setText(kStudentClose);
}

void TfrmTeaching::reject() {
  // No close question: the player ends with its window.
  QDialog::reject();
}

void TfrmTeaching::keyPressEvent(QKeyEvent* e) {
  // The player is the program's main window: a stray Escape must not end the lesson, only "退出"
  // and the title bar do.
  if (e->key() == Qt::Key_Escape) return e->accept();
  ::TfrmTeaching::keyPressEvent(e);
}

void TfrmTeaching::resizeEvent(QResizeEvent* e) {
  ::TfrmTeaching::resizeEvent(e);
  if (!pnlLeft->isHidden() && !pnlRight->isHidden()) SetRightWidth();
}

void TfrmTeaching::btnLoadPacksClick() {
  QString path = QovGetOpenFileName(this, kLoadPacksCaption, QString(), kPackFilter);
  if (path.isEmpty()) return;
  // The dialog's default extension: a name typed without one means the package of that name.
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo::exists(path)) path += qovpacks::kExtension;
  QString reason;
  if (!ImportPackFile(path, &reason)) ShowImportFailure(reason);
}

}  // namespace tessaly
