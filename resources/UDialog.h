#pragma once
// Application message boxes with the caption "提示", shown through the foundation's message layer.
#include <QString>

class TQovDialog {
 public:
  void ShowError(const QString& text) const;
  void ShowInfo(const QString& text) const;
};

// Lives from program start to end.
extern const TQovDialog QovDialog;
