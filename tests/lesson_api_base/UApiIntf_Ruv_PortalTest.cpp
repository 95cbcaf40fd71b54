// The portal's figures of a region.
#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class PortalTest : public SignedInTest {};

TEST_F(PortalTest, RegionTotals) {
  QString error;
  rSiteBaseInfo info;
  ASSERT_TRUE(RuvApi.GetSiteBaseInfo({4, 11, 0, 0}, info, error));
  EXPECT_EQ(info.UserCount, 120);
  EXPECT_EQ(info.SchoolCount, 6);
  // The level and department of the request, 4 and 11, are found again in the filter fields of the
  // result.
  EXPECT_EQ(info.ShareLevel_flt, 4);
  EXPECT_EQ(info.DeptID_flt, 11);
  EXPECT_EQ(info.UpdateTime, "2026-09-10 06:00:00");
  // No figures for the region: a null record, the old figures stay.
  ASSERT_TRUE(RuvApi.GetSiteBaseInfo({3, 112, 0, 0}, info, error));
  // Success alone does not mean new figures: a caller that reuses a record for another region may
  // still be holding those of the last one.
  EXPECT_EQ(info.UserCount, 120);
}

// Each list fills only the fields its rows carry; the rest keep what the caller's rows held.
TEST_F(PortalTest, PackageListsFillTheirOwnFields) {
  QString error;
  // The list starts with one row and receives three. Row 0 keeps its grade of 42, since the reply
  // carries none, but its time is overwritten; row 1 is new and starts at 0.
  lPackListResult rows(1);
  rows[0].GradeID = 42;
  rows[0].SharedTime = "kept";
  ASSERT_TRUE(RuvApi.GetNewSharedPacksList({5, 1, 3, 0}, rows, error));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[0].GradeID, 42);
  EXPECT_EQ(rows[0].SharedTime, "2026-09-09 10:00:00");
  EXPECT_EQ(rows[1].GradeID, 0);
  EXPECT_EQ(rows[0].IndexValue, 0);

  // The same rows go into the next call and shrink from three to two. What the second list lacks
  // stays from the first, so callers who want no leftovers must pass an empty list.
  ASSERT_TRUE(RuvApi.GetHotPacksList({5, 1, 2, 4}, rows, error));
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].SharedTime, "2026-09-09 10:00:00");  // not in this list
  // The fourth value of the request, 4, comes back as the index filter.
  EXPECT_EQ(rows[0].Index_flt, 4);
  EXPECT_DOUBLE_EQ(rows[0].IndexValue, 4.7);
  EXPECT_EQ(rows[0].PackName, QStringLiteral("七年级数学·有理数的加法"));

  ASSERT_TRUE(RuvApi.GetChoicePacksList({3, 111, 10, 0}, rows, error));
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2].SubjectID, 3);
  EXPECT_DOUBLE_EQ(rows[2].IndexValue, 4.25);
  // A region without packages gives an empty list and clears the old rows, unlike the null record
  // of the region totals.
  ASSERT_TRUE(RuvApi.GetChoicePacksList({3, 999, 10, 0}, rows, error));
  EXPECT_TRUE(rows.isEmpty());
}

TEST_F(PortalTest, RankingsAndSubRegions) {
  QString error;
  lRankListResult ranks;
  ASSERT_TRUE(RuvApi.GetSchoolRankingList({5, 1, 2, 0}, ranks, error));
  ASSERT_EQ(ranks.size(), 2);
  EXPECT_EQ(ranks[0].ID, "111");  // a number on the wire
  EXPECT_EQ(ranks[0].Rank, 1);
  EXPECT_EQ(ranks[1].SharedPacksCount, 32);
  ASSERT_TRUE(RuvApi.GetTeacherRankingList({4, 12, 0, 0}, ranks, error));
  ASSERT_EQ(ranks.size(), 4);
  // Quotes and angle brackets in a name have to come through the reading of the reply unchanged.
  EXPECT_EQ(ranks[3].Name, QStringLiteral("李\"小\"明<初二>"));

  lRegionalPacksInfo subs;
  ASSERT_TRUE(RuvApi.GetRegionalPacksInfo({5, 1, 0, 0}, subs, error));
  ASSERT_EQ(subs.size(), 2);
  EXPECT_EQ(subs[1].DeptName, QStringLiteral("临江区教育局"));
  EXPECT_EQ(subs[1].DeptID_flt, 1);
  EXPECT_EQ(subs[0].AllPacksCount, 90);

  // The fault is set after a good read, so the two rows already held show that a failed call
  // leaves the caller's list alone.
  standin().SetFault("/RuvAPI/Site/GetRegionalPacksInfo", "envelope");
  EXPECT_FALSE(RuvApi.GetRegionalPacksInfo({5, 1, 0, 0}, subs, error));
  EXPECT_EQ(subs.size(), 2);
}

}  // namespace
