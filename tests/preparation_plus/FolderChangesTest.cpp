// The folder page inside the real task window: deleting several entries, a new link, the tick-box
// rules and the discussion, each against the stand-in.
#include <functional>

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QWindow>

#include "PlusFixture.h"
#include "ShellTestSupport.h"
#include "TestEnv.h"
#include "TipCheck.h"
#include "UUploadMain.h"
#include "UnitPreTalkPanel.h"
#include "UnitPreTask.h"
#include "UnitPreTaskSplitURL.h"
#include "UnitReaderMain.h"
#include "UnitResForms.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "uFileDialog.h"
#include "uShowText.h"

namespace {

using namespace preptest;

const QString kRunning = QStringLiteral("任务进展状态：进行中");

class FolderChangesTest : public plustest::PlusTest {
 protected:
  // A node of task 1001 made through the web side, so that each test works on its own folder.
  qint64 Make(qint64 parent, int kind, const QString& name, qint64 source = 0, const QString& url = {}) {
    rTask t;
    t.ParentID = parent;
    t.ResourceKind = kind;
    t.PreparingName = name;
    t.Creater = t.Master = CurUserInfo.ID;
    t.SOURCEID = source;
    t.RefURL = url;
    t.CreateMethod = 4;
    QString error;
    const qint64 id = kind == 2    ? RuvApi.CreateTaskPreparing(t, error)
                      : kind == 50 ? RuvApi.CreateTaskReferences(t, error)
                                   : RuvApi.CreateTaskResource(t, error);
    EXPECT_GT(id, 0) << S(error);
    return id;
  }
  TfrmPreTaskInfo* Open(qint64 select) {
    TfrmPreTaskInfo* w = OpenInfo(1001, kRunning, sNormal);
    w->SelectByID(select);
    return w;
  }
  QTreeWidgetItem* Entry(const QString& name) const {
    return frmPreTaskInfoPlus->lv->findItems(name, Qt::MatchExactly, 0).value(0);
  }
  QStringList Listed() const {
    QStringList names;
    for (int i = 0; i < frmPreTaskInfoPlus->lv->topLevelItemCount(); ++i)
      names << frmPreTaskInfoPlus->lv->topLevelItem(i)->text(0);
    return names;
  }
  QStringList Tabs() const {
    QStringList names;
    QTabWidget* tabs = frmPreTaskInfoPlus->pgPreview;
    for (int i = 1; i < tabs->count(); ++i) names << tabs->widget(i)->objectName();
    return names;
  }
  static QList<qint64> Ids(const qjson::Json& body, const char* member) {
    QList<qint64> ids;
    for (const qjson::Json& v : qjson::Member(body, member)) ids << v.get<qint64>();
    return ids;
  }
};

TEST_F(FolderChangesTest, DeletingFoldersAndALinkSendsThemApartAndClosesTheirPreviews) {
  const qint64 top = Make(1001, 2, QStringLiteral("整理"));
  const qint64 first = Make(top, 2, QStringLiteral("甲夹"));
  const qint64 picture = Make(first, 40, QStringLiteral("数轴.jpg"), 3005);
  const qint64 inner = Make(first, 50, QStringLiteral("里链"), 0, "https://example.org/inner");
  const qint64 second = Make(top, 2, QStringLiteral("乙夹"));
  const qint64 link = Make(top, 50, QStringLiteral("外链"), 0, "https://example.org/outer");
  const qint64 kept = Make(top, 40, QStringLiteral("学习要点.txt"), 3004);
  ASSERT_GT(kept, 0);
  TfrmPreTaskInfo* w = Open(top);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  ASSERT_TRUE(page);
  EXPECT_EQ(Listed(), (QStringList{"甲夹", "乙夹", "学习要点.txt", "外链"}));
  page->PreViewSource(3005, QStringLiteral("数轴.jpg"));
  page->PreViewSource(3004, QStringLiteral("学习要点.txt"));
  page->PreViewRefURL(inner, QStringLiteral("里链"), "https://example.org/inner");
  page->PreViewRefURL(link, QStringLiteral("外链"), "https://example.org/outer");
  for (int i = 1; i < page->pgPreview->count(); ++i) {
    TFormReaderMain* host = PreviewHostOf(page->pgPreview->widget(i));
    if (!host) continue;
    ASSERT_TRUE(shelltest::WaitFor([&] { return host->isclose; }));
  }
  const QStringList open = {"PREVIEW3005", "PREVIEW3004", "WEBPREVIEW" + QString::number(inner),
                            "WEBPREVIEW" + QString::number(link)};
  ASSERT_EQ(Tabs(), open);

  EXPECT_EQ(BoxTexts().filter(TfrmPreTaskInfoPlus::kPreviewFailed), QStringList());

  // Nothing ticked, then a refusal of the server: nothing changes.
  boxes_->calls.clear();
  page->btnDeleteClick();
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kTickToDelete});
  for (const char* name : {"甲夹", "乙夹", "外链"})
    Entry(QString::fromUtf8(name))->setCheckState(0, Qt::Checked);
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/DeleteTaskListContent"),
                                 QStringLiteral("envelope"), 0, 1));
  boxes_->calls.clear();
  page->btnDeleteClick();
  ASSERT_EQ(BoxTexts().size(), 2);
  EXPECT_EQ(BoxTexts()[0], TfrmPreTaskInfoPlus::kConfirmDelete);
  EXPECT_TRUE(BoxTexts()[1].startsWith(TfrmPreTaskInfoPlus::kDeleteFailed));
  EXPECT_EQ(Tabs(), open);
  EXPECT_TRUE(w->FindNode(first) && w->FindNode(second) && w->FindNode(link));
  EXPECT_EQ(Listed().size(), 4);

  // Cancel asks and sends nothing.
  boxes_->calls.clear();
  boxes_->answers = {TMsgBoxAnswer{QMessageBox::Cancel, {}}};
  page->btnDeleteClick();
  EXPECT_EQ(BoxTexts(), QStringList{TfrmPreTaskInfoPlus::kConfirmDelete});
  EXPECT_TRUE(w->FindNode(first));

  boxes_->calls.clear();
  page->btnDeleteClick();
  EXPECT_EQ(BoxTexts(), (QStringList{TfrmPreTaskInfoPlus::kConfirmDelete, TfrmPreTaskInfoPlus::kDeleted}));
  const qjson::Json sent = Sent(QStringLiteral("/RuvAPI/Task/DeleteTaskListContent"));
  EXPECT_EQ(Ids(sent, "FolderList"), (QList<qint64>{first, second}));
  EXPECT_EQ(Ids(sent, "ResourceList"), QList<qint64>{link});
  // The folder's picture and link and the ticked link close; the untouched text stays.
  EXPECT_EQ(Tabs(), QStringList{"PREVIEW3004"});
  EXPECT_FALSE(w->FindNode(first));
  EXPECT_FALSE(w->FindNode(picture));
  EXPECT_FALSE(w->FindNode(second));
  EXPECT_FALSE(w->FindNode(link));
  EXPECT_EQ(NodeID(w->tv->currentItem()), top);
  EXPECT_EQ(Listed(), QStringList{"学习要点.txt"});
  for (const rTask& t : CurTaskInfo.PreparingList)
    if (t.ID == first || t.ID == second) {
      EXPECT_EQ(t.Enabled, 0);
    }

  // The server agrees.
  rTaskInfo info;
  QString error;
  ASSERT_TRUE(RuvApi.GetTaskContent(1001, CurUserInfo.ID, info, error)) << S(error);
  for (const lTask* list : {&info.PreparingList, &info.ResourceList, &info.ReferencesList})
    for (const rTask& t : *list) EXPECT_FALSE(t.ID == first || t.ID == picture || t.ID == link) << t.ID;
}

// "删除" of the task window closes the previews of what it deletes by their whole names, each as
// its close button would: "PREVIEW30041" is not the preview of 3004, and a preview still opening
// its file stays with its box.
TEST_F(FolderChangesTest, DeletingInTheTaskWindowClosesExactlyThePreviewsBelowTheNode) {
  struct Case {
    const char* name;
    bool deleteFolder;  // the folder holding the resource and a link, else the resource itself
    bool stillOpening;  // the resource's preview has not opened its file yet
    QStringList left;
    QStringList boxes;
  } const cases[] = {
      {"the resource", false, false, {"PREVIEW30041"}, {}},
      {"its folder", true, false, {"PREVIEW30041"}, {}},
      {"a resource still opening",
       false,
       true,
       {"PREVIEW30041", "PREVIEW3004"},
       {TfrmPreTaskInfoPlus::kStillOpening}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qint64 top = Make(1001, 2, QStringLiteral("整理%1").arg(++n));
    const qint64 folder = Make(top, 2, QStringLiteral("内层"));
    const qint64 text = Make(folder, 40, QStringLiteral("学习要点.txt"), 3004);
    const qint64 link = Make(folder, 50, QStringLiteral("外链"), 0, "https://example.org/outer");
    TfrmPreTaskInfo* w = Open(folder);
    TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
    ASSERT_TRUE(page);
    // A tab whose name holds 3004 inside a longer ID, opened first so that it is found first.
    page->PreViewSource(30041, QStringLiteral("另一个.txt"));
    page->PreViewSource(3004, QStringLiteral("学习要点.txt"));
    page->PreViewRefURL(link, QStringLiteral("外链"), "https://example.org/outer");
    for (int i = 1; i < page->pgPreview->count(); ++i) {
      if (TFormReaderMain* host = PreviewHostOf(page->pgPreview->widget(i))) {
        ASSERT_TRUE(shelltest::WaitFor([&] { return host->isclose; }));
      }
    }
    ASSERT_EQ(Tabs(), (QStringList{"PREVIEW30041", "PREVIEW3004", "WEBPREVIEW" + QString::number(link)}));
    if (c.stillOpening)
      PreviewHostOf(page->pgPreview->widget(page->FindPreviewTab(QStringLiteral("PREVIEW3004"))))->isclose =
          false;

    QTreeWidgetItem* doomed = w->FindNode(c.deleteFolder ? folder : text);
    ASSERT_TRUE(doomed);
    w->tv->setCurrentItem(doomed);
    doomed->setSelected(true);
    boxes_->calls.clear();
    boxes_->answers = {TMsgBoxAnswer{QMessageBox::Ok, {}}};
    w->btnDelete->click();
    EXPECT_FALSE(w->FindNode(c.deleteFolder ? folder : text));
    QStringList left = c.left;
    if (!c.deleteFolder) left << "WEBPREVIEW" + QString::number(link);
    EXPECT_EQ(Tabs(), left);
    EXPECT_EQ(BoxTexts().mid(1), c.boxes);
    if (c.stillOpening)
      PreviewHostOf(page->pgPreview->widget(page->FindPreviewTab(QStringLiteral("PREVIEW3004"))))->isclose =
          true;
    CloseInfo();
  }
}

TEST_F(FolderChangesTest, DeletingTheSelectedEntryFromItsOwnListSelectsItsParent) {
  const qint64 top = Make(1001, 2, QStringLiteral("单选"));
  const qint64 link = Make(top, 50, QStringLiteral("独链"), 0, "https://example.org/alone");
  TfrmPreTaskInfo* w = Open(link);
  ASSERT_EQ(Listed(), QStringList{"独链"});
  Entry(QStringLiteral("独链"))->setCheckState(0, Qt::Checked);
  frmPreTaskInfoPlus->btnDeleteClick();
  EXPECT_FALSE(w->FindNode(link));
  EXPECT_EQ(NodeID(w->tv->currentItem()), top);
  EXPECT_EQ(CurTaskInfo.SelectPreparingID, top);
  EXPECT_TRUE(Listed().isEmpty());
}

TEST_F(FolderChangesTest, ANewLinkGoesUnderTheSelectedFolder) {
  const qint64 top = Make(1001, 2, QStringLiteral("链接夹"));
  TfrmPreTaskInfo* w = Open(top);
  QString caption;
  WhenReady([] { return frmPreTaskSplitURL && frmPreTaskSplitURL->isVisible(); },
            [&] {
              caption = frmPreTaskSplitURL->windowTitle();
              frmPreTaskSplitURL->edtPreparingName->setText(QStringLiteral("  数轴资料  "));
              frmPreTaskSplitURL->mmoRefURL->setPlainText("https://example.org/axis");
              frmPreTaskSplitURL->mmoPreparingComm->setPlainText(QStringLiteral("课前看"));
              frmPreTaskSplitURL->btnOK->click();
            });
  frmPreTaskInfoPlus->actLinkClick();
  EXPECT_EQ(caption, kNewLinkCaption);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  const qjson::Json sent = Sent(QStringLiteral("/RuvAPI/Task/CreateTaskReferences"));
  EXPECT_EQ(qjson::Int(sent, "ParentID"), top);
  EXPECT_EQ(S(qjson::Text(sent, "PreparingName")), "数轴资料");
  EXPECT_EQ(qjson::Int(sent, "LevelSeq"), 1);
  QTreeWidgetItem* folder = w->FindNode(top);
  ASSERT_TRUE(folder);
  ASSERT_EQ(folder->childCount(), 1);
  EXPECT_EQ(S(folder->child(0)->text(0)), "数轴资料");
  EXPECT_EQ(NodeData(folder->child(0)).ResourceKind, 50);
  EXPECT_EQ(S(NodeData(folder->child(0)).RefURL), "https://example.org/axis");
  EXPECT_EQ(Listed(), QStringList{"数轴资料"});
  EXPECT_EQ(S(CurTaskInfo.ReferencesList.last().PreparingComm), "课前看");

  // A refused creation adds nothing.
  ASSERT_TRUE(standin().SetFault(QStringLiteral("/RuvAPI/Task/CreateTaskReferences"),
                                 QStringLiteral("envelope"), 0, 1));
  WhenReady([] { return frmPreTaskSplitURL && frmPreTaskSplitURL->isVisible(); },
            [&] {
              frmPreTaskSplitURL->edtPreparingName->setText(QStringLiteral("第二个"));
              frmPreTaskSplitURL->mmoRefURL->setPlainText("https://example.org/two");
              frmPreTaskSplitURL->btnOK->click();
            });
  frmPreTaskInfoPlus->actLinkClick();
  ASSERT_EQ(BoxTexts().size(), 1);
  EXPECT_TRUE(BoxTexts()[0].startsWith(TfrmPreTaskInfoPlus::kCreateFailed));
  EXPECT_EQ(folder->childCount(), 1);
  EXPECT_EQ(Listed(), QStringList{"数轴资料"});
}

// Where a click on an entry lands: on its name or on its tick box.
QPoint NamePoint(QTreeWidget* lv, QTreeWidgetItem* item) {
  return lv->visualItemRect(item).center();
}
QPoint BoxPoint(QTreeWidget* lv, QTreeWidgetItem* item) {
  QStyleOptionViewItem opt;
  opt.initFrom(lv);
  opt.rect = lv->visualRect(lv->indexFromItem(item, 0));
  opt.features |= QStyleOptionViewItem::HasCheckIndicator;
  return lv->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, lv).center();
}

// One click of a tick-box table: where it lands, then the ticks, "全选" and the current entry.
enum TAt { Name, Box, All };
struct TTickStep {
  const char* what;
  TAt at;
  int entry;
  QList<bool> ticks;
  bool all;
  int current;  // -1: no current entry, -2: not looked at
};
// Runs the steps on the page's list, clicking entries through click(entry, at).
void RunTickSteps(TfrmPreTaskInfoPlus* page, const QList<TTickStep>& steps,
                  const std::function<void(int, TAt)>& click) {
  QTreeWidget* lv = page->lv;
  for (const TTickStep& s : steps) {
    SCOPED_TRACE(s.what);
    if (s.at == All)
      QTest::mouseClick(page->chkAll, Qt::LeftButton);
    else
      click(s.entry, s.at);
    for (int i = 0; i < int(s.ticks.size()); ++i)
      EXPECT_EQ(lv->topLevelItem(i)->checkState(0) == Qt::Checked, s.ticks[i]) << i;
    EXPECT_EQ(page->chkAll->isChecked(), s.all);
    if (s.current >= 0) {
      EXPECT_EQ(lv->currentItem(), lv->topLevelItem(s.current));
      // Both views share one selection.
      EXPECT_EQ(page->lvIcon->currentIndex().row(), s.current);
    } else if (s.current == -1) {
      EXPECT_FALSE(lv->currentItem() && lv->currentItem()->isSelected());
    }
  }
}

TEST_F(FolderChangesTest, TheTickBoxRules) {
  const qint64 top = Make(1001, 2, QStringLiteral("勾选"));
  for (const char* name : {"一.txt", "二.txt", "三.txt"}) Make(top, 40, QString::fromUtf8(name), 3004);
  Open(top);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  page->resize(900, 700);
  QTreeWidget* lv = page->lv;
  ASSERT_EQ(Listed().size(), 3);
  const QList<TTickStep> steps = {
      {"a click on a name ticks and selects it", Name, 0, {true, false, false}, false, 0},
      {"a click on its box unticks it once", Box, 0, {false, false, false}, false, 0},
      {"a click on another box ticks it", Box, 1, {false, true, false}, false, 1},
      {"a click on a third name ticks and selects it", Name, 2, {false, true, true}, false, 2},
      {"ticking the last one ticks 全选", Name, 0, {true, true, true}, true, 0},
      {"a click on a ticked name unticks it and 全选", Name, 1, {true, false, true}, false, -1},
      {"全选 ticks every entry", All, 0, {true, true, true}, true, -2},
      {"全选 again unticks every entry", All, 0, {false, false, false}, false, -2},
  };
  RunTickSteps(page, steps, [lv](int entry, TAt at) {
    QTreeWidgetItem* item = lv->topLevelItem(entry);
    QTest::mouseClick(lv->viewport(), Qt::LeftButton, {},
                      at == Name ? NamePoint(lv, item) : BoxPoint(lv, item));
  });
  // An empty list: "全选" changes no entry and nothing breaks.
  page->LoadPlus(top, 999999);
  QTest::mouseClick(page->chkAll, Qt::LeftButton);
  EXPECT_EQ(lv->topLevelItemCount(), 0);
}

// Where a click on an entry of the icon view lands: on its picture, or on its tick box.
QPoint PicturePoint(QListView* view, const QModelIndex& index) {
  const QRect r = view->visualRect(index);
  return QPoint(r.center().x(), r.top() + view->iconSize().height() / 2);
}
QPoint IconBoxPoint(QListView* view, const QModelIndex& index) {
  QStyleOptionViewItem opt;
  opt.initFrom(view);
  opt.rect = view->visualRect(index);
  opt.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration |
                  QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::WrapText;
  opt.decorationPosition = QStyleOptionViewItem::Top;
  opt.decorationSize = view->iconSize();
  opt.displayAlignment = Qt::AlignHCenter | Qt::AlignTop;
  opt.text = index.data().toString();
  opt.icon = index.data(Qt::DecorationRole).value<QIcon>();
  return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view).center();
}

// A double click as the window system delivers it: its last release waits in the event queue, so
// that it arrives while the double click's action still runs (a preview first asks the server).
void DoubleClick(QWidget* viewport, QPoint at) {
  QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
  QTest::mousePress(viewport, Qt::LeftButton, {}, at);
  QCoreApplication::postEvent(
      viewport, new QMouseEvent(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
  QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
}

TEST_F(FolderChangesTest, TheIconViewShowsTheSameEntriesTicksAndSelection) {
  const qint64 top = Make(1001, 2, QStringLiteral("图标夹"));
  Make(top, 2, QStringLiteral("子夹"));
  Make(top, 40, QStringLiteral("一.txt"), 3004);
  Make(top, 40, QStringLiteral("数轴.jpg"), 3005);
  Make(top, 50, QStringLiteral("外链"), 0, "https://example.org/outer");
  Open(top);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  page->resize(900, 700);
  QListView* icons = page->lvIcon;
  QTest::mouseClick(page->btnIcon, Qt::LeftButton);
  ASSERT_TRUE(page->IconMode());
  EXPECT_TRUE(icons->isVisible());
  EXPECT_FALSE(page->lv->isVisible());
  EXPECT_TRUE(page->btnIcon->isChecked());
  EXPECT_FALSE(page->btnList->isChecked());
  EXPECT_EQ(page->lv->objectName(), "lv");
  // Every entry in list order, each with a picture drawn at the icon view's size.
  ASSERT_EQ(icons->model()->rowCount(icons->rootIndex()), 4);
  for (int row = 0; row < 4; ++row) {
    const QModelIndex index = icons->model()->index(row, 0, icons->rootIndex());
    EXPECT_EQ(index.data().toString(), Listed()[row]);
    EXPECT_EQ(index.data(Qt::DecorationRole).value<QIcon>().actualSize(icons->iconSize()), icons->iconSize())
        << row;
  }

  // In the icon view a click on an entry's picture (Name) works as one on a name in the list.
  const QList<TTickStep> steps = {
      {"a click on a picture ticks and selects it", Name, 1, {false, true, false, false}, false, 1},
      {"a click on it again unticks it", Name, 1, {false, false, false, false}, false, -1},
      {"a click on a box ticks it and selects it", Box, 2, {false, false, true, false}, false, 2},
      {"a click on a ticked box unticks it", Box, 2, {false, false, false, false}, false, -2},
      {"全选 ticks every entry in both views", All, 0, {true, true, true, true}, true, -2},
      {"unticking one unticks 全选", Name, 3, {true, true, true, false}, false, -1},
      {"ticking it again ticks 全选", Name, 3, {true, true, true, true}, true, 3},
      {"全选 again unticks every entry", All, 0, {false, false, false, false}, false, -2},
  };
  RunTickSteps(page, steps, [icons](int entry, TAt at) {
    const QModelIndex index = icons->model()->index(entry, 0, icons->rootIndex());
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {},
                      at == Name ? PicturePoint(icons, index) : IconBoxPoint(icons, index));
  });
  // "预览" follows what the icon view selected; back in the report view the same entry is current.
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {},
                    PicturePoint(icons, icons->model()->index(0, 0, icons->rootIndex())));
  EXPECT_TRUE(page->btnPreview->isEnabled());
  QTest::mouseClick(page->btnList, Qt::LeftButton);
  EXPECT_FALSE(page->IconMode());
  EXPECT_TRUE(page->lv->isVisible());
  EXPECT_EQ(page->lv->currentItem(), page->lv->topLevelItem(0));
  EXPECT_EQ(page->lv->topLevelItem(0)->checkState(0), Qt::Checked);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  // In the report view too a double click previews and ticks its entry once.
  DoubleClick(page->lv->viewport(), NamePoint(page->lv, page->lv->topLevelItem(1)));
  EXPECT_EQ(Tabs(), QStringList{"PREVIEW3004"});
  EXPECT_EQ(page->lv->topLevelItem(1)->checkState(0), Qt::Checked);
  EXPECT_EQ(page->lv->currentItem(), page->lv->topLevelItem(1));
}

TEST_F(FolderChangesTest, TheMainActionsWorkInTheIconView) {
  const qint64 top = Make(1001, 2, QStringLiteral("图标动作"));
  const qint64 sub = Make(top, 2, QStringLiteral("下一层"));
  Make(sub, 40, QStringLiteral("里面.txt"), 3004);
  Make(top, 40, QStringLiteral("数轴.jpg"), 3005);
  Make(top, 40, QStringLiteral("学习要点.txt"), 3004);
  const qint64 link = Make(top, 50, QStringLiteral("外链"), 0, "https://example.org/outer");
  TfrmPreTaskInfo* w = Open(top);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  page->resize(900, 700);
  QListView* icons = page->lvIcon;
  page->SetIconMode(true);
  const auto at = [&](const QString& name) {
    const QModelIndexList found = icons->model()->match(icons->model()->index(0, 0, icons->rootIndex()),
                                                        Qt::DisplayRole, name, 1, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << S(name);
    return found.isEmpty() ? QPoint() : PicturePoint(icons, found[0]);
  };
  const auto waitOpen = [&] {
    for (int i = 1; i < page->pgPreview->count(); ++i)
      if (TFormReaderMain* host = PreviewHostOf(page->pgPreview->widget(i))) {
        EXPECT_TRUE(shelltest::WaitFor([&] { return host->isclose; }));
      }
  };

  // A tick by a click and "预览" open that resource; a double click opens another.
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at(QStringLiteral("数轴.jpg")));
  page->btnPreview->click();
  page->pgPreview->setCurrentIndex(0);
  DoubleClick(icons->viewport(), at(QStringLiteral("学习要点.txt")));
  waitOpen();
  EXPECT_EQ(Tabs(), (QStringList{"PREVIEW3005", "PREVIEW3004"}));
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join("|"));
  // A double click ticks like one click: its second click does not untick again.
  EXPECT_EQ(Entry(QStringLiteral("学习要点.txt"))->checkState(0), Qt::Checked);

  // Entries ticked in the icon view are the ones deleted; the icon view shows what is left.
  page->pgPreview->setCurrentIndex(0);
  // The clicks above ticked both resources: clicks untick them again.
  for (const char* name : {"数轴.jpg", "学习要点.txt"})
    QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at(QString::fromUtf8(name)));
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at(QStringLiteral("外链")));
  page->btnDelete->click();
  EXPECT_EQ(BoxTexts(), (QStringList{TfrmPreTaskInfoPlus::kConfirmDelete, TfrmPreTaskInfoPlus::kDeleted}));
  EXPECT_EQ(Ids(Sent(QStringLiteral("/RuvAPI/Task/DeleteTaskListContent")), "ResourceList"),
            QList<qint64>{link});
  EXPECT_FALSE(w->FindNode(link));
  EXPECT_EQ(Listed(), (QStringList{"下一层", "数轴.jpg", "学习要点.txt"}));
  EXPECT_EQ(icons->model()->rowCount(icons->rootIndex()), 3);
  EXPECT_TRUE(page->IconMode());

  // A double click on a folder opens it in the tree and the page lists it, still as icons; going
  // up lists the first folder again.
  DoubleClick(icons->viewport(), at(QStringLiteral("下一层")));
  EXPECT_EQ(NodeID(w->tv->currentItem()), sub);
  EXPECT_EQ(Listed(), QStringList{"里面.txt"});
  EXPECT_TRUE(page->IconMode());
  EXPECT_EQ(icons->model()->rowCount(icons->rootIndex()), 1);
  ASSERT_TRUE(page->btnUpLevel->isEnabled());
  QTest::mouseClick(page->btnUpLevel, Qt::LeftButton);
  EXPECT_EQ(NodeID(w->tv->currentItem()), top);
  EXPECT_EQ(Listed(), (QStringList{"下一层", "数轴.jpg", "学习要点.txt"}));
  EXPECT_TRUE(page->IconMode());
  EXPECT_TRUE(page->btnIcon->isChecked());
  EXPECT_FALSE(page->btnList->isChecked());
  // Without tick boxes (a package being read) the icon view shows none and a click only selects.
  page->OptState = sBrowse;
  page->ApplyOptState();
  QTest::mouseClick(icons->viewport(), Qt::LeftButton, {}, at(QStringLiteral("数轴.jpg")));
  EXPECT_FALSE(page->lv->topLevelItem(1)->data(0, Qt::CheckStateRole).isValid());
  EXPECT_EQ(page->lv->currentItem(), page->lv->topLevelItem(1));
}

TEST_F(FolderChangesTest, AFailedPostKeepsWhatTheTeacherTyped) {
  const qint64 top = Make(1001, 2, QStringLiteral("讨论夹"));
  Open(top);
  TTalkPanel* talk = frmPreTaskInfoPlus->talk;
  ASSERT_TRUE(talk->BarVisible());
  talk->chkTalk->setChecked(true);
  EXPECT_FALSE(talk->grpTalk->isHidden());
  talk->memTalk->setPlainText(QStringLiteral("这一节先讲数轴"));
  ASSERT_TRUE(
      standin().SetFault(QStringLiteral("/RuvAPI/Talk/CreateTalk"), QStringLiteral("envelope"), 0, 1));
  talk->btnPost->click();
  EXPECT_EQ(BoxTexts().size(), 1);
  EXPECT_EQ(S(talk->memTalk->toPlainText()), "这一节先讲数轴");
  talk->btnPost->click();
  EXPECT_TRUE(talk->memTalk->toPlainText().isEmpty());
  EXPECT_TRUE(talk->rvTalk->toPlainText().contains(QStringLiteral("这一节先讲数轴")));
  // Selecting the folder again loads its discussion through the page.
  talk->rvTalk->clear();
  frmPreTaskInfoPlus->GetTalkInfo();
  EXPECT_TRUE(talk->rvTalk->toPlainText().contains(QStringLiteral("这一节先讲数轴")));
}

}  // namespace

namespace {

using namespace preptest;

// "本地上传..." of the folder page sends the file into the folder it shows, through the task
// window's upload flow, and the new entry joins that folder.
TEST_F(FolderChangesTest, ALocalUploadGoesIntoTheShownFolder) {
  const qint64 folder = Make(1001, 2, QStringLiteral("上传夹"));
  TfrmPreTaskInfo* w = Open(folder);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->actLocalUpload->isEnabled());
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("随堂小测.doc"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'q'));
  }
  SetFileDialogHook([path](const TFileDialogCall&) { return path; });
  page->actLocalUpload->trigger();
  SetFileDialogHook({});
  QTreeWidgetItem* node = nullptr;
  for (QTreeWidgetItemIterator it(w->tv); *it && !node; ++it)
    if ((*it)->text(0) == QStringLiteral("上传夹")) node = *it;
  ASSERT_TRUE(node);
  EXPECT_TRUE(shelltest::WaitFor([&] {
    for (int i = 0; i < node->childCount(); ++i)
      if (node->child(i)->text(0) == QStringLiteral("随堂小测.doc")) return true;
    return false;
  })) << S(BoxTexts().join('|'));
  delete FormUploadTask.data();
  FormUploadTask.clear();
}

TEST_F(FolderChangesTest, NamesTitlesAndAddressesInTipsShowAsTyped) {
  // Server text that looks like markup: as a tip Qt would underline it and load the picture.
  const QString markup = QStringLiteral("<u>Q</u><img src=\"/tmp/qov-tip.png\">");
  const QStringList raw = {QStringLiteral("<u>"), QStringLiteral("<img")};
  const qint64 top = Make(1001, 2, markup + QStringLiteral("夹"));
  const QString url = QStringLiteral("https://example.org/") + markup;
  const qint64 link = Make(top, 50, markup + QStringLiteral("链"), 0, url);
  rTask t;
  t.PreparingName = markup + QStringLiteral("任务");
  t.ResourceKind = 1;
  t.Subject = 2;
  t.Grade = 7;
  QString error;
  ASSERT_GT(RuvApi.CreateTaskPackage(t, error), 0) << S(error);

  TfrmPreTaskInfo* w = Open(top);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  ASSERT_TRUE(page);
  page->PreViewSource(3004, markup + QStringLiteral(".txt"));
  page->PreViewRefURL(link, markup + QStringLiteral("链"), url);
  for (int i = 1; i < page->pgPreview->count(); ++i) {
    if (TFormReaderMain* host = PreviewHostOf(page->pgPreview->widget(i))) {
      ASSERT_TRUE(shelltest::WaitFor([&] { return host->isclose; }));
    }
  }
  EXPECT_EQ(qovtest::TipsHolding(w, raw), QStringList());
  // The preview pages still know the title and the address they were opened with.
  QStringList held;
  for (int i = 1; i < page->pgPreview->count(); ++i) held << PlainToolTip(page->pgPreview->widget(i));
  EXPECT_EQ(held, (QStringList{markup + QStringLiteral(".txt"), url}));
  CloseInfo();

  frmPreTask = new TfrmPreTask;
  frmPreTask->resize(1300, 800);
  frmPreTask->show();
  ASSERT_TRUE(shelltest::WaitFor([] { return frmPreTask->tlTask->topLevelItemCount() > 0; }));
  EXPECT_FALSE(frmPreTask->tlTask->findItems(t.PreparingName, Qt::MatchExactly, 2).isEmpty());
  EXPECT_EQ(qovtest::TipsHolding(frmPreTask, raw), QStringList());
}

// The task window's upload finishes after the window has closed: the manager itself makes the
// node in the folder that asked for it, at the place after its last child.
TEST_F(FolderChangesTest, AnUploadThatCompletesAfterTheTaskWindowClosedStillJoinsItsFolder) {
  const qint64 folder = Make(1001, 2, QStringLiteral("迟到夹"));
  Open(folder);
  TfrmPreTaskInfoPlus* page = frmPreTaskInfoPlus;
  ASSERT_TRUE(page);
  QTemporaryDir files;
  const QString path = files.filePath(QStringLiteral("课后补充.doc"));
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(40 * 1024, 'z'));
  }
  SetFileDialogHook([path](const TFileDialogCall&) { return path; });
  page->actLocalUpload->trigger();
  SetFileDialogHook({});
  // The request waits for the manager's next tick; the window is gone before it.
  CloseInfo();
  ASSERT_TRUE(FormUploadTask);
  EXPECT_FALSE(FormUploadTask->CallHandle);
  rTask joined;
  EXPECT_TRUE(shelltest::WaitFor([&] {
    rTaskInfo info;
    QString error;
    if (!RuvApi.GetTaskContent(1001, CurUserInfo.ID, info, error)) return false;
    for (const rTask& r : info.ResourceList)
      if (r.ParentID == folder && r.PreparingName == QStringLiteral("课后补充.doc")) joined = r;
    return joined.ID > 0;
  })) << S(BoxTexts().join('|'));
  EXPECT_EQ(joined.ResourceKind, 40);
  EXPECT_EQ(joined.CreateMethod, 3);
  EXPECT_GT(joined.SOURCEID, 0);
  EXPECT_EQ(joined.LevelSeq, 1);
  EXPECT_TRUE(BoxTexts().isEmpty()) << S(BoxTexts().join('|'));
  delete FormUploadTask.data();
  FormUploadTask.clear();
}

// "上传管理" inside the modal task window, as the program opens it: the manager stands in front of
// that window and takes clicks through the window system while it is up, at its own size and
// centred on the main window; its close box hides it, and asked for again it is the same window.
TEST_F(FolderChangesTest, TheUploadManagerStandsInFrontOfTheModalTaskWindow) {
  QMainWindow main;
  main.setGeometry(60, 40, 1200, 760);
  main.show();
  frmPreTaskInfo = new TfrmPreTaskInfo;
  TfrmPreTaskInfo* w = frmPreTaskInfo;
  w->lblTaskState->setText(kRunning);
  w->btnExportPacks->hide();
  w->btnLoadPacks->hide();
  w->OptState = sNormal;
  w->CurrentTaskID = 1001;
  QPointer<TFormUploadTask> manager;
  bool inFront = false, usable = false, hidden = false;
  QRect placed;
  WhenReady([w] { return w->isVisible() && w->FormShown && frmPreTaskInfoPlus; },
            [&] {
              frmPreTaskInfoPlus->btnUploadManager->click();
              manager = FormUploadTask;
              if (!manager) return w->reject();
              inFront = manager->isVisible() && manager->windowHandle() &&
                        manager->windowHandle()->transientParent() == w->windowHandle();
              placed = manager->geometry();
              // Through the window system, where a window that the modal one blocks hears nothing.
              const QPoint at = manager->btnUploaded->mapTo(manager, manager->btnUploaded->rect().center());
              QTest::mouseClick(manager->windowHandle(), Qt::LeftButton, {}, at);
              usable = manager->btnUploaded->isChecked();
              manager->close();
              hidden = FormUploadTask == manager && manager->isHidden();
              w->reject();
            });
  w->exec();
  ASSERT_TRUE(manager);
  EXPECT_TRUE(inFront);
  EXPECT_TRUE(usable);
  EXPECT_TRUE(hidden);
  EXPECT_EQ(placed.size(), QSize(866, 454));
  EXPECT_LE((placed.center() - main.frameGeometry().center()).manhattanLength(), 2)
      << placed.center().x() << "," << placed.center().y();
  // The task window has gone: the main window is the one it stands in front of now.
  EXPECT_TRUE(
      shelltest::WaitFor([&] { return manager->windowHandle()->transientParent() == main.windowHandle(); }));
  manager->ShowInFront();
  EXPECT_EQ(FormUploadTask.data(), manager.data());
  EXPECT_TRUE(manager->isVisible());
  EXPECT_EQ(manager->geometry(), placed);
  delete FormUploadTask.data();
  FormUploadTask.clear();
}

}  // namespace
