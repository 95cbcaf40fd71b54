/*
 * Turns folder and resource records, hit counts, sort clicks and screen sizes into the captions,
 * picture indices and flags that a screen can show directly. Results come from the arguments
 * alone, except that TSortState remembers the last click and AttachCatalogInfos queries ResApi.
 * That lookup fills sCatalogInfo, which FavDetails later reads through CatalogTexts, so it has to
 * run first for records that arrive without their groups. Both detail functions start from a
 * default record, and whatever they leave unset stays blank or -1.
 */
#include "UnitSpaceLogic.h"

#include <cmath>

#include "UApiIntf.h"

namespace space {

// Assigning through the UploadData base copies just the part both record types share.
// ResourceSharingStatus is therefore carried over separately, and other TSharedResource fields
// keep their defaults.
TSharedResource FromMyResource(const TMyResource& r) {
  TSharedResource s;
  static_cast<UploadData&>(s) = r;
  s.ResourceSharingStatus = r.ResourceSharingStatus;
  return s;
}

bool CanPreview(const QString& title) {
  const int ext = GetKnownExtIndex(title);
  return (ext >= 0 && ext < 26) || (ext >= 34 && ext <= 47);
}

// The negated test also sends NaN to 0, before floor and the int conversion see it. For example 3
// gives 6, 4.5 gives 9 and 7 gives 10.
int ScoreImageIndex(double score) {
  if (!(score > 0)) return 0;
  if (score >= 5) return 10;
  const double whole = std::floor(score);
  return score == whole ? int(whole) * 2 : int(whole) * 2 + 1;
}

QString PathStepCaption(const QString& name, bool ownArea) {
  return ownArea && name == QLatin1String("/") ? kMyResources : name;
}

int PathStepWidth(const QString& caption) {
  // Code page 936 gives one byte to ASCII and two to every other character it holds.
  int bytes = 0;
  // A surrogate pair counts once, through its high half, so it is as wide as one Chinese
  // character. "ab我" makes 1 + 1 + 2 = 4 bytes, hence 32 pixels.
  for (const QChar c : caption) bytes += c.unicode() < 0x80 ? 1 : c.isLowSurrogate() ? 0 : 2;
  return 8 * bytes;
}

namespace {

// The texts of several selected entries: how many, how many files, how many folders.
void SeveralTexts(const TSpaceEntries& list, QString& title, QString& files, QString& folders) {
  int dirs = 0;
  for (const TSpaceEntry& e : list) dirs += e.IsFolder ? 1 : 0;
  title = QStringLiteral("已选中%1条记录").arg(list.size());
  files = QStringLiteral("文件：  %1个").arg(list.size() - dirs);
  folders = QStringLiteral("文件夹：%1个").arg(dirs);
}

QString Kb(qint64 size) {
  return QString::number(size) + QStringLiteral("KB");
}

}  // namespace

TSpaceDetails SpaceDetails(const TSpaceEntries& selected, bool iconMode) {
  TSpaceDetails d;
  if (selected.isEmpty()) return d;
  if (selected.size() > 1) {
    d.Picture = 13;
    // Size and Time are borrowed here for the file count and the folder count; a single folder
    // likewise puts its creation time in Size.
    SeveralTexts(selected, d.Title, d.Size, d.Time);
    return d;
  }
  const TSpaceEntry& e = selected.front();
  d.FitTitle = !iconMode;
  d.Title = e.Name();
  if (e.IsFolder) {
    d.Picture = 0;
    d.Size = QStringLiteral("创建时间：") + e.Dir.CreateTime;
    return d;
  }
  static const QString share[] = {QStringLiteral("分享状态：未分享"), QStringLiteral("分享状态：已分享"),
                                  QStringLiteral("分享状态：审核中"),
                                  QStringLiteral("分享状态：未通过审核(点击查看原因)")};
  static const QString status[] = {QStringLiteral("是否冻结：正常"), QStringLiteral("是否冻结：无效"),
                                   QStringLiteral("是否冻结：锁定"), QStringLiteral("是否冻结：冻结")};
  d.Picture = GetFileCategory(e.Res.Title);
  d.Size = QStringLiteral("资源大小：") + Kb(e.Res.ResourceSize);
  d.Time = QStringLiteral("创建时间：") + e.Res.LastUpdateTime;
  d.Type = QStringLiteral("资源类型：") + GetFileExtUpper(e.Res.Title);
  const int sh = int(e.Res.ResourceSharingStatus);
  // The range test guards the array index; a status outside 0 to 3 leaves the text empty.
  if (sh >= 0 && sh < 4) d.Share = share[sh];
  d.ShareRefused = sh == 3;
  const int st = int(e.Res.Status);
  if (st >= 0 && st < 4) d.Status = status[st];
  return d;
}

void CatalogTexts(const TCatalogsList& groups, QString& subject, QString& grade, QString& textbook) {
  subject = QStringLiteral("学科：");
  grade = QStringLiteral("年级：");
  textbook = QStringLiteral("教材：");
  for (const CatalogsList& g : groups) {
    // front() needs a non-empty list, so an empty group keeps its bare label. If a group ID occurs
    // twice, the later non-empty one wins.
    if (g.CatalogInfos.isEmpty()) continue;
    const QString first = g.CatalogInfos.front().CataLogText;
    if (g.ID == 100) subject = QStringLiteral("学科：") + first;
    if (g.ID == 200) grade = QStringLiteral("年级：") + first;
    if (g.ID == 500) textbook = QStringLiteral("教材：") + first;
  }
}

TFavDetails FavDetails(const TSpaceEntries& selected, bool iconMode) {
  TFavDetails d;
  if (selected.isEmpty()) return d;
  if (selected.size() > 1) {
    d.Picture = 13;
    // The file count lands in a different label per view mode: Count for icons, Textbook for the
    // list. The folder count goes to Grade in both.
    SeveralTexts(selected, d.Title, iconMode ? d.Count : d.Textbook, d.Grade);
    return d;
  }
  const TSpaceEntry& e = selected.front();
  d.FitTitle = !iconMode;
  d.Title = e.Name();
  if (e.IsFolder) {
    d.Picture = 0;
    d.Count = QStringLiteral("创建时间:") + e.Dir.CreateTime;
    return d;
  }
  const TSharedResource& r = e.Res;
  d.Picture = GetFileCategory(r.Title);
  d.ScoreText = QString::asprintf("%.1f", r.Score);
  // The picture follows the unrounded score, so 4.96 reads "5.0" but still gets picture 9, not 10.
  d.ScorePicture = ScoreImageIndex(r.Score);
  d.Count = (iconMode ? QStringLiteral(" 评论次数：") : QStringLiteral("评论次数：")) +
            QString::number(r.RemarkCount);
  CatalogTexts(r.sCatalogInfo, d.Subject, d.Grade, d.Textbook);
  d.AuthorCaption = QStringLiteral("资源作者：");
  d.Author = r.Author;
  d.AuthorTag = r.NominalAuthorID;
  d.Size = QStringLiteral("资源大小：") + Kb(r.ResourceSize);
  d.Update = QStringLiteral("更新时间：") + r.LastUpdateTime;
  d.Collect = QStringLiteral("收藏时间：") + r.CollectTime;
  d.Remark = QStringLiteral("资源说明：") + r.Summary;
  return d;
}

TMenuState SpaceMenuState(int steps, int selectedCount, const TSpaceEntry* target, bool testStatus) {
  TMenuState m;
  // Set before the early return, so going back stays available with nothing or several entries
  // selected.
  m.Back = steps > 1;
  if (selectedCount != 1 || !target) return m;
  if (target->IsFolder) {
    m.Open = true;
    return m;
  }
  const bool usable = !testStatus || target->Res.Status == Normal;
  m.Preview = usable && CanPreview(target->Res.Title);
  m.Cite = usable;
  return m;
}

QString NameLine(const QString& name, bool highlighted) {
  // Both values go into one arg() call, which substitutes in a single pass; a name containing "%1"
  // is then not taken for a placeholder.
  return QStringLiteral("<span style=\"font-family:'微软雅黑'; font-size:10pt; color:%1\">%2</span>")
      .arg(highlighted ? QStringLiteral("#8E5021") : QStringLiteral("#000000"), name.toHtmlEscaped());
}

QString DateLine(const QString& date) {
  return QStringLiteral("<span style=\"font-family:'微软雅黑'; font-size:8pt; color:#000000\">%1</span>")
      .arg(date.toHtmlEscaped());
}

// A positive node replaces the teacher's pairs altogether. Otherwise pairs (1,7) and (1,8) become
// subjects {1,1} and grades {7,8}: repeats stay, and which grade belonged to which subject is not
// kept.
QList<CatalogIDs> CatalogGroups(qint64 node, const lTeacherList& pairs, bool allMedia,
                                const TInt64s& mediaTags, const TInt64s& ticked) {
  QList<CatalogIDs> groups;
  if (node > 0) {
    groups.append(CatalogIDs{{node}});
  } else if (!pairs.isEmpty()) {
    CatalogIDs subjects, grades;
    for (const rTeacherList& p : pairs) {
      subjects.catalogs.append(p.SubjectID);
      grades.catalogs.append(p.GradeID);
    }
    groups << subjects << grades;
  }
  const TInt64s media = allMedia ? mediaTags : ticked;
  if (!media.isEmpty()) groups.append(CatalogIDs{media});
  return groups;
}

// Page count rounds up: 41 hits at 20 per page make 3 pages. On page 2 all four buttons are on,
// since 40 < 41; on page 3 only First and Prior are. The product is widened to qint64 so a large
// page number cannot overflow it.
TPaging PagingFor(int hits, int page, int size) {
  TPaging p;
  if (size <= 0 || hits <= 0) {
    p.Label = kPageLabelEmpty;
    return p;
  }
  p.Pages = (hits + size - 1) / size;
  p.Label = QStringLiteral("共%1页，第").arg(p.Pages);
  p.First = p.Prior = page > 1;
  p.Next = p.Last = qint64(page) * size < hits;
  return p;
}

const QList<TSortButton>& SortButtons() {
  static const QList<TSortButton> list = {{QStringLiteral("最新"), 11},   {QStringLiteral("大小"), 12},
                                          {QStringLiteral("积分"), 10},   {QStringLiteral("下载量"), 13},
                                          {QStringLiteral("浏览量"), 14}, {QStringLiteral("评分"), 15},
                                          {QStringLiteral("评论量"), 16}};
  return list;
}

void TSortState::Click(int tag) {
  // Must run before LastTag is overwritten, as it compares with the previous click. Clicking 11
  // three times gives pictures 0, 1, 0; then 12 starts at 0 again.
  Picture = tag == LastTag ? 1 - Picture : 0;
  LastTag = tag;
}

THostGeometry HostGeometry(const QSize& screen) {
  THostGeometry g;
  if (screen.width() <= 1050) {
    g.Maximised = true;
    g.Size = screen;
    return g;
  }
  // A 1051 x 600 screen gives 1050 x 600, while a width of exactly 1050 has already been maximised
  // above.
  g.Size = QSize(1050, screen.height() <= 640 ? screen.height() : 640);
  return g;
}

void AttachCatalogInfos(TSharedResources& list) {
  if (list.isEmpty()) return;
  TInt64s ids;
  for (const TSharedResource& r : list) ids.append(r.ID);
  QString error;
  TResourceCataLogInfos infos;
  if (!ResApi.QueryResourceCatalogInfos(ids, error, infos)) return;
  // Matching by ID over the whole list lets a resource listed twice receive its groups in both
  // places; those absent from the reply keep what they had.
  for (const TResourceCataLogInfo& info : infos)
    for (TSharedResource& r : list)
      if (r.ID == info.Resource) r.sCatalogInfo = info.CatalogInfos;
}

}  // namespace space
