/*
 * Drives the detail window of one preparation task: a content tree on the left and a stack of
 * pages on the right. The first show loads the task into the shared CurTaskInfo, fills the tree
 * from it, and only then embeds the pages. From there on each change of the current tree node goes
 * through tvChange, which copies the node into CurTaskInfo, sets the buttons and menu entries and
 * picks the page. Closing goes through done and CloseQuery, which can refuse while a lesson plan
 * is unsaved. The destructor clears the selection in CurTaskInfo and empties a work folder,
 * sparing the files registered as held.
 */
#include "UnitPreTaskInfo.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitCiteSourceLibrary.h"
#include "UnitCiteTarget.h"
#include "UnitFileUploading.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTaskInfoLesson_new.h"
#include "UnitPreTaskInfoPlus.h"
#include "UnitPreTrees.h"
#include "WebReadyWindow.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uDataModule.h"
#include "uDesktop.h"
#include "uFieldKeys.h"
#include "uLoading.h"

// Turns null by itself when the window is destroyed, which changeEvent and OpenCiteHost rely on
// when they test it.
QPointer<TfrmPreTaskInfo> frmPreTaskInfo;

namespace {

// Serves both the search and the creation in FindUploadFolder, so changing it would leave folders
// under the present name unfound.
const QString kUploadFolderName = QStringLiteral("备授课");

// Paths go in and are looked up in the form CleanPath gives; a raw path could miss its entry and
// the file would be deleted.
QSet<QString>& HeldWorkFiles() {
  static QSet<QString> held;
  return held;
}

// Makes one spelling of a path: relative parts are resolved against the current folder, and
// "a/../b.doc" becomes "b.doc" in that folder. Links are not resolved and the file need not exist.
QString CleanPath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Deletes what lies in folder except held files; true when the folder is empty afterwards.
bool EmptyFolderKeeping(const QString& folder) {
  bool empty = true;
  // Hidden and system entries are listed too, because rmdir fails on a folder that still holds
  // one.
  const QFileInfoList entries =
      QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  for (const QFileInfo& e : entries) {
    const QString path = CleanPath(e.absoluteFilePath());
    // Tested before isDir, which follows links: a link to a folder would otherwise be entered and
    // the files behind it deleted.
    if (e.isSymLink()) {
      // A link goes as a link; what it points at is never touched.
      if (!QFile::remove(e.absoluteFilePath())) empty = false;
    } else if (e.isDir()) {
      if (EmptyFolderKeeping(path))
        QDir().rmdir(path);
      else
        empty = false;
    } else if (HeldWorkFiles().contains(path)) {
      // A held file makes its folder count as not empty, and the result passes up the recursion,
      // so no folder above it is offered to rmdir.
      empty = false;
    } else if (!QFile::remove(path)) {
      empty = false;
    }
  }
  return empty;
}

// With grade true the value is compared with GradeID, otherwise with SubjectID, and only entries
// of the signed-in teacher count. An empty TeacherList gives false.
bool Teaches(qint64 gradeOrSubject, bool grade) {
  for (const rTeacherList& e : CurRuvUser.TeacherList)
    if (e.TeacherID == CurUserInfo.ID && (grade ? e.GradeID : e.SubjectID) == gradeOrSubject) return true;
  return false;
}

// The transfer window of a lesson-plan save, when one is up.
QWidget* TransferWindow() {
  // Hidden windows are found as well, so the caller has to test isHidden itself.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmFileUploading")) return w;
  return nullptr;
}

// Waits until the transfer window is freed or hidden, or says that its completion failed.
void WaitForTransferWindow() {
  QPointer<QWidget> w = TransferWindow();
  if (!w) return;
  QEventLoop loop;
  // Destruction ends the wait at once; hiding and the CompletionFailed property are noticed by the
  // timer, within about 100 ms.
  QObject::connect(w, &QObject::destroyed, &loop, &QEventLoop::quit);
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (!w || w->isHidden() || w->property("CompletionFailed").toBool()) loop.quit();
  });
  check.start(100);
  // Looks once more before blocking, so that a window already hidden or failed costs no wait.
  if (w && !w->isHidden() && !w->property("CompletionFailed").toBool()) loop.exec();
}

// Until no save of the plan may still complete and the editor's notice of a timed-out one has
// been answered, with the event loop running.
void WaitForPlanSave(qint64 planId, QPointer<TfrmPreTaskInfoLesson_new> editor) {
  // If the editor is destroyed meanwhile its pointer is null, and only PlanSaveUnderWay still
  // decides.
  const auto over = [planId, editor] {
    return !PlanSaveUnderWay(planId) && !(editor && editor->LocalSaveOffered());
  };
  if (over()) return;
  QEventLoop loop;
  QTimer check;
  // Both conditions are polled ten times a second while the loop keeps running, so replies and the
  // notice can still be handled.
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (over()) loop.quit();
  });
  check.start(100);
  loop.exec();
}

}  // namespace

// The set does not count holds: two holds of one path are ended by a single release.
void HoldWorkFile(const QString& path) {
  HeldWorkFiles().insert(CleanPath(path));
}

// The path may be spelled differently from the one held, as long as both clean to the same text.
// Releasing a path that is not held does nothing.
void ReleaseWorkFile(const QString& path) {
  HeldWorkFiles().remove(CleanPath(path));
}

// Clears the contents and keeps the folder itself. An empty name is turned away because QDir reads
// it as the current folder, and a link is turned away so that its target stays as it is.
void EmptyWorkFolder(const QString& folder) {
  if (folder.isEmpty()) return;
  const QFileInfo fi(folder);
  if (!fi.isDir() || fi.isSymLink()) return;
  EmptyFolderKeeping(CleanPath(folder));
}

// Adds rows for the flat list and returns the number of loops BuildContentTree reported. The tree
// is not cleared here, so the caller does that first.
int FillContentTree(QTreeWidget* tree, const lTask& flat) {
  TTreePlaces places;
  int loops = 0;
  BuildContentTree(flat, places, loops);
  QVector<QTreeWidgetItem*> items(places.size());
  QList<QTreeWidgetItem*> tops;
  // A place's parent is an index into places, not a task ID, and must come before its children
  // because items is filled in the same pass. Parents -1, 0, 0, 1 give one top row, two rows under
  // it and a fourth under the second.
  for (int i = 0; i < places.size(); ++i) {
    // record indexes flat, while i and parent index places; the two numberings must not be mixed.
    const rTask& r = flat[places[i].record];
    auto* item = new QTreeWidgetItem;
    item->setText(0, r.PreparingName);
    item->setData(0, kNodeIDRole, r.ID);
    item->setData(0, kNodeDataRole, QVariant::fromValue(tPacksNode(r)));
    const int image = ContentImageIndex(r.ResourceKind, r.PreparingName);
    item->setData(0, kNodeImageRole, image);
    // A negative index means no picture, though it is still stored under kNodeImageRole.
    if (image >= 0) item->setIcon(0, ContentIcon(image));
    items[i] = item;
    if (places[i].parent < 0)
      tops.append(item);
    else
      items[places[i].parent]->addChild(item);
  }
  // The finished branches enter the tree in one call, and from here the tree owns them.
  tree->addTopLevelItems(tops);
  return loops;
}

// Null gives 0, so the parent of a top row can be passed without a test.
qint64 NodeID(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNodeIDRole).toLongLong() : 0;
}

// Null gives a default node, which lets callers read its fields without a test.
tPacksNode NodeData(const QTreeWidgetItem* item) {
  return item ? item->data(0, kNodeDataRole).value<tPacksNode>() : tPacksNode();
}

QIcon ContentIcon(int index) {
  // The desktop's picture of the file's type, of a folder, a package, a link or a lesson plan.
  return FileCategoryIcon(index);
}

// Builds the frame only. OptState and CurrentTaskID are read on the first show, so they must be
// set before that; the panels of the three working pages stay empty until EmbedPages.
TfrmPreTaskInfo::TfrmPreTaskInfo(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfo"));
  setWindowTitle(QStringLiteral("备课任务详情"));
  setMinimumSize(900, 750);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // The folder page previews links, HTML files and Flash movies.
  MakeReadyForWebPages(this);
  // The window has no default button: Enter in a box of its pages does nothing (the chapter's
  // "..." only answers its own press), and on a button that has the keyboard it presses it.
  fieldkeys::KeepFieldKeys(this, nullptr);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  // Tool bar: the buttons are placed by hand, so that the download button follows its rule.
  auto* bar = new QHBoxLayout;
  pnlToolbar = new QWidget(this);
  pnlToolbar->setObjectName(QStringLiteral("pnlToolbar"));
  // The panel has no layout to derive a size from its buttons. 34 pixels hold the row that
  // PlaceDownloadButton sets at y 3 with height 28.
  pnlToolbar->setMinimumSize(600, 34);
  btnNew = new QToolButton(pnlToolbar);
  btnNew->setObjectName(QStringLiteral("btnNew"));
  btnNew->setText(QStringLiteral("新建"));
  btnNew->setPopupMode(QToolButton::MenuButtonPopup);
  btnEdit = new QPushButton(QStringLiteral("修改"), pnlToolbar);
  btnEdit->setObjectName(QStringLiteral("btnEdit"));
  btnDelete = new QPushButton(QStringLiteral("删除"), pnlToolbar);
  btnDelete->setObjectName(QStringLiteral("btnDelete"));
  btnExportPacks = new QPushButton(QStringLiteral("导出备课包"), pnlToolbar);
  btnExportPacks->setObjectName(QStringLiteral("btnExportPacks"));
  btnExportPacks->hide();
  btnAddFavorite = new QPushButton(QStringLiteral("收藏备课包"), pnlToolbar);
  btnAddFavorite->setObjectName(QStringLiteral("btnAddFavorite"));
  btnAddFavorite->hide();
  btnLoadPacks = new QPushButton(QStringLiteral("加载备课包"), pnlToolbar);
  btnLoadPacks->setObjectName(QStringLiteral("btnLoadPacks"));
  btnLoadPacks->hide();
  btn_Download = new QPushButton(QStringLiteral("下载资源文档"), pnlToolbar);
  btn_Download->setObjectName(QStringLiteral("btn_Download"));
  btn_Download->hide();
  // The text of this label also acts as state: FormShow compares it with kStateFinished to tell a
  // package from a running task.
  lblTaskState = new QLabel(kStateRunning, this);
  lblTaskState->setObjectName(QStringLiteral("lblTaskState"));
  lblTaskState->setTextFormat(Qt::PlainText);
  bar->addWidget(pnlToolbar, 1);
  bar->addWidget(lblTaskState);
  root->addLayout(bar);

  auto* split = new QSplitter(Qt::Horizontal, this);
  auto* left = new QWidget(split);
  auto* ll = new QVBoxLayout(left);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(QStringLiteral("备课内容"), left);
  ll->addWidget(caption);
  tv = new QTreeWidget(left);
  tv->setObjectName(QStringLiteral("tv"));
  tv->setHeaderHidden(true);
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv->setIconSize(QSize(24, 24));
  tv->setContextMenuPolicy(Qt::CustomContextMenu);
  tv->setUniformRowHeights(true);
  // An item view gets its mouse presses on the viewport, so a filter on the tree itself would not
  // see them.
  tv->viewport()->installEventFilter(this);
  ll->addWidget(tv, 1);
  rgStyle = new QGroupBox(QStringLiteral("显示样式"), left);
  rgStyle->setObjectName(QStringLiteral("rgStyle"));
  auto* rl = new QHBoxLayout(rgStyle);
  rgStyleItems = new QButtonGroup(this);
  const QString styles[] = {QStringLiteral("展开首层"), QStringLiteral("全部展开"),
                            QStringLiteral("全部收起")};
  for (int i = 0; i < 3; ++i) {
    auto* b = new QRadioButton(styles[i], rgStyle);
    b->setObjectName(QStringLiteral("rgStyle%1").arg(i));
    // The ids 0, 1 and 2 are the style numbers used by rgStyleClick, by the menu entries and in
    // the saved iContentViewStyle, so the order of styles must stay.
    rgStyleItems->addButton(b, i);
    rl->addWidget(b);
  }
  ll->addWidget(rgStyle);

  pg = new QStackedWidget(split);
  pg->setObjectName(QStringLiteral("pg"));
  // Adds one page to the stack; a null panel leaves the page bare. Pages are later chosen by
  // widget pointer, so their order in the stack does not matter.
  auto page = [this](const char* name, QWidget** panel, const char* panelName) {
    auto* t = new QWidget(pg);
    t->setObjectName(QLatin1String(name));
    auto* l = new QVBoxLayout(t);
    l->setContentsMargins(0, 0, 0, 0);
    if (panel) {
      *panel = new QWidget(t);
      (*panel)->setObjectName(QLatin1String(panelName));
      auto* pl = new QVBoxLayout(*panel);
      pl->setContentsMargins(0, 0, 0, 0);
      l->addWidget(*panel);
    }
    pg->addWidget(t);
    return t;
  };
  tabBase = page("tabBase", &pnlBase, "pnlBase");
  tabLesson = page("tabLesson", &pnlLesson, "pnlLesson");
  tabPlus = page("tabPlus", &pnlInfoPlus, "pnlInfoPlus");
  // Pages nothing selects yet ("表单教案", "查看资源", "学案").
  page("tabFormLesson", nullptr, nullptr);
  page("tabViewSource", nullptr, nullptr);
  page("tabStudy", nullptr, nullptr);
  split->addWidget(left);
  split->addWidget(pg);
  split->setStretchFactor(1, 1);
  split->setSizes({280, 900});
  root->addWidget(split, 1);

  pmNew = new QMenu(this);
  pmNew->setObjectName(QStringLiteral("pmNew"));
  auto act = [this](QMenu* m, const char* name, const QString& text) {
    QAction* a = m->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  actSubTask = act(pmNew, "actSubTask", QStringLiteral("子任务"));
  actSubTask->setVisible(false);
  actLesson = act(pmNew, "actLesson", QStringLiteral("教案"));
  actLesson->setVisible(false);
  actStudy = act(pmNew, "actStudy", QStringLiteral("学案"));
  actStudy->setVisible(false);
  actFolder = act(pmNew, "actFolder", QStringLiteral("文件夹"));
  auto* resources = new QMenu(QStringLiteral("资源"), pmNew);
  actResource = pmNew->addMenu(resources);
  actResource->setObjectName(QStringLiteral("actResource"));
  actLocalUpload = act(resources, "actLocalUpload", QStringLiteral("本地上传..."));
  // Stays off until FormShow has an upload folder to put files in.
  actLocalUpload->setEnabled(false);
  actCite = act(resources, "actCite", QStringLiteral("资源库引用"));
  actLink = act(resources, "actLink", QStringLiteral("互联网引用"));
  actSeparator = pmNew->addSeparator();
  actExpand = act(pmNew, "actExpand", QStringLiteral("展开"));
  actCollapse = act(pmNew, "actCollapse", QStringLiteral("收起"));
  actStyle0 = act(pmNew, "actStyle0", QStringLiteral("展开首层"));
  actStyle1 = act(pmNew, "actStyle1", QStringLiteral("全部展开"));
  actStyle2 = act(pmNew, "actStyle2", QStringLiteral("全部收起"));
  btnNew->setMenu(pmNew);

  // One menu serves the button and the tree. The flag is raised just before the tree's popup and
  // dropped here, so the next opening from the button gets the short form again.
  connect(pmNew, &QMenu::aboutToShow, this, [this] {
    pmNewPopup(popupFromTree_);
    popupFromTree_ = false;
  });
  connect(btnNew, &QToolButton::clicked, btnNew, &QToolButton::showMenu);
  connect(tv, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    popupFromTree_ = true;
    pmNew->popup(tv->viewport()->mapToGlobal(pos));
  });
  // tvChange reads the current item itself, so the signal's arguments are dropped.
  connect(tv, &QTreeWidget::currentItemChanged, this, [this] { tvChange(); });
  connect(tv, &QTreeWidget::itemDoubleClicked, this, [this] { tvDblClick(); });
  connect(tv, &QTreeWidget::itemExpanded, this, &TfrmPreTaskInfo::ItemExpandedByHand);
  connect(tv, &QTreeWidget::itemCollapsed, this, &TfrmPreTaskInfo::ItemExpandedByHand);
  connect(rgStyleItems, &QButtonGroup::idClicked, this, &TfrmPreTaskInfo::rgStyleClick);
  connect(actExpand, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* i = tv->currentItem()) i->setExpanded(true);
  });
  connect(actCollapse, &QAction::triggered, this, [this] {
    if (QTreeWidgetItem* i = tv->currentItem()) i->setExpanded(false);
  });
  const QList<QAction*> styleActs = {actStyle0, actStyle1, actStyle2};
  for (int i = 0; i < 3; ++i)
    connect(styleActs[i], &QAction::triggered, this, [this, i] {
      if (tv->topLevelItemCount() == 0) return;
      ShowStyle = true;
      Select(tv->topLevelItem(0));
      SetDisplayStyle(i);
    });

  ConnectContentOperations();
  // "资源库引用" reaches the cite host of the resource side through its entry point.
  ShowCiteSourceLibrary = OpenCiteHost;

  // CurTaskInfo is shared, so values left from earlier use are cleared before anything here reads
  // them.
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  // The window opens maximized; this is the size it takes when restored.
  resize(1200, 800);
  setWindowState(windowState() | Qt::WindowMaximized);
}

// The pages are deleted explicitly so that they are gone before the work folder is emptied; left
// to the panels that own them, they would go only after this body. Deleting through an empty
// pointer does nothing.
TfrmPreTaskInfo::~TfrmPreTaskInfo() {
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  CurTaskInfo.SelectTemplateID = 0;
  CurTaskInfo.SelectSOURCEID = 0;
  delete frmPreTaskInfoBase_New.data();
  frmPreTaskInfoBase_New.clear();
  delete frmPreTaskInfoLesson_new.data();
  frmPreTaskInfoLesson_new.clear();
  delete frmPreTaskInfoPlus.data();
  frmPreTaskInfoPlus.clear();
  // Brings back the window that FormShow hid, if there was one.
  if (hiddenNewTask_) hiddenNewTask_->show();
  QString temp;
  GetTempDir(temp);
  // The name is appended without a separator, so GetTempDir must give a path ending in one.
  // Without the test for empty, "Qov/" would mean a folder below the current one.
  if (!temp.isEmpty()) EmptyWorkFolder(temp + QStringLiteral("Qov/"));
}

// A show event comes again whenever the window is hidden and shown, but loading must run once. The
// flag is set before FormShow because that can run the event loop and let another show event in.
void TfrmPreTaskInfo::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

// The placing comes last because positions depend on which buttons are hidden.
void TfrmPreTaskInfo::ApplyOptState() {
  const bool normal = OptState == sNormal;
  btnNew->setVisible(normal);
  btnEdit->setVisible(normal);
  btnDelete->setVisible(normal);
  actFolder->setVisible(normal);
  actResource->setVisible(normal);
  actSeparator->setVisible(normal);
  PlaceDownloadButton();
}

// Runs once per window, in a fixed order: content, pages, upload folder. FormShown is set at the
// very end because done holds back a close until then.
void TfrmPreTaskInfo::FormShow() {
  ApplyOptState();
  const bool package = lblTaskState->text() == kStateFinished;
  setWindowTitle(package ? QStringLiteral("备课包详情") : QStringLiteral("备课任务详情"));
  LoadingText = package ? QStringLiteral("正在加载备课包信息，请稍候...")
                        : QStringLiteral("正在加载备课任务信息，请稍候...");
  ShowLoading(LoadingText);
  // The loading box goes whatever the steps below give.
  struct Closer {
    ~Closer() { CloseLoading(); }
  } closer;
  if (OptState == sNormal)
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == QLatin1String("frmPreTaskNew1") && w->isVisible()) {
        // Remembered so that the destructor can show it again.
        hiddenNewTask_ = w;
        w->hide();
      }
  // On a first opening the pages do not exist yet, while filling the tree already triggers
  // tvChange; that is why tvChange tests the page pointers. A failure has shown its message, and
  // the window still opens.
  GetTaskContent(CurrentTaskID, CurUserInfo.ID);
  EmbedPages();
  ShowPage(tabBase);
  // Must precede FindUploadFolder, which creates a missing folder under DirRoot.DirID.
  ResApi.QueryDirectoryInfo(DirRoot, SPACETYPE);
  const qint64 dir = FindUploadFolder();
  const bool usable = dir > 0;
  // The page has its own upload action, so both are switched together. Without a folder both are
  // off and CurrentDir is left as it was.
  actLocalUpload->setEnabled(usable);
  if (frmPreTaskInfoPlus) frmPreTaskInfoPlus->actLocalUpload->setEnabled(usable);
  if (usable) {
    CurrentDir = dir;
    if (frmPreTaskInfoPlus) frmPreTaskInfoPlus->CurrentDir = dir;
    if (frmPreTaskInfoLesson_new) frmPreTaskInfoLesson_new->CurrentDir = dir;
  }
  FormShown = true;
}

// quiet_ does not block signals: tvChange still runs for the new item. It only keeps
// ItemExpandedByHand from moving the selection, and the old value is restored so that nested calls
// stay quiet.
void TfrmPreTaskInfo::Select(QTreeWidgetItem* item) {
  const bool was = quiet_;
  quiet_ = true;
  tv->setCurrentItem(item);
  quiet_ = was;
}

// The page pointers are global, so a page that already exists is taken over instead of created a
// second time.
void TfrmPreTaskInfo::EmbedPages() {
  auto embed = [this](QWidget* page, QWidget* panel) {
    page->setParent(panel);
    // Makes a page that may have been a window an ordinary child. Changing parent or flags hides a
    // widget, hence the show at the end.
    page->setWindowFlags(Qt::Widget);
    panel->layout()->addWidget(page);
    page->show();
  };
  if (!frmPreTaskInfoBase_New) frmPreTaskInfoBase_New = new TfrmPreTaskInfoBase_New(pnlBase);
  frmPreTaskInfoBase_New->OptState = OptState;
  embed(frmPreTaskInfoBase_New, pnlBase);
  if (!frmPreTaskInfoLesson_new) frmPreTaskInfoLesson_new = new TfrmPreTaskInfoLesson_new(pnlLesson);
  frmPreTaskInfoLesson_new->OptState = OptState;
  embed(frmPreTaskInfoLesson_new, pnlLesson);
  if (!frmPreTaskInfoPlus) frmPreTaskInfoPlus = new TfrmPreTaskInfoPlus(pnlInfoPlus);
  frmPreTaskInfoPlus->OptState = OptState;
  embed(frmPreTaskInfoPlus, pnlInfoPlus);
}

// Returns the folder's ID, creating the folder when the database gives none, or -1 after telling
// the user that creation failed.
qint64 TfrmPreTaskInfo::FindUploadFolder() {
  qint64 id = -1;
  if (DataModuleMain && DataModuleMain->Connected()) {
    try {
      TQuery q;
      // b must be a folder with parent -1, so only folders directly below a root match. With root
      // 5 and the named folder 8 under it the answer is 8; a folder of the same name inside 8 does
      // not match, as the parent of 8 is 5.
      DataModuleMain->QuerySQL(
          q,
          QStringLiteral("select a.dir_id from Userspace a join Userspace b on b.user_name = a.user_name"
                         " and b.dir_id = a.parent_dir_id and b.parent_dir_id = -1"
                         " where a.dir_name = :dirname and a.user_name = :username"),
          {{"dirname", kUploadFolderName}, {"username", CurUserInfo.Name}});
      if (!q.Eof()) id = q.Fields(0).AsLargeInt();
    } catch (...) {
      // A failed query counts as not found, and creation is tried next.
      id = -1;
    }
  }
  if (id > 0) return id;
  QString error;
  qint64 created = -1;
  if (!ResApi.CreateDirectory(kUploadFolderName, DirRoot.DirID, created, error) || created <= 0) {
    MsgError(QStringLiteral("创建资源文件夹失败！\r") + error);
    return -1;
  }
  return created;
}

// The reply is read into a local record first, so a failed call leaves the lists and the tree as
// they were, with TaskID and SelectPreparingID at 0. An ID of 0 or less fails without a message.
bool TfrmPreTaskInfo::GetTaskContent(qint64 taskID, qint64 UserID) {
  Q_UNUSED(UserID);  // the content is always read for the signed-in user
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  if (taskID <= 0) return false;
  rTaskInfo loaded;
  QString error;
  if (!RuvApi.GetTaskContent(taskID, CurUserInfo.ID, loaded, error)) {
    MsgError(QStringLiteral("获取任务内容失败！") + kRuvErrorSeparator + error);
    return false;
  }
  // Copied field by field, so the selection fields of CurTaskInfo are not overwritten by those of
  // the reply.
  CurTaskInfo.TaskList = loaded.TaskList;
  CurTaskInfo.ResourceList = loaded.ResourceList;
  CurTaskInfo.PreparingList = loaded.PreparingList;
  CurTaskInfo.ReferencesList = loaded.ReferencesList;
  CurTaskInfo.JsonStr = loaded.JsonStr;
  tv->clear();
  // Needs the new TaskList, whose first record supplies the grade and subject.
  UpdateDownloadButton();

  TreeLoops = FillContentTree(tv, ContentFlatList(CurTaskInfo));
  for (int i = 0; i < TreeLoops; ++i) MsgWarning(kTreeLoopWarning);

  CurTaskInfo.TaskID = taskID;
  tv->collapseAll();
  tv->setFocus();
  if (tv->topLevelItemCount() > 0) {
    if (IniOptions) {
      // A saved value outside 0 to 2 falls back to 0. With 7 saved, SetDisplayStyle(0) runs, and
      // as 0 differs from 7 rgStyleClick also writes the 0 back.
      const int saved = IniOptions->iContentViewStyle;
      SetDisplayStyle(saved >= 0 && saved < 3 ? saved : 0);
    } else {
      tv->topLevelItem(0)->setExpanded(true);
    }
    Select(tv->topLevelItem(0));
    CurTaskInfo.SelectPreparingID = taskID;
  }
  return true;
}

void TfrmPreTaskInfo::UpdateDownloadButton() {
  const bool byGrade = SystemParamEnabled(QStringLiteral("Download_Grade"));
  const bool bySubject = SystemParamEnabled(QStringLiteral("Download_Subject"));
  const rTask root = CurTaskInfo.TaskList.isEmpty() ? rTask() : CurTaskInfo.TaskList.first();
  const bool grade = Teaches(root.Grade, true), subject = Teaches(root.Subject, false);
  // With both parameters on, grade and subject must both match; with one on, only that one counts;
  // with none on, the button shows for everyone. If only Download_Grade is on, a matching grade is
  // enough whatever the subject.
  const bool visible = byGrade && bySubject ? grade && subject : byGrade ? grade : bySubject ? subject : true;
  btn_Download->setVisible(visible);
  PlaceDownloadButton();
}

// Sets the row by hand and must run again whenever a button is shown or hidden. It asks isHidden
// rather than isVisible because the latter is false for all children until the window itself is on
// screen.
void TfrmPreTaskInfo::PlaceDownloadButton() {
  const int y = 3, h = 28, gap = 6;
  int x = 6;
  for (QWidget* b : {static_cast<QWidget*>(btnNew), static_cast<QWidget*>(btnEdit),
                     static_cast<QWidget*>(btnDelete), static_cast<QWidget*>(btnExportPacks),
                     static_cast<QWidget*>(btnAddFavorite), static_cast<QWidget*>(btnLoadPacks)}) {
    const int w = std::max(80, b->sizeHint().width());
    // Hidden buttons get a geometry too but do not advance x, so the next one takes the same
    // place.
    b->setGeometry(x, y, w, h);
    if (!b->isHidden()) x += w + gap;
  }
  int dx = x;
  // QRect::right is left plus width minus 1, hence the added 1. With three visible buttons 80
  // wide, they stand at 6, 92 and 178; the last ends at 257, and the download button goes to 257 +
  // 1 + 15 = 273.
  if (!btnDelete->isHidden())
    dx = btnDelete->geometry().right() + 1 + 15;
  else if (!btnAddFavorite->isHidden())
    dx = btnAddFavorite->geometry().right() + 1 + 9;
  else if (!btnExportPacks->isHidden())
    dx = btnExportPacks->geometry().right() + 1 + 9;
  else if (btnNew->isHidden() && btnEdit->isHidden())
    dx = btnExportPacks->geometry().left();
  btn_Download->setGeometry(dx, y, std::max(100, btn_Download->sizeHint().width()), h);
}

// setChecked does not emit idClicked, so the style is applied by a direct call.
void TfrmPreTaskInfo::SetDisplayStyle(int item) {
  if (QAbstractButton* b = rgStyleItems->button(item)) b->setChecked(true);
  rgStyleClick(item);
}

int TfrmPreTaskInfo::DisplayStyle() const {
  return rgStyleItems->checkedId();
}

// Style 0 opens the first top row only, 1 opens everything and any other value closes everything.
// An empty tree returns early, so nothing is saved then.
void TfrmPreTaskInfo::rgStyleClick(int item) {
  if (tv->topLevelItemCount() == 0) return;
  // Marks expansions as caused by the style, so ItemExpandedByHand leaves the selection on the
  // first row. A mouse press in the tree clears the mark.
  ShowStyle = true;
  Select(tv->topLevelItem(0));
  if (item == 0) {
    tv->collapseAll();
    tv->topLevelItem(0)->setExpanded(true);
  } else if (item == 1) {
    tv->expandAll();
  } else {
    tv->collapseAll();
  }
  // Stored only when the style differs, so loading a task with its saved style writes nothing.
  if (IniOptions && item != IniOptions->iContentViewStyle) {
    IniOptions->iContentViewStyle = item;
    UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
  }
}

// Selects a row the user opened or closed; changes made by a style or during Select are passed
// over.
void TfrmPreTaskInfo::ItemExpandedByHand(QTreeWidgetItem* item) {
  if (!ShowStyle && !quiet_ && item) Select(item);
}

// Runs before the tree handles the press, so ShowStyle is already false when the press expands a
// row. It reacts to every mouse button: a right click makes its row current before the context
// menu reads it.
bool TfrmPreTaskInfo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tv->viewport() && event->type() == QEvent::MouseButtonPress) {
    ShowStyle = false;
    auto* me = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = tv->itemAt(me->position().toPoint());
    // A press on empty space clears the selection but keeps the current item. Code that needs a
    // really chosen row must therefore also ask isSelected, as pmNewPopup does.
    if (item)
      tv->setCurrentItem(item);
    else
      tv->clearSelection();
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmPreTaskInfo::ShowPage(QWidget* page) {
  pg->setCurrentWidget(page);
  pg->update();
}

// The central reaction to a new current node. It runs during loading as well, before the pages
// exist, and returns at once when the tree has no current item, as after a clear.
void TfrmPreTaskInfo::tvChange() {
  QTreeWidgetItem* item = tv->currentItem();
  if (!item) return;
  const QTreeWidgetItem* root = tv->topLevelItem(0);
  const tPacksNode node = NodeData(item);
  const int kind = node.ResourceKind;
  CurTaskInfo.TaskID = NodeID(root);
  CurTaskInfo.TaskName = root ? root->text(0) : QString();
  CurTaskInfo.SelectPreparingID = NodeID(item);
  CurTaskInfo.ChildCount = item->childCount();
  CurTaskInfo.SelectSOURCEID = node.SOURCEID;
  CurTaskInfo.SelectTemplateID = node.TemplateID;
  CurTaskInfo.SelectResourceKind = kind;
  const QTreeWidgetItem* parent = item->parent();
  // For kinds 1 and 2 the earlier ParentNodeID stays in place.
  if (kind != 1 && kind != 2) CurTaskInfo.ParentNodeID = NodeID(parent);

  btnEdit->setEnabled(kind == 2 || kind == 50);
  btnDelete->setEnabled(kind != 1 && kind != 10);
  actFolder->setEnabled(kind == 1 || kind == 2);
  actResource->setEnabled(kind == 1 || kind == 2);

  if (frmPreTaskInfoPlus) {
    TfrmPreTaskInfoPlus* plus = frmPreTaskInfoPlus;
    // A top row has no parent and leaves the button's state as it was.
    if (parent) plus->btnUpLevel->setEnabled(NodeData(parent).ResourceKind == 2);
    plus->btnAdd->setEnabled(false);
    if (kind == 1 || kind == 2) {
      plus->btnAdd->setEnabled(true);
      plus->btnPreview->setEnabled(true);
    } else if (kind == 40) {
      // Preview is offered for extension indexes 0 to 25 and 34 to 47. An index of 30 or a
      // negative one switches it off.
      const int ext = GetKnownExtIndex(item->text(0));
      plus->btnPreview->setEnabled((ext >= 0 && ext <= 25) || (ext >= 34 && ext <= 47));
    } else {
      plus->btnPreview->setEnabled(kind == 50);
    }
  }

  // Kind 50 has no branch here; the folder and resource entries were already switched off for it
  // above.
  if (kind == 1) {
    actSubTask->setEnabled(node.PackType == 1 || node.PackType == 2);
    for (QAction* a : {actLesson, actStudy, actFolder, actResource}) a->setEnabled(true);
  } else if (kind == 2) {
    actSubTask->setEnabled(false);
    for (QAction* a : {actLesson, actStudy, actFolder, actResource}) a->setEnabled(true);
  } else if (kind == 10 || kind == 40) {
    for (QAction* a : {actSubTask, actLesson, actStudy, actFolder, actResource}) a->setEnabled(false);
  }

  const qint64 selected = CurTaskInfo.SelectPreparingID;
  // Kind 2 passes its own ID and 0, while kinds 40 and 50 pass the parent's ID and then their own:
  // node 12 under node 7 gives LoadPlus(7, 12). Other kinds keep the page that is showing.
  switch (kind) {
    case 1:
      ShowPage(tabBase);
      break;
    case 2:
      ShowPage(tabPlus);
      if (selected > 0 && frmPreTaskInfoPlus) {
        frmPreTaskInfoPlus->LoadPlus(selected, 0);
        frmPreTaskInfoPlus->GetTalkInfo();
      }
      break;
    case 10:
      ShowPage(tabLesson);
      break;
    case 40:
    case 50:
      ShowPage(tabPlus);
      if (parent && selected > 0 && frmPreTaskInfoPlus) {
        frmPreTaskInfoPlus->LoadPlus(NodeID(parent), selected);
        frmPreTaskInfoPlus->GetTalkInfo();
      }
      break;
    default:
      break;
  }
  update();
}

// Kind 40 is previewed by its SOURCEID and kind 50 by its RefURL; for other kinds only the edit
// button is refreshed.
void TfrmPreTaskInfo::tvDblClick() {
  QTreeWidgetItem* item = tv->currentItem();
  if (!item || !frmPreTaskInfoPlus) return;
  const tPacksNode node = NodeData(item);
  btnEdit->setEnabled(node.ResourceKind == 2 || node.ResourceKind == 50);
  if (node.ResourceKind == 40) frmPreTaskInfoPlus->PreViewSource(node.SOURCEID, item->text(0));
  if (node.ResourceKind == 50) frmPreTaskInfoPlus->PreViewRefURL(NodeID(item), item->text(0), node.RefURL);
}

// From the button the menu offers creation only, with short captions. From the tree it adds the
// expand and style entries, so both branches must set every caption and visibility the other one
// changes.
void TfrmPreTaskInfo::pmNewPopup(bool fromTree) {
  const QList<QAction*> view = {actExpand, actCollapse, actStyle0, actStyle1, actStyle2};
  if (!fromTree) {
    actSeparator->setVisible(false);
    for (QAction* a : view) a->setVisible(false);
    actFolder->setText(QStringLiteral("文件夹"));
    actResource->setText(QStringLiteral("资源"));
    return;
  }
  // Without a creation entry above it the separator would stand alone at the top.
  actSeparator->setVisible(actFolder->isVisible() || actResource->isVisible());
  for (QAction* a : view) a->setVisible(true);
  actFolder->setText(QStringLiteral("新建文件夹"));
  actResource->setText(QStringLiteral("新建资源"));
  const bool any = tv->topLevelItemCount() > 0;
  QTreeWidgetItem* item = tv->currentItem();
  const int kind = item ? NodeData(item).ResourceKind : 0;
  // Also guards the two lines below: item is dereferenced only when this is true.
  const bool folderLike = any && item && item->isSelected() && (kind == 1 || kind == 2);
  actExpand->setEnabled(folderLike && !item->isExpanded());
  actCollapse->setEnabled(folderLike && item->isExpanded());
  for (QAction* a : {actStyle0, actStyle1, actStyle2}) a->setEnabled(any);
}

// Walks the tree from the top and returns the first match, or null.
QTreeWidgetItem* TfrmPreTaskInfo::FindNode(qint64 id) const {
  for (QTreeWidgetItemIterator it(tv); *it; ++it)
    if (NodeID(*it) == id) return *it;
  return nullptr;
}

// An unknown ID leaves the selection unchanged.
void TfrmPreTaskInfo::SelectByID(qint64 id) {
  if (QTreeWidgetItem* item = FindNode(id)) Select(item);
}

// Marks the first record with this ID and reports whether there was one. The tree row is not
// touched.
bool TfrmPreTaskInfo::DisabledTaskItem(lTask& list, qint64 ID) {
  for (rTask& r : list)
    if (r.ID == ID) {
      r.Enabled = 0;
      return true;
    }
  return false;
}

// Looks at direct children only and compares case-sensitively. A folder and a file may share a
// name because the kind must match too; a null parent has no duplicates.
bool TfrmPreTaskInfo::NameExistsInSubLevel(QTreeWidgetItem* parentNode, const QString& sName, int Kind) {
  if (!parentNode) return false;
  for (int i = 0; i < parentNode->childCount(); ++i) {
    const QTreeWidgetItem* c = parentNode->child(i);
    if (c->text(0) == sName && NodeData(c).ResourceKind == Kind) return true;
  }
  return false;
}

// True lets the close go on. Previews are closed first and can refuse; the question about the plan
// comes only in the normal state and with unsaved edits.
bool TfrmPreTaskInfo::CloseQuery() {
  if (frmPreTaskInfoPlus && !frmPreTaskInfoPlus->ClosePreviewTabs()) return false;
  if (OptState == sNormal && frmPreTaskInfoLesson_new && frmPreTaskInfoLesson_new->DocumentModified()) {
    for (QTreeWidgetItemIterator it(tv); *it; ++it)
      if ((*it)->text(0) == QStringLiteral("教案")) {
        Select(*it);
        break;
      }
    // The question and the waits below run the event loop, during which the editor may be
    // destroyed, so the pointer is tested again after each of them.
    QPointer<TfrmPreTaskInfoLesson_new> editor = frmPreTaskInfoLesson_new;
    // A save under way that completes while the question is up leaves nothing to ask about: the
    // question ends and the close goes on.
    bool ended = false;
    // The modal window already up before the question, so that the handler rejects the question
    // and not that window.
    QPointer<QWidget> base = QApplication::activeModalWidget();
    const QMetaObject::Connection saved =
        connect(editor, &TfrmPreTaskInfoLesson_new::PlanSaved, this, [&ended, base, editor] {
          // A save that completed while newer edits remain does not end the question.
          if (!editor || editor->DocumentModified()) return;
          ended = true;
          if (auto* question = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            if (question != base) question->reject();
        });
    const auto answer = MsgYesNoCancelAnswer(QStringLiteral("是否保存对教案的修改？"));
    // The handler refers to the local variable ended, so the connection must not outlive this
    // call.
    disconnect(saved);
    if (!editor) return true;
    // Must come before the test for cancel: the question rejected by the handler gives an answer
    // that is neither Yes nor No and would otherwise stop the close.
    if (ended) return true;
    if (answer != QMessageBox::Yes && answer != QMessageBox::No) return false;
    if (answer == QMessageBox::Yes) {
      // Saved while the answer was on its way: nothing is left to save.
      if (!editor->DocumentModified()) return true;
      // A save of this plan still under way ends first (it completes, or the watchdog tells of
      // its timeout and ends it); what it did not carry is then saved by a save of its own.
      const int told = editor->TimeoutsTold();
      WaitForPlanSave(editor->Node.ID, editor);
      // That save was told timed out: the teacher has heard that it failed and has chosen the
      // local save or not. Another save started by itself would meet the same silent server and
      // tell the same failure again; the close he confirmed goes on.
      if (editor && editor->TimeoutsTold() != told) return true;
      if (editor && editor->DocumentModified()) {
        // The save routine itself, not a click: a button disabled by a save under way takes no
        // click, and the answer would be silence.
        editor->SaveToServer();
        // The check of DocumentModified below needs the outcome of the transfer, so its window has
        // to finish first.
        WaitForTransferWindow();
      }
      // A save that failed, timed out or was refused leaves the edit in the window: closing now
      // would lose it (the local save may have been cancelled too).
      if (editor && editor->DocumentModified()) return false;
    }
  }
  return true;
}

void TfrmPreTaskInfo::done(int r) {
  // Closed while still opening (from a nested wait of a web call): the modal loop has not begun,
  // so the close waits for it.
  if (isVisible() && !FormShown) {
    // Tries again from the event loop with the same result code, over and over until FormShow has
    // ended.
    QTimer::singleShot(0, this, [this, r] { done(r); });
    return;
  }
  if (!CloseQuery()) return;
  QDialog::done(r);
}

// The base handler calls reject, which leads to done and its checks. If the window is still
// visible after that, the base ignores the event and the window stays open.
void TfrmPreTaskInfo::closeEvent(QCloseEvent* event) {
  QDialog::closeEvent(event);
}

void TfrmPreTaskInfo::keyPressEvent(QKeyEvent* event) {
  // The window hosts previews and an edited lesson plan: it closes only through its close routine
  // and its checks, never by one stray key.
  if (event->key() == Qt::Key_Escape) return event->accept();
  QDialog::keyPressEvent(event);
}

void TfrmPreTaskInfo::changeEvent(QEvent* event) {
  QDialog::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && frmPreTaskInfo)
    frmPreTaskInfo->raise();
}

// ---- citing from the personal space and the library ----

namespace {

// The detail window as the browsers of the cite host see it. A cite goes under the selected node,
// or, with none selected, under the node the task's selection names, the one AddLibrarySource
// attaches to.
class TPreTaskCiteTarget : public ICiteTarget {
 public:
  // The guarded pointer turns null if the window goes while the cite host is open; both calls then
  // answer false.
  explicit TPreTaskCiteTarget(TfrmPreTaskInfo* w) : window_(w) {}
  bool NameExistsInSubLevel(const QString& sName, int Kind) override {
    return window_ && window_->NameExistsInSubLevel(Parent(), sName, Kind);
  }
  bool AddLibrarySource(qint64 PlusID, const QString& FileName) override {
    return window_ && window_->AddLibrarySource(PlusID, FileName);
  }

 private:
  // The current item counts only while selected, since a press on empty space leaves it current
  // but unselected. The caller tests window_ first, as it is used here without a check.
  QTreeWidgetItem* Parent() const {
    QTreeWidgetItem* item = window_->tv->currentItem();
    if (item && item->isSelected()) return item;
    return window_->FindNode(CurTaskInfo.SelectPreparingID);
  }
  QPointer<TfrmPreTaskInfo> window_;
};

}  // namespace

// The target lives on the stack, so ShowCiteHost must be finished with it by the time it returns.
void OpenCiteHost(QWidget* parent) {
  if (!frmPreTaskInfo) return;
  TPreTaskCiteTarget target(frmPreTaskInfo);
  ShowCiteHost(parent, &target);
}
