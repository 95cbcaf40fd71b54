#pragma once
// "新建互联网资源引用" / "编辑互联网资源引用": the name, address and description of a link of a task's
// content tree. Its "确定" refuses blank or overlong texts and a sibling link's name, and asks
// before a second link to the same address.
#include <QDialog>
#include <QPointer>
#include <functional>

#include "UnitPreTaskSplitFolder.h"

class QPlainTextEdit;

inline const QString kNewLinkCaption = QStringLiteral("新建互联网资源引用");
inline const QString kEditLinkCaption = QStringLiteral("编辑互联网资源引用");
inline constexpr int kLinkNameLimit = 50;
inline constexpr int kLinkAddressLimit = 255;
inline constexpr int kLinkCommentLimit = 200;
inline constexpr int kLinkKind = 50;

enum class TLinkField { None, Name, Address, Comment };

struct TLinkCheck {
  TDialogVerdict Verdict = TDialogVerdict::Ok;
  QString Message;                      // shown for a refusal
  TLinkField Focus = TLinkField::None;  // the box that takes the focus
};

// The rule of "确定"; ask: the OK/Cancel question for a link with the same address (true goes on).
TLinkCheck CheckLink(const QString& caption, const QString& name, const QString& address,
                     const QString& comment, bool hasSelection, bool hasParent,
                     const QList<TSiblingNode>& nodes, qint64 editingId,
                     const std::function<bool(const QString&)>& ask);

class TfrmPreTaskSplitURL : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmPreTaskSplitURL(QWidget* parent = nullptr);

  QLineEdit* edtPreparingName = nullptr;
  QPlainTextEdit* mmoRefURL = nullptr;
  QPlainTextEdit* mmoPreparingComm = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

  bool HasSelection = false;
  bool HasParent = false;
  QList<TSiblingNode> Siblings;
  qint64 EditingID = 0;

  void btnOKClick();
};
extern QPointer<TfrmPreTaskSplitURL> frmPreTaskSplitURL;
