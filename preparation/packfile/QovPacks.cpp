#include "QovPacks.h"

#include <QStringDecoder>

#include "AnsiCodec.h"
#include "SafeName.h"

namespace qovpacks {

bool IsExportable(const rTask& node) {
  if (node.ResourceKind != kLessonPlanKind) return true;
  return node.SOURCEID > 0 && node.SOURCEID != node.TemplateID;
}

lTask ExportableResources(const rTaskInfo& task) {
  lTask rows;
  for (const rTask& r : task.ResourceList)
    if (IsExportable(r)) rows.append(r);
  return rows;
}

QString PackEntryName(const rTask& node) {
  const QString id = QString::number(node.SOURCEID);
  // The reader looks for a lesson plan under this one name, whatever its title says.
  if (node.ResourceKind == kLessonPlanKind || node.PreparingName == kLessonPlanName)
    return id + kLessonPlanExtension;
  return id + PlainExtension(node.PreparingName);
}

namespace {

void AppendEscape(QByteArray& out, char16_t unit) {
  out += "\\u";
  out += QByteArray::number(unit, 16).rightJustified(4, '0');
}

}  // namespace

QByteArray PacksInfoBytes(const QString& jsonStr) {
  QByteArray out;
  out.reserve(jsonStr.size() * 2 + 2);
  // Structural JSON characters are ASCII, so a character the code page lacks can only stand inside
  // a string, where an escape keeps it.
  QHash<char32_t, QByteArray> known;
  const qsizetype n = jsonStr.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = jsonStr.at(i);
    if (c.unicode() < 0x80) {
      out += char(c.unicode());
      continue;
    }
    qsizetype width = 1;
    if (c.isHighSurrogate() && i + 1 < n && jsonStr.at(i + 1).isLowSurrogate()) width = 2;
    const QString one = jsonStr.mid(i, width);
    const char32_t code = width == 2 ? QChar::surrogateToUcs4(one.at(0), one.at(1)) : c.unicode();
    auto it = known.find(code);
    if (it == known.end()) {
      QByteArray bytes = Ansi::FromUnicode(one);
      if (bytes == "?" || Ansi::ToUnicode(bytes) != one) bytes.clear();
      it = known.insert(code, bytes);
    }
    if (!it->isEmpty()) {
      out += *it;
    } else {
      for (QChar unit : one) AppendEscape(out, unit.unicode());
    }
    i += width - 1;
  }
  out += "\r\n";
  return out;
}

QString PacksInfoText(const QByteArray& bytes) {
  // A byte-order mark names the encoding; without one the file is in the system's code page.
  QString text;
  if (bytes.startsWith("\xEF\xBB\xBF"))
    text = QString::fromUtf8(bytes.mid(3));
  else if (bytes.startsWith("\xFF\xFE"))
    text = QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
  else if (bytes.startsWith("\xFE\xFF"))
    text = QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
  else
    text = Ansi::ToUnicode(bytes);
  text.remove(QLatin1Char('\r'));
  text.remove(QLatin1Char('\n'));
  return text;
}

QString WithPackExtension(const QString& path) {
  const qsizetype slash = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
  if (dot > slash + 1) {
    if (path.mid(dot) == kExtension) return path;
    return path.left(dot) + kExtension;
  }
  return path + kExtension;
}

}  // namespace qovpacks
