/*
 * Turns a list of named, typed elements into the bytes of a BSON document and back. Writing takes
 * two passes: GetSize() adds up the elements' sizes, then WriteTo() fills space of that size
 * through a bare cursor, so a kind's ValueSize() and WriteValue() must agree to the byte. Reading
 * runs through one TBSONReader, which nested documents share along with its depth count; a bad
 * value raises EBSONException, which FromBytes() turns into false and a message. Elements and
 * small item lists take their memory from a per-thread list of free blocks, whose slower paths and
 * clean-up are here too.
 */
#include "uBson.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

// Gives 24 upper-case hex digits for the 12 bytes, in the order they are stored.
QByteArray OidHex(const TBSONObjectID& oid) {
  return QByteArray(reinterpret_cast<const char*>(oid.bytes), 12).toHex().toUpper();
}

// Makes the empty element whose ReadStream() understands the value bytes of this code. A code
// without a case has to end the read: the length of its value is unknown, so the cursor could not
// be moved to the next element.
std::unique_ptr<TBSONItem> NewItem(quint8 code) {
  switch (code) {
    case BSON_DOUBLE:
      return std::make_unique<TBSONDoubleItem>();
    case BSON_STRING:
      return std::make_unique<TBSONStringItem>();
    case BSON_DOCUMENT:
      return std::make_unique<TBSONDocumentItem>();
    case BSON_ARRAY:
      return std::make_unique<TBSONArrayItem>();
    case BSON_BINARY:
      return std::make_unique<TBSONBinaryItem>();
    case BSON_OBJECTID:
      return std::make_unique<TBSONObjectIDItem>();
    case BSON_BOOLEAN:
      return std::make_unique<TBSONBooleanItem>();
    case BSON_REGEX:
      return std::make_unique<TBSONRegExItem>();
    case BSON_DBREF:
      return std::make_unique<TBSONDBRefItem>();
    case BSON_JS:
      return std::make_unique<TBSONJSItem>();
    case BSON_SYMBOL:
      return std::make_unique<TBSONSymbolItem>();
    case BSON_SCOPEDJS:
      return std::make_unique<TBSONScopedJSItem>();
    case BSON_INT32:
      return std::make_unique<TBSONIntItem>();
    case BSON_INT64:
      return std::make_unique<TBSONInt64Item>();
    case BSON_MAXKEY:
    // These two carry no value bytes, so the base item will do: its ReadStream() leaves the cursor
    // where it is and its ValueSize() is 0.
    case BSON_MINKEY: {
      auto item = std::make_unique<TBSONItem>(code);
      return item;
    }
    default:
      throw EBSONException("unimplemented element handler " + std::to_string(code));
  }
}

}  // namespace

namespace {

// The protocol's field names share one static copy each, so that building and reading its
// documents allocates nothing for names.
const QByteArray k_uname = QByteArrayLiteral("uname");
const QByteArray k_passwd = QByteArrayLiteral("passwd");
const QByteArray k_opttype = QByteArrayLiteral("opttype");
const QByteArray k_code = QByteArrayLiteral("code");
const QByteArray k_desc = QByteArrayLiteral("desc");
const QByteArray k_uid = QByteArrayLiteral("uid");
const QByteArray k_fuid = QByteArrayLiteral("fuid");
const QByteArray k_fsize = QByteArrayLiteral("fsize");
const QByteArray k_csize = QByteArrayLiteral("csize");
const QByteArray k_feof = QByteArrayLiteral("feof");
const QByteArray k_fdata = QByteArrayLiteral("fdata");
const QByteArray k_fname = QByteArrayLiteral("fname");
const QByteArray k_ftype = QByteArrayLiteral("ftype");
const QByteArray k_Islast = QByteArrayLiteral("Islast");
const QByteArray k_FilePaths = QByteArrayLiteral("FilePaths");
const QByteArray k_guid = QByteArrayLiteral("guid");
// The key under which an array's first element is written.
const QByteArray k_zero = QByteArrayLiteral("0");

// Compares the N - 1 bytes of the literal without its terminator. The caller must have checked
// that s has that length, as the switch in BsonName() does, or the comparison reads past the end
// of s.
template <size_t N>
bool Is(const char* s, const char (&lit)[N]) {
  return std::memcmp(s, lit, N - 1) == 0;
}

}  // namespace

// Choosing by length first leaves a few comparisons at most: "fuid" is compared with "code" and
// "desc" before it matches. A match returns another reference to the shared array, which is also
// what lets IndexOf() find equal names by their address.
QByteArray BsonName(QByteArrayView name) {
  const char* s = name.data();
  switch (name.size()) {
    case 1:
      if (Is(s, "0")) return k_zero;
      break;
    case 3:
      if (Is(s, "uid")) return k_uid;
      break;
    case 4:
      if (Is(s, "code")) return k_code;
      if (Is(s, "desc")) return k_desc;
      if (Is(s, "fuid")) return k_fuid;
      if (Is(s, "feof")) return k_feof;
      if (Is(s, "guid")) return k_guid;
      break;
    case 5:
      if (Is(s, "uname")) return k_uname;
      if (Is(s, "fsize")) return k_fsize;
      if (Is(s, "csize")) return k_csize;
      if (Is(s, "fdata")) return k_fdata;
      if (Is(s, "fname")) return k_fname;
      if (Is(s, "ftype")) return k_ftype;
      break;
    case 6:
      if (Is(s, "passwd")) return k_passwd;
      if (Is(s, "Islast")) return k_Islast;
      break;
    case 7:
      if (Is(s, "opttype")) return k_opttype;
      break;
    case 9:
      if (Is(s, "FilePaths")) return k_FilePaths;
      break;
    default:
      break;
  }
  // Any other name gets bytes of its own, since the view may point into a frame that goes away
  // before the document does.
  return name.toByteArray();
}

// ---- reader ----

void TBSONReader::Truncated() {
  throw EBSONException("BSON document truncated");
}

// The eight bytes are put into the machine's byte order as an integer, and their bits are then
// copied unchanged into the double.
double TBSONReader::ReadDouble() {
  const quint64 bits = qFromLittleEndian<quint64>(Take(8));
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

QByteArray TBSONReader::ReadCString() {
  const QByteArrayView s = ReadCStringView();
  return QByteArray(s.data(), s.size());
}

// Takes over when the quick look in ReadCStringView() has found no zero byte. That look has not
// moved the cursor, so the search starts again at the beginning of the text. The limit has room
// for 65534 bytes and their terminator.
QByteArrayView TBSONReader::ReadLongCStringView() {
  const qsizetype limit = qMin(Remaining(), kBsonMaxText + 1);
  const void* zero = std::memchr(FData + FPos, 0, size_t(limit));
  if (!zero) {
    // Bytes remain beyond the limit, so the text is too long; otherwise the data ended before a
    // terminator came.
    if (limit < Remaining()) throw EBSONException("BSON text longer than 65534 bytes");
    throw EBSONException("BSON text without terminator");
  }
  // The length leaves out the zero byte, but the cursor moves past it.
  const qsizetype len = static_cast<const char*>(zero) - (FData + FPos);
  QByteArrayView s(FData + FPos, len);
  FPos += len + 1;
  return s;
}

// The rest of AssignInto(): the new value is empty, has another length than the old one, or the
// old buffer is shared.
void TBSONReader::AssignOther(QByteArray& into, const char* p, qsizetype n) {
  if (n == 0) {
    if (!into.isEmpty()) into.truncate(0);
    return;
  }
  // A shared buffer must not be written over, or arrays handed out earlier, by ReadString() for
  // example, would change in their holders' hands.
  if (into.isDetached() && into.capacity() >= n) {
    into.resize(n);
    BsonCopy(into.data(), p, n);
  } else {
    into = QByteArray(p, n);
  }
}

// Take() checks n before the array is made, so a negative or oversized count raises EBSONException
// instead of asking for memory.
QByteArray TBSONReader::ReadBytes(qsizetype n) {
  const char* p = Take(n);
  return QByteArray(p, n);
}

TBSONObjectID TBSONReader::ReadOID() {
  TBSONObjectID oid;
  std::memcpy(oid.bytes, Take(12), 12);
  return oid;
}

// ---- base item ----

namespace {

// Made when a thread first keeps a block; gives the thread's blocks back when it ends.
struct TPoolDrain {
  // Nothing reads this flag. Writing it in BsonPoolFreeOther() is what brings the thread's g_drain
  // into being, and with it the destructor below.
  bool armed = false;
  ~TPoolDrain() {
    TBSONPoolList& pool = g_bsonPool;
    // Elements destroyed later in the thread's end still come to BsonPoolFree(). With closed set
    // and open cleared they are deleted directly and do not refill a list that nobody would empty.
    pool.closed = true;
    pool.open = false;
    while (pool.head) {
      // The link lies inside the block itself, so it has to be read before the block is deleted.
      TBSONFreeBlock* next = pool.head->next;
      ::operator delete(pool.head);
      pool.head = next;
    }
    pool.count = 0;
  }
};
thread_local TPoolDrain g_drain;

}  // namespace

// Reached when the free list is empty or the request is larger than a pool block. Small requests
// are rounded up to the full 128 bytes, because a kept block may serve any small request later:
// one first taken for 40 bytes can be handed out again for 120.
void* BsonPoolAllocOther(size_t size) {
  return ::operator new(size <= kBsonPoolBlock ? kBsonPoolBlock : size);
}

// Takes the blocks that BsonPoolFree() does not keep. The first small one a thread gives back
// opens its list; large blocks, those beyond the 1024 kept and those that come after the clean-up
// go back to the heap.
void BsonPoolFreeOther(void* p, size_t size) {
  if (!p) return;
  TBSONPoolList& pool = g_bsonPool;
  if (size <= kBsonPoolBlock && pool.count < kBsonPoolKeep && !pool.closed && !pool.open) {
    g_drain.armed = true;  // reaching it makes it, and so its clean-up at the thread's end
    // Must be set before the call below: with the list still closed to it, BsonPoolFree() would
    // pass the block straight back here, without end.
    pool.open = true;
    BsonPoolFree(p, size);
    return;
  }
  ::operator delete(p);
}

TBSONItem::~TBSONItem() = default;

// The null item is shared by all failed lookups, so a name given to it would show up in unrelated
// places; the call is ignored for it.
void TBSONItem::SetName(const QByteArray& name) {
  if (this != &BsonNullItem()) elname = name;
}

// Kinds without elements answer with the null item, so a chain such as Items(3).AsString() on a
// number yields an empty text.
TBSONItem& TBSONItem::ReadItem(int) const {
  return BsonNullItem();
}

// Appends the element to what out already holds. The pointer is taken after the resize, which may
// move the buffer. An int32 named "code" takes 2 + 4 + 4 = 10 bytes: code, name, zero byte and
// value.
void TBSONItem::WriteStream(QByteArray& out) const {
  const qsizetype start = out.size();
  out.resize(start + GetSize());
  TBSONOut o{out.data() + start};
  WriteTo(o);
}

void TBSONItem::ReadStream(TBSONReader&) {}

QByteArray TBSONItem::ToString() const {
  return elname + " : null";
}

// The code is passed on so that a min or max key stays one. Finish() copies the name and the null
// flag but not fromReader, so a document cloned and then read into makes its items anew.
std::unique_ptr<TBSONItem> TBSONItem::Clone() const {
  return Finish(std::make_unique<TBSONItem>(eltype));
}

// One object for the whole process, made on first use. The base class's Write methods do nothing,
// so writing a value through a failed lookup has no effect.
TBSONItem& BsonNullItem() {
  static TBSONItem null(BSON_NULL);
  return null;
}

// ---- document ----

int TBSONDocument::IndexOf(QByteArrayView name) const {
  // The lengths must be equal before the bytes are compared, since BsonSameBytes() reads the same
  // number of bytes from both sides. With a name held twice, the first one is found.
  const qsizetype size = name.size();
  const char* data = name.data();
  for (size_t i = 0; i < FItems.size(); ++i) {
    const QByteArray& n = FItems[i]->elname;
    if (n.size() != size) continue;
    // The protocol's names are shared, so the same text usually sits at the same address.
    if (BsonSameBytes(n.constData(), data, size)) return int(i);
  }
  return -1;
}

// A missing name gives index -1, which GetItem() answers with the null item, so callers get a
// usable reference in either case.
TBSONItem& TBSONDocument::GetValue(QByteArrayView name) const {
  return GetItem(IndexOf(name));
}

// Takes ownership of the item; an empty pointer is ignored. Replacing keeps the old item's
// position, so the order on the wire does not change.
void TBSONDocument::SetValue(const QByteArray& name, std::unique_ptr<TBSONItem> item) {
  if (!item || item.get() == &BsonNullItem()) return;
  item->elname = name;
  const int i = IndexOf(name);
  if (i >= 0) {
    FItems[size_t(i)] = std::move(item);
    return;
  }
  // Eight pointers of 8 bytes take 64 bytes and so fit a pool block; the list of a small document
  // then comes from the free list and does not grow step by step.
  if (FItems.empty()) FItems.reserve(8);
  FItems.push_back(std::move(item));
}

// Like SetValue(), but the item must not be null, and the name goes through BsonName(), so the
// caller's view need not outlive the call.
void TBSONDocument::Put(QByteArrayView name, std::unique_ptr<TBSONItem> item) {
  const int i = IndexOf(name);
  item->elname = BsonName(name);
  if (i >= 0) {
    FItems[size_t(i)] = std::move(item);
    return;
  }
  if (FItems.empty()) FItems.reserve(8);
  FItems.push_back(std::move(item));
}

// The item must not be null. Its name refers to the literal in the program and is neither copied
// nor looked up.
void TBSONDocument::Append(TBSONName name, std::unique_ptr<TBSONItem> item) {
  item->elname = name.Bytes();
  if (FItems.empty()) FItems.reserve(8);
  FItems.push_back(std::move(item));
}

void TBSONDocument::WriteTo(TBSONOut& out) const {
  // The length is patched in afterwards; it always equals GetSize().
  char* start = out.p;
  // Leaves room for the length, which is known once the elements and the terminator are written.
  // An empty document comes to 4 + 1 = 5 bytes.
  out.p += 4;
  for (const auto& item : FItems) item->WriteTo(out);
  out.Byte(0);
  qToLittleEndian(qint32(out.p - start), start);
}

void TBSONDocument::WriteStream(QByteArray& out) const {
  const qsizetype start = out.size();
  out.resize(start + GetSize());
  TBSONOut o{out.data() + start};
  WriteTo(o);
}

// Reads over the items of the previous read where their kinds match. count is the number of items
// read completely; items from that index on are left over from before.
void TBSONDocument::ReadStream(TBSONReader& in) {
  size_t count = 0;
  try {
    // The outermost document counts as level 1, so 64 levels are read and the 65th is refused
    // before the recursion goes deeper.
    if (++in.depth > kBsonMaxDepth) throw EBSONException("BSON document nested too deep");
    // Read to get past its four bytes; the element code 0 ends the document.
    in.ReadInt32();
    for (;;) {
      const quint8 code = in.ReadByte();
      if (code == 0) break;
      // A view into the reader's bytes, which stay in place while the value is read, so it can
      // still be compared and copied afterwards.
      const QByteArrayView name = in.ReadCStringView();
      // The code alone does not prove the class, since a plain TBSONItem can be built with any
      // code. fromReader tells that NewItem() made the item, and so that its ReadStream() fits.
      if (count < FItems.size() && FItems[count]->fromReader && FItems[count]->eltype == code) {
        TBSONItem& item = *FItems[count];
        item.ReadStream(in);
        // The name is assigned only when it differs, so a frame of the same shape as the last one
        // costs no work for names.
        if (item.elname.size() != name.size() ||
            !BsonSameBytes(item.elname.constData(), name.data(), name.size()))
          item.elname = BsonName(name);
      } else {
        std::unique_ptr<TBSONItem> item = NewItem(code);
        item->fromReader = true;
        item->ReadStream(in);
        item->elname = BsonName(name);
        if (count < FItems.size()) {
          FItems[count] = std::move(item);
        } else {
          if (FItems.empty()) FItems.reserve(8);
          FItems.push_back(std::move(item));
        }
      }
      ++count;
    }
  } catch (...) {
    // The item being read when the error came is dropped with the old ones behind it: if the third
    // fails, two remain. A parent document drops the whole sub-document in the same way, as its
    // own count has not moved on.
    FItems.resize(count);
    throw;
  }
  // Drops what a longer earlier document left behind: after five items and now three, the last two
  // go.
  FItems.resize(count);
  // depth measures nesting, not the number of documents, so sub-documents side by side do not add
  // up.
  --in.depth;
}

QByteArray TBSONDocument::ToBytes() const {
  // Allocated at its final size at once: growing an empty array costs a reallocation path.
  const qint32 size = GetSize();
  // The bytes start out undefined, so the writers below have to fill the whole of GetSize().
  QByteArray out(size, Qt::Uninitialized);
  TBSONOut o{out.data()};
  // A large block that ends the document (a data frame's) is copied first and the small fields
  // after it: the caller's first atomic step on the array (its copy or release) then waits for
  // fewer of the block's stores to reach the cache than when the copy came last.
  if (!FItems.empty() && FItems.back()->eltype == BSON_BINARY) {
    const auto& last = static_cast<const TBSONBinaryItem&>(*FItems.back());
    const QByteArray& data = last.Data();
    if (data.size() >= 1024) {
      // The block ends just before the document's closing zero byte. With a single field "fdata"
      // of 1024 bytes the size is 1041 and the block starts at 1041 - 1 - 1024 = 16, after the
      // length (4), the code (1), the name with its zero (6), the block's length (4) and the
      // subtype (1).
      BsonCopy(out.data() + size - 1 - data.size(), data.constData(), data.size());
      // Tells this item's WriteValue() to step over the bytes instead of copying them again.
      o.placed = &last;
    }
  }
  WriteTo(o);
  return out;
}

// Values are copied out of bytes, so the document does not depend on the array afterwards. After a
// failure it holds the items read before the bad one. error may be null.
bool TBSONDocument::FromBytes(const QByteArray& bytes, QString* error) {
  try {
    TBSONReader in(bytes);
    ReadStream(in);
    return true;
  } catch (const EBSONException& e) {
    if (error) *error = QString::fromUtf8(e.what());
    return false;
  }
}

// If the file cannot be opened, the document keeps its present items; once it is read, the rules
// of FromBytes() apply.
bool TBSONDocument::LoadFromFile(const QString& fileName, QString* error) {
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly)) {
    if (error) *error = f.errorString();
    return false;
  }
  return FromBytes(f.readAll(), error);
}

bool TBSONDocument::SaveToFile(const QString& fileName) const {
  QFile f(fileName);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = ToBytes();
  // A failed write returns -1 and a partial one a smaller count, and both make the result false.
  return f.write(bytes) == bytes.size();
}

// The 5 bytes are the length prefix and the closing zero. Nested documents are added up
// recursively on each call, as no size is stored.
qint32 TBSONDocument::GetSize() const {
  qint32 size = 5;
  for (const auto& item : FItems) size += item->GetSize();
  return size;
}

std::unique_ptr<TBSONDocument> TBSONDocument::Clone() const {
  auto copy = std::make_unique<TBSONDocument>();
  copy->FItems.reserve(FItems.size());
  for (const auto& item : FItems) copy->FItems.push_back(item->Clone());
  return copy;
}

// TBSONArrayItem::ToString() cuts one byte off each end of this text, so the braces must stay a
// single byte each.
QByteArray TBSONDocument::ToString() const {
  QByteArray s = "{";
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) s += ", ";
    s += FItems[i]->ToString();
  }
  return s + "}";
}

// The Add builders go through Put(): a second call with the same name replaces the first value in
// its place. They return the document so that calls can be chained.
TBSONDocument& TBSONDocument::AddString(QByteArrayView name, const QByteArray& value) {
  Put(name, std::make_unique<TBSONStringItem>(value));
  return *this;
}

// A null pointer gives an empty value.
TBSONDocument& TBSONDocument::AddString(QByteArrayView name, const char* value) {
  Put(name, std::make_unique<TBSONStringItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddInt(QByteArrayView name, qint32 value) {
  Put(name, std::make_unique<TBSONIntItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddInt64(QByteArrayView name, qint64 value) {
  Put(name, std::make_unique<TBSONInt64Item>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddBool(QByteArrayView name, bool value) {
  Put(name, std::make_unique<TBSONBooleanItem>(value));
  return *this;
}

// The element shares the caller's array; the block itself is copied when the document is written.
TBSONDocument& TBSONDocument::AddBinary(QByteArrayView name, const QByteArray& data) {
  Put(name, std::make_unique<TBSONBinaryItem>(data));
  return *this;
}

TBSONDocument& TBSONDocument::AppendString(TBSONName name, const QByteArray& value) {
  Append(name, std::make_unique<TBSONStringItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AppendString(TBSONName name, const char* value) {
  Append(name, std::make_unique<TBSONStringItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AppendInt(TBSONName name, qint32 value) {
  Append(name, std::make_unique<TBSONIntItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AppendInt64(TBSONName name, qint64 value) {
  Append(name, std::make_unique<TBSONInt64Item>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AppendBool(TBSONName name, bool value) {
  Append(name, std::make_unique<TBSONBooleanItem>(value));
  return *this;
}

// A block of 1024 bytes or more takes the early copy in ToBytes() if it is the last field
// appended.
TBSONDocument& TBSONDocument::AppendBinary(TBSONName name, const QByteArray& data) {
  Append(name, std::make_unique<TBSONBinaryItem>(data));
  return *this;
}

// ---- element kinds ----

void TBSONDoubleItem::WriteValue(TBSONOut& out) const {
  quint64 bits;
  std::memcpy(&bits, &FValue, sizeof bits);
  char b[8];
  qToLittleEndian(bits, b);
  out.Raw(b, 8);
}

QByteArray TBSONDoubleItem::ToString() const {
  return Quoted() + " : " + QByteArray::number(FValue, 'f', 6);
}
std::unique_ptr<TBSONItem> TBSONDoubleItem::Clone() const {
  return Finish(std::make_unique<TBSONDoubleItem>(FValue));
}

// The prefix counts the terminator: "abc" is written as the length 4, three bytes and a zero, 8
// bytes in all. The value must not contain a zero byte, as the reader ends it at the first one.
void TBSONStringItem::WriteValue(TBSONOut& out) const {
  const QByteArrayView v = Value();
  out.Int32(qint32(v.size()) + 1);
  out.CString(v);
}

void TBSONStringItem::ReadStream(TBSONReader& in) {
  // The peer's length prefix is not trusted: the value runs to its terminator.
  in.ReadInt32();
  // Switches the element to FValue. A default-made one starts with an inline value of length 0 and
  // would otherwise go on reading as empty.
  FInlineLen = -1;
  in.ReadCStringInto(FValue);
}

QByteArray TBSONStringItem::ToString() const {
  return Quoted() + " : \"" + ReadString() + "\"";
}
std::unique_ptr<TBSONItem> TBSONStringItem::Clone() const {
  return Finish(std::make_unique<TBSONStringItem>(ReadString()));
}
// Without its own Clone() the copy would be made by the string class and change its code to
// BSON_STRING. The symbol item needs its own for the same reason.
std::unique_ptr<TBSONItem> TBSONJSItem::Clone() const {
  return Finish(std::make_unique<TBSONJSItem>(ReadString()));
}
std::unique_ptr<TBSONItem> TBSONSymbolItem::Clone() const {
  return Finish(std::make_unique<TBSONSymbolItem>(ReadString()));
}

void TBSONDBRefItem::WriteValue(TBSONOut& out) const {
  TBSONStringItem::WriteValue(out);
  out.Raw(FOID.bytes, 12);
}

// The text has to be read first, since its terminator is what marks where the 12 ID bytes begin.
void TBSONDBRefItem::ReadStream(TBSONReader& in) {
  TBSONStringItem::ReadStream(in);
  FOID = in.ReadOID();
}

QByteArray TBSONDBRefItem::ToString() const {
  return Quoted() + " : DBRef(\"" + ReadString() + "\", \"" + OidHex(FOID) + "\")";
}

std::unique_ptr<TBSONItem> TBSONDBRefItem::Clone() const {
  auto copy = std::make_unique<TBSONDBRefItem>(ReadString());
  copy->FOID = FOID;
  return Finish(std::move(copy));
}

// Passes on the same reader, so its depth count and its borrowBinaries setting hold for the nested
// document too.
void TBSONDocumentItem::ReadStream(TBSONReader& in) {
  FDoc->ReadStream(in);
}
QByteArray TBSONDocumentItem::ToString() const {
  return Quoted() + " : " + FDoc->ToString();
}
std::unique_ptr<TBSONItem> TBSONDocumentItem::Clone() const {
  auto copy = std::make_unique<TBSONDocumentItem>();
  copy->FDoc = FDoc->Clone();
  return Finish(std::move(copy));
}

// Elements are stored under their index as text, and an index written again replaces its element.
// ReadItem() goes by position instead, so indexes have to be written from 0 upwards without gaps
// for the two to agree.
void TBSONArrayItem::WriteItem(int index, std::unique_ptr<TBSONItem> item) {
  FDoc->SetValue(QByteArray::number(index), std::move(item));
}

QByteArray TBSONArrayItem::ToString() const {
  QByteArray s = FDoc->ToString();
  return Quoted() + " : [" + s.mid(1, s.size() - 2) + "]";
}

std::unique_ptr<TBSONItem> TBSONArrayItem::Clone() const {
  auto copy = std::make_unique<TBSONArrayItem>();
  copy->FDoc = FDoc->Clone();
  return Finish(std::move(copy));
}

void TBSONBinaryItem::WriteValue(TBSONOut& out) const {
  // The bytes held decide the length, so that the value never claims more than it carries.
  out.Int32(qint32(FData.size()));
  out.Byte(FSubtype);
  // ToBytes() has already copied this block. The cursor must still move past it, so that the
  // terminator and the document length come out right.
  if (out.placed == this) {
    out.p += FData.size();
    return;
  }
  out.Raw(FData.constData(), FData.size());
}

void TBSONBinaryItem::ReadStream(TBSONReader& in) {
  const qint32 len = in.ReadInt32();
  // The subtype byte is still counted in Remaining() here. With 10 bytes left, a length of 10
  // passes this test and is refused by the read below, which finds 9.
  if (len < 0 || len > in.Remaining()) throw EBSONException("BSON binary length out of range");
  FSubtype = in.ReadByte();
  if (in.borrowBinaries) {
    const QByteArrayView v = in.ReadBytesView(len);
    // Refers to the reader's bytes without copying, so a frame's data block is not duplicated; the
    // other branch copies, into the old buffer if it can.
    FData = QByteArray::fromRawData(v.data(), v.size());
  } else {
    in.ReadBytesInto(len, FData);
  }
  FLen = len;
}

// The data array is shared, not duplicated. If it was read with borrowBinaries, the clone too is
// valid only while the reader's bytes are.
std::unique_ptr<TBSONItem> TBSONBinaryItem::Clone() const {
  auto copy = std::make_unique<TBSONBinaryItem>(FData);
  copy->FSubtype = FSubtype;
  return Finish(std::move(copy));
}

void TBSONObjectIDItem::WriteValue(TBSONOut& out) const {
  out.Raw(FValue.bytes, 12);
}
QByteArray TBSONObjectIDItem::ToString() const {
  return Quoted() + " : ObjectID(\"" + OidHex(FValue) + "\")";
}
std::unique_ptr<TBSONItem> TBSONObjectIDItem::Clone() const {
  auto copy = std::make_unique<TBSONObjectIDItem>();
  copy->FValue = FValue;
  return Finish(std::move(copy));
}

std::unique_ptr<TBSONItem> TBSONBooleanItem::Clone() const {
  return Finish(std::make_unique<TBSONBooleanItem>(FValue));
}

void TBSONRegExItem::WriteValue(TBSONOut& out) const {
  out.CString(FPattern);
  out.CString(FOptions);
}

// Two zero-terminated texts with no length before them, so their order alone tells the pattern
// from the options.
void TBSONRegExItem::ReadStream(TBSONReader& in) {
  in.ReadCStringInto(FPattern);
  in.ReadCStringInto(FOptions);
}

QByteArray TBSONRegExItem::ToString() const {
  return Quoted() + " : \"" + FPattern + "\" \"" + FOptions + "\"";
}

std::unique_ptr<TBSONItem> TBSONRegExItem::Clone() const {
  return Finish(std::make_unique<TBSONRegExItem>(FPattern, FOptions));
}

void TBSONScopedJSItem::WriteValue(TBSONOut& out) const {
  // The length counts itself (4), the code, its zero byte (1) and the scope, the same sum as
  // ValueSize(). A code of 3 bytes with an empty scope gives 3 + 5 + 5 = 13.
  out.Int32(qint32(FCode.size()) + FScope->GetSize() + 5);
  out.CString(FCode);
  FScope->WriteTo(out);
}

// The length is kept in FLen but does not bound the read: the code ends at its zero byte and the
// scope at its own terminator. WriteValue() works the length out afresh.
void TBSONScopedJSItem::ReadStream(TBSONReader& in) {
  FLen = in.ReadInt32();
  in.ReadCStringInto(FCode);
  FScope->ReadStream(in);
}

QByteArray TBSONScopedJSItem::ToString() const {
  return Quoted() + " : \"" + FCode + "\" " + FScope->ToString();
}

std::unique_ptr<TBSONItem> TBSONScopedJSItem::Clone() const {
  auto copy = std::make_unique<TBSONScopedJSItem>();
  copy->FLen = FLen;
  copy->FCode = FCode;
  copy->FScope = FScope->Clone();
  return Finish(std::move(copy));
}

void TBSONIntItem::WriteValue(TBSONOut& out) const {
  out.Int32(FValue);
}
std::unique_ptr<TBSONItem> TBSONIntItem::Clone() const {
  return Finish(std::make_unique<TBSONIntItem>(FValue));
}

void TBSONInt64Item::WriteValue(TBSONOut& out) const {
  out.Int64(FValue);
}
std::unique_ptr<TBSONItem> TBSONInt64Item::Clone() const {
  return Finish(std::make_unique<TBSONInt64Item>(FValue));
}
