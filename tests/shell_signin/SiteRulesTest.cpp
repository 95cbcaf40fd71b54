// The portal's rules and the new-name checks, as tables.
#include <gtest/gtest.h>

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QPushButton>

#include "uChangeUserName.h"
#include "uSite.h"

namespace {

TEST(SiteRules, OwnRegionTakesTheNarrowestKnownRegion) {
  struct Case {
    rUserDepts depts;
    qint64 id;
    int level;
    const char* name;
  };
  const Case cases[] = {
      {{0, 111, QStringLiteral("实验中学"), 11, QStringLiteral("青山区"), 1, QStringLiteral("滨江市")},
       111,
       3,
       "实验中学"},
      {{0, 0, QString(), 11, QStringLiteral("青山区"), 1, QStringLiteral("滨江市")}, 11, 4, "青山区"},
      {{0, 0, QString(), 0, QString(), 1, QStringLiteral("滨江市")}, 1, 5, "滨江市"},
      {{0, 0, QString(), 0, QString(), 0, QString()}, 0, 0, ""},
  };
  for (const Case& c : cases) {
    const uSite::TRegion r = uSite::OwnRegion(c.depts);
    EXPECT_EQ(r.ID, c.id);
    EXPECT_EQ(r.Level, c.level);
    EXPECT_EQ(r.Name, QString::fromUtf8(c.name));
  }
}

TEST(SiteRules, MainWindowButtonPictureFollowsTheFirstRole) {
  const std::pair<const char*, int> cases[] = {{"1000", 0}, {"1111", 0}, {"0010", 1},  {"0001", 1},
                                               {"0110", 1}, {"0100", 2}, {"0000", -1}, {"", -1}};
  for (const auto& [power, picture] : cases)
    EXPECT_EQ(uSite::RuvButtonPicture(QString::fromLatin1(power)), picture) << power;
}

TEST(SiteRules, ChartAxisEndByLevel) {
  const struct {
    int level;
    double window, full;
  } cases[] = {{5, 7.1, 11.1}, {6, 7.1, 11.1}, {4, 6.1, 10.1}, {3, 10.1, 14.1}, {2, 0, 0}};
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(uSite::ChartAxisMaximum(c.level, false), c.window) << c.level;
    EXPECT_DOUBLE_EQ(uSite::ChartAxisMaximum(c.level, true), c.full) << c.level;
  }
}

TEST(SiteRules, WideningShowsFewerBarsUntilOne) {
  // {bars, divisor before, bars in view before, bars in view after, divisor after}
  const int cases[][5] = {{9, 0, 0, 4, 2}, {9, 2, 4, 3, 3}, {9, 3, 3, 2, 4}, {9, 4, 2, 1, 5},
                          {8, 0, 4, 2, 3}, {4, 2, 2, 1, 3}, {3, 0, 0, 1, 2}, {1, 0, 0, 1, 2},
                          {1, 2, 1, 1, 3}, {0, 0, 0, 1, 2}, {9, -1, 0, 4, 2}};
  for (const auto& c : cases) {
    int divisor = c[1];
    EXPECT_EQ(uSite::WidenedBarCount(c[0], divisor, c[2]), c[3]) << c[0] << "/" << c[1] << " from " << c[2];
    EXPECT_EQ(divisor, c[4]) << c[0] << "/" << c[1] << " from " << c[2];
  }
}

// The hidden buttons of the full-screen chart: widening narrows the axis to the first bars until
// one is left, restoring shows them all and starts the counters again.
TEST(SiteRules, HiddenChartButtonsWidenAndRestore) {
  RegionalPacksInfo.clear();
  for (int i = 1; i <= 9; ++i) {
    rRegionalPacksInfo r;
    r.DeptName = QStringLiteral("第%1学校").arg(i);
    r.AllPacksCount = 10 + i;
    r.SharedPacksCount = i;
    RegionalPacksInfo.append(r);
  }
  TfrmRegionalPacksReport report(QStringLiteral("各学校数据统计"), QStringLiteral("区共享总量"), 4);
  auto* x = qobject_cast<QBarCategoryAxis*>(report.chart_Regional->chart()->axes(Qt::Horizontal).value(0));
  ASSERT_NE(x, nullptr);
  // The axis keeps its fixed width with blank places after the nine bars.
  const QStringList places = x->categories();
  ASSERT_EQ(places.size(), 10);
  const QStringList bars = places.mid(0, 9);
  EXPECT_TRUE(report.btn_Max->isHidden());
  EXPECT_TRUE(report.btn_Restore->isHidden());
  EXPECT_EQ(report.btn_Max->text(), QStringLiteral("加宽图表"));
  EXPECT_EQ(report.btn_Restore->text(), QStringLiteral("还原默认图表"));
  EXPECT_TRUE(report.btn_Max->isEnabled());
  EXPECT_FALSE(report.btn_Restore->isEnabled());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int inView : {4, 3, 2, 1}) {
      report.btn_Max->click();
      EXPECT_EQ(report.ChartWidening.VisibleBars(), inView);
      EXPECT_EQ(x->min(), bars.first());
      EXPECT_EQ(x->max(), bars.at(inView - 1));
      EXPECT_EQ(report.btn_Max->isEnabled(), inView != 1);
      EXPECT_TRUE(report.btn_Restore->isEnabled());
    }
    report.btn_Max->click();  // disabled at one bar: nothing changes
    EXPECT_EQ(report.ChartWidening.VisibleBars(), 1);
    report.btn_Restore->click();
    EXPECT_EQ(x->min(), places.first());
    EXPECT_EQ(x->max(), places.last());
    EXPECT_TRUE(report.btn_Max->isEnabled());
    EXPECT_FALSE(report.btn_Restore->isEnabled());
  }
  RegionalPacksInfo.clear();
}

TEST(SiteRules, ValueAxisHasWholeEvenTicksUpToTheLargestBar) {
  // {largest value, axis end, ticks}
  const int cases[][3] = {{0, 1, 2},   {1, 2, 3},     {3, 4, 5},       {7, 8, 9},
                          {8, 9, 10},  {9, 10, 6},    {17, 18, 10},    {40, 45, 10},
                          {55, 60, 7}, {123, 140, 8}, {1000, 1200, 7}, {99999, 100000, 6}};
  for (const auto& c : cases) {
    const uSite::TValueAxis a = uSite::ChartValueAxis(c[0]);
    EXPECT_EQ(a.Maximum, c[1]) << c[0];
    EXPECT_EQ(a.Ticks, c[2]) << c[0];
    const int step = a.Maximum / (a.Ticks - 1);
    EXPECT_EQ(step * (a.Ticks - 1), a.Maximum) << c[0];
    EXPECT_GT(a.Maximum, c[0]) << c[0];
  }
}

TEST(SiteRules, UpperHalfFollowsTheClientHeight) {
  // {client height, banner height, splitter height, upper half}: two screens, two splitters.
  const int cases[][4] = {{1000, 100, 4, 448}, {1000, 100, 5, 448}, {768, 100, 4, 332}, {767, 100, 5, 331}};
  for (const auto& c : cases) EXPECT_EQ(uSite::PortalUpperHeight(c[0], c[1], c[2]), c[3]) << c[0];
}

TEST(SiteRules, GridRowsFitTheGridHeight) {
  // {packages or entries, grid height, package rows, teacher ranking rows}
  const int cases[][4] = {{3, 280, 4, 4}, {20, 280, 11, 10}, {9, 280, 10, 10},
                          {8, 280, 9, 9}, {0, 280, 1, 1},    {5, 27, 1, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(uSite::PackGridRows(c[0], c[1]), c[2]) << c[0] << " in " << c[1];
    EXPECT_EQ(uSite::TeacherRankingRows(c[0], c[1]), c[3]) << c[0] << " in " << c[1];
  }
}

TEST(SiteRules, RankingPlaces) {
  const struct {
    int rank;
    bool school;
    const char* text;
  } cases[] = {{99999, true, "-"}, {99999, false, "99999"}, {4, true, "4"}, {3, true, ""}, {1, false, ""}};
  for (const auto& c : cases)
    EXPECT_EQ(uSite::RankPlaceText(c.rank, c.school), QString::fromLatin1(c.text)) << c.rank;
}

TEST(ChangeUserNameRules, ChecksInTheirOrder) {
  using namespace uChangeUserName;
  const QString old = QStringLiteral("110101199003074258");
  const std::pair<const char*, QString> cases[] = {
      {"", kNeedName},
      {"ab_12", kTooShort},
      {"110101199003074258", kSameName},
      {"123456", kNumeric},
      {"12.5e3", kNumeric},
      // Eighteen digits that form a valid identity number are refused as a number first.
      {"440524188001010014", kNumeric},
      {"11010519491231002x", kIdCard},
      {"teacher_07", QString()},
      {"-12345-", QString()},
  };
  for (const auto& [name, expected] : cases)
    EXPECT_EQ(TfrmChangeUserName::LocalCheck(QString::fromLatin1(name), old), expected) << name;
}

}  // namespace
