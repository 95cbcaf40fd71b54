#pragma once
// "个人空间": the teacher's own resources and collected favourites, folder by folder, in a list or an
// icon view, with a keyword, a sort order, details of the selection, previews in tabs and the cite
// into the open preparation task. Shown only embedded in the cite host.
#include <QEvent>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include "CommonIntf.h"
#include "TDirBtn.h"
#include "UnitSpaceLogic.h"

class ICiteTarget;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;

// A reload of my resources; a resource's preview tab freed (its downloaded copy kept).
inline const QEvent::Type WM_SPACE_RELOAD = QEvent::Type(QEvent::User + 9602);
inline const QEvent::Type WM_SPACE_FREEPREVIEW = QEvent::Type(QEvent::User + 9603);
class TSpaceEvent : public QEvent {
 public:
  TSpaceEvent(QEvent::Type type, qint64 w) : QEvent(type), wParam(w) {}
  qint64 wParam;
};

class TFormSpace : public QWidget {
  Q_OBJECT
 public:
  explicit TFormSpace(QWidget* parent = nullptr, ICiteTarget* citeTarget = nullptr);
  ~TFormSpace() override;

  void RefreshShow();
  void RefreshSaveDir(qint64 pSaveDir);
  bool CheckCreateDirectory(const QString& pDirectory, int stype) const;
  void RefreshMyResources();
  void RefreshFavorites();
  void PreviewResource(const TSharedResource& resource);
  // The cite of a resource; fromMenu adds the menu's ID and title tests.
  void CiteResource(const TSharedResource& resource, bool fromMenu);

  ICiteTarget* CiteTarget = nullptr;
  bool ISSpaceRefreshing = false;
  TDirInfo DirRoot, FavDirRoot;
  qint64 CurrentDir = 0, CurrentFavDir = 0;
  QList<TDirBtn> DirBtn, FavDirBtn;
  TMyResources ResourcesInfo;
  TSharedResources FavoriteResources;
  int inDirCount = 0, inFavDirCount = 0;
  QPoint CurrentPoint, FavCurrentPoint;

  // Controls, named for the tests.
  QToolButton *btnMy, *btnFav, *btnRefresh;
  QToolButton *btnSpaceList, *btnSpaceIcon, *btnFavList, *btnFavIcon;
  QStackedWidget* pgArea;
  QWidget *pnlSpacePath, *pnlFavPath;
  QLineEdit *edtSearch, *edtFavSearch;
  QToolButton *btnSearch, *btnFavSearch;
  QComboBox *cbSort, *cbFavSort;
  QDateEdit *dtStart, *dtEnd;
  QCheckBox *chkChoiced, *chkFree;
  QTabWidget *pgSpaceTabs, *pgFavTabs;
  QStackedWidget *pgSpaceView, *pgFavView;
  QTableWidget *AdvGrid_space, *AdvGrid_fav;
  QListWidget *lv_spaceicon, *lv_space_fav;
  QLabel *lblSpaceEmpty, *lblFavEmpty;
  QWidget *pnlSpaceDetail, *pnlFavDetail;
  QLabel *imgSpace, *lblSpaceTitle, *lblSpaceSize, *lblSpaceTime, *lblSpaceType, *lblSpaceShare,
      *lblSpaceStatus;
  QLabel *imgFav, *lblFavTitle, *lblFavCount, *lblFavSubject, *lblFavGrade, *lblFavTextbook, *lblFavAuthorCap,
      *lblFavAuthor, *lblFavSize, *lblFavUpdate, *lblFavCollect, *lblFavRemark, *lblFavScore, *imgFavScore;
  QMenu *pmSpace, *pmFav;
  QAction *actBack, *actOpen, *actPreview, *actCite;
  QAction *actFavBack, *actFavOpen, *actFavPreview, *actFavCite;

  // Path bar steps (the own area renames "/").
  void AddDirButton(const QString& name, qint64 dirID);
  void AddFavDirButton(const QString& name, qint64 dirID);
  void StepClick(bool fav, int index);
  void PopupItemClick(bool fav, int index, qint64 dirID, const QString& name);
  void OpenFolder(bool fav, const TDirInfo& dir);
  void GoBack(bool fav);
  void SearchMyResources();
  void SearchFavorites();
  void SortMyResources();
  void SortFavorites();
  // The entries shown in each area, in row order (row r shows element r - 1).
  const space::TSpaceEntries& SpaceEntries() const { return spaceEntries_; }
  const space::TSpaceEntries& FavEntries() const { return favEntries_; }
  // The context menu of an area as it would pop up for the entry at row (list) or item (icon).
  void PrepareMenu(bool fav, int rowOrItem);
  void ShowSpaceDetails();
  void ShowFavDetails();
  bool IconMode(bool fav) const;
  void SetIconMode(bool fav, bool icon);
  QTabWidget* ActiveTabs() const;

 protected:
  bool event(QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  // The no-records notice across the top of its list page.
  static void PlaceEmptyNotice(QLabel* l);

 private:
  QWidget* BuildArea(bool fav);
  // Steps 1 and 2 of a reload of my resources; false when it was refused or failed.
  bool LoadMyResources();
  void AddStep(bool fav, const QString& caption, qint64 dirID);
  void TrimSteps(bool fav, int keep);
  void ReloadArea(bool fav);
  void FillView(bool fav);
  void FillGrid(bool fav);
  void FillIcons(bool fav);
  void SetColumns(bool fav);
  void Highlight(bool fav, const QList<int>& rows);
  space::TSpaceEntries Selected(bool fav) const;
  const space::TSpaceEntry* EntryAt(bool fav, int row) const;
  void GridClick(bool fav, int row, int column);
  void GridDoubleClick(bool fav, int row);
  void ContextMenu(bool fav, const QPoint& pos);
  void MenuPreview(bool fav);
  void MenuCite(bool fav);
  void MenuOpen(bool fav);
  bool KeywordRefused(QLineEdit* edit);
  QString FromTime() const;
  QString ToTime() const;
  void FixDates(bool start);

  space::TSpaceEntries spaceEntries_, favEntries_;
  int menuTarget_ = -1, favMenuTarget_ = -1;
  bool shownOnce_ = false;
};
extern QPointer<TFormSpace> FormSpace;
