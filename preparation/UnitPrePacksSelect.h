#pragma once
// "备课包查询": searches finished packages with the package page's query and lets the caller pick
// one. The new-task dialog opens it for "参考已有备课包":
//
//   TfrmPrePacksSelect d(this);
//   d.OptState = sSelect;
//   d.SelectPackID = ...; d.SelectPackName = ...;            // the package chosen before, if any
//   d.SelectPackType = ...; d.SelectSubjectName = ...; d.SelectGradeName = ...;
//   d.SelectChapterID = ...; d.SelectChapterName = ...; d.SelectLessonType = ...;
//   if (d.exec() == QDialog::Accepted) use d.SelectPackID, d.SelectPackName;
#include <QDialog>

#include "CommonIntf_Ruv.h"
#include "UnitPreListParts.h"
#include "UnitPrePacksPager.h"
#include "UnitPreTypes.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmPrePacksSelect : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPrePacksSelect(QWidget* parent = nullptr);

  FormOptState OptState = sNormal;
  qint64 SelectPackID = 0;
  QString SelectPackName;
  QString SelectPackType, SelectSubjectName, SelectGradeName, SelectLessonType;
  qint64 SelectChapterID = 0;
  QString SelectChapterName;

  QComboBox *cbbSelectType, *cbbPackType, *cbbSubject, *cbbGrade, *cbbRange, *cbb_LessonType;
  QLineEdit* edtChapters;  // "Tag": the chapter ID
  QPushButton* btnChapters;
  QLineEdit* edtKey;
  QPushButton *btnQuery, *btnClear, *btnOpen, *btnOK, *btnCancel;
  TPacksSortBar* sortBar;
  QTreeWidget* trlPacks;
  QLabel* lblEmpty;
  TListPager* pager;

  rPacksListParam SelectListParam;
  rTaskList SelectPageList;
  bool SelectQueryReady = false;

  void btnQueryClick();
  void btnClearClick();
  bool LoadPage(int page);
  void btnChaptersClick();
  void btnOKClick();
  void btnOpenClick();
  QTreeWidgetItem* SelectedRow() const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SelectTypeChanged();
  void SetSearchEnabled(bool enabled);
  bool shown_ = false;
};
