#pragma once
// The widget-free half of the personal space, the resource library and the cite host: what the
// rows, detail panels, menus, path bars, catalogue filters and paging show for given data, so that
// each rule is checked without a screen.
#include <QList>
#include <QSize>
#include <QString>

#include "CommonIntf.h"
#include "CommonIntf_Ruv.h"

namespace space {

inline const QString kNoRecords = QStringLiteral("没有检索到符合条件的记录！");
inline const QString kForbiddenKeyword =
    QStringLiteral("不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");
inline const QString kSameNameCite =
    QStringLiteral("备课任务中同一层级下已经存在同名的资源库资源，不能重复创建引用！");
inline const QString kAskCite = QStringLiteral("要将该资源文件引用到当前的备课任务中吗？");
inline const QString kPreviewFailed = QStringLiteral("文件在线预览失败");
inline const QString kMyResources = QStringLiteral("我的资源");
inline constexpr int kLibraryKind = 40;

// One row or icon of either area: a folder or a resource. Own resources travel as shared-resource
// records (the fields the space reads are the same).
struct TSpaceEntry {
  bool IsFolder = false;
  TDirInfo Dir;
  TSharedResource Res;
  QString Name() const { return IsFolder ? Dir.DirName : Res.Title; }
  QString Date() const { return IsFolder ? Dir.CreateTime : Res.LastUpdateTime; }
};
using TSpaceEntries = QList<TSpaceEntry>;
TSharedResource FromMyResource(const TMyResource& r);

// File types below 26 and from 34 to 47 open in a viewer; packed, program and raw media files
// and unknown names do not.
bool CanPreview(const QString& title);
// 0 for no score, 2k for a score of exactly k, 2k+1 between k and k+1, 10 from 5 on.
int ScoreImageIndex(double score);

// A path bar step: "/" is the root of my resources; 8 pixels per byte in the ANSI code page.
QString PathStepCaption(const QString& name, bool ownArea);
int PathStepWidth(const QString& caption);

// The detail panel's texts. picture is the 128-pixel list index (-1: none).
struct TSpaceDetails {
  int Picture = -1;
  QString Title, Size, Time, Type, Share, Status;
  bool ShareRefused = false;  // red, with a hand cursor
  bool FitTitle = false;      // list mode fits the title into the label from its hint
};
TSpaceDetails SpaceDetails(const TSpaceEntries& selected, bool iconMode);

struct TFavDetails {
  int Picture = -1;
  int ScorePicture = -1;
  QString Title, Count, Subject, Grade, Textbook, AuthorCaption, Author, Size, Update, Collect, Remark,
      ScoreText;
  qint64 AuthorTag = 0;
  bool FitTitle = false;
};
TFavDetails FavDetails(const TSpaceEntries& selected, bool iconMode);
// "学科：", "年级：", "教材：" from the resource's groups 100, 200 and 500.
void CatalogTexts(const TCatalogsList& groups, QString& subject, QString& grade, QString& textbook);

// The context menu: "返回上一层", "打开文件夹", "预览", "引用". target is the entry that decides (null:
// none, or a press outside the entries); testStatus is false for the favourites.
struct TMenuState {
  bool Back = false, Open = false, Preview = false, Cite = false;
};
TMenuState SpaceMenuState(int steps, int selectedCount, const TSpaceEntry* target, bool testStatus);

// The two lines of a row's cell: the name, its colour marking the highlighted row, and the date
// under it. Names are escaped, so a title with markup shows as typed.
QString NameLine(const QString& name, bool highlighted);
QString DateLine(const QString& date);

// The library's catalogue filter: the node, or the teacher's subjects and grades; then the media
// types (every tag with "全部", else the ticked ones; none: no media group).
QList<CatalogIDs> CatalogGroups(qint64 node, const lTeacherList& pairs, bool allMedia,
                                const TInt64s& mediaTags, const TInt64s& ticked);

// The paging bar for hits on page (from 1) of size per page.
struct TPaging {
  int Pages = 1;
  QString Label;
  bool First = false, Prior = false, Next = false, Last = false;
};
TPaging PagingFor(int hits, int page, int size);
inline const QString kPageLabelEmpty = QStringLiteral("共1页，第");

// The seven sort buttons by caption and server field; a button's picture 0 asks for reverse order.
struct TSortButton {
  QString Caption;
  int Tag;
};
const QList<TSortButton>& SortButtons();
struct TSortState {
  int LastTag = 0;      // 0: no button down
  int Picture = 0;      // the down button's picture
  void Click(int tag);  // the same button again flips its picture; another starts at picture 0
  int OrderByField() const { return LastTag; }
  bool Reverse() const { return LastTag != 0 && Picture == 0; }
};

// The cite host's first geometry on a screen of that size: maximised up to 1,050 pixels wide,
// else 1,050 x 640 or the screen height when it is at most 640.
struct THostGeometry {
  bool Maximised = false;
  QSize Size;
};
THostGeometry HostGeometry(const QSize& screen);

// Gives each listed resource the catalogue groups it is filed under (a failed lookup leaves them).
void AttachCatalogInfos(TSharedResources& list);

}  // namespace space
