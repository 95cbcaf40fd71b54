#include "ViewerStartup.h"

#include <QCoreApplication>

#include <unistd.h>

#if __has_include("FlashScheme.h")
#include "FlashScheme.h"
#define QOV_HAVE_FLASH_SCHEME 1
#endif

void PrepareViewersBeforeApplication() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
#ifdef QOV_HAVE_FLASH_SCHEME
  RegisterFlashScheme();
#endif
}
