/*
 * Turns filter texts, sort clicks, scores and share choices into the values the package windows
 * send or show, without touching a widget. Names go through the catalog lookups, and the signed-in
 * user comes from CurUserInfo and CurRuvUser, so both must be filled before a query, a share
 * record or a subject list is built. BuildPacksQuery leaves the sort fields alone;
 * TPacksSort::WriteInto sets them afterwards on the same record. The favourites tree is flattened
 * into a list in which each parent stands before its children.
 */
#include "UnitPrePacksQuery.h"

#include <cmath>

#include "CommonIntf.h"
#include "UBaseData.h"

namespace {

const QString kLed = QStringLiteral("我负责的");
const QString kFavourites = QStringLiteral("我收藏的");
const QString kSystemShared = QStringLiteral("系统共享");

// Neither administrator nor system administrator: the third and fourth characters of the role.
bool OrdinaryUser() {
  const QString power = CurRuvUser.UserPower;
  // Positions count from 0, and a role text too short to hold the position counts as not having
  // that right.
  const auto on = [&](int i) { return power.size() > i && power.at(i) == QLatin1Char('1'); };
  return !on(2) && !on(3);
}

// Serves subjects and grades alike: field picks which ID of a teaching pair is read. With pairs
// (subject 1, grade 7), (1, 8) and (2, 7), the subject list gets 1 and 2, the grade list 7 and 8.
// An ID without a catalog entry adds nothing, and this short list has no "全部" item.
QStringList CatalogItems(const QString& selectType, const lCatalog& list, const char* param,
                         qint64 rTeacherList::*field) {
  QStringList out;
  if (selectType == kSystemShared && OrdinaryUser() && SystemParamEnabled(QLatin1String(param))) {
    QList<qint64> seen;
    for (const rTeacherList& pair : CurRuvUser.TeacherList) {
      const qint64 id = pair.*field;
      if (seen.contains(id)) continue;
      seen << id;
      for (const rCatalog& c : list)
        if (c.entry_id == id) out << c.entry_name;
    }
    return out;
  }
  out << kPacksAll;
  for (const rCatalog& c : list) out << c.entry_name;
  return out;
}

}  // namespace

bool PacksKeywordRefused(const QString& keyword) {
  // The refusal names the curly quote; it is refused with the straight one.
  return HasInvalidNameChars(keyword, true) || keyword.contains(QChar(0x201C));
}

// Clicking field 0 sends 1 for it, clicking it again flips the arrow and sends 2. A click on field
// 2 then clears all arrows, so field 2 starts at 1 and field 0 goes back to 0.
void TPacksSort::Click(int field) {
  if (field < 0 || field > 3) return;
  if (pressed_ == field) {
    arrow_[field] = 1 - arrow_[field];
    return;
  }
  for (int& a : arrow_) a = 0;
  pressed_ = field;
}

void TPacksSort::Reset() {
  pressed_ = -1;
  for (int& a : arrow_) a = 0;
}

void TPacksSort::WriteInto(rPacksListParam& param) const {
  int* fields[4] = {&param.Pageviews, &param.Collections, &param.Comments, &param.Score};
  // Writes all four fields, zeros included, so a sort left over in a reused record is overwritten.
  for (int i = 0; i < 4; ++i) *fields[i] = i == pressed_ ? arrow_[i] + 1 : 0;
}

rPacksListParam BuildPacksQuery(const TPacksFilter& f) {
  rPacksListParam q;
  q.SelectType = PackSelectTypeIDByName(PackSelectTypeList, f.SelectType.trimmed());
  q.teacherID = CurUserInfo.ID;
  q.PackType = PackTypeIDByName(PackTypeList, f.PackType.trimmed());
  q.Subject = SubjectIDByName(SubjectList, f.Subject.trimmed());
  q.Grade = GradeIDByName(GradeList, f.Grade.trimmed());
  q.ClassTypes = LessonTypeIDByName(f.LessonType.trimmed());
  q.Range = SharedScopeIDByName(SharedScopeList, f.Range.trimmed());
  q.VerifyState = -1;
  q.VerifyKind = -1;
  q.Key = f.Keyword.trimmed();
  q.FavoritesID = f.FavoritesID;
  // -1 stands for no chapter; a tag whose text is blank is ignored as well.
  q.Chapters = f.ChapterID > 0 && !f.ChapterText.trimmed().isEmpty() ? f.ChapterID : -1;
  q.PageSize = 20;
  q.PageIndex = 0;
  q.DeptID = CurUserInfo.Department.ID;
  return q;
}

QStringList PackRangeItems(const QString& selectType) {
  const bool noUnshared = selectType == kFavourites || selectType == kSystemShared;
  QStringList out;
  for (const rSharedScope& s : SharedScopeList) {
    if (!s.Visible || (noUnshared && s.Name == kUnsharedName)) continue;
    out << s.Name;
  }
  return out;
}

QStringList PackSubjectItems(const QString& selectType) {
  return CatalogItems(selectType, SubjectList, "Packs_Subject", &rTeacherList::SubjectID);
}

QStringList PackGradeItems(const QString& selectType) {
  return CatalogItems(selectType, GradeList, "Packs_Grade", &rTeacherList::GradeID);
}

bool IsWaitingStateName(const QString& s) {
  return s == QStringLiteral("校共享待审") || s == QStringLiteral("区县共享待审") ||
         s == QStringLiteral("市共享待审");
}

TShareButtons ShareButtonsFor(const QString& scopeName, const QString& stateName) {
  TShareButtons b;
  // A package already shared gets neither button. An unshared one can be shared or deleted, but
  // while its request waits it can only be withdrawn.
  if (scopeName != kUnsharedName) return b;
  b.ShareVisible = true;
  const bool waiting = IsWaitingStateName(stateName);
  b.ShareCaption = waiting ? kWithdrawCaption : kShareCaption;
  b.DeleteVisible = !waiting;
  return b;
}

// Even numbers are whole stars and odd ones the half step: 4 gives 8, while 4.2 and 4.9 both give
// 9. Scores from 5 up share picture 10.
int ScorePictureIndex(double s) {
  if (!(s > 0)) return 0;  // also NaN and anything below 0
  if (s >= 5) return 10;
  const double whole = std::floor(s);
  if (s == whole) return 2 * int(whole);
  return 2 * int(whole) + 1;
}

int ScoreLevelAt(int x) {
  if (x <= 0) return 0;
  // Adding 23 makes the integer division round up: x = 24 gives 47 / 24 = 1, x = 25 gives 48 / 24
  // = 2. At x = 121 the result would be 6, which the cap brings to 5.
  return std::min(5, (x + 23) / 24);
}

QString ScoreLevelText(int level) {
  switch (level) {
    case 2:
      return QStringLiteral("一般");
    case 3:
      return QStringLiteral("很好");
    case 4:
      return QStringLiteral("推荐");
    case 5:
      return QStringLiteral("力荐");
    default:
      return QStringLiteral("很差");
  }
}

rSharedNew BuildShareRecord(bool withdrawal, qint64 packageID, const QString& subjectName,
                            const QString& gradeName, const QString& rangeText, const QString& desc) {
  rSharedNew r;
  r.PackageIDList = {packageID};
  r.SubmitUser = CurUserInfo.ID;
  r.SubmitUserName = CurUserInfo.RealName;
  r.SubmitDesc = desc.trimmed();
  // A withdrawal carries just the package, the submitter and the text; subject, grade, scope and
  // department keep the record's defaults.
  if (withdrawal) {
    r.VerifyKind = 3;
    return r;
  }
  r.SubjectIDList = {SubjectIDByName(SubjectList, subjectName)};
  r.GradeIDList = {GradeIDByName(GradeList, gradeName)};
  r.SharedScope = SharedScopeIDByName(SharedScopeList, rangeText);
  // Scopes 3, 4 and 5 each have their own pair of kind and state; another scope leaves both at the
  // record's defaults.
  switch (r.SharedScope) {
    case 3:
      r.VerifyKind = 2;
      r.VerifyState = 2;
      break;
    case 4:
      r.VerifyKind = 7;
      r.VerifyState = 6;
      break;
    case 5:
      r.VerifyKind = 12;
      r.VerifyState = 10;
      break;
    default:
      break;
  }
  r.DeptID = CurUserInfo.Department.ID;
  return r;
}

namespace {

// Appends the children of parent (list order) below the node at parentIndex; a folder naming
// itself as parent ends this level's scan. depth keeps a corrupt list of cycles from recursing
// without end.
void AddChildren(const lFavorites& folders, qint64 parent, int parentIndex, int depth,
                 QList<TFolderNode>& out, int* warnings, QList<qint64>& path) {
  if (depth > 64) return;
  for (const rFavorites& f : folders) {
    // This test comes before the parent match, so such a folder stops the scan whichever parent is
    // being searched, and folders after it are dropped from that level. Folder 1 (PID 0) followed
    // by folder 2 (PID 2) counts two warnings: one in the scan for children of 1, one at the top
    // level.
    if (f.FavoriteID == f.PID && f.PID != 0) {
      if (warnings) ++*warnings;
      return;
    }
    // path holds the ancestors of the current level, so a folder cannot appear again below itself.
    if (f.PID <= 0 || f.PID != parent || path.contains(f.FavoriteID)) continue;
    out.append({f, depth, parentIndex});
    path << f.FavoriteID;
    // The node just appended is the last one, so its index is taken before its children follow it.
    // Nodes are only appended, which keeps earlier Parent indexes valid.
    AddChildren(folders, f.FavoriteID, int(out.size()) - 1, depth + 1, out, warnings, path);
    path.removeLast();
  }
}

}  // namespace

QList<TFolderNode> BuildFavoriteTree(const lFavorites& folders, int* warnings) {
  if (warnings) *warnings = 0;
  QList<TFolderNode> out;
  QList<qint64> path;
  for (const rFavorites& f : folders) {
    if (f.FavoriteID == f.PID && f.PID != 0) {
      if (warnings) ++*warnings;
      break;
    }
    if (f.PID != 0) continue;
    out.append({f, 0, -1});
    path = {f.FavoriteID};
    AddChildren(folders, f.FavoriteID, int(out.size()) - 1, 1, out, warnings, path);
  }
  return out;
}

lFavorites SubFolders(const lFavorites& folders, qint64 folderID) {
  lFavorites out;
  // A folder that is its own parent is skipped here and the scan goes on, unlike in the tree.
  for (const rFavorites& f : folders)
    if (f.PID > 0 && f.PID == folderID && f.FavoriteID != folderID) out << f;
  return out;
}

QString FavoriteNameCell(const QString& name, bool folder) {
  return QStringLiteral("<br><FONT face=\"微软雅黑\" size=\"10\" color=\"#000000\"") +
         (folder ? QStringLiteral(" >") : QStringLiteral(">")) + name.toHtmlEscaped() +
         QStringLiteral("</font>");
}

// A package filed in folders A and B gives "A,B"; one without an entry gives an empty text.
QString FavoriteNamesOf(const lFavoritesList& list, qint64 packageID) {
  QStringList names;
  for (const rFavoritesList& f : list)
    if (f.ID == packageID) names << f.FavoriteName;
  return names.join(QLatin1Char(','));
}
