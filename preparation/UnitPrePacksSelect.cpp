/*
 * Dialog that searches packages and hands the chosen one back in SelectPackID and SelectPackName.
 * The caller sets the Select... presets before the first show, which copies them into the filters
 * and runs the first query. btnQueryClick turns the filters into SelectListParam; the pager and
 * the sort bar then reuse that stored query through LoadPage, so edited filters take effect only
 * with the next query. OptState decides whether confirming needs a selected row.
 */
#include "UnitPrePacksSelect.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "CommonIntf.h"
#include "UApiIntf_Ruv.h"
#include "UBaseData.h"
#include "UnitFunctionsUi.h"
#include "UnitPreListParts.h"
#include "UnitPrePacks.h"
#include "UnitPreSelectChapters.h"
#include "UnitPreTaskInfo.h"
#include "uColumnFit.h"
#include "uFieldKeys.h"
#include "uShowText.h"

namespace {

// The order must match both the header texts given to FlatList and the cells built in LoadPage. It
// differs from TfrmPrePacks::Column, where cMaster comes before the name, so the two cannot be
// interchanged.
enum Column {
  cNo,
  cID,
  cName,
  cPackType,
  cPublish,
  cSubject,
  cGrade,
  cHour,
  cMaster,
  cLessonType,
  cPageviews,
  cCollections,
  cComments,
  cScore
};

void Fill(QComboBox* c, const QStringList& items) {
  c->clear();
  c->addItems(items);
  c->setCurrentIndex(items.isEmpty() ? -1 : 0);
}

// A preset text selects its item; one not in the list leaves the combo without a selection.
void Preset(QComboBox* c, const QString& text) {
  // A blank preset keeps the current item, which Fill has set to the first one.
  if (text.trimmed().isEmpty()) return;
  c->setCurrentIndex(c->findText(text));
}

}  // namespace

TfrmPrePacksSelect::TfrmPrePacksSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPrePacksSelect"));
  setWindowTitle(QStringLiteral("备课包查询"));
  auto* root = new QVBoxLayout(this);
  auto* query = new QGridLayout;
  auto combo = [this](const char* name) { return prelist::FilterCombo(this, name); };
  auto push = [this](const char* name, const QString& text) { return prelist::Button(this, name, text); };
  cbbSelectType = combo("cbbSelectType");
  for (const rPackSelectType& t : PackSelectTypeList)
    if (t.Name != kPacksAll) cbbSelectType->addItem(t.Name);
  // findText gives -1 when the scope is not in the list; the maximum turns that into the first
  // item.
  cbbSelectType->setCurrentIndex(std::max(0, cbbSelectType->findText(QStringLiteral("我负责的"))));
  cbbPackType = combo("cbbPackType");
  QStringList types;
  for (const rPackType& t : PackTypeList) types << t.Name;
  Fill(cbbPackType, types);
  cbbSubject = combo("cbbSubject");
  cbbGrade = combo("cbbGrade");
  cbbRange = combo("cbbRange");
  cbb_LessonType = combo("cbb_LessonType");
  QStringList lessons{kPacksAll};
  for (const rLessonType& t : LessonTypeList) lessons << t.LessonType;
  Fill(cbb_LessonType, lessons);
  edtChapters = new QLineEdit(this);
  edtChapters->setObjectName(QStringLiteral("edtChapters"));
  edtChapters->setReadOnly(true);
  // The field is read-only, so the filter is what lets Backspace empty it.
  edtChapters->installEventFilter(this);
  btnChapters = push("btnChapters", QStringLiteral("..."));
  btnChapters->setFixedWidth(30);
  btnChapters->setStyleSheet(QStringLiteral("QPushButton { padding: 1px 2px; }"));
  edtKey = prelist::PacksKeywordBox(this);
  btnQuery = push("btnQuery", QStringLiteral("查询"));
  btnClear = push("btnClear", QStringLiteral("清空"));
  auto* chapter = new QHBoxLayout;
  chapter->addWidget(edtChapters, 1);
  chapter->addWidget(btnChapters);
  prelist::AddFilterCells(query, this,
                          {{"备课包分类：", cbbSelectType},
                           {"备课类型：", cbbPackType},
                           {"学科：", cbbSubject},
                           {"年级：", cbbGrade},
                           {"共享范围：", cbbRange},
                           {"教材章节：", edtChapters, chapter},
                           {"关键字：", edtKey},
                           {"课程类型：", cbb_LessonType}},
                          4, Qt::AlignRight);
  query->addWidget(btnQuery, 0, 8);
  query->addWidget(btnClear, 1, 8);
  root->addWidget(new QLabel(QStringLiteral("查询条件"), this));
  root->addLayout(query);

  auto* bar = new QHBoxLayout;
  sortBar = new TPacksSortBar(this);
  bar->addWidget(sortBar, 1);
  btnOpen = push("btnOpen", QStringLiteral("打开"));
  bar->addWidget(btnOpen);
  root->addWidget(new QLabel(QStringLiteral("备课包列表"), this));
  root->addLayout(bar);
  trlPacks = prelist::FlatList(
      this, "trlPacks",
      {QStringLiteral("序号"), QStringLiteral("备课包ID"), QStringLiteral("备课包名称"),
       QStringLiteral("备课类型"), QStringLiteral("版本"), QStringLiteral("学科"), QStringLiteral("年级"),
       QStringLiteral("课时"), QStringLiteral("负责人"), QStringLiteral("课程类型"), QStringLiteral("浏览量"),
       QStringLiteral("收藏量"), QStringLiteral("评论量"), QStringLiteral("评分")});
  // Hidden but still needed: btnOKClick and btnOpenClick read the package ID from this column.
  trlPacks->setColumnHidden(cID, true);
  // Every column as wide as its texts, the name with the spare room (the list scrolls sideways
  // where they need more).
  FitColumns(trlPacks, cName);
  // Mouse events of an item view arrive at its viewport, so the filter has to sit there and not on
  // the tree.
  trlPacks->viewport()->installEventFilter(this);
  root->addWidget(trlPacks, 1);
  lblEmpty = prelist::NoRecordsNotice(trlPacks, "lblEmpty");
  pager = new TListPager(this);
  root->addWidget(pager);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnOK = push("btnOK", QStringLiteral("确定"));
  btnCancel = push("btnCancel", QStringLiteral("取消"));
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  root->addLayout(buttons);
  resize(1100, 640);

  // The scope was chosen before the signal is connected, so the subject, grade and range lists
  // need this first fill by hand.
  SelectTypeChanged();
  connect(cbbSelectType, &QComboBox::currentTextChanged, this, &TfrmPrePacksSelect::SelectTypeChanged);
  connect(btnQuery, &QPushButton::clicked, this, &TfrmPrePacksSelect::btnQueryClick);
  connect(btnClear, &QPushButton::clicked, this, &TfrmPrePacksSelect::btnClearClick);
  connect(btnChapters, &QPushButton::clicked, this, &TfrmPrePacksSelect::btnChaptersClick);
  connect(btnOpen, &QPushButton::clicked, this, &TfrmPrePacksSelect::btnOpenClick);
  connect(btnOK, &QPushButton::clicked, this, &TfrmPrePacksSelect::btnOKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(trlPacks, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    // Outside selection mode a double click does not close the dialog.
    if (item && OptState == sSelect) btnOKClick();
  });
  pager->OnPage = [this](int page) { LoadPage(page); };
  // A new order changes what each page holds, so the list starts again at page 1.
  sortBar->OnChange = [this] { LoadPage(1); };
  // The filters come preset from the caller; what a teacher types is the keyword, and Enter there
  // searches with it, as it does in a filter list, which applies what was chosen in it. The page
  // box goes to its page. Elsewhere Enter takes the selected package, as a double click does.
  const auto search = [this] { btnQuery->click(); };
  fieldkeys::SetEnterUse(edtKey, search);
  for (QComboBox* c : {cbbSelectType, cbbPackType, cbbSubject, cbbGrade, cbbRange, cbb_LessonType})
    fieldkeys::SetEnterUse(c, search);
  edtKey->setFocus();
  fieldkeys::KeepFieldKeys(this, btnOK);
}

// Subjects, grades and ranges depend on the scope. Refilling them puts each back on its first
// item, so a choice made earlier in these three is lost when the scope changes.
void TfrmPrePacksSelect::SelectTypeChanged() {
  const QString type = cbbSelectType->currentText();
  Fill(cbbSubject, PackSubjectItems(type));
  Fill(cbbGrade, PackGradeItems(type));
  Fill(cbbRange, PackRangeItems(type));
}

void TfrmPrePacksSelect::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A show event can come more than once; without this flag a later one would overwrite the user's
  // filters with the presets and search again.
  if (shown_) return;
  shown_ = true;
  Preset(cbbPackType, SelectPackType);
  Preset(cbbSubject, SelectSubjectName);
  Preset(cbbGrade, SelectGradeName);
  Preset(cbb_LessonType, SelectLessonType);
  // The chapter counts only with both an ID and a name, the same condition BuildPacksQuery applies
  // to the tag and text.
  if (SelectChapterID > 0 && !SelectChapterName.trimmed().isEmpty()) {
    edtChapters->setText(SelectChapterName);
    edtChapters->setProperty("Tag", SelectChapterID);
  }
  btnQuery->click();
}

bool TfrmPrePacksSelect::eventFilter(QObject* watched, QEvent* event) {
  if (watched == edtChapters && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Backspace) {
    edtChapters->clear();
    // An invalid variant reads back as 0, which the query turns into "no chapter". Clearing the
    // text alone would leave the old ID to be handed to the chapter dialog.
    edtChapters->setProperty("Tag", QVariant());
    return true;
  }
  // The press is passed on to the base class afterwards, so the list still gets it.
  if (watched == trlPacks->viewport()) prelist::PressSelectsRow(trlPacks, event);
  return QDialog::eventFilter(watched, event);
}

void TfrmPrePacksSelect::SetSearchEnabled(bool enabled) {
  btnQuery->setEnabled(enabled);
  sortBar->SetBusy(!enabled);
}

void TfrmPrePacksSelect::btnQueryClick() {
  const QString keyword = edtKey->text().trimmed();
  // A refused keyword returns before anything is changed, so paging and sorting go on with the
  // previous query.
  if (prelist::RefuseKeyword(edtKey, PacksKeywordRefused(keyword))) return;
  // The query counts as not ready while its record is rebuilt; LoadPage refuses to run until the
  // flag is set again.
  SelectQueryReady = false;
  TPacksFilter f = prelist::PacksFilterOf(cbbSelectType->currentText(), cbbPackType, cbbSubject, cbbGrade,
                                          cbb_LessonType, cbbRange, keyword);
  f.ChapterID = edtChapters->property("Tag").toLongLong();
  f.ChapterText = edtChapters->text();
  SelectListParam = BuildPacksQuery(f);
  SelectQueryReady = true;
  LoadPage(1);
}

void TfrmPrePacksSelect::btnClearClick() {
  // The scope goes first, because changing it refills the subject, grade and range combos that the
  // loop then sets. A combo without "全部" falls back to its first item. Nothing is searched here:
  // the sort bar resets without calling OnChange, and the rows stay until the next load.
  cbbSelectType->setCurrentIndex(std::max(0, cbbSelectType->findText(QStringLiteral("我负责的"))));
  for (QComboBox* c : {cbbPackType, cbbSubject, cbbGrade, cbbRange, cbb_LessonType})
    c->setCurrentIndex(std::max(0, c->findText(kPacksAll)));
  edtChapters->clear();
  edtChapters->setProperty("Tag", QVariant());
  edtKey->clear();
  sortBar->Reset();
}

// Loads one page of the stored query and replaces the rows. The old rows, notice and pager state
// go before the request, so a failed one does not leave the previous page on screen as if it were
// the answer.
bool TfrmPrePacksSelect::LoadPage(int page) {
  if (!SelectQueryReady) {
    MsgInfo(kQueryFirst);
    return false;
  }
  SetSearchEnabled(false);
  // BuildPacksQuery does not fill the sort and excellent fields, so they are taken from the bar on
  // every load; that is how a sort click works without a new query.
  sortBar->WriteInto(SelectListParam);
  // The page number goes into a copy, so the stored query does not depend on the page last asked
  // for.
  rPacksListParam q = SelectListParam;
  q.PageIndex = page;
  trlPacks->clear();
  lblEmpty->hide();
  pager->Withdraw();
  QString error;
  rTaskList reply;
  if (!RuvApi.GetPacksList(q, reply, error)) {
    SelectPageList = rTaskList();
    // The search controls stay disabled; the dialog can still be closed.
    MsgError(kPacksListFailed + kRuvErrorSeparator + error);
    return false;
  }
  SelectPageList = reply;
  // The pager shows the page the reply reports, which need not be the one requested.
  pager->ShowPage(reply.PageIndex, reply.PageCount);
  SetSearchEnabled(true);
  QList<QTreeWidgetItem*> rows;
  int n = 0;
  for (const rTask& t : reply.List) {
    // The cells follow the Column order. The row number starts at 1 on every page, and the score
    // always has one decimal, so 4 shows as "4.0".
    auto* row = new QTreeWidgetItem(
        {QString::number(++n), QString::number(t.ID), t.PreparingName,
         PackTypeNameByID(PackTypeList, t.PackType), PublishByChapterID(ChapterList, BooksList, t.Chapters),
         t.SubjectName, t.GradeName, QString::number(t.ClassHour), t.MasterName,
         LessonTypeNameByID(t.ClassTypes, false), QString::number(t.Pageviews),
         QString::number(t.Collections), QString::number(t.Comments), QString::asprintf("%.1f", t.Score)});
    row->setToolTip(cName, PlainTipText(t.PreparingName));
    if (t.IsChoiced) row->setIcon(cNo, QIcon(ExcellentMark()));
    rows << row;
  }
  trlPacks->addTopLevelItems(rows);
  if (rows.isEmpty()) {
    lblEmpty->adjustSize();
    lblEmpty->move(10, 30);
    lblEmpty->show();
  }
  return true;
}

void TfrmPrePacksSelect::btnChaptersClick() {
  const QString subject = cbbSubject->currentText().trimmed(), grade = cbbGrade->currentText().trimmed();
  // The chapter dialog is given one subject ID and one grade ID, so "全部" is refused just like an
  // empty choice.
  if (subject.isEmpty() || grade.isEmpty() || subject == kPacksAll || grade == kPacksAll) {
    MsgInfo(QStringLiteral("请先选择一个学科、年级，然后再选择教材章节！"));
    return;
  }
  TfrmPreSelectChapters dlg(this);
  dlg.OptSatate = sSelect;
  dlg.edtSubject->setText(subject);
  dlg.edtSubject->setProperty("Tag", SubjectIDByName(SubjectList, subject));
  dlg.edtGrade->setText(grade);
  dlg.edtGrade->setProperty("Tag", GradeIDByName(GradeList, grade));
  // The current chapter goes in as the starting selection; if the dialog is cancelled, the field
  // keeps its text and tag.
  dlg.SelectChapterID = edtChapters->property("Tag").toLongLong();
  dlg.SelectChapterName = edtChapters->text();
  if (dlg.exec() != QDialog::Accepted) return;
  edtChapters->setText(dlg.SelectChapterName);
  edtChapters->setProperty("Tag", dlg.SelectChapterID);
}

QTreeWidgetItem* TfrmPrePacksSelect::SelectedRow() const {
  return prelist::SelectedRow(trlPacks);
}

void TfrmPrePacksSelect::btnOKClick() {
  // In other modes the dialog just closes and SelectPackID and SelectPackName stay untouched.
  if (OptState != sSelect) {
    accept();
    return;
  }
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    // An earlier pick is wiped so that the caller cannot take it for the current one; the dialog
    // stays open for another try.
    SelectPackID = 0;
    SelectPackName.clear();
    MsgInfo(QStringLiteral("请选择备课包！"));
    return;
  }
  SelectPackID = row->text(cID).toLongLong();
  SelectPackName = row->text(cName);
  accept();
}

// Shows the selected package without accepting the dialog, so the search and the selection remain
// for a later confirmation.
void TfrmPrePacksSelect::btnOpenClick() {
  QTreeWidgetItem* row = SelectedRow();
  if (!row) {
    MsgInfo(QStringLiteral("请先选中想要操作的备课包！"));
    return;
  }
  prelist::BrowsePackage(row->text(cID).toLongLong());
}
