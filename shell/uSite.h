#pragma once
// The portal: the application's main form. It shows one region's lesson-preparation figures (a
// school, a county or a city): the counts, the excellent, popular and newest shared packages, the
// school or teacher ranking and the bar chart of the sub-regions; its banner button hands over to
// the main window. TfrmSelectDept chooses the region, TfrmRegionalPacksReport shows the chart full
// screen.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

#include "CommonIntf_Ruv.h"

class QChart;
class QChartView;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QBarSet;

namespace uSite {
inline const QString kCaption = QStringLiteral("门户");
inline const QString kLoading = QStringLiteral("正在加载门户数据，请稍候...");
inline const QString kNoPicture = QStringLiteral("没有找到指定的图片：");
inline const QString kChoiceFailed = QStringLiteral("获取精品备课包列表失败！");
inline const QString kHotFailed = QStringLiteral("获取热门备课包列表失败！");
inline const QString kNewSharedFailed = QStringLiteral("获取最新共享备课包列表失败！");
inline const QString kBaseInfoFailed = QStringLiteral("获取门户概况失败！");
inline const QString kSchoolRankingFailed = QStringLiteral("获取学校排行榜失败！");
inline const QString kTeacherRankingFailed = QStringLiteral("获取教师排行榜失败！");
inline const QString kChartFailed = QStringLiteral("获取区域备课包统计数据失败！");
inline const QString kWidenChart = QStringLiteral("加宽图表");
inline const QString kRestoreChart = QStringLiteral("还原默认图表");
inline const QString kDeptQueryFailed = QStringLiteral("查询组织机构信息失败！");
inline const QString kNeedDeptName = QStringLiteral("请输入要查询的名称！");
inline const QString kAskExit = QStringLiteral("确定退出系统？");
inline const QString kUserCount = QStringLiteral("用户量：");
inline const QString kSchoolCount = QStringLiteral("学校数：");
inline const QString kSharedCity = QStringLiteral("市共享总量：");
inline const QString kSharedCounty = QStringLiteral("区共享总量：");
inline const QString kSharedSchool = QStringLiteral("校共享总量：");
inline const QString kSharedCount = QStringLiteral("共享包总量：");
inline const QString kChoiceCount = QStringLiteral("精品备课包：");
inline const QString kAllCount = QStringLiteral("备课包总量：");
inline const QString kSchoolRanking = QStringLiteral("学校排行榜");
inline const QString kTeacherRanking = QStringLiteral("教师排行榜");
inline const QString kAllSeries = QStringLiteral("备课包总量");
inline constexpr int kRowHeight = 28;
inline constexpr int kTopCount = 30;

// The user's own region: the school, else the county, else the city; level 0 when none.
struct TRegion {
  qint64 ID = 0;
  int Level = 0;  // 3 school, 4 county, 5 city
  QString Name;
};
TRegion OwnRegion(const rUserDepts& depts);
// The picture of the main-window button for a role text; -1 keeps the one it has.
int RuvButtonPicture(const QString& userPower);
// The end of the chart's bottom axis for a level, in the window or full screen; 0 leaves it.
double ChartAxisMaximum(int level, bool fullScreen);
// The hidden widening of a chart: raises the divisor (to 2 from below 1, else by 1) until the
// bars in view, bars / divisor and at least 1, differ from lastVisible; returns that count.
int WidenedBarCount(int bars, int& divisor, int lastVisible);
// The upper half's height: (client height - banner height) div 2 - splitter height div 2.
int PortalUpperHeight(int clientHeight, int bannerHeight, int splitterHeight);
// The chart's value axis for the largest bar: its end and its number of ticks (whole, even steps).
struct TValueAxis {
  int Maximum = 0;
  int Ticks = 0;
};
TValueAxis ChartValueAxis(int largest);
// Rows of a package grid: the shown packages plus the invisible first row.
int PackGridRows(int packages, int gridHeight);
// Rows of the teacher ranking in a grid of that height, the header included.
int TeacherRankingRows(int entries, int gridHeight);
// The place column of a ranking: "-" for 99999, the number above 3, empty for the medals.
QString RankPlaceText(int rank, bool school);
}  // namespace uSite

class TfrmSelectDept;

// The two hidden buttons of a chart, "加宽图表" and "还原默认图表", and their counters: widening shows
// fewer, wider bars from the first one; restoring shows them all again. A chart load resets both.
class TChartWidening {
 public:
  void Attach(QChartView* view, QPushButton* widen, QPushButton* restore);
  void Reset();
  void Widen();
  void Restore();
  int VisibleBars() const { return lastVisible_; }

 private:
  QChartView* view_ = nullptr;
  QPushButton* widen_ = nullptr;
  QPushButton* restore_ = nullptr;
  int divisor_ = 0;
  int lastVisible_ = 0;
};

class TfrmSite : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSite(QWidget* parent = nullptr);
  ~TfrmSite() override;

  // Load the data at the next activation.
  bool bShow = false;
  QTimer* tmr_GetData;

  // The current region: its name in the edit, its ID and level beside it.
  qint64 RegionID() const { return regionID_; }
  int RegionLevel() const { return regionLevel_.toInt(); }
  void SetRegion(qint64 id, const QString& level, const QString& name);

  void SelectInitialRegion();
  void cbb_CurrentDeptChange();
  void cbbIndexChange();
  void cbb_CurrentDeptRightButtonClick();
  // Puts the region chooser away, whoever asks (a choice, a click into the portal): the drop
  // button goes back.
  void CloseChooser();
  void ClearPortal();
  void LoadBanner();
  void LoadSiteBaseInfo(const rSiteParam& p);
  void LoadChoicePacks(const rSiteParam& p);
  void LoadHotPacks(const rSiteParam& p);
  void LoadNewSharedPacks(const rSiteParam& p);
  void LoadSchoolRanking(const rSiteParam& p);
  void LoadTeacherRanking(const rSiteParam& p);
  void LoadRegionalChart(const rSiteParam& p);
  void OpenPackage(QTableWidget* grid, int row);
  void btn_FullScreenClick();
  void btnRuvClick();
  // The end of the chart's bottom axis as last set.
  double ChartMaximum() const { return chartMax_; }

  QWidget* pnl_Banner;
  QLabel* img_Banner;
  QLabel* img_BannerRight;
  QLabel* lbl_SwitchDept;
  QLineEdit* cbb_CurrentDept;
  QToolButton* btn_DeptDrop;
  QToolButton* btnRuv;
  QToolButton* img_LoginOut;
  QToolButton* img_Min;
  QToolButton* img_Close;
  QTableWidget* AdvGrid_ChoicePacksList;
  QTableWidget* AdvGrid_HotPacksList;
  QTableWidget* AdvGrid_NewSharedPacksList;
  QTableWidget* AdvGrid_Ranking;
  QTableWidget* AdvGrid_TeacherRanking;
  QComboBox* cbbIndex;
  QLabel* lbl_UserCount;
  QLabel* lbl_SchoolCount;
  QLabel* lbl_SharedCount;
  QLabel* lbl_ChoiceCount;
  QLabel* lbl_AllCount;
  QLabel* lbl_RankingCaption;
  QLabel* lbl_StatCaption;
  QPushButton* btn_FullScreen;
  QChartView* chart_Regional;
  QBarSet* series_All;
  QBarSet* series_Shared;
  QPushButton* btn_Max;      // "加宽图表", hidden
  QPushButton* btn_Restore;  // "还原默认图表", hidden
  TChartWidening ChartWidening;
  QWidget* pnl_TeacherRanking;
  QSplitter* spl_Lower;

 protected:
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FillPackGrid(QTableWidget* grid, const lPackListResult& packs, bool gradeColumn);
  void FillRanking(QTableWidget* grid, const lRankListResult& list, bool school, int maxRows);
  void SetRankingHeader(QTableWidget* grid, const QString& nameCaption);
  void FitColumns();
  void PlaceOverWorkArea();

  qint64 regionID_ = 0;
  QString regionLevel_;
  QString sharedSeriesTitle_;
  double chartMax_ = 0;
  QPointer<TfrmSelectDept> chooser_;
  bool dropOpen_ = false;
  bool windowWatched_ = false;
  // Where a drag of the banner began, while its button is held.
  std::optional<QPoint> bannerPress_;
};
extern QPointer<TfrmSite> frmSite;
// The sub-region counts of the last chart load; the full-screen chart is drawn from them.
extern lRegionalPacksInfo RegionalPacksInfo;

class TfrmSelectDept : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmSelectDept(QWidget* parent = nullptr);
  bool GetDeptList();
  bool QueryDeptName(const QString& words);
  void btn_QueryClick();
  void btn_ClearClick();
  // The region of a tree node or result row goes to the portal.
  void Choose(qint64 id, int level, const QString& name);

  QLineEdit* edt_DeptName;
  QPushButton* btn_Query;
  QPushButton* btn_Clear;
  QStackedWidget* pages;
  QTreeWidget* tv_DeptTree;
  QTableWidget* grid_Query;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool treeLoaded_ = false;
};
extern QPointer<TfrmSelectDept> frmSelectDept;

class TfrmRegionalPacksReport : public QDialog {
  Q_OBJECT
 public:
  TfrmRegionalPacksReport(const QString& caption, const QString& sharedTitle, int level,
                          QWidget* parent = nullptr);
  double ChartMaximum() const { return chartMax_; }
  QLabel* lbl_Caption;
  QPushButton* btn_ExitFullScreen;
  QChartView* chart_Regional;
  QPushButton* btn_Max;      // "加宽图表", hidden
  QPushButton* btn_Restore;  // "还原默认图表", hidden
  TChartWidening ChartWidening;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  double chartMax_ = 0;
};
