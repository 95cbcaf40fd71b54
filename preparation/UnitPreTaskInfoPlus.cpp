/*
 * Shows the child entries of one task node as a tickable list or icon grid, and opens previews of
 * them as further tabs beside that list. LoadPlus fills the rows from the CurTaskInfo lists, and
 * each row carries its ID, kind, source and link in item data, which every later action reads
 * back. Clicks, ticks and the event filter work through shared flags so that one gesture changes a
 * tick once. Deleting and adding links go to the server first; after that the task window's tree,
 * the CurTaskInfo lists and this list are brought into line. OptState decides whether ticks and
 * editing exist.
 */
#include "UnitPreTaskInfoPlus.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UUploadMain.h"
#include "UnitFileReader.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTalkPanel.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskSplitURL.h"
#include "UnitPreTrees.h"
#include "UnitReaderMain.h"
#include "UnitResForms.h"
#include "uIconView.h"
#include "uShowText.h"
#include "uWeb.h"

QPointer<TfrmPreTaskInfoPlus> frmPreTaskInfoPlus;

namespace {

// Column numbers of the list. The roles below are all stored on kName, so a reader of item data
// has to ask that column whatever cell was clicked.
enum TColumn { kName = 0, kKindText = 1 };
// Item data roles for the sub-items: ID, kind, SOURCEID, RefURL.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kKindRole = Qt::UserRole + 2;
constexpr int kSourceRole = Qt::UserRole + 3;
constexpr int kUrlRole = Qt::UserRole + 4;
constexpr int kImageRole = Qt::UserRole + 5;

// The text for kind 50 also sets the fixed width of the kind column in the constructor, so a
// longer text added here needs that measurement changed too.
QString KindText(int kind) {
  switch (kind) {
    case 1:
      return QStringLiteral("包");
    case 2:
      return QStringLiteral("文件夹");
    case 40:
      return QStringLiteral("资源库资源");
    case 50:
      return QStringLiteral("互联网引用资源");
    default:
      return QStringLiteral("未知");
  }
}

// Image index for a row. Kind 40 alone depends on the name, because its picture follows the file
// category; the other kinds have one fixed image each.
int KindImage(int kind, const QString& name) {
  switch (kind) {
    case 1:
      return 14;
    case 2:
      return 0;
    case 40:
      return GetFileCategory(name);
    case 50:
      return 15;
    default:
      return 13;
  }
}

// Takes an index from GetKnownExtIndex. Negative values and the gap 26 to 33 are refused: 25 and
// 47 pass, 30 does not.
bool Previewable(int ext) {
  return (ext >= 0 && ext <= 25) || (ext >= 34 && ext <= 47);
}
// Media share one player slot, tracked by fbVideo. Index 47 is previewable but not media, and 13
// has its own slot, fbFlash.
bool IsMedia(int ext) {
  return ext == 14 || (ext >= 34 && ext <= 46);
}

}  // namespace

TfrmPreTaskInfoPlus::TfrmPreTaskInfoPlus(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmPreTaskInfoPlus"));
  setWindowTitle(QStringLiteral("引用资源"));
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  pgPreview = new QTabWidget(this);
  pgPreview->setObjectName(QStringLiteral("pgList"));
  pgPreview->setTabsClosable(true);
  auto* list = new QWidget;
  auto* listLayout = new QVBoxLayout(list);
  auto* tools = new QWidget(list);
  auto* bar = new QHBoxLayout(tools);
  bar->setContentsMargins(0, 0, 0, 0);
  const auto button = [&](const char* name, const QString& text) {
    auto* b = new QPushButton(text, tools);
    b->setObjectName(QLatin1String(name));
    bar->addWidget(b);
    return b;
  };
  btnIcon = button("btnIcon", QStringLiteral("图标"));
  btnList = button("btnList", QStringLiteral("列表"));
  btnAdd = button("btnAdd", QStringLiteral("增加"));
  btnDelete = button("btnDelete", QStringLiteral("删除"));
  btnPreview = button("btnPreview", QStringLiteral("预览"));
  btnUpLevel = button("btnUpLevel", QStringLiteral("返回上层文件夹"));
  btnUploadManager = button("btnUploadManager", QStringLiteral("上传管理"));
  btnUpLevel->setEnabled(false);
  // The two view buttons show which view is on.
  for (QPushButton* b : {btnIcon, btnList}) {
    b->setCheckable(true);
    b->setAutoExclusive(true);
  }
  btnList->setChecked(true);
  bar->addStretch();
  auto* addMenu = new QMenu(btnAdd);
  actLocalUpload = addMenu->addAction(QStringLiteral("本地上传..."));
  actLocalUpload->setObjectName(QStringLiteral("actLocalUpload"));
  actCite = addMenu->addAction(QStringLiteral("资源库引用"));
  connect(actCite, &QAction::triggered, this, [this] { OpenCiteHost(this); });
  actLink = addMenu->addAction(QStringLiteral("互联网引用"));
  btnAdd->setMenu(addMenu);
  listLayout->addWidget(tools);

  // Both views are pages of this stack, and the current page is the only record of the view mode;
  // IconMode reads it from here.
  pgView = new QStackedWidget(list);
  lv = new QTreeWidget(pgView);
  lv->setObjectName(QStringLiteral("lv"));
  lv->setHeaderLabels({QStringLiteral("资源名称"), QStringLiteral("资源分类")});
  lv->setRootIsDecorated(false);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setAllColumnsShowFocus(true);
  // Names take the room; the kind column keeps the width of its longest text with some air, the
  // same in every folder.
  lv->header()->setStretchLastSection(false);
  lv->header()->setSectionResizeMode(kName, QHeaderView::Stretch);
  lv->header()->setSectionResizeMode(kKindText, QHeaderView::Fixed);
  lv->setColumnWidth(kKindText, lv->fontMetrics().horizontalAdvance(KindText(50)) + 24);
  pgView->addWidget(lv);
  // One model and one selection for both views, so that ticks, the current entry and a reload
  // are the same whichever view shows them.
  lvIcon = new QListView(pgView);
  lvIcon->setObjectName(QStringLiteral("lvIcon"));
  SetupIconView(lvIcon);
  // Sharing the tree widget's own model lets lv->itemFromIndex turn an index from the icon view
  // back into a list item, which the tooltip and click handlers rely on.
  lvIcon->setModel(lv->model());
  // setSelectionModel does not delete the model it replaces, so the icon view's original one is
  // kept in hand and deleted once it is out of use.
  QItemSelectionModel* own = lvIcon->selectionModel();
  lvIcon->setSelectionModel(lv->selectionModel());
  delete own;
  lvIcon->setSelectionMode(lv->selectionMode());
  pgView->addWidget(lvIcon);
  listLayout->addWidget(pgView, 1);
  pnlBottom = new QWidget(list);
  auto* bottom = new QHBoxLayout(pnlBottom);
  bottom->setContentsMargins(0, 0, 0, 0);
  chkAll = new QCheckBox(QStringLiteral("全选"), pnlBottom);
  bottom->addWidget(chkAll);
  bottom->addStretch();
  listLayout->addWidget(pnlBottom);
  talk = new TTalkPanel(list);
  talk->setObjectName(QStringLiteral("Talk"));
  listLayout->addWidget(talk);
  // The list has to stay tab 0: the preview loops start at 1, and CloseTab refuses any index below
  // 1.
  pgPreview->addTab(list, kListTab);
  SetTabCloseButton(pgPreview, list, false);
  l->addWidget(pgPreview);

  connect(lv, &QTreeWidget::itemSelectionChanged, this, &TfrmPreTaskInfoPlus::lvSelectItem);
  connect(lv, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { lvDblClick(item); });
  connect(btnPreview, &QPushButton::clicked, this, &TfrmPreTaskInfoPlus::btnPreviewClick);
  connect(btnIcon, &QPushButton::clicked, this, [this] { SetIconMode(true); });
  connect(btnList, &QPushButton::clicked, this, [this] { SetIconMode(false); });
  connect(pgPreview, &QTabWidget::tabCloseRequested, this, [this](int index) { CloseTab(index); });
  connect(pgPreview, &QTabWidget::currentChanged, this, [this] { RefreshCaptions(); });
  // Connected to clicked, not toggled, so that setChecked calls from LoadPlus and lvItemChanged
  // move the box without ticking or clearing every row.
  connect(chkAll, &QCheckBox::clicked, this, &TfrmPreTaskInfoPlus::chkAllClick);
  // Mouse and tooltip events of an item view arrive at its viewport, so the filter is installed
  // there and not on the view itself.
  lv->viewport()->installEventFilter(this);
  connect(lv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { lvItemChanged(item); });
  connect(lv, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lvItemClicked(item); });
  lvIcon->viewport()->installEventFilter(this);
  connect(lvIcon, &QListView::clicked, this,
          [this](const QModelIndex& index) { lvItemClicked(lv->itemFromIndex(index)); });
  connect(lvIcon, &QListView::doubleClicked, this,
          [this](const QModelIndex& index) { lvDblClick(lv->itemFromIndex(index)); });
  connect(btnDelete, &QPushButton::clicked, this, &TfrmPreTaskInfoPlus::btnDeleteClick);
  connect(btnUpLevel, &QPushButton::clicked, this, &TfrmPreTaskInfoPlus::btnUpLevelClick);
  connect(btnUploadManager, &QPushButton::clicked, this, &TfrmPreTaskInfoPlus::btnUploadManagerClick);
  connect(actLink, &QAction::triggered, this, &TfrmPreTaskInfoPlus::actLinkClick);
  // Local files go into the folder shown here, which is the task window's selected node.
  connect(actLocalUpload, &QAction::triggered, this, [] {
    if (frmPreTaskInfo) frmPreTaskInfo->actLocalUploadExecute();
  });
}

// The set-up runs at the first show only. ApplyOptState has to come before GetTalkInfo, which
// loads nothing unless the talk bar has been made visible.
void TfrmPreTaskInfoPlus::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shown_) return;
  shown_ = true;
  ApplyOptState();
  GetTalkInfo();
}

// Keeps the two click flags that lvItemClicked consumes. A double click sends press, release,
// double-click, release: the second press arrives as MouseButtonDblClick, so secondOfDouble_
// survives until the last release instead of being reset here.
bool TfrmPreTaskInfoPlus::eventFilter(QObject* watched, QEvent* e) {
  const bool view = watched == lv->viewport() || watched == lvIcon->viewport();
  // A tick changed by the keyboard is no click on the box.
  if (view && e->type() == QEvent::MouseButtonPress) {
    toggledByBox_ = nullptr;
    secondOfDouble_ = false;
  }
  // The release that ends a double click may come while its preview still asks the server, and
  // the view then takes it for one more click: the double click has ticked its entry once already.
  if (view && e->type() == QEvent::MouseButtonDblClick) secondOfDouble_ = true;
  // The icon view shows names only (shortened when long): its tip gives the whole name and the kind.
  if (watched == lvIcon->viewport() && e->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(e);
    // A position over no entry gives an invalid index and so a null item, which hides any tip
    // still showing.
    const QTreeWidgetItem* item = lv->itemFromIndex(lvIcon->indexAt(help->pos()));
    if (item)
      QToolTip::showText(help->globalPos(),
                         PlainTipText(item->text(kName) + QLatin1Char('\n') + item->text(kKindText)),
                         lvIcon->viewport(), lvIcon->visualRect(lvIcon->indexAt(help->pos())));
    else
      QToolTip::hideText();
    // Consumes the event, so the view does not go on to handle the tooltip itself.
    return true;
  }
  return QWidget::eventFilter(watched, e);
}

bool TfrmPreTaskInfoPlus::IconMode() const {
  return pgView->currentWidget() == lvIcon;
}

void TfrmPreTaskInfoPlus::SetIconMode(bool icon) {
  QAbstractItemView* shown = icon ? static_cast<QAbstractItemView*>(lvIcon) : lv;
  QAbstractItemView* hidden = icon ? static_cast<QAbstractItemView*>(lv) : lvIcon;
  (icon ? btnIcon : btnList)->setChecked(true);
  // Read before the page changes, because a widget that gets hidden loses the keyboard focus.
  const bool hadFocus = hidden->hasFocus();
  pgView->setCurrentWidget(shown);
  // The keyboard and the current entry stay with the list when the view changes.
  if (hadFocus) shown->setFocus();
  const QModelIndex current = lv->selectionModel()->currentIndex();
  if (current.isValid()) shown->scrollTo(current);
}

// Fits the controls and the rows already loaded to OptState. LoadPlus makes the same choice about
// tick boxes for rows it adds later, so the two must agree.
void TfrmPreTaskInfoPlus::ApplyOptState() {
  const bool normal = OptState == sNormal;
  const bool limited = OptState == sWriteLimited;
  talk->SetEntryVisible(normal || limited);
  talk->SetBarVisible(normal || limited || SystemParamEnabled(QStringLiteral("Talk_VisibleInPacks")));
  btnAdd->setVisible(normal);
  btnDelete->setVisible(normal);
  pnlBottom->setVisible(normal);
  for (int i = 0; i < lv->topLevelItemCount(); ++i) {
    // A row shows a tick box only while it holds check-state data. Writing back checkState keeps
    // an existing tick and gives a row without one an unticked box; an invalid QVariant removes
    // the box.
    QTreeWidgetItem* item = lv->topLevelItem(i);
    if (normal)
      item->setCheckState(kName, item->checkState(kName));
    else
      item->setData(kName, Qt::CheckStateRole, QVariant());
  }
}

// With OnlyID below 1 the enabled children of the parent are listed; otherwise just the child with
// that ID, whether enabled or not. For example, (12, 0) lists all enabled children of 12, and (12,
// 30) lists entry 30 alone, provided its parent is 12.
void TfrmPreTaskInfoPlus::LoadPlus(qint64 ParentPlusID, qint64 OnlyID) {
  // Remembered so that btnDeleteClick can repeat the same load when there is no task window.
  LoadedParentID = ParentPlusID;
  LoadedOnlyID = OnlyID;
  pgPreview->setCurrentIndex(0);
  // Keeps the new tick boxes from reaching lvItemChanged. The model's own signals are not blocked,
  // so both views still see the rows come and go.
  const QSignalBlocker quiet(lv);
  lv->clear();
  chkAll->setChecked(false);
  // Without a valid parent the list stays empty, having been cleared above.
  if (ParentPlusID < 1) return;
  // Rows appear grouped in the order of these four lists; there is no sorting across them by
  // sequence or name.
  for (const lTask* list : {&CurTaskInfo.TaskList, &CurTaskInfo.PreparingList, &CurTaskInfo.ResourceList,
                            &CurTaskInfo.ReferencesList}) {
    for (const rTask& t : *list) {
      if (t.ParentID != ParentPlusID) continue;
      const bool listed = OnlyID < 1 ? t.Enabled == 1 : t.ID == OnlyID;
      if (!listed) continue;
      auto* item = new QTreeWidgetItem(lv);
      item->setText(kName, t.PreparingName);
      item->setText(kKindText, KindText(t.ResourceKind));
      item->setData(kName, kIdRole, t.ID);
      item->setData(kName, kKindRole, t.ResourceKind);
      item->setData(kName, kSourceRole, t.SOURCEID);
      item->setData(kName, kUrlRole, t.RefURL);
      const int image = KindImage(t.ResourceKind, t.PreparingName);
      item->setData(kName, kImageRole, image);
      item->setIcon(kName, ContentIcon(image));
      if (OptState == sNormal) item->setCheckState(kName, Qt::Unchecked);
    }
  }
  // A package with an Office document: its converter starts before the first preview asks for it.
  WarmUpOfficeReader(CurTaskInfo.ResourceList);
}

// The conditions run left to right, so the talk is fetched only when its bar is visible and a node
// is selected, and the panel scrolls only after a successful load.
void TfrmPreTaskInfoPlus::GetTalkInfo() {
  if (talk->BarVisible() && CurTaskInfo.SelectPreparingID > 0 &&
      talk->LoadTalks(CurTaskInfo.SelectPreparingID))
    talk->ScrollToEnd();
}

// Decides from the current entry whether a preview is possible. A library resource (kind 40) is
// judged by the extension in its displayed name; packages and folders count because Act opens them
// by moving to their node.
void TfrmPreTaskInfoPlus::lvSelectItem() {
  QTreeWidgetItem* item = lv->currentItem();
  if (!item) return;
  const int kind = item->data(kName, kKindRole).toInt();
  if (kind == 1 || kind == 2 || kind == 50)
    btnPreview->setEnabled(true);
  else if (kind == 40)
    btnPreview->setEnabled(Previewable(GetKnownExtIndex(item->text(kName))));
  else
    btnPreview->setEnabled(false);
}

void TfrmPreTaskInfoPlus::SelectByID(qint64 id) {
  if (frmPreTaskInfo) frmPreTaskInfo->SelectByID(id);
}

// Common end of double click and preview button. Packages and folders are navigated to in the task
// tree, resources and links open in a tab; the preview flag does no more than pick the message for
// other kinds.
void TfrmPreTaskInfoPlus::Act(QTreeWidgetItem* item, bool preview) {
  const int kind = item->data(kName, kKindRole).toInt();
  if (kind == 1 || kind == 2)
    SelectByID(item->data(kName, kIdRole).toLongLong());
  else if (kind == 40)
    PreViewSource(item->data(kName, kSourceRole).toLongLong(), item->text(kName));
  else if (kind == 50)
    PreViewRefURL(item->data(kName, kIdRole).toLongLong(), item->text(kName),
                  item->data(kName, kUrlRole).toString());
  else
    MsgInfo(preview ? kCannotPreview : kCannotOpen);
}

void TfrmPreTaskInfoPlus::lvDblClick(QTreeWidgetItem* item) {
  if (item) Act(item, false);
}

// In normal mode the ticks decide and exactly one is needed, whatever row is current. The other
// modes have no tick boxes, so there the current row is used.
void TfrmPreTaskInfoPlus::btnPreviewClick() {
  if (OptState == sNormal) {
    QList<QTreeWidgetItem*> ticked;
    for (int i = 0; i < lv->topLevelItemCount(); ++i)
      if (lv->topLevelItem(i)->checkState(kName) == Qt::Checked) ticked << lv->topLevelItem(i);
    if (ticked.size() >= 2) return MsgInfo(kOneAtATime);
    if (ticked.isEmpty()) return MsgInfo(kTickFirst);
    // Makes the ticked row current as well, so the highlight and the entry being opened agree.
    lv->setCurrentItem(ticked.first());
    return Act(ticked.first(), true);
  }
  QTreeWidgetItem* item = lv->currentItem();
  if (!item) return MsgInfo(kSelectFirst);
  Act(item, true);
}

// Resource tabs are keyed by source, so two entries citing the same source share one tab. Link
// tabs are keyed by node, so the same address under two nodes gets two tabs.
QString TfrmPreTaskInfoPlus::PreviewTabName(qint64 sourceID) {
  return kPreviewTabPrefix + QString::number(sourceID);
}

// RefreshCaptions recognises link tabs by this same prefix, so the two literals have to change
// together.
QString TfrmPreTaskInfoPlus::WebTabName(qint64 nodeID) {
  return QStringLiteral("WEBPREVIEW") + QString::number(nodeID);
}

int TfrmPreTaskInfoPlus::FindPreviewTab(const QString& name) const {
  QWidget* page = FindNamedTab(pgPreview, name);
  return page ? pgPreview->indexOf(page) : -1;
}

// Frees the single Flash or media slot for a new preview. It returns false when a matching tab is
// still opening or the user declines, and the caller then opens nothing.
bool TfrmPreTaskInfoPlus::AskToCloseOther(bool flash) {
  const auto matches = [flash](int ext) { return flash ? ext == 13 : IsMedia(ext); };
  for (int i = 1; i < pgPreview->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgPreview->widget(i));
    if (host && !host->isclose && matches(GetKnownExtIndex(PlainToolTip(pgPreview->widget(i))))) {
      MsgInfo(flash ? kWaitFlash : kWaitMedia);
      return false;
    }
  }
  if (!MsgYesNoCancel(flash ? kOneFlash : kOneMedia)) return false;
  for (int i = 1; i < pgPreview->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(pgPreview->widget(i));
    if (host && (flash ? bool(host->FileFlashForm) : bool(host->VideoForm))) {
      // Deleted directly, not through CloseTab, so the slot flag is left set; PreViewSource sets
      // it again at once for the new preview. Leaving the loop here also avoids walking on with
      // shifted tab indexes.
      delete pgPreview->widget(i);
      break;
    }
  }
  return true;
}

// The title must carry the file extension, since that alone decides whether and how the source can
// be shown. A source that is already open is brought to the front before the slots are looked at,
// so reopening it asks nothing.
void TfrmPreTaskInfoPlus::PreViewSource(qint64 sourceID, const QString& title) {
  const int ext = GetKnownExtIndex(title);
  if (!Previewable(ext)) return MsgInfo(kCannotPreview);
  const int existing = FindPreviewTab(PreviewTabName(sourceID));
  if (existing > 0) {
    pgPreview->setCurrentIndex(existing);
    return;
  }
  // One Flash and one media preview may be open at a time. With a video open, a title of index 36
  // leads to AskToCloseOther(false); if the user declines, the existing tab stays and nothing new
  // opens.
  if (ext == 13) {
    if (fbFlash && !AskToCloseOther(true)) return;
    fbFlash = true;
  } else if (IsMedia(ext)) {
    if (fbVideo && !AskToCloseOther(false)) return;
    fbVideo = true;
  }
  UploadData record;
  record.ID = sourceID;
  record.Title = title;
  QString error;
  TFormReaderMain* host = OpenPreviewHost(pgPreview, record, &error);
  // A host can come back together with an error. The user is told, but the tab remains and still
  // gets its close button below.
  if (!host || !error.isEmpty()) MsgInfo(kPreviewFailed);
  if (host) SetTabCloseButton(pgPreview, host->parentWidget(), true);
  RefreshCaptions();
}

void TfrmPreTaskInfoPlus::PreViewRefURL(qint64 nodeID, const QString& name, const QString& url) {
  const int existing = FindPreviewTab(WebTabName(nodeID));
  if (existing >= 0) {
    pgPreview->setCurrentIndex(existing);
    return;
  }
  auto* page = new QWidget;
  page->setObjectName(WebTabName(nodeID));
  SetPlainToolTip(page, url);
  page->setProperty("ButtonSkin", QStringLiteral("FORM"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* web = new TfrmWeb(page);
  // Makes the web form an embedded child of the page instead of a window of its own. Changing
  // window flags leaves a widget hidden, hence the explicit show() further down.
  web->setWindowFlags(Qt::Widget);
  frmWeb = web;
  layout->addWidget(web);
  const int index = pgPreview->addTab(page, QString());
  SetPlainTabText(pgPreview, index, name);
  pgPreview->setTabToolTip(index, PlainTipText(url));
  pgPreview->setCurrentIndex(index);
  // RefreshCaptions reads a link tab's full name from this title. Making the tab current may
  // already have refreshed the captions before the title was set, so the call at the end is
  // needed.
  web->setWindowTitle(name);
  web->fUrl = url;
  web->show();
  RefreshCaptions();
}

// Works from the stored full text, not from the caption on the tab, so repeated calls do not
// shorten an already shortened name.
void TfrmPreTaskInfoPlus::RefreshCaptions() {
  const QFontMetrics metrics(pgPreview->tabBar()->font());
  for (int i = 1; i < pgPreview->count(); ++i) {
    QWidget* page = pgPreview->widget(i);
    // A resource tab shows its title, a link tab its name; both kept whole in the hint or title.
    const QString full =
        page->objectName().startsWith(QLatin1String("WEBPREVIEW"))
            ? (page->findChild<TfrmWeb*>() ? page->findChild<TfrmWeb*>()->windowTitle() : QString())
            : PlainToolTip(page);
    SetPlainTabText(pgPreview, i, EllipsizeTabCaption(full, metrics, 200));
  }
}

// Returns false when the tab stays: for the list tab, an index out of range, a preview still
// opening, or a host whose close query refuses. Callers that close several tabs depend on that
// answer.
bool TfrmPreTaskInfoPlus::CloseTab(int index) {
  if (index < 1 || index >= pgPreview->count()) return false;
  QWidget* page = pgPreview->widget(index);
  if (TFormReaderMain* host = PreviewHostOf(page)) {
    if (!host->isclose) {
      MsgInfo(kStillOpening);
      return false;
    }
    if (!host->FormCloseQuery()) return false;
  }
  const int ext = GetKnownExtIndex(PlainToolTip(page));
  if (ext == 13) fbFlash = false;
  if (IsMedia(ext)) fbVideo = false;
  delete page;
  return true;
}

// Closes from the last tab back to the list. The first refusal ends it, leaving that tab and those
// before it open. The loop ends because each successful CloseTab deletes a page, which takes it
// out of the tab widget.
bool TfrmPreTaskInfoPlus::ClosePreviewTabs() {
  while (pgPreview->count() > 1)
    if (!CloseTab(pgPreview->count() - 1)) return false;
  return true;
}

// ticking_ silences lvItemChanged while the rows change. Without it, clearing the first of three
// ticked rows would already reach back into the box being clicked.
void TfrmPreTaskInfoPlus::chkAllClick(bool on) {
  if (ticking_ || lv->topLevelItemCount() == 0) return;
  ticking_ = true;
  for (int i = 0; i < lv->topLevelItemCount(); ++i)
    lv->topLevelItem(i)->setCheckState(kName, on ? Qt::Checked : Qt::Unchecked);
  ticking_ = false;
}

// Keeps the select-all box in step with the rows: with three rows, ticking the third sets it, and
// clearing any one unsets it. ticking_ keeps changes made by chkAllClick out.
void TfrmPreTaskInfoPlus::lvItemChanged(QTreeWidgetItem* item) {
  if (ticking_ || !item || OptState != sNormal) return;
  ticking_ = true;
  // A click on the tick box itself changes the tick before the click arrives.
  toggledByBox_ = item;
  if (item->checkState(kName) == Qt::Checked) {
    bool all = true;
    for (int i = 0; i < lv->topLevelItemCount() && all; ++i)
      all = lv->topLevelItem(i)->checkState(kName) == Qt::Checked;
    if (all) chkAll->setChecked(true);
  } else {
    chkAll->setChecked(false);
  }
  ticking_ = false;
}

// Runs after the view has handled the mouse. If the click hit the tick box, the view has already
// changed the tick and lvItemChanged noted the item, so toggling again would undo it. Both flags
// are read and cleared first, so they do not leak into a later click.
void TfrmPreTaskInfoPlus::lvItemClicked(QTreeWidgetItem* item) {
  const bool byBox = toggledByBox_ == item;
  toggledByBox_ = nullptr;
  const bool second = secondOfDouble_;
  secondOfDouble_ = false;
  if (!item || OptState != sNormal || second) return;
  if (byBox) {
    if (item->checkState(kName) == Qt::Checked) lv->setCurrentItem(item);
    return;
  }
  // A click on the entry's picture or name toggles its tick as well.
  const bool tick = item->checkState(kName) != Qt::Checked;
  item->setCheckState(kName, tick ? Qt::Checked : Qt::Unchecked);
  // The setCheckState above ran lvItemChanged, which noted this item as if its box had been
  // clicked; the note is dropped again.
  toggledByBox_ = nullptr;
  if (tick) {
    lv->setCurrentItem(item);
  } else {
    item->setSelected(false);
    // NoUpdate clears the current entry without touching the selection of other rows.
    if (lv->currentItem() == item) lv->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
  }
}

// True means no such tab is left open, including when there was none. Index 0 is the list itself
// and is not closed.
bool TfrmPreTaskInfoPlus::ClosePreviewNamed(const QString& name) {
  const int index = FindPreviewTab(name);
  return index <= 0 || CloseTab(index);
}

// Needs the task tree to find what lies below a package or folder, so it has to run before the
// nodes are removed. A tab that refuses to close is left open and does not stop the others.
void TfrmPreTaskInfoPlus::ClosePreviewsOf(qint64 nodeID, int kind, qint64 sourceID) {
  const auto close = [this](const QString& name) { ClosePreviewNamed(name); };
  if (kind == 50) return close(WebTabName(nodeID));
  if (kind != 1 && kind != 2) {
    if (sourceID > 0) close(PreviewTabName(sourceID));
    return;
  }
  // A folder takes every resource and link below it along.
  QTreeWidgetItem* node = frmPreTaskInfo ? frmPreTaskInfo->FindNode(nodeID) : nullptr;
  if (!node) return;
  for (int i = 0; i < node->childCount(); ++i) {
    const QTreeWidgetItem* child = node->child(i);
    const tPacksNode data = NodeData(child);
    ClosePreviewsOf(NodeID(child), data.ResourceKind, data.SOURCEID);
  }
}

void TfrmPreTaskInfoPlus::btnDeleteClick() {
  // The ticked rows are copied by value, because reselecting a node or reloading clears the list
  // items while the entries are still needed.
  struct TEntry {
    qint64 id;
    int kind;
    qint64 source;
  };
  QList<TEntry> ticked;
  for (int i = 0; i < lv->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = lv->topLevelItem(i);
    if (item->checkState(kName) != Qt::Checked) continue;
    ticked.append({item->data(kName, kIdRole).toLongLong(), item->data(kName, kKindRole).toInt(),
                   item->data(kName, kSourceRole).toLongLong()});
  }
  if (ticked.isEmpty()) return MsgInfo(kTickToDelete);
  if (!MsgOkCancel(kConfirmDelete)) return;
  rTaskListDeleteParam param;
  for (const TEntry& e : ticked) (e.kind == 2 ? param.FolderList : param.ResourceList).append(e.id);
  QString error;
  // Nothing local has changed up to here, so a failed request leaves tree, lists and ticks as they
  // were.
  if (!RuvApi.DeleteTaskListContent(param, error)) return MsgError(kDeleteFailed + error);

  // The previews go while the tree still shows what lay below each folder.
  for (const TEntry& e : ticked) ClosePreviewsOf(e.id, e.kind, e.source);
  if (TfrmPreTaskInfo* info = frmPreTaskInfo) {
    QTreeWidgetItem* remembered = info->tv->currentItem();
    for (const TEntry& e : ticked) {
      // Each kind is kept in its own list, the same four that LoadPlus reads. Once disabled there,
      // an entry is skipped by a reload with OnlyID 0.
      lTask* list = e.kind == 2    ? &CurTaskInfo.PreparingList
                    : e.kind == 40 ? &CurTaskInfo.ResourceList
                    : e.kind == 50 ? &CurTaskInfo.ReferencesList
                    : e.kind == 1  ? &CurTaskInfo.TaskList
                                   : nullptr;
      if (list) info->DisabledTaskItem(*list, e.id);
    }
    QList<QTreeWidgetItem*> nodes;
    // The iterator visits a parent before its children. For A, A1, A2, B the backward loop has
    // passed A1 and A2 before deleting A destroys them, so it does not touch a dead pointer.
    for (QTreeWidgetItemIterator it(info->tv); *it; ++it) nodes.append(*it);
    QSet<qint64> doomed;
    for (const TEntry& e : ticked) doomed.insert(e.id);
    {
      // The window hears of the selection once, when the remembered node is selected again.
      const QSignalBlocker quiet(info->tv);
      // From the last node up, so that a node's descendants are gone before it is.
      for (int i = int(nodes.size()) - 1; i >= 0; --i) {
        QTreeWidgetItem* node = nodes[i];
        if (!doomed.contains(NodeID(node))) continue;
        // If the remembered node is the doomed one or lies below it, the selection moves to the
        // doomed node's parent. With A1 remembered and A deleted, that is A's parent, or null when
        // A is a top node.
        for (QTreeWidgetItem* up = remembered; up; up = up->parent())
          if (up == node) {
            remembered = node->parent();
            break;
          }
        delete node;
      }
      // Clears the current node while signals are still blocked, so that the SelectByID below
      // counts as a real change even for the node that was current before.
      info->tv->setCurrentItem(nullptr);
    }
    if (remembered) {
      info->SelectByID(NodeID(remembered));
      remembered->setExpanded(true);
      // Reloads only if the selection really arrived at that node; otherwise the list would show
      // the children of a node that is not selected.
      if (CurTaskInfo.SelectPreparingID > 0 && CurTaskInfo.SelectPreparingID == NodeID(remembered))
        LoadPlus(NodeID(remembered), 0);
    }
  } else {
    LoadPlus(LoadedParentID, LoadedOnlyID);
  }
  MsgInfo(kDeleted);
}

// Goes up only while the parent is a folder (kind 2). At the top folder level the button disables
// itself instead of leaving for the package.
void TfrmPreTaskInfoPlus::btnUpLevelClick() {
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  QTreeWidgetItem* item = info ? info->tv->currentItem() : nullptr;
  QTreeWidgetItem* parent = item ? item->parent() : nullptr;
  if (!parent) return;
  if (NodeData(parent).ResourceKind == 2)
    info->SelectByID(NodeID(parent));
  else
    btnUpLevel->setEnabled(false);
}

void TfrmPreTaskInfoPlus::btnUploadManagerClick() {
  if (!FormUploadTask) FormUploadTask = new TFormUploadTask;
  FormUploadTask->btnUploading->click();
  FormUploadTask->ShowInFront(this);
}

void TfrmPreTaskInfoPlus::actLinkClick() {
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  const qint64 parentID = CurTaskInfo.SelectPreparingID;
  if (parentID <= 0 || !info) return;
  // The tree's current node can differ from the selected ID in CurTaskInfo. The ID decides, and
  // the node is looked up when they disagree.
  QTreeWidgetItem* parentNode = info->tv->currentItem();
  if (NodeID(parentNode) != parentID) parentNode = info->FindNode(parentID);
  if (!parentNode) return;
  if (!frmPreTaskSplitURL) frmPreTaskSplitURL = new TfrmPreTaskSplitURL(this);
  TfrmPreTaskSplitURL* dialog = frmPreTaskSplitURL;
  dialog->setWindowTitle(kNewLinkCaption);
  dialog->HasSelection = true;
  dialog->HasParent = true;
  // The dialog gets the ID, kind, name and address of every child already under the parent; the
  // old list is cleared first so that no entries from an earlier use remain.
  dialog->Siblings.clear();
  for (int i = 0; i < parentNode->childCount(); ++i) {
    const QTreeWidgetItem* c = parentNode->child(i);
    const tPacksNode data = NodeData(c);
    dialog->Siblings.append({NodeID(c), data.ResourceKind, c->text(0), data.RefURL});
  }
  const bool ok = dialog->exec() == QDialog::Accepted;
  // The fields are read before the dialog is deleted, and the deletion comes before the check of
  // ok so that a cancelled dialog is freed too.
  rTask link;
  link.ParentID = parentID;
  link.PreparingName = dialog->edtPreparingName->text().trimmed();
  link.PreparingComm = dialog->mmoPreparingComm->toPlainText().trimmed();
  link.RefURL = dialog->mmoRefURL->toPlainText().trimmed();
  delete dialog;
  if (!ok) return;
  link.ResourceKind = 50;
  // Places the link after its siblings: with three children it gets sequence 4.
  link.LevelSeq = parentNode->childCount() + 1;
  // LoadPlus lists a child only when Enabled is 1, so without this the new link would be missing
  // from the reload at the end.
  link.Enabled = 1;
  link.Creater = CurUserInfo.ID;
  link.Master = CurUserInfo.ID;
  link.UsingPhase = 0;
  QString error;
  // The server assigns the ID; zero or less means failure, and then nothing is added locally.
  link.ID = RuvApi.CreateTaskReferences(link, error);
  if (link.ID <= 0) return MsgError(kCreateFailed + error);
  if (!frmPreTaskInfo) return;
  // The window may have changed its tree while the dialog was open.
  parentNode = info->FindNode(parentID);
  // The link already exists on the server at this point; when its parent has left the tree, only
  // the local display is skipped.
  if (!parentNode) return;
  auto* node = new QTreeWidgetItem;
  node->setText(0, link.PreparingName);
  node->setData(0, kNodeIDRole, link.ID);
  node->setData(0, kNodeDataRole, QVariant::fromValue(tPacksNode(link)));
  const int image = ContentImageIndex(50, link.PreparingName);
  node->setData(0, kNodeImageRole, image);
  if (image >= 0) node->setIcon(0, ContentIcon(image));
  parentNode->addChild(node);
  // LoadPlus builds its rows from this list and not from the tree, so the link has to be appended
  // before the reload below.
  CurTaskInfo.ReferencesList.append(link);
  info->SelectByID(parentID);
  parentNode->setExpanded(true);
  if (CurTaskInfo.SelectPreparingID > 0 && CurTaskInfo.SelectPreparingID == parentID) LoadPlus(parentID, 0);
}
