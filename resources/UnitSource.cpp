/*
 * Builds the library browser: a catalogue tree, filters, a result grid with paging, preview tabs
 * and a detail panel. The tree selection, media boxes, keyword, check boxes, sort state and
 * CurrentPage are the inputs that SearchResources turns into one server request. Its reply lands
 * in uploaddats and sTotalHits, from which FillGrid, ApplyPaging and the details are drawn. The
 * tree, paging and sort handlers therefore change their input first and call SearchResources last.
 * Grid row n shows uploaddats[n - 1], as row 0 is a hidden, empty row.
 */
#include "UnitSource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntfUi.h"
#include "UnitCiteTarget.h"
#include "UnitFavirate.h"
#include "UnitFunctionsUi.h"
#include "UnitResForms.h"
#include "UnitSpacePreview.h"
#include "uAnsiLimit.h"
#include "uDataCache.h"
#include "uShowText.h"

QPointer<TFormSource> FormSource;

namespace {

const QString kNoCatalog = QStringLiteral("获取编目错误");
const QString kNoMedia = QStringLiteral("未找到媒体编目信息");
const QString kFirstPageAlready = QStringLiteral("当前已经是第一页！");
const QString kBeyondPages = QStringLiteral("不能大于总页数");
const QString kHintNode = QStringLiteral("在我选中的库中检索");
const QString kHintOwn = QStringLiteral("在我授课的年级学科库中检索");
const QString kPathLink = QStringLiteral("color: rgb(77, 133, 179);");

QLabel* Label(QWidget* parent, const QString& name, const QString& text = QString()) {
  auto* l = new QLabel(text, parent);
  l->setObjectName(name);
  l->setTextFormat(Qt::PlainText);
  return l;
}

QToolButton* Button(QWidget* parent, const QString& name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(text);
  return b;
}

// Builds a whole level before attaching it: the recursion hangs the children on their item while
// it is still outside the tree, then the finished level goes in with one call. A null parent means
// the top level. The catalogue id in UserRole is what later identifies a node.
void AddNodes(QTreeWidget* tree, QTreeWidgetItem* parent, const UApiIntf::TApi::TTreeNodes& nodes,
              const QIcon& icon) {
  QList<QTreeWidgetItem*> items;
  items.reserve(nodes.size());
  for (const UApiIntf::TApi::TTreeNode& n : nodes) {
    auto* item = new QTreeWidgetItem(QStringList(n.Caption));
    item->setData(0, Qt::UserRole, n.Data.CataLogId);
    if (!icon.isNull()) item->setIcon(0, icon);
    // Expanded before it joins the view, so that the view lays it out once.
    item->setExpanded(true);
    items.append(item);
    if (!n.Children.isEmpty()) AddNodes(tree, item, n.Children, icon);
  }
  parent ? parent->addChildren(items) : tree->addTopLevelItems(items);
}

}  // namespace

// clear() deletes the old items, so no QTreeWidgetItem pointer may be kept across a refill; an id,
// such as PreTreeHit holds, survives it. Repainting is off meanwhile and must be switched on again
// on the way out.
void TFormSource::FillTree(QTreeWidget* tree, const UApiIntf::TApi::TTreeNodes& nodes, const QIcon& icon) {
  tree->setUpdatesEnabled(false);
  tree->clear();
  AddNodes(tree, nullptr, nodes, icon);
  tree->expandAll();
  tree->setUpdatesEnabled(true);
}

TFormSource::TFormSource(QWidget* parent, ICiteTarget* citeTarget) : QWidget(parent), CiteTarget(citeTarget) {
  setObjectName(QStringLiteral("FormSource"));
  setWindowTitle(QStringLiteral("资源库"));
  auto* root = new QHBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);

  auto* left = new QWidget(this);
  left->setFixedWidth(220);
  auto* lv = new QVBoxLayout(left);
  lv->setContentsMargins(0, 0, 0, 0);
  cbb_style = new QComboBox(left);
  cbb_style->setObjectName(QStringLiteral("cbb_style"));
  tv_catalog = new QTreeWidget(left);
  tv_catalog->setObjectName(QStringLiteral("tv_catalog"));
  tv_catalog->setHeaderHidden(true);
  tv_catalog->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tv_catalog->installEventFilter(this);
  lv->addWidget(cbb_style);
  lv->addWidget(tv_catalog, 1);
  root->addWidget(left);

  auto* right = new QWidget(this);
  auto* rv = new QVBoxLayout(right);
  rv->setContentsMargins(0, 0, 0, 0);
  pnlPath = new QWidget(right);
  pnlPath->setObjectName(QStringLiteral("pnlPath"));
  auto* path = new QHBoxLayout(pnlPath);
  path->setContentsMargins(0, 0, 0, 0);
  path->setSpacing(0);
  path->addWidget(Label(pnlPath, QStringLiteral("lblPathCaption"), QStringLiteral("当前位置:")));
  lblPathRoot = Label(pnlPath, QStringLiteral("lblPathRoot"), QStringLiteral("    资源库"));
  lblPathRoot->setCursor(Qt::PointingHandCursor);
  lblPathRoot->installEventFilter(this);
  path->addWidget(lblPathRoot);
  path->addStretch();
  rv->addWidget(pnlPath);

  auto* searchRow = new QHBoxLayout;
  edt_content = new QLineEdit(right);
  edt_content->setObjectName(QStringLiteral("edt_content"));
  LimitAnsiBytes(edt_content, 32);
  btnSearch = Button(right, QStringLiteral("btnSearch"), QStringLiteral("搜索"));
  chkChoiced = new QCheckBox(QStringLiteral("精品资源"), right);
  chkChoiced->setObjectName(QStringLiteral("chkChoiced"));
  chkFree = new QCheckBox(QStringLiteral("免费资源"), right);
  chkFree->setObjectName(QStringLiteral("chkFree"));
  searchRow->addWidget(edt_content, 1);
  searchRow->addWidget(btnSearch);
  searchRow->addWidget(chkChoiced);
  searchRow->addWidget(chkFree);
  rv->addLayout(searchRow);

  auto* mediaRow = new QHBoxLayout;
  mediaRow->addWidget(Label(right, QStringLiteral("lblMedia"), QStringLiteral("媒体类型：")));
  btnMediaLeft = Button(right, QStringLiteral("btnMediaLeft"), QStringLiteral("<"));
  scrMedia = new QScrollArea(right);
  scrMedia->setObjectName(QStringLiteral("scrMedia"));
  scrMedia->setFrameShape(QFrame::NoFrame);
  scrMedia->setFixedHeight(26);
  scrMedia->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scrMedia->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  pnlMedia = new QWidget;
  pnlMedia->setObjectName(QStringLiteral("pnlMedia"));
  // setWidget hands pnlMedia to the scroll area, which then owns it. The area does not resize its
  // widget by default, so BuildMediaTypeBoxes has to size the strip itself.
  scrMedia->setWidget(pnlMedia);
  btnMediaRight = Button(right, QStringLiteral("btnMediaRight"), QStringLiteral(">"));
  mediaRow->addWidget(btnMediaLeft);
  mediaRow->addWidget(scrMedia, 1);
  mediaRow->addWidget(btnMediaRight);
  rv->addLayout(mediaRow);

  auto* sortRow = new QHBoxLayout;
  for (const space::TSortButton& s : space::SortButtons()) {
    QToolButton* b = Button(right, QStringLiteral("btnSort%1").arg(s.Tag), s.Caption);
    b->setProperty("tag", s.Tag);
    b->setProperty("picture", 0);
    b->setCheckable(true);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setIcon(QIcon(PicSource()->imlSort.value(0)));
    connect(b, &QToolButton::clicked, this, [this, tag = s.Tag] { SortClick(tag); });
    SortButtons.append(b);
    sortRow->addWidget(b);
  }
  sortRow->addStretch();
  rv->addLayout(sortRow);

  splitter = new QSplitter(Qt::Horizontal, right);
  splitter->setObjectName(QStringLiteral("splitter"));
  splitter->setChildrenCollapsible(true);
  pgList = new QTabWidget(splitter);
  pgList->setObjectName(QStringLiteral("pgList"));
  pgList->setTabsClosable(true);
  auto* first = new QWidget(pgList);
  auto* fl = new QVBoxLayout(first);
  fl->setContentsMargins(0, 0, 0, 0);
  AdvGrid_source = new QTableWidget(first);
  AdvGrid_source->setObjectName(QStringLiteral("AdvGrid_source"));
  AdvGrid_source->setColumnCount(5);
  AdvGrid_source->horizontalHeader()->hide();
  AdvGrid_source->verticalHeader()->hide();
  AdvGrid_source->setShowGrid(false);
  AdvGrid_source->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdvGrid_source->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdvGrid_source->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AdvGrid_source->setIconSize(QSize(32, 32));
  AdvGrid_source->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Row 0 stays hidden with no height, so real rows start at 1 and PreHitRow can use 0 for no row.
  AdvGrid_source->setRowCount(1);
  AdvGrid_source->setRowHeight(0, 0);
  AdvGrid_source->setRowHidden(0, true);
  fl->addWidget(AdvGrid_source);
  // Has the list page as parent but sits in no layout; resizeEvent gives it its place over the
  // grid, and mouse presses go through to the grid.
  lblEmpty = Label(first, QStringLiteral("lblEmpty"), space::kNoRecords);
  lblEmpty->setAlignment(Qt::AlignCenter);
  lblEmpty->setAttribute(Qt::WA_TransparentForMouseEvents);
  lblEmpty->hide();
  pgList->addTab(first, QStringLiteral("资源库资源列表"));
  // The style decides on which side the close button sits, so both sides are cleared. The list
  // page must stay at index 0, since the currentChanged handler shows the details for that index.
  pgList->tabBar()->setTabButton(0, QTabBar::RightSide, nullptr);
  pgList->tabBar()->setTabButton(0, QTabBar::LeftSide, nullptr);
  pnlDetail = new QWidget(splitter);
  pnlDetail->setObjectName(QStringLiteral("pnlDetail"));
  pnlDetail->setMinimumWidth(220);
  auto* d = new QVBoxLayout(pnlDetail);
  imgDetail = Label(pnlDetail, QStringLiteral("imgDetail"));
  imgDetail->setFixedSize(128, 128);
  d->addWidget(imgDetail, 0, Qt::AlignHCenter);
  auto* scoreRow = new QHBoxLayout;
  imgScore = Label(pnlDetail, QStringLiteral("imgScore"));
  lblScore = Label(pnlDetail, QStringLiteral("lblScore"));
  scoreRow->addWidget(imgScore);
  scoreRow->addWidget(lblScore);
  scoreRow->addStretch();
  d->addLayout(scoreRow);
  const auto line = [&](const QString& name) {
    QLabel* l = Label(pnlDetail, name);
    l->setWordWrap(true);
    d->addWidget(l);
    return l;
  };
  lblTitle = line(QStringLiteral("lblTitle"));
  lblRemarks = line(QStringLiteral("lblRemarks"));
  lblSubject = line(QStringLiteral("lblSubject"));
  lblGrade = line(QStringLiteral("lblGrade"));
  lblTextbook = line(QStringLiteral("lblTextbook"));
  auto* authorRow = new QHBoxLayout;
  lblAuthorCap = Label(pnlDetail, QStringLiteral("lblAuthorCap"));
  lblAuthor = Label(pnlDetail, QStringLiteral("lblAuthor"));
  authorRow->addWidget(lblAuthorCap);
  authorRow->addWidget(lblAuthor, 1);
  d->addLayout(authorRow);
  lblSize = line(QStringLiteral("lblSize"));
  lblUpdate = line(QStringLiteral("lblUpdate"));
  lblRemark = line(QStringLiteral("lblRemark"));
  // 102 pixels high; ShowResourceDetails passes this height and the same 17 to FitTextScaled, so
  // change both together.
  lblRemark->setFixedHeight(17 * 6);
  lblRemark->setAlignment(Qt::AlignTop | Qt::AlignLeft);
  d->addStretch();
  splitter->setStretchFactor(0, 1);
  splitter->handle(1)->installEventFilter(this);
  rv->addWidget(splitter, 1);

  auto* paging = new QHBoxLayout;
  btnFirst = Button(right, QStringLiteral("btnFirst"), QStringLiteral("首页"));
  btnFirst->setToolTip(QStringLiteral("第一页"));
  btnPrior = Button(right, QStringLiteral("btnPrior"), QStringLiteral("上一页"));
  btnNext = Button(right, QStringLiteral("btnNext"), QStringLiteral("下一页"));
  btnLast = Button(right, QStringLiteral("btnLast"), QStringLiteral("尾页"));
  btnLast->setToolTip(QStringLiteral("最后一页"));
  lblPages = Label(right, QStringLiteral("lblPages"), space::kPageLabelEmpty);
  edtPage = new QLineEdit(QStringLiteral("1"), right);
  edtPage->setObjectName(QStringLiteral("edtPage"));
  edtPage->setFixedWidth(40);
  edtPage->setValidator(new QIntValidator(0, 999999, edtPage));
  // What the user types is held to the pages there are.
  connect(edtPage, &QLineEdit::textEdited, this, [this](const QString& text) {
    if (text.isEmpty()) return;
    // With 7 pages, 12 becomes 7 and 0 becomes 1. setText does not emit textEdited, so the
    // correction does not call this handler again. qBound needs PageCount() to be at least 1.
    const int value = qBound(1, text.toInt(), PageCount());
    if (QString::number(value) != text) edtPage->setText(QString::number(value));
  });
  btnGo = Button(right, QStringLiteral("btnGo"), QStringLiteral("转到"));
  paging->addStretch();
  for (QWidget* w : std::initializer_list<QWidget*>{btnFirst, btnPrior, btnNext, btnLast, lblPages, edtPage})
    paging->addWidget(w);
  paging->addWidget(Label(right, QStringLiteral("lblPageUnit"), QStringLiteral("页")));
  paging->addWidget(btnGo);
  rv->addLayout(paging);
  root->addWidget(right, 1);
  for (QToolButton* b : {btnFirst, btnPrior, btnNext, btnLast}) b->setEnabled(false);

  connect(cbb_style, &QComboBox::activated, this, &TFormSource::ClassificationChanged);
  connect(tv_catalog, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item) { TreePress(item); });
  // A new keyword or filter changes the hits, so it starts again at the first page.
  const auto fresh = [this] {
    CurrentPage = 1;
    edtPage->setText(QStringLiteral("1"));
    SearchResources();
  };
  connect(btnSearch, &QToolButton::clicked, this, fresh);
  // Enter in the keyword box is the search button: disabled while a search runs, it starts no
  // second search from inside the first.
  connect(edt_content, &QLineEdit::returnPressed, btnSearch, &QToolButton::click);
  connect(chkChoiced, &QCheckBox::clicked, this, fresh);
  connect(chkFree, &QCheckBox::clicked, this, fresh);
  connect(btnFirst, &QToolButton::clicked, this, &TFormSource::FirstPage);
  connect(btnPrior, &QToolButton::clicked, this, &TFormSource::PriorPage);
  connect(btnNext, &QToolButton::clicked, this, &TFormSource::NextPage);
  connect(btnLast, &QToolButton::clicked, this, &TFormSource::LastPage);
  connect(btnGo, &QToolButton::clicked, this, &TFormSource::GoToPage);
  connect(btnMediaLeft, &QToolButton::clicked, this, [this] { ScrollMedia(false); });
  connect(btnMediaRight, &QToolButton::clicked, this, [this] { ScrollMedia(true); });
  connect(AdvGrid_source, &QTableWidget::cellClicked, this, &TFormSource::GridClick);
  connect(AdvGrid_source, &QTableWidget::itemSelectionChanged, this, &TFormSource::SelectionChanged);
  connect(pgList, &QTabWidget::tabCloseRequested, this,
          [this](int index) { ClosePreviewPage(pgList, index); });
  // Coming back to the list page shows the detail panel again, even if a press on the splitter
  // handle had hidden it.
  connect(pgList, &QTabWidget::currentChanged, this,
          [this](int index) { pnlDetail->setVisible(index == 0); });

  ClearDetails();
  TCatalogInfos box;
  QString error;
  if (ResApi.QueryCatalogInfo(nullptr, &box, -1, false, error) && !box.isEmpty()) {
    for (const CatalogInfo& c : box) cbb_style->addItem(c.CataLogText, c.CataLogId);
    cbb_style->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the first tree is loaded by hand. No search is
    // started here, so the grid stays empty at first.
    ClassificationChanged(0);
  } else {
    MsgInfo(kNoCatalog);
  }
  BuildMediaTypeBoxes();
  UpdateKeywordHint();
}

// ---- catalogue tree and path bar ----

void TFormSource::ClassificationChanged(int index) {
  // Old path labels and PreTreeHit belong to nodes of the previous tree, so both are dropped; the
  // result list stays as it is until the next search.
  CutPath();
  const qint64 id = cbb_style->itemData(index).toLongLong();
  UApiIntf::TApi::TTreeNodes nodes;
  QString error;
  ResApi.QueryCatalogInfoEX(nodes, id, id, error);
  FillTree(tv_catalog, nodes);
  PreTreeHit = -1;
  UpdateKeywordHint();
}

// Cuts the bar back to its fixed items by taking position 2 until three remain. With caption,
// root, separator, label and stretch that is two rounds; the stretch is last, so it is never
// taken.
void TFormSource::CutPath() {
  auto* layout = static_cast<QHBoxLayout*>(pnlPath->layout());
  // The caption, the root label and the closing stretch stay.
  while (layout->count() > 3) {
    QLayoutItem* item = layout->takeAt(2);
    if (QWidget* w = item->widget()) {
      // takeAt removes only the layout item; the label is still a child of pnlPath and would stay
      // on screen until deleteLater takes effect, hence hide().
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

void TFormSource::TreePress(QTreeWidgetItem* node) {
  if (!node) return;
  const qint64 id = node->data(0, Qt::UserRole).toLongLong();
  auto* layout = static_cast<QHBoxLayout*>(pnlPath->layout());
  // A repeated press on the node whose path is shown starts no new search; with only the three
  // fixed items left there is no such path.
  if (id == PreTreeHit && layout->count() > 3) return;
  // SearchResources and the hint read selectedItems(), not the pressed node, so the selection must
  // be right before either runs.
  tv_catalog->setCurrentItem(node);
  node->setSelected(true);
  PreTreeHit = id;
  CutPath();
  // prepend turns the walk from node to root into root-first order. For C below B below A the bar
  // becomes caption, root, >, A, >, B, >, C, stretch: nine items, with A and B as links.
  QList<QTreeWidgetItem*> chain;
  for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) chain.prepend(p);
  int at = 2;
  const auto add = [&](QLabel* l) { layout->insertWidget(at++, l); };
  for (QTreeWidgetItem* a : chain) {
    add(Label(pnlPath, QString(), QStringLiteral(" > ")));
    QLabel* link = Label(pnlPath, QStringLiteral("pathlink"), a->text(0));
    link->setStyleSheet(kPathLink);
    link->setCursor(Qt::PointingHandCursor);
    link->setProperty("tag", a->data(0, Qt::UserRole));
    link->setProperty("clickable", true);
    link->installEventFilter(this);
    add(link);
  }
  add(Label(pnlPath, QString(), QStringLiteral(" > ")));
  QLabel* last = Label(pnlPath, QStringLiteral("pathnode"), node->text(0));
  last->setProperty("tag", id);
  add(last);
  UpdateKeywordHint();
  CurrentPage = 1;
  edtPage->setText(QStringLiteral("1"));
  SearchResources();
}

// Back to the unselected state: with no node selected SearchResources passes 0 as the node, and -1
// in PreTreeHit lets the last node be pressed again.
void TFormSource::PathRootClick() {
  CutPath();
  tv_catalog->clearSelection();
  tv_catalog->setCurrentItem(nullptr);
  PreTreeHit = -1;
  UpdateKeywordHint();
  SearchResources();
}

void TFormSource::PathLabelClick(QLabel* label) {
  auto* layout = static_cast<QHBoxLayout*>(pnlPath->layout());
  const int at = layout->indexOf(label);
  if (at < 0) return;
  // Keeps the label and the stretch. With A at index 3 of nine items, index 4 is removed until
  // five remain: caption, root, separator, A, stretch.
  while (layout->count() > at + 2) {
    QLayoutItem* item = layout->takeAt(at + 1);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The clicked link becomes the end of the path and stops reacting, as eventFilter checks this
  // property.
  label->setProperty("clickable", false);
  label->setStyleSheet(QStringLiteral("color: black;"));
  label->setCursor(Qt::ArrowCursor);
  label->setObjectName(QStringLiteral("pathnode"));
  const qint64 id = label->property("tag").toLongLong();
  if (QTreeWidgetItem* node = NodeByID(id)) {
    tv_catalog->clearSelection();
    tv_catalog->setCurrentItem(node);
    node->setSelected(true);
  }
  PreTreeHit = id;
  UpdateKeywordHint();
  SearchResources();
}

// Walks the whole tree and returns the first match, or null if there is none, so callers must test
// the result.
QTreeWidgetItem* TFormSource::NodeByID(qint64 id) const {
  for (QTreeWidgetItemIterator it(tv_catalog); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toLongLong() == id) return *it;
  return nullptr;
}

// Tells which scope the next search will use. The text depends on the current selection, so call
// this after the selection has changed.
void TFormSource::UpdateKeywordHint() {
  edt_content->setPlaceholderText(tv_catalog->selectedItems().isEmpty() ? kHintOwn : kHintNode);
  edt_content->setToolTip(edt_content->placeholderText());
}

// ---- media strip ----

void TFormSource::BuildMediaTypeBoxes() {
  // Old boxes and layout go first: a widget keeps its existing layout, and a second one would not
  // be installed.
  qDeleteAll(CheckBoxs);
  CheckBoxs.clear();
  delete pnlMedia->layout();
  auto* h = new QHBoxLayout(pnlMedia);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(0);
  const auto add = [&](const QString& name, const QString& caption, qint64 tag) {
    auto* box = new QCheckBox(caption, pnlMedia);
    box->setObjectName(name);
    box->setProperty("tag", tag);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(caption) + 25);
    h->addWidget(box);
    CheckBoxs.append(box);
    return box;
  };
  QCheckBox* all = add(QStringLiteral("chkbox0"), QStringLiteral("全部"), -1);
  connect(all, &QCheckBox::clicked, this, &TFormSource::AllMediaBoxClick);
  TCatalogInfos types;
  if (!DataCache->DC_QueryMediaType(types) || types.isEmpty()) MsgInfo(kNoMedia);
  for (int i = 0; i < types.size(); ++i) {
    QCheckBox* box = add(QStringLiteral("chkbox%1").arg(i + 1), PlainCaption(types[i].CataLogText.trimmed()),
                         types[i].CataLogId);
    connect(box, &QCheckBox::clicked, this, &TFormSource::MediaBoxClick);
  }
  pnlMedia->adjustSize();
  mediaScroll_ = 0;
  scrMedia->horizontalScrollBar()->setValue(0);
  // setChecked does not emit clicked, so the slot is called directly to tick the type boxes too.
  all->setChecked(true);
  AllMediaBoxClick();
}

// Copies the state of box 0 to the others. No search starts here: a change of media types counts
// from the next search on. allCheck makes MediaBoxClick return while the boxes are being written.
void TFormSource::AllMediaBoxClick() {
  if (SubCheck || CheckBoxs.isEmpty()) return;
  allCheck = true;
  const bool on = CheckBoxs[0]->isChecked();
  for (int i = 1; i < CheckBoxs.size(); ++i) CheckBoxs[i]->setChecked(on);
  allCheck = false;
}

void TFormSource::MediaBoxClick() {
  if (allCheck || CheckBoxs.isEmpty()) return;
  SubCheck = true;
  bool every = true;
  // Box 0 is ticked exactly when all type boxes are: of three types, ticking two leaves it off and
  // the third switches it on.
  for (int i = 1; i < CheckBoxs.size(); ++i) every = every && CheckBoxs[i]->isChecked();
  CheckBoxs[0]->setChecked(every);
  SubCheck = false;
}

void TFormSource::ScrollMedia(bool right) {
  if (CheckBoxs.isEmpty()) return;
  QScrollBar* bar = scrMedia->horizontalScrollBar();
  if (right) {
    // Sums the widths from box mediaScroll_ to the end. With boxes of 50, 60, 70 and 80 and a
    // viewport of 200 the rest is 260, so the strip moves by 50 and mediaScroll_ becomes 1. If the
    // rest fits, nothing moves.
    int rest = 0;
    for (int i = mediaScroll_; i < CheckBoxs.size(); ++i) rest += CheckBoxs[i]->width();
    if (rest <= scrMedia->viewport()->width() || mediaScroll_ >= CheckBoxs.size() - 1) return;
    bar->setValue(bar->value() + CheckBoxs[mediaScroll_++]->width());
  } else if (mediaScroll_ > 0) {
    bar->setValue(bar->value() - CheckBoxs[--mediaScroll_]->width());
  }
}

// ---- search and paging ----

void TFormSource::SearchResources() {
  // Reset before the request: the detail panel and PreHitRow refer to rows of the old list, and
  // row 1 of the new one must load its details again even if row 1 was shown before.
  ClearDetails();
  Catalog.clear();
  AdvGrid_source->clearSelection();
  PreHitRow = 0;
  const QList<QTreeWidgetItem*> selected = tv_catalog->selectedItems();
  const qint64 node = selected.isEmpty() ? 0 : selected.front()->data(0, Qt::UserRole).toLongLong();
  // Index 0 is the box for all types, so the loop starts at 1; tags gets every type and ticked
  // only the chosen ones.
  TInt64s tags, ticked;
  for (int i = 1; i < CheckBoxs.size(); ++i) {
    tags.append(CheckBoxs[i]->property("tag").toLongLong());
    if (CheckBoxs[i]->isChecked()) ticked.append(tags.last());
  }
  const bool all = !CheckBoxs.isEmpty() && CheckBoxs[0]->isChecked();
  Catalog = space::CatalogGroups(node, CurRuvUser.TeacherList, all, tags, ticked);
  LastOrderByField = Sort.OrderByField();
  LastReverse = Sort.Reverse();
  // A failed search leaves nothing to page through; the server is never asked for page 0.
  CurrentPage = qMax(1, CurrentPage);
  // The grid still shows the old rows during the request. With uploaddats empty, the range checks
  // in GridClick and ShowResourceDetails turn clicks on them away.
  uploaddats.clear();
  btnSearch->setEnabled(false);
  tv_catalog->setEnabled(false);
  // Runs on both ways out, so a failed search also gives back the button and the tree.
  const auto restore = qScopeGuard([this] {
    btnSearch->setEnabled(true);
    tv_catalog->setEnabled(true);
  });
  int hits = 0;
  TSharedResources list;
  QString error;
  if (ResApi.RetrieveResource(hits, list, 0, Catalog, edt_content->text(), LastOrderByField, LastReverse,
                              chkChoiced->isChecked(), chkFree->isChecked(), PageSize, CurrentPage, error)) {
    // ApplyPaging computes from sTotalHits and FillGrid reads uploaddats, so both must be stored
    // first.
    sTotalHits = hits;
    uploaddats = list;
    space::AttachCatalogInfos(uploaddats);
    ApplyPaging();
    lblEmpty->setVisible(uploaddats.isEmpty());
    FillGrid();
    return;
  }
  // A reply that is no JSON object is told in its own box; any other failure shows only the
  // empty list.
  if (error.startsWith(UApiIntf::kParseTextPrefix)) MsgInfo(error);
  sTotalHits = 0;
  CurrentPage = 1;
  lblEmpty->show();
  edtPage->setText(QStringLiteral("1"));
  lblPages->setText(space::kPageLabelEmpty);
  for (QToolButton* b : {btnFirst, btnPrior, btnNext, btnLast}) b->setEnabled(false);
  FillGrid();
}

int TFormSource::PageCount() const {
  return space::PagingFor(sTotalHits, CurrentPage, PageSize).Pages;
}

void TFormSource::ApplyPaging() {
  const space::TPaging p = space::PagingFor(sTotalHits, CurrentPage, PageSize);
  lblPages->setText(p.Label);
  edtPage->setText(QString::number(qBound(1, CurrentPage, p.Pages)));
  btnFirst->setEnabled(p.First);
  btnPrior->setEnabled(p.Prior);
  btnNext->setEnabled(p.Next);
  btnLast->setEnabled(p.Last);
}

void TFormSource::FirstPage() {
  CurrentPage = 1;
  SearchResources();
}

void TFormSource::PriorPage() {
  if (CurrentPage <= 1) {
    MsgInfo(kFirstPageAlready);
    edtPage->setText(QString::number(CurrentPage));
    return;
  }
  --CurrentPage;
  SearchResources();
}

void TFormSource::NextPage() {
  // Multiplied as qint64 so that a large page number cannot overflow. With 45 hits and a page size
  // of 20, page 2 gives 40 and moves on, page 3 gives 60 and stays.
  if (qint64(CurrentPage) * PageSize >= sTotalHits) return;
  ++CurrentPage;
  SearchResources();
}

void TFormSource::LastPage() {
  CurrentPage = PageCount();
  SearchResources();
}

void TFormSource::GoToPage() {
  // An empty box reads as 0, which qMax below turns into page 1.
  const int value = edtPage->text().toInt();
  if (value == CurrentPage) return;
  if (value > PageCount()) {
    MsgInfo(kBeyondPages);
    ApplyPaging();
    return;
  }
  CurrentPage = qMax(1, value);
  SearchResources();
}

void TFormSource::SortClick(int tag) {
  Sort.Click(tag);
  for (QToolButton* b : SortButtons) {
    const bool down = b->property("tag").toInt() == tag;
    const int picture = down ? Sort.Picture : 0;
    b->setProperty("picture", picture);
    b->setIcon(QIcon(PicSource()->imlSort.value(picture)));
    // A checkable button toggles itself on a click; this keeps the chosen one down when it is
    // clicked again and releases the others.
    b->setChecked(down);
  }
  SearchResources();
}

// ---- grid ----

void TFormSource::FillGrid() {
  TFormPicSource* pics = PicSource();
  QTableWidget* g = AdvGrid_source;
  // clearContents and setRowCount can change the selection; blocked signals keep SelectionChanged
  // from running on a half-filled grid.
  const QSignalBlocker quiet(g);
  g->clearContents();
  g->setRowCount(uploaddats.size() + 1);
  g->setRowHeight(0, 0);
  g->setRowHidden(0, true);
  const int width = g->viewport()->width();
  g->setColumnWidth(0, 42);
  // The title column takes what the others leave: at a width of 600 it gets 435, and with 42 + 3 *
  // 35 = 147 that makes 582. Below 245 it stays at 80.
  g->setColumnWidth(1, qMax(80, width - 165));
  for (int c = 2; c < 5; ++c) g->setColumnWidth(c, 35);
  for (int i = 0; i < uploaddats.size(); ++i) {
    const TSharedResource& r = uploaddats[i];
    const int row = i + 1;
    g->setRowHeight(row, 42);
    auto item = [&](int c, const QString& hint) {
      auto* it = new QTableWidgetItem;
      it->setToolTip(PlainTipText(hint));
      it->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
      g->setItem(row, c, it);
      return it;
    };
    item(0, r.Title)->setIcon(QIcon(pics->iml32.value(GetFileCategory(r.Title))));
    QString shown;
    // Only the cell text is shortened; the tooltip is made from the whole title. An IsChoiced row
    // has an icon in this cell, so its text gets 20 pixels less: 365 instead of 385 in a 435 pixel
    // column.
    FitTextToWidth(r.Title, font().family(), font().pointSize(), g->columnWidth(1) - (r.IsChoiced ? 70 : 50),
                   this, shown);
    QTableWidgetItem* title = item(1, r.Title);
    title->setText(shown);
    if (r.IsChoiced) title->setIcon(QIcon(pics->imlSource.value(10)));
    const bool collected = IsFavoriteResource(r.ID);
    QTableWidgetItem* star = item(2, QStringLiteral("收藏"));
    star->setIcon(QIcon(pics->imlSource.value(collected ? 4 : 0)));
    star->setData(Qt::UserRole, collected);
    item(3, QStringLiteral("预览"))
        ->setIcon(QIcon(pics->imlSource.value(space::CanPreview(r.Title) ? 2 : 6)));
    item(4, QStringLiteral("引用"))->setIcon(QIcon(pics->imlSource.value(11)));
  }
}

void TFormSource::GridClick(int row, int column) {
  if (row < 1 || row > uploaddats.size()) return;
  // A copy, because a search started meanwhile clears uploaddats and would leave a reference
  // dangling.
  const TSharedResource r = uploaddats[row - 1];
  if (column == 2) CollectResource(row);
  if (column == 3) PreViewSource(r);
  if (column == 4) CiteResource(r);
}

void TFormSource::CollectResource(int row) {
  if (row < 1 || row > uploaddats.size()) return;
  const TSharedResource r = uploaddats[row - 1];
  if (IsFavoriteResource(r.ID)) return;
  {
    TFormFavirate dialog(nullptr);
    dialog.FavResourceinfos = {r};
    dialog.exec();
  }
  // Runs whether the dialog was accepted or cancelled; the refill redraws the star.
  SearchResources();
}

void TFormSource::PreViewSource(const TSharedResource& sourceinfo) {
  PreviewInTabs(pgList, sourceinfo);
}

void TFormSource::CiteResource(const TSharedResource& resource) {
  if (!CiteTarget) return;
  // The name clash is told before the user is asked, so the question appears only when the title
  // is still free in the target.
  if (CiteTarget->NameExistsInSubLevel(resource.Title, space::kLibraryKind))
    return MsgInfo(space::kSameNameCite);
  if (!MsgOkCancel(space::kAskCite)) return;
  CiteTarget->AddLibrarySource(resource.ID, resource.Title);
}

void TFormSource::SelectionChanged() {
  const QModelIndexList rows = AdvGrid_source->selectionModel()->selectedRows();
  // Details exist for a single row only. Resetting PreHitRow lets the same row show again after a
  // multiple or empty selection.
  if (rows.size() != 1) {
    ClearDetails();
    PreHitRow = 0;
    return;
  }
  const int row = rows.front().row();
  if (row == PreHitRow) return;
  PreHitRow = row;
  ShowResourceDetails(row);
}

void TFormSource::ClearDetails() {
  for (QLabel* l : {imgDetail, imgScore}) l->setPixmap(QPixmap());
  for (QLabel* l : {lblTitle, lblScore, lblRemarks, lblSubject, lblGrade, lblTextbook, lblAuthorCap,
                    lblAuthor, lblSize, lblUpdate, lblRemark}) {
    l->clear();
    SetPlainToolTip(l, QString());
  }
}

// Takes a grid row, 1 to uploaddats.size(). The panel is cleared first, so a row outside that
// range leaves it empty instead of showing the previous resource.
void TFormSource::ShowResourceDetails(int row) {
  ClearDetails();
  if (row < 1 || row > uploaddats.size()) return;
  const TSharedResource& r = uploaddats[row - 1];
  imgDetail->setPixmap(PicSource()->iml128.value(GetFileCategory(r.Title)));
  lblScore->setText(QString::asprintf("%.1f", r.Score));
  imgScore->setPixmap(PicSource()->iml3.value(space::ScoreImageIndex(r.Score)));
  SetPlainToolTip(lblTitle, r.Title);
  lblTitle->setText(r.Title);
  FitLabelHint(lblTitle);
  lblRemarks->setText(QStringLiteral("评论次数：") + QString::number(r.RemarkCount));
  QString subject, grade, textbook;
  space::CatalogTexts(r.sCatalogInfo, subject, grade, textbook);
  lblSubject->setText(subject);
  lblGrade->setText(grade);
  lblTextbook->setText(textbook);
  lblAuthorCap->setText(QStringLiteral("资源作者："));
  lblAuthor->setText(r.NominalAuthorName);
  lblAuthor->setProperty("tag", r.NominalAuthorID);
  lblSize->setText(QStringLiteral("资源大小：") + QString::number(r.ResourceSize) + QStringLiteral("KB"));
  lblUpdate->setText(QStringLiteral("更新时间：") + r.LastUpdateTime);
  // The full summary goes to the tooltip, while the label gets text fitted to its fixed box.
  SetPlainToolTip(lblRemark, r.Summary);
  QString remark;
  FitTextScaled(QStringLiteral("资源说明：") + r.Summary, lblRemark->font().family(),
                lblRemark->font().pointSize(), lblRemark->width(), this, lblRemark->height(), 17, remark);
  lblRemark->setText(remark);
}

void TFormSource::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Column 1 and the shortened titles depend on the viewport width, so the grid is filled again
  // from uploaddats without a new request.
  FillGrid();
  lblEmpty->setGeometry(0, 40, lblEmpty->parentWidget()->width(), 30);
  lblEmpty->raise();
}

// Stands in for click signals, which a plain QLabel does not have. Returning true swallows the
// press; path links are recognised by their clickable property, so a new one needs that property
// and this filter.
bool TFormSource::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonPress) {
    if (watched == lblPathRoot) {
      PathRootClick();
      return true;
    }
    auto* label = qobject_cast<QLabel*>(watched);
    if (label && label->property("clickable").toBool()) {
      PathLabelClick(label);
      return true;
    }
    // The splitter only toggles the detail panel; it is never dragged.
    if (watched == splitter->handle(1)) {
      pnlDetail->setVisible(!pnlDetail->isVisible());
      return true;
    }
  }
  // Moves and releases are swallowed as well, so the splitter handle itself sees no part of a
  // drag.
  if (watched == splitter->handle(1) &&
      (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease))
    return true;
  if (watched == tv_catalog && (e->type() == QEvent::Enter || e->type() == QEvent::Leave ||
                                e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
    UpdateKeywordHint();
  return QWidget::eventFilter(watched, e);
}
