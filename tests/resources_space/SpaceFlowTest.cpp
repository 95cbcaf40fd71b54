// The library, the collect dialog, previews, the cite host and the personal space as teacher01
// uses them against the stand-in's demo data.
#include <algorithm>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTest>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

#include "PrepFixture.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "TransferWatch.h"
#include "UnitCiteSourceLibrary.h"
#include "UnitFavirate.h"
#include "UnitFunctions.h"
#include "UnitReaderMain.h"
#include "UnitSource.h"
#include "UnitSpace.h"
#include "UnitSpacePreview.h"
#include "ViewerStartup.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "iniconfig.h"
#include "uDataCache.h"
#include "uManager.h"
#include "uShowText.h"

namespace {

using hometest::S;
using preptest::Child;
using preptest::WhenReady;

const bool kPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

const QString kRunning = TfrmPreTaskInfo::kStateRunning;

QString WorkFolder() {
  QString folder;
  GetTempDir(folder);
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder + QStringLiteral("Qov/");
}

class SpaceFlowTest : public preptest::PrepTest {
 protected:
  void SetUp() override {
    PrepTest::SetUp();
    QString error;
    ASSERT_TRUE(ResApi.QueryAllCatalog(error)) << S(error);
    ASSERT_TRUE(ResApi.UpdateFavoriteResource(error)) << S(error);
    options_ = std::make_unique<TIniOptions>(qovtest::EnvRoot() + "/prog/");
    options_->iSvrIP = "127.0.0.1";
    options_->iSvrPort = standin().FilePort();
    IniOptions = options_.get();
  }
  void TearDown() override {
    delete FormSource.data();
    delete FormSpace.data();
    IniOptions = nullptr;
    PrepTest::TearDown();
  }

  TFormSource* Library() {
    auto* w = new TFormSource;
    FormSource = w;
    w->resize(1000, 640);
    w->show();
    return w;
  }

  // The classification "学科" and its node "数学", as the teacher presses them.
  static void PressMaths(TFormSource* w) {
    const int index = w->cbb_style->findText(QStringLiteral("学科"));
    ASSERT_GE(index, 0);
    w->cbb_style->setCurrentIndex(index);
    w->ClassificationChanged(index);
    const QList<QTreeWidgetItem*> found =
        w->tv_catalog->findItems(QStringLiteral("数学"), Qt::MatchRecursive);
    ASSERT_EQ(found.size(), 1);
    w->TreePress(found.front());
  }

  static QStringList PathTexts(TFormSource* w) {
    QStringList texts;
    for (int i = 0; i < w->pnlPath->layout()->count(); ++i)
      if (auto* l = qobject_cast<QLabel*>(w->pnlPath->layout()->itemAt(i)->widget())) texts << l->text();
    return texts;
  }

  static int RowOf(TFormSource* w, qint64 id) {
    for (int i = 0; i < w->uploaddats.size(); ++i)
      if (w->uploaddats[i].ID == id) return i + 1;
    return -1;
  }

  std::unique_ptr<TIniOptions> options_;
};

TEST_F(SpaceFlowTest, LibrarySearchesPagesAndSorts) {
  TFormSource* w = Library();
  // Nothing is searched until the teacher acts.
  EXPECT_EQ(w->AdvGrid_source->rowCount(), 1);
  EXPECT_EQ(S(w->lblPages->text()), "共1页，第");
  for (QToolButton* b : {w->btnFirst, w->btnPrior, w->btnNext, w->btnLast}) EXPECT_FALSE(b->isEnabled());
  EXPECT_EQ(S(w->edt_content->placeholderText()), "在我授课的年级学科库中检索");
  EXPECT_EQ(w->CheckBoxs.size(), 8);

  PressMaths(w);
  EXPECT_EQ(S(PathTexts(w).last()), "数学");
  EXPECT_EQ(S(PathTexts(w).at(1)), "    资源库");
  EXPECT_EQ(S(w->edt_content->placeholderText()), "在我选中的库中检索");
  EXPECT_EQ(w->sTotalHits, 17);
  EXPECT_EQ(S(w->lblPages->text()), "共3页，第");
  EXPECT_EQ(w->AdvGrid_source->rowCount(), 9);
  EXPECT_TRUE(w->btnNext->isEnabled());

  w->LastPage();
  EXPECT_EQ(w->CurrentPage, 3);
  EXPECT_EQ(w->AdvGrid_source->rowCount(), 2);
  EXPECT_FALSE(w->btnNext->isEnabled());
  EXPECT_FALSE(w->btnLast->isEnabled());
  EXPECT_TRUE(w->btnPrior->isEnabled());

  w->edtPage->setText(QStringLiteral("5"));
  w->GoToPage();
  EXPECT_TRUE(BoxTexts().contains(QStringLiteral("不能大于总页数"))) << S(BoxTexts().join("|"));
  EXPECT_EQ(w->CurrentPage, 3);

  // A new keyword on page 3 asks for the first page of its own hits.
  w->edt_content->setText(QStringLiteral("讲义"));
  w->btnSearch->click();
  EXPECT_EQ(w->CurrentPage, 1);
  ASSERT_EQ(w->uploaddats.size(), 1);
  EXPECT_EQ(w->uploaddats.front().ID, 3120);
  w->edt_content->clear();
  w->btnSearch->click();

  // The same sort button twice flips the order of the results.
  const auto sizes = [w] {
    QList<qint64> list;
    for (const TSharedResource& r : w->uploaddats) list << r.ResourceSize;
    return list;
  };
  w->SortClick(12);
  const QList<qint64> down = sizes();
  qjson::Json sent = Sent(QStringLiteral("/TirvAPI/ResourceLibrary/RetrieveResource"));
  EXPECT_EQ(qjson::Int(sent, "OrderByField"), 12);
  EXPECT_TRUE(qjson::Bool(sent, "Reverse"));
  EXPECT_TRUE(std::is_sorted(down.rbegin(), down.rend())) << down.size();
  w->SortClick(12);
  const QList<qint64> up = sizes();
  EXPECT_FALSE(qjson::Bool(Sent(QStringLiteral("/TirvAPI/ResourceLibrary/RetrieveResource")), "Reverse"));
  EXPECT_TRUE(std::is_sorted(up.begin(), up.end()));
  EXPECT_NE(up, down);
  w->SortClick(15);
  EXPECT_EQ(w->SortButtons[0]->property("picture").toInt(), 0);
  EXPECT_FALSE(w->SortButtons[1]->isChecked());

  // Without a node the teacher's subjects and grades are the groups, before the media group.
  w->PathRootClick();
  EXPECT_TRUE(w->tv_catalog->selectedItems().isEmpty());
  sent = Sent(QStringLiteral("/TirvAPI/ResourceLibrary/RetrieveResource"));
  const qjson::Json& groups = qjson::Member(sent, "Catalogs");
  ASSERT_TRUE(groups.is_array());
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0].dump(), "[2,2]");
  EXPECT_EQ(groups[1].dump(), "[7,8]");
  EXPECT_EQ(groups[2].size(), 7u);
  EXPECT_EQ(w->sTotalHits, 17);

  // Unticking one media type unticks "全部" without searching; ticking it again ticks "全部".
  w->CheckBoxs[2]->click();
  EXPECT_FALSE(w->CheckBoxs[0]->isChecked());
  w->CheckBoxs[2]->click();
  EXPECT_TRUE(w->CheckBoxs[0]->isChecked());
  w->CheckBoxs[0]->click();
  for (QCheckBox* b : w->CheckBoxs) EXPECT_FALSE(b->isChecked());
}

// A search whose reply is no JSON object tells so in its box, with the parser's words; a failed
// envelope shows only the empty list, as a search without hits does.
TEST_F(SpaceFlowTest, ASearchWhoseReplyIsNoJsonTellsSo) {
  TFormSource* w = Library();
  const QString path = QStringLiteral("/TirvAPI/ResourceLibrary/RetrieveResource");
  const struct {
    const char* Fault;
    QStringList Boxes;
  } cases[] = {
      {"nojson", {QStringLiteral("TlkJSON.ParseText:服务器返回的数据无法识别。")}},
      {"envelope", {}},
  };
  PressMaths(w);
  ASSERT_GT(w->sTotalHits, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Fault);
    ASSERT_TRUE(standin().SetFault(path, QString::fromLatin1(c.Fault)));
    const int before = int(BoxTexts().size());
    w->btnSearch->click();
    EXPECT_EQ(BoxTexts().mid(before), c.Boxes) << S(BoxTexts().join("|"));
    EXPECT_EQ(w->sTotalHits, 0);
    EXPECT_TRUE(w->uploaddats.isEmpty());
    EXPECT_EQ(S(w->lblPages->text()), "共1页，第");
    ASSERT_TRUE(standin().ClearFaults());
  }
}

TEST_F(SpaceFlowTest, CollectIntoAChosenFolder) {
  TFormSource* w = Library();
  PressMaths(w);
  const int row = RowOf(w, 3121);
  ASSERT_GT(row, 0);
  ASSERT_FALSE(IsFavoriteResource(3121));
  bool dialogSeen = false;
  qint64 chosen = 0, first = 0;
  WhenReady([] { return qobject_cast<TFormFavirate*>(QApplication::activeModalWidget()) != nullptr; },
            [&dialogSeen, &chosen, &first] {
              auto* d = qobject_cast<TFormFavirate*>(QApplication::activeModalWidget());
              dialogSeen = true;
              const QList<QTreeWidgetItem*> maths =
                  d->tv_dir->findItems(QStringLiteral("数学收藏"), Qt::MatchRecursive);
              EXPECT_EQ(d->currentNode, d->tv_dir->topLevelItem(0));
              ASSERT_EQ(maths.size(), 1);
              first = d->tv_dir->topLevelItem(0)->data(0, Qt::UserRole).toLongLong();
              chosen = maths.front()->data(0, Qt::UserRole).toLongLong();
              d->currentNode = maths.front();
              d->btnOK->click();
            });
  w->CollectResource(row);
  EXPECT_TRUE(dialogSeen);
  EXPECT_TRUE(BoxTexts().contains(QStringLiteral("收藏成功"))) << S(BoxTexts().join("|"));
  EXPECT_TRUE(IsFavoriteResource(3121));
  // The chosen node's stored folder ID is the folder the request names and the one the reloaded
  // favourites file the resource under.
  ASSERT_GT(chosen, 0);
  EXPECT_NE(chosen, first);
  EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/TirvAPI/ResourceLibrary/CollectFavoriteResource")), "Directory"),
            chosen);
  TSharedResources filed;
  ASSERT_TRUE(
      DataCache->DC_QueryFavoriteResource(chosen, QString(), QString(), QString(), false, false, filed));
  EXPECT_TRUE(std::any_of(filed.begin(), filed.end(), [](const TSharedResource& r) { return r.ID == 3121; }));
  EXPECT_TRUE(w->AdvGrid_source->item(RowOf(w, 3121), 2)->data(Qt::UserRole).toBool());
  const int boxes = BoxTexts().size();
  w->CollectResource(RowOf(w, 3121));  // already a favourite: no dialog, no box
  EXPECT_EQ(BoxTexts().size(), boxes);

  // A press beside the nodes chooses none; "确定" then asks for a folder and the dialog stays.
  const int other = RowOf(w, 3123);
  ASSERT_GT(other, 0);
  bool stayed = false;
  WhenReady([] { return qobject_cast<TFormFavirate*>(QApplication::activeModalWidget()) != nullptr; },
            [&stayed] {
              auto* d = qobject_cast<TFormFavirate*>(QApplication::activeModalWidget());
              d->TreePress(QPoint(5, d->tv_dir->viewport()->height() - 2));
              EXPECT_EQ(d->currentNode, nullptr);
              d->btnOK->click();
              stayed = d->isVisible() && QApplication::activeModalWidget() == d;
              d->reject();
            });
  w->CollectResource(other);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(S(BoxTexts().last()), "请选择收藏目录");
  EXPECT_FALSE(IsFavoriteResource(3123));
}

// The collect dialog files into the folder its tree shows selected, however the teacher selected
// it: by the arrow keys alone, or by the arrow keys after a click on another folder. Keys and
// clicks go through the X server under a window manager.
TEST_F(SpaceFlowTest, CollectByKeysFilesIntoTheFolderSelected) {
  if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (SpaceKeysOnX11)";
  TX11Input input;
  TFormSource* w = Library();
  PressMaths(w);
  const struct {
    const char* how;
    qint64 resource;
    bool clickFirst;  // a click on the first folder before the keys
  } cases[] = {{"by the keys alone", 3121, false}, {"by the keys after a click", 3123, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const int row = RowOf(w, c.resource);
    ASSERT_GT(row, 0);
    ASSERT_FALSE(IsFavoriteResource(c.resource));
    qint64 chosen = 0;
    bool seen = false;
    WhenReady(
        [&] {
          auto* d = qobject_cast<TFormFavirate*>(QApplication::activeModalWidget());
          return d && d->isActiveWindow() && input.HasKeyboard(d) && d->tv_dir->topLevelItemCount() > 0;
        },
        [&] {
          auto* d = qobject_cast<TFormFavirate*>(QApplication::activeModalWidget());
          seen = true;
          // A check that stops the case early still ends the dialog's loop.
          const auto end = qScopeGuard([d] {
            if (d->isVisible()) d->reject();
          });
          const QList<QTreeWidgetItem*> maths =
              d->tv_dir->findItems(QStringLiteral("数学收藏"), Qt::MatchRecursive);
          ASSERT_EQ(maths.size(), 1);
          chosen = maths.front()->data(0, Qt::UserRole).toLongLong();
          QTreeWidgetItem* top = d->tv_dir->topLevelItem(0);
          if (c.clickFirst) {
            // The click is aimed where the window manager has put the dialog, and it is the click
            // that makes the first folder current.
            ASSERT_TRUE(x11wm::Until([&] { return x11wm::Placed(d); }, 5000));
            d->tv_dir->setCurrentItem(maths.front());
            input.Click(d->tv_dir->viewport(), d->tv_dir->visualItemRect(top).center());
            ASSERT_TRUE(x11wm::Until([&] { return d->tv_dir->currentItem() == top; }, 2000));
          }
          for (int i = 0; i < 20 && d->tv_dir->currentItem() != maths.front(); ++i) {
            QTreeWidgetItem* before = d->tv_dir->currentItem();
            input.Key(d->tv_dir, Qt::Key_Down);
            ASSERT_TRUE(x11wm::Until([&] { return d->tv_dir->currentItem() != before; }, 2000))
                << "Down moved nothing";
          }
          ASSERT_EQ(d->tv_dir->currentItem(), maths.front());
          input.Key(d->tv_dir, Qt::Key_Return);
          EXPECT_TRUE(x11wm::Until([&] { return !d->isVisible(); }, 5000));
        });
    w->CollectResource(row);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(IsFavoriteResource(c.resource));
    EXPECT_EQ(qjson::Int(Sent(QStringLiteral("/TirvAPI/ResourceLibrary/CollectFavoriteResource")), "Directory"),
              chosen);
  }
}

// The case above on a private X server with openbox.
TEST(SpaceKeysOnX11, TheCollectDialogUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("SpaceFlowTest.CollectByKeys*"), QStringLiteral("1 test"));
}

TEST_F(SpaceFlowTest, PreviewTabsByWholeName) {
  TFormSource* w = Library();
  PressMaths(w);
  const int row = RowOf(w, 3120);
  ASSERT_GT(row, 0);
  const TSharedResource pdf = w->uploaddats[row - 1];
  const QString copy = WorkFolder() + QStringLiteral("3120.pdf");
  QFile::remove(copy);
  w->PreViewSource(pdf);
  ASSERT_EQ(w->pgList->count(), 2);
  EXPECT_EQ(w->pgList->currentIndex(), 1);
  EXPECT_EQ(S(w->pgList->widget(1)->objectName()), "PREVIEW3120");
  EXPECT_FALSE(w->pnlDetail->isVisible());
  TFormReaderMain* host = PreviewHostOf(w->pgList->widget(1));
  ASSERT_TRUE(host);
  ASSERT_TRUE(shelltest::WaitFor([host] { return host->isclose; }));
  EXPECT_TRUE(QFile::exists(copy));

  w->pgList->setCurrentIndex(0);
  w->PreViewSource(pdf);
  EXPECT_EQ(w->pgList->count(), 2);
  EXPECT_EQ(w->pgList->currentIndex(), 1);

  // An ID inside another one's digits gets a tab of its own; its failed start leaves it closable.
  TSharedResource inner = pdf;
  inner.ID = 312;
  w->PreViewSource(inner);
  ASSERT_EQ(w->pgList->count(), 3);
  EXPECT_EQ(S(w->pgList->currentWidget()->objectName()), "PREVIEW312");
  EXPECT_TRUE(BoxTexts().contains(QStringLiteral("文件在线预览失败"))) << S(BoxTexts().join("|"));
  EXPECT_TRUE(w->pgList->currentWidget()->property("CloseButton").toBool());

  emit w->pgList->tabCloseRequested(1);
  EXPECT_EQ(w->pgList->count(), 2);
  EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(SpaceFlowTest, CiteHostFromTheDetailWindow) {
  TfrmPreTaskInfo* info = OpenInfo(1001, kRunning, sNormal);
  ASSERT_EQ(info->tv->topLevelItemCount(), 1);
  QTreeWidgetItem* root = info->tv->topLevelItem(0);
  QTreeWidgetItem* lesson = Child(root, QStringLiteral("课堂教学"));
  QTreeWidgetItem* preview = Child(root, QStringLiteral("课前预习"));
  ASSERT_TRUE(lesson && preview);
  QTreeWidgetItem* cited = nullptr;
  for (int i = 0; i < lesson->childCount(); ++i)
    if (NodeData(lesson->child(i)).ResourceKind == 40) cited = lesson->child(i);
  ASSERT_TRUE(cited);
  info->tv->setCurrentItem(lesson);
  lesson->setSelected(true);

  bool ran = false;
  WhenReady([] { return frmCiteSourceLibrary && frmCiteSourceLibrary->isVisible() && FormSource; },
            [&, this] {
              ran = true;
              EXPECT_EQ(QApplication::activeModalWidget(), frmCiteSourceLibrary.data());
              EXPECT_TRUE(frmCiteSourceLibrary->btnSource->isChecked());
              EXPECT_TRUE(FormSource->isVisible());
              EXPECT_TRUE(frmCiteSourceLibrary->pnlClient->isAncestorOf(FormSource));
              EXPECT_EQ(S(frmCiteSourceLibrary->windowTitle()), "资源库引用");
              PressMaths(FormSource);
              TSharedResource r = FormSource->uploaddats.front();
              r.Title = cited->text(0);
              FormSource->CiteResource(r);
              EXPECT_EQ(S(BoxTexts().last()), S(space::kSameNameCite));
              // The same title under a folder is allowed: the teacher is asked.
              info->tv->setCurrentItem(preview);
              preview->setSelected(true);
              boxes_->answers.append(TMsgBoxAnswer{QMessageBox::Cancel, QString()});
              FormSource->CiteResource(r);
              EXPECT_EQ(S(BoxTexts().last()), S(space::kAskCite));
              // On OK the resource becomes a node under the selected one; a second cite is refused.
              const TSharedResource other = FormSource->uploaddats.at(1);
              FormSource->CiteResource(other);
              EXPECT_EQ(S(BoxTexts().last()), S(space::kAskCite));
              QTreeWidgetItem* added = Child(preview, other.Title);
              ASSERT_TRUE(added) << S(BoxTexts().join("|"));
              EXPECT_EQ(NodeData(added).ResourceKind, 40);
              EXPECT_EQ(NodeData(added).SOURCEID, other.ID);
              FormSource->CiteResource(other);
              EXPECT_EQ(S(BoxTexts().last()), S(space::kSameNameCite));

              frmCiteSourceLibrary->btnSpace->click();
              QPointer<TFormSpace> space = FormSpace;
              ASSERT_TRUE(space);
              EXPECT_TRUE(space->isVisible());
              EXPECT_FALSE(FormSource->isVisible());
              frmCiteSourceLibrary->btnSpace->click();
              EXPECT_EQ(FormSpace.data(), space.data());
              frmCiteSourceLibrary->btnSource->click();
              EXPECT_TRUE(FormSource->isVisible());
              EXPECT_EQ(S(PathTexts(FormSource).last()), "数学");
              frmCiteSourceLibrary->reject();
            });
  info->actCite->trigger();
  EXPECT_TRUE(ran);
  EXPECT_FALSE(frmCiteSourceLibrary);
  EXPECT_FALSE(FormSource);
  EXPECT_FALSE(FormSpace);
}

// Enter in a keyword box of the cite host's browsers searches as the box's search button does, and
// like that button starts nothing while a search runs (the button is disabled then): a search run
// from inside another would overwrite the list it fills.
TEST_F(SpaceFlowTest, EnterInAKeywordBoxIsItsSearchButton) {
  OpenInfo(1001, kRunning, sNormal);
  // The box that refuses a keyword is what a search of the personal space shows first.
  qsizetype boxesBefore = 0;
  const auto refused = [this, &boxesBefore] {
    return BoxTexts().size() > boxesBefore && BoxTexts().last() == space::kForbiddenKeyword;
  };
  const struct {
    const char* name;
    std::function<void()> show;  // brings the browser and its area up in the host
    std::function<QLineEdit*()> edit;
    std::function<QToolButton*()> button;
    QString keyword;
    std::function<bool()> searched;
  } cases[] = {
      {"the library",
       [] { frmCiteSourceLibrary->btnSource->click(); },
       [] { return FormSource->edt_content; },
       [] { return FormSource->btnSearch; },
       QStringLiteral("讲义"),
       [] { return FormSource->uploaddats.size() == 1 && FormSource->uploaddats.front().ID == 3120; }},
      {"my resources",
       [] { frmCiteSourceLibrary->btnSpace->click(); },
       [] { return FormSpace->edtSearch; },
       [] { return FormSpace->btnSearch; },
       QStringLiteral("课后_练习"),
       refused},
      {"my favourites",
       [] {
         frmCiteSourceLibrary->btnSpace->click();
         FormSpace->btnFav->click();
       },
       [] { return FormSpace->edtFavSearch; },
       [] { return FormSpace->btnFavSearch; },
       QStringLiteral("课后_练习"),
       refused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    boxesBefore = BoxTexts().size();
    bool ran = false;
    WhenReady([] { return frmCiteSourceLibrary && frmCiteSourceLibrary->isVisible() && FormSource; },
              [&] {
                ran = true;
                c.show();
                QLineEdit* edit = c.edit();
                QToolButton* button = c.button();
                ASSERT_TRUE(edit->isVisible() && button->isVisible());
                edit->setText(c.keyword);
                // A search runs.
                button->setEnabled(false);
                QTest::keyClick(edit, Qt::Key_Return);
                EXPECT_FALSE(c.searched());
                button->setEnabled(true);
                QTest::keyClick(edit, Qt::Key_Return);
                EXPECT_TRUE(c.searched());
                frmCiteSourceLibrary->reject();
              });
    frmPreTaskInfo->actCite->trigger();
    EXPECT_TRUE(ran);
  }
}

TEST_F(SpaceFlowTest, SpaceFoldersSearchFavouritesAndEvents) {
  auto* w = new TFormSpace;
  FormSpace = w;
  w->resize(1000, 640);
  w->show();
  w->RefreshShow();
  const qint64 root = w->CurrentDir;
  ASSERT_EQ(w->DirBtn.size(), 1);
  const auto rowOf = [w](const QString& name) {
    for (int i = 0; i < w->SpaceEntries().size(); ++i)
      if (w->SpaceEntries()[i].Name() == name) return i + 1;
    return -1;
  };
  const auto names = [w] {
    QStringList list;
    for (const space::TSpaceEntry& e : w->SpaceEntries()) list << e.Name();
    return list;
  };
  ASSERT_GT(rowOf(QStringLiteral("教学资源")), 0) << S(names().join("|"));
  EXPECT_LT(rowOf(QStringLiteral("收藏夹")), 0);

  // Three folders deep: a double click, then the popups of the path steps.
  emit w->AdvGrid_space->cellDoubleClicked(rowOf(QStringLiteral("教学资源")), 1);
  ASSERT_EQ(w->DirBtn.size(), 2);
  EXPECT_EQ(S(w->DirBtn[1].btn->text()), "教学资源");
  EXPECT_TRUE(names().contains(QStringLiteral("课后练习.pdf")));
  const auto popupItem = [](const TDirBtn& step, const QString& text) -> QAction* {
    for (QAction* a : step.pop->actions())
      if (a->text() == text) return a;
    return nullptr;
  };
  QAction* unit = popupItem(w->DirBtn[1], QStringLiteral("第一单元"));
  ASSERT_TRUE(unit);
  unit->trigger();
  ASSERT_EQ(w->DirBtn.size(), 3);
  EXPECT_TRUE(names().contains(QStringLiteral("单元资料包.rar"))) << S(names().join("|"));
  EXPECT_TRUE(names().contains(QStringLiteral("单元导入视频.mp4")));
  // The packed file cannot be previewed; its menu says so.
  const int rar = rowOf(QStringLiteral("单元资料包.rar"));
  w->AdvGrid_space->selectRow(rar);
  w->PrepareMenu(false, rar);
  EXPECT_FALSE(w->actPreview->isEnabled());
  EXPECT_TRUE(w->actCite->isEnabled());
  EXPECT_TRUE(w->actBack->isEnabled());
  QAction* exercises = popupItem(w->DirBtn[2], QStringLiteral("课后练习"));
  ASSERT_TRUE(exercises);
  exercises->trigger();
  ASSERT_EQ(w->DirBtn.size(), 4);
  const int frozen = rowOf(QStringLiteral("已冻结的练习卷.pdf"));
  ASSERT_GT(frozen, 0);
  w->AdvGrid_space->clearSelection();
  w->AdvGrid_space->selectRow(frozen);
  EXPECT_EQ(S(w->lblSpaceStatus->text()), "是否冻结：冻结");
  w->PrepareMenu(false, frozen);
  EXPECT_FALSE(w->actPreview->isEnabled());
  EXPECT_FALSE(w->actCite->isEnabled());
  // A name too wide for its column is cut with "...".
  for (int r = 1; r <= w->SpaceEntries().size(); ++r) {
    auto* name = w->AdvGrid_space->cellWidget(r, 1)->findChild<QLabel*>(QStringLiteral("name"));
    if (w->SpaceEntries()[r - 1].Name().startsWith(QStringLiteral("七年级数学上册"))) {
      EXPECT_TRUE(name->property("shownName").toString().endsWith(QStringLiteral("...")));
    }
  }
  w->DirBtn[0].btn->click();
  EXPECT_EQ(w->CurrentDir, root);
  ASSERT_EQ(w->DirBtn.size(), 1);

  // A keyword with "_" is refused and nothing is searched.
  w->edtSearch->setText(QStringLiteral("课后_练习"));
  w->btnSearch->click();
  EXPECT_EQ(S(BoxTexts().last()), S(space::kForbiddenKeyword));
  EXPECT_TRUE(w->edtSearch->text().isEmpty());

  // Icon mode with several items selected shows the counts.
  emit w->AdvGrid_space->cellDoubleClicked(rowOf(QStringLiteral("教学资源")), 1);
  w->btnSpaceIcon->click();
  ASSERT_GT(w->lv_spaceicon->count(), 2);
  w->lv_spaceicon->selectAll();
  EXPECT_EQ(S(w->lblSpaceTitle->text()), S(QStringLiteral("已选中%1条记录").arg(w->lv_spaceicon->count())));
  EXPECT_EQ(S(w->lblSpaceTime->text()), "文件夹：1个");
  EXPECT_EQ(S(w->lblSpaceSize->text()), S(QStringLiteral("文件：  %1个").arg(w->lv_spaceicon->count() - 1)));

  // A save into the shown folder reloads it; into another folder, nothing happens.
  w->ResourcesInfo.clear();
  w->RefreshSaveDir(w->CurrentDir + 1000);
  EXPECT_TRUE(w->ResourcesInfo.isEmpty());
  w->RefreshSaveDir(w->CurrentDir);
  EXPECT_FALSE(w->ResourcesInfo.isEmpty());
  w->ResourcesInfo.clear();
  TSpaceEvent reload(WM_SPACE_RELOAD, 0);
  QCoreApplication::sendEvent(w, &reload);
  EXPECT_FALSE(w->ResourcesInfo.isEmpty());

  // The free-tab event closes the resource's tab and keeps its copy.
  w->btnSpaceList->click();
  const int pdfRow = rowOf(QStringLiteral("课后练习.pdf"));
  ASSERT_GT(pdfRow, 0);
  const TSharedResource pdf = w->SpaceEntries()[pdfRow - 1].Res;
  emit w->AdvGrid_space->cellClicked(pdfRow, 2);
  ASSERT_EQ(w->pgSpaceTabs->count(), 2);
  TFormReaderMain* host = PreviewHostOf(w->pgSpaceTabs->widget(1));
  ASSERT_TRUE(host);
  ASSERT_TRUE(shelltest::WaitFor([host] { return host->isclose; }));
  const QString copy = WorkFolder() + host->sFilename;
  EXPECT_TRUE(QFile::exists(copy));
  TSpaceEvent free(WM_SPACE_FREEPREVIEW, pdf.ID);
  QCoreApplication::sendEvent(w, &free);
  EXPECT_EQ(w->pgSpaceTabs->count(), 1);
  EXPECT_TRUE(QFile::exists(copy));
  QFile::remove(copy);

  // Favourites narrowed by the collect dates and to excellent ones.
  w->btnFav->click();
  const auto favNames = [w] {
    QStringList list;
    for (const space::TSpaceEntry& e : w->FavEntries())
      if (!e.IsFolder) list << e.Name();
    return list;
  };
  EXPECT_EQ(favNames().size(), 5) << S(favNames().join("|"));
  {
    // The "精" badge stands in the name's line, before the name; the date line under an excellent
    // resource starts where the dates of the others start. Read from what the labels paint: where
    // each line's first dark pixel stands in the cell.
    QWidget *badged = nullptr, *plain = nullptr;
    for (int r = 1; r <= w->FavEntries().size(); ++r) {
      if (w->FavEntries()[r - 1].IsFolder) continue;
      QWidget* cell = w->AdvGrid_fav->cellWidget(r, 1);
      ASSERT_TRUE(cell);
      (cell->findChild<QLabel*>(QStringLiteral("badge")) ? badged : plain) = cell;
    }
    ASSERT_TRUE(badged && plain);
    ASSERT_TRUE(shelltest::WaitFor([&] { return badged->isVisible() && plain->isVisible() && badged->width() > 0; }));
    // The first column (from the left) in a label's rectangle of the cell that holds ink.
    const auto firstInk = [](QWidget* cell, QWidget* part) {
      const QImage shot = cell->grab().toImage();
      const QRect area = part->geometry();
      for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
          if (qGray(shot.pixel(x, y)) < 160) return x;
      return -1;
    };
    auto* badgedDate = badged->findChild<QLabel*>(QStringLiteral("date"));
    auto* plainDate = plain->findChild<QLabel*>(QStringLiteral("date"));
    auto* badgedName = badged->findChild<QLabel*>(QStringLiteral("name"));
    auto* badge = badged->findChild<QLabel*>(QStringLiteral("badge"));
    ASSERT_TRUE(badgedDate && plainDate && badgedName && badge);
    const int plainStart = firstInk(plain, plainDate);
    ASSERT_GE(plainStart, 0);
    EXPECT_LE(qAbs(firstInk(badged, badgedDate) - plainStart), 2)
        << "the date line of an excellent resource starts elsewhere";
    EXPECT_LE(qAbs(badge->x() - plainStart), 3) << "the badge stands where the names start";
    const int nameStart = firstInk(badged, badgedName);
    EXPECT_GT(nameStart, badge->geometry().right()) << "the name starts after the badge";
    EXPECT_LE(nameStart - badge->geometry().right(), 8) << "a gap between the badge and the name";
    EXPECT_LE(qAbs(badge->geometry().center().y() - badgedName->geometry().center().y()), 2)
        << "the badge stands in the name's line";
  }
  w->dtStart->setDate(QDate::currentDate().addDays(-7));
  w->RefreshFavorites();
  EXPECT_EQ(favNames().size(), 2) << S(favNames().join("|"));
  w->chkChoiced->click();
  EXPECT_EQ(S(favNames().join("|")), "函数图像动画.swf");
  w->AdvGrid_fav->selectRow(w->inFavDirCount + 1);
  EXPECT_EQ(S(w->lblFavScore->text()), "5.0");
  EXPECT_EQ(S(w->lblFavAuthor->text()), "李明");
  EXPECT_TRUE(
      w->AdvGrid_fav->cellWidget(w->inFavDirCount + 1, 1)->findChild<QLabel*>(QStringLiteral("badge")));
}

// The details of the library and of the favourites show the subject, the grade and the textbook
// the stand-in files each demo resource under, as it answers for them.
TEST_F(SpaceFlowTest, DetailsShowTheSubjectGradeAndTextbookTheResourceIsFiledUnder) {
  struct TCase {
    qint64 id;
    const char *subject, *grade, *textbook;
  };
  const TCase library[] = {
      {3120, "学科：数学", "年级：七年级", "教材：人教版数学七年级上册"},
      {3130, "学科：数学", "年级：七年级", "教材：人教版数学七年级上册"},
      {3002, "学科：数学", "年级：七年级", "教材：人教版数学七年级上册"},
  };
  TFormSource* lib = Library();
  PressMaths(lib);
  for (const TCase& c : library) {
    SCOPED_TRACE(c.id);
    // The hit may sit on another page of the mathematics node.
    lib->FirstPage();
    while (RowOf(lib, c.id) < 0 && lib->btnNext->isEnabled()) lib->NextPage();
    const int row = RowOf(lib, c.id);
    ASSERT_GT(row, 0);
    lib->AdvGrid_source->clearSelection();
    lib->AdvGrid_source->selectRow(row);
    EXPECT_EQ(S(lib->lblSubject->text()), c.subject);
    EXPECT_EQ(S(lib->lblGrade->text()), c.grade);
    EXPECT_EQ(S(lib->lblTextbook->text()), c.textbook);
  }

  auto* space = new TFormSpace;
  FormSpace = space;
  space->resize(1000, 640);
  space->show();
  space->RefreshShow();
  space->btnFav->click();
  const TCase favourites[] = {
      {3104, "学科：语文", "年级：九年级", "教材：人教版语文九年级全一册"},
      {3101, "学科：物理", "年级：八年级", "教材：人教版物理八年级上册"},
  };
  for (const TCase& c : favourites) {
    SCOPED_TRACE(c.id);
    int row = -1;
    const space::TSpaceEntries entries = space->FavEntries();
    for (int i = 0; i < entries.size(); ++i)
      if (!entries[i].IsFolder && entries[i].Res.ID == c.id) row = i + 1;
    ASSERT_GT(row, 0);
    space->AdvGrid_fav->clearSelection();
    space->AdvGrid_fav->selectRow(row);
    EXPECT_EQ(S(space->lblFavSubject->text()), c.subject);
    EXPECT_EQ(S(space->lblFavGrade->text()), c.grade);
    EXPECT_EQ(S(space->lblFavTextbook->text()), c.textbook);
  }
}

// What Qt shows of a caption: "&&" as "&", a single "&" marks the next character as a shortcut and
// is not shown; in a menu item everything after a tab is the shortcut's column.
QString Shown(const QString& caption, bool menu) {
  const QString text = menu ? caption.section(QLatin1Char('\t'), 0, 0) : caption;
  QString out;
  for (int i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// Folder and resource names from the platform on the path steps, their pop-up items and the preview
// tabs show as typed: a "&" is no shortcut, markup no markup, a tab a blank.
TEST_F(SpaceFlowTest, NamesFromOutsideShowAsTypedOnButtonsTabsAndMenus) {
  const QString names[] = {QStringLiteral("A&B班"), QStringLiteral("<b>粗体</b>班"),
                           QStringLiteral("甲\t乙班")};
  qint64 root = 0;
  {
    TFormSpace probe;
    root = probe.CurrentDir;
  }
  ASSERT_GT(root, 0);
  for (const QString& name : names) {
    qint64 id = 0;
    QString error;
    ASSERT_TRUE(ResApi.CreateDirectory(name, root, id, error)) << S(error);
  }
  auto* w = new TFormSpace;
  FormSpace = w;
  w->resize(1000, 640);
  w->show();
  for (const QString& name : names) {
    SCOPED_TRACE(S(name));
    QString typed = name;
    typed.replace(QLatin1Char('\t'), QLatin1Char(' '));
    ASSERT_GE(w->DirBtn.size(), 1);
    // The root step's pop-up item of the folder.
    QAction* item = nullptr;
    for (QAction* a : w->DirBtn[0].pop->actions())
      if (Shown(a->text(), true) == typed) item = a;
    ASSERT_NE(item, nullptr);
    // Opened through it, the folder's own step.
    item->trigger();
    ASSERT_EQ(w->DirBtn.size(), 2);
    EXPECT_EQ(S(Shown(w->DirBtn[1].btn->text(), false)), S(typed));
    w->StepClick(false, 0);
    ASSERT_EQ(w->DirBtn.size(), 1);
    // A preview tab of a resource with the name.
    QTabWidget tabs;
    auto* page = new QWidget;
    SetPlainToolTip(page, name + QStringLiteral(".txt"));
    tabs.addTab(page, QString());
    FitTabCaption(&tabs, page);
    EXPECT_EQ(S(Shown(tabs.tabText(0), false)), S(typed + QStringLiteral(".txt")));
  }
}

using qovtest::TransferWatch;

// A file uploaded and completed as the upload manager completes it (its name, size, ticket and
// folder; no time) shows the platform's time of the upload under its name and beside "创建时间：" in
// the details, also once the list is sorted from the local cache.
TEST_F(SpaceFlowTest, AnUploadedFileShowsWhenItCameInTheListAndTheDetails) {
  auto* w = new TFormSpace;
  FormSpace = w;
  w->resize(1000, 640);
  w->show();
  w->RefreshShow();
  const qint64 folder = w->CurrentDir;
  const QString work = qovtest::EnvRoot() + "/upload-time";
  const QString name = QStringLiteral("单元小结.txt");
  ASSERT_TRUE(QDir().mkpath(work));
  {
    QFile f(work + "/" + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3 * 1024 + 7, 'x'));
  }
  QDateTime before = QDateTime::currentDateTime();
  before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
  QString ticket, error, uid;
  ASSERT_TRUE(ResApi.PreUploadResource(name, 3, 0, folder, ticket, error)) << S(error);
  TransferWatch watch;
  ASSERT_TRUE(TransUploadFile(ticket, name, work, "127.0.0.1", standin().FilePort(), 0, &watch, &error, &uid))
      << S(error);
  ASSERT_TRUE(shelltest::WaitFor([&] { return watch.finished || !watch.error.isEmpty(); }, 120000));
  ASSERT_TRUE(watch.finished) << S(watch.error);
  TUploadData data(1);
  data[0].Title = name;
  data[0].ResourceSize = 3;
  data[0].TaskIdentity = ticket;
  data[0].Dir = folder;
  ASSERT_TRUE(ResApi.CompleteUploadResource(data, error)) << S(error);
  const QDateTime after = QDateTime::currentDateTime();

  w->RefreshShow();
  for (int sort : {0, 1}) {
    SCOPED_TRACE(sort);
    w->cbSort->setCurrentIndex(sort);
    int row = -1;
    for (int i = 0; i < w->SpaceEntries().size(); ++i)
      if (w->SpaceEntries()[i].Name() == name) row = i + 1;
    ASSERT_GT(row, 0);
    const QString time = w->SpaceEntries()[row - 1].Date();
    const QDateTime when = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_TRUE(when.isValid()) << S(time);
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);
    auto* cell = w->AdvGrid_space->cellWidget(row, 1)->findChild<QLabel*>(QStringLiteral("date"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->text().contains(time)) << S(cell->text());
    w->AdvGrid_space->clearSelection();
    w->AdvGrid_space->selectRow(row);
    EXPECT_EQ(S(w->lblSpaceTime->text()), S(QStringLiteral("创建时间：") + time));
  }
}

}  // namespace
