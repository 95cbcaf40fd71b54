#include "UnitTeaching.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <vector>

#include "CommonIntfUi.h"
#include "TSlideShow.h"
#include "UApiIntf_Ruv.h"
#include "UnitFileReader.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitReaderMain.h"
#include "UnitTeachingLesson.h"
#include "WebReadyWindow.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uModalWindows.h"
#include "uOfficeReader.h"
#include "uShowText.h"
#include "uWeb.h"
#include "unitSharePrepare.h"

QPointer<TfrmTeaching> frmTeaching;

namespace {

const QString kWaitFlash = QStringLiteral("请等待其它动画文件打开后再预览选中的文件！");
const QString kWaitMedia = QStringLiteral("请等待其它音视频文件打开后再预览选中的文件！");
const QString kStillOpening = QStringLiteral("资源文件正在打开不允许关闭！");
const QString kStudentHide = QStringLiteral("隐藏学生界面");
constexpr int kCaptionWidth = 200;
// Without a window manager that names the active window, the keyboard gone from the program is
// taken as given to nobody once this has passed.
constexpr int kSettleMs = 300;

enum TListColumn { kColName, kColID, kColKind, kColSource, kColUrl, kColParent };

bool IsFlashOrMedia(int ext) {
  return ext == 13 || IsMedia(ext);
}

QTreeWidgetItem* NewNode(const rTask& t) {
  auto* node = new QTreeWidgetItem;
  node->setText(0, t.PreparingName);
  node->setData(0, kNodeIDRole, t.ID);
  node->setData(0, kNodeDataRole, QVariant::fromValue(tPacksNode(t)));
  const int image = PackageNodeImage(t.ResourceKind, t.PreparingName);
  node->setData(0, kNodeImageRole, image);
  if (image >= 0) node->setIcon(0, ContentIcon(image));
  return node;
}

}  // namespace

bool Previewable(int ext) {
  return (ext >= 0 && ext <= 25) || (ext >= 34 && ext <= 47);
}

bool IsMedia(int ext) {
  return ext == 14 || (ext >= 34 && ext <= 46);
}

int PackageNodeImage(int kind, const QString& name) {
  switch (kind) {
    case 1:
      return 14;
    case 10:
      return 17;
    case 2:
      return 0;
    case 50:
      return 15;
    case 40:
      return GetFileCategory(name);
    case 30:
      return 18;
    default:
      return -1;
  }
}

void BuildPackageTree(QTreeWidget* tree, const lTask& flat, const std::function<void()>& warn) {
  // One pass over a parent index with a stack of its own: a hostile list (a chain of thousands of
  // levels, IDs repeated everywhere) costs each item one visit and never deepens the call stack.
  // The first item that is its own parent ends every level's walk where it stands.
  qsizetype stop = flat.size();
  for (qsizetype i = 0; i < flat.size(); ++i)
    if (flat[i].ParentID == flat[i].ID) {
      stop = i;
      break;
    }
  QHash<qint64, QList<qsizetype>> children;
  for (qsizetype i = 0; i < stop; ++i)
    if (flat[i].ParentID > 0) children[flat[i].ParentID] << i;
  static const QList<qsizetype> none;
  struct TLevel {
    QTreeWidgetItem* node;
    qint64 id;
    const QList<qsizetype>* items;
    qsizetype next;
  };
  const auto level = [&](QTreeWidgetItem* node, qint64 id) {
    const auto it = children.constFind(id);
    return TLevel{node, id, it == children.constEnd() ? &none : &it.value(), 0};
  };
  // The tree view lays out and frees its items by calls as deep as the tree: a chain of thousands
  // of folders would end the program there, so what lies deeper than any package needs is left out.
  bool tooDeep = false;
  QSet<qint64> added, path;
  std::vector<TLevel> stack;
  for (const rTask& t : flat) {
    if (t.ParentID != 0 || added.contains(t.ID)) continue;
    added << t.ID;
    QTreeWidgetItem* root = NewNode(t);
    tree->addTopLevelItem(root);
    stack.push_back(level(root, t.ID));
    path << t.ID;
    while (!stack.empty()) {
      TLevel& top = stack.back();
      if (top.next >= top.items->size()) {
        if (stop < flat.size() && warn) warn();
        path.remove(top.id);
        stack.pop_back();
        continue;
      }
      const rTask& c = flat[(*top.items)[top.next++]];
      if (path.contains(c.ID)) {
        if (warn) warn();
        continue;
      }
      if (added.contains(c.ID)) continue;
      if (qsizetype(stack.size()) >= kMaxPackageTreeDepth) {
        if (!tooDeep && warn) warn();
        tooDeep = true;
        continue;
      }
      added << c.ID;
      QTreeWidgetItem* node = NewNode(c);
      top.node->addChild(node);
      stack.push_back(level(node, c.ID));
      path << c.ID;
    }
  }
}

TfrmTeaching::TfrmTeaching(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmTeaching"));
  setWindowTitle(kTeachingCaption);
  setWindowFlag(Qt::WindowMaximizeButtonHint, true);
  // After "退出" the opener has the keyboard on every screen set-up.
  HandKeyboardBackWhenGone(this);
  resize(1280, 800);
  // On two monitors of one X screen the window opens on the teacher's: a window manager puts a new
  // window on the monitor of the active one, which once the class's screen has been in front is the
  // class's. (Of two X screens a window opens on the first.)
  const QList<QScreen*> monitors = QGuiApplication::screens();
  if (monitors.size() >= 2 && monitors.at(0)->virtualSiblings().contains(monitors.at(1)))
    move(monitors.at(0)->availableGeometry().topLeft());
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);
  auto* body = new QHBoxLayout;
  root->addLayout(body, 1);

  // The content tree and its view styles.
  grpContent = new QGroupBox(QStringLiteral("备课内容"), this);
  grpContent->setObjectName(QStringLiteral("grpContent"));
  grpContent->setFixedWidth(280);
  auto* left = new QVBoxLayout(grpContent);
  tv = new QTreeWidget(grpContent);
  tv->setObjectName(QStringLiteral("tv"));
  tv->setHeaderHidden(true);
  tv->setIconSize(QSize(24, 24));
  tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv->setContextMenuPolicy(Qt::CustomContextMenu);
  tv->viewport()->installEventFilter(this);
  left->addWidget(tv, 1);
  pmTree = new QMenu(this);
  pmTree->setObjectName(QStringLiteral("pmTree"));
  const auto menuItem = [this](const char* name, const QString& text) {
    QAction* a = pmTree->addAction(text);
    a->setObjectName(QLatin1String(name));
    return a;
  };
  mi_Expanded = menuItem("mi_Expanded", QStringLiteral("展开"));
  mi_Collapse = menuItem("mi_Collapse", QStringLiteral("收起"));
  pmTree->addSeparator();
  mi_FirstExpand = menuItem("mi_FirstExpand", QStringLiteral("展开首层"));
  mi_FullExpand = menuItem("mi_FullExpand", QStringLiteral("全部展开"));
  mi_FullCollapse = menuItem("mi_FullCollapse", QStringLiteral("全部收起"));
  rg_ViewStyle = new QGroupBox(QStringLiteral("显示样式"), grpContent);
  rg_ViewStyle->setObjectName(QStringLiteral("rg_ViewStyle"));
  auto* styles = new QHBoxLayout(rg_ViewStyle);
  rg_ViewStyleGroup = new QButtonGroup(rg_ViewStyle);
  const QStringList styleNames = {QStringLiteral("展开首层"), QStringLiteral("全部展开"),
                                  QStringLiteral("全部收起")};
  for (int i = 0; i < styleNames.size(); ++i) {
    auto* r = new QRadioButton(styleNames[i], rg_ViewStyle);
    rg_ViewStyleGroup->addButton(r, i);
    styles->addWidget(r);
  }
  left->addWidget(rg_ViewStyle);
  body->addWidget(grpContent);

  // The information page and the teaching page, without tabs.
  pgTeaching = new QStackedWidget(this);
  pgTeaching->setObjectName(QStringLiteral("pgTeaching"));
  tabInfo = new QWidget(pgTeaching);
  tabInfo->setObjectName(QStringLiteral("tabInfo"));
  auto* form = new QFormLayout(tabInfo);
  const auto box = [&](const char* name, const QString& label) {
    auto* e = new QLineEdit(tabInfo);
    e->setObjectName(QLatin1String(name));
    e->setReadOnly(true);
    form->addRow(label, e);
    return e;
  };
  edtPreparingName = box("edtPreparingName", QStringLiteral("备课包名称："));
  edtPackType = box("edtPackType", QStringLiteral("备课类型："));
  edtSubjectName = box("edtSubjectName", QStringLiteral("学科："));
  edtGradeName = box("edtGradeName", QStringLiteral("年级："));
  edtChaptersName = box("edtChaptersName", QStringLiteral("教材章节："));
  edtClassHour = box("edtClassHour", QStringLiteral("课时："));
  edtPreparClass = box("edtPreparClass", QStringLiteral("授课班级："));
  mmoPreparingComm = new QPlainTextEdit(tabInfo);
  mmoPreparingComm->setObjectName(QStringLiteral("mmoPreparingComm"));
  mmoPreparingComm->setReadOnly(true);
  form->addRow(QStringLiteral("备课包说明："), mmoPreparingComm);
  btnHide = new QPushButton(QStringLiteral("关闭"), tabInfo);
  btnHide->setObjectName(QStringLiteral("btnHide"));
  auto* hideRow = new QHBoxLayout;
  hideRow->addStretch();
  hideRow->addWidget(btnHide);
  form->addRow(QString(), hideRow);
  pgTeaching->addWidget(tabInfo);

  tabTeaching = new QWidget(pgTeaching);
  tabTeaching->setObjectName(QStringLiteral("tabTeaching"));
  auto* teachingLayout = new QVBoxLayout(tabTeaching);
  teachingLayout->setContentsMargins(0, 0, 0, 0);
  pnlTeaching = new QWidget(tabTeaching);
  pnlTeaching->setObjectName(QStringLiteral("pnlTeaching"));
  pnlTeaching->installEventFilter(this);
  auto* pnlLayout = new QVBoxLayout(pnlTeaching);
  pnlLayout->setContentsMargins(0, 0, 0, 0);
  sSplitter1 = new QSplitter(Qt::Horizontal, pnlTeaching);
  sSplitter1->setObjectName(QStringLiteral("sSplitter1"));
  sSplitter1->setChildrenCollapsible(false);
  pnlLeft = new QWidget(sSplitter1);
  auto* leftLayout = new QVBoxLayout(pnlLeft);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  pgList = new QTabWidget(pnlLeft);
  pgList->setObjectName(QStringLiteral("pgList"));
  pgList->setTabsClosable(true);
  pgList->setStyleSheet(QStringLiteral("QTabBar::tab:selected { font-weight: bold; }"));
  pgList->tabBar()->setMouseTracking(true);
  pgList->tabBar()->installEventFilter(this);
  leftLayout->addWidget(pgList, 1);
  pnlPlusNav = new QWidget(pnlLeft);
  pnlPlusNav->setObjectName(QStringLiteral("pnlPlusNav"));
  auto* nav = new QHBoxLayout(pnlPlusNav);
  nav->setContentsMargins(0, 0, 0, 0);
  // The icon list's columns: "资源名称" (the caption), "ID", "ResourceKind", "SOURCEID", "RefURL",
  // "ParentID".
  lv = new TIconList(pnlPlusNav);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setIconSize(QSize(56, 56));
  nav->addWidget(lv, 1);
  btnUpdate = new QPushButton(QStringLiteral("返回上层"), pnlPlusNav);
  btnUpdate->setObjectName(QStringLiteral("btnUpdate"));
  nav->addWidget(btnUpdate, 0, Qt::AlignTop);
  leftLayout->addWidget(pnlPlusNav);
  pnlRight = new QWidget(sSplitter1);
  pnlRight->setObjectName(QStringLiteral("pnlRight"));
  pnlRight->setWindowTitle(QStringLiteral("教案"));
  pnlRight->installEventFilter(this);
  auto* rightLayout = new QVBoxLayout(pnlRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  sSplitter1->setStretchFactor(0, 1);
  pnlLayout->addWidget(sSplitter1, 1);
  teachingLayout->addWidget(pnlTeaching, 1);
  pgTeaching->addWidget(tabTeaching);
  body->addWidget(pgTeaching, 1);

  // The bottom bar.
  auto* bar = new QHBoxLayout;
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
  };
  bar->addStretch();
  btnShowNormal = button("btnShowNormal", QStringLiteral("正常界面"));
  btnShowPlus = button("btnShowPlus", QStringLiteral("只显示课件"));
  btnShowLesson = button("btnShowLesson", QStringLiteral("只显示教案"));
  btnDisplay = button("btnDisplay", QStringLiteral("投放到学生端"));
  btnStudent2 = button("btnStudent2", kStudentShowCaption);
  btnQuit = button("btnQuit", QStringLiteral("退出"));
  btnStudent = button("btnStudent", QStringLiteral("显示学生界面1"));
  btnExportPacks = button("btnExportPacks", QStringLiteral("导出备课包"));
  btnLoadPacks = button("btnLoadPacks", QStringLiteral("加载备课包"));
  for (QPushButton* b : {btnStudent, btnExportPacks, btnLoadPacks}) b->hide();
  root->addLayout(bar);

  connect(tv, &QTreeWidget::currentItemChanged, this, [this] { tvChange(); });
  connect(tv, &QTreeWidget::itemDoubleClicked, this, [this] { tvDblClick(); });
  connect(tv, &QTreeWidget::itemExpanded, this, &TfrmTeaching::tvExpanded);
  connect(tv, &QTreeWidget::itemCollapsed, this, &TfrmTeaching::tvCollapsed);
  connect(tv, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
    pmTreePopup();
    pmTree->popup(tv->viewport()->mapToGlobal(p));
  });
  connect(rg_ViewStyleGroup, &QButtonGroup::idClicked, this, &TfrmTeaching::rg_ViewStyleClick);
  connect(mi_Expanded, &QAction::triggered, this, [this] {
    if (tv->currentItem()) tv->currentItem()->setExpanded(true);
  });
  connect(mi_Collapse, &QAction::triggered, this, [this] {
    if (tv->currentItem()) tv->currentItem()->setExpanded(false);
  });
  const auto styleItem = [this](int index) {
    ShowStyle = true;
    if (tv->topLevelItemCount() > 0) tv->setCurrentItem(tv->topLevelItem(0));
    if (QAbstractButton* b = rg_ViewStyleGroup->button(index)) b->setChecked(true);
    rg_ViewStyleClick(index);
  };
  connect(mi_FirstExpand, &QAction::triggered, this, [styleItem] { styleItem(0); });
  connect(mi_FullExpand, &QAction::triggered, this, [styleItem] { styleItem(1); });
  connect(mi_FullCollapse, &QAction::triggered, this, [styleItem] { styleItem(2); });
  connect(lv, &QListWidget::itemDoubleClicked, this, [this] { lvDblClick(); });
  connect(btnUpdate, &QPushButton::clicked, this, &TfrmTeaching::btnUpdateClick);
  connect(pgList, &QTabWidget::tabCloseRequested, this, [this](int i) { pgListCloseBtnClick(i); });
  connect(pgList, &QTabWidget::currentChanged, this, &TfrmTeaching::pgListChange);
  connect(btnShowNormal, &QPushButton::clicked, this, &TfrmTeaching::btnShowNormalClick);
  connect(btnShowPlus, &QPushButton::clicked, this, &TfrmTeaching::btnShowPlusClick);
  connect(btnShowLesson, &QPushButton::clicked, this, &TfrmTeaching::btnShowLessonClick);
  connect(btnHide, &QPushButton::clicked, this, &TfrmTeaching::btnHideClick);
  connect(btnDisplay, &QPushButton::clicked, this, &TfrmTeaching::btnDisplayClick);
  connect(btnStudent, &QPushButton::clicked, this, &TfrmTeaching::btnStudentClick);
  connect(btnStudent2, &QPushButton::clicked, this, &TfrmTeaching::btnStudent2Click);
  connect(btnQuit, &QPushButton::clicked, this, &QDialog::close);
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
    TfrmTeachingStudentNew* s = frmTeachingStudentNew;
    if (!reclaim_ || !s || !isVisible()) return;
    if (focus == s->windowHandle()) return Reclaim();
    // The keyboard left the program: the window manager says where once it has handed it on.
    // Given to nobody (on a monitor of its own the class's screen takes no keyboard, and the
    // window system may leave it with no window of the program at all) this window takes it back;
    // given to another program, it stays there.
    if (!focus) QTimer::singleShot(kSettleMs, this, [this] { ReclaimFromNobody(); });
  });
  // The teacher acted in another program: the keyboard stays there, also when the window manager
  // names it only after the program has seen the keyboard go.
  WatchActiveWindow(this, [this] {
    if (reclaim_ && AnotherProgramHasKeyboard()) StopReclaiming();
    else if (reclaim_ && !QGuiApplication::focusWindow()) ReclaimFromNobody();
  });
  connect(pgTeaching, &QStackedWidget::currentChanged, this, [this](int i) {
    if (pgTeaching->widget(i) != tabTeaching) return;
    // A splitter sized while its page was hidden shares its width out afresh when first shown: the
    // lesson plan gets its width again once the page is on screen.
    QTimer::singleShot(0, this, [this] { pnlTeachingResize(); });
    tabTeachingShow();
  });

  // FormCreate.
  ShowStyle = fbVideo = fbFlash = false;
  OptState = sBrowse;
  CurrentTaskID = 0;
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  btnDisplay->setEnabled(false);
  pgTeaching->setCurrentWidget(tabInfo);
  CreateLessonPane();
  // The student screen is a window of its own but belongs to this one: a modal window leaves input
  // only to its own windows, and the class's screen has buttons of its own.
  if (!frmTeachingStudentNew) frmTeachingStudentNew = new TfrmTeachingStudentNew(this);
  frmTeachingStudentNew->TeacherSide = this;
  built_ = true;
}

TfrmTeaching::~TfrmTeaching() {
  // FormDestroy.
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  if (frmTeachingStudentNew) {
    TfrmTeachingStudentNew* s = frmTeachingStudentNew;
    s->TeacherSide = nullptr;
    s->close();
    frmTeachingStudentNew.clear();
    delete s;
  }
  // The tabs go before the pane and the globals they may use.
  while (pgList->count() > 0) delete pgList->widget(pgList->count() - 1);
  delete frmTeachingLesson.data();
  frmTeachingLesson.clear();
  if (frmTeaching == this) frmTeaching.clear();
}

void TfrmTeaching::CreateLessonPane() {
  if (!frmTeachingLesson) frmTeachingLesson = new TfrmTeachingLesson(pnlRight);
  frmTeachingLesson->OptState = OptState;
  frmTeachingLesson->ApplyEditMode();
  pnlRight->layout()->addWidget(frmTeachingLesson);
  frmTeachingLesson->show();
}

void TfrmTeaching::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (shown_) return;
  shown_ = true;
  setWindowState(windowState() | Qt::WindowMaximized);
  FormShow();
}

void TfrmTeaching::FormShow() {
  pgTeaching->setCurrentWidget(tabInfo);
  // The openers load the package before they show the window: its content is asked for once, and
  // a refusal is told once.
  const bool asked = askedFor_ > 0 && askedFor_ == SelectedPackageID;
  if (!(asked ? askedLoaded_ : GetTaskContent(SelectedPackageID, CurUserInfo.ID))) return;
  if (frmTeachingLesson && !frmTeachingLesson->ShowLesson) {
    const qint64 source = CurTaskInfo.SelectSOURCEID, tpl = CurTaskInfo.SelectTemplateID;
    if (source > 0 && source != tpl) {
      UploadData record;
      record.ID = source;
      // The package name comes from the server: one plain name inside the work folder.
      record.Title =
          lessonplan::WorkFileName(CurTaskInfo.TaskName, CurTaskInfo.TaskID, QTime::currentTime(), true);
      frmTeachingLesson->FileDownload(record);
    } else if (source > 0 && source == tpl) {
      frmTeachingLesson->SetupLesson();
    }
  }
  ShowPackInfo();
}

void TfrmTeaching::ShowPackInfo() {
  edtPreparingName->setText(CurPackage.PreparingName);
  QString type;
  for (const rPackType& p : PackTypeList)
    if (p.ID == CurPackage.PackType) type = p.Name;
  edtPackType->setText(type);
  edtSubjectName->setText(CurPackage.SubjectName);
  edtGradeName->setText(CurPackage.GradeName);
  edtChaptersName->setText(CurPackage.ChaptersName);
  edtClassHour->setText(QString::number(CurPackage.ClassHour));
  edtPreparClass->setText(CurPackage.PreparClass);
  mmoPreparingComm->setPlainText(CurPackage.PreparingComm);
}

bool TfrmTeaching::GetTaskContent(qint64 taskID, qint64 UserID) {
  CurTaskInfo.TaskID = 0;
  CurTaskInfo.SelectPreparingID = 0;
  if (taskID <= 0) return false;
  askedFor_ = taskID;
  askedLoaded_ = false;
  QString error;
  if (!RuvApi.GetTaskContent(taskID, UserID, CurTaskInfo, error)) {
    MsgError(QStringLiteral("获取备课包内容失败！\r\r错误信息：") + error);
    return false;
  }
  askedLoaded_ = true;
  CurrentTaskID = taskID;
  WarmUpOfficeReader(CurTaskInfo.ResourceList);
  if (LoadContentTree([] { MsgWarning(kRecursiveParent); })) {
    if (IniOptions) {
      int style = IniOptions->iContentViewStyle;
      if (style < 0 || style >= rg_ViewStyleGroup->buttons().size()) style = 0;
      rg_ViewStyleGroup->button(style)->setChecked(true);
      rg_ViewStyleClick(style);
    } else {
      tv->topLevelItem(0)->setExpanded(true);
    }
  }
  SelectFirstNode();
  CurTaskInfo.SelectPreparingID = taskID;
  return true;
}

bool TfrmTeaching::LoadContentTree(const std::function<void()>& warn) {
  const QSignalBlocker block(tv);
  tv->clear();
  lvTag_ = -1;
  lv->clear();
  lTask flat;
  flat << CurTaskInfo.TaskList << CurTaskInfo.ResourceList << CurTaskInfo.PreparingList
       << CurTaskInfo.ReferencesList;
  for (const rTask& t : CurTaskInfo.TaskList) CurPackage = t;
  BuildPackageTree(tv, flat, warn);
  // The package's lesson plan is the one its tree shows last, in the order the tree is built (each
  // node before its children); an item the tree leaves out names nothing.
  LessonSOURCEID = LessonTemplateID = 0;
  for (QTreeWidgetItemIterator it(tv); *it; ++it) {
    const tPacksNode data = NodeData(*it);
    if (data.ResourceKind != 10) continue;
    LessonSOURCEID = data.SOURCEID;
    LessonTemplateID = data.TemplateID;
  }
  tv->collapseAll();
  tv->setFocus();
  return tv->topLevelItemCount() > 0;
}

void TfrmTeaching::SelectFirstNode() {
  if (tv->topLevelItemCount() == 0) return;
  tv->setCurrentItem(tv->topLevelItem(0));
  tvChange();
}

QTreeWidgetItem* TfrmTeaching::FindNode(qint64 id) const {
  for (QTreeWidgetItemIterator it(tv); *it; ++it)
    if (NodeID(*it) == id) return *it;
  return nullptr;
}

void TfrmTeaching::tvChange() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node || tv->topLevelItemCount() == 0) return;
  QTreeWidgetItem* first = tv->topLevelItem(0);
  CurTaskInfo.TaskID = NodeID(first);
  CurTaskInfo.TaskName = first->text(0);
  CurTaskInfo.SelectPreparingID = NodeID(node);
  CurTaskInfo.ChildCount = node->childCount();
  CurTaskInfo.SelectSOURCEID = LessonSOURCEID;
  CurTaskInfo.SelectTemplateID = LessonTemplateID;
  CurTaskInfo.SelectResourceKind = 10;
  SelectInfoOrTeachingTab(node);
}

void TfrmTeaching::SelectInfoOrTeachingTab(QTreeWidgetItem* node) {
  pgTeaching->setCurrentWidget(NodeData(node).ResourceKind == 1 ? tabInfo : tabTeaching);
  QTreeWidgetItem* listed = node->childCount() > 0 ? node : node->parent();
  if (listed && NodeID(listed) != lvTag_) FillItemList(NodeID(listed));
}

void TfrmTeaching::FillItemList(qint64 parentID) {
  if (parentID == lvTag_) return;
  lvTag_ = parentID;
  lv->clear();
  const auto add = [this](const rTask& t, int image, bool resource, bool link) {
    auto* item = new TIconListItem(lv);
    item->setText(kColName, t.PreparingName);
    item->setText(kColID, QString::number(t.ID));
    item->setText(kColKind, QString::number(t.ResourceKind));
    item->setText(kColSource, resource ? QString::number(t.SOURCEID) : QStringLiteral("0"));
    item->setText(kColUrl, link ? t.RefURL : QString());
    item->setText(kColParent, QString::number(t.ParentID));
    item->setData(Qt::UserRole, image);
    if (image >= 0) item->setIcon(ContentIcon(image));
  };
  for (const rTask& t : CurTaskInfo.TaskList)
    if (t.ParentID == parentID) add(t, 14, false, false);
  for (const rTask& t : CurTaskInfo.PreparingList)
    if (t.ParentID == parentID) add(t, 0, false, false);
  for (const rTask& t : CurTaskInfo.ResourceList)
    if (t.ParentID == parentID && t.ResourceKind != 10) add(t, GetFileCategory(t.PreparingName), true, false);
  for (const rTask& t : CurTaskInfo.ReferencesList)
    if (t.ParentID == parentID) add(t, 15, false, true);
}

void TfrmTeaching::lvDblClick() {
  TIconListItem* item = lv->currentItem();
  if (!item) return;
  const int kind = item->text(kColKind).toInt();
  if (kind == 1 || kind == 2) {
    if (QTreeWidgetItem* node = FindNode(item->text(kColID).toLongLong())) {
      tv->setCurrentItem(node);
      node->setExpanded(true);
    }
  } else if (kind == 40) {
    UploadData record;
    record.ID = item->text(kColSource).toLongLong();
    record.Title = item->text(kColName);
    OpenResourcePreview(record);
  } else if (kind == 50) {
    OpenWebLink(item->text(kColID).toLongLong(), item->text(kColName), item->text(kColUrl));
  } else {
    MsgInfo(kCannotOpen);
  }
}

void TfrmTeaching::tvDblClick() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node) return;
  const tPacksNode data = NodeData(node);
  if (data.ResourceKind == 40) {
    UploadData record;
    record.ID = data.SOURCEID;
    record.Title = node->text(0);
    OpenResourcePreview(record);
  } else if (data.ResourceKind == 50) {
    OpenWebLink(NodeID(node), node->text(0), data.RefURL);
  }
}

void TfrmTeaching::btnUpdateClick() {
  QTreeWidgetItem* node = tv->currentItem();
  if (!node || !node->parent()) return;
  tv->setCurrentItem(node->parent());
  FillItemList(NodeID(node->parent()));
  pgTeaching->setCurrentWidget(tabTeaching);
}

void TfrmTeaching::ApplyViewStyle(int index) {
  if (tv->topLevelItemCount() == 0) return;
  ShowStyle = true;
  tv->setCurrentItem(tv->topLevelItem(0));
  switch (index) {
    case 0:
      tv->collapseAll();
      tv->topLevelItem(0)->setExpanded(true);
      break;
    case 1:
      tv->expandAll();
      break;
    case 2:
      tv->collapseAll();
      break;
    default:
      break;
  }
}

void TfrmTeaching::rg_ViewStyleClick(int index) {
  if (tv->topLevelItemCount() == 0) return;
  ApplyViewStyle(index);
  if (IniOptions && index != IniOptions->iContentViewStyle) {
    IniOptions->iContentViewStyle = index;
    UpdateRuvUserConfig(*IniOptions, CurUserInfo.ID);
  }
}

void TfrmTeaching::tvExpanded(QTreeWidgetItem* node) {
  if (!ShowStyle && node) tv->setCurrentItem(node);
}

void TfrmTeaching::tvCollapsed(QTreeWidgetItem* node) {
  if (!ShowStyle && node) tv->setCurrentItem(node);
}

void TfrmTeaching::pmTreePopup() {
  const bool focused = tv->hasFocus();
  for (QAction* a : {mi_Expanded, mi_Collapse, mi_FirstExpand, mi_FullExpand, mi_FullCollapse})
    a->setVisible(focused);
  if (!focused) return;
  const bool any = tv->topLevelItemCount() > 0;
  for (QAction* a : {mi_FirstExpand, mi_FullExpand, mi_FullCollapse}) a->setEnabled(any);
  QTreeWidgetItem* node = tv->currentItem();
  const int kind = node ? NodeData(node).ResourceKind : 0;
  const bool folder = node && (kind == 1 || kind == 2);
  mi_Expanded->setEnabled(folder && !node->isExpanded());
  mi_Collapse->setEnabled(folder && node->isExpanded());
}

QWidget* TfrmTeaching::FindPreviewTab(const QString& name) const {
  return FindNamedTab(pgList, name);
}

QString TfrmTeaching::TabCaption(const QString& full) const {
  return EllipsizeTabCaption(full, QFontMetrics(font()), kCaptionWidth);
}

bool TfrmTeaching::AskToCloseOther(bool flash) {
  const auto matches = [flash](int ext) { return flash ? ext == 13 : IsMedia(ext); };
  for (int i = 0; i < pgList->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgList->widget(i));
    if (host && !host->isclose && matches(GetKnownExtIndex(PlainToolTip(pgList->widget(i))))) {
      MsgInfo(flash ? kWaitFlash : kWaitMedia);
      return false;
    }
  }
  if (!MsgYesNoCancel(flash ? kOneFlash : kOneMedia)) return false;
  CloseMediaTabs(flash);
  return true;
}

void TfrmTeaching::CloseMediaTabs(bool flash) {
  for (int i = 0; i < pgList->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgList->widget(i));
    if (host && (flash ? bool(host->FileFlashForm) : bool(host->VideoForm))) {
      delete pgList->widget(i);
      break;
    }
  }
  if (frmTeachingStudentNew && frmTeachingStudentNew->isVisible())
    flash ? frmTeachingStudentNew->CloseFlashPanel() : frmTeachingStudentNew->CloseVideoPanel();
}

void TfrmTeaching::OpenResourcePreview(const UploadData& record) {
  const int ext = GetKnownExtIndex(record.Title);
  if (!Previewable(ext)) return MsgInfo(kCannotPreview);
  if (QWidget* existing = FindPreviewTab(kPreviewTabPrefix + QString::number(record.ID))) {
    pgList->setCurrentWidget(existing);
    return;
  }
  if (ext == 13) {
    if (fbFlash && !AskToCloseOther(true)) return;
    fbFlash = true;
  } else if (IsMedia(ext)) {
    if (fbVideo && !AskToCloseOther(false)) return;
    fbVideo = true;
  }
  btnDisplay->setEnabled(true);
  QString error;
  TFormReaderMain* host = OpenPreviewHost(pgList, record, &error);
  if (!host) return MsgInfo(kPreviewFailedText);
  QWidget* page = host->parentWidget();
  SetPlainTabText(pgList, pgList->indexOf(page), TabCaption(record.Title));
  if (!error.isEmpty()) {
    // A refused ticket names the server's reason; a transfer that could not start says so.
    host->sTaskId.isEmpty() ? MsgError(error) : MsgInfo(kPreviewFailedText);
  }
  SetTabCloseButton(pgList, page, true);
}

void TfrmTeaching::OpenWebLink(qint64 id, const QString& title, const QString& url) {
  const QString name = kWebPreviewTabPrefix + QString::number(id);
  if (QWidget* existing = FindPreviewTab(name)) {
    pgList->setCurrentWidget(existing);
    return;
  }
  auto* page = new QWidget;
  page->setObjectName(name);
  SetPlainToolTip(page, url);
  page->setProperty("ButtonSkin", QStringLiteral("FORM"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const int index = pgList->addTab(page, QString());
  SetPlainTabText(pgList, index, TabCaption(title));
  pgList->setTabToolTip(index, PlainTipText(url));
  btnDisplay->setEnabled(true);
  auto* web = new TfrmWeb(page);
  web->setWindowFlags(Qt::Widget);
  frmWeb = web;
  layout->addWidget(web);
  pgList->setCurrentIndex(index);
  web->setWindowTitle(title);
  web->fUrl = url;
  web->show();
}

void TfrmTeaching::CloseStudentMediaPanel(QWidget* page) {
  const int ext = GetKnownExtIndex(PlainToolTip(page));
  if (!page->objectName().startsWith(kPreviewTabPrefix) || !IsFlashOrMedia(ext)) return;
  const int tag = ext == 13 ? kFlashPanelTag : kVideoPanelTag;
  ext == 13 ? ClearFlashFlag() : ClearVideoFlag();
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  if (!s) return;
  QWidget* tab = FindNamedTab(s->pcDisplay, page->objectName());
  if (!tab) return;
  const QList<QWidget*> panels = tab->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
  const bool holds = std::any_of(panels.begin(), panels.end(),
                                 [tag](QWidget* w) { return w->property("Tag").toInt() == tag; });
  if (!holds) return;
  const int entry = tab->property("Tag").toInt();
  if (entry >= 0 && entry < s->flInfo.size()) s->flInfo[entry].Title.clear();
  delete tab;
}

bool TfrmTeaching::TabMayClose(QWidget* page) const {
  TFormReaderMain* host = PreviewHostOf(page);
  if (!host) return true;
  if (!host->isclose) {
    MsgInfo(kStillOpening);
    return false;
  }
  return true;
}

void TfrmTeaching::ReleaseTab(QWidget* page) {
  const int ext = GetKnownExtIndex(PlainToolTip(page));
  if (page->objectName().startsWith(kPreviewTabPrefix)) {
    if (ext == 13) fbFlash = false;
    if (IsMedia(ext)) fbVideo = false;
  }
  delete page;
}

bool TfrmTeaching::pgListCloseBtnClick(int index) {
  QWidget* page = pgList->widget(index);
  if (!page) return false;
  const int count = pgList->count();
  CloseStudentMediaPanel(page);
  bool canClose = TabMayClose(page);
  if (canClose)
    if (TFormReaderMain* host = PreviewHostOf(page)) canClose = host->FormCloseQuery();
  if (canClose) ReleaseTab(page);
  btnDisplay->setEnabled(count >= 2);
  return canClose;
}

bool TfrmTeaching::FormCloseQuery() {
  // Every tab is asked before any is emptied, so a refusal leaves them all as they were.
  for (int i = pgList->count() - 1; i >= 0; --i)
    if (!TabMayClose(pgList->widget(i))) return false;
  for (int i = pgList->count() - 1; i >= 0; --i)
    if (TFormReaderMain* host = PreviewHostOf(pgList->widget(i)))
      if (!host->FormCloseQuery()) return false;
  for (int i = pgList->count() - 1; i >= 0; --i) {
    QWidget* page = pgList->widget(i);
    CloseStudentMediaPanel(page);
    ReleaseTab(page);
  }
  return !frmTeachingLesson || frmTeachingLesson->FormCloseQuery();
}

void TfrmTeaching::reject() {
  // "退出" and the title bar end here (a dialog's close runs its reject).
  if (FormCloseQuery()) QDialog::reject();
}

void TfrmTeaching::keyPressEvent(QKeyEvent* e) {
  // One stray key must not end a lesson with its tabs and the student screen: the window closes
  // only through "退出" or its title bar, with the close checks.
  if (e->key() == Qt::Key_Escape) return e->accept();
  QDialog::keyPressEvent(e);
}

void TfrmTeaching::pgListChange() {
  PreviewPageChanged(pgList);
}

void TfrmTeaching::FreeActiveResourceTab() {
  if (QWidget* page = pgList->currentWidget()) delete page;
}

void TfrmTeaching::SetStudentButtonCaption(const QString& caption) {
  btnStudent2->setText(caption);
}

bool TfrmTeaching::StartPptSlideShow(TFormReaderMain* host) {
  // The Office viewer of the host runs the show on its own, through its slide-show button; a host
  // that has not recorded its viewer yet is searched whole. Without the button nothing is projected.
  QWidget* viewer =
      host ? (host->FilePPTForm ? host->FilePPTForm.data() : static_cast<QWidget*>(host)) : nullptr;
  auto* play = viewer ? viewer->findChild<QAbstractButton*>(QStringLiteral("btn_sliderplay")) : nullptr;
  if (!play) return false;
  play->click();
  // A show draws nothing on the student screen, which the projection has brought to the front:
  // when the show goes, that empty screen would be left over the teaching window, with the focus.
  // Queued, so that the show's window is gone and cannot take the focus back from this window.
  TOfficeReader* reader = nullptr;
  for (QWidget* w = play; w && !reader; w = w->parentWidget()) reader = qobject_cast<TOfficeReader*>(w);
  if (TSlideShow* show = reader ? TSlideShow::Running(reader->OFIC_FileName) : nullptr)
    connect(show, &TSlideShow::Ended, this, &TfrmTeaching::SlideShowEnded,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
  return true;
}

void TfrmTeaching::SlideShowEnded() {
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  // The window manager keeps an owned window above its owner: sharing the teacher's one monitor,
  // the screen is put away again, as after it was first shown.
  if (s && s->isVisible() && s->parentWidget() == this && QGuiApplication::screens().size() < 2)
    s->SendBehind();
  raise();
  activateWindow();
  KeyboardToTree(projected_);
  // The window system may hand the keyboard on by itself once the show's window has gone, to the
  // student screen on the class's X screen: until the teacher's next key or click, this window
  // takes it back.
  reclaim_ = true;
  qApp->installEventFilter(this);
}

QTreeWidgetItem* TfrmTeaching::NodeOfTab(QWidget* page) const {
  if (!page) return nullptr;
  const QString name = page->objectName();
  const bool link = name.startsWith(kWebPreviewTabPrefix);
  const auto ofTab = [&](QTreeWidgetItem* node) {
    const tPacksNode data = NodeData(node);
    if (link) return data.ResourceKind == 50 && kWebPreviewTabPrefix + QString::number(NodeID(node)) == name;
    return data.ResourceKind == 40 && kPreviewTabPrefix + QString::number(data.SOURCEID) == name;
  };
  if (tv->currentItem() && ofTab(tv->currentItem())) return tv->currentItem();
  for (QTreeWidgetItemIterator it(tv); *it; ++it)
    if (ofTab(*it)) return *it;
  return nullptr;
}

void TfrmTeaching::KeyboardToTree(QWidget* page) {
  KeyboardToTree(NodeOfTab(page));
}

void TfrmTeaching::KeyboardToTree(QTreeWidgetItem* node) {
  if (node && tv->currentItem() != node) tv->setCurrentItem(node);
  tv->setFocus(Qt::OtherFocusReason);
}

void TfrmTeaching::Reclaim() {
  if (!reclaim_ || !isVisible()) return;
  raise();
  activateWindow();
}

void TfrmTeaching::ReclaimFromNobody() {
  if (!reclaim_ || QGuiApplication::focusWindow()) return;
  if (AnotherProgramHasKeyboard()) return StopReclaiming();
  Reclaim();
}

void TfrmTeaching::StopReclaiming() {
  reclaim_ = false;
  qApp->removeEventFilter(this);
}

void TfrmTeaching::btnDisplayClick() {
  if (projecting_) return;
  // A projection brings the student screen in front by the teacher's own wish.
  StopReclaiming();
  projecting_ = true;
  projected_ = pgList->currentWidget();
  // A movie's own tab goes as the class's copy starts: its node is known from the tab beforehand.
  QTreeWidgetItem* node = NodeOfTab(projected_);
  btnDisplay->setEnabled(false);
  ProjectActiveTab();
  btnDisplay->setEnabled(true);
  projecting_ = false;
  // On a monitor of its own the class's screen only shows what it was given: should the window
  // system have handed it the keyboard all the same, the teacher takes it back at once.
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  if (QGuiApplication::screens().size() >= 2 && s && isVisible() &&
      QGuiApplication::focusWindow() == s->windowHandle())
    activateWindow();
  // Disabled while it ran, the button has handed the keyboard on to its neighbours ("关闭学生界面",
  // then "退出"), where the keys that move slides would close the class's screen or the lesson.
  KeyboardToTree(projected_ ? NodeOfTab(projected_) : node);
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
  s->BringToFront();
  const QString name = page->objectName();
  const QString caption = PlainTabText(pgList, pgList->indexOf(page));
  if (name.startsWith(kWebPreviewTabPrefix)) {
    s->ShowFile(name, PlainToolTip(page), caption, 2);
    return;
  }
  const QString hint = PlainToolTip(page);
  if (!name.startsWith(kPreviewTabPrefix) || hint.trimmed().isEmpty()) return;
  TFormReaderMain* host = PreviewHostOf(page);
  // The host's own copy: it may have had to take a name of its own beside another host's.
  const QString local = host ? host->sFilePath + host->sFilename : QString();
  if (local.isEmpty() || !QFileInfo::exists(local) || !host->isclose)
    return MsgInfo(QStringLiteral("请等待资源文件加载完毕后再投放到学生端！"));
  const QString ext = QFileInfo(hint).suffix();
  const QString upper = ext.toUpper();
  if (upper == QLatin1String("PPT") || upper == QLatin1String("PPTX")) {
    StartPptSlideShow(host);
    return;
  }
  const QString id = name.mid(kPreviewTabPrefix.size());
  const QString dot = ext.isEmpty() ? QString() : QLatin1Char('.') + QFileInfo(local).suffix();
  const QString copy = QFileInfo(local).absolutePath() + QStringLiteral("/Student_") + id + dot;
  if (QFileInfo::exists(copy)) {
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(copy);
  }
  QFile::copy(local, copy);
  if (!QFileInfo::exists(copy)) return MsgError(kStudentCopyFailed);
  QString title = caption;
  if (!ext.isEmpty()) title.remove(QLatin1Char('.') + ext);
  s->ShowFile(name, copy, title, 1);
}

void TfrmTeaching::SetRightWidth() {
  const int right = pnlTeaching->width() / 3 + 50;
  sSplitter1->setSizes({qMax(1, pnlTeaching->width() - right), right});
}

void TfrmTeaching::btnShowNormalClick() {
  pgTeaching->setCurrentWidget(tabTeaching);
  pnlLeft->show();
  pgList->show();
  pnlPlusNav->show();
  pnlRight->show();
  sSplitter1->handle(1)->show();
  SetRightWidth();
}

void TfrmTeaching::btnShowPlusClick() {
  pgTeaching->setCurrentWidget(tabTeaching);
  pnlLeft->show();
  pgList->show();
  pnlPlusNav->show();
  pnlRight->hide();
  sSplitter1->handle(1)->hide();
}

void TfrmTeaching::btnShowLessonClick() {
  pgTeaching->setCurrentWidget(tabTeaching);
  pgList->hide();
  pnlPlusNav->hide();
  pnlLeft->hide();
  sSplitter1->handle(1)->hide();
  pnlRight->show();
}

void TfrmTeaching::btnHideClick() {
  btnShowNormalClick();
}

void TfrmTeaching::pnlTeachingResize() {
  // The panel is resized while the teaching page is still hidden as well: what counts is whether
  // the layout shows both sides, not whether they are on screen yet.
  if (!pnlLeft->isHidden() && !pnlRight->isHidden()) SetRightWidth();
}

void TfrmTeaching::pnlRightResize() {
  if (!frmTeachingLesson) return;
  if (frmTeachingLesson->parentWidget() != pnlRight) {
    frmTeachingLesson->setParent(pnlRight);
    pnlRight->layout()->addWidget(frmTeachingLesson);
    frmTeachingLesson->show();
  }
  frmTeachingLesson->update();
}

void TfrmTeaching::tabTeachingShow() {
  const int screens = int(QGuiApplication::screens().size());
  if (!frmTeachingStudentNew || (!frmTeachingStudentNew->isVisible() && screens >= 2)) btnStudent2Click();
}

void TfrmTeaching::btnStudent2Click() {
  if (btnStudent2->text() != kStudentShowCaption) {
    ReInitStudent();
    return;
  }
  if (!frmTeachingStudentNew) {
    frmTeachingStudentNew = new TfrmTeachingStudentNew(this);
    frmTeachingStudentNew->TeacherSide = this;
  }
  // Shown behind the teacher's window, it has no use for the keyboard: a window manager that gave
  // it the keyboard as it came up (as one of a second X screen does) would keep it from the teacher.
  frmTeachingStudentNew->setAttribute(Qt::WA_ShowWithoutActivating, true);
  frmTeachingStudentNew->show();
  frmTeachingStudentNew->setAttribute(Qt::WA_ShowWithoutActivating, false);
  frmTeachingStudentNew->SendBehind();
  raise();
  activateWindow();
  btnStudent2->setText(kStudentClose);
}

void TfrmTeaching::btnStudentClick() {
  if (btnStudent->text() != kStudentShowCaption) {
    btnStudent->setText(kStudentShowCaption);
    if (frmTeachingStudentNew) frmTeachingStudentNew->hide();
    return;
  }
  if (!frmTeachingStudentNew) {
    frmTeachingStudentNew = new TfrmTeachingStudentNew(this);
    frmTeachingStudentNew->TeacherSide = this;
  }
  frmTeachingStudentNew->show();
  btnStudent->setText(kStudentHide);
}

void TfrmTeaching::ReInitStudent() {
  if (frmTeachingStudentNew) {
    TfrmTeachingStudentNew* old = frmTeachingStudentNew;
    old->close();
    old->TeacherSide = nullptr;
    frmTeachingStudentNew.clear();
    delete old;
  }
  frmTeachingStudentNew = new TfrmTeachingStudentNew(this);
  frmTeachingStudentNew->TeacherSide = this;
  btnStudent2->setText(kStudentShowCaption);
}

bool TfrmTeaching::eventFilter(QObject* watched, QEvent* e) {
  if (reclaim_ && e->spontaneous() &&
      (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress))
    StopReclaiming();
  if (!built_) return QDialog::eventFilter(watched, e);
  if (watched == tv->viewport() && e->type() == QEvent::MouseButtonPress) ShowStyle = false;
  if (watched == pnlTeaching && e->type() == QEvent::Resize) pnlTeachingResize();
  if (watched == pnlRight && e->type() == QEvent::Resize) pnlRightResize();
  if (watched == pgList->tabBar()) {
    if (e->type() == QEvent::MouseMove) {
      const int i = pgList->tabBar()->tabAt(static_cast<QMouseEvent*>(e)->position().toPoint());
      SetPlainToolTip(pgList, i >= 0 ? PlainToolTip(pgList->widget(i)) : QString());
    } else if (e->type() == QEvent::Leave) {
      SetPlainToolTip(pgList, QString());
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TfrmTeaching::setVisible(bool visible) {
  // Made ready as it first shows, not when it is made: its opener gives it an owner first, and a
  // window that already holds an OpenGL surface when it gets its owner marks the owner's window for
  // OpenGL too, which then no longer repaints once this window is gone.
  if (visible) MakeReadyForWebPages(this);
  QDialog::setVisible(visible);
}
