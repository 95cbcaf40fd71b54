#pragma once
// "资源库": the shared resource library, one page of eight at a time, by a node of a catalogue
// classification (or the teacher's own subjects and grades), media types, keyword and two filters,
// in seven sort orders; details of the selected resource, previews in tabs, collecting into a
// favourites folder and the cite into the open preparation task. Shown only embedded in the cite
// host.
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "CommonIntf.h"
#include "UApiIntf.h"
#include "UnitSpaceLogic.h"

class ICiteTarget;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFormSource : public QWidget {
  Q_OBJECT
 public:
  explicit TFormSource(QWidget* parent = nullptr, ICiteTarget* citeTarget = nullptr);

  void SearchResources();
  void RefreshShowAll() { SearchResources(); }
  void PreViewSource(const TSharedResource& sourceinfo);
  void CiteResource(const TSharedResource& resource);
  void CollectResource(int row);
  // A press on a tree node, as the mouse gives it.
  void TreePress(QTreeWidgetItem* node);
  void PathRootClick();
  void PathLabelClick(QLabel* label);
  void SortClick(int tag);
  void FirstPage();
  void PriorPage();
  void NextPage();
  void LastPage();
  void GoToPage();
  void AllMediaBoxClick();
  void MediaBoxClick();
  void ScrollMedia(bool right);
  void ClassificationChanged(int index);
  // Fills a tree view from catalogue nodes, each node once, fully expanded; icon (when given) goes
  // on every item before it joins the view.
  static void FillTree(QTreeWidget* tree, const UApiIntf::TApi::TTreeNodes& nodes,
                       const QIcon& icon = QIcon());

  ICiteTarget* CiteTarget = nullptr;
  QList<CatalogIDs> Catalog;
  QList<QCheckBox*> CheckBoxs;
  bool allCheck = false, SubCheck = false;
  TSharedResources uploaddats;
  int sTotalHits = 0;
  int CurrentPage = 1, PageSize = 8;
  space::TSortState Sort;
  int PreHitRow = 0;
  qint64 PreTreeHit = -1;
  // The request of the last search, for whoever wants to know what was asked.
  int LastOrderByField = 0;
  bool LastReverse = false;

  QComboBox* cbb_style;
  QTreeWidget* tv_catalog;
  QWidget* pnlPath;
  QLabel* lblPathRoot;
  QLineEdit* edt_content;
  QToolButton* btnSearch;
  QCheckBox *chkChoiced, *chkFree;
  QWidget* pnlMedia;
  QScrollArea* scrMedia;
  QToolButton *btnMediaLeft, *btnMediaRight;
  QList<QToolButton*> SortButtons;
  QTabWidget* pgList;
  QTableWidget* AdvGrid_source;
  QLabel* lblEmpty;
  QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnGo;
  QLabel* lblPages;
  QLineEdit* edtPage;
  QSplitter* splitter;
  QWidget* pnlDetail;
  QLabel *imgDetail, *lblTitle, *lblScore, *imgScore, *lblRemarks, *lblSubject, *lblGrade, *lblTextbook,
      *lblAuthorCap, *lblAuthor, *lblSize, *lblUpdate, *lblRemark;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void BuildMediaTypeBoxes();
  void ApplyPaging();
  void FillGrid();
  void ClearDetails();
  void ShowResourceDetails(int row);
  void SelectionChanged();
  void GridClick(int row, int column);
  void CutPath();
  void UpdateKeywordHint();
  QTreeWidgetItem* NodeByID(qint64 id) const;
  int PageCount() const;

  int mediaScroll_ = 0;
};
extern QPointer<TFormSource> FormSource;
