// Reply texts of the catalogue, folder and library operations through the code that turns them
// into trees and records, and through the cache writers that keep them and the readers that give
// them back: any bytes must end in a result, never a crash or a runaway recursion.
#include <QByteArray>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <sqlite3.h>

#include "../../common/FuzzHarness.h"
#include "QovKeys.h"
#include "UApiIntf.h"
#include "uDataCache.h"
#include "uDataModule.h"

namespace {

// A database file of the schema in a scratch folder, for the whole run.
struct CacheDb {
  std::unique_ptr<QTemporaryDir> folder = FuzzScratchFolder();
  std::unique_ptr<TDataModuleMain> module;

  CacheDb() {
    SetQovKeys(MakeFreshKeys());
    QFile schema(QStringLiteral(QOV_RUVDB_SCHEMA));
    if (!schema.open(QIODevice::ReadOnly)) FuzzHarnessFault("the database schema cannot be read");
    const QByteArray script = schema.readAll();
    const QString path = folder->path() + QLatin1Char('/') + TDataModuleMain::DatabaseFile;
    const QByteArray key = QovKeys().DbPassword.toUtf8();
    sqlite3* db = nullptr;
    const bool made = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK &&
                      sqlite3_key(db, key.constData(), int(key.size())) == SQLITE_OK &&
                      sqlite3_exec(db, script.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close_v2(db);
    if (!made) FuzzHarnessFault("the database cannot be made");
    module = std::make_unique<TDataModuleMain>(nullptr, false);
    module->AppDir = folder->path() + QLatin1Char('/');
    if (!module->ConnectDataBase()) FuzzHarnessFault("the database does not open");
    DataModuleMain = module.get();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using UApiIntf::TApi;
  static CacheDb cacheDb;
  qjson::Json obj;
  if (!qjson::ParseObject(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), obj)) return 0;
  TApi::TTreeNodes tree;
  TCatalogInfos box;
  const qjson::Json& entries = qjson::Member(obj, "CatalogEntryInfos");
  TApi::FillCatalogTree(&tree, nullptr, true, nullptr, entries);
  TApi::FillCatalogTree(nullptr, &box, false, nullptr, entries);
  CatalogsList flat;
  TApi::FillResourceCatalogs(entries, flat);
  const qjson::Json& folders = qjson::Member(obj, "Directories");
  for (TDirType type : {SPACETYPE, FAVTYPE}) {
    TApi::TTreeNodes dirs;
    TApi::FillDirectoryTree(dirs, folders, type, nullptr);
  }
  QString error;
  TApi::CheckReply(obj, error);

  // What the operations hand to the cache, kept and read back as the windows do.
  const QString user = QStringLiteral("fuzz");
  const qjson::Json list = entries.is_array() ? entries : qjson::Json::array();
  TIDataCache& cache = *DataCache;
  cache.DC_ReplaceCatalogInfo(user, list);
  cache.DC_ClearCatalogInfo(user);
  cache.DC_InsertCatalogInfo(user, list);
  cache.DC_InsertGradeCatalogInfo(user, list);
  cache.DC_InsertSubjectCatalogInfo(user, list);
  cache.DC_ClearDirectoryInfo(user);
  cache.DC_InsertDirectoryInfo(user, folders.is_array() ? folders : qjson::Json::array());
  QString text;
  cache.DC_QueryGradeCatalogInfo(user, text);
  cache.DC_QueryDirectoryInfo(user, text);
  cache.DC_QueryCatalogInfoList(user, 0);
  cache.GadeChildCatalogEntryInfos(user, 0);
  cache.SubjectChildCatalogEntryInfos(user, 0);
  cache.DC_QueryDirectoryList(user, -1);
  QList<TCatalogTreeNode> nodes;
  cache.DC_QueryCatalogTree(0, 0, nodes);
  // Each input starts from an empty cache.
  cache.DC_ClearCatalogInfo(user);
  cache.DC_ClearDirectoryInfo(user);
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from GradeCatalogInfo"));
  DataModuleMain->ExecuteSQL(QStringLiteral("delete from SubjectCatalogInfo"));
  return 0;
}
