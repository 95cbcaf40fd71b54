// The key file loader and the INI layer under it on arbitrary file bytes: a result or a clear
// error, never a crash; keys that load always have their formats. The file lives in a memory-backed
// folder and is written once per input without a sync, so the loader is what takes the time.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "../../common/FuzzHarness.h"
#include "QovKeys.h"
#include "TIniFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::unique_ptr<QTemporaryDir> dir = FuzzScratchFolder();
  static const QString path = dir->path() + QStringLiteral("/Qov_Keys.ini");
  static const QByteArray native = QFile::encodeName(path);
  // Private, as the program makes its key file, whatever mode the last input's file had.
  const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const bool written = fd >= 0 && ::write(fd, data, size) == ssize_t(size) && ::fchmod(fd, 0600) == 0;
  if (fd >= 0) ::close(fd);
  if (!written) {
    FuzzSkipInput("the key file cannot be written");
    return 0;
  }
  TQovKeys keys;
  QString error;
  if (LoadKeyFile(path, keys, error)) {
    if (keys.DefaultKey.size() != 64 || keys.StartupKey.size() != 7 || keys.AccountKey.size() != 6 ||
        keys.DbPassword.size() != 8 || keys.InitialPassword.size() != 6)
      std::abort();
  } else if (error.isEmpty()) {
    std::abort();
  }
  // Keys by each kind of read that works differently: the section's lines, the lookup of one key,
  // and the number parsed from it (ReadBool is ReadInteger's value against 0 and adds no path of
  // its own). The lines of a section and its keys looked up one by one must agree, for every name
  // that is text (one whose bytes are not UTF-8 lists with U+FFFD and is not found so). Every read
  // looks at the file on disk first, and every section and every key goes through the same code:
  // the first kSections sections and kKeys keys of an input take every path (the fuzzer moves what
  // it finds to the front), while each further key would only cost two more looks at the disk.
  constexpr qsizetype kSections = 4, kKeys = 4;
  TIniFile ini(path);
  qsizetype keysLeft = kKeys;
  const QStringList sections = ini.ReadSections();
  for (qsizetype s = 0; s < sections.size() && s < kSections; ++s) {
    const QString& section = sections[s];
    const QStringList keys = ini.ReadSection(section);
    const QStringList lines = ini.ReadSectionValues(section);
    if (lines.size() != keys.size()) std::abort();
    for (qsizetype i = 0; i < keys.size() && keysLeft > 0; ++i, --keysLeft) {
      const QString value = ini.ReadString(section, keys[i], QString());
      const QStringView line(lines[i]);
      if (!keys[i].contains(QChar::ReplacementCharacter) &&
          (line.size() != keys[i].size() + 1 + value.size() || !line.startsWith(keys[i]) ||
           line[keys[i].size()] != QLatin1Char('=') || !line.endsWith(value)))
        std::abort();
      (void)ini.ReadInteger(section, keys[i], 0);
    }
  }
  // A write and a read back of one value must agree, whatever the file held before.
  if (ini.WriteString(QStringLiteral("Fuzz"), QStringLiteral("Value"), QStringLiteral("a=b;c"))) {
    TIniFile again(path);
    if (again.ReadString(QStringLiteral("Fuzz"), QStringLiteral("Value"), QString()) !=
        QStringLiteral("a=b;c"))
      std::abort();
  }
  return 0;
}
