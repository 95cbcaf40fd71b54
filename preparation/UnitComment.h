#pragma once
// "发表评论": a comment of at most 500 bytes of the Chinese code page on one package, sent on
// "保存".
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TfrmComment : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmComment(QWidget* parent = nullptr);

  static constexpr int kContentBytes = 500;
  qint64 PackageID = 0;
  qint64 NewID = 0;  // the comment's ID once sent
  QPlainTextEdit* mmoContent;
  QPushButton* btnSave;
  QPushButton* btnCancel;

  void btnSaveClick();
};
