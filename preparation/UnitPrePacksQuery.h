#pragma once
// The GUI-free half of the package page and the package search dialog: the query built from the
// combo texts, the sort state of the four sort buttons, the rules that decide the share and
// delete buttons, the score picture and level, the share record, and the favourites tree built
// from the server's flat folder list. The windows are a thin layer over these.
#include <QList>
#include <QString>
#include <QStringList>

#include "CommonIntf_Ruv.h"

inline const QString kPacksAll = QStringLiteral("全部");
inline const QString kUnsharedName = QStringLiteral("未共享");
inline const QString kKeywordRefused =
    QStringLiteral("关键字不能包含下列任何字符 / \\ : * ? “ < > | % _ ' 请重新输入！");
inline const QString kQueryFirst = QStringLiteral("请先点击“查询”按钮查询数据！");
inline const QString kNoRecords = QStringLiteral("没有检索到符合条件的记录！");
inline const QString kPageOutOfRange = QStringLiteral("超出页码范围！");
inline const QString kPacksListFailed = QStringLiteral("获取备课包列表失败！");
inline const QString kShareCaption = QStringLiteral("共享");
inline const QString kWithdrawCaption = QStringLiteral("撤销共享请求");

// The keyword holds a character the package queries refuse (the name set plus ' % _).
bool PacksKeywordRefused(const QString& keyword);

// The four sort buttons "浏览量", "收藏量", "评论量", "评分" as one radio group with a hidden,
// initially pressed button: a click presses a button and resets the others' arrows; a click on
// the button pressed last flips its arrow. The pressed field is sent as 1 (arrow 0) or 2 (arrow 1).
class TPacksSort {
 public:
  enum Field { Pageviews = 0, Collections = 1, Comments = 2, Score = 3 };
  void Click(int field);
  void Reset();
  int Pressed() const { return pressed_; }  // -1: the hidden button
  int Arrow(int field) const { return field >= 0 && field < 4 ? arrow_[field] : 0; }
  void WriteInto(rPacksListParam& param) const;

 private:
  int pressed_ = -1;
  int arrow_[4] = {0, 0, 0, 0};
};

// The filter texts as the combos and boxes hold them.
struct TPacksFilter {
  QString SelectType;  // "我负责的", "我参与的", "我收藏的", "系统共享"
  QString PackType, Subject, Grade, LessonType, Range;
  QString Keyword;
  qint64 FavoritesID = -1;
  qint64 ChapterID = -1;  // the chapter field's tag
  QString ChapterText;    // the chapter field's text
};

// The query record of "查询" for the signed-in user (CurUserInfo): trimmed texts through the
// lookups, the chapter only with a positive tag and a non-blank text, PageIndex left at 0.
rPacksListParam BuildPacksQuery(const TPacksFilter& filter);

// The share-range items: the visible share scopes in list order, without "未共享" for the
// favourites and system-shared scopes.
QStringList PackRangeItems(const QString& selectType);
// "全部" and every subject (grade); in the system-shared scope, for a user who is neither
// administrator nor system administrator and with the server's switch on, only the subjects
// (grades) of the user's teaching pairs, each once, in pair order.
QStringList PackSubjectItems(const QString& selectType);
QStringList PackGradeItems(const QString& selectType);

// "校共享待审", "区县共享待审" or "市共享待审".
bool IsWaitingStateName(const QString& stateName);

// The share and delete buttons of the led scope for a package's share scope and review state.
struct TShareButtons {
  bool ShareVisible = false;
  QString ShareCaption;
  bool DeleteVisible = false;
};
TShareButtons ShareButtonsFor(const QString& scopeName, const QString& stateName);

// The picture (0 to 10) of the five-star strip for a score; anything below 0 or not a number is 0.
int ScorePictureIndex(double score);
// The level of the score strip under x pixels from its left edge: ⌈x / 24⌉, 0 to 5.
int ScoreLevelAt(int x);
QString ScoreLevelText(int level);

// The share request or withdrawal of one package (the signed-in user submits it).
rSharedNew BuildShareRecord(bool withdrawal, qint64 packageID, const QString& subjectName,
                            const QString& gradeName, const QString& rangeText, const QString& desc);

// The folders of the favourites tree in display order with their depth: top-level folders
// (PID 0) in list order, each followed by its children (PID = its ID) in list order, recursively.
// A folder naming itself as parent ends the scan of the level that reaches it; warnings counts
// those ends (one box each).
struct TFolderNode {
  rFavorites Folder;
  int Depth = 0;
  int Parent = -1;  // index of the parent node, -1 at the top
};
QList<TFolderNode> BuildFavoriteTree(const lFavorites& folders, int* warnings);

// The sub-folders of a folder (PID = its ID, positive) in list order.
lFavorites SubFolders(const lFavorites& folders, qint64 folderID);

// The two-line name cell of the favourites list: the name escaped, so that markup in it shows as
// typed and loads nothing.
QString FavoriteNameCell(const QString& name, bool folder);

// The folder names of a package from a page's favourites entries, joined by ",".
QString FavoriteNamesOf(const lFavoritesList& list, qint64 packageID);
