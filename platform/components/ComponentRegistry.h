#pragma once
// The component registry: the suite's counterpart of the class registry. Two INI files, one per user
// ($XDG_CONFIG_HOME/Orvanta/components.ini) and one for the machine (the first folder of
// $XDG_CONFIG_DIRS + /Orvanta/components.ini). Keys are backslash paths such as
// "CLSID\{...}\InprocServer32", each a section of its own; a key's default value has the name "@".
// Files are UTF-8 whatever the locale; each write goes to a temporary file renamed over the old one.
// Lookups try the user's file first, then the machine's.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include "ComBase.h"

#if defined(QOV_COMPONENTS_BUILD)
#define QOV_COMPONENTS_EXPORT __attribute__((visibility("default")))
#else
#define QOV_COMPONENTS_EXPORT
#endif

enum class TRegistryScope { User, Machine };

inline const QString kRegDefault = QStringLiteral("@");

// One registry file in memory. Key names compare without regard to ASCII letter case, as the class
// registry's do; the case first written is kept.
class QOV_COMPONENTS_EXPORT TComponentRegistry {
 public:
  explicit TComponentRegistry(TRegistryScope scope);
  // A registry over any file (tests, tools).
  explicit TComponentRegistry(const QString& fileName);

  static QString FileName(TRegistryScope scope);
  QString FileName() const { return FFileName; }

  // Reads the file; a missing file is an empty registry. Lines that are not a section, an entry, a
  // comment or blank are skipped, so a garbled file never stops the lookups that still make sense;
  // false with a message only when the file exists and cannot be read.
  bool Load(QString* error = nullptr);
  // Writes the whole registry atomically (parent folders made as needed).
  bool Save(QString* error = nullptr) const;

  bool KeyExists(const QString& key) const;
  // The value, or a null string when the key or the value is missing.
  QString Value(const QString& key, const QString& name = kRegDefault) const;
  void SetValue(const QString& key, const QString& name, const QString& value);
  void SetDefault(const QString& key, const QString& value) { SetValue(key, kRegDefault, value); }
  // Makes the key (and nothing else) exist.
  void CreateKey(const QString& key);
  // Removes the key and every key below it.
  void DeleteKey(const QString& key);
  QStringList Keys() const;
  // The direct sub-keys' last path components.
  QStringList SubKeys(const QString& key) const;

 private:
  struct TKey {
    QString Name;
    QList<QPair<QString, QString>> Values;
  };
  int IndexOf(const QString& key) const;

  QString FFileName;
  QList<TKey> FKeys;
};

// Looks a value up per user, then for the machine; found tells whether the key existed in either.
QOV_COMPONENTS_EXPORT QString RegistryLookup(const QString& key, const QString& name = kRegDefault,
                                             bool* found = nullptr);
QOV_COMPONENTS_EXPORT bool RegistryKeyExists(const QString& key);

// The registry paths of the preview-handler category and a class's library.
QOV_COMPONENTS_EXPORT QString PreviewHandlerKey(const QString& ext);
QOV_COMPONENTS_EXPORT QString InprocServerKey(const QUuid& clsid);
// Brace form, upper case: {E431C5E1-3D02-4A09-BC04-8455023FFC5C}.
QOV_COMPONENTS_EXPORT QString GuidText(const QUuid& id);

// The shell's preview-handler category.
inline const QString kPreviewHandlerCategory = QStringLiteral("{8895b1c6-b41f-4c1c-a562-0d564250836f}");
