#include "UnitPreTaskInfoLesson_core.h"

#include "TRvLessonPane.h"

namespace lessonplan {

namespace {

QString SafeComponent(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    const bool bad = c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("\\/:*?\"<>|").contains(c);
    out += bad ? QChar(u'_') : c;
  }
  return out;
}

// Cuts text so that its UTF-8 form takes at most maxBytes, never inside a character or a pair.
QString CutToBytes(const QString& text, int maxBytes) {
  int bytes = 0;
  qsizetype i = 0;
  while (i < text.size()) {
    const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const int b = int(text.mid(i, len).toUtf8().size());
    if (bytes + b > maxBytes) break;
    bytes += b;
    i += len;
  }
  return text.left(i);
}

}  // namespace

QString WorkFileName(const QString& taskName, qint64 taskId, const QTime& time, bool download) {
  const QString tail = QStringLiteral("_教案_") + QString::number(taskId) + QLatin1Char('_') +
                       time.toString(QStringLiteral("hhmmsszzz")) +
                       (download ? QStringLiteral("_Download.rvf") : QStringLiteral(".rvf"));
  QString head = SafeComponent(taskName);
  head = CutToBytes(head, kMaxNameBytes - int(tail.toUtf8().size()));
  // "." and ".." are no names of their own here; with the tail after them they are plain text,
  // but a head made only of dots would read as a hidden or parent name on its own.
  if (head == QLatin1String(".") || head == QLatin1String("..")) head = QStringLiteral("_");
  return head + tail;
}

TSaveRoute DecideSave(bool modified, bool loadFailed, const TPlanNode& node, bool writable) {
  if (!writable) return TSaveRoute::ReadOnly;
  if (loadFailed) return TSaveRoute::Refused;
  if (!modified) return TSaveRoute::Unmodified;
  return NeverSaved(node.SOURCEID, node.TemplateID) ? TSaveRoute::Upload : TSaveRoute::Update;
}

qint64 LessonTemplateOf(const rTemplate& packageTemplate) {
  if (packageTemplate.TemplateType != 2) return 0;
  for (const rTemplateContent& e : packageTemplate.TemplateContent)
    if (e.Topic == QStringLiteral("教案")) return e.TemplateID > 0 ? e.TemplateID : 0;
  return 0;
}

QStringList OutlineOf(const rTemplate& lessonTemplate) {
  QStringList out;
  if (lessonTemplate.TemplateType != 1) return out;
  for (const rTemplateContent& e : lessonTemplate.TemplateContent) out << e.Topic;
  return out;
}

QStringList PresetHeadings() {
  return TRvLessonPane::PresetHeadings();
}

}  // namespace lessonplan
