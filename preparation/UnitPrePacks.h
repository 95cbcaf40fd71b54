#pragma once
// The package page "备课包": finished packages in four scopes (led, joined, collected, shared
// system-wide) with filters, sorting and paging, a side panel of details, teachers, comments and
// review history, and the actions on a package: view, share or withdraw, collect, uncollect,
// delete, rate and comment. The collected scope browses the favourites folders level by level in a
// list or an icon view. The query, sort and page state live in UnitPrePacksQuery.
#include <QPointer>
#include <QWidget>

#include "CommonIntf_Ruv.h"
#include "TDirBtn.h"
#include "UnitPreListParts.h"
#include "UnitPrePacksPager.h"
#include "UnitPrePacksQuery.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QHBoxLayout;

// The query, the last reply and the readiness of the page: they live for the whole run.
rPacksListParam& PacksListParam();
rTaskList& PacksPageList();

// The excellent mark of the lists.
QPixmap ExcellentMark();

class TfrmPrePacks : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmPrePacks(QWidget* parent = nullptr);

  enum Column {
    cNo,
    cID,
    cMaster,
    cName,
    cPackType,
    cPublish,
    cSubject,
    cGrade,
    cHour,
    cMasterName,
    cScope,
    cStateID,
    cState,
    cLessonType,
    cFolders,
    cPageviews,
    cCollections,
    cComments,
    cStartScope,
    cScore
  };
  // Columns of the favourites list view.
  enum FavColumn {
    fPicture,
    fName,
    fMaster,
    fPlainName,
    fKind,
    fID,
    fPageviews,
    fCollections,
    fComments,
    fScore
  };

  // Scopes.
  QToolButton *btnLed, *btnJoined, *btnFavorites, *btnShared;
  // Actions.
  QPushButton *btnView, *btnShare, *btnCollect, *btnUncollect, *btnDelete;
  // Filters.
  QComboBox *cbbPackType, *cbbSubject, *cbbGrade, *cbbLessonType, *cbbRange;
  QLineEdit* edtKey;
  QPushButton* btnQuery;
  QPushButton* btnClear;  // "清空条件"
  TPacksSortBar* sortBar;
  // The list and its navigation.
  QTreeWidget* trlPacks;
  QLabel* lblEmpty;
  TListPager* pager;
  // The favourites scope.
  QWidget* pnlFavorites;
  QWidget* pnlLevels;
  QHBoxLayout* levelLayout;
  QToolButton *btnListView, *btnIconView;
  QTableWidget* AdvGrid_fav;
  QListWidget* lv_space_fav;
  QLabel* lblFavEmpty;
  QMenu* popFav;
  QAction *actUp, *actOpenFolder, *actOpenPack;
  // Side panel.
  QWidget* pnlInfo;
  QToolButton* btnInfoToggle;
  QTabWidget* pcPacksInfo;
  QLineEdit *edtName, *edtMaster, *edtPackType, *edtSubject, *edtGrade, *edtPublish, *edtChapter,
      *edtClassHour, *edtClass, *edtLessonType, *edtPageviews, *edtCollections, *edtComments, *edtScope,
      *edtState;
  QPlainTextEdit* memComm;
  QPushButton* btnChapter;
  QLabel *lblScore, *imgScore;
  QPushButton* btnScore;  // "我要评分"
  QTreeWidget* lvTeachers;
  QTreeWidget* lvComments;
  QPushButton *btnPublish, *btnRefresh;
  QPlainTextEdit* memCommentDetail;
  QTreeWidget* lvReviews;
  QLineEdit *edtSubmitter, *edtSubmitDept, *edtVerifier, *edtVerifyDept, *edtAuditDept;
  QPlainTextEdit *memSubmitDesc, *memVerifyView;

  bool PacksQueryReady = false;
  bool PacksListLoading = false;
  rTask PackDetail;
  // The favourites scope.
  lFavorites PageFavoriteFolders;
  qint64 CurrentFavDir = 0;
  QList<TDirBtn> FavDirBtn;
  qint64 PFavoriteID = 0;
  QString PFavoriteName;
  int CurSelectRow = -1;

  void IniData();
  bool LoadPacksPage(int page);
  bool FillPacksList(rPacksListParam& param);
  void ShowPackDetails(qint64 packageID);
  void ClearPackDetails();
  bool RefreshPackCounters(qint64 packageID);
  bool LoadPackTeachers(qint64 packageID);
  bool LoadPackComments(qint64 packageID);
  // The favourites scope.
  bool LoadFavoriteFolders();
  bool ShowFavoriteList(qint64 folderID);
  bool ShowFavoriteIcons(qint64 folderID);
  void AddFolderLevel(const QString& name, qint64 folderID);
  void FreeLevelsAfter(int level);
  void OpenFolder(qint64 folderID);
  bool RefreshFavoriteCounters(qint64 packageID, int row);
  bool FavoritesScope() const;
  bool IconView() const { return iconView_; }
  void SetIconView(bool icons);

  void btnQueryClick();
  void btnClearClick();
  void ScopeClick(QToolButton* scope);
  void btnViewClick();
  void btnDeleteClick();
  void btnShareClick();
  void btnCollectClick();
  void btnUncollectClick();
  void btnScoreClick();
  void btnPublishClick();
  void btnRefreshClick();
  void SetInfoCollapsed(bool collapsed);

  QTreeWidgetItem* SelectedRow() const;
  // The selected package in the active scope and view: its ID or -1.
  qint64 CurrentPackageID() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void RowSelected();
  void FavRowSelected();
  void FavIconSelected();
  void ShowPackageChosen(qint64 id, qint64 master, const QString& views, const QString& collections,
                         const QString& comments, const QString& score);
  void ShowNoPackage();
  void ShowScore(double score);
  void ShowCounters(const rTask& t);
  void FillFilters();
  void ReviewRowSelected();
  void CommentRowSelected();
  void ShowFavPopup(const QPoint& globalPos, int kind, qint64 id);
  const rTask* PackageOf(qint64 id) const;
  void PlaceNotice(QLabel* notice, QWidget* over, int top);
  QString CurrentScopeName() const;
  prelist::TTaskBoxes TaskBoxes() const;
  prelist::TInfoPane infoPane_{};
  bool iconView_ = false;
  int popKind_ = -1;  // what the popup was opened on: -1 nothing, 0 folder, 1 package
  qint64 popID_ = 0;
};
extern QPointer<TfrmPrePacks> frmPrePacks;
