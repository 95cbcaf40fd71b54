#include "ApiFields.h"

namespace apifields {

TBody& TBody::NumList(const char* name, const QList<qint64>& ids) {
  Json arr = Json::array();
  for (qint64 id : ids) arr.push_back(id);
  return Set(name, std::move(arr));
}

}  // namespace apifields
