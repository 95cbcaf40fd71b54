#pragma once
// A real database file and a signed-in client against the stand-in; the error boxes of the base
// data are collected instead of shown.
#include <QStringList>

#include "CacheTestDb.h"
#include "LessonBaseFixture.h"
#include "UBaseData.h"

namespace lessonbase_test {

class BaseDataTest : public SignedInTest {
 protected:
  void SetUp() override {
    // A database file of each test's own (tests drop tables and add triggers); it takes fresh keys,
    // and the stand-in's are set after it.
    db = std::make_unique<dbtest::TestDb>();
    ASSERT_TRUE(db->connected);
    SignedInTest::SetUp();
    DataModuleMain = db->module.get();
    boxes.clear();
    SetRuvErrorBox([this](const QString& text) { boxes << text; });
    LoginCancelFlag = false;
  }
  void TearDown() override {
    SetRuvErrorBox({});
    LoginCancelFlag = false;
    SignedInTest::TearDown();
    db.reset();
  }
  int Count(const QString& sql, const TSqlParams& params = {}) { return db->Count(sql, params); }
  void Exec(const QString& sql, const TSqlParams& params = {}) { db->module->ExecuteSQL(sql, params); }

  std::unique_ptr<dbtest::TestDb> db;
  QStringList boxes;
};

}  // namespace lessonbase_test
