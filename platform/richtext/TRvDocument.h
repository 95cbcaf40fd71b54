#pragma once
// A lesson document: a QTextDocument that carries the text and paragraph style tables,
// checkpoints (sections), embedded pictures and hyperlink targets of the ".rvf" format.
#include <QColor>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <functional>

#include "RvStyles.h"
#include "RvfModel.h"

class QTextTable;

class TRvDocument : public QObject {
  Q_OBJECT
 public:
  explicit TRvDocument(QObject* parent = nullptr);
  ~TRvDocument() override;

  QTextDocument* Doc() const { return doc_; }

  // A new empty document with the shared style tables.
  void Clear();

  // Loading replaces the whole document only on success; on failure the document is left as it
  // was and `error` says why. A file that failed to load can never be saved over afterwards.
  bool LoadFromFile(const QString& path, QString* error);
  bool LoadFromBytes(const QByteArray& bytes, QString* error);
  bool SaveToFile(const QString& path, QString* error);
  QByteArray SaveToBytes();

  // Inserts another document at the cursor, merging its styles into this document's tables.
  bool InsertFile(const QString& path, QTextCursor& at, QString* error);
  bool InsertBytes(const QByteArray& bytes, QTextCursor& at, QString* error);

  // Conversion to and from the file model. ToModel also extends the style tables with the
  // styles that formatting created.
  rvf::Document ToModel();
  rvf::Document ModelOf(QTextDocument* other);
  void FromModel(const rvf::Document& m, const QVector<QImage>& images);

  QString FileName() const { return fileName_; }
  void SetFileName(const QString& name);
  bool IsModified() const { return doc_->isModified(); }
  void SetModified(bool m) {
    if (m) ++revision_;
    doc_->setModified(m);
  }
  // Modified, and no undo or redo makes it unmodified again: only SetModified(false) does. For a
  // document whose copy is on its way somewhere: undoing back to where it was last unmodified
  // would otherwise read as saved, although what travels is not that.
  void KeepModified();
  // Grows with every change of the document (text, formats, anything marked modified) and never
  // goes back, not even by undo: a copy taken at one revision is the document exactly while the
  // revision has not moved.
  quint64 Revision() const { return revision_; }
  bool IsReadOnly() const { return readOnly_; }
  void SetReadOnly(bool ro);
  // What the program built or loaded is where undo starts: the history before is dropped, and the
  // modified state is kept as it is (measured from here on).
  void StartUndoHistory();

  const QVector<rvf::TextStyle>& TextStyles() const { return textStyles_; }
  const QVector<rvf::ParaStyle>& ParaStyles() const { return paraStyles_; }
  int TextStyleNoOf(const QTextCharFormat& f) const;
  int ParaStyleNoOf(const QTextBlockFormat& f) const;
  QTextCharFormat TextStyleFormat(int no) const;
  QTextBlockFormat ParaStyleFormat(int no) const;

  rvf::Layout Layout() const { return layout_; }
  void SetLayout(const rvf::Layout& l) { layout_ = l; }
  // Document units: pixels or twips; the style tables follow on the next save.
  void SetUnits(rvf::Units u) { layout_.units = u; }
  QColor Background() const { return QColor::fromRgba(background_); }
  void SetBackground(const QColor& c);

  // Sections (named checkpoints).
  QStringList CheckpointNames() const;
  QVector<QTextBlock> CheckpointBlocks() const;
  qreal CheckpointY(int index) const;  // -1 for a bad index
  bool DeleteSection(int index);       // up to the next checkpoint, or to the end
  bool DeleteSectionByName(const QString& name);
  bool AppendSection(const QString& caption);
  static void SetCheckpoint(QTextBlockFormat& f, const QString& name, bool raise);

  // Protection: text style with the protected flag, paragraph styles that are read-only.
  bool IsProtectedChar(const QTextCharFormat& f) const;
  bool IsReadOnlyBlock(const QTextBlock& b) const;
  // True when an edit that removes [from, to) (or inserts at from when equal) is refused.
  bool EditRefused(int from, int to) const;

  // Formatting that skips protected text; returns false when nothing could be changed.
  bool ChangeCharFormat(QTextCursor& c, const std::function<void(QTextCharFormat&)>& change);
  bool ApplyTextStyle(QTextCursor& c, int styleNo);
  void ApplyParaStyle(QTextCursor& c, int paraNo);
  void ChangeBlockFormat(QTextCursor& c, const std::function<void(QTextBlockFormat&)>& change);

  // Items.
  bool InsertPicture(QTextCursor& c, const QByteArray& data, QString* error);
  void InsertHyperlink(QTextCursor& c, const QString& text, const QString& target);
  void InsertPageBreak(QTextCursor& c);
  QTextTable* InsertTable(QTextCursor& c, int rows, int cols);
  // The typed address ending at the cursor becomes a link; true when one was made.
  bool AutoLinkBefore(const QTextCursor& c);
  static QString AddressTarget(const QString& word);  // empty when not an address
  static bool IsFollowableLink(const QUrl& url);
  QString LinkAt(int position) const;

  // Tables at the cursor.
  static bool InsertRows(QTextCursor& c, bool below);
  static bool InsertColumns(QTextCursor& c, bool right);
  static bool DeleteRows(QTextCursor& c);
  static bool DeleteColumns(QTextCursor& c);
  static bool MergeCells(QTextCursor& c);
  static bool SetCellBackground(QTextCursor& c, const QColor& color);
  static bool SetCellBorder(QTextCursor& c, qreal width, const QColor& color);

  // Find and replace; protected text is never replaced.
  QTextCursor Find(const QString& text, const QTextCursor& from, QTextDocument::FindFlags flags) const;
  int ReplaceAll(const QString& text, const QString& with, QTextDocument::FindFlags flags);

  // Pictures known to the document: resource name -> class and bytes.
  struct PictureData {
    QString className;
    QByteArray data;
  };
  const QHash<QString, PictureData>& Pictures() const { return pictures_; }
  // Picture as bytes with its class (PNG for a picture that came in from outside).
  PictureData PictureOf(QTextDocument* d, const QString& name) const;

  // Paths whose content failed to load (and so must not be overwritten).
  static bool SaveBlocked(const QString& path);

 signals:
  // The file name or the modified state changed.
  void DocumentFileChanged(const QString& fileName, bool modified);

 private:
  void Build(QTextCursor& c, const rvf::Document& m, const QVector<QImage>& images,
             const QVector<int>& textMap, const QVector<int>& paraMap, bool insert);
  QString AddPicture(const QString& cls, const QByteArray& data, const QImage& img, QTextDocument* d);
  void Reset();

  QTextDocument* doc_;
  QString fileName_;
  bool readOnly_ = false;
  quint32 background_ = 0xFFFFFFFF;
  rvf::Layout layout_;
  QVector<rvf::TextStyle> textStyles_;
  QVector<rvf::ParaStyle> paraStyles_;
  QHash<QString, PictureData> pictures_;
  int pictureSeq_ = 0;
  quint64 revision_ = 0;
};
