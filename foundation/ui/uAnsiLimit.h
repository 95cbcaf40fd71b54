#pragma once
// Text boxes whose maximum counts bytes of code page 936: after every change (typing, paste, drop,
// an input method's commit) a longer text is cut to the maximum without splitting a double-byte
// character, and the caret goes to the end.
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QTextEdit;

// The text cut to at most maxBytes bytes of code page 936 (whole characters only).
QString AnsiCutToBytes(const QString& text, int maxBytes);

void LimitAnsiBytes(QLineEdit* edit, int maxBytes);
void LimitAnsiBytes(QPlainTextEdit* edit, int maxBytes);
void LimitAnsiBytes(QTextEdit* edit, int maxBytes);
