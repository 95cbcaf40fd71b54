#pragma once
// The installation's secrets: the three string-cipher keys, the local database password and the
// initial password of new users. They live in the key file "Qov_Keys.ini" beside the programs
// (mode 0600, section [Keys]) and nowhere in the code; a missing or malformed file is an error,
// never a reason to fall back on built-in values.
#include <QString>

struct TQovKeys {
  QString DefaultKey;       // 64 printable ASCII characters
  QString StartupKey;       // 7 printable ASCII characters
  QString AccountKey;       // 6 upper-case ASCII letters
  QString DbPassword;       // 8 lower-case ASCII letters and digits
  QString InitialPassword;  // 6 digits
};

// Reads and checks a key file. On failure keys is left as it was and error says what is wrong
// (never the values themselves).
bool LoadKeyFile(const QString& path, TQovKeys& keys, QString& error);

// Writes a key file with fresh random values, mode 0600, replacing one that is there.
bool WriteFreshKeyFile(const QString& path, QString& error);

// Fresh random values in the formats above.
TQovKeys MakeFreshKeys();

// Writes the given keys (mode 0600); the caller vouches for their formats.
bool WriteKeyFile(const QString& path, const TQovKeys& keys, QString& error);

// The keys of this program (empty until set).
const TQovKeys& QovKeys();
void SetQovKeys(const TQovKeys& keys);

// Loads <program folder>/Qov_Keys.ini and makes it this program's keys.
bool LoadProgramKeys(QString& error);

// The key file beside the program.
QString ProgramKeyFilePath();
