#pragma once
// Opens LibAV/libzcrypt.so and calls its crypt and decrypt. Programs call LoadForProgram() at
// start and refuse to start when it fails; the transport reports a failed call like a failed
// crypt (nothing sent) when the library was never loaded.
#include <QByteArray>
#include <QString>

#include "ZCryptFormat.h"

namespace zcrypt {

// Opens <libAvDir>/libzcrypt.so. True when it is open (also when it already was).
bool Load(const QString& libAvDir, QString* error);

// The program folder's LibAV, then the build's program folder named by QOV_BIN_DIR (tests).
bool LoadForProgram(QString* error);

bool IsLoaded();

// The text a program shows when it cannot start without the library.
QString MissingLibraryMessage(const QString& detail);

// The library's calls, as it exports them. kNotLoaded before a successful Load.
int Crypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key);
int Decrypt(unsigned char* out, int32_t* outLen, const unsigned char* in, int32_t inLen, const char* key);

// Whole-buffer forms: the result code goes to *rc; an empty array on failure.
QByteArray Encipher(const QByteArray& plain, const QByteArray& key, int* rc = nullptr);
QByteArray Decipher(const QByteArray& sealed, const QByteArray& key, int* rc = nullptr);

}  // namespace zcrypt
