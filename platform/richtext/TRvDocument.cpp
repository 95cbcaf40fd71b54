/*
 * Keeps an editable QTextDocument together with its style tables, layout and picture store, and
 * converts them to and from the file model. Loading goes from rvf::Read through FromModel to
 * Build, which replays the model through a cursor; saving goes from ToModel, whose Capture walks
 * the frames, to rvf::Write. Formats in the text carry indices into the style tables, so text and
 * tables have to be replaced together. Pictures from files are kept as their original bytes under
 * generated names. Several editing methods consult the protection flags of the styles, and failed
 * loads are remembered to block saving over them.
 */
#include "TRvDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <iterator>

#include "RvMessages.h"
#include "RvfFormat.h"

using namespace rvf;
using namespace rvstyle;

namespace {

// Files whose load failed, by canonical path, with the size and time they had then: saving over
// them is refused while they still hold the same bytes, so that a damaged stored copy is never
// silently replaced by an empty or unrelated document.
struct FailedLoad {
  qint64 size;
  QDateTime modified;
};
// Guards the table of failed loads, which the documents of the process share.
QMutex gFailedMutex;
QHash<QString, FailedLoad>& FailedLoads() {
  static QHash<QString, FailedLoad> h;
  return h;
}
// Resolves links and relative parts, so that two spellings of one path share an entry.
// canonicalFilePath is empty for a file that does not exist, and the absolute path then stands in.
QString Canonical(const QString& path) {
  const QFileInfo fi(path);
  const QString c = fi.canonicalFilePath();
  return c.isEmpty() ? fi.absoluteFilePath() : c;
}
void MarkFailed(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists()) return;
  QMutexLocker lock(&gFailedMutex);
  FailedLoads().insert(Canonical(path), {fi.size(), fi.lastModified()});
}
void ClearFailed(const QString& path) {
  QMutexLocker lock(&gFailedMutex);
  FailedLoads().remove(Canonical(path));
}

// Lesson documents are a few megabytes; a file far beyond that is not read into memory.
constexpr qint64 kMaxFileSize = 1024ll * 1024 * 1024;

// The file's list-style codes 1 to 8; code 0 and unknown codes read as a disc.
constexpr QTextListFormat::Style kListStyles[] = {
    QTextListFormat::ListDisc,       QTextListFormat::ListDisc,       QTextListFormat::ListCircle,
    QTextListFormat::ListSquare,     QTextListFormat::ListDecimal,    QTextListFormat::ListLowerAlpha,
    QTextListFormat::ListUpperAlpha, QTextListFormat::ListLowerRoman, QTextListFormat::ListUpperRoman};

// The search starts at 1 because entries 0 and 1 are both a disc, so a disc is written as 1.
// ListDecimal gives 4, and a style missing from the table becomes 1.
quint8 ListStyleCode(QTextListFormat::Style s) {
  for (quint8 code = 1; code < std::size(kListStyles); ++code)
    if (kListStyles[code] == s) return code;
  return 1;
}
QTextListFormat::Style ListStyleOf(quint8 code) {
  return kListStyles[code < std::size(kListStyles) ? code : 0];
}

// `none` is what the model stores for an unset brush: 0 (transparent) for backgrounds, opaque
// black for borders.
quint32 BrushColor(const QBrush& b, quint32 none) {
  return b.style() == Qt::NoBrush ? none : b.color().rgba();
}

// Converts a QTextDocument into the file model.
class Capture {
 public:
  // The style tables are held by reference and may grow during the walk, when text has a look that
  // no style in them has.
  Capture(TRvDocument* owner, QTextDocument* d, QVector<TextStyle>& ts, QVector<ParaStyle>& ps, Units u)
      : owner_(owner), d_(d), ts_(ts), ps_(ps), units_(u) {}

  // In order of first use; Run::picture is an index into it.
  QVector<Picture> pictures;

  // The model knows only paragraphs and tables, so the content of any other frame is put in line
  // into the same list.
  void Frame(QTextFrame* frame, QVector<Block>& out) {
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
      if (QTextFrame* child = it.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(child))
          TableBlock(table, out);
        else
          Frame(child, out);
      } else if (it.currentBlock().isValid()) {
        Block b;
        Para(it.currentBlock(), b.para);
        out.append(std::move(b));
      }
    }
  }

 private:
  // The stored index is only a starting point: formatting applied by hand changes the look but not
  // StyleNo. The actual look is therefore searched for, and appended as a new style when none
  // matches. A missing or out-of-range index counts as 0.
  int TextStyleFor(const QTextCharFormat& f) {
    const QVariant v = f.property(StyleNo);
    int base = v.isValid() ? v.toInt() : 0;
    if (base < 0 || base >= ts_.size()) base = 0;
    return FindOrAddTextStyle(ts_, TextStyleOf(f, ts_[base]), base);
  }

  void Para(const QTextBlock& block, Paragraph& p) {
    const QTextBlockFormat bf = block.blockFormat();
    const QVariant v = bf.property(ParaNo);
    int base = v.isValid() ? v.toInt() : 0;
    if (base < 0 || base >= ps_.size()) base = 0;
    p.style = quint32(FindOrAddParaStyle(ps_, ParaStyleOf(bf, ps_[base], units_), base));
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) p.flags |= piPageBreak;
    // The presence of the property makes the checkpoint, so one with an empty name is kept too.
    if (bf.hasProperty(Checkpoint)) {
      p.flags |= piCheckpoint;
      p.checkpoint = bf.stringProperty(Checkpoint);
      if (bf.boolProperty(RaiseEvent)) p.flags |= piRaiseEvent;
    }
    if (QTextList* list = block.textList()) {
      // List IDs are numbered by first appearance: paragraphs in lists A, B and A get 0, 1 and 0.
      int id = lists_.indexOf(list);
      if (id < 0) {
        id = int(lists_.size());
        lists_.append(list);
      }
      p.listId = id;
      p.listStyle = ListStyleCode(list->format().style());
      // 20 is the highest level the parser accepts.
      p.listLevel = quint8(qBound(0, list->format().indent(), 20));
    }
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      const QTextCharFormat cf = frag.charFormat();
      const quint32 style = quint32(TextStyleFor(cf));
      const QString tag = cf.isAnchor() ? cf.anchorHref() : QString();
      if (cf.isImageFormat()) {
        const QTextImageFormat imf = cf.toImageFormat();
        const int pic = PictureIndex(imf.name());
        if (pic < 0) continue;
        QSize natural = pictureSizes_.value(pic);
        Run r;
        r.kind = Run::Image;
        r.style = style;
        r.picture = quint32(pic);
        // A size set on the picture wins over its natural one. The bounds are those the parser
        // demands; outside them the saved file would be refused on loading.
        r.width = qBound(1, imf.width() > 0 ? int(std::lround(imf.width())) : natural.width(), kMaxShownSide);
        r.height =
            qBound(1, imf.height() > 0 ? int(std::lround(imf.height())) : natural.height(), kMaxShownSide);
        r.tag = tag;
        // Neighbouring pictures with equal formats share one fragment with one character each, so
        // a fragment of length 3 makes three runs.
        for (int i = 0; i < frag.length(); ++i) p.runs.append(r);
        continue;
      }
      QString text = frag.text();
      // These characters stand for embedded objects, not for text; a fragment made only of them
      // leaves no run.
      text.remove(QChar::ObjectReplacementCharacter);
      if (text.isEmpty()) continue;
      Run r;
      r.style = style;
      r.text = text;
      r.tag = tag;
      p.runs.append(std::move(r));
    }
  }

  // Cached by resource name, so a picture shown many times is stored once. Returns -1 when there
  // are no bytes for the name. `pictures` and `pictureSizes_` grow together, so one index serves
  // both.
  int PictureIndex(const QString& name) {
    auto it = pictureIndex_.constFind(name);
    if (it != pictureIndex_.constEnd()) return *it;
    const TRvDocument::PictureData pd = owner_->PictureOf(d_, name);
    if (pd.data.isEmpty()) return -1;
    const int idx = int(pictures.size());
    pictures.append({pd.className, pd.data});
    QImage img = d_->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    pictureSizes_.append(img.isNull() ? QSize(1, 1) : img.size());
    pictureIndex_.insert(name, idx);
    return idx;
  }

  void TableBlock(QTextTable* t, QVector<Block>& out) {
    Block b;
    b.kind = Block::TableBlock;
    b.table = std::make_shared<Table>();
    Table& tb = *b.table;
    const QTextTableFormat tf = t->format();
    tb.rows = quint32(t->rows());
    tb.cols = quint32(t->columns());
    tb.border = qint32(std::lround(tf.border()));
    tb.borderColor = BrushColor(tf.borderBrush(), 0xFF000000);
    tb.padding = qint32(std::lround(tf.cellPadding()));
    tb.spacing = qint32(std::lround(tf.cellSpacing()));
    tb.back = BrushColor(tf.background(), 0);
    for (int r = 0; r < t->rows(); ++r)
      for (int c = 0; c < t->columns(); ++c) {
        const QTextTableCell cell = t->cellAt(r, c);
        // cellAt returns a merged cell for every position it covers. Only the top-left one passes,
        // which gives one record per cell, in row order.
        if (cell.row() != r || cell.column() != c) continue;
        Cell ce;
        ce.row = quint32(r);
        ce.col = quint32(c);
        ce.rowSpan = quint32(cell.rowSpan());
        ce.colSpan = quint32(cell.columnSpan());
        const QTextTableCellFormat cf = cell.format().toTableCellFormat();
        ce.back = BrushColor(cf.background(), 0);
        ce.borderColor = BrushColor(cf.leftBorderBrush(), 0xFF000000);
        // The model has one border for the whole cell, and the left side speaks for all four, as
        // ApplyCellFormat sets them alike.
        ce.borderWidth =
            cf.hasProperty(QTextFormat::TableCellLeftBorder) ? qint32(std::lround(cf.leftBorder())) : 1;
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
          if (QTextFrame* child = it.currentFrame()) {
            if (auto* nested = qobject_cast<QTextTable*>(child))
              TableBlock(nested, ce.blocks);
            else
              Frame(child, ce.blocks);
          } else if (it.currentBlock().isValid()) {
            Block pb;
            Para(it.currentBlock(), pb.para);
            ce.blocks.append(std::move(pb));
          }
        }
        tb.cells.append(std::move(ce));
      }
    out.append(std::move(b));
  }

  TRvDocument* owner_;
  QTextDocument* d_;
  QVector<TextStyle>& ts_;
  QVector<ParaStyle>& ps_;
  Units units_;
  QVector<QTextList*> lists_;
  QHash<QString, int> pictureIndex_;
  QVector<QSize> pictureSizes_;
};

// The editable document. Pictures arrive only through the document's own resources: a pasted
// page that names "file:" or remote pictures must not make the editor read them.
class RvTextDocument : public QTextDocument {
 public:
  using QTextDocument::QTextDocument;

 protected:
  QVariant loadResource(int type, const QUrl& name) override {
    // A "data" URL holds its content in itself. Pictures entered by AddPicture do not come through
    // here, because the document finds them among its added resources first.
    if (name.scheme() == QLatin1String("data")) return QTextDocument::loadResource(type, name);
    return {};
  }
};

void ApplyCellFormat(QTextTableCell cell, quint32 back, quint32 borderColor, qint32 width) {
  // Starts from the cell's present format, so that its other properties, such as the spans,
  // survive. The cell is a handle, so passing it by value still changes the table.
  QTextTableCellFormat f = cell.format().toTableCellFormat();
  if (back)
    f.setBackground(QColor::fromRgba(back));
  else
    f.clearBackground();
  f.setBorder(width);
  f.setBorderBrush(QColor::fromRgba(borderColor));
  cell.setFormat(f);
}

}  // namespace

TRvDocument::TRvDocument(QObject* parent) : QObject(parent), doc_(new RvTextDocument(this)) {
  // One edit may raise revision_ more than once, so compare it for a difference and do not count
  // edits by it.
  connect(doc_, &QTextDocument::modificationChanged, this, [this](bool m) {
    if (m) ++revision_;
    emit DocumentFileChanged(fileName_, m);
  });
  connect(doc_, &QTextDocument::contentsChanged, this, [this] { ++revision_; });
  Reset();
  Clear();
}

// doc_ is a child of this object and is deleted with it.
TRvDocument::~TRvDocument() = default;

// Leaves the text alone, whose style indices then point into the new tables. The callers clear or
// rebuild the text afterwards.
void TRvDocument::Reset() {
  textStyles_ = DefaultTextStyles();
  paraStyles_ = DefaultParaStyles();
  layout_ = {};
  background_ = 0xFFFFFFFF;
  pictures_.clear();
}

void TRvDocument::Clear() {
  Reset();
  // Turning undo off drops the old history and keeps the clearing and the default formats from
  // becoming undo steps.
  doc_->setUndoRedoEnabled(false);
  doc_->clear();
  QFont f;
  f.setFamilies(FontFamiliesFor(textStyles_[0].font));
  f.setPointSizeF(textStyles_[0].halfPoints / 2.0);
  doc_->setDefaultFont(f);
  QTextCursor c(doc_);
  c.setBlockFormat(ParaStyleFormat(0));
  c.setBlockCharFormat(TextStyleFormat(0));
  c.setCharFormat(TextStyleFormat(0));
  SetBackground(Background());
  doc_->setUndoRedoEnabled(true);
  // Comes after the formats and the background, since setting them counts as a change.
  doc_->setModified(false);
  emit DocumentFileChanged(fileName_, false);
}

void TRvDocument::SetFileName(const QString& name) {
  fileName_ = name;
  emit DocumentFileChanged(fileName_, doc_->isModified());
}

void TRvDocument::SetReadOnly(bool ro) {
  readOnly_ = ro;
}

void TRvDocument::StartUndoHistory() {
  const bool modified = doc_->isModified();
  doc_->clearUndoRedoStacks();
  // The document measures its modified state against the undo step it was last unmodified at;
  // with the steps gone that mark points nowhere, and undoing back to this point would read as
  // unmodified even when it is not. Setting the state afresh ties the mark to this point; the
  // state itself does not change, so nobody hears of it.
  const QSignalBlocker quiet(doc_);
  // Setting the value it already has would do nothing, hence the detour through the opposite one.
  doc_->setModified(!modified);
  doc_->setModified(modified);
}

void TRvDocument::KeepModified() {
  // The document measures its modified state against the undo step it was last unmodified at;
  // set to modified afresh, it measures against none. Already modified, the state does not change
  // and nobody hears of it.
  if (!doc_->isModified()) return SetModified(true);
  // The held signals also keep the constructor's handlers from raising revision_ for this.
  const QSignalBlocker quiet(doc_);
  doc_->setModified(false);
  doc_->setModified(true);
}

// The colour is kept twice: background_ is what gets saved, the root frame's format is what is
// shown.
void TRvDocument::SetBackground(const QColor& c) {
  ++revision_;
  background_ = c.rgba();
  QTextFrameFormat ff = doc_->rootFrame()->frameFormat();
  ff.setBackground(c);
  doc_->rootFrame()->setFrameFormat(ff);
}

// Pasted text has no style number, and a number may lie beyond the present table; both count as
// style 0, so the result can index a table that is not empty.
int TRvDocument::TextStyleNoOf(const QTextCharFormat& f) const {
  const QVariant v = f.property(StyleNo);
  const int n = v.isValid() ? v.toInt() : 0;
  return n >= 0 && n < textStyles_.size() ? n : 0;
}

int TRvDocument::ParaStyleNoOf(const QTextBlockFormat& f) const {
  const QVariant v = f.property(ParaNo);
  const int n = v.isValid() ? v.toInt() : 0;
  return n >= 0 && n < paraStyles_.size() ? n : 0;
}

QTextCharFormat TRvDocument::TextStyleFormat(int no) const {
  no = qBound(0, no, int(textStyles_.size() - 1));
  return CharFormatFor(textStyles_[no], no);
}

QTextBlockFormat TRvDocument::ParaStyleFormat(int no) const {
  no = qBound(0, no, int(paraStyles_.size() - 1));
  return BlockFormatFor(paraStyles_[no], no, Units(layout_.units));
}

// ---- file model ---------------------------------------------------------------------------

Document TRvDocument::ToModel() {
  Document m;
  Capture cap(this, doc_, textStyles_, paraStyles_, Units(layout_.units));
  // The walk may append styles, so the tables are copied only after it. Copied earlier, they would
  // lack styles that runs refer to, and the file would be refused on reading.
  cap.Frame(doc_->rootFrame(), m.blocks);
  m.pictures = cap.pictures;
  m.textStyles = textStyles_;
  m.paraStyles = paraStyles_;
  m.background = background_;
  m.layout = layout_;
  return m;
}

// Captures another text document against this document's tables, which may grow by its styles.
// Background and layout are taken from this document, not from `other`.
Document TRvDocument::ModelOf(QTextDocument* other) {
  Document m;
  Capture cap(this, other, textStyles_, paraStyles_, Units(layout_.units));
  cap.Frame(other->rootFrame(), m.blocks);
  m.pictures = cap.pictures;
  m.textStyles = textStyles_;
  m.paraStyles = paraStyles_;
  m.background = background_;
  m.layout = layout_;
  return m;
}

// Stored bytes are returned as they came, so saving does not encode them again and an animated GIF
// keeps its frames. Without stored bytes or an image the result is empty, and the capture leaves
// the picture out.
TRvDocument::PictureData TRvDocument::PictureOf(QTextDocument* d, const QString& name) const {
  auto it = pictures_.constFind(name);
  if (it != pictures_.constEnd()) return *it;
  // A picture that came in from elsewhere (pasted HTML): keep it as PNG.
  const QImage img = d->resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
  if (img.isNull()) return {};
  QByteArray bytes;
  QBuffer buf(&bytes);
  buf.open(QIODevice::WriteOnly);
  img.save(&buf, "PNG");
  return {QString::fromLatin1(kPngClass), bytes};
}

QString TRvDocument::AddPicture(const QString& cls, const QByteArray& data, const QImage& img,
                                QTextDocument* d) {
  // The counter is not set back by Reset, so names from an earlier content are not given out
  // again. pictures_ keeps the bytes for saving, while the resource of the same name holds the
  // decoded image for display.
  const QString name = QStringLiteral("rvpic:%1").arg(++pictureSeq_);
  pictures_.insert(name, {cls == QLatin1String(kPngOldClass) ? QString::fromLatin1(kPngClass) : cls, data});
  d->addResource(QTextDocument::ImageResource, QUrl(name), img);
  return name;
}

namespace {
// Replays model blocks through a cursor. The model and both maps are held by reference and must
// outlive it.
struct Builder {
  TRvDocument* self;
  const Document& m;
  // Leads from a style index in the model to one in the owner's table: the same number when
  // loading, a found or appended one when inserting.
  const QVector<int>& textMap;
  const QVector<int>& paraMap;
  QVector<QString> picNames;
  // Keyed by the model's list ID and shared with nested cells, so that paragraphs of one list meet
  // again wherever they stand.
  QHash<int, QTextList*> lists;

  QTextCharFormat RunFormat(const Run& r) const {
    QTextCharFormat f = self->TextStyleFormat(textMap[r.style]);
    if (!r.tag.isEmpty()) {
      f.setAnchor(true);
      f.setAnchorHref(r.tag);
    }
    return f;
  }

  // `inCell`: the cursor stands in a table cell's first paragraph, whose character format is
  // the cell's own format (spans, colours, borders) and must not be replaced.
  void Blocks(QTextCursor& c, const QVector<Block>& blocks, bool fresh, bool inCell = false) {
    // `fresh` says that the cursor already stands in an empty paragraph, which is to be given its
    // format rather than followed by a new one.
    for (const Block& b : blocks) {
      if (b.kind == Block::TableBlock && b.table) {
        TableRec(c, *b.table);
        // TableRec leaves the cursor in the paragraph behind the table. The next block uses that
        // one; inserting another would leave an empty line after each table.
        fresh = true;
        inCell = false;
        continue;
      }
      const Paragraph& p = b.para;
      const int ps = paraMap[p.style];
      QTextBlockFormat bf = self->ParaStyleFormat(ps);
      if (p.flags & piPageBreak) bf.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      if (p.flags & piCheckpoint) TRvDocument::SetCheckpoint(bf, p.checkpoint, p.flags & piRaiseEvent);
      // Qt draws list markers with the paragraph's own character format, so it follows the first
      // run.
      const QTextCharFormat first = p.runs.isEmpty() ? self->TextStyleFormat(0) : RunFormat(p.runs.first());
      if (fresh) {
        c.setBlockFormat(bf);
        if (!inCell) c.setBlockCharFormat(first);
        fresh = false;
        inCell = false;
      } else {
        c.insertBlock(bf, first);
      }
      if (p.listId >= 0) {
        // The first paragraph with an ID creates the list from its style and level; later ones
        // only join, and their own style and level are not looked at.
        if (QTextList* l = lists.value(p.listId)) {
          l->add(c.block());
        } else {
          QTextListFormat lf;
          lf.setStyle(ListStyleOf(p.listStyle));
          lf.setIndent(p.listLevel);
          lists.insert(p.listId, c.createList(lf));
        }
      }
      for (const Run& r : p.runs) {
        if (r.kind == Run::Image) {
          QTextImageFormat imf;
          // Merged, not assigned, so that the format stays that of an image while it takes on the
          // run's style and link.
          imf.merge(RunFormat(r));
          imf.setName(picNames[r.picture]);
          imf.setWidth(r.width);
          imf.setHeight(r.height);
          c.insertImage(imf);
        } else {
          c.insertText(r.text, RunFormat(r));
        }
      }
    }
  }

  void TableRec(QTextCursor& c, const Table& t) {
    QTextTableFormat tf;
    tf.setBorder(t.border);
    tf.setBorderBrush(QColor::fromRgba(t.borderColor));
    tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    tf.setBorderCollapse(true);
    tf.setCellPadding(t.padding);
    tf.setCellSpacing(t.spacing);
    tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    if (t.back) tf.setBackground(QColor::fromRgba(t.back));
    QTextTable* table = c.insertTable(int(t.rows), int(t.cols), tf);
    // Merging is done before any cell is filled, so only empty cells are joined.
    for (const Cell& ce : t.cells)
      if (ce.rowSpan > 1 || ce.colSpan > 1)
        table->mergeCells(int(ce.row), int(ce.col), int(ce.rowSpan), int(ce.colSpan));
    for (const Cell& ce : t.cells) {
      QTextTableCell cell = table->cellAt(int(ce.row), int(ce.col));
      ApplyCellFormat(cell, ce.back, ce.borderColor, ce.borderWidth);
      QTextCursor cc = cell.firstCursorPosition();
      // The cell's format has just been set, and it is also the character format of the first
      // paragraph; the last argument keeps Blocks from replacing it.
      Blocks(cc, ce.blocks, true, true);
    }
    // From the last cell, the next block is the paragraph Qt keeps behind a table. The caller's
    // cursor is moved there to go on.
    c = table->lastCursorPosition();
    c.movePosition(QTextCursor::NextBlock);
  }
};
}  // namespace

void TRvDocument::Build(QTextCursor& c, const Document& m, const QVector<QImage>& images,
                        const QVector<int>& textMap, const QVector<int>& paraMap, bool insert) {
  Builder b{this, m, textMap, paraMap, {}, {}};
  // Pictures are registered first because runs name them by index. value() yields a null image if
  // fewer images than pictures were given.
  for (qsizetype i = 0; i < m.pictures.size(); ++i)
    b.picNames.append(AddPicture(m.pictures[i].className, m.pictures[i].data, images.value(i), doc_));
  if (!insert) {
    b.Blocks(c, m.blocks, true);
    return;
  }
  // Insertion: the first paragraph's runs join the cursor's paragraph, later ones follow it;
  // into an empty paragraph the first one comes whole, with its format and checkpoint.
  QVector<Block> blocks = m.blocks;
  // A block's length includes its separator, so 1 means empty. In a table cell or a read-only
  // paragraph the present format must stay, so there the runs are joined in instead.
  if (c.block().length() == 1 && !c.currentTable() && !IsReadOnlyBlock(c.block())) {
    b.Blocks(c, blocks, true);
    return;
  }
  if (!blocks.isEmpty() && blocks.first().kind == Block::Para) {
    // Only the runs are taken over here; the paragraph style, list and checkpoint of the first
    // block give way to those at the cursor.
    for (const Run& r : blocks.first().para.runs) {
      if (r.kind == Run::Image) {
        QTextImageFormat imf;
        imf.merge(b.RunFormat(r));
        imf.setName(b.picNames[r.picture]);
        imf.setWidth(r.width);
        imf.setHeight(r.height);
        c.insertImage(imf);
      } else {
        c.insertText(r.text, b.RunFormat(r));
      }
    }
    blocks.removeFirst();
  }
  b.Blocks(c, blocks, false);
}

void TRvDocument::FromModel(const Document& m, const QVector<QImage>& images) {
  // The tables have to be in place before Build, which takes its formats from them. Reset also
  // empties the picture store, which Build fills again.
  Reset();
  textStyles_ = m.textStyles;
  paraStyles_ = m.paraStyles;
  layout_ = m.layout;
  // A shown document (its window gives it a page width) lays out every change as it is made, so a
  // whole document built into it would be laid out at once, and again when its window settles on
  // the new length. With a zero page size its layout only forgets, and with its signals held the
  // window does not hand the size back meanwhile; given its size back afterwards, the layout
  // starts over from the top and lays out what is visible first, the rest as the window asks.
  const QSizeF pageSize = doc_->pageSize();
  QAbstractTextDocumentLayout* shown = pageSize.width() > 0 ? doc_->documentLayout() : nullptr;
  // blockSignals returns the earlier state, which is put back below, so that signals held by
  // someone else stay held.
  const bool layoutSignalsHeld = shown && shown->blockSignals(true);
  if (shown) doc_->setPageSize(QSizeF(0, 0));
  doc_->setUndoRedoEnabled(false);
  doc_->clear();
  QFont f;
  f.setFamilies(FontFamiliesFor(textStyles_[0].font));
  f.setPointSizeF(textStyles_[0].halfPoints / 2.0);
  doc_->setDefaultFont(f);
  // The document brings its own tables, so each index maps to itself.
  QVector<int> textMap(m.textStyles.size()), paraMap(m.paraStyles.size());
  for (int i = 0; i < textMap.size(); ++i) textMap[i] = i;
  for (int i = 0; i < paraMap.size(); ++i) paraMap[i] = i;
  QTextCursor c(doc_);
  c.beginEditBlock();
  Build(c, m, images, textMap, paraMap, false);
  c.endEditBlock();
  SetBackground(QColor::fromRgba(m.background));
  if (shown) {
    shown->blockSignals(layoutSignalsHeld);
    doc_->setPageSize(pageSize);
  }
  doc_->setUndoRedoEnabled(true);
  doc_->setModified(false);
}

// Unlike LoadFromFile, this keeps the present file name and records no failure, as there is no
// path to go with the bytes.
bool TRvDocument::LoadFromBytes(const QByteArray& bytes, QString* error) {
  Document m;
  QVector<QImage> images;
  if (!rvf::Read(bytes, &m, error, &images)) return false;
  FromModel(m, images);
  emit DocumentFileChanged(fileName_, false);
  return true;
}

bool TRvDocument::LoadFromFile(const QString& path, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = rvmsg::CannotRead(path);
    return false;
  }
  if (f.size() > kMaxFileSize) {
    if (error) *error = rvmsg::Damaged(rvmsg::TooLarge());
    MarkFailed(path);
    return false;
  }
  const QByteArray bytes = f.readAll();
  f.close();
  Document m;
  QVector<QImage> images;
  if (!rvf::Read(bytes, &m, error, &images)) {
    MarkFailed(path);
    return false;
  }
  // A good read lifts an earlier mark, so the path can be saved to again.
  ClearFailed(path);
  FromModel(m, images);
  // Set only after a successful read; a failed load leaves both the old content and the old name.
  fileName_ = path;
  emit DocumentFileChanged(fileName_, false);
  return true;
}

QByteArray TRvDocument::SaveToBytes() {
  return rvf::Write(ToModel());
}

bool TRvDocument::SaveBlocked(const QString& path) {
  const QFileInfo fi(path);
  QMutexLocker lock(&gFailedMutex);
  auto it = FailedLoads().constFind(Canonical(path));
  // Size and time stand for the content: once the file has been repaired, replaced or deleted from
  // outside, they no longer match and saving is allowed again.
  return it != FailedLoads().constEnd() && fi.exists() && fi.size() == it->size &&
         fi.lastModified() == it->modified;
}

bool TRvDocument::SaveToFile(const QString& path, QString* error) {
  if (SaveBlocked(path)) {
    if (error) *error = rvmsg::NotOverFailedLoad(path);
    return false;
  }
  const QByteArray bytes = SaveToBytes();
  // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed write
  // leaves the earlier file as it was.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
    if (error) *error = rvmsg::CannotWrite(path);
    return false;
  }
  fileName_ = path;
  doc_->setModified(false);
  emit DocumentFileChanged(fileName_, false);
  return true;
}

bool TRvDocument::InsertBytes(const QByteArray& bytes, QTextCursor& at, QString* error) {
  Document m;
  QVector<QImage> images;
  if (!rvf::Read(bytes, &m, error, &images)) return false;
  QVector<int> textMap, paraMap;
  // A style with the same look is reused, otherwise appended. The map's size is the index being
  // mapped, so the same place is tried first: an incoming style 2 that looks like our style 2
  // stays 2.
  for (const TextStyle& s : m.textStyles)
    textMap.append(FindOrAddTextStyle(textStyles_, s, int(textMap.size())));
  for (const ParaStyle& s : m.paraStyles)
    paraMap.append(FindOrAddParaStyle(paraStyles_, s, int(paraMap.size())));
  // Makes the removal of the selection and the insertion a single undo step.
  at.beginEditBlock();
  if (at.hasSelection()) at.removeSelectedText();
  Build(at, m, images, textMap, paraMap, true);
  at.endEditBlock();
  return true;
}

bool TRvDocument::InsertFile(const QString& path, QTextCursor& at, QString* error) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = rvmsg::CannotRead(path);
    return false;
  }
  if (f.size() > kMaxFileSize) {
    if (error) *error = rvmsg::Damaged(rvmsg::TooLarge());
    return false;
  }
  return InsertBytes(f.readAll(), at, error);
}

// ---- sections ------------------------------------------------------------------------------

void TRvDocument::SetCheckpoint(QTextBlockFormat& f, const QString& name, bool raise) {
  f.setProperty(Checkpoint, name);
  f.setProperty(RaiseEvent, raise);
}

// Goes in document order, table cells included. The place in this list is the section index that
// CheckpointY and DeleteSection take; it is worked out anew on each call, so an index goes stale
// when checkpoints come or go.
QVector<QTextBlock> TRvDocument::CheckpointBlocks() const {
  QVector<QTextBlock> out;
  for (QTextBlock b = doc_->begin(); b.isValid(); b = b.next())
    if (b.blockFormat().hasProperty(Checkpoint)) out.append(b);
  return out;
}

QStringList TRvDocument::CheckpointNames() const {
  QStringList out;
  for (const QTextBlock& b : CheckpointBlocks()) out << b.blockFormat().stringProperty(Checkpoint);
  return out;
}

qreal TRvDocument::CheckpointY(int index) const {
  const QVector<QTextBlock> blocks = CheckpointBlocks();
  if (index < 0 || index >= blocks.size()) return -1;
  return doc_->documentLayout()->blockBoundingRect(blocks[index]).top();
}

// A section runs from its checkpoint paragraph to the next one, or to the end of the document.
// With checkpoints at positions 0, 40 and 90, index 1 removes 40 to 90.
bool TRvDocument::DeleteSection(int index) {
  const QVector<QTextBlock> blocks = CheckpointBlocks();
  if (index < 0 || index >= blocks.size()) return false;
  const QTextBlock start = blocks[index];
  QTextCursor c(doc_);
  c.beginEditBlock();
  if (index + 1 < blocks.size()) {
    // The next section's heading block keeps its own format when the range ends at its start.
    c.setPosition(start.position());
    c.setPosition(blocks[index + 1].position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
  } else {
    int from = start.position();
    const QTextBlock prev = start.previous();
    // Take the paragraph break before the heading too, unless that would reach into a table.
    if (prev.isValid() && !QTextCursor(prev).currentTable() && !QTextCursor(start).currentTable() &&
        QTextCursor(prev).currentFrame() == QTextCursor(start).currentFrame())
      from = start.position() - 1;
    c.setPosition(from);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // The paragraph break was not taken, so the heading paragraph is still there, emptied. It is
    // made a normal one, because its checkpoint property would keep the deleted section in the
    // list.
    if (from == start.position()) {
      QTextBlockFormat bf = ParaStyleFormat(0);
      c.setBlockFormat(bf);
      if (!c.currentTable()) c.setBlockCharFormat(TextStyleFormat(0));
    }
  }
  c.endEditBlock();
  doc_->setModified(true);
  return true;
}

bool TRvDocument::DeleteSectionByName(const QString& name) {
  // The first of several equal names is taken.
  const int i = int(CheckpointNames().indexOf(name));
  return i >= 0 && DeleteSection(i);
}

// Adds a heading with an event-raising checkpoint and three empty normal paragraphs to write in. A
// caption of nothing but spaces is refused.
bool TRvDocument::AppendSection(const QString& caption) {
  const QString text = caption.trimmed();
  if (text.isEmpty()) return false;
  QTextCursor c(doc_);
  c.movePosition(QTextCursor::End);
  c.beginEditBlock();
  QTextBlockFormat head = ParaStyleFormat(psIndex);
  SetCheckpoint(head, text, true);
  // A blank document has one paragraph and one character, its final separator. That paragraph
  // becomes the heading itself, so no empty line is left above it.
  const bool empty = doc_->blockCount() == 1 && doc_->characterCount() <= 1 && !c.currentTable();
  if (empty) {
    c.setBlockFormat(head);
    c.setBlockCharFormat(TextStyleFormat(tsIndex));
  } else {
    c.insertBlock(head, TextStyleFormat(tsIndex));
  }
  c.insertText(text, TextStyleFormat(tsIndex));
  // The format is given explicitly, because a plain insertBlock would copy the heading's,
  // checkpoint included.
  for (int i = 0; i < 3; ++i) c.insertBlock(ParaStyleFormat(psNormal), TextStyleFormat(tsNormal));
  c.setCharFormat(TextStyleFormat(tsNormal));
  c.endEditBlock();
  doc_->setModified(true);
  return true;
}

// ---- protection ----------------------------------------------------------------------------

bool TRvDocument::IsProtectedChar(const QTextCharFormat& f) const {
  return textStyles_[TextStyleNoOf(f)].flags & tfProtected;
}

bool TRvDocument::IsReadOnlyBlock(const QTextBlock& b) const {
  return paraStyles_[ParaStyleNoOf(b.blockFormat())].flags & pfReadOnly;
}

// Equal positions ask about an insertion, different ones about changing the range between them;
// the order of the two does not matter.
bool TRvDocument::EditRefused(int from, int to) const {
  if (readOnly_) return true;
  if (from > to) std::swap(from, to);
  const QTextBlock first = doc_->findBlock(from);
  const QTextBlock last = doc_->findBlock(to);
  if (first.isValid() && IsReadOnlyBlock(first)) return true;
  if (last.isValid() && IsReadOnlyBlock(last)) return true;
  // A paragraph at position 10 holding "abc" has length 4, so 11 and 12 are inside it, while 10
  // and 13 are its edges.
  if (from == to) {
    // Inserting strictly inside a protected run is refused; at its edges it is not.
    if (from <= first.position() || from >= first.position() + first.length() - 1) return false;
    // charFormat describes the character before the cursor, so these two look at the characters on
    // either side of `from`.
    QTextCursor before(doc_);
    before.setPosition(from);
    QTextCursor after(doc_);
    after.setPosition(from + 1);
    return IsProtectedChar(before.charFormat()) && IsProtectedChar(after.charFormat());
  }
  for (QTextBlock b = first; b.isValid(); b = b.next()) {
    if (IsReadOnlyBlock(b)) return true;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // Both ranges exclude their end: a fragment from 5 to 8 does not touch a selection from 8 to
      // 12.
      if (fr.position() + fr.length() <= from || fr.position() >= to) continue;
      if (IsProtectedChar(fr.charFormat())) return true;
    }
    if (b == last) break;
  }
  return false;
}

// Protected pieces are skipped instead of refusing the whole change; the result says whether
// anything was changed. Without a selection only the cursor's own format changes, for text
// inserted through it next.
bool TRvDocument::ChangeCharFormat(QTextCursor& c, const std::function<void(QTextCharFormat&)>& change) {
  if (readOnly_) return false;
  if (!c.hasSelection()) {
    QTextCharFormat f = c.charFormat();
    if (IsProtectedChar(f)) return false;
    change(f);
    c.setCharFormat(f);
    return true;
  }
  const int from = c.selectionStart(), to = c.selectionEnd();
  bool any = false;
  c.beginEditBlock();
  // Collect the pieces first: changing formats splits the fragments being walked.
  struct Piece {
    int from, to;
    QTextCharFormat f;
  };
  QVector<Piece> pieces;
  for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() < to; b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment fr = it.fragment();
      // The fragment is cut to the selection: one from 10 to 20 with a selection from 15 to 30
      // leaves 15 to 20.
      const int a = qMax(from, fr.position()), e = qMin(to, fr.position() + fr.length());
      if (a >= e || IsProtectedChar(fr.charFormat())) continue;
      pieces.append({a, e, fr.charFormat()});
    }
  for (Piece& p : pieces) {
    QTextCursor pc(doc_);
    pc.setPosition(p.from);
    pc.setPosition(p.to, QTextCursor::KeepAnchor);
    // Each piece is changed from its own format, so differences between pieces that `change` does
    // not touch survive. The separate cursor leaves the selection of `c` alone.
    change(p.f);
    pc.setCharFormat(p.f);
    any = true;
  }
  c.endEditBlock();
  return any;
}

// Replaces the whole format, formatting applied by hand included; only the link is carried over.
bool TRvDocument::ApplyTextStyle(QTextCursor& c, int styleNo) {
  const QTextCharFormat sf = TextStyleFormat(styleNo);
  return ChangeCharFormat(c, [&](QTextCharFormat& f) {
    const bool anchor = f.isAnchor();
    const QString href = f.anchorHref();
    f = sf;
    if (anchor) {
      f.setAnchor(true);
      f.setAnchorHref(href);
    }
  });
}

void TRvDocument::ChangeBlockFormat(QTextCursor& c, const std::function<void(QTextBlockFormat&)>& change) {
  if (readOnly_) return;
  const int from = c.selectionStart(), to = c.selectionEnd();
  c.beginEditBlock();
  // The paragraph in which the selection ends is included, even when it ends at its very start.
  // Without a selection this is the cursor's paragraph alone.
  for (QTextBlock b = doc_->findBlock(from); b.isValid() && b.position() <= to; b = b.next()) {
    if (IsReadOnlyBlock(b)) continue;
    QTextCursor bc(b);
    QTextBlockFormat f = b.blockFormat();
    change(f);
    bc.setBlockFormat(f);
  }
  c.endEditBlock();
}

void TRvDocument::ApplyParaStyle(QTextCursor& c, int paraNo) {
  const QTextBlockFormat pf = ParaStyleFormat(paraNo);
  // Checkpoint and page break belong to the place in the document and not to the look. Without
  // carrying them over, a new style on a section heading would make the section vanish.
  ChangeBlockFormat(c, [&](QTextBlockFormat& f) {
    QTextBlockFormat n = pf;
    for (int p : {int(Checkpoint), int(RaiseEvent)})
      if (f.hasProperty(p)) n.setProperty(p, f.property(p));
    n.setPageBreakPolicy(f.pageBreakPolicy());
    f = n;
  });
}

// ---- items ---------------------------------------------------------------------------------

bool TRvDocument::InsertPicture(QTextCursor& c, const QByteArray& data, QString* error) {
  const QString cls = PictureClassOf(data);
  Picture p{cls, data};
  QImage img;
  QByteArray copy = data;
  QBuffer buf(&copy);
  buf.open(QIODevice::ReadOnly);
  QImageReader reader(&buf, cls == QLatin1String(kGifClass) ? "gif" : "png");
  const QSize s = reader.size();
  if (cls.isEmpty() || !s.isValid() || s.width() > kMaxPictureSide || s.height() > kMaxPictureSide ||
      !reader.read(&img)) {
    if (error) *error = cls.isEmpty() ? rvmsg::UnsupportedPicture() : rvmsg::Damaged(rvmsg::BadPicture());
    return false;
  }
  // Asked before AddPicture, so a refused insertion leaves nothing in the picture store.
  if (EditRefused(c.selectionStart(), c.selectionEnd())) {
    if (error) *error = rvmsg::ProtectedText();
    return false;
  }
  QTextImageFormat imf;
  imf.merge(TextStyleFormat(TextStyleNoOf(c.charFormat())));
  imf.setName(AddPicture(cls, data, img, doc_));
  imf.setWidth(qMin(img.width(), kMaxShownSide));
  imf.setHeight(qMin(img.height(), kMaxShownSide));
  c.insertImage(imf);
  return true;
}

void TRvDocument::InsertHyperlink(QTextCursor& c, const QString& text, const QString& target) {
  QTextCharFormat f = TextStyleFormat(tsJump1);
  f.setAnchor(true);
  f.setAnchorHref(target);
  c.beginEditBlock();
  // With a selection and no text the selection itself becomes the link. Otherwise the text, or the
  // target when there is none, is inserted and replaces any selection.
  if (c.hasSelection() && text.isEmpty()) {
    ChangeCharFormat(c, [&](QTextCharFormat& g) { g = f; });
  } else {
    c.insertText(text.isEmpty() ? target : text, f);
    // Without this, text inserted next through the cursor would go on as part of the link.
    c.setCharFormat(TextStyleFormat(tsNormal));
  }
  c.endEditBlock();
}

void TRvDocument::InsertPageBreak(QTextCursor& c) {
  // The break is a property of the paragraph that opens the new page. Its format is built from the
  // style, not copied, so a checkpoint on the present paragraph is not doubled.
  QTextBlockFormat f = ParaStyleFormat(ParaStyleNoOf(c.blockFormat()));
  f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
  c.insertBlock(f, TextStyleFormat(TextStyleNoOf(c.charFormat())));
}

QTextTable* TRvDocument::InsertTable(QTextCursor& c, int rows, int cols) {
  if (rows <= 0 || cols <= 0 || rows > int(kMaxTableSide) || cols > int(kMaxTableSide)) return nullptr;
  QTextTableFormat tf;
  tf.setBorder(1);
  tf.setBorderBrush(QColor(Qt::black));
  tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  tf.setBorderCollapse(true);
  tf.setCellPadding(2);
  tf.setCellSpacing(0);
  tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  c.beginEditBlock();
  // insertTable would replace the selected text, so the cursor first moves behind it.
  if (c.hasSelection()) c.setPosition(c.selectionEnd());
  QTextTable* t = c.insertTable(rows, cols, tf);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k) {
      QTextTableCell cell = t->cellAt(r, k);
      // Transparent with a black border of 1, the same as the defaults of the model's Cell.
      ApplyCellFormat(cell, 0, 0xFF000000, 1);
      QTextCursor cc = cell.firstCursorPosition();
      cc.setBlockFormat(ParaStyleFormat(psNormal));
    }
  c.endEditBlock();
  return t;
}

QString TRvDocument::AddressTarget(const QString& word) {
  static const QRegularExpression re(QStringLiteral("^(?:(?:https?|ftp)://|mailto:|www\\.)\\S+$"),
                                     QRegularExpression::CaseInsensitiveOption);
  if (!re.match(word).hasMatch()) return {};
  if (word.startsWith(QLatin1String("www."), Qt::CaseInsensitive)) return QStringLiteral("http://") + word;
  return word;
}

bool TRvDocument::AutoLinkBefore(const QTextCursor& at) {
  if (readOnly_ || at.hasSelection()) return false;
  const QTextBlock b = at.block();
  const int rel = at.position() - b.position();
  const QString text = b.text().left(rel);
  int start = rel;
  // Walks back to the space or object before the word. After "see " and a word of five letters the
  // cursor is at 9, and `start` comes to rest at 4.
  while (start > 0 && !text[start - 1].isSpace() && text[start - 1] != QChar::ObjectReplacementCharacter)
    --start;
  const QString word = text.mid(start);
  const QString target = AddressTarget(word);
  if (target.isEmpty()) return false;
  QTextCursor c(doc_);
  c.setPosition(b.position() + start);
  c.setPosition(at.position(), QTextCursor::KeepAnchor);
  if (EditRefused(c.selectionStart(), c.selectionEnd())) return false;
  // An address already made a link stays as it is.
  QTextCursor probe(doc_);
  // Placed at the word's end, the probe reports the format of its last character.
  probe.setPosition(at.position());
  if (probe.charFormat().isAnchor()) return false;
  QTextCharFormat f = TextStyleFormat(tsJump1);
  f.setAnchor(true);
  f.setAnchorHref(target);
  c.setCharFormat(f);
  return true;
}

// Narrower than AddressTarget: an ftp address is made a link but does not pass here, nor does a
// target without a scheme.
bool TRvDocument::IsFollowableLink(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString s = url.scheme().toLower();
  return s == QLatin1String("http") || s == QLatin1String("https") || s == QLatin1String("mailto");
}

QString TRvDocument::LinkAt(int position) const {
  QTextCursor c(doc_);
  // One further on, because charFormat describes the character before the cursor. characterCount()
  // - 1 is the last position a cursor can take.
  c.setPosition(qBound(0, position + 1, doc_->characterCount() - 1));
  const QTextCharFormat f = c.charFormat();
  return f.isAnchor() ? f.anchorHref() : QString();
}

// ---- tables --------------------------------------------------------------------------------

bool TRvDocument::InsertRows(QTextCursor& c, bool below) {
  QTextTable* t = c.currentTable();
  if (!t) return false;
  const QTextTableCell cell = t->cellAt(c);
  // Below means after the whole span: for a cell at row 2 that spans 2 rows, the new row goes in
  // at 4.
  t->insertRows(below ? cell.row() + cell.rowSpan() : cell.row(), 1);
  return true;
}

bool TRvDocument::InsertColumns(QTextCursor& c, bool right) {
  QTextTable* t = c.currentTable();
  if (!t) return false;
  const QTextTableCell cell = t->cellAt(c);
  t->insertColumns(right ? cell.column() + cell.columnSpan() : cell.column(), 1);
  return true;
}

namespace {
// Takes out the selected rows (or columns), else the one under the cursor. Taking them all takes the
// table itself, cursor and all: Qt would leave an empty table frame behind.
bool DeleteTableLines(QTextCursor& c, bool rows) {
  QTextTable* t = c.currentTable();
  if (!t) return false;
  int r0, n, c0, m;
  c.selectedTableCells(&r0, &n, &c0, &m);
  // Aliases let rows and columns share the code. Without selected cells Qt reports -1, so the
  // count falls to the cursor's cell below.
  int& first = rows ? r0 : c0;
  int& count = rows ? n : m;
  if (count <= 0) {
    const QTextTableCell cell = t->cellAt(c);
    first = rows ? cell.row() : cell.column();
    count = 1;
  }
  if (count >= (rows ? t->rows() : t->columns())) {
    // One position before the first cell and one after the last take in the table's own
    // boundaries, so that the frame goes along with the content.
    c.setPosition(t->firstPosition() - 1);
    c.setPosition(t->lastPosition() + 1, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    return true;
  }
  if (rows)
    t->removeRows(first, count);
  else
    t->removeColumns(first, count);
  return true;
}
}  // namespace

bool TRvDocument::DeleteRows(QTextCursor& c) {
  return DeleteTableLines(c, true);
}

bool TRvDocument::DeleteColumns(QTextCursor& c) {
  return DeleteTableLines(c, false);
}

bool TRvDocument::MergeCells(QTextCursor& c) {
  QTextTable* t = c.currentTable();
  // A complex selection is one that spans cells; a plain one has nothing to merge.
  if (!t || !c.hasComplexSelection()) return false;
  t->mergeCells(c);
  return true;
}

namespace {
// Hands the format of each selected cell, or of the cursor's cell when none is selected, to `f`
// and writes it back. Returns false outside a table.
template <class F>
bool ForSelectedCells(QTextCursor& c, F f) {
  QTextTable* t = c.currentTable();
  if (!t) return false;
  int r0, n, c0, m;
  c.selectedTableCells(&r0, &n, &c0, &m);
  if (n <= 0 || m <= 0) {
    const QTextTableCell cell = t->cellAt(c);
    r0 = cell.row();
    c0 = cell.column();
    n = m = 1;
  }
  for (int r = r0; r < r0 + n; ++r)
    for (int k = c0; k < c0 + m; ++k) {
      QTextTableCell cell = t->cellAt(r, k);
      // Lets a merged cell through at its top-left position only, so `f` runs once for it.
      if (cell.row() != r || cell.column() != k) continue;
      QTextTableCellFormat cf = cell.format().toTableCellFormat();
      f(cf);
      cell.setFormat(cf);
    }
  return true;
}
}  // namespace

bool TRvDocument::SetCellBackground(QTextCursor& c, const QColor& color) {
  return ForSelectedCells(c, [&](QTextTableCellFormat& f) {
    // An invalid colour stands for no background.
    if (color.isValid())
      f.setBackground(color);
    else
      f.clearBackground();
  });
}

bool TRvDocument::SetCellBorder(QTextCursor& c, qreal width, const QColor& color) {
  return ForSelectedCells(c, [&](QTextTableCellFormat& f) {
    f.setBorder(width);
    f.setBorderBrush(color);
  });
}

// ---- find and replace ----------------------------------------------------------------------

QTextCursor TRvDocument::Find(const QString& text, const QTextCursor& from,
                              QTextDocument::FindFlags flags) const {
  if (text.isEmpty()) return {};
  return doc_->find(text, from, flags);
}

int TRvDocument::ReplaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags) {
  if (text.isEmpty() || readOnly_) return 0;
  // The loop relies on going forward: each search starts behind the last hit, so replacing "a"
  // with "aa" does not find its own output again.
  flags &= ~QTextDocument::FindBackward;
  int n = 0;
  QTextCursor edit(doc_);
  // Edit blocks belong to the document, so replacements made through other cursors still join this
  // one undo step.
  edit.beginEditBlock();
  QTextCursor at(doc_);
  for (;;) {
    QTextCursor hit = doc_->find(text, at, flags);
    if (hit.isNull()) break;
    if (EditRefused(hit.selectionStart(), hit.selectionEnd())) {
      at = hit;
      // Keeps the position at the end of the refused hit, so the search moves on past it instead
      // of finding it again.
      at.clearSelection();
      continue;
    }
    // The cursor stands at the end of the hit, so the whole replacement takes the format of the
    // hit's last character.
    const QTextCharFormat f = hit.charFormat();
    hit.insertText(with, f);
    ++n;
    at = hit;
  }
  edit.endEditBlock();
  return n;
}
