#pragma once
// The stand-in's resource side shared by the resource-platform families: personal folders, the
// resources (own, shared), the catalogue entries and what a resource is filed under.
// Column names are the wire's member names, so a row becomes a reply object as it stands.
#include <QString>

#include "Standin.h"

namespace standin::res {

// Folder kinds of the wire: 0 a folder of the personal space, 1 the favourites folder.
inline constexpr int kSpaceFolder = 0;
inline constexpr int kFavouritesFolderType = 1;
inline const QString kFavouritesName = QStringLiteral("收藏夹");

// Sharing states (the ordinals of the client's SharingStatus) and the "Deleted" resource status.
inline constexpr int kPrivate = 0, kPublic = 1, kAuditing = 2, kRejected = 3;
inline constexpr int kStatusDeleted = 4;

void CreateSchema(TStore& store);

QString Now();

// The metadata members of a resource (the author group, "ID" ... "ResourceSize").
extern const char* const kMetaColumns[];
extern const int kMetaColumnCount;

// One resource row (not deleted); empty when there is none.
TRow Resource(TStore& store, qint64 id);
// The owner may read it; so may everybody once it is shared.
bool CanRead(TStore& store, qint64 userId, const TRow& resource);
bool Owns(qint64 userId, const TRow& resource);
// A folder of the user; the row is empty when the folder is not the user's.
TRow Folder(TStore& store, qint64 userId, qint64 dirId);
// True when dirId is the user's favourites folder or lies inside it.
bool InFavourites(TStore& store, qint64 userId, qint64 dirId);
// True when dirId is ancestor or lies inside ancestor.
bool IsInside(TStore& store, qint64 dirId, qint64 ancestor);

// A resource row as a reply object: the metadata members plus the named extra columns.
Json ResourceObject(const TRow& row, std::initializer_list<const char*> extras = {});
// The user's roots with their sub-folders nested under "SubDirectories" (an empty list for a leaf).
Json FolderTree(TStore& store, qint64 userId);
// One catalogue entry with its sub-tree under "ChildCatalogEntryInfos".
Json CatalogEntry(TStore& store, qint64 entryId);
Json CatalogChildren(TStore& store, qint64 parentId, bool recursive);
// What a resource is filed under, one object per catalogue (a top entry: 100 subjects, 200 grades,
// 500 textbooks, ...) with the entries down to each one it is filed under beneath it, nothing else.
Json FiledCatalogues(TStore& store, qint64 resourceId);

// A list of numbers; false when the member is no list or holds anything but integers.
bool IdList(const Json& body, const char* member, QList<qint64>& ids);

// The file server's folder of stored files (beside the store).
QString FilesDir(TStore& store);

// Puts content on the file server under storedName, as the seeds store their files. Returns its size
// the way a resource row's "ResourceSize" gives it: whole KiB, rounded down, as the clients measure a
// file; -1 when it could not be written.
qint64 PutFile(TStore& store, const QString& storedName, const QByteArray& content);

// Adds a resource (its metadata from obj, by the wire's member names; its upload and update times
// the server's clock); the new ID.
qint64 AddResource(TStore& store, qint64 ownerId, qint64 dir, const Json& obj, const QString& storedName);

}  // namespace standin::res
