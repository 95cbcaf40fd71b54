#include "uSkinManager.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>

TSkinManager::TSkinManager(QObject* parent) : QObject(parent) {
  setObjectName(QStringLiteral("SkinMgr"));
}

bool TSkinManager::SetSkinName(const QString& name) {
  QString text;
  const bool builtIn = name.trimmed().isEmpty() || name == BuiltInSkin;
  if (!builtIn) {
    // The name becomes one file name inside the skin folder, never a path of its own.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name == QLatin1String("..") ||
        skinDirectory_.isEmpty())
      return false;
    QFile file(skinDirectory_ + QLatin1Char('/') + name + SkinExtension);
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() > MaxSkinBytes || !file.open(QIODevice::ReadOnly))
      return false;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8);
    text = decoder.decode(bytes);
    if (decoder.hasError()) return false;
  }
  skinName_ = builtIn ? BuiltInSkin : name;
  // Setting a style sheet restyles every widget: the same sheet again is skipped.
  if (text == styleSheet_) return true;
  styleSheet_ = text;
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setStyleSheet(styleSheet_);
  return true;
}

TSkinManager* SkinMgr() {
  static QPointer<TSkinManager> manager;
  if (!manager) manager = new TSkinManager(QCoreApplication::instance());
  return manager;
}
