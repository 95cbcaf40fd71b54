// The package template window: the rights matrix of its buttons, the two name dialogs, and its
// flows against the stand-in (a new template with a folder and its lesson-plan template chosen
// through the picker, renames, folder deletion, ranges, a mixed deletion, sharing as an
// administrator, picker mode).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "TemplateFlowSupport.h"
#include "UnitPreForms.h"
#include "UnitPreTempLesson.h"
#include "UnitPreTempPacks.h"
#include "UnitSetupTemplateRange.h"

namespace {

using templatetest::ClickRow;
using templatetest::OnNextModal;

TEST(PackTemplateRights, EachButtonRefusesAsTheTableSays) {
  using O = TPacksOp;
  using F = TPacksFocus;
  struct Case {
    O op;
    // Ticks and focus are separate inputs. Two ticks refuse folder, share, unshare and range
    // actions, while zero ticks can still be answered by the focused node: Range with 0 ticked and
    // focus Lesson gets as far as the owner check.
    int ticked;
    F focus;
    // An organisation ID and an organisation name are set separately because the operations read
    // different ones. Range with an ID but no name passes without administrator rights, whereas
    // RenameTemplate with a name but no ID is refused without them.
    bool owner, sharedId, sharedName, admin;
    // Null stands for the 51-byte text below, while "" is a real empty name.
    const char* name;
    bool duplicate;
    bool allowed;
    // Empty text with allowed false means the button does nothing and says nothing, as for
    // NewFolder with a folder focused and no template ticked.
    const char* refusal;
  };
  // Each of the 25 characters counts as two bytes, so this is 50 + 1 = 51, the shortest length
  // that must be refused.
  const QString fiftyOne = QString(25, QChar(u'教')) + "a";
  // Within an operation the rows also fix the order of the checks. RenameFolder with no focus and
  // an empty name asks for a name, and with a good name is silently refused, so the name is tested
  // before the focus; RenameTemplate without focus asks for a template even though its name is
  // good. DeleteFolder on a lesson entry is allowed here, and the refusal to delete it comes later
  // in the flow.
  const Case cases[] = {
      {O::NewFolder, 2, F::Root, true, false, false, true, "", false, false,
       "一次只允许勾选一个备课包模板进行新建文件夹操作！"},
      {O::NewFolder, 0, F::None, true, false, false, true, "", false, false,
       "请勾选需要新建文件夹的备课包模板！"},
      {O::NewFolder, 0, F::Folder, true, false, false, true, "", false, false, ""},
      {O::NewFolder, 1, F::Root, false, false, false, true, "", false, false,
       "不能在其他用户创建的备课包模板下新建文件夹!"},
      {O::NewFolder, 1, F::Root, true, true, true, false, "", false, true, ""},
      {O::DeleteFolder, 0, F::None, true, false, false, true, "", false, false, "请选择需要删除的文件夹！"},
      {O::DeleteFolder, 0, F::Folder, false, false, false, true, "", false, false,
       "不能删除其他用户创建的文件夹!"},
      {O::DeleteFolder, 0, F::Folder, true, true, true, false, "", false, false,
       "删除已共享的备课包模板下的文件夹需要管理员权限！"},
      {O::DeleteFolder, 0, F::Lesson, true, false, false, false, "", false, true, ""},
      {O::RenameTemplate, 0, F::None, true, false, false, true, "名", false, false,
       "请选中需要修改名称的备课包模板！"},
      {O::RenameTemplate, 0, F::Root, true, false, false, true, "  ", false, false, "请输入模板名称！"},
      {O::RenameTemplate, 0, F::Root, true, false, false, true, nullptr, false, false,
       "“模板名称”内容过长，最大允许输入50个字符！"},
      {O::RenameTemplate, 0, F::Root, false, false, false, true, "名", false, false,
       "不允许修改其他用户创建的备课包模板！"},
      {O::RenameTemplate, 0, F::Root, true, false, true, false, "名", false, false,
       "修改已共享的备课包模板名称需要管理员权限！"},
      {O::RenameTemplate, 0, F::Root, true, true, true, true, "名", false, true, ""},
      {O::RenameFolder, 0, F::None, true, false, false, true, "", false, false, "请输入文件夹名称！"},
      {O::RenameFolder, 0, F::None, true, false, false, true, nullptr, false, false,
       "“文件夹名称”内容过长，最大允许输入50个字符！"},
      {O::RenameFolder, 0, F::None, true, false, false, true, "名", false, false, ""},
      {O::RenameFolder, 0, F::Folder, false, false, false, true, "名", true, false,
       "不允许修改其他用户创建的备课包模板！"},
      {O::RenameFolder, 0, F::Folder, true, false, false, true, " 名 ", true, false,
       "名已经存在，不能重复创建！"},
      {O::RenameFolder, 0, F::Folder, true, false, true, false, "名", false, false,
       "修改已共享的文件夹名称需要管理员权限！"},
      {O::RenameFolder, 0, F::Folder, true, false, false, false, "名", false, true, ""},
      {O::SetLesson, 0, F::Folder, true, false, false, true, "", false, false, ""},
      {O::SetLesson, 0, F::Lesson, false, false, false, true, "", false, false,
       "不允许修改其他用户创建的备课包模板！"},
      {O::SetLesson, 0, F::Lesson, true, false, true, false, "", false, false,
       "修改已共享教案对应的教案模板需要管理员权限！"},
      {O::SetLesson, 0, F::Lesson, true, false, true, true, "", false, true, ""},
      {O::Share, 2, F::Root, true, false, false, true, "", false, false,
       "一次只允许勾选一个备课包模板进行共享操作！"},
      {O::Share, 0, F::None, true, false, false, true, "", false, false, "请勾选需要共享的备课包模板！"},
      {O::Share, 0, F::Lesson, true, false, false, true, "", false, false, "请勾选需要共享的备课包模板！"},
      // Sharing and stopping test the organisation ID, not its name.
      {O::Share, 1, F::Root, false, true, false, true, "", false, false,
       "该备课包模板已共享不需要再次共享！"},
      {O::Share, 1, F::Root, true, false, true, false, "", false, false, "共享备课包模板需要管理员权限！"},
      {O::Share, 1, F::Root, false, false, true, true, "", false, true, ""},
      {O::UnShare, 2, F::Root, true, true, true, true, "", false, false,
       "一次只允许勾选一个备课包模板进行取消共享操作！"},
      {O::UnShare, 0, F::None, true, true, true, true, "", false, false, "请勾选需要取消共享的备课包模板！"},
      {O::UnShare, 0, F::Folder, false, true, true, true, "", false, false,
       "不允许取消其他用户共享的备课包模板！"},
      {O::UnShare, 1, F::Root, true, false, true, true, "", false, false,
       "该备课包模板未共享不需要取消共享！"},
      {O::UnShare, 1, F::Root, true, true, false, false, "", false, false,
       "取消共享备课包模板需要管理员权限！"},
      {O::UnShare, 1, F::Root, true, true, false, true, "", false, true, ""},
      {O::Range, 2, F::Root, true, false, false, true, "", false, false,
       "一次只允许勾选一个备课包模板调整适用范围！"},
      {O::Range, 0, F::None, true, false, false, true, "", false, false,
       "请勾选需要调整适用范围的备课包模板！"},
      {O::Range, 0, F::Lesson, false, false, false, true, "", false, false,
       "不允许调整其他用户创建的备课包模板的适用范围！"},
      {O::Range, 1, F::Root, true, true, true, false, "", false, false,
       "调整已共享备课包模板适用范围需要管理员权限！"},
      {O::Range, 1, F::Root, true, true, false, false, "", false, true, ""},
  };
  for (const Case& c : cases) {
    TPacksState s{c.ticked,
                  c.focus,
                  c.owner,
                  c.sharedId,
                  c.sharedName,
                  c.admin,
                  c.name ? QString::fromUtf8(c.name) : fiftyOne,
                  c.duplicate};
    const TPacksVerdict v = PackTemplateVerdict(c.op, s);
    // Permission and text are compared together, so a refusal for the wrong reason fails as well.
    // The operation number, ticks and focus are printed because the rows have no names.
    EXPECT_EQ(v, (TPacksVerdict{c.allowed, QString::fromUtf8(c.refusal)}))
        << int(c.op) << " ticked " << c.ticked << " focus " << int(c.focus) << " -> "
        << v.Refusal.toStdString();
  }
}

// Neither dialog is shown: the constructors already set the title and the default name, and
// Validate takes the raw text and returns the refusal, empty when the name is accepted.
TEST(PackTemplateNames, CreateChecksTheNameOfBothDialogs) {
  TfrmPreTempPacksNew packs;
  TfrmPreTempPacksFolder folder;
  EXPECT_EQ(packs.windowTitle(), QStringLiteral("新建备课包模板"));
  EXPECT_EQ(packs.edtName->text(), QStringLiteral("新建备课包模板"));
  EXPECT_EQ(folder.windowTitle(), QStringLiteral("新建文件夹"));
  EXPECT_EQ(folder.edtName->text(), QStringLiteral("新建文件夹"));
  // 25 characters at two bytes each give exactly the 50 bytes still allowed.
  const QString fifty(25, QChar(u'教'));
  const struct {
    // Both dialogs are reached through their common base, so one loop runs the same rule with the
    // different wording of each.
    TfrmPreTempPacksName* dialog;
    QString name, refusal;
  } cases[] = {
      {&packs, " ", "请输入模板名称！"},
      {&packs, fifty + "a", "“模板名称”内容过长，最大允许输入50个字符！"},
      {&packs, " " + fifty + " ", ""},
      {&folder, "", "请输入文件夹名称！"},
      {&folder, fifty + "教", "“文件夹名称”内容过长，最大允许输入50个字符！"},
      {&folder, "课前预习", ""},
  };
  // The name of 50 bytes between two blanks is 52 bytes raw and yet accepted, so blanks must be
  // trimmed before the length is measured. A single blank trims to nothing and counts as empty.
  for (const auto& c : cases) EXPECT_EQ(c.dialog->Validate(c.name), c.refusal) << c.name.toStdString();
  // Typing stops at 50 bytes without splitting a character.
  folder.edtName->setText(QString());
  // insert() goes through the line edit's validation as typing does, which setText() does not. 30
  // characters would be 60 bytes, and the first 25 stay.
  folder.edtName->insert(QString(30, QChar(u'教')));
  EXPECT_EQ(folder.edtName->text(), fifty);
}

class PackTemplateFlows : public templatetest::TemplateFlowTest {
 protected:
  // A null root gives an empty list, so a template missing from the tree shows up as a failed
  // comparison instead of a crash.
  static QStringList Children(const QTreeWidgetItem* root) {
    QStringList out;
    for (int i = 0; root && i < root->childCount(); ++i) out << root->child(i)->text(0);
    return out;
  }
  static QStringList Roots(const TfrmPreTempPacks& w) {
    QStringList out;
    for (int i = 0; i < w.vst1->topLevelItemCount(); ++i) out << w.vst1->topLevelItem(i)->text(0);
    return out;
  }
  // Gives the first match in tree order, or null when the root is null or has no such entry.
  // ClickRow needs a real item, so callers ask for names that earlier checks have shown to exist.
  static QTreeWidgetItem* ChildNamed(QTreeWidgetItem* root, const QString& name) {
    for (int i = 0; root && i < root->childCount(); ++i)
      if (root->child(i)->text(0) == name) return root->child(i);
    return nullptr;
  }
  // Creates a template for the signed-in user without the window, so call SignIn first when
  // another owner is wanted. Each content pair is an entry name and the ID of its lesson-plan
  // template, 0 for none chosen. A failure is recorded but does not stop the test; the ID is
  // returned either way.
  qint64 CreateViaApi(const QString& name, lTemplateContent content = {{QStringLiteral("教案"), 0}}) {
    rTemplate t;
    t.TeacherID = CurUserInfo.ID;
    t.Name = name;
    t.TemplateType = 2;
    t.TemplateContent = content;
    t.RangeList = {rTemplateRange{}};
    QString error;
    const qint64 id = RuvApi.CreateTemplate(t, error);
    EXPECT_GT(id, 0) << error.toStdString();
    return id;
  }
  // Reads the template back from the server, so a change that reached the window but was not saved
  // cannot pass.
  rTemplate Stored(qint64 id) {
    rTemplate t;
    QString error;
    EXPECT_TRUE(RuvApi.GetTemplateDetail(id, t, error)) << error.toStdString();
    return t;
  }
};

// One window and one template run through all the steps, and each step starts from the tree, ticks
// and focus the previous one left. Moving or removing a step changes what later ones expect.
TEST_F(PackTemplateFlows, NewTemplateWithAFolderItsLessonPlanTemplateRenamesAndRanges) {
  TfrmPreTempPacks w;
  w.show();
  // The fixture signs in with power 1000, which shows neither sharing button; the administrator
  // test below uses 0011 and does see one. The OK button belongs to picker mode, which the fixture
  // has switched off.
  EXPECT_FALSE(w.btnShare->isVisible());
  EXPECT_FALSE(w.btnUnShare->isVisible());
  EXPECT_FALSE(w.btnOK->isVisible());
  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmPreTempPacksNew*>(d);
    EXPECT_EQ(dialog->edtName->text(), QStringLiteral("新建备课包模板"));
    // The blanks around the name must be gone in the tree, which shows that the dialog hands over
    // the trimmed text.
    dialog->edtName->setText(QStringLiteral(" 我的备课包模板 "));
    dialog->btnCreate->click();
  });
  w.btnNewPacks->click();
  QTreeWidgetItem* root = w.vst1->currentItem();
  // The lines after this dereference root. When creation failed, the recorded boxes carry the
  // reason.
  ASSERT_NE(root, nullptr) << shown.join('|').toStdString();
  const qint64 id = TfrmPreTempPacks::NodeOf(root).ID;
  EXPECT_EQ(root->text(0), QStringLiteral("我的备课包模板"));
  EXPECT_EQ(root->text(2), QStringLiteral("未共享"));
  EXPECT_TRUE(w.isAddPacks);
  EXPECT_TRUE(w.Ticked(root));
  EXPECT_TRUE(root->isExpanded());
  // Nothing asked for this entry: a new template starts with its lesson-plan entry, and with one
  // range row that covers everything.
  EXPECT_EQ(Children(root), QStringList{"教案"});
  ASSERT_EQ(w.lvStructure->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvStructure->topLevelItem(0)->text(2), QStringLiteral("教案"));
  // Column 3 names the lesson-plan template chosen for the entry and stays empty until there is
  // one.
  EXPECT_EQ(w.lvStructure->topLevelItem(0)->text(3), QString());
  ASSERT_EQ(w.lvRangeList->topLevelItemCount(), 1);
  EXPECT_EQ(w.lvRangeList->topLevelItem(0)->text(0), QStringLiteral("全年级全学科全部课程类型"));
  // Pixel positions of the buttons while both sharing buttons are hidden; a change to the
  // toolbar's layout has to change these numbers too.
  EXPECT_EQ(w.btnNewFolder->x(), 88);
  EXPECT_EQ(w.btnDelPacks->x(), 172);

  // A folder under the ticked template; the same name again adds nothing.
  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmPreTempPacksFolder*>(d);
    dialog->edtName->setText(QStringLiteral("课前预习"));
    dialog->btnCreate->click();
  });
  w.btnNewFolder->click();
  root = w.RootWithID(id);
  EXPECT_EQ(Children(root), (QStringList{"教案", "课前预习"})) << shown.join('|').toStdString();
  // Adding a folder leaves the template unticked, so it is ticked again before the second attempt.
  EXPECT_FALSE(w.Ticked(root));
  shown.clear();
  w.SetTicked(root, true);
  OnNextModal([](QWidget* d) {
    static_cast<TfrmPreTempPacksFolder*>(d)->edtName->setText(QStringLiteral("课前预习"));
    static_cast<TfrmPreTempPacksFolder*>(d)->btnCreate->click();
  });
  w.btnNewFolder->click();
  // The duplicate is refused with a single box after the name dialog has accepted the text, since
  // the name rule alone knows nothing of the sibling entries.
  EXPECT_EQ(shown, QStringList{"课前预习已经存在，不能重复创建！"});
  EXPECT_EQ(Children(w.RootWithID(id)), (QStringList{"教案", "课前预习"}));

  // The lesson-plan entry: its page, the picker and "修改".
  root = w.RootWithID(id);
  ClickRow(w.vst1, ChildNamed(root, "教案"));
  EXPECT_EQ(w.pgcInfo->currentWidget(), w.tsLesson);
  EXPECT_EQ(w.edtTemplate->text(), QString());
  // The chosen template's ID travels in the edit's "tag" property, with 0 while none is chosen.
  EXPECT_EQ(w.edtTemplate->property("tag").toLongLong(), 0);
  EXPECT_FALSE(w.btnNewFolder->isVisible());
  EXPECT_FALSE(w.btnDelFolder->isVisible());
  EXPECT_FALSE(w.btnRange->isVisible());
  OnNextModal([](QWidget* d) {
    auto* picker = static_cast<TfrmPreTempLesson*>(d);
    EXPECT_TRUE(picker->btnOK->isVisible());
    // Without a match the picker's own selection would stand, and the name checked after the click
    // would then differ.
    for (int i = 0; i < picker->lvTempLesson->topLevelItemCount(); ++i)
      if (picker->lvTempLesson->topLevelItem(i)->text(2) == QStringLiteral("新授课教案模板"))
        picker->lvTempLesson->setCurrentItem(picker->lvTempLesson->topLevelItem(i));
    picker->btnOK->click();
  });
  w.sSpeedButton1->click();
  // The choice fills the name, the ID and the section list of the page; the success box comes from
  // the separate click on btnLesson.
  EXPECT_EQ(w.edtTemplate->text(), QStringLiteral("新授课教案模板"));
  EXPECT_EQ(w.edtTemplate->property("tag").toLongLong(), 1);
  ASSERT_EQ(w.lvSections->topLevelItemCount(), 4);
  EXPECT_EQ(w.lvSections->topLevelItem(0)->text(1), QStringLiteral("教学目标"));
  shown.clear();
  w.btnLesson->click();
  EXPECT_EQ(shown, QStringList{"修改成功！"});
  rTemplate stored = Stored(id);
  // Two entries show that saving the lesson-plan choice sent the whole content along and did not
  // drop the folder.
  ASSERT_EQ(stored.TemplateContent.size(), 2);
  EXPECT_EQ(stored.TemplateContent[0].TemplateID, 1);
  EXPECT_EQ(w.lvStructure->topLevelItem(0)->text(3), QStringLiteral("新授课教案模板"));

  // The lesson-plan entry is never deleted; a folder is renamed and deleted.
  root = w.RootWithID(id);
  ClickRow(w.vst1, ChildNamed(root, "教案"));
  shown.clear();
  // The button is hidden on this page, but click() works on a hidden button that is enabled, so
  // the handler itself has to refuse. It does so after the question, hence two boxes.
  w.btnDelFolder->click();
  EXPECT_EQ(shown, (QStringList{"确认删除\"教案\"？", "备课包中必须含有教案，不允许删除！"}));
  ClickRow(w.vst1, ChildNamed(w.RootWithID(id), "课前预习"));
  EXPECT_EQ(w.pgcInfo->currentWidget(), w.tsFolder);
  EXPECT_EQ(w.edtFolder->text(), QStringLiteral("课前预习"));
  // Visibility is asked relative to the panel, so the answer depends on the button's own state and
  // not on whether the window is on screen.
  EXPECT_TRUE(w.btnDelFolder->isVisibleTo(w.sPanel3));
  EXPECT_EQ(w.btnDelFolder->x(), 90);
  // The lesson-plan entry counts among the names a folder may not take.
  w.edtFolder->setText(QStringLiteral("教案"));
  shown.clear();
  w.btnFolder->click();
  EXPECT_EQ(shown, QStringList{"教案已经存在，不能重复创建！"});
  w.edtFolder->setText(QStringLiteral("课前导学"));
  shown.clear();
  w.btnFolder->click();
  EXPECT_EQ(shown, QStringList{"修改成功！"});
  // A rename keeps the entry's place in the order.
  EXPECT_EQ(Children(w.RootWithID(id)), (QStringList{"教案", "课前导学"}));
  ClickRow(w.vst1, ChildNamed(w.RootWithID(id), "课前导学"));
  shown.clear();
  w.btnDelFolder->click();
  // A successful folder deletion adds no box after the question, unlike a rename, and the template
  // page follows.
  EXPECT_EQ(shown, QStringList{"确认删除\"课前导学\"？"});
  EXPECT_EQ(Children(w.RootWithID(id)), QStringList{"教案"});
  EXPECT_EQ(w.pgcInfo->currentWidget(), w.tsPacks);

  // Rename the template, then give it a range; the lesson-plan template stays chosen.
  w.edtPacks->setText(QStringLiteral("改名后的模板"));
  shown.clear();
  w.btnPacks->click();
  EXPECT_EQ(shown, QStringList{"修改成功！"});
  EXPECT_EQ(w.RootWithID(id)->text(0), QStringLiteral("改名后的模板"));
  w.SetTicked(w.RootWithID(id), true);
  OnNextModal([](QWidget* d) {
    auto* dialog = static_cast<TfrmSetupTemplateRange*>(d);
    // Fields run as subject ID and name, grade ID and name, lesson type ID and name; 0 with
    // kAllLessonTypes leaves the lesson type open.
    dialog->SetRows({TRangeRow{2, QStringLiteral("数学"), 7, QStringLiteral("七年级"), 0, kAllLessonTypes}});
    dialog->btnOK->click();
  });
  w.btnRange->click();
  stored = Stored(id);
  EXPECT_EQ(stored.Name, QStringLiteral("改名后的模板"));
  ASSERT_EQ(stored.TemplateContent.size(), 1);
  // Neither the rename nor the new range may reset the choice made earlier: a save that left out
  // the content would lose this 1.
  EXPECT_EQ(stored.TemplateContent[0].TemplateID, 1);
  lTemplateRange ranges;
  QString error;
  ASSERT_TRUE(RuvApi.GetTemplateRangeList(id, ranges, error));
  ASSERT_EQ(ranges.size(), 1);
  EXPECT_EQ(ranges[0].GradeID, 7);
  EXPECT_EQ(ranges[0].SubjectID, 2);
  // Saving a range restores the tick, whereas adding a folder above cleared it.
  EXPECT_TRUE(w.Ticked(w.RootWithID(id)));
  ASSERT_EQ(w.lvRangeList->topLevelItemCount(), 1);
  EXPECT_EQ(RangeRowAt(w.lvRangeList->topLevelItem(0)).GradeID, 7);
  // The global dialog pointer must be empty again once the dialog has closed.
  EXPECT_TRUE(frmSetupTemplateRange.isNull());
}

// Each refusal of the server is shown with its reason and leaves the tree as it was loaded: a failed
// reload after a creation too.
TEST_F(PackTemplateFlows, ServerRefusalsLeaveTheTreeAsLoaded) {
  // Each row makes one server call fail and presses the button that leads to it. The last row lets
  // the creation through and fails the reload after it, so it leaves an extra template on the
  // server; being last, it does not touch the other rows.
  struct Case {
    const char* op;
    const char* path;
    // A pointer to member lets the loop press a different button of each new window.
    QPushButton* TfrmPreTempPacks::*button;
    QString head;
  } const cases[] = {
      {"create", "/RuvAPI/template/CreateTemplate", &TfrmPreTempPacks::btnNewPacks,
       QStringLiteral("创建备课包模板失败！")},
      {"update", "/RuvAPI/template/UpdateTemplate", &TfrmPreTempPacks::btnPacks,
       QStringLiteral("修改备课包模板失败！")},
      {"share", "/RuvAPI/Template/UpdateTemplateShareRange", &TfrmPreTempPacks::btnShare,
       QStringLiteral("共享备课包模板失败！")},
      {"delete", "/RuvAPI/template/DeleteTemplateList", &TfrmPreTempPacks::btnDelPacks,
       QStringLiteral("批量删除备课包模板失败！")},
      {"list", "/RuvAPI/Template/GetTemplateList", &TfrmPreTempPacks::btnNewPacks,
       QStringLiteral("获取模板列表失败！")},
  };
  // Power 0010 makes the user an administrator. With less, the share click would be refused inside
  // the window and would not reach the server.
  SignIn("teacher01", "0010");
  const qint64 own = CreateViaApi(QStringLiteral("拒绝用备课包模板"),
                                  {{QStringLiteral("教案"), 0}, {QStringLiteral("课前预习"), 0}});
  // Flattens each root to name, sharing text and entries, such as "拒绝用备课包模板|未共享|教案,课前预习". Ticks
  // and focus are left out and may change.
  const auto tree = [](const TfrmPreTempPacks& w) {
    QStringList out;
    for (int i = 0; i < w.vst1->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* root = w.vst1->topLevelItem(i);
      out << root->text(0) + QLatin1Char('|') + root->text(2) + QLatin1Char('|') + Children(root).join(',');
    }
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.op);
    TfrmPreTempPacks w;
    w.show();
    QTreeWidgetItem* root = w.RootWithID(own);
    ASSERT_NE(root, nullptr);
    // Focus and tick are both set, so that rename, share and delete all find this template. The
    // page is filled before the name is typed, since filling it afterwards would overwrite the
    // typed text.
    w.vst1->setCurrentItem(root);
    w.SetTicked(root, true);
    w.ShowTemplateNode(root);
    w.edtPacks->setText(QStringLiteral("不该出现的名字"));
    const QStringList before = tree(w);
    // Refused before the server does anything, as a real refusal is.
    ASSERT_TRUE(standin().SetFault(QString::fromLatin1(c.path), "envelope", 0, 1));
    // The "create" and "list" rows both open the name dialog, so the test goes by the button and
    // not by the row.
    const bool dialog = c.button == &TfrmPreTempPacks::btnNewPacks;
    if (dialog)
      OnNextModal([](QWidget* d) {
        auto* dialog = static_cast<TfrmPreTempPacksNew*>(d);
        dialog->edtName->setText(QStringLiteral("不该出现的名字"));
        dialog->btnCreate->click();
      });
    shown.clear();
    (w.*c.button)->click();
    // Cleared before the checks, so that a check that ends the test early leaves no failure set on
    // the server.
    standin().ClearFaults();
    ASSERT_FALSE(shown.isEmpty());
    // The last box is compared because a deletion asks its question first. The text after the
    // heading is the server's reason and is left open.
    EXPECT_TRUE(shown.last().startsWith(c.head + QStringLiteral("\r\r错误信息：")))
        << shown.join('|').toStdString();
    EXPECT_EQ(tree(w), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  }
}

TEST_F(PackTemplateFlows, ClicksTickRootsOnceAndAPressOnEmptySpaceUnfocuses) {
  // Guarantees a second root, without which one click would tick everything and chkAll with it.
  CreateViaApi(QStringLiteral("第二个备课包模板"));
  TfrmPreTempPacks w;
  w.show();
  ASSERT_GE(w.vst1->topLevelItemCount(), 2);
  QTreeWidgetItem* first = w.vst1->topLevelItem(0);
  ClickRow(w.vst1, first);
  // One click does two things: it ticks the root and focuses it.
  EXPECT_TRUE(w.Ticked(first));
  EXPECT_EQ(w.vst1->currentItem(), first);
  EXPECT_FALSE(w.chkAll->isChecked());
  w.chkAll->click();
  EXPECT_EQ(w.TickedRoots().size(), w.vst1->topLevelItemCount());
  ClickRow(w.vst1, first);
  EXPECT_FALSE(w.Ticked(first));
  EXPECT_FALSE(w.chkAll->isChecked());
  ClickRow(w.vst1, first);
  // Unticking one root cleared chkAll, and ticking that root again completes the set, so the box
  // returns without being clicked itself.
  EXPECT_TRUE(w.chkAll->isChecked());
  // Below the last row, after a template or one of its entries was shown: nothing stays focused
  // and the empty template page follows.
  first->setExpanded(true);
  // The child can be clicked because the root was expanded first; a row inside a collapsed root
  // has no place on screen.
  for (QTreeWidgetItem* shownBefore : {first, first->child(0)}) {
    SCOPED_TRACE(shownBefore->text(0).toStdString());
    ClickRow(w.vst1, shownBefore);
    // Checks the starting point: if the empty template page were already up, the checks after the
    // press would prove nothing.
    ASSERT_NE(w.pgcInfo->currentWidget() == w.tsPacks && w.edtPacks->text().isEmpty(), true);
    const QPoint below(10, w.vst1->viewport()->height() - 2);
    // The point lies two pixels above the lower edge, so the rows must not fill the view. A longer
    // list of templates would stop the test here.
    ASSERT_EQ(w.vst1->itemAt(below), nullptr);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QMouseEvent e(type, QPointF(below), w.vst1->viewport()->mapToGlobal(QPointF(below)), Qt::LeftButton,
                    type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w.vst1->viewport(), &e);
    }
    EXPECT_EQ(w.vst1->currentItem(), nullptr);
    EXPECT_TRUE(w.vst1->selectedItems().isEmpty());
    EXPECT_EQ(w.pgcInfo->currentWidget(), w.tsPacks);
    EXPECT_TRUE(w.edtPacks->text().isEmpty());
    EXPECT_EQ(w.lvStructure->topLevelItemCount(), 0);
    EXPECT_EQ(w.lvRangeList->topLevelItemCount(), 0);
  }
}

TEST_F(PackTemplateFlows, DeletingAMixedSelectionKeepsAnothersSharedTemplate) {
  // Three sign-ins prepare the scene: one teacher creates, an administrator shares with a
  // department, and another teacher then sees the template beside his own.
  SignIn("teacher02", "1000");
  const qint64 theirs = CreateViaApi(QStringLiteral("他人共享包模板"));
  SignIn("admin01", "0011");
  rTemplate share;
  share.ID = theirs;
  share.ShareDeptID = CurUserInfo.Department.ID;
  QString error;
  ASSERT_TRUE(RuvApi.UpdateTemplateShareRange(share, error)) << error.toStdString();
  SignIn("teacher01", "1000");
  const qint64 mine = CreateViaApi(QStringLiteral("我的包模板"));

  TfrmPreTempPacks w;
  w.show();
  ASSERT_NE(w.RootWithID(theirs), nullptr);
  // Another's template refuses a folder and a range; an entry has no creator.
  QTreeWidgetItem* other = w.RootWithID(theirs);
  // The click both ticks and focuses the other teacher's template, so the two buttons that follow
  // aim at it.
  ClickRow(w.vst1, other);
  shown.clear();
  w.btnNewFolder->click();
  w.btnRange->click();
  // With no root ticked, UnShare falls back to the focus, here an entry of the teacher's own
  // template. It is still refused as another user's, because the entry itself carries no creator.
  w.SetTicked(w.RootWithID(theirs), false);
  w.vst1->setCurrentItem(w.RootWithID(mine)->child(0));
  w.btnUnShare->click();
  EXPECT_EQ(shown, (QStringList{"不能在其他用户创建的备课包模板下新建文件夹!",
                                "不允许调整其他用户创建的备课包模板的适用范围！",
                                "不允许取消其他用户共享的备课包模板！"}));

  w.SetTicked(w.RootWithID(theirs), true);
  w.SetTicked(w.RootWithID(mine), true);
  shown.clear();
  w.btnDelPacks->click();
  // The deletion takes what it may and reports both halves in one box: a count of those deleted,
  // then the names of those kept with the reason.
  EXPECT_EQ(shown, (QStringList{"确认删除已选择的备课包模板吗？",
                                "1个备课包模板删除成功！\r\r\"他人共享包模板\"需要创建者本人才可删除！"}));
  EXPECT_EQ(w.RootWithID(mine), nullptr);
  ASSERT_NE(w.RootWithID(theirs), nullptr);
  // The focused template may be gone, so focus moves to the first root, and that root is not
  // ticked by this.
  EXPECT_EQ(w.vst1->currentItem(), w.vst1->topLevelItem(0));
  EXPECT_FALSE(w.Ticked(w.vst1->topLevelItem(0)));

  // Only another's shared template ticked: nothing to delete.
  w.SetTicked(w.RootWithID(theirs), true);
  shown.clear();
  w.btnDelPacks->click();
  // No question comes first: the selection is filtered before asking, and nothing is left to
  // confirm.
  EXPECT_EQ(shown, QStringList{"删除备课包模板失败！\r\r\"他人共享包模板\"需要创建者本人才可删除！"});
}

TEST_F(PackTemplateFlows, AnAdministratorSharesAndStopsSharingHisTemplate) {
  SignIn("admin01", "0011");
  const qint64 id = CreateViaApi(QStringLiteral("管理员的包模板"));
  TfrmPreTempPacks w;
  w.show();
  ASSERT_NE(w.RootWithID(id), nullptr);
  // The sharing buttons follow the focused template, so a row has to be clicked before their
  // visibility means anything.
  ClickRow(w.vst1, w.RootWithID(id));
  EXPECT_TRUE(w.btnShare->isVisible());
  EXPECT_FALSE(w.btnUnShare->isVisible());
  shown.clear();
  w.btnShare->click();
  EXPECT_EQ(shown, QStringList{"共享备课包模板成功！"});
  QTreeWidgetItem* root = w.RootWithID(id);
  // The template is shared with the administrator's own department, without a dialog to choose
  // one.
  EXPECT_EQ(TfrmPreTempPacks::NodeOf(root).ShareDeptID, CurUserInfo.Department.ID);
  EXPECT_EQ(root->text(2), CurUserInfo.Department.Name);
  // The tick outlives the reload, so the next clicks on share and unshare still act on this
  // template.
  EXPECT_TRUE(w.Ticked(root));
  EXPECT_FALSE(w.btnShare->isVisible());
  EXPECT_TRUE(w.btnUnShare->isVisible());
  shown.clear();
  // Hidden by now, but click() still reaches the handler, which has to refuse by itself.
  w.btnShare->click();
  EXPECT_EQ(shown, QStringList{"该备课包模板已共享不需要再次共享！"});
  shown.clear();
  w.btnUnShare->click();
  EXPECT_EQ(shown, QStringList{"取消共享备课包模板成功！"});
  EXPECT_EQ(w.RootWithID(id)->text(2), QStringLiteral("未共享"));
  EXPECT_TRUE(w.btnShare->isVisible());
}

TEST_F(PackTemplateFlows, PickerModeSelectsThePresetAndReturnsTheTemplateOfAFocusedEntry) {
  CreateViaApi(QStringLiteral("第二个备课包模板"),
               {{QStringLiteral("课件"), 0}, {QStringLiteral("教案"), 1}});
  // An ordinary window is opened first to learn the order in which templates are listed, so the
  // test assumes nothing about the server's sorting.
  TfrmPreTempPacks probe;
  probe.show();
  ASSERT_GE(probe.vst1->topLevelItemCount(), 2);
  const qint64 firstId = TfrmPreTempPacks::NodeOf(probe.vst1->topLevelItem(0)).ID;
  const QString firstName = probe.vst1->topLevelItem(0)->text(0);
  const qint64 second = TfrmPreTempPacks::NodeOf(probe.vst1->topLevelItem(1)).ID;
  const QString secondName = probe.vst1->topLevelItem(1)->text(0);
  probe.close();

  TfrmPreTempPacks w;
  // Set before show(), so the window opens in picker mode with the preset focused. The second
  // template is taken because the first could be focused by default.
  w.UsePickerSettings(second, secondName);
  w.show();
  EXPECT_TRUE(TemplatePickMode);
  EXPECT_FALSE(w.sPanel3->isVisible());
  EXPECT_FALSE(w.chkAll->isVisible());
  EXPECT_TRUE(w.btnOK->isVisible());
  EXPECT_EQ(w.btnClose->text(), QStringLiteral("取消"));
  EXPECT_FALSE(w.btnPacks->isVisible());
  EXPECT_TRUE(w.edtPacks->isReadOnly());
  // An invalid check state means there is no box at all, which is different from an unticked one.
  for (int i = 0; i < w.vst1->topLevelItemCount(); ++i)
    EXPECT_FALSE(w.vst1->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid());
  ASSERT_NE(w.vst1->currentItem(), nullptr);
  EXPECT_EQ(TfrmPreTempPacks::NodeOf(w.vst1->currentItem()).ID, second);
  EXPECT_EQ(w.edtPacks->text(), secondName);
  // A click on a root ticks nothing; "确定" on an entry returns its template.
  ClickRow(w.vst1, w.vst1->topLevelItem(0));
  EXPECT_FALSE(w.vst1->topLevelItem(0)->data(0, Qt::CheckStateRole).isValid());
  w.vst1->topLevelItem(0)->setExpanded(true);
  ClickRow(w.vst1, w.vst1->topLevelItem(0)->child(0));
  w.btnOK->click();
  EXPECT_EQ(w.result(), 1);
  // The focus is on an entry, yet the ID and name returned are those of the template above it.
  EXPECT_EQ(w.SelectTemplateID, firstId);
  EXPECT_EQ(w.SelectTemplateName, firstName);
  // The mode is a global that outlives the window, so it is put back for whatever runs next.
  TemplatePickMode = false;
}

}  // namespace
