/*
 * Keeps the test root folder set by SetEnvRoot, empty until then, and tells where programs and
 * test data lie.
 */
#include "TestEnv.h"

#include <QDir>

namespace qovtest {

static QString g_root;

void SetEnvRoot(const QString& root) { g_root = root; }

QString EnvRoot() { return g_root; }

QString BinDir() {
  const QByteArray fromEnv = qgetenv("QOV_BIN_DIR");
  return fromEnv.isEmpty() ? QString() : QString::fromUtf8(fromEnv);
}

QString DataDir() { return QStringLiteral(QOV_TEST_DATA_DIR); }

}  // namespace qovtest
