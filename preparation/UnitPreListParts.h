#pragma once
// What the paged list windows of lesson preparation build alike: the task page, the package page
// and the package search dialog. Their tool and filter bars, the flat list of one row a task or
// package, the side pane with its information tabs that folds to a strip, the read-only boxes of a
// task's base data, the participants tab, the navigator of the pages, and the steps they take alike
// on a row (the press that selects it, the confirmation that names it, deleting a task's root,
// opening a package for browsing). Each window keeps its own texts, object names and sizes; the
// rows of the lists are filled from the window's own records.
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

#include "CommonIntf_Ruv.h"
#include "UnitPrePacksQuery.h"

class QComboBox;
class QEvent;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// The navigator of a paged list: "共" + count + "页，第", the page spinner (held between 1 and the
// count), "页", "首页", "上一页", "下一页", "尾页", "转到". Hidden and disabled until a page is shown.
// With no pages it reads "共0页，第" with 0 in the spinner, and "尾页" and "转到" are disabled: there
// is no page at the end or beyond to go to.
class TListPager : public QWidget {
  Q_OBJECT
 public:
  explicit TListPager(QWidget* parent = nullptr);

  QLabel* lblPageCount;
  QSpinBox* spnPage;
  QPushButton *btnFirst, *btnPrev, *btnNext, *btnLast, *btnGo;

  // Runs with the page a button asks for; "转到" beyond the count shows "超出页码范围！" instead.
  std::function<void(int page)> OnPage;
  // Shows and enables the navigator with the reply's page index and count.
  void ShowPage(int pageIndex, int pageCount);
  // Hidden and disabled: while a list loads, and after a load that failed.
  void Withdraw();
  int PageIndex() const { return index_; }
  int PageCount() const { return count_; }

 private:
  int index_ = 0;
  int count_ = 0;
};

namespace prelist {

// A push button or a checkable mode button (text only, 28 pixels high) of a tool bar.
QPushButton* Button(QWidget* parent, const char* name, const QString& text);
QToolButton* ModeButton(QWidget* parent, const char* name, const QString& text);
// A filter list of the package windows: 110 pixels at the least.
QComboBox* FilterCombo(QWidget* parent, const char* name);

// A labelled cell of a filter bar or an information tab: the box, or a layout holding it.
struct TCell {
  const char* Text;
  QWidget* Box;
  QLayout* Layout = nullptr;
};
// Lays the cells out perRow to a row, each as its label and its box side by side.
void AddFilterCells(QGridLayout* grid, QWidget* parent, const QList<TCell>& cells, int perRow,
                    Qt::Alignment labelAlignment);
// One cell a row from firstRow on, the labels right-aligned at the top of their row; the button
// stands beside the box it belongs to (the chapter's "..."). Returns the row after the last.
int AddInfoRows(QGridLayout* grid, QWidget* parent, const QList<TCell>& cells, int firstRow,
                QWidget* buttonBox = nullptr, QWidget* button = nullptr);

// A read-only box of an information tab.
QLineEdit* InfoBox(QWidget* parent, const char* name);
// The narrow "..." beside the chapter box ("btnChapter").
QPushButton* ChapterButton(QWidget* parent);

// The keyword box of the package windows: "请输入备课包名称", at most 255 bytes of the ANSI code
// page.
QLineEdit* PacksKeywordBox(QWidget* parent);
// The filter texts of the package windows' lists and keyword for "查询".
TPacksFilter PacksFilterOf(const QString& selectType, const QComboBox* packType, const QComboBox* subject,
                           const QComboBox* grade, const QComboBox* lessonType, const QComboBox* range,
                           const QString& keyword);
// "没有检索到符合条件的记录！" over a list, hidden until a load finds nothing.
QLabel* NoRecordsNotice(QWidget* over, const char* name);

// A list of one row a record: no tree lines, not editable, one whole row selected at a time.
QTreeWidget* FlatList(QWidget* parent, const char* name, const QStringList& headers);
QTreeWidgetItem* SelectedRow(const QTreeWidget* list);
// A mouse press on the list's viewport selects the row under the pointer, whatever the button; a
// press below the last row clears the selection. Other events are left alone.
void PressSelectsRow(QTreeWidget* list, QEvent* event);

// The side pane of a list window: a 9-pixel hot spot ("btnInfoToggle") that folds the pane
// ("pnlInfo", width pixels wide) to the strip and opens it again, and the tabs of the pane, at its
// bottom. Both are added to row.
struct TInfoPane {
  QToolButton* Toggle;
  QWidget* Panel;
  QTabWidget* Tabs;
};
TInfoPane AddInfoPane(QWidget* page, QHBoxLayout* row, int width, const char* tabsName);
void SetInfoPaneCollapsed(const TInfoPane& pane, bool collapsed);

// The read-only boxes of a task's or a package's base data that both pages show.
struct TTaskBoxes {
  QLineEdit *Name, *PackType, *Subject, *Grade, *Chapter, *ClassHour, *Class, *LessonType;
  QPlainTextEdit* Comm;
};
// Name, preparation type, subject (its ID as the box's tag), grade (tag), chapter (tag), lesson
// hours, class, lesson type without the "all" text and the description of t.
void ShowTaskBoxes(const TTaskBoxes& boxes, const rTask& t);
// Every box empty and without its tag.
void ClearTaskBoxes(const TTaskBoxes& boxes);

// The participants tab "lvTeachers": "序号", "姓名", "年级学科", "所在学校", "状态".
QTreeWidget* TeachersList();
// Fills it with the participants of a task or package; a refusal shows failure + the server's text.
bool LoadTeachers(QTreeWidget* list, qint64 taskID, const QString& failure);

// The keyword box's text is refused: "关键字不能包含下列任何字符 …" is shown and the box emptied.
// Returns refused.
bool RefuseKeyword(QLineEdit* box, bool refused);
// "确认要" + verb + "【" + the name cut to 30 characters and "..." + "】" + noun + "吗？" + tail,
// asked with OK and Cancel.
bool ConfirmNamed(const QString& verb, const QString& name, const QString& noun, const QString& tail);
// Deletes a task or a package (noun "备课任务" or "备课包") by its root node (kind 1) after the
// question "确认要删除【name】" + noun + "吗？" with its warning that nothing brings it back; then
// noun + "已删除！", or "删除" + noun + "失败！\r" + the server's text. True when it was deleted.
bool DeleteRootAsked(const QString& noun, const QString& name, qint64 taskID);
// The detail window, modal, browsing a finished package; freed afterwards.
void BrowsePackage(qint64 packageID, qint64 shareScopeID = 0);

// Shows the loading box for as long as it lives, whatever way the load ends.
class TLoadingShown {
 public:
  explicit TLoadingShown(const QString& text);
  ~TLoadingShown();
  TLoadingShown(const TLoadingShown&) = delete;
  TLoadingShown& operator=(const TLoadingShown&) = delete;
};

}  // namespace prelist
