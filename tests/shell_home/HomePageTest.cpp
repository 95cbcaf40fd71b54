// The home page: its columns and card counts by size, the space text, the counters and the error
// box of a failed load.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "HomeFixture.h"
#include "UnitPreForms.h"
#include "uFormHome.h"
#include "uShowText.h"

namespace {

using namespace hometest;
using namespace uFormHome;

class HomePageTest : public SignedInTest {
 protected:
  void TearDown() override {
    delete frmFormHome.data();
    SignedInTest::TearDown();
  }
  TfrmFormHome* Page(int width, int height) {
    frmFormHome = new TfrmFormHome;
    frmFormHome->resize(width, height);
    frmFormHome->show();
    frmFormHome->FormResize();
    return frmFormHome;
  }
};

TEST_F(HomePageTest, SizeDecidesColumnsAndCardCounts) {
  // A card area of 305 px below a 191 px band, its 8 px gap and a 26 px title.
  const int height = 305 + kTopBandHeight + kTopGap + kTitleHeight;
  struct Case {
    int width;
    int columns;
    int shareCount;
  } const cases[] = {{1000, 3, 9}, {1001, 4, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    TfrmFormHome* page = Page(c.width, height);
    ASSERT_EQ(page->pnl_PreparingCards->height(), 305);
    page->RefreshHomePage();
    EXPECT_EQ(page->toptype, c.columns);
    const auto sent = Sent(QStringLiteral("/RuvAPI/Task/GetFirstAllList"));
    EXPECT_EQ(qjson::Int(sent, "TopCount"), 6);
    EXPECT_EQ(qjson::Int(sent, "ShareCount"), c.shareCount);
    EXPECT_EQ(qjson::Int(sent, "TeacherID"), 101);
    // The demo data fills every list; the cards stack in reply order with the full name as hint.
    ASSERT_FALSE(page->frmHomePreparingTask.isEmpty());
    ASSERT_FALSE(page->frmHomeFinishedPacks.isEmpty());
    ASSERT_FALSE(page->frmHomeSharedPacks.isEmpty());
    for (int i = 0; i < page->frmHomeFinishedPacks.size(); ++i) {
      const TfrmHomeCard* card = page->frmHomeFinishedPacks[i];
      EXPECT_EQ(card->y(), i * kCardHeight);
      EXPECT_EQ(PlainToolTip(card->lbl_FileName), page->fFirstHomeParamList.HomePackList[i].PreparingName);
    }
    EXPECT_TRUE(boxes_->calls.isEmpty()) << S(boxes_->Texts().join("|"));
    delete page;
  }
}

TEST_F(HomePageTest, SharedCardsFillTheColumnsInOrder) {
  struct Case {
    int sharetop, toptype;
    std::vector<int> columns;  // of cards 1..n
  } const cases[] = {
      {9, 3, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
      {12, 4, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3}},
  };
  for (const Case& c : cases)
    for (size_t k = 1; k <= c.columns.size(); ++k) {
      SCOPED_TRACE(testing::Message() << c.toptype << " columns, card " << k);
      EXPECT_EQ(SharedColumnOf(int(k), c.sharetop, c.toptype), c.columns[k - 1]);
    }
}

TEST_F(HomePageTest, SpaceTextAndCounters) {
  struct Case {
    qint64 capacity, used;
    const char* text;
  } const cases[] = {
      {1048576, 512, "（已使用:0.5M,总大小:1024.0M)"},
      {0, 0, "（已使用:0.0M,总大小:0.0M)"},
      {2048, 1587, "（已使用:1.5M,总大小:2.0M)"},
  };
  for (const Case& c : cases) EXPECT_EQ(S(SpaceUsageText(c.capacity, c.used)), c.text);

  TfrmFormHome* page = Page(1200, 700);
  page->RefreshHomePage();
  qint64 capacity = 0, used = 0;
  ASSERT_TRUE(ResApi.QueryUserSpaceUsageInfo(capacity, used, QString()));
  EXPECT_EQ(page->lbl_SpaceSize->text(), SpaceUsageText(capacity, used));
  EXPECT_EQ(page->lbl_SpaceSize->x(), page->pb_Space->x());

  // Counters follow their flags; a flag missing from the list leaves its label alone.
  page->fFirstNumList = {{7, 1}, {3, 2}, {5, 3}};
  page->slbl_MessageNum->setText(QStringLiteral("42"));
  page->RefreshFirstNum();
  EXPECT_EQ(page->lbl_PreparingTaskNum->text(), "7");
  EXPECT_EQ(page->lbl_FinishedPacks->text(), "3");
  EXPECT_EQ(page->lbl_FavoritePacks->text(), "5");
  EXPECT_EQ(page->slbl_MessageNum->text(), "42");
}

TEST_F(HomePageTest, FailedLoadShowsTheServersText) {
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/GetFirstAllList"), QStringLiteral("envelope")));
  TfrmFormHome* page = Page(1200, 700);
  page->RefreshHomePage();
  ASSERT_FALSE(boxes_->calls.isEmpty());
  EXPECT_EQ(boxes_->calls[0].Kind, TMsgBoxKind::Error);
  EXPECT_EQ(S(boxes_->calls[0].Text),
            S(kLoadHomeFailed + QStringLiteral("\r\n错误信息：测试故障：服务器处理失败。")));
  EXPECT_TRUE(page->frmHomeFinishedPacks.isEmpty());
}

TEST_F(HomePageTest, RemovingAFavouriteRefreshesItsListAndTheCounters) {
  TfrmFormHome* page = Page(1200, 700);
  page->RefreshHomePage();
  ASSERT_FALSE(page->frmHomeFavoritePacks.isEmpty());
  const QString favourites = QStringLiteral("/RuvAPI/Task/GetFirstFavoriteList");
  const QString counts = QStringLiteral("/RuvAPI/Task/GetFirstCountsList");
  // Closing the detail window unchanged refreshes nothing; a removed favourite (its button
  // disabled) reloads the favourites and the counters.
  for (const bool removed : {false, true}) {
    SCOPED_TRACE(removed);
    TfrmHomeCard* card = page->frmHomeFavoritePacks.first();
    const qint64 id = card->ID;
    QString state;
    QTimer::singleShot(0, [&] {
      ASSERT_TRUE(frmPreTaskInfo);
      state = frmPreTaskInfo->HomeState;
      EXPECT_EQ(frmPreTaskInfo->CurrentTaskID, id);
      EXPECT_EQ(frmPreTaskInfo->OptState, sBrowse);
      EXPECT_EQ(frmPreTaskInfo->btnAddFavorite->text(), kRemoveFavorite);
      if (removed) frmPreTaskInfo->btnAddFavorite->setEnabled(false);
      frmPreTaskInfo->reject();
    });
    emit card->NameClicked();
    EXPECT_EQ(state, kFavoriteState);
    EXPECT_FALSE(frmPreTaskInfo);
    EXPECT_EQ(Seen(favourites), removed);
    EXPECT_EQ(Seen(counts), removed);
  }
  EXPECT_TRUE(page->RefreshFavoritedPacksState);
}

// Every demo teacher opens the detail window of each of its favourites from the home page with
// nothing refused: what the window reads of a package it may open (its content, its discussion,
// its people) is the reader's to read. A teacher without favourites first collects a package
// the home page shares with it, as "收藏" would.
TEST_F(HomePageTest, EveryDemoTeacherOpensItsFavouritesWithNothingRefused) {
  const char* const accounts[] = {"teacher01", "teacher02", "teacher03", "teacher04", "teacher05",
                                  "teacher06", "teacher07", "teacher08", "teacher09"};
  for (const char* account : accounts) {
    SCOPED_TRACE(account);
    SignIn(QString::fromLatin1(account));
    // As the sign-in has them: the demo's parameters show the discussion in a package's window.
    ASSERT_TRUE(LoadSystemParamList());
    boxes_->calls.clear();
    TfrmFormHome* page = Page(1200, 700);
    page->RefreshHomePage();
    if (page->frmHomeFavoritePacks.isEmpty()) {
      QList<TfrmHomeCard*> offered = page->frmHomeSharedPacks;
      offered << page->frmHomeFinishedPacks;
      ASSERT_FALSE(offered.isEmpty()) << "the home page offers this teacher no package";
      QString error;
      rFavorites folder;
      folder.FavoriteName = QStringLiteral("收藏");
      folder.TeacherID = CurUserInfo.ID;
      rFavoritesPacks pack;
      pack.FavoriteID = RuvApi.CreateFavorites(folder, error);
      ASSERT_GT(pack.FavoriteID, 0) << S(error);
      pack.ID = offered.first()->ID;
      pack.TeacherID = CurUserInfo.ID;
      pack.SharedScope = offered.first()->SharedScope;
      ASSERT_TRUE(RuvApi.AddPackToFavorite(pack, error)) << S(error);
      page->RefreshHomePage();
    }
    ASSERT_FALSE(page->frmHomeFavoritePacks.isEmpty());
    for (int i = 0; i < page->frmHomeFavoritePacks.size(); ++i) {
      TfrmHomeCard* card = page->frmHomeFavoritePacks[i];
      SCOPED_TRACE(card->ID);
      const qint64 id = card->ID;
      const QString talks = QStringLiteral("/RuvAPI/Talk/GetTalkList");
      const qint64 asked = qjson::Int(standin().LastRequest(talks), "Count");
      bool opened = false;
      auto* watch = new QTimer(qApp);
      QObject::connect(watch, &QTimer::timeout, watch, [&, watch] {
        if (!frmPreTaskInfo || !frmPreTaskInfo->isVisible()) return;
        watch->stop();
        watch->deleteLater();
        opened = frmPreTaskInfo->CurrentTaskID == id;
        frmPreTaskInfo->reject();
      });
      watch->start(10);
      emit card->NameClicked();
      EXPECT_TRUE(opened);
      // The window read the package's discussion.
      EXPECT_GT(qjson::Int(standin().LastRequest(talks), "Count"), asked);
      EXPECT_EQ(qjson::Int(Sent(talks), "TaskID"), id);
      EXPECT_TRUE(boxes_->calls.isEmpty()) << S(boxes_->Texts().join("|"));
      boxes_->calls.clear();
    }
    delete frmFormHome.data();
  }
}

TEST_F(HomePageTest, LongNamesEndInDots) {
  QFont font(QStringLiteral("微软雅黑"));
  font.setPointSize(10);
  const QString name = QStringLiteral("七年级数学·有理数的加法与减法综合练习");
  const int whole = QFontMetrics(font).horizontalAdvance(name);
  EXPECT_EQ(FitName(name, font, whole), name);
  const QString cut = FitName(name, font, whole / 2);
  ASSERT_TRUE(cut.endsWith(QStringLiteral("...")));
  EXPECT_TRUE(name.startsWith(cut.chopped(3)));
  EXPECT_GE(QFontMetrics(font).horizontalAdvance(cut), whole / 2 - 10);
}

}  // namespace
