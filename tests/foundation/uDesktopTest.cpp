// What the programs take from the desktop: the language of Qt's own texts, the pictures of file
// types from the icon theme, and message boxes as wide as their captions.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "UnitFunctionsUi.h"
#include "uDesktop.h"

namespace {

const QString kTranslations = QLibraryInfo::path(QLibraryInfo::TranslationsPath);

TEST(DesktopLanguage, QtSpeaksTheSystemsLanguageWhenItCanAndChineseOtherwise) {
  if (!QFileInfo::exists(kTranslations + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "Qt's translations are not installed";
  const struct {
    const char* system;
    const char* expected;
  } cases[] = {
      {"C", "zh_CN"},  // no language set (a bare session, a service)
      {"zh_CN", "zh_CN"}, {"zh_TW", "zh_TW"}, {"en_US", "en_US"},  // Qt's own language
      {"de_DE", "de_DE"},                                          // a language Qt has a translation for
      {"yo_NG", "zh_CN"},                                          // one it has none for
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.system);
    EXPECT_EQ(DesktopLocale(QLocale(QString::fromLatin1(c.system)), kTranslations).name().toStdString(),
              c.expected);
  }
}

TEST(DesktopLanguage, StandardButtonsAndDialogsSpeakChineseAfterThePreparation) {
  if (!QFileInfo::exists(kTranslations + QStringLiteral("/qtbase_zh_CN.qm")))
    GTEST_SKIP() << "Qt's translations are not installed";
  const QLocale before;
  PrepareDesktop();
  EXPECT_EQ(QLocale().name().toStdString(),
            DesktopLocale(QLocale::system(), kTranslations).name().toStdString());
  if (QLocale().language() == QLocale::Chinese) {
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel").toStdString(), "取消");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:").toStdString(), "查找范围：");
    // The type column of the file dialogs: a word Qt's own catalogue lacks.
    QTemporaryDir dir;
    EXPECT_EQ(QFileIconProvider().type(QFileInfo(dir.path())).toStdString(), "文件夹");
  }
  QLocale::setDefault(before);
}

TEST(DesktopPictures, EveryFileCategoryAndNodeHasAPictureOfTheTheme) {
  PrepareDesktop();
  if (!QIcon::hasThemeIcon(QStringLiteral("image-x-generic"))) GTEST_SKIP() << "no icon theme installed";
  for (int category = 0; category <= 18; ++category) {
    SCOPED_TRACE(category);
    EXPECT_FALSE(FileCategoryIcon(category).isNull());
    EXPECT_FALSE(FileCategoryIcon(category).pixmap(32, 32).isNull());
  }
  // The pictures tell the kinds apart.
  EXPECT_NE(FileCategoryIcon(9).name(), FileCategoryIcon(5).name());
  EXPECT_NE(FileCategoryIcon(0).name(), FileCategoryIcon(13).name());
  const struct {
    const char* file;
    int category;  // the picture when the theme has nothing better for the file's own type
  } files[] = {{"照片.JPG", 9}, {"讲义.pdf", 5}, {"课件.pptx", 6}, {"教案.rvf", 16}, {"没有扩展名", 13}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.file);
    const QIcon icon = FileTypeIcon(QString::fromUtf8(f.file));
    EXPECT_FALSE(icon.isNull());
  }
  // Our own lesson documents are no type the desktop knows: they keep the lesson-document picture.
  EXPECT_EQ(FileTypeIcon(QStringLiteral("教案.rvf")).name(), FileCategoryIcon(16).name());
  EXPECT_NE(FileTypeIcon(QStringLiteral("照片.jpg")).name(), FileCategoryIcon(13).name());
}

TEST(RealBoxes, AreAsWideAsTheirCaptionNeeds) {
  const QString caption = QStringLiteral("上传任务管理提示");
  int width = 0, need = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    QFont bold = box->font();
    bold.setBold(true);
    need = QFontMetrics(bold).horizontalAdvance(box->windowTitle());
    width = box->width();
    box->button(QMessageBox::Ok)->click();
  });
  MsgBoxInfo(QStringLiteral("好"), caption);
  // The caption and the title bar's buttons.
  EXPECT_GE(width, need + 100);
}

}  // namespace
