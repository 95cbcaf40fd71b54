#include "uBson.h"

#include <QFile>
#include <QtEndian>

#include <cstring>

namespace {

void PutInt32(QByteArray& out, qint32 v) {
  char b[4];
  qToLittleEndian(v, b);
  out.append(b, 4);
}

void PutInt64(QByteArray& out, qint64 v) {
  char b[8];
  qToLittleEndian(v, b);
  out.append(b, 8);
}

void PutCString(QByteArray& out, const QByteArray& s) {
  out.append(s);
  out.append('\0');
}

QByteArray OidHex(const TBSONObjectID& oid) {
  return QByteArray(reinterpret_cast<const char*>(oid.bytes), 12).toHex().toUpper();
}

void PutOid(QByteArray& out, const TBSONObjectID& oid) {
  out.append(reinterpret_cast<const char*>(oid.bytes), 12);
}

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
    case BSON_MINKEY: {
      auto item = std::make_unique<TBSONItem>(code);
      return item;
    }
    default:
      throw EBSONException("unimplemented element handler " + std::to_string(code));
  }
}

}  // namespace

// ---- reader ----

const char* TBSONReader::Take(qsizetype n) {
  if (n < 0 || n > FSize - FPos) throw EBSONException("BSON document truncated");
  const char* p = FData + FPos;
  FPos += n;
  return p;
}

quint8 TBSONReader::ReadByte() {
  return quint8(*Take(1));
}
qint32 TBSONReader::ReadInt32() {
  return qFromLittleEndian<qint32>(Take(4));
}
qint64 TBSONReader::ReadInt64() {
  return qFromLittleEndian<qint64>(Take(8));
}

double TBSONReader::ReadDouble() {
  const quint64 bits = qFromLittleEndian<quint64>(Take(8));
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

QByteArray TBSONReader::ReadCString() {
  const qsizetype limit = qMin(Remaining(), kBsonMaxText + 1);
  const void* zero = std::memchr(FData + FPos, 0, size_t(limit));
  if (!zero) {
    if (limit < Remaining()) throw EBSONException("BSON text longer than 65534 bytes");
    throw EBSONException("BSON text without terminator");
  }
  const qsizetype len = static_cast<const char*>(zero) - (FData + FPos);
  QByteArray s(FData + FPos, len);
  FPos += len + 1;
  return s;
}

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

TBSONItem::TBSONItem(quint8 code) : eltype(code), fnull(true) {}
TBSONItem::~TBSONItem() = default;

void TBSONItem::SetName(const QByteArray& name) {
  if (this != &BsonNullItem()) elname = name;
}

TBSONItem& TBSONItem::ReadItem(int) const {
  return BsonNullItem();
}

void TBSONItem::WriteStream(QByteArray& out) const {
  out.append(char(eltype));
  PutCString(out, elname);
  WriteValue(out);
}

void TBSONItem::ReadStream(TBSONReader&) {}

QByteArray TBSONItem::ToString() const {
  return elname + " : null";
}

std::unique_ptr<TBSONItem> TBSONItem::Clone() const {
  return Finish(std::make_unique<TBSONItem>(eltype));
}

TBSONItem& BsonNullItem() {
  static TBSONItem null(BSON_NULL);
  return null;
}

// ---- document ----

TBSONItem& TBSONDocument::GetItem(int i) const {
  if (i < 0 || i >= Count()) return BsonNullItem();
  return *FItems[size_t(i)];
}

int TBSONDocument::IndexOf(const QByteArray& name) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i]->elname == name) return int(i);
  return -1;
}

TBSONItem& TBSONDocument::GetValue(const QByteArray& name) const {
  return GetItem(IndexOf(name));
}

void TBSONDocument::SetValue(const QByteArray& name, std::unique_ptr<TBSONItem> item) {
  if (!item || item.get() == &BsonNullItem()) return;
  item->elname = name;
  const int i = IndexOf(name);
  if (i >= 0)
    FItems[size_t(i)] = std::move(item);
  else
    FItems.push_back(std::move(item));
}

void TBSONDocument::WriteStream(QByteArray& out) const {
  // The length is patched in afterwards; it always equals GetSize().
  const qsizetype start = out.size();
  PutInt32(out, 0);
  for (const auto& item : FItems) item->WriteStream(out);
  out.append('\0');
  qToLittleEndian(qint32(out.size() - start), out.data() + start);
}

void TBSONDocument::ReadStream(TBSONReader& in) {
  Clear();
  if (++in.depth > kBsonMaxDepth) throw EBSONException("BSON document nested too deep");
  in.ReadInt32();
  for (;;) {
    const quint8 code = in.ReadByte();
    if (code == 0) break;
    QByteArray name = in.ReadCString();
    std::unique_ptr<TBSONItem> item = NewItem(code);
    item->ReadStream(in);
    item->elname = std::move(name);
    FItems.push_back(std::move(item));
  }
  --in.depth;
}

QByteArray TBSONDocument::ToBytes() const {
  QByteArray out;
  out.reserve(GetSize());
  WriteStream(out);
  return out;
}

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
  return f.write(bytes) == bytes.size();
}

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

QByteArray TBSONDocument::ToString() const {
  QByteArray s = "{";
  for (size_t i = 0; i < FItems.size(); ++i) {
    if (i) s += ", ";
    s += FItems[i]->ToString();
  }
  return s + "}";
}

TBSONDocument& TBSONDocument::AddString(const QByteArray& name, const QByteArray& value) {
  SetValue(name, std::make_unique<TBSONStringItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddInt(const QByteArray& name, qint32 value) {
  SetValue(name, std::make_unique<TBSONIntItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddInt64(const QByteArray& name, qint64 value) {
  SetValue(name, std::make_unique<TBSONInt64Item>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddBool(const QByteArray& name, bool value) {
  SetValue(name, std::make_unique<TBSONBooleanItem>(value));
  return *this;
}

TBSONDocument& TBSONDocument::AddBinary(const QByteArray& name, const QByteArray& data) {
  SetValue(name, std::make_unique<TBSONBinaryItem>(data));
  return *this;
}

// ---- element kinds ----

void TBSONDoubleItem::WriteValue(QByteArray& out) const {
  quint64 bits;
  std::memcpy(&bits, &FValue, sizeof bits);
  char b[8];
  qToLittleEndian(bits, b);
  out.append(b, 8);
}

QByteArray TBSONDoubleItem::ToString() const {
  return Quoted() + " : " + QByteArray::number(FValue, 'f', 6);
}
std::unique_ptr<TBSONItem> TBSONDoubleItem::Clone() const {
  return Finish(std::make_unique<TBSONDoubleItem>(FValue));
}

void TBSONStringItem::WriteValue(QByteArray& out) const {
  PutInt32(out, qint32(FValue.size()) + 1);
  PutCString(out, FValue);
}

void TBSONStringItem::ReadStream(TBSONReader& in) {
  // The peer's length prefix is not trusted: the value runs to its terminator.
  in.ReadInt32();
  FValue = in.ReadCString();
}

QByteArray TBSONStringItem::ToString() const {
  return Quoted() + " : \"" + FValue + "\"";
}
std::unique_ptr<TBSONItem> TBSONStringItem::Clone() const {
  return Finish(std::make_unique<TBSONStringItem>(FValue));
}
std::unique_ptr<TBSONItem> TBSONJSItem::Clone() const {
  return Finish(std::make_unique<TBSONJSItem>(FValue));
}
std::unique_ptr<TBSONItem> TBSONSymbolItem::Clone() const {
  return Finish(std::make_unique<TBSONSymbolItem>(FValue));
}

void TBSONDBRefItem::WriteValue(QByteArray& out) const {
  TBSONStringItem::WriteValue(out);
  PutOid(out, FOID);
}

void TBSONDBRefItem::ReadStream(TBSONReader& in) {
  TBSONStringItem::ReadStream(in);
  FOID = in.ReadOID();
}

QByteArray TBSONDBRefItem::ToString() const {
  return Quoted() + " : DBRef(\"" + FValue + "\", \"" + OidHex(FOID) + "\")";
}

std::unique_ptr<TBSONItem> TBSONDBRefItem::Clone() const {
  auto copy = std::make_unique<TBSONDBRefItem>(FValue);
  copy->FOID = FOID;
  return Finish(std::move(copy));
}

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

void TBSONBinaryItem::WriteValue(QByteArray& out) const {
  PutInt32(out, FLen);
  out.append(char(FSubtype));
  out.append(FData.constData(), FLen);
}

void TBSONBinaryItem::ReadStream(TBSONReader& in) {
  const qint32 len = in.ReadInt32();
  if (len < 0 || len > in.Remaining()) throw EBSONException("BSON binary length out of range");
  FSubtype = in.ReadByte();
  FData = in.ReadBytes(len);
  FLen = len;
}

std::unique_ptr<TBSONItem> TBSONBinaryItem::Clone() const {
  auto copy = std::make_unique<TBSONBinaryItem>(FData);
  copy->FSubtype = FSubtype;
  return Finish(std::move(copy));
}

void TBSONObjectIDItem::WriteValue(QByteArray& out) const {
  PutOid(out, FValue);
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

void TBSONRegExItem::WriteValue(QByteArray& out) const {
  PutCString(out, FPattern);
  PutCString(out, FOptions);
}

void TBSONRegExItem::ReadStream(TBSONReader& in) {
  FPattern = in.ReadCString();
  FOptions = in.ReadCString();
}

QByteArray TBSONRegExItem::ToString() const {
  return Quoted() + " : \"" + FPattern + "\" \"" + FOptions + "\"";
}

std::unique_ptr<TBSONItem> TBSONRegExItem::Clone() const {
  return Finish(std::make_unique<TBSONRegExItem>(FPattern, FOptions));
}

void TBSONScopedJSItem::WriteValue(QByteArray& out) const {
  PutInt32(out, qint32(FCode.size()) + FScope->GetSize() + 5);
  PutCString(out, FCode);
  FScope->WriteStream(out);
}

void TBSONScopedJSItem::ReadStream(TBSONReader& in) {
  FLen = in.ReadInt32();
  FCode = in.ReadCString();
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

void TBSONIntItem::WriteValue(QByteArray& out) const {
  PutInt32(out, FValue);
}
std::unique_ptr<TBSONItem> TBSONIntItem::Clone() const {
  return Finish(std::make_unique<TBSONIntItem>(FValue));
}

void TBSONInt64Item::WriteValue(QByteArray& out) const {
  PutInt64(out, FValue);
}
std::unique_ptr<TBSONItem> TBSONInt64Item::Clone() const {
  return Finish(std::make_unique<TBSONInt64Item>(FValue));
}
