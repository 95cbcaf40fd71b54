#pragma once
// "下载备课包资源": saves the chosen file resources of a package under their display names into a
// folder of the user's choice, one after another.
#include "uPackFetch.h"

class QCheckBox;
class QToolButton;

class TfrmDownloadFile : public TPackFetchWindow {
  Q_OBJECT
 public:
  inline static const QString kCaption = QStringLiteral("下载备课包资源");
  inline static const QString kDownload = QStringLiteral("下载");
  inline static const QString kWaiting = QStringLiteral("等待下载");
  inline static const QString kDropped = QStringLiteral("取消下载");
  inline static const QString kPickFolder = QStringLiteral("选择保存路径");
  inline static const QString kNoFolder = QStringLiteral("请指定保存路径！");
  inline static const QString kFolderMissing = QStringLiteral("指定的保存路径不存在！");
  inline static const QString kExists = QStringLiteral(" 已存在！");
  inline static const QString kReplace = QStringLiteral("要替换它吗？");
  inline static const QString kNotDeleted = QStringLiteral("未能删除已存在的文件 ");
  inline static const QString kNotDeletedEnd = QStringLiteral(" ，取消下载该资源！");
  inline static const QString kNothingTicked = QStringLiteral("请勾选需要下载的资源！");
  inline static const QString kFinished = QStringLiteral("已成功下载选择的资源");
  inline static const QString kOpenQuestion = QStringLiteral("选择的资源已成功下载！是否打开所在目录查看？");

  explicit TfrmDownloadFile(QWidget* parent = nullptr);

  // The opener of the detail window: the package as loaded there, shown modally.
  static void Execute(const rTaskInfo& task, QWidget* parent = nullptr);

  void LoadPackage();
  // The display name a row is saved under, before numbering: one plain file name; a lesson plan
  // ends in ".rvf".
  static QString SaveName(const rTask& row);

  bool RowTicked(int row) const;
  // A click on a cell of a data row, or on the header's box (row -1).
  void ToggleRow(int row);
  void ToggleAll();

  QCheckBox* chkHeader = nullptr;
  QLineEdit* edt_SavePath = nullptr;
  QToolButton* btnSavePath = nullptr;

 protected:
  void showEvent(QShowEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  int NextRow(int row) const override;
  QString RowFileName(int row) const override;
  QString RowFolder(int row) const override;
  void AllFetched() override;
  int CountedRows() const override { return iSelectCount; }

 private:
  void SetTicked(int row, bool ticked);
  void PlaceHeaderBox();
  void ChooseFolder();
  void StartDownload();

  QString tmpExportFolder_;
  QHash<int, QString> fileNames_;
  int iSelectCount = 0;
  bool loaded_ = false;
};
