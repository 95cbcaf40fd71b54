// Package favourites: a teacher's folders (a tree by PID), the packages in them, and whether a
// package is collected already.
#include "UApiIntf_Ruv_Strict.h"

namespace {

using apifields::TBody;
using apifields::TFields;
using qjson::Json;
namespace s = UApiIntf_Ruv::strict;

// Used for reading folders. Counts appears here but in none of the requests, so a value set by the
// caller is not sent. The tree is carried by PID in a flat list.
const TFields<rFavorites> kFolder = {
    {"FavoriteID", &rFavorites::FavoriteID},
    {"PID", &rFavorites::PID},
    {"FavoriteName", &rFavorites::FavoriteName},
    {"TeacherID", &rFavorites::TeacherID},
    {"Counts", &rFavorites::Counts},
};

}  // namespace

namespace UApiHttp_Ruv {

QString THttpObj::CreateFavorites(const rFavorites& f) {
  // FavoriteID is left out because the reply supplies it.
  return Post("Favorite/CreateFavorites",
              TBody().Num("PID", f.PID).Str("FavoriteName", f.FavoriteName).Num("TeacherID", f.TeacherID));
}

QString THttpObj::UpdateFavorites(const rFavorites& f) {
  // PID is not part of the update: the request can carry a new name, but a changed PID in the
  // record does not leave the client.
  return Post("Favorite/UpdateFavorites", TBody()
                                              .Num("FavoriteID", f.FavoriteID)
                                              .Str("FavoriteName", f.FavoriteName)
                                              .Num("TeacherID", f.TeacherID));
}

QString THttpObj::DeleteFavoritesByID(qint64 favoritesID) {
  // Spelled "favoritesID" here but "favoriteID" in GetPackageIDList, and "FavoriteID" inside
  // records. Keep each as it is.
  return Post("Favorite/DeleteFavoritesByID", TBody().Num("favoritesID", favoritesID));
}

QString THttpObj::GetFavoritesList(qint64 TeacherID) {
  return Post("Favorite/GetFavoritesList", TBody().Num("TeacherID", TeacherID));
}

QString THttpObj::AddPackToFavorite(const rFavoritesPacks& f) {
  // FavoriteID names the folder and ID the package. CheckFavorite sends the same four members, so
  // one record can serve for the check and then for the add.
  return Post("Favorite/AddPackToFavorite", TBody()
                                                .Num("FavoriteID", f.FavoriteID)
                                                .Num("ID", f.ID)
                                                .Num("SharedScope", f.SharedScope)
                                                .Num("TeacherID", f.TeacherID));
}

// No "SharedScope" here, unlike the add and the check.
QString THttpObj::DeletePackFromFavorite(const rFavoritesPacks& f) {
  return Post("Favorite/DeletePackFromFavorite",
              TBody().Num("ID", f.ID).Num("FavoriteID", f.FavoriteID).Num("TeacherID", f.TeacherID));
}

QString THttpObj::CheckFavorite(const rFavoritesPacks& f) {
  return Post("Favorite/CheckFavorite", TBody()
                                            .Num("FavoriteID", f.FavoriteID)
                                            .Num("ID", f.ID)
                                            .Num("SharedScope", f.SharedScope)
                                            .Num("TeacherID", f.TeacherID));
}

QString THttpObj::GetPackageIDList(qint64 favoriteID) {
  return Post("Favorite/GetPackageIDList", TBody().Num("favoriteID", favoriteID));
}

}  // namespace UApiHttp_Ruv

namespace UApiIntf_Ruv {

qint64 TApi::CreateFavorites(const rFavorites& aFavorites, QString& exceptionstr) {
  // The folder's ID is the return value; aFavorites is const and keeps whatever FavoriteID it had.
  return s::Creation(Http().CreateFavorites(aFavorites), exceptionstr, "favoriteID");
}

bool TApi::UpdateFavorites(const rFavorites& aFavorites, QString& exceptionstr) {
  return s::Action(Http().UpdateFavorites(aFavorites), exceptionstr, "updateResult");
}

bool TApi::DeleteFavoritesByID(qint64 favoritesID, QString& exceptionstr) {
  return s::Action(Http().DeleteFavoritesByID(favoritesID), exceptionstr, "updateResult");
}

bool TApi::GetFavoritesList(qint64 TeacherID, lFavorites& data, QString& exceptionstr) {
  return s::ReadListOf(Http().GetFavoritesList(TeacherID), exceptionstr, "favoriteList", data, {&kFolder});
}

bool TApi::AddPackToFavorite(const rFavoritesPacks& aFavoritesPacks, QString& exceptionstr) {
  return s::Action(Http().AddPackToFavorite(aFavoritesPacks), exceptionstr, "updateResult");
}

bool TApi::DeletePackFromFavorite(const rFavoritesPacks& aFavoritesPacks, QString& exceptionstr) {
  return s::Action(Http().DeletePackFromFavorite(aFavoritesPacks), exceptionstr, "updateResult");
}

bool TApi::CheckFavorite(const rFavoritesPacks& aFavoritesPacks, bool& apiBol, QString& exceptionstr) {
  // Reset before the request, so that a failed call cannot leave the caller's earlier value
  // standing.
  apiBol = false;
  // Read tells whether the reply was accepted, not whether the package is collected, so the answer
  // needs a variable of its own.
  bool collected = false;
  s::Read(Http().CheckFavorite(aFavoritesPacks), exceptionstr, [&](const Json& r) {
    // Just "CheckResult" is required. "Result" is read without a check of its own and goes to
    // apiBol.
    if (!s::IsValue(r, "CheckResult")) return false;
    apiBol = qjson::Bool(r, "Result");
    collected = qjson::Bool(r, "CheckResult");
    return true;
  });
  // False has two meanings that apiBol helps to separate. "Result" true with "CheckResult" false
  // gives apiBol true and a return of false: answered, not collected. A refused reply gives false
  // for both.
  return collected;
}

bool TApi::GetPackageIDList(qint64 favoriteID, TIntArr& data, QString& exceptionstr) {
  return s::Read(Http().GetPackageIDList(favoriteID), exceptionstr, [&](const Json& r) {
    if (!s::IsList(r, "idList")) return false;
    const Json& arr = qjson::Member(r, "idList");
    // The IDs are gathered in a local list and assigned at the end, so they replace the old
    // content instead of being appended: data holding 1, 2, 3 becomes 5, 9 when those two arrive.
    TIntArr ids;
    // Anything that gets past IsList without being an array counts as no IDs: data becomes empty
    // and the lambda still returns true.
    if (arr.is_array())
      for (const Json& v : arr) ids << qjson::ToInt(v);
    data = ids;
    return true;
  });
}

}  // namespace UApiIntf_Ruv
