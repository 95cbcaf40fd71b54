/*
 * Turns ID lists into the two forms requests carry: a JSON number array and a parenthesised text.
 */
#include "ApiFields.h"

#include <QStringList>

namespace apifields {

TBody& TBody::NumList(const char* name, const QList<qint64>& ids) {
  Json arr = Json::array();
  for (qint64 id : ids) arr.push_back(id);
  return Set(name, std::move(arr));
}

// An empty list gives "()".
QString IdListText(const QList<qint64>& ids) {
  QStringList parts;
  parts.reserve(ids.size());
  for (qint64 id : ids) parts << QString::number(id);
  return QLatin1Char('(') + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

}  // namespace apifields
