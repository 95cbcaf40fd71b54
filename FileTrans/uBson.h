#pragma once
// The BSON document model of the file-server protocol: an ordered list of named, typed elements,
// written to and read back from the body of a frame. Names and string values are 8-bit text in the
// system's ANSI code page; callers convert their text at the edge.
//
// The wire follows BSON 1.x with the quirks the file server speaks: a string's length prefix is
// written but ignored on reading (the value ends at its first zero byte), binary values carry no
// inner length, a scoped-code element has no inner string length, and the document length is not
// used by the reader (documents end at their terminator). The reader never reads outside the bytes
// it was given: a truncated value, a missing terminator, a negative or oversized length and a too
// deep nesting raise EBSONException, as an unknown element code does.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

class EBSONException : public std::runtime_error {
 public:
  explicit EBSONException(const std::string& message) : std::runtime_error(message) {}
};

// Element codes.
enum : quint8 {
  BSON_DOUBLE = 1,
  BSON_STRING = 2,
  BSON_DOCUMENT = 3,
  BSON_ARRAY = 4,
  BSON_BINARY = 5,
  BSON_OBJECTID = 7,
  BSON_BOOLEAN = 8,
  BSON_NULL = 10,
  BSON_REGEX = 11,
  BSON_DBREF = 12,
  BSON_JS = 13,
  BSON_SYMBOL = 14,
  BSON_SCOPEDJS = 15,
  BSON_INT32 = 16,
  BSON_INT64 = 18,
  BSON_MAXKEY = 127,
  BSON_MINKEY = 255,
};

// Names and string values are read into a bounded buffer.
constexpr qsizetype kBsonMaxText = 65534;
// Sub-documents deeper than this are refused rather than followed.
constexpr int kBsonMaxDepth = 64;

struct TBSONObjectID {
  quint8 bytes[12] = {};
};

// Copies n bytes; the short ones that names and protocol values are, without a call.
inline void BsonCopy(char* d, const char* s, qsizetype n) {
  if (n > 64) {
    // Data blocks and long texts: the library's copy picks the widest moves the processor has.
    std::memcpy(d, s, size_t(n));
  } else if (n > 16) {
    // Up to four overlapping 16-byte moves: the identifiers and tickets of the protocol are 36
    // bytes, and a call to the library's copy would cost more than the copy.
    struct Chunk {
      char b[16];
    };
    Chunk a, b, c, e;
    std::memcpy(&a, s, 16);
    std::memcpy(&b, s + n - 16, 16);
    if (n > 32) {
      std::memcpy(&c, s + 16, 16);
      std::memcpy(&e, s + n - 32, 16);
      std::memcpy(d + 16, &c, 16);
      std::memcpy(d + n - 32, &e, 16);
    }
    std::memcpy(d, &a, 16);
    std::memcpy(d + n - 16, &b, 16);
  } else if (n >= 8) {
    quint64 a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    quint32 a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else if (n > 0) {
    d[0] = s[0];
    d[n / 2] = s[n / 2];
    d[n - 1] = s[n - 1];
  }
}

// Compares n bytes a word at a time: the names the reader meets are checked against those its
// elements hold, field after field.
inline bool BsonSameBytes(const char* a, const char* b, qsizetype n) {
  if (a == b) return true;
  if (n >= 8) {
    quint64 x, y;
    for (qsizetype i = 0; i + 8 < n; i += 8) {
      std::memcpy(&x, a + i, 8);
      std::memcpy(&y, b + i, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a + n - 8, 8);
    std::memcpy(&y, b + n - 8, 8);
    return x == y;
  }
  if (n >= 4) {
    quint32 x0, y0, x1, y1;
    std::memcpy(&x0, a, 4);
    std::memcpy(&y0, b, 4);
    std::memcpy(&x1, a + n - 4, 4);
    std::memcpy(&y1, b + n - 4, 4);
    return ((x0 ^ y0) | (x1 ^ y1)) == 0;
  }
  if (n > 0) return a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1];
  return true;
}

// A read cursor over bytes it does not own; every read is checked against the end.
class TBSONReader {
 public:
  TBSONReader(const char* data, qsizetype size) : FData(data), FSize(size) {}
  explicit TBSONReader(const QByteArray& bytes) : TBSONReader(bytes.constData(), bytes.size()) {}

  // The fixed-size reads and short texts are inline: a frame's fields are a few bytes each, and a
  // call per field would cost more than the field.
  quint8 ReadByte() { return quint8(*Take(1)); }
  qint32 ReadInt32() { return qFromLittleEndian<qint32>(Take(4)); }
  qint64 ReadInt64() { return qFromLittleEndian<qint64>(Take(8)); }
  double ReadDouble();
  QByteArray ReadCString();  // up to and excluding the next zero byte, which is consumed
  // The same, without a copy.
  QByteArrayView ReadCStringView() {
    // Names and short values are looked through eight bytes at a time while eight remain: the
    // lowest byte whose top bit the expression sets is the first zero byte (bytes above it may be
    // flagged falsely, never those below).
    const char* p = FData + FPos;
    const qsizetype quick = qMin<qsizetype>(FSize - FPos, 48);
    for (qsizetype i = 0; i + 8 <= quick; i += 8) {
      quint64 w;
      std::memcpy(&w, p + i, 8);
      w = qFromLittleEndian(w);
      const quint64 zero = (w - 0x0101010101010101ULL) & ~w & 0x8080808080808080ULL;
      if (zero) {
        const qsizetype len = i + qsizetype(qCountTrailingZeroBits(zero) >> 3);
        FPos += len + 1;
        return QByteArrayView(p, len);
      }
    }
    return ReadLongCStringView();
  }
  QByteArray ReadBytes(qsizetype n);
  // The same into an array of the caller's, whose own buffer is reused when it is not shared.
  void ReadCStringInto(QByteArray& into) {
    const QByteArrayView v = ReadCStringView();
    AssignInto(into, v.data(), v.size());
  }
  void ReadBytesInto(qsizetype n, QByteArray& into) { AssignInto(into, Take(n), n); }
  QByteArrayView ReadBytesView(qsizetype n) { return QByteArrayView(Take(n), n); }
  TBSONObjectID ReadOID();
  qsizetype Pos() const { return FPos; }
  qsizetype Remaining() const { return FSize - FPos; }

  int depth = 0;
  // Binary values refer to the reader's bytes instead of copying them: the document read is then
  // valid only while those bytes are.
  bool borrowBinaries = false;

 private:
  const char* Take(qsizetype n) {
    if (n < 0 || n > FSize - FPos) Truncated();
    const char* p = FData + FPos;
    FPos += n;
    return p;
  }
  [[noreturn]] static void Truncated();
  QByteArrayView ReadLongCStringView();
  // A frame of one shape after another brings values of the same length: the array's own buffer
  // is written over when it is not shared and large enough.
  static void AssignInto(QByteArray& into, const char* p, qsizetype n) {
    if (n != 0 && into.size() == n && into.isDetached()) {
      BsonCopy(into.data(), p, n);
      return;
    }
    AssignOther(into, p, n);
  }
  static void AssignOther(QByteArray& into, const char* p, qsizetype n);
  const char* FData;
  qsizetype FSize;
  qsizetype FPos = 0;
};

// Small blocks (elements, the item lists of small documents) come from a per-thread free list.
// The list is plain per-thread data that needs no initialisation check, so that taking and giving
// back a block is a few instructions at the caller; the first block a thread keeps arms the
// clean-up that gives the blocks back when the thread ends and closes the list.
struct TBSONFreeBlock {
  TBSONFreeBlock* next;
};
struct TBSONPoolList {
  TBSONFreeBlock* head;
  int count;
  bool open;    // blocks given back are kept
  bool closed;  // the thread's clean-up has run
};
inline thread_local TBSONPoolList g_bsonPool = {nullptr, 0, false, false};
constexpr size_t kBsonPoolBlock = 128;
constexpr int kBsonPoolKeep = 1024;
void* BsonPoolAllocOther(size_t size);
void BsonPoolFreeOther(void* p, size_t size);

inline void* BsonPoolAlloc(size_t size) {
  TBSONPoolList& pool = g_bsonPool;
  if (size <= kBsonPoolBlock && pool.head) {
    TBSONFreeBlock* block = pool.head;
    pool.head = block->next;
    --pool.count;
    return block;
  }
  return BsonPoolAllocOther(size);
}

inline void BsonPoolFree(void* p, size_t size) {
  TBSONPoolList& pool = g_bsonPool;
  if (p && size <= kBsonPoolBlock && pool.open && pool.count < kBsonPoolKeep) {
    auto* block = static_cast<TBSONFreeBlock*>(p);
    block->next = pool.head;
    pool.head = block;
    ++pool.count;
    return;
  }
  BsonPoolFreeOther(p, size);
}

template <class T>
struct TBSONPoolAllocator {
  using value_type = T;
  TBSONPoolAllocator() = default;
  template <class U>
  TBSONPoolAllocator(const TBSONPoolAllocator<U>&) {}
  T* allocate(size_t n) { return static_cast<T*>(BsonPoolAlloc(n * sizeof(T))); }
  void deallocate(T* p, size_t n) { BsonPoolFree(p, n * sizeof(T)); }
  friend bool operator==(const TBSONPoolAllocator&, const TBSONPoolAllocator&) { return true; }
};

// A write cursor into space sized beforehand with GetSize(): the writer appends nothing piecemeal.
class TBSONItem;

struct TBSONOut {
  char* p;
  // An element whose value bytes are already in their place: only its head is written.
  const TBSONItem* placed = nullptr;
  void Byte(quint8 b) { *p++ = char(b); }
  void Int32(qint32 v) {
    qToLittleEndian(v, p);
    p += 4;
  }
  void Int64(qint64 v) {
    qToLittleEndian(v, p);
    p += 8;
  }
  void Raw(const void* data, qsizetype n) {
    BsonCopy(p, static_cast<const char*>(data), n);
    p += n;
  }
  void CString(QByteArrayView s) {
    Raw(s.data(), s.size());
    *p++ = '\0';
  }
};

class TBSONDocument;

class TBSONItem {
 public:
  explicit TBSONItem(quint8 code = BSON_NULL) : eltype(code), fnull(true) {}
  virtual ~TBSONItem();
  TBSONItem(const TBSONItem&) = delete;
  TBSONItem& operator=(const TBSONItem&) = delete;

  // Elements come and go by the thousand per transfer; small ones are recycled per thread instead
  // of going through the general heap each time.
  static void* operator new(size_t size) { return BsonPoolAlloc(size); }
  static void operator delete(void* p, size_t size) { BsonPoolFree(p, size); }

  quint8 eltype;
  QByteArray elname;
  bool fnull;
  // Made by the reader for its code: a document read again reuses it for an element of that code.
  bool fromReader = false;

  const QByteArray& Name() const { return elname; }
  void SetName(const QByteArray& name);
  bool IsNull() const { return fnull; }

  // Each kind overrides only the pair of its own value; the others yield the empty value.
  virtual void WriteDouble(double) {}
  virtual void WriteInteger(qint32) {}
  virtual void WriteInt64(qint64) {}
  virtual void WriteBoolean(bool) {}
  virtual void WriteString(const QByteArray&) {}
  virtual void WriteOID(const TBSONObjectID&) {}
  virtual void WriteItem(int /*index*/, std::unique_ptr<TBSONItem> /*item*/) {}
  virtual double ReadDouble() const { return 0.0; }
  virtual qint32 ReadInteger() const { return 0; }
  virtual qint64 ReadInt64() const { return 0; }
  virtual bool ReadBoolean() const { return false; }
  virtual QByteArray ReadString() const { return {}; }
  virtual TBSONObjectID ReadOID() const { return {}; }
  virtual TBSONItem& ReadItem(int index) const;

  double AsDouble() const { return ReadDouble(); }
  qint32 AsInteger() const { return ReadInteger(); }
  qint64 AsInt64() const { return ReadInt64(); }
  bool AsBoolean() const { return ReadBoolean(); }
  QByteArray AsString() const { return ReadString(); }
  TBSONObjectID AsObjectID() const { return ReadOID(); }
  TBSONItem& Items(int index) const { return ReadItem(index); }

  // The whole element: code, name, 0x00, value bytes.
  void WriteStream(QByteArray& out) const;
  void WriteTo(TBSONOut& out) const {
    out.Byte(eltype);
    out.CString(elname);
    WriteValue(out);
  }
  // The value bytes only; the code and the name have been read by the document.
  virtual void ReadStream(TBSONReader& in);
  qint32 GetSize() const { return 2 + qint32(elname.size()) + ValueSize(); }
  virtual QByteArray ToString() const;
  virtual std::unique_ptr<TBSONItem> Clone() const;

 protected:
  virtual void WriteValue(TBSONOut&) const {}
  virtual qint32 ValueSize() const { return 0; }
  QByteArray Quoted() const { return "\"" + elname + "\""; }
  template <class T>
  std::unique_ptr<TBSONItem> Finish(std::unique_ptr<T> copy) const {
    copy->elname = elname;
    copy->fnull = fnull;
    return copy;
  }
};

// A name as the document keeps it; the protocol's own field names are shared, not copied.
QByteArray BsonName(QByteArrayView name);

// A field name written in the program's own code. Only text fixed when the program is built is
// taken, so it lives as long as the program and a document refers to it instead of copying it or
// looking it up among the protocol's names.
class TBSONName {
 public:
  template <size_t N>
  consteval TBSONName(const char (&text)[N]) : FText(text), FSize(qsizetype(N - 1)) {}
  QByteArray Bytes() const { return QByteArray::fromRawData(FText, FSize); }
  QByteArrayView View() const { return QByteArrayView(FText, FSize); }

 private:
  const char* FText;
  qsizetype FSize;
};

// The item every failed lookup returns; its accessors yield empty values. Never stored or freed.
TBSONItem& BsonNullItem();

class TBSONDocument {
 public:
  TBSONDocument() = default;
  TBSONDocument(const TBSONDocument&) = delete;
  TBSONDocument& operator=(const TBSONDocument&) = delete;
  TBSONDocument(TBSONDocument&&) = default;
  TBSONDocument& operator=(TBSONDocument&&) = default;

  int Count() const { return int(FItems.size()); }
  TBSONItem& GetItem(int i) const {
    if (i < 0 || i >= Count()) return BsonNullItem();
    return *FItems[size_t(i)];
  }
  TBSONItem& Items(int i) const { return GetItem(i); }
  int IndexOf(QByteArrayView name) const;
  bool HasItem(QByteArrayView name) const { return IndexOf(name) >= 0; }
  TBSONItem& GetValue(QByteArrayView name) const;
  TBSONItem& Values(QByteArrayView name) const { return GetValue(name); }
  // Appends the item under the name; an item of that name already present is replaced in place.
  void SetValue(const QByteArray& name, std::unique_ptr<TBSONItem> item);
  void Clear() { FItems.clear(); }

  void WriteStream(QByteArray& out) const;
  // Writes into space of GetSize() bytes at the cursor.
  void WriteTo(TBSONOut& out) const;
  // Reads one document at the cursor, in place of the present items. Raises EBSONException; the
  // items read before a bad one stay. Items of the same code at the same place are read into
  // again rather than made anew, as a connection reads frame after frame of one shape.
  void ReadStream(TBSONReader& in);
  QByteArray ToBytes() const;
  // Reads a whole document from bytes; false with the reader's message when they are not one.
  bool FromBytes(const QByteArray& bytes, QString* error);
  bool LoadFromFile(const QString& fileName, QString* error);
  bool SaveToFile(const QString& fileName) const;

  qint32 GetSize() const;
  std::unique_ptr<TBSONDocument> Clone() const;
  QByteArray ToString() const;

  // Builders of the protocol's fields.
  TBSONDocument& AddString(QByteArrayView name, const QByteArray& value);
  // A short value is kept inside its element: the document then allocates nothing for it.
  TBSONDocument& AddString(QByteArrayView name, const char* value);
  TBSONDocument& AddInt(QByteArrayView name, qint32 value);
  TBSONDocument& AddInt64(QByteArrayView name, qint64 value);
  TBSONDocument& AddBool(QByteArrayView name, bool value);
  TBSONDocument& AddBinary(QByteArrayView name, const QByteArray& data);

  // Builders of a fresh frame whose field names the code knows to be new: the element is appended
  // without a look for one of the same name, as a frame is written field after field. A name given
  // twice is kept twice, in order, as a document read from the wire may hold it; lookups by name
  // find the first. A document that replaces fields as it is reused builds them with Add*.
  TBSONDocument& AppendString(TBSONName name, const QByteArray& value);
  TBSONDocument& AppendString(TBSONName name, const char* value);
  TBSONDocument& AppendInt(TBSONName name, qint32 value);
  TBSONDocument& AppendInt64(TBSONName name, qint64 value);
  TBSONDocument& AppendBool(TBSONName name, bool value);
  TBSONDocument& AppendBinary(TBSONName name, const QByteArray& data);

 private:
  // Appends, or replaces the item of that name in place.
  void Put(QByteArrayView name, std::unique_ptr<TBSONItem> item);
  // Appends under a name of the code's own.
  void Append(TBSONName name, std::unique_ptr<TBSONItem> item);
  std::vector<std::unique_ptr<TBSONItem>, TBSONPoolAllocator<std::unique_ptr<TBSONItem>>> FItems;
};

class TBSONDoubleItem : public TBSONItem {
 public:
  explicit TBSONDoubleItem(double AValue = 0.0) : TBSONItem(BSON_DOUBLE), FValue(AValue) { fnull = false; }
  void WriteDouble(double v) override { FValue = v; }
  double ReadDouble() const override { return FValue; }
  void ReadStream(TBSONReader& in) override { FValue = in.ReadDouble(); }
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 8; }
  double FValue;
};

class TBSONStringItem : public TBSONItem {
 public:
  // Up to kInline bytes are copied inside the element, which is cheaper than sharing the array;
  // a longer value shares the caller's array.
  explicit TBSONStringItem(const QByteArray& AValue = {}) : TBSONItem(BSON_STRING) {
    fnull = false;
    if (AValue.size() <= kInline) {
      SetBytes(AValue.constData(), AValue.size());
    } else {
      FValue = AValue;
    }
  }
  // Up to kInline bytes are kept inside the element; longer values are copied to the heap.
  explicit TBSONStringItem(const char* AValue) : TBSONItem(BSON_STRING) {
    fnull = false;
    SetBytes(AValue, AValue ? qsizetype(std::strlen(AValue)) : 0);
  }
  void WriteString(const QByteArray& v) override {
    FValue = v;
    FInlineLen = -1;
  }
  // An inline value leaves the element as a copy of its own, never as a view of the element.
  QByteArray ReadString() const override { return FInlineLen < 0 ? FValue : QByteArray(FInline, FInlineLen); }
  QByteArrayView Value() const {
    return FInlineLen < 0 ? QByteArrayView(FValue) : QByteArrayView(FInline, FInlineLen);
  }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

  static constexpr int kInline = 48;

 protected:
  TBSONStringItem(quint8 code, const QByteArray& value) : TBSONItem(code), FValue(value) { fnull = false; }
  void SetBytes(const char* data, qsizetype n) {
    if (n <= kInline) {
      BsonCopy(FInline, data, n);
      FInlineLen = qint8(n);
    } else {
      FValue = QByteArray(data, n);
      FInlineLen = -1;
    }
  }
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 5 + qint32(Value().size()); }
  QByteArray FValue;
  qint8 FInlineLen = -1;  // -1: the value is FValue
  char FInline[kInline];
};

class TBSONJSItem : public TBSONStringItem {
 public:
  explicit TBSONJSItem(const QByteArray& AValue = {}) : TBSONStringItem(BSON_JS, AValue) {}
  std::unique_ptr<TBSONItem> Clone() const override;
};

class TBSONSymbolItem : public TBSONStringItem {
 public:
  explicit TBSONSymbolItem(const QByteArray& AValue = {}) : TBSONStringItem(BSON_SYMBOL, AValue) {}
  std::unique_ptr<TBSONItem> Clone() const override;
};

class TBSONDBRefItem : public TBSONStringItem {
 public:
  explicit TBSONDBRefItem(const QByteArray& ns = {}) : TBSONStringItem(BSON_DBREF, ns) {}
  void WriteOID(const TBSONObjectID& v) override { FOID = v; }
  TBSONObjectID ReadOID() const override { return FOID; }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return TBSONStringItem::ValueSize() + 12; }
  TBSONObjectID FOID;
};

class TBSONDocumentItem : public TBSONItem {
 public:
  TBSONDocumentItem() : TBSONDocumentItem(BSON_DOCUMENT) {}
  TBSONDocument& Document() { return *FDoc; }
  const TBSONDocument& Document() const { return *FDoc; }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  explicit TBSONDocumentItem(quint8 code) : TBSONItem(code), FDoc(std::make_unique<TBSONDocument>()) {
    fnull = false;
  }
  void WriteValue(TBSONOut& out) const override { FDoc->WriteTo(out); }
  qint32 ValueSize() const override { return FDoc->GetSize(); }
  std::unique_ptr<TBSONDocument> FDoc;
};

class TBSONArrayItem : public TBSONDocumentItem {
 public:
  TBSONArrayItem() : TBSONDocumentItem(BSON_ARRAY) {}
  void WriteItem(int index, std::unique_ptr<TBSONItem> item) override;
  TBSONItem& ReadItem(int index) const override { return FDoc->GetItem(index); }
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;
};

class TBSONBinaryItem : public TBSONItem {
 public:
  TBSONBinaryItem() : TBSONItem(BSON_BINARY) { fnull = false; }
  explicit TBSONBinaryItem(const QByteArray& data)
      : TBSONItem(BSON_BINARY), FLen(qint32(data.size())), FData(data) {
    fnull = false;
  }
  void SetData(const QByteArray& data) {
    FData = data;
    FLen = qint32(data.size());
  }
  const QByteArray& Data() const { return FData; }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override { return Quoted() + " : Binary"; }
  std::unique_ptr<TBSONItem> Clone() const override;

  qint32 FLen = 0;
  quint8 FSubtype = 2;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 5 + qint32(FData.size()); }
  QByteArray FData;
};

class TBSONObjectIDItem : public TBSONItem {
 public:
  TBSONObjectIDItem() : TBSONItem(BSON_OBJECTID) { fnull = false; }
  void WriteOID(const TBSONObjectID& v) override { FValue = v; }
  TBSONObjectID ReadOID() const override { return FValue; }
  void ReadStream(TBSONReader& in) override { FValue = in.ReadOID(); }
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 12; }
  TBSONObjectID FValue;
};

class TBSONBooleanItem : public TBSONItem {
 public:
  explicit TBSONBooleanItem(bool AValue = false) : TBSONItem(BSON_BOOLEAN), FValue(AValue) { fnull = false; }
  void WriteBoolean(bool v) override { FValue = v; }
  bool ReadBoolean() const override { return FValue; }
  // Only the byte 1 is true, as the peer writes it.
  void ReadStream(TBSONReader& in) override { FValue = in.ReadByte() == 1; }
  QByteArray ToString() const override { return Quoted() + " : " + (FValue ? "True" : "False"); }
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override { out.Byte(FValue ? 1 : 0); }
  qint32 ValueSize() const override { return 1; }
  bool FValue;
};

class TBSONRegExItem : public TBSONItem {
 public:
  explicit TBSONRegExItem(const QByteArray& APattern = {}, const QByteArray& AOptions = {})
      : TBSONItem(BSON_REGEX), FPattern(APattern), FOptions(AOptions) {
    fnull = false;
  }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

  QByteArray FPattern;
  QByteArray FOptions;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return qint32(FPattern.size() + FOptions.size()) + 2; }
};

class TBSONScopedJSItem : public TBSONItem {
 public:
  TBSONScopedJSItem() : TBSONItem(BSON_SCOPEDJS), FScope(std::make_unique<TBSONDocument>()) { fnull = false; }
  TBSONDocument& Scope() { return *FScope; }
  const TBSONDocument& Scope() const { return *FScope; }
  void ReadStream(TBSONReader& in) override;
  QByteArray ToString() const override;
  std::unique_ptr<TBSONItem> Clone() const override;

  qint32 FLen = 0;
  QByteArray FCode;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 4 + qint32(FCode.size()) + 1 + FScope->GetSize(); }
  std::unique_ptr<TBSONDocument> FScope;
};

class TBSONIntItem : public TBSONItem {
 public:
  explicit TBSONIntItem(qint32 AValue = 0) : TBSONItem(BSON_INT32), FValue(AValue) { fnull = false; }
  void WriteInteger(qint32 v) override { FValue = v; }
  qint32 ReadInteger() const override { return FValue; }
  void ReadStream(TBSONReader& in) override { FValue = in.ReadInt32(); }
  QByteArray ToString() const override { return Quoted() + " : " + QByteArray::number(FValue); }
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 4; }
  qint32 FValue;
};

class TBSONInt64Item : public TBSONItem {
 public:
  explicit TBSONInt64Item(qint64 AValue = 0) : TBSONItem(BSON_INT64), FValue(AValue) { fnull = false; }
  void WriteInt64(qint64 v) override { FValue = v; }
  qint64 ReadInt64() const override { return FValue; }
  void ReadStream(TBSONReader& in) override { FValue = in.ReadInt64(); }
  QByteArray ToString() const override { return Quoted() + " : " + QByteArray::number(FValue); }
  std::unique_ptr<TBSONItem> Clone() const override;

 protected:
  void WriteValue(TBSONOut& out) const override;
  qint32 ValueSize() const override { return 8; }
  qint64 FValue;
};
