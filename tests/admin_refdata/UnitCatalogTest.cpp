// The catalogue editor against the stand-in's demo catalogue: 小学 (1), 初中 (2) with 初中语文,
// 初中数学 (with 代数, 几何) and 初中英语, 高中 (3).
#include <QLineEdit>
#include <QPushButton>

#include "RefDataFixture.h"
#include "UnitCatalog.h"
#include "UnitDBTree.h"

namespace {

using namespace catalog_text;
using refdata_test::RefDataTest;

class CatalogTest : public RefDataTest {
 protected:
  void SetUp() override {
    RefDataTest::SetUp();
    Exec(QStringLiteral("delete from Catalog"));
  }
  int LocalRows() { return Count(QStringLiteral("select count(*) from Catalog")); }
};

TEST_F(CatalogTest, AnEmptyLocalTableIsDownloadedAndShownCollapsed) {
  ASSERT_EQ(LocalRows(), 0);
  TfrmCatalog w;
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
  EXPECT_GE(LocalRows(), 11);
  // Each row is one node and there is no extra root, unlike the chapter tree, so the two counts
  // must be equal.
  EXPECT_EQ(w.tvCatalog->NodeCount(), LocalRows());
  ASSERT_GE(w.tvCatalog->topLevelItemCount(), 3);
  EXPECT_EQ(w.tvCatalog->topLevelItem(0)->text(0), QStringLiteral("小学"));
  for (int i = 0; i < w.tvCatalog->topLevelItemCount(); ++i)
    EXPECT_FALSE(w.tvCatalog->topLevelItem(i)->isExpanded());
  QTreeWidgetItem* algebra = w.tvCatalog->ItemByKey(221);
  ASSERT_NE(algebra, nullptr);
  EXPECT_EQ(algebra->text(0), QStringLiteral("代数"));
  // 代数 lies two levels below its top entry 初中, and the picture index expected for it is 2.
  EXPECT_EQ(algebra->data(0, TDBTreeView::PictureRole).toInt(), 2);
}

TEST_F(CatalogTest, ANewEntryUnderANodeWithThreeChildrenIsNumberFour) {
  TfrmCatalog w;
  ASSERT_TRUE(w.tvCatalog->Locate(2));
  ASSERT_EQ(w.tvCatalog->Selected()->childCount(), 3);
  QString proposed, caption;
  // Runs in place of the user. The caption and the proposed name are copied out before Save, while
  // the dialog still holds them; the spaces around the description must be gone from the request.
  RefDataDialogHook = [&](QDialog* d) {
    auto* e = qobject_cast<TfrmCatalogEdit*>(d);
    ASSERT_NE(e, nullptr);
    caption = e->windowTitle();
    proposed = e->edtName->text();
    e->edtDesc->setText(QStringLiteral("  初中的科学  "));
    e->btnSave->click();
  };
  w.btnAdd->click();
  EXPECT_EQ(caption, QStringLiteral("新建编目条目"));
  // The three children counted above give number 4, which appears both in the proposed name and in
  // entry_no.
  EXPECT_EQ(proposed, QStringLiteral("新建条目4"));
  const QJsonObject sent = Sent(QStringLiteral("TirvCatalog/AddCatalog"));
  EXPECT_EQ(sent.value("entry_no").toInt(), 4);
  EXPECT_EQ(sent.value("parent_entry_id").toInt(), 2);
  EXPECT_EQ(sent.value("entry_type").toInt(), 1);
  EXPECT_EQ(sent.value("entry_desc").toString(), QStringLiteral("初中的科学"));
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
  QTreeWidgetItem* added = w.tvCatalog->Selected();
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->text(0), QStringLiteral("新建条目4"));
  EXPECT_EQ(TDBTreeView::KeyOf(added->parent()), 2);
  EXPECT_EQ(Count(QStringLiteral("select count(*) from Catalog where entry_name=:n"),
                  {{"n", QStringLiteral("新建条目4")}}),
            1);

  // The entry dialog wants a name.
  RefDataDialogHook = [&](QDialog* d) {
    auto* e = qobject_cast<TfrmCatalogEdit*>(d);
    // A name of spaces alone counts as missing. The refused save leaves the dialog open, so the
    // hook cancels it to end the edit.
    e->edtName->setText(QStringLiteral("   "));
    e->btnSave->click();
    e->btnCancel->click();
  };
  boxes.clear();
  w.btnEdit->click();
  EXPECT_EQ(Texts(), QStringList{kNameRequired});
}

TEST_F(CatalogTest, DeletingAnEntryWithChildrenIsRefusedBeforeAnyQuestion) {
  TfrmCatalog w;
  ASSERT_TRUE(w.tvCatalog->Locate(22));
  w.btnDelete->click();
  // A single Info box shows that the check for children comes before the confirmation, and no
  // delete request goes out.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Info);
  EXPECT_EQ(boxes[0].Text, kHasChildren);
  EXPECT_FALSE(Seen(QStringLiteral("TirvCatalog/DeleteCatalog")));

  // A leaf goes after the question; its parent is selected and opened.
  boxes.clear();
  ASSERT_TRUE(w.tvCatalog->Locate(222));
  w.btnDelete->click();
  EXPECT_EQ(Texts(), QStringList{ConfirmDelete(QStringLiteral("几何"))});
  EXPECT_EQ(w.tvCatalog->ItemByKey(222), nullptr);
  EXPECT_EQ(TDBTreeView::KeyOf(w.tvCatalog->Selected()), 22);
  EXPECT_TRUE(w.tvCatalog->Selected()->isExpanded());

  // Cancel sends nothing.
  boxes.clear();
  // Used up by the next box other than an input dialog; without it the confirmation would get the
  // default OK and 代数 would be deleted.
  answers = {QMessageBox::Cancel};
  ASSERT_TRUE(w.tvCatalog->Locate(221));
  w.btnDelete->click();
  EXPECT_NE(w.tvCatalog->ItemByKey(221), nullptr);
}

TEST_F(CatalogTest, FindPositionsOnTheFirstRowOfANameListedTwice) {
  QString error;
  // The entry under 高中 (3) is created first and so gets the lower ID, while the one under 小学 (1)
  // comes first in query order. Had the search gone by ID, it would have stopped at underHigh.
  rCatalog a{0, QStringLiteral("重名"), 3, QString(), 1, 9};
  rCatalog b{0, QStringLiteral("重名"), 1, QString(), 1, 9};
  const qint64 underHigh = RuvApi.AddCatalog(a, error);
  const qint64 underPrimary = RuvApi.AddCatalog(b, error);
  ASSERT_GT(underPrimary, underHigh);
  TfrmCatalog w;
  w.edtFind->setText(QStringLiteral(" 重名 "));
  w.btnFind->click();
  EXPECT_TRUE(boxes.isEmpty()) << Texts().join('|').toStdString();
  // Query order is parent, then number: the entry under 小学 (1) comes first.
  EXPECT_EQ(TDBTreeView::KeyOf(w.tvCatalog->Selected()), underPrimary);

  struct Case {
    QString keyword;
    QString box;
  };
  // 重 is only part of the stored name 重名, and it is reported as not found: the search compares
  // whole names.
  for (const Case& c :
       {Case{QStringLiteral("  "), kNoKeyword}, Case{QStringLiteral("重"), NotFound(QStringLiteral("重"))}}) {
    SCOPED_TRACE(c.keyword.toStdString());
    boxes.clear();
    w.edtFind->setText(c.keyword);
    w.btnFind->click();
    EXPECT_EQ(Texts(), QStringList{c.box});
  }
  // After a miss the keyword is left selected, so that typing replaces it.
  EXPECT_EQ(w.edtFind->selectedText(), QStringLiteral("重"));
  // Enter in the box searches too.
  boxes.clear();
  w.edtFind->setText(QStringLiteral("高中数学"));
  emit w.edtFind->returnPressed();
  EXPECT_EQ(w.tvCatalog->Selected()->text(0), QStringLiteral("高中数学"));
}

TEST_F(CatalogTest, AFailedChangeOrDownloadLeavesTheTableAndTheTree) {
  TfrmCatalog w;
  const int rows = LocalRows();
  const int nodes = w.tvCatalog->NodeCount();
  ASSERT_TRUE(w.tvCatalog->Locate(1));
  // Saves with the proposed name unchanged, since the failure has to come from the server and not
  // from the dialog's own checks.
  RefDataDialogHook = [](QDialog* d) { qobject_cast<TfrmCatalogEdit*>(d)->btnSave->click(); };
  standin().SetFault(QStringLiteral("/RuvAPI/TirvCatalog/AddCatalog"), QStringLiteral("envelope"));
  w.btnAdd->click();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Kind, TMsgBoxKind::Error);
  EXPECT_TRUE(boxes[0].Text.startsWith(kAddFailed)) << boxes[0].Text.toStdString();
  EXPECT_EQ(LocalRows(), rows);
  EXPECT_EQ(w.tvCatalog->NodeCount(), nodes);

  // The server takes a new name but the download fails: its own box, the old rows, no reload.
  standin().ClearFaults();
  // Only the list download is broken, so the edit itself gets through and the fault strikes when
  // the window fetches the list again.
  standin().SetFault(QStringLiteral("/RuvAPI/TirvCatalog/GetCatalogList"), QStringLiteral("garbage"));
  boxes.clear();
  ASSERT_TRUE(w.tvCatalog->Locate(12));
  RefDataDialogHook = [](QDialog* d) {
    auto* e = qobject_cast<TfrmCatalogEdit*>(d);
    e->edtName->setText(QStringLiteral("小学数学（新）"));
    e->btnSave->click();
  };
  w.btnEdit->click();
  // The download's box is the only one: the edit neither reports success nor adds a failure of its
  // own.
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes[0].Text.startsWith(QStringLiteral("获取编目列表失败！"))) << boxes[0].Text.toStdString();
  EXPECT_EQ(LocalRows(), rows);
  EXPECT_EQ(Text(QStringLiteral("select entry_name from Catalog where entry_id=12")),
            QStringLiteral("小学数学"));
  EXPECT_EQ(w.tvCatalog->ItemByKey(12)->text(0), QStringLiteral("小学数学"));
}

TEST_F(CatalogTest, ChecksWithoutASelection) {
  TfrmCatalog w;
  // Clears any selection the window made for itself, so that each button meets its own check; the
  // boxes come in click order.
  w.tvCatalog->clearSelection();
  for (QPushButton* b : {w.btnAdd, w.btnEdit, w.btnDelete}) b->click();
  EXPECT_EQ(Texts(), (QStringList{kSelectForAdd, kSelectForEdit, kSelectForDelete}));
}

TEST_F(CatalogTest, TheDownloadsOwnBoxIsShownOnlyWhileAWindowIsOpen) {
  QStringList logged;
  // Installed before the window exists. The window puts its own handler in place while it is open
  // and gives this one back when it closes, which is why only the second text is logged.
  SetRuvErrorBox([&](const QString& text) { logged << text; });
  {
    TfrmCatalog w;
    RuvErrorBox(QStringLiteral("窗口中"));
  }
  RuvErrorBox(QStringLiteral("窗口外"));
  // The handler refers to the local variable logged, so it has to be removed before the test
  // returns.
  SetRuvErrorBox({});
  EXPECT_EQ(Texts(), QStringList{QStringLiteral("窗口中")});
  EXPECT_EQ(logged, QStringList{QStringLiteral("窗口外")});
}

}  // namespace
