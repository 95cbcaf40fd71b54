/*
 * Turns a document model into one HTML page and saves it together with its pictures. RvExportHtml
 * gives each picture a file name and writes it, then hands the names to RvHtmlOf, where one
 * HtmlWriter appends the markup to a single string. Pictures come before the page because an image
 * run knows its picture just by its index in that list of names. Blocks walks paragraphs and
 * tables, and each table cell goes through Blocks again, so tables can nest.
 */
#include "RvHtmlExport.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include "RvMessages.h"
#include "RvStyles.h"
#include "TRvDocument.h"

using namespace rvf;

namespace {

// HexRgb drops the alpha byte: 0xFF800000 becomes #800000. Callers with an optional background
// test for 0 first, since 0 would come out as black.
QString Css(quint32 argb) {
  return QColor::fromRgba(argb).name(QColor::HexRgb);
}

class HtmlWriter {
 public:
  HtmlWriter(const Document& d, const TRvHtmlOptions& o, const QStringList& files)
      : d_(d), o_(o), files_(files) {}
  QString out;

  void Blocks(const QVector<Block>& blocks) {
    // The list id now open, or -1 for none. A table block counts as -1, so an open list is closed
    // before the table starts; that is what lets the nested Blocks calls for its cells reuse
    // ListClose_.
    int openList = -1;
    for (const Block& b : blocks) {
      const int list = b.kind == Block::Para ? b.para.listId : -1;
      if (list != openList) {
        if (openList >= 0) out += ListClose_;
        if (list >= 0) {
          // Decided once, by the paragraph that opens the list: style 3 gives ul, style 4 gives
          // ol. Later paragraphs with the same list id cannot change the tag.
          const bool ordered = b.para.listStyle >= 4;
          ListClose_ = ordered ? QStringLiteral("</ol>\n") : QStringLiteral("</ul>\n");
          out += ordered ? QStringLiteral("<ol>\n") : QStringLiteral("<ul>\n");
        }
        openList = list;
      }
      if (b.kind == Block::TableBlock && b.table)
        TableOut(*b.table);
      else
        Para(b.para);
    }
    // A list that runs to the last block is closed here, which for a cell means before its closing
    // td.
    if (openList >= 0) out += ListClose_;
  }

 private:
  void Para(const Paragraph& p) {
    const ParaStyle& s = d_.paraStyles[p.style];
    // 1440 twips and 96 CSS pixels both make an inch, so 15 twips are one pixel: an indent of 300
    // twips becomes 20px.
    const double k = d_.layout.units == uTwips ? 1 / 15.0 : 1.0;
    QString style = QStringLiteral("margin:%1px %2px %3px %4px;")
                        .arg(s.spaceBefore * k)
                        .arg(s.rightIndent * k)
                        .arg(s.spaceAfter * k)
                        .arg(s.leftIndent * k);
    if (s.firstIndent) style += QStringLiteral("text-indent:%1px;").arg(s.firstIndent * k);
    static const char* aligns[] = {"left", "right", "center", "justify"};
    // The mask keeps the index inside the four entries; the order of the array has to follow the
    // numeric values of the alignments.
    style += QStringLiteral("text-align:%1;").arg(QLatin1String(aligns[s.align & 3]));
    if (s.back) style += QStringLiteral("background-color:%1;").arg(Css(s.back));
    if (s.borderStyle) {
      for (auto [bit, side] :
           {std::pair{bsLeft, "left"}, {bsTop, "top"}, {bsRight, "right"}, {bsBottom, "bottom"}})
        if (s.borderSides & bit)
          style += QStringLiteral("border-%1:1px solid #000000;").arg(QLatin1String(side));
    }
    if (p.flags & piPageBreak) style += QStringLiteral("page-break-before:always;");
    if ((p.flags & piCheckpoint) && o_.checkpointNames)
      out += QStringLiteral("<a name=\"%1\"></a>").arg(p.checkpoint.toHtmlEscaped());
    const QString tag = p.listId >= 0 ? QStringLiteral("li") : QStringLiteral("p");
    out += QStringLiteral("<%1 style=\"%2\">").arg(tag, style);
    // Browsers give an empty paragraph no line height, so a blank line would vanish without this.
    if (p.runs.isEmpty()) out += QStringLiteral("&nbsp;");
    for (const Run& r : p.runs) RunOut(r);
    out += QStringLiteral("</%1>\n").arg(tag);
  }

  void RunOut(const Run& r) {
    const TextStyle& s = d_.textStyles[r.style];
    if (!r.tag.isEmpty()) out += QStringLiteral("<a href=\"%1\">").arg(r.tag.toHtmlEscaped());
    if (r.kind == Run::Image) {
      // files_ must be in the order of the document's pictures. For an index outside the list,
      // value() gives an empty name instead of failing.
      out += QStringLiteral("<img src=\"%1\"").arg(files_.value(int(r.picture)).toHtmlEscaped());
      if (o_.imageSizes) out += QStringLiteral(" width=\"%1\" height=\"%2\"").arg(r.width).arg(r.height);
      out += QStringLiteral(" alt=\"\">");
    } else {
      QString css = QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                        .arg(s.font.toHtmlEscaped())
                        .arg(s.halfPoints / 2.0)
                        .arg(Css(s.color));
      if (s.flags & tfBold) css += QStringLiteral("font-weight:bold;");
      if (s.flags & tfItalic) css += QStringLiteral("font-style:italic;");
      // Collected into one declaration, because a second text-decoration would replace the first.
      // Underline with strike-out gives "underline line-through".
      QStringList deco;
      if (s.flags & tfUnderline) deco << QStringLiteral("underline");
      if (s.flags & tfStrikeOut) deco << QStringLiteral("line-through");
      if (s.flags & tfOverline) deco << QStringLiteral("overline");
      if (!deco.isEmpty()) css += QStringLiteral("text-decoration:%1;").arg(deco.join(QLatin1Char(' ')));
      if (s.flags & tfSubscript) css += QStringLiteral("vertical-align:sub;");
      if (s.flags & tfSuperscript) css += QStringLiteral("vertical-align:super;");
      if (s.flags & tfHidden) css += QStringLiteral("display:none;");
      if (s.back) css += QStringLiteral("background-color:%1;").arg(Css(s.back));
      // Escaping has to come before the line breaks are replaced, or the br tags would themselves
      // be escaped and show as text.
      QString text = r.text.toHtmlEscaped();
      text.replace(QChar::LineSeparator, QStringLiteral("<br>"));
      out += QStringLiteral("<span style=\"%1\">%2</span>").arg(css, text);
    }
    if (!r.tag.isEmpty()) out += QStringLiteral("</a>");
  }

  void TableOut(const Table& t) {
    out += QStringLiteral("<table border=\"%1\" cellpadding=\"%2\" cellspacing=\"%3\" width=\"100%\"")
               .arg(t.border)
               .arg(t.padding)
               .arg(t.spacing);
    if (t.back) out += QStringLiteral(" bgcolor=\"%1\"").arg(Css(t.back));
    out += QStringLiteral(" style=\"border-collapse:collapse;\">\n");
    int row = -1;
    // Cells must come sorted by row. The inner loop opens rows until it reaches the cell's own, so
    // a cell in row 2 straight after one in row 0 leaves an empty tr for row 1.
    for (const Cell& c : t.cells) {
      while (row < int(c.row)) {
        if (row >= 0) out += QStringLiteral("</tr>\n");
        out += QStringLiteral("<tr>");
        ++row;
      }
      out += QStringLiteral("<td");
      if (c.rowSpan > 1) out += QStringLiteral(" rowspan=\"%1\"").arg(c.rowSpan);
      if (c.colSpan > 1) out += QStringLiteral(" colspan=\"%1\"").arg(c.colSpan);
      out += QStringLiteral(" style=\"border:%1px solid %2;").arg(c.borderWidth).arg(Css(c.borderColor));
      if (c.back) out += QStringLiteral("background-color:%1;").arg(Css(c.back));
      out += QStringLiteral("\">");
      Blocks(c.blocks);
      out += QStringLiteral("</td>");
    }
    if (row >= 0) out += QStringLiteral("</tr>\n");
    out += QStringLiteral("</table>\n");
  }

  // Held by reference: the document, the options and the name list have to outlive the writer.
  const Document& d_;
  const TRvHtmlOptions& o_;
  const QStringList& files_;
  QString ListClose_;
};

}  // namespace

QString RvHtmlOf(const Document& doc, const TRvHtmlOptions& opt, const QStringList& pictureFiles) {
  HtmlWriter w(doc, opt, pictureFiles);
  // Both values go into one arg call, which substitutes them in a single pass, so a title
  // containing "%2" stays as typed. The declared charset matches the toUtf8 in RvExportHtml.
  w.out = QStringLiteral(
              "<!DOCTYPE html>\n<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
              "charset=utf-8\">\n<title>%1</title>\n</head>\n<body style=\"background-color:%2;\">\n")
              .arg(opt.title.toHtmlEscaped(), Css(doc.background));
  w.Blocks(doc.blocks);
  w.out += QStringLiteral("</body>\n</html>\n");
  return w.out;
}

// Stops at the first file that cannot be written and returns false, with the message in error if
// the caller passed one. pictureFiles is filled on success only.
bool RvExportHtml(TRvDocument& doc, const QString& path, const TRvHtmlOptions& opt, QString* error,
                  QStringList* pictureFiles) {
  const Document m = doc.ToModel();
  const QDir dir = QFileInfo(path).absoluteDir();
  // The prefix is a plain file-name start: nothing in it may leave the page's folder.
  QString prefix = opt.imagePrefix;
  // For example "../pics:a" becomes "picsa". A prefix of ".." ends up empty and takes the default
  // below.
  prefix.remove(QRegularExpression(QStringLiteral("[/\\\\:]|\\.\\.")));
  if (prefix.isEmpty()) prefix = QStringLiteral("img");
  QStringList files;
  int n = 0;
  for (const Picture& p : m.pictures) {
    // The class name selects the extension only; the picture's bytes are written unchanged.
    const QString ext =
        p.className == QLatin1String(kGifClass) ? QStringLiteral("gif") : QStringLiteral("png");
    QString name;
    // n runs on across pictures and retries, so no two pictures of one export share a number. With
    // overrideImages off and img1.png present, the first PNG becomes img2.png.
    do {
      name = QStringLiteral("%1%2.%3").arg(prefix).arg(++n).arg(ext);
    } while (!opt.overrideImages && dir.exists(name));
    QSaveFile f(dir.filePath(name));
    // QSaveFile replaces the target only at commit, so a failed or short write leaves an existing
    // file as it was.
    if (!f.open(QIODevice::WriteOnly) || f.write(p.data) != p.data.size() || !f.commit()) {
      if (error) *error = rvmsg::CannotWrite(dir.filePath(name));
      return false;
    }
    files << name;
  }
  TRvHtmlOptions o = opt;
  if (o.title.isEmpty()) o.title = QFileInfo(doc.FileName()).completeBaseName();
  const QByteArray html = RvHtmlOf(m, o, files).toUtf8();
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(html) != html.size() || !f.commit()) {
    if (error) *error = rvmsg::CannotWrite(path);
    return false;
  }
  if (pictureFiles) *pictureFiles = files;
  return true;
}
