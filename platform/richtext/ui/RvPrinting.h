#pragma once
// Printing, quick print and print preview of lesson documents through Qt PrintSupport.
#include <QString>

class QPrinter;
class QWidget;
class TRvDocument;

// Prints with the document's page margins; false (and a message) when the printer fails.
bool RvPrint(TRvDocument& doc, QPrinter* printer, QString* error);
// Prints on the default printer without asking.
bool RvQuickPrint(TRvDocument& doc, const QString& title, QString* error);
// Shows the preview dialog; returns its result.
int RvPrintPreview(TRvDocument& doc, const QString& title, QWidget* parent);
// The print dialog, then printing.
bool RvPrintWithDialog(TRvDocument& doc, const QString& title, QWidget* parent, QString* error);
