/*
 * Shows a text file in a memo and writes the memo back to disk. Opening keeps the file's name,
 * encoding and line break beside the text, and saving passes them on with the current text. Saves
 * are refused while nothing is open or the document is read-only. The global pointer follows the
 * newest viewer until that one closes.
 */
#include "uForm_TXT.h"

#include <QCloseEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "UnitFunctionsUi.h"

QPointer<TForm_TXT> Form_TXT;

TForm_TXT::TForm_TXT(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("Form_TXT"));
  setWindowTitle(QStringLiteral("Form_TXT"));
  setWindowFlag(Qt::FramelessWindowHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  mmo_TXT = new QPlainTextEdit(this);
  mmo_TXT->setObjectName(QStringLiteral("mmo_TXT"));
  mmo_TXT->setContextMenuPolicy(Qt::NoContextMenu);
  mmo_TXT->setLineWrapMode(QPlainTextEdit::NoWrap);
  layout->addWidget(mmo_TXT);
  Form_TXT = this;
}

bool TForm_TXT::InOpenTXTFile(const QString& TXTFileName, bool IsReadOnly) {
  const QString lower = TXTFileName.toLower();
  if (!lower.endsWith(QStringLiteral("txt")) && !lower.endsWith(QStringLiteral("text"))) return false;
  TTxtDecoded decoded;
  // Loads into a local value, so a failed open leaves the document shown before, with its name and
  // encoding, untouched.
  const TTxtLoadResult loaded = LoadTxtFile(TXTFileName, decoded);
  if (loaded == TTxtLoadResult::TooLarge || loaded == TTxtLoadResult::Unreadable) {
    MsgError(kTxtOpenFailedMsg);
    return false;
  }
  OpenedFileName = TXTFileName;
  FEncoding = decoded.Encoding;
  FLineBreak = decoded.LineBreak;
  // For a missing file decoded still has its defaults, so a first save creates the file as UTF-8
  // without a BOM and with "\r\n" breaks.
  mmo_TXT->setPlainText(loaded == TTxtLoadResult::Ok ? decoded.Text : QString());
  // Filling the memo is no edit by the user, so the document starts as unmodified.
  mmo_TXT->document()->setModified(false);
  TXTReadOnly = IsReadOnly;
  mmo_TXT->setReadOnly(IsReadOnly);
  TXTIsOpen = true;
  return true;
}

bool TForm_TXT::InSaveTXTFile(int SaveType, const QString& NewName) {
  if (!TXTIsOpen) return false;
  if (TXTReadOnly) {
    MsgBoxWarning(kTxtReadOnlyMsg, kTxtInfoCaption);
    return false;
  }
  if (SaveType == 1) return WriteTo(OpenedFileName);
  if (SaveType == 2) {
    if (!NewName.toLower().endsWith(QStringLiteral("txt"))) {
      MsgBoxWarning(kTxtBadSaveNameMsg, kTxtInfoCaption);
      return false;
    }
    // OpenedFileName is not changed here: a later save of type 1 still writes the file that was
    // opened.
    return WriteTo(NewName);
  }
  return false;
}

bool TForm_TXT::WriteTo(const QString& fileName) {
  // FEncoding is passed by reference: once a text had to be written as UTF-8 with a BOM, later
  // saves keep that encoding.
  if (!SaveTxtFile(fileName, mmo_TXT->toPlainText(), FEncoding, FLineBreak)) {
    MsgError(kTxtSaveFailedMsg);
    return false;
  }
  mmo_TXT->document()->setModified(false);
  return true;
}

void TForm_TXT::InCloseTXTFile() {
  if (!TXTIsOpen) return;
  // Cleared before close(), so that a second call returns at once.
  TXTIsOpen = false;
  close();
}

void TForm_TXT::closeEvent(QCloseEvent* event) {
  // A newer viewer may have taken the pointer over; closing an older one must not clear it.
  if (Form_TXT == this) Form_TXT = nullptr;
  QWidget::closeEvent(event);
}
