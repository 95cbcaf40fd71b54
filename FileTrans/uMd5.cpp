#include "uMd5.h"

#include <QCryptographicHash>
#include <QIODevice>

QByteArray Md5StreamHex(QIODevice* stream) {
  if (!stream || !stream->isReadable()) return {};
  if (!stream->isSequential() && !stream->seek(0)) return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(stream)) return {};
  return hash.result().toHex().toUpper();
}

QByteArray Md5Hex(QByteArrayView bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

QByteArray BytesToHex(const QByteArray& bytes) {
  return bytes.toHex().toUpper();
}
