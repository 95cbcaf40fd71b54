// The dictionary downloads into a real database file, and LoadBaseData reading them back.
#include <QTimer>

#include "BaseDataFixture.h"

namespace {

using lessonbase_test::BaseDataTest;

class DownloadsTest : public BaseDataTest {};

TEST_F(DownloadsTest, EachDownloadReplacesItsOwnRows) {
  Exec("insert into BaseData values (99, 0, 'old publisher', '', 1, 1, '出版社')");
  Exec("insert into BaseData values (98, 0, 'old subject', '', 2, 1, '学科')");
  Exec("insert into Chapters values (1, 4, 'stale of book 4', 0, 1, 1)");
  Exec("insert into Chapters values (2, 1, 'other book', 0, 1, 1)");
  Exec("insert into TeacherInfo values (102, 1, 1)");
  Exec("insert into TeacherInfo values (101, 9, 9)");
  Exec("insert into CityCountySchoolList values (999, 'gone', 0, 3)");

  lCatalog press;
  ASSERT_TRUE(DownloadPressList(press, true));
  EXPECT_EQ(Count("select count(*) from BaseData where entry_group='出版社'"), 4);
  EXPECT_EQ(Count("select count(*) from BaseData where entry_id=98"), 1);  // a subject row stays

  lChapter chapters;
  ASSERT_TRUE(DownloadChapterList(4, chapters, true));
  EXPECT_EQ(chapters.size(), 2);
  EXPECT_EQ(Count("select count(*) from Chapters where BooksID=4"), 2);
  EXPECT_EQ(Count("select count(*) from Chapters where ID=2"), 1);

  lTeacherList pairs;
  ASSERT_TRUE(DownloadTeacherInfoList(101, pairs, true));
  EXPECT_EQ(Count("select count(*) from TeacherInfo where TeacherID=101"), 2);
  EXPECT_EQ(Count("select count(*) from TeacherInfo where TeacherID=102"), 1);

  // Every organisation row goes, whatever department was asked for.
  lCityAndCounty orgs;
  ASSERT_TRUE(DownloadCityCountySchoolList(11, orgs, true));
  EXPECT_EQ(Count("select count(*) from CityCountySchoolList"), 3);

  // Without the store flag: fetched, the table untouched.
  lBooks books;
  ASSERT_TRUE(DownloadBooksList(books, false));
  EXPECT_EQ(books.size(), 4);
  EXPECT_EQ(Count("select count(*) from Books"), 0);
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
}

TEST_F(DownloadsTest, LoadBaseDataReadsWhatTheSignInStored) {
  lCatalog press, subjects, grades;
  lBooks books;
  lChapter chapters;
  lCityAndCounty orgs;
  ASSERT_TRUE(DownloadPressList(press, true));
  ASSERT_TRUE(DownloadSubjectList(subjects, true));
  ASSERT_TRUE(DownloadGradeList(grades, true));
  ASSERT_TRUE(DownloadBooksList(books, true));
  ASSERT_TRUE(DownloadChapterList(0, chapters, true));
  ASSERT_TRUE(DownloadTeacherInfoList(101, CurRuvUser.TeacherList, true));
  ASSERT_TRUE(DownloadCityCountySchoolList(100, orgs, true));
  CurRuvUser.UserID = 101;
  PressList.clear();
  CurRuvUser.TeacherList.clear();
  LoadBaseData();
  EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
  EXPECT_EQ(PressList.size(), 4);
  EXPECT_EQ(SubjectNameByID(SubjectList, 2, false), QStringLiteral("数学"));
  EXPECT_EQ(GradeIDByName(GradeList, QStringLiteral("七年级")), 7);
  EXPECT_EQ(BooksList.size(), 4);
  ASSERT_EQ(ChapterList.size(), 18);
  EXPECT_EQ(ChapterList[0].BooksID, 1);
  EXPECT_EQ(ChapterList[0].PID, 0);
  EXPECT_EQ(PublishByChapterID(ChapterList, BooksList, 3101), QStringLiteral("人民教育出版社"));
  ASSERT_EQ(CurRuvUser.TeacherList.size(), 2);
  EXPECT_EQ(CurRuvUser.TeacherList[1].GradeID, 8);
  EXPECT_EQ(OrgList.size(), 6);
  EXPECT_EQ(VerifyKindList.size(), 20);

  // A missing table: the message, and the lists read before it keep their new contents.
  Exec("drop table CityCountySchoolList");
  BooksList.clear();
  OrgList = {{1, "one", 0, 5}};
  LoadBaseData();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("加载基础数据失败！\r\r错误信息：")))
      << boxes[0].toStdString();
  EXPECT_EQ(BooksList.size(), 4);
  EXPECT_EQ(OrgList.size(), 1);
}

TEST_F(DownloadsTest, AnApostropheInATextbookNameIsStoredIntact) {
  SignIn("admin01");
  QString error;
  rBooks book{0, "Teacher's Book 'Q'; --", QStringLiteral("出版社'"), "", "", ""};
  ASSERT_GT(RuvApi.CreateBooks(book, error), 0) << error.toStdString();
  lBooks books;
  ASSERT_TRUE(DownloadBooksList(books, true));
  EXPECT_EQ(Count("select count(*) from Books where BookName=:n and Publish=:p",
                  {{"n", book.BookName}, {"p", book.Publish}}),
            1);
  LoadBaseData();
  EXPECT_EQ(BooksList.last().BookName, book.BookName);
}

// Stands for the login window while a download stores its rows: a zero-interval timer fires each
// time the store lets the event queue run, and at the chosen run (0: never) it sets the cancel, as
// the window's cancel click does. It also notes how many chapters the store's own transaction
// holds at each run.
class CancelDuringStore {
 public:
  explicit CancelDuringStore(int cancelAtRun) {
    timer_.setInterval(0);
    QObject::connect(&timer_, &QTimer::timeout, [this, cancelAtRun] {
      if (!DataModuleMain->InTransaction()) return;
      TQuery q;
      DataModuleMain->QuerySQL(q, QStringLiteral("select count(*) from Chapters"));
      rowsAtRun.append(q.Fields(0).AsInteger());
      if (++runs == cancelAtRun) LoginCancelFlag = true;
    });
    timer_.start();
  }
  int runs = 0;  // runs of the queue while the rows were being written
  QList<int> rowsAtRun;

 private:
  QTimer timer_;
};

// The login window's cancel arrives while the rows are being written: the old rows stay.
TEST_F(DownloadsTest, ACancelHalfWayKeepsTheOldRows) {
  const auto oldRows = [this] {
    Exec("delete from Chapters");
    Exec("insert into Chapters values (1, 1, 'old one', 0, 1, 1)");
    Exec("insert into Chapters values (2, 1, 'old two', 0, 2, 1)");
  };
  // The first sign-in download is not cancelled and shows how often the queue runs; the second is
  // cancelled at its last run, just before the rows would be kept.
  oldRows();
  lChapter chapters;
  int runs = 0;
  {
    CancelDuringStore window(0);
    ASSERT_TRUE(DownloadChapterList(0, chapters, true));
    runs = window.runs;
  }
  ASSERT_GT(runs, 0);
  EXPECT_EQ(Count("select count(*) from Chapters"), 18);
  oldRows();
  {
    CancelDuringStore window(runs);
    chapters.clear();
    EXPECT_FALSE(DownloadChapterList(0, chapters, true));
    EXPECT_EQ(window.runs, runs);
  }
  EXPECT_EQ(chapters.size(), 18);
  EXPECT_EQ(Count("select count(*) from Chapters"), 2);
  EXPECT_EQ(Count("select count(*) from Chapters where Name='old two'"), 1);
  EXPECT_TRUE(boxes.isEmpty());
  EXPECT_FALSE(DataModuleMain->InTransaction());

  // The catalogue editor's download does not listen for the cancel.
  lCatalog catalog;
  EXPECT_TRUE(DownloadCatalogList(0, catalog, true));
  EXPECT_EQ(Count("select count(*) from Catalog"), 11);
}

// Lists of every size: the store lets the queue run (more than once for a long list), and a cancel
// at its first, a middle or its last run stops it there and keeps the old rows.
TEST_F(DownloadsTest, ACancelAtAnyRunOfTheQueueKeepsTheOldRows) {
  for (const int size : {1, 2, 63, 64, 65, 129, 1000, 20000}) {
    SCOPED_TRACE(size);
    lChapter list;
    for (int i = 0; i < size; ++i)
      list.append({100 + i, 1 + i / 50, QStringLiteral("第%1节").arg(i), i % 50 ? 100 + i - i % 50 : 0,
                   i % 50, i % 50 ? 2 : 1});
    const auto oldRows = [this] {
      Exec("delete from Chapters");
      Exec("insert into Chapters values (1, 1, 'old one', 0, 1, 1)");
      Exec("insert into Chapters values (2, 1, 'old two', 0, 2, 1)");
    };
    oldRows();
    int runs = 0, rowsAtLastRun = -1;
    {
      CancelDuringStore window(0);
      ASSERT_TRUE(StoreChapterList(0, list));
      runs = window.runs;
      if (!window.rowsAtRun.isEmpty()) rowsAtLastRun = window.rowsAtRun.last();
    }
    EXPECT_EQ(Count("select count(*) from Chapters"), size);
    EXPECT_EQ(Count("select count(*) from Chapters where ID=:id and Name=:n",
                    {{"id", 100 + size - 1}, {"n", QStringLiteral("第%1节").arg(size - 1)}}),
              1);
    ASSERT_GT(runs, 0);
    // The last run comes when every row is in, just before the commit: a cancel then still counts.
    EXPECT_EQ(rowsAtLastRun, size);
    if (size >= 1000) {
      EXPECT_GT(runs, 1);
    }
    for (const int cancelAt : {1, (runs + 1) / 2, runs}) {
      SCOPED_TRACE(cancelAt);
      oldRows();
      CancelDuringStore window(cancelAt);
      EXPECT_FALSE(StoreChapterList(0, list));
      EXPECT_EQ(window.runs, cancelAt);
      EXPECT_EQ(Count("select count(*) from Chapters"), 2);
      EXPECT_EQ(Count("select count(*) from Chapters where Name='old one'"), 1);
      EXPECT_FALSE(DataModuleMain->InTransaction());
      LoginCancelFlag = false;
    }
  }
  EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(DownloadsTest, FailuresKeepTheOldRowsAndSayWhy) {
  Exec("insert into Books values (1, 'old', '', '', '', '')");
  Exec("insert into Chapters values (1, 1, 'old', 0, 1, 1)");
  Exec("insert into TeacherInfo values (103, 1, 1)");
  Exec("insert into TeacherInfo values (101, 1, 1)");
  Exec("insert into Catalog values (5, 221, 'stale', '', 3, 1)");
  Exec("insert into Catalog values (6, 22, 'kept', '', 3, 1)");

  standin().SetFault("/RuvAPI/Books/GetBooksList", "envelope");
  lBooks books;
  EXPECT_FALSE(DownloadBooksList(books, true));
  standin().SetFault("/RuvAPI/Books/GetBooksList", "");
  // One bad row makes the engine refuse the statement: nothing of the download is kept.
  Exec(
      "create trigger refuse before insert on Chapters when NEW.ID = 3212 begin select raise(abort, 'bad "
      "row'); end");
  lChapter chapters;
  EXPECT_FALSE(DownloadChapterList(0, chapters, true));
  ASSERT_EQ(boxes.size(), 2);
  EXPECT_EQ(boxes[0], QStringLiteral("获取教材列表失败！\r\r错误信息：测试故障：服务器处理失败。"));
  EXPECT_TRUE(boxes[1].startsWith(QStringLiteral("保存章节信息失败！\r\r错误信息：")))
      << boxes[1].toStdString();
  EXPECT_EQ(Count("select count(*) from Books"), 1);
  EXPECT_EQ(Count("select count(*) from Chapters"), 1);
  EXPECT_FALSE(DataModuleMain->InTransaction());

  // An empty list empties the rows it replaces; the multi-row downloads report false, silently,
  // the catalogue editor's true.
  boxes.clear();
  lTeacherList none;
  EXPECT_FALSE(DownloadTeacherInfoList(103, none, true));
  EXPECT_EQ(Count("select count(*) from TeacherInfo"), 1);
  lCatalog leaf;
  EXPECT_TRUE(DownloadCatalogList(221, leaf, true));
  EXPECT_EQ(Count("select count(*) from Catalog"), 1);
  EXPECT_TRUE(boxes.isEmpty());
}

// Every download names what failed: its fetch text when the server refuses, its save text when
// the database does; both followed by the reason.
TEST_F(DownloadsTest, EachDownloadSaysWhatFailed) {
  struct Case {
    const char* path;
    const char* table;
    std::function<bool()> download;
    QString fetchFailed;
    QString saveFailed;
  };
  lCatalog catalogs;
  lBooks books;
  lChapter chapters;
  lTeacherList pairs;
  lCityAndCounty orgs;
  const Case cases[] = {
      {"TirvCatalog/GetPressList", "BaseData", [&] { return DownloadPressList(catalogs, true); },
       QStringLiteral("获取出版社列表失败！"), QStringLiteral("保存出版社信息失败！")},
      {"TirvCatalog/GetSubjectList", "BaseData", [&] { return DownloadSubjectList(catalogs, true); },
       QStringLiteral("获取学科列表失败！"), QStringLiteral("保存学科信息失败！")},
      {"TirvCatalog/GetGradeList", "BaseData", [&] { return DownloadGradeList(catalogs, true); },
       QStringLiteral("获取年级列表失败！"), QStringLiteral("保存年级信息失败！")},
      {"TirvCatalog/GetCatalogList", "Catalog", [&] { return DownloadCatalogList(0, catalogs, true); },
       QStringLiteral("获取编目列表失败！"), QStringLiteral("保存编目信息失败！")},
      {"Books/GetBooksList", "Books", [&] { return DownloadBooksList(books, true); },
       QStringLiteral("获取教材列表失败！"), QStringLiteral("保存教材信息失败！")},
      {"Books/GetChapterList", "Chapters", [&] { return DownloadChapterList(0, chapters, true); },
       QStringLiteral("获取章节列表失败！"), QStringLiteral("保存章节信息失败！")},
      {"Teacher/GetTeacherInfoList", "TeacherInfo", [&] { return DownloadTeacherInfoList(101, pairs, true); },
       QStringLiteral("获取教师信息列表失败！"), QStringLiteral("保存教师信息失败！")},
      {"RuvUser/GetCityCountySchoolList", "CityCountySchoolList",
       [&] { return DownloadCityCountySchoolList(11, orgs, true); },
       QStringLiteral("获取市/区县/校列表失败！"), QStringLiteral("保存市/区县/校信息失败！")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QString path = QStringLiteral("/RuvAPI/") + QLatin1String(c.path);
    boxes.clear();
    standin().SetFault(path, "envelope");
    EXPECT_FALSE(c.download());
    EXPECT_EQ(boxes, QStringList{c.fetchFailed + "\r\r错误信息：测试故障：服务器处理失败。"});
    standin().SetFault(path, "");

    boxes.clear();
    Exec(
        QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, '拒绝写入'); end")
            .arg(QLatin1String(c.table)));
    EXPECT_FALSE(c.download());
    Exec("drop trigger refuse");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(c.saveFailed + "\r\r错误信息：")) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("拒绝写入"))) << boxes[0].toStdString();
  }
}

TEST_F(DownloadsTest, LoadersReportTheirFailures) {
  struct Case {
    const char* path;
    std::function<bool()> load;
    QString box;
  };
  rUserDepts depts;
  const Case cases[] = {
      {"Books/GetLessonTypeList", [] { return LoadLessonTypeList(QString()); },
       QStringLiteral("获取课程类型列表失败！\r\r错误信息：测试故障：服务器处理失败。")},
      {"Template/GetSystemParamList", [] { return LoadSystemParamList(); },
       QStringLiteral("获取系统参数列表失败！\r\r错误信息：测试故障：服务器处理失败。")},
      {"RuvUser/GetUserDepts", [&] { return LoadUserDepts(101, depts); },
       QStringLiteral("获取用户所属组织失败！\r测试故障：服务器处理失败。")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const QString path = QStringLiteral("/RuvAPI/") + QLatin1String(c.path);
    boxes.clear();
    EXPECT_TRUE(c.load());
    EXPECT_TRUE(boxes.isEmpty());
    standin().SetFault(path, "envelope");
    EXPECT_FALSE(c.load());
    EXPECT_EQ(boxes.value(0), c.box);
  }
  EXPECT_EQ(LessonTypeList.size(), 4);
  EXPECT_EQ(SystemParamValue("Site_RefreshTime"), "30");
  EXPECT_TRUE(SystemParamEnabled("Talk_VisibleInPacks"));
  EXPECT_EQ(depts.SchoolName, QStringLiteral("青山区实验中学"));
}

}  // namespace
