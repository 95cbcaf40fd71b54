// Writes the demo's lesson plan (resource 5001 of teacher01, named by the plan of task 1001 and of
// the demo packages) as a lesson document of our rich-text layer: sections under preset headings
// with text, a picture and a table. Run by the build; the stand-in carries the file inside itself.
//
//   MakeDemoLesson <output.rvf>
#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextTable>

#include <cstdio>

#include "TRvDocument.h"

namespace {

// The text under the section's heading, in the first of its empty paragraphs.
QTextCursor BodyOf(TRvDocument& doc, int section) {
  QTextBlock b = doc.CheckpointBlocks().value(section).next();
  return QTextCursor(b);
}

QByteArray NumberLine() {
  QImage img(360, 90, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(20, 50, 340, 50);
  p.drawLine(340, 50, 330, 44);
  p.drawLine(340, 50, 330, 56);
  QFont f = p.font();
  f.setPixelSize(13);
  p.setFont(f);
  for (int i = -5; i <= 5; ++i) {
    const int x = 180 + i * 30;
    p.drawLine(x, 44, x, 56);
    p.drawText(QRect(x - 15, 58, 30, 20), Qt::AlignCenter, QString::number(i));
  }
  // -3 + 5 = 2: a jump of five to the right.
  p.setPen(QPen(QColor(0xC0, 0x30, 0x30), 2));
  p.drawArc(QRect(90, 14, 150, 60), 0, 180 * 16);
  p.end();
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  img.save(&buffer, "PNG");
  return png;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: MakeDemoLesson <output.rvf>\n");
    return 2;
  }
  TRvDocument doc;
  doc.Clear();
  const QString sections[] = {QStringLiteral("教学目标"), QStringLiteral("教学重点"),
                              QStringLiteral("教学难点"), QStringLiteral("教学过程"),
                              QStringLiteral("板书设计"), QStringLiteral("作业布置")};
  for (const QString& s : sections) doc.AppendSection(s);

  BodyOf(doc, 0).insertText(
      QStringLiteral("理解有理数加法的意义，掌握有理数加法法则，能准确进行有理数的加法运算。"));
  BodyOf(doc, 1).insertText(QStringLiteral("有理数加法法则及其运用。"));
  BodyOf(doc, 2).insertText(QStringLiteral("异号两数相加时和的符号的确定。"));

  QTextCursor process = BodyOf(doc, 3);
  process.insertText(QStringLiteral("一、情境引入：足球比赛的净胜球；二、探究法则；三、巩固练习。"));
  process.movePosition(QTextCursor::NextBlock);
  if (QTextTable* t = doc.InsertTable(process, 3, 3)) {
    const QString cells[3][3] = {
        {QStringLiteral("环节"), QStringLiteral("教师活动"), QStringLiteral("学生活动")},
        {QStringLiteral("引入"), QStringLiteral("出示数轴上的移动"), QStringLiteral("观察并描述")},
        {QStringLiteral("练习"), QStringLiteral("巡视指导"), QStringLiteral("独立完成课堂练习")}};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) t->cellAt(r, c).firstCursorPosition().insertText(cells[r][c]);
  }

  QTextCursor board = BodyOf(doc, 4);
  board.insertText(QStringLiteral("数轴示意：-3 + 5 = 2"));
  board.movePosition(QTextCursor::NextBlock);
  QString error;
  if (!doc.InsertPicture(board, NumberLine(), &error)) {
    std::fprintf(stderr, "MakeDemoLesson: %s\n", qPrintable(error));
    return 1;
  }
  BodyOf(doc, 5).insertText(QStringLiteral("课本习题 1.3 第 1、2 题。"));

  const QByteArray bytes = doc.SaveToBytes();
  QFile out(QString::fromLocal8Bit(argv[1]));
  if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
    std::fprintf(stderr, "MakeDemoLesson: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
