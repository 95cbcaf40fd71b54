// The frames between the program and the Office converter helper: what is written is read back,
// split anywhere; anything else is refused, never read past its end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "OfficeHelperProtocol.h"

namespace {

using office_helper::Encode;
using office_helper::TFrameReader;
using office_helper::TKind;
using office_helper::TMessage;
using Bytes = std::vector<std::uint8_t>;

TMessage Convert(std::uint32_t id, std::string in, std::string out) {
  TMessage m;
  m.Kind = TKind::Convert;
  m.Id = id;
  m.Text = std::move(in);
  m.Output = std::move(out);
  return m;
}

TMessage Done(std::uint32_t id, std::uint32_t status, std::string why) {
  TMessage m;
  m.Kind = TKind::Done;
  m.Id = id;
  m.Status = status;
  m.Text = std::move(why);
  return m;
}

// Puts the lowest byte first, each cast keeping just eight bits: 0x01020304 becomes 04 03 02 01.
// Built apart from Encode, so the tests below can give lengths that do not match what follows
// them.
Bytes Le32(std::uint32_t v) {
  return {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A frame around a hand-made payload.
Bytes Frame(const Bytes& payload) {
  // The length counts the payload alone, not its own four bytes: Frame({'Z'}) is 01 00 00 00 5A.
  return Cat({Le32(std::uint32_t(payload.size())), payload});
}

// The length is in bytes and no terminator is added, so a null inside the string is carried as it
// is: "a\0b" gives 03 00 00 00 61 00 62.
Bytes Text(const std::string& s) {
  return Cat({Le32(std::uint32_t(s.size())), Bytes(s.begin(), s.end())});
}

}  // namespace

TEST(OfficeHelperProtocol, MessagesComeBackWholeHoweverTheStreamIsSplit) {
  TMessage fatal;
  fatal.Kind = TKind::Fatal;
  fatal.Text = "no kit";
  TMessage again;
  again.Kind = TKind::Again;
  again.Text = "the pipe's name is taken";
  const std::vector<TMessage> sent = {TMessage{},     Convert(7, "/tmp/课件 #1.pptx", "/tmp/out.pdf"),
                                      Done(7, 0, ""), Done(8, 1, "load failed"),
                                      fatal,          again};
  Bytes stream;
  for (const TMessage& m : sent) {
    const Bytes b = Encode(m);
    stream.insert(stream.end(), b.begin(), b.end());
  }
  // Steps of 1, 3 and 5 bytes do not line up with the four-byte lengths, so reads end inside
  // lengths and texts. The last step hands over the whole stream at once, so one Append must yield
  // six messages in a row.
  for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(5), stream.size()}) {
    TFrameReader reader;
    std::vector<TMessage> got;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      // The last step may reach past the end of the stream, so the piece is cut to the bytes left.
      reader.Append(stream.data() + at, std::min(piece, stream.size() - at));
      while (auto m = reader.Next()) got.push_back(*m);
    }
    EXPECT_FALSE(reader.Broken()) << piece;
    // Stops the test on a wrong count, since the loop below indexes got by the positions of sent.
    ASSERT_EQ(got.size(), sent.size()) << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(got[i].Kind, sent[i].Kind);
      EXPECT_EQ(got[i].Id, sent[i].Id);
      EXPECT_EQ(got[i].Status, sent[i].Status);
      EXPECT_EQ(got[i].Text, sent[i].Text);
      EXPECT_EQ(got[i].Output, sent[i].Output);
    }
  }
}

TEST(OfficeHelperProtocol, BrokenFramesAreRefused) {
  struct TCase {
    const char* What;
    Bytes Stream;
  };
  // The two rows with an oversized length supply just eight bytes after it, so the reader must
  // refuse the length itself instead of waiting for more. With all ones, a 32-bit sum of the
  // length and its four bytes would wrap round to 3.
  const std::vector<TCase> cases = {
      {"empty payload", Le32(0)},
      {"length past the limit", Cat({Le32(office_helper::kMaxFramePayload + 1), Bytes(8, 'R')})},
      {"length of all ones", Cat({Le32(0xFFFFFFFFu), Bytes(8, 0)})},
      {"unknown kind", Frame({'Z'})},
      {"ready with a trailing byte", Frame({'R', 0})},
      {"convert without its paths", Frame(Cat({{'C'}, Le32(1)}))},
      {"text longer than the payload", Frame(Cat({{'F'}, Le32(100), Bytes(4, 'x')}))},
      {"text length near 4 GiB", Frame(Cat({{'F'}, Le32(0xFFFFFFF0u), Bytes(4, 'x')}))},
      {"text with a null", Frame(Cat({{'F'}, Text(std::string("a\0b", 3))}))},
      {"again without its text", Frame({'A'})},
      {"done short of its text", Frame(Cat({{'D'}, Le32(1), Le32(0)}))},
      {"good frame then garbage", Cat({Encode(Done(1, 0, "")), Frame({'?', 1, 2})})},
  };
  for (const TCase& c : cases) {
    TFrameReader reader;
    reader.Append(c.Stream.data(), c.Stream.size());
    std::size_t messages = 0;
    while (reader.Next()) ++messages;
    EXPECT_TRUE(reader.Broken()) << c.What;
    // A bound and not an exact count: the last row opens with a good frame, which may come out
    // before the garbage behind it is met.
    EXPECT_LE(messages, 1u) << c.What;
    // Once broken, nothing more comes, whatever follows.
    const Bytes good = Encode(TMessage{});
    reader.Append(good.data(), good.size());
    EXPECT_FALSE(reader.Next().has_value()) << c.What;
  }
}

TEST(OfficeHelperProtocol, AnUnfinishedFrameWaitsForItsBytes) {
  const Bytes whole = Encode(Convert(3, "/a.docx", "/b.pdf"));
  TFrameReader reader;
  reader.Append(whole.data(), whole.size() - 1);
  EXPECT_FALSE(reader.Next().has_value());
  // No message has two meanings, and Broken tells them apart: here it must stay false, because the
  // frame is merely one byte short.
  EXPECT_FALSE(reader.Broken());
  reader.Append(whole.data() + whole.size() - 1, 1);
  const auto m = reader.Next();
  ASSERT_TRUE(m.has_value());
  EXPECT_EQ(m->Output, "/b.pdf");
}

// What the writer is given beyond the reader's bounds: a why text is cut to what the reader takes
// (before a null, at a character's boundary, within the payload limit); paths it cannot carry give
// no frame at all.
TEST(OfficeHelperProtocol, TheWriterMakesNoFrameTheReaderRefuses) {
  const std::size_t limit = office_helper::kMaxFramePayload;
  TMessage fatal;
  fatal.Kind = TKind::Fatal;
  // A text as long as the limit is already too long: the kind byte and the four length bytes share
  // the payload, which leaves limit - 5 for it.
  fatal.Text = std::string(limit, 'x');
  TMessage unknown;
  unknown.Kind = static_cast<TKind>('Z');
  // "课" is three bytes: a cut inside one keeps none of it.
  const std::string chinese = [&] {
    // The leading one-byte letter puts the character boundaries at 1, 4, 7 and so on, which is
    // where the 1 in the expected length below comes from.
    std::string s = "a";
    while (s.size() < limit) s += "课";
    return s;
  }();
  struct TCase {
    const char* What;
    TMessage Message;
    bool Written;
    std::string ReadText;  // the why text read back
  };
  // A done frame spends 13 bytes before its text: kind 1, id 4, status 4, length 4. Were the limit
  // 100, 87 bytes would be left, and the Chinese text would keep 1 + 86 / 3 * 3 = 85 of them, the
  // division rounding down to whole characters. In the row of long paths each path would fit
  // alone; together they do not.
  const std::vector<TCase> cases = {
      {"a why text past the limit", Done(1, 1, std::string(limit * 2, 'e')), true, std::string(limit - 13, 'e')},
      {"a fatal text past the limit", fatal, true, std::string(limit - 5, 'x')},
      {"a cut inside a character", Done(2, 1, chinese), true, chinese.substr(0, 1 + (limit - 13 - 1) / 3 * 3)},
      {"a why text with a null", Done(3, 2, std::string("bad\0tail", 8)), true, "bad"},
      {"a path with a null", Convert(4, std::string("/a\0.docx", 8), "/b.pdf"), false, ""},
      {"paths past the limit", Convert(5, "/" + std::string(limit / 2, 'a'), "/" + std::string(limit / 2, 'b')),
       false, ""},
      {"an unknown kind", unknown, false, ""},
  };
  for (const TCase& c : cases) {
    const Bytes frame = Encode(c.Message);
    EXPECT_EQ(!frame.empty(), c.Written) << c.What;
    // For the refused rows the empty result is the whole check, as there is nothing to read back.
    if (frame.empty()) continue;
    TFrameReader reader;
    reader.Append(frame.data(), frame.size());
    const auto m = reader.Next();
    ASSERT_TRUE(m.has_value()) << c.What;
    EXPECT_FALSE(reader.Broken()) << c.What;
    EXPECT_EQ(m->Text, c.ReadText) << c.What;
    // Cutting the text must leave the id alone. A fatal frame has no room for one in its five
    // bytes, so that row compares default values.
    EXPECT_EQ(m->Id, c.Message.Id) << c.What;
  }
}
