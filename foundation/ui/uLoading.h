#pragma once
// The loading box that list loads show while a web request runs: borderless, on top, centred on
// the program's main window. One at most, held by frmLoading; it frees itself when closed.
#include <QPointer>
#include <QWidget>

class QLabel;

inline const QString kLoadingDefaultText = QStringLiteral("正在加载数据，请稍候...");

class TfrmLoading : public QWidget {
  Q_OBJECT
 public:
  explicit TfrmLoading(QWidget* parent = nullptr);
  QLabel* lbl_Hint;

 protected:
  void closeEvent(QCloseEvent* event) override;
};

extern QPointer<TfrmLoading> frmLoading;

// Shows the box with text (the default text when blank), or changes the text of the box already
// showing and brings it to the front; it is drawn before this returns.
void ShowLoading(const QString& text = QString());
// Closes the box when there is one.
void CloseLoading();
