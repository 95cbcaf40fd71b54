#pragma once
// Documents and pictures shared by the rich-text tests.
#include <QBuffer>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include "TRvDocument.h"

namespace rvtest {

inline QByteArray Png(int w, int h, QColor color = Qt::red) {
  QImage img(w, h, QImage::Format_ARGB32);
  img.fill(color);
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return bytes;
}

// A 1 x 1 GIF (Qt reads GIF but cannot write it).
inline QByteArray Gif() {
  static const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                      0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                      0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                      0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
  return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

// A document with every kind of item: sections, styled and derived runs, a hyperlink, both
// picture classes, a page break, a list, a coloured paragraph and a table with a merged cell,
// cell colours and a nested table.
inline void FillRich(TRvDocument& d) {
  d.AppendSection(QStringLiteral("教学目标"));
  QTextCursor c(d.Doc());
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("普通文字 "), d.TextStyleFormat(0));
  c.insertText(QStringLiteral("Keywords"), d.TextStyleFormat(2));
  QTextCharFormat bold = d.TextStyleFormat(0);
  bold.setFontWeight(QFont::Bold);
  bold.setFontPointSize(15);
  c.insertText(QStringLiteral(" bold 15"), bold);
  d.InsertHyperlink(c, QStringLiteral("网站"), QStringLiteral("https://example.org/a?b=1"));
  QString err;
  d.InsertPicture(c, Png(8, 6), &err);
  d.InsertPicture(c, Gif(), &err);
  d.InsertPageBreak(c);
  c.insertText(QStringLiteral("after break"));
  QTextCursor para(c);
  d.ChangeBlockFormat(para, [](QTextBlockFormat& f) { f.setBackground(QColor(200, 220, 240)); });
  d.AppendSection(QStringLiteral("教学过程"));
  c.movePosition(QTextCursor::End);
  QTextListFormat lf;
  lf.setStyle(QTextListFormat::ListDecimal);
  c.insertText(QStringLiteral("one"));
  c.createList(lf);
  c.insertBlock();
  c.insertText(QStringLiteral("two"));
  c.insertBlock(d.ParaStyleFormat(0));
  c.currentList() ? c.currentList()->remove(c.block()) : void();
  QTextTable* t = d.InsertTable(c, 3, 3);
  t->cellAt(0, 0).firstCursorPosition().insertText(QStringLiteral("A1"));
  t->mergeCells(1, 0, 2, 2);
  QTextCursor cell = t->cellAt(1, 0).firstCursorPosition();
  cell.insertText(QStringLiteral("merged"));
  TRvDocument::SetCellBackground(cell, QColor(255, 255, 0));
  TRvDocument::SetCellBorder(cell, 2, QColor(0, 0, 255));
  QTextCursor inner = t->cellAt(0, 2).firstCursorPosition();
  QTextTable* nested = d.InsertTable(inner, 1, 2);
  nested->cellAt(0, 1).firstCursorPosition().insertText(QStringLiteral("nested"));
  c = t->lastCursorPosition();
  c.movePosition(QTextCursor::NextBlock);
  c.insertText(QStringLiteral("tail"));
  d.AppendSection(QStringLiteral("作业布置"));
}

}  // namespace rvtest
