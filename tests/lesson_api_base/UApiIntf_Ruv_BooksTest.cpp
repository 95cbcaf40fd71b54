// Textbooks, chapters and lesson types: the demo lists, an administrator's changes and what they
// do to the update times.
#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class BooksTest : public SignedInTest {};

// Returns the time in the first row for the table, or an empty string when no row names it. The
// times are compared as text, which works because they run from year to second in fixed width:
// "2026-09-01 08:00:00" sorts before "2026-09-01 08:00:01". An empty result sorts before both, so
// a table that vanished from the later list fails a greater-than check.
QString LastTime(const lUpdateHistory& list, const QString& table) {
  for (const rUpdateHistory& u : list)
    if (u.TableName == table) return u.LastTime;
  return QString();
}

TEST_F(BooksTest, ListsOfTheDemoData) {
  QString error;
  lBooks books;
  ASSERT_TRUE(RuvApi.GetBooksList(books, error));
  // The size is asserted, not just expected, because the next lines index row 3 and must not run
  // on a shorter list.
  ASSERT_EQ(books.size(), 4);
  EXPECT_EQ(books[3].Publish, QStringLiteral("外语教学与研究出版社"));
  EXPECT_EQ(books[3].Part, QStringLiteral("全一册"));

  struct Case {
    qint64 book;
    int count;
  };
  // Textbook 0 stands for no filter on one book and brings 18 chapters, while the unknown textbook
  // 99 still succeeds with none.
  for (const Case c : {Case{0, 18}, Case{1, 10}, Case{4, 2}, Case{99, 0}}) {
    SCOPED_TRACE(c.book);
    // The list starts with three blank rows, so the counts also show that a reply replaces what
    // the caller held: textbook 99 must end at 0, not 3.
    lChapter chapters(3);
    ASSERT_TRUE(RuvApi.GetChapterList(c.book, chapters, error));
    EXPECT_EQ(chapters.size(), c.count);
  }
  lChapter one;
  ASSERT_TRUE(RuvApi.GetChapterList(4, one, error));
  EXPECT_EQ(one[1].Name, "Unit 1 It's more than 2,000 years old.");
  EXPECT_EQ(one[1].PID, 5100);
  EXPECT_EQ(one[1].ChapterType, 2);

  lLessonType types;
  ASSERT_TRUE(RuvApi.GetLessonTypeList(QString(), types, error));
  ASSERT_EQ(types.size(), 4);
  // Kinds 0 "常规" and 1 "比赛", scopes 3 to 5, as the course-type editor writes them.
  EXPECT_EQ(types[0]._Type, 0);
  EXPECT_EQ(types[3]._Type, 1);
  EXPECT_EQ(types[2].StartShareScope, 4);
  EXPECT_TRUE(types[0].Able);
  EXPECT_FALSE(types[3].Able);  // its period is over
}

TEST_F(BooksTest, AdministratorsChangeTextbooksAndChapters) {
  QString error;
  rBooks book{0,
              QStringLiteral("数学 八年级上册"),
              QStringLiteral("人民教育出版社"),
              QStringLiteral("数学"),
              QStringLiteral("八年级"),
              QStringLiteral("上册")};
  // Creation answers with the new ID, so 0 is the failure value and the reason is in the error
  // text.
  EXPECT_EQ(RuvApi.CreateBooks(book, error), 0);
  EXPECT_EQ(error, QStringLiteral("没有系统管理员权限，无法执行此操作。"));
  SignIn("school01");  // an administrator of a school, not of the system
  EXPECT_EQ(RuvApi.CreateBooks(book, error), 0);
  EXPECT_EQ(error, QStringLiteral("没有系统管理员权限，无法执行此操作。"));

  SignIn("admin01");
  // This snapshot follows two refused creations, so finding the demo time unchanged shows that a
  // refusal does not move a table's update time.
  lUpdateHistory before, after;
  ASSERT_TRUE(RuvApi.GetUpdatetime(before, error));
  EXPECT_EQ(LastTime(before, "ta_ruv_books"), "2026-09-01 08:00:00");

  const qint64 id = RuvApi.CreateBooks(book, error);
  // The demo data holds four textbooks, so the new one is expected to get an ID above 4. The
  // chapters below need this ID, hence the assertion.
  ASSERT_GT(id, 4) << error.toStdString();
  EXPECT_EQ(book.ID, 0);  // the new ID is the result, not written back
  rChapter top{0, id, QStringLiteral("第十一章 三角形"), 0, 1, 1};
  const qint64 chapter = RuvApi.CreateChapter(top, error);
  ASSERT_GT(chapter, 0) << error.toStdString();
  // The second chapter names the first as its parent, so it can be built only once the first one's
  // ID is known.
  rChapter sub{0, id, QStringLiteral("11.1 与三角形有关的线段"), chapter, 1, 2};
  const qint64 child = RuvApi.CreateChapter(sub, error);
  ASSERT_GT(child, 0);
  // A parent of another textbook is refused.
  rChapter stray{0, id, "x", 3100, 1, 2};
  EXPECT_EQ(RuvApi.CreateChapter(stray, error), 0);
  EXPECT_EQ(error, QStringLiteral("上级章节不存在。"));

  // The local record was built with ID 0, so the returned ID is put in by hand before the update;
  // the same goes for the textbook a few lines down.
  sub.ID = child;
  sub.SortID = 2;
  EXPECT_TRUE(RuvApi.UpdateChapter(sub, error));
  book.ID = id;
  book.Part = QStringLiteral("下册");
  EXPECT_TRUE(RuvApi.UpdateBooks(book, error));
  // An update to an ID that does not exist has to fail rather than create a record.
  rBooks missing = book;
  missing.ID = 424242;
  EXPECT_FALSE(RuvApi.UpdateBooks(missing, error));

  lChapter chapters;
  ASSERT_TRUE(RuvApi.GetChapterList(id, chapters, error));
  ASSERT_EQ(chapters.size(), 2);
  EXPECT_EQ(chapters[1].SortID, 2);
  EXPECT_FALSE(RuvApi.DeleteChapter(chapter, error));  // the chapter below it goes first
  EXPECT_EQ(error, QStringLiteral("当前章节下面存在子章节，不允许删除。"));
  // Children are deleted before their parent, since the parent was just refused while it had one.
  // Once the list is empty, deleting the same chapter again must fail.
  EXPECT_TRUE(RuvApi.DeleteChapter(child, error));
  EXPECT_TRUE(RuvApi.DeleteChapter(chapter, error));
  ASSERT_TRUE(RuvApi.GetChapterList(id, chapters, error));
  EXPECT_TRUE(chapters.isEmpty());
  EXPECT_FALSE(RuvApi.DeleteChapter(chapter, error));

  // The second snapshot is taken before the textbook is deleted, so the later times come from the
  // creations, updates and chapter deletions above.
  ASSERT_TRUE(RuvApi.GetUpdatetime(after, error));
  EXPECT_GT(LastTime(after, "ta_ruv_books"), LastTime(before, "ta_ruv_books"));
  EXPECT_GT(LastTime(after, "ta_ruv_chapter"), LastTime(before, "ta_ruv_chapter"));
  // Removing the textbook takes away the last record this test added; the repeat shows that
  // deleting a missing textbook is reported as a failure.
  EXPECT_TRUE(RuvApi.DeleteBooks(id, error));
  EXPECT_FALSE(RuvApi.DeleteBooks(id, error));
}

TEST_F(BooksTest, LessonTypesAndTheirIdListText) {
  SignIn("admin01");
  QString error;
  const rLessonType type{0,    QStringLiteral("公开课"), 2, "2026-09-01 00:00:00", "2030-12-31 23:59:59", 3,
                         false};
  // One type is added from a full record and the other from a name alone. Both calls return the
  // new ID, and the second has to be the higher.
  const qint64 a = RuvApi.AddLessonType(type, error);
  const qint64 b = RuvApi.CreateLessonType(QStringLiteral("示范课"), error);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, a);
  rLessonType changed = type;
  changed.ID = a;
  changed.LessonType = QStringLiteral("公开观摩课");
  EXPECT_TRUE(RuvApi.UpdateLessonType(changed, error));
  EXPECT_EQ(RuvApi.CreateLessonType(QString(), error), 0);
  EXPECT_EQ(error, QStringLiteral("课程类型名称不能为空。"));

  struct Case {
    QString ids;
    bool ok;
  };
  // The IDs travel as text, and the accepted form is numbers separated by commas inside one pair
  // of brackets. With a = 5 and b = 6 the last case sends "(5,6)"; bare numbers, empty brackets
  // and other words are refused.
  const Case cases[] = {{"(1; DROP TABLE RuvLessonType)", false},
                        {"1,2", false},
                        {"()", false},
                        {QStringLiteral("(%1,%2)").arg(a).arg(b), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ids.toStdString());
    EXPECT_EQ(RuvApi.DeleteLessonTypeList(c.ids, error), c.ok);
  }
  lLessonType types;
  ASSERT_TRUE(RuvApi.GetLessonTypeList(QString(), types, error));
  // Four is the demo count again: the two types created here are gone, and the refused texts
  // removed none of the others.
  EXPECT_EQ(types.size(), 4);
}

}  // namespace
