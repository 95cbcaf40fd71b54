// Quillon: opening from the command line, sections, closing, a damaged file, links, the log of
// escaped exceptions, and the program run as the desktop starts it (its boxes logged, the
// association written into private XDG folders).
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QToolButton>
#include <stdexcept>

#include "Associations.h"
#include "CommonIntf.h"
#include "QuillonApp.h"
#include "TRvDocument.h"
#include "TRvEditor.h"
#include "TRvLessonPane.h"
#include "TestEnv.h"
#include "Unit3Unicode.h"
#include "UnitFunctionsUi.h"
#include "X11Input.h"
#include "X11WindowManager.h"
#include "dmActionsAlpha.h"
#include "uFileDialog.h"

namespace {

std::string S(const QString& s) {
  return s.toStdString();
}

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A lesson document on disk with the given sections.
void WriteDocument(const QString& path, const QStringList& sections) {
  TRvDocument doc;
  doc.Clear();
  for (const QString& s : sections) doc.AppendSection(s);
  QString error;
  ASSERT_TRUE(doc.SaveToFile(path, &error)) << S(error);
}

class QuillonWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    SetMsgBoxHook([this](const TMsgBoxCall& c) {
      boxes_ << c;
      return answers_.isEmpty() ? DefaultMsgBoxAnswer(c) : TMsgBoxAnswer{answers_.takeFirst(), {}};
    });
    SetFileDialogHook([this](const TFileDialogCall& c) {
      dialogs_ << c.Caption;
      return saveAnswer_;
    });
    window_ = std::make_unique<quillon::TfrmPreTaskInfoLesson_new>(&actions_);
    ConfigureQuillonActions(&actions_, window_.get());
  }
  void TearDown() override {
    window_.reset();
    SetMsgBoxHook({});
    SetFileDialogHook({});
  }
  QStringList Listed() const {
    QStringList out;
    for (int i = 0; i < window_->lstIndex->count(); ++i) out << window_->lstIndex->item(i)->text();
    return out;
  }
  void Type(const QString& text) {
    QTextCursor c(window_->RichViewEdit1->document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
  }
  QString File(const QString& name) const { return dir_.filePath(name); }

  QTemporaryDir dir_;
  TrvActionsResource actions_;
  std::unique_ptr<quillon::TfrmPreTaskInfoLesson_new> window_;
  QList<TMsgBoxCall> boxes_;
  QList<QMessageBox::StandardButton> answers_;
  QStringList dialogs_;
  QString saveAnswer_;
};

TEST_F(QuillonWindowTest, CommandLinePathsOpenOrStartANewDocument) {
  const QString path = File(QStringLiteral("我的 教案 1.rvf"));
  WriteDocument(path, {QStringLiteral("教学目标"), QStringLiteral("教学过程")});
  // Unquoted by the desktop: the blanks split the path into arguments.
  const QStringList args = QStringList{QStringLiteral("Quillon")} + path.split(QLatin1Char(' '));
  EXPECT_EQ(QuillonDocumentPath(args), path);
  EXPECT_EQ(QuillonDocumentPath({QStringLiteral("Quillon"), QStringLiteral(" "), QString()}), QString());

  window_->show();
  window_->OpenDocument(QuillonDocumentPath(args));
  EXPECT_EQ(Listed(), (QStringList{QStringLiteral("教学目标"), QStringLiteral("教学过程")}));
  EXPECT_EQ(S(window_->windowTitle()), "我的 教案 1.rvf - Rvf文档编辑器");
  Type(QStringLiteral("x"));
  EXPECT_EQ(S(window_->windowTitle()), "我的 教案 1.rvf (*) - Rvf文档编辑器");
  EXPECT_EQ(actions_.PrintTitle(window_->RichViewEdit1), QStringLiteral("我的 教案 1.rvf"));

  // Nothing at the path (or no path at all): a new empty document, silently.
  window_->RichViewEdit1->RvDocument()->SetModified(false);
  for (const QString& p : {File(QStringLiteral("不存在.rvf")), QString()}) {
    window_->OpenDocument(p);
    EXPECT_TRUE(window_->RichViewEdit1->toPlainText().isEmpty());
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_TRUE(window_->RichViewEdit1->RvDocument()->FileName().isEmpty());
  }
  EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(QuillonWindowTest, SectionsWithPlainBoxesAndTheToggle) {
  window_->show();
  window_->OpenDocument(QString());
  window_->cbbZj->setCurrentIndex(1);
  window_->Pane->AddSectionClick();
  window_->Pane->AddSectionClick();  // the same heading again
  EXPECT_EQ(Listed(), (QStringList{QStringLiteral("教学重点"), QStringLiteral("教学重点")}));
  EXPECT_EQ(window_->RichViewEdit1->RvDocument()->CheckpointNames(), Listed());

  window_->cbbZj->setEditText(QStringLiteral("  "));
  window_->Pane->AddSectionClick();
  window_->lstIndex->setCurrentRow(-1);
  window_->Pane->DeleteSectionClick();
  ASSERT_EQ(boxes_.size(), 2);
  EXPECT_EQ(S(boxes_[0].Text), "请先选择章节或输入自定义章节！");
  EXPECT_EQ(S(boxes_[1].Text), "请先选中需要删除的章节！");
  for (const TMsgBoxCall& c : boxes_) {
    EXPECT_EQ(c.Kind, TMsgBoxKind::Info);
    EXPECT_EQ(S(c.Caption), "提示");
  }
  // The same question for the button and the pop-up item.
  boxes_.clear();
  window_->lstIndex->setCurrentRow(1);
  answers_ = {QMessageBox::Cancel};
  window_->Pane->DeleteSectionClick();
  answers_ = {QMessageBox::Ok};
  window_->Pane->PopupDeleteClick();
  ASSERT_EQ(boxes_.size(), 2);
  for (const TMsgBoxCall& c : boxes_) EXPECT_EQ(S(c.Text), "确认要删除章节“教学重点”吗？");
  EXPECT_EQ(boxes_[0].Kind, TMsgBoxKind::OkCancel);
  EXPECT_EQ(boxes_[1].Kind, TMsgBoxKind::OkCancel);
  EXPECT_EQ(S(boxes_[1].Caption), "提示");
  EXPECT_EQ(Listed().size(), 1);

  // "章节" hides the list with its splitter handle and brings both back at the list's width.
  EXPECT_EQ(S(window_->actShowIndex->text()), "章节");
  EXPECT_TRUE(window_->actShowIndex->isChecked());
  const int width = window_->lstIndex->width();
  window_->actShowIndex->setChecked(false);
  EXPECT_FALSE(window_->lstIndex->isVisible());
  EXPECT_FALSE(window_->Pane->Splitter->handle(1)->isVisible());
  window_->actShowIndex->setChecked(true);
  EXPECT_TRUE(window_->lstIndex->isVisible());
  EXPECT_TRUE(window_->Pane->Splitter->handle(1)->isVisible());
  EXPECT_EQ(window_->Pane->Splitter->sizes().value(0), width);
}

TEST_F(QuillonWindowTest, ClosingAModifiedDocumentAsksAndCancelKeepsTheWindow) {
  window_->show();
  window_->OpenDocument(QString());
  Type(QStringLiteral("未保存"));
  answers_ = {QMessageBox::Cancel};
  EXPECT_FALSE(window_->close());
  EXPECT_TRUE(window_->isVisible());
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0].Kind, TMsgBoxKind::YesNoCancel);
  // Yes saves through the save action (a name asked for the untitled document), then closes.
  saveAnswer_ = File(QStringLiteral("saved.rvf"));
  answers_ = {QMessageBox::Yes};
  EXPECT_TRUE(window_->close());
  TRvDocument reread;
  QString error;
  ASSERT_TRUE(reread.LoadFromFile(saveAnswer_, &error)) << S(error);
  EXPECT_TRUE(reread.Doc()->toPlainText().contains(QStringLiteral("未保存")));
}

TEST_F(QuillonWindowTest, ADamagedFileIsRefusedAndNeverWrittenOver) {
  const QString path = File(QStringLiteral("damaged.rvf"));
  WriteDocument(path, {QStringLiteral("教学目标")});
  QByteArray bytes = Read(path);
  bytes.truncate(bytes.size() / 2);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  window_->show();
  window_->OpenDocument(path);
  ASSERT_EQ(boxes_.size(), 1);
  EXPECT_EQ(boxes_[0].Kind, TMsgBoxKind::Error);
  EXPECT_TRUE(window_->RichViewEdit1->RvDocument()->FileName().isEmpty());
  // What is typed afterwards goes where the user chooses, never over the damaged file.
  Type(QStringLiteral("新内容"));
  saveAnswer_ = File(QStringLiteral("elsewhere.rvf"));
  window_->btnSave->click();
  EXPECT_EQ(dialogs_.size(), 1);
  EXPECT_EQ(Read(path), bytes);
  EXPECT_TRUE(QFileInfo::exists(saveAnswer_));
  EXPECT_FALSE(window_->RichViewEdit1->RvDocument()->IsModified());
}

TEST_F(QuillonWindowTest, OnlyWebAndMailLinksAreFollowed) {
  QStringList opened;
  TRvEditor::SetLinkOpener([&](const QUrl& u) { opened << u.toString(); });
  EXPECT_FALSE(window_->RichViewEdit1->FollowLink(QStringLiteral("file:///etc/passwd")));
  EXPECT_TRUE(window_->RichViewEdit1->FollowLink(QStringLiteral("https://www.example.edu/")));
  EXPECT_EQ(opened, QStringList{QStringLiteral("https://www.example.edu/")});
  TRvEditor::SetLinkOpener({});
}

TEST(QuillonLog, AnEscapedExceptionBecomesOneLineOfTheDaysLog) {
  QTemporaryDir folder;
  const QString saved = AppPath;
  AppPath = folder.path() + QLatin1Char('/');
  bool delivered = true;
  QApplication::processEvents();
  delivered = QuillonDeliver([]() -> bool { throw std::runtime_error("bad handler"); });
  AppPath = saved;
  EXPECT_FALSE(delivered);
  const QString log = QString::fromLocal8Bit(Read(
      folder.filePath(QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                      QStringLiteral(".log"))));
  EXPECT_EQ(log.count(QStringLiteral("====QuillonMainException:")), 1) << S(log);
  EXPECT_TRUE(log.contains(QStringLiteral("====QuillonMainException:bad handler"))) << S(log);
}

// Started as the program starts (the window maximised, the document of the command line open):
// what is typed at once lands in the document, and Ctrl+S saves it as the save button does.
TEST(QuillonStart, TypingAtOnceGoesIntoTheDocumentAndCtrlSSavesIt) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("教案.rvf"));
  WriteDocument(path, {QStringLiteral("教学目标")});
  QList<TMsgBoxCall> boxes;
  SetMsgBoxHook([&](const TMsgBoxCall& c) {
    boxes << c;
    return DefaultMsgBoxAnswer(c);
  });
  const std::unique_ptr<TQuillonProgram> program = StartQuillon({QStringLiteral("Quillon"), path});
  quillon::TfrmPreTaskInfoLesson_new* w = program->Window.get();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w));
  const QString before = w->RichViewEdit1->toPlainText();
  // The font boxes of the tool bar are editable: a key that went there would change their text.
  QList<QComboBox*> fontBoxes;
  for (const char* name : {"cmbFont", "cmbFontSize"}) {
    auto* box = w->findChild<QComboBox*>(QLatin1String(name));
    ASSERT_TRUE(box) << name;
    fontBoxes << box;
  }
  QStringList boxTexts;
  for (QComboBox* box : fontBoxes) boxTexts << box->currentText();
  // Keys from the window system, to whatever has the keyboard.
  for (char c : QByteArray("xyz")) QTest::keyClick(w->windowHandle(), c);
  EXPECT_EQ(QApplication::focusWidget(), w->RichViewEdit1);
  EXPECT_EQ(w->RichViewEdit1->toPlainText().size(), before.size() + 3);
  EXPECT_TRUE(w->RichViewEdit1->toPlainText().contains(QStringLiteral("xyz")));
  for (int i = 0; i < fontBoxes.size(); ++i)
    EXPECT_EQ(S(fontBoxes[i]->currentText()), S(boxTexts[i])) << S(fontBoxes[i]->objectName());
  EXPECT_TRUE(w->windowTitle().contains(QStringLiteral("(*)"))) << S(w->windowTitle());

  QTest::keyClick(w->windowHandle(), Qt::Key_S, Qt::ControlModifier);
  TRvDocument reread;
  QString error;
  ASSERT_TRUE(reread.LoadFromFile(path, &error)) << S(error);
  EXPECT_TRUE(reread.Doc()->toPlainText().contains(QStringLiteral("xyz")));
  EXPECT_EQ(S(w->windowTitle()), "教案.rvf - Rvf文档编辑器");
  EXPECT_TRUE(boxes.isEmpty());
  SetMsgBoxHook({});
}

// ---- the keys and the find dialog under a window manager ---------------------------------------

class QuillonKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x11wm::UnderWindowManager()) GTEST_SKIP() << "runs under a window manager (QuillonKeysOnX11)";
    ASSERT_TRUE(dir_.isValid());
    SetMsgBoxHook([this](const TMsgBoxCall& c) {
      boxes_ << c;
      return DefaultMsgBoxAnswer(c);
    });
    const QString path = dir_.filePath(QStringLiteral("查找.rvf"));
    {
      TRvDocument doc;
      doc.Clear();
      doc.AppendSection(QStringLiteral("教学目标"));
      QTextCursor c(doc.Doc());
      c.movePosition(QTextCursor::End);
      c.insertText(QStringLiteral("xyz one xyz two"));
      QString error;
      ASSERT_TRUE(doc.SaveToFile(path, &error)) << S(error);
    }
    program_ = StartQuillon({QStringLiteral("Quillon"), path});
    w_ = program_->Window.get();
    ASSERT_TRUE(x11wm::Until([&] { return w_->isActiveWindow() && input_.HasKeyboard(w_); }));
    // The teacher clicks into the document's text.
    TRvEditor* e = w_->RichViewEdit1;
    input_.Click(e->viewport(), QPoint(e->viewport()->width() / 2, e->viewport()->height() - 10));
    ASSERT_TRUE(x11wm::Until([&] { return QApplication::focusWidget() == e; }));
  }
  void TearDown() override {
    if (program_) program_->Window->RichViewEdit1->document()->setModified(false);
    program_.reset();
    SetMsgBoxHook({});
  }
  // The find dialog once it shows with the keyboard.
  QDialog* FindDialog() {
    QDialog* found = nullptr;
    x11wm::Until([&] {
      for (QWidget* t : QApplication::topLevelWidgets())
        if (t->objectName() == QStringLiteral("RvFindDialog") && t->isVisible() && t->isActiveWindow() &&
            input_.HasKeyboard(t))
          found = static_cast<QDialog*>(t);
      return found != nullptr;
    });
    return found;
  }
  // Selects the document's words "xyz one" (the first seven letters after the heading).
  QTextCursor SelectFirstWords() {
    TRvEditor* e = w_->RichViewEdit1;
    QTextCursor c = e->document()->find(QStringLiteral("xyz one"));
    e->setTextCursor(c);
    return c;
  }
  QStringList BoxTexts() const {
    QStringList t;
    for (const TMsgBoxCall& c : boxes_) t << c.Text;
    return t;
  }

  QTemporaryDir dir_;
  TX11Input input_;
  std::unique_ptr<TQuillonProgram> program_;
  quillon::TfrmPreTaskInfoLesson_new* w_ = nullptr;
  QList<TMsgBoxCall> boxes_;
};

// The formatting keys act on the selection while the document has the keyboard.
TEST_F(QuillonKeysTest, CtrlBIAndUFormatTheSelectionInTheDocument) {
  const struct {
    const char* name;
    Qt::Key key;
    std::function<bool(const QTextCharFormat&)> shows;
  } keys[] = {
      {"Ctrl+B", Qt::Key_B, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; }},
      {"Ctrl+I", Qt::Key_I, [](const QTextCharFormat& f) { return f.fontItalic(); }},
      {"Ctrl+U", Qt::Key_U, [](const QTextCharFormat& f) { return f.fontUnderline(); }},
  };
  TRvEditor* e = w_->RichViewEdit1;
  for (const auto& k : keys) {
    SCOPED_TRACE(k.name);
    const QTextCursor selected = SelectFirstWords();
    ASSERT_TRUE(selected.hasSelection());
    ASSERT_FALSE(k.shows(selected.charFormat()));
    ASSERT_EQ(QApplication::focusWidget(), e);
    input_.Chord(e, Qt::Key_Control, k.key);
    EXPECT_TRUE(x11wm::Until([&] { return k.shows(SelectFirstWords().charFormat()); }, 5000))
        << "the selection did not take " << k.name;
  }
  EXPECT_TRUE(boxes_.isEmpty()) << S(BoxTexts().join('|'));
}

// Ctrl+F in the document opens the find, which only finds: no replacement field and nothing that
// replaces, also after the replace dialog was used with a replacement. A find past the last match
// goes round to the first; a text the document lacks is answered with the information icon.
TEST_F(QuillonKeysTest, CtrlFOpensAFindThatOnlyFinds) {
  TRvEditor* e = w_->RichViewEdit1;
  // The replace first, with a replacement typed in, as a teacher may have used it before.
  program_->Actions.Action(QStringLiteral("rvActionReplace"))->trigger();
  QDialog* dlg = FindDialog();
  ASSERT_TRUE(dlg);
  auto* what = dlg->findChild<QLineEdit*>(QStringLiteral("edFind"));
  auto* with = dlg->findChild<QLineEdit*>(QStringLiteral("edReplace"));
  ASSERT_TRUE(what && with);
  EXPECT_EQ(S(dlg->windowTitle()), "替换");
  for (const char* n : {"edReplace", "btnReplace", "btnReplaceAll", "btnFindNext"})
    EXPECT_TRUE(dlg->findChild<QWidget*>(QLatin1String(n))->isVisible()) << n;
  with->setText(QStringLiteral("QQ"));
  dlg->hide();
  ASSERT_TRUE(x11wm::Until([&] { return w_->isActiveWindow() && QApplication::focusWidget() == e; }));
  const QString before = e->toPlainText();

  input_.Chord(e, Qt::Key_Control, Qt::Key_F);
  dlg = FindDialog();
  ASSERT_TRUE(dlg) << "Ctrl+F in the document opened no find";
  EXPECT_EQ(S(dlg->windowTitle()), "查找");
  for (const char* n : {"edReplace", "btnReplace", "btnReplaceAll"})
    EXPECT_FALSE(dlg->findChild<QWidget*>(QLatin1String(n))->isVisible()) << n;
  EXPECT_TRUE(dlg->findChild<QWidget*>(QStringLiteral("btnFindNext"))->isVisible());
  ASSERT_EQ(QApplication::focusWidget(), what);
  what->clear();
  input_.Type(what, QStringLiteral("xyz"));
  ASSERT_TRUE(x11wm::Until([&] { return what->text() == QStringLiteral("xyz"); }));
  // Enter finds the next one, from the cursor: the two matches, then round to the first again.
  const int first = e->document()->find(QStringLiteral("xyz")).selectionStart();
  const int second = e->document()->find(QStringLiteral("xyz"), first + 1).selectionStart();
  QTextCursor start(e->document());
  e->setTextCursor(start);
  for (int expected : {first, second, first}) {
    input_.Key(what, Qt::Key_Return);
    EXPECT_TRUE(x11wm::Until(
        [&] {
          return e->textCursor().selectionStart() == expected &&
                 e->textCursor().selectedText() == QStringLiteral("xyz");
        },
        5000))
        << "at " << e->textCursor().selectionStart() << ", expected " << expected;
  }
  EXPECT_TRUE(boxes_.isEmpty()) << S(BoxTexts().join('|'));
  // A text the document does not hold: said plainly, as an answer.
  what->setText(QStringLiteral("nowhere"));
  input_.Key(what, Qt::Key_Return);
  ASSERT_TRUE(x11wm::Until([&] { return !boxes_.isEmpty(); }, 5000));
  EXPECT_EQ(S(boxes_.last().Text), "找不到“nowhere”。");
  EXPECT_EQ(boxes_.last().Kind, TMsgBoxKind::Info);
  // Nothing replaced anything.
  EXPECT_EQ(S(e->toPlainText()), S(before));
  dlg->hide();

  // The replace replaces, and says how often with the information icon.
  boxes_.clear();
  program_->Actions.Action(QStringLiteral("rvActionReplace"))->trigger();
  dlg = FindDialog();
  ASSERT_TRUE(dlg);
  what->setText(QStringLiteral("xyz"));
  EXPECT_EQ(S(with->text()), "QQ");
  auto* all = dlg->findChild<QPushButton*>(QStringLiteral("btnReplaceAll"));
  input_.Click(all, all->rect().center());
  ASSERT_TRUE(x11wm::Until([&] { return !boxes_.isEmpty(); }, 5000));
  EXPECT_EQ(S(boxes_.last().Text), "已替换2处。");
  EXPECT_EQ(boxes_.last().Kind, TMsgBoxKind::Info);
  EXPECT_EQ(e->toPlainText().count(QStringLiteral("QQ")), 2);
  EXPECT_FALSE(e->toPlainText().contains(QStringLiteral("xyz")));
  dlg->hide();
}

// The cases above on a private X server with openbox.
TEST(QuillonKeysOnX11, TheEditorsKeysAndItsFindUnderAWindowManager) {
  x11wm::RunUnderWindowManager(QStringLiteral("QuillonKeysTest.*"), QStringLiteral("2 tests"));
}

// ---- the program as the desktop starts it ---------------------------------------------------

class QuillonProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(home_.isValid());
    for (const char* d : {"data", "config", "runtime"}) QDir().mkpath(home_.filePath(QLatin1String(d)));
  }
  // Runs Quillon with args until its first box is logged, then ends it; the logged lines.
  QStringList RunUntilBox(const QStringList& args) {
    const QString log = home_.filePath(QStringLiteral("boxes.log"));
    QFile::remove(log);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QOV_MSGBOX_LOG"), log);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
    p.setProcessEnvironment(env);
    p.start(qovtest::BinDir() + QStringLiteral("/Quillon"), args);
    EXPECT_TRUE(p.waitForStarted());
    // The box is the program's own signal that it got past its start steps.
    while (p.state() == QProcess::Running && Read(log).isEmpty()) p.waitForFinished(50);
    p.terminate();
    p.waitForFinished(10000);
    return QString::fromUtf8(Read(log)).split(QStringLiteral("\n"), Qt::SkipEmptyParts);
  }
  QString Data(const QString& rel) const { return home_.filePath(QStringLiteral("data/") + rel); }
  QTemporaryDir home_;
};

TEST_F(QuillonProgramTest, StartsFromTheDesktopWritesItsAssociationOnceAndRefusesADamagedFile) {
  // A damaged document whose path holds blanks: its refusal is the box the run waits for.
  const QString damaged = home_.filePath(QStringLiteral("坏 的 教案.rvf"));
  {
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("QovRvfDocument\n\x01garbage");
  }
  const QByteArray before = Read(damaged);
  // The user's own choice for the type, which every start removes.
  const QString mime = AssociationMimeType(QStringLiteral("rvf"));
  {
    QFile f(home_.filePath(QStringLiteral("config/mimeapps.list")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("[Default Applications]\n" + mime + "=other-editor.desktop;\n").toUtf8());
  }
  const QStringList lines = RunUntilBox(damaged.split(QLatin1Char(' ')));
  ASSERT_EQ(lines.size(), 1);
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("提示\t"))) << S(lines[0]);
  EXPECT_EQ(Read(damaged), before);

  const QString entryPath =
      Data(QStringLiteral("applications/") + AssociationDesktopId(QStringLiteral("rvf")));
  const QString entry = QString::fromUtf8(Read(entryPath));
  const QString program = qovtest::BinDir() + QStringLiteral("/Quillon");
  EXPECT_TRUE(
      entry.contains(QStringLiteral("\nExec=") + AssociationExecLine(QDir::cleanPath(program)) + "\n"))
      << S(entry);
  EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"")) && entry.contains(QStringLiteral("\" %f\n")));
  EXPECT_TRUE(entry.contains(QStringLiteral("/Images/QovRvfFile.png\n"))) << S(entry);
  EXPECT_TRUE(QFileInfo::exists(qovtest::BinDir() + QStringLiteral("/Images/QovRvfFile.png")));
  EXPECT_TRUE(QString::fromUtf8(Read(Data(QStringLiteral("applications/mimeapps.list"))))
                  .contains(mime + QLatin1Char('=') + AssociationDesktopId(QStringLiteral("rvf"))));
  EXPECT_FALSE(QString::fromUtf8(Read(home_.filePath(QStringLiteral("config/mimeapps.list"))))
                   .contains(QStringLiteral("other-editor.desktop")));

  // A second start writes nothing again.
  const QDateTime written = QFileInfo(entryPath).lastModified();
  RunUntilBox(damaged.split(QLatin1Char(' ')));
  EXPECT_EQ(QFileInfo(entryPath).lastModified(), written);
}

}  // namespace
