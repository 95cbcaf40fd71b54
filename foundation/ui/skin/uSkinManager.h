#pragma once
// The skin manager of the main program: a skin is a Qt style sheet kept in a file "<name>.asz" of the
// skin folder ("Skins" beside the program); the built-in skin "WLM (internal)" is the plain style.
#include <QObject>
#include <QString>

class TSkinManager : public QObject {
  Q_OBJECT
 public:
  static inline const QString BuiltInSkin = QStringLiteral("WLM (internal)");
  static inline const QString SkinExtension = QStringLiteral(".asz");
  // A style sheet larger than this is refused rather than handed to the style engine.
  static constexpr qint64 MaxSkinBytes = 4 * 1024 * 1024;

  explicit TSkinManager(QObject* parent = nullptr);

  // The folder of the skin files.
  QString SkinDirectory() const { return skinDirectory_; }
  void SetSkinDirectory(const QString& folder) { skinDirectory_ = folder; }

  // The skin in use: BuiltInSkin, or the name of a file of the skin folder without ".asz".
  QString SkinName() const { return skinName_; }
  // Applies a skin to the application. BuiltInSkin (or a blank name) clears the style sheet; a
  // skin whose file is missing, unreadable, too large or not UTF-8 text leaves the skin in use and
  // gives false.
  bool SetSkinName(const QString& name);

  // The style sheet text of the skin in use (empty for the built-in one).
  QString StyleSheet() const { return styleSheet_; }

 private:
  QString skinDirectory_;
  QString skinName_ = BuiltInSkin;
  QString styleSheet_;
};

// The program's skin manager (it lives beside the data module); created on first use, owned by the
// application object.
TSkinManager* SkinMgr();
