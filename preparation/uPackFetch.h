#pragma once
// What the package export window and the package resource download window share: the grid of a
// package's file resources, and fetching the rows one at a time from the file server (the ticket
// from the resource platform, the transfer through the transfer client, the completion on 105),
// paced by a timer that stops itself at the start of every tick.
#include <QDialog>
#include <QTimer>

#include "CommonIntf_Ruv.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;

class TPackFetchWindow : public QDialog {
  Q_OBJECT
 public:
  // The words of one window: the row states, the hint and the failure texts.
  struct TTexts {
    QString waiting, running, done, failed;
    QString hintPrefix;  // "正在提取资源文件(" + n + "/" + count + ")..."
    QString fetchFailed;
    QString closeQuestion;
    QString idleCaption;
    QString nothingNotice;
  };

  qint64 CurrentTaskID = 0;
  QString CurrentTaskName;
  rTaskInfo Task;

  QTableWidget* AdvGrid_downloading = nullptr;
  QLabel* lbl_PacksName = nullptr;
  QProgressBar* sProgressBar1 = nullptr;
  QLabel* lbl_Hint = nullptr;
  QLineEdit* edtResultShow = nullptr;
  QPushButton* btn_Export = nullptr;
  QTimer tmr1;

  // The grid's column of the state; the name, progress and hidden columns follow it.
  int StateColumn() const { return stateColumn_; }
  QString RowState(int row) const;
  int RowProgress(int row) const;
  int ResourceRowCount() const;

  static inline const QString kCancelCaption = QStringLiteral("取消");

 protected:
  TPackFetchWindow(const TTexts& texts, int stateColumn, QWidget* parent);
  ~TPackFetchWindow() override;

  // Builds the controls around the grid; extra widgets of the window go into topExtra.
  void BuildLayout(const QString& caption, QWidget* topExtra, QWidget* pathRow);
  void FillGrid();
  const rTask& RowTask(int row) const { return rows_.at(row); }

  // The row to fetch after row (-1: the first); -1 when none is left.
  virtual int NextRow(int row) const = 0;
  // The file name and folder a row is fetched into.
  virtual QString RowFileName(int row) const = 0;
  virtual QString RowFolder(int row) const = 0;
  // Every counted row has been fetched.
  virtual void AllFetched() = 0;
  // A fetch failed (after the row and the timer were set); before the message is shown.
  virtual void FetchFailed() {}
  // Rows counted for this run (the hint's total).
  virtual int CountedRows() const = 0;

  void SetRowState(int row, const QString& state);
  void SetRowProgress(int row, int value);
  // Resets the run: no current row, bar 0, hint "...".
  void BeginRun(int step);
  void StopRunningTransfer();
  bool Running() const;
  void SetHint(const QString& text);
  void FitName();

  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void reject() override;
  // Asks the close question while a run is on; true when the window may go (and it is going).
  bool ConfirmClose();
  void resizeEvent(QResizeEvent* e) override;
  void showEvent(QShowEvent* e) override;

  int DownloadRowIndex = -1;
  QString sTaskId;
  int OneTaskInterval = 0;
  int DoloadingCount = 0;
  const TTexts texts_;
  bool closing_ = false;
  bool busy_ = false;  // a step that cannot be interrupted is running

 private:
  void Tick();
  void StartRow(int row);
  bool ExtractOneResource(int row);
  void Fail(const QString& message);
  QString AlternatingHint() const;
  void FitRowNames();

  const int stateColumn_;
  lTask rows_;
  QString transferUid_, transferName_;
};
