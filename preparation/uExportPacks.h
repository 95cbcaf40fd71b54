#pragma once
// "导出备课包": fetches every file resource of a finished package into a private export folder,
// writes the content description beside them and packs the folder into one ".QovPacks" file.
#include "uPackFetch.h"

class TfrmExportPacks : public TPackFetchWindow {
  Q_OBJECT
 public:
  inline static const QString kCaption = QStringLiteral("导出备课包");
  inline static const QString kExport = QStringLiteral("导出");
  inline static const QString kFilter = QStringLiteral("备课包(*.QovPacks)");
  inline static const QString kReplaceQuestion = QStringLiteral("已存在！确认替换它吗？");
  inline static const QString kReplaceCaption = QStringLiteral("确认另存为");
  inline static const QString kFolderFailed = QStringLiteral("导出备课包时发生异常！");
  inline static const QString kPackFailed = QStringLiteral("导出备课包时发生异常！\r\r错误信息：");
  inline static const QString kPacking = QStringLiteral("正在生成导出备课包...");
  inline static const QString kExported = QStringLiteral("已成功导出备课包：");
  inline static const QString kOpenQuestion = QStringLiteral("备课包已成功导出！是否打开所在目录查看？");

  explicit TfrmExportPacks(QWidget* parent = nullptr);
  ~TfrmExportPacks() override;

  // The opener of the detail window: the package as loaded there, shown modally.
  static void Execute(const rTaskInfo& task, QWidget* parent = nullptr);

  // Fills the name and the grid from the fields (what showing the window does).
  void LoadPackage();
  const QString& ExportFileName() const { return exportFileName_; }
  const QString& ExportFolder() const { return tmpExportFolder_; }

 protected:
  void showEvent(QShowEvent* e) override;
  int NextRow(int row) const override;
  QString RowFileName(int row) const override;
  QString RowFolder(int row) const override;
  void AllFetched() override;
  void FetchFailed() override;
  int CountedRows() const override { return ResourceRowCount(); }

 private:
  void StartExport();
  void PackExportFolder();
  void RemoveExportFolder();

  QString tmpExportFolder_, exportFileName_, sysTempDir_;
  bool loaded_ = false;
};
