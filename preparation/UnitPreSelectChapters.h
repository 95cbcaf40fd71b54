#pragma once
// "章节选择": the textbooks of one subject and grade with their chapter trees, from the lists held
// in memory. In select mode the user picks a chapter; in browse mode it only shows where one lies.
#include <QDialog>
#include <QPointer>

#include "CommonIntf_Ruv.h"
#include "UnitPreTypes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TfrmPreSelectChapters : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreSelectChapters(QWidget* parent = nullptr);

  qint64 SelectChapterID = 0;
  QString SelectChapterName;
  QString SelectPressName;
  FormOptState OptSatate = sNormal;
  int TreeLoops = 0;

  QLineEdit* edtSubject;  // "Tag": subject ID
  QLineEdit* edtGrade;    // "Tag": grade ID
  QComboBox* cbbPublish;
  QTreeWidget* tv;
  QLabel* lblEmpty;
  QWidget* pnl1;
  QPushButton* btnOK;
  QPushButton* btnCancel;

  void SelectPublisher(const QString& name);
  // Builds the tree for the subject, grade and publisher names.
  void BuildTree(const QString& subject, const QString& grade, const QString& publisher);
  void btnOKClick();
  // The level of an item (0 textbook, 1 top chapter, ...).
  static int Level(const QTreeWidgetItem* item);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool shown_ = false;
};
extern QPointer<TfrmPreSelectChapters> frmPreSelectChapters;
