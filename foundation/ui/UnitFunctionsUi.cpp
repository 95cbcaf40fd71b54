#include "UnitFunctionsUi.h"
#include "uProgramTitle.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QThread>

#include "uMsgBoxOwner.h"
#include "uShowText.h"
#include "uVars.h"

#ifdef QOV_HAVE_FOUNDATION_DB
#include "uDataModule.h"
#include "uFieldKeys.h"
#endif

namespace {

TMsgBoxHook& Hook() {
  static TMsgBoxHook hook;
  return hook;
}

QWidget*& RoutedOwner() {
  thread_local QWidget* owner = nullptr;
  return owner;
}

void LogBox(const TMsgBoxCall& call) {
  const QString path = qEnvironmentVariable("QOV_MSGBOX_LOG");
  if (path.isEmpty()) return;
  QString text = call.Text;
  text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
  static QMutex mutex;
  QMutexLocker lock(&mutex);
  QFile f(path);
  if (f.open(QIODevice::WriteOnly | QIODevice::Append))
    f.write((call.Caption + QLatin1Char('\t') + text + '\n').toUtf8());
}

// Routes one box: the hook when set, else the log with the default answer, else a real box.
template <typename Show>
TMsgBoxAnswer Route(const TMsgBoxCall& call, Show show) {
  LogBox(call);
  if (Hook()) return Hook()(call);
  if (!qEnvironmentVariableIsEmpty("QOV_MSGBOX_LOG")) return DefaultMsgBoxAnswer(call);
  // A widget can only exist on the user-interface thread of a widget application. Elsewhere the box
  // goes to the general log and a question counts as declined, so nothing is confirmed unseen.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
      QThread::currentThread() != QCoreApplication::instance()->thread()) {
    WriteLog(QStringLiteral("MsgBox"), call.Caption + QLatin1Char(':') + call.Text);
    TMsgBoxAnswer a;
    a.Button =
        call.Kind == TMsgBoxKind::Info || call.Kind == TMsgBoxKind::Warning || call.Kind == TMsgBoxKind::Error
            ? QMessageBox::Ok
            : QMessageBox::Cancel;
    return a;
  }
  return show();
}

// A short text gives a narrow box, and the window manager then cuts its caption to "提…": the box is
// made as wide as the caption needs, with room for the title bar's icon and buttons.
void WidenForCaption(QMessageBox* box) {
  const QString caption = box->windowTitle();
  QFont title = box->font();
  title.setBold(true);
  const int need = QFontMetrics(title).horizontalAdvance(caption) + 160;
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

// A dialog of the program that stays on top shows (a transfer's progress box). Tool windows that
// stay on top (the loading box, the prompt box) and the full-screen windows beside the teacher's
// (the slide show, the class's screen) keep boxes as they were.
bool ProgramWindowStaysOnTop() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->isVisible() && top->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
        (top->windowFlags() & Qt::WindowType_Mask) == Qt::Dialog && !qobject_cast<QMessageBox*>(top))
      return true;
  return false;
}

QMessageBox::StandardButton ShowBox(QMessageBox::Icon icon, const QString& text, const QString& caption,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton def,
                                    QWidget* owner = nullptr) {
  QMessageBox box(icon, caption, text, buttons);
  // The text may carry a server's or a user's words.
  box.setTextFormat(Qt::PlainText);
  // A box that no window of the program stands behind (a second start's, an error before the first
  // window) would map below another program's window that stays on top, such as the first start's
  // login window, and the user would never see what waits for their answer.
  // A window of the program that stays on top (a transfer's progress box, centred where boxes
  // show) would cover the box too: the box then stays on top as well and, the newer, stands over it.
  if (!ModalOpener(owner) || ProgramWindowStaysOnTop()) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  AttachToOpener(&box, owner);
  box.setDefaultButton(def);
  // The buttons speak the system's language, not the toolkit's.
  const struct {
    QMessageBox::StandardButton b;
    const char* t;
    const char* name;
  } texts[] = {{QMessageBox::Ok, "确定", "btnOK"},
               {QMessageBox::Cancel, "取消", "btnCancel"},
               {QMessageBox::Yes, "是(&Y)", "btnYes"},
               {QMessageBox::No, "否(&N)", "btnNo"}};
  for (const auto& t : texts)
    if (QAbstractButton* b = box.button(t.b)) {
      b->setText(QString::fromUtf8(t.t));
      // Named as the input dialog names its buttons, for the tests that find them.
      b->setObjectName(QLatin1String(t.name));
    }
  WidenForCaption(&box);
  const int r = box.exec();
  return static_cast<QMessageBox::StandardButton>(r);
}

QMessageBox::StandardButton Box(TMsgBoxKind kind, const QString& text, const QString& caption,
                                QWidget* owner = nullptr) {
  TMsgBoxCall call{kind, caption, text, QString()};
  // Kept for the box's routing only, and on this thread only: a nested box names its own.
  QWidget* const outer = RoutedOwner();
  RoutedOwner() = owner;
  const auto restore = qScopeGuard([outer] { RoutedOwner() = outer; });
  return Route(call,
               [&] {
                 TMsgBoxAnswer a;
                 switch (kind) {
                   case TMsgBoxKind::Info:
                     a.Button =
                         ShowBox(QMessageBox::Information, text, caption, QMessageBox::Ok, QMessageBox::Ok);
                     break;
                   case TMsgBoxKind::Warning:
                     a.Button =
                         ShowBox(QMessageBox::Warning, text, caption, QMessageBox::Ok, QMessageBox::Ok);
                     break;
                   case TMsgBoxKind::Error:
                     a.Button = ShowBox(QMessageBox::Critical, text, caption, QMessageBox::Ok,
                                        QMessageBox::Ok, owner);
                     break;
                   case TMsgBoxKind::OkCancel:
                     a.Button = ShowBox(QMessageBox::Question, text, caption,
                                        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
                     break;
                   case TMsgBoxKind::YesNoCancel:
                     a.Button =
                         ShowBox(QMessageBox::Question, text, caption,
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
                     break;
                   case TMsgBoxKind::Input:
                     break;
                 }
                 return a;
               })
      .Button;
}

// Windows' MulDiv: a * b / c rounded half away from zero.
int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const qint64 p = static_cast<qint64>(a) * b;
  const qint64 half = std::abs(c) / 2;
  const qint64 q =
      (p >= 0) == (c > 0) ? (std::abs(p) + half) / std::abs(c) : -((std::abs(p) + half) / std::abs(c));
  return static_cast<int>(q);
}

QFont DialogFont() {
  // "宋体" at 9 points; the CJK fonts of the system stand in where SimSun is not installed.
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Sans CJK SC")});
  font.setPointSize(9);
  return font;
}

}  // namespace

void SetMsgBoxHook(TMsgBoxHook hook) {
  Hook() = std::move(hook);
}

TMsgBoxAnswer DefaultMsgBoxAnswer(const TMsgBoxCall& call) {
  TMsgBoxAnswer a;
  a.Button = call.Kind == TMsgBoxKind::YesNoCancel ? QMessageBox::Yes : QMessageBox::Ok;
  a.Value = call.Value;
  return a;
}

void MsgBoxInfo(const QString& text, const QString& caption) {
  Box(TMsgBoxKind::Info, text, caption);
}
void MsgInfo(const QString& text) {
  MsgBoxInfo(text, kMsgCaption);
}
void MsgBoxWarning(const QString& text, const QString& caption) {
  Box(TMsgBoxKind::Warning, text, caption);
}
void MsgWarning(const QString& text) {
  MsgBoxWarning(text, kMsgCaption);
}
void MsgBoxError(const QString& text, const QString& caption) {
  Box(TMsgBoxKind::Error, text, caption);
}
void MsgBoxError(const QString& text, const QString& caption, QWidget* owner) {
  Box(TMsgBoxKind::Error, text, caption, owner);
}
QWidget* RoutedMsgBoxOwner() {
  return RoutedOwner();
}
namespace {
QString& ErrorCaption() {
  static QString caption = kMsgCaption;
  return caption;
}
}  // namespace

void SetErrorBoxCaption(const QString& caption) {
  ErrorCaption() = caption;
}

namespace {
QString& ProgramTitleText() {
  static QString title;
  return title;
}
}  // namespace

void SetProgramTitle(const QString& title) {
  ProgramTitleText() = title;
}
QString ProgramTitle() {
  return ProgramTitleText();
}
void MsgError(const QString& text) {
  MsgBoxError(text, ErrorCaption());
}

bool MsgBoxOkCancel(const QString& text, const QString& caption) {
  return Box(TMsgBoxKind::OkCancel, text, caption) == QMessageBox::Ok;
}
bool MsgOkCancel(const QString& text) {
  return MsgBoxOkCancel(text, kMsgCaption);
}

bool MsgBoxYesNoCancel(const QString& text, const QString& caption) {
  return Box(TMsgBoxKind::YesNoCancel, text, caption) == QMessageBox::Yes;
}
bool MsgYesNoCancel(const QString& text) {
  return MsgBoxYesNoCancel(text, kMsgCaption);
}
QMessageBox::StandardButton MsgYesNoCancelAnswer(const QString& text) {
  return Box(TMsgBoxKind::YesNoCancel, text, kMsgCaption);
}

QDialog* CreateInputTextDialog(const QString& caption, const QString& prompt, QChar passwordChar,
                               int maxLength, const QString& value) {
  auto* dlg = new QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                                       Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  dlg->setObjectName(QStringLiteral("InputTextDialog"));
  dlg->setFont(DialogFont());
  dlg->setWindowTitle(caption);
  QSize avg;
  const QFontMetrics fm(dlg->font());
  GetAverageCharSize(fm, avg);
  const int w = avg.width();
  const int h = avg.height();
  const int textHeightW = fm.boundingRect(QStringLiteral("W")).height();

  auto* label = new QLabel(dlg);
  SetPlainText(label, prompt);
  label->setObjectName(QStringLiteral("lblPrompt"));
  label->setWordWrap(true);
  const int labelLeft = MulDiv(8, w, 4);
  const int labelWidth = MulDiv(180, w, 5);
  const int labelHeight =
      fm.boundingRect(QRect(0, 0, labelWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft, prompt).height();
  label->setGeometry(labelLeft, MulDiv(8, h, 8), labelWidth, labelHeight);
  const int grow = labelHeight - textHeightW;  // a prompt of several lines pushes the rest down

  auto* edit = new QLineEdit(value, dlg);
  edit->setObjectName(QStringLiteral("edtValue"));
  if (!passwordChar.isNull()) edit->setEchoMode(QLineEdit::Password);
  if (maxLength > 0) edit->setMaxLength(maxLength);
  const int editWidth = MulDiv(164, w, 4);
  edit->setGeometry(labelLeft, MulDiv(19, h, 8) + grow, editWidth, edit->sizeHint().height());
  edit->selectAll();

  const int buttonWidth = MulDiv(50, w, 4);
  const int buttonHeight = MulDiv(14, h, 8);
  const int buttonTop = MulDiv(41, h, 8) + grow;
  auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), dlg);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setGeometry(labelLeft + editWidth - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  auto* ok = new QPushButton(QStringLiteral("确定(&O)"), dlg);
  ok->setObjectName(QStringLiteral("btnOK"));
  ok->setGeometry(cancel->x() - 5 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
  fieldkeys::KeepFieldKeys(dlg, ok);
  cancel->setAutoDefault(false);
  QObject::connect(ok, &QPushButton::clicked, dlg, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dlg, &QDialog::reject);

  dlg->setFixedSize(MulDiv(180, w, 4), MulDiv(63, h, 8) + grow);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    dlg->move(screen->availableGeometry().center() - dlg->rect().center());
  edit->setFocus();
  return dlg;
}

bool InputTextDialog(const QString& caption, const QString& prompt, QChar passwordChar, int maxLength,
                     QString& value) {
  const TMsgBoxCall call{TMsgBoxKind::Input, caption, prompt, value};
  const TMsgBoxAnswer answer = Route(call, [&] {
    TMsgBoxAnswer a;
    std::unique_ptr<QDialog> dlg(CreateInputTextDialog(caption, prompt, passwordChar, maxLength, value));
    AttachToOpener(dlg.get());
    const bool accepted = dlg->exec() == QDialog::Accepted;
    a.Button = accepted ? QMessageBox::Ok : QMessageBox::Cancel;
    if (accepted) a.Value = dlg->findChild<QLineEdit*>(QStringLiteral("edtValue"))->text();
    return a;
  });
  if (answer.Button != QMessageBox::Ok) return false;
  value = maxLength > 0 ? answer.Value.left(maxLength) : answer.Value;
  return true;
}

void SelectMemoLine(QPlainTextEdit* memo, int line) {
  if (!memo) return;
  const QTextBlock block = memo->document()->findBlockByNumber(line);
  if (block.isValid()) {
    QTextCursor c(block);
    c.setPosition(block.position());
    c.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
    memo->setTextCursor(c);
  }
  memo->setFocus();
}

void SelectMemoCaretLine(QPlainTextEdit* memo) {
  if (!memo) return;
  SelectMemoLine(memo, memo->textCursor().blockNumber());
}

void GetAverageCharSize(const QFontMetrics& metrics, QSize& size) {
  static const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  size = QSize(metrics.horizontalAdvance(letters) / 52, metrics.height());
}

QPixmap StretchBitmap(const QPixmap& source, int width, int height) {
  QPixmap result(std::max(1, width), std::max(1, height));
  result.fill(Qt::white);
  QPainter p(&result);
  p.setPen(Qt::black);
  p.drawRect(0, 0, result.width() - 1, result.height() - 1);
  if (!source.isNull()) p.drawPixmap(result.rect(), source);
  return result;
}

void FitTextToWidth(const QString& text, const QString& fontName, int fontSize, int maxWidth, QWidget* window,
                    QString& result) {
  result.clear();
  if (text.isEmpty()) return;
  QFont font(fontName);
  if (fontSize > 0) font.setPointSize(fontSize);
  const QFontMetrics fm(font, window);
  if (fm.horizontalAdvance(text) <= maxWidth) {
    result = text;
    return;
  }
  static const QString dots = QStringLiteral("...");
  for (QChar c : text) {
    result += c;
    if (fm.horizontalAdvance(result + dots) >= maxWidth - 25) {
      result += dots;
      return;
    }
  }
}

void FitTextScaled(const QString& text, const QString& fontName, int fontSize, int maxWidth, QWidget* window,
                   int numerator, int denominator, QString& result) {
  if (denominator > 0 && numerator > denominator) maxWidth *= numerator / denominator;
  FitTextToWidth(text, fontName, fontSize, maxWidth, window, result);
}

bool FillComboFromQuery(const QString& sql, QComboBox* combo, const QString& field) {
  if (!combo) return false;
  combo->clear();
  combo->addItem(QStringLiteral("请选择"));
#ifdef QOV_HAVE_FOUNDATION_DB
  try {
    if (!DataModuleMain) throw EDatabaseError(0, QStringLiteral("本地数据库未连接"));
    TQuery q;
    DataModuleMain->QuerySQL(q, sql);
    while (!q.Eof()) {
      combo->addItem(q.FieldByName(field).AsString());
      q.Next();
    }
    combo->setCurrentIndex(0);
    return true;
  } catch (const EDatabaseError& e) {
    combo->setCurrentIndex(0);
    MsgError(QStringLiteral("获取列表数据失败！\r\r错误信息：") + e.Message());
    return false;
  } catch (const std::exception& e) {
    combo->setCurrentIndex(0);
    MsgError(QStringLiteral("获取列表数据失败！\r\r错误信息：") + QString::fromUtf8(e.what()));
    return false;
  }
#else
  Q_UNUSED(sql);
  Q_UNUSED(field);
  combo->setCurrentIndex(0);
  MsgError(QStringLiteral("获取列表数据失败！\r\r错误信息：本地数据库不可用"));
  return false;
#endif
}

QString EllipsizeTabCaption(const QString& text, const QFontMetrics& metrics, int maxWidth) {
  if (metrics.horizontalAdvance(text) <= maxWidth) return text;
  const QString dots = QStringLiteral("...");
  for (int n = 1; n < text.size(); ++n) {
    const QString head = text.left(n);
    if (metrics.horizontalAdvance(head + dots) >= maxWidth) return head + dots;
  }
  return text;
}
