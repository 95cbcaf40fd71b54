// System parameters and update times.
#include "LessonBaseFixture.h"

namespace {

using lessonbase_test::SignedInTest;

class SysParamsTest : public SignedInTest {};

// A missing parameter gives the word "absent", so it cannot be mistaken for one whose value is
// empty.
QString ValueOf(const lSystemParam& list, const QString& name) {
  for (const rSystemParam& p : list)
    if (p.Param == name) return p.Value;
  return "absent";
}

TEST_F(SysParamsTest, ParametersReadAsTextAndChangeAsAWholeList) {
  QString error;
  lSystemParam list;
  ASSERT_TRUE(RuvApi.GetSystemParamList(list, error));
  ASSERT_EQ(list.size(), 15);
  EXPECT_EQ(ValueOf(list, "Site_RefreshTime"), "30");  // a JSON number on the wire
  EXPECT_EQ(ValueOf(list, "Download_Grade"), "0");
  EXPECT_EQ(list[0].Readme, QStringLiteral("备课包中显示讨论区"));

  // The list goes back unchanged, so the refusal can come only from the account, not from the
  // values.
  EXPECT_FALSE(RuvApi.UpdateSystemParam(list, error));
  SignIn("admin01");
  // The check below looks this row up as "Talk_VisibleInPacks", so the test relies on that
  // parameter being first in the list.
  list[0].Value = "0";
  ASSERT_TRUE(RuvApi.UpdateSystemParam(list, error)) << error.toStdString();
  // An empty list is accepted and alters nothing: the changed value and all 15 parameters are
  // still there afterwards.
  lSystemParam none;
  ASSERT_TRUE(RuvApi.UpdateSystemParam(none, error));
  // Reading into a new list makes sure the value comes from the server and not from the local
  // edit.
  lSystemParam again;
  ASSERT_TRUE(RuvApi.GetSystemParamList(again, error));
  EXPECT_EQ(ValueOf(again, "Talk_VisibleInPacks"), "0");
  EXPECT_EQ(again.size(), 15);
}

TEST_F(SysParamsTest, UpdateTimesAndFailures) {
  QString error;
  lUpdateHistory list;
  ASSERT_TRUE(RuvApi.GetUpdatetime(list, error));
  ASSERT_GE(list.size(), 2);  // and the tables that changes of earlier tests moved
  // The number of rows is taken from the good read, because it can vary; both failures below must
  // leave the list at that length.
  const qsizetype held = list.size();
  EXPECT_EQ(list[0].TableName, "ta_ruv_books");
  EXPECT_EQ(list[1].LastTime, "2026-09-01 08:00:00");

  struct Case {
    const char* fault;
    QString error;
  };
  // The two faults differ in where the text comes from: "badtag" ends in the message for a reply
  // without content, "envelope" in the failure text the server sent.
  for (const Case& c : {Case{"badtag", QStringLiteral("服务器无返回信息。")},
                        Case{"envelope", QStringLiteral("测试故障：服务器处理失败。")}}) {
    SCOPED_TRACE(c.fault);
    standin().SetFault("/RuvAPI/Template/GetUpdatetime", c.fault);
    // Cleared on each round, so the text of the previous case cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(RuvApi.GetUpdatetime(list, error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(list.size(), held);
  }
}

}  // namespace
