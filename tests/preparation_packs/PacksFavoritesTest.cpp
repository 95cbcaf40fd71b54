// The favourites folders: the dialog's new, rename and delete with their refusals, collecting
// from the system-shared scope, and the collected scope's level bar, views and uncollect.
#include "PacksFixture.h"
#include "UnitFavorites.h"

#include <QTest>
#include <QTimer>

namespace {

using namespace packstest;

class PacksFavoritesTest : public PacksTest {
 protected:
  static int RowOf(TfrmPrePacks* p, const QString& name) {
    for (int r = 1; r < p->AdvGrid_fav->rowCount(); ++r)
      if (p->AdvGrid_fav->item(r, TfrmPrePacks::fPlainName)->text() == name) return r;
    return -1;
  }
  static void OpenRow(TfrmPrePacks* p, const QString& name) {
    const int r = RowOf(p, name);
    ASSERT_GT(r, 0) << S(name);
    emit p->AdvGrid_fav->cellDoubleClicked(r, TfrmPrePacks::fName);
  }
  static QTreeWidgetItem* Item(TfrmFavorites& d, const QString& name) {
    for (QTreeWidgetItemIterator it(d.tvFavorites); *it; ++it)
      if ((*it)->text(0) == name) return *it;
    return nullptr;
  }
  void Answer(const QString& value) { boxes_->answers << TMsgBoxAnswer{QMessageBox::Ok, value}; }
  void Cancel() { boxes_->answers << TMsgBoxAnswer{QMessageBox::Cancel, QString()}; }
};

TEST_F(PacksFavoritesTest, CollectsOnceFromTheSharedScope) {
  TfrmPrePacks* p = Page();
  p->btnShared->click();
  EXPECT_TRUE(p->btnCollect->isVisible());
  EXPECT_TRUE(p->btnDelete->isHidden());
  ASSERT_TRUE(Select(p, 3015));
  const int before = p->edtCollections->text().toInt();
  const auto pick = [] {
    InDialog<TfrmFavorites>([](TfrmFavorites* d) {
      EXPECT_TRUE(d->btnOK->isVisible());
      for (QTreeWidgetItemIterator it(d->tvFavorites); *it; ++it)
        if ((*it)->text(0) == QStringLiteral("精品课")) d->tvFavorites->setCurrentItem(*it);
      d->btnOK->click();
    });
  };
  pick();
  p->btnCollect->click();
  EXPECT_TRUE(HasBox(QStringLiteral("备课包已成功收藏至收藏夹【精品课】！")));
  EXPECT_EQ(qjson::Int(Body("Favorite/AddPackToFavorite"), "FavoriteID"), 2);
  EXPECT_EQ(p->edtCollections->text().toInt(), before + 1);

  // Again into the same folder: no add is sent (a sent one would fail through the switch).
  ASSERT_TRUE(
      standin().SetFault(QStringLiteral("/RuvAPI/Favorite/AddPackToFavorite"), QStringLiteral("envelope")));
  boxes_->calls.clear();
  pick();
  p->btnCollect->click();
  EXPECT_EQ(BoxTexts(), QStringList{"该备课包已收藏，无需重复收藏！"});
}

// Picking a folder ("收藏备课包", "收藏"): the folder that Enter files into is the one the tree
// shows selected from the moment the dialog opens, with or without a folder chosen before.
TEST_F(PacksFavoritesTest, TheFolderEnterTakesIsShownSelectedWhenTheDialogOpens) {
  const struct {
    const char* what;
    qint64 chosenBefore;
    QString chosenName;
    qint64 filedInto;
  } cases[] = {
      {"nothing chosen before", 0, QString(), 1},
      {"a folder chosen before", 2, QStringLiteral("精品课"), 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TfrmFavorites d;
    d.OptState = sSelect;
    d.SelectFavoritesID = c.chosenBefore;
    d.SelectFavoritesName = c.chosenName;
    QString shown;
    bool marked = false;
    QTimer::singleShot(0, &d, [&] {
      const QList<QTreeWidgetItem*> selected = d.tvFavorites->selectedItems();
      marked = selected.size() == 1 && selected.first() == d.tvFavorites->currentItem();
      shown = selected.isEmpty() ? QString() : selected.first()->text(0);
      QTest::keyClick(d.tvFavorites, Qt::Key_Return);
    });
    EXPECT_EQ(d.exec(), QDialog::Accepted);
    EXPECT_TRUE(marked);
    EXPECT_EQ(d.SelectFavoritesID, c.filedInto);
    EXPECT_EQ(S(d.SelectFavoritesName), S(shown));
  }
}

TEST_F(PacksFavoritesTest, BrowsesLevelsViewsAndUncollects) {
  OpenFavoritePacks = true;
  TfrmPrePacks* p = Page();
  ASSERT_TRUE(p->btnFavorites->isChecked());
  EXPECT_TRUE(p->pnlFavorites->isVisible());
  EXPECT_FALSE(p->trlPacks->isVisible());
  EXPECT_TRUE(p->btnUncollect->isVisible());
  const qjson::Json sent = Body("Task/GetPacksList");
  EXPECT_EQ(qjson::Int(sent, "SelectType"), 3);
  EXPECT_EQ(qjson::Int(sent, "FavoritesID"), 1);
  EXPECT_EQ(qjson::Int(sent, "PageIndex"), 0);
  ASSERT_EQ(p->FavDirBtn.size(), 1);
  EXPECT_EQ(S(p->FavDirBtn[0].btn->text()), "我的收藏");
  // Sub-folders first (list order), then the packages; the hidden first row is selected.
  QStringList kinds;
  for (int r = 1; r < p->AdvGrid_fav->rowCount(); ++r)
    kinds << p->AdvGrid_fav->item(r, TfrmPrePacks::fKind)->text();
  EXPECT_EQ(kinds, (QStringList{"0", "0", "0", "1"}));
  EXPECT_EQ(p->AdvGrid_fav->rowHeight(0), 0);
  EXPECT_EQ(p->AdvGrid_fav->rowHeight(1), 48);
  EXPECT_EQ(SelectedPackageID, -1);
  // A name too wide for the column ends in "..."; markup in a name shows as typed.
  const int wide = RowOf(p, QStringLiteral("一个名字很长很长的收藏夹，用来看看列表里放不下时候的样子"));
  ASSERT_GT(wide, 0);
  auto* wideLabel = qobject_cast<QLabel*>(p->AdvGrid_fav->cellWidget(wide, TfrmPrePacks::fName));
  ASSERT_NE(wideLabel, nullptr);
  EXPECT_TRUE(wideLabel->text().endsWith(QStringLiteral("..."))) << S(wideLabel->text());
  EXPECT_TRUE(p->AdvGrid_fav->item(wide, TfrmPrePacks::fName)
                  ->data(Qt::UserRole)
                  .toString()
                  .endsWith(QStringLiteral("...</font>")));
  const int marked = RowOf(p, QStringLiteral("<b>公开课</b> & \"示范\""));
  ASSERT_GT(marked, 0);
  auto* markedLabel = qobject_cast<QLabel*>(p->AdvGrid_fav->cellWidget(marked, TfrmPrePacks::fName));
  ASSERT_NE(markedLabel, nullptr);
  EXPECT_TRUE(markedLabel->text().contains(QStringLiteral("&lt;b&gt;"))) << S(markedLabel->text());
  EXPECT_FALSE(markedLabel->text().contains(QStringLiteral("<b>")));

  // A package row shows its details and counters.
  const int pack = RowOf(p, QStringLiteral("合并同类项"));
  ASSERT_GT(pack, 0);
  p->AdvGrid_fav->selectRow(pack);
  EXPECT_EQ(SelectedPackageID, 3012);
  EXPECT_EQ(S(p->edtName->text()), "合并同类项");
  EXPECT_TRUE(p->btnScore->isVisible());
  EXPECT_TRUE(p->btnPublish->isEnabled());

  // Three levels down, then back through the first level's button.
  OpenRow(p, QStringLiteral("精品课"));
  OpenRow(p, QStringLiteral("七年级"));
  OpenRow(p, QStringLiteral("第一章 有理数"));
  ASSERT_EQ(p->FavDirBtn.size(), 4);
  EXPECT_EQ(p->CurrentFavDir, 12);
  EXPECT_EQ(qjson::Int(Body("Task/GetPacksList"), "FavoritesID"), 12);
  // An empty folder shows the notice.
  EXPECT_EQ(p->AdvGrid_fav->rowCount(), 1);
  EXPECT_TRUE(p->lblFavEmpty->isVisible());
  QPointer<QToolButton> deep = p->FavDirBtn[3].btn;
  p->FavDirBtn[0].btn->click();
  EXPECT_EQ(p->FavDirBtn.size(), 1);
  EXPECT_EQ(p->CurrentFavDir, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(deep.isNull());
  // The level's menu lists its sub-folders and opens one.
  QMenu* menu = p->FavDirBtn[0].btn->menu();
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 3);
  EXPECT_EQ(menu->actions()[0]->data().toLongLong(), 2);
  menu->actions()[0]->trigger();
  EXPECT_EQ(p->FavDirBtn.size(), 2);
  EXPECT_EQ(p->CurrentFavDir, 2);
  p->FavDirBtn[0].btn->click();

  // The icon view holds the same entries; uncollect the package chosen there.
  p->btnIconView->click();
  ASSERT_TRUE(p->lv_space_fav->isVisible());
  ASSERT_EQ(p->lv_space_fav->count(), 4);
  QListWidgetItem* target = nullptr;
  for (int i = 0; i < p->lv_space_fav->count(); ++i)
    if (p->lv_space_fav->item(i)->text() == QStringLiteral("合并同类项")) target = p->lv_space_fav->item(i);
  ASSERT_NE(target, nullptr);
  p->lv_space_fav->setCurrentItem(target);
  EXPECT_EQ(SelectedPackageID, 3012);
  boxes_->calls.clear();
  p->btnUncollect->click();
  EXPECT_EQ(BoxTexts().value(0), "确认取消收藏备课包？");
  const qjson::Json removed = Body("Favorite/DeletePackFromFavorite");
  EXPECT_EQ(qjson::Int(removed, "FavoriteID"), 1);
  EXPECT_EQ(qjson::Int(removed, "ID"), 3012);
  EXPECT_EQ(p->lv_space_fav->count(), 3);

  // Leaving and entering again starts at the top folder in the list view.
  p->btnLed->click();
  p->btnFavorites->click();
  EXPECT_FALSE(p->IconView());
  EXPECT_EQ(p->FavDirBtn.size(), 1);
}

// Last: the folders it makes would change the root of the scope above.
TEST_F(PacksFavoritesTest, TheDialogCreatesRenamesAndDeletesFolders) {
  TfrmFavorites d;
  ASSERT_NE(Item(d, QStringLiteral("我的收藏")), nullptr);
  ASSERT_NE(Item(d, QStringLiteral("第一章 有理数")), nullptr);
  // Nothing selected: a new top-level folder.
  d.tvFavorites->setCurrentItem(nullptr);
  Answer(QStringLiteral("新的顶层"));
  d.btnNewClick();
  QTreeWidgetItem* fresh = Item(d, QStringLiteral("新的顶层"));
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->parent(), nullptr);
  EXPECT_EQ(d.tvFavorites->currentItem(), fresh);
  EXPECT_EQ(qjson::Int(Body("Favorite/CreateFavorites"), "PID"), 0);

  // Below 我的收藏: a sibling's name, then a blank, are refused and the input opens again with
  // the typed text; then a free name goes.
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("我的收藏")));
  boxes_->calls.clear();
  Answer(QStringLiteral("精品课"));
  Answer(QString());  // the refusal's box
  Answer(QStringLiteral("   "));
  Answer(QString());
  Answer(QStringLiteral("复习课"));
  d.btnNewClick();
  QStringList texts;
  QStringList presets;
  for (const TMsgBoxCall& c : boxes_->calls) {
    if (c.Kind == TMsgBoxKind::Input)
      presets << c.Value;
    else
      texts << c.Text;
  }
  EXPECT_EQ(texts, (QStringList{"与已有收藏夹名称重复！", "请输入收藏夹名称！"}));
  EXPECT_EQ(presets, (QStringList{"", "精品课", "   "}));
  ASSERT_NE(Item(d, QStringLiteral("复习课")), nullptr);
  EXPECT_EQ(S(Item(d, QStringLiteral("复习课"))->parent()->text(0)), "我的收藏");

  // Renaming: its own name goes, a sibling's is refused and the input opens with the old name.
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("复习课")));
  boxes_->calls.clear();
  Answer(QStringLiteral("复习课"));
  d.btnEditClick();
  EXPECT_EQ(S(qjson::Text(Body("Favorite/UpdateFavorites"), "FavoriteName")), "复习课");
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("复习课")));
  boxes_->calls.clear();
  Answer(QStringLiteral("精品课"));
  Answer(QString());
  Cancel();
  d.btnEditClick();
  ASSERT_EQ(boxes_->calls.size(), 3);
  EXPECT_EQ(S(boxes_->calls[1].Text), "与已有收藏夹名称重复！");
  EXPECT_EQ(S(boxes_->calls[2].Value), "复习课");

  // Top-level folders keep their names and stay.
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("我的收藏")));
  boxes_->calls.clear();
  d.btnEditClick();
  EXPECT_EQ(BoxTexts(), QStringList{"顶层收藏夹不允许修改！"});
  boxes_->calls.clear();
  d.btnDeleteClick();
  EXPECT_EQ(BoxTexts(), QStringList{"顶层收藏夹不允许删除！"});

  // Deleting a folder takes its sub-folders; the parent is selected.
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("复习课")));
  Answer(QStringLiteral("单元复习"));
  d.btnNewClick();
  ASSERT_NE(Item(d, QStringLiteral("单元复习")), nullptr);
  d.tvFavorites->setCurrentItem(Item(d, QStringLiteral("复习课")));
  d.btnDeleteClick();
  EXPECT_EQ(Item(d, QStringLiteral("复习课")), nullptr);
  EXPECT_EQ(Item(d, QStringLiteral("单元复习")), nullptr);
  EXPECT_EQ(S(d.tvFavorites->currentItem()->text(0)), "我的收藏");
}

}  // namespace
