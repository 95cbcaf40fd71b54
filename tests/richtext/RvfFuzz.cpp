// libFuzzer target for the ".rvf" reader: reading, building the editable document and writing it
// back must never crash, whatever the bytes. The checksum is skipped so that the fuzzer reaches
// the parser behind it. Inputs that once crashed are kept in tests/data/richtext/fuzz.
#include <QGuiApplication>

#include "RvfFormat.h"
#include "TRvDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static int argc = 1;
  static char name[] = "richtext_rvf_fuzz";
  static char* argv[] = {name, nullptr};
  static QGuiApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QGuiApplication(argc, argv);
  }();
  (void)app;
  const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
  rvf::Document m;
  QString error;
  QVector<QImage> images;
  rvf::ReadOptions options;
  options.verifyChecksum = false;
  if (rvf::Read(bytes, &m, &error, &images, options)) {
    TRvDocument doc;
    doc.FromModel(m, images);
    (void)doc.SaveToBytes();
  }
  return 0;
}
