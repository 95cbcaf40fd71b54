#pragma once
// The textbooks and chapters editor "教材章节": the local Books table as a grid with a full-text
// filter, the current textbook's chapters as a tree with the book as its root; every change goes
// to the server, after which the affected local table is downloaded again.
#include <QDialog>
#include <QPointer>
#include <memory>

#include "CommonIntf_Ruv.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTreeWidgetItem;
class TDBTreeView;
class TRuvErrorBoxScope;

namespace books_text {
inline const QString kBooksQueryFailed = QStringLiteral("查询教材信息失败！\r\r错误信息：");
inline const QString kChaptersQueryFailed = QStringLiteral("查询章节信息失败！\r\r错误信息：");
inline const QString kChapterFetchFailed = QStringLiteral("获取章节列表失败！\r\r错误信息：");
inline const QString kBooksNotQueried = QStringLiteral("请先查询出教材信息然后再进行操作！");
inline const QString kNoBooks = QStringLiteral("没有可以操作的教材信息！");
inline const QString kSelectBook = QStringLiteral("请先选中需要修改的教材！");
inline const QString kSelectBookForChapter = QStringLiteral("请先选中需要操作的教材！");
inline const QString kBookAddFailed = QStringLiteral("新增教材失败！\r\r错误信息：");
inline const QString kBookEditFailed = QStringLiteral("修改教材信息失败！\r\r错误信息：");
inline const QString kBookDeleteFailed = QStringLiteral("删除教材失败！\r\r错误信息：");
inline const QString kChaptersNotQueried = QStringLiteral("请先查询出章节信息然后再进行操作！");
inline const QString kNoChapters = QStringLiteral("没有可以操作的章节信息！");
inline const QString kSelectChapter = QStringLiteral("请先选中需要修改的章节！");
inline const QString kRootRefused = QStringLiteral("请选择教材下面的章节进行操作！");
inline const QString kChapterHasChildren =
    QStringLiteral("当前章节下面存在子章节，不允许删除！请先删除其子章节。");
inline const QString kNoChapterName = QStringLiteral("未输入章节名称！");
inline const QString kChapterAddFailed = QStringLiteral("新增章节失败！\r\r错误信息：");
// The chapter edit's failure box says "textbook information", as the platform always has.
inline const QString kChapterEditFailed = QStringLiteral("修改教材信息失败！\r\r错误信息：");
inline const QString kChapterDeleteFailed = QStringLiteral("删除章节失败！\r\r错误信息：");
inline QString ConfirmBookDelete(const QString& name) {
  return QStringLiteral("确认要删除“") + name + QStringLiteral("”吗？") + QStringLiteral("\r") +
         QStringLiteral("教材为系统基础数据，删除已被引用的教材会造成系统错误，请谨慎操作！");
}
inline QString ConfirmChapterDelete(const QString& name) {
  return QStringLiteral("确认要删除“") + name + QStringLiteral("”吗？") + QStringLiteral("\r") +
         QStringLiteral("章节为系统基础数据，删除已被引用的章节会造成系统错误，请谨慎操作！");
}
inline const QString kNeedBookName = QStringLiteral("请输入教材名称！");
inline const QString kNeedPublish = QStringLiteral("请选择出版社！");
inline const QString kNeedSubject = QStringLiteral("请选择学科！");
inline const QString kNeedGrade = QStringLiteral("请选择年级！");
inline const QString kNeedPart = QStringLiteral("请输入分册！");
}  // namespace books_text

// "教材编辑": Enter moves to the next field, Escape closes; name and part hold at most 50 bytes
// of code page 936.
class TfrmBooksEdit : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kMaxBytes = 50;
  explicit TfrmBooksEdit(QWidget* parent = nullptr);
  // Fills the fields from a record (the lists positioned on equal texts).
  void SetBook(const rBooks& book);
  rBooks Book() const;

  QLineEdit* edtBookName;
  QComboBox* cbbPublish;
  QComboBox* cbbSubject;
  QComboBox* cbbGrade;
  QLineEdit* edtPart;
  QPushButton* btnOK;
  QPushButton* btnCancel;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void OkClick();
};

class TfrmBooks : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmBooks(QWidget* parent = nullptr);
  ~TfrmBooks() override;

  void LoadBooks();
  void LoadChapters(qint64 bookId);
  bool RefreshChapters(qint64 bookId);

  QTableWidget* grdBooks;
  QLineEdit* edtFilter;
  QPushButton* btnFilter;
  QPushButton* btnBookAdd;
  QPushButton* btnBookEdit;
  QPushButton* btnBookDelete;
  TDBTreeView* tvChapter;
  QPushButton* btnChapterAdd;
  QPushButton* btnChapterEdit;
  QPushButton* btnChapterDelete;
  QPushButton* btnClose;
  QSplitter* splitter;

  // The current textbook, or null.
  const rBooks* CurrentBook() const;
  bool BooksOpen() const { return booksOpen_; }
  bool ChaptersOpen() const { return chaptersOpen_; }
  const QString& Filter() const { return filter_; }
  // Makes the grid row of that book current; false when it is not shown.
  bool LocateBook(qint64 id);

 private:
  bool OpenBooksQuery();
  bool OpenChaptersQuery(qint64 bookId);
  void ShowBooks();
  void BookChanged();
  void ShowChapterTree();
  const rChapter* ChapterOf(qint64 id) const;
  bool BooksChecks(const QString& noSelection);
  bool ChapterChecks(QTreeWidgetItem*& node);
  bool ReloadBooks();
  void ReloadChapters(qint64 bookId);
  void FilterClick();
  void BookAddClick();
  void BookEditClick();
  void BookDeleteClick();
  void ChapterAddClick();
  void ChapterEditClick();
  void ChapterDeleteClick();

  std::unique_ptr<TRuvErrorBoxScope> errorBox_;
  lBooks books_;
  lChapter chapters_;  // the root row (ID 0) included
  QList<int> shown_;   // indices into books_ of the grid's rows
  QString filter_;
  qint64 shownBook_ = -1;
  bool booksOpen_ = false;
  bool chaptersOpen_ = false;
  bool filling_ = false;
};
extern QPointer<TfrmBooks> frmBooks;
