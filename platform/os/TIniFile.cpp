#include "TIniFile.h"

#include <SimpleIni.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <vector>

namespace {

// Identity of the file as last read or saved: a save replaces the inode, so a change by another
// object shows even within one clock tick.
struct Stamp {
  bool exists = false;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  bool operator==(const Stamp& o) const {
    return exists == o.exists && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

}  // namespace

struct TIniFile::Data {
  CSimpleIniA ini{true, false, false};  // UTF-8, no duplicate keys, no multi-line values
  // The file's name as the system calls take it, encoded once: every read looks at the file.
  QByteArray nativeName;
  Stamp loaded;
  bool everLoaded = false;
  bool dirty = false;
  int batch = 0;
};

namespace {

// A section, key or value in UTF-8 as SimpleIni takes it. Every read converts its section and key
// names; the usual short ones stay on the stack instead of costing a heap block each.
class U8 {
 public:
  explicit U8(QStringView s) {
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    bytes_.resize(utf8.requiredSpace(s.size()) + 1);
    *utf8.appendToBuffer(bytes_.data(), s) = '\0';
  }
  const char* constData() const { return bytes_.constData(); }

 private:
  QVarLengthArray<char, 256> bytes_;
};

template <typename List>
void SortByFileOrder(List& list) {
  list.sort(CSimpleIniA::Entry::LoadOrder());
}

// Looks at the value in place: a number read from a settings file makes no copies of it.
bool ParseInteger(QStringView s, int& value) {
  s = s.trimmed();
  bool neg = false;
  if (s.startsWith(QLatin1Char('-'))) {
    neg = true;
    s = s.sliced(1);
  } else if (s.startsWith(QLatin1Char('+'))) {
    s = s.sliced(1);
  }
  int base = 10;
  if (s.startsWith(QLatin1Char('$'))) {
    base = 16;
    s = s.sliced(1);
  } else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    base = 16;
    s = s.sliced(2);
  }
  if (s.isEmpty() || s.startsWith(QLatin1Char('-')) || s.startsWith(QLatin1Char('+'))) return false;
  bool ok = false;
  const qlonglong v = s.toLongLong(&ok, base);
  if (!ok) return false;
  const qlonglong signedValue = neg ? -v : v;
  if (signedValue < INT_MIN || signedValue > INT_MAX) return false;
  value = static_cast<int>(signedValue);
  return true;
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName), d_(std::make_unique<Data>()) {
  d_->nativeName = QFile::encodeName(fileName_);
  d_->ini.SetSpaces(false);  // "key=value", as the Windows profile functions write it
  ReloadIfChanged();
}

TIniFile::~TIniFile() {
  if (d_->dirty) Save();
}

namespace {

Stamp CurrentStamp(const QByteArray& nativeName) {
  Stamp stamp;
  struct stat st;
  if (stat(nativeName.constData(), &st) == 0) {
    stamp.exists = true;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
  }
  return stamp;
}

}  // namespace

namespace {

// Replaces the file by text in one step that a reader or a crash never sees halfway: a new file
// beside it is written, flushed to the disk and renamed over the old one. The new file keeps the
// old one's permission bits (a private key file stays private), a file made anew gets the usual
// ones less the umask, and an existing file that may not be written is left alone. A name that is
// a symbolic link is followed: the file it leads to is replaced and the link stays. Plain calls,
// since a settings file is saved on every write.
bool ReplaceFile(const QByteArray& nativeName, const std::string& text) {
  QByteArray target = nativeName;
  struct stat st;
  bool exists = ::lstat(target.constData(), &st) == 0;
  if (exists && S_ISLNK(st.st_mode)) {
    const QString linked = QFileInfo(QFile::decodeName(nativeName)).symLinkTarget();
    if (linked.isEmpty()) return false;
    target = QFile::encodeName(linked);
    exists = ::stat(target.constData(), &st) == 0;
  }
  if (exists && (!S_ISREG(st.st_mode) || ::access(target.constData(), W_OK) != 0)) return false;
  QByteArray temp;
  int fd = -1;
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    temp = target + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
    // Private until the old file's bits are copied, so a key never stands readable by others.
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  bool ok = !exists || ::fchmod(fd, st.st_mode & 07777) == 0;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += size_t(n);
  }
  ok = ok && ::fdatasync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.constData(), target.constData()) == 0;
  if (!ok) ::unlink(temp.constData());
  return ok;
}

}  // namespace

void TIniFile::ReloadIfChanged() const {
  // Unsaved writes are kept over what is on disk until a save succeeds.
  if (d_->dirty) return;
  const Stamp now = CurrentStamp(d_->nativeName);
  if (d_->everLoaded && now == d_->loaded) return;
  d_->ini.Reset();
  d_->loaded = now;
  d_->everLoaded = true;
  if (!now.exists) return;
  // Read with plain calls, sized by the look just taken: every change on disk costs a read of the
  // whole file, and a file object would look at it three times more.
  const int fd = ::open(d_->nativeName.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  QByteArray bytes(qsizetype(now.size) + 1, Qt::Uninitialized);
  qsizetype got = 0;
  for (;;) {
    if (got == bytes.size()) bytes.resize(bytes.size() * 2);  // it grew since the look
    const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fd);
  bytes.truncate(got);
  // SimpleIni reads up to the first NUL byte; a damaged file keeps the lines after one.
  bytes.replace('\0', '\n');
  // A damaged file still yields every line SimpleIni can read; the rest falls back to defaults.
  d_->ini.LoadData(bytes.constData(), static_cast<size_t>(bytes.size()));
}

bool TIniFile::Save() {
  if (d_->batch > 0) return true;
  std::string out;
  if (d_->ini.Save(out, false) < 0) return false;
  if (!ReplaceFile(d_->nativeName, out)) return false;
  d_->dirty = false;
  d_->loaded = CurrentStamp(d_->nativeName);
  d_->everLoaded = true;
  return true;
}

QString TIniFile::ReadString(const QString& section, const QString& ident,
                             const QString& defaultValue) const {
  ReloadIfChanged();
  const char* v = d_->ini.GetValue(U8(section).constData(), U8(ident).constData(), nullptr);
  return v ? QString::fromUtf8(v) : defaultValue;
}

int TIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const {
  int value = defaultValue;
  if (!ParseInteger(ReadString(section, ident, QString()), value)) return defaultValue;
  return value;
}

bool TIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const {
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& section, const QString& ident, const QString& value) {
  ReloadIfChanged();
  // A line break would end the value early and turn its tail into a line of its own.
  QString flat = value;
  flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (d_->ini.SetValue(U8(section).constData(), U8(ident).constData(), U8(flat).constData()) < 0)
    return false;
  d_->dirty = true;
  return Save();
}

bool TIniFile::WriteInteger(const QString& section, const QString& ident, int value) {
  return WriteString(section, ident, QString::number(value));
}

bool TIniFile::WriteBool(const QString& section, const QString& ident, bool value) {
  return WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

namespace {

// A section's lines in file order, walked in place (a list of copies would cost a block per key).
std::vector<CSimpleIniA::TKeyVal::const_iterator> InFileOrder(const CSimpleIniA::TKeyVal* keys) {
  std::vector<CSimpleIniA::TKeyVal::const_iterator> lines;
  if (!keys) return lines;
  lines.reserve(keys->size());
  for (auto it = keys->cbegin(); it != keys->cend(); ++it) lines.push_back(it);
  std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
    return CSimpleIniA::Entry::LoadOrder()(a->first, b->first);
  });
  return lines;
}

}  // namespace

QStringList TIniFile::ReadSection(const QString& section) const {
  ReloadIfChanged();
  const auto lines = InFileOrder(d_->ini.GetSection(U8(section).constData()));
  QStringList result;
  result.reserve(qsizetype(lines.size()));
  for (const auto& it : lines) result << QString::fromUtf8(it->first.pItem);
  return result;
}

QStringList TIniFile::ReadSections() const {
  ReloadIfChanged();
  CSimpleIniA::TNamesDepend sections;
  d_->ini.GetAllSections(sections);
  SortByFileOrder(sections);
  QStringList result;
  for (const auto& s : sections) {
    // SimpleIni keeps keys before the first header in a nameless section.
    if (s.pItem && *s.pItem) result << QString::fromUtf8(s.pItem);
  }
  return result;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const {
  // One look at the file and one walk of the section, rather than a lookup (and a look at the
  // file) per key: the lines also come from one state of the file.
  ReloadIfChanged();
  const auto lines = InFileOrder(d_->ini.GetSection(U8(section).constData()));
  QStringList result;
  result.reserve(qsizetype(lines.size()));
  // Each line is decoded straight into one string of its final size (UTF-8 never takes fewer bytes
  // than UTF-16 code units), as QString::fromUtf8 decodes each part: a byte order mark kept, a bad
  // sequence replaced.
  constexpr auto kFlags = QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom;
  for (const auto& it : lines) {
    const QByteArrayView key(it->first.pItem), value(it->second);
    QString line(key.size() + 1 + value.size(), Qt::Uninitialized);
    QChar* at = QStringDecoder(QStringDecoder::Utf8, kFlags).appendToBuffer(line.data(), key);
    *at++ = QLatin1Char('=');
    at = QStringDecoder(QStringDecoder::Utf8, kFlags).appendToBuffer(at, value);
    line.truncate(at - line.constData());
    result << std::move(line);
  }
  return result;
}

bool TIniFile::SectionExists(const QString& section) const {
  ReloadIfChanged();
  return d_->ini.GetSection(U8(section).constData()) != nullptr;
}

bool TIniFile::ValueExists(const QString& section, const QString& ident) const {
  ReloadIfChanged();
  return d_->ini.GetValue(U8(section).constData(), U8(ident).constData(), nullptr) != nullptr;
}

bool TIniFile::EraseSection(const QString& section) {
  ReloadIfChanged();
  if (!d_->ini.Delete(U8(section).constData(), nullptr)) return true;
  d_->dirty = true;
  return Save();
}

bool TIniFile::DeleteKey(const QString& section, const QString& ident) {
  ReloadIfChanged();
  if (!d_->ini.Delete(U8(section).constData(), U8(ident).constData())) return true;
  d_->dirty = true;
  return Save();
}

void TIniFile::BeginUpdate() {
  ++d_->batch;
}

bool TIniFile::EndUpdate() {
  if (d_->batch > 0) --d_->batch;
  return UpdateFile();
}

bool TIniFile::UpdateFile() {
  if (!d_->dirty) return true;
  return Save();
}
