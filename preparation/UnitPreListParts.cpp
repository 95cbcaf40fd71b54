/*
 * Builds and drives the widgets that the paged list windows share, so each window has only its own
 * texts, names and records to supply. The pager keeps the page index and count of the last reply
 * and hands page requests to OnPage; it never loads anything itself. The functions in prelist
 * either create widgets for the caller to lay out, copy a task's data into a set of boxes, or
 * carry out one whole step with its messages, such as deleting a package. Steps that can fail or
 * be declined return a bool, which callers use to decide whether to go on or reload.
 */
#include "UnitPreListParts.h"

#include <algorithm>

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitPreTaskInfo.h"
#include "UnitPreTaskInfoBase_New.h"
#include "uAnsiLimit.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"
#include "uLoading.h"

namespace {

// Folding hides the panel beside this strip but not the strip itself, so there is still something
// to click to open the pane again.
constexpr int kStripWidth = 9;

}  // namespace

TListPager::TListPager(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnlPager"));
  auto* l = new QHBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  lblPageCount = new QLabel(QStringLiteral("共0页，第"), this);
  lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
  spnPage = new QSpinBox(this);
  spnPage->setObjectName(QStringLiteral("spnPage"));
  spnPage->setRange(1, 1);
  l->addStretch();
  l->addWidget(lblPageCount);
  l->addWidget(spnPage);
  l->addWidget(new QLabel(QStringLiteral("页"), this));
  btnFirst = prelist::Button(this, "btnFirst", QStringLiteral("首页"));
  btnPrev = prelist::Button(this, "btnPrev", QStringLiteral("上一页"));
  btnNext = prelist::Button(this, "btnNext", QStringLiteral("下一页"));
  btnLast = prelist::Button(this, "btnLast", QStringLiteral("尾页"));
  btnGo = prelist::Button(this, "btnGo", QStringLiteral("转到"));
  for (QPushButton* b : {btnFirst, btnPrev, btnNext, btnLast, btnGo}) l->addWidget(b);
  // OnPage is looked up at the moment of the click, so the owner may assign it after construction.
  // The test matters because calling an empty std::function throws.
  const auto go = [this](int page) {
    if (OnPage) OnPage(page);
  };
  connect(btnFirst, &QPushButton::clicked, this, [go] { go(1); });
  connect(btnPrev, &QPushButton::clicked, this, [this, go] {
    // The step is counted from the last page shown, not from the spinner, so a number typed but
    // not yet confirmed has no effect on the previous and next buttons.
    if (index_ > 1) go(index_ - 1);
  });
  connect(btnNext, &QPushButton::clicked, this, [this, go] {
    if (index_ < count_) go(index_ + 1);
  });
  connect(btnLast, &QPushButton::clicked, this, [this, go] { go(count_); });
  connect(btnGo, &QPushButton::clicked, this, [this, go] {
    // The spinner's text may still be under edit; its value is what it shows.
    spnPage->interpretText();
    const int page = spnPage->value();
    if (page > count_) {
      MsgInfo(kPageOutOfRange);
      return;
    }
    go(page);
  });
  // Enter in the page box goes to the page typed there, as "转到" does, wherever the pager stands.
  fieldkeys::SetEnterUse(spnPage, [this] { btnGo->click(); });
  Withdraw();
}

// Takes the numbers of a reply and sets every control from them. With page 2 of 5 the spinner runs
// from 1 to 5 and all buttons work; with page 5 of 5 the next button is off; with a count of 0 the
// spinner is held at 0 and next, last and go are off, because 1 < 0 and 0 >= 1 are both false.
void TListPager::ShowPage(int pageIndex, int pageCount) {
  index_ = pageIndex;
  count_ = pageCount;
  lblPageCount->setText(QStringLiteral("共%1页，第").arg(pageCount));
  // No rows, no pages: the spinner reads 0 of 0, and nothing lies at the end or beyond to go to.
  const bool pages = pageCount >= 1;
  // The range has to be set before the value: a spin box clamps a value to its current range, so
  // page 4 would turn into 1 while the range is still 1 to 1.
  spnPage->setRange(pages ? 1 : 0, std::max(0, pageCount));
  spnPage->setValue(pages ? std::clamp(pageIndex, 1, pageCount) : 0);
  btnPrev->setEnabled(pageIndex >= 2);
  btnNext->setEnabled(pageIndex < pageCount);
  btnLast->setEnabled(pages);
  btnGo->setEnabled(pages);
  show();
  // Undoes Withdraw. Buttons that were switched off one by one above stay off when their parent is
  // enabled again.
  setEnabled(true);
}

void TListPager::Withdraw() {
  hide();
  setEnabled(false);
}

namespace prelist {

QPushButton* Button(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QLatin1String(name));
  return b;
}

QToolButton* ModeButton(QWidget* parent, const char* name, const QString& text) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QLatin1String(name));
  b->setText(text);
  b->setCheckable(true);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumHeight(28);
  return b;
}

QComboBox* FilterCombo(QWidget* parent, const char* name) {
  auto* c = new QComboBox(parent);
  c->setObjectName(QLatin1String(name));
  c->setMinimumWidth(110);
  return c;
}

// Each cell takes two grid columns, label then box. With three to a row, cell 4 lands in row 1,
// label in column 2 and box in column 3, so columns from 2 * perRow on stay free for the caller.
// perRow must be at least 1, as it is a divisor.
void AddFilterCells(QGridLayout* grid, QWidget* parent, const QList<TCell>& cells, int perRow,
                    Qt::Alignment labelAlignment) {
  for (int i = 0; i < int(cells.size()); ++i) {
    const int row = i / perRow, column = (i % perRow) * 2;
    grid->addWidget(new QLabel(QString::fromUtf8(cells[i].Text), parent), row, column, labelAlignment);
    // When a layout is given, only the layout is added, so it must already hold the box.
    if (cells[i].Layout)
      grid->addLayout(cells[i].Layout, row, column + 1);
    else
      grid->addWidget(cells[i].Box, row, column + 1);
  }
}

int AddInfoRows(QGridLayout* grid, QWidget* parent, const QList<TCell>& cells, int firstRow,
                QWidget* buttonBox, QWidget* button) {
  int r = firstRow;
  for (const TCell& cell : cells) {
    grid->addWidget(new QLabel(QString::fromUtf8(cell.Text), parent), r, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(cell.Box, r, 1);
    // The button goes into column 2 of the row whose box is buttonBox. If that box is not among
    // the cells, the button is not placed at all.
    if (button && cell.Box == buttonBox) grid->addWidget(button, r, 2);
    ++r;
  }
  return r;
}

QLineEdit* InfoBox(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QLatin1String(name));
  e->setReadOnly(true);
  return e;
}

QPushButton* ChapterButton(QWidget* parent) {
  QPushButton* b = Button(parent, "btnChapter", QStringLiteral("..."));
  b->setFixedWidth(30);
  // A narrow "..." button: without its own padding the style asks for a dialog button's width.
  b->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 2px; }"));
  return b;
}

QLineEdit* PacksKeywordBox(QWidget* parent) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QStringLiteral("edtKey"));
  e->setPlaceholderText(QStringLiteral("请输入备课包名称"));
  LimitAnsiBytes(e, 255);
  return e;
}

// Takes the texts the lists show, not their indexes. FavoritesID is not set here; a caller that
// has an open folder sets it on the result.
TPacksFilter PacksFilterOf(const QString& selectType, const QComboBox* packType, const QComboBox* subject,
                           const QComboBox* grade, const QComboBox* lessonType, const QComboBox* range,
                           const QString& keyword) {
  TPacksFilter f;
  f.SelectType = selectType;
  f.PackType = packType->currentText();
  f.Subject = subject->currentText();
  f.Grade = grade->currentText();
  f.LessonType = lessonType->currentText();
  f.Range = range->currentText();
  f.Keyword = keyword;
  return f;
}

// The label is a child of the list but in no layout, so whoever shows it must also size and
// position it.
QLabel* NoRecordsNotice(QWidget* over, const char* name) {
  auto* notice = new QLabel(kNoRecords, over);
  notice->setObjectName(QLatin1String(name));
  notice->hide();
  return notice;
}

QTreeWidget* FlatList(QWidget* parent, const char* name, const QStringList& headers) {
  auto* t = new QTreeWidget(parent);
  t->setObjectName(QLatin1String(name));
  t->setRootIsDecorated(false);
  t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setHeaderLabels(headers);
  return t;
}

// Goes by the selection, not by the current item, since a list can have a current item while
// nothing is selected. Single selection makes the first entry the sole one.
QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> s = list->selectedItems();
  return s.isEmpty() ? nullptr : s.first();
}

// Meant to be called from an event filter on the list's viewport: both the event's position and
// itemAt use viewport coordinates. The type test comes first because the cast holds for mouse
// events only.
void PressSelectsRow(QTreeWidget* list, QEvent* event) {
  if (event->type() != QEvent::MouseButtonPress) return;
  const QPoint pos = static_cast<QMouseEvent*>(event)->position().toPoint();
  if (QTreeWidgetItem* item = list->itemAt(pos))
    list->setCurrentItem(item);
  else
    list->clearSelection();
}

TInfoPane AddInfoPane(QWidget* page, QHBoxLayout* row, int width, const char* tabsName) {
  TInfoPane pane;
  pane.Toggle = new QToolButton(page);
  pane.Toggle->setObjectName(QStringLiteral("btnInfoToggle"));
  pane.Toggle->setFixedWidth(kStripWidth);
  pane.Toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
  pane.Toggle->setCheckable(true);
  row->addWidget(pane.Toggle);
  pane.Panel = new QWidget(page);
  pane.Panel->setObjectName(QStringLiteral("pnlInfo"));
  pane.Panel->setFixedWidth(width);
  auto* l = new QVBoxLayout(pane.Panel);
  l->setContentsMargins(0, 0, 0, 0);
  pane.Tabs = new QTabWidget(pane.Panel);
  pane.Tabs->setObjectName(QLatin1String(tabsName));
  pane.Tabs->setTabPosition(QTabWidget::South);
  l->addWidget(pane.Tabs);
  row->addWidget(pane.Panel);
  // The struct is captured by value, since the local one is gone once this function returns; it
  // holds just three pointers. With the panel as context, the connection ends when the panel is
  // destroyed.
  QObject::connect(pane.Toggle, &QToolButton::toggled, pane.Panel,
                   [pane](bool collapsed) { SetInfoPaneCollapsed(pane, collapsed); });
  return pane;
}

// Serves both the user's click and calls from code. Setting the button emits toggled, which enters
// this function again with the same value; the comparison stops it there, so the two calls cannot
// chase each other.
void SetInfoPaneCollapsed(const TInfoPane& pane, bool collapsed) {
  if (pane.Toggle->isChecked() != collapsed) pane.Toggle->setChecked(collapsed);
  pane.Panel->setVisible(!collapsed);
}

void ShowTaskBoxes(const TTaskBoxes& b, const rTask& t) {
  b.Name->setText(t.PreparingName);
  b.PackType->setText(PackTypeNameByID(PackTypeList, t.PackType));
  b.Subject->setText(t.SubjectName);
  b.Subject->setProperty("Tag", t.Subject);
  b.Grade->setText(t.GradeName);
  b.Grade->setProperty("Tag", t.Grade);
  b.Chapter->setText(t.ChaptersName);
  b.Chapter->setProperty("Tag", t.Chapters);
  b.ClassHour->setText(QString::number(t.ClassHour));
  b.Class->setText(t.PreparClass);
  b.LessonType->setText(LessonTypeNameByID(t.ClassTypes, false));
  b.Comm->setPlainText(t.PreparingComm);
}

void ClearTaskBoxes(const TTaskBoxes& b) {
  for (QLineEdit* e :
       {b.Name, b.PackType, b.Subject, b.Grade, b.Chapter, b.ClassHour, b.Class, b.LessonType}) {
    e->clear();
    // An invalid QVariant removes the property. Clearing the text alone would leave the ID of the
    // task shown before attached to an empty box.
    e->setProperty("Tag", QVariant());
  }
  b.Comm->clear();
}

// Created without a parent, so the caller must put it in a tab or layout that takes ownership.
QTreeWidget* TeachersList() {
  auto* list = FlatList(nullptr, "lvTeachers",
                        {QStringLiteral("序号"), QStringLiteral("姓名"), QStringLiteral("年级学科"),
                         QStringLiteral("所在学校"), QStringLiteral("状态")});
  FitColumns(list, 3);
  return list;
}

bool LoadTeachers(QTreeWidget* list, qint64 taskID, const QString& failure) {
  // Emptied before the request, so a refused load leaves no participants of another package on
  // show.
  list->clear();
  QString error;
  lTeacherInfo teachers;
  if (!RuvApi.GetTaskTeacherList(taskID, teachers, error)) {
    MsgError(failure + kRuvErrorSeparator + error);
    return false;
  }
  int n = 0;
  QList<QTreeWidgetItem*> rows;
  for (const rTeacherInfo& t : teachers)
    rows << new QTreeWidgetItem({QString::number(++n), t.TeacherName, SubjectGradeText(t.SubjectGradeList),
                                 t.SchoolName, MsgStateNameByID(t.State)});
  list->addTopLevelItems(rows);
  return true;
}

// Hands its argument back so that a caller can test the keyword, report it and leave in a single
// condition.
bool RefuseKeyword(QLineEdit* box, bool refused) {
  if (!refused) return false;
  MsgInfo(kKeywordRefused);
  box->clear();
  return true;
}

bool ConfirmNamed(const QString& verb, const QString& name, const QString& noun, const QString& tail) {
  QString cut;
  TruncateWithEllipsis(name, 30, cut);
  return MsgOkCancel(QStringLiteral("确认要") + verb + QStringLiteral("【") + cut + QStringLiteral("】") +
                     noun + QStringLiteral("吗？") + tail);
}

// Nothing is sent until the question is answered with OK. False covers both a declined question
// and a failed request, so a caller that reloads on true leaves its list untouched in either case.
bool DeleteRootAsked(const QString& noun, const QString& name, qint64 taskID) {
  if (!ConfirmNamed(QStringLiteral("删除"), name, noun,
                    QStringLiteral("\r\r被删除的") + noun + QStringLiteral("将不能恢复，请谨慎操作！")))
    return false;
  rTask t;
  t.ID = taskID;
  t.ResourceKind = 1;
  QString error;
  // This failure has a single line break before the server's text, unlike the others.
  if (!RuvApi.DeleteTaskContent(t, error)) {
    MsgError(QStringLiteral("删除") + noun + QStringLiteral("失败！\r") + error);
    return false;
  }
  MsgInfo(noun + QStringLiteral("已删除！"));
  return true;
}

void BrowsePackage(qint64 packageID, qint64 shareScopeID) {
  // A window that already exists is taken over and is deleted at the end as well, so the shared
  // pointer is null after every call.
  if (!frmPreTaskInfo) frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* info = frmPreTaskInfo;
  info->lblTaskState->setText(QStringLiteral("任务进展状态：已完成"));
  info->btnExportPacks->show();
  info->btnLoadPacks->hide();
  // Mode and IDs have to be in place before exec, which returns only when the window is closed.
  info->OptState = sBrowse;
  info->CurrentTaskID = packageID;
  info->ShareScopeID = shareScopeID;
  info->exec();
  delete frmPreTaskInfo.data();
  frmPreTaskInfo.clear();
}

TLoadingShown::TLoadingShown(const QString& text) {
  ShowLoading(text);
}

// Runs on every way out of the enclosing block, early returns included, so loaders need no closing
// call of their own.
TLoadingShown::~TLoadingShown() {
  CloseLoading();
}

}  // namespace prelist
