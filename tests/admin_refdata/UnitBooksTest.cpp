// The textbooks and chapters editor against the stand-in's four demo textbooks; book 1 holds
// 第一章 (3100: 1.1, 1.2, 1.3 (3101: 1.3.1, 1.3.2), 1.4) and 第二章 (3200: 2.1, 2.2).
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "RefDataFixture.h"
#include "UnitBooks.h"
#include "UnitDBTree.h"

namespace {

using namespace books_text;
using refdata_test::RefDataTest;

class BooksTest : public RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    // The local database serves the whole suite, so rows stored by an earlier test would otherwise
    // still be there when the next window opens.
    Exec(QStringLiteral("delete from Books"));
    Exec(QStringLiteral("delete from Chapters"));
    // The trigger outlives its test if an assertion there fails before the drop is reached, and an
    // insert into Chapters would then abort in the tests that follow.
    Exec(QStringLiteral("drop trigger if exists NoChapters"));
    lCatalog list;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no window is built when one
    // of these lists can't be fetched. The list itself is discarded; only success counts here.
    ASSERT_TRUE(DownloadPressList(list, true));
    ASSERT_TRUE(DownloadSubjectList(list, true));
    ASSERT_TRUE(DownloadGradeList(list, true));
  }
  // Counts the local table, not the tree or the server: 0 means that this book's chapters have not
  // been stored locally.
  int Chapters(qint64 book) {
    return Count(QStringLiteral("select count(*) from Chapters where BooksID=:b"), {{"b", book}});
  }
  // Adds a chapter through the window with the given selection and name; the request it sent.
  QJsonObject AddChapter(TfrmBooks& w, qint64 selectKey, const QString& name) {
    // Key 0 is the root node that stands for the book, so "nothing selected" needs a negative
    // selectKey; the test below is therefore >= 0 and not > 0.
    w.tvChapter->clearSelection();
    if (selectKey >= 0) {
      EXPECT_TRUE(w.tvChapter->Locate(selectKey));
    }
    // Must be queued before the click, because the hook takes the text while the input box is
    // being answered and cancels the box when the list is empty.
    inputs = {name};
    w.btnChapterAdd->click();
    // This is the last request of its kind, so a click that sent nothing would hand back an
    // earlier body. Callers therefore compare fields that differ from one addition to the next.
    return Sent(QStringLiteral("Books/CreateChapter"));
  }
};

TEST_F(BooksTest, AnEmptyBooksTableIsDownloadedAndABookWithoutChaptersFetchesThem) {
  // Construction alone does the loading: no button is pressed before the checks that follow.
  TfrmBooks w;
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Books")), w.grdBooks->rowCount());
  ASSERT_GE(w.grdBooks->rowCount(), 4);
  EXPECT_EQ(w.grdBooks->item(0, 2)->text(), QStringLiteral("人民教育出版社"));
  ASSERT_NE(w.CurrentBook(), nullptr);
  EXPECT_EQ(w.CurrentBook()->ID, 1);
  // The two chapters, the four sections of the first, the two below 1.3 and the two of the second:
  // 2 + 4 + 2 + 2 = 10.
  EXPECT_EQ(Chapters(1), 10);
  EXPECT_EQ(Chapters(2), 0);  // only the current book's chapters are fetched
  // The root has no row in Chapters. It takes its text from the current book and starts open,
  // while the chapters below it start closed.
  QTreeWidgetItem* root = w.tvChapter->ItemByKey(0);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->text(0), w.CurrentBook()->BookName);
  EXPECT_TRUE(root->isExpanded());
  EXPECT_EQ(root->childCount(), 2);
  EXPECT_FALSE(w.tvChapter->ItemByKey(3100)->isExpanded());
  EXPECT_EQ(w.tvChapter->ItemByKey(3121)->data(0, TDBTreeView::PictureRole).toInt(), 3);

  // Moving to another book is what fetches its chapters; the local count for book 2 was 0 until
  // here.
  ASSERT_TRUE(w.LocateBook(2));
  EXPECT_EQ(Chapters(2), 3);
  EXPECT_EQ(w.tvChapter->ItemByKey(3500)->text(0), QStringLiteral("第五章 相交线与平行线"));
}

TEST_F(BooksTest, ANewChapterTakesItsPlaceFromTheSelection) {
  TfrmBooks w;
  ASSERT_TRUE(w.LocateBook(1));
  // NodeCount includes the book root, so the ten demo chapters make 11 nodes and the chapter added
  // next is sent with SortID 12.
  const int nodes = w.tvChapter->NodeCount();
  QJsonObject sent = AddChapter(w, -1, QStringLiteral("第三章 一元一次方程"));
  EXPECT_EQ(boxes.size(), 1);  // the input dialog alone
  EXPECT_EQ(sent.value("PID").toInt(), 0);
  EXPECT_EQ(sent.value("ChapterType").toInt(), 1);
  EXPECT_EQ(sent.value("SortID").toInt(), nodes + 1);
  EXPECT_EQ(sent.value("BooksID").toInt(), 1);
  QTreeWidgetItem* added = w.tvChapter->Selected();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->text(0), QStringLiteral("第三章 一元一次方程"));

  const int rootChildren = w.tvChapter->ItemByKey(0)->childCount();
  // With the root selected the number comes from the root's children alone and ChapterType is 0,
  // unlike the case without a selection. Two demo chapters and the one just added give SortID 4.
  sent = AddChapter(w, 0, QStringLiteral("第四章"));
  EXPECT_EQ(sent.value("PID").toInt(), 0);
  EXPECT_EQ(sent.value("ChapterType").toInt(), 0);
  EXPECT_EQ(sent.value("SortID").toInt(), rootChildren + 1);

  // The proposal counts the children; an empty answer is asked again.
  boxes.clear();
  w.tvChapter->clearSelection();
  ASSERT_TRUE(w.tvChapter->Locate(3100));
  // The blank first answer brings up the kNoChapterName box and then the input dialog again, which
  // takes the second answer: three boxes in all. 3100 has four children, so the new one is number
  // 5.
  inputs = {QStringLiteral("  "), QStringLiteral("1.5 有理数的乘方")};
  w.btnChapterAdd->click();
  ASSERT_EQ(boxes.size(), 3);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Input);
  EXPECT_EQ(boxes[1].Text, kNoChapterName);
  sent = Sent(QStringLiteral("Books/CreateChapter"));
  EXPECT_EQ(sent.value("PID").toInt(), 3100);
  EXPECT_EQ(sent.value("SortID").toInt(), 5);
  EXPECT_EQ(sent.value("Name").toString(), QStringLiteral("1.5 有理数的乘方"));
}

TEST_F(BooksTest, TheBookRootIsRefusedForEditAndDelete) {
  QString error;
  rBooks bare{0,
              QStringLiteral("空教材"),
              QStringLiteral("北京师范大学出版社"),
              QStringLiteral("物理"),
              QStringLiteral("高一"),
              QStringLiteral("上册")};
  // Created before the window exists, so that the window's own download brings the book in. It has
  // no chapters, which the second half of the test needs.
  const qint64 id = RuvApi.CreateBooks(bare, error);
  ASSERT_GT(id, 0);
  TfrmBooks w;
  ASSERT_TRUE(w.tvChapter->Locate(0));
  w.btnChapterEdit->click();
  // A node with children is refused for that first, the root as any other.
  w.btnChapterDelete->click();
  EXPECT_EQ(Texts(), (QStringList{kRootRefused, kChapterHasChildren}));

  ASSERT_TRUE(w.LocateBook(id));
  // With the root as the only node, the delete gets past the check for children and reaches the
  // refusal that is meant for the root itself.
  ASSERT_EQ(w.tvChapter->NodeCount(), 1);
  ASSERT_TRUE(w.tvChapter->Locate(0));
  boxes.clear();
  w.btnChapterDelete->click();
  EXPECT_EQ(Texts(), QStringList{kRootRefused});
  EXPECT_FALSE(Seen(QStringLiteral("Books/DeleteChapter")));
}

TEST_F(BooksTest, NameAndPartAreCutTo50BytesWhileTyping) {
  TfrmBooksEdit d;
  struct Case {
    QString typed;
    int kept;
  };
  const QString chinese = QString(30, QChar(0x6570));  // 数
  // Each Chinese character counts as two bytes. Thirty of them are 60 bytes, cut to 25 characters;
  // with a leading "a", 1 + 24 * 2 = 49 bytes fit and another character would make 51, so again 25
  // remain.
  for (const Case& c : {Case{chinese, 25}, Case{QStringLiteral("a") + chinese, 25},
                        Case{QString(60, 'x'), 50}, Case{QString(50, 'y'), 50}}) {
    SCOPED_TRACE(c.typed.toStdString());
    for (QLineEdit* e : {d.edtBookName, d.edtPart}) {
      e->clear();
      // insert() edits at the cursor as typing does, while setText() would not emit textEdited.
      // The cursor is checked as well, since replacing the text during an edit can move it.
      e->insert(c.typed);
      EXPECT_EQ(e->text().size(), c.kept);
      EXPECT_EQ(e->cursorPosition(), c.kept);
    }
  }
  // The checks in order, each stopping at its field.
  EXPECT_EQ(d.cbbPublish->itemText(0), QStringLiteral("请选择"));
  EXPECT_GT(d.cbbPublish->count(), 1);
  d.edtBookName->setText(QStringLiteral("  "));
  d.btnOK->click();
  d.edtBookName->setText(QStringLiteral("书"));
  d.btnOK->click();
  // Index 0 is the prompt and counts as no choice, so index 1 is the first entry that lets the
  // check move on to the next field.
  d.cbbPublish->setCurrentIndex(1);
  d.btnOK->click();
  d.cbbSubject->setCurrentIndex(1);
  d.btnOK->click();
  d.cbbGrade->setCurrentIndex(1);
  d.edtPart->setText(QStringLiteral(" "));
  d.btnOK->click();
  EXPECT_EQ(Texts(), (QStringList{kNeedBookName, kNeedPublish, kNeedSubject, kNeedGrade, kNeedPart}));
}

TEST_F(BooksTest, AfterADeleteTheBookOrTheParentIsOpened) {
  TfrmBooks w;
  ASSERT_TRUE(w.LocateBook(1));
  const int held = Chapters(1);
  ASSERT_TRUE(w.tvChapter->Locate(3122));  // level 3, below 1.3 (3101)
  // No answer is queued, so the confirmation gets the default OK.
  w.btnChapterDelete->click();
  EXPECT_EQ(Texts(), QStringList{ConfirmChapterDelete(QStringLiteral("1.3.2 有理数的减法"))});
  EXPECT_EQ(w.tvChapter->ItemByKey(3122), nullptr);
  EXPECT_EQ(Chapters(1), held - 1);
  ASSERT_NE(w.tvChapter->Selected(), nullptr);
  EXPECT_EQ(TDBTreeView::KeyOf(w.tvChapter->Selected()), 3101);
  EXPECT_TRUE(w.tvChapter->Selected()->isExpanded());

  // Added without a selection, so it hangs directly below the book root. Deleting it must open the
  // root, and 3100, which held the previous selection, must end up closed.
  AddChapter(w, -1, QStringLiteral("临时章"));
  const qint64 added = TDBTreeView::KeyOf(w.tvChapter->Selected());
  ASSERT_GT(added, 0);
  ASSERT_EQ(TDBTreeView::LevelOf(w.tvChapter->Selected()), 1);
  w.btnChapterDelete->click();
  EXPECT_EQ(w.tvChapter->ItemByKey(added), nullptr);
  EXPECT_TRUE(w.tvChapter->ItemByKey(0)->isExpanded());
  EXPECT_FALSE(w.tvChapter->ItemByKey(3100)->isExpanded());
}

TEST_F(BooksTest, AChapterNameWithQuotesIsStoredAndShownIntact) {
  TfrmBooks w;
  // Holds both quote characters, either of which could end a literal early in SQL or JSON if the
  // name were pasted in unescaped.
  const QString name = QStringLiteral("O'Neil \"x\"");
  AddChapter(w, 3200, name);
  EXPECT_TRUE(boxes.size() == 1) << Texts().join('|').toStdString();
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Chapters where Name=:n"), {{"n", name}}), 1);
  ASSERT_NE(w.tvChapter->Selected(), nullptr);
  EXPECT_EQ(w.tvChapter->Selected()->text(0), name);

  // Renamed: trimmed, the same intact.
  inputs = {QStringLiteral("  it's \"y\"  ")};
  w.btnChapterEdit->click();
  EXPECT_EQ(w.tvChapter->Selected()->text(0), QStringLiteral("it's \"y\""));
}

TEST_F(BooksTest, ADatabaseFailureWhileStoringKeepsTheOldRows) {
  TfrmBooks w;
  const int held = Chapters(1);
  // In SQLite raise(abort) undoes only the failing insert. Rows deleted earlier in the same save
  // come back only if the whole transaction is rolled back, which the count and the old name of
  // 3211 check.
  Exec(QStringLiteral(
      "create trigger NoChapters before insert on Chapters begin select raise(abort, 'disk full'); end"));
  ASSERT_TRUE(w.tvChapter->Locate(3211));
  inputs = {QStringLiteral("2.1 整式（改）")};
  w.btnChapterEdit->click();
  // Dropped straight after the click, ahead of the assertions, so that a failing check can't leave
  // it in place.
  Exec(QStringLiteral("drop trigger NoChapters"));
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[1].Kind, TMsgBoxKind::Error);
  EXPECT_TRUE(boxes[1].Text.startsWith(QStringLiteral("保存章节信息失败！\r\r错误信息：")))
      << boxes[1].Text.toStdString();
  EXPECT_TRUE(boxes[1].Text.contains(QStringLiteral("disk full")));
  EXPECT_EQ(Chapters(1), held);
  EXPECT_EQ(Text(QStringLiteral("select Name from Chapters where ID=3211")), QStringLiteral("2.1 整式"));
  EXPECT_EQ(w.tvChapter->ItemByKey(3211)->text(0), QStringLiteral("2.1 整式"));
}

TEST_F(BooksTest, TheFilterMatchesAnyFieldWithoutLetterCase) {
  QString error;
  rBooks latin{0,
               QStringLiteral("New Standard English"),
               QStringLiteral("Oxford Press"),
               QStringLiteral("英语"),
               QStringLiteral("高二"),
               QStringLiteral("Book 1")};
  const qint64 latinId = RuvApi.CreateBooks(latin, error);
  ASSERT_GT(latinId, 0) << error.toStdString();
  TfrmBooks w;
  struct Case {
    QString keyword;
    QList<qint64> ids;
  };
  // The hits come from different columns: "oxford" is found in the publisher and "BOOK 1" in the
  // part. " 全一册 " shows that the keyword is trimmed, and an empty keyword lists every book again.
  const Case cases[] = {
      {QStringLiteral("人民教育"), {1, 2, 3}}, {QStringLiteral(" 全一册 "), {4}},
      {QStringLiteral("九年级"), {4}},         {QStringLiteral("七年级上"), {1}},
      {QStringLiteral("oxford"), {latinId}},   {QStringLiteral("BOOK 1"), {latinId}},
      {QStringLiteral("没有这本"), {}},        {QStringLiteral(""), {1, 2, 3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keyword.toStdString());
    w.edtFilter->setText(c.keyword);
    // Setting the text presses no key, so Enter has to be emitted by hand to run the filter.
    emit w.edtFilter->returnPressed();
    QList<qint64> ids;
    for (int r = 0; r < w.grdBooks->rowCount(); ++r) ids << w.grdBooks->item(r, 0)->text().toLongLong();
    if (c.keyword.isEmpty()) ids = ids.mid(0, 4);  // and the books earlier tests added
    EXPECT_EQ(ids, c.ids);
    // The first hit becomes the current book; without a hit there is no current book, and the tree
    // loses even its root.
    if (!c.ids.isEmpty()) {
      ASSERT_NE(w.CurrentBook(), nullptr);
      EXPECT_EQ(w.CurrentBook()->ID, c.ids.first());
    } else {
      EXPECT_EQ(w.CurrentBook(), nullptr);
      EXPECT_EQ(w.tvChapter->NodeCount(), 0);
    }
  }
}

TEST_F(BooksTest, TextbookChangesGoToTheServerAndComeBack) {
  TfrmBooks w;
  // Stands in for the user: it fills the dialog and presses OK. The name has spaces around it to
  // show that they are trimmed, and grade index 8 is 八年级, as the current book shows afterwards.
  RefDataDialogHook = [](QDialog* d) {
    auto* e = qobject_cast<TfrmBooksEdit*>(d);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), QStringLiteral("增加教材"));
    e->edtBookName->setText(QStringLiteral(" 数学 八年级上册 "));
    e->cbbPublish->setCurrentIndex(1);
    e->cbbSubject->setCurrentIndex(2);
    e->cbbGrade->setCurrentIndex(8);
    e->edtPart->setText(QStringLiteral("上册"));
    e->btnOK->click();
  };
  w.btnBookAdd->click();
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
  ASSERT_NE(w.CurrentBook(), nullptr);
  EXPECT_EQ(w.CurrentBook()->BookName, QStringLiteral("数学 八年级上册"));
  EXPECT_EQ(w.CurrentBook()->Grade, QStringLiteral("八年级"));
  const qint64 id = w.CurrentBook()->ID;
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Books where ID=:i"), {{"i", id}}), 1);

  RefDataDialogHook = [](QDialog* d) {
    auto* e = qobject_cast<TfrmBooksEdit*>(d);
    EXPECT_EQ(e->cbbGrade->currentText(), QStringLiteral("八年级"));  // positioned on the row's text
    e->edtPart->setText(QStringLiteral("下册"));
    e->btnOK->click();
  };
  w.btnBookEdit->click();
  // The edit keeps the ID, and the window returns to the same book after its reload.
  EXPECT_EQ(w.CurrentBook()->ID, id);
  EXPECT_EQ(w.CurrentBook()->Part, QStringLiteral("下册"));

  boxes.clear();
  w.btnBookDelete->click();
  EXPECT_EQ(Texts(), QStringList{ConfirmBookDelete(QStringLiteral("数学 八年级上册"))});
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Books where ID=:i"), {{"i", id}}), 0);

  // A refused delete keeps the local row.
  const int rows = Count(QStringLiteral("select count(*) from Books"));
  ASSERT_TRUE(w.LocateBook(4));
  // Only the delete call is made to fail, so the confirmation still appears first and the failure
  // box second, and book 4 stays both stored and current.
  standin().SetFault(QStringLiteral("/RuvAPI/Books/DeleteBooks"), QStringLiteral("envelope"));
  boxes.clear();
  w.btnBookDelete->click();
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_TRUE(boxes[1].Text.startsWith(kBookDeleteFailed)) << boxes[1].Text.toStdString();
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Books")), rows);
  EXPECT_EQ(w.CurrentBook()->ID, 4);
}

}  // namespace

namespace {

// Empties the server's textbooks: a suite (and stand-in) of its own.
class BooksEmptiedTest : public BooksTest {};

// Deleting one book after another, down to the last: after each delete the grid lists exactly
// what the server and the local table hold, and with the last one gone it is empty, nothing
// selected, the chapter tree cleared.
TEST_F(BooksEmptiedTest, DeletingEveryBookDownToTheLastShowsWhatIsStored) {
  TfrmBooks w;
  ASSERT_GE(w.grdBooks->rowCount(), 1);
  while (const rBooks* current = w.CurrentBook()) {
    // Copied out before the click, because the delete changes the window's books and current
    // should not be used after it.
    const qint64 id = current->ID;
    SCOPED_TRACE(id);
    boxes.clear();
    w.btnBookDelete->click();
    // One box means the confirmation alone; a failed delete would add a second.
    ASSERT_EQ(Texts().size(), 1) << Texts().join('|').toStdString();
    lBooks server;
    QString error;
    ASSERT_TRUE(RuvApi.GetBooksList(server, error)) << error.toStdString();
    const int stored = Count(QStringLiteral("select count(*) from Books"));
    EXPECT_EQ(stored, server.size());
    EXPECT_EQ(w.grdBooks->rowCount(), stored);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from Books where ID=:i"), {{"i", id}}), 0);
    for (int r = 0; r < w.grdBooks->rowCount(); ++r)
      EXPECT_NE(w.grdBooks->item(r, 0)->text().toLongLong(), id);
    // Ends the loop once nothing is stored, even if CurrentBook still returned a book; the checks
    // below then report that, where the loop would otherwise go on.
    if (stored == 0) break;
  }
  EXPECT_EQ(w.grdBooks->rowCount(), 0);
  EXPECT_EQ(w.CurrentBook(), nullptr);
  EXPECT_EQ(w.tvChapter->topLevelItemCount(), 0);
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Books")), 0);
}

}  // namespace
