#pragma once
// Message boxes, question boxes and the one-line input dialog every window uses, the memo and font
// helpers, and text fitting by font. The GUI-free helpers are in UnitFunctions.h.
//
// Every box goes through one layer with two ways to run without a person:
// - a hook (SetMsgBoxHook) that tests use to read each box and give its answer;
// - the environment variable QOV_MSGBOX_LOG naming a file: each box appends one line (caption, a
//   tab, the text with line breaks written as \r and \n) and takes its default answer (OK, Yes, or
//   the preset value of the input dialog).
#include <QFontMetrics>
#include <QMessageBox>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <functional>

class QComboBox;
class QDialog;
class QPlainTextEdit;
class QWidget;

inline const QString kMsgCaption = QStringLiteral("提示");

enum class TMsgBoxKind { Info, Warning, Error, OkCancel, YesNoCancel, Input };

struct TMsgBoxCall {
  TMsgBoxKind Kind = TMsgBoxKind::Info;
  QString Caption;
  QString Text;   // the prompt for the input dialog
  QString Value;  // the input dialog's preset value
};

struct TMsgBoxAnswer {
  QMessageBox::StandardButton Button = QMessageBox::Ok;
  QString Value;  // the input dialog's edited text (used when Button is Ok)
};

using TMsgBoxHook = std::function<TMsgBoxAnswer(const TMsgBoxCall&)>;

// Installs the hook (an empty function removes it). While a hook is set no box is shown.
void SetMsgBoxHook(TMsgBoxHook hook);

// The answer a box takes without a person: OK, Yes, or the preset value.
TMsgBoxAnswer DefaultMsgBoxAnswer(const TMsgBoxCall& call);

void MsgBoxInfo(const QString& text, const QString& caption);
void MsgInfo(const QString& text);
void MsgBoxWarning(const QString& text, const QString& caption);
void MsgWarning(const QString& text);
void MsgBoxError(const QString& text, const QString& caption);
// Captioned "提示" unless the program chose its own caption for error boxes (the offline player
// says "错误"); every other box keeps "提示".
void MsgError(const QString& text);
void SetErrorBoxCaption(const QString& caption);
// True only for OK.
bool MsgBoxOkCancel(const QString& text, const QString& caption);
bool MsgOkCancel(const QString& text);
// True only for Yes; No and Cancel both give false.
bool MsgBoxYesNoCancel(const QString& text, const QString& caption);
bool MsgYesNoCancel(const QString& text);
// The same question with its answer: Yes, No or Cancel.
QMessageBox::StandardButton MsgYesNoCancelAnswer(const QString& text);

// A modal dialog with one edit box preset with value (all selected). True and value := the text
// when confirmed; false and value unchanged otherwise. passwordChar 0 shows the text plainly;
// maxLength 0 means no limit.
bool InputTextDialog(const QString& caption, const QString& prompt, QChar passwordChar, int maxLength,
                     QString& value);

// The dialog InputTextDialog shows, built but not shown (owned by the caller). Children: QLabel
// "lblPrompt", QLineEdit "edtValue", QPushButton "btnOK" and "btnCancel".
QDialog* CreateInputTextDialog(const QString& caption, const QString& prompt, QChar passwordChar,
                               int maxLength, const QString& value);

// Select the whole line of the caret, or line (0-based), and focus the memo.
void SelectMemoCaretLine(QPlainTextEdit* memo);
void SelectMemoLine(QPlainTextEdit* memo, int line);

// Width: the width of "A".."Z" "a".."z" divided by 52; height: the height of that text.
void GetAverageCharSize(const QFontMetrics& metrics, QSize& size);

// A new picture of that size: white with a black frame, the source stretched over it.
QPixmap StretchBitmap(const QPixmap& source, int width, int height);

// result := the text, or its beginning + "..." so that it fits maxWidth pixels in the given font;
// window gives the screen to measure for (may be null).
void FitTextToWidth(const QString& text, const QString& fontName, int fontSize, int maxWidth, QWidget* window,
                    QString& result);
// The same, with maxWidth first multiplied by numerator / denominator (integer division) when the
// numerator is the larger.
void FitTextScaled(const QString& text, const QString& fontName, int fontSize, int maxWidth, QWidget* window,
                   int numerator, int denominator, QString& result);

// Empties the combo box, adds "请选择", then field of every row of the query on the local
// database; selects the first item. On a database error shows the error box and returns false.
bool FillComboFromQuery(const QString& sql, QComboBox* combo, const QString& field);

// A tab caption cut to maxWidth pixels: the text itself when it fits, else its first prefix whose
// width with "..." reaches maxWidth, followed by "...".
QString EllipsizeTabCaption(const QString& text, const QFontMetrics& metrics, int maxWidth = 200);
