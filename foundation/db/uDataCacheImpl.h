#pragma once
// Shared helpers of the cache's units: the write bracket, the read guard and lenient JSON access.
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <utility>

#include "uDataCache.h"
#include "uDataModule.h"
#include "uVars.h"

namespace dc {

using json = nlohmann::ordered_json;

// The program's data module; throws EDatabaseError when there is none.
TDataModuleMain& Db();

// Runs body inside one write bracket. True after the commit; on any failure the bracket is rolled
// back and false comes back. When failedSql is given it receives the statement text that failed.
template <class F>
bool Write(F&& body, QString* error = nullptr) {
  TDataModuleMain* dm = DataModuleMain;
  if (!dm) {
    if (error) *error = QStringLiteral("数据库未连接");
    return false;
  }
  try {
    dm->BeginTrans();
  } catch (const std::exception& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
  try {
    body(*dm);
    dm->CommitTrans();
    return true;
  } catch (const std::exception& e) {
    dm->RollbackTrans();
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  } catch (...) {
    dm->RollbackTrans();
    return false;
  }
}

// Runs a reader; a database failure is logged under tag and gives fail.
template <class R, class F>
R Read(const char* tag, R fail, F&& body) {
  try {
    return body(Db());
  } catch (const std::exception& e) {
    WriteLog(QString::fromLatin1(tag), QString::fromUtf8(e.what()));
    return fail;
  } catch (...) {
    return fail;
  }
}

inline std::string S(const QString& text) {
  return text.toStdString();
}

qint64 JInt(const json& node, const char* key);
double JFloat(const json& node, const char* key);
QString JStr(const json& node, const char* key);
// The member as UTF-8 text, without a round trip through QString.
QByteArray JUtf8(const json& node, const char* key);
// The member when it is a non-empty list, else nullptr.
const json* JList(const json& node, const char* key);
QString Dump(const json& value);

// "yyyy-mm-dd hh:mm:ss" of a stored date-time text; "---" for the zero date when zeroAsDash.
QString TimeText(const QString& stored, bool zeroAsDash);

}  // namespace dc

namespace dc {

// The resource columns that UserSpace_ResourceInfo, Favorite_Resource, Share_Resource and
// Search_Resource_info share, in table order; each statement names its parameters after them.
extern const QStringList kResourceColumns;
// ":resource_id,:title,..." for the columns above.
QString ResourceParams();
// Binds the shared columns from one resource.
void BindResource(TQuery& q, const UploadData& data);

// Reads the current row by column positions looked up once per query, not once per row.
class Row {
 public:
  explicit Row(const TQuery& q) : q_(q) {}
  int Col(const QString& name) const { return q_.FieldIndex(name); }
  QString Str(int i) const { return i < 0 ? QString() : q_.Fields(i).AsString(); }
  qint64 Int(int i) const { return i < 0 ? 0 : q_.Fields(i).AsLargeInt(); }
  double Float(int i) const { return i < 0 ? 0 : q_.Fields(i).AsFloat(); }
  bool Flag(int i) const { return i >= 0 && q_.Fields(i).AsBoolean(); }

 private:
  const TQuery& q_;
};

// Positions of the shared resource columns in one result.
struct ResourceIndex {
  explicit ResourceIndex(const TQuery& q);
  int at[20];
};

// Reads the shared columns into one resource (Score only when withScore).
void ReadResource(const Row& r, const ResourceIndex& ix, UploadData& data, bool withScore);

// "title" or another column ordered by the sort choice: 0 by title, 1 by timeColumn descending,
// 2 by resource_size descending, any other value in the engine's order.
QString OrderBy(int sort, const QString& timeColumn);

}  // namespace dc

namespace dc {
// Stored ordinals back to their enumerations; a value out of range reads as the first member.
inline ResourceStatus ToResourceStatus(qint64 v) {
  return v >= Normal && v <= Deleted ? static_cast<ResourceStatus>(v) : Normal;
}
inline SharingStatus ToSharingStatus(qint64 v) {
  return v >= sPrivate && v <= sRejected ? static_cast<SharingStatus>(v) : sPrivate;
}
inline CommonIntf::TransStatus ToTransStatus(qint64 v) {
  return v >= CommonIntf::WORKING && v <= CommonIntf::COMPLETE ? static_cast<CommonIntf::TransStatus>(v)
                                                               : CommonIntf::WAITING;
}
}  // namespace dc
