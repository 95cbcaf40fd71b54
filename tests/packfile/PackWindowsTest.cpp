// The export and resource download windows of a package against the real stand-in: the demo
// package exported and read back without our code, the never-saved lesson plan left out, refusals
// and a dropped session ending in their messages, and the download's ticks, existing files and
// file names.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include "CommonIntf.h"
#include "QovPacks.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TempFolder.h"
#include "TestEnv.h"
#include "TransTexts.h"
#include "UApiIntf.h"
#include "UApiIntf_Ruv.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "iniconfig.h"
#include "uDownloadFile.h"
#include "uEntity.h"
#include "uExportPacks.h"
#include "uFileDialog.h"
#include "uManager.h"

namespace {

const QString kExportTitle = TfrmExportPacks::kCaption;

// Runs a short event loop between the checks, because the windows work through timers and signals
// on this thread and would stand still if it slept. The condition is tested before the clock, so
// one that already holds returns at once. A timeout gives false, and the caller has to assert on
// it.
bool WaitFor(const std::function<bool()>& done, int limitMs = 60000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > limitMs) return false;
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// The marker keeps a file that cannot be opened apart from an empty one.
QByteArray Get(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool Put(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One message box as the hook saw it. The fixture keeps them in the order in which they were
// raised.
struct Box {
  TMsgBoxKind kind;
  QString caption, text;
};

class PackWindows : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    QString error;
    ASSERT_TRUE(ResApi.login(
        "teacher01", EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey), error))
        << error.toStdString();
    ASSERT_TRUE(home.isValid());
    ini = std::make_unique<TIniOptions>(home.path() + QLatin1Char('/'));
    // The global is a plain pointer into an object the fixture owns. TearDown sets it to null
    // before the fixture, and ini with it, is destroyed.
    IniOptions = ini.get();
    IniOptions->iSvrIP = QStringLiteral("127.0.0.1");
    IniOptions->iSvrPort = standin().FilePort();
    TransTimingsForTest().downloadLoginWaitMs = 10;
    TransTimingsForTest().startWaitMs = 2000;
    // The hook captures this and therefore must not outlive the fixture, which is why TearDown
    // clears it. A call is recorded before it is answered.
    SetMsgBoxHook([this](const TMsgBoxCall& c) {
      boxes.push_back({c.Kind, c.Caption, c.Text});
      TMsgBoxAnswer a;
      if (c.Kind == TMsgBoxKind::OkCancel || c.Kind == TMsgBoxKind::YesNoCancel) {
        // Answers are used up in the order of the questions. Once the list is empty a question
        // gets Cancel, so one a test did not plan for is declined.
        a.Button = answers.isEmpty() ? QMessageBox::Cancel : answers.takeFirst();
      }
      return a;
    });
    SetFileDialogHook([this](const TFileDialogCall& c) {
      dialogs.push_back(c);
      return fileAnswer;
    });
  }
  void TearDown() override {
    SetMsgBoxHook({});
    SetFileDialogHook({});
    TThreadManager::Instance().ReleaseAll();
    TransTimingsForTest() = TransTimings{};
    IniOptions = nullptr;
    ResApi.loginout();
    StandinTest::TearDown();
  }

  rTaskInfo Package(qint64 id) {
    rTaskInfo info;
    QString error;
    EXPECT_TRUE(RuvApi.GetTaskContent(id, 101, info, error)) << error.toStdString();
    info.TaskID = id;
    if (!info.TaskList.isEmpty()) info.TaskName = info.TaskList.first().PreparingName;
    return info;
  }
  QString Stored(qint64 source) const {
    return standin().DataFolder() + QStringLiteral("/files/res-%1").arg(source);
  }
  // Looks for the exact text among the boxes raised since the test began, so a match may come from
  // an earlier step.
  bool Asked(const QString& text) const {
    for (const Box& b : boxes)
      if (b.text == text) return true;
    return false;
  }
  // Error boxes alone, joined by a bar. An empty string means there was none, which is what the
  // waits for a failure poll.
  QString Errors() const {
    QStringList texts;
    for (const Box& b : boxes)
      if (b.kind == TMsgBoxKind::Error) texts << b.text;
    return texts.join('|');
  }

  // A template because the export and the download window offer the same member names. The task is
  // set before show(), and the timer is shortened to 5 ms so that a run advances quickly.
  template <class W>
  void Open(W& w, const rTaskInfo& task) {
    w.CurrentTaskID = task.TaskID;
    w.CurrentTaskName = task.TaskName;
    w.Task = task;
    w.tmr1.setInterval(5);
    w.show();
  }

  // Declared before ini and so destroyed after it: the options object goes first, then the folder
  // it was given.
  QTemporaryDir home{qovtest::EnvRoot() + QStringLiteral("/packwin-XXXXXX")};
  std::unique_ptr<TIniOptions> ini;
  std::vector<Box> boxes;
  QList<QMessageBox::StandardButton> answers;
  std::vector<TFileDialogCall> dialogs;
  QString fileAnswer;
};

QByteArray StockInflate(const QByteArray& packed, bool* clean) {
  // Zeroing the stream is required: null allocator fields make zlib use its own allocator, and
  // inflateInit reads next_in and avail_in.
  z_stream z{};
  inflateInit(&z);
  QByteArray out, buffer(1 << 16, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = uInt(packed.size());
  int code = Z_OK;
  // Z_OK means there is more to do. The loop ends at Z_STREAM_END or at an error, and a stream cut
  // short ends it with Z_BUF_ERROR once no progress is possible. The result counts as clean when
  // the end was reached with no input left, so bytes behind the stream fail too.
  while (code == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = uInt(buffer.size());
    code = inflate(&z, Z_NO_FLUSH);
    // avail_out is what inflate left unused. With 65,000 of the 65,536 bytes free, 536 are
    // appended.
    out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
  }
  *clean = code == Z_STREAM_END && z.avail_in == 0;
  inflateEnd(&z);
  return out;
}

QString RunTool(const QString& program, const QStringList& args, int* code, const QByteArray& input = {}) {
  QProcess p;
  p.start(program, args);
  if (!input.isEmpty()) p.write(input);
  // Closing the input tells a tool that reads from it, as iconv does here, that no more is coming.
  // Without this it would wait until the timeout.
  p.closeWriteChannel();
  p.waitForFinished(30000);
  *code = p.exitCode();
  return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PackWindows, TheDemoPackageExportsToAFileThatStockToolsRead) {
  const rTaskInfo task = Package(3004);
  ASSERT_FALSE(task.JsonStr.isEmpty());
  TfrmExportPacks w;
  Open(w, task);
  // The lesson plan, the PDF, the picture, the text and the resource without a dot; no folder or link.
  ASSERT_EQ(w.ResourceRowCount(), 5);
  EXPECT_TRUE(w.btn_Export->isEnabled());
  EXPECT_FALSE(w.edtResultShow->isVisible());
  EXPECT_EQ(w.AdvGrid_downloading->item(0, 0)->text(), QStringLiteral("等待提取"));
  EXPECT_EQ(w.AdvGrid_downloading->item(0, 6)->text(), QStringLiteral("教案"));
  // The hidden columns still hold data: the title read from column 6 above is one of them.
  for (int c = 3; c < 9; ++c) EXPECT_TRUE(w.AdvGrid_downloading->isColumnHidden(c)) << c;

  // The chosen name ends in .zip on purpose. The window has to replace the ending, so the file
  // appears as 绝对值.QovPacks and no .zip is made.
  fileAnswer = home.filePath(QStringLiteral("绝对值.zip"));
  QList<int> bar;
  // Connected before the click so that the first step is not missed.
  QObject::connect(w.sProgressBar1, &QProgressBar::valueChanged, [&](int v) { bar << v; });
  w.btn_Export->click();
  // The click returns while the export is still running, and the button now offers to cancel it.
  // The window closes by itself when the export has succeeded.
  EXPECT_EQ(w.btn_Export->text(), QStringLiteral("取消"));
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); })) << Errors().toStdString();
  EXPECT_EQ(Errors(), QString());
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].Caption, kExportTitle);
  EXPECT_TRUE(dialogs[0].Directory.endsWith(QStringLiteral("/绝对值.QovPacks")));
  EXPECT_TRUE(Asked(TfrmExportPacks::kOpenQuestion));
  // Five resources: five steps of 14, one for packing, then 100.
  EXPECT_EQ(bar, (QList<int>{14, 28, 42, 56, 70, 84, 100}));
  EXPECT_EQ(w.lbl_Hint->text(), TfrmExportPacks::kExported + QStringLiteral("绝对值.QovPacks"));

  const QString target = home.filePath(QStringLiteral("绝对值.QovPacks"));
  EXPECT_FALSE(QFile::exists(home.filePath(QStringLiteral("绝对值.zip"))));
  const QByteArray packed = Get(target);
  // A zlib stream has a two-byte header and a four-byte checksum, so more than six bytes means
  // there is something between them.
  ASSERT_GT(packed.size(), 6);
  // The zlib header for deflate with a 32 KiB window at the highest compression level. Read as one
  // number it is 30938, or 31 times 998; the format requires a multiple of 31.
  EXPECT_EQ(packed.left(2), QByteArray("\x78\xDA", 2));
  bool clean = false;
  const QByteArray zip = StockInflate(packed, &clean);
  EXPECT_TRUE(clean);
  const QString zipPath = home.filePath(QStringLiteral("check.zip"));
  ASSERT_TRUE(Put(zipPath, zip));
  int code = 0;
  // The detailed listing names the method of every entry, which the extraction below does not
  // show. It is used for the "Defl:" check.
  const QString listing = RunTool(QStringLiteral("unzip"), {QStringLiteral("-v"), zipPath}, &code);
  EXPECT_EQ(code, 0);
  const QString out = home.filePath(QStringLiteral("out"));
  RunTool(QStringLiteral("unzip"), {QStringLiteral("-q"), zipPath, QStringLiteral("-d"), out}, &code);
  EXPECT_EQ(code, 0);
  const QStringList expected = {"6001.rvf", "6002.pdf", "6003.png", "6004.txt", "6005", "PacksInfo.txt"};
  QStringList names = QDir(out).entryList(QDir::Files);
  names.sort();
  EXPECT_EQ(names, expected);
  for (const QString& name : expected) {
    // The space in front ties the match to the start of a column. A missing entry gives an empty
    // line, which then fails the check for the method.
    const QString line = listing.split('\n').filter(QLatin1Char(' ') + name).value(0);
    EXPECT_TRUE(line.contains(QStringLiteral("Defl:"))) << line.toStdString();
    // The part before the first dot is the source ID: 6001.rvf leads to the stored res-6001, and
    // 6005, which has no dot, gives itself. The description has no stored file and is checked
    // separately.
    if (name != qovpacks::kInfoEntry) {
      EXPECT_EQ(Get(out + '/' + name), Get(Stored(name.section('.', 0, 0).toLongLong())))
          << name.toStdString();
    }
  }
  const QByteArray info = Get(out + QStringLiteral("/PacksInfo.txt"));
  EXPECT_TRUE(info.endsWith("\r\n"));
  EXPECT_FALSE(info.startsWith("\xEF\xBB\xBF"));
  // iconv decodes the description, so the encoding is judged by something other than the program's
  // own reader.
  const QString utf8 =
      RunTool(QStringLiteral("iconv"),
              {QStringLiteral("-f"), QStringLiteral("CP936"), QStringLiteral("-t"), QStringLiteral("UTF-8")},
              &code, info);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(QJsonDocument::fromJson(utf8.toUtf8()), QJsonDocument::fromJson(task.JsonStr.toUtf8()));
  // Two texts that both failed to parse would give two null documents, which compare equal. This
  // rules that out.
  EXPECT_FALSE(QJsonDocument::fromJson(utf8.toUtf8()).isNull());
  // The work folder is gone.
  QString temp;
  GetTempDir(temp);
  EXPECT_TRUE(QDir(temp + QStringLiteral("Qov/Export")).isEmpty());
}

TEST_F(PackWindows, ANeverSavedLessonPlanHasNoEntryAndANameOutsideTheCodePageSurvives) {
  rTaskInfo task = Package(3005);
  // The name holds a path step and a Thai letter that code page 936 does not have. The proposed
  // file name keeps the letter and turns the slash into an underscore: "../" becomes ".._".
  task.TaskName = QStringLiteral("../相反数ก");
  task.JsonStr.replace(QStringLiteral("相反数"), QString::fromUtf8("相反数😀"));
  TfrmExportPacks w;
  Open(w, task);
  // The package's lesson plan was never saved and gets no row, which leaves the text file
  // 6006.txt.
  ASSERT_EQ(w.ResourceRowCount(), 1);
  fileAnswer = home.filePath(QStringLiteral("x"));
  w.btn_Export->click();
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); })) << Errors().toStdString();
  EXPECT_TRUE(dialogs.at(0).Directory.endsWith(QStringLiteral("/.._相反数ก.QovPacks")));
  qovpacks::TPackContents contents;
  QString error;
  ASSERT_TRUE(qovpacks::ReadPackFile(home.filePath(QStringLiteral("x.QovPacks")), contents, &error))
      << error.toStdString();
  QStringList names = contents.Names;
  names.sort();
  EXPECT_EQ(names, (QStringList{"6006.txt", "PacksInfo.txt"}));
  // Code page 936 cannot hold U+1F600, so the description carries it as the JSON escapes of its
  // surrogate pair: 1F600 less 10000 is F600, whose upper and lower ten bits give D83D and DE00.
  // Parsing turns them back into the character.
  EXPECT_TRUE(contents.Files.value(qovpacks::kInfoEntry).contains("\\ud83d\\ude00"));
  EXPECT_EQ(QJsonDocument::fromJson(contents.InfoText.toUtf8()),
            QJsonDocument::fromJson(task.JsonStr.toUtf8()));
}

TEST_F(PackWindows, APackageWithoutFilesShowsTheNotice) {
  TfrmExportPacks w;
  Open(w, Package(3006));
  EXPECT_EQ(w.ResourceRowCount(), 0);
  EXPECT_TRUE(w.edtResultShow->isVisible());
  EXPECT_EQ(w.edtResultShow->text(), QStringLiteral("没有检索到可导出的资源！"));
  EXPECT_FALSE(w.btn_Export->isEnabled());
}

TEST_F(PackWindows, AnExistingTargetIsAskedForByItsFinalNameAndCancelLeavesItAlone) {
  const QString existing = home.filePath(QStringLiteral("old.QovPacks"));
  ASSERT_TRUE(Put(existing, "old"));
  TfrmExportPacks w;
  Open(w, Package(3004));
  // The typed name does not exist, but the final one does. The question has to name old.QovPacks,
  // the file that would be lost.
  fileAnswer = home.filePath(QStringLiteral("old.zip"));
  answers = {QMessageBox::Cancel};
  w.btn_Export->click();
  // No wait is needed, since the question is raised and answered inside the click. After Cancel
  // the button, the timer and the rows are as they were before it.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, QStringLiteral("确认另存为"));
  EXPECT_EQ(boxes[0].text, existing + QStringLiteral("已存在！确认替换它吗？"));
  EXPECT_EQ(w.btn_Export->text(), QStringLiteral("导出"));
  EXPECT_FALSE(w.tmr1.isActive());
  EXPECT_EQ(Get(existing), QByteArray("old"));
  EXPECT_EQ(w.AdvGrid_downloading->item(0, 0)->text(), QStringLiteral("等待提取"));
}

// One way for an export to fail. An empty fault means none is set; it must be an empty string and
// not null, because the test looks at its first character.
struct ExportFailure {
  const char* name;
  const char* webFault;   // on PreDownloadResourceForPreview
  const char* fileFault;  // the file server's at the start
  const char* message;    // start of the error box
};

class PackExportFailures : public PackWindows, public ::testing::WithParamInterface<ExportFailure> {};

TEST_P(PackExportFailures, TheRowFailsTheRunStopsAndTheWorkFolderGoes) {
  const ExportFailure& c = GetParam();
  // A stored file of several blocks, so that a session dropped after one block is cut mid-file.
  QByteArray big(3 << 20, 'q');
  // Replaces the lesson plan, the file behind row 0, before the export starts, so the row that
  // fails is the one checked below.
  ASSERT_TRUE(Put(Stored(6001), big));
  if (*c.webFault) {
    ASSERT_TRUE(standin().SetFault(QStringLiteral("/TirvAPI/ResourceLibrary/PreDownloadResourceForPreview"),
                                   QString::fromUtf8(c.webFault)));
  }
  if (*c.fileFault) {
    ASSERT_TRUE(standin().SetFileFault(QString::fromUtf8(c.fileFault)));
  }
  fileAnswer = home.filePath(QStringLiteral("fail"));
  // A silent server is given up after 300 ms, well within the 20 seconds the test waits.
  TransTimingsForTest().idleMs = 300;
  rTaskInfo task = Package(3004);
  if (QString::fromUtf8(c.name) == QLatin1String("unreadable_resource"))
    task.ResourceList[0].SOURCEID = 999999;
  TfrmExportPacks w;
  Open(w, task);
  w.btn_Export->click();
  ASSERT_TRUE(WaitFor([&] { return !Errors().isEmpty(); }, 20000))
      << w.RowState(0).toStdString() << " " << w.RowState(1).toStdString() << " " << boxes.size() << " "
      << w.lbl_Hint->text().toStdString();
  // Compared by its beginning, because some rows of the table give just the fixed part of the
  // message.
  EXPECT_TRUE(Errors().startsWith(QString::fromUtf8(c.message))) << Errors().toStdString();
  EXPECT_EQ(w.AdvGrid_downloading->item(0, 0)->text(), QStringLiteral("提取失败"));
  EXPECT_FALSE(w.tmr1.isActive());
  // After a failed row the button still reads cancel and closing still asks, although the timer
  // has stopped and the work folder is gone.
  EXPECT_EQ(w.btn_Export->text(), QStringLiteral("取消"));
  EXPECT_FALSE(QFileInfo::exists(w.ExportFolder()));
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("fail.QovPacks"))));
  // Closing asks; Cancel keeps the window.
  answers = {QMessageBox::Cancel};
  w.close();
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Asked(QStringLiteral("确认取消导出备课包吗？")));
  answers = {QMessageBox::Ok};
  w.close();
  EXPECT_FALSE(w.isVisible());
}

// The last argument turns the name field into the test's name. gtest allows letters, digits and
// underscores there, and the names must differ.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackExportFailures,
    ::testing::Values(
        ExportFailure{"failed_envelope", "envelope", "", "提取资源文件失败！\r服务器返回了错误"},
        ExportFailure{"unreadable_resource", "", "", "提取资源文件失败！\r资源不存在或无权下载。"},
        ExportFailure{"server_silent_after_one_block", "", "stall-after:1", "提取资源文件失败！\r"},
        ExportFailure{"session_refused", "", "refuse", "提取资源文件失败！"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PackWindows, AnUnwritableTargetEndsInTheMessageWithNothingWritten) {
  TfrmExportPacks w;
  Open(w, Package(3005));
  // Files cannot be created in /proc, not even by root, so the failure does not depend on who runs
  // the test.
  fileAnswer = QStringLiteral("/proc/qov-export-test.QovPacks");
  w.btn_Export->click();
  ASSERT_TRUE(WaitFor([&] { return !Errors().isEmpty(); }));
  EXPECT_TRUE(Errors().startsWith(TfrmExportPacks::kPackFailed)) << Errors().toStdString();
  // Here the resources were fetched and the packing failed, and the button goes back to export. A
  // failed row leaves it at cancel instead.
  EXPECT_EQ(w.btn_Export->text(), QStringLiteral("导出"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(QFileInfo::exists(fileAnswer));
  EXPECT_FALSE(QFileInfo::exists(w.ExportFolder()));
}

// Download: rows from 3004 renamed as the cases need; the source IDs stay real.
class PackDownload : public PackWindows {
 protected:
  void Click(TfrmDownloadFile& w, int row) { w.ToggleRow(row); }
};

TEST_F(PackDownload, TicksFollowTheRowsAndTheHeaderBox) {
  TfrmDownloadFile w;
  Open(w, Package(3004));
  ASSERT_EQ(w.ResourceRowCount(), 5);
  EXPECT_FALSE(w.chkHeader->isChecked());
  w.ToggleAll();
  // Ticking a row also sets its state to waiting, and unticking empties the state again. The
  // header box is ticked while all rows are, so one row taken out clears it and putting that row
  // back sets it.
  for (int r = 0; r < 5; ++r) EXPECT_EQ(w.RowState(r), TfrmDownloadFile::kWaiting);
  EXPECT_TRUE(w.chkHeader->isChecked());
  Click(w, 2);
  EXPECT_FALSE(w.RowTicked(2));
  EXPECT_EQ(w.RowState(2), QString());
  EXPECT_FALSE(w.chkHeader->isChecked());
  Click(w, 2);
  EXPECT_TRUE(w.chkHeader->isChecked());
  w.ToggleAll();
  for (int r = 0; r < 5; ++r) EXPECT_EQ(w.RowState(r), QString());
  // A click on any cell of a row toggles it.
  w.AdvGrid_downloading->cellClicked(1, 2);
  EXPECT_TRUE(w.RowTicked(1));
  w.btn_Export->click();
  EXPECT_TRUE(Asked(TfrmDownloadFile::kNoFolder));
  w.edt_SavePath->setText(home.filePath(QStringLiteral("missing")));
  w.btn_Export->click();
  EXPECT_TRUE(Asked(TfrmDownloadFile::kFolderMissing));
  fileAnswer = home.path();
  w.btnSavePath->click();
  // The window adds the slash to the folder that was picked.
  EXPECT_EQ(w.edt_SavePath->text(), home.path() + QLatin1Char('/'));
  EXPECT_EQ(dialogs.back().Caption, TfrmDownloadFile::kPickFolder);
}

TEST_F(PackDownload, ExistingFilesAreAskedForAndUnsafeOrRepeatedNamesStayInTheFolder) {
  rTaskInfo task = Package(3004);
  ASSERT_EQ(task.ResourceList.size(), 5);
  // 0 教案 (6001), 1 数轴演示.pdf (6002), 2 数轴示意.png, 3 学习要点.txt, 4 课堂活动说明
  task.ResourceList[2].PreparingName = QStringLiteral("../../a.pdf");
  // Rows 3 and 4 now want the same name, which also exists in the folder. Row 2 wants a path that
  // leads out of the folder.
  task.ResourceList[3].PreparingName = QStringLiteral("a.pdf");
  task.ResourceList[4].PreparingName = QStringLiteral("a.pdf");
  const QString folder = home.filePath(QStringLiteral("save"));
  ASSERT_TRUE(QDir().mkpath(folder));
  ASSERT_TRUE(Put(folder + QStringLiteral("/教案.rvf"), "old plan"));
  ASSERT_TRUE(Put(folder + QStringLiteral("/数轴演示.pdf"), "old pdf"));
  ASSERT_TRUE(Put(folder + QStringLiteral("/a.pdf"), "old a"));
  TfrmDownloadFile w;
  Open(w, task);
  w.ToggleAll();
  w.edt_SavePath->setText(folder);
  // 教案.rvf: Yes; 数轴演示.pdf: No; a.pdf (row 3): Cancel.
  answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
  QList<int> bar;
  QObject::connect(w.sProgressBar1, &QProgressBar::valueChanged, [&](int v) { bar << v; });
  // All questions come in row order before the click returns, so they can be checked without a
  // wait. Row 2 is not asked about, because its changed name is free, and neither is row 4.
  w.btn_Export->click();
  QStringList asked;
  for (const Box& b : boxes)
    if (b.kind == TMsgBoxKind::YesNoCancel) asked << b.text;
  EXPECT_EQ(asked, (QStringList{QStringLiteral("教案.rvf 已存在！\r要替换它吗？"),
                                QStringLiteral("数轴演示.pdf 已存在！\r要替换它吗？"),
                                QStringLiteral("a.pdf 已存在！\r要替换它吗？")}));
  // No and Cancel both drop the row they were asked for. Cancel did not end the run, since rows 0,
  // 2 and 4 are still downloaded.
  EXPECT_EQ(w.RowState(1), TfrmDownloadFile::kDropped);
  EXPECT_EQ(w.RowState(3), TfrmDownloadFile::kDropped);
  EXPECT_FALSE(w.RowTicked(3));
  EXPECT_FALSE(w.chkHeader->isChecked());
  answers = {QMessageBox::Cancel};  // the final question: leave the folder closed
  ASSERT_TRUE(WaitFor([&] { return !w.isVisible(); })) << Errors().toStdString();
  EXPECT_EQ(Errors(), QString());
  // Three rows are left, each worth 100 / 3 = 33, and the end sets the bar to 100.
  EXPECT_EQ(bar, (QList<int>{33, 66, 99, 100}));
  EXPECT_EQ(Get(folder + QStringLiteral("/教案.rvf")), Get(Stored(6001)));
  EXPECT_EQ(Get(folder + QStringLiteral("/数轴演示.pdf")), QByteArray("old pdf"));
  EXPECT_EQ(Get(folder + QStringLiteral("/.._.._a.pdf")), Get(Stored(6003)));
  EXPECT_EQ(Get(folder + QStringLiteral("/a.pdf")), QByteArray("old a"));
  // Row 4 has the same name as row 3 and is saved beside it.
  EXPECT_EQ(Get(folder + QStringLiteral("/a(2).pdf")), Get(Stored(6005)));
  EXPECT_TRUE(Asked(TfrmDownloadFile::kOpenQuestion));
  // The three files that were there, one of them replaced, plus .._.._a.pdf and a(2).pdf. Hidden
  // is needed because the first of these starts with a dot, and it would also show a hidden
  // leftover.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 5);
  EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("a.pdf"))));
}

TEST_F(PackDownload, ABrokenSessionFailsTheRowAndTheWindowStays) {
  // Three MiB, so that a session stopped after one block is left in the middle of the file.
  ASSERT_TRUE(Put(Stored(6002), QByteArray(3 << 20, 'z')));
  ASSERT_TRUE(standin().SetFileFault(QStringLiteral("stall-after:1")));
  TransTimingsForTest().idleMs = 300;
  TfrmDownloadFile w;
  Open(w, Package(3004));
  w.ToggleRow(1);
  w.edt_SavePath->setText(home.path());
  w.btn_Export->click();
  ASSERT_TRUE(WaitFor([&] { return !Errors().isEmpty(); }));
  // The whole message is compared here: the window's own text, a carriage return, and the reason
  // from the transfer.
  EXPECT_EQ(Errors(), QStringLiteral("下载资源文件失败！\r") + TransText::kServerIdle);
  EXPECT_EQ(w.RowState(1), QStringLiteral("下载失败"));
  EXPECT_EQ(w.btn_Export->text(), QStringLiteral("取消"));
  answers = {QMessageBox::Ok};
  w.close();
  EXPECT_TRUE(Asked(QStringLiteral("确认取消下载吗？")));
  EXPECT_FALSE(w.isVisible());
}

// A shared folder every local user may write, where someone has planted the ".tmp" names the
// window's downloads will use: a link to a file of the teacher's is never written through (the
// resource arrives whole beside it), and a folder of someone else's that cannot be taken away
// fails the row with a message that names it.
TEST_F(PackDownload, PlantedTmpNamesInASharedFolderAreNeverWrittenThrough) {
  const QString shared = home.filePath(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkpath(shared));
  // Set explicitly, because the mode mkpath gives is reduced by the umask.
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
  const QString mine = home.filePath(QStringLiteral("mine.txt"));
  ASSERT_TRUE(Put(mine, "the teacher's own"));
  // Row 1 is 数轴演示.pdf (6002), row 2 数轴示意.png (6003).
  ASSERT_EQ(::symlink(QFile::encodeName(mine).constData(),
                      QFile::encodeName(shared + QStringLiteral("/数轴演示.pdf.tmp")).constData()),
            0);
  const QString planted = shared + QStringLiteral("/数轴示意.png.tmp");
  ASSERT_TRUE(QDir().mkpath(planted));
  // The file inside makes the folder impossible to remove with a plain rmdir, so the name stays
  // occupied.
  ASSERT_TRUE(Put(planted + QStringLiteral("/theirs"), "theirs"));
  TfrmDownloadFile w;
  Open(w, Package(3004));
  w.ToggleRow(1);
  w.ToggleRow(2);
  w.edt_SavePath->setText(shared);
  w.btn_Export->click();
  // The error belongs to row 2. By the time it is raised row 1 has finished, so both states can be
  // checked at once.
  ASSERT_TRUE(WaitFor([&] { return !Errors().isEmpty(); }));
  EXPECT_EQ(Errors(), QStringLiteral("下载资源文件失败！\r") + TransText::kNotOwnFile + planted);
  EXPECT_EQ(w.RowState(1), QStringLiteral("下载完毕"));
  EXPECT_EQ(w.RowState(2), QStringLiteral("下载失败"));
  // The file behind the link keeps its text, while the resource arrives complete under its final
  // name.
  EXPECT_EQ(Get(mine), QByteArray("the teacher's own"));
  EXPECT_EQ(Get(shared + QStringLiteral("/数轴演示.pdf")), Get(Stored(6002)));
  EXPECT_EQ(Get(planted + QStringLiteral("/theirs")), QByteArray("theirs"));
  EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/数轴示意.png")));
  // A failed run asks before closing, and an empty list of answers would give Cancel and keep the
  // window open.
  answers = {QMessageBox::Ok};
  w.close();
}

}  // namespace
