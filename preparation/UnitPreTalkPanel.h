#pragma once
// The discussion of one preparation node ("备课讨论"), shared by the base page, the lesson-plan
// editor and the folder page: a bar with the "备课讨论" check box, and the group with the talks, the
// entry and "刷新"/"发言". The node is the selection of the task window (CurTaskInfo).
#include <QWidget>

#include "CommonIntf_Ruv.h"

class QCheckBox;
class QGroupBox;
class QPlainTextEdit;
class QPushButton;
class QTextEdit;

inline constexpr int kTalkMaxBytes = 250;

class TTalkPanel : public QWidget {
  Q_OBJECT
 public:
  explicit TTalkPanel(QWidget* parent = nullptr);

  QWidget* pnlTalkBar;       // the bar with the check box
  QCheckBox* chkTalk;        // "备课讨论"
  QGroupBox* grpTalk;        // "备课讨论", hidden at creation
  QTextEdit* rvTalk;         // the talks, read only
  QWidget* pnlEntry;         // the entry with its buttons
  QPlainTextEdit* memTalk;   // at most 250 ANSI bytes
  QPushButton* btnRefresh;   // "刷新"
  QPushButton* btnPost;      // "发言"
  lTalk TalkList;

  // Whether the bar (and so the discussion) is offered, and whether one may write.
  void SetBarVisible(bool visible);
  void SetEntryVisible(bool visible);
  bool BarVisible() const;

  // The talks of node into the view; false (with its box) when the server refused.
  bool LoadTalks(qint64 node);
  void ScrollToEnd();
  void btnRefreshClick();
  void btnPostClick();

 private:
  bool barVisible_ = true;
};
