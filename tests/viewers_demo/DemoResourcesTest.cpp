// The demo's resources of the built-in viewers: each is fetched from the stand-in the way the program
// fetches it (a download ticket from the web API, the file from the file server through the transfer
// client) and must arrive as the file of standin/demo, with its true size on the row, and open in
// the document class of its viewer. The Flash movie and the web page need a window to open; their
// structure is checked instead.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "OpsTest.h"
#include "PicDocument.h"
#include "TMediaEngine.h"
#include "TPdfDocument.h"
#include "TestEnv.h"
#include "TransEvents.h"
#include "TransferWatch.h"
#include "TxtDocument.h"
#include "uManager.h"

namespace {

using opstest::OpsTest;
using UApiIntf::TApi;

enum class TKind { Pdf, Picture, Text, Sound, Video, Midi, Flash, Html };

struct DemoCase {
  qint64 id;
  const char* title;
  const char* file;  // in standin/demo
  TKind kind;
};

// Every resource of a built-in viewer's kind in the demo data.
const DemoCase kCases[] = {
    {3003, "课后练习.pdf", "exercises.pdf", TKind::Pdf},
    {3004, "学习要点.txt", "key-points.txt", TKind::Text},
    {3005, "数轴.jpg", "number-line.jpg", TKind::Picture},
    {3006, "数轴示意.png", "number-line-sketch.png", TKind::Picture},
    {3007, "课文朗读.mp3", "reading.mp3", TKind::Sound},
    {3008, "微课讲解.mp4", "micro-lesson.mp4", TKind::Video},
    {3009, "实验演示.flv", "experiment.flv", TKind::Video},
    {3010, "动画演示.swf", "animation.swf", TKind::Flash},
    {3013, "有理数加法法则.htm", "addition-rules.htm", TKind::Html},
    {3014, "课堂音乐.mid", "class-music.mid", TKind::Midi},
    {3102, "英语听力材料.mp3", "listening.mp3", TKind::Sound},
    {3104, "古诗词赏析.pdf", "poems.pdf", TKind::Pdf},
};

QByteArray Read(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using Receiver = qovtest::TransferWatch;

class DemoResourcesTest : public OpsTest {
 protected:
  void SetUp() override {
    OpsTest::SetUp();
    work = qovtest::EnvRoot() + QStringLiteral("/demo-downloads");
    QDir(work).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(work));
  }

  // The files as the program gets them: a ticket each, the transfers side by side, the completion of
  // each. The paths of the files that arrived, by resource.
  QHash<qint64, QString> Download(const QList<DemoCase>& cases) {
    struct Transfer {
      const DemoCase* c;
      QString ticket;
      std::unique_ptr<Receiver> r;
    };
    std::vector<Transfer> transfers;
    for (const DemoCase& c : cases) {
      QString ticket, e, uid;
      EXPECT_TRUE(ResApi.PreDownloadResource({c.id}, e, ticket)) << c.title << ": " << e.toStdString();
      auto r = std::make_unique<Receiver>();
      if (!TransDownloadFile(ticket, QString::fromUtf8(c.title), work, QStringLiteral("127.0.0.1"),
                             standin().FilePort(), r.get(), &e, &uid)) {
        ADD_FAILURE() << c.title << ": " << e.toStdString();
        continue;
      }
      transfers.push_back({&c, ticket, std::move(r)});
    }
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return std::all_of(transfers.begin(), transfers.end(),
                             [](const Transfer& t) { return t.r->finished || !t.r->error.isEmpty(); });
        },
        30000));
    QHash<qint64, QString> paths;
    for (const Transfer& t : transfers) {
      QString e;
      EXPECT_TRUE(t.r->finished) << t.c->title << ": " << t.r->error.toStdString();
      EXPECT_TRUE(ResApi.CompleteDownloadResource(t.ticket, e)) << t.c->title << ": " << e.toStdString();
      if (t.r->finished) paths[t.c->id] = work + QLatin1Char('/') + QString::fromUtf8(t.c->title);
    }
    return paths;
  }

  QString work;
};

void ExpectPdfOpens(const QString& path) {
  TPdfDocument doc;
  QSignalSpy opened(&doc, &TPdfDocument::Opened);
  doc.Open(path);
  ASSERT_TRUE(opened.wait(10000));
  ASSERT_EQ(opened.at(0).at(1).value<TPdfOpenResult>(), TPdfOpenResult::Ok);
  const int pages = opened.at(0).at(2).toInt();
  EXPECT_GE(pages, 3);

  // A nested outline whose entries lead to pages of the file.
  QSignalSpy outline(&doc, &TPdfDocument::OutlineReady);
  doc.RequestOutline();
  ASSERT_TRUE(outline.wait(10000));
  const auto nodes = outline.at(0).at(1).value<QList<TPdfOutlineNode>>();
  ASSERT_FALSE(nodes.isEmpty());
  int depth = 0;
  std::function<void(const QList<TPdfOutlineNode>&, int)> walk = [&](const QList<TPdfOutlineNode>& list,
                                                                     int level) {
    for (const TPdfOutlineNode& n : list) {
      depth = qMax(depth, level);
      EXPECT_FALSE(n.Title.isEmpty());
      EXPECT_GE(n.TargetPage, 0) << n.Title.toStdString();
      EXPECT_LT(n.TargetPage, pages) << n.Title.toStdString();
      walk(n.Children, level + 1);
    }
  };
  walk(nodes, 1);
  EXPECT_GE(depth, 3);

  // Page 1 carries go-to links into the file and Chinese text that extracts as such (the font is
  // not embedded: this needs the CMaps of poppler-data).
  QSignalSpy info(&doc, &TPdfDocument::PageInfoReady);
  doc.RequestPageInfo(0);
  ASSERT_TRUE(info.wait(10000));
  const TPdfPageInfo* first = doc.KnownPageInfo(0);
  ASSERT_NE(first, nullptr);
  QList<int> targets;
  for (const TPdfLink& l : first->Links) targets << l.TargetPage;
  EXPECT_GE(targets.size(), 2);
  for (int t : targets) {
    EXPECT_GT(t, 0);
    EXPECT_LT(t, pages);
  }
  QString text;
  for (const TPdfChar& ch : first->Chars) text += ch.Char;
  EXPECT_TRUE(text.contains(QStringLiteral("第2页")) || text.contains(QStringLiteral("第 2 页")) ||
              text.contains(QStringLiteral("静夜思")))
      << text.toStdString();

  // And the page renders with ink on it.
  QSignalSpy image(&doc, &TPdfDocument::PageImageReady);
  doc.RequestPageImage(1, 36, 0);
  ASSERT_TRUE(image.wait(10000));
  const QImage page = image.at(0).at(2).value<QImage>();
  ASSERT_FALSE(page.isNull());
  int dark = 0;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) dark += qGray(page.pixel(x, y)) < 128;
  EXPECT_GT(dark, 50);
}

void ExpectMediaOpens(const QString& path, TKind kind, qint64 micros, const QSize& frame) {
  TMediaEngine engine;
  QSignalSpy opened(&engine, &TMediaEngine::FileOpened);
  ASSERT_TRUE(engine.Open(path));
  ASSERT_TRUE(opened.size() > 0 || opened.wait(10000));
  const qint64 duration = opened.at(0).at(0).toLongLong();
  EXPECT_NEAR(double(duration), double(micros), 300000.0);
  if (kind == TKind::Video) {
    EXPECT_TRUE(engine.HasVideo());
    EXPECT_EQ(opened.at(0).at(1).toSize(), frame);
    // The first picture reaches the screen.
    QSignalSpy frames(&engine, &TMediaEngine::FrameReady);
    engine.SetScreenSize(frame);
    ASSERT_TRUE(frames.size() > 0 || frames.wait(10000));
  } else {
    EXPECT_FALSE(engine.HasVideo());
  }
  engine.Stop();
}

// A movie's header and tag list: "FWS", the length it declares, a 400 x 300 stage, and tags that end
// with the end tag exactly at the end of the file, with shapes and one shown frame per frame.
void ExpectSwfWellFormed(const QByteArray& swf) {
  ASSERT_GE(swf.size(), 21);
  EXPECT_EQ(swf.left(3), QByteArray("FWS"));
  const auto u8 = [&](qsizetype i) { return quint32(quint8(swf[i])); };
  const quint32 declared = u8(4) | u8(5) << 8 | u8(6) << 16 | u8(7) << 24;
  EXPECT_EQ(declared, quint32(swf.size()));
  // The stage rectangle: 5 bits of width, then four signed values of that width, in twips.
  quint64 bitPos = 8 * 8;
  const auto bits = [&](int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i, ++bitPos) v = v << 1 | ((u8(qsizetype(bitPos / 8)) >> (7 - bitPos % 8)) & 1);
    return v;
  };
  const int nbits = int(bits(5));
  const quint32 values[4] = {bits(nbits), bits(nbits), bits(nbits), bits(nbits)};
  EXPECT_EQ(values[1] / 20, 400u);
  EXPECT_EQ(values[3] / 20, 300u);
  qsizetype at = qsizetype((bitPos + 7) / 8);
  const int frames = int(u8(at + 2) | u8(at + 3) << 8);
  at += 4;
  int shapes = 0, shown = 0;
  bool ended = false;
  while (at + 2 <= swf.size() && !ended) {
    const quint32 head = u8(at) | u8(at + 1) << 8;
    at += 2;
    quint32 length = head & 0x3F;
    if (length == 0x3F) {
      ASSERT_LE(at + 4, swf.size());
      length = u8(at) | u8(at + 1) << 8 | u8(at + 2) << 16 | u8(at + 3) << 24;
      at += 4;
    }
    switch (head >> 6) {
      case 0:
        ended = true;
        break;
      case 1:
        ++shown;
        break;
      case 2:
        ++shapes;
        break;
    }
    at += length;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(at, swf.size());
  EXPECT_GT(frames, 1);
  EXPECT_EQ(shown, frames);
  EXPECT_GE(shapes, 2);
}

void ExpectHtmlSelfContained(const QByteArray& html) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  const QString page = utf8(html);
  EXPECT_FALSE(utf8.hasError());
  EXPECT_TRUE(page.contains(QStringLiteral("<meta charset=\"utf-8\">")));
  EXPECT_TRUE(page.contains(QStringLiteral("<title>有理数加法法则</title>")));
  EXPECT_TRUE(page.contains(QStringLiteral("<svg")));
  // The local viewer lets a page read neither files nor the network: the page needs neither.
  for (const char* outside : {"<script", "src=", "href=", "url(", "@import"})
    EXPECT_FALSE(page.contains(QLatin1String(outside), Qt::CaseInsensitive)) << outside;
}

TEST_F(DemoResourcesTest, EveryDemoFileArrivesWholeAndOpensInItsViewersDocument) {
  const QHash<qint64, QString> downloaded = Download(QList<DemoCase>(std::begin(kCases), std::end(kCases)));
  // One case at a time, so that a failed assertion ends only its own case.
  const auto check = [&](const DemoCase& c) {
    const QByteArray original = Read(QStringLiteral(QOV_DEMO_DIR "/") + QLatin1String(c.file));
    ASSERT_FALSE(original.isEmpty());

    // The row tells the file's true size, as the clients measure it.
    TUploadData meta;
    QString e;
    ASSERT_TRUE(ResApi.QueryResourceInfos({c.id}, e, meta)) << e.toStdString();
    ASSERT_EQ(meta.size(), 1);
    EXPECT_EQ(meta[0].Title, QString::fromUtf8(c.title));
    EXPECT_EQ(meta[0].ResourceSize, original.size() / 1024);

    const QString path = downloaded.value(c.id);
    ASSERT_FALSE(path.isEmpty());
    const QByteArray got = Read(path);
    ASSERT_EQ(got.size(), original.size());
    EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Md5),
              QCryptographicHash::hash(original, QCryptographicHash::Md5));

    switch (c.kind) {
      case TKind::Pdf:
        ExpectPdfOpens(path);
        break;
      case TKind::Picture: {
        const QImage picture = LoadPicture(path);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), c.id == 3005 ? QSize(640, 200) : QSize(480, 160));
        break;
      }
      case TKind::Text: {
        TTxtDecoded text;
        ASSERT_EQ(LoadTxtFile(path, text), TTxtLoadResult::Ok);
        EXPECT_EQ(text.Encoding, TTxtEncoding::Ansi);  // code page 936, as a Windows teacher saves it
        EXPECT_EQ(text.LineBreak, QStringLiteral("\r\n"));
        EXPECT_TRUE(text.Text.startsWith(QStringLiteral("有理数加法的学习要点\n")))
            << text.Text.toStdString();
        break;
      }
      case TKind::Sound:
        ExpectMediaOpens(path, c.kind, c.id == 3007 ? 4075000 : 3056000, {});
        break;
      case TKind::Video:
        ExpectMediaOpens(path, c.kind, c.id == 3008 ? 4000000 : 4050000, {320, 240});
        break;
      case TKind::Midi:
        ExpectMediaOpens(path, c.kind, 9550000, {});
        break;
      case TKind::Flash:
        ExpectSwfWellFormed(got);
        break;
      case TKind::Html:
        ExpectHtmlSelfContained(got);
        break;
    }
  };
  for (const DemoCase& c : kCases) {
    SCOPED_TRACE(c.title);
    check(c);
  }
}

// No resource of a kind that a built-in viewer opens is left with a line of text for its file.
TEST_F(DemoResourcesTest, EveryResourceOfABuiltInViewerKindIsInTheTable) {
  TDirInfo root;
  ResApi.QueryDirectoryInfo(root, SPACETYPE);
  QString e;
  TApi::TTreeNodes tree;
  ASSERT_TRUE(ResApi.QueryDirectoryTreeInfo(tree, SPACETYPE, e)) << e.toStdString();
  ASSERT_FALSE(tree.isEmpty());
  ASSERT_FALSE(tree[0].Children.isEmpty());
  TMyResources list;
  ASSERT_TRUE(ResApi.QueryMyResource(tree[0].Children[0].Data.CataLogId, "", list, e, false))
      << e.toStdString();
  ASSERT_FALSE(list.isEmpty());
  const QStringList builtIn{"pdf", "txt", "jpg", "png", "mp3", "mp4", "flv", "swf", "htm", "mid"};
  QStringList kinds;
  for (const TMyResource& r : list) {
    const QString ext = r.Title.section('.', -1).toLower();
    if (!builtIn.contains(ext)) continue;
    kinds << ext;
    const bool listed =
        std::any_of(std::begin(kCases), std::end(kCases), [&](const DemoCase& c) { return c.id == r.ID; });
    EXPECT_TRUE(listed) << r.Title.toStdString();
  }
  kinds.sort();
  kinds.removeDuplicates();
  QStringList all = builtIn;
  all.sort();
  EXPECT_EQ(kinds, all);
}

}  // namespace
