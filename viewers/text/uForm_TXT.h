#pragma once
// The text viewer "Form_TXT": a memo over a plain text file, editable unless opened read-only.
#include <QPointer>
#include <QWidget>

#include "TxtDocument.h"

class QPlainTextEdit;

inline const QString kTxtInfoCaption = QStringLiteral("信息");
inline const QString kTxtReadOnlyMsg = QStringLiteral("当前文档为只读状态");
inline const QString kTxtBadSaveNameMsg = QStringLiteral("另存文件名格式不对");
inline const QString kTxtOpenFailedMsg = QStringLiteral("打开文件失败");
inline const QString kTxtSaveFailedMsg = QStringLiteral("保存文件失败");

class TForm_TXT : public QWidget {
  Q_OBJECT
 public:
  explicit TForm_TXT(QWidget* parent = nullptr);

  // Only for names ending in "txt" or "text"; a missing file opens an empty memo under that name.
  // A file that cannot be read (or is too large) shows the open failure and opens nothing, so that a
  // later save cannot write an empty memo over it.
  bool InOpenTXTFile(const QString& TXTFileName, bool IsReadOnly);
  // SaveType 1 writes OpenedFileName, 2 writes NewName (which must end in "txt").
  bool InSaveTXTFile(int SaveType, const QString& NewName = QString());
  void InCloseTXTFile();

  QPlainTextEdit* mmo_TXT = nullptr;
  QString OpenedFileName;
  bool TXTIsOpen = false;
  bool TXTReadOnly = false;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool WriteTo(const QString& fileName);

  TTxtEncoding FEncoding = TTxtEncoding::Utf8;
  QString FLineBreak = QStringLiteral("\r\n");
};

// The last created text viewer; cleared when its close question runs.
extern QPointer<TForm_TXT> Form_TXT;
