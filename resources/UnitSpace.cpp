/*
 * Runs a panel with two areas, the user's own resources and the favourites, each with a path bar,
 * search, sort, two views, preview tabs and a detail panel. BuildArea makes both, and most later
 * methods take fav to pick the area whose members they work on. Navigation changes the path steps
 * and the current folder, then ReloadArea queries again; FillView joins subfolders and resources
 * into one entry list, fills grid and icons from it, and the details are drawn from the selection.
 * Views and entries are matched by position alone, so they must be refilled together.
 */
#include "UnitSpace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "CommonIntfUi.h"
#include "UApiIntf.h"
#include "UnitCiteTarget.h"
#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "UnitResForms.h"
#include "UnitSpacePreview.h"
#include "uAnsiLimit.h"
#include "uDataCache.h"
#include "uIconView.h"
#include "uShowText.h"

// A QPointer turns null by itself when the form is destroyed, so test it before each use.
QPointer<TFormSpace> FormSpace;

namespace {

using space::TSpaceEntries;
using space::TSpaceEntry;

const QString kNameFont = QStringLiteral("微软雅黑");
// The marker columns hold "0" for a folder and "1" for a resource. Both lie in the range from 4 up
// that SetColumns hides, and kColumns must stay above the larger of them or its items would have
// no column.
constexpr int kSpaceMarker = 6, kFavMarker = 4, kColumns = 7;

QLabel* Label(QWidget* parent, const QString& name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  // Resource and folder names go into these labels; plain text keeps a name containing angle
  // brackets from being read as markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QToolButton* Button(QWidget* parent, const QString& name, const QString& text, bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  b->setCheckable(checkable);
  return b;
}

// The name cut character by character until it plus "..." reaches the width.
QString FitName(const QString& name, int width) {
  // Measures in kNameFont at 10 points, not in the font of the label that will show the result. A
  // name that fits comes back whole; otherwise the loop stops at the first character that brings
  // the text with its dots to width - 20. With width 450, characters of 13 pixels and dots of 12,
  // the limit is 430: 32 characters give 428, so a 33rd is taken and the result is 441 wide, still
  // inside the column.
  QFont font(kNameFont);
  font.setPointSize(10);
  const QFontMetrics m(font);
  if (m.horizontalAdvance(name) <= width) return name;
  const QString dots = QStringLiteral("...");
  QString taken;
  for (const QChar c : name) {
    taken += c;
    if (m.horizontalAdvance(taken + dots) >= width - 20) break;
  }
  return taken + dots;
}

QTableWidget* MakeGrid(QWidget* parent, const QString& name) {
  auto* g = new QTableWidget(parent);
  g->setObjectName(name);
  g->setColumnCount(kColumns);
  g->horizontalHeader()->hide();
  g->verticalHeader()->hide();
  g->setShowGrid(false);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Whole-row selection matters beyond looks: Selected, the details and the menu read
  // selectedRows(), which reports a row only when all its columns are selected.
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::ExtendedSelection);
  g->setContextMenuPolicy(Qt::CustomContextMenu);
  g->setIconSize(QSize(32, 32));
  g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The names are dark text of their own (black, or brown when highlighted): the selection is a
  // light band under them, not the style's dark one.
  QPalette p = g->palette();
  // Both groups are set so that the band keeps its colour when the window loses activation.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::Highlight, QColor(0xCC, 0xE4, 0xF7));
    p.setColor(group, QPalette::HighlightedText, Qt::black);
  }
  g->setPalette(p);
  return g;
}

QListWidget* MakeIcons(QWidget* parent, const QString& name) {
  auto* v = new QListWidget(parent);
  v->setObjectName(name);
  SetupIconView(v);
  v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  v->setContextMenuPolicy(Qt::CustomContextMenu);
  return v;
}

}  // namespace

// Builds both areas and seeds each path with its root folder. No resource list is queried here, so
// the views stay empty until a reload is asked for.
TFormSpace::TFormSpace(QWidget* parent, ICiteTarget* citeTarget) : QWidget(parent), CiteTarget(citeTarget) {
  setObjectName(QStringLiteral("FormSpace"));
  setWindowTitle(QStringLiteral("个人空间"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(2);
  auto* bar = new QHBoxLayout;
  btnMy = Button(this, QStringLiteral("btnMy"), QStringLiteral("我的资源"), true);
  btnFav = Button(this, QStringLiteral("btnFav"), QStringLiteral("我的收藏"), true);
  // Auto-exclusive buttons exclude each other among siblings of one parent. These two share the
  // form itself as parent, while the list and icon buttons belong to their area's page, so the
  // three pairs don't disturb one another.
  btnMy->setAutoExclusive(true);
  btnFav->setAutoExclusive(true);
  btnRefresh = Button(this, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
  bar->addWidget(btnMy);
  bar->addWidget(btnFav);
  bar->addStretch();
  bar->addWidget(btnRefresh);
  root->addLayout(bar);
  pgArea = new QStackedWidget(this);
  pgArea->setObjectName(QStringLiteral("pgArea"));
  root->addWidget(pgArea, 1);
  pgArea->addWidget(BuildArea(false));
  pgArea->addWidget(BuildArea(true));

  connect(btnMy, &QToolButton::clicked, this, [this] {
    pgArea->setCurrentIndex(0);
    RefreshShow();
  });
  connect(btnFav, &QToolButton::clicked, this, [this] {
    pgArea->setCurrentIndex(1);
    RefreshShow();
  });
  connect(btnRefresh, &QToolButton::clicked, this, &TFormSpace::RefreshMyResources);

  // The root folders are asked for after BuildArea, because the first path steps need the path
  // boxes it makes, and before the lines below, which take the current folders and the captions
  // from them.
  ResApi.QueryDirectoryInfo(DirRoot, SPACETYPE);
  ResApi.QueryDirectoryInfo(FavDirRoot, FAVTYPE);
  CurrentDir = DirRoot.DirID;
  CurrentFavDir = FavDirRoot.DirID;
  AddDirButton(DirRoot.DirName, DirRoot.DirID);
  AddFavDirButton(FavDirRoot.DirName, FavDirRoot.DirID);
  // Checking a button in code emits toggled but not clicked, so this marks the own area as the
  // active one without starting a reload.
  btnMy->setChecked(true);
  pgArea->setCurrentIndex(0);
  edtSearch->clear();
  edtFavSearch->clear();
  dtEnd->setDateTime(QDateTime::currentDateTime());
  ShowSpaceDetails();
  ShowFavDetails();
}

// The hook's callback captures this form, so it must not outlive it. The target is compared first
// because another form shown later may have put its own callback there, and that one has to stay.
TFormSpace::~TFormSpace() {
  if (SaveDirRefreshHook.target == this) SaveDirRefreshHook = {};
}

// Builds one area from top to bottom with local pointers, stores them in the members of the area
// chosen by fav, and only then connects the signals shared by both areas. The handlers carry fav
// by value and find the widgets through those members, so a new widget needs a member in each
// branch if a shared method is to use it.
QWidget* TFormSpace::BuildArea(bool fav) {
  auto* page = new QWidget(pgArea);
  page->setObjectName(fav ? QStringLiteral("tabFav") : QStringLiteral("tabSpace"));
  auto* v = new QVBoxLayout(page);
  v->setContentsMargins(0, 0, 0, 0);
  auto* tools = new QHBoxLayout;
  QWidget* path = new QWidget(page);
  path->setObjectName(fav ? QStringLiteral("pnlFavPath") : QStringLiteral("pnlSpacePath"));
  auto* pathLayout = new QHBoxLayout(path);
  pathLayout->setContentsMargins(0, 0, 0, 0);
  pathLayout->setSpacing(0);
  // The stretch stays the last item of the path layout; AddStep inserts in front of it, which
  // keeps the steps packed to the left.
  pathLayout->addStretch();
  tools->addWidget(path, 1);
  auto* edit = new QLineEdit(page);
  edit->setObjectName(fav ? QStringLiteral("edtFavSearch") : QStringLiteral("edtSearch"));
  edit->setPlaceholderText(QStringLiteral("搜索当前内容"));
  LimitAnsiBytes(edit, fav ? 20 : 250);
  auto* search = Button(page, fav ? QStringLiteral("btnFavSearch") : QStringLiteral("btnSearch"),
                        QStringLiteral("搜索"));
  auto* sort = new QComboBox(page);
  sort->setObjectName(fav ? QStringLiteral("cbFavSort") : QStringLiteral("cbSort"));
  sort->addItems({QStringLiteral("按资源名"), QStringLiteral("按修改时间"), QStringLiteral("按大小")});
  // The box starts blank. The first refresh sets it to 0, and since only activated is connected,
  // which Qt emits for a user's choice and not for setCurrentIndex, that does not start a second
  // sort.
  sort->setCurrentIndex(-1);
  auto* list = Button(page, fav ? QStringLiteral("btnFavList") : QStringLiteral("btnSpaceList"),
                      QStringLiteral("列表"), true);
  auto* icon = Button(page, fav ? QStringLiteral("btnFavIcon") : QStringLiteral("btnSpaceIcon"),
                      QStringLiteral("图标"), true);
  list->setToolTip(QStringLiteral("列表"));
  icon->setToolTip(QStringLiteral("图标"));
  list->setAutoExclusive(true);
  icon->setAutoExclusive(true);
  list->setChecked(true);
  tools->addWidget(edit);
  tools->addWidget(search);
  tools->addWidget(sort);
  tools->addWidget(list);
  tools->addWidget(icon);
  v->addLayout(tools);
  if (fav) {
    auto* filters = new QHBoxLayout;
    dtStart = new QDateEdit(QDate(2000, 1, 1), page);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateEdit(page);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit* d : {dtStart, dtEnd}) {
      d->setCalendarPopup(true);
      d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
      d->installEventFilter(this);
    }
    // The end date can't precede the start date and neither can pass today; FixDates renews these
    // limits whenever a date changes.
    dtEnd->setMinimumDate(dtStart->date());
    dtEnd->setMaximumDate(QDate::currentDate());
    dtStart->setMaximumDate(QDate::currentDate());
    chkChoiced = new QCheckBox(QStringLiteral("精品资源"), page);
    chkChoiced->setObjectName(QStringLiteral("chkChoiced"));
    chkFree = new QCheckBox(QStringLiteral("免费资源"), page);
    chkFree->setObjectName(QStringLiteral("chkFree"));
    filters->addWidget(new QLabel(QStringLiteral("收藏时间："), page));
    filters->addWidget(dtStart);
    filters->addWidget(new QLabel(QStringLiteral("至"), page));
    filters->addWidget(dtEnd);
    filters->addWidget(chkChoiced);
    filters->addWidget(chkFree);
    filters->addStretch();
    v->addLayout(filters);
    // A changed date only adjusts the limits. The new period is used by the next refresh, whereas
    // the two check boxes below query at once.
    connect(dtStart, &QDateEdit::dateChanged, this, [this] { FixDates(true); });
    connect(dtEnd, &QDateEdit::dateChanged, this, [this] { FixDates(false); });
    connect(chkChoiced, &QCheckBox::clicked, this, &TFormSpace::RefreshFavorites);
    connect(chkFree, &QCheckBox::clicked, this, &TFormSpace::RefreshFavorites);
  }
  auto* body = new QHBoxLayout;
  auto* tabs = new QTabWidget(page);
  tabs->setObjectName(fav ? QStringLiteral("pgFavTabs") : QStringLiteral("pgSpaceTabs"));
  tabs->setTabsClosable(true);
  auto* first = new QWidget(tabs);
  auto* firstLayout = new QVBoxLayout(first);
  firstLayout->setContentsMargins(0, 0, 0, 0);
  auto* views = new QStackedWidget(first);
  auto* grid = MakeGrid(views, fav ? QStringLiteral("AdvGrid_fav") : QStringLiteral("AdvGrid_space"));
  auto* icons = MakeIcons(views, fav ? QStringLiteral("lv_space_fav") : QStringLiteral("lv_spaceicon"));
  views->addWidget(grid);
  views->addWidget(icons);
  firstLayout->addWidget(views);
  auto* empty = Label(first, fav ? QStringLiteral("lblFavEmpty") : QStringLiteral("lblSpaceEmpty"));
  empty->setText(space::kNoRecords);
  empty->setAlignment(Qt::AlignCenter);
  // The notice is in no layout and lies over the views, so it has to let the mouse through, or
  // clicks and right-clicks on the empty list beneath it would be lost.
  empty->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The notice spans the list page whatever its size (placed on every resize of the page).
  first->installEventFilter(this);
  tabs->addTab(first, fav ? QStringLiteral("我的收藏") : QStringLiteral("我的资源"));
  // The list page must not be closable, as it holds the area's views. The button is taken off both
  // sides because the style decides on which side it sits.
  tabs->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  tabs->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
  body->addWidget(tabs, 1);
  auto* detail = new QWidget(page);
  detail->setObjectName(fav ? QStringLiteral("pnlFavDetail") : QStringLiteral("pnlSpaceDetail"));
  detail->setFixedWidth(230);
  auto* d = new QVBoxLayout(detail);
  body->addWidget(detail);
  v->addLayout(body, 1);
  views->installEventFilter(this);

  // Both areas get the same four actions. Which of them are enabled is decided by PrepareMenu each
  // time, just before the menu pops up.
  auto* menu = new QMenu(page);
  QAction* back = menu->addAction(QStringLiteral("返回上一层"));
  QAction* open = menu->addAction(QStringLiteral("打开文件夹"));
  QAction* preview = menu->addAction(QStringLiteral("预览"));
  QAction* cite = menu->addAction(QStringLiteral("引用"));
  connect(back, &QAction::triggered, this, [this, fav] { GoBack(fav); });
  connect(open, &QAction::triggered, this, [this, fav] { MenuOpen(fav); });
  connect(preview, &QAction::triggered, this, [this, fav] { MenuPreview(fav); });
  connect(cite, &QAction::triggered, this, [this, fav] { MenuCite(fav); });

  // These two helpers append to the detail layout as they create, so the order of the calls below
  // is the order on screen.
  const auto picture = [&](const QString& name) {
    auto* l = Label(detail, name);
    l->setFixedSize(128, 128);
    d->addWidget(l, 0, Qt::AlignHCenter);
    return l;
  };
  const auto line = [&](const QString& name) {
    auto* l = Label(detail, name);
    l->setWordWrap(true);
    d->addWidget(l);
    return l;
  };
  if (fav) {
    pnlFavPath = path, edtFavSearch = edit, btnFavSearch = search, cbFavSort = sort;
    btnFavList = list, btnFavIcon = icon, pgFavTabs = tabs, pgFavView = views;
    AdvGrid_fav = grid, lv_space_fav = icons, lblFavEmpty = empty, pnlFavDetail = detail, pmFav = menu;
    actFavBack = back, actFavOpen = open, actFavPreview = preview, actFavCite = cite;
    imgFav = picture(QStringLiteral("imgFav"));
    lblFavTitle = line(QStringLiteral("lblFavTitle"));
    auto* scoreRow = new QHBoxLayout;
    lblFavScore = Label(detail, QStringLiteral("lblFavScore"));
    imgFavScore = Label(detail, QStringLiteral("imgFavScore"));
    scoreRow->addWidget(imgFavScore);
    scoreRow->addWidget(lblFavScore);
    scoreRow->addStretch();
    d->addLayout(scoreRow);
    lblFavCount = line(QStringLiteral("lblFavCount"));
    lblFavSubject = line(QStringLiteral("lblFavSubject"));
    lblFavGrade = line(QStringLiteral("lblFavGrade"));
    lblFavTextbook = line(QStringLiteral("lblFavTextbook"));
    auto* authorRow = new QHBoxLayout;
    lblFavAuthorCap = Label(detail, QStringLiteral("lblFavAuthorCap"));
    lblFavAuthor = Label(detail, QStringLiteral("lblFavAuthor"));
    authorRow->addWidget(lblFavAuthorCap);
    authorRow->addWidget(lblFavAuthor, 1);
    d->addLayout(authorRow);
    lblFavSize = line(QStringLiteral("lblFavSize"));
    lblFavUpdate = line(QStringLiteral("lblFavUpdate"));
    lblFavCollect = line(QStringLiteral("lblFavCollect"));
    lblFavRemark = line(QStringLiteral("lblFavRemark"));
    // Room for five lines of 17 pixels, 85 in all. ShowFavDetails passes this height and the same
    // 17 to FitTextScaled, so the two places must be changed together.
    lblFavRemark->setFixedHeight(17 * 5);
    lblFavRemark->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  } else {
    pnlSpacePath = path, edtSearch = edit, btnSearch = search, cbSort = sort;
    btnSpaceList = list, btnSpaceIcon = icon, pgSpaceTabs = tabs, pgSpaceView = views;
    AdvGrid_space = grid, lv_spaceicon = icons, lblSpaceEmpty = empty, pnlSpaceDetail = detail,
    pmSpace = menu;
    actBack = back, actOpen = open, actPreview = preview, actCite = cite;
    imgSpace = picture(QStringLiteral("imgSpace"));
    lblSpaceTitle = line(QStringLiteral("lblSpaceTitle"));
    lblSpaceSize = line(QStringLiteral("lblSpaceSize"));
    lblSpaceTime = line(QStringLiteral("lblSpaceTime"));
    lblSpaceType = line(QStringLiteral("lblSpaceType"));
    lblSpaceShare = line(QStringLiteral("lblSpaceShare"));
    lblSpaceStatus = line(QStringLiteral("lblSpaceStatus"));
  }
  d->addStretch();

  connect(search, &QToolButton::clicked, this,
          fav ? &TFormSpace::SearchFavorites : &TFormSpace::SearchMyResources);
  // Enter in the keyword box is the search button.
  connect(edit, &QLineEdit::returnPressed, search, &QToolButton::click);
  connect(sort, &QComboBox::activated, this, fav ? &TFormSpace::SortFavorites : &TFormSpace::SortMyResources);
  connect(list, &QToolButton::clicked, this, [this, fav] { SetIconMode(fav, false); });
  connect(icon, &QToolButton::clicked, this, [this, fav] { SetIconMode(fav, true); });
  connect(grid, &QTableWidget::itemSelectionChanged, this,
          [this, fav] { fav ? ShowFavDetails() : ShowSpaceDetails(); });
  connect(icons, &QListWidget::itemSelectionChanged, this,
          [this, fav] { fav ? ShowFavDetails() : ShowSpaceDetails(); });
  connect(grid, &QTableWidget::cellClicked, this, [this, fav](int r, int c) { GridClick(fav, r, c); });
  connect(grid, &QTableWidget::cellDoubleClicked, this, [this, fav](int r, int) { GridDoubleClick(fav, r); });
  // Icon items count from 0 while EntryAt counts from 1, hence the + 1. Resources do nothing on a
  // double click here; only folders open.
  connect(icons, &QListWidget::itemDoubleClicked, this, [this, fav, icons](QListWidgetItem* item) {
    const TSpaceEntry* e = EntryAt(fav, icons->row(item) + 1);
    if (e && e->IsFolder) OpenFolder(fav, e->Dir);
  });
  connect(grid, &QWidget::customContextMenuRequested, this,
          [this, fav](const QPoint& p) { ContextMenu(fav, p); });
  connect(icons, &QWidget::customContextMenuRequested, this,
          [this, fav](const QPoint& p) { ContextMenu(fav, p); });
  connect(tabs, &QTabWidget::tabCloseRequested, this, [tabs](int index) { ClosePreviewPage(tabs, index); });
  // The details describe the list's selection, so they show beside the list page alone and a
  // preview page gets the full width.
  connect(tabs, &QTabWidget::currentChanged, this, [detail](int index) { detail->setVisible(index == 0); });
  return page;
}

// ---- path bars ----

void TFormSpace::AddDirButton(const QString& name, qint64 dirID) {
  // Only this route passes the name through PathStepCaption. Folders opened later, by popup or
  // double click, go to AddStep with their plain name.
  AddStep(false, space::PathStepCaption(name, true), dirID);
}

void TFormSpace::AddFavDirButton(const QString& name, qint64 dirID) {
  AddStep(true, name, dirID);
}

// Appends one step to the area's path: a button that returns to the folder, with a popup of its
// subfolders read from the cache as the step is made. It changes neither the current folder nor
// the view; callers set the folder and reload themselves.
void TFormSpace::AddStep(bool fav, const QString& caption, qint64 dirID) {
  QList<TDirBtn>& steps = fav ? FavDirBtn : DirBtn;
  QWidget* box = fav ? pnlFavPath : pnlSpacePath;
  // The index is captured by the handlers below and stays right for the button's whole life,
  // because TrimSteps removes steps from the end only.
  const int index = steps.size();
  TDirBtn step;
  step.DirID = dirID;
  step.btn = new QToolButton(box);
  step.btn->setObjectName(QStringLiteral("dirstep%1").arg(index));
  step.btn->setText(PlainCaption(caption));
  SetPlainToolTip(step.btn, caption);
  step.btn->setPopupMode(QToolButton::MenuButtonPopup);
  step.btn->setProperty("ButtonSkin", QStringLiteral("TOOLBUTTON"));
  step.btn->setMinimumWidth(space::PathStepWidth(caption) + 16);
  // The menu is a child of the button, since setMenu takes no ownership; deleting the button in
  // TrimSteps then deletes its popup and actions too.
  step.pop = new QMenu(step.btn);
  step.pop->setProperty("tag", index);
  for (const TDirInfo& sub : DataCache->GetChildDirList(CurLoginInfo.UserName, QString(), dirID)) {
    QAction* a = step.pop->addAction(QIcon(PicSource()->imlMenu.value(2)), PlainCaption(sub.DirName));
    a->setData(sub.DirID);
    connect(a, &QAction::triggered, this,
            [this, fav, index, id = sub.DirID, n = sub.DirName] { PopupItemClick(fav, index, id, n); });
  }
  step.btn->setMenu(step.pop);
  connect(step.btn, &QToolButton::clicked, this, [this, fav, index] { StepClick(fav, index); });
  auto* layout = static_cast<QHBoxLayout*>(box->layout());
  // Inserts before the closing stretch. Steps that were trimmed but not yet deleted may still be
  // in the layout, hidden, and don't disturb this.
  layout->insertWidget(layout->count() - 1, step.btn);
  steps.append(step);
}

void TFormSpace::TrimSteps(bool fav, int keep) {
  // Keeps the first keep steps and drops the rest from the end. The current folder is left alone,
  // so each caller has to set it to match the new last step.
  QList<TDirBtn>& steps = fav ? FavDirBtn : DirBtn;
  while (steps.size() > keep) {
    TDirBtn step = steps.takeLast();
    // The step's own popup may be the sender of this call: it goes when the event loop is back.
    step.btn->hide();
    step.btn->deleteLater();
  }
}

void TFormSpace::StepClick(bool fav, int index) {
  QList<TDirBtn>& steps = fav ? FavDirBtn : DirBtn;
  qint64& current = fav ? CurrentFavDir : CurrentDir;
  // A click on the step of the current folder does nothing, not even a reload. With the path A, B,
  // C, a click on B has index 1, so two steps are kept and B becomes current.
  if (index < 0 || index >= steps.size() || steps[index].DirID == current) return;
  TrimSteps(fav, index + 1);
  current = steps[index].DirID;
  ReloadArea(fav);
}

void TFormSpace::PopupItemClick(bool fav, int index, qint64 dirID, const QString& name) {
  qint64& current = fav ? CurrentFavDir : CurrentDir;
  if (dirID == current) return;
  // Keeps the step whose popup was used and drops what lay below it. With the path A, B, C,
  // choosing D from A's popup has index 0: one step is kept, D is added and the path reads A, D.
  TrimSteps(fav, index + 1);
  AddStep(fav, name, dirID);
  current = dirID;
  ReloadArea(fav);
}

void TFormSpace::OpenFolder(bool fav, const TDirInfo& dir) {
  (fav ? CurrentFavDir : CurrentDir) = dir.DirID;
  // All that is needed from dir is read before the reload, which clears the entry list that dir
  // may be part of. Keep ReloadArea last.
  AddStep(fav, dir.DirName, dir.DirID);
  ReloadArea(fav);
}

void TFormSpace::GoBack(bool fav) {
  QList<TDirBtn>& steps = fav ? FavDirBtn : DirBtn;
  // The root step is never removed, so the path always has a last step to take the current folder
  // from below.
  if (steps.size() <= 1) return;
  TrimSteps(fav, steps.size() - 1);
  (fav ? CurrentFavDir : CurrentDir) = steps.last().DirID;
  ReloadArea(fav);
}

// ---- reloads, searches and sorts ----

void TFormSpace::RefreshShow() {
  ReloadArea(!btnMy->isChecked());
}

void TFormSpace::ReloadArea(bool fav) {
  QStackedWidget* views = fav ? pgFavView : pgSpaceView;
  // Brings the view in line with the list and icon buttons first, then refills it. The own area
  // asks the server interface and then the cache for the sorted list; the favourites go through
  // the cache alone.
  views->setCurrentIndex(IconMode(fav) ? 1 : 0);
  fav ? RefreshFavorites() : RefreshMyResources();
}

void TFormSpace::RefreshMyResources() {
  // Loads first, then lets the cache deliver the same folder in the chosen order. When the load
  // fails or another one is still running, the sort is skipped too and the view stays as it was.
  if (LoadMyResources()) {
    if (cbSort->currentIndex() < 0) cbSort->setCurrentIndex(0);
    SortMyResources();
  }
}

void TFormSpace::RefreshSaveDir(qint64 pSaveDir) {
  // Called through the hook set in showEvent with the folder that was saved into; a save into a
  // folder other than the one shown needs no reload.
  if (pSaveDir == CurrentDir) LoadMyResources();
}

bool TFormSpace::LoadMyResources() {
  // Turns away a call that arrives while a load is still running. The guard object resets the flag
  // on every way out, including the failed query; without that, one failure would block all later
  // loads.
  if (ISSpaceRefreshing) return false;
  ISSpaceRefreshing = true;
  const auto done = qScopeGuard([this] { ISSpaceRefreshing = false; });
  // The query fills a local list, so ResourcesInfo still matches the view if it fails.
  TMyResources list;
  // A failed query leaves the view as it is and says nothing.
  if (!ResApi.QueryMyResource(CurrentDir, edtSearch->text(), list, QString(), true)) return false;
  ResourcesInfo = list;
  FillView(false);
  ShowSpaceDetails();
  return true;
}

void TFormSpace::SortMyResources() {
  TMyResources list;
  // Serves sorting and keyword search alike, since folder, keyword and order all go into the one
  // cache query. A still blank sort box, index -1, counts as 0.
  if (!DataCache->DC_QueryMyResource_sort(CurrentDir, edtSearch->text(), qMax(0, cbSort->currentIndex()),
                                          list))
    return;
  ResourcesInfo = list;
  FillView(false);
}

bool TFormSpace::KeywordRefused(QLineEdit* edit) {
  // Returns true when the caller must stop. The box has then been emptied, but the list has not
  // been queried again and keeps showing the previous result.
  if (!HasInvalidNameChars(edit->text(), true)) return false;
  MsgInfo(space::kForbiddenKeyword);
  edit->clear();
  return true;
}

void TFormSpace::SearchMyResources() {
  // The trimmed text is written back into the box because FillView reads the keyword from there
  // again to pick the subfolders; both queries must see the same text.
  edtSearch->setText(edtSearch->text().trimmed());
  if (KeywordRefused(edtSearch)) return;
  SortMyResources();
}

QString TFormSpace::FromTime() const {
  // Together with ToTime this spans whole days: the same day in both boxes gives 00:00:00 to
  // 23:59:59 of that day.
  return dtStart->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
}

QString TFormSpace::ToTime() const {
  return dtEnd->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59");
}

void TFormSpace::FixDates(bool start) {
  // Today is read anew on each change, so a form left open past midnight accepts the new day.
  // Raising the minimum above the end date makes Qt move the end date up to it; that calls this
  // method again with start false, which sets only a maximum, so it comes to rest.
  const QDate today = QDate::currentDate();
  if (start) {
    dtEnd->setMinimumDate(dtStart->date());
    dtStart->setMaximumDate(today);
  }
  dtEnd->setMaximumDate(today);
}

void TFormSpace::RefreshFavorites() {
  // The old favourites are dropped before the query, whatever it returns. The sort box must be set
  // by then, because its index is passed on as it is.
  FavoriteResources.clear();
  if (cbFavSort->currentIndex() < 0) cbFavSort->setCurrentIndex(0);
  DataCache->DC_QueryFavoriteResource_sort(CurLoginInfo.UserName, CurrentFavDir, FromTime(), ToTime(),
                                           edtFavSearch->text(), cbFavSort->currentIndex(),
                                           chkChoiced->isChecked(), chkFree->isChecked(), FavoriteResources);
  // Has to run before FillView, which copies the resources into the entry list; anything attached
  // later would not reach the details.
  space::AttachCatalogInfos(FavoriteResources);
  FillView(true);
  ShowFavDetails();
}

void TFormSpace::SortFavorites() {
  RefreshFavorites();
}

void TFormSpace::SearchFavorites() {
  if (KeywordRefused(edtFavSearch)) return;
  RefreshFavorites();
}

// ---- views ----

bool TFormSpace::IconMode(bool fav) const {
  return (fav ? btnFavIcon : btnSpaceIcon)->isChecked();
}

void TFormSpace::SetIconMode(bool fav, bool icon) {
  (icon ? (fav ? btnFavIcon : btnSpaceIcon) : (fav ? btnFavList : btnSpaceList))->setChecked(true);
  // The two views keep separate selections, so the details are redrawn for the view now active.
  // The reload then refills it, which also fits the grid's names to the present width, as
  // resizeEvent skips the grid while icons are shown.
  fav ? ShowFavDetails() : ShowSpaceDetails();
  ReloadArea(fav);
}

void TFormSpace::FillView(bool fav) {
  TSpaceEntries& entries = fav ? favEntries_ : spaceEntries_;
  // Rebuilds the entry list, folders first and then resources in query order, and fills both views
  // from it whichever is visible. The keyword filters the folders through GetChildDirList; the
  // resources were already chosen by the query that ran before.
  entries.clear();
  const QString key = (fav ? edtFavSearch : edtSearch)->text();
  const QList<TDirInfo> dirs =
      DataCache->GetChildDirList(CurLoginInfo.UserName, key, fav ? CurrentFavDir : CurrentDir);
  (fav ? inFavDirCount : inDirCount) = dirs.size();
  for (const TDirInfo& d : dirs) {
    TSpaceEntry e;
    e.IsFolder = true;
    e.Dir = d;
    entries.append(e);
  }
  if (fav) {
    for (const TSharedResource& r : FavoriteResources) entries.append(TSpaceEntry{false, TDirInfo(), r});
  } else {
    for (const TMyResource& r : ResourcesInfo)
      entries.append(TSpaceEntry{false, TDirInfo(), space::FromMyResource(r)});
  }
  FillGrid(fav);
  FillIcons(fav);
  (fav ? lblFavEmpty : lblSpaceEmpty)->setVisible(entries.isEmpty());
  // The views were filled without a selection: the detail panel must not keep describing a row
  // that has left the list (after a sort or a search, say).
  fav ? ShowFavDetails() : ShowSpaceDetails();
}

void TFormSpace::SetColumns(bool fav) {
  QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
  // The name column takes what the fixed ones leave, at least 40. With a viewport of 600 the own
  // grid gets 48 + 450 + 40 + 40 = 578, leaving 22 pixels free.
  const int width = g->viewport()->width();
  g->setColumnWidth(0, fav ? 50 : 48);
  g->setColumnWidth(1, qMax(40, width - 150));
  g->setColumnWidth(2, 40);
  g->setColumnWidth(3, 40);
  for (int c = 4; c < kColumns; ++c) g->setColumnHidden(c, true);
}

void TFormSpace::FillGrid(bool fav) {
  QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
  const TSpaceEntries& entries = fav ? favEntries_ : spaceEntries_;
  TFormPicSource* pics = PicSource();
  // Clearing the rows would otherwise emit selection changes and redraw the details in the middle
  // of the refill. FillView and resizeEvent see to the details or the selection afterwards.
  const QSignalBlocker quiet(g);
  g->clearContents();
  // Row 0 is an empty hidden row, so entry 0 stands in row 1 and three entries make four rows.
  // EntryAt relies on this shift.
  g->setRowCount(entries.size() + 1);
  g->setRowHeight(0, 0);
  g->setRowHidden(0, true);
  // The columns come first because the names are cut to the width of column 1 read on the next
  // line.
  SetColumns(fav);
  const int nameWidth = g->columnWidth(1);
  for (int i = 0; i < entries.size(); ++i) {
    const TSpaceEntry& e = entries[i];
    const int row = i + 1;
    g->setRowHeight(row, 48);
    const QString tip = e.Name();
    auto item = [&](int c, const QString& hint) {
      auto* it = new QTableWidgetItem;
      it->setToolTip(PlainTipText(hint));
      g->setItem(row, c, it);
      return it;
    };
    // Picture 0 is the folder; a resource takes the picture of the file category found from its
    // title. FillIcons uses the same numbers in its larger set.
    item(0, tip)->setIcon(QIcon(pics->iml32.value(e.IsFolder ? 0 : GetFileCategory(e.Res.Title))));
    item(1, tip)->setData(Qt::UserRole, e.Name());
    auto* cell = new QWidget;
    // The two lines sit in the middle of the row. The "精" badge stands in the name's line, before
    // the name; the date has a label of its own under both, so it starts where the dates of the
    // other rows start whatever the badge takes.
    auto* middle = new QVBoxLayout(cell);
    middle->setContentsMargins(2, 0, 2, 0);
    middle->addStretch();
    auto* lines = new QGridLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setHorizontalSpacing(4);
    lines->setVerticalSpacing(0);
    lines->setColumnStretch(1, 1);
    middle->addLayout(lines);
    middle->addStretch();
    auto* text = new QLabel(cell);
    text->setObjectName(QStringLiteral("name"));
    text->setTextFormat(Qt::RichText);
    // The cut name is kept as a property so that Highlight can rewrite the label in its other
    // style without measuring again. The full name remains in the item's data and tip.
    text->setProperty("shownName", FitName(e.Name(), nameWidth));
    text->setText(space::NameLine(text->property("shownName").toString(), false));
    auto* date = new QLabel(cell);
    date->setObjectName(QStringLiteral("date"));
    date->setTextFormat(Qt::RichText);
    date->setText(space::DateLine(e.Date()));
    if (fav && !e.IsFolder && e.Res.IsChoiced) {
      auto* badge = new QLabel(cell);
      badge->setObjectName(QStringLiteral("badge"));
      badge->setPixmap(pics->imlGrid.value(11));
      lines->addWidget(badge, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
      lines->addWidget(text, 0, 1);
    } else {
      lines->addWidget(text, 0, 0, 1, 2);
    }
    lines->addWidget(date, 1, 0, 1, 2);
    // Lets clicks on the name and date fall through to the grid; otherwise the label widget would
    // take them and the row would be neither selected nor opened.
    cell->setAttribute(Qt::WA_TransparentForMouseEvents);
    g->setCellWidget(row, 1, cell);
    if (!e.IsFolder) {
      item(2, e.IsFolder ? tip : QStringLiteral("预览"))
          ->setIcon(QIcon(pics->imlGrid.value(space::CanPreview(e.Res.Title) ? 13 : 15)));
      item(3, QStringLiteral("引用"))->setIcon(QIcon(pics->imlGrid.value(14)));
    } else {
      item(2, tip);
      item(3, tip);
    }
    item(fav ? kFavMarker : kSpaceMarker, tip)
        ->setText(e.IsFolder ? QStringLiteral("0") : QStringLiteral("1"));
  }
  g->clearSelection();
}

void TFormSpace::FillIcons(bool fav) {
  QListWidget* v = fav ? lv_space_fav : lv_spaceicon;
  const TSpaceEntries& entries = fav ? favEntries_ : spaceEntries_;
  const QSignalBlocker quiet(v);
  v->clear();
  for (const TSpaceEntry& e : entries) {
    auto* item = new QListWidgetItem(
        QIcon(PicSource()->iml48.value(e.IsFolder ? 0 : GetFileCategory(e.Res.Title))), e.Name(), v);
    // The same folder and resource marks as in the grid's hidden marker column.
    item->setData(Qt::UserRole, e.IsFolder ? QStringLiteral("0") : QStringLiteral("1"));
    item->setToolTip(PlainTipText(e.Name()));
  }
}

void TFormSpace::Highlight(bool fav, const QList<int>& rows) {
  QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
  const TSpaceEntries& entries = fav ? favEntries_ : spaceEntries_;
  // Restyles every row, not just the given ones, so rows that have left the selection lose their
  // highlight. The second bound stops at the last entry should grid and list differ in length.
  for (int row = 1; row < g->rowCount() && row - 1 < entries.size(); ++row) {
    QWidget* cell = g->cellWidget(row, 1);
    auto* text = cell ? cell->findChild<QLabel*>(QStringLiteral("name")) : nullptr;
    if (text)
      text->setText(space::NameLine(text->property("shownName").toString(), rows.contains(row)));
  }
}

const TSpaceEntry* TFormSpace::EntryAt(bool fav, int row) const {
  const TSpaceEntries& entries = fav ? favEntries_ : spaceEntries_;
  // Translates a row counted from 1 into its entry; anything else, such as -1 for no target or the
  // hidden row 0, gives null. The pointer leads into the entry list and is good only until the
  // next FillView.
  return row >= 1 && row <= entries.size() ? &entries[row - 1] : nullptr;
}

TSpaceEntries TFormSpace::Selected(bool fav) const {
  TSpaceEntries list;
  // Returns copies, in display order, from whichever view is active. The grid's rows are sorted
  // because the selection model doesn't promise to report them from top to bottom.
  if (IconMode(fav)) {
    QListWidget* v = fav ? lv_space_fav : lv_spaceicon;
    for (int i = 0; i < v->count(); ++i)
      if (v->item(i)->isSelected())
        if (const TSpaceEntry* e = EntryAt(fav, i + 1)) list.append(*e);
    return list;
  }
  QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
  QList<int> rows;
  for (const QModelIndex& i : g->selectionModel()->selectedRows()) rows.append(i.row());
  std::sort(rows.begin(), rows.end());
  for (int r : rows)
    if (const TSpaceEntry* e = EntryAt(fav, r)) list.append(*e);
  return list;
}

void TFormSpace::ShowSpaceDetails() {
  const bool icon = IconMode(false);
  // SpaceDetails decides every text and picture from the selection, none, one or several, and this
  // method only puts them on screen. A negative picture number clears the image.
  const TSpaceEntries sel = Selected(false);
  const space::TSpaceDetails d = space::SpaceDetails(sel, icon);
  imgSpace->setPixmap(d.Picture < 0 ? QPixmap() : PicSource()->iml128.value(d.Picture));
  // Just a single selected entry has a title worth repeating as a tip; for none or several the tip
  // is cleared.
  SetPlainToolTip(lblSpaceTitle, sel.size() == 1 ? d.Title : QString());
  lblSpaceTitle->setText(d.Title);
  if (d.FitTitle) FitLabelHint(lblSpaceTitle);
  lblSpaceSize->setText(d.Size);
  lblSpaceTime->setText(d.Time);
  lblSpaceType->setText(d.Type);
  lblSpaceShare->setText(d.Share);
  lblSpaceShare->setStyleSheet(d.ShareRefused ? QStringLiteral("color: red;") : QString());
  lblSpaceShare->setCursor(d.ShareRefused ? Qt::PointingHandCursor : Qt::ArrowCursor);
  lblSpaceStatus->setText(d.Status);
  // Highlighting belongs to the grid's name labels; the icon view has none.
  if (!icon) {
    QList<int> rows;
    for (const QModelIndex& i : AdvGrid_space->selectionModel()->selectedRows()) rows.append(i.row());
    Highlight(false, rows);
  }
}

void TFormSpace::ShowFavDetails() {
  const bool icon = IconMode(true);
  const TSpaceEntries sel = Selected(true);
  const space::TFavDetails d = space::FavDetails(sel, icon);
  imgFav->setPixmap(d.Picture < 0 ? QPixmap() : PicSource()->iml128.value(d.Picture));
  imgFavScore->setPixmap(d.ScorePicture < 0 ? QPixmap() : PicSource()->iml3.value(d.ScorePicture));
  lblFavScore->setText(d.ScoreText);
  SetPlainToolTip(lblFavTitle, sel.size() == 1 ? d.Title : QString());
  lblFavTitle->setText(d.Title);
  if (d.FitTitle) FitLabelHint(lblFavTitle);
  lblFavCount->setText(d.Count);
  lblFavSubject->setText(d.Subject);
  lblFavGrade->setText(d.Grade);
  lblFavTextbook->setText(d.Textbook);
  lblFavAuthorCap->setText(d.AuthorCaption);
  lblFavAuthor->setText(d.Author);
  lblFavAuthor->setProperty("tag", d.AuthorTag);
  lblFavSize->setText(d.Size);
  lblFavUpdate->setText(d.Update);
  lblFavCollect->setText(d.Collect);
  // The tip carries the complete summary, since the label below has room for a fitted piece of it.
  // Folders and multiple selections get no tip.
  SetPlainToolTip(lblFavRemark,
                  sel.size() == 1 && !sel.front().IsFolder ? sel.front().Res.Summary : QString());
  QString remark;
  if (!d.Remark.isEmpty())
    FitTextScaled(d.Remark, lblFavRemark->font().family(), lblFavRemark->font().pointSize(),
                  lblFavRemark->width(), this, lblFavRemark->height(), 17, remark);
  lblFavRemark->setText(remark);
  if (!icon) {
    QList<int> rows;
    for (const QModelIndex& i : AdvGrid_fav->selectionModel()->selectedRows()) rows.append(i.row());
    Highlight(true, rows);
  }
}

// ---- clicks and menus ----

void TFormSpace::GridClick(bool fav, int row, int column) {
  const TSpaceEntry* e = EntryAt(fav, row);
  if (!e || e->IsFolder) return;
  // Copied because a reload that comes before the preview or the cite is finished would clear the
  // list e points into.
  const TSharedResource res = e->Res;
  if (column == 2) PreviewResource(res);
  if (column == 3) CiteResource(res, false);
}

void TFormSpace::GridDoubleClick(bool fav, int row) {
  const TSpaceEntry* e = EntryAt(fav, row);
  // The folder is copied for the same reason: opening it refills the entry list.
  if (e && e->IsFolder) OpenFolder(fav, TDirInfo(e->Dir));
}

void TFormSpace::PrepareMenu(bool fav, int rowOrItem) {
  // Sets which actions are enabled and remembers the target row for the handlers. In the own area
  // the number of selected entries counts as well, so the selection must be final before this is
  // called.
  int count = 0;
  const TSpaceEntry* target = nullptr;
  const bool icon = IconMode(fav);
  if (fav) {
    // The favourites go by the row or item last right-clicked alone.
    target = EntryAt(true, rowOrItem);
    count = target ? 1 : 0;
  } else {
    count = icon ? int(lv_spaceicon->selectedItems().size())
                 : int(AdvGrid_space->selectionModel()->selectedRows().size());
    target = EntryAt(false, rowOrItem);
  }
  const space::TMenuState m = space::SpaceMenuState((fav ? FavDirBtn : DirBtn).size(), count, target, !fav);
  (fav ? actFavBack : actBack)->setEnabled(m.Back);
  (fav ? actFavOpen : actOpen)->setEnabled(m.Open);
  (fav ? actFavPreview : actPreview)->setEnabled(m.Preview);
  (fav ? actFavCite : actCite)->setEnabled(m.Cite);
  (fav ? favMenuTarget_ : menuTarget_) = target ? rowOrItem : -1;
}

void TFormSpace::ContextMenu(bool fav, const QPoint& pos) {
  int row = -1;
  if (IconMode(fav)) {
    QListWidget* v = fav ? lv_space_fav : lv_spaceicon;
    QListWidgetItem* item = v->itemAt(pos);
    row = item ? v->row(item) + 1 : -1;
    (fav ? FavCurrentPoint : CurrentPoint) = pos;
  } else {
    QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
    const QModelIndex at = g->indexAt(pos);
    row = at.isValid() && at.row() >= 1 ? at.row() : -1;
    (fav ? FavCurrentPoint : CurrentPoint) = QPoint(row, at.column());
    // A right click in the own grid keeps a selection of several rows, so the menu can act on
    // their count; with one or none, the clicked row becomes the selection. The favourites always
    // reduce it to the clicked row.
    if (row > 0 && (fav || g->selectionModel()->selectedRows().size() <= 1)) {
      g->clearSelection();
      g->selectRow(row);
    }
  }
  PrepareMenu(fav, row);
  QWidget* view = IconMode(fav) ? static_cast<QWidget*>(fav ? lv_space_fav : lv_spaceicon)
                                : static_cast<QWidget*>(fav ? AdvGrid_fav : AdvGrid_space);
  (fav ? pmFav : pmSpace)->popup(view->mapToGlobal(pos));
}

void TFormSpace::MenuOpen(bool fav) {
  const TSpaceEntry* e = EntryAt(fav, fav ? favMenuTarget_ : menuTarget_);
  if (e && e->IsFolder) OpenFolder(fav, TDirInfo(e->Dir));
}

void TFormSpace::MenuPreview(bool fav) {
  const TSpaceEntry* e = EntryAt(fav, fav ? favMenuTarget_ : menuTarget_);
  if (e && !e->IsFolder) PreviewResource(TSharedResource(e->Res));
}

void TFormSpace::MenuCite(bool fav) {
  const TSpaceEntry* e = EntryAt(fav, fav ? favMenuTarget_ : menuTarget_);
  if (e && !e->IsFolder) CiteResource(TSharedResource(e->Res), true);
}

QTabWidget* TFormSpace::ActiveTabs() const {
  // A preview opens as a page in the tabs of the area the user is looking at.
  return btnMy->isChecked() ? pgSpaceTabs : pgFavTabs;
}

void TFormSpace::PreviewResource(const TSharedResource& resource) {
  PreviewInTabs(ActiveTabs(), resource);
}

void TFormSpace::CiteResource(const TSharedResource& resource, bool fromMenu) {
  // Without a cite target there is nothing to cite into. A duplicate name is reported before the
  // question, so the user isn't asked to confirm a cite that would be turned down.
  if (!CiteTarget) return;
  // Only the menu route drops a resource without a positive ID or with a blank title, and it does
  // so silently.
  if (fromMenu && (resource.ID <= 0 || resource.Title.trimmed().isEmpty())) return;
  if (CiteTarget->NameExistsInSubLevel(resource.Title, space::kLibraryKind))
    return MsgInfo(space::kSameNameCite);
  if (!MsgOkCancel(space::kAskCite)) return;
  CiteTarget->AddLibrarySource(resource.ID, resource.Title);
}

bool TFormSpace::CheckCreateDirectory(const QString& pDirectory, int stype) const {
  Q_UNUSED(stype);
  // True when no entry listed in the active area, folder or resource, has exactly this name; upper
  // and lower case count as different.
  for (const TSpaceEntry& e : btnMy->isChecked() ? spaceEntries_ : favEntries_)
    if (e.Name() == pDirectory) return false;
  return true;
}

// ---- events ----

bool TFormSpace::event(QEvent* e) {
  if (e->type() == WM_SPACE_RELOAD) {
    // While the favourites are shown the event is consumed without a reload. Nothing is lost,
    // since going back to the own area reloads it.
    if (btnMy->isChecked()) RefreshMyResources();
    return true;
  }
  if (e->type() == WM_SPACE_FREEPREVIEW) {
    // The cast relies on the sender using a TSpaceEvent for this event type, with the resource ID
    // in wParam. The ID gives the name of the preview page, looked for in the own area's tabs
    // only; if no page has it, nothing happens.
    const qint64 id = static_cast<TSpaceEvent*>(e)->wParam;
    if (QWidget* page = FindNamedTab(pgSpaceTabs, kPreviewTabPrefix + QString::number(id)))
      ClosePreviewPage(pgSpaceTabs, pgSpaceTabs->indexOf(page), true);
    return true;
  }
  return QWidget::event(e);
}

void TFormSpace::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The preview host asks the shown space to reload after a save into a personal folder.
  SaveDirRefreshHook = {this, [this](qint64 dir) { RefreshSaveDir(dir); }};
  // The viewport has its real width only once the form is shown, so the column widths set while it
  // was being built are worked out again here, one time. Later changes come through resizeEvent.
  if (!shownOnce_) {
    shownOnce_ = true;
    SetColumns(false);
    SetColumns(true);
  }
}

void TFormSpace::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  for (bool fav : {false, true}) {
    if (IconMode(fav)) continue;
    QTableWidget* g = fav ? AdvGrid_fav : AdvGrid_space;
    // The names are cut to the column width, so a new width means refilling the grid, which loses
    // the selection; the selected rows are noted first. Selecting them again emits the change
    // signal, and that brings back the highlight and the details.
    QList<int> rows;
    for (const QModelIndex& i : g->selectionModel()->selectedRows()) rows.append(i.row());
    std::sort(rows.begin(), rows.end());
    FillGrid(fav);
    // Selects again as many rows as were selected, from the first of them.
    if (!rows.isEmpty())
      for (int r = rows.front(); r < rows.front() + rows.size() && r < g->rowCount(); ++r)
        g->selectionModel()->select(g->model()->index(r, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  for (QLabel* l : {lblSpaceEmpty, lblFavEmpty}) PlaceEmptyNotice(l);
}

void TFormSpace::PlaceEmptyNotice(QLabel* l) {
  if (!l) return;
  const QWidget* page = l->parentWidget();
  // At least as wide as the page, so the centred text sits in its middle, and never narrower than
  // the text itself: a page of 600 gives 600, a page of 100 with a text of 120 gives 120.
  l->setGeometry(0, 40, qMax(page->width(), l->sizeHint().width()), qMax(30, l->sizeHint().height()));
}

bool TFormSpace::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Resize)
    for (QLabel* l : {lblSpaceEmpty, lblFavEmpty})
      if (l && watched == l->parentWidget()) PlaceEmptyNotice(l);
  // Dates come from the calendar only.
  if ((watched == dtStart || watched == dtEnd) && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    // Returning true swallows the key. Tab and Backtab are let through so that the keyboard focus
    // can still leave the date box.
    return key != Qt::Key_Tab && key != Qt::Key_Backtab;
  }
  return QWidget::eventFilter(watched, e);
}
