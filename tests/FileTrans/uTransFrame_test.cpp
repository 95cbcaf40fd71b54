// Frames and the digest: golden frames, the stream cutter over every way bytes can arrive, and the
// frames a receiver refuses.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "TestEnv.h"
#include "uMd5.h"
#include "uTransFrame.h"

namespace {

// Checks the wire format of transfer frames and the code that builds, digests, cuts and writes
// them. A frame is a 12-byte head of three little-endian 32-bit numbers (command, body length,
// sequence), then a body, then 32 ASCII hex digits of the MD5 over head and body. Small builders
// make patterned payloads and whole or damaged frames; the tests seal them singly or in groups,
// feed them to a cutter in pieces, and read the frames back. Batched paths are compared with
// simple ones: grouped digests with Qt's own, sealed runs with frames built one by one.
QByteArray EndFrame() {
  TBSONDocument doc;
  doc.AddString("uid", "U");
  return BuildTransFrame(CMD_UPLOAD_END, 7, &doc);
}

// Without a body there are 12 head bytes and 32 digest characters, 12 + 32 = 44. The head reads
// 0B000000, 00000000, 01000000: command 11, length 0, sequence 1, low byte first.
TEST(TransFrame, HeartbeatIsFortyFourBytesWithTheDigestOfItsHeader) {
  const QByteArray frame = BuildTransFrame(CMD_HEARTBEAT, 1, nullptr);
  EXPECT_EQ(frame.size(), 44);
  EXPECT_EQ(frame.toHex().toUpper(),
            "0B00000000000000010000003735393039353444394638423135434635343532383942334630324444453533");
}

// The body is 16 bytes: its own length (4), a type byte, the name uid with its NUL (4), a string
// length (4), the letter U with its NUL (2) and a closing NUL. The string length is 2 because it
// counts the NUL.
TEST(TransFrame, CarriesTheBodyLengthSequenceAndUpperCaseDigest) {
  EXPECT_EQ(
      EndFrame().toHex().toUpper(),
      "040000001000000007000000100000000275696400020000005500004443333944454137324335373539324139363937333834"
      "464339443642434633");
}

TEST(TransFrame, DigestAndHexAreUpperCase) {
  EXPECT_EQ(Md5Hex("abc"), "900150983CD24FB0D6963F7D28E17F72");
  QBuffer empty;
  empty.open(QIODevice::ReadOnly);
  EXPECT_EQ(Md5StreamHex(&empty), "D41D8CD98F00B204E9800998ECF8427E");
  QByteArray bytes("abc");
  QBuffer buf(&bytes);
  buf.open(QIODevice::ReadOnly);
  buf.seek(2);  // the digest covers the stream from its start
  EXPECT_EQ(Md5StreamHex(&buf), "900150983CD24FB0D6963F7D28E17F72");
  // No device gives an empty string, unlike an empty device, which has the digest of zero bytes.
  EXPECT_EQ(Md5StreamHex(nullptr), "");
  EXPECT_EQ(BytesToHex("\x01\xAB\xBD\xCC"), "01ABBDCC");
}

// Byte i is the low 8 bits of i * 131 + salt + i / 512. The first term alone repeats after 256
// bytes; the last one shifts the pattern by one every 512, so byte 0 is salt and byte 512 is salt
// + 1.
QByteArray Patterned(qsizetype size, int salt) {
  QByteArray b(size, Qt::Uninitialized);
  for (qsizetype i = 0; i < size; ++i) b[i] = char(i * 131 + salt + (i >> 9));
  return b;
}

QByteArray QtMd5(QByteArrayView bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toUpper();
}

// MD5 pads with a byte 0x80, zeros and an 8-byte length up to a multiple of 64. With 55 bytes that
// still fits, 55 + 1 + 8 = 64; with 56 it takes a second 64-byte block. 119 and 120 are the same
// edge one block later.
TEST(TransFrame, DigestMatchesTheReferenceAroundEveryPaddingEdge) {
  const QByteArray bytes = Patterned(70000, 7);
  for (qsizetype n : {0, 1, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 255, 256, 1000, 8236, 8237, 70000})
    EXPECT_EQ(Md5Hex(bytes.left(n)), QtMd5(bytes.left(n))) << n;
  QBuffer buf;
  buf.setData(bytes);
  buf.open(QIODevice::ReadOnly);
  EXPECT_EQ(Md5StreamHex(&buf), QtMd5(bytes));
}

TEST(TransFrame, DigestsOfManyMessagesEachMatchTheirOwn) {
  const QByteArray bytes = Patterned(80000, 3);
  // Groups of every size up to two full passes of each width, with equal, mixed, short and empty
  // messages.
  const std::vector<std::vector<qsizetype>> groups = {
      {8236},
      {8236, 8236},
      {8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236},
      {8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 44, 8236, 8236, 8236, 8236, 8236, 8236, 8236},
      {0, 300, 255, 9000, 12, 64, 4096, 4097, 65, 127},
      {640, 1000},
      {20000, 256, 70000},
      std::vector<qsizetype>(33, 8236),
      {8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236, 8236,
       8236, 8236, 300, 8300, 8236, 8236}};
  for (size_t g = 0; g < groups.size(); ++g) {
    std::vector<QByteArrayView> views;
    std::vector<QByteArray> hex;
    std::vector<char*> out;
    for (size_t i = 0; i < groups[g].size(); ++i) {
      // Each message starts 5 bytes after the one before, so messages of equal length still differ
      // and a digest written to the wrong slot shows up.
      views.emplace_back(bytes.constData() + i * 5, groups[g][i]);
      hex.emplace_back(32, '?');
    }
    for (QByteArray& h : hex) out.push_back(h.data());
    Md5HexMany(views.data(), int(views.size()), out.data());
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(hex[i], QtMd5(views[i])) << g << "/" << i;
  }
  // Messages each in an array of its own, near each other on the heap or (the large ones, which
  // the allocator maps on their own) far away from the small ones.
  for (const qsizetype large : {qsizetype(0), qsizetype(300000)}) {
    std::vector<QByteArray> arrays;
    // With large set, messages 4, 9 and 14 are 300000 bytes and the other 14 stay at 8236, so one
    // group mixes long and short. The index as salt gives each its own content.
    for (int i = 0; i < 17; ++i) arrays.push_back(Patterned(i % 5 == 4 && large ? large : 8236, i));
    std::vector<QByteArrayView> views(arrays.begin(), arrays.end());
    std::vector<QByteArray> hex(arrays.size(), QByteArray(32, '?'));
    std::vector<char*> out;
    // The copies made by the vector constructor share one buffer. The non-const data() detaches
    // each of them, so the 17 digests get separate targets; constData() would hand out one address
    // 17 times.
    for (QByteArray& h : hex) out.push_back(h.data());
    Md5HexMany(views.data(), int(views.size()), out.data());
    for (size_t i = 0; i < views.size(); ++i) EXPECT_EQ(hex[i], QtMd5(views[i])) << large << "/" << i;
  }
}

// Gives frames whose digests are still to be filled in by SealTransFrames. Sequence numbers run
// from 1, and the last frame carries just 100 bytes of data, so a run ends in a frame of another
// size.
std::vector<QByteArray> DataFrames(int count) {
  std::vector<QByteArray> frames;
  const QByteArray block = Patterned(kTransBlockSize, 11);
  for (int i = 0; i < count; ++i) {
    TBSONDocument doc;
    doc.AddString("uid", "U").AddBinary("fdata", i == count - 1 ? block.left(100) : block);
    frames.push_back(BuildUnsealedTransFrame(CMD_UPLOAD_DATA, quint32(i + 1), &doc));
  }
  return frames;
}

// Sealing works in place on the array, and a digest must not depend on which frames are sealed
// beside it. Index 18 is the short last frame of DataFrames.
TEST(TransFrame, FramesSealedTogetherEqualFramesBuiltOneByOne) {
  std::vector<QByteArray> frames = DataFrames(19);
  SealTransFrames(frames.data(), int(frames.size()));
  const QByteArray block = Patterned(kTransBlockSize, 11);
  for (int i = 0; i < 19; ++i) {
    TBSONDocument doc;
    doc.AddString("uid", "U").AddBinary("fdata", i == 18 ? block.left(100) : block);
    EXPECT_EQ(frames[size_t(i)], BuildTransFrame(CMD_UPLOAD_DATA, quint32(i + 1), &doc)) << i;
  }
}

TEST(FrameCutter, HandsOutTheSoundFramesBeforeOneWithAWrongDigest) {
  for (int bad : {0, 1, 7, 8, 20, 39}) {
    std::vector<QByteArray> frames = DataFrames(40);
    SealTransFrames(frames.data(), int(frames.size()));
    QByteArray stream;
    for (QByteArray& f : frames) stream += f;
    // The frames before the chosen one have equal size, so bad * size is its start, also for 39,
    // the short last frame. Byte 100 lies past the head and inside fdata, so the length stays
    // readable and the digest fails.
    stream[qsizetype(bad) * frames[0].size() + 100] ^= 1;
    TFrameCutter cutter;
    cutter.Append(stream);
    TTransFrame frame;
    TBSONDocument doc;
    QString error;
    int got = 0;
    TFrameCutter::Result r;
    // With bad = 7, sequences 1 to 7 come out before Bad: sound frames are not lost to a later
    // broken one in the same buffer.
    while ((r = cutter.Next(&frame, &doc, &error)) == TFrameCutter::Result::Frame) {
      EXPECT_EQ(frame.seq, quint32(got + 1));
      ++got;
    }
    EXPECT_EQ(r, TFrameCutter::Result::Bad) << bad;
    EXPECT_EQ(got, bad);
    EXPECT_TRUE(error.contains(QStringLiteral("校验"))) << error.toStdString();
  }
}

TEST(FrameCutter, ReadsADeviceStraightIntoItsBuffer) {
  std::vector<QByteArray> frames = DataFrames(5);
  SealTransFrames(frames.data(), int(frames.size()));
  QByteArray stream;
  for (QByteArray& f : frames) stream += f;
  QBuffer dev;
  dev.setData(stream.left(20000));
  dev.open(QIODevice::ReadOnly);
  TFrameCutter cutter;
  // 20000 bytes hold two whole frames and a part of the third. That part must stay in the buffer,
  // so that the Append below can complete it.
  EXPECT_EQ(cutter.AppendFrom(&dev), 20000);
  TTransFrame frame;
  TBSONDocument doc;
  QString error;
  int got = 0;
  while (cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) ++got;
  EXPECT_EQ(got, 2);
  cutter.Append(stream.mid(20000));
  while (cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) ++got;
  EXPECT_EQ(got, 5);
  EXPECT_EQ(cutter.Buffered(), 0);
  // The Next call that ended the loop gave no frame and left doc as it was, so doc still holds the
  // last frame with its 100 bytes.
  EXPECT_EQ(static_cast<const TBSONBinaryItem&>(doc.GetValue("fdata")).Data().size(), 100);
}

TEST(FrameCutter, TakesTheDeviceFirstThenWhatWaitsAtTheDescriptor) {
  std::vector<QByteArray> frames = DataFrames(5);
  SealTransFrames(frames.data(), int(frames.size()));
  QByteArray stream;
  for (QByteArray& f : frames) stream += f;
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
  // The device holds the head of the stream, the kernel the next 20000 bytes and then the rest.
  QBuffer dev;
  dev.setData(stream.left(3000));
  dev.open(QIODevice::ReadOnly);
  // Written in one go before anything reads, so the socket's buffer has to take it all or the test
  // would block here. This end is fds[1]; the cutter reads fds[0].
  ASSERT_EQ(::write(fds[1], stream.constData() + 3000, size_t(stream.size() - 3000)), stream.size() - 3000);
  TFrameCutter cutter;
  // The limit counts just what is read from the descriptor: 3000 from the device plus 20000 gives
  // 23000. The device has to come first, since it holds the earlier bytes of the stream.
  EXPECT_EQ(cutter.AppendFrom(&dev, fds[0], 20000), 23000);
  EXPECT_EQ(cutter.AppendFrom(&dev, fds[0], 1 << 20), stream.size() - 23000);
  // Nothing waits any more: the descriptor does not block.
  EXPECT_EQ(cutter.AppendFrom(&dev, fds[0], 1 << 20), 0);
  TTransFrame frame;
  TBSONDocument doc;
  QString error;
  // EXPECT_EQ evaluates its arguments once, so the ++got inside it counts each frame one time.
  int got = 0;
  while (cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) EXPECT_EQ(frame.seq, quint32(++got));
  EXPECT_EQ(got, 5);
  EXPECT_EQ(cutter.Buffered(), 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(DataFrameRun, ReadsItsBlocksIntoFramesEqualToFramesBuiltFromThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QByteArray content = Patterned(3 * kTransBlockSize + 4096, 9);
  QFile f(dir.filePath(QStringLiteral("blocks.bin")));
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_EQ(f.write(content), content.size());
  // ReadBlocks works on the descriptor, where bytes still waiting in QFile's write buffer could
  // not be read.
  f.flush();
  // The whole file from offset 100, and the same run over a file that ends two blocks in.
  for (const qint64 fileSize : {qint64(content.size()), qint64(2 * kTransBlockSize + 100 + 5)}) {
    // The full size comes first: shrinking cuts content off, and growing the file again would
    // bring zeros in its place.
    ASSERT_TRUE(f.resize(fileSize));
    const qint64 from = 100;
    TDataFrameRun run;
    TBSONDocument doc;
    doc.AddInt("code", 0);
    std::vector<QByteArray> expected;
    for (qint64 at = from; at < content.size(); at += kTransBlockSize) {
      // Blocks start at 100, so three are full and the fourth has 4096 - 100 = 3996 bytes.
      const qint64 len = qMin(kTransBlockSize, qint64(content.size()) - at);
      // Setting csize again on the same document replaces its value; the expected frame has one
      // csize. fdata is not added here: Append gets its length, and ReadBlocks brings the bytes
      // later.
      doc.AddInt64("csize", at);
      run.Append(CMD_DOWNLOAD_DATA, quint32(run.Count() + 1), doc, qint32(len));
      TBSONDocument plain;
      plain.AddInt("code", 0).AddInt64("csize", at).AddBinary("fdata", content.mid(at, len));
      expected.push_back(BuildTransFrame(CMD_DOWNLOAD_DATA, quint32(expected.size() + 1), &plain));
    }
    const int whole = run.ReadBlocks(f.handle(), from);
    // The shortened file ends 5 bytes into the third block, which does not count as read. Four
    // frames were appended, but after SealFirst(2) Bytes() gives the first two alone.
    EXPECT_EQ(whole, fileSize == content.size() ? 4 : 2) << fileSize;
    run.SealFirst(whole);
    QByteArray built;
    for (int i = 0; i < whole; ++i) built += expected[size_t(i)];
    EXPECT_EQ(run.Bytes(), built) << fileSize;
  }
}

TEST(BlockRun, LandsEveryPartAtItsOffsetInOneWrite) {
  struct Case {
    int parts;
    qsizetype partSize;
    qint64 at;
  };
  // One block, more parts than one gathering write takes, and a run beyond the end of the file.
  const Case cases[] = {{1, 8192, 0}, {600, 100, 7}, {3, 1, 5000}};
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  for (const Case& c : cases) {
    // The parts lie apart in the source, as blocks lie between frame heads in a receive buffer.
    const qsizetype gap = 5;
    const QByteArray source = Patterned(c.parts * (c.partSize + gap), c.parts);
    // Each case has a file of its own, named after its part count, so the file starts empty and
    // its final size shows this write alone.
    QFile f(dir.filePath(QString::number(c.parts)));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    TBlockRun run;
    QByteArray expected;
    for (int i = 0; i < c.parts; ++i) {
      // File offsets are packed, partSize apart, while the source steps by partSize + gap. With
      // 600 parts of 100 at 7, part 1 goes to file offset 107 from source byte 105.
      run.Add(c.at + i * c.partSize, source.constData() + i * (c.partSize + gap), c.partSize);
      expected += source.mid(i * (c.partSize + gap), c.partSize);
    }
    EXPECT_EQ(run.Size(), c.parts * c.partSize);
    EXPECT_TRUE(run.WriteTo(f.handle())) << c.parts;
    EXPECT_TRUE(run.Empty());
    // The case {3, 1, 5000} starts past the end of an empty file, so the size becomes 5000 + 3 =
    // 5003. The stretch before the run is not compared.
    EXPECT_EQ(f.size(), c.at + expected.size()) << c.parts;
    f.seek(c.at);
    EXPECT_EQ(f.readAll(), expected) << c.parts;
  }
  TBlockRun closed;
  closed.Add(0, "x", 1);
  // A failed write empties the run too, so a later WriteTo does not try these parts again.
  EXPECT_FALSE(closed.WriteTo(-1));
  EXPECT_TRUE(closed.Empty());
}

// Feeds the pieces one by one and returns the commands of the frames handed out after each piece.
std::vector<std::vector<int>> Cut(const std::vector<QByteArray>& pieces) {
  TFrameCutter cutter;
  std::vector<std::vector<int>> out;
  for (const QByteArray& piece : pieces) {
    cutter.Append(piece);
    // The cutter lives across the pieces while this list is new for each, so an empty list means
    // that the piece completed no frame.
    std::vector<int> cmds;
    TTransFrame frame;
    TBSONDocument doc;
    QString error;
    while (cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) cmds.push_back(frame.cmd);
    out.push_back(cmds);
  }
  return out;
}

TEST(FrameCutter, HandsOutWholeFramesHoweverTheBytesArrive) {
  const QByteArray a = EndFrame();
  const QByteArray b = BuildTransFrame(CMD_HEARTBEAT, 2, nullptr);
  using V = std::vector<std::vector<int>>;
  EXPECT_EQ(Cut({a + b}), (V{{4, 11}}));
  // The end frame has 12 + 16 + 32 = 60 bytes: the first cut falls inside the head, the second, at
  // 25, inside the body. The next case cuts a heartbeat right after its head, where just the
  // digest is awaited.
  EXPECT_EQ(Cut({a.left(5), a.mid(5, 20), a.mid(25)}), (V{{}, {}, {4}}));
  EXPECT_EQ(Cut({a + b.left(12), b.mid(12)}), (V{{4}, {11}}));
  QByteArray byteByByte = a;
  std::vector<QByteArray> ones;
  for (char c : byteByByte) ones.push_back(QByteArray(1, c));
  const V got = Cut(ones);
  // Of 60 single bytes, the first 59 give nothing and the last gives the frame.
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_TRUE(got[i].empty());
  EXPECT_EQ(got.back(), (std::vector<int>{4}));
}

TEST(FrameCutter, TwelveBytesAnnouncingAHundredWaitForTheRest) {
  TBSONDocument doc;
  // 87 letters make a body of 100: 4 for its length, 1 type byte, 2 for the name, 4 for the string
  // length, 88 with the NUL, 1 closing NUL. The frame has 12 + 100 + 32 = 144 bytes, so 12 + 131 =
  // 143 is one short.
  doc.AddString("x", QByteArray(87, 'x'));
  const QByteArray frame = BuildTransFrame(CMD_LOGIN, 1, &doc);
  ASSERT_EQ(qFromLittleEndian<qint32>(frame.constData() + 4), 100);
  TFrameCutter cutter;
  TTransFrame f;
  TBSONDocument out;
  QString error;
  cutter.Append(frame.left(12));
  EXPECT_EQ(cutter.Next(&f, &out, &error), TFrameCutter::Result::NeedMore);
  cutter.Append(frame.mid(12, 131));
  EXPECT_EQ(cutter.Next(&f, &out, &error), TFrameCutter::Result::NeedMore);
  cutter.Append(frame.mid(143));
  EXPECT_EQ(cutter.Next(&f, &out, &error), TFrameCutter::Result::Frame);
  EXPECT_EQ(f.seq, 1u);
  EXPECT_EQ(out.GetValue("x").AsString().size(), 87);
  EXPECT_EQ(cutter.Buffered(), 0);
}

struct BadCase {
  const char* name;
  QByteArray bytes;
  const char* error;
};

// Overwrites the length field at offset 4 and leaves the digest as it was. With 16, the true
// length, the frame comes back unchanged.
QByteArray WithLength(qint32 n) {
  QByteArray f = EndFrame();
  qToLittleEndian(n, f.data() + 4);
  return f;
}

QByteArray LowerDigest() {
  QByteArray f = EndFrame();
  return f.left(f.size() - 32) + f.right(32).toLower();
}

QByteArray MixedCaseDigest() {
  QByteArray f = EndFrame();
  // Folds every second digest character, starting with the first; digits stay as they are.
  for (qsizetype i = f.size() - 32; i < f.size(); i += 2) f[i] = QChar::toLower(uint(uchar(f[i])));
  return f;
}

TEST(FrameCutter, TakesTheDigestInEitherLetterCase) {
  const QByteArray upper = EndFrame();
  ASSERT_NE(upper.right(32), upper.right(32).toLower());  // the digest has letters to fold
  for (const QByteArray& bytes : {upper, LowerDigest(), MixedCaseDigest()}) {
    SCOPED_TRACE(bytes.right(32).toStdString());
    TFrameCutter cutter;
    cutter.Append(bytes);
    TTransFrame f;
    TBSONDocument doc;
    QString error;
    ASSERT_EQ(cutter.Next(&f, &doc, &error), TFrameCutter::Result::Frame) << error.toStdString();
    EXPECT_EQ(f.cmd, CMD_UPLOAD_END);
    EXPECT_EQ(cutter.Buffered(), 0);
  }
}

TEST(FrameCutter, BorrowedBinariesReferToTheBufferAndCopiedOnesOutliveIt) {
  QByteArray block(8192, Qt::Uninitialized);
  for (int i = 0; i < block.size(); ++i) block[i] = char(i * 7 + 3);
  TBSONDocument data;
  data.AddString("uid", "U").AddBinary("fdata", block);
  const QByteArray frame = BuildTransFrame(CMD_UPLOAD_DATA, 1, &data);
  for (const bool borrow : {false, true}) {
    SCOPED_TRACE(borrow ? "borrowed" : "copied");
    TFrameCutter cutter;
    cutter.SetBorrowBinaries(borrow);
    cutter.Append(frame + frame);
    TTransFrame f;
    TBSONDocument doc;
    QString error;
    for (int i = 0; i < 2; ++i) {
      ASSERT_EQ(cutter.Next(&f, &doc, &error), TFrameCutter::Result::Frame) << error.toStdString();
      const QByteArray& got = static_cast<const TBSONBinaryItem&>(doc.GetValue("fdata")).Data();
      EXPECT_EQ(got, block);
      // A borrowed value owns no buffer of its own.
      EXPECT_EQ(got.isDetached(), !borrow);
    }
    if (!borrow) {
      const QByteArray kept = static_cast<const TBSONBinaryItem&>(doc.GetValue("fdata")).Data();
      cutter.Clear();
      // Filling the emptied cutter again may overwrite the memory the frames lay in. A copied
      // value must not change with it; a borrowed one has no such promise, so this part is skipped
      // for it.
      cutter.Append(QByteArray(frame.size(), 'x'));
      EXPECT_EQ(kept, block);
    }
  }
}

QByteArray NotADocument() {
  // The digest is right, the body is not a document.
  QByteArray head(12, '\0');
  qToLittleEndian(qint32(CMD_LOGIN), head.data());
  qToLittleEndian(qint32(6), head.data() + 4);
  const QByteArray body = QByteArray::fromHex("060000000A00");
  // Sealed by hand, since BuildTransFrame takes a document and this body is none.
  return head + body + Md5Hex(head + body);
}

class FrameRefused : public ::testing::TestWithParam<BadCase> {};

TEST_P(FrameRefused, EndsTheStreamWithAReadableReason) {
  TFrameCutter cutter;
  cutter.Append(GetParam().bytes);
  TTransFrame f;
  TBSONDocument doc;
  QString error;
  EXPECT_EQ(cutter.Next(&f, &doc, &error), TFrameCutter::Result::Bad);
  EXPECT_TRUE(error.contains(QString::fromUtf8(GetParam().error))) << error.toStdString();
  // Nothing more comes out of a stream that has gone wrong.
  cutter.Append(EndFrame());
  EXPECT_EQ(cutter.Next(&f, &doc, &error), TFrameCutter::Result::Bad);
}

// Byte 20 is the NUL after uid, inside the body, so the first two cases fail at the digest. The
// two cut to 12 bytes are a head alone: their length must be refused at once, not waited for. The
// last string of a case is a part of the message, not the whole.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameRefused,
    ::testing::Values(BadCase{"wrong_digest", WithLength(16).replace(20, 1, "\x01"), "校验"},
                      BadCase{"damaged_under_a_lower_case_digest", LowerDigest().replace(20, 1, "\x01"),
                              "校验"},
                      BadCase{"negative_length", WithLength(-1), "长度"},
                      BadCase{"huge_length", WithLength(0x7fffffff).left(12), "长度"},
                      BadCase{"just_over_bound", WithLength(kMaxFrameBody + 1).left(12), "长度"},
                      BadCase{"body_not_a_document", NotADocument(), "unimplemented"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutter, KeepsTheRegressionInputsOfTheFuzzerHarmless) {
  const QDir dir(qovtest::DataDir() + QStringLiteral("/filetrans/frames"));
  ASSERT_TRUE(dir.exists());
  // An input may hold sound frames as well as broken ones; what counts is that the loop ends
  // within 1000 frames. A Next that returned Frame without consuming bytes would never let it end.
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TFrameCutter cutter;
    cutter.Append(f.readAll());
    TTransFrame frame;
    TBSONDocument doc;
    QString error;
    int frames = 0;
    while (cutter.Next(&frame, &doc, &error) == TFrameCutter::Result::Frame) ++frames;
    EXPECT_LE(frames, 1000) << name.toStdString();
  }
}

}  // namespace
