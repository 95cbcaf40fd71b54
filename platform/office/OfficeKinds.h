#pragma once
// What the bytes of a file named as a Word, Excel or PowerPoint document are, before any
// LibreOffice sees them. Both roads of the converter (the helper kept running and soffice per
// conversion) take a document only when it passes here; the helper then checks deeper.
#include <QByteArray>
#include <QString>

namespace office_kinds {

enum class TKind {
  Document,   // a container an Office import reads: OOXML or ODF (zip), OLE2, RTF, HTML or XML
  TextTable,  // comma- or tab-separated text under a workbook name, as web systems export lists
  Refused,    // plain text or other bytes under an Office name: damage, never the document
};

struct TLook {
  TKind Kind = TKind::Refused;
  QString Why;           // for Refused
  char Separator = ',';  // for TextTable: ',' or '\t'
  QByteArray Utf8;       // for TextTable: the text, decoded from UTF-8 or GBK
  QByteArray Encoding;   // for TextTable: "UTF-8" or "GBK", as it was written
  // LibreOffice's import filter with its options where its own detection would open the document
  // in the wrong module (an HTML page under a Word name opens as a web page, which exports blank
  // pages; a text table needs its separator and character set), else empty.
  QString Filter;
};

// suffix: the file's extension, lower case, without the dot.
TLook Look(const QByteArray& bytes, const QString& suffix);

}  // namespace office_kinds
