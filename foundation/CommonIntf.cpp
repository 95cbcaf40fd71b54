/*
 * Holds the client's program-wide variables and the helpers that classify files. By name,
 * ExtensionDot finds the extension, GetKnownExtIndex looks it up in KnownExtTable, and
 * GetFileCategory maps the index to a category. By content, the file and stream variants read 16
 * bytes and leave the comparison to DetectFileTypeByBytes. GetMediaTypeName takes its names from a
 * text file instead of a table.
 */
#include "CommonIntf.h"

TUserInfo CurUserInfo;
TLoginInfo CurLoginInfo;
TInt64s FavoriteResourceIDs;
QString AppPath;
TSystemSet SystemSet;
TSysinfo SysInfo;
QString ResApiUrl;
QString ResUserUrl;
QString ResFileUrl;

QString ParamAccount;
qint64 ParamUserID = -1;
QString ParamToken;
QString ParamResultUrl;
QString ParamServer;
QString ParamPort;
QString ParamSvrIP;
QString ParamSvrPort;

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRegularExpression>

#include "AnsiCodec.h"

// The position of an entry is its meaning: GetFileCategory tests ranges of these indexes.
// Inserting or moving an entry shifts the codes of those after it, so the ranges there must change
// along with this table.
const char* const KnownExtTable[kKnownExtCount] = {
    "TXT", "TEXT", "DOC", "DOCX", "XLS", "XLSX", "PPT", "PPTX", "HTML",  "HTM",   "SHTML", "SHTM",
    "MHT", "SWF",  "FLV", "PDF",  "TIF", "JPEG", "JPG", "JPE",  "BMP",   "ICO",   "GIF",   "JIF",
    "CUR", "PNG",  "EXE", "RAR",  "ZIP", "ISO",  "7Z",  "CAB",  "MUSIC", "MOVIE", "MP4",   "RMVB",
    "WMV", "AVI",  "MKV", "3GP",  "F4V", "MP3",  "WAV", "WMA",  "MID",   "AAC",   "FLAC",  "RVF",
};

// Magic must be upper-case hex, two digits per byte and at most 16 bytes, because it is compared
// with the upper-case hex of that much content. Rows are tried from the top and the first match
// wins.
const TMagicNumber MagicNumberTable[kMagicNumberCount] = {
    {"JPEG (jpg)", "JPEG", "jpg", "FFD8FF"},
    {"PNG (png)", "PNG", "png", "89504E47"},
    {"GIF (gif)", "GIF", "gif", "47494638"},
    {"TIFF (tif)", "TIFF", "tif", "49492A00"},
    {"Windows Bitmap (bmp)", "Windows Bitmap", "bmp", "424D"},
    {"CAD (dwg)", "CAD", "dwg", "41433130"},
    {"Adobe Photoshop (psd)", "Adobe Photoshop", "psd", "38425053"},
    {"Rich Text Format (rtf)", "Rich Text Format", "rtf", "7B5C727466"},
    {"XML (xml)", "XML", "xml", "3C3F786D6C"},
    {"HTML (html)", "HTML", "html", "68746D6C3E"},
    {"Email [thorough only] (eml)", "Email [thorough only]", "eml", "44656C69766572792D646174653A"},
    {"Outlook Express (dbx)", "Outlook Express", "dbx", "CFAD12FEC5FD746F"},
    {"Outlook (pst)", "Outlook", "pst", "2142444E"},
    {"MS Word/Excel (xls.or.doc)", "MS Word/Excel", "xls.or.doc", "D0CF11E0"},
    {"MS Access (mdb)", "MS Access", "mdb", "5374616E64617264204A"},
    {"WordPerfect (wpd)", "WordPerfect", "wpd", "FF575043"},
    {"Postscript. (eps.or.ps)", "Postscript.", "eps.or.ps", "252150532D41646F6265"},
    {"Adobe Acrobat (pdf)", "Adobe Acrobat", "pdf", "255044462D312E"},
    {"Quicken (qdf)", "Quicken", "qdf", "AC9EBD8F"},
    {"Windows Password (pwl)", "Windows Password", "pwl", "E3828596"},
    {"ZIP Archive (zip)", "ZIP Archive", "zip", "504B0304"},
    {"RAR Archive (rar)", "RAR Archive", "rar", "52617221"},
    {"Wave (wav)", "Wave", "wav", "57415645"},
    {"AVI (avi)", "AVI", "avi", "41564920"},
    {"Real Audio (ram)", "Real Audio", "ram", "2E7261FD"},
    {"Real Media (rm)", "Real Media", "rm", "2E524D46"},
    {"MPEG (mpg)", "MPEG", "mpg", "000001BA"},
    {"MPEG (mpg)", "MPEG", "mpg", "000001B3"},
    {"Quicktime (mov)", "Quicktime", "mov", "6D6F6F76"},
    {"Windows Media (asf)", "Windows Media", "asf", "3026B2758E66CF11"},
    {"MIDI (mid)", "MIDI", "mid", "4D546864"},
};

namespace {

// The dot that starts the extension: the last one in the file-name part of the path.
qsizetype ExtensionDot(const QString& fileName) {
  // Both kinds of slash count, so a dot in a folder name is not taken for an extension: in
  // "C:\a.b\file" the last dot is at 4 and the last slash at 6, giving -1. Without a slash the
  // value is -1, so the dot of ".rvf" at 0 still counts.
  const qsizetype slash =
      std::max(fileName.lastIndexOf(QLatin1Char('/')), fileName.lastIndexOf(QLatin1Char('\\')));
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > slash ? dot : -1;
}

}  // namespace

QString GetFileExtUpper(const QString& fileName) {
  const qsizetype dot = ExtensionDot(fileName);
  if (dot < 0) return QString();
  QString ext = fileName.mid(dot + 1);
  // Converting only a to z by hand leaves other letters as they are and the length unchanged; a
  // full Unicode conversion can do neither for certain.
  for (QChar& c : ext)
    if (c.unicode() >= 'a' && c.unicode() <= 'z') c = QChar(c.unicode() - 'a' + 'A');
  return ext;
}

QString GetFileNameNoExt(const QString& fileName) {
  const qsizetype dot = ExtensionDot(fileName);
  return dot < 0 ? fileName : fileName.left(dot);
}

int GetKnownExtIndex(const QString& fileName) {
  const QString ext = GetFileExtUpper(fileName);
  if (ext.isEmpty()) return -1;
  for (int i = 0; i < kKnownExtCount; ++i)
    if (ext == QLatin1String(KnownExtTable[i])) return i;
  return -1;
}

// The tests run upwards through the index, so most need just an upper limit and their order
// matters.
int GetFileCategory(const QString& fileName) {
  const int i = GetKnownExtIndex(fileName);
  if (i < 0) return 13;
  if (i <= 1) return 8;
  if (i <= 3) return 2;
  if (i <= 5) return 7;
  if (i <= 7) return 6;
  if (i <= 12) return 11;
  if (i <= 14) return 1;
  if (i == 15) return 5;
  if (i <= 25) return 9;
  if (i == 26) return 12;
  if (i <= 31) return 10;
  // Must come before the next test, which would otherwise claim index 32. "a.mp3" has index 41 and
  // gives 3 here; "a.mp4" has 34 and falls through to 4.
  if (i == 32 || (i >= 41 && i <= 46)) return 3;
  if (i <= 40) return 4;
  return 16;  // RVF
}

qint64 GetFileSizeKB(const QString& path) {
  QFile f(path);
  if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) return -1;
  // Whole division: 1023 bytes give 0 and 2047 give 1, so 0 does not mean an empty file.
  return f.size() / 1024;
}

bool IsFileInUse(const QString& path) {
  const QFileInfo fi(path);
  if (!fi.exists()) return false;
  // O_NOFOLLOW makes the open fail on a symbolic link, so an existing link counts as in use, as
  // does a file without write permission.
  const int fd = open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return true;
  // LOCK_NB returns at once instead of waiting for the holder. The lock is advisory, so only
  // programs that use flock are noticed; one obtained here is released by the close below.
  const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0;
  close(fd);
  return locked;
}

// 3725 seconds give 1 hour, 125 / 60 = 2 minutes and 5 seconds, shown as "01:02:05"; 360000 give
// "100:00:00".
QString FormatSecondsHMS(qint64 seconds) {
  if (seconds < 0) seconds = 0;
  const qint64 h = seconds / 3600;
  const qint64 m = (seconds % 3600) / 60;
  const qint64 s = (seconds % 3600) % 60;
  return QStringLiteral("%1:%2:%3")
      .arg(h, 2, 10, QLatin1Char('0'))
      .arg(m, 2, 10, QLatin1Char('0'))
      .arg(s, 2, 10, QLatin1Char('0'));
}

bool HasInvalidNameChars(const QString& name, bool extra) {
  static const QString basic = QStringLiteral("\\/:*?\"><|");
  static const QString more = QStringLiteral("'%_");
  for (QChar c : name)
    if (basic.contains(c) || (extra && more.contains(c))) return true;
  return false;
}

bool IsFavoriteResource(qint64 resourceID) {
  return FavoriteResourceIDs.contains(resourceID);
}

bool DetectFileTypeByBytes(const QByteArray& head, QString& description, QString& name, QString& extension) {
  // Sixteen bytes become 32 digits. Content of just FF D8 FF still matches the first row, while
  // two bytes of it do not.
  const QByteArray hex = head.left(16).toHex().toUpper();
  for (const TMagicNumber& row : MagicNumberTable) {
    if (hex.startsWith(row.Magic)) {
      description = QString::fromLatin1(row.Description);
      name = QString::fromLatin1(row.Name);
      extension = QString::fromLatin1(row.Extension);
      return true;
    }
  }
  return false;
}

bool DetectFileTypeByFile(const QString& path, QString& description, QString& name, QString& extension) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  return DetectFileTypeByBytes(f.read(16), description, name, extension);
}

bool DetectFileTypeByStream(QIODevice* stream, QString& description, QString& name, QString& extension) {
  if (!stream || !stream->isReadable()) return false;
  return DetectFileTypeByBytes(stream->read(16), description, name, extension);
}

QString GetMediaTypeName(const QString& fileName, const QString& iniPath) {
  QString result = QStringLiteral("default");
  const qsizetype dot = ExtensionDot(fileName);
  const QString key = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
  // Every item contains the empty text: a file without extension would take the last line's name.
  if (key.isEmpty()) return result;
  QFile f(iniPath);
  if (!f.open(QIODevice::ReadOnly)) return result;
  const QByteArray bytes = f.readAll();
  // The file is UTF-8; one written in the code page by older tools is read as such.
  QString text = QString::fromUtf8(bytes);
  // Replacement characters are the sign of bytes that are not valid UTF-8, so the original bytes
  // are decoded again, not the damaged text.
  if (text.contains(QChar::ReplacementCharacter)) text = Ansi::ToUnicode(bytes);
  static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
  // The two-character break stands first in the pattern, so a Windows line end is not split twice.
  for (const QString& rawLine : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const qsizetype eq = rawLine.indexOf(QLatin1Char('='));
    // Skips lines without "=" and lines with nothing before it.
    if (eq <= 0) continue;
    const QString lineName = rawLine.left(eq).trimmed();
    for (const QString& item : rawLine.mid(eq + 1).split(separators, Qt::SkipEmptyParts)) {
      // A part of an item is enough: "htm" is found in "html". Items are not converted to lower
      // case, so one written in capitals does not match the lower-case key.
      if (item.contains(key)) {
        result = lineName;
        // Leaves the items of this line only; later lines are still read and may replace the
        // result. With "A=doc" followed by "B=docx", "x.doc" gives "B".
        break;
      }
    }
  }
  return result;
}
