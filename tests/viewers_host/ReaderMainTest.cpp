// The preview host: each file type downloads into "Qov/" under its resource ID and opens its viewer;
// closing, transfer failures, two hosts of one resource and saving back to the server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidgetItemIterator>
#include <QToolButton>
#include <QTreeWidget>

#include <dlfcn.h>

#include "CommonIntf.h"
#include "CreateComponent.h"
#include "QuorinCryptUit.h"
#include "StandinFixture.h"
#include "TOfficeConverter.h"
#include "TOfficeKit.h"
#include "TPicView.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "TransferWatch.h"
#include "UApiIntf.h"
#include "UnitFileReader.h"
#include "UnitFunctions.h"
#include "UnitFunctionsUi.h"
#include "UnitReaderMain.h"
#include "ViewerStartup.h"
#include "iniconfig.h"
#include "uEntity.h"
#include "uForm_TXT.h"
#include "uManager.h"
#include "uOfficeReader.h"
#include "uPicForm.h"
#include "uSaveDir.h"
#include "uShowText.h"

namespace {

const bool kPrepared = [] {
  PrepareViewersBeforeApplication();
  return true;
}();

// Runs the event loop until done() holds or about thirty seconds have passed.
bool Await(const std::function<bool()>& done) {
  // 3000 rounds of 10 ms make the thirty seconds. The condition is tested before a round, so one
  // that already holds returns without turning the loop, and no queued event is handled then.
  for (int i = 0; i < 3000 && !done(); ++i) {
    // A nested loop instead of a sleep, because the transfers' events are delivered only while a
    // loop runs.
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  }
  // Asked once more because the loop may have ended by its count, and the last round may have
  // brought the result. The condition is therefore evaluated repeatedly and has to tolerate that.
  return done();
}

using Receiver = qovtest::TransferWatch;

// An unreadable file and an empty one both give an empty array, so comparing with non-empty bytes
// fails for either.
QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture of a signed-in teacher with one tab widget per test. Store puts a resource on the server
// and Open previews it; hosts still open at the end go with the tab widget in TearDown.
class ReaderMainTest : public qovtest::StandinTest {
 protected:
  void SetUp() override {
    StandinTest::SetUp();
    SingleSignOn = false;
    QString error;
    const QString pwd = EncryptStr(standin().Keys().InitialPassword, standin().Keys().DefaultKey);
    // A failed login ends SetUp here and the test body is skipped, but TearDown still runs, so
    // TearDown must cope with an empty login key and with options that were not created.
    ASSERT_TRUE(ResApi.login("teacher01", pwd, error)) << error.toStdString();
    CurLoginInfo.UserName = "teacher01";
    options_ = std::make_unique<TIniOptions>(qovtest::EnvRoot() + "/prog/");
    options_->iSvrIP = "127.0.0.1";
    options_->iSvrPort = standin().FilePort();
    // The global only borrows the object that options_ owns; TearDown sets it back to null before
    // the fixture is destroyed.
    IniOptions = options_.get();
    // No box waits for a user: its text is recorded and the next queued answer is used. With the
    // queue empty the default answer applies, so a test that cares about the button must fill
    // answers_ first.
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      boxes_ << call.Text;
      if (!answers_.isEmpty()) {
        TMsgBoxAnswer answer;
        answer.Button = answers_.takeFirst();
        return answer;
      }
      return DefaultMsgBoxAnswer(call);
    });
  }
  void TearDown() override {
    // The tabs go first, because hosts inside them may still have a transfer running and need the
    // settings, the box hook and the session that the next lines take away.
    tabs_.reset();
    SetMsgBoxHook({});
    IniOptions = nullptr;
    // Lifts whatever fault the test set, so that it does not outlast the test.
    standin().SetFileFault("");
    if (!ResApi.LoginKey.isEmpty()) ResApi.loginout();
    StandinTest::TearDown();
  }

  static qint64 SpaceFolder() {
    TDirInfo root;
    ResApi.QueryDirectoryInfo(root, SPACETYPE);
    return root.DirID;
  }

  // A resource of the signed-in teacher holding bytes under title, stored through the real
  // transfer client.
  UploadData Store(const QString& title, const QByteArray& bytes, qint64 folder = 0) {
    // Each failed step returns the record as it stands, without the completed one from the server.
    // Callers must therefore check that ID is above zero before they open it.
    UploadData d;
    const QString work = qovtest::EnvRoot() + "/upload";
    QDir().mkpath(work);
    {
      // The inner block closes the file before its size is taken and the upload reads it;
      // otherwise bytes could still sit in the buffer.
      QFile f(work + "/file.bin");
      if (!f.open(QIODevice::WriteOnly)) return d;
      f.write(bytes);
    }
    QString ticket, e, uid;
    // Zero or a negative folder stands for the root of the teacher's space.
    if (folder <= 0) folder = SpaceFolder();
    // The ticket received here links the three steps: it is passed to the transfer and then, as
    // TaskIdentity, to the completion. The file is called file.bin throughout; the resource gets
    // its title only from the record below.
    if (!ResApi.PreUploadResource("file.bin", quint32(GetFileSizeKB(work + "/file.bin")), 0, folder, ticket,
                                  e))
      return d;
    Receiver up;
    if (!TransUploadFile(ticket, "file.bin", work, "127.0.0.1", standin().FilePort(), 0, &up, &e, &uid))
      return d;
    // An error ends the wait early. The second test of finished then turns both an error and a
    // timeout into a failed store.
    if (!Await([&] { return up.finished || !up.error.isEmpty(); }) || !up.finished) return d;
    d.Title = title;
    d.TaskIdentity = ticket;
    d.Dir = folder;
    d.Author = QStringLiteral("王老师");
    d.Path = "C:/课件/" + title;
    // The completion works on a list and updates its entry in place, so meta[0] is returned
    // instead of d, which lacks what the server filled in.
    TUploadData meta = {d};
    if (!ResApi.CompleteUploadResource(meta, e)) return d;
    return meta[0];
  }

  TFormReaderMain* Open(const UploadData& record, QString* error = nullptr) {
    // Created on the first call and kept for the test, so that several hosts can stand side by
    // side in one tab widget.
    if (!tabs_) {
      tabs_ = std::make_unique<QTabWidget>();
      tabs_->setTabsClosable(true);
      tabs_->resize(900, 700);
      tabs_->show();
    }
    QString e;
    TFormReaderMain* host = OpenPreviewHost(tabs_.get(), record, error ? error : &e);
    return host;
  }
  static QString WorkFolder() {
    QString folder;
    GetTempDir(folder);
    // Relies on the temporary folder ending with a separator, as the name is appended directly.
    return folder + "Qov/";
  }
  bool CloseButtonShown(TFormReaderMain* host) {
    // The tab's page is the host's parent, not the host itself, so the index is looked up by the
    // parent.
    const int index = tabs_->indexOf(host->parentWidget());
    QWidget* b = tabs_->tabBar()->tabButton(index, QTabBar::RightSide);
    // isHidden tells whether the button itself was hidden, whatever the visibility of the window
    // around it. A tab without a button counts as not shown.
    return b && !b->isHidden();
  }

  std::unique_ptr<TIniOptions> options_;
  std::unique_ptr<QTabWidget> tabs_;
  // Texts of the boxes since the last clear, in order. Tests that loop over cases clear it between
  // them so that a comparison covers one case.
  QStringList boxes_;
  // Consumed from the front, one per box. An answer left over would go to the next box, so it must
  // be cleared when no question came.
  QList<QMessageBox::StandardButton> answers_;
};

// A 40 x 30 picture, small on purpose: fitting it to the panel needs a large zoom, which the
// picture case checks.
QByteArray Png() {
  QImage image(40, 30, QImage::Format_RGB32);
  image.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// A missing data file gives an empty array, which the caller's check for non-empty bytes reports.
QByteArray DataFile(const QString& name) {
  return ReadAll(QStringLiteral(QOV_TEST_DATA_DIR "/") + name);
}

// One title with the ending its local copy must carry and the viewer expected. The ending keeps
// the title's case, and is empty where the title has none that a file name can hold, as in
// "奇怪.a/b" with its slash.
struct OpenCase {
  const char* title;
  const char* ext;  // of the local copy
  TViewerKind kind;
};

TEST_F(ReaderMainTest, EachFileTypeDownloadsUnderItsIdAndOpensItsViewer) {
  const OpenCase cases[] = {
      {"讲义.txt", ".txt", TViewerKind::Text},    {"讲义二.TEXT", ".TEXT", TViewerKind::Text},
      {"数轴演示.pdf", ".pdf", TViewerKind::Pdf}, {"图片.png", ".png", TViewerKind::Picture},
      {"动画.swf", ".swf", TViewerKind::Flash},   {"乐曲.mid", ".mid", TViewerKind::Player},
      {"网页.html", ".html", TViewerKind::Html},  {"资料.zip", ".zip", TViewerKind::None},
      {"无后缀", "", TViewerKind::None},          {"奇怪.a/b", "", TViewerKind::None},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.title);
    // Lower case serves only to pick the content; the local name below is compared with the ending
    // in its own case.
    const QString ext = QString::fromLatin1(c.ext).toLower();
    // Used for the kinds without content of their own, including the two that open no viewer. The
    // CRLF line ends also show that the copy is byte for byte, with no text conversion.
    QByteArray bytes = "课堂练习\r\n第二行\r\n";
    if (ext == ".pdf") bytes = DataFile("pdf/three-pages.pdf");
    if (ext == ".png") bytes = Png();
    if (ext == ".swf") bytes = DataFile("flash/shapes.swf");
    if (ext == ".mid") bytes = DataFile("media/two-tempos.mid");
    if (ext == ".html") bytes = "<html><body><p>课堂</p></body></html>";
    ASSERT_FALSE(bytes.isEmpty());
    const UploadData record = Store(QString::fromUtf8(c.title), bytes);
    ASSERT_GT(record.ID, 0);
    TFormReaderMain* host = Open(record);
    ASSERT_TRUE(host);
    EXPECT_EQ(host->parentWidget()->objectName(), "PREVIEW" + QString::number(record.ID));
    EXPECT_EQ(PlainToolTip(host->parentWidget()), record.Title);
    ASSERT_TRUE(Await([&] { return host->isclose; }));
    // The name comes from the ID, not the title: with ID 12, "讲义二.TEXT" is stored as 12.TEXT and
    // "无后缀" as plain 12.
    const QString local = WorkFolder() + QString::number(record.ID) + QString::fromLatin1(c.ext);
    EXPECT_EQ(host->sFilePath + host->sFilename, local);
    EXPECT_EQ(ReadAll(local), bytes);
    // Holds for files without a viewer too: a finished download leaves the wait page even if the
    // panel then stays empty.
    EXPECT_EQ(host->pg1->currentWidget(), host->tbMain);
    EXPECT_TRUE(host->spnl_1->isHidden());
    EXPECT_TRUE(CloseButtonShown(host));
    // All six flags are compared for every case, so a second viewer opened by mistake fails as
    // surely as a missing one.
    EXPECT_EQ(host->FileTXTFormIsOpen, c.kind == TViewerKind::Text);
    EXPECT_EQ(host->FilePDFFormIsOpen, c.kind == TViewerKind::Pdf);
    EXPECT_EQ(host->FilePicFormIsOPen, c.kind == TViewerKind::Picture);
    EXPECT_EQ(host->FileFlashFormIsOpen, c.kind == TViewerKind::Flash);
    EXPECT_EQ(host->VideoFormIsOpen, c.kind == TViewerKind::Player);
    EXPECT_EQ(host->HTMLFormIsOpen, c.kind == TViewerKind::Html);
    if (c.kind == TViewerKind::Text) {
      ASSERT_TRUE(host->FileTXTForm);
      EXPECT_TRUE(static_cast<TForm_TXT*>(host->FileTXTForm.data())->mmo_TXT->isReadOnly());
    }
    if (c.kind == TViewerKind::None) {
      EXPECT_TRUE(host->pnl_Client->findChildren<QWidget*>().isEmpty());
    }
    if (c.kind == TViewerKind::Picture) {
      // "整页" fits the 40 x 30 picture to the panel it opened in, not to a view not yet laid out.
      ASSERT_TRUE(host->FilePicForm);
      // Ten times its size the picture would be only 400 x 300, while the tab widget is 900 x 700.
      // A zoom above 1000 percent is thus reached only if the fit used the panel's final size.
      EXPECT_GT(static_cast<TPicForm*>(host->FilePicForm.data())->img->Zoom(), 1000.0);
    }

    // Resizing places every open viewer at the corner with the host's size less ten pixels.
    tabs_->resize(700, 520);
    // Sets the host's size directly, so the expected geometry is exact: 640 x 480 less ten gives
    // 630 x 470. Viewers that are not open are null and skipped.
    host->resize(640, 480);
    for (QWidget* v : {host->FileTXTForm.data(), host->FilePDFForm.data(), host->FilePicForm.data(),
                       host->FileFlashForm.data(), host->VideoForm.data(), host->HTMLForm.data()})
      if (v) {
        EXPECT_EQ(v->geometry(), QRect(0, 0, 630, 470));
      }

    // After completion the tab closes without a question and its copy goes with it.
    EXPECT_TRUE(host->FormCloseQuery());
    // Deleting the page destroys the host as its child, and that must remove the local copy.
    delete host->parentWidget();
    EXPECT_FALSE(QFile::exists(local));
  }
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();
}

// An Office document whose preview fails (here the preview control is not registered, as on a
// machine where the installation did not register it) says "打开文件失败" and leaves the host's own
// page saying the preview failed, never an empty white viewer; the tab can be closed.
// A resource's title on its preview tab shows as typed: "&" is no shortcut mark, markup is text, a
// tab a blank; the title itself stays whole for the window that hands it on.
TEST_F(ReaderMainTest, TheTabShowsTheResourcesTitleAsTyped) {
  const struct {
    const char* title;
    const char* shown;  // as Qt draws the tab's text: "&&" is one "&"
  } cases[] = {
      {"A&B班讲义.txt", "A&&B班讲义.txt"},
      {"<b>粗体</b>讲义.txt", "<b>粗体</b>讲义.txt"},
      {"甲\t乙讲义.txt", "甲 乙讲义.txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    const UploadData record = Store(QString::fromUtf8(c.title), "课堂练习\r\n");
    ASSERT_GT(record.ID, 0);
    TFormReaderMain* host = Open(record);
    ASSERT_TRUE(host);
    const int index = tabs_->indexOf(host->parentWidget());
    // The tab holds the escaped text while PlainTabText gives back the title. In the third case a
    // blank is shown but the tab character comes back, so the title cannot be recovered from the
    // shown text alone.
    EXPECT_EQ(tabs_->tabText(index), QString::fromUtf8(c.shown));
    EXPECT_EQ(PlainTabText(tabs_.get(), index), record.Title);
    // Lets the download finish before the next record is opened. These hosts stay open until
    // TearDown.
    ASSERT_TRUE(Await([&] { return host->isclose; }));
  }
}

// An Office file that cannot be shown still counts as finished: isclose turns true, one box tells
// the failure, and the host stays on its wait page with the reason and without the bar.
TEST_F(ReaderMainTest, AnOfficeDocumentThatFailsToOpenLeavesTheHostsPage) {
  // One title for each of the Word, Excel and PowerPoint viewers.
  for (const char* title : {"练习.docx", "成绩.xls", "课件.pptx"}) {
    SCOPED_TRACE(title);
    boxes_.clear();
    const UploadData record = Store(QString::fromUtf8(title), "PK\x03\x04 not opened here");
    ASSERT_GT(record.ID, 0);
    TFormReaderMain* host = Open(record);
    ASSERT_TRUE(host);
    ASSERT_TRUE(Await([&] { return host->isclose; }));
    // Compares the whole list, so a second box for the same failure would fail as well; hence the
    // clear at the start of each round.
    EXPECT_EQ(boxes_, QStringList{kOfficeOpenFailed});
    EXPECT_EQ(host->pg1->currentWidget(), host->tb_ini);
    EXPECT_TRUE(host->lblInfo->text().startsWith(kPreviewFailedText)) << host->lblInfo->text().toStdString();
    EXPECT_TRUE(host->Progress->isHidden());
    EXPECT_TRUE(host->FormCloseQuery());
    delete host->parentWidget();
  }
}

TEST_F(ReaderMainTest, TheFactoryTakesEachCodeToOneViewer) {
  const struct {
    const char* name;
    TViewerKind kind;
  } rows[] = {
      {"a.txt", TViewerKind::Text},       {"a.text", TViewerKind::Text},      {"a.htm", TViewerKind::Html},
      {"a.mht", TViewerKind::Html},       {"a.swf", TViewerKind::Flash},      {"a.flv", TViewerKind::Player},
      {"a.mp4", TViewerKind::Player},     {"a.flac", TViewerKind::Player},    {"a.pdf", TViewerKind::Pdf},
      {"a.tif", TViewerKind::Picture},    {"a.png", TViewerKind::Picture},    {"a.exe", TViewerKind::None},
      {"a.zip", TViewerKind::None},       {"a.movie", TViewerKind::None},     {"a.xyz", TViewerKind::None},
      {"a.docx", TViewerKind::Word},      {"a.rvf", TViewerKind::Rvf},        {"a.RVF", TViewerKind::Rvf},
      {"a.doc", TViewerKind::Word},       {"a.xls", TViewerKind::Excel},      {"a.xlsx", TViewerKind::Excel},
      {"a.ppt", TViewerKind::PowerPoint}, {"a.PPTX", TViewerKind::PowerPoint}};
  // Goes the way the host does, from file name to code to viewer. Endings count whole and without
  // regard to case: a.PPTX gives PowerPoint, while a.movie gives None.
  for (const auto& r : rows) EXPECT_EQ(ViewerKindOf(GetKnownExtIndex(r.name)), r.kind) << r.name;
  // The text viewer refuses other endings, whatever the caller asks.
  QWidget panel;
  EXPECT_EQ(CreateTXTReader(&panel, qovtest::EnvRoot() + "/a.pdf", true), nullptr);
  EXPECT_EQ(CreatePDFReader(&panel, qovtest::EnvRoot() + "/a.txt", true), nullptr);
}

TEST_F(ReaderMainTest, ClosingIsRefusedWhileTheDownloadRunsAndAStalledOneCanBeStopped) {
  // 300 KB is large enough for the transfer to be still under way when the server stalls.
  const UploadData record = Store(QStringLiteral("大文件.txt"), QByteArray(300 * 1024, 'a'));
  ASSERT_GT(record.ID, 0);
  // Set only after Store, which uploads through the same file server and would be hit by the fault
  // itself.
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  TFormReaderMain* host = Open(record);
  ASSERT_TRUE(host);
  // Checked without waiting, while the download runs: the close query must refuse and the wait
  // page must show its loading text. The test ends in that state, so TearDown destroys a host in
  // mid-transfer.
  EXPECT_FALSE(host->isclose);
  EXPECT_FALSE(host->FormCloseQuery());
  EXPECT_EQ(host->pg1->currentWidget(), host->tb_ini);
  EXPECT_EQ(host->lblInfo->text(), kPreviewLoadingText);
}

TEST_F(ReaderMainTest, ARefusedOrDroppedSessionReleasesTheTabWithTheReason) {
  const UploadData record = Store(QStringLiteral("教案.txt"), "abc");
  ASSERT_GT(record.ID, 0);
  // The first fault carries a reason after the colon, which must reach the user; the second ends
  // the session without one, so only the general failure text is required.
  for (const QString& fault : {QStringLiteral("refuse-login:服务器拒绝登录"), QStringLiteral("drop")}) {
    SCOPED_TRACE(fault.toStdString());
    ASSERT_TRUE(standin().SetFileFault(fault));
    QString error;
    TFormReaderMain* host = Open(record, &error);
    ASSERT_TRUE(host);
    ASSERT_TRUE(Await([&] { return host->isclose; }));
    EXPECT_EQ(host->pg1->currentWidget(), host->tb_ini);
    EXPECT_TRUE(host->lblInfo->text().startsWith(kPreviewFailedText)) << host->lblInfo->text().toStdString();
    // Asks whether the bar would show with its page, which does not depend on the window being
    // visible at that moment.
    EXPECT_FALSE(host->Progress->isVisibleTo(host->tb_ini));
    if (fault.startsWith("refuse")) {
      // The refusal may come back through Open's error or appear later on the wait page; either
      // place is accepted.
      EXPECT_TRUE(host->lblInfo->text().contains(QStringLiteral("服务器拒绝登录")) ||
                  error.contains(QStringLiteral("服务器拒绝登录")))
          << host->lblInfo->text().toStdString();
    }
    EXPECT_TRUE(CloseButtonShown(host));
    EXPECT_TRUE(host->FormCloseQuery());
    delete host->parentWidget();
  }
}

TEST_F(ReaderMainTest, TwoHostsOfOneResourceKeepTwoFiles) {
  const UploadData record = Store(QStringLiteral("教案.txt"), "abc");
  ASSERT_GT(record.ID, 0);
  TFormReaderMain* first = Open(record);
  TFormReaderMain* second = Open(record);
  ASSERT_TRUE(first && second);
  // Both downloads are awaited together, so the two hosts are open at once and have to avoid each
  // other's file name.
  ASSERT_TRUE(Await([&] { return first->isclose && second->isclose; }));
  const QString id = QString::number(record.ID);
  EXPECT_EQ(first->sFilename, id + ".txt");
  // The first host holds the plain name, so the second gets a numbered one: ID 12 gives 12.txt and
  // then 12_2.txt.
  EXPECT_EQ(second->sFilename, id + "_2.txt");
  EXPECT_EQ(ReadAll(WorkFolder() + first->sFilename), "abc");
  EXPECT_EQ(ReadAll(WorkFolder() + second->sFilename), "abc");
  // Closing one host must remove its own copy only; the other's file is still in use.
  delete second->parentWidget();
  EXPECT_TRUE(QFile::exists(WorkFolder() + id + ".txt"));
}

TEST_F(ReaderMainTest, AnUpdateSendsTheSizeDifferenceAndStoresTheEditedFile) {
  const UploadData record = Store(QStringLiteral("讲义.txt"), "short");
  ASSERT_GT(record.ID, 0);
  TFormReaderMain* host = Open(record);
  ASSERT_TRUE(host);
  // Set before the event loop turns again, so that the finished download already finds the editing
  // mode: the save panel appears and the text is not read-only.
  host->sType = 1;
  ASSERT_TRUE(Await([&] { return host->isclose; }));
  EXPECT_FALSE(host->spnl_1->isHidden());
  EXPECT_TRUE(host->btn_Save->isEnabled());
  auto* txt = static_cast<TForm_TXT*>(host->FileTXTForm.data());
  ASSERT_TRUE(txt);
  EXPECT_FALSE(txt->mmo_TXT->isReadOnly());
  // About 3 KB against the five stored bytes, so the size difference sent to the server is not
  // zero.
  const QString edited = QString(3000, QLatin1Char('x'));
  txt->mmo_TXT->setPlainText(edited);
  // The page deletes itself after a successful save. The guarded pointer turning null is the
  // signal that the save is complete, and host must not be used after that.
  QPointer<QWidget> page = host->parentWidget();
  host->btn_SaveClick();
  // The save button moves the host from mode 1 to 3 and closes the viewer at once, before the
  // upload has finished.
  EXPECT_EQ(host->sType, 3);
  EXPECT_FALSE(host->FileTXTFormIsOpen);
  const QString plain = qjson::Text(standin().LastRequest("/TirvAPI/RcManage/PreUpdateResource"), "Plain");
  // The request must hold the new size less the size at download, in KB, not the new size itself.
  // It is computed here before the wait below, while the host still exists.
  EXPECT_TRUE(plain.contains(
      QStringLiteral("%1").arg(GetFileSizeKB(host->sFilePath + host->sFilename) - host->sFileSize)))
      << plain.toStdString();
  ASSERT_TRUE(Await([&] { return page.isNull(); }));
  EXPECT_EQ(boxes_, QStringList{kPreviewSavedText});

  // Downloaded again, the stored file is the edited one.
  boxes_.clear();
  TFormReaderMain* again = Open(record);
  ASSERT_TRUE(Await([&] { return again->isclose; }));
  // Trimmed, so that a line end added on saving does not matter.
  EXPECT_EQ(QString::fromUtf8(ReadAll(again->sFilePath + again->sFilename)).trimmed(), edited);
}

TEST_F(ReaderMainTest, AFailedSaveAsBringsTheViewerBack) {
  const UploadData record = Store(QStringLiteral("讲义.txt"), "short");
  ASSERT_GT(record.ID, 0);
  TFormReaderMain* host = Open(record);
  host->sType = 1;
  ASSERT_TRUE(Await([&] { return host->isclose; }));
  // Set after Store, which needs this very request. Save-as asks for an upload ticket first, so
  // the failure comes before anything is transferred.
  ASSERT_TRUE(standin().SetFault("/TirvAPI/RcManage/PreUploadResource", "envelope"));
  host->sType = 2;
  host->sSaveDir = SpaceFolder();
  host->SaveDocument(QStringLiteral("讲义副本.txt"));
  // One box is required, whatever its text. The viewer must then be back, open and closable, so
  // that the teacher's edits can be saved again.
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(host->pg1->currentWidget(), host->tbMain);
  EXPECT_TRUE(host->FileTXTFormIsOpen);
  EXPECT_TRUE(CloseButtonShown(host));
}

TEST_F(ReaderMainTest, ASaveAsCreatesAResourceWithTheNewTitleInTheChosenFolder) {
  const UploadData record = Store(QStringLiteral("讲义.txt"), "short");
  ASSERT_GT(record.ID, 0);
  TFormReaderMain* host = Open(record);
  host->sType = 1;
  ASSERT_TRUE(Await([&] { return host->isclose; }));
  QString e;
  qint64 folder = 0;
  // A new folder, so the query at the end must find exactly the one resource that save-as created.
  ASSERT_TRUE(ResApi.CreateDirectory(QStringLiteral("副本"), SpaceFolder(), folder, e)) << e.toStdString();
  // As with an update, the page goes away when the save is complete, so the pointer is guarded.
  QPointer<QWidget> page = host->parentWidget();
  host->sType = 2;
  host->sSaveDir = folder;
  host->SaveDocument(QStringLiteral("讲义副本.txt"));
  EXPECT_EQ(host->sType, 2);
  ASSERT_TRUE(Await([&] { return page.isNull(); })) << boxes_.join('|').toStdString();
  EXPECT_EQ(boxes_, QStringList{kPreviewSavedText});
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(folder, QString(), mine, e, false)) << e.toStdString();
  ASSERT_EQ(mine.size(), 1);
  EXPECT_EQ(mine[0].Title, QStringLiteral("讲义副本.txt"));
}

// "另存为" as the host's button opens it: modal, over the teacher's personal folders. A row is what
// the teacher does in the dialog; the last one saves.
TEST_F(ReaderMainTest, TheSaveAsDialogChecksTheFolderAndTheNameBeforeItSaves) {
  const UploadData record = Store(QStringLiteral("讲义.txt"), "short");
  ASSERT_GT(record.ID, 0);
  QString e;
  qint64 folder = 0;
  ASSERT_TRUE(ResApi.CreateDirectory(QStringLiteral("另存"), SpaceFolder(), folder, e)) << e.toStdString();
  // Takes the name in advance. The rows that type "讲义副本" without an ending must still collide with
  // it, as the dialog adds ".txt" before it compares.
  ASSERT_GT(Store(QStringLiteral("讲义副本.txt"), "taken", folder).ID, 0);
  TFormReaderMain* host = Open(record);
  ASSERT_TRUE(host);
  host->sType = 1;
  ASSERT_TRUE(Await([&] { return host->isclose; }));
  ASSERT_FALSE(host->spnl_1->isHidden());
  QPointer<QWidget> page = host->parentWidget();

  // Chooses a folder as a mouse user would and tells whether the dialog took it as its current
  // node. The item is scrolled into view first, since a click needs a visible rectangle, and the
  // click goes to the viewport, where the tree receives its mouse events.
  const auto press = [](TFormSaveDir* d, const QString& caption) {
    const QList<QTreeWidgetItem*> found =
        d->tv_dir->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    d->tv_dir->scrollToItem(found.first());
    QTest::mouseClick(d->tv_dir->viewport(), Qt::LeftButton, {},
                      d->tv_dir->visualItemRect(found.first()).center());
    return d->CurrentNode == found.first();
  };
  struct Row {
    const char* what;
    std::function<void(TFormSaveDir*)> act;  // then "确定"
    QString box;                             // what it says; empty: it closes and saves
  } const rows[] = {
      {"no folder chosen", [](TFormSaveDir* d) { d->edt1->setText(QStringLiteral("讲义新稿")); },
       kSaveDirChoose},
      {"a damaged folder record",
       [&](TFormSaveDir* d) {
         // Only the caption is set, so the record lacks the data of a real folder. It can be
         // pressed in the tree, but confirming it must be refused.
         UApiIntf::TApi::TTreeNode broken;
         broken.Caption = QStringLiteral("损坏的目录");
         d->FillFolders({broken});
         EXPECT_TRUE(press(d, broken.Caption));
       },
       kSaveDirDamaged},
      {"a folder chosen by the arrow keys",
       [&](TFormSaveDir* d) {
         // The number of items bounds the key presses, so a folder that cannot be reached ends in
         // a failed check instead of an endless loop.
         int folders = 0;
         for (QTreeWidgetItemIterator it(d->tv_dir); *it; ++it) ++folders;
         for (int i = 0; i < folders && !(d->tv_dir->currentItem() &&
                                          d->tv_dir->currentItem()->text(0) == QStringLiteral("另存"));
              ++i)
           QTest::keyClick(d->tv_dir, Qt::Key_Down);
         ASSERT_TRUE(d->tv_dir->currentItem());
         EXPECT_EQ(d->tv_dir->currentItem()->text(0), QStringLiteral("另存"));
         d->edt1->setText(QStringLiteral("讲义副本"));
       },
       kSaveDirNameTaken},
      {"a name the folder holds",
       [&](TFormSaveDir* d) {
         EXPECT_TRUE(press(d, QStringLiteral("另存")));
         d->edt1->setText(QStringLiteral("讲义副本"));
       },
       kSaveDirNameTaken},
      {"a free name",
       [&](TFormSaveDir* d) {
         EXPECT_TRUE(press(d, QStringLiteral("另存")));
         d->edt1->setText(QStringLiteral("讲义新稿"));
       },
       QString()},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    boxes_.clear();
    bool seen = false, stayed = false;
    // The button's click below does not return while the modal dialog is open, so the dialog is
    // worked from a timer that fires inside the dialog's own event loop.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* d = qobject_cast<TFormSaveDir*>(QApplication::activeModalWidget());
      // The dialog may not be up at the first tick, so the poll goes on until it is; seen keeps
      // the row from being played twice.
      if (!d || seen) return;
      seen = true;
      poll.stop();
      // The box shows the title without its extension, which the dialog keeps.
      EXPECT_EQ(d->edt1->text(), QStringLiteral("讲义"));
      EXPECT_EQ(d->Exr, QStringLiteral(".txt"));
      r.act(d);
      d->btnOk->click();
      stayed = d->isVisible();
      // A refused dialog stays open and must be cancelled here, or the click that opened it would
      // not return.
      if (stayed) d->btnCancle->click();
    });
    poll.start(10);
    // Refused rows leave the host alive for the next one. The saving row has to be last, because
    // the page is deleted after it.
    ASSERT_TRUE(page);
    host->btn_SaveAs->click();
    EXPECT_TRUE(seen);
    if (!r.box.isEmpty()) {
      EXPECT_TRUE(stayed);
      EXPECT_EQ(boxes_, QStringList{r.box});
      // Nothing was saved: the viewer is there as before.
      EXPECT_EQ(host->pg1->currentWidget(), host->tbMain);
      EXPECT_TRUE(host->FileTXTFormIsOpen);
      EXPECT_TRUE(CloseButtonShown(host));
      continue;
    }
    EXPECT_FALSE(stayed);
    // The folder picked in the dialog has been handed to the host; read here, before the wait in
    // which the host goes away.
    EXPECT_EQ(host->sSaveDir, folder);
    ASSERT_TRUE(Await([&] { return page.isNull(); })) << boxes_.join('|').toStdString();
    EXPECT_EQ(boxes_, QStringList{kPreviewSavedText});
  }
  TMyResources mine;
  ASSERT_TRUE(ResApi.QueryMyResource(folder, QString(), mine, e, false)) << e.toStdString();
  QStringList titles;
  for (const TMyResource& m : mine) titles << m.Title;
  // Both lists are sorted, so the order in which the server returns the resources does not matter.
  titles.sort();
  QStringList expected{QStringLiteral("讲义新稿.txt"), QStringLiteral("讲义副本.txt")};
  expected.sort();
  EXPECT_EQ(titles, expected);
}

// An Office viewer that holds changes (none of ours does, as it only previews) makes a host whose
// save has not completed ask before it goes; a viewing host never asks.
class TDirtyOfficeReader : public TOfficeReader {
 public:
  bool OFIC_IsDirty() const override { return true; }
};

TEST_F(ReaderMainTest, UnsavedChangesOfAnOfficeViewerAreAskedAboutBeforeTheHostCloses) {
  // A question comes for modes 1, 2 and 3 while processType is 0, and the answer decides: Ok
  // closes, Cancel keeps the host. With processType 1 the save is complete and with mode 0 the
  // host only views, so both close unasked even though Cancel is queued.
  const struct {
    int type;
    int processType;
    QMessageBox::StandardButton answer;
    bool asked, closes;
  } rows[] = {
      {1, 0, QMessageBox::Ok, true, true},      {1, 0, QMessageBox::Cancel, true, false},
      {2, 0, QMessageBox::Cancel, true, false}, {3, 0, QMessageBox::Ok, true, true},
      {1, 1, QMessageBox::Cancel, false, true}, {0, 0, QMessageBox::Cancel, false, true},
  };
  for (const auto& r : rows) {
    // Mode and process type in one number: mode 1 with process type 1 is traced as 11.
    SCOPED_TRACE(r.type * 10 + r.processType);
    TFormReaderMain host;
    // Marks the download as finished; otherwise the close query would refuse for that reason and
    // not reach the question.
    host.isclose = true;
    host.sType = r.type;
    host.sProcessType = r.processType;
    auto* reader = new TDirtyOfficeReader;
    // The panel owns the reader, so it is destroyed together with the host on the stack.
    reader->setParent(host.pnl_Client);
    host.FileWordForm = reader;
    host.FileWordFormIsOpen = true;
    boxes_.clear();
    answers_ = {r.answer};
    EXPECT_EQ(host.FormCloseQuery(), r.closes);
    EXPECT_EQ(boxes_, r.asked ? QStringList{kPreviewDiscardText} : QStringList());
    // Rows without a question leave their answer unused; it must not serve the next row.
    answers_.clear();
  }
}

// A file server that stops sending: the host waits as long as the download may go on, then, after
// the transfer's stall limit, tells so on its wait page and may close.
TEST_F(ReaderMainTest, AStalledDownloadEndsAfterTheStallLimitWithItsMessage) {
  // Shortens the stall limit to 1.5 seconds, well inside the thirty that Await allows.
  TransTimingsForTest().idleMs = 1500;
  const UploadData record = Store(QStringLiteral("大文件二.txt"), QByteArray(300 * 1024, 'b'));
  ASSERT_GT(record.ID, 0);
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  TFormReaderMain* host = Open(record);
  ASSERT_TRUE(host);
  EXPECT_FALSE(host->FormCloseQuery());
  ASSERT_TRUE(Await([&] { return host->isclose; }));
  // Puts the default timings back for the tests that follow, as these are shared.
  TransTimingsForTest() = TransTimings();
  EXPECT_EQ(host->pg1->currentWidget(), host->tb_ini);
  EXPECT_TRUE(host->lblInfo->text().startsWith(kPreviewFailedText)) << host->lblInfo->text().toStdString();
  // The failure text is longer than the loading text, and the label must still fit inside its
  // page.
  EXPECT_TRUE(host->tb_ini->rect().contains(host->lblInfo->geometry()));
  // The bar stopped with the transfer: the failure page shows the message alone.
  EXPECT_FALSE(host->Progress->isVisibleTo(host->tb_ini));
  EXPECT_TRUE(CloseButtonShown(host));
  EXPECT_TRUE(host->FormCloseQuery());
  // The partly received data sits in a .tmp file next to the final name; the failed transfer must
  // not leave it behind.
  EXPECT_FALSE(QFile::exists(host->sFilePath + host->sFilename + ".tmp"));
  delete host->parentWidget();
}

// A transfer sends its report of each block and waits until it has been handled: the bar takes
// the report without painting itself then and there, and shows the last value with a later paint.
TEST_F(ReaderMainTest, ProgressReportsAreShownByALaterPaintNeverWhileTheTransferWaits) {
  const UploadData record = Store(QStringLiteral("大文件三.txt"), QByteArray(300 * 1024, 'c'));
  ASSERT_GT(record.ID, 0);
  // The stalled transfer keeps the host on its wait page with the bar showing, so the reports sent
  // below are what moves it.
  ASSERT_TRUE(standin().SetFileFault("stall-after:1"));
  TFormReaderMain* host = Open(record);
  ASSERT_TRUE(host);
  // A window that is not exposed gets no paint events, and the count would stay at zero for the
  // wrong reason. The pending events are then handled, so that earlier paints are not counted.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tabs_.get()));
  QCoreApplication::processEvents();
  struct TPaints : QObject {
    int count = 0;
    // Counts the bar's paints and returns false, so that the event still reaches the bar.
    bool eventFilter(QObject*, QEvent* e) override {
      count += e->type() == QEvent::Paint;
      return false;
    }
  } paints;
  host->Progress->installEventFilter(&paints);
  for (int value : {7, 23, 41, 64}) {
    // The report carries the host's own transfer ID, which marks it as belonging to this download.
    TTransferProgressEvent e(value, host->sGuidStr);
    // sendEvent returns only after the host has handled the report, so a bar that painted itself
    // at once would already be counted in the next line.
    QCoreApplication::sendEvent(host, &e);
    EXPECT_EQ(paints.count, 0) << value;
  }
  // Both are needed: a paint that came later, and the last of the four values, 64, in the bar.
  EXPECT_TRUE(Await([&] { return paints.count > 0 && host->Progress->value() == 64; }))
      << host->Progress->value();
  host->Progress->removeEventFilter(&paints);
  standin().SetFileFault("");
  delete host->parentWidget();
}

// One document opened twice, the second time downloaded to another file: LibreOffice converts it
// once, and the second preview shows the converted copy even with LibreOffice gone.
TEST_F(ReaderMainTest, ADocumentOpenedAgainShowsItsConvertedCopy) {
  constexpr int kConversionWaitMs = 120000;  // bounds a hang only: LibreOffice starts in seconds
  using DllInstallFn = HRESULT (*)(bool, const char16_t*);
  // Set before the library is loaded and registered for the user. This gives the test the preview
  // control, which the Office failure test above expects to be absent.
  SetComponentFolder(qovtest::BinDir());
  void* lumeno = LoadComponentLibrary(qovtest::BinDir() + QStringLiteral("/libLumeno.so"));
  ASSERT_TRUE(lumeno);
  ASSERT_EQ(reinterpret_cast<DllInstallFn>(dlsym(lumeno, "DllInstall"))(true, u"user"), S_OK);
  // Emptied first, so that the one file counted later can only come from this test's conversion.
  QDir(TOfficeConverter::CacheFolder()).removeRecursively();

  const UploadData record = Store(QStringLiteral("课堂练习.docx"), DataFile("office/lesson.docx"));
  ASSERT_GT(record.ID, 0);
  // The host's viewer shows the document's first page (a failure says so in a box).
  auto shown = [&](TFormReaderMain* host) {
    // Gives false for a host that is missing, does not finish or has no Office viewer, so the
    // callers need a single check.
    if (!host || !Await([&] { return host->isclose; })) return false;
    auto* reader = qobject_cast<TOfficeReader*>(host->FileWordForm.data());
    if (!reader) return false;
    return QTest::qWaitFor(
               [&] {
                 // The view is found by its object name and read through a property, so the test
                 // needs none of the control's headers.
                 for (QObject* view : reader->findChildren<QObject*>(QStringLiteral("LumenoPdfView")))
                   if (view->property("firstPageShown").toBool()) return true;
                 // A box means failure and ends the wait at once instead of after two minutes; the
                 // check for empty boxes after the wait then turns it into false.
                 return !boxes_.isEmpty();
               },
               kConversionWaitMs) &&
           boxes_.isEmpty();
  };
  TFormReaderMain* first = Open(record);
  ASSERT_TRUE(shown(first)) << boxes_.join('|').toStdString();
  const QStringList converted = QDir(TOfficeConverter::CacheFolder()).entryList(QDir::Files);
  ASSERT_EQ(converted.size(), 1);

  // No LibreOffice to convert with any more, neither kept running nor on the path.
  const QByteArray path = qgetenv("PATH");
  const QString nowhere = qovtest::EnvRoot() + QStringLiteral("/no-office");
  QDir().mkpath(nowhere);
  // Both ways to an installation now lead to an empty folder. The shutdown comes after this, so
  // that an instance already running cannot be reused and a restart finds nothing.
  qputenv("PATH", nowhere.toUtf8());
  qputenv("QOV_OFFICE_KIT_PATH", nowhere.toUtf8());
  TOfficeKit::Instance().Shutdown();
  TFormReaderMain* second = Open(record);
  const bool again = shown(second);
  // The environment is restored before the result is asserted, because a failed ASSERT leaves the
  // test at once and the changed path would stay for the whole process.
  qputenv("PATH", path);
  qunsetenv("QOV_OFFICE_KIT_PATH");
  TOfficeKit::Instance().Shutdown();
  ASSERT_TRUE(again) << boxes_.join('|').toStdString();
  // The first host is still open, so the second has another local file. The converted copy was
  // therefore found although the path differs, and the unchanged listing below shows that nothing
  // was converted again.
  EXPECT_NE(second->sFilename, first->sFilename);
  EXPECT_EQ(QDir(TOfficeConverter::CacheFolder()).entryList(QDir::Files), converted);
  EXPECT_TRUE(boxes_.isEmpty()) << boxes_.join('|').toStdString();
}

}  // namespace
