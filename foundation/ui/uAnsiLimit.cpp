/*
 * Holds text boxes to a byte limit by cutting after each textChanged signal, through
 * AnsiCutToBytes. The line edit has its own handler, while both multi-line editors share one
 * template.
 */
#include "uAnsiLimit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextEdit>

#include "UnitFunctions.h"

QString AnsiCutToBytes(const QString& text, int maxBytes) {
  if (!AnsiLengthExceeds(text, maxBytes)) return text;
  int count = maxBytes;
  QString result;
  AnsiCopyByBytes(text, count, 1, result);
  return result;
}

void LimitAnsiBytes(QLineEdit* edit, int maxBytes) {
  // A character takes at least one byte, so the character limit never cuts a text that fits.
  edit->setMaxLength(maxBytes);
  QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, maxBytes](const QString& text) {
    const QString cut = AnsiCutToBytes(text, maxBytes);
    if (cut.size() == text.size()) return;
    // Emits textChanged again; the nested call finds the sizes equal and stops there. With
    // maxBytes 5, three double-byte characters (6 bytes) become two (4 bytes).
    edit->setText(cut);
    edit->setCursorPosition(int(cut.size()));
  });
}

namespace {

// Text already in the editor stays uncut until its next change. Replacing the document also clears
// its undo history.
template <class Edit>
void LimitDocument(Edit* edit, int maxBytes) {
  QObject::connect(edit, &Edit::textChanged, edit, [edit, maxBytes] {
    const QString text = edit->toPlainText();
    const QString cut = AnsiCutToBytes(text, maxBytes);
    if (cut.size() == text.size()) return;
    edit->setPlainText(cut);
    QTextCursor c = edit->textCursor();
    c.movePosition(QTextCursor::End);
    edit->setTextCursor(c);
  });
}

}  // namespace

void LimitAnsiBytes(QPlainTextEdit* edit, int maxBytes) {
  LimitDocument(edit, maxBytes);
}

void LimitAnsiBytes(QTextEdit* edit, int maxBytes) {
  LimitDocument(edit, maxBytes);
}
