/*
 * Turns the document's stored margins into a Qt page layout and sends the document to a printer
 * directly, after a dialog, or into a preview. The quick, dialog and preview functions each set up
 * their own QPrinter and end in RvPrint, which applies the page layout and prints a clone of the
 * document. Failures come back as false, with a message if the caller passed a place for it.
 */
#include "RvPrinting.h"

#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <memory>

#include "RvUnits.h"
#include "TRvDocument.h"

rvf::Layout RvConvertMargins(const rvf::Layout& l, bool toMm) {
  rvf::Layout o = l;
  if (bool(l.marginsInMm) == toMm) return o;
  // A hundredth of an inch is 0.254 mm, so 100 becomes 25 after rounding, while 25 mm goes back as
  // 98. Repeated switching can therefore shift a margin slightly.
  for (int i = 0; i < 4; ++i)
    o.margins[i] = toMm ? qRound(l.margins[i] * 0.254) : qRound(l.margins[i] / 0.254);
  o.marginsInMm = toMm ? 1 : 0;
  return o;
}

QPageLayout RvPageLayout(const rvf::Layout& l) {
  const bool mm = l.marginsInMm;
  const double k = mm ? 1.0 : 0.01;
  const QMarginsF m(l.margins[0] * k, l.margins[1] * k, l.margins[2] * k, l.margins[3] * k);
  return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, m,
                     mm ? QPageLayout::Millimeter : QPageLayout::Inch);
}

bool RvPrint(TRvDocument& doc, QPrinter* printer, QString* error) {
  if (!printer->isValid()) {
    if (error) *error = QStringLiteral("没有可用的打印机。");
    return false;
  }
  printer->setPageLayout(RvPageLayout(doc.Layout()));
  // Printing paginates a copy so that the editor's own layout is left alone.
  std::unique_ptr<QTextDocument> copy(doc.Doc()->clone());
  copy->print(printer);
  if (printer->printerState() == QPrinter::Error) {
    if (error) *error = QStringLiteral("打印失败。");
    return false;
  }
  return true;
}

bool RvQuickPrint(TRvDocument& doc, const QString& title, QString* error) {
  if (QPrinterInfo::defaultPrinter().isNull()) {
    if (error) *error = QStringLiteral("没有可用的打印机。");
    return false;
  }
  QPrinter printer(QPrinterInfo::defaultPrinter());
  printer.setDocName(title);
  return RvPrint(doc, &printer, error);
}

int RvPrintPreview(TRvDocument& doc, const QString& title, QWidget* parent) {
  QPrinter printer;
  printer.setDocName(title);
  printer.setPageLayout(RvPageLayout(doc.Layout()));
  QPrintPreviewDialog dlg(&printer, parent);
  dlg.setWindowTitle(title);
  QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                   [&](QPrinter* p) { RvPrint(doc, p, nullptr); });
  return dlg.exec();
}

bool RvPrintWithDialog(TRvDocument& doc, const QString& title, QWidget* parent, QString* error) {
  QPrinter printer;
  printer.setDocName(title);
  QPrintDialog dlg(&printer, parent);
  // Cancelling counts as success, so false means that printing failed and not that the user backed
  // out.
  if (dlg.exec() != QDialog::Accepted) return true;
  return RvPrint(doc, &printer, error);
}
