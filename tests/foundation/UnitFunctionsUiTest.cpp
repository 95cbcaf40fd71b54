/*
 * Tests message boxes, the text input dialog and the small widget helpers, mostly without anyone
 * at the screen. Boxes are answered in one of three ways: by BoxRecorder through the hook, by
 * default answers when QOV_MSGBOX_LOG names a log file, or by a zero timer that presses keys or
 * buttons in the real window. The timer has to be started before the call that opens the window,
 * because that call returns only when the window is closed. The hook, the environment variable and
 * AppPath are shared by the whole process, so tests that set them put them back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include "CommonIntf.h"
#include "TestEnv.h"
#include "UnitFunctionsUi.h"
#include "uShowText.h"

namespace {

// Records every box and answers from a queue of buttons (OK when the queue is empty).
class BoxRecorder {
 public:
  // The default answer is worked out first and a queued one replaces it, so a test queues only the
  // answers it cares about. Queued answers are used up in the order the boxes appear.
  BoxRecorder() {
    SetMsgBoxHook([this](const TMsgBoxCall& call) {
      calls.append(call);
      TMsgBoxAnswer a = DefaultMsgBoxAnswer(call);
      if (!answers.isEmpty()) a = answers.takeFirst();
      return a;
    });
  }
  // The hook holds a pointer to this object, so it must be gone before the object is; a later box
  // would otherwise call into freed memory.
  ~BoxRecorder() { SetMsgBoxHook({}); }
  QList<TMsgBoxCall> calls;
  QList<TMsgBoxAnswer> answers;
};

TEST(MessageBoxes, ShortFormsUseTheFixedCaption) {
  BoxRecorder rec;
  MsgInfo(QStringLiteral("i"));
  MsgWarning(QStringLiteral("w"));
  MsgError(QStringLiteral("删除失败！\r\r错误信息：x"));
  MsgBoxInfo(QStringLiteral("t"), QStringLiteral("自定义"));
  // The checks below index into the list, so a missing call has to end the test here.
  ASSERT_EQ(rec.calls.size(), 4);
  const TMsgBoxKind kinds[] = {TMsgBoxKind::Info, TMsgBoxKind::Warning, TMsgBoxKind::Error,
                               TMsgBoxKind::Info};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rec.calls[i].Caption, QStringLiteral("提示"));
    EXPECT_EQ(rec.calls[i].Kind, kinds[i]);
  }
  // The recorder sees the text just as the caller wrote it, carriage returns included; only the
  // log file escapes them.
  EXPECT_EQ(rec.calls[2].Text, QStringLiteral("删除失败！\r\r错误信息：x"));
  EXPECT_EQ(rec.calls[3].Caption, QStringLiteral("自定义"));
}

// The functions return a plain bool, so No and Cancel look the same to the caller.
TEST(MessageBoxes, QuestionsAreTrueOnlyForOkOrYes) {
  const struct {
    bool yesNoCancel;
    QMessageBox::StandardButton answer;
    bool result;
  } cases[] = {
      {false, QMessageBox::Ok, true}, {false, QMessageBox::Cancel, false}, {true, QMessageBox::Yes, true},
      {true, QMessageBox::No, false}, {true, QMessageBox::Cancel, false},
  };
  for (const auto& c : cases) {
    BoxRecorder rec;
    // The second member is the typed text, which means nothing for a question.
    rec.answers.append({c.answer, QString()});
    const bool r = c.yesNoCancel ? MsgYesNoCancel(QStringLiteral("q")) : MsgOkCancel(QStringLiteral("q"));
    EXPECT_EQ(r, c.result) << c.answer;
    ASSERT_EQ(rec.calls.size(), 1);
    EXPECT_EQ(rec.calls[0].Kind, c.yesNoCancel ? TMsgBoxKind::YesNoCancel : TMsgBoxKind::OkCancel);
  }
}

// The hook's text comes straight from the queue and passes through no edit box, so InputTextDialog
// must apply the length limit to the answer itself: abcdef with a limit of 3 becomes abc. On
// Cancel the caller's value stays old, whatever was typed.
TEST(MessageBoxes, InputDialogThroughTheHook) {
  const struct {
    QMessageBox::StandardButton button;
    QString typed;
    int maxLength;
    bool result;
    QString value;
  } cases[] = {
      {QMessageBox::Ok, QStringLiteral("新收藏夹"), 50, true, QStringLiteral("新收藏夹")},
      {QMessageBox::Cancel, QStringLiteral("ignored"), 50, false, QStringLiteral("old")},
      {QMessageBox::Ok, QStringLiteral("abcdef"), 3, true, QStringLiteral("abc")},  // the limit holds
  };
  for (const auto& c : cases) {
    BoxRecorder rec;
    rec.answers.append({c.button, c.typed});
    QString value = QStringLiteral("old");
    EXPECT_EQ(InputTextDialog(QStringLiteral("新建收藏夹"), QStringLiteral("* 收藏夹名称："), QChar(),
                              c.maxLength, value),
              c.result);
    EXPECT_EQ(value, c.value);
    ASSERT_EQ(rec.calls.size(), 1);
    EXPECT_EQ(rec.calls[0].Kind, TMsgBoxKind::Input);
    // The hook is given the value from before the call, as a user would find it in the edit box.
    EXPECT_EQ(rec.calls[0].Value, QStringLiteral("old"));
    EXPECT_EQ(rec.calls[0].Text, QStringLiteral("* 收藏夹名称："));
  }
}

// With the variable set no window opens: each box becomes one line, caption, tab and text, and
// takes its default answer. Questions are then true and the input dialog keeps the preset value.
TEST(MessageBoxes, LogFileTakesDefaultAnswers) {
  const QString log = qovtest::EnvRoot() + QStringLiteral("/boxes.log");
  // Lines left by an earlier run would upset the count of four.
  QFile::remove(log);
  qputenv("QOV_MSGBOX_LOG", log.toUtf8());
  MsgError(QStringLiteral("失败！\r\r错误信息：超时\r\n下一行"));
  const bool ok = MsgOkCancel(QStringLiteral("确定删除？"));
  const bool yes = MsgBoxYesNoCancel(QStringLiteral("添加？"), QStringLiteral("用户"));
  QString value = QStringLiteral("preset");
  const bool input =
      InputTextDialog(QStringLiteral("增加章节"), QStringLiteral("请输入章节名称："), QChar(), 100, value);
  // Unset before the first check, so a failing ASSERT can't leave later tests writing to the log.
  qunsetenv("QOV_MSGBOX_LOG");
  EXPECT_TRUE(ok);
  EXPECT_TRUE(yes);
  EXPECT_TRUE(input);
  EXPECT_EQ(value, QStringLiteral("preset"));
  QFile f(log);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  // Line breaks inside the text are written as a backslash and a letter, which keeps one box to
  // one line and lets the file be split at \n.
  EXPECT_EQ(lines[0], QStringLiteral("提示\t失败！\\r\\r错误信息：超时\\r\\n下一行"));
  EXPECT_EQ(lines[1], QStringLiteral("提示\t确定删除？"));
  EXPECT_EQ(lines[2], QStringLiteral("用户\t添加？"));
  EXPECT_EQ(lines[3], QStringLiteral("增加章节\t请输入章节名称："));
}

// Widgets belong to the main thread, so a box asked for elsewhere can't be shown. Questions then
// answer false, the opposite of the log file's defaults, so that nothing is confirmed which nobody
// saw.
TEST(MessageBoxes, OffTheUserInterfaceThreadQuestionsAreDeclined) {
  // These start as true, so the false results below must come from the calls.
  bool ok = true, yes = true;
  QString value = QStringLiteral("v");
  bool input = true;
  AppPath = qovtest::EnvRoot() + QLatin1Char('/');  // the worker's boxes go to this general log
  QThread* worker = QThread::create([&] {
    MsgInfo(QStringLiteral("from a worker"));
    ok = MsgOkCancel(QStringLiteral("q"));
    yes = MsgYesNoCancel(QStringLiteral("q"));
    input = InputTextDialog(QStringLiteral("c"), QStringLiteral("p"), QChar(), 10, value);
  });
  worker->start();
  // The worker writes to local variables captured by reference; they may be read, and the thread
  // object deleted, only once it has ended.
  worker->wait();
  delete worker;
  EXPECT_FALSE(ok);
  EXPECT_FALSE(yes);
  EXPECT_FALSE(input);
  EXPECT_EQ(value, QStringLiteral("v"));
  QFile log(AppPath + QStringLiteral("logs/") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
            QStringLiteral(".log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_TRUE(log.readAll().contains("====MsgBox:"));
  AppPath.clear();
}

// Compares a one-line dialog with a three-line one instead of using fixed pixel numbers, so the
// result doesn't depend on the font. Whatever height the prompt gains must turn up unchanged in
// the position of the edit box, the position of the buttons and the height of the dialog.
TEST(InputTextDialogWindow, PromptOfSeveralLinesMovesTheRestDown) {
  std::unique_ptr<QDialog> one(
      CreateInputTextDialog(QStringLiteral("c"), QStringLiteral("一行"), QChar(), 10, "v"));
  std::unique_ptr<QDialog> three(CreateInputTextDialog(
      QStringLiteral("c"), QStringLiteral("第一行\n第二行\n第三行"), QChar('*'), 10, "v"));
  // The controls are found by object name and type; renaming one gives a null pointer, which the
  // ASSERT below catches before it's used.
  auto parts = [](QDialog* d) {
    return std::make_tuple(d->findChild<QLabel*>("lblPrompt"), d->findChild<QLineEdit*>("edtValue"),
                           d->findChild<QPushButton*>("btnOK"), d->findChild<QPushButton*>("btnCancel"));
  };
  auto [l1, e1, ok1, c1] = parts(one.get());
  auto [l3, e3, ok3, c3] = parts(three.get());
  ASSERT_TRUE(l1 && e1 && ok1 && c1 && l3 && e3 && ok3 && c3);
  const int extra = l3->height() - l1->height();
  EXPECT_GT(extra, 0);
  EXPECT_EQ(e3->y() - e1->y(), extra);
  EXPECT_EQ(ok3->y() - ok1->y(), extra);
  EXPECT_EQ(three->height() - one->height(), extra);
  EXPECT_EQ(c1->x() + c1->width(), e1->x() + e1->width());  // Cancel right-aligned with the edit box
  EXPECT_EQ(ok1->x() + ok1->width() + 5, c1->x());
  // The preset text is selected from the start, so typing replaces it.
  EXPECT_EQ(e1->selectedText(), QStringLiteral("v"));
  // A password character switches the edit box to hidden input, and the null QChar of the first
  // dialog leaves it readable.
  EXPECT_EQ(e3->echoMode(), QLineEdit::Password);
  EXPECT_EQ(e1->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(e1->maxLength(), 10);
}

TEST(InputTextDialogWindow, EscapeLeavesTheValueAndEnterTakesTheText) {
  const struct {
    bool escape;
    bool result;
    QString value;
  } cases[] = {{true, false, QStringLiteral("old")}, {false, true, QStringLiteral("typed")}};
  for (const auto& c : cases) {
    // Runs inside the dialog's own event loop. An ASSERT here leaves only the lambda, and the
    // reference to c stays valid because the dialog closes before the loop moves on.
    QTimer::singleShot(0, [&c] {
      QWidget* dlg = QApplication::activeModalWidget();
      ASSERT_NE(dlg, nullptr);
      auto* edit = dlg->findChild<QLineEdit*>("edtValue");
      if (c.escape) {
        QTest::keyClick(dlg, Qt::Key_Escape);
      } else {
        edit->setText(QStringLiteral("typed"));
        // Return in the edit box must accept the dialog without a click on the button.
        QTest::keyClick(edit, Qt::Key_Return);
      }
    });
    QString value = QStringLiteral("old");
    EXPECT_EQ(InputTextDialog(QStringLiteral("c"), QStringLiteral("p"), QChar(), 50, value), c.result);
    EXPECT_EQ(value, c.value);
  }
}

TEST(RealBoxes, NoIsFalseLikeCancel) {
  const struct {
    QMessageBox::StandardButton press;
    bool result;
  } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}, {QMessageBox::Cancel, false}};
  for (const auto& c : cases) {
    QTimer::singleShot(0, [&c] {
      // The cast gives null both when no modal window is open and when it's some other kind of
      // window.
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), QStringLiteral("提示"));
      EXPECT_EQ(box->button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
      // Clicking the button ends the box and lets MsgYesNoCancel return; otherwise the test would
      // wait forever.
      box->button(c.press)->click();
    });
    EXPECT_EQ(MsgYesNoCancel(QStringLiteral("继续？")), c.result);
  }
}

// What a box with no owner of its own stands over while a modal window runs: the window the user
// acts in when it is one of the modal window's own (a lesson's class's screen or slide show takes
// input beside it), else the modal window, which blocks every other.
TEST(BoxOwners, TheModalWindowsOwnActiveWindowHoldsTheBox) {
  // These windows live on the stack though they have parents. Each is declared after its parent
  // and so destroyed before it; the other order would have the parent delete a stack object.
  QWidget main;
  main.show();
  QDialog modal(&main);
  // Together with show this makes the dialog modal without waiting in it, as exec would.
  modal.setModal(true);
  modal.show();
  // Qt::Window makes it a window of its own while the dialog stays its parent, and Qt doesn't
  // block the children of a modal window.
  QWidget own(&modal, Qt::Window | Qt::FramelessWindowHint);
  own.show();
  QWidget beside(&main, Qt::Window);
  beside.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &modal);
  const struct {
    const char* active;
    QWidget* window;
    QWidget* owner;
  } cases[] = {
      {"the modal window's own window", &own, &own},
      {"the modal window", &modal, &modal},
      {"a window the modal window blocks", &beside, &modal},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.active);
    c.window->activateWindow();
    // The window system activates windows in its own time, so the test waits for it before asking
    // for the owner.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == c.window; }))
        << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "none");
    EXPECT_EQ(ModalOpener(), c.owner);
  }
}

TEST(MemoAndFont, SelectLinesAndMeasure) {
  QPlainTextEdit memo;
  memo.setPlainText(QStringLiteral("第一节\n第二节 教学\n第三节"));
  // Lines count from 0, so 1 selects the second. The selection leaves out the line break.
  SelectMemoLine(&memo, 1);
  EXPECT_EQ(memo.textCursor().selectedText(), QStringLiteral("第二节 教学"));
  QTextCursor c = memo.textCursor();
  // Puts the caret one character into the third line, to show that the whole line is selected and
  // not just the part after the caret.
  c.setPosition(memo.document()->findBlockByNumber(2).position() + 1);
  memo.setTextCursor(c);
  SelectMemoCaretLine(&memo);
  EXPECT_EQ(memo.textCursor().selectedText(), QStringLiteral("第三节"));
  SelectMemoLine(&memo, 99);  // no such line: nothing breaks

  const QFontMetrics fm(QApplication::font());
  QSize size;
  GetAverageCharSize(fm, size);
  // The average is taken over the 52 Latin letters with integer division, so the fraction is
  // dropped.
  EXPECT_EQ(
      size.width(),
      fm.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52);
  EXPECT_EQ(size.height(), fm.height());

  QPixmap src(10, 10);
  src.fill(Qt::red);
  const QPixmap out = StretchBitmap(src, 40, 20);
  EXPECT_EQ(out.size(), QSize(40, 20));
  EXPECT_EQ(out.toImage().pixelColor(20, 10), QColor(Qt::red));
}

// FitTextToWidth adds characters until the text with its dots reaches the given width less 25
// pixels. If the full text took 204 pixels and 102 were allowed, it would stop at the first length
// that measures 77 or more.
TEST(TextFitting, FitsOrCutsWithDots) {
  const QString font = QApplication::font().family();
  const QFontMetrics fm(QFont(font, 9));
  const QString text = QStringLiteral("一个很长很长的资源标题需要截断显示");
  const int full = fm.horizontalAdvance(text);
  QString r;
  FitTextToWidth(text, font, 9, full + 10, nullptr, r);
  EXPECT_EQ(r, text);  // fits: no dots
  FitTextToWidth(text, font, 9, full / 2, nullptr, r);
  EXPECT_TRUE(r.endsWith(QStringLiteral("...")));
  EXPECT_GE(fm.horizontalAdvance(r), full / 2 - 25);
  // Taking off four characters removes the dots and one letter; with the dots back it's the
  // candidate just before the result, and it must fall short of the mark.
  EXPECT_LT(fm.horizontalAdvance(r.chopped(4) + "..."),
            full / 2 - 25);  // one character fewer did not reach it
  FitTextToWidth(QString(), font, 9, 100, nullptr, r);
  EXPECT_TRUE(r.isEmpty());
  QString scaled;
  FitTextScaled(text, font, 9, full / 4, nullptr, 34, 17, scaled);  // twice the width
  QString direct;
  // Divides before multiplying, as the scaled call does: a full width of 203 gives 50 and then
  // 100, where full / 2 would give 101 and perhaps a different cut.
  FitTextToWidth(text, font, 9, full / 4 * 2, nullptr, direct);
  EXPECT_EQ(scaled, direct);
  // A ratio of 17 to 34 would halve the width, but the scaling only ever enlarges.
  FitTextScaled(text, font, 9, full / 2, nullptr, 17, 34, scaled);  // numerator smaller: unchanged
  FitTextToWidth(text, font, 9, full / 2, nullptr, direct);
  EXPECT_EQ(scaled, direct);
}

TEST(Combos, FillFromQueryReportsADatabaseError) {
  BoxRecorder rec;
  QComboBox combo;
  // Must be gone afterwards: the list is cleared even though the query fails, leaving just the
  // prompt entry.
  combo.addItem(QStringLiteral("old"));
  EXPECT_FALSE(
      FillComboFromQuery(QStringLiteral("select Name from NoSuchTable"), &combo, QStringLiteral("Name")));
  ASSERT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("请选择"));
  ASSERT_EQ(rec.calls.size(), 1);
  EXPECT_TRUE(rec.calls[0].Text.startsWith(QStringLiteral("获取列表数据失败！\r\r错误信息：")));
}

}  // namespace
