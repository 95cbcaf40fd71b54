// Task and package lists: the task page, the package page in its five scopes and the two review
// pages, the tasks of one favourites folder or one teacher, and the home page's cards.
#include <algorithm>

#include "LessonRest.h"

namespace {

using namespace standin;
using namespace standin::lessonrest;

// Most lists here start from this scan: kind 1 nodes only, highest ID first. Callers filter the
// rows in C++ and keep that order, so a list that is not sorted afterwards runs from the highest
// ID down.
TRows Roots(TStore& s) {
  return s.Query(QStringLiteral("SELECT * FROM TaskNode WHERE ResourceKind = 1 ORDER BY ID DESC"));
}

bool Led(qint64 user, const TRow& r) {
  return r.value("Master").toLongLong() == user;
}

// Only an accepted invitation makes a participant; one still in the kInvited state does not count.
bool Joined(TStore& s, qint64 user, const TRow& r) {
  return TeacherState(s, r.value("ID").toLongLong(), user) == kAccepted;
}

// A folder of 0 or less means any folder of this user. Both queries also match TeacherID, so
// another teacher's folder never makes a package a favourite here, even when its ID is passed.
bool InFavourites(TStore& s, qint64 user, qint64 pkg, qint64 folder) {
  if (folder > 0)
    return s
        .Scalar(QStringLiteral(
                    "SELECT 1 FROM FavoritePack WHERE FavoriteID = ? AND PackageID = ? AND TeacherID = ?"),
                {folder, pkg, user})
        .isValid();
  return s
      .Scalar(QStringLiteral("SELECT 1 FROM FavoritePack WHERE PackageID = ? AND TeacherID = ?"), {pkg, user})
      .isValid();
}

// The kinds a reviewer of a level records.
bool KindOfLevel(int kind, int level) {
  // The levels own separate kinds, so a kind belongs to one level at most. Kinds 17 and 18 fall
  // outside the consecutive runs: 17 goes with 9 to 13 at level 4, and 18 with 14 to 16 at level
  // 5. Any other level, such as the 0 of someone who is no reviewer, owns none.
  switch (level) {
    case 3:
      return kind >= 4 && kind <= 8;
    case 4:
      return (kind >= 9 && kind <= 13) || kind == 17;
    case 5:
      return (kind >= 14 && kind <= 16) || kind == 18;
    default:
      return false;
  }
}

// Gives the newest kind recorded at this level, passing over newer changes of other levels. With
// kinds 4 and then 9 recorded, level 3 gets 4 and level 4 gets 9. The result 0 can stand for
// "none" because no level owns kind 0.
int LastKindAtLevel(TStore& s, qint64 pkg, int level) {
  const TRows rows = s.Query(
      QStringLiteral("SELECT VerifyKind FROM SharedChange WHERE PID = ? ORDER BY ChangeID DESC"), {pkg});
  for (const TRow& r : rows)
    if (KindOfLevel(r.value("VerifyKind").toInt(), level)) return r.value("VerifyKind").toInt();
  return 0;
}

// A filter that is switched off lets every row pass, and the active ones must all hold. PackType
// is off only when negative, because 0 is a type that rows really carry; the other three are off
// at 0 or below.
bool Matches(const Json& b, const TRow& r) {
  const int packType = int(IntMember(b, "PackType"));
  const qint64 subject = IntMember(b, "Subject"), grade = IntMember(b, "Grade");
  const qint64 classTypes = IntMember(b, "ClassTypes");
  if (packType >= 0 && r.value("PackType").toInt() != packType) return false;
  if (subject > 0 && r.value("Subject").toLongLong() != subject) return false;
  if (grade > 0 && r.value("Grade").toLongLong() != grade) return false;
  if (classTypes > 0 && r.value("ClassTypes").toLongLong() != classTypes) return false;
  return true;
}

// Appends the requested slice to page and returns the reply with the paging members filled in. The
// caller adds its own lists to that reply. An index past the last page gives an empty slice, but
// the totals are still right.
Json Page(const Json& b, const QList<TRow>& rows, QList<TRow>& page) {
  // Both values are raised to at least 1. A size of 0 would divide by zero in PageCount, and an
  // index of 0 would start the loop below at a negative row.
  const int size = std::max<int>(1, int(IntMember(b, "PageSize")));
  const int index = std::max<int>(1, int(IntMember(b, "PageIndex")));
  const int count = int(rows.size());
  // With 45 rows, size 20 and index 3, this copies rows 40 to 44; the smaller bound stops the last
  // page at the end of the list.
  for (int i = (index - 1) * size; i < std::min(count, index * size); ++i) page << rows[i];
  Json reply = RuvOk();
  reply["PageIndex"] = index;
  // Rounds up: 45 rows at size 20 give 64 / 20 = 3 pages, 40 rows give 59 / 20 = 2, and no rows
  // give 0.
  reply["PageCount"] = (count + size - 1) / size;
  reply["PageSize"] = size;
  reply["RecordCounts"] = count;
  return reply;
}

Json GetTaskList(TCall& call) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const qint64 master = IntMember(b, "Master"), join = IntMember(b, "JION");
  // One's own tasks only: the leader and the participant asked for are the acting user.
  if ((master > 0 && master != call.userId) || (join > 0 && join != call.userId)) return RuvFail(kNotYours);
  const int state = int(IntMember(b, "State"));
  const QString name = qjson::Text(b, "PreparingName").trimmed();
  QList<TRow> rows;
  for (const TRow& r : Roots(s)) {
    const int ts = r.value("TaskState").toInt();
    // Finished tasks are left to GetPacksList, which takes only those; here a row must be in
    // progress or stopped.
    if (ts != kInProgress && ts != kStopped) continue;
    const bool led = Led(call.userId, r), joined = Joined(s, call.userId, r);
    // A leader asked for takes precedence, so with both Master and JION set only the lead is
    // tested. With neither set, leading or taking part is enough.
    if (master > 0 ? !led : join > 0 ? !joined : !(led || joined)) continue;
    // State 1 keeps those in progress and 2 the stopped ones; any other value keeps both.
    if ((state == 1 && ts != kInProgress) || (state == 2 && ts != kStopped)) continue;
    if (!Matches(b, r)) continue;
    // The name was trimmed above, so a search of blanks filters nothing. Otherwise it may match
    // anywhere in the title, with case respected.
    if (!name.isEmpty() && !r.value("PreparingName").toString().contains(name)) continue;
    rows << r;
  }
  QList<TRow> page;
  Json reply = Page(b, rows, page);
  Json list = Json::array();
  for (const TRow& r : page) list.push_back(NodeJson(r));
  reply["TaskList"] = list;
  return reply;
}

// The first of the four keys, in this fixed order, whose member is 1 or 2 decides the sort, and
// later ones are ignored. If none qualifies the rows stay as they were and the result is false.
bool Sorted(const Json& b, QList<TRow>& rows) {
  for (const char* key : {"Pageviews", "Collections", "Comments", "Score"}) {
    const int dir = int(IntMember(b, key));
    if (dir != 1 && dir != 2) continue;
    const QString col = QLatin1String(key);
    // A stable sort keeps rows with equal values in their earlier order, which for packages is
    // highest ID first, so ties do not move between pages.
    std::stable_sort(rows.begin(), rows.end(), [&](const TRow& x, const TRow& y) {
      const double a = x.value(col).toDouble(), c = y.value(col).toDouble();
      // Direction 1 puts the largest first and 2 the smallest: scores 3 and 4.5 come out as 4.5, 3
      // under 1. The comparison has to stay strict, as the sort requires for equal values.
      return dir == 1 ? a > c : a < c;
    });
    return true;
  }
  return false;
}

// SelectType first decides which finished packages are in scope, then the optional filters narrow
// them, then the rows are sorted and paged. Share changes and folders are looked up only for the
// packages on the resulting page.
Json GetPacksList(TCall& call) {
  TStore& s = call.ctx->store;
  const Json& b = call.body;
  const int selectType = int(IntMember(b, "SelectType"));
  const int range = int(IntMember(b, "Range")), verifyState = int(IntMember(b, "VerifyState"));
  const int verifyKind = int(IntMember(b, "VerifyKind")), choiced = int(IntMember(b, "IsChoiced"));
  const qint64 favourites = IntMember(b, "FavoritesID"), chapters = IntMember(b, "Chapters");
  const QString key = qjson::Text(b, "Key").trimmed();
  if (IntMember(b, "teacherID") != call.userId) return RuvFail(kNotYours);
  // The review pages list for the acting reviewer, at its own level and department, whatever
  // the request names.
  const TReviewer rv = Reviewer(s, call.userId);
  // This must come before the scan: scope 9 below treats any level other than 3 or 4 as the last
  // one, so a level of 0 would otherwise be shown that level's packages.
  if ((selectType == 9 || selectType == 10) && rv.level == 0) return RuvFail(kNotReviewer);
  // AuditLevel is compared as text in brackets, so a level 3 reviewer must send "(3)" or leave it
  // empty.
  if ((selectType == 9 || selectType == 10) && !qjson::Text(b, "AuditLevel").isEmpty() &&
      qjson::Text(b, "AuditLevel") != QStringLiteral("(%1)").arg(rv.level))
    return RuvFail(kNotReviewer);
  // Allows 0 to 4, 9 and 10, which are exactly the cases of the switch below; 5 to 8 are refused.
  if (selectType < 0 || (selectType > 4 && selectType != 9 && selectType != 10))
    return RuvFail(QStringLiteral("备课包分类不正确。"));

  QList<TRow> rows;
  for (const TRow& r : Roots(s)) {
    if (r.value("TaskState").toInt() != kFinished) continue;
    const qint64 id = r.value("ID").toLongLong();
    const int state = r.value("VerifyState").toInt();
    bool in = false;
    switch (selectType) {
      // The widest scope: packages led, joined or otherwise visible to the user. The cheap
      // comparison of the leader comes first, so the other checks run only when it fails.
      case 0:
        in = Led(call.userId, r) || Joined(s, call.userId, r) || CanSeePackage(s, call.userId, r);
        break;
      case 1:
        in = Led(call.userId, r);
        break;
      case 2:
        in = Joined(s, call.userId, r);
        break;
      case 3:
        in = InFavourites(s, call.userId, id, favourites);
        break;
      case 4:
        in = IsSharedState(state) && CanSeePackage(s, call.userId, r);
        break;
      // Each level looks at one state: level 3 at 2, level 4 at 6 and the remaining level at 10.
      case 9:
        in = state == (rv.level == 3 ? 2 : rv.level == 4 ? 6 : 10);
        break;
      // Goes by the recorded changes and not by the present VerifyState, so a package stays listed
      // for a level after it has moved on to another state.
      case 10:
        in = LastKindAtLevel(s, id, rv.level) > 0;
        break;
    }
    if (!in) continue;
    // Only the review scopes are limited by department. Without this a reviewer would list
    // packages of every department at its level.
    if ((selectType == 9 || selectType == 10) && !DeptWithin(s, PackageDept(s, r), rv.dept)) continue;
    if (!Matches(b, r)) continue;
    // Range, VerifyState, VerifyKind and Chapters are off only when negative; a 0 is compared like
    // any other value.
    if (range >= 0 && r.value("SharedScope").toInt() != range) continue;
    if (verifyState >= 0 && state != verifyState) continue;
    // The kind compared is the newest at the caller's own level. For a caller with no reviewer
    // level it is 0, so asking for a higher kind leaves the list empty.
    if (verifyKind >= 0 && LastKindAtLevel(s, id, rv.level) != verifyKind) continue;
    if (chapters >= 0 && r.value("Chapters").toLongLong() != chapters) continue;
    if (choiced == 1 && r.value("IsChoiced").toInt() == 0) continue;
    if (!key.isEmpty() && !r.value("PreparingName").toString().contains(key)) continue;
    rows << r;
  }
  // Sorting has to come before Page, which copies its slice out of rows in their present order.
  Sorted(b, rows);
  QList<TRow> page;
  Json reply = Page(b, rows, page);
  // The favourites scope asks for page 0: the open folder whole.
  if (selectType == 3 && IntMember(b, "PageIndex") <= 0) {
    // Page has already raised index 0 to 1 and cut a first slice, so that slice is replaced by all
    // rows. RecordCounts needs no change, since it already counts the whole list.
    page = rows;
    reply["PageIndex"] = 1;
    reply["PageCount"] = rows.isEmpty() ? 0 : 1;
  }
  // SharedList and FavoritesList are flat across all packages of the page; PackageID in the one
  // and ID in the other tie an entry to its package.
  Json list = Json::array(), shared = Json::array(), favs = Json::array();
  for (const TRow& r : page) {
    const qint64 id = r.value("ID").toLongLong();
    list.push_back(NodeJson(r));
    // The review pages show a package's whole share history, each change with its decision;
    // the other pages only its latest change.
    const bool review = selectType == 9 || selectType == 10;
    // The left join keeps changes that have no decision yet, and max(AuditID) picks a single
    // decision so that several do not repeat the change. The review form matches decisions by
    // change, oldest change first; the short form takes the package's newest decision.
    const TRows changes = s.Query(review ? QStringLiteral("SELECT c.*, a.VerifyUser, a.VerifyUserName, "
                                                          "a.VerifyTime, a.VerifyView FROM SharedChange c "
                                                          "LEFT JOIN AuditRecord a ON a.AuditID = (SELECT "
                                                          "max(AuditID) FROM AuditRecord WHERE ChangeID = "
                                                          "c.ChangeID) WHERE c.PID = ? ORDER BY c.ChangeID")
                                         : QStringLiteral("SELECT c.*, a.VerifyUser, a.VerifyUserName, "
                                                          "a.VerifyTime, a.VerifyView FROM SharedChange c "
                                                          "LEFT JOIN AuditRecord a ON a.AuditID = (SELECT "
                                                          "max(AuditID) FROM AuditRecord WHERE PackageID = "
                                                          "c.PID) "
                                                          "WHERE c.PID = ? ORDER BY c.ChangeID DESC LIMIT 1"),
                                  {id});
    for (const TRow& c : changes) {
      Json e = Json::object();
      e["ChangeID"] = c.value("ChangeID").toLongLong();
      e["PackageID"] = id;
      for (const char* k : {"SubmitUser", "SubmitUserName", "DeptID", "SubmitDesc", "SubmitTime",
                            "VerifyKind", "SharedScope", "CurrencyID", "ResourceCost", "VerifyState",
                            "VerifyUser", "VerifyUserName", "VerifyTime", "VerifyView"})
        e[k] = ColumnValue(c.value(QLatin1String(k)));
      // The submitter's department comes from the ID stored with the change, while the verifier's
      // is looked up from the user at the time of reading.
      e["SubmitDept"] = qjson::Str(DeptName(s, c.value("DeptID").toLongLong()));
      e["DeptName"] = e["SubmitDept"];
      e["VerifyDept"] = qjson::Str(DeptName(s, UserDept(s, c.value("VerifyUser").toLongLong())));
      e["AuditDept"] = e["VerifyDept"];
      shared.push_back(std::move(e));
    }
    // A package kept in two of the user's folders gives two entries, one for each folder.
    const TRows inFolders =
        s.Query(QStringLiteral("SELECT p.FavoriteID, f.FavoriteName FROM FavoritePack p JOIN "
                               "FavoriteFolder f ON f.FavoriteID = p.FavoriteID WHERE "
                               "p.PackageID = ? AND p.TeacherID = ?"),
                {id, call.userId});
    for (const TRow& f : inFolders) {
      Json e = Json::object();
      e["ID"] = id;
      e["FavoriteID"] = f.value("FavoriteID").toLongLong();
      e["FavoriteName"] = qjson::Str(f.value("FavoriteName").toString());
      favs.push_back(std::move(e));
    }
  }
  reply["TaskList"] = list;
  reply["SharedList"] = shared;
  // The servers write an empty favourites list as null.
  reply["FavoritesList"] = favs.empty() ? Json() : favs;
  return reply;
}

Json GetTaskListByFavoriteID(TCall& call) {
  TStore& s = call.ctx->store;
  const qint64 folder = IntMember(call.body, "favoriteID");
  // The folder's ownership is checked here because the query below selects by folder alone and
  // would return any teacher's folder.
  if (!s.Scalar(QStringLiteral("SELECT 1 FROM FavoriteFolder WHERE FavoriteID = ? AND TeacherID = ?"),
                {folder, call.userId})
           .isValid())
    return RuvFail(QStringLiteral("收藏夹不存在。"));
  Json list = Json::array();
  // The join leaves out favourites whose node no longer exists. The order is lowest ID first and
  // there is no paging.
  for (const TRow& r :
       s.Query(QStringLiteral("SELECT n.* FROM FavoritePack p JOIN TaskNode n ON n.ID = p.PackageID "
                              "WHERE p.FavoriteID = ? ORDER BY n.ID"),
               {folder}))
    list.push_back(NodeJson(r));
  Json reply = RuvOk();
  reply["TaskList"] = list;
  return reply;
}

// The tasks a teacher has in one invitation state.
Json JoinList(TCall& call, const char* member, int state) {
  // Serves both invitation routes, which differ only in the state they pass. The name of the
  // request member is a parameter, and its value must be the caller's own ID.
  TStore& s = call.ctx->store;
  const qint64 teacher = IntMember(call.body, member);
  if (teacher != call.userId) return RuvFail(kNotYours);
  Json list = Json::array();
  // The title comes from the task's node, so an invitation whose task has no node is left out.
  for (const TRow& r : s.Query(
           QStringLiteral("SELECT t.*, n.PreparingName FROM TaskTeacher t JOIN TaskNode n ON n.ID = t.TaskID "
                          "WHERE t.TeacherID = ? AND t.State = ? ORDER BY t.TaskID"),
           {teacher, state})) {
    Json e = Json::object();
    e["ID"] = r.value("TaskID").toLongLong();
    e["Name"] = qjson::Str(r.value("PreparingName").toString());
    e["Inviter"] = r.value("Inviter").toLongLong();
    e["InviterName"] = qjson::Str(RealName(s, r.value("Inviter").toLongLong()));
    e["InviteTime"] = qjson::Str(r.value("InviteTime").toString());
    e["AnswerTime"] = qjson::Str(r.value("AnswerTime").toString());
    e["QuitTime"] = qjson::Str(r.value("QuitTime").toString());
    e["State"] = r.value("State").toInt();
    list.push_back(std::move(e));
  }
  Json reply = RuvOk();
  reply["taskList"] = list;
  return reply;
}

// A short form of a node for the home page; the full set of members is NodeJson's.
Json Card(const TRow& r) {
  Json e = Json::object();
  for (const char* k :
       {"ID", "Master", "PreparingName", "Subject", "Grade", "PackType", "ClassTypes", "SharedScope"})
    e[k] = ColumnValue(r.value(QLatin1String(k)));
  return e;
}

// The counts are, in order, unfinished tasks, finished packages, favourites and unread messages.
// They cover everything found, while the card lists are cut to the requested length; the shared
// cards have no count.
struct THome {
  Json tasks = Json::array(), packs = Json::array(), favourites = Json::array(), shared = Json::array();
  int counts[4] = {0, 0, 0, 0};
};

// One pass over the roots fills all the lists. A finished package may land in packs, favourites
// and shared at once, while an unfinished task can only be in tasks, and only if the user leads or
// has joined it.
THome Home(TStore& s, qint64 user, int top, int shareCount) {
  THome h;
  for (const TRow& r : Roots(s)) {
    const int ts = r.value("TaskState").toInt();
    const bool mine = Led(user, r) || Joined(s, user, r);
    if (ts != kFinished && mine) {
      // The limit applies to the cards alone: with top 5 and 8 tasks, 5 cards are kept and the
      // count still reaches 8.
      if (int(h.tasks.size()) < top) h.tasks.push_back(Card(r));
      ++h.counts[0];
    } else if (ts == kFinished) {
      if (mine) {
        if (int(h.packs.size()) < top) h.packs.push_back(Card(r));
        ++h.counts[1];
      }
      // Folder 0 asks for any folder, so a package in several folders is one card and counts once.
      if (InFavourites(s, user, r.value("ID").toLongLong(), 0)) {
        if (int(h.favourites.size()) < top) h.favourites.push_back(Card(r));
        ++h.counts[2];
      }
      // This list has its own limit, shareCount, and takes in the user's own packages too when
      // they pass both checks.
      if (IsSharedState(r.value("VerifyState").toInt()) && CanSeePackage(s, user, r) &&
          int(h.shared.size()) < shareCount)
        h.shared.push_back(Card(r));
    }
  }
  // Unread messages created before the OverdueBefore() limit are not counted.
  h.counts[3] =
      s.Scalar(QStringLiteral("SELECT count(*) FROM RuvMessage WHERE ToTeacherID = ? AND IsRead = 0 "
                              "AND CreateTime >= ?"),
               {user, OverdueBefore()})
          .toInt();
  return h;
}

// Flag is the position plus one, so 1 marks tasks, 2 packages, 3 favourites and 4 messages.
// Reordering THome::counts would change what each flag tells the client.
Json CountsJson(const THome& h) {
  Json list = Json::array();
  for (int i = 0; i < 4; ++i) {
    Json e = Json::object();
    e["Counts"] = h.counts[i];
    e["Flag"] = i + 1;
    list.push_back(std::move(e));
  }
  return list;
}

// Returns nothing when the TeacherID sent is not the caller's, which the callers turn into the
// kNotYours reply. The store is not read in that case.
std::optional<THome> HomeOf(TCall& call) {
  if (IntMember(call.body, "TeacherID") != call.userId) return std::nullopt;
  return Home(call.ctx->store, call.userId, int(IntMember(call.body, "TopCount")),
              int(IntMember(call.body, "ShareCount")));
}

Json GetFirstAllList(TCall& call) {
  const auto h = HomeOf(call);
  if (!h) return RuvFail(kNotYours);
  Json reply = RuvOk();
  reply["TaskList"] = h->tasks;
  reply["PackList"] = h->packs;
  reply["FavoriteList"] = h->favourites;
  reply["SharedList"] = h->shared;
  reply["CountsList"] = CountsJson(*h);
  return reply;
}

// The member pointer picks which card list to send, so the four single-list routes share this
// code. The whole home page is still gathered for each of them.
Json FirstList(TCall& call, Json THome::*card) {
  const auto h = HomeOf(call);
  if (!h) return RuvFail(kNotYours);
  Json reply = RuvOk();
  reply["FirstList"] = (*h).*card;
  return reply;
}

// Above each route: who may call it, on whose data.
void Routes(TRouter& r) {
  // signed in: tasks it leads or takes part in only
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskList"), TAccess::SignedIn, GetTaskList);
  // its own scopes; the review scopes only for a reviewer, at its level and department
  r.Add(QStringLiteral("/RuvAPI/Task/GetPacksList"), TAccess::SignedIn, GetPacksList);
  // signed in: its own folder only
  r.Add(QStringLiteral("/RuvAPI/Task/GetTaskListByFavoriteID"), TAccess::SignedIn, GetTaskListByFavoriteID);
  // signed in: its own invitations only
  r.Add(QStringLiteral("/RuvAPI/Task/GetTeacherTaskList"), TAccess::SignedIn,
        [](TCall& c) { return JoinList(c, "teacherID", kAccepted); });
  // signed in: its own invitations only
  r.Add(QStringLiteral("/RuvAPI/Task/GetInviterTaskList"), TAccess::SignedIn,
        [](TCall& c) { return JoinList(c, "teacherID", kInvited); });
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstAllList"), TAccess::SignedIn, GetFirstAllList);
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstTaskList"), TAccess::SignedIn,
        [](TCall& c) { return FirstList(c, &THome::tasks); });
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstPageList"), TAccess::SignedIn,
        [](TCall& c) { return FirstList(c, &THome::packs); });
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstFavoriteList"), TAccess::SignedIn,
        [](TCall& c) { return FirstList(c, &THome::favourites); });
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstSharedList"), TAccess::SignedIn,
        [](TCall& c) { return FirstList(c, &THome::shared); });
  // signed in: its own home page only
  r.Add(QStringLiteral("/RuvAPI/Task/GetFirstCountsList"), TAccess::SignedIn, [](TCall& c) {
    // Limits of 0 keep every card list empty while the counts stay complete, because counting does
    // not depend on the limits.
    const auto h = Home(c.ctx->store, c.userId, 0, 0);
    if (IntMember(c.body, "TeacherID") != c.userId) return RuvFail(kNotYours);
    Json reply = RuvOk();
    reply["CountsList"] = CountsJson(h);
    return reply;
  });
}

// Initialising this constant registers the routes when the program starts. The two null entries
// are the places of the schema and demo functions: this family creates no tables and reads
// TaskNode, which the Tasks family creates.
const bool kRegistered = RegisterFamily({"TaskLists", 46, nullptr, nullptr, &Routes});

}  // namespace
