/*
 * Lets the user maintain textbooks and their chapters: a small dialog edits the fields of one
 * book, and the main window shows a filtered grid of books beside the chapter tree of the current
 * one. What is displayed is read from the local database into books_ and chapters_, while changes
 * are sent through RuvApi first; afterwards the lists are fetched, stored and read again. shown_
 * maps grid rows to positions in books_, so the grid has to be rebuilt after each book query. A
 * change of the current row leads to BookChanged, which loads the tree and fetches chapters when
 * none are stored yet.
 */
#include "UnitBooks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "UApiIntf_Ruv.h"
#include "UnitDBTree.h"
#include "UnitFunctions.h"
#include "UnitRefDataCommon.h"
#include "uDataModule.h"

using namespace books_text;

// A QPointer turns null by itself when the window is destroyed, so test it before use.
QPointer<TfrmBooks> frmBooks;

namespace {

// A longer text is cut to the limit without splitting a double-byte character; the caret goes to
// its end.
void LimitBytes(QLineEdit* edit, int limit) {
  // The edit is also the context object, so the connection ends with it and the captured pointer
  // cannot outlive the widget.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, limit](const QString& text) {
    // setText below emits textChanged again; the nested call ends here because the cut text is
    // within the limit.
    if (!AnsiLengthExceeds(text, limit)) return;
    int count = limit;
    QString cut;
    AnsiCopyByBytes(text, count, 1, cut);
    edit->setText(cut);
    edit->setCursorPosition(int(cut.size()));
  });
}

// The placeholder "请选择" counts as no choice, just like an empty combo.
bool Chosen(const QComboBox* combo) {
  const QString t = combo->currentText();
  return !t.isEmpty() && t != QStringLiteral("请选择");
}

// A text that the combo does not hold leaves the selection as it was.
void Position(QComboBox* combo, const QString& text) {
  const int i = combo->findText(text, Qt::MatchExactly);
  if (i >= 0) combo->setCurrentIndex(i);
}

// The first half makes the book itself a row with ID 0 and PID -1, so chapters whose PID is 0 hang
// below it in the tree. A stored book without chapters therefore yields one row, not none, which
// is what BookChanged tests for. The parameter book is used in both halves.
const QString kChaptersSql = QStringLiteral(
    "select 0 ID,-1 BooksID,BookName Name,-1 PID,1 SortID,-1 ChapterType from Books where ID=:book "
    "union all select ID,BooksID,Name,PID,SortID,ChapterType from Chapters where BooksID=:book order by "
    "SortID");

}  // namespace

// ---- Textbook dialog ----

TfrmBooksEdit::TfrmBooksEdit(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmBooksEdit"));
  setWindowTitle(QStringLiteral("教材编辑"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  auto* l = new QGridLayout(this);
  edtBookName = new QLineEdit(this);
  edtBookName->setObjectName(QStringLiteral("edtBookName"));
  cbbPublish = new QComboBox(this);
  cbbPublish->setObjectName(QStringLiteral("cbbPublish"));
  cbbSubject = new QComboBox(this);
  cbbSubject->setObjectName(QStringLiteral("cbbSubject"));
  cbbGrade = new QComboBox(this);
  cbbGrade->setObjectName(QStringLiteral("cbbGrade"));
  edtPart = new QLineEdit(this);
  edtPart->setObjectName(QStringLiteral("edtPart"));
  // The order of this table is the order on screen and the creation of each label, grid row and
  // event filter follows from it.
  const std::pair<const char*, QWidget*> rows[] = {{"* 教材名称：", edtBookName},
                                                   {"* 出版社：", cbbPublish},
                                                   {"* 学科：", cbbSubject},
                                                   {"* 年级：", cbbGrade},
                                                   {"* 分册：", edtPart}};
  int r = 0;
  for (const auto& [caption, field] : rows) {
    l->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
    // The row number goes up only after both cells are placed; after five fields r is 5, the row
    // of the button bar.
    l->addWidget(field, r++, 1);
    field->installEventFilter(this);
  }
  auto* bar = new QHBoxLayout;
  btnOK = RefDataButton(this, "btnOK", QStringLiteral("确定"));
  btnCancel = RefDataButton(this, "btnCancel", QStringLiteral("取消"));
  bar->addStretch();
  bar->addWidget(btnOK);
  bar->addWidget(btnCancel);
  l->addLayout(bar, r, 0, 1, 2);
  // A single border: the dialog keeps one size.
  setFixedSize(sizeHint().expandedTo(QSize(380, 230)));
  // Connected before SetBook can run, so a stored text that is too long is cut as well, not just
  // typed input.
  LimitBytes(edtBookName, kMaxBytes);
  LimitBytes(edtPart, kMaxBytes);
  // The combos must be filled in the constructor, because SetBook can only select entries that are
  // already there.
  FillComboFromQuery(
      QStringLiteral("select entry_name from BaseData where entry_group='出版社' order by entry_id"),
      cbbPublish, QStringLiteral("entry_name"));
  FillComboFromQuery(
      QStringLiteral("select entry_name from BaseData where entry_group='学科' order by entry_id"),
      cbbSubject, QStringLiteral("entry_name"));
  FillComboFromQuery(
      QStringLiteral("select entry_name from BaseData where entry_group='年级' order by entry_id"), cbbGrade,
      QStringLiteral("entry_name"));
  connect(btnOK, &QPushButton::clicked, this, &TfrmBooksEdit::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Enter in one of the five fields moves the focus on instead of reaching the dialog, where it
// could press a default button. Returning true consumes the key.
bool TfrmBooksEdit::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmBooksEdit::SetBook(const rBooks& book) {
  edtBookName->setText(book.BookName);
  Position(cbbPublish, book.Publish);
  Position(cbbSubject, book.Subject);
  Position(cbbGrade, book.Grade);
  edtPart->setText(book.Part);
}

// The ID is not part of the dialog; BookEditClick puts it into the result before the update. Name
// and volume are trimmed here, in line with the checks in OkClick.
rBooks TfrmBooksEdit::Book() const {
  rBooks b;
  b.BookName = edtBookName->text().trimmed();
  b.Publish = cbbPublish->currentText();
  b.Subject = cbbSubject->currentText();
  b.Grade = cbbGrade->currentText();
  b.Part = edtPart->text().trimmed();
  return b;
}

void TfrmBooksEdit::OkClick() {
  // Checks stand in field order, and the loop reports just the first failure and moves the focus
  // to its field. With name and volume both empty, the first click complains about the name, and
  // the volume is reported once the name is filled in.
  const std::pair<bool, std::pair<const QString*, QWidget*>> checks[] = {
      {edtBookName->text().trimmed().isEmpty(), {&kNeedBookName, edtBookName}},
      {!Chosen(cbbPublish), {&kNeedPublish, cbbPublish}},
      {!Chosen(cbbSubject), {&kNeedSubject, cbbSubject}},
      {!Chosen(cbbGrade), {&kNeedGrade, cbbGrade}},
      {edtPart->text().trimmed().isEmpty(), {&kNeedPart, edtPart}}};
  for (const auto& [failed, what] : checks) {
    if (!failed) continue;
    MsgInfo(*what.first);
    what.second->setFocus();
    return;
  }
  accept();
}

// ---- The editor ----

TfrmBooks::TfrmBooks(QWidget* parent) : QDialog(parent), errorBox_(std::make_unique<TRuvErrorBoxScope>()) {
  setObjectName(QStringLiteral("frmBooks"));
  setWindowTitle(QStringLiteral("教材章节"));
  setMinimumSize(780, 450);
  resize(900, 560);
  PlaceRefDataDialog(this, true);
  auto* l = new QVBoxLayout(this);
  splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName(QStringLiteral("splitter"));

  auto* left = new QWidget(splitter);
  auto* ll = new QVBoxLayout(left);
  ll->setContentsMargins(0, 0, 0, 0);
  auto* filterBar = new QHBoxLayout;
  filterBar->addWidget(new QLabel(QStringLiteral("全文检索："), left));
  edtFilter = new QLineEdit(left);
  edtFilter->setObjectName(QStringLiteral("edtFilter"));
  filterBar->addWidget(edtFilter, 1);
  btnFilter = RefDataButton(left, "btnFilter", QStringLiteral("检索"));
  filterBar->addWidget(btnFilter);
  ll->addLayout(filterBar);
  // The six columns must match the order of the cells array in ShowBooks.
  grdBooks = new QTableWidget(0, 6, left);
  grdBooks->setObjectName(QStringLiteral("grdBooks"));
  grdBooks->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("教材名称"),
                                       QStringLiteral("出版社"), QStringLiteral("学科"),
                                       QStringLiteral("年级"), QStringLiteral("分册")});
  const int widths[] = {45, 150, 85, 65, 65, 60};
  for (int c = 0; c < 6; ++c) grdBooks->setColumnWidth(c, widths[c]);
  grdBooks->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdBooks->setSelectionBehavior(QAbstractItemView::SelectRows);
  grdBooks->setSelectionMode(QAbstractItemView::SingleSelection);
  grdBooks->verticalHeader()->hide();
  ll->addWidget(grdBooks, 1);
  auto* bookBar = new QHBoxLayout;
  btnBookAdd = RefDataButton(left, "btnBookAdd", QStringLiteral("增加"));
  btnBookEdit = RefDataButton(left, "btnBookEdit", QStringLiteral("修改"));
  btnBookDelete = RefDataButton(left, "btnBookDelete", QStringLiteral("删除"));
  for (QPushButton* b : {btnBookAdd, btnBookEdit, btnBookDelete}) bookBar->addWidget(b);
  bookBar->addStretch();
  ll->addLayout(bookBar);

  auto* right = new QWidget(splitter);
  auto* rl = new QVBoxLayout(right);
  rl->setContentsMargins(0, 0, 0, 0);
  tvChapter = new TDBTreeView(right);
  tvChapter->setObjectName(QStringLiteral("tvChapter"));
  rl->addWidget(tvChapter, 1);
  auto* chapterBar = new QHBoxLayout;
  btnChapterAdd = RefDataButton(right, "btnChapterAdd", QStringLiteral("增加"));
  btnChapterEdit = RefDataButton(right, "btnChapterEdit", QStringLiteral("修改"));
  btnChapterDelete = RefDataButton(right, "btnChapterDelete", QStringLiteral("删除"));
  for (QPushButton* b : {btnChapterAdd, btnChapterEdit, btnChapterDelete}) chapterBar->addWidget(b);
  chapterBar->addStretch();
  btnClose = RefDataButton(right, "btnClose", QStringLiteral("关闭"));
  chapterBar->addWidget(btnClose);
  rl->addLayout(chapterBar);
  splitter->addWidget(left);
  splitter->addWidget(right);
  splitter->setSizes({520, 380});
  l->addWidget(splitter, 1);

  connect(grdBooks, &QTableWidget::currentCellChanged, this, [this](int row, int, int previous, int) {
    // Moving between columns of one row is ignored, and filling_ mutes the signals that ShowBooks
    // causes while it rebuilds the grid.
    if (!filling_ && row != previous) BookChanged();
  });
  connect(btnFilter, &QPushButton::clicked, this, &TfrmBooks::FilterClick);
  connect(edtFilter, &QLineEdit::returnPressed, btnFilter, &QPushButton::click);
  connect(btnBookAdd, &QPushButton::clicked, this, &TfrmBooks::BookAddClick);
  connect(btnBookEdit, &QPushButton::clicked, this, &TfrmBooks::BookEditClick);
  connect(btnBookDelete, &QPushButton::clicked, this, &TfrmBooks::BookDeleteClick);
  connect(btnChapterAdd, &QPushButton::clicked, this, &TfrmBooks::ChapterAddClick);
  connect(btnChapterEdit, &QPushButton::clicked, this, &TfrmBooks::ChapterEditClick);
  connect(btnChapterDelete, &QPushButton::clicked, this, &TfrmBooks::ChapterDeleteClick);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because it fills the grid and the tree, and may reach BookChanged, so all widgets
  // must exist.
  LoadBooks();
}

// Defined here, where the type behind errorBox_ is complete, as its unique_ptr needs in order to
// delete it.
TfrmBooks::~TfrmBooks() = default;

// Reads all books into books_. The positions in shown_ still refer to the former list until
// ShowBooks has run, so each caller calls that next.
bool TfrmBooks::OpenBooksQuery() {
  books_.clear();
  // Stays false when the query fails. True with an empty books_ means the table has no rows, a
  // difference BooksChecks reports to the user.
  booksOpen_ = false;
  try {
    // A missing data module is thrown as a database error so that both failures end in the same
    // message box.
    if (!DataModuleMain) throw EDatabaseError(0, kNoLocalDatabase);
    TQuery q;
    DataModuleMain->QuerySQL(q, QStringLiteral("select * from Books order by ID"));
    for (; !q.Eof(); q.Next())
      books_.append({q.FieldByName(QStringLiteral("ID")).AsLargeInt(),
                     q.FieldByName(QStringLiteral("BookName")).AsString(),
                     q.FieldByName(QStringLiteral("Publish")).AsString(),
                     q.FieldByName(QStringLiteral("Subject")).AsString(),
                     q.FieldByName(QStringLiteral("Grade")).AsString(),
                     q.FieldByName(QStringLiteral("Part")).AsString()});
  } catch (const EDatabaseError& e) {
    // Drops the rows read before the failure, so the grid does not show part of a list.
    books_.clear();
    MsgError(kBooksQueryFailed + e.Message());
    return false;
  }
  booksOpen_ = true;
  return true;
}

void TfrmBooks::LoadBooks() {
  // The download runs only when the query worked and found nothing, and the second query only when
  // the download succeeded. ShowBooks follows in every case and so also clears the grid after a
  // failure.
  if (OpenBooksQuery() && books_.isEmpty() && DownloadBooksList(BooksList, true)) OpenBooksQuery();
  ShowBooks();
}

void TfrmBooks::ShowBooks() {
  // Both sides are turned to upper case, which makes the search ignore case.
  const QString keyword = filter_.toUpper();
  shown_.clear();
  for (int i = 0; i < books_.size(); ++i) {
    const rBooks& b = books_[i];
    if (!keyword.isEmpty()) {
      bool pass = false;
      // A hit in one of the six fields is enough, the ID included: "12" also finds the book with
      // ID 112.
      for (const QString& field : {QString::number(b.ID), b.BookName, b.Publish, b.Subject, b.Grade, b.Part})
        pass = pass || field.toUpper().contains(keyword);
      if (!pass) continue;
    }
    // Stores positions, not copies. If books 2 and 5 of books_ pass, shown_ is {2, 5} and grid row
    // 1 stands for books_[5].
    shown_ << i;
  }
  // Without this flag, setCurrentCell below would already load chapters through the signal, before
  // shownBook_ is reset.
  filling_ = true;
  grdBooks->clearContents();
  grdBooks->setRowCount(int(shown_.size()));
  for (int r = 0; r < shown_.size(); ++r) {
    const rBooks& b = books_[shown_[r]];
    const QString cells[] = {QString::number(b.ID), b.BookName, b.Publish, b.Subject, b.Grade, b.Part};
    for (int c = 0; c < 6; ++c) grdBooks->setItem(r, c, new QTableWidgetItem(cells[c]));
  }
  if (!shown_.isEmpty()) grdBooks->setCurrentCell(0, 0);
  filling_ = false;
  // Forces BookChanged to load the tree even if the first row is the book that was shown before.
  shownBook_ = -1;
  BookChanged();
}

// The pointer leads into books_ and is invalid after the next query; handlers that reload copy the
// record first. Null means that no grid row is current.
const rBooks* TfrmBooks::CurrentBook() const {
  const int row = grdBooks->currentRow();
  if (row < 0 || row >= shown_.size()) return nullptr;
  return &books_[shown_[row]];
}

// Looks through the filtered rows only, so a book hidden by the current filter gives false and the
// selection stays.
bool TfrmBooks::LocateBook(qint64 id) {
  for (int r = 0; r < shown_.size(); ++r) {
    if (books_[shown_[r]].ID != id) continue;
    grdBooks->setCurrentCell(r, 0);
    grdBooks->selectRow(r);
    return true;
  }
  return false;
}

// Works like OpenBooksQuery: list and flag are reset first, and a failure leaves no rows and
// chaptersOpen_ false.
bool TfrmBooks::OpenChaptersQuery(qint64 bookId) {
  chapters_.clear();
  chaptersOpen_ = false;
  try {
    if (!DataModuleMain) throw EDatabaseError(0, kNoLocalDatabase);
    TQuery q;
    DataModuleMain->QuerySQL(q, kChaptersSql, {{"book", bookId}});
    for (; !q.Eof(); q.Next())
      chapters_.append({q.FieldByName(QStringLiteral("ID")).AsLargeInt(),
                        q.FieldByName(QStringLiteral("BooksID")).AsLargeInt(),
                        q.FieldByName(QStringLiteral("Name")).AsString(),
                        q.FieldByName(QStringLiteral("PID")).AsLargeInt(),
                        q.FieldByName(QStringLiteral("SortID")).AsInteger(),
                        q.FieldByName(QStringLiteral("ChapterType")).AsInteger()});
  } catch (const EDatabaseError& e) {
    chapters_.clear();
    MsgError(kChaptersQueryFailed + e.Message());
    return false;
  }
  chaptersOpen_ = true;
  return true;
}

void TfrmBooks::ShowChapterTree() {
  QList<TTreeRow> rows;
  for (const rChapter& c : chapters_) rows.append({c.ID, c.PID, c.Name});
  tvChapter->LoadRows(rows);
  // Key 0 is the book's own row from kChaptersSql; opening it makes the first level of chapters
  // visible.
  if (QTreeWidgetItem* root = tvChapter->ItemByKey(0)) root->setExpanded(true);
}

void TfrmBooks::LoadChapters(qint64 bookId) {
  // Cleared before the query, so a failure leaves an empty tree rather than the chapters of
  // another book.
  tvChapter->Clear();
  if (!OpenChaptersQuery(bookId)) return;
  ShowChapterTree();
}

void TfrmBooks::BookChanged() {
  const rBooks* book = CurrentBook();
  if (!book) {
    // Without a current book the chapter state is closed too, so the chapter buttons report that
    // nothing was queried.
    chapters_.clear();
    chaptersOpen_ = false;
    tvChapter->Clear();
    shownBook_ = -1;
    return;
  }
  const qint64 id = book->ID;
  // Selecting the same book again keeps the tree with its expanded nodes; ShowBooks resets
  // shownBook_ when a reload is wanted.
  if (id == shownBook_) return;
  // Set before loading, so a failed load is not repeated until another book is selected or the
  // grid is rebuilt.
  shownBook_ = id;
  tvChapter->Clear();
  if (!OpenChaptersQuery(id)) return;
  // Only the book's own root row: its chapters were never fetched.
  if (chapters_.size() <= 1 && RefreshChapters(id)) OpenChaptersQuery(id);
  ShowChapterTree();
}

// Fetches the chapters of a book and stores them locally without touching chapters_ or the tree.
// True tells BookChanged to query again; a failed fetch returns before the store, so the stored
// rows stay.
bool TfrmBooks::RefreshChapters(qint64 bookId) {
  lChapter list;
  QString error;
  if (!RuvApi.GetChapterList(bookId, list, error)) {
    MsgError(kChapterFetchFailed + error);
    return false;
  }
  // One transaction with bound values; a database failure shows its box and keeps the old rows.
  // An empty list leaves the book without chapters, which is what the server holds.
  return StoreChapterList(bookId, list) || list.isEmpty();
}

// The pointer leads into chapters_ and holds until the next chapter query. ID 0 would find the
// book's own row, whose BooksID is -1, so the edit and delete handlers refuse key 0 first.
const rChapter* TfrmBooks::ChapterOf(qint64 id) const {
  for (const rChapter& c : chapters_)
    if (c.ID == id) return &c;
  return nullptr;
}

void TfrmBooks::FilterClick() {
  if (!booksOpen_) return;
  edtFilter->setFocus();
  const QString keyword = edtFilter->text().trimmed();
  // Selects the old keyword so that typing replaces it.
  if (!keyword.isEmpty()) edtFilter->selectAll();
  // The filter is kept apart from the edit box: later reloads reuse the last searched keyword, and
  // text typed without a search has no effect. An empty keyword shows all books.
  filter_ = keyword;
  ShowBooks();
}

// The order runs from the general to the particular: no query, no rows, no current row, with the
// caller's text for the last. A filter without hits also ends at the second check. After true,
// CurrentBook is not null, and the callers dereference it without a test.
bool TfrmBooks::BooksChecks(const QString& noSelection) {
  if (!booksOpen_) {
    MsgInfo(kBooksNotQueried);
    return false;
  }
  if (shown_.isEmpty()) {
    MsgInfo(kNoBooks);
    return false;
  }
  if (!CurrentBook()) {
    MsgInfo(noSelection);
    return false;
  }
  return true;
}

bool TfrmBooks::ReloadBooks() {
  // After every change the grid shows what is stored, whatever the download said: it replaced the
  // rows (an empty list empties them, and reports so as false) or kept them when it failed.
  const bool fetched = DownloadBooksList(BooksList, true);
  // Reads the table again even after a failed download, so that books_ matches what is stored now.
  OpenBooksQuery();
  ShowBooks();
  return fetched;
}

void TfrmBooks::BookAddClick() {
  TfrmBooksEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("增加教材"));
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  rBooks book = dialog.Book();
  QString error;
  const qint64 id = RuvApi.CreateBooks(book, error);
  // A valid new ID is at least 1; a smaller value means failure, and error holds the reason.
  if (id < 1) {
    MsgError(kBookAddFailed + error);
    return;
  }
  // The book has been created by now; without a successful download there may be no row for it to
  // select.
  if (!ReloadBooks()) return;
  LocateBook(id);
  grdBooks->setFocus();
}

void TfrmBooks::BookEditClick() {
  if (!BooksChecks(kSelectBook)) return;
  // A copy, because ReloadBooks refills books_ while the ID is still needed to find the row again.
  const rBooks current = *CurrentBook();
  TfrmBooksEdit dialog(this);
  dialog.setWindowTitle(QStringLiteral("修改教材"));
  dialog.SetBook(current);
  if (RunRefDataDialog(&dialog) != QDialog::Accepted) return;
  rBooks book = dialog.Book();
  // The dialog's result has no ID, and the update needs the one of the edited book.
  book.ID = current.ID;
  QString error;
  if (!RuvApi.UpdateBooks(book, error)) {
    MsgError(kBookEditFailed + error);
    return;
  }
  if (!ReloadBooks()) return;
  LocateBook(current.ID);
  grdBooks->setFocus();
}

void TfrmBooks::BookDeleteClick() {
  if (!BooksChecks(kSelectBook)) return;
  const rBooks current = *CurrentBook();
  if (!MsgOkCancel(ConfirmBookDelete(current.BookName))) return;
  QString error;
  if (!RuvApi.DeleteBooks(current.ID, error)) {
    MsgError(kBookDeleteFailed + error);
    return;
  }
  // There is no row to return to, so the result is ignored; ShowBooks makes the first remaining
  // row current.
  ReloadBooks();
}

void TfrmBooks::ReloadChapters(qint64 bookId) {
  // The result is ignored on purpose of the next step: the tree is rebuilt from the stored rows
  // even when the fetch failed.
  RefreshChapters(bookId);
  LoadChapters(bookId);
}

void TfrmBooks::ChapterAddClick() {
  if (!BooksChecks(kSelectBookForChapter)) return;
  const qint64 bookId = CurrentBook()->ID;
  int count = 0, level = 1;
  qint64 parent = 0;
  QString name;
  // Each pass reads the selection again and proposes a fresh name, so a blank entry is answered
  // with the dialog once more; cancelling leaves before anything is sent.
  for (;;) {
    if (QTreeWidgetItem* node = tvChapter->Selected()) {
      // The new chapter becomes the last child of the selected node. With two children already
      // there, count is 3, the proposed name is "新增章节3" and SortID becomes 3.
      count = node->childCount() + 1;
      level = TDBTreeView::LevelOf(node);
      parent = TDBTreeView::KeyOf(node);
    } else {
      // Without a selection the chapter goes below the book's row (parent 0), and its number comes
      // from the node count of the whole tree.
      count = tvChapter->NodeCount() + 1;
      level = 1;
      parent = 0;
    }
    name = QStringLiteral("新增章节") + QString::number(count);
    if (!InputTextDialog(QStringLiteral("增加章节"), QStringLiteral("请输入章节名称："), QChar(), 100, name))
      return;
    if (!name.trimmed().isEmpty()) break;
    MsgInfo(kNoChapterName);
  }
  rChapter chapter;
  chapter.ID = 0;
  chapter.BooksID = bookId;
  chapter.Name = name;
  chapter.PID = parent;
  chapter.SortID = count;
  chapter.ChapterType = level;
  QString error;
  const qint64 id = RuvApi.CreateChapter(chapter, error);
  if (id <= 0) {
    MsgError(kChapterAddFailed + error);
    return;
  }
  // The reload must come before Locate, since the new ID enters the tree only with the rows read
  // again.
  ReloadChapters(bookId);
  tvChapter->Locate(id);
  tvChapter->setFocus();
}

// Sets node only after the first two checks; callers may use it when the result is true, and then
// it is not null.
bool TfrmBooks::ChapterChecks(QTreeWidgetItem*& node) {
  if (!chaptersOpen_) {
    MsgInfo(kChaptersNotQueried);
    return false;
  }
  if (chapters_.isEmpty()) {
    MsgInfo(kNoChapters);
    return false;
  }
  node = tvChapter->Selected();
  if (!node) {
    MsgInfo(kSelectChapter);
    return false;
  }
  return true;
}

void TfrmBooks::ChapterEditClick() {
  QTreeWidgetItem* node = nullptr;
  if (!ChapterChecks(node)) return;
  // Key 0 is the book's own row, not a chapter; its name is changed through the book dialog.
  if (TDBTreeView::KeyOf(node) == 0) {
    MsgInfo(kRootRefused);
    return;
  }
  const rChapter* row = ChapterOf(TDBTreeView::KeyOf(node));
  if (!row) return;
  // A copy, because ReloadChapters refills chapters_ and the pointer would no longer be valid for
  // the calls after it.
  const rChapter current = *row;
  QString name;
  for (;;) {
    // Reset on each pass, so after a blank entry the dialog offers the stored name again.
    name = current.Name;
    if (!InputTextDialog(QStringLiteral("修改章节"), QStringLiteral("章节名称："), QChar(), 100, name))
      return;
    if (!name.trimmed().isEmpty()) break;
    MsgInfo(kNoChapterName);
  }
  // Starts from the stored record, so parent, sort position and type are sent back unchanged and
  // only the name differs.
  rChapter chapter = current;
  chapter.Name = name.trimmed();
  QString error;
  if (!RuvApi.UpdateChapter(chapter, error)) {
    MsgError(kChapterEditFailed + error);
    return;
  }
  ReloadChapters(current.BooksID);
  tvChapter->Locate(current.ID);
  tvChapter->setFocus();
}

void TfrmBooks::ChapterDeleteClick() {
  QTreeWidgetItem* node = nullptr;
  if (!ChapterChecks(node)) return;
  // Tested before the root check, so the book's row with chapters below it gets this message; the
  // other one appears for a book without chapters. Deletion thus works from the leaves upward.
  if (node->childCount() > 0) {
    MsgInfo(kChapterHasChildren);
    return;
  }
  if (TDBTreeView::KeyOf(node) == 0) {
    MsgInfo(kRootRefused);
    return;
  }
  const rChapter* row = ChapterOf(TDBTreeView::KeyOf(node));
  if (!row) return;
  const rChapter current = *row;
  if (!MsgOkCancel(ConfirmChapterDelete(current.Name))) return;
  // Read before the reload, which rebuilds the tree and leaves node invalid. Below level 2 the
  // parent is taken as 0, the book's row.
  const qint64 parent = TDBTreeView::LevelOf(node) >= 2 ? TDBTreeView::KeyOf(node->parent()) : 0;
  QString error;
  if (!RuvApi.DeleteChapter(current.ID, error)) {
    MsgError(kChapterDeleteFailed + error);
    return;
  }
  const qint64 bookId = CurrentBook() ? CurrentBook()->ID : current.BooksID;
  ReloadChapters(bookId);
  // The deleted chapter cannot be selected again, so the view returns to its parent: the root is
  // just opened, while a parent chapter is selected and expanded if the new tree still has it.
  if (parent == 0) {
    if (QTreeWidgetItem* root = tvChapter->ItemByKey(0)) root->setExpanded(true);
  } else if (tvChapter->Locate(parent)) {
    tvChapter->setFocus();
    tvChapter->ExpandSelected();
  }
}
