// libFuzzer target: the frame cutter and the documents of the frames it hands out. The input is
// split into reads at the bytes of its first byte's pattern, as a socket would deliver it.
#include <cstddef>
#include <cstdint>

#include "uTransFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFrameCutter cutter;
  const size_t step = size ? (data[0] % 61) + 1 : 1;
  TTransFrame frame;
  TBSONDocument doc;
  QString error;
  for (size_t at = 0; at < size; at += step) {
    cutter.Append(reinterpret_cast<const char*>(data) + at, qsizetype(std::min(step, size - at)));
    for (;;) {
      const TFrameCutter::Result r = cutter.Next(&frame, &doc, &error);
      if (r != TFrameCutter::Result::Frame) break;
      doc.ToBytes();
      doc.ToString();
    }
  }
  return 0;
}
