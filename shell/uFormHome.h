#pragma once
// The home page docked in the main window: the personal space in use, four counters and four card
// lists (the newest shared packages in three or four columns; unfinished tasks, finished and
// favourite packages below). A card opens the task or package detail window, or teaching.
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace uFormHome {
inline const QString kLoadingText = QStringLiteral("正在加载首页数据，请稍候...");
inline const QString kErrorSeparator = QStringLiteral("\r\n错误信息：");
inline const QString kLoadHomeFailed = QStringLiteral("获取首页信息失败！");
inline const QString kLoadNumFailed = QStringLiteral("获取首页数据量列表失败！");
inline const QString kLoadPreparingFailed = QStringLiteral("获取未完成备课任务列表失败！");
inline const QString kLoadFinishedFailed = QStringLiteral("获取完成的备课包列表失败！");
inline const QString kLoadFavoritedFailed = QStringLiteral("获取已收藏备课包列表失败！");
inline const QString kLoadSharedFailed = QStringLiteral("获取共享备课包失败！");
inline const QString kFavoriteState = QStringLiteral("已收藏备课包");
inline const QString kSharedState = QStringLiteral("系统共享包");
inline const QString kRemoveFavorite = QStringLiteral("取消收藏");
inline const QString kAddFavorite = QStringLiteral("收藏备课包");

inline constexpr int kTopGap = 8;
inline constexpr int kTopBandHeight = 191;
inline constexpr int kPersonalWidth = 265;
inline constexpr int kGapWidth = 8;
inline constexpr int kTitleHeight = 26;
inline constexpr int kCardHeight = 50;

// "（已使用:0.5M,总大小:1024.0M)" for KB counts.
QString SpaceUsageText(qint64 capacityKB, qint64 usedKB);
// The column (0-based) of shared card k (1-based) among sharetop cards in toptype columns.
int SharedColumnOf(int k, int sharetop, int toptype);
// The longest prefix of text + "..." narrower than width - 10 by the font's measure; the whole
// text when it fits in width.
QString FitName(const QString& text, const QFont& font, int width);
}  // namespace uFormHome

// One card: type picture, name (its tool tip holds the full name), grade and subject.
class TfrmHomeCard : public QFrame {
  Q_OBJECT
 public:
  explicit TfrmHomeCard(bool teachPicture, QWidget* parent);
  QLabel* img_FileType;
  QLabel* lbl_FileName;
  QLabel* slbl_gradesubject;
  QLabel* Image1 = nullptr;  // the teach picture of a finished package
  qint64 ID = 0;             // taskid or packsid
  qint64 masterid = 0;
  int SharedScope = 0;
  void spnl_FileInfoResize();

 signals:
  void NameClicked();
  void TeachClicked();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

class TfrmHomePreparingTask : public TfrmHomeCard {
  Q_OBJECT
 public:
  using TfrmHomeCard::TfrmHomeCard;
};
class TfrmHomeFinishedPacks : public TfrmHomeCard {
  Q_OBJECT
 public:
  using TfrmHomeCard::TfrmHomeCard;
};
class TfrmHomeFavoritePacks : public TfrmHomeCard {
  Q_OBJECT
 public:
  using TfrmHomeCard::TfrmHomeCard;
};
class TfrmHomeSharedPacks : public TfrmHomeCard {
  Q_OBJECT
 public:
  using TfrmHomeCard::TfrmHomeCard;
};

class TfrmFormHome : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmFormHome(QWidget* parent = nullptr);

  bool fbShow = false;
  bool RefreshPreparingTaskState = false;
  bool RefreshFinishedPacksState = false;
  bool RefreshFavoritedPacksState = false;
  bool RefreshSharedPacksState = false;
  qint64 inCapacity = 0;
  qint64 inSpaceUsed = 0;
  int listParamHeight = uFormHome::kCardHeight;
  int childtop = 0;
  int sharetop = 0;
  int toptype = 3;
  rFirstHomeParam fFirstHomeParamList;
  lTaskList fFirstPreparingTaskList;
  lPackList fFirstFinishedPacksList;
  lFavoriteList fFirstFavoritedPacksList;
  lSharedList fFirstSharedPacksList;
  lCountsList fFirstNumList;
  QList<TfrmHomeCard*> frmHomePreparingTask, frmHomeFinishedPacks, frmHomeFavoritePacks, frmHomeSharedPacks;

  QWidget* pnl_Top;
  QWidget* pnl_Personal;
  QProgressBar* pb_Space;
  QLabel* lbl_SpaceSize;
  QLabel* slbl_MessageNum;
  QLabel* lbl_PreparingTaskNum;
  QLabel* lbl_FinishedPacks;
  QLabel* lbl_FavoritePacks;
  QWidget* pnl_Shared;
  QWidget* pnl_SharedCol[4];
  QWidget* pnl_Preparing;
  QWidget* pnl_Finished;
  QWidget* pnl_Favorite;
  QWidget* pnl_PreparingCards;
  QWidget* pnl_FinishedCards;
  QWidget* pnl_FavoriteCards;
  QToolButton* sSpeedButton1;
  QToolButton* sSpeedButton2;
  QToolButton* sSpeedButton3;
  QToolButton* sSpeedButton4;

  void FormResize();
  void RefreshHomePage();
  bool GetFirstNumList();
  void RefreshFirstNum();
  bool LoadPreparingTasks();
  bool LoadFinishedPacks();
  bool LoadFavoritedPacks();
  bool LoadSharedPacks();
  bool LoadHomeAll();
  void ShowPreparingCards();
  void ShowFinishedCards();
  void ShowFavoritedCards();
  void ShowSharedCards();
  void ShowHomeCounts();
  void ShowSpaceUsage();
  void sSpeedButton1Click();
  void sSpeedButton2Click();
  void sSpeedButton3Click();
  void sSpeedButton4Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  rTaskFirstParam Request() const;
  void ApplyCounts(const lCountsList& counts);
  void ShowLowerCards(QList<TfrmHomeCard*>& cards, QWidget* area, const lTaskList& list, const char* name,
                      int kind);
  void OpenCard(TfrmHomeCard* card, int kind);
  void FavoritesChanged();
};
extern QPointer<TfrmFormHome> frmFormHome;
