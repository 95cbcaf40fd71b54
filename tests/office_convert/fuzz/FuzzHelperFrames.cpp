// libFuzzer target: the reader of the frames between the program and its Office converter helper.
// The input is split into reads at steps of its first byte's choosing, as a socket would deliver
// it. Every message read is written again and must read back the same: the writer never makes a
// frame its reader refuses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "OfficeHelperProtocol.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  office_helper::TFrameReader reader;
  const size_t step = size ? (data[0] % 61) + 1 : 1;
  for (size_t at = 0; at < size && !reader.Broken(); at += step) {
    reader.Append(data + at, std::min(step, size - at));
    while (std::optional<office_helper::TMessage> m = reader.Next()) {
      const std::vector<std::uint8_t> again = office_helper::Encode(*m);
      Check(!again.empty());
      office_helper::TFrameReader back;
      back.Append(again.data(), again.size());
      const std::optional<office_helper::TMessage> same = back.Next();
      Check(same.has_value() && same->Kind == m->Kind && same->Id == m->Id && same->Status == m->Status &&
            same->Text == m->Text && same->Output == m->Output);
    }
  }
  return 0;
}
