// "新建备课任务" against the stand-in: the preselection from the history, and the blank, template
// and reference-package roads with the history line each leaves.
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "PrepFixture.h"
#include "UnitPreForms.h"
#include "UnitPrePacksSelect.h"
#include "UnitPreTaskHosts.h"
#include "UnitPreTaskInfoBase_New.h"
#include "UnitPreTempPacks.h"
#include "iniconfig.h"
#include "iniconfig_Ruv.h"
#include "uShowText.h"

namespace {

using namespace preptest;

class NewTaskTest : public PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    options_ = std::make_unique<TIniOptions>(dir_.path() + QLatin1Char('/'));
    GetRuvUserConfig(*options_, CurUserInfo.ID);  // as the sign-in does
    options_->iSvrIP = QStringLiteral("127.0.0.1");
    options_->iSvrPort = standin().FilePort();
    IniOptions = options_.get();
    ASSERT_FALSE(CurRuvUser.TeacherList.isEmpty());
    const rTeacherList& e = CurRuvUser.TeacherList.first();
    value_ = QStringLiteral("%1_%2").arg(e.GradeID).arg(e.SubjectID);
    line_ = QStringLiteral("%1|%2").arg(e.GradeID).arg(e.SubjectID);
    ::ShowTaskPage = [this] { ++taskPageShown_; };
  }
  void TearDown() override {
    ::ShowTaskPage = nullptr;
    delete frmPreTaskNew1.data();
    frmPreTaskNew1.clear();
    PrepTest::TearDown();
    IniOptions = nullptr;
    options_.reset();
  }
  TfrmPreTaskNew1* Dialog() {
    frmPreTaskNew1 = new TfrmPreTaskNew1;
    frmPreTaskNew1->show();
    return frmPreTaskNew1;
  }
  // The base data a lesson task needs, as the pickers would leave it.
  static void Fill(TfrmPreTaskNew1* d, const QString& name) {
    d->edtTaskName->setText(name);
    d->SelectGradeSubject(d->rgGradeSubjectItems->buttons().first()->property("Value").toString());
    d->edtChapter->setText(QStringLiteral("1.3 有理数的加减法"));
    d->edtChapter->setProperty("Tag", 3101);
    SetPlainToolTip(d->edtChapter, QStringLiteral("人民教育出版社"));
  }
  // Presses "创建" and closes the task window it opens; the ID of the task it showed.
  qint64 CreateAndClose(TfrmPreTaskNew1* d) {
    qint64 shown = 0;
    WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->isVisible() && frmPreTaskInfo->FormShown; },
              [&shown] {
                shown = frmPreTaskInfo->CurrentTaskID;
                frmPreTaskInfo->reject();
              });
    d->btnCreate->click();
    return shown;
  }
  rTaskInfo Content(qint64 task) {
    rTaskInfo info;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskContent(task, CurUserInfo.ID, info, error)) << S(error);
    return info;
  }
  // A package template for every grade, or for one grade only.
  qint64 PackTemplate(const QString& name, qint64 grade = 0) {
    rTemplate t;
    t.TeacherID = CurUserInfo.ID;
    t.Name = name;
    t.TemplateType = 2;
    t.TemplateContent = {{QStringLiteral("教案"), 0}, {QStringLiteral("课后作业"), 0}};
    rTemplateRange range;
    range.GradeID = grade;
    t.RangeList = {range};
    QString error;
    const qint64 id = RuvApi.CreateTemplate(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  }

  QTemporaryDir dir_;
  std::unique_ptr<TIniOptions> options_;
  QString value_, line_;  // the first grade-subject as an item value and as a history line's start
  int taskPageShown_ = 0;
};

TEST_F(NewTaskTest, TheHistoryPreselectsItsGradeSubjectAndTemplate) {
  struct Case {
    QStringList history;
    bool ticked;
    QString choice;
  } const cases[] = {
      {{}, false, {}},
      {{line_ + QStringLiteral("|人民教育出版社|3101|新授课 模板|55")}, true, QStringLiteral("新授课 模板")},
      {{QStringLiteral("garbage|line"), line_ + QStringLiteral("|出版社|0||0")}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(S(c.history.join(';')));
    options_->iTaskParam = c.history;
    TfrmPreTaskNew1* d = Dialog();
    EXPECT_EQ(d->cbbPackType->currentText(), QStringLiteral("课时"));
    EXPECT_EQ(d->cbbLessonType->currentText(), QStringLiteral("新授课"));
    if (CurRuvUser.TeacherList.size() == 1 || !c.history.isEmpty()) {
      EXPECT_EQ(d->SelectedGradeSubject(), value_);
    }
    EXPECT_EQ(d->rbLastTemplate->isChecked(), c.ticked);
    EXPECT_EQ(d->rbLastTemplate->isEnabled(), c.ticked);
    EXPECT_EQ(d->edtChoice->text(), c.choice);
    EXPECT_EQ(d->btnView->isVisible(), c.ticked);
    EXPECT_EQ(d->edtChoice->isVisible(), c.ticked);
    if (c.ticked) {
      EXPECT_EQ(d->edtChoice->property("Tag").toLongLong(), 55);
      // A second click unticks it and empties the box.
      d->rbLastTemplate->click();
      EXPECT_FALSE(d->rbLastTemplate->isChecked());
      EXPECT_TRUE(d->edtChoice->text().isEmpty());
      EXPECT_FALSE(d->btnView->isVisible());
    }
    // Ticking the package choice shows "选择"; without a grade-subject the chapter picker refuses.
    d->rbRefPackage->click();
    EXPECT_TRUE(d->btnSelect->isVisible());
    EXPECT_TRUE(d->edtChoice->isVisible());
    delete frmPreTaskNew1.data();
    frmPreTaskNew1.clear();
  }
}

TEST_F(NewTaskTest, ARefusedNameCharacterIsDroppedAndTheChecksRunInOrder) {
  TfrmPreTaskNew1* d = Dialog();
  d->edtTaskName->setText(QStringLiteral("有理数"));
  d->edtTaskName->setCursorPosition(3);
  d->edtTaskName->insert(QStringLiteral("/"));
  emit d->edtTaskName->textEdited(d->edtTaskName->text());
  EXPECT_EQ(S(d->edtTaskName->text()), "有理数");
  EXPECT_EQ(S(BoxTexts().last()), S(newtask::kInvalidNameText));
  d->cbbPackType->setCurrentText(QStringLiteral("课时"));
  d->rgGradeSubjectItems->setExclusive(false);
  for (QAbstractButton* b : d->rgGradeSubjectItems->buttons()) b->setChecked(false);
  d->rgGradeSubjectItems->setExclusive(true);
  d->btnCreate->click();
  EXPECT_EQ(S(BoxTexts().last()), "请选择“年级学科”！");
  EXPECT_EQ(d->btnCreate->text(), TfrmPreTaskNew1::kCreate);
  EXPECT_TRUE(d->btnCreate->isEnabled());
  Fill(d, QStringLiteral("有理数"));
  d->edtChapter->setProperty("Tag", 0);
  d->btnCreate->click();
  EXPECT_EQ(S(BoxTexts().last()), "请选择“教材章节”！");
}

// A blank task gets its lesson plan; a template task names its template; both leave one history
// line for the grade, subject and press at the top, uploaded with the settings.
TEST_F(NewTaskTest, BlankAndTemplateTasksOpenAndAreRemembered) {
  options_->iTaskParam = {line_ + QStringLiteral("|人民教育出版社|3000||0"), QStringLiteral("9|9|x|1||0")};
  TfrmPreTaskNew1* d = Dialog();
  Fill(d, QStringLiteral("空白任务"));
  const qint64 blank = CreateAndClose(d);
  ASSERT_GT(blank, 0) << S(BoxTexts().join('|'));
  EXPECT_EQ(d->newTaskID, blank);
  EXPECT_EQ(d->result(), QDialog::Accepted);
  EXPECT_EQ(taskPageShown_, 1);
  const rTaskInfo made = Content(blank);
  ASSERT_EQ(made.ResourceList.size(), 1);
  EXPECT_EQ(S(made.ResourceList.first().PreparingName), "教案");
  EXPECT_EQ(made.ResourceList.first().ResourceKind, 10);
  EXPECT_EQ(made.ResourceList.first().CreateMethod, 1);
  ASSERT_EQ(made.TaskList.size(), 1);
  EXPECT_EQ(made.TaskList.first().Chapters, 3101);
  EXPECT_EQ(options_->iTaskParam,
            (QStringList{line_ + QStringLiteral("|人民教育出版社|3101||0"), QStringLiteral("9|9|x|1||0")}));
  QTemporaryDir other;
  TIniOptions server(other.path() + QLatin1Char('/'));
  GetRuvUserConfig(server, CurUserInfo.ID);
  EXPECT_EQ(server.iTaskParam, options_->iTaskParam);
  delete frmPreTaskNew1.data();

  const qint64 tmpl = PackTemplate(QStringLiteral("两段 模板"));
  d = Dialog();
  Fill(d, QStringLiteral("模板任务"));
  d->rbPackTemplate->click();
  d->edtChoice->setText(QStringLiteral("两段 模板"));
  d->edtChoice->setProperty("Tag", tmpl);
  const qint64 byTemplate = CreateAndClose(d);
  ASSERT_GT(byTemplate, 0) << S(BoxTexts().join('|'));
  EXPECT_EQ(Content(byTemplate).TaskList.first().TemplateID, tmpl);
  EXPECT_EQ(options_->iTaskParam.size(), 2);
  EXPECT_EQ(options_->iTaskParam.first(),
            line_ + QStringLiteral("|人民教育出版社|3101|两段 模板|%1").arg(tmpl));
  delete frmPreTaskNew1.data();

  // The next dialog offers that template as the last one.
  d = Dialog();
  EXPECT_TRUE(d->rbLastTemplate->isChecked());
  EXPECT_EQ(d->edtChoice->property("Tag").toLongLong(), tmpl);
}

// "选择" of "使用备课包模板" opens the template window as a picker filtered by the dialog's grade,
// subject and lesson type, each only while its switch is on, and takes the pick; "查看" of the last
// template ticks "使用备课包模板" when another template is picked there.
TEST_F(NewTaskTest, TheTemplatePickerIsFilteredAndItsPickTicksTheChoice) {
  ASSERT_GE(CurRuvUser.TeacherList.size(), 2);
  const rTeacherList first = CurRuvUser.TeacherList.at(0), second = CurRuvUser.TeacherList.at(1);
  ASSERT_NE(first.GradeID, second.GradeID);
  const qint64 everywhere = PackTemplate(QStringLiteral("通用 模板"));
  const qint64 other = PackTemplate(QStringLiteral("别的年级 模板"), second.GradeID);
  struct Case {
    bool switches;  // "TempPacks_Grade", "TempPacks_Subject" and "CreateTask_PacksTemp"
    bool view;      // "查看" of the last template, else "选择" of "使用备课包模板"
    bool otherListed;
  } const cases[] = {{true, false, false}, {false, false, true}, {true, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.switches) * 10 + int(c.view));
    for (const char* name : {"TempPacks_Grade", "TempPacks_Subject", "CreateTask_PacksTemp"})
      SetServerParam(QString::fromLatin1(name), c.switches ? QStringLiteral("1") : QStringLiteral("0"));
    options_->iTaskParam = {QStringLiteral("%1|%2|出版社|0|上次 模板|%3")
                                .arg(first.GradeID)
                                .arg(first.SubjectID)
                                .arg(c.view ? everywhere + 1000 : 0)};
    TfrmPreTaskNew1* d = Dialog();
    d->SelectGradeSubject(QStringLiteral("%1_%2").arg(first.GradeID).arg(first.SubjectID));
    if (!c.view) d->rbPackTemplate->click();
    ASSERT_EQ(d->rbLastTemplate->isChecked(), c.view);
    qint64 grade = -1, subject = -1, lesson = -1;
    QStringList listed;
    WhenReady(
        [] {
          auto* p = qobject_cast<TfrmPreTempPacks*>(QApplication::activeModalWidget());
          return p && p->vst1->topLevelItemCount() > 0;
        },
        [&] {
          auto* p = qobject_cast<TfrmPreTempPacks*>(QApplication::activeModalWidget());
          grade = p->SelectGradeID;
          subject = p->SelectSubjectID;
          lesson = p->SelectLessonID;
          QTreeWidgetItem* pick = nullptr;
          for (int i = 0; i < p->vst1->topLevelItemCount(); ++i) {
            listed << p->vst1->topLevelItem(i)->text(0);
            if (p->vst1->topLevelItem(i)->text(0) == QStringLiteral("通用 模板"))
              pick = p->vst1->topLevelItem(i);
          }
          if (pick) p->vst1->setCurrentItem(pick);
          p->btnOK->click();
        });
    (c.view ? d->btnView : d->btnSelect)->click();
    EXPECT_EQ(grade, c.switches ? first.GradeID : 0);
    EXPECT_EQ(subject, c.switches ? first.SubjectID : 0);
    EXPECT_EQ(lesson, c.switches ? LessonTypeIDByName(d->cbbLessonType->currentText()) : 0);
    EXPECT_TRUE(listed.contains(QStringLiteral("通用 模板")));
    EXPECT_EQ(listed.contains(QStringLiteral("别的年级 模板")), c.otherListed);
    EXPECT_EQ(S(d->edtChoice->text()), "通用 模板");
    EXPECT_EQ(d->edtChoice->property("Tag").toLongLong(), everywhere);
    EXPECT_EQ(S(d->edtChoice->property("Hint").toString()), "备课包模板");
    EXPECT_TRUE(d->rbPackTemplate->isChecked());
    EXPECT_FALSE(d->rbLastTemplate->isChecked());
    EXPECT_TRUE(d->edtChoice->isVisible());
    delete frmPreTaskNew1.data();
    frmPreTaskNew1.clear();
  }
  Q_UNUSED(other);
}

// A choice made for one grade and subject does not follow the teacher to another: a change to a
// grade-subject without a history template empties the box whatever is ticked, and the task is not
// created with the old pick.
TEST_F(NewTaskTest, AnotherGradeSubjectEmptiesAPendingChoice) {
  ASSERT_GE(CurRuvUser.TeacherList.size(), 2);
  const rTeacherList first = CurRuvUser.TeacherList.at(0), second = CurRuvUser.TeacherList.at(1);
  const QString firstValue = QStringLiteral("%1_%2").arg(first.GradeID).arg(first.SubjectID);
  const QString secondValue = QStringLiteral("%1_%2").arg(second.GradeID).arg(second.SubjectID);
  struct Case {
    const char* name;
    QRadioButton* TfrmPreTaskNew1::*choice;
    QString refusal;
  } const cases[] = {
      {"a package template", &TfrmPreTaskNew1::rbPackTemplate, QStringLiteral("请选择“备课包模板”！")},
      {"a reference package", &TfrmPreTaskNew1::rbRefPackage, QStringLiteral("请选择“参考包”！")},
      {"the last template", &TfrmPreTaskNew1::rbLastTemplate, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    options_->iTaskParam = {line_ + QStringLiteral("|出版社|0|上次 模板|55")};
    TfrmPreTaskNew1* d = Dialog();
    d->SelectGradeSubject(firstValue);
    QRadioButton* choice = d->*c.choice;
    if (!choice->isChecked()) choice->click();
    ASSERT_TRUE(choice->isChecked());
    d->edtChoice->setText(QStringLiteral("选好的"));
    d->edtChoice->setProperty("Tag", 55);
    d->SelectGradeSubject(secondValue);
    EXPECT_TRUE(d->edtChoice->text().isEmpty());
    EXPECT_EQ(d->edtChoice->property("Tag").toLongLong(), 0);
    EXPECT_FALSE(d->rbLastTemplate->isChecked());
    EXPECT_FALSE(d->rbLastTemplate->isEnabled());
    EXPECT_FALSE(d->btnView->isVisible());
    // A choice still ticked can be filled again.
    EXPECT_EQ(d->btnSelect->isVisible(), !c.refusal.isEmpty());
    EXPECT_EQ(d->edtChoice->isVisible(), !c.refusal.isEmpty());
    if (!c.refusal.isEmpty()) {
      d->edtTaskName->setText(QStringLiteral("换了年级"));
      d->edtChapter->setText(QStringLiteral("1.3 有理数的加减法"));
      d->edtChapter->setProperty("Tag", 3101);
      boxes_->calls.clear();
      d->btnCreate->click();
      EXPECT_EQ(BoxTexts(), QStringList{c.refusal});
      EXPECT_EQ(d->newTaskID, 0);
    }
    delete frmPreTaskNew1.data();
    frmPreTaskNew1.clear();
  }
}

// A blank task and one made from a template show their subject, grade and chapter by name in the
// task window and in the task list and its side pane, though the request carries only the IDs.
TEST_F(NewTaskTest, ANewTaskShowsItsSubjectGradeAndChapterByName) {
  const rTeacherList& e = CurRuvUser.TeacherList.first();
  const QStringList names = {SubjectNameByID(SubjectList, e.SubjectID, false),
                             GradeNameByID(GradeList, e.GradeID, false),
                             QStringLiteral("1.3 有理数的加减法")};
  ASSERT_FALSE(names[0].isEmpty());
  ASSERT_FALSE(names[1].isEmpty());
  const qint64 tmpl = PackTemplate(QStringLiteral("命名 模板"));
  struct Road {
    QString name;
    qint64 templateId;
  } const roads[] = {{QStringLiteral("空白命名任务"), 0}, {QStringLiteral("模板命名任务"), tmpl}};
  for (const Road& road : roads) {
    SCOPED_TRACE(S(road.name));
    TfrmPreTaskNew1* d = Dialog();
    Fill(d, road.name);
    if (road.templateId > 0) {
      d->rbPackTemplate->click();
      d->edtChoice->setText(QStringLiteral("命名 模板"));
      d->edtChoice->setProperty("Tag", road.templateId);
    }
    QStringList inWindow;
    WhenReady(
        [] {
          return frmPreTaskInfo && frmPreTaskInfo->isVisible() && frmPreTaskInfo->FormShown &&
                 frmPreTaskInfoBase_New && !frmPreTaskInfoBase_New->edtName->text().isEmpty();
        },
        [&inWindow] {
          const TfrmPreTaskInfoBase_New* base = frmPreTaskInfoBase_New;
          inWindow = {base->edtSubject->text(), base->edtGrade->text(), base->edtChapter->text()};
          frmPreTaskInfo->reject();
        });
    d->btnCreate->click();
    const qint64 id = d->newTaskID;
    ASSERT_GT(id, 0) << S(BoxTexts().join('|'));
    EXPECT_EQ(inWindow, names);
    delete frmPreTaskNew1.data();
    frmPreTaskNew1.clear();

    TfrmPreTask page;
    page.resize(1300, 800);
    page.show();
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; i < page.tlTask->topLevelItemCount() && !row; ++i)
      if (page.tlTask->topLevelItem(i)->text(1).toLongLong() == id) row = page.tlTask->topLevelItem(i);
    ASSERT_TRUE(row) << "the new task is not listed";
    EXPECT_EQ((QStringList{row->text(5), row->text(6)}), names.mid(0, 2));
    page.tlTask->setCurrentItem(row);
    EXPECT_EQ((QStringList{page.edtSubject->text(), page.edtGrade->text(), page.edtChapter->text()}), names);
  }
}

// "选择" of a reference package opens the package search dialog with the dialog's own choices
// preset; a search closed without a pick leaves the box as it was.
TEST_F(NewTaskTest, TheReferencePackageIsPickedInThePackageSearchDialog) {
  PickReferencePackage = nullptr;
  TfrmPreTaskNew1* d = Dialog();
  Fill(d, QStringLiteral("参考任务"));
  d->rbRefPackage->click();
  d->edtChoice->setText(QStringLiteral("数轴"));
  d->edtChoice->setProperty("Tag", 3003);
  bool opened = false;
  QString subject, grade, chapter, lessonType;
  qint64 preset = 0, chapterId = 0;
  WhenReady([] { return qobject_cast<TfrmPrePacksSelect*>(QApplication::activeModalWidget()) != nullptr; },
            [&] {
              auto* search = qobject_cast<TfrmPrePacksSelect*>(QApplication::activeModalWidget());
              opened = search->OptState == sSelect;
              preset = search->SelectPackID;
              subject = search->SelectSubjectName;
              grade = search->SelectGradeName;
              chapter = search->SelectChapterName;
              chapterId = search->SelectChapterID;
              lessonType = search->SelectLessonType;
              search->reject();
            });
  d->btnSelect->click();
  PickReferencePackage = nullptr;
  const rTeacherList& e = CurRuvUser.TeacherList.first();
  EXPECT_TRUE(opened);
  EXPECT_EQ(preset, 3003);
  EXPECT_EQ(subject, SubjectNameByID(SubjectList, e.SubjectID, false));
  EXPECT_EQ(grade, GradeNameByID(GradeList, e.GradeID, false));
  EXPECT_EQ(S(chapter), "1.3 有理数的加减法");
  EXPECT_EQ(chapterId, 3101);
  EXPECT_EQ(lessonType, d->cbbLessonType->currentText());
  EXPECT_EQ(S(d->edtChoice->text()), "数轴");
  EXPECT_EQ(d->edtChoice->property("Tag").toLongLong(), 3003);
}

// The server refuses the copy of the reference package's plan: the refusal is shown with the
// server's reason, the button returns and the dialog stays.
TEST_F(NewTaskTest, ARefusedCopyOfTheReferencePlanGivesTheButtonBack) {
  ASSERT_TRUE(standin().SetFault("/TirvAPI/RcManage/PreUpdateResource", "envelope"));
  TfrmPreTaskNew1* d = Dialog();
  Fill(d, QStringLiteral("参考任务"));
  d->rbRefPackage->click();
  d->edtChoice->setText(QStringLiteral("数轴"));
  d->edtChoice->setProperty("Tag", 3003);
  d->btnCreate->click();
  EXPECT_GT(d->newTaskID, 0) << S(BoxTexts().join('|'));
  EXPECT_FALSE(BoxTexts().isEmpty());
  EXPECT_EQ(d->btnCreate->text(), TfrmPreTaskNew1::kCreate);
  EXPECT_TRUE(d->btnCreate->isEnabled());
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(frmPreTaskInfo);
  // The copy keeps the dialog's base data.
  EXPECT_EQ(S(Content(d->newTaskID).TaskList.first().PreparingName), "参考任务");
}

}  // namespace

namespace {

using namespace preptest;

// A reference package whose plan has a file: the server copies it for the new task, which owns
// the copy; the plan bytes are the reference's.
TEST_F(NewTaskTest, APackageCopyGetsItsOwnCopyOfThePlan) {
  QString error;
  rTask pkg;
  pkg.PreparingName = QStringLiteral("参考包");
  pkg.ResourceKind = 1;
  pkg.Creater = pkg.Master = CurUserInfo.ID;
  pkg.Grade = CurRuvUser.TeacherList.first().GradeID;
  pkg.Subject = CurRuvUser.TeacherList.first().SubjectID;
  pkg.Chapters = 3101;
  pkg.PackType = 1;
  pkg.Enabled = 1;
  const qint64 pkgId = RuvApi.CreateTaskPackage(pkg, error);
  ASSERT_GT(pkgId, 0) << S(error);
  rTask plan;
  plan.ParentID = pkgId;
  plan.PreparingName = QStringLiteral("教案");
  plan.ResourceKind = 10;
  plan.LevelSeq = 1;
  plan.CreateMethod = 1;
  plan.SOURCEID = 3003;  // a file of the teacher's space
  ASSERT_GT(RuvApi.CreateTaskResource(plan, error), 0) << S(error);
  ASSERT_TRUE(RuvApi.UpdateTaskState(pkgId, 1, error)) << S(error);

  TfrmPreTaskNew1* d = Dialog();
  Fill(d, QStringLiteral("复制任务"));
  d->rbRefPackage->click();
  d->edtChoice->setText(QStringLiteral("参考包"));
  d->edtChoice->setProperty("Tag", pkgId);
  qint64 shown = 0;
  WhenReady([] { return frmPreTaskInfo && frmPreTaskInfo->isVisible() && frmPreTaskInfo->FormShown; },
            [&shown] {
              shown = frmPreTaskInfo->CurrentTaskID;
              frmPreTaskInfo->reject();
            });
  d->btnCreate->click();
  ASSERT_TRUE(shelltest::WaitFor([&] { return shown > 0 || d->btnCreate->isEnabled(); }))
      << S(BoxTexts().join('|'));
  ASSERT_GT(shown, 0) << S(BoxTexts().join('|'));
  EXPECT_EQ(shown, d->newTaskID);
  const rTaskInfo made = Content(shown);
  const rTask* copied = nullptr;
  for (const rTask& r : made.ResourceList)
    if (r.ResourceKind == 10) copied = &r;
  ASSERT_NE(copied, nullptr);
  ASSERT_GT(copied->SOURCEID, 0);
  EXPECT_NE(copied->SOURCEID, 3003);
  QFile mine(standin().DataFolder() + "/files/res-" + QString::number(copied->SOURCEID));
  QFile original(standin().DataFolder() + "/files/res-3003");
  ASSERT_TRUE(mine.open(QIODevice::ReadOnly));
  ASSERT_TRUE(original.open(QIODevice::ReadOnly));
  EXPECT_TRUE(mine.readAll() == original.readAll());
}

}  // namespace
