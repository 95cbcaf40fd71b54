#pragma once
// The picture viewer "Pic": the picture view with drag mode, zoom buttons, the zoom box and quarter
// turns.
#include <QPointer>
#include <QWidget>

class QAction;
class QComboBox;
class QToolBar;
class QToolButton;
class TPicView;

inline const QString kPicOpenFailedMsg = QStringLiteral("打开文件失败");
inline const QString kPicZoomWhole = QStringLiteral("整页");
inline const QString kPicZoomWidth = QStringLiteral("宽度适中");
inline const QString kPicZoomHeight = QStringLiteral("高度适中");

class TPicForm : public QWidget {
  Q_OBJECT
 public:
  explicit TPicForm(QWidget* parent = nullptr);

  // The read-only flag has no effect; a file that does not decode shows the failure and an empty view.
  bool InOpenPicFile(const QString& PicFileName, bool IsReadOnly);

  void MovePicClick();
  void ZoomOutClick();
  void ZoominClick();
  void ZoomComBoxChange();
  void RightRotateClick();
  void LeftRotateClick();
  void MagnifierActExecute();
  void RemoveMagnifier();
  void FormResize();

  TPicView* img = nullptr;
  QToolBar* sToolBar1 = nullptr;
  QToolButton* MovePic = nullptr;
  QToolButton* ZoomOut = nullptr;
  QComboBox* ZoomComBox = nullptr;
  QToolButton* Zoomin = nullptr;
  QToolButton* RightRotate = nullptr;
  QToolButton* LeftRotate = nullptr;
  QAction* MovePicAct = nullptr;
  QAction* MagnifierAct = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows text in the box while its change event is detached.
  void ShowZoomText(const QString& text);
  void imgMouseMove();
  void imgMouseLeave();

  bool FBoxDetached = false;
};

extern QPointer<TPicForm> PicForm;
