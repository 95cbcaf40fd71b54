/*
 * Builds a page that queries packages, lists them one page at a time with check marks, and shows
 * the details of the current row in three tabs. BuildPage must run first, because it creates the
 * widgets that the other methods use; ConnectQueryControls and FillCommonCombos come after it and
 * before the first showing. Showing the page clicks the search button, which leads through Search,
 * the page bar and LoadPage to LoadPacks; this fills the list, selects its first row and calls
 * ShowPackageDetail. The row keeps the package ID as text, and the detail code uses that ID to
 * find the data in the loaded reply or to ask RuvApi for it.
 */
#include "UnitAuditPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitAdminWidgets.h"
#include "UnitFunctionsUi.h"
#include "UnitPreForms.h"
#include "uColumnFit.h"
#include "uItemClicks.h"
#include "uLoading.h"

namespace {

QPlainTextEdit* ReadOnlyMemo(QWidget* owner, const char* name) {
  auto* m = new QPlainTextEdit(owner);
  m->setObjectName(QLatin1String(name));
  m->setReadOnly(true);
  m->setMaximumHeight(60);
  return m;
}

// Columns from hiddenFrom to the last are hidden but still hold their texts, so a list can carry
// data for the detail boxes. With 12 captions and hiddenFrom 7, columns 7 to 11 are hidden; with
// -1 the loop ends at once and every column shows.
QTreeWidget* ReportList(QWidget* owner, const char* name, const QStringList& captions, int hiddenFrom) {
  auto* lv = new QTreeWidget(owner);
  lv->setObjectName(QLatin1String(name));
  lv->setRootIsDecorated(false);
  lv->setColumnCount(int(captions.size()));
  lv->setHeaderLabels(captions);
  lv->setSelectionBehavior(QAbstractItemView::SelectRows);
  lv->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lv->setUniformRowHeights(true);
  for (int c = hiddenFrom; c >= 0 && c < lv->columnCount(); ++c) lv->setColumnHidden(c, true);
  return lv;
}

// The content of a detail tab, in a scroll area of its own inside page: the tab keeps no more
// height than the splitter leaves it, and what does not fit scrolls there.
QWidget* ScrollingContent(QWidget* page) {
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* area = new QScrollArea(page);
  area->setObjectName(page->objectName() + QStringLiteral("Scroll"));
  area->setWidgetResizable(true);
  area->setFrameShape(QFrame::NoFrame);
  // Made without a parent because setWidget hands it to the scroll area, which then owns and
  // deletes it. Callers put their layout on this widget, not on page, which already has one.
  auto* content = new QWidget;
  area->setWidget(content);
  layout->addWidget(area);
  return content;
}

// Watches the package list's viewport for a press beside the rows.
class TBesideRows : public QObject {
 public:
  // The list is the parent, so the watcher lives as long as the list and its creator need not keep
  // a pointer. It watches the viewport because that is the widget that receives the presses on the
  // rows; the header is a separate widget.
  TBesideRows(QTreeWidget* list, std::function<void()> beside) : QObject(list), list_(list), beside_(beside) {
    list->viewport()->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The event position is relative to the viewport, which is what itemAt expects. A null item
    // means the press hit the empty area.
    if (event->type() == QEvent::MouseButtonPress &&
        !list_->itemAt(static_cast<QMouseEvent*>(event)->position().toPoint()))
      beside_();
    // The press is passed on, so the list still does its own handling after beside_ has run.
    return QObject::eventFilter(watched, event);
  }

 private:
  QTreeWidget* list_;
  std::function<void()> beside_;
};

}  // namespace

QPlainTextEdit* CommentMemo(QWidget* owner, QVBoxLayout* layout) {
  auto* memo = new QPlainTextEdit(owner);
  memo->setObjectName(QStringLiteral("mmo"));
  // The dialogs it stands in keep one size, the width of this memo.
  memo->setMinimumWidth(360);
  // 50 counts bytes, not characters: 50 ASCII characters fit, but only 25 double-byte ones.
  LimitAnsiBytes(memo, 50);
  layout->addWidget(memo);
  return memo;
}

// Returns the two buttons through the references and connects neither, so the caller has to wire
// both.
void OkCancelRow(QWidget* owner, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
  auto* bar = new QHBoxLayout;
  ok = NamedButton(owner, "btnOK", QStringLiteral("确定"));
  cancel = NamedButton(owner, "btnCancel", QStringLiteral("取消"));
  bar->addStretch();
  bar->addWidget(ok);
  bar->addWidget(cancel);
  layout->addLayout(bar);
}

// Creates no widgets. BuildPage has to run before the page is shown, since showEvent uses the
// splitter and the search button.
TAuditListPage::TAuditListPage(QWidget* parent) : QWidget(parent) {}

// columnCaptions starts with the caption of the running number, followed by one for each cell that
// LoadPacks gets from its cells function; the column of the check marks is put in front here.
// hiddenFrom is therefore counted with that mark column as 0.
void TAuditListPage::BuildPage(const QStringList& columnCaptions, int hiddenFrom) {
  mainLayout = new QVBoxLayout(this);
  filterRow = new QHBoxLayout;
  auto* filterRow2 = new QHBoxLayout;
  auto labelled = [this](QHBoxLayout* row, const QString& caption, QWidget* w) {
    auto* l = new QLabel(caption, this);
    PlainLabel(l);
    row->addWidget(l);
    row->addWidget(w);
  };
  cboPackType = new QComboBox(this);
  cboPackType->setObjectName(QStringLiteral("cboPackType"));
  cbb_LessonType = new QComboBox(this);
  cbb_LessonType->setObjectName(QStringLiteral("cbb_LessonType"));
  cbbGradeSubject = new QComboBox(this);
  cbbGradeSubject->setObjectName(QStringLiteral("cbbGradeSubject"));
  edtKey = new QLineEdit(this);
  edtKey->setObjectName(QStringLiteral("edtKey"));
  edtKey->setPlaceholderText(QStringLiteral("请输入备课包名称"));
  LimitAnsiBytes(edtKey, 255);
  chk_Choice = new QCheckBox(QStringLiteral("精品备课包"), this);
  chk_Choice->setObjectName(QStringLiteral("chk_Choice"));
  btnSearch = new QPushButton(QStringLiteral("查询"), this);
  btnSearch->setObjectName(QStringLiteral("btnSearch"));
  btnClear = new QPushButton(QStringLiteral("清空"), this);
  btnClear->setObjectName(QStringLiteral("btnClear"));
  labelled(filterRow, QStringLiteral("备课类型"), cboPackType);
  labelled(filterRow, QStringLiteral("课程类型"), cbb_LessonType);
  labelled(filterRow, QStringLiteral("审核范围"), cbbGradeSubject);
  labelled(filterRow2, QStringLiteral("关键字"), edtKey);
  filterRow2->addWidget(chk_Choice);
  filterRow2->addWidget(btnSearch);
  filterRow2->addWidget(btnClear);
  filterRow2->addStretch();
  mainLayout->addLayout(filterRow);
  mainLayout->addLayout(filterRow2);

  actionRow = new QHBoxLayout;
  chkAll = new QCheckBox(QStringLiteral("全选"), this);
  chkAll->setObjectName(QStringLiteral("chkAll"));
  actionRow->addWidget(chkAll);
  tlbSort = new TSortBar(this);
  actionRow->addWidget(tlbSort);
  actionRow->addStretch();
  // Connected at the end of this method but put in no layout here; actionRow is a member, so the
  // button can be placed there along with other actions.
  btnOpen = new QPushButton(QStringLiteral("打开"), this);
  btnOpen->setObjectName(QStringLiteral("btnOpen"));
  mainLayout->addLayout(actionRow);

  auto* split = splitDetail = new QSplitter(Qt::Vertical, this);
  split->setObjectName(QStringLiteral("splitDetail"));
  // A widget created with the splitter as parent becomes its next pane. The list box must come
  // before the tabs, because the stretch factors below and the sizes in SizeDetails take index 0
  // as the list and 1 as the details.
  auto* listBox = new QWidget(split);
  auto* listLayout = new QVBoxLayout(listBox);
  listLayout->setContentsMargins(0, 0, 0, 0);
  lvPacks = ReportList(listBox, "lvPacks", QStringList{QString()} + columnCaptions, hiddenFrom);
  // The names take the room the other columns leave.
  FitColumns(lvPacks, 2);
  lvPacks->setIconSize(QSize(14, 14));
  listLayout->addWidget(lvPacks, 1);
  // The label is a child of the viewport and in no layout, so it floats over the empty list and
  // needs its place and size set by hand.
  lblNoData = new QLabel(auditrules::kNoRecords, lvPacks->viewport());
  lblNoData->setObjectName(QStringLiteral("lblNoData"));
  PlainLabel(lblNoData);
  lblNoData->move(20, 20);
  lblNoData->adjustSize();
  lblNoData->hide();
  pnlPage = new TPageBar(listBox);
  listLayout->addWidget(pnlPage);

  pcPacksInfo = new QTabWidget(split);
  pcPacksInfo->setObjectName(QStringLiteral("pcPacksInfo"));
  tabAudit = new QWidget;
  tabAudit->setObjectName(QStringLiteral("tabAudit"));
  QWidget* auditBox = ScrollingContent(tabAudit);
  auto* audit = new QHBoxLayout(auditBox);
  auto* fields = new QFormLayout;
  edtName = ReadOnlyBox(auditBox, "edtName");
  edtPackType = ReadOnlyBox(auditBox, "edtPackType");
  edtSubject = ReadOnlyBox(auditBox, "edtSubject");
  edtGrade = ReadOnlyBox(auditBox, "edtGrade");
  edtChapter = ReadOnlyBox(auditBox, "edtChapter");
  edtClassHour = ReadOnlyBox(auditBox, "edtClassHour");
  edtClass = ReadOnlyBox(auditBox, "edtClass");
  edtLessonType = ReadOnlyBox(auditBox, "edtLessonType");
  edtCurrency = ReadOnlyBox(auditBox, "edtCurrency");
  edtCost = ReadOnlyBox(auditBox, "edtCost");
  // These two boxes stay hidden and get no form row, yet ShowPackageDetail fills them and
  // ClearDetail empties them like the others.
  edtCurrency->hide();
  edtCost->hide();
  mmoDesc = ReadOnlyMemo(auditBox, "mmoDesc");
  fields->addRow(QStringLiteral("备课包名称"), edtName);
  fields->addRow(QStringLiteral("备课类型"), edtPackType);
  fields->addRow(QStringLiteral("学科"), edtSubject);
  fields->addRow(QStringLiteral("年级"), edtGrade);
  fields->addRow(QStringLiteral("章节"), edtChapter);
  fields->addRow(QStringLiteral("课时"), edtClassHour);
  fields->addRow(QStringLiteral("授课班级"), edtClass);
  fields->addRow(QStringLiteral("课程类型"), edtLessonType);
  fields->addRow(QStringLiteral("备课包描述"), mmoDesc);
  // The history gets the room: its times and actions are read whole, the boxes beside it hold
  // short texts.
  audit->addLayout(fields, 1);
  // The five columns without a caption are hidden: 7 submitting department, 8 reviewing
  // department, 9 audit department, 10 submit description, 11 review opinion. ShowPackageDetail
  // writes them and ShowAuditRecord reads them by number, so a changed order must be changed in
  // all three places.
  lvAuditList =
      ReportList(auditBox, "lvAuditList",
                 {QStringLiteral("序号"), QStringLiteral("提交人"), QStringLiteral("提交人操作"),
                  QStringLiteral("提交时间"), QStringLiteral("审核人"), QStringLiteral("审核人操作"),
                  QStringLiteral("审核时间"), QString(), QString(), QString(), QString(), QString()},
                 7);
  FitColumns(lvAuditList, 2);
  audit->addWidget(lvAuditList, 4);
  auto* detail = new QGroupBox(QStringLiteral("审核详情"), auditBox);
  auto* df = new QFormLayout(detail);
  edtSubmitUser = ReadOnlyBox(detail, "edtSubmitUser");
  edtSubmitDept = ReadOnlyBox(detail, "edtSubmitDept");
  mmoSubmitDesc = ReadOnlyMemo(detail, "mmoSubmitDesc");
  edtVerifyUser = ReadOnlyBox(detail, "edtVerifyUser");
  edtVerifyDept = ReadOnlyBox(detail, "edtVerifyDept");
  edtAuditDept = ReadOnlyBox(detail, "edtAuditDept");
  mmoVerifyView = ReadOnlyMemo(detail, "mmoVerifyView");
  df->addRow(QStringLiteral("提交人"), edtSubmitUser);
  df->addRow(QStringLiteral("所属部门"), edtSubmitDept);
  df->addRow(QStringLiteral("提交说明"), mmoSubmitDesc);
  df->addRow(QStringLiteral("审核人"), edtVerifyUser);
  df->addRow(QStringLiteral("所属部门"), edtVerifyDept);
  df->addRow(QStringLiteral("审核部门"), edtAuditDept);
  df->addRow(QStringLiteral("审核意见"), mmoVerifyView);
  audit->addWidget(detail, 1);
  pcPacksInfo->addTab(tabAudit, QStringLiteral("审核信息"));

  tabTeachers = new QWidget;
  tabTeachers->setObjectName(QStringLiteral("tabTeachers"));
  lvTeachers = ReportList(tabTeachers, "lvTeachers",
                          {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("年级学科"),
                           QStringLiteral("所在学校"), QStringLiteral("状态")},
                          -1);
  (new QVBoxLayout(tabTeachers))->addWidget(lvTeachers);
  pcPacksInfo->addTab(tabTeachers, QStringLiteral("参与老师"));

  tabComments = new QWidget;
  tabComments->setObjectName(QStringLiteral("tabComments"));
  auto* comments = new QHBoxLayout(tabComments);
  // The hidden columns 4 to 8 hold the comment ID, teacher ID, content, package ID and evaluation
  // value. ShowIntrospection takes the text from column 6.
  lvIntrospectionList =
      ReportList(tabComments, "lvIntrospectionList",
                 {QStringLiteral("序号"), QStringLiteral("标题"), QStringLiteral("姓名"),
                  QStringLiteral("创建时间"), QString(), QString(), QString(), QString(), QString()},
                 4);
  // The title column is there and takes no room; the header's least section size would widen it.
  lvIntrospectionList->header()->setMinimumSectionSize(0);
  lvIntrospectionList->setColumnWidth(1, 0);
  comments->addWidget(lvIntrospectionList, 1);
  auto* commentBox = new QGroupBox(QStringLiteral("评论详情"), tabComments);
  mmoIntrospection = new QPlainTextEdit(commentBox);
  mmoIntrospection->setObjectName(QStringLiteral("mmoIntrospection"));
  mmoIntrospection->setReadOnly(true);
  (new QVBoxLayout(commentBox))->addWidget(mmoIntrospection);
  comments->addWidget(commentBox, 1);
  pcPacksInfo->addTab(tabComments, QStringLiteral("评论"));
  // Done before currentChanged is connected below, so that choosing the first tab during building
  // does not start ShowPackageDetail.
  pcPacksInfo->setCurrentWidget(tabAudit);
  // The list takes the room there is; the details keep the height they were given and stop at
  // their least size instead of going.
  split->setChildrenCollapsible(false);
  split->setStretchFactor(0, 1);
  split->setStretchFactor(1, 0);
  // The splitter's own resizing is watched, so the share of the details is worked out again
  // whenever its height changes.
  split->installEventFilter(this);
  // splitterMoved comes from dragging the handle and not from setSizes, so SizeDetails does not
  // set this flag by its own work.
  connect(split, &QSplitter::splitterMoved, this, [this] { detailMoved_ = true; });
  mainLayout->addWidget(split, 1);

  checks_ = new TCheckList(lvPacks, chkAll);
  // A press beside the rows drops both the current row and the selection. ShowPackageDetail then
  // returns early on a tab change, and the emptied panel stays empty until a row is chosen again.
  new TBesideRows(lvPacks, [this] {
    lvPacks->setCurrentItem(nullptr);
    lvPacks->clearSelection();
    ClearDetail();
  });
  pnlPage->Load = [this](int page) { LoadPage(page); };
  // A click on a row goes back to "审核信息"; a key that moves the row (which sends the item signal
  // as well) keeps the tab the user chose, and the details there follow the row.
  OnClickBeforeItemSignal(lvPacks, this, [this](const QModelIndex&) {
    // Without the blocker the tab change would run ShowPackageDetail through currentChanged, and
    // the itemClicked that follows would run it a second time.
    const QSignalBlocker quiet(pcPacksInfo);
    pcPacksInfo->setCurrentWidget(tabAudit);
  });
  connect(lvPacks, &QTreeWidget::itemClicked, this, [this] { ShowPackageDetail(); });
  // A double click opens the package only if the row is still selected after the clicks have been
  // handled.
  connect(lvPacks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->isSelected()) OpenPackage(item);
  });
  // Each tab is filled when it comes to the front, so its request is made only when the tab is
  // looked at.
  connect(pcPacksInfo, &QTabWidget::currentChanged, this, [this] { ShowPackageDetail(); });
  connect(lvAuditList, &QTreeWidget::itemClicked, this, [this] { ShowAuditRecord(); });
  connect(lvIntrospectionList, &QTreeWidget::itemClicked, this, [this] { ShowIntrospection(); });
  connect(btnOpen, &QPushButton::clicked, this, &TAuditListPage::OpenClick);
}

// RangeItems fills names and fSubjectGradeID side by side: the entry at an index of the combo box
// has its key at the same index of fSubjectGradeID. ReadFilters depends on this, so the items must
// not be sorted or added to separately.
void TAuditListPage::FillCommonCombos() {
  cboPackType->clear();
  for (const rPackType& t : PackTypeList) cboPackType->addItem(t.Name);
  cbb_LessonType->clear();
  cbb_LessonType->addItem(auditrules::kAll);
  for (const rLessonType& t : LessonTypeList) cbb_LessonType->addItem(t.LessonType);
  QStringList names;
  auditrules::RangeItems(CurRuvUser.AuditInfoList, names, fSubjectGradeID);
  cbbGradeSubject->clear();
  cbbGradeSubject->addItems(names);
  for (QComboBox* c : {cboPackType, cbb_LessonType, cbbGradeSubject}) c->setCurrentIndex(0);
}

auditrules::TFilters TAuditListPage::ReadFilters() const {
  auditrules::TFilters f;
  f.PackType = cboPackType->currentText();
  f.LessonType = cbb_LessonType->currentText();
  const int range = cbbGradeSubject->currentIndex();
  // An empty combo box has index -1, which falls outside the key list and is read as the key for
  // the whole range.
  f.RangeKey =
      range >= 0 && range < fSubjectGradeID.size() ? fSubjectGradeID[range] : auditrules::kAllRangeKey;
  f.Key = edtKey->text();
  return f;
}

// Resets the controls but loads nothing, so the rows stay until the caller starts a query.
// bNoChoice is up while the box is unchecked, and the box's click handler loads no page during
// that time.
void TAuditListPage::ClearCommonFilters() {
  for (QComboBox* c : {cboPackType, cbb_LessonType, cbbGradeSubject}) c->setCurrentIndex(0);
  edtKey->clear();
  tlbSort->Release();
  bNoChoice = true;
  chk_Choice->setChecked(false);
  bNoChoice = false;
}

void TAuditListPage::SetQueryControlsEnabled(bool enabled) {
  btnSearch->setEnabled(enabled);
  tlbSort->SetEnabledAll(enabled);
  chk_Choice->setEnabled(enabled);
}

QString TAuditListPage::SubItem(QTreeWidgetItem* item, int subItem) const {
  return item ? item->text(Col(subItem)) : QString();
}

// A null row or a text that is not a number gives 0, because SubItem returns an empty string for
// null and toLongLong returns 0 when it cannot convert.
qint64 TAuditListPage::PackageIDOf(QTreeWidgetItem* item) const {
  return SubItem(item, fiColPID).toLongLong();
}

// The flag alone draws no box; the item needs a check state as well, which is why it is set even
// for an unchecked row.
void TAuditListPage::AddMark(QTreeWidgetItem* item, bool choiced) {
  item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsEditable);
  item->setCheckState(0, Qt::Unchecked);
  if (choiced) item->setIcon(0, style()->standardIcon(QStyle::SP_DialogYesButton));
}

// Follow comes first, since the rows have just been replaced and the "all" box must match the new
// ones. setCurrentItem sends no itemClicked, so the details of the first row are asked for
// directly.
void TAuditListPage::ShowRowsOrEmpty() {
  checks_->Follow();
  if (lvPacks->topLevelItemCount() == 0) {
    lblNoData->show();
    lblNoData->raise();
    return;
  }
  lblNoData->hide();
  lvPacks->setCurrentItem(lvPacks->topLevelItem(0));
  ShowPackageDetail();
}

// Rows come in list order from the top. The pointers are good only until the list is next cleared,
// which every LoadPacks does.
QList<QTreeWidgetItem*> TAuditListPage::CheckedRows() const {
  QList<QTreeWidgetItem*> rows;
  for (int i = 0; i < lvPacks->topLevelItemCount(); ++i)
    if (lvPacks->topLevelItem(i)->checkState(0) == Qt::Checked) rows << lvPacks->topLevelItem(i);
  return rows;
}

void TAuditListPage::SizeDetails() {
  // Until the reviewer moves the splitter, the details get a third of the height, at most what
  // shows their fields; the list has the rest. Moved, the details keep their height and every
  // change of the page's height goes to the list.
  if (detailMoved_) return;
  // The handle's width is taken off because setSizes shares out only the room of the two panes. A
  // total of 600 gives the details 200 and the list 400, unless kDetailHeight is below 200. Before
  // the splitter has a height the total can be zero or less, and nothing is set.
  const int total = splitDetail->height() - splitDetail->handleWidth();
  if (total <= 0) return;
  const int details = qMin(total / 3, kDetailHeight);
  splitDetail->setSizes({total - details, details});
}

bool TAuditListPage::eventFilter(QObject* watched, QEvent* event) {
  // height() already has the new value when the resize event arrives, so SizeDetails can work with
  // it here.
  if (watched == splitDetail && event->type() == QEvent::Resize) SizeDetails();
  return QWidget::eventFilter(watched, event);
}

void TAuditListPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  SizeDetails();
  // Paints at once instead of waiting for the event loop, so the page is on screen before the
  // search below starts.
  repaint();
  // Every showing by the program (not by the window system) queries afresh.
  if (!event->spontaneous()) btnSearch->click();
}

// Needs the widgets of BuildPage. Sorting and the choice box go straight to page 1 without passing
// through Search, so they neither check the keyword nor call fillQuery.
void TAuditListPage::ConnectQueryControls() {
  tlbSort->Clicked = [this] { LoadPage(1); };
  connect(chk_Choice, &QCheckBox::clicked, this, [this] {
    if (!bNoChoice) LoadPage(1);
  });
  connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
  // Enter in the keyword box is its search button, which a running search keeps disabled.
  connect(edtKey, &QLineEdit::returnPressed, btnSearch, &QPushButton::click);
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
}

// Runs a new query from page 1. A refused keyword ends it before anything changes but the keyword
// box.
void TAuditListPage::Search(const std::function<void()>& fillQuery) {
  if (KeywordRefused(edtKey)) return;
  btnSearch->setEnabled(false);
  chkAll->setChecked(false);
  fillQuery();
  // The click goes through the page bar, as it would for the user, and returns after the load.
  // fillQuery has to be done by then, because the load works with the query it filled.
  pnlPage->btnFirstPage->click();
  btnSearch->setEnabled(true);
}

// Loads one page and rebuilds the list from it. kept is the caller's standing query: its sort
// order and choice flag are refreshed here, the rest stays as the last search left it. On failure
// the list is already empty, the message is shown, and into still holds the earlier reply.
bool TAuditListPage::LoadPacks(rPacksListParam& kept, int page, const QString& loading, const QString& failed,
                               rTaskList& into, const std::function<QStringList(const rTask&)>& cells) {
  lvPacks->clear();
  ClearDetail();
  lblNoData->hide();
  // The emptied list is painted now, because the request below runs before control returns to the
  // event loop.
  repaint();
  SetQueryControlsEnabled(false);
  tlbSort->ApplyTo(kept);
  kept.IsChoiced = chk_Choice->isChecked() ? 1 : 0;
  // The page number goes into a copy, so kept describes the search without being tied to a page.
  rPacksListParam query = kept;
  query.PageIndex = page;
  ShowLoading(loading);
  rTaskList reply;
  QString error;
  const bool ok = RuvApi.GetPacksList(query, reply, error);
  CloseLoading();
  if (!ok) {
    MsgError(failed + error);
    return false;
  }
  // Stored before the rows are shown, because ShowRowsOrEmpty goes on to ShowPackageDetail, which
  // reads the page data through Page().
  into = reply;
  // A reply without a usable page number falls back on the page asked for: page 3 requested and 0
  // returned puts 3 in the bar.
  pnlPage->SetReply(into.PageIndex > 0 ? into.PageIndex : page, into.PageCount);
  lvPacks->setUpdatesEnabled(false);
  int n = 0;
  // Column 0 stays empty for the check mark and column 1 gets the number, which starts again at 1
  // on every page. The cells follow from column 2, in the order of the captions given to
  // BuildPage.
  for (const rTask& t : into.List)
    AddMark(PlainItem(lvPacks, QStringList{QString(), QString::number(++n)} + cells(t)), t.IsChoiced);
  lvPacks->setUpdatesEnabled(true);
  SetQueryControlsEnabled(true);
  ShowRowsOrEmpty();
  return true;
}

// The order is fixed by the column captions. The name has to come first, since it lands in column
// 2, the one that BuildPage lets take the spare width.
QStringList TAuditListPage::NameToMaster(const rTask& t) {
  return {t.PreparingName,
          PackTypeNameByID(PackTypeList, t.PackType),
          LessonTypeNameByID(t.ClassTypes, false),
          SubjectNameByID(SubjectList, t.Subject, false),
          GradeNameByID(GradeList, t.Grade, false),
          t.MasterName};
}

// OpenPackage rewrites these four cells one by one from CounterSubItem on, so the order here and
// there must agree. The score has one decimal: 4 becomes "4.0".
QStringList TAuditListPage::Counters(const rTask& t) {
  return {QString::number(t.Pageviews), QString::number(t.Collections), QString::number(t.Comments),
          QString::asprintf("%.1f", t.Score)};
}

// ---- Detail panel ---------------------------------------------------------------------------------

void TAuditListPage::ClearDetail() {
  // Empties all three tabs, not just the one in front, so that no tab keeps data of the package
  // shown before. The tag property, which holds the IDs of subject, grade and chapter, goes back
  // to 0 on every box.
  for (QLineEdit* e :
       {edtName, edtPackType, edtSubject, edtGrade, edtChapter, edtClassHour, edtClass, edtLessonType,
        edtCurrency, edtCost, edtSubmitUser, edtSubmitDept, edtVerifyUser, edtVerifyDept, edtAuditDept}) {
    e->clear();
    e->setProperty("tag", 0);
  }
  for (QPlainTextEdit* m : {mmoDesc, mmoSubmitDesc, mmoVerifyView, mmoIntrospection}) m->clear();
  lvAuditList->clear();
  lvTeachers->clear();
  lvIntrospectionList->clear();
  fIntrospectionList.clear();
}

// Fills only the tab in front. The audit tab is served from the reply already loaded, while the
// teachers and the comments are requested anew on each call. Without a selected current row it
// returns before clearing anything.
void TAuditListPage::ShowPackageDetail() {
  QTreeWidgetItem* row = lvPacks->currentItem();
  if (!row || !row->isSelected()) return;
  ClearDetail();
  const qint64 id = PackageIDOf(row);
  const rTaskList& page = Page();
  QWidget* tab = pcPacksInfo->currentWidget();
  if (tab == tabAudit) {
    // The package is found by ID and not by row position, so the lookup does not depend on the
    // order of the rows.
    for (const rTask& t : page.List) {
      if (t.ID != id) continue;
      edtName->setText(t.PreparingName);
      edtPackType->setText(PackTypeNameByID(PackTypeList, t.PackType));
      edtSubject->setText(SubjectNameByID(SubjectList, t.Subject, false));
      edtSubject->setProperty("tag", t.Subject);
      edtGrade->setText(GradeNameByID(GradeList, t.Grade, false));
      edtGrade->setProperty("tag", t.Grade);
      edtChapter->setText(t.ChaptersName);
      edtChapter->setProperty("tag", t.Chapters);
      edtClassHour->setText(QString::number(t.ClassHour));
      edtClass->setText(t.PreparClass);
      edtLessonType->setText(LessonTypeNameByID(t.ClassTypes, false));
      edtCurrency->setText(QString::number(t.CurrencyID));
      edtCost->setText(QString::number(t.ResourceCost));
      mmoDesc->setPlainText(t.PreparingComm);
      break;
    }
    int n = 0;
    // SharedList can hold records of several packages; those of other packages are skipped, and n
    // numbers only the matching ones.
    for (const rAuditPackage& r : page.SharedList) {
      if (r.PID != id) continue;
      // The reviewer's action is the record's state number looked up in the kind list, as the
      // page has always shown it.
      PlainItem(lvAuditList, {QString::number(++n), r.SubmitUserName, VerifyKindNameByID(r.VerifyKind),
                              r.SubmitTime, r.VerifyUserName, VerifyKindNameByID(r.VerifyState), r.VerifyTime,
                              r.SubmitDept, r.VerifyDept, r.AuditDept, r.SubmitDesc, r.VerifyView});
    }
    // The times are read whole at once.
    RefitColumns(lvAuditList);
    // The last record is made current. If there is none, ShowAuditRecord finds no current item and
    // leaves its boxes empty.
    if (n > 0) lvAuditList->setCurrentItem(lvAuditList->topLevelItem(n - 1));
    ShowAuditRecord();
  } else if (tab == tabTeachers) {
    lTeacherInfo teachers;
    QString error;
    if (!RuvApi.GetTaskTeacherList(id, teachers, error)) {
      MsgError(kTeachersFailed + error);
    } else {
      int n = 0;
      for (const rTeacherInfo& t : teachers) {
        // Each pair is the grade name followed directly by the subject name, and the pairs are
        // joined by a slash: two pairs give grade, subject, slash, grade, subject.
        QStringList pairs;
        for (const rSubjectGradeInfo& p : t.SubjectGradeList)
          pairs << GradeNameByID(GradeList, p.GradeID, false) +
                       SubjectNameByID(SubjectList, p.SubjectID, false);
        PlainItem(lvTeachers, {QString::number(++n), t.TeacherName, pairs.join(QLatin1Char('/')),
                               t.SchoolName, MsgStateNameByID(t.State)});
      }
    }
  }
  if (tab == tabComments) {
    QString error;
    if (!RuvApi.GetIntrospectionList(id, fIntrospectionList, error)) {
      MsgError(kCommentsFailed + error);
    } else {
      int n = 0;
      for (const rIntrospection& c : fIntrospectionList)
        PlainItem(lvIntrospectionList, {QString::number(++n), c.Titel, c.TeacherName, c.ThinkingTime,
                                        QString::number(c.ID), QString::number(c.TeacherID), c.Content,
                                        QString::number(c.PackageID), QString::number(c.IsEvaluation)});
      // With at least one comment, the last becomes current and the list takes the focus; an empty
      // list leaves the focus where it was, and ShowIntrospection then empties the text box.
      if (n > 0) {
        lvIntrospectionList->setCurrentItem(lvIntrospectionList->topLevelItem(n - 1));
        lvIntrospectionList->setFocus();
      }
      ShowIntrospection();
    }
  }
  // Brings the last audit record, which was made current above, into view.
  lvAuditList->scrollToBottom();
}

// Copies the current record into the boxes from the columns of lvAuditList, the hidden ones
// included. With no current record every box is emptied.
void TAuditListPage::ShowAuditRecord() {
  QTreeWidgetItem* r = lvAuditList->currentItem();
  const QStringList empty(12, QString());
  auto cell = [&](int c) { return r ? r->text(c) : QString(); };
  edtSubmitUser->setText(cell(1));
  edtSubmitDept->setText(cell(7));
  mmoSubmitDesc->setPlainText(cell(10));
  edtVerifyUser->setText(cell(4));
  edtVerifyDept->setText(cell(8));
  edtAuditDept->setText(cell(9));
  mmoVerifyView->setPlainText(cell(11));
}

void TAuditListPage::ShowIntrospection() {
  QTreeWidgetItem* r = lvIntrospectionList->currentItem();
  mmoIntrospection->setPlainText(r ? r->text(6) : QString());
}

// ---- Opening a package ----------------------------------------------------------------------------

void TAuditListPage::OpenClick() {
  // Check marks go before the current row: with one row checked and another current, the checked
  // one opens. Two or more checked rows are turned down with a message, and with none checked the
  // current row is used if it is selected.
  const QList<QTreeWidgetItem*> checked = CheckedRows();
  // Selecting the checked rows first lets a row that is checked but not selected pass the
  // isSelected test below.
  for (QTreeWidgetItem* r : checked) r->setSelected(true);
  if (checked.size() >= 2) {
    MsgInfo(kOpenOneOnly);
    return;
  }
  QTreeWidgetItem* row = checked.size() == 1 ? checked.first() : lvPacks->currentItem();
  if (!row || !row->isSelected()) {
    MsgInfo(kOpenNone);
    return;
  }
  OpenPackage(row);
}

void TAuditListPage::OpenPackage(QTreeWidgetItem* item) {
  // The ID is read before the window opens, because item may no longer exist once exec returns and
  // is not used after this line.
  const qint64 id = PackageIDOf(item);
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo(window());
  frmPreTaskInfo->lblTaskState->setText(TfrmPreTaskInfo::kStateFinished);
  frmPreTaskInfo->btnExportPacks->hide();
  frmPreTaskInfo->btnLoadPacks->hide();
  // The mode and the task ID are set before exec, which does not return until the window is
  // closed.
  frmPreTaskInfo->OptState = sBrowse;
  frmPreTaskInfo->CurrentTaskID = id;
  frmPreTaskInfo->exec();
  // The window is deleted after use, so the next opening builds a new one.
  delete frmPreTaskInfo.data();
  frmPreTaskInfo.clear();
  // The row may be gone when a load ran while the window was open.
  QTreeWidgetItem* row = nullptr;
  for (int i = 0; i < lvPacks->topLevelItemCount() && !row; ++i)
    if (PackageIDOf(lvPacks->topLevelItem(i)) == id) row = lvPacks->topLevelItem(i);
  rTask detail;
  QString error;
  // Without the row or a reply the method ends silently, and the counters keep their old texts.
  if (!row || !RuvApi.GetTaskDetail(id, detail, error)) return;
  const int c = CounterSubItem();
  // Refreshes the four counter cells of this one row, in the order of Counters, so the list need
  // not be loaded again.
  row->setText(Col(c), QString::number(detail.Pageviews));
  row->setText(Col(c + 1), QString::number(detail.Collections));
  row->setText(Col(c + 2), QString::number(detail.Comments));
  row->setText(Col(c + 3), QString::asprintf("%.1f", detail.Score));
}
