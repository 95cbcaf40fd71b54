#pragma once
// INI files in the manner of the VCL's TIniFile, over SimpleIni, stored as UTF-8. Section and key
// names compare without regard to case, as on Windows.
//
// Writes go to disk at once: every Write*, EraseSection and DeleteKey saves the file before it
// returns (an atomic replace), so a program that ends abruptly loses nothing and a second object on
// the same file sees the change. Reads pick up changes that another object or program saved.
// UpdateFile saves again (nothing to do when no write failed). BeginUpdate/EndUpdate batch writes.
#include <QString>
#include <QStringList>

#include <memory>

class TIniFile {
 public:
  explicit TIniFile(const QString& fileName);
  ~TIniFile();
  TIniFile(const TIniFile&) = delete;
  TIniFile& operator=(const TIniFile&) = delete;

  QString FileName() const { return fileName_; }

  // The default when the key is missing; a key present with nothing after "=" reads as an empty
  // string that is not null, so a null default tells the two apart in one read.
  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
  // The default when the key is missing or its value is not a number (decimal, or hexadecimal
  // written "0x" or "$").
  int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
  // A number other than 0 is true; a key that is missing or not a number gives the default.
  bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;

  // False when the file could not be saved; the value is kept in memory and UpdateFile retries.
  bool WriteString(const QString& section, const QString& ident, const QString& value);
  bool WriteInteger(const QString& section, const QString& ident, int value);
  bool WriteBool(const QString& section, const QString& ident, bool value);  // "1" or "0"

  QStringList ReadSection(const QString& section) const;        // key names in file order
  QStringList ReadSections() const;                             // section names in file order
  QStringList ReadSectionValues(const QString& section) const;  // "key=value" lines in file order
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;

  bool EraseSection(const QString& section);
  bool DeleteKey(const QString& section, const QString& ident);
  bool UpdateFile();

  // Holds the writes until the matching EndUpdate, which saves them in one go (a whole settings
  // block costs one file replace instead of one per key). Pairs nest.
  void BeginUpdate();
  bool EndUpdate();

 private:
  struct Data;
  void ReloadIfChanged() const;
  bool Save();
  QString fileName_;
  std::unique_ptr<Data> d_;
};
