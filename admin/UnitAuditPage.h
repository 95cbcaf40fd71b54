#pragma once
// What the two list pages of the review page share: the filters, the sort buttons, the paged
// list with check marks, the detail panel (package data and share records, participating
// teachers, comments) and opening a package read-only in the task detail window.
#include <QStringList>
#include <QWidget>
#include <functional>

#include "CommonIntf_Ruv.h"
#include "UnitAuditRules.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TCheckList;
class TPageBar;
class TSortBar;

inline const QString kTeachersFailed = QStringLiteral("获取任务参与教师列表失败！\r\r错误信息：");
inline const QString kCommentsFailed = QStringLiteral("获取授课反思列表失败！\r\r错误信息：");
inline const QString kOpenOneOnly = QStringLiteral("一次只允许勾选一个备课包进行打开备课包操作！");
inline const QString kOpenNone = QStringLiteral("请先选中想要操作的备课包！");

// The comment memo of the two review dialogs (at most 50 bytes of the ANSI code page, cut while
// typing) and their "确定" / "取消" row, added to the dialog's layout.
QPlainTextEdit* CommentMemo(QWidget* owner, QVBoxLayout* layout);
void OkCancelRow(QWidget* owner, QVBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel);

class TAuditListPage : public QWidget {
  Q_OBJECT
 public:
  // Filters
  QComboBox* cboPackType;
  QComboBox* cbb_LessonType;
  QComboBox* cbbGradeSubject;
  QLineEdit* edtKey;
  QCheckBox* chk_Choice;
  QPushButton* btnSearch;
  QPushButton* btnClear;
  QStringList fSubjectGradeID;
  // List
  TSortBar* tlbSort;
  TPageBar* pnlPage;
  QCheckBox* chkAll;
  QTreeWidget* lvPacks;
  QLabel* lblNoData;
  QPushButton* btnOpen;
  // The list above, the details below.
  QSplitter* splitDetail;
  // Detail: "审核信息"
  QTabWidget* pcPacksInfo;
  QWidget* tabAudit;
  QWidget* tabTeachers;
  QWidget* tabComments;
  QLineEdit* edtName;
  QLineEdit* edtPackType;
  QLineEdit* edtSubject;  // property "tag": the subject ID; edtGrade and edtChapter likewise
  QLineEdit* edtGrade;
  QLineEdit* edtChapter;
  QLineEdit* edtClassHour;
  QLineEdit* edtClass;
  QLineEdit* edtLessonType;
  QLineEdit* edtCurrency;
  QLineEdit* edtCost;
  QPlainTextEdit* mmoDesc;
  QTreeWidget* lvAuditList;
  QLineEdit* edtSubmitUser;
  QLineEdit* edtSubmitDept;
  QPlainTextEdit* mmoSubmitDesc;
  QLineEdit* edtVerifyUser;
  QLineEdit* edtVerifyDept;
  QLineEdit* edtAuditDept;
  QPlainTextEdit* mmoVerifyView;
  // "参与老师", "评论"
  QTreeWidget* lvTeachers;
  QTreeWidget* lvIntrospectionList;
  QPlainTextEdit* mmoIntrospection;
  lIntrospection fIntrospectionList;

  int AuditLevel = 0;
  int fiColPID = 12;  // sub-item of the package ID
  bool bNoChoice = false;

  // Sub-item k of the list is column k + 1; column 0 holds the check box and the excellent mark.
  static int Col(int subItem) { return subItem + 1; }
  QString SubItem(QTreeWidgetItem* item, int subItem) const;
  qint64 PackageIDOf(QTreeWidgetItem* item) const;

  void ShowPackageDetail();
  void ClearDetail();

  // "查询" and "清空" of the list.
  virtual void btnSearchClick() = 0;
  virtual void btnClearClick() = 0;

 protected:
  explicit TAuditListPage(QWidget* parent);
  // The subclass's page data and load.
  virtual const rTaskList& Page() const = 0;
  virtual void LoadPage(int page) = 0;
  // First of the four counters ("浏览量" .. "评分") among the sub-items.
  virtual int CounterSubItem() const = 0;

  // Builds the common widgets; the subclass adds its own filters to filterRow before and its
  // buttons to actionRow.
  void BuildPage(const QStringList& columnCaptions, int hiddenFrom);
  QHBoxLayout* filterRow = nullptr;
  QHBoxLayout* actionRow = nullptr;
  QVBoxLayout* mainLayout = nullptr;
  void FillCommonCombos();
  auditrules::TFilters ReadFilters() const;
  void ClearCommonFilters();
  // Controls a load disables until it succeeds.
  void SetQueryControlsEnabled(bool enabled);
  void ShowRowsOrEmpty();
  void AddMark(QTreeWidgetItem* item, bool choiced);
  QList<QTreeWidgetItem*> CheckedRows() const;

  // "查询", "清空", the sort buttons and "精品备课包" of either list.
  void ConnectQueryControls();
  // The search both lists run: the keyword check, "查询" off while fillQuery writes the list's
  // query, then page 1.
  void Search(const std::function<void()>& fillQuery);
  // One page of a list: the sort buttons and "精品备课包" go into the kept query, a copy of it asks
  // for the page, the reply lands in into and each package's cells after the check box and the
  // row number come from cells. False (after the error box) when the load failed.
  bool LoadPacks(rPacksListParam& kept, int page, const QString& loading, const QString& failed,
                 rTaskList& into, const std::function<QStringList(const rTask&)>& cells);
  // The cells both lists show: "备课包名称" to "负责人", and the four counters "浏览量" to "评分".
  static QStringList NameToMaster(const rTask& t);
  static QStringList Counters(const rTask& t);

  void OpenClick();
  void OpenPackage(QTreeWidgetItem* item);
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SizeDetails();
  // The details' height at most until the reviewer moves the splitter (the list has the rest).
  static constexpr int kDetailHeight = 230;
  bool detailMoved_ = false;
  void ShowAuditRecord();
  void ShowIntrospection();
  TCheckList* checks_ = nullptr;
};
