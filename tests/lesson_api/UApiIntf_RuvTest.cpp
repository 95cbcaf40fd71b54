// The lesson-preparation frame: the envelope with and without "Result", and the reply filter.
#include <gtest/gtest.h>

#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"

namespace {

// Pins down two steps that a reply goes through: UnescapeReply works on the raw text before
// parsing, and CreateResult judges the parsed object. Both are called directly on literal replies,
// with no server or sign-in.
TEST(CreateResult, JudgesTheEnvelope) {
  struct Case {
    const char* reply;
    bool ok;
    QString error;
  };
  // A Message wins over an ErrorCode, and either one means failure even when Result is true.
  // Result decides only when both are empty, and then a missing or textual Result still counts as
  // success.
  const Case cases[] = {
      {R"({"Result":true,"ErrorCode":"","Message":"","updateResult":true})", true, "before"},
      {R"({"Result":false,"ErrorCode":"","Message":""})", false, "before"},
      {R"({"Result":true,"ErrorCode":"","Message":"任务已停止"})", false, QStringLiteral("任务已停止")},
      {R"({"ErrorCode":"","Message":"任务已停止"})", false, QStringLiteral("任务已停止")},
      {R"({"ErrorCode":"E7","Message":""})", false, UApiIntf::ErrorCodeMessage("E7")},
      {R"({"Result":false,"ErrorCode":"1001","Message":""})", false, UApiIntf::ErrorCodeMessage("1001")},
      {R"({"ErrorCode":"E7","Message":"任务已停止"})", false, QStringLiteral("任务已停止")},
      {R"({"ErrorCode":"","Message":""})", true, "before"},
      {R"({"Result":"true","ErrorCode":"","Message":""})", true, "before"},
      {R"({"Result":true})", false, UApiIntf_Ruv::kBadReplyMessage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    qjson::Json j;
    ASSERT_TRUE(qjson::ParseObject(QByteArray(c.reply), j));
    // Rows that expect "before" show that the caller's text is left alone, even on the failure
    // with no message.
    QString error = "before";
    EXPECT_EQ(UApiIntf_Ruv::TApi::CreateResult(j, error), c.ok);
    EXPECT_EQ(error, c.error);
  }
}

TEST(UnescapeReply, DeletesTheUnsetDateAndLeavesEscapesToTheParser) {
  struct Case {
    QString in, out;
  };
  // The date is matched exactly: two in a row both go and leave "x", while one a second later
  // stays.
  const Case cases[] = {
      {R"({"CommitTime":"2012-01-01 00:00:00"})", R"({"CommitTime":""})"},
      {R"({"a":"2012-01-01 00:00:002012-01-01 00:00:00x"})", R"({"a":"x"})"},
      {R"({"a":"2012-01-01 00:00:01"})", R"({"a":"2012-01-01 00:00:01"})"},
      {R"({"a":"\u0022q\u0022 \u003Cb\u003E"})", R"({"a":"\u0022q\u0022 \u003Cb\u003E"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in.toStdString());
    EXPECT_EQ(UApiHttp_Ruv::THttpObj::UnescapeReply(c.in), c.out);
  }
  // What the parser makes of the escapes: the characters themselves.
  qjson::Json j;
  ASSERT_TRUE(qjson::ParseObject(UApiHttp_Ruv::THttpObj::UnescapeReply(cases[3].in), j));
  EXPECT_EQ(qjson::Text(j, "a"), QStringLiteral("\"q\" <b>"));
}

}  // namespace
