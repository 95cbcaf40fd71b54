// The new-task dialog's GUI-free halves: the history lines and the order of its checks.
#include <gtest/gtest.h>

#include "UnitPreTaskNew1.h"

namespace {

using namespace newtask;

// Lets the checks compare with plain literals and print readable UTF-8 text when they fail.
std::string S(const QString& s) {
  return s.toStdString();
}

// An ID is accepted only in the form a number is written back in. "07" and " 7" are refused
// because they would return as "7", and twenty nines do not fit in 64 bits; -1 is accepted, as the
// sign alone is no obstacle. Empty names are allowed, so "3|7||0||0" has its six fields. The
// full-width bar is an ordinary character and does not split a name.
TEST(TaskParamHistory, LinesParseOnlyWithSixFieldsAndPlainIDs) {
  struct Case {
    const char* line;
    bool ok;
    qint64 grade = 0, subject = 0;
    const char* press = "";
    qint64 chapter = 0;
    const char* tmpl = "";
    qint64 tmplId = 0;
  } const cases[] = {
      {"3|7|人民教育出版社|3101|新授课 模板|55", true, 3, 7, "人民教育出版社", 3101, "新授课 模板", 55},
      {"3|7|||0||0", false},  // seven fields
      {"3|7||0||0", true, 3, 7, "", 0, "", 0},
      {"3|7|出版社|0|模板", false},
      {"x|7|出版社|0|模板|1", false},
      {"3|07|出版社|0|模板|1", false},
      {"3| 7|出版社|0|模板|1", false},
      {"3|7|出版社|0|模板|99999999999999999999", false},
      {"-1|7|出版社|0|模板|1", true, -1, 7, "出版社", 0, "模板", 1},
      {"", false},
      {"3|7|人教｜新版|1|甲｜乙|2", true, 3, 7, "人教｜新版", 1, "甲｜乙", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const auto p = ParseTaskParamLine(QString::fromUtf8(c.line));
    ASSERT_EQ(p.has_value(), c.ok);
    // A refused line holds no value, so the fields below must not be read.
    if (!c.ok) continue;
    EXPECT_EQ(p->GradeID, c.grade);
    EXPECT_EQ(p->SubjectID, c.subject);
    EXPECT_EQ(S(p->PressName), c.press);
    EXPECT_EQ(p->ChapterID, c.chapter);
    EXPECT_EQ(S(p->TemplateName), c.tmpl);
    EXPECT_EQ(p->TemplateID, c.tmplId);
    EXPECT_EQ(S(FormatTaskParamLine(*p)), c.line);
  }
  // The bad line is dropped and the two others are kept; one broken entry does not cost the whole
  // history.
  EXPECT_EQ(ParseTaskParamHistory({"bad", "3|7||0||0", "1|2|p|3|t|4"}).size(), 2);
}

// Written as they are, the two names would give eight fields and the line would not parse again.
// Each bar becomes the full-width one, which is not turned back on reading: the name returns as
// "人教｜新版".
TEST(TaskParamHistory, ABarInANameKeepsTheLineWhole) {
  const TaskParam p{3, 7, QStringLiteral("人教|新版"), 9, QStringLiteral("模板|二"), 5};
  const QString line = FormatTaskParamLine(p);
  EXPECT_EQ(S(line), "3|7|人教｜新版|9|模板｜二|5");
  ASSERT_TRUE(ParseTaskParamLine(line).has_value());
}

// Grade, subject and press together form the key. Chapter and template are not part of it, so the
// new "甲" line replaces the old one although both differ. The other lines keep their order, and
// even the unreadable "broken" is carried along.
TEST(TaskParamHistory, OneLinePerGradeSubjectAndPressNewestFirst) {
  const QStringList before = {"3|7|甲|1|模板A|10", "3|7|乙|2||0", "4|7|甲|3||0", "broken"};
  // The same grade, subject and press: its line goes, the new one comes first.
  EXPECT_EQ(PutTaskParamFirst(before, {3, 7, QStringLiteral("甲"), 5, QStringLiteral("模板B"), 11}),
            (QStringList{"3|7|甲|5|模板B|11", "3|7|乙|2||0", "4|7|甲|3||0", "broken"}));
  // Another press adds a line.
  EXPECT_EQ(PutTaskParamFirst(before, {3, 7, QStringLiteral("丙"), 6, {}, 0}).size(), 5);
  // An empty press and template still leave their bars, so the first line ever written parses
  // again.
  EXPECT_EQ(PutTaskParamFirst({}, {3, 7, {}, 0, {}, 0}), QStringList{"3|7||0||0"});
}

// Only the first broken rule is reported. Several cases therefore break two at once: if the order
// changed, the focus and message would name the later rule.
TEST(NewTaskChecks, EachRuleInItsOrder) {
  // The valid starting point. Class, comment and choice keep their defaults, so the "valid" case
  // also shows that none of them is required.
  TNewTaskInput ok;
  ok.Name = QStringLiteral("有理数");
  ok.PackType = QStringLiteral("课时");
  ok.HasGradeSubject = true;
  ok.ChapterText = QStringLiteral("1.3 有理数的加减法");
  ok.ChapterTag = 3101;
  ok.ClassHours = QStringLiteral("1");
  ok.LessonType = QStringLiteral("新授课");
  struct Case {
    const char* what;
    std::function<void(TNewTaskInput&)> change;
    TField focus;
    const char* text;
  } const cases[] = {
      {"valid", [](TNewTaskInput&) {}, TField::None, ""},
      {"blank name",
       [](TNewTaskInput& i) {
         // The missing type would be refused too, but the name comes first.
         i.Name = "  ";
         i.PackType.clear();
       },
       TField::Name, "请输入“任务名称”！"},
      {"refused character", [](TNewTaskInput& i) { i.Name = "a/b"; }, TField::Name,
       "“任务名称”中不允许包含 \\ / : * ? “ < > | 特殊字符，请重新输入！"},
      {"256 bytes", [](TNewTaskInput& i) { i.Name = QString(128, QChar(0x6570)); }, TField::Name,
       "“任务名称”内容过长，最大允许输入255个字符！"},
      {"no type",
       [](TNewTaskInput& i) {
         i.PackType.clear();
         i.HasGradeSubject = false;
       },
       TField::PackType, "请选择“备课类型”！"},
      {"no grade-subject",
       [](TNewTaskInput& i) {
         i.HasGradeSubject = false;
         i.ChapterTag = 0;
       },
       TField::GradeSubject, "请选择“年级学科”！"},
      {"no chapter", [](TNewTaskInput& i) { i.ChapterTag = 0; }, TField::Chapter, "请选择“教材章节”！"},
      {"blank chapter text",
       [](TNewTaskInput& i) {
         // The tag is still 3101, so a chapter needs visible text as well as an ID; the type shows
         // that "单元" requires one too.
         i.ChapterText = " ";
         i.PackType = "单元";
       },
       TField::Chapter, "请选择“教材章节”！"},
      {"a term needs none",
       [](TNewTaskInput& i) {
         // With "学期" the chapter check is skipped, so the tag of 0 that fails for "课时" passes
         // here.
         i.ChapterTag = 0;
         i.PackType = "学期";
       },
       TField::None, ""},
      {"no hours", [](TNewTaskInput& i) { i.ClassHours.clear(); }, TField::ClassHour, "请输入“课时”！"},
      {"class 101 bytes", [](TNewTaskInput& i) { i.Class = QString(101, 'a'); }, TField::Class,
       "“授课班级”内容过长，最大允许输入100个字符！"},
      {"no lesson type", [](TNewTaskInput& i) { i.LessonType.clear(); }, TField::LessonType,
       "请选择“课程类型”！"},
      {"comment 201 bytes", [](TNewTaskInput& i) { i.Comment = QString(100, QChar(0x6570)) + "a"; },
       TField::Comment, "“任务说明”内容过长，最大允许输入200个字符！"},
      {"template without one", [](TNewTaskInput& i) { i.Choice = TChoice::PackTemplate; }, TField::Choice,
       "请选择“备课包模板”！"},
      {"last template tag 0",
       [](TNewTaskInput& i) {
         // Text without an ID is not a pick.
         i.Choice = TChoice::LastTemplate;
         i.ChoiceText = "x";
       },
       TField::Choice, "请选择“备课包模板”！"},
      {"package without one",
       [](TNewTaskInput& i) {
         // The reverse case: an ID without text is refused as well, so a choice needs both.
         i.Choice = TChoice::RefPackage;
         i.ChoiceTag = 3;
       },
       TField::Choice, "请选择“参考包”！"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case changes a fresh copy, so no broken field carries over into the next one.
    TNewTaskInput in = ok;
    c.change(in);
    const TNewTaskCheck r = ValidateNewTask(in);
    EXPECT_EQ(r.Focus, c.focus);
    EXPECT_EQ(S(r.Message), c.text);
  }
}

}  // namespace
