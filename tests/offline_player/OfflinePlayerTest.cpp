// The offline player on the offscreen platform with two monitors side by side: packages written by
// the package writer from real files, imported through "加载备课包" and the command line; the tree,
// the information page, the read-only lesson plan, previews in tabs, the student screen and the
// projection; hostile packages that must leave the package shown before untouched; and the program
// itself, started from a folder without key file, database or cipher library.
#include <gtest/gtest.h>

#include <cstdio>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <dlfcn.h>
#include <unistd.h>

#include "Associations.h"
#include "ClassScreenPlace.h"
#include "CreateComponent.h"
#include "HostilePacks.h"
#include "LockFile.h"
#include "LumenoLib_TLB.h"
#include "OutsideNames.h"
#include "QovPacks.h"
#include "TIniFile.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "TRvRuler.h"
#include "TSlideShow.h"
#include "TempFolder.h"
#include "TessalyApp.h"
#include "TestEnv.h"
#include "TreeKeys.h"
#include "UnitFunctionsUi.h"
#include "UnitMain.h"
#include "UnitPreTaskInfo.h"
#include "UnitReaderMain.h"
#include "UnitTeachingLesson.h"
#include "UnitTeachingStudentNew.h"
#include "ViewerStartup.h"
#include "X11Input.h"
#include "X11Session.h"
#include "X11WindowManager.h"
#include "uFileDialog.h"
#include "uImportProgress.h"
#include "uOfficeReader.h"
#include "uShowText.h"

namespace {

using tessaly::TfrmTeaching;

const bool kPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

std::string S(const QString& s) {
  return s.toStdString();
}

QString Source(const QString& relative) {
  return qEnvironmentVariable("QOV_SOURCE_DIR") + QLatin1Char('/') + relative;
}

using DllInstallFn = HRESULT (*)(bool, const char16_t*);

// The preview control of the Office viewer, registered per user in the test's private folders.
bool InstallLumeno() {
  SetComponentFolder(qovtest::BinDir());
  void* lib = LoadComponentLibrary(qovtest::BinDir() + QStringLiteral("/libLumeno.so"));
  auto fn = lib ? reinterpret_cast<DllInstallFn>(dlsym(lib, "DllInstall")) : nullptr;
  return fn && fn(true, u"user") == S_OK;
}

// ---- Packages made by the package writer from real files ----

struct TItem {
  TItem(qint64 i, qint64 p, int k, const QString& n, qint64 s = 0, qint64 t = 0, const QString& u = QString())
      : id(i), parent(p), kind(k), name(n), source(s), templateID(t), url(u) {}
  qint64 id, parent;
  int kind;
  QString name;
  qint64 source;
  qint64 templateID;
  QString url;
};

QJsonObject Json(const TItem& t, int packType) {
  QJsonObject o{{"ID", t.id},    {"ParentID", t.parent}, {"PreparingName", t.name}, {"ResourceKind", t.kind},
                {"LevelSeq", 1}, {"Enabled", 1}};
  if (t.kind == 1) {
    o["PackType"] = packType;
    o["SubjectName"] = QStringLiteral("数学");
    o["GradeName"] = QStringLiteral("七年级");
    o["ChaptersName"] = QStringLiteral("第一章 有理数");
    o["ClassHour"] = 2;
    o["PreparClass"] = QStringLiteral("七(1)班");
    o["PreparingComm"] = QStringLiteral("<b>不是标记</b>");
  }
  if (t.kind == 10 || t.kind == 40) {
    o["SOURCEID"] = t.source;
    o["TemplateID"] = t.templateID;
    o["CreateMethod"] = t.kind == 10 ? 1 : 3;
  }
  if (t.kind == 50) o["RefURL"] = t.url;
  return o;
}

QString Content(const QList<TItem>& items, int packType) {
  QJsonArray tasks, folders, resources, links;
  for (const TItem& t : items) {
    QJsonArray& list = t.kind == 1 ? tasks : t.kind == 2 ? folders : t.kind == 50 ? links : resources;
    list.append(Json(t, packType));
  }
  const QJsonObject reply{{"ErrorCode", ""},           {"Message", ""},
                          {"TaskList", tasks},         {"PreparingList", folders},
                          {"ResourceList", resources}, {"ReferencesList", links}};
  return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

const QStringList kSections = {QStringLiteral("导入新课"), QStringLiteral("讲授新知"),
                               QStringLiteral("课堂小结")};

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << S(path);
  f.write(bytes);
}

struct TPackOptions {
  int packType = 0;
  bool savedPlan = true;
  QList<TItem> extra;                  // more items (their files below)
  QHash<QString, QString> extraFiles;  // entry name -> source file
};

// The demo-like package: a root, a folder with a PDF, a picture, a text, a presentation, a Word
// document, two Flash movies, two MIDI songs and a program, the lesson plan with three sections and
// a link. Written into packs/<name>.QovPacks.
QString MakePack(const QString& name, const TPackOptions& o = TPackOptions()) {
  static int serial = 0;
  const QString folder = qovtest::EnvRoot() + QStringLiteral("/src/%1").arg(++serial);
  QDir(folder).removeRecursively();
  QDir().mkpath(folder);
  QList<TItem> items = {
      {1, 0, 1, QStringLiteral("有理数的加法")},
      {10, 1, 2, QStringLiteral("课件")},
      {20, 1, 10, QStringLiteral("教案"), o.savedPlan ? 3001 : 900, 900},
      {30, 10, 40, QStringLiteral("课后练习.pdf"), 3003},
      {31, 10, 40, QStringLiteral("数轴.png"), 3005},
      {32, 10, 40, QStringLiteral("学习要点.txt"), 3004},
      {33, 10, 40, QStringLiteral("幻灯片.pptx"), 3020},
      {34, 10, 40, QStringLiteral("说明.docx"), 3021},
      {35, 10, 40, QStringLiteral("动画演示.swf"), 3010},
      {36, 10, 40, QStringLiteral("动画二.swf"), 3011},
      {37, 10, 40, QStringLiteral("课文朗读.mid"), 3007},
      {38, 10, 40, QStringLiteral("歌曲.mid"), 3008},
      {39, 10, 40, QStringLiteral("安装程序.exe"), 3030},
      {50, 1, 50, QStringLiteral("百科"), 0, 0, QStringLiteral("https://example.org/")},
  };
  items << o.extra;
  WriteFile(folder + "/PacksInfo.txt", qovpacks::PacksInfoBytes(Content(items, o.packType)));
  QFile::copy(Source("tests/data/pdf/three-pages.pdf"), folder + "/3003.pdf");
  QImage picture(64, 48, QImage::Format_RGB32);
  picture.fill(QColor(0x33, 0x66, 0x99));
  picture.save(folder + "/3005.png");
  WriteFile(folder + "/3004.txt", QStringLiteral("有理数加法法则\r\n").toUtf8());
  QFile::copy(Source("tests/data/office/slides.pptx"), folder + "/3020.pptx");
  QFile::copy(Source("tests/data/office/lesson.docx"), folder + "/3021.docx");
  QFile::copy(Source("tests/data/flash/shapes.swf"), folder + "/3010.swf");
  QFile::copy(Source("tests/data/flash/shapes.swf"), folder + "/3011.swf");
  QFile::copy(Source("tests/data/media/two-tempos.mid"), folder + "/3007.mid");
  QFile::copy(Source("tests/data/media/two-tempos.mid"), folder + "/3008.mid");
  WriteFile(folder + "/3030.exe", "MZ");
  if (o.savedPlan) {
    TRvDocument plan;
    plan.Clear();
    for (const QString& s : kSections) plan.AppendSection(s);
    QString error;
    EXPECT_TRUE(plan.SaveToFile(folder + "/3001.rvf", &error)) << S(error);
  }
  for (auto it = o.extraFiles.begin(); it != o.extraFiles.end(); ++it)
    QFile::copy(it.value(), folder + QLatin1Char('/') + it.key());
  const QString packs = qovtest::EnvRoot() + QStringLiteral("/packs");
  QDir().mkpath(packs);
  const QString target = packs + QLatin1Char('/') + name + qovpacks::kExtension;
  QString error;
  EXPECT_TRUE(qovpacks::WritePackFile(folder, target, &error)) << S(error);
  return target;
}

// Every file and folder below root with its size and time, for "nothing changed here".
QStringList Listing(const QString& root) {
  QStringList lines;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    const QFileInfo& fi = it.fileInfo();
    // A folder's own time changes when an entry comes and goes again: only its name counts.
    lines << fi.filePath() + (fi.isDir()
                                  ? QString()
                                  : QLatin1Char('\t') + QString::number(fi.size()) + QLatin1Char('\t') +
                                        QString::number(fi.lastModified().toMSecsSinceEpoch()));
  }
  lines.sort();
  return lines;
}

class OfflinePlayerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // What the program block sets before its window: the player's program folder (its settings
    // file and association), its error caption and the Office viewer's slide-show bar.
    AppPath = qovtest::EnvRoot() + QStringLiteral("/program/");
    QDir().mkpath(AppPath);
    SetErrorBoxCaption(tessaly::kErrorCaption);
    TOfficeReader::SlideBarForPresentations = true;
    lumeno_ = InstallLumeno();
  }

  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), Screens());
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes.append(call);
      if (!answers.isEmpty()) {
        TMsgBoxAnswer a;
        a.Button = answers.takeFirst();
        return a;
      }
      return DefaultMsgBoxAnswer(call);
    });
    SetFileDialogHook([this](const TFileDialogCall& call) {
      dialogs.append(call);
      return nextFile;
    });
    QFile::remove(AppPath + tessaly::kSettingsFile);
  }

  // The run with two monitors (the default) or with one (QOV_PLAYER_SCREENS=1).
  static int Screens() {
    return qEnvironmentVariableIsSet("QOV_PLAYER_SCREENS")
               ? qEnvironmentVariableIntValue("QOV_PLAYER_SCREENS")
               : 2;
  }

  void TearDown() override {
    delete w.data();
    SetMsgBoxHook({});
    SetFileDialogHook({});
  }

  TfrmTeaching* Open(const QStringList& arguments = QStringList()) {
    w = new TfrmTeaching(arguments);
    w->show();
    QCoreApplication::processEvents();
    return w;
  }

  // Through the window's own button and the file dialog.
  void Load(const QString& pack) {
    nextFile = pack;
    w->btnLoadPacks->click();
    QCoreApplication::processEvents();
  }

  QStringList BoxTexts() const {
    QStringList texts;
    for (const TMsgBoxCall& c : boxes) texts << c.Caption + QLatin1Char('|') + c.Text;
    return texts;
  }

  QTreeWidgetItem* Node(const QString& text) const {
    for (QTreeWidgetItemIterator it(w->tv); *it; ++it)
      if ((*it)->text(0) == text) return *it;
    return nullptr;
  }

  void Select(const QString& text) {
    QTreeWidgetItem* node = Node(text);
    ASSERT_TRUE(node) << S(text);
    w->tv->setCurrentItem(node);
  }

  void DoubleClick(const QString& text) {
    Select(text);
    w->tvDblClick();
    QCoreApplication::processEvents();
  }

  QStringList ImportFolders() const {
    return QDir(w->WorkFolder + QStringLiteral("Import")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }

  QStringList SectionIndex() const {
    QStringList names;
    for (int i = 0; i < frmTeachingLesson->lstIndex->count(); ++i)
      names << frmTeachingLesson->lstIndex->item(i)->text();
    return names;
  }

  static inline bool lumeno_ = false;
  QPointer<TfrmTeaching> w;
  QList<TMsgBoxCall> boxes;
  QList<QMessageBox::StandardButton> answers;
  QList<TFileDialogCall> dialogs;
  QString nextFile;
};

TEST_F(OfflinePlayerTest, StartsEmptyWithThePlayersBarAndItsAssociation) {
  // The user's own choice of another program for packages goes at the start.
  const QString config = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/mimeapps.list");
  const QString mime = AssociationMimeType(QStringLiteral("QovPacks"));
  WriteFile(
      config,
      ("[Default Applications]\n" + mime + "=other-player.desktop\ntext/plain=editor.desktop\n").toUtf8());
  Open();
  QFile choices(config);
  ASSERT_TRUE(choices.open(QIODevice::ReadOnly));
  const QString chosen = QString::fromUtf8(choices.readAll());
  EXPECT_FALSE(chosen.contains(QStringLiteral("other-player.desktop"))) << S(chosen);
  EXPECT_TRUE(chosen.contains(QStringLiteral("text/plain=editor.desktop"))) << S(chosen);
  EXPECT_EQ(w->windowTitle(), tessaly::kPlayerCaption);
  EXPECT_TRUE(w->btnLoadPacks->isVisibleTo(w));
  EXPECT_EQ(w->btnLoadPacks->text(), QStringLiteral("加载备课包"));
  EXPECT_FALSE(w->btnDisplay->isEnabled());
  EXPECT_FALSE(w->btnStudent2->isEnabled());
  EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("btnStudent")));
  EXPECT_FALSE(w->findChild<QPushButton*>(QStringLiteral("btnExportPacks")));
  EXPECT_EQ(w->tv->topLevelItemCount(), 0);
  EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
  // The work folder is there and empty: what an earlier run left is gone.
  EXPECT_TRUE(QFileInfo(w->WorkFolder).isDir());
  EXPECT_TRUE(QDir(w->WorkFolder).isEmpty());
  EXPECT_TRUE(w->WorkFolder.startsWith(QovTempRoot()));
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
  // Escape does not end the player; "退出" does.
  QTest::keyClick(w, Qt::Key_Escape);
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->result(), 0);

  // The association under the private XDG_DATA_HOME: the desktop entry runs this program with the
  // file, shows the package icon, and is the installation's default for the type.
  const QString apps = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/");
  QFile entry(apps + AssociationDesktopId(QStringLiteral("QovPacks")));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  EXPECT_TRUE(
      text.contains(QStringLiteral("Exec=") + AssociationExecLine(AppPath + QStringLiteral("Tessaly"))))
      << S(text);
  EXPECT_TRUE(text.contains(QStringLiteral("Icon=") + AppPath + QStringLiteral("Images/QovPacks.png")));
  EXPECT_TRUE(text.contains(AssociationMimeType(QStringLiteral("QovPacks"))));
  QFile list(apps + QStringLiteral("mimeapps.list"));
  ASSERT_TRUE(list.open(QIODevice::ReadOnly));
  EXPECT_TRUE(QString::fromUtf8(list.readAll()).contains(AssociationDesktopId(QStringLiteral("QovPacks"))));
  EXPECT_TRUE(QFileInfo::exists(qovtest::BinDir() + QStringLiteral("/Images/QovPacks.png")));

  bool finished = false;
  QObject::connect(w, &QDialog::finished, [&] { finished = true; });
  w->btnQuit->click();
  EXPECT_TRUE(finished);
  EXPECT_FALSE(w->isVisible());
}

TEST_F(OfflinePlayerTest, ImportShowsTheTreeTheInformationOfEachTypeAndTheLessonPlan) {
  const struct {
    int type;
    const char* shown;
  } cases[] = {{0, "课时"}, {1, "单元"}, {2, "学期"}, {7, ""}};
  Open();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    TPackOptions o;
    o.packType = c.type;
    Load(MakePack(QStringLiteral("类型%1").arg(c.type), o));
    ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
    EXPECT_TRUE(dialogs.last().Filter.contains(QStringLiteral("*.QovPacks")));
    QTreeWidgetItem* root = w->tv->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("有理数的加法"));
    // Resources, then folders, then links, as the flat list orders them under one parent.
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i) children << root->child(i)->text(0);
    EXPECT_EQ(children,
              QStringList({QStringLiteral("教案"), QStringLiteral("课件"), QStringLiteral("百科")}));
    EXPECT_EQ(Node(QStringLiteral("课件"))->childCount(), 10);
    EXPECT_EQ(w->tv->currentItem(), root);

    EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
    EXPECT_EQ(w->edtPreparingName->text(), QStringLiteral("有理数的加法"));
    EXPECT_EQ(w->edtPackType->text(), QString::fromUtf8(c.shown));
    EXPECT_EQ(w->edtSubjectName->text(), QStringLiteral("数学"));
    EXPECT_EQ(w->edtGradeName->text(), QStringLiteral("七年级"));
    EXPECT_EQ(w->edtChaptersName->text(), QStringLiteral("第一章 有理数"));
    EXPECT_EQ(w->edtClassHour->text(), QStringLiteral("2"));
    EXPECT_EQ(w->edtPreparClass->text(), QStringLiteral("七(1)班"));
    EXPECT_EQ(w->mmoPreparingComm->toPlainText(), QStringLiteral("<b>不是标记</b>"));
    EXPECT_TRUE(w->btnStudent2->isEnabled());
    EXPECT_TRUE(w->rg_ViewStyle->isVisibleTo(w));

    // The plan of the package in the read-only pane, its section index rebuilt at every selection.
    ASSERT_TRUE(frmTeachingLesson);
    EXPECT_EQ(SectionIndex(), kSections);
    for (const char* node : {"课件", "课后练习.pdf", "有理数的加法", "百科"}) {
      frmTeachingLesson->lstIndex->clear();
      Select(QString::fromUtf8(node));
      EXPECT_EQ(SectionIndex(), kSections) << node;
    }
    EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabTeaching);  // a link's node is not the package
    Select(QStringLiteral("有理数的加法"));
    EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
    // "关闭" only shows the teaching page; a click on the package's node brings the information back.
    w->btnHide->click();
    EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabTeaching);
    w->tvClick(w->tv->topLevelItem(0));
    EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabInfo);
  }
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));

  // The pane only shows: the section bar with its toggle, nothing that edits or goes anywhere.
  TfrmTeachingLesson* pane = frmTeachingLesson;
  EXPECT_TRUE(pane->ReadOnlyPane);
  EXPECT_TRUE(pane->RichViewEdit1->isReadOnly());
  EXPECT_FALSE(pane->ToolBarMain->isVisibleTo(pane));
  EXPECT_FALSE(pane->ToolBarFormatting->isVisibleTo(pane));
  EXPECT_FALSE(pane->RVRuler1->isVisibleTo(pane));
  EXPECT_FALSE(pane->StatusBar1->isVisibleTo(pane));
  EXPECT_FALSE(pane->cbbZj->isVisibleTo(pane));
  EXPECT_TRUE(pane->ToolBarMY->isVisibleTo(pane));
  EXPECT_EQ(pane->lstIndex->contextMenuPolicy(), Qt::NoContextMenu);
  EXPECT_TRUE(pane->sFilePath.isEmpty());
  EXPECT_TRUE(pane->sFilename.isEmpty());
  // The plan stays in the import folder.
  EXPECT_TRUE(QFileInfo(w->ImportFolder + QStringLiteral("3001.rvf")).isFile());
  // A plan that no longer reads leaves the pane as it was, and the file where it was.
  WriteFile(w->ImportFolder + QStringLiteral("3001.rvf"), "not a lesson document");
  Select(QStringLiteral("课件"));
  EXPECT_EQ(SectionIndex(), kSections);
  EXPECT_TRUE(QFileInfo(w->ImportFolder + QStringLiteral("3001.rvf")).isFile());
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

TEST_F(OfflinePlayerTest, ANeverSavedPlanLeavesThePaneEmptyAndSelectionsWork) {
  Open();
  TPackOptions o;
  o.savedPlan = false;
  Load(MakePack(QStringLiteral("未保存教案"), o));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  for (const char* node : {"教案", "课件", "数轴.png", "有理数的加法"}) {
    Select(QString::fromUtf8(node));
    ASSERT_TRUE(frmTeachingLesson);
    EXPECT_TRUE(SectionIndex().isEmpty()) << node;
    EXPECT_TRUE(frmTeachingLesson->RichViewEdit1->document()->toPlainText().trimmed().isEmpty());
  }
  EXPECT_FALSE(QFileInfo::exists(w->ImportFolder + QStringLiteral("900.rvf")));
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

TEST_F(OfflinePlayerTest, HostilePackagesAreRefusedAndThePackageShownStays) {
  Open();
  const QString good = MakePack(QStringLiteral("好的备课包"));
  Load(good);
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  const QString shownFolder = w->ImportFolder;
  DoubleClick(QStringLiteral("课后练习.pdf"));
  ASSERT_EQ(w->pgList->count(), 1);
  boxes.clear();

  const QString temp = qEnvironmentVariable("TMPDIR");
  const QString packs = qovtest::EnvRoot() + QStringLiteral("/hostile");
  QDir().mkpath(packs);
  for (const hostilepacks::THostilePack& row : hostilepacks::HostilePacks()) {
    SCOPED_TRACE(row.What);
    const QString file = packs + QLatin1Char('/') +
                         (row.FileBase.isEmpty() ? QStringLiteral("hostile") : row.FileBase) +
                         qovpacks::kExtension;
    WriteFile(file, row.Bytes);
    w->ImportLimits = qovpacks::TImportLimits();
    if (row.MaxBytes > 0) w->ImportLimits.MaxBytes = row.MaxBytes;
    const QStringList before = Listing(temp);
    boxes.clear();
    Load(file);
    QFile::remove(file);
    // One error box: the reason after the player's own message; for a name too long the reader's
    // message comes first, then the player's.
    ASSERT_FALSE(boxes.isEmpty());
    const TMsgBoxCall& last = boxes.last();
    EXPECT_EQ(last.Kind, TMsgBoxKind::Error);
    EXPECT_EQ(last.Caption, QStringLiteral("错误"));
    if (row.Status == qovpacks::TImportStatus::NameTooLong) {
      ASSERT_EQ(boxes.size(), 2);
      EXPECT_EQ(boxes[0].Text, qovpacks::kNameTooLong);
      EXPECT_EQ(boxes[0].Caption, QStringLiteral("错误"));
      EXPECT_EQ(last.Text, tessaly::kBadPackage);
    } else if (row.Status == qovpacks::TImportStatus::ContentRefused) {
      // A content that refuses itself says so in its own words, and only that.
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(last.Text, tessaly::kContentFailed + row.Reason) << S(last.Text);
    } else {
      ASSERT_EQ(boxes.size(), 1);
      EXPECT_EQ(last.Text, tessaly::kBadPackage + tessaly::kReasonPrefix + row.Reason) << S(last.Text);
    }
    // Nothing written or removed anywhere in the temporary folder: the shown package's folder,
    // its tab and its tree are as they were.
    const QStringList after = Listing(temp);
    QStringList changed;
    for (const QString& line : after)
      if (!before.contains(line)) changed << QStringLiteral("+ ") + line;
    for (const QString& line : before)
      if (!after.contains(line)) changed << QStringLiteral("- ") + line;
    EXPECT_TRUE(changed.isEmpty()) << S(changed.join('\n'));
    EXPECT_EQ(w->ImportFolder, shownFolder);
    EXPECT_EQ(w->tv->topLevelItemCount(), 1);
    EXPECT_EQ(w->tv->topLevelItem(0)->text(0), QStringLiteral("有理数的加法"));
    EXPECT_EQ(w->pgList->count(), 1);
    EXPECT_TRUE(QFileInfo(shownFolder + QStringLiteral("3003.pdf")).isFile());
    ASSERT_TRUE(frmTeachingLesson);
    EXPECT_EQ(SectionIndex(), kSections);
  }
  // The player goes on: a good package still loads after them all.
  boxes.clear();
  Load(good);
  EXPECT_NE(w->ImportFolder, shownFolder);
  EXPECT_EQ(w->pgList->count(), 0);
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

// Bytes that do not compress, as recorded video does not.
QByteArray Noise(qsizetype size, quint32 seed) {
  QByteArray b(size, Qt::Uninitialized);
  quint32 x = 2463534242u ^ (seed * 2654435761u + 1);
  for (qsizetype i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b[i] = char(x);
  }
  return b;
}

// A package with a classroom recording of 64 MiB beside the usual resources, made once; the
// recording's path in *media.
QString LargePack(QString* media = nullptr) {
  static QString pack, recording;
  if (pack.isEmpty()) {
    recording = qovtest::EnvRoot() + QStringLiteral("/recording/3040.mp4");
    QDir().mkpath(QFileInfo(recording).path());
    WriteFile(recording, Noise(qsizetype(64) << 20, 40));
    TPackOptions o;
    o.extra << TItem{40, 10, 40, QStringLiteral("课堂录像.mp4"), 3040};
    o.extraFiles[QStringLiteral("3040.mp4")] = recording;
    pack = MakePack(QStringLiteral("课堂录像"), o);
  }
  if (media) *media = recording;
  return pack;
}

// Runs act on the import's progress window the moment it shows, from the window's own thread.
class TOnProgressShown : public QObject {
 public:
  explicit TOnProgressShown(std::function<void(tessaly::TfrmImportProgress*)> act) : act_(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~TOnProgressShown() override { qApp->removeEventFilter(this); }
  int shown = 0;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Show)
      if (auto* d = dynamic_cast<tessaly::TfrmImportProgress*>(o)) {
        ++shown;
        if (act_) act_(d);
      }
    return false;
  }

 private:
  std::function<void(tessaly::TfrmImportProgress*)> act_;
};

TEST_F(OfflinePlayerTest, ALargePackageImportsBehindAModalProgressWhileTheWindowAnswers) {
  QString media;
  const QString pack = LargePack(&media);
  Open();
  // While the progress window is up, this window's own timer keeps firing: its event loop runs.
  QList<int> seen;
  bool modal = false;
  QTimer watch;
  watch.setInterval(5);
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* d = w->findChild<tessaly::TfrmImportProgress*>();
    if (!d || !d->isVisible()) return;
    modal = d->isModal() && d->windowModality() == Qt::ApplicationModal;
    seen << d->pbImport->value();
  });
  TOnProgressShown shown(nullptr);
  watch.start();
  Load(pack);
  watch.stop();
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
  EXPECT_EQ(shown.shown, 1);
  EXPECT_TRUE(modal);
  ASSERT_FALSE(seen.isEmpty());
  for (int i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1], seen[i]);
  EXPECT_FALSE(w->findChild<tessaly::TfrmImportProgress*>());
  // The recording arrived byte for byte: what does not compress is never taken for a bomb.
  QFile in(w->ImportFolder + QStringLiteral("3040.mp4")), original(media);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.size(), qint64(64) << 20);
  EXPECT_TRUE(in.readAll() == original.readAll());
}

TEST_F(OfflinePlayerTest, ACancelledImportLeavesNothingAndThePackageShownStays) {
  const QString pack = LargePack();
  Open();
  Load(MakePack(QStringLiteral("先前的")));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  const QString shownFolder = w->ImportFolder;
  const QString temp = qEnvironmentVariable("TMPDIR");
  const struct {
    const char* how;
    std::function<void(tessaly::TfrmImportProgress*)> cancel;
  } cases[] = {
      {"its button", [](tessaly::TfrmImportProgress* d) { d->btnCancel->click(); }},
      {"Escape", [](tessaly::TfrmImportProgress* d) { QTest::keyClick(d, Qt::Key_Escape); }},
      {"the title bar's close", [](tessaly::TfrmImportProgress* d) { d->close(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    boxes.clear();
    QString label;
    bool stillUp = false;
    const QStringList before = Listing(temp);
    TOnProgressShown shown([&](tessaly::TfrmImportProgress* d) {
      c.cancel(d);
      // Asked, not yet done: the window stays until the import has stopped.
      label = d->lblInfo->text();
      stillUp = d->isVisible() && !d->btnCancel->isEnabled();
    });
    Load(pack);
    EXPECT_EQ(shown.shown, 1);
    EXPECT_EQ(label, tessaly::kImportCancelling);
    EXPECT_TRUE(stillUp);
    EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
    EXPECT_EQ(Listing(temp), before);
    EXPECT_EQ(w->ImportFolder, shownFolder);
    EXPECT_EQ(w->tv->topLevelItem(0)->text(0), QStringLiteral("有理数的加法"));
    EXPECT_FALSE(w->findChild<tessaly::TfrmImportProgress*>());
  }
}

TEST_F(OfflinePlayerTest, OnePackageTwiceGivesTwoFoldersAndADestroyedWindowEmptiesTheWorkFolder) {
  Open();
  const QString pack = MakePack(QStringLiteral("两次"));
  Load(pack);
  const QString first = w->ImportFolder;
  Load(pack);
  const QString second = w->ImportFolder;
  EXPECT_NE(first, second);
  EXPECT_EQ(ImportFolders().size(), 2);
  EXPECT_TRUE(QFileInfo(first + QStringLiteral("PacksInfo.txt")).isFile());
  EXPECT_TRUE(QFileInfo(second + QStringLiteral("Temp")).isDir());
  EXPECT_TRUE(second.contains(QStringLiteral("/Import/两次_")));
  const QString work = w->WorkFolder;
  delete w.data();
  EXPECT_TRUE(QFileInfo(work).isDir());
  EXPECT_TRUE(QDir(work).isEmpty());
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

TEST_F(OfflinePlayerTest, PreviewsOpenOncePerResourceAndClosingTabsKeepsTheProjectButtonRight) {
  Open();
  Load(MakePack(QStringLiteral("预览")));
  const struct {
    const char* node;
    qint64 source;
    const char* viewer;  // the viewer's class inside the host
  } cases[] = {{"课后练习.pdf", 3003, "TPDFForm"},
               {"数轴.png", 3005, "TPicForm"},
               {"学习要点.txt", 3004, "TForm_TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    const int before = w->pgList->count();
    DoubleClick(QString::fromUtf8(c.node));
    ASSERT_EQ(w->pgList->count(), before + 1) << S(BoxTexts().join(';'));
    QWidget* page = w->pgList->currentWidget();
    EXPECT_EQ(page->objectName(), kPreviewTabPrefix + QString::number(c.source));
    EXPECT_EQ(PlainToolTip(page), QString::fromUtf8(c.node));
    EXPECT_EQ(w->pgList->tabText(w->pgList->currentIndex()), QString::fromUtf8(c.node));
    TFormReaderMain* host = PreviewHostOf(page);
    ASSERT_TRUE(host);
    bool found = false;
    for (QWidget* child : host->findChildren<QWidget*>())
      found = found || QLatin1String(child->metaObject()->className()) == QLatin1String(c.viewer);
    EXPECT_TRUE(found) << c.viewer;
    EXPECT_TRUE(w->btnDisplay->isEnabled());
    // The same resource again, from the tree or the list: its tab is only activated.
    w->pgList->setCurrentIndex(0);
    DoubleClick(QString::fromUtf8(c.node));
    EXPECT_EQ(w->pgList->count(), before + 1);
    EXPECT_EQ(w->pgList->currentWidget(), page);
  }
  // From the item list below: the list shows the folder's items; a double click opens by name.
  Select(QStringLiteral("课件"));
  TIconListItem* listed = nullptr;
  for (int i = 0; i < w->lv->topLevelItemCount(); ++i)
    if (w->lv->topLevelItem(i)->text(0) == QStringLiteral("课后练习.pdf")) listed = w->lv->topLevelItem(i);
  ASSERT_TRUE(listed);
  w->lv->setCurrentItem(listed);
  w->lvDblClick();
  EXPECT_EQ(w->pgList->count(), 3);
  EXPECT_EQ(w->pgList->currentWidget()->objectName(), QStringLiteral("PREVIEW3003"));

  // A program cannot be previewed.
  boxes.clear();
  DoubleClick(QStringLiteral("安装程序.exe"));
  EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("提示|暂不支持预览当前选中的资源类型！")}));
  EXPECT_EQ(w->pgList->count(), 3);

  // Closing: never refused, the project button follows the count with the closing tab counted.
  EXPECT_TRUE(w->pgListCloseBtnClick(2));
  EXPECT_EQ(w->pgList->count(), 2);
  EXPECT_TRUE(w->btnDisplay->isEnabled());
  EXPECT_TRUE(w->pgListCloseBtnClick(1));
  EXPECT_TRUE(w->btnDisplay->isEnabled());
  EXPECT_TRUE(w->pgListCloseBtnClick(0));
  EXPECT_EQ(w->pgList->count(), 0);
  EXPECT_FALSE(w->btnDisplay->isEnabled());
  // The package's files stay where they were, to be opened again.
  EXPECT_TRUE(QFileInfo(w->ImportFolder + QStringLiteral("3003.pdf")).isFile());
  DoubleClick(QStringLiteral("课后练习.pdf"));
  EXPECT_EQ(w->pgList->count(), 1);
}

// A package's resource names on their preview tabs: a "&" is no shortcut mark, markup no markup, a
// tab a blank.
TEST_F(OfflinePlayerTest, ResourceNamesShowAsTypedOnTheirTabs) {
  TPackOptions o;
  const QString text = qovtest::EnvRoot() + QStringLiteral("/names.txt");
  WriteFile(text, "课堂练习\r\n");
  for (int i = 0; i < qovtest::kOutsideNames.size(); ++i) {
    o.extra << TItem{60 + i, 10, 40, qovtest::kOutsideNames[i] + QStringLiteral(".txt"), 3060 + i};
    o.extraFiles[QStringLiteral("%1.txt").arg(3060 + i)] = text;
  }
  Open();
  Load(MakePack(QStringLiteral("名称"), o));
  for (const QString& name : qovtest::kOutsideNames) {
    SCOPED_TRACE(S(name));
    DoubleClick(name + QStringLiteral(".txt"));
    EXPECT_EQ(S(qovtest::ShownCaption(w->pgList->tabText(w->pgList->currentIndex()))),
              S(qovtest::Typed(name + QStringLiteral(".txt"))));
  }
}

TEST_F(OfflinePlayerTest, ASecondFlashOrSoundAsksFirstAndClosingClearsTheFlag) {
  Open();
  Load(MakePack(QStringLiteral("媒体")));
  const struct {
    const char* first;
    const char* second;
    const char* question;
    bool TfrmTeaching::*flag;
  } cases[] = {
      {"动画演示.swf", "动画二.swf", "不能同时打开多个FLASH文件，如果继续将关闭之前的播放内容！",
       &TfrmTeaching::fbFlash},
      {"课文朗读.mid", "歌曲.mid", "不能同时打开多个音频视频文件，如果继续将关闭之前的播放内容！",
       &TfrmTeaching::fbVideo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    boxes.clear();
    DoubleClick(QString::fromUtf8(c.first));
    ASSERT_EQ(PlainToolTip(w->pgList->currentWidget()), QString::fromUtf8(c.first))
        << S(BoxTexts().join(';'));
    EXPECT_TRUE(w->*c.flag);
    const int tabs = w->pgList->count();
    // No: nothing opens and nothing closes.
    answers = {QMessageBox::No};
    DoubleClick(QString::fromUtf8(c.second));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Text, QString::fromUtf8(c.question));
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("提示"));
    EXPECT_EQ(w->pgList->count(), tabs);
    // Yes: the first goes, the second opens.
    answers = {QMessageBox::Yes};
    DoubleClick(QString::fromUtf8(c.second));
    EXPECT_EQ(w->pgList->count(), tabs);
    EXPECT_EQ(PlainToolTip(w->pgList->currentWidget()), QString::fromUtf8(c.second));
    EXPECT_TRUE(w->*c.flag);
    // Closing its tab clears the flag: the first opens again without a question.
    w->pgListCloseBtnClick(w->pgList->currentIndex());
    EXPECT_FALSE(w->*c.flag);
    boxes.clear();
    DoubleClick(QString::fromUtf8(c.first));
    EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
    w->pgListCloseBtnClick(w->pgList->currentIndex());
  }
}

TEST_F(OfflinePlayerTest, ProjectionNeedsTheStudentScreenAndCopiesIntoTheImportFoldersTemp) {
  if (Screens() < 2) GTEST_SKIP() << "a run with two monitors";
  Open();
  Load(MakePack(QStringLiteral("投放")));
  // Two monitors: the import has shown the student screen on the second.
  ASSERT_TRUE(frmTeachingStudentNew);
  EXPECT_TRUE(frmTeachingStudentNew->isVisible());
  EXPECT_FALSE(frmTeachingStudentNew->parent());
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("关闭学生界面"));
  const QRect classScreen = QGuiApplication::screens().at(1)->geometry();
  EXPECT_TRUE(classScreen.contains(frmTeachingStudentNew->geometry().center()));

  DoubleClick(QStringLiteral("课后练习.pdf"));
  // "关闭学生界面" replaces the screen with a hidden one: projecting then asks for it first.
  w->btnStudent2->click();
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("显示学生界面"));
  ASSERT_TRUE(frmTeachingStudentNew);
  EXPECT_FALSE(frmTeachingStudentNew->isVisible());
  boxes.clear();
  w->btnDisplay->click();
  EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("提示|请先显示学生界面！")}));
  EXPECT_EQ(frmTeachingStudentNew->pcDisplay->count(), 0);

  w->btnStudent2->click();
  EXPECT_TRUE(frmTeachingStudentNew->isVisible());
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("关闭学生界面"));
  boxes.clear();
  w->btnDisplay->click();
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
  const QString copy = w->ImportFolder + QStringLiteral("Temp/Student_3003.pdf");
  EXPECT_TRUE(QFileInfo(copy).isFile());
  TfrmTeachingStudentNew* s = frmTeachingStudentNew;
  ASSERT_EQ(s->pcDisplay->count(), 1);
  EXPECT_EQ(s->pcDisplay->widget(0)->objectName(), QStringLiteral("PREVIEW3003"));
  EXPECT_EQ(s->pcDisplay->tabText(0), QStringLiteral("课后练习"));
  EXPECT_EQ(s->flInfo.first().FileName, copy);
  // Projecting it again only activates the student's tab.
  w->btnDisplay->click();
  EXPECT_EQ(s->pcDisplay->count(), 1);
  // A tab whose file is not in the package projects nothing and says nothing.
  QFile::remove(w->ImportFolder + QStringLiteral("3005.png"));
  DoubleClick(QStringLiteral("数轴.png"));
  boxes.clear();
  w->btnDisplay->click();
  EXPECT_EQ(s->pcDisplay->count(), 1);
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
  EXPECT_FALSE(QFileInfo::exists(w->ImportFolder + QStringLiteral("Temp/Student_3005.png")));
}

TEST_F(OfflinePlayerTest, WithOneMonitorTheStudentScreenWaitsForItsButton) {
  if (Screens() != 1) GTEST_SKIP() << "a run with one monitor";
  Open();
  Load(MakePack(QStringLiteral("一个屏幕")));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  ASSERT_TRUE(frmTeachingStudentNew);
  EXPECT_FALSE(frmTeachingStudentNew->isVisible());
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("显示学生界面"));
  w->btnStudent2->click();
  EXPECT_TRUE(frmTeachingStudentNew->isVisible());
  EXPECT_EQ(w->btnStudent2->text(), QStringLiteral("关闭学生界面"));
  EXPECT_TRUE(
      QGuiApplication::primaryScreen()->geometry().contains(frmTeachingStudentNew->geometry().center()));
}

TEST_F(OfflinePlayerTest, PresentationsShowTheSlideShowBarAndProjectThroughTheShow) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  Open();
  Load(MakePack(QStringLiteral("幻灯片")));
  const struct {
    const char* node;
    bool bar;
  } cases[] = {{"说明.docx", false}, {"幻灯片.pptx", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    DoubleClick(QString::fromUtf8(c.node));
    auto* reader = w->pgList->currentWidget()->findChild<TOfficeReader*>();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->stlbr->isVisibleTo(reader), c.bar);
  }
  boxes.clear();
  w->btnDisplay->click();
  const QString pptx = w->ImportFolder + QStringLiteral("3020.pptx");
  QPointer<TSlideShow> show = TSlideShow::Running(pptx);
  EXPECT_TRUE(show);
  EXPECT_FALSE(QFileInfo::exists(w->ImportFolder + QStringLiteral("Temp/Student_3020.pptx")));
  EXPECT_EQ(frmTeachingStudentNew->pcDisplay->count(), 0);
  delete show.data();
  // The pages of a document are shown by the preview library; the show's error has no say here.
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

// The show of a projected presentation belongs to the player's window, as the student screen's
// tabs do: it goes on, back and ends by keys and clicks given through the window system, and it
// goes with the window.
TEST_F(OfflinePlayerTest, TheProjectedShowBelongsToTheWindowAndTakesKeysAndClicks) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  Open();
  Load(MakePack(QStringLiteral("放映")));
  DoubleClick(QStringLiteral("幻灯片.pptx"));
  if (!frmTeachingStudentNew->isVisible()) w->btnStudent2->click();
  boxes.clear();
  w->btnDisplay->click();
  QPointer<TSlideShow> show = TSlideShow::Running(w->ImportFolder + QStringLiteral("3020.pptx"));
  ASSERT_TRUE(show) << S(BoxTexts().join(';'));
  EXPECT_EQ(show->parentWidget(), w.data());
  ASSERT_TRUE(QTest::qWaitFor([&] { return show && !show->ShownImage().isNull(); }, 120000));
  const int count = show->SlideCount();
  ASSERT_GE(count, 2);
  QTest::keyClick(show->windowHandle(), Qt::Key_Right);
  EXPECT_TRUE(QTest::qWaitFor([&] { return show && show->CurrentSlide() == 1; }));
  QTest::keyClick(show->windowHandle(), Qt::Key_Left);
  EXPECT_TRUE(QTest::qWaitFor([&] { return show && show->CurrentSlide() == 0; }));
  QTest::mouseClick(show->windowHandle(), Qt::LeftButton, {}, show->rect().center());
  EXPECT_TRUE(QTest::qWaitFor([&] { return show && show->CurrentSlide() == 1; }));
  QTest::keyClick(show->windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(QTest::qWaitFor([&] { return show.isNull(); }));
  // The teacher has the player's window back.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w->isActiveWindow(); }));

  // A show still running when the window goes goes with it.
  w->btnDisplay->click();
  show = TSlideShow::Running(w->ImportFolder + QStringLiteral("3020.pptx"));
  ASSERT_TRUE(show);
  delete w.data();
  EXPECT_TRUE(show.isNull());
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

// A presentation projected by a click on "投放到学生端" through the window system, as a person gives
// it: the button takes the keyboard and hands it on while it is disabled. When the show ends by
// Escape, the keys that move slides go to the tree at the projected item, and neither the class's
// screen nor the player closes.
TEST_F(OfflinePlayerTest, AfterTheProjectedShowTheSlideKeysGoToTheTree) {
  ASSERT_TRUE(lumeno_) << "the preview library could not be registered";
  TX11Input input;
  Open();
  Load(MakePack(QStringLiteral("放映键")));
  if (!frmTeachingStudentNew->isVisible()) w->btnStudent2->click();
  QPointer<TfrmTeachingStudentNew> s = frmTeachingStudentNew.data();
  ASSERT_TRUE(s && s->isVisible());
  DoubleClick(QStringLiteral("幻灯片.pptx"));
  QTreeWidgetItem* projected = w->tv->currentItem();
  // On the teacher's only monitor the class's screen has come in front: the teacher switches back
  // by the window manager's switch, once more when the first came while it was still busy.
  const auto buttonShown = [&] {
    return QTest::qWaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnDisplay) > 0.95; }, 10000);
  };
  bool shown = buttonShown();
  for (int attempt = 0; !shown && attempt < 2; ++attempt) {
    input.Chord(s, Qt::Key_Alt, Qt::Key_Tab);
    shown = buttonShown();
  }
  ASSERT_TRUE(shown) << ShownShare(w->btnDisplay);
  boxes.clear();
  input.Click(w->btnDisplay, w->btnDisplay->rect().center());
  const QString pptx = w->ImportFolder + QStringLiteral("3020.pptx");
  ASSERT_TRUE(QTest::qWaitFor([&] { return TSlideShow::Running(pptx) != nullptr; }, 30000))
      << S(BoxTexts().join(';'));
  QPointer<TSlideShow> show = TSlideShow::Running(pptx);
  if (input.ThroughServer()) {
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return show && show->isActiveWindow() && input.HasKeyboard(show); }, 30000));
  }
  input.Key(show, Qt::Key_Escape);
  ASSERT_TRUE(QTest::qWaitFor([&] { return show.isNull(); }, 30000)) << "still running after Escape";
  ExpectTheTreeTakesTheSlideKeys(input, w, w->tv, projected);
  EXPECT_TRUE(s && s->isVisible()) << "the student screen closed";
  EXPECT_EQ(w->btnStudent2->text(), kStudentClose);
  EXPECT_TRUE(w->isVisible()) << "the player closed";
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

TEST_F(OfflinePlayerTest, LayoutButtonsAndTheViewStyleKeptInTheSettingsFile) {
  Open();
  const QString pack = MakePack(QStringLiteral("样式"));
  Load(pack);
  // A first import writes the default style.
  TIniFile ini(AppPath + tessaly::kSettingsFile);
  EXPECT_EQ(ini.ReadString(tessaly::kSettingsSection, tessaly::kViewStyleKey, QStringLiteral("missing")),
            QStringLiteral("0"));
  EXPECT_TRUE(w->tv->topLevelItem(0)->isExpanded());
  EXPECT_FALSE(Node(QStringLiteral("课件"))->isExpanded());

  w->rg_ViewStyleGroup->button(1)->click();
  EXPECT_EQ(ini.ReadInteger(tessaly::kSettingsSection, tessaly::kViewStyleKey, -1), 1);
  EXPECT_TRUE(Node(QStringLiteral("课件"))->isExpanded());
  // The next import opens with it.
  Load(pack);
  EXPECT_TRUE(Node(QStringLiteral("课件"))->isExpanded());
  EXPECT_TRUE(w->rg_ViewStyleGroup->button(1)->isChecked());
  // A value outside the items becomes the first.
  ini.WriteInteger(tessaly::kSettingsSection, tessaly::kViewStyleKey, 9);
  Load(pack);
  EXPECT_TRUE(w->rg_ViewStyleGroup->button(0)->isChecked());
  EXPECT_FALSE(Node(QStringLiteral("课件"))->isExpanded());
  EXPECT_EQ(ini.ReadInteger(tessaly::kSettingsSection, tessaly::kViewStyleKey, -1), 0);

  w->btnShowPlus->click();
  EXPECT_EQ(w->pgTeaching->currentWidget(), w->tabTeaching);
  EXPECT_TRUE(w->pgList->isVisibleTo(w));
  EXPECT_FALSE(w->pnlRight->isVisibleTo(w));
  // "关闭" on the information page keeps the layout as it was.
  Select(QStringLiteral("有理数的加法"));
  w->btnHide->click();
  EXPECT_FALSE(w->pnlRight->isVisibleTo(w));
  w->btnShowLesson->click();
  EXPECT_FALSE(w->pgList->isVisibleTo(w));
  EXPECT_FALSE(w->pnlPlusNav->isVisibleTo(w));
  EXPECT_TRUE(w->pnlRight->isVisibleTo(w));
  w->btnShowNormal->click();
  EXPECT_TRUE(w->pgList->isVisibleTo(w));
  EXPECT_TRUE(w->pnlRight->isVisibleTo(w));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->sSplitter1->sizes().last(), w->pnlTeaching->width() / 3 + 50);
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

TEST_F(OfflinePlayerTest, CommandLinePathWithBlanksAndWarningsOncePerLoad) {
  // The desktop passes an unquoted path with blanks as several arguments.
  const QString pack = MakePack(QStringLiteral("第一 单元  备课"));
  const QStringList parts = pack.split(QLatin1Char(' '));
  ASSERT_GT(parts.size(), 2);
  Open(parts);
  EXPECT_FALSE(w->QuitRequested);
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  EXPECT_EQ(w->PackagePath, pack);
  delete w.data();

  // A crafted list that loops on many levels: one warning (caption "提示") per load, and the
  // rest of the tree is built.
  TPackOptions o;
  for (int i = 0; i < 20; ++i)
    o.extra << TItem{1000 + i, i == 0 ? 10 : 999 + i, 2, QStringLiteral("层%1").arg(i)};
  o.extra << TItem{2000, 2000, 2, QStringLiteral("自己")};
  Open();
  boxes.clear();
  Load(MakePack(QStringLiteral("自己是自己的上级"), o));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1);
  EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("提示|请检查上下级ID是否一致，否则会造成死循环！")}));
  EXPECT_TRUE(Node(QStringLiteral("层19")));
  delete w.data();

  // A failed import on the command line: the message, and the program is told to end.
  boxes.clear();
  const QString bad = qovtest::EnvRoot() + QStringLiteral("/packs/坏.QovPacks");
  WriteFile(bad, "not a package");
  Open({bad});
  EXPECT_TRUE(w->QuitRequested);
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_EQ(boxes[0].Caption, QStringLiteral("错误"));
  EXPECT_TRUE(boxes[0].Text.startsWith(tessaly::kBadPackage)) << S(boxes[0].Text);
}

TEST_F(OfflinePlayerTest, AChainOfThousandsOfLevelsStopsAtADepthTheTreeViewCanTake) {
  // As many folders as a package may hold, each inside the one before.
  TPackOptions o;
  constexpr int kLevels = 60000;
  for (int i = 0; i < kLevels; ++i)
    o.extra << TItem{100000 + i, i == 0 ? 10 : 100000 + i - 1, 2, QStringLiteral("层%1").arg(i)};
  Open();
  Load(MakePack(QStringLiteral("很深的目录"), o));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1) << S(BoxTexts().join(';'));
  // The tree stops at a depth no package needs, and says so once.
  EXPECT_EQ(BoxTexts(), QStringList({QStringLiteral("提示|请检查上下级ID是否一致，否则会造成死循环！")}));
  const int kept = kMaxPackageTreeDepth - 2;  // below the package and its folder "课件"
  QTreeWidgetItem* deepest = Node(QStringLiteral("层%1").arg(kept - 1));
  ASSERT_TRUE(deepest);
  EXPECT_FALSE(Node(QStringLiteral("层%1").arg(kept)));
  int depth = 0;
  for (QTreeWidgetItem* n = deepest; n; n = n->parent()) ++depth;
  EXPECT_EQ(depth, kMaxPackageTreeDepth);
  // Expanded whole and selected at the bottom, then replaced by another package.
  w->rg_ViewStyleGroup->button(1)->click();
  w->tv->setCurrentItem(deepest);
  QCoreApplication::processEvents();
  boxes.clear();
  Load(MakePack(QStringLiteral("浅的")));
  EXPECT_EQ(w->tv->topLevelItemCount(), 1);
  EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
}

// The package's lesson plan is the last lesson-plan item that the building of the tree meets
// (each node before its children, the items of a level in list order), whatever the order of the
// lists; an item that is not in the tree names nothing.
TEST_F(OfflinePlayerTest, TheLessonPlanIsTheLastOneTheTreeMeets) {
  Open();
  Load(MakePack(QStringLiteral("教案")));
  const auto plan = [](int id, int parent, int source, int tpl) {
    return QStringLiteral(R"({"ID":%1,"ParentID":%2,"ResourceKind":10,"PreparingName":"教案",)"
                          R"("CreateMethod":1,"SOURCEID":%3,"TemplateID":%4})")
        .arg(id)
        .arg(parent)
        .arg(source)
        .arg(tpl);
  };
  const QString folder = QStringLiteral(R"([{"ID":2,"ParentID":1,"ResourceKind":2,"PreparingName":"课件"}])");
  const struct {
    const char* name;
    QStringList plans;
    QString folders;
    qint64 source, tpl;
  } cases[] = {
      {"two side by side", {plan(11, 1, 100, 7), plan(12, 1, 200, 8)}, QStringLiteral("[]"), 200, 8},
      {"the one in a folder comes after the package's own",
       {plan(11, 2, 100, 7), plan(12, 1, 200, 8)},
       folder,
       100,
       7},
      {"one outside the tree", {plan(11, 1, 100, 7), plan(12, 99, 300, 9)}, QStringLiteral("[]"), 100, 7},
      {"the last one never saved", {plan(11, 1, 100, 7), plan(12, 1, 0, 9)}, QStringLiteral("[]"), 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    w->PacksInfoStr =
        QStringLiteral(R"({"Result":true,"ErrorCode":"","Message":"",)"
                       R"("TaskList":[{"ID":1,"ParentID":0,"ResourceKind":1,"PreparingName":"包"}],)"
                       R"("PreparingList":%1,"ResourceList":[%2],"ReferencesList":[]})")
            .arg(c.folders, c.plans.join(QLatin1Char(',')));
    boxes.clear();
    ASSERT_TRUE(w->LoadTaskContent());
    EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
    EXPECT_EQ(w->LessonSOURCEID, c.source);
    EXPECT_EQ(w->LessonTemplateID, c.tpl);
  }
}

TEST_F(OfflinePlayerTest, ContentTheEnvelopeRefusesLeavesAnEmptyTreeWithItsMessage) {
  Open();
  Load(MakePack(QStringLiteral("内容")));
  ASSERT_EQ(w->tv->topLevelItemCount(), 1);
  const struct {
    const char* content;
    QString error;
  } cases[] = {
      {"", qovpacks::kReasonBadInfo},
      {"not json", qovpacks::kReasonBadInfo},
      {R"({"ErrorCode":"E1","Message":"备课包已删除","TaskList":[]})", QStringLiteral("备课包已删除")},
      {R"({"Result":false,"ErrorCode":"","Message":"无权查看"})", QStringLiteral("无权查看")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    Load(MakePack(QStringLiteral("内容")));
    boxes.clear();
    w->PacksInfoStr = QString::fromUtf8(c.content);
    EXPECT_FALSE(w->LoadTaskContent());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].Caption, QStringLiteral("错误"));
    EXPECT_EQ(boxes[0].Text, tessaly::kContentFailed + c.error);
    EXPECT_EQ(w->tv->topLevelItemCount(), 0);
    EXPECT_EQ(w->lv->topLevelItemCount(), 0);
    EXPECT_FALSE(w->rg_ViewStyle->isVisibleTo(w));
  }
}

TEST_F(OfflinePlayerTest, WhatEscapesAHandlerGoesToTheDaysLogWithoutABox) {
  const QString log = AppPath + QStringLiteral("logs/") +
                      QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".log");
  QFile::remove(log);
  EXPECT_FALSE(TessalyDeliver([]() -> bool { throw std::runtime_error("viewer gave up"); }));
  EXPECT_FALSE(TessalyDeliver([]() -> bool { throw 7; }));
  EXPECT_TRUE(TessalyDeliver([] { return true; }));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("====TessalyMainException:viewer gave up"))) << S(lines[0]);
  EXPECT_TRUE(lines[1].endsWith(QStringLiteral("====TessalyMainException:unknown exception"))) << S(lines[1]);
  EXPECT_TRUE(boxes.isEmpty());
}

// Every other kind a tab can hold, projected by a click on "投放到学生端" through the window system
// (a presentation goes through its slide show, the case above): the class's screen gets the tab,
// and the teacher keeps the keyboard at once, in the tree at the projected item, where the slide
// keys go.
TEST_F(OfflinePlayerTest, AProjectionOfEveryKindLeavesTheKeyboardWithTheTree) {
  TX11Input input;
  if (!input.ThroughServer()) GTEST_SKIP() << "keys through an X server (OfflinePlayerOnX11)";
  TRvDocument record;
  record.Clear();
  record.AppendSection(QStringLiteral("课堂实录"));
  const QString rvf = qovtest::EnvRoot() + QStringLiteral("/record.rvf");
  QString error;
  ASSERT_TRUE(record.SaveToFile(rvf, &error)) << S(error);
  const QString page = qovtest::EnvRoot() + QStringLiteral("/rule.htm");
  {
    QFile html(page);
    ASSERT_TRUE(html.open(QIODevice::WriteOnly));
    html.write("<html><body><h1>\xe5\x8a\xa0\xe6\xb3\x95</h1></body></html>");
  }
  TPackOptions o;
  o.extra << TItem{40, 10, 40, QStringLiteral("课堂实录.rvf"), 3040};
  o.extraFiles.insert(QStringLiteral("3040.rvf"), rvf);
  o.extra << TItem{41, 10, 40, QStringLiteral("法则.htm"), 3041};
  o.extraFiles.insert(QStringLiteral("3041.htm"), page);
  Open();
  Load(MakePack(QStringLiteral("投放每种"), o));
  if (!frmTeachingStudentNew->isVisible()) w->btnStudent2->click();
  QPointer<TfrmTeachingStudentNew> s = frmTeachingStudentNew.data();
  ASSERT_TRUE(s && s->isVisible());
  // Each kind projected onto the class's screen in full screen or not, as the teacher last left it;
  // the web views (an HTML file, a link, a Flash movie) come to it in either state.
  const struct {
    const char* kind;
    const char* node;
    QString tab;
    bool fullScreen;
  } cases[] = {
      {"PDF", "课后练习.pdf", kPreviewTabPrefix + QStringLiteral("3003"), true},
      {"picture", "数轴.png", kPreviewTabPrefix + QStringLiteral("3005"), false},
      {"HTML page", "法则.htm", kPreviewTabPrefix + QStringLiteral("3041"), true},
      {"text", "学习要点.txt", kPreviewTabPrefix + QStringLiteral("3004"), true},
      {"web page", "百科", kWebPreviewTabPrefix + QStringLiteral("50"), false},
      {"Word document", "说明.docx", kPreviewTabPrefix + QStringLiteral("3021"), false},
      {"rich text", "课堂实录.rvf", kPreviewTabPrefix + QStringLiteral("3040"), true},
      {"sound", "课文朗读.mid", kPreviewTabPrefix + QStringLiteral("3007"), true},
      {"Flash", "动画演示.swf", kPreviewTabPrefix + QStringLiteral("3010"), false},
  };
  const auto teacherInFront = [&] {
    return QTest::qWaitFor([&] { return w->isActiveWindow() && ShownShare(w->btnDisplay) > 0.95; }, 5000);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    DoubleClick(QString::fromUtf8(c.node));
    QPointer<QWidget> tab = w->FindPreviewTab(c.tab);
    ASSERT_TRUE(tab) << S(BoxTexts().join(';'));
    if (TFormReaderMain* host = PreviewHostOf(tab)) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return host->isclose; }, 120000)) << S(BoxTexts().join(';'));
    }
    w->pgList->setCurrentWidget(tab);
    QTreeWidgetItem* projected = w->tv->currentItem();
    // On the teacher's only monitor the class's screen came in front when it was shown: the teacher
    // switches back, once more when the first switch came while the manager was still busy.
    bool front = teacherInFront();
    for (int attempt = 0; !front && attempt < 2; ++attempt) {
      input.Chord(s, Qt::Key_Alt, Qt::Key_Tab);
      front = teacherInFront();
    }
    ASSERT_TRUE(front) << ShownShare(w->btnDisplay);
    teachingtest::LeaveTheClassScreen(s, c.fullScreen);
    const WId native = s->internalWinId();
    const int shown = s->pcDisplay->count();
    // The class's buttons are for the mouse: no key presses them.
    QSignalSpy stateClicks(s->btnState, &QPushButton::clicked);
    QSignalSpy closeClicks(s->btnClose, &QPushButton::clicked);
    boxes.clear();
    input.Click(w->btnDisplay, w->btnDisplay->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return s && FindNamedTab(s->pcDisplay, c.tab); }, 30000))
        << S(BoxTexts().join(';'));
    EXPECT_EQ(s->pcDisplay->count(), shown + 1);
    EXPECT_FALSE(s->isActiveWindow());
    EXPECT_EQ(s->internalWinId(), native) << "the class's screen was made anew";
    teachingtest::ExpectWhereTheTeacherLeftIt(s, c.fullScreen);
    // The player keeps the keyboard and stays in front of the class's screen it did not bring up.
    if (Screens() == 1) {
      EXPECT_EQ(x11wm::Topmost({w, s}), w) << "the class's screen came over the player";
    }
    ExpectTheTreeTakesTheSlideKeys(input, w, w->tv, projected);
    ASSERT_TRUE(s && s->isVisible()) << "the student screen closed";
    EXPECT_EQ(stateClicks.count(), 0);
    EXPECT_EQ(closeClicks.count(), 0);
    EXPECT_EQ(w->btnStudent2->text(), kStudentClose);
    EXPECT_TRUE(w->isVisible()) << "the player closed";
    EXPECT_TRUE(boxes.isEmpty()) << S(BoxTexts().join(';'));
  }
}

// The case above on an X server of the test's own under a window manager (openbox on every X
// screen), as a child run of this program: on one monitor, on one X screen split into two RandR
// monitors, and on two X screens.
TEST(OfflinePlayerOnX11, AfterTheShowTheSlideKeysGoToTheTreeOnASingleMonitorAndOnTwoXScreens) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) GTEST_SKIP() << "already on X11";
  if (!TX11Session::Installed()) GTEST_SKIP() << "Xvfb is not installed";
  const QList<QRect> twoMonitors = {QRect(0, 0, 1600, 1000), QRect(1600, 0, 1280, 800)};
  const struct {
    TX11Setup setup;
    const char* screens;
  } cases[] = {
      {{"one monitor", "1366x768x24", "", {}, true}, "1"},
      {{"two monitors of one X screen", "2880x1000x24", "", twoMonitors, true}, "2"},
      {{"two X screens", "1600x1000x24", "1280x800x24", {}, true}, "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup.name);
    TX11Session x;
    QString why;
    ASSERT_TRUE(x.Start(c.setup, &why)) << S(why);
    QProcessEnvironment env;
    env.insert(QStringLiteral("QOV_PLAYER_SCREENS"), QString::fromLatin1(c.screens));
    const TChildRun run =
        x.RunChild(QStringLiteral("OfflinePlayerTest.AfterTheProjectedShowTheSlideKeysGoToTheTree:"
                                  "OfflinePlayerTest.AProjectionOfEveryKind*"),
                   8 * 60 * 1000, env);
    const QString tail = run.output.right(6000);
    ASSERT_TRUE(run.finished) << S(tail);
    ASSERT_FALSE(run.crashed) << S(tail);
    EXPECT_EQ(run.exitCode, 0) << S(tail);
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 2 tests"))) << S(tail);
  }
}

// ---- The program itself ----

class TessalyProgramTest : public ::testing::Test {
 protected:
  // A program folder of its own: the player alone, without key file, database or cipher library.
  static void SetUpTestSuite() {
    folder_ = qovtest::EnvRoot() + QStringLiteral("/player/");
    QDir().mkpath(folder_);
    ASSERT_TRUE(
        QFile::copy(qovtest::BinDir() + QStringLiteral("/Tessaly"), folder_ + QStringLiteral("Tessaly")));
    QFile::setPermissions(folder_ + QStringLiteral("Tessaly"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  QProcess* Start(const QStringList& arguments, const QString& log) {
    auto* p = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOV_MSGBOX_LOG"), log);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), qovtest::EnvRoot() + QStringLiteral("/player-tmp"));
    QDir().mkpath(qovtest::EnvRoot() + QStringLiteral("/player-tmp"));
    p->setProcessEnvironment(env);
    p->start(folder_ + QStringLiteral("Tessaly"), arguments);
    EXPECT_TRUE(p->waitForStarted());
    return p;
  }

  static QString Log(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }

  static inline QString folder_;
};

TEST_F(TessalyProgramTest, StartsWithoutServerFilesAndASecondPlayerIsToldAndEnds) {
  ASSERT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("Qov_Keys.ini")));
  ASSERT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("RuvDB.abs")));
  ASSERT_FALSE(QFileInfo::exists(folder_ + QStringLiteral("LibAV")));
  const QString firstLog = qovtest::EnvRoot() + QStringLiteral("/player-first.log");
  std::unique_ptr<QProcess> first(Start({}, firstLog));
  // The first holds the guard once it runs.
  const QString lock = TNamedGuard::LockPath(tessaly::kPlayerGuard);
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(lock) || first->state() != QProcess::Running; },
                              120000));
  ASSERT_EQ(first->state(), QProcess::Running) << S(Log(firstLog));

  const QString secondLog = qovtest::EnvRoot() + QStringLiteral("/player-second.log");
  std::unique_ptr<QProcess> second(Start({}, secondLog));
  ASSERT_TRUE(second->waitForFinished(120000));
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(Log(secondLog), QStringLiteral("提示\t授课工具已运行！\n"));
  first->terminate();
  first->waitForFinished(60000);
  // The first made its association and showed no box.
  EXPECT_TRUE(Log(firstLog).isEmpty()) << S(Log(firstLog));
  EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/applications/") +
                                AssociationDesktopId(QStringLiteral("QovPacks"))));
}

TEST_F(TessalyProgramTest, ABadPackageOnTheCommandLineEndsTheProgramAfterAnErrorBox) {
  const QString bad = qovtest::EnvRoot() + QStringLiteral("/player bad.QovPacks");
  WriteFile(bad, QByteArray("\x89PNG\r\n\x1a\n", 8));
  const QString log = qovtest::EnvRoot() + QStringLiteral("/player-bad.log");
  std::unique_ptr<QProcess> p(Start(bad.split(QLatin1Char(' ')), log));
  ASSERT_TRUE(p->waitForFinished(120000));
  EXPECT_EQ(p->exitCode(), 1);
  EXPECT_EQ(Log(log), QStringLiteral("错误\t加载的备课包有误，无法打开！\\r\\r错误信息：") +
                          qovpacks::kReasonNotZlib + QStringLiteral("\n"));
}

TEST_F(TessalyProgramTest, APlantedTemporaryFolderIsRefusedWithTheMainProgramsWords) {
  const QString base = qovtest::EnvRoot() + QStringLiteral("/planted/");
  const QString elsewhere = base + QStringLiteral("elsewhere");
  ASSERT_TRUE(QDir().mkpath(elsewhere));
  const QString uid = QString::number(::getuid());
  struct TCase {
    const char* what;
    std::function<bool(const QString& root)> plant;
    bool withRuntime;  // a runtime folder for the guard, or none (it then falls back to the temporary one)
  };
  QList<TCase> cases;
  for (bool runtime : {true, false}) {
    cases << TCase{"a link to elsewhere", [&](const QString& root) { return QFile::link(elsewhere, root); },
                   runtime};
    cases << TCase{"a file",
                   [&](const QString& root) {
                     QFile f(root);
                     return f.open(QIODevice::WriteOnly);
                   },
                   runtime};
    // Only root can hand a folder to another user.
    if (::geteuid() != 0)
      std::printf(
          "OfflinePlayerTest: row \"another user's folder\" left out: only root can hand a folder to another "
          "user\n");
    if (::geteuid() == 0)
      cases << TCase{"another user's folder",
                     [](const QString& root) {
                       return QDir().mkpath(root) &&
                              ::chown(QFile::encodeName(root).constData(), 65534, 65534) == 0;
                     },
                     runtime};
  }
  int n = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.withRuntime ? ", a runtime folder" : ", no runtime folder"));
    const QString tmp = base + QStringLiteral("tmp%1").arg(++n);
    ASSERT_TRUE(QDir().mkpath(tmp));
    const QString root = tmp + QStringLiteral("/orvanta-") + uid;
    ASSERT_TRUE(c.plant(root));
    const QString log = base + QStringLiteral("boxes%1.log").arg(n);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QOV_MSGBOX_LOG"), log);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    if (!c.withRuntime) env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(folder_ + QStringLiteral("Tessaly"), QStringList());
    ASSERT_TRUE(p.waitForFinished(120000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString expected =
        QStringLiteral("错误\t临时文件夹不可用：") + root +
        QStringLiteral("\\r它是符号链接、不是文件夹或属于其他用户。请删除它后重新启动程序。\n");
    EXPECT_EQ(Log(log), expected);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
  }
}

}  // namespace
