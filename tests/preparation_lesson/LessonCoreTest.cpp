// The editor's decisions without windows: work-file names, the save route, the outline from the
// two templates, and what the transfer window does with each progress report.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "UnitFileUploading_core.h"
#include "UnitPreTaskInfoLesson_core.h"

using namespace lessonplan;

// Feeds plain values to the naming, save-route, outline and transfer-step functions and compares
// the answers with fixed tables, so no window, server or event loop is needed. Only the work-file
// test touches the disk, inside a temporary folder that is removed with its object. The tests
// share no state and can run in any order. Enum results are cast to int so that a failed
// comparison prints readable numbers.
TEST(LessonWorkFile, NamesAreOnePlainComponentThatFitsTheFileSystem) {
  // 9:05:07.042 must appear as 090507042: two digits each for hour, minute and second, three for
  // the milliseconds.
  const QTime t(9, 5, 7, 42);
  const QString longName = QString(127, QChar(0x6559));  // 127 × "教", 381 bytes in UTF-8
  struct Case {
    QString task;
    bool download;
    QString expected;  // empty: only the general rules are checked
  } cases[] = {
      {QStringLiteral("有理数"), true, QStringLiteral("有理数_教案_1001_090507042_Download.rvf")},
      {QStringLiteral("有理数"), false, QStringLiteral("有理数_教案_1001_090507042.rvf")},
      {QStringLiteral("../x"), false, QStringLiteral(".._x_教案_1001_090507042.rvf")},
      {QStringLiteral("a/b"), false, QStringLiteral("a_b_教案_1001_090507042.rvf")},
      {QStringLiteral("a\\b:c*d?e\"f<g>h|i\tj"), false,
       QStringLiteral("a_b_c_d_e_f_g_h_i_j_教案_1001_090507042.rvf")},
      {QStringLiteral(".."), true, QStringLiteral("__教案_1001_090507042_Download.rvf")},
      {longName, true, {}},
      {longName, false, {}},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    const QString name = WorkFileName(c.task, 1001, t, c.download);
    if (!c.expected.isEmpty()) {
      EXPECT_EQ(name.toStdString(), c.expected.toStdString());
    }
    // The limit counts UTF-8 bytes, not characters: the 127-character name already needs 381.
    EXPECT_LE(name.toUtf8().size(), kMaxNameBytes) << name.toStdString();
    // Shortening may only eat into the task name; the task number, time and extension survive
    // whole even for the long name.
    EXPECT_TRUE(name.endsWith(QStringLiteral("_教案_1001_090507042") +
                              (c.download ? QStringLiteral("_Download.rvf") : QStringLiteral(".rvf"))));
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    // The file can really be made, and lies inside the folder.
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.close();
    EXPECT_EQ(QFileInfo(f.fileName()).absolutePath(), QDir(dir.path()).absolutePath());
  }
  // The long name keeps as many whole characters as fit.
  const QString cut = WorkFileName(longName, 1001, t, false);
  // Each character here takes three bytes, so cutting at a whole character wastes at most two;
  // three unused bytes would mean another one had fitted.
  EXPECT_GT(cut.toUtf8().size(), kMaxNameBytes - 3);
}

TEST(LessonSave, RouteByStateAndNode) {
  struct Case {
    bool modified, loadFailed;
    TPlanNode node;
    TSaveRoute route;
    // Stays last with a default, so rows that leave it out are writable plans.
    bool writable = true;
  } cases[] = {
      {false, false, {1005, 5001, 0}, TSaveRoute::Unmodified},
      {true, false, {1005, 5001, 0}, TSaveRoute::Update},
      {true, false, {1005, 0, 0}, TSaveRoute::Upload},
      {true, false, {1005, -1, 0}, TSaveRoute::Upload},
      {true, false, {1005, 2, 2}, TSaveRoute::Upload},  // outlined from the template, never saved
      {true, true, {1005, 5001, 0}, TSaveRoute::Refused},
      {false, true, {1005, 5001, 0}, TSaveRoute::Refused},
      // A plan that is only read never goes to the server, whatever happened to its document.
      {true, false, {1005, 5001, 0}, TSaveRoute::ReadOnly, false},
      {true, false, {1005, 0, 0}, TSaveRoute::ReadOnly, false},
      {false, false, {1005, 5001, 0}, TSaveRoute::ReadOnly, false},
      {true, true, {1005, 5001, 0}, TSaveRoute::ReadOnly, false},
  };
  // The rows also fix the precedence: read-only wins over a failed load, and a failed load wins
  // over unmodified. A positive SOURCEID equal to TemplateID still means Upload.
  for (const Case& c : cases)
    EXPECT_EQ(int(DecideSave(c.modified, c.loadFailed, c.node, c.writable)), int(c.route))
        << c.modified << c.loadFailed << c.node.SOURCEID << "/" << c.node.TemplateID << c.writable;
}

TEST(LessonOutline, PackageTemplateNamesTheLessonTemplate) {
  rTemplate pkg;
  pkg.TemplateType = 2;
  pkg.TemplateContent = {
      {QStringLiteral("课前预习"), 0}, {QStringLiteral("教案"), 7}, {QStringLiteral("教案"), 9}};
  EXPECT_EQ(LessonTemplateOf(pkg), 7);  // the first entry counts
  rTemplate noPlan = pkg;
  noPlan.TemplateContent = {{QStringLiteral("课前预习"), 0}};
  EXPECT_EQ(LessonTemplateOf(noPlan), 0);
  // The matching entry is kept, so only the changed type can cause the 0.
  rTemplate wrongKind = pkg;
  wrongKind.TemplateType = 1;
  EXPECT_EQ(LessonTemplateOf(wrongKind), 0);
  rTemplate zero = pkg;
  // A first match holding 0 settles the answer; the search must not go on to the 9.
  zero.TemplateContent = {{QStringLiteral("教案"), 0}, {QStringLiteral("教案"), 9}};
  EXPECT_EQ(LessonTemplateOf(zero), 0);

  rTemplate lesson;
  lesson.TemplateType = 1;
  lesson.TemplateContent = {{QStringLiteral("教学目标"), 0}, {QStringLiteral("教学过程"), 0}};
  EXPECT_EQ(OutlineOf(lesson), (QStringList{QStringLiteral("教学目标"), QStringLiteral("教学过程")}));
  lesson.TemplateType = 2;
  EXPECT_TRUE(OutlineOf(lesson).isEmpty());
  // value() yields an empty string past the end, so a list that is too short fails the comparison
  // instead of crashing.
  EXPECT_EQ(PresetHeadings().value(0), QStringLiteral("教学目标"));
  EXPECT_EQ(PresetHeadings().value(17), QStringLiteral("教学思想理念"));
}

TEST(TransferBoxSteps, ProgressReportsAndWatchdog) {
  using transferbox::StepFor;
  using transferbox::TStep;
  // bar is the value already shown: a report of 37 moves it from 0, but changes nothing once it
  // stands at 37.
  struct Case {
    int value, bar;
    TStep step;
  } cases[] = {{0, 0, TStep::Stay},     {37, 0, TStep::Move},        {37, 37, TStep::Stay},
               {100, 37, TStep::Move},  {105, 100, TStep::Complete}, {-1, 40, TStep::Fail},
               {-5, 40, TStep::Ignore}, {101, 40, TStep::Ignore}};
  for (const Case& c : cases) EXPECT_EQ(int(StepFor(c.value, c.bar)), int(c.step)) << c.value;
  // Exactly 3000 elapsed is still within the limit; 3001 is the first stall.
  EXPECT_FALSE(transferbox::Stalled(4000, 1000, 3000, true));
  EXPECT_TRUE(transferbox::Stalled(4001, 1000, 3000, true));
  EXPECT_FALSE(transferbox::Stalled(9000, 1000, 3000, false));
  // 0xFFFFF000 lies 4096 before the 32-bit wrap, so unsigned subtraction gives 4096 + 3000 = 7096
  // elapsed; a signed difference would be negative and hide the stall.
  EXPECT_TRUE(transferbox::Stalled(3000, 0xFFFFF000u, 3000, true));  // across the wrap
}
