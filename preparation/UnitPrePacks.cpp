/*
 * Shows the packages of one of four scopes, picked by exclusive buttons, with filters, sorting,
 * paging and a side pane about the chosen package. A query turns the filters into one stored
 * parameter record; LoadPacksPage sends it and FillPacksList keeps the reply in a shared page
 * list, from which the table and the pane are filled. The favourites scope uses the same request
 * but shows folders and packages in a grid or an icon view, with a row of buttons for the folder
 * path. Selecting an entry in any view leads to ShowPackageChosen, and actions find their package
 * through CurrentPackageID. Actions that change a package end by reloading the list or refreshing
 * its counters.
 */
#include "UnitPrePacks.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UScore.h"
#include "UnitComment.h"
#include "UnitFavorites.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreListParts.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitSharePackage.h"
#include "uColumnFit.h"
#include "uShowText.h"
#include "unitSharePrepare.h"

QPointer<TfrmPrePacks> frmPrePacks;

namespace {

const QString kLoadingPacks = QStringLiteral("正在加载备课包信息，请稍候...");
const QString kLoadingFolders = QStringLiteral("正在加载收藏夹信息，请稍候...");
const QString kNoPackage = QStringLiteral("请先选中想要操作的备课包！");
const QString kPickPackage = QStringLiteral("请先选择一个备课包，然后再进行操作！");
constexpr int kInfoWidth = 340;
constexpr int kFavRow = 48;

using prelist::InfoBox;

QPlainTextEdit* InfoMemo(QWidget* parent, const char* name) {
  auto* m = new QPlainTextEdit(parent);
  m->setObjectName(QLatin1String(name));
  m->setReadOnly(true);
  m->setMaximumHeight(60);
  return m;
}

// Falls back to the first entry when the "all" text is not in the list: findText gives -1 then,
// and max turns it into 0. An empty list simply stays without a selection.
void Fill(QComboBox* c, const QStringList& items) {
  c->clear();
  c->addItems(items);
  c->setCurrentIndex(std::max(0, c->findText(kPacksAll)));
}

// Bytes of the Chinese code page: ASCII one, everything else two.
int AnsiBytes(const QString& s) {
  int n = 0;
  for (QChar c : s) n += c.unicode() < 0x80 ? 1 : 2;
  return n;
}

// One decimal for display, so 4 reads "4.0". Infinite and not-a-number scores read "0.0".
QString ScoreText(double score) {
  return QString::asprintf("%.1f", std::isfinite(score) ? score : 0.0);
}

// The shortest general form of a number that reads back the same ("4.5", "4").
QString GeneralNumber(double v) {
  return QString::number(std::isfinite(v) ? v : 0.0, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// One record for the whole program, returned by reference because several steps write into it:
// btnQueryClick replaces it, the sort bar adds its order and the favourites views set the folder.
rPacksListParam& PacksListParam() {
  static rPacksListParam q;
  return q;
}

// The reply behind the rows now on show. Each load replaces it, so a pointer or reference into its
// lists, such as the result of PackageOf, must not be kept across a load.
rTaskList& PacksPageList() {
  static rTaskList page;
  return page;
}

QPixmap ExcellentMark() {
  QPixmap pm(16, 16);
  pm.fill(Qt::transparent);
  QPainter g(&pm);
  g.setRenderHint(QPainter::Antialiasing);
  g.setBrush(QColor(0xd9, 0x35, 0x2b));
  g.setPen(Qt::NoPen);
  g.drawEllipse(1, 1, 14, 14);
  g.setPen(Qt::white);
  QFont f = g.font();
  // A pixel size keeps the character inside the 14-pixel disc whatever the screen's font scaling;
  // a point size would grow with it.
  f.setPixelSize(10);
  f.setBold(true);
  g.setFont(f);
  g.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("精"));
  return pm;
}

// Creates the widgets, connects them and calls IniData last, since that fills and resets widgets
// made here. No package is requested yet: the first load comes from showEvent, which clicks a
// scope button.
TfrmPrePacks::TfrmPrePacks(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPrePacks"));
  setWindowTitle(QStringLiteral("备课包"));
  setAutoFillBackground(true);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(4, 4, 4, 4);

  auto push = [this](const char* name, const QString& text) { return prelist::Button(this, name, text); };
  auto scope = [this](const char* name, const QString& text) {
    return prelist::ModeButton(this, name, text);
  };
  auto* tools = new QHBoxLayout;
  btnLed = scope("btnLed", QStringLiteral("  我负责的包  "));
  btnJoined = scope("btnJoined", QStringLiteral("  我参与的包  "));
  btnFavorites = scope("btnFavorites", QStringLiteral("  我收藏的包  "));
  btnShared = scope("btnShared", QStringLiteral("  系统共享包  "));
  btnView = push("btnView", QStringLiteral("  查看  "));
  btnShare = push("btnShare", QStringLiteral("  共享  "));
  btnCollect = push("btnCollect", QStringLiteral("    收藏  "));
  btnUncollect = push("btnUncollect", QStringLiteral("  取消收藏  "));
  btnDelete = push("btnDelete", QStringLiteral("  删除  "));
  // The list type is spelled out because push buttons and tool buttons are mixed, and no common
  // pointer type would be deduced for them.
  for (QWidget* w : std::initializer_list<QWidget*>{btnLed, btnJoined, btnFavorites, btnShared, btnView,
                                                    btnShare, btnCollect, btnUncollect, btnDelete})
    tools->addWidget(w);
  tools->addStretch();
  root->addLayout(tools);

  auto* filters = new QGridLayout;
  auto combo = [this](const char* name) { return prelist::FilterCombo(this, name); };
  cbbPackType = combo("cbbPackType");
  cbbSubject = combo("cbbSubject");
  cbbGrade = combo("cbbGrade");
  cbbLessonType = combo("cbbLessonType");
  cbbRange = combo("cbbRange");
  edtKey = prelist::PacksKeywordBox(this);
  btnQuery = push("btnQuery", QStringLiteral("查询"));
  btnClear = push("btnClear", QStringLiteral("清空条件"));
  prelist::AddFilterCells(filters, this,
                          {{"备课类型：", cbbPackType},
                           {"学科：", cbbSubject},
                           {"年级：", cbbGrade},
                           {"课程类型：", cbbLessonType},
                           {"共享范围：", cbbRange},
                           {"关键字：", edtKey}},
                          3, Qt::AlignRight);
  // Three label and box pairs fill columns 0 to 5, so the buttons go to column 6 and the empty
  // column 7 takes up the spare width.
  filters->addWidget(btnQuery, 0, 6);
  filters->addWidget(btnClear, 1, 6);
  filters->setColumnStretch(7, 1);
  root->addLayout(filters);

  sortBar = new TPacksSortBar(this);
  root->addWidget(sortBar);

  auto* body = new QHBoxLayout;
  auto* listSide = new QVBoxLayout;
  // These twenty headings stand in the same order as the cells built in FillPacksList, and the
  // c... constants index both. A column added or moved here must be changed in all three places.
  trlPacks = prelist::FlatList(
      this, "trlPacks",
      {QStringLiteral("序号"),           QStringLiteral("备课包ID"), QStringLiteral("负责人ID"),
       QStringLiteral("备课包名称"),     QStringLiteral("备课类型"), QStringLiteral("版本"),
       QStringLiteral("学科"),           QStringLiteral("年级"),     QStringLiteral("课时"),
       QStringLiteral("负责人"),         QStringLiteral("共享范围"), QStringLiteral("审核状态ID"),
       QStringLiteral("审核状态"),       QStringLiteral("课程类型"), QStringLiteral("收藏夹名称"),
       QStringLiteral("浏览量"),         QStringLiteral("收藏量"),   QStringLiteral("评论量"),
       QStringLiteral("起始共享范围ID"), QStringLiteral("评分")});
  trlPacks->setUniformRowHeights(true);
  // The hidden columns carry IDs that the handlers read back from the row, for example the package
  // ID in CurrentPackageID and the starting scope in btnShareClick.
  for (int c : {cID, cMaster, cStateID, cStartScope}) trlPacks->setColumnHidden(c, true);
  trlPacks->header()->setMinimumSectionSize(0);
  trlPacks->setColumnWidth(cFolders, 0);
  // Every column as wide as its texts, the name with the spare room; the list scrolls sideways
  // where the columns need more than it has, rather than hiding the last ones past its edge.
  FitColumns(trlPacks, cName, {cFolders});
  // Mouse presses in an item view are delivered to its viewport, so a filter on the list itself
  // would not see them.
  trlPacks->viewport()->installEventFilter(this);
  listSide->addWidget(trlPacks, 1);
  lblEmpty = prelist::NoRecordsNotice(trlPacks, "lblEmpty");

  pnlFavorites = new QWidget(this);
  pnlFavorites->setObjectName(QStringLiteral("pnlFavorites"));
  auto* fl = new QVBoxLayout(pnlFavorites);
  fl->setContentsMargins(0, 0, 0, 0);
  auto* favBar = new QHBoxLayout;
  pnlLevels = new QWidget(pnlFavorites);
  pnlLevels->setObjectName(QStringLiteral("pnlLevels"));
  levelLayout = new QHBoxLayout(pnlLevels);
  levelLayout->setContentsMargins(0, 0, 0, 0);
  levelLayout->setSpacing(2);
  levelLayout->addStretch();
  favBar->addWidget(pnlLevels, 1);
  btnListView = new QToolButton(pnlFavorites);
  btnListView->setObjectName(QStringLiteral("btnListView"));
  btnListView->setText(QStringLiteral("列表"));
  btnIconView = new QToolButton(pnlFavorites);
  btnIconView->setObjectName(QStringLiteral("btnIconView"));
  btnIconView->setText(QStringLiteral("图标"));
  favBar->addWidget(btnListView);
  favBar->addWidget(btnIconView);
  fl->addLayout(favBar);
  // Ten columns: the picture, the name, and eight data columns from fMaster to fScore. The latter
  // are hidden below and serve only to keep the values of each row.
  AdvGrid_fav = new QTableWidget(0, 10, pnlFavorites);
  AdvGrid_fav->setObjectName(QStringLiteral("AdvGrid_fav"));
  AdvGrid_fav->horizontalHeader()->hide();
  AdvGrid_fav->verticalHeader()->hide();
  AdvGrid_fav->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvGrid_fav->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvGrid_fav->setSelectionMode(QAbstractItemView::SingleSelection);
  AdvGrid_fav->setContextMenuPolicy(Qt::CustomContextMenu);
  AdvGrid_fav->setShowGrid(false);
  AdvGrid_fav->setIconSize(QSize(32, 32));
  AdvGrid_fav->horizontalHeader()->setMinimumSectionSize(0);
  // Lets ShowFavoriteList give its leading row a height of 0.
  AdvGrid_fav->verticalHeader()->setMinimumSectionSize(0);
  AdvGrid_fav->horizontalHeader()->setStretchLastSection(false);
  for (int c = fMaster; c <= fScore; ++c) AdvGrid_fav->setColumnHidden(c, true);
  AdvGrid_fav->setColumnWidth(fPicture, 50);
  fl->addWidget(AdvGrid_fav, 1);
  lv_space_fav = new QListWidget(pnlFavorites);
  lv_space_fav->setObjectName(QStringLiteral("lv_space_fav"));
  lv_space_fav->setViewMode(QListView::IconMode);
  lv_space_fav->setIconSize(QSize(48, 48));
  lv_space_fav->setResizeMode(QListView::Adjust);
  lv_space_fav->setMovement(QListView::Static);
  lv_space_fav->setWordWrap(true);
  lv_space_fav->setGridSize(QSize(110, 90));
  lv_space_fav->setContextMenuPolicy(Qt::CustomContextMenu);
  lv_space_fav->hide();
  fl->addWidget(lv_space_fav, 1);
  lblFavEmpty = prelist::NoRecordsNotice(pnlFavorites, "lblFavEmpty");
  // One menu serves the grid and the icon view. ShowFavPopup records the entry it was opened for
  // and enables the actions that fit.
  popFav = new QMenu(this);
  popFav->setObjectName(QStringLiteral("popFav"));
  actUp = popFav->addAction(QStringLiteral("返回上一层"));
  actOpenFolder = popFav->addAction(QStringLiteral("打开收藏夹"));
  actOpenPack = popFav->addAction(QStringLiteral("打开备课包"));
  pnlFavorites->hide();
  listSide->addWidget(pnlFavorites, 1);

  pager = new TListPager(this);
  listSide->addWidget(pager);
  body->addLayout(listSide, 1);

  infoPane_ = prelist::AddInfoPane(this, body, kInfoWidth, "pcPacksInfo");
  btnInfoToggle = infoPane_.Toggle;
  pnlInfo = infoPane_.Panel;
  pcPacksInfo = infoPane_.Tabs;

  auto* detail = new QWidget;
  auto* dl = new QGridLayout(detail);
  dl->setVerticalSpacing(3);
  edtName = InfoBox(detail, "edtName");
  edtMaster = InfoBox(detail, "edtMaster");
  edtPackType = InfoBox(detail, "edtPackType");
  edtSubject = InfoBox(detail, "edtSubject");
  edtGrade = InfoBox(detail, "edtGrade");
  edtPublish = InfoBox(detail, "edtPublish");
  edtChapter = InfoBox(detail, "edtChapter");
  edtClassHour = InfoBox(detail, "edtClassHour");
  edtClass = InfoBox(detail, "edtClass");
  edtLessonType = InfoBox(detail, "edtLessonType");
  memComm = InfoMemo(detail, "memComm");
  edtPageviews = InfoBox(detail, "edtPageviews");
  edtCollections = InfoBox(detail, "edtCollections");
  edtComments = InfoBox(detail, "edtComments");
  edtScope = InfoBox(detail, "edtScope");
  edtState = InfoBox(detail, "edtState");
  btnChapter = prelist::ChapterButton(detail);
  // The sixteen cells fill rows 0 to 15, so r is 16: the score line goes there and row 17 takes
  // the spare height, which keeps the boxes together at the top.
  int r = prelist::AddInfoRows(dl, detail,
                               {{"备课包名称：", edtName},
                                {"负责人：", edtMaster},
                                {"备课类型：", edtPackType},
                                {"学科：", edtSubject},
                                {"年级：", edtGrade},
                                {"版本：", edtPublish},
                                {"教材章节：", edtChapter},
                                {"课时：", edtClassHour},
                                {"授课班级：", edtClass},
                                {"课程类型：", edtLessonType},
                                {"备课包说明：", memComm},
                                {"浏览量：", edtPageviews},
                                {"收藏量：", edtCollections},
                                {"评论量：", edtComments},
                                {"共享范围：", edtScope},
                                {"审核状态：", edtState}},
                               0, edtChapter, btnChapter);
  auto* scoreRow = new QHBoxLayout;
  lblScore = new QLabel(QStringLiteral("0"), detail);
  lblScore->setObjectName(QStringLiteral("lblScore"));
  imgScore = new QLabel(detail);
  imgScore->setObjectName(QStringLiteral("imgScore"));
  // The number of the star picture is kept beside the pixmap, because a pixmap cannot tell which
  // picture it shows. ShowScore and ClearPackDetails set both together.
  imgScore->setProperty("Picture", 0);
  imgScore->setPixmap(StarStrip(0));
  btnScore = new QPushButton(QStringLiteral("我要评分"), detail);
  btnScore->setObjectName(QStringLiteral("btnScore"));
  // Stays hidden until a package of another teacher is chosen; ShowPackageChosen decides that.
  btnScore->hide();
  scoreRow->addWidget(imgScore);
  scoreRow->addWidget(lblScore);
  scoreRow->addStretch();
  scoreRow->addWidget(btnScore);
  dl->addWidget(new QLabel(QStringLiteral("评分："), detail), r, 0, Qt::AlignRight);
  dl->addLayout(scoreRow, r, 1, 1, 2);
  dl->setRowStretch(r + 1, 1);
  pcPacksInfo->addTab(detail, QStringLiteral("备课包详情"));

  lvTeachers = prelist::TeachersList();
  pcPacksInfo->addTab(lvTeachers, QStringLiteral("参与老师"));

  auto* talk = new QWidget;
  auto* tl = new QVBoxLayout(talk);
  auto* tb = new QHBoxLayout;
  tb->addWidget(new QLabel(QStringLiteral("评论列表"), talk));
  tb->addStretch();
  btnPublish = new QPushButton(QStringLiteral("发表"), talk);
  btnPublish->setObjectName(QStringLiteral("btnPublish"));
  btnRefresh = new QPushButton(QStringLiteral("刷新"), talk);
  btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
  // Both comment buttons need a package: ShowPackageChosen enables them and ShowNoPackage disables
  // them again.
  btnPublish->setEnabled(false);
  btnRefresh->setEnabled(false);
  tb->addWidget(btnPublish);
  tb->addWidget(btnRefresh);
  tl->addLayout(tb);
  lvComments = prelist::FlatList(
      talk, "lvComments",
      {QStringLiteral("序号"), QStringLiteral("评论标题"), QStringLiteral("姓名"), QStringLiteral("评论时间"),
       QStringLiteral("ID"), QStringLiteral("TeacherID"), QStringLiteral("Content"),
       QStringLiteral("PackageID"), QStringLiteral("IsEvaluation")});
  // Hidden, but read by position: column 4 holds the comment's ID, which btnPublishClick searches
  // for, and column 6 its text, which CommentRowSelected displays.
  for (int c = 4; c <= 8; ++c) lvComments->setColumnHidden(c, true);
  FitColumns(lvComments, 1);
  tl->addWidget(lvComments, 1);
  tl->addWidget(new QLabel(QStringLiteral("评论详情"), talk));
  memCommentDetail = new QPlainTextEdit(talk);
  memCommentDetail->setObjectName(QStringLiteral("memCommentDetail"));
  memCommentDetail->setReadOnly(true);
  memCommentDetail->setMaximumHeight(120);
  tl->addWidget(memCommentDetail);
  pcPacksInfo->addTab(talk, QStringLiteral("评论"));

  auto* review = new QWidget;
  auto* rl = new QGridLayout(review);
  lvReviews =
      prelist::FlatList(review, "lvReviews",
                        {QStringLiteral("序号"), QStringLiteral("提交人"), QStringLiteral("提交人操作"),
                         QStringLiteral("提交时间"), QStringLiteral("审核人"), QStringLiteral("审核人操作"),
                         QStringLiteral("审核时间")});
  FitColumns(lvReviews);
  rl->addWidget(lvReviews, 0, 0, 1, 2);
  edtSubmitter = InfoBox(review, "edtSubmitter");
  edtSubmitDept = InfoBox(review, "edtSubmitDept");
  memSubmitDesc = InfoMemo(review, "memSubmitDesc");
  edtVerifier = InfoBox(review, "edtVerifier");
  edtVerifyDept = InfoBox(review, "edtVerifyDept");
  edtAuditDept = InfoBox(review, "edtAuditDept");
  memVerifyView = InfoMemo(review, "memVerifyView");
  // Starts at row 1 because the list takes row 0, which also gets the spare height below.
  prelist::AddInfoRows(rl, review,
                       {{"提交人：", edtSubmitter},
                        {"所属部门：", edtSubmitDept},
                        {"提交说明：", memSubmitDesc},
                        {"审核人：", edtVerifier},
                        {"所属部门：", edtVerifyDept},
                        {"审核部门：", edtAuditDept},
                        {"审核意见：", memVerifyView}},
                       1);
  rl->setRowStretch(0, 1);
  pcPacksInfo->addTab(review, QStringLiteral("审核记录"));
  root->addLayout(body, 1);

  connect(btnLed, &QToolButton::clicked, this, [this] { ScopeClick(btnLed); });
  connect(btnJoined, &QToolButton::clicked, this, [this] { ScopeClick(btnJoined); });
  connect(btnFavorites, &QToolButton::clicked, this, [this] { ScopeClick(btnFavorites); });
  connect(btnShared, &QToolButton::clicked, this, [this] { ScopeClick(btnShared); });
  connect(btnQuery, &QPushButton::clicked, this, &TfrmPrePacks::btnQueryClick);
  // Enter in the keyword box searches, as "查询" does (the page has no default button of its own).
  connect(edtKey, &QLineEdit::returnPressed, btnQuery, &QPushButton::click);
  connect(btnClear, &QPushButton::clicked, this, &TfrmPrePacks::btnClearClick);
  connect(btnView, &QPushButton::clicked, this, &TfrmPrePacks::btnViewClick);
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPrePacks::btnDeleteClick);
  connect(btnShare, &QPushButton::clicked, this, &TfrmPrePacks::btnShareClick);
  connect(btnCollect, &QPushButton::clicked, this, &TfrmPrePacks::btnCollectClick);
  connect(btnUncollect, &QPushButton::clicked, this, &TfrmPrePacks::btnUncollectClick);
  connect(btnScore, &QPushButton::clicked, this, &TfrmPrePacks::btnScoreClick);
  connect(btnPublish, &QPushButton::clicked, this, &TfrmPrePacks::btnPublishClick);
  connect(btnRefresh, &QPushButton::clicked, this, &TfrmPrePacks::btnRefreshClick);
  // A folder is loaded as a whole, so in the favourites scope the page number is not used and the
  // open folder is loaded again.
  pager->OnPage = [this](int page) {
    if (FavoritesScope())
      OpenFolder(CurrentFavDir);
    else
      LoadPacksPage(page);
  };
  // A new order changes which packages fall on which page, so the paged scopes go back to page 1
  // and do not stay where they were.
  sortBar->OnChange = [this] {
    if (FavoritesScope())
      OpenFolder(CurrentFavDir);
    else
      LoadPacksPage(1);
  };
  connect(trlPacks, &QTreeWidget::itemSelectionChanged, this, &TfrmPrePacks::RowSelected);
  connect(trlPacks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->isSelected()) btnView->click();
  });
  // Participants (tab 1) and comments (tab 2) are requested only when their tab comes forward;
  // details and audit records are already in the list's reply. The loading flag also blocks this
  // handler when code switches tabs, as ShowPackageChosen does.
  connect(pcPacksInfo, &QTabWidget::currentChanged, this, [this](int index) {
    const qint64 id = CurrentPackageID();
    if (id <= 0 || PacksListLoading) return;
    if (index == 1) LoadPackTeachers(id);
    if (index == 2) btnRefreshClick();
  });
  connect(lvReviews, &QTreeWidget::itemSelectionChanged, this, &TfrmPrePacks::ReviewRowSelected);
  connect(lvComments, &QTreeWidget::itemSelectionChanged, this, &TfrmPrePacks::CommentRowSelected);
  connect(btnChapter, &QPushButton::clicked, this,
          [this] { BrowseChapter(edtSubject, edtGrade, edtChapter, this); });
  // The favourites views.
  connect(AdvGrid_fav, &QTableWidget::itemSelectionChanged, this, &TfrmPrePacks::FavRowSelected);
  connect(lv_space_fav, &QListWidget::itemSelectionChanged, this, &TfrmPrePacks::FavIconSelected);
  // Kind 0 is a folder and kind 1 a package, as written by the two functions that fill the views.
  // A folder gets its path button before it is opened; a package goes through the view button,
  // which acts on the selected entry and not on the ID passed in.
  const auto openEntry = [this](int kind, qint64 id, const QString& name) {
    if (kind == 0) {
      AddFolderLevel(name, id);
      OpenFolder(id);
    } else if (kind == 1) {
      btnView->click();
    }
  };
  connect(AdvGrid_fav, &QTableWidget::cellDoubleClicked, this, [this, openEntry](int row, int) {
    // Row 0 is the empty row ShowFavoriteList puts at the top, so entries start at row 1.
    if (row <= 0 || !AdvGrid_fav->item(row, fKind)) return;
    openEntry(AdvGrid_fav->item(row, fKind)->text().toInt(), AdvGrid_fav->item(row, fID)->text().toLongLong(),
              AdvGrid_fav->item(row, fPlainName)->text());
  });
  connect(lv_space_fav, &QListWidget::itemDoubleClicked, this, [openEntry](QListWidgetItem* item) {
    const QStringList sub = item->data(Qt::UserRole).toStringList();
    if (sub.size() >= 2) openEntry(sub[0].toInt(), sub[1].toLongLong(), item->text());
  });
  connect(AdvGrid_fav, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    const int row = AdvGrid_fav->rowAt(pos.y());
    if (row > 0) {
      // Selected before the menu opens, because opening a package from the menu acts on the
      // selection.
      AdvGrid_fav->selectRow(row);
      CurSelectRow = row;
      ShowFavPopup(AdvGrid_fav->viewport()->mapToGlobal(pos), AdvGrid_fav->item(row, fKind)->text().toInt(),
                   AdvGrid_fav->item(row, fID)->text().toLongLong());
    } else {
      // Kind -1 matches neither a folder nor a package, so only the way back up can be enabled
      // over empty space.
      ShowFavPopup(AdvGrid_fav->viewport()->mapToGlobal(pos), -1, 0);
    }
  });
  connect(lv_space_fav, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QListWidgetItem* item = lv_space_fav->itemAt(pos);
    const QStringList sub = item ? item->data(Qt::UserRole).toStringList() : QStringList();
    if (item) lv_space_fav->setCurrentItem(item);
    ShowFavPopup(lv_space_fav->viewport()->mapToGlobal(pos), sub.size() >= 2 ? sub[0].toInt() : -1,
                 sub.size() >= 2 ? sub[1].toLongLong() : 0);
  });
  connect(actUp, &QAction::triggered, this, [this] {
    if (FavDirBtn.size() < 2) return;
    // The last two levels are size - 1 and size - 2, and keeping everything up to size - 2 drops
    // just the open folder. With three levels this calls FreeLevelsAfter(1), and levels 0 and 1
    // remain.
    FreeLevelsAfter(int(FavDirBtn.size()) - 2);
    OpenFolder(FavDirBtn.last().DirID);
  });
  connect(actOpenFolder, &QAction::triggered, this, [this] {
    if (popKind_ != 0) return;
    // The menu carries only the folder's ID, so its name for the path button is looked up in the
    // loaded folder list.
    QString name;
    for (const rFavorites& f : PageFavoriteFolders)
      if (f.FavoriteID == popID_) name = f.FavoriteName;
    AddFolderLevel(name, popID_);
    OpenFolder(popID_);
  });
  connect(actOpenPack, &QAction::triggered, this, [this] { btnView->click(); });
  connect(btnListView, &QToolButton::clicked, this, [this] { SetIconView(false); });
  connect(btnIconView, &QToolButton::clicked, this, [this] { SetIconView(true); });

  IniData();
}

// Puts the page into the state before a first query. With PacksQueryReady false, LoadPacksPage
// refuses to run until btnQueryClick has built a parameter record.
void TfrmPrePacks::IniData() {
  sortBar->Reset();
  PacksQueryReady = false;
  PacksListLoading = false;
  pcPacksInfo->setCurrentIndex(0);
  pager->Withdraw();
  QStringList types;
  for (const rPackType& t : PackTypeList) types << t.Name;
  Fill(cbbPackType, types);
  // The "all" entry is put in front of the lesson types here, while the package types are offered
  // just as PackTypeList has them.
  QStringList lessons{kPacksAll};
  for (const rLessonType& t : LessonTypeList) lessons << t.LessonType;
  Fill(cbbLessonType, lessons);
  FillFilters();
}

// The scope of led packages is also the answer when no button is checked, which is the case while
// the constructor runs IniData.
QString TfrmPrePacks::CurrentScopeName() const {
  if (btnJoined->isChecked()) return QStringLiteral("我参与的");
  if (btnFavorites->isChecked()) return QStringLiteral("我收藏的");
  if (btnShared->isChecked()) return QStringLiteral("系统共享");
  return QStringLiteral("我负责的");
}

bool TfrmPrePacks::FavoritesScope() const {
  return btnFavorites->isChecked();
}

// The choices depend on the scope, so they are built anew on every scope change, which also drops
// the selections made in these three lists.
void TfrmPrePacks::FillFilters() {
  const QString scope = CurrentScopeName();
  Fill(cbbSubject, PackSubjectItems(scope));
  Fill(cbbGrade, PackGradeItems(scope));
  Fill(cbbRange, PackRangeItems(scope));
}

void TfrmPrePacks::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A restore from minimised shows the page again without its ever having left: the filters,
  // the sort, the open folder and the page shown stay as they were.
  if (event->spontaneous()) return;
  // A click goes through ScopeClick, so each real showing of the page resets the filters and loads
  // again.
  if (OpenFavoritePacks)
    btnFavorites->click();
  else
    btnLed->click();
}

void TfrmPrePacks::SetInfoCollapsed(bool collapsed) {
  prelist::SetInfoPaneCollapsed(infoPane_, collapsed);
}

// Handles only a press beside the rows. Dropping the selection makes RowSelected empty the pane,
// while SelectedPackageID has to be reset here because that path does not touch it. The event is
// passed on in every case.
bool TfrmPrePacks::eventFilter(QObject* watched, QEvent* event) {
  if (watched == trlPacks->viewport() && event->type() == QEvent::MouseButtonPress) {
    const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (!trlPacks->itemAt(pos)) {
      trlPacks->clearSelection();
      trlPacks->setCurrentItem(nullptr);
      SelectedPackageID = -1;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The notices are in no layout, so they are sized and moved by hand, 10 pixels from the left edge
// of over. mapTo requires the notice's parent to be an ancestor of over. Raising keeps the text
// above the list it covers.
void TfrmPrePacks::PlaceNotice(QLabel* notice, QWidget* over, int top) {
  notice->adjustSize();
  notice->move(over->mapTo(notice->parentWidget(), QPoint(10, top)));
  notice->raise();
}

// The filters are refilled before they are cleared, so that clearing selects from the new scope's
// entries. The query comes after the button and view changes, because it reads the scope from the
// checked button.
void TfrmPrePacks::ScopeClick(QToolButton* scope) {
  SelectedPackageID = -1;
  // All four are set here because a click on a checkable button flips it: a second click on the
  // active scope would otherwise leave none checked.
  for (QToolButton* b : {btnLed, btnJoined, btnFavorites, btnShared}) b->setChecked(b == scope);
  FillFilters();
  btnClear->click();
  const bool led = scope == btnLed, fav = scope == btnFavorites, shared = scope == btnShared;
  btnShare->setVisible(led);
  // RowSelected may have put another caption on this button for the row chosen before.
  btnShare->setText(QStringLiteral("  共享  "));
  btnDelete->setVisible(led);
  btnCollect->setVisible(shared);
  btnUncollect->setVisible(fav);
  lblEmpty->hide();
  lblFavEmpty->hide();
  if (!fav) {
    pnlFavorites->hide();
    trlPacks->show();
    btnQuery->click();
    return;
  }
  // Every entry starts again at the top folder in the list view.
  trlPacks->clear();
  trlPacks->hide();
  pager->hide();
  pnlFavorites->show();
  iconView_ = false;
  AdvGrid_fav->show();
  lv_space_fav->hide();
  btnListView->show();
  btnIconView->show();
  // The name column gets what the 50-pixel picture column and a 10-pixel margin leave, but at
  // least 100: a viewport of 700 gives 640. It is set before the query because ShowFavoriteList
  // fits the names to this width.
  AdvGrid_fav->setColumnWidth(fName, std::max(100, AdvGrid_fav->viewport()->width() - 50 - 10));
  const prelist::TLoadingShown loading(kLoadingFolders);
  if (!LoadFavoriteFolders()) return;
  // Removes the whole old path. The query then opens the top folder, which LoadFavoriteFolders has
  // just made current, and AddFolderLevel gives it the first button of the new path.
  FreeLevelsAfter(-1);
  btnQuery->click();
  AddFolderLevel(PFavoriteName, PFavoriteID);
}

// Resets the inputs but builds no query; the stored parameter record keeps its filters until the
// query button is pressed.
void TfrmPrePacks::btnClearClick() {
  for (QComboBox* c : {cbbPackType, cbbSubject, cbbGrade, cbbLessonType, cbbRange})
    c->setCurrentIndex(std::max(0, c->findText(kPacksAll)));
  edtKey->clear();
  sortBar->Reset();
}

void TfrmPrePacks::btnQueryClick() {
  const QString keyword = edtKey->text().trimmed();
  // Leaves before anything is changed, so after a refused keyword the previous query is still
  // valid for paging and sorting.
  if (prelist::RefuseKeyword(edtKey, PacksKeywordRefused(keyword))) return;
  PacksQueryReady = false;
  TPacksFilter f = prelist::PacksFilterOf(CurrentScopeName(), cbbPackType, cbbSubject, cbbGrade,
                                          cbbLessonType, cbbRange, keyword);
  // Outside the favourites scope no folder applies, which is expressed as -1.
  f.FavoritesID = FavoritesScope() ? CurrentFavDir : -1;
  PacksListParam() = BuildPacksQuery(f);
  PacksQueryReady = true;
  if (FavoritesScope()) {
    // Here the load happens inside OpenFolder, which also fills the view in use, so LoadPacksPage
    // must not be called a second time.
    if (CurrentFavDir > 0) OpenFolder(CurrentFavDir);
    return;
  }
  LoadPacksPage(1);
}

// Sends the stored query for one page and returns whether it succeeded. The sort bar and the query
// button are blocked for the duration and released on both outcomes.
bool TfrmPrePacks::LoadPacksPage(int page) {
  if (!PacksQueryReady) {
    MsgInfo(kQueryFirst);
    return false;
  }
  sortBar->SetBusy(true);
  sortBar->WriteInto(PacksListParam());
  // The sort order goes into the stored record and so lasts, but the page number is set only in
  // this copy.
  rPacksListParam q = PacksListParam();
  btnQuery->setEnabled(false);
  bool ok = false;
  {
    // The block ends the loading box before the controls are released below.
    const prelist::TLoadingShown loading(kLoadingPacks);
    // For this kind no page is set and no row is chosen: FillPacksList only stores the reply, and
    // the favourites functions build their views from it once this returns true.
    if (q.SelectType == 3) {
      ok = FillPacksList(q);
    } else {
      q.PageIndex = page;
      ok = FillPacksList(q);
      if (ok) {
        const bool empty = trlPacks->topLevelItemCount() == 0;
        lblEmpty->setVisible(empty);
        // Choosing the first row fires RowSelected, which fills the pane. This has to wait until
        // FillPacksList has returned, since ShowPackageChosen skips the details while
        // PacksListLoading is set.
        if (empty)
          PlaceNotice(lblEmpty, trlPacks->viewport(), 30);
        else
          trlPacks->setCurrentItem(trlPacks->topLevelItem(0));
      }
    }
  }
  btnQuery->setEnabled(true);
  sortBar->SetBusy(false);
  return ok;
}

// Empties table and pane, requests the page and builds the rows. PacksListLoading is raised
// throughout, so selection and tab changes in between trigger no further loading. Both outcomes
// reach the end, where painting is switched on again and the flag is lowered.
bool TfrmPrePacks::FillPacksList(rPacksListParam& param) {
  PacksListLoading = true;
  pager->Withdraw();
  lblEmpty->hide();
  trlPacks->setUpdatesEnabled(false);
  trlPacks->clear();
  ClearPackDetails();
  QString error;
  rTaskList reply;
  const bool ok = RuvApi.GetPacksList(param, reply, error);
  if (!ok) {
    // The old reply is dropped as well, so that PackageOf cannot find packages that are no longer
    // in the table.
    PacksPageList() = rTaskList();
    MsgError(kPacksListFailed + kRuvErrorSeparator + error);
  } else {
    PacksPageList() = reply;
    if (param.SelectType != 3) {
      // The pager follows the page index the server answered with, which need not be the one asked
      // for. After a failure it stays withdrawn.
      pager->ShowPage(reply.PageIndex, reply.PageCount);
      QList<QTreeWidgetItem*> rows;
      // Numbering starts at 1 on every page; it is a position in the table, not in the whole
      // result.
      int n = 0;
      for (const rTask& t : reply.List) {
        auto* row = new QTreeWidgetItem({QString::number(++n),
                                         QString::number(t.ID),
                                         QString::number(t.Master),
                                         t.PreparingName,
                                         PackTypeNameByID(PackTypeList, t.PackType),
                                         PublishByChapterID(ChapterList, BooksList, t.Chapters),
                                         t.SubjectName,
                                         t.GradeName,
                                         QString::number(t.ClassHour),
                                         t.MasterName,
                                         SharedScopeNameByID(t.SharedScope),
                                         QString::number(t.VerifyState),
                                         VerifyStateNameByID(t.VerifyState),
                                         LessonTypeNameByID(t.ClassTypes, false),
                                         FavoriteNamesOf(reply.FavoritesList, t.ID),
                                         QString::number(t.Pageviews),
                                         QString::number(t.Collections),
                                         QString::number(t.Comments),
                                         QString::number(t.StartShareScope),
                                         ScoreText(t.Score)});
        row->setToolTip(cName, PlainTipText(t.PreparingName));
        if (t.IsChoiced) row->setIcon(cNo, QIcon(ExcellentMark()));
        rows << row;
      }
      trlPacks->addTopLevelItems(rows);
    }
  }
  trlPacks->setUpdatesEnabled(true);
  PacksListLoading = false;
  return ok;
}

QTreeWidgetItem* TfrmPrePacks::SelectedRow() const {
  return prelist::SelectedRow(trlPacks);
}

// Asks the view that is in use: the table, the icon view or the grid. Folders, the grid's empty
// first row and a missing selection all give -1, and the callers treat every value up to 0 as no
// package.
qint64 TfrmPrePacks::CurrentPackageID() const {
  if (!FavoritesScope()) {
    QTreeWidgetItem* row = SelectedRow();
    return row ? row->text(cID).toLongLong() : -1;
  }
  if (iconView_) {
    QListWidgetItem* item = lv_space_fav->currentItem();
    if (!item || !item->isSelected()) return -1;
    const QStringList sub = item->data(Qt::UserRole).toStringList();
    return sub.size() >= 2 && sub[0] == QLatin1String("1") ? sub[1].toLongLong() : -1;
  }
  // The grid goes by the row remembered in FavRowSelected, so it is checked against the present
  // row count before it is used.
  const int row = CurSelectRow;
  if (row <= 0 || row >= AdvGrid_fav->rowCount() || !AdvGrid_fav->item(row, fKind)) return -1;
  return AdvGrid_fav->item(row, fKind)->text() == QLatin1String("1")
             ? AdvGrid_fav->item(row, fID)->text().toLongLong()
             : -1;
}

// The result points into the shared page list and is valid until the next load; null means the
// package is not on this page.
const rTask* TfrmPrePacks::PackageOf(qint64 id) const {
  for (const rTask& t : PacksPageList().List)
    if (t.ID == id) return &t;
  return nullptr;
}

// Besides emptying the pane this takes away the actions that need a package, which
// ClearPackDetails leaves as they are.
void TfrmPrePacks::ShowNoPackage() {
  ClearPackDetails();
  btnScore->hide();
  btnPublish->setEnabled(false);
  btnRefresh->setEnabled(false);
}

// The common end of a selection in the table, the grid and the icon view. The numbers arrive as
// texts because that is how all three views keep them.
void TfrmPrePacks::ShowPackageChosen(qint64 id, qint64 master, const QString& views,
                                     const QString& collections, const QString& comments,
                                     const QString& score) {
  btnPublish->setEnabled(true);
  btnRefresh->setEnabled(true);
  // Bringing the details tab forward must not load the teachers or comments of the package.
  const bool wasLoading = PacksListLoading;
  PacksListLoading = true;
  pcPacksInfo->setCurrentIndex(0);
  // Put back to what it was, not simply to false, since the call may come while a list is still
  // being filled.
  PacksListLoading = wasLoading;
  if (!PacksListLoading) {
    SelectedPackageID = id;
    ShowPackDetails(id);
  }
  // Teachers cannot score their own packages.
  btnScore->setVisible(master != CurUserInfo.ID);
  // Must follow ShowPackDetails, which clears these boxes and fills them from the page list. The
  // texts of the row can be newer: RefreshFavoriteCounters updates the entry in the view but not
  // the page list.
  edtPageviews->setText(views);
  edtCollections->setText(collections);
  edtComments->setText(comments);
  bool ok = false;
  const double s = score.toDouble(&ok);
  // Text that is not a number, such as an empty cell, counts as a score of 0.
  ShowScore(ok ? s : 0);
}

void TfrmPrePacks::RowSelected() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    ShowNoPackage();
    return;
  }
  ShowPackageChosen(row->text(cID).toLongLong(), row->text(cMaster).toLongLong(), row->text(cPageviews),
                    row->text(cCollections), row->text(cComments), row->text(cScore));
  // Only led packages can be shared, withdrawn or deleted, and what is allowed depends on the
  // row's scope and audit state. The caption set here matters later: btnShareClick reads it to
  // tell sharing from withdrawing.
  if (btnLed->isChecked()) {
    const TShareButtons b = ShareButtonsFor(row->text(cScope), row->text(cState));
    btnShare->setVisible(b.ShareVisible);
    if (b.ShareVisible) btnShare->setText(b.ShareCaption);
    btnDelete->setVisible(b.DeleteVisible);
  }
}

void TfrmPrePacks::ShowScore(double score) {
  lblScore->setText(ScoreText(score));
  const int picture = ScorePictureIndex(score);
  imgScore->setProperty("Picture", picture);
  imgScore->setPixmap(StarStrip(picture));
}

// The order must match the fields of TTaskBoxes. The first eight are all QLineEdit pointers, so
// two swapped entries would compile and put texts into the wrong boxes.
prelist::TTaskBoxes TfrmPrePacks::TaskBoxes() const {
  return {edtName,      edtPackType, edtSubject,    edtGrade, edtChapter,
          edtClassHour, edtClass,    edtLessonType, memComm};
}

// Clears every tab, not only the one in front, so that participants, comments or audit records of
// one package are never left standing beside the details of another.
void TfrmPrePacks::ClearPackDetails() {
  prelist::ClearTaskBoxes(TaskBoxes());
  for (QLineEdit* e : {edtMaster, edtPublish, edtPageviews, edtCollections, edtComments, edtScope, edtState,
                       edtSubmitter, edtSubmitDept, edtVerifier, edtVerifyDept, edtAuditDept}) {
    e->clear();
    e->setProperty("Tag", QVariant());
  }
  for (QPlainTextEdit* m : {memSubmitDesc, memVerifyView, memCommentDetail}) m->clear();
  lblScore->setText(QStringLiteral("0"));
  imgScore->setProperty("Picture", 0);
  imgScore->setPixmap(StarStrip(0));
  lvTeachers->clear();
  lvComments->clear();
  lvReviews->clear();
}

// Works from the page list without a request. A package that is not in it leaves the pane empty
// and CurPackage as it was.
void TfrmPrePacks::ShowPackDetails(qint64 packageID) {
  ClearPackDetails();
  const rTask* t = PackageOf(packageID);
  if (!t) return;
  prelist::ShowTaskBoxes(TaskBoxes(), *t);
  edtMaster->setText(t->MasterName);
  edtPublish->setText(PublishByChapterID(ChapterList, BooksList, t->Chapters));
  ShowCounters(*t);
  edtScope->setText(SharedScopeNameByID(t->SharedScope));
  edtState->setText(VerifyStateNameByID(t->VerifyState));
  // A copy, so it outlives the next load, unlike the pointer t.
  CurPackage = *t;
  int n = 0;
  QList<QTreeWidgetItem*> rows;
  // The reply holds the audit records of the whole page in a single list, so those of this package
  // are picked out by PID and numbered from 1.
  for (const rAuditPackage& a : PacksPageList().SharedList) {
    if (a.PID != packageID) continue;
    auto* row = new QTreeWidgetItem({QString::number(++n), a.SubmitUserName, VerifyKindNameByID(a.VerifyKind),
                                     a.SubmitTime, a.VerifyUserName, VerifyKindNameByID(a.VerifyState),
                                     a.VerifyTime});
    // The texts without a column of their own travel with the row. ReviewRowSelected reads them by
    // position: 0 submitting department, 1 verifying department, 2 audit department, 3 submission
    // note, 4 audit opinion.
    row->setData(0, Qt::UserRole,
                 QStringList{a.SubmitDept, a.VerifyDept, a.AuditDept, a.SubmitDesc, a.VerifyView});
    rows << row;
  }
  lvReviews->addTopLevelItems(rows);
  if (!rows.isEmpty()) {
    // Selecting the last record fires ReviewRowSelected, which fills the boxes under the list.
    lvReviews->setCurrentItem(rows.last());
    lvReviews->scrollToItem(rows.last());
  }
}

void TfrmPrePacks::ShowCounters(const rTask& t) {
  edtPageviews->setText(QString::number(t.Pageviews));
  edtCollections->setText(QString::number(t.Collections));
  edtComments->setText(QString::number(t.Comments));
  ShowScore(t.Score);
}

void TfrmPrePacks::ReviewRowSelected() {
  const QList<QTreeWidgetItem*> s = lvReviews->selectedItems();
  if (s.isEmpty()) return;
  const QStringList d = s.first()->data(0, Qt::UserRole).toStringList();
  // Guards the fixed positions read below; a row without its five texts leaves the boxes
  // unchanged.
  if (d.size() < 5) return;
  edtSubmitter->setText(s.first()->text(1));
  edtSubmitDept->setText(d[0]);
  memSubmitDesc->setPlainText(d[3]);
  edtVerifier->setText(s.first()->text(4));
  edtVerifyDept->setText(d[1]);
  edtAuditDept->setText(d[2]);
  memVerifyView->setPlainText(d[4]);
}

// Fetches the package again and carries its counters to the row, the page list and the pane, so
// the table keeps its page and selection. On failure it returns false without a message, and the
// old numbers stay.
bool TfrmPrePacks::RefreshPackCounters(qint64 packageID) {
  if (FavoritesScope()) return RefreshFavoriteCounters(packageID, CurSelectRow);
  QString error;
  rTask d;
  if (!RuvApi.GetTaskDetail(packageID, d, error)) return false;
  PackDetail = d;
  // The row is changed only if it is still the one of this package; the selection may be another
  // or empty by now.
  if (QTreeWidgetItem* row = SelectedRow(); row && row->text(cID).toLongLong() == packageID) {
    row->setText(cPageviews, QString::number(d.Pageviews));
    row->setText(cCollections, QString::number(d.Collections));
    row->setText(cComments, QString::number(d.Comments));
    row->setText(cScore, ScoreText(d.Score));
  }
  // The page list has to follow the row, because ShowPackDetails takes its numbers from there.
  for (rTask& t : PacksPageList().List)
    if (t.ID == packageID) {
      t.Pageviews = d.Pageviews;
      t.Collections = d.Collections;
      t.Comments = d.Comments;
      t.Score = d.Score;
    }
  ShowCounters(d);
  return true;
}

bool TfrmPrePacks::LoadPackTeachers(qint64 packageID) {
  return prelist::LoadTeachers(lvTeachers, packageID, QStringLiteral("获取备课包参与教师列表失败！"));
}

bool TfrmPrePacks::LoadPackComments(qint64 packageID) {
  memCommentDetail->clear();
  // Emptied before the request, so that after a failure no comments of another package remain.
  lvComments->clear();
  QString error;
  lIntrospection list;
  if (!RuvApi.GetIntrospectionList(packageID, list, error)) {
    MsgError(QStringLiteral("获取评论列表失败！") + kRuvErrorSeparator + error);
    return false;
  }
  int n = 0;
  QList<QTreeWidgetItem*> rows;
  for (const rIntrospection& c : list)
    rows << new QTreeWidgetItem({QString::number(++n), c.Titel, c.TeacherName, c.ThinkingTime,
                                 QString::number(c.ID), QString::number(c.TeacherID), c.Content,
                                 QString::number(c.PackageID), QString::number(c.IsEvaluation)});
  lvComments->addTopLevelItems(rows);
  return true;
}

void TfrmPrePacks::CommentRowSelected() {
  const QList<QTreeWidgetItem*> s = lvComments->selectedItems();
  memCommentDetail->setPlainText(s.isEmpty() ? QString() : s.first()->text(6));
}

// Loads the comments and moves to the last one, whose text then appears below through
// CommentRowSelected. The button is off during the load, and a failed or empty load changes no
// selection.
void TfrmPrePacks::btnRefreshClick() {
  const qint64 id = CurrentPackageID();
  if (id <= 0) return;
  btnRefresh->setEnabled(false);
  if (LoadPackComments(id) && lvComments->topLevelItemCount() > 0) {
    QTreeWidgetItem* last = lvComments->topLevelItem(lvComments->topLevelItemCount() - 1);
    lvComments->setCurrentItem(last);
    lvComments->scrollToItem(last);
    lvComments->setFocus();
  }
  btnRefresh->setEnabled(true);
}

void TfrmPrePacks::btnPublishClick() {
  const qint64 id = CurrentPackageID();
  if (id <= 0) return;
  TfrmComment dialog(this);
  dialog.PackageID = id;
  // The list must be loaded again before the search, since the new comment is not in it yet. It is
  // recognised by the ID the dialog reports, compared with the hidden column 4.
  if (dialog.exec() == QDialog::Accepted && dialog.NewID > 0 && LoadPackComments(id)) {
    for (int i = 0; i < lvComments->topLevelItemCount(); ++i) {
      QTreeWidgetItem* row = lvComments->topLevelItem(i);
      if (row->text(4).toLongLong() != dialog.NewID) continue;
      lvComments->setCurrentItem(row);
      lvComments->scrollToItem(row);
      lvComments->setFocus();
    }
  }
  // Also runs after a cancelled dialog, so the counters are brought up to date either way.
  RefreshPackCounters(id);
}

void TfrmPrePacks::btnScoreClick() {
  const qint64 id = CurrentPackageID();
  if (id <= 0) return;
  TFormScore popup(this);
  popup.PackageID = id;
  popup.PlaceAt(QCursor::pos());
  if (popup.exec() == QDialog::Accepted) RefreshPackCounters(id);
}

void TfrmPrePacks::btnViewClick() {
  const qint64 id = CurrentPackageID();
  if (id <= 0) {
    MsgInfo(kNoPackage);
    return;
  }
  // The scope's ID is derived from the name in the pane, which belongs to the selected package in
  // all views; the grid and the icons keep no scope of their own.
  prelist::BrowsePackage(id, SharedScopeIDByName(SharedScopeList, edtScope->text()));
  // The window is modal, so this runs after it has closed and picks up the counts as they stand
  // then.
  RefreshPackCounters(id);
}

void TfrmPrePacks::btnDeleteClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(QStringLiteral("请先选中想要删除的备课包！"));
    return;
  }
  // Both conditions are needed: a package whose sharing request is still waiting has the unshared
  // scope too, and must not be deleted under the auditor's hands.
  if (row->text(cScope) != kUnsharedName || IsWaitingStateName(row->text(cState))) {
    MsgInfo(QStringLiteral("只允许删除未共享且未等待共享审核的备课包！"));
    return;
  }
  if (prelist::DeleteRootAsked(QStringLiteral("备课包"), row->text(cName), row->text(cID).toLongLong()))
    btnQuery->click();
}

void TfrmPrePacks::btnShareClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(kPickPackage);
    return;
  }
  // The button has two meanings, told apart by its caption. The caption is padded with spaces for
  // width, so it is trimmed before the comparison.
  const bool share = btnShare->text().trimmed() == kShareCaption;
  TfrmSharePackage dialog(this);
  if (share) {
    dialog.setWindowTitle(QStringLiteral("共享备课包"));
    dialog.edtShareRange->setText(SharedScopeNameByID(row->text(cStartScope).toInt()));
  } else {
    dialog.setWindowTitle(kWithdrawCaption);
    dialog.edtShareRange->setText(kWithdrawCaption);
  }
  if (dialog.exec() != QDialog::Accepted) return;
  // The first argument is true for a withdrawal. Package, subject and grade come from the row; the
  // scope name and the note come from the dialog.
  const rSharedNew r = BuildShareRecord(!share, row->text(cID).toLongLong(), row->text(cSubject),
                                        row->text(cGrade), dialog.SelectName, dialog.mmoDesc->toPlainText());
  QString error;
  if (share) {
    if (!RuvApi.CreateSharedPackageList(r, error)) {
      MsgError(QStringLiteral("共享备课包失败！") + kRuvErrorSeparator + error);
      return;
    }
    MsgInfo(QStringLiteral("共享请求已提交，请等待审核员审核！"));
  } else {
    if (!RuvApi.CancelSharedPackageList(r, error)) {
      MsgError(QStringLiteral("撤销共享备课包申请失败！") + kRuvErrorSeparator + error);
      return;
    }
    MsgInfo(QStringLiteral("共享请求已撤销！"));
  }
  // Reached only after a success, as the failures return above. The reload brings the new audit
  // state, from which RowSelected sets the buttons again.
  btnQuery->click();
}

void TfrmPrePacks::btnCollectClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(kPickPackage);
    return;
  }
  // ID and scope are read before the dialog opens, so nothing after it depends on the row.
  const qint64 id = row->text(cID).toLongLong();
  const int scope = SharedScopeIDByName(SharedScopeList, row->text(cScope));
  TfrmFavorites dialog(this);
  dialog.OptState = sSelect;
  if (dialog.exec() == QDialog::Accepted) {
    rFavoritesPacks fp;
    fp.FavoriteID = dialog.SelectFavoritesID;
    fp.ID = id;
    fp.SharedScope = scope;
    fp.TeacherID = CurUserInfo.ID;
    QString error;
    bool checked = false;
    // There are two answers: the return value says whether the package is already a favourite, and
    // checked whether that could be found out at all. Only a sure yes stops here; if the check
    // itself failed, a warning is shown and the package is still added.
    const bool already = RuvApi.CheckFavorite(fp, checked, error);
    if (checked && already) {
      MsgInfo(QStringLiteral("该备课包已收藏，无需重复收藏！"));
      return;
    }
    if (!checked) MsgWarning(QStringLiteral("判断该备课包是否已收藏失败！") + kRuvErrorSeparator + error);
    // Removes the text of a failed check, so that it cannot appear in the message about adding.
    error.clear();
    if (!RuvApi.AddPackToFavorite(fp, error))
      MsgError(QStringLiteral("收藏备课包失败！") + kRuvErrorSeparator + error);
    else
      MsgInfo(QStringLiteral("备课包已成功收藏至收藏夹【") + dialog.SelectFavoritesName +
              QStringLiteral("】！"));
  }
  // Runs after adding, after a failed attempt and after a cancelled dialog, but not when the
  // package was already a favourite.
  RefreshPackCounters(id);
}

void TfrmPrePacks::btnUncollectClick() {
  const qint64 id = CurrentPackageID();
  if (id <= 0) {
    MsgInfo(kPickPackage);
    return;
  }
  if (!MsgOkCancel(QStringLiteral("确认取消收藏备课包？"))) return;
  rFavoritesPacks fp;
  fp.TeacherID = CurUserInfo.ID;
  fp.ID = id;
  // Removes the package from the folder that is open; the query below then opens the same folder
  // again.
  fp.FavoriteID = CurrentFavDir;
  QString error;
  if (!RuvApi.DeletePackFromFavorite(fp, error)) {
    MsgError(QStringLiteral("取消备课包收藏失败！") + kRuvErrorSeparator + error);
    return;
  }
  btnQuery->click();
}

// ---- The favourites scope ----

bool TfrmPrePacks::LoadFavoriteFolders() {
  QString error;
  lFavorites list;
  if (!RuvApi.GetFavoritesList(CurUserInfo.ID, list, error)) return false;
  // The top folder is the one with parent 0, and its ID must be positive. The members are assigned
  // only after it has been found, so a failed call keeps the former folders and the former open
  // folder.
  qint64 top = 0;
  QString topName;
  for (const rFavorites& f : list)
    if (f.PID == 0) {
      top = f.FavoriteID;
      topName = f.FavoriteName;
    }
  if (top <= 0) return false;
  PageFavoriteFolders = list;
  PFavoriteID = top;
  PFavoriteName = topName;
  CurrentFavDir = top;
  return true;
}

// Only the view in use is ever filled, so switching loads the open folder again for the other one.
void TfrmPrePacks::SetIconView(bool icons) {
  SelectedPackageID = -1;
  iconView_ = icons;
  AdvGrid_fav->setVisible(!icons);
  lv_space_fav->setVisible(icons);
  OpenFolder(CurrentFavDir);
}

// Makes the folder current and fills the view in use. The path buttons are not touched: callers
// add or free levels themselves, and the two must be kept in step.
void TfrmPrePacks::OpenFolder(qint64 folderID) {
  if (folderID <= 0) return;
  CurrentFavDir = folderID;
  if (iconView_)
    ShowFavoriteIcons(folderID);
  else
    ShowFavoriteList(folderID);
}

// Puts the folder into the stored query, keeping its other filters, loads it and rebuilds the
// grid. On failure it returns before the grid is changed, so the former entries stay.
bool TfrmPrePacks::ShowFavoriteList(qint64 folderID) {
  PacksListParam().FavoritesID = folderID;
  if (!LoadPacksPage(1)) return false;
  AdvGrid_fav->setUpdatesEnabled(false);
  AdvGrid_fav->clearContents();
  // Row 0 is an empty row of height 0 on which the selection can rest without marking an entry.
  // That is why entries start at row 1 and the handlers ignore rows up to 0.
  AdvGrid_fav->setRowCount(1);
  AdvGrid_fav->setRowHeight(0, 0);
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon packIcon = style()->standardIcon(QStyle::SP_FileIcon);
  // Leaves 8 pixels of the column free, so a width of 640 fits names to 632; never less than 40.
  const int nameWidth = std::max(40, AdvGrid_fav->columnWidth(fName) - 8);
  // Builds one row; cells go into the hidden columns from fMaster on. A package fills all eight, a
  // folder only the first four, so the counter columns of a folder have no items and must be
  // tested before they are read.
  const auto addRow = [&](bool folder, const QString& name, const QStringList& cells, bool choiced) {
    const int row = AdvGrid_fav->rowCount();
    AdvGrid_fav->insertRow(row);
    AdvGrid_fav->setRowHeight(row, kFavRow);
    auto* pic = new QTableWidgetItem(folder ? folderIcon : packIcon, QString());
    AdvGrid_fav->setItem(row, fPicture, pic);
    QString shown;
    // Only the text on show is shortened. The full name stays in the tooltip and in fPlainName,
    // from which the double click takes the caption of the path button.
    FitTextToWidth(name, QStringLiteral("微软雅黑"), 10, nameWidth, this, shown);
    auto* cell = new QTableWidgetItem;
    cell->setToolTip(PlainTipText(name));
    // Names are escaped into the cell's markup: what a teacher typed shows as typed.
    cell->setData(Qt::UserRole, FavoriteNameCell(shown, folder));
    AdvGrid_fav->setItem(row, fName, cell);
    // Qt reads the markup's font size as an HTML step, not points: the label carries the font.
    auto* label = new QLabel;
    label->setTextFormat(Qt::RichText);
    label->setFont(QFont(QStringLiteral("微软雅黑"), 10));
    // The cell's markup leads with a line break to centre the name in a grid that puts text at the
    // top; a label centres it by itself, and the break would push the name below the "精" mark.
    label->setText(shown.toHtmlEscaped());
    if (choiced) {
      // A cell takes a single widget, so the mark and the label are put into a container, with the
      // mark on the left at its own width.
      auto* box = new QWidget;
      auto* bl = new QHBoxLayout(box);
      bl->setContentsMargins(2, 0, 0, 0);
      auto* mark = new QLabel(box);
      mark->setPixmap(ExcellentMark());
      bl->addWidget(mark);
      bl->addWidget(label, 1);
      AdvGrid_fav->setCellWidget(row, fName, box);
    } else {
      AdvGrid_fav->setCellWidget(row, fName, label);
    }
    for (int c = 0; c < cells.size(); ++c)
      AdvGrid_fav->setItem(row, fMaster + c, new QTableWidgetItem(cells[c]));
  };
  if (!PageFavoriteFolders.isEmpty()) {
    for (const rFavorites& f : PageFavoriteFolders)
      if (f.PID == 0 || f.FavoriteID == folderID) {
        PFavoriteID = f.FavoriteID;
        PFavoriteName = f.FavoriteName;
      }
    // Folders come before packages, and both use the same cell order: owner, plain name, kind, ID,
    // and then for packages the counters and the score.
    for (const rFavorites& f : SubFolders(PageFavoriteFolders, folderID))
      addRow(true, f.FavoriteName,
             {QString(), f.FavoriteName, QStringLiteral("0"), QString::number(f.FavoriteID)}, false);
    for (const rTask& t : PacksPageList().List)
      addRow(false, t.PreparingName,
             {QString::number(t.Master), t.PreparingName, QStringLiteral("1"), QString::number(t.ID),
              QString::number(t.Pageviews), QString::number(t.Collections), QString::number(t.Comments),
              GeneralNumber(t.Score)},
             t.IsChoiced);
  }
  AdvGrid_fav->setUpdatesEnabled(true);
  // A count of 1 is just the empty first row, which means the folder holds nothing.
  lblFavEmpty->setVisible(AdvGrid_fav->rowCount() <= 1);
  // isVisible is false as long as the panel is not on screen, even though the label has been
  // shown, so the position is worked out only when it counts.
  if (lblFavEmpty->isVisible()) PlaceNotice(lblFavEmpty, AdvGrid_fav, 60);
  CurSelectRow = -1;
  AdvGrid_fav->setCurrentCell(0, 0);
  // Row 0 has no items, so FavRowSelected finds an empty selection, sets CurSelectRow to -1 and
  // clears the pane. Opening a folder therefore starts without a chosen package.
  AdvGrid_fav->selectRow(0);
  return true;
}

bool TfrmPrePacks::ShowFavoriteIcons(qint64 folderID) {
  PacksListParam().FavoritesID = folderID;
  if (!LoadPacksPage(1)) return false;
  lv_space_fav->clear();
  const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
  const QIcon packIcon = style()->standardIcon(QStyle::SP_FileIcon);
  for (const rFavorites& f : SubFolders(PageFavoriteFolders, folderID)) {
    auto* item = new QListWidgetItem(folderIcon, f.FavoriteName, lv_space_fav);
    // Folders carry two texts, kind and ID, and packages seven: kind, ID, owner, views,
    // collections, comments and score. FavIconSelected tells them apart by the count and the kind.
    item->setData(Qt::UserRole, QStringList{QStringLiteral("0"), QString::number(f.FavoriteID)});
    item->setToolTip(PlainTipText(f.FavoriteName));
  }
  for (const rTask& t : PacksPageList().List) {
    auto* item = new QListWidgetItem(packIcon, t.PreparingName, lv_space_fav);
    item->setData(Qt::UserRole,
                  QStringList{QStringLiteral("1"), QString::number(t.ID), QString::number(t.Master),
                              QString::number(t.Pageviews), QString::number(t.Collections),
                              QString::number(t.Comments), GeneralNumber(t.Score)});
    item->setToolTip(PlainTipText(t.PreparingName));
  }
  lblFavEmpty->setVisible(lv_space_fav->count() == 0);
  if (lblFavEmpty->isVisible()) PlaceNotice(lblFavEmpty, lv_space_fav, 60);
  lv_space_fav->clearSelection();
  // Called directly, because clearing a selection that is already empty signals no change and
  // would leave the pane as it was.
  ShowNoPackage();
  return true;
}

// Remembers the row for CurrentPackageID before anything else, so the actions follow the grid even
// where the pane is emptied. Folders and the empty first row count as no package.
void TfrmPrePacks::FavRowSelected() {
  const QList<QTableWidgetItem*> s = AdvGrid_fav->selectedItems();
  const int row = s.isEmpty() ? -1 : s.first()->row();
  CurSelectRow = row;
  if (row <= 0 || !AdvGrid_fav->item(row, fKind) ||
      AdvGrid_fav->item(row, fKind)->text() != QLatin1String("1")) {
    SelectedPackageID = -1;
    ShowNoPackage();
    return;
  }
  // A column without an item gives an empty text instead of a null pointer.
  const auto text = [&](int c) {
    return AdvGrid_fav->item(row, c) ? AdvGrid_fav->item(row, c)->text() : QString();
  };
  ShowPackageChosen(text(fID).toLongLong(), text(fMaster).toLongLong(), text(fPageviews), text(fCollections),
                    text(fComments), text(fScore));
}

void TfrmPrePacks::FavIconSelected() {
  QListWidgetItem* item = lv_space_fav->currentItem();
  const QStringList sub =
      item && item->isSelected() ? item->data(Qt::UserRole).toStringList() : QStringList();
  // The size is tested first, so the fixed positions up to 6 are read only from a package's seven
  // texts.
  if (sub.size() < 7 || sub[0] != QLatin1String("1")) {
    SelectedPackageID = -1;
    ShowNoPackage();
    return;
  }
  ShowPackageChosen(sub[1].toLongLong(), sub[2].toLongLong(), sub[3], sub[4], sub[5], sub[6]);
}

// popup returns at once and the action fires later, so kind and ID are stored for it. Going up
// needs at least two levels in the path.
void TfrmPrePacks::ShowFavPopup(const QPoint& globalPos, int kind, qint64 id) {
  popKind_ = kind;
  popID_ = id;
  actUp->setEnabled(FavDirBtn.size() > 1);
  actOpenFolder->setEnabled(kind == 0);
  actOpenPack->setEnabled(kind == 1);
  popFav->popup(globalPos);
}

// Appends the button of a folder that is about to be opened below the last level. Callers must
// first free the levels that no longer belong to the path, since the new level's number is the
// present length. The button's menu offers the subfolders as shortcuts.
void TfrmPrePacks::AddFolderLevel(const QString& name, qint64 folderID) {
  const int level = int(FavDirBtn.size());
  TDirBtn d;
  d.DirID = folderID;
  d.btn = new QToolButton(pnlLevels);
  d.btn->setObjectName(QStringLiteral("btnLevel%1").arg(level));
  d.btn->setText(PlainCaption(name));
  d.btn->setToolTip(PlainTipText(name));
  d.btn->setProperty("Tag", level);
  d.btn->setPopupMode(QToolButton::MenuButtonPopup);
  // Eight pixels a byte, at least 24, plus 16 for the menu arrow: two ASCII letters and two
  // Chinese characters are 6 bytes and give 64 pixels, a single letter gives 40.
  d.btn->setFixedWidth(std::max(24, 8 * AnsiBytes(name)) + 16);
  // The button owns its menu, so freeing the level frees both.
  d.pop = new QMenu(d.btn);
  d.pop->setProperty("Tag", level);
  for (const rFavorites& f : SubFolders(PageFavoriteFolders, folderID)) {
    QAction* a = d.pop->addAction(style()->standardIcon(QStyle::SP_DirIcon), PlainCaption(f.FavoriteName));
    a->setData(QVariant::fromValue<qint64>(f.FavoriteID));
    // Level, ID and name are captured as copies, because f refers to an element of a list that is
    // gone when the menu is used.
    connect(a, &QAction::triggered, this, [this, level, id = f.FavoriteID, n = f.FavoriteName] {
      // Nothing to do when this subfolder is already open directly below. For the top level 0 it
      // would be level 1, which makes the path two long.
      if (CurrentFavDir == id && FavDirBtn.size() == level + 2) return;
      FreeLevelsAfter(level);
      AddFolderLevel(n, id);
      OpenFolder(id);
    });
  }
  d.btn->setMenu(d.pop);
  connect(d.btn, &QToolButton::clicked, this, [this, level] {
    // A button that was taken out of the path is deleted only later, so its level may lie beyond
    // the present end.
    if (level >= FavDirBtn.size()) return;
    const qint64 id = FavDirBtn[level].DirID;
    FreeLevelsAfter(level);
    // Clicking the folder that is already open causes no new load.
    if (CurrentFavDir != id) OpenFolder(id);
  });
  // The last item of the layout is the stretch, so the button goes in front of it and the path
  // stays on the left.
  levelLayout->insertWidget(levelLayout->count() - 1, d.btn);
  FavDirBtn << d;
}

// Keeps levels 0 to level and removes the rest from the end: -1 empties the path, 0 leaves the top
// folder.
void TfrmPrePacks::FreeLevelsAfter(int level) {
  while (FavDirBtn.size() > level + 1) {
    TDirBtn d = FavDirBtn.takeLast();
    // Freed later: the click that got here may come from this very button or its menu.
    d.btn->hide();
    d.btn->deleteLater();
  }
}

// The favourites counterpart of RefreshPackCounters: updates the grid row and the icon that carry
// this package, then the pane. On failure it returns false and leaves the old numbers.
bool TfrmPrePacks::RefreshFavoriteCounters(qint64 packageID, int row) {
  QString error;
  rTask d;
  if (!RuvApi.GetTaskDetail(packageID, d, error)) return false;
  PackDetail = d;
  // The grid may have been refilled since the row was noted, so the row must exist and still carry
  // this package's ID before its cells are written.
  if (row > 0 && row < AdvGrid_fav->rowCount() && AdvGrid_fav->item(row, fID) &&
      AdvGrid_fav->item(row, fID)->text().toLongLong() == packageID) {
    AdvGrid_fav->item(row, fPageviews)->setText(QString::number(d.Pageviews));
    AdvGrid_fav->item(row, fCollections)->setText(QString::number(d.Collections));
    AdvGrid_fav->item(row, fComments)->setText(QString::number(d.Comments));
    AdvGrid_fav->item(row, fScore)->setText(ScoreText(d.Score));
  }
  if (QListWidgetItem* item = lv_space_fav->currentItem()) {
    // The list in the item is a copy, so it has to be changed and stored again. The ID test skips
    // the icon when another package or a folder is current.
    QStringList sub = item->data(Qt::UserRole).toStringList();
    if (sub.size() >= 7 && sub[1].toLongLong() == packageID) {
      sub[3] = QString::number(d.Pageviews);
      sub[4] = QString::number(d.Collections);
      sub[5] = QString::number(d.Comments);
      sub[6] = ScoreText(d.Score);
      item->setData(Qt::UserRole, sub);
    }
  }
  ShowCounters(d);
  return true;
}
