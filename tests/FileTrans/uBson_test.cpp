// The document model: golden bytes of the protocol's bodies, round trips of every element kind,
// the accessors of another kind, and hostile bytes that must be refused without a read past the end.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include "TestEnv.h"
#include "uBson.h"

namespace {

// Decodes the hex text of a case. QByteArray::fromHex skips characters that are not hex digits, so
// the read cases below may put spaces between elements. The golden strings cannot: they are
// compared as text.
QByteArray Hex(const char* hex) {
  return QByteArray::fromHex(hex);
}

// One body in both forms: build fills an empty document, and hex is the exact output expected of
// it, in upper case and without spaces, because the test compares it with toHex().toUpper() as a
// string.
struct GoldenCase {
  const char* name;
  std::function<void(TBSONDocument&)> build;
  const char* hex;
};

class BsonGolden : public ::testing::TestWithParam<GoldenCase> {};

// Checks both directions for each case. The writer must produce the golden bytes, GetSize must
// agree with the length really written, and the reader must take those bytes into a second
// document that writes them out unchanged. The last step catches a field that is read without an
// error but with a changed kind, name or value.
TEST_P(BsonGolden, WritesTheWireBytesAndReadsThemBack) {
  TBSONDocument doc;
  GetParam().build(doc);
  const QByteArray bytes = doc.ToBytes();
  EXPECT_EQ(bytes.toHex().toUpper(), QByteArray(GetParam().hex));
  EXPECT_EQ(doc.GetSize(), bytes.size());
  TBSONDocument back;
  QString error;
  ASSERT_TRUE(back.FromBytes(bytes, &error)) << error.toStdString();
  EXPECT_EQ(back.ToBytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ProtocolBodies, BsonGolden,
    ::testing::Values(
        GoldenCase{"empty", [](TBSONDocument&) {}, "0500000000"},
        GoldenCase{"login_download",
                   [](TBSONDocument& d) {
                     // The total of 0x31 is 49 bytes: 4 for the leading length, 18 for uname, 13
                     // for passwd, 13 for opttype and 1 for the closing zero. The prefix of a
                     // string counts its terminator, so "TICKET" carries 7 and the empty password
                     // carries 1.
                     d.AddString("uname", "TICKET").AddString("passwd", "").AddInt("opttype", 1);
                   },
                   "3100000002756E616D6500070000005449434B45540002706173737764000100000000106F707474797065000"
                   "100000000"},
        GoldenCase{"login_copy",
                   [](TBSONDocument& d) {
                     d.AddString("uname", "TICKET").AddString("passwd", "").AddInt("opttype", 3);
                     // These bytes are not valid UTF-8, so the case also shows that string values
                     // go to the wire byte for byte, without a text conversion. Eight bytes and
                     // the terminator give the prefix 9. The element adds 20 bytes to the 49 of
                     // the login before it, hence 0x45.
                     d.AddString("fname", "\xBD\xCC\xB0\xB8.rvf");
                   },
                   "4500000002756E616D6500070000005449434B45540002706173737764000100000000106F707474797065000"
                   "300000002"
                   "666E616D650009000000BDCCB0B82E7276660000"},
        GoldenCase{
            "upload_info",
            [](TBSONDocument& d) {
              // 8193 is 0x2001 and goes out low byte first as 01 20, followed by six zero bytes.
              // The element type is 12 for a 64-bit integer and 10 for the 32-bit ftype, so
              // changing which builder a field uses changes the protocol, even for the same
              // number.
              d.AddString("uid", "").AddInt("ftype", 0).AddString("fname", "a.txt").AddInt64("fsize", 8193);
            },
            "3A00000002756964000100000000106674797065000000000002666E616D650006000000612E74787400126673697A65"
            "00"
            "012000000000000000"},
        GoldenCase{"upload_data", [](TBSONDocument& d) { d.AddString("uid", "U").AddBinary("fdata", "abc"); },
                   "1F000000027569640002000000550005666461746100030000000261626300"},
        GoldenCase{"upload_end", [](TBSONDocument& d) { d.AddString("uid", "U"); },
                   "10000000027569640002000000550000"},
        GoldenCase{
            "download_range",
            [](TBSONDocument& d) {
              // Both offsets are 64-bit on the wire: 10000 is 0x2710, written 10 27, and 20000 is
              // 0x4E20, written 20 4E, each filled up with zeros to eight bytes.
              d.AddString("uid", "U").AddInt64("csize", 10000).AddInt64("feof", 20000);
            },
            "2D0000000275696400020000005500126373697A650010270000000000001266656F6600204E00000000000000"},
        GoldenCase{
            "copy_result",
            [](TBSONDocument& d) { d.AddInt("code", 0).AddString("fname", "x.rvf").AddBool("Islast", true); },
            "2900000010636F6465000000000002666E616D650006000000782E727666000849736C617374000100"},
        GoldenCase{"login_reply", [](TBSONDocument& d) { d.AddInt("code", 0).AddString("fuid", "U"); },
                   "1B00000010636F6465000000000002667569640002000000550000"},
        GoldenCase{"login_refused",
                   [](TBSONDocument& d) {
                     d.AddInt("code", 1).AddString("desc", "\xC6\xBE\xD6\xA4\xCE\xDE\xD0\xA7");
                   },
                   "2200000010636F6465000100000002646573630009000000C6BED6A4CEDED0A70000"},
        GoldenCase{
            "info_reply",
            [](TBSONDocument& d) { d.AddInt("code", 0).AddInt64("csize", 8192).AddString("uid", "U"); },
            "2900000010636F64650000000000126373697A65000020000000000000027569640002000000550000"},
        GoldenCase{"download_info_reply",
                   [](TBSONDocument& d) { d.AddInt("code", 0).AddInt64("fsize", 8193); },
                   "1E00000010636F64650000000000126673697A6500012000000000000000"},
        GoldenCase{
            "download_data",
            [](TBSONDocument& d) { d.AddInt("code", 0).AddInt64("csize", 8192).AddBinary("fdata", "z"); },
            "2B00000010636F64650000000000126373697A650000200000000000000566646174610001000000027A00"},
        GoldenCase{"end_reply",
                   [](TBSONDocument& d) {
                     d.AddInt("code", 0);
                     // The nested containers are filled from the inside out, because each
                     // std::move hands the item to its new owner and leaves the local pointer
                     // null. On the wire an array is a document whose names are decimal indexes:
                     // the entry appears as type 03 with the name "0" (30 00). The lengths nest as
                     // well: 0x22 for the entry, 0x2A for the array, 0x44 for the whole.
                     auto entry = std::make_unique<TBSONDocumentItem>();
                     entry->Document().AddString("guid", "G").AddString("fname", "a.txt");
                     auto paths = std::make_unique<TBSONArrayItem>();
                     paths->WriteItem(0, std::move(entry));
                     d.SetValue("FilePaths", std::move(paths));
                   },
                   "4400000010636F646500000000000446696C655061746873002A0000000330002200000002677569640002000"
                   "000470002"
                   "666E616D650006000000612E74787400000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds one document with the element kinds side by side, then checks it after a plain round trip
// and after one through a clone. Comparing the bytes alone would miss a reader and a writer that
// agree on a wrong value, so the accessors are checked against the values put in.
TEST(BsonDocument, EveryKindSurvivesARoundTripAndAClone) {
  TBSONDocument doc;
  doc.SetValue("d", std::make_unique<TBSONDoubleItem>(2.5));
  doc.SetValue("s", std::make_unique<TBSONStringItem>("text"));
  auto sub = std::make_unique<TBSONDocumentItem>();
  sub->Document().AddInt("inner", 7);
  doc.SetValue("o", std::move(sub));
  auto arr = std::make_unique<TBSONArrayItem>();
  // With 300 entries the index names grow from one digit to three, "0" to "299", so the size
  // calculation has to cope with names of different lengths. Each value is three times its index,
  // which is why entry 299 is expected to hold 897.
  for (int i = 0; i < 300; ++i) arr->WriteItem(i, std::make_unique<TBSONIntItem>(i * 3));
  doc.SetValue("a", std::move(arr));
  doc.AddBinary("b", QByteArray("\0\1\2", 3));
  auto oid = std::make_unique<TBSONObjectIDItem>();
  TBSONObjectID id;
  // The twelve bytes run from A0 to AB, all different, so a swapped or dropped byte shows. The
  // last one, bytes[11], is 0xAB, the value checked through the reference element below.
  for (int i = 0; i < 12; ++i) id.bytes[i] = quint8(0xA0 + i);
  oid->WriteOID(id);
  doc.SetValue("id", std::move(oid));
  doc.AddBool("t", true);
  doc.SetValue("re", std::make_unique<TBSONRegExItem>("^a+$", "i"));
  auto ref = std::make_unique<TBSONDBRefItem>("ns");
  ref->WriteOID(id);
  doc.SetValue("ref", std::move(ref));
  doc.SetValue("js", std::make_unique<TBSONJSItem>("f()"));
  doc.SetValue("sym", std::make_unique<TBSONSymbolItem>("sym"));
  auto scoped = std::make_unique<TBSONScopedJSItem>();
  scoped->FCode = "g(x)";
  scoped->Scope().AddInt("x", 1);
  doc.SetValue("sjs", std::move(scoped));
  doc.AddInt64("big", Q_INT64_C(0x123456789A));
  // The two key markers have no value of their own, so the plain base item carries them and only
  // the type and the name are written.
  doc.SetValue("max", std::make_unique<TBSONItem>(BSON_MAXKEY));
  doc.SetValue("min", std::make_unique<TBSONItem>(BSON_MINKEY));

  const QByteArray bytes = doc.ToBytes();
  EXPECT_EQ(doc.GetSize(), bytes.size());
  // The first pass reads the bytes of the document itself, the second those of its clone. Both
  // must meet the same expectations, so a kind that Clone loses or copies only in part fails in
  // the second pass alone.
  for (const bool viaClone : {false, true}) {
    TBSONDocument read;
    QString error;
    ASSERT_TRUE(read.FromBytes(viaClone ? doc.Clone()->ToBytes() : bytes, &error)) << error.toStdString();
    EXPECT_EQ(read.ToBytes(), bytes);
    EXPECT_EQ(read.Count(), doc.Count());
    EXPECT_DOUBLE_EQ(read.GetValue("d").AsDouble(), 2.5);
    EXPECT_EQ(read.GetValue("s").AsString(), "text");
    EXPECT_EQ(read.GetValue("a").Items(299).AsInteger(), 897);
    EXPECT_EQ(read.GetValue("a").Items(0).Name(), "0");
    EXPECT_TRUE(read.GetValue("t").AsBoolean());
    EXPECT_EQ(read.GetValue("big").AsInt64(), Q_INT64_C(0x123456789A));
    EXPECT_EQ(read.GetValue("ref").AsString(), "ns");
    EXPECT_EQ(read.GetValue("ref").AsObjectID().bytes[11], 0xAB);
  }
  // The text form is not uniform, and these lines pin it down: an object id is wrapped in ObjectID
  // with upper case hex, a nested document prints its fields inside braces, and the key marker
  // prints its name without quotes and null as its value.
  EXPECT_EQ(doc.GetValue("id").ToString(), "\"id\" : ObjectID(\"A0A1A2A3A4A5A6A7A8A9AAAB\")");
  EXPECT_EQ(doc.GetValue("max").ToString(), "max : null");
  EXPECT_EQ(doc.GetValue("o").ToString(), "\"o\" : {\"inner\" : 7}");
}

// Makes a repeatable value of the given length from the letters A to Z in turn. It has to be
// repeatable because the two builders of a case call it separately and their results are compared
// byte for byte. Every byte is assigned before use, so the uninitialised buffer does not show.
QByteArray Text(int length) {
  QByteArray text(length, Qt::Uninitialized);
  for (int i = 0; i < length; ++i) text[i] = char('A' + i % 26);
  return text;
}

// The same frame built twice: with the replacing builders and with the appending ones.
struct AppendCase {
  // The name becomes part of the generated test name, which GoogleTest limits to letters, digits
  // and underscores.
  const char* name;
  std::function<void(TBSONDocument&)> add;
  std::function<void(TBSONDocument&)> append;
};

class BsonAppend : public ::testing::TestWithParam<AppendCase> {};

// Appending writes what the replacing builders write, values kept inside the element or shared
// alike, and the values stay readable after the arrays they came from are gone.
TEST_P(BsonAppend, WritesTheBytesOfTheReplacingBuilders) {
  // The document of the replacing builders is the reference. Arrays that the lambdas create, such
  // as the result of Text, are gone by the time ToBytes runs, so an element that only pointed into
  // them would write wrong bytes here.
  TBSONDocument added, appended;
  GetParam().add(added);
  GetParam().append(appended);
  const QByteArray bytes = added.ToBytes();
  EXPECT_EQ(appended.ToBytes().toHex(), bytes.toHex());
  EXPECT_EQ(appended.GetSize(), bytes.size());
  // This has to stop the test on a mismatch, since the loop below uses one count to index both
  // documents.
  ASSERT_EQ(appended.Count(), added.Count());
  for (int i = 0; i < added.Count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(appended.GetItem(i).Name(), added.GetItem(i).Name());
    // Goes by name on one side and by position on the other, so that lookup is tested on appended
    // fields too. This works because no case repeats a name: a repeated one would find its first
    // element each time.
    EXPECT_EQ(appended.GetValue(added.GetItem(i).Name()).AsString(), added.GetItem(i).AsString());
  }
  EXPECT_EQ(appended.Clone()->ToBytes(), bytes);
  TBSONDocument back;
  QString error;
  ASSERT_TRUE(back.FromBytes(bytes, &error)) << error.toStdString();
  EXPECT_EQ(back.ToBytes(), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    ProtocolFrames, BsonAppend,
    ::testing::Values(
        AppendCase{
            "login",
            [](TBSONDocument& d) {
              d.AddString("uname", Text(36)).AddString("passwd", QByteArray()).AddInt("opttype", 1);
            },
            [](TBSONDocument& d) {
              d.AppendString("uname", Text(36)).AppendString("passwd", QByteArray()).AppendInt("opttype", 1);
            }},
        AppendCase{"login_copy",
                   [](TBSONDocument& d) {
                     d.AddString("uname", "T")
                         .AddString("passwd", "")
                         .AddInt("opttype", 3)
                         .AddString("fname", "\xBD\xCC.rvf");
                   },
                   [](TBSONDocument& d) {
                     d.AppendString("uname", "T")
                         .AppendString("passwd", "")
                         .AppendInt("opttype", 3)
                         .AppendString("fname", "\xBD\xCC.rvf");
                   }},
        AppendCase{"upload_info_long_name",
                   [](TBSONDocument& d) {
                     // A value of 300 bytes has the prefix 301, or 0x12D, so its second length
                     // byte is not zero. In fsize the cast comes before the shift because shifting
                     // a 32-bit int by 40 is undefined; the result sets a bit above the low 32,
                     // which a 32-bit path would lose.
                     d.AddString("uid", "")
                         .AddInt("ftype", 3)
                         .AddString("fname", Text(300))
                         .AddInt64("fsize", qint64(1) << 40);
                   },
                   [](TBSONDocument& d) {
                     d.AppendString("uid", "")
                         .AppendInt("ftype", 3)
                         .AppendString("fname", Text(300))
                         .AppendInt64("fsize", qint64(1) << 40);
                   }},
        AppendCase{
            "upload_data_inline_limit",
            [](TBSONDocument& d) { d.AddString("uid", Text(48)).AddBinary("fdata", Text(8192)); },
            [](TBSONDocument& d) { d.AppendString("uid", Text(48)).AppendBinary("fdata", Text(8192)); }},
        AppendCase{"download_range_past_inline",
                   [](TBSONDocument& d) {
                     // The uid is 49 bytes here and 48 in the case before it, so the pair
                     // straddles the inline limit both are named after. The feof of -1 must come
                     // out as eight FF bytes, which checks the sign over the full width.
                     d.AddString("uid", Text(49)).AddInt64("csize", 8192).AddInt64("feof", -1);
                   },
                   [](TBSONDocument& d) {
                     d.AppendString("uid", Text(49)).AppendInt64("csize", 8192).AppendInt64("feof", -1);
                   }},
        AppendCase{"copy_results",
                   [](TBSONDocument& d) {
                     // Negative and empty values together: -7 is written as F9 FF FF FF, and the
                     // empty block still takes its length and subtype bytes although no data
                     // follows.
                     d.AddInt("code", -7)
                         .AddString("fname", Text(47))
                         .AddBool("Islast", false)
                         .AddBinary("fdata", QByteArray());
                   },
                   [](TBSONDocument& d) {
                     d.AppendInt("code", -7)
                         .AppendString("fname", Text(47))
                         .AppendBool("Islast", false)
                         .AppendBinary("fdata", QByteArray());
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// The appending builders do not look for the name: given twice it is kept twice, in order, as the
// reader keeps a name the wire repeats; lookups find the first, and a replacing builder replaces it.
TEST(BsonDocument, ANameAppendedTwiceIsKeptTwiceAndFoundFirst) {
  TBSONDocument doc;
  doc.AppendString("uid", "first").AppendInt("code", 1).AppendString("uid", "second");
  ASSERT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.IndexOf("uid"), 0);
  EXPECT_EQ(doc.GetValue("uid").AsString(), QByteArray("first"));
  EXPECT_EQ(doc.GetItem(2).Name(), QByteArray("uid"));
  EXPECT_EQ(doc.GetItem(2).AsString(), QByteArray("second"));
  // Taken before the replacement further down, so these bytes hold both uid fields. The total 0x2E
  // is 46: 4 for the length, 15 for "first", 10 for code, 16 for "second" and 1 for the end.
  const QByteArray bytes = doc.ToBytes();
  EXPECT_EQ(bytes.toHex().toUpper(),
            QByteArray("2E00000002756964000600000066697273740010636F6465000100000002756964000700000073"
                       "65636F6E640000"));
  TBSONDocument back;
  QString error;
  ASSERT_TRUE(back.FromBytes(bytes, &error)) << error.toStdString();
  ASSERT_EQ(back.Count(), 3);
  EXPECT_EQ(back.GetItem(2).AsString(), QByteArray("second"));
  // The replacing builder looks the name up, finds index 0 and puts the new value there. The count
  // stays at 3, and the second uid keeps its value and its place.
  doc.AddString("uid", "third");
  ASSERT_EQ(doc.Count(), 3);
  EXPECT_EQ(doc.GetItem(0).AsString(), QByteArray("third"));
  EXPECT_EQ(doc.GetItem(2).AsString(), QByteArray("second"));
}

TEST(BsonDocument, AccessorsOfAnotherKindAndMissingNamesYieldEmptyValues) {
  TBSONDocument doc;
  doc.AddInt("i32", 5).AddInt64("i64", 6).AddString("s", "x");
  // The integer widths are not converted into each other: a 32-bit 5 read as 64-bit gives 0, not
  // 5. A caller must use the accessor of the kind that was written, or a field that is present
  // looks like zero.
  EXPECT_EQ(doc.GetValue("i32").AsInt64(), 0);
  EXPECT_EQ(doc.GetValue("i64").AsInteger(), 0);
  EXPECT_EQ(doc.GetValue("s").AsInteger(), 0);
  // A missing name gives a reference to one shared null item, not a null pointer, so accessors can
  // be chained without a check. Comparing addresses is how a caller can tell an absent field from
  // one that holds zero.
  const TBSONItem& missing = doc.GetValue("absent");
  EXPECT_EQ(&missing, &BsonNullItem());
  EXPECT_EQ(missing.AsInteger(), 0);
  EXPECT_EQ(missing.AsInt64(), 0);
  EXPECT_TRUE(missing.AsString().isEmpty());
  EXPECT_FALSE(missing.AsBoolean());
  // The document has three items, so 3 is the first index past the end. That and a negative index
  // yield the same null item as a missing name.
  EXPECT_EQ(&doc.GetItem(3), &BsonNullItem());
  EXPECT_EQ(&doc.GetItem(-1), &BsonNullItem());
  EXPECT_EQ(doc.IndexOf("s"), 2);
}

struct ReadCase {
  const char* name;
  const char* hex;
  const char* error;  // nullptr: readable
};

class BsonRead : public ::testing::TestWithParam<ReadCase> {};

// The limit is the end of the array, not a length found inside it. The first case announces 16
// bytes and has 15, yet reads. In binary_beyond_end the block claims 00 10 00 00, which is 4096
// bytes, with four left, and int64_cut has four of its eight value bytes; both must be refused.
TEST_P(BsonRead, ReadsOnlyInsideTheBytesItWasGiven) {
  TBSONDocument doc;
  QString error;
  const bool ok = doc.FromBytes(Hex(GetParam().hex), &error);
  if (!GetParam().error) {
    EXPECT_TRUE(ok) << error.toStdString();
  } else {
    EXPECT_FALSE(ok);
    // Only a fragment of the message is compared, enough to show that the input was refused for
    // the intended reason and not for some earlier one.
    EXPECT_TRUE(error.contains(QLatin1String(GetParam().error))) << error.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BsonRead,
    ::testing::Values(
        // A prefix that disagrees with the terminator: the value runs to the terminator.
        ReadCase{"string_prefix_ignored", "1000000002730063000000616200 00", nullptr},
        ReadCase{"boolean_two_is_false", "0900000008620002 00", nullptr},
        ReadCase{"null_element", "080000000A6E0000", "unimplemented element handler 10"},
        ReadCase{"undefined_element", "08000000066E0000", "unimplemented element handler 6"},
        ReadCase{"datetime_element", "08000000096E0000", "unimplemented element handler 9"},
        ReadCase{"timestamp_element", "08000000116E0000", "unimplemented element handler 17"},
        ReadCase{"truncated_header", "0500", "truncated"},
        ReadCase{"no_terminator", "0500000010690001000000", "truncated"},
        ReadCase{"name_without_end", "0500000010696969", "terminator"},
        ReadCase{"binary_negative_length", "1000000005620000FFFFFFFF02", "binary length"},
        ReadCase{"binary_beyond_end", "100000000562000010000000026162", "binary length"},
        ReadCase{"string_without_end", "1000000002730005000000616263", "terminator"},
        ReadCase{"int64_cut", "1000000012690001020304", "truncated"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BsonDocument, ReadsTheFieldsOfOddButReadableInput) {
  TBSONDocument doc;
  QString error;
  ASSERT_TRUE(doc.FromBytes(Hex("100000000273006300000061620000"), &error));
  EXPECT_EQ(doc.GetValue("s").AsString(), "ab");
  // The same document is used for each read on purpose: every read replaces what the one before it
  // left.
  ASSERT_TRUE(doc.FromBytes(Hex("090000000862000200"), &error));
  EXPECT_FALSE(doc.GetValue("b").AsBoolean());
  // The elements before an unknown one stay in the document.
  EXPECT_FALSE(doc.FromBytes(Hex("1000000010690001000000 0A6E00 00"), &error));
  // Only the integer read before the unknown element is there. The boolean of the previous read is
  // gone as well, so a failed read leaves neither the old content nor an empty document.
  EXPECT_EQ(doc.Count(), 1);
  EXPECT_EQ(doc.GetValue("i").AsInteger(), 1);
}

TEST(BsonDocument, RefusesDeepNestingAndOverlongNames) {
  QByteArray deep;
  // Each level costs seven bytes: four for a length, one for the type 03 and two for the name "d".
  // A small input could thus nest very deeply, so the reader has to stop by depth; the expected
  // message shows that it does so within 200 levels.
  for (int i = 0; i < 200; ++i) deep += Hex("0000000003 6400");
  deep += QByteArray(200 + 1, '\0');
  TBSONDocument doc;
  QString error;
  EXPECT_FALSE(doc.FromBytes(deep, &error));
  EXPECT_TRUE(error.contains(QLatin1String("too deep"))) << error.toStdString();

  // Apart from its name of 70000 bytes the element is well formed, an integer 1 followed by the
  // closing zero, so the length of the name is the only ground for refusing it.
  QByteArray longName = Hex("00000000 10") + QByteArray(70000, 'n') + Hex("00 01000000 00");
  EXPECT_FALSE(doc.FromBytes(longName, &error));
  EXPECT_TRUE(error.contains(QLatin1String("65534"))) << error.toStdString();
}

// Either outcome is accepted, since the point is that reading ends without a crash or a sanitizer
// report. What can be read is written again to put the writer through the same input. A file added
// to the folder becomes a case without a change here.
TEST(BsonDocument, KeepsTheRegressionInputsOfTheFuzzerRefusedOrRead) {
  const QDir dir(qovtest::DataDir() + QStringLiteral("/filetrans/bson"));
  for (const QString& name : dir.entryList(QDir::Files)) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TBSONDocument doc;
    QString error;
    if (doc.FromBytes(f.readAll(), &error)) doc.ToBytes();
  }
}

TEST(BsonDocument, ADocumentReadAgainHoldsOnlyTheNewBytes) {
  TBSONDocument a, b, c;
  a.AddString("uid", "first-uid-longer-than-the-next")
      .AddInt("code", 5)
      .AddBinary("fdata", QByteArray(300, 'a'));
  // Here code is a 64-bit integer, and in the document before it a 32-bit one at the same
  // position. A reader that reuses its elements must therefore change the kind, not just the
  // value.
  b.AddString("fname", "x").AddInt64("code", 7);
  c.AddString("uid", "U").AddBinary("fdata", QByteArray(10, 'c')).AddBool("Islast", true);
  const std::vector<QByteArray> sequence = {a.ToBytes(), b.ToBytes(), c.ToBytes(), a.ToBytes(), c.ToBytes()};
  TBSONDocument r;
  QByteArray held;
  for (size_t i = 0; i < sequence.size(); ++i) {
    TBSONReader in(sequence[i]);
    // Unlike FromBytes, which returns false and fills in a message, ReadStream reports bad input
    // by throwing EBSONException, as the end of this test relies on.
    r.ReadStream(in);
    // The bytes read back are the bytes read, whatever the document held before.
    EXPECT_EQ(r.ToBytes(), sequence[i]) << i;
    // A value a caller kept from the previous read is not touched by this one.
    if (i == 1) {
      // Trace of held: it takes the long uid after read 0 and must still have it after read 1.
      // Document b has no uid, so held is then empty; read 2 sets it to "U", which must survive
      // read 3, where the long uid comes back.
      EXPECT_EQ(held, "first-uid-longer-than-the-next");
    } else if (i == 3) {
      EXPECT_EQ(held, "U");
    }
    held = r.GetValue("uid").AsString();
  }
  // The last document read has no code field, so a value other than 0 would be left over from an
  // earlier read.
  EXPECT_EQ(r.GetValue("code").AsInteger(), 0);
  EXPECT_TRUE(r.GetValue("Islast").AsBoolean());

  // A bad element in a re-read leaves only the items before it.
  QByteArray bad = a.ToBytes();
  // The type byte stands directly before the name, so this turns the integer code into a null
  // element, which the reader has no handler for. The uid before it stays intact.
  bad[bad.indexOf("code") - 1] = char(BSON_NULL);
  TBSONReader in(bad);
  EXPECT_THROW(r.ReadStream(in), EBSONException);
  // Before this read the document held uid, fdata and Islast. Only the new uid may remain: the old
  // fdata must not show through, and the new one lies behind the bad element and is never reached.
  ASSERT_EQ(r.Count(), 1);
  EXPECT_EQ(r.GetValue("uid").AsString(), "first-uid-longer-than-the-next");
  EXPECT_FALSE(r.HasItem("fdata"));
}

// Data blocks are copied from the top down when their destination lies just above the source in
// the 4 KiB pattern of addresses; whatever the way, the copy holds exactly the source's bytes and
// writes nothing beside them.
TEST(BsonCopy, CopiesEveryLengthAtEveryDistanceExactly) {
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (const qsizetype length :
       {65, 100, 127, 128, 129, 1023, 1024, 1025, 1151, 4096, 4160, 4351, 8192, 8193, 9001}) {
    for (const qsizetype distance : {0, 1, 14, 31, 34, 64, 127, 255, 256, 257, 2048, 4095}) {
      for (const qsizetype offset : {0, 5, 62}) {
        SCOPED_TRACE(testing::Message() << length << " bytes, " << distance << " apart, at " << offset);
        // The term i * 7 alone repeats every 256 bytes. Adding i / 251 breaks that period, so a
        // block taken from a place 256 bytes off does not pass for the right one.
        for (qsizetype i = 0; i < buffer.size(); ++i) buffer[i] = char(i * 7 + i / 251);
        char* base = buffer.data();
        const char* source = base + 64 + offset;
        // 16384 is a multiple of 4096, so the two addresses differ by exactly the distance within
        // the 4 KiB pattern. It also exceeds the longest copy, 9001 bytes, so source and target do
        // not overlap, and the furthest target still ends well inside the 64 KiB buffer.
        char* target = base + 64 + offset + 16384 + distance;
        const QByteArray expected(source, length);
        const QByteArray before = buffer;
        BsonCopy(target, source, length);
        EXPECT_EQ(QByteArray(target, length), expected);
        const qsizetype at = target - base;
        EXPECT_EQ(buffer.left(at), before.left(at));
        EXPECT_EQ(buffer.mid(at + length), before.mid(at + length));
      }
    }
  }
}

// An element read again in place keeps its name only when every byte of the new name is the same;
// names of every length that differ in any one byte are taken anew.
TEST(BsonDocument, AnElementReadAgainTakesANameThatDiffersInAnyByte) {
  // The lengths lie on and around 4, 8, 16 and 24, where a comparison made in words would change
  // from whole words to a remainder.
  for (const int length : {1, 2, 3, 4, 5, 7, 8, 9, 12, 15, 16, 17, 24, 25}) {
    QByteArray first(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) first[i] = char('a' + i % 26);
    TBSONDocument r;
    TBSONDocument a;
    a.AddInt(first, 1);
    ASSERT_TRUE(r.FromBytes(a.ToBytes(), nullptr));
    for (int at = 0; at < length; ++at) {
      SCOPED_TRACE(testing::Message() << length << " bytes, byte " << at);
      QByteArray next = first;
      // The names consist of lower case letters, so a capital Z differs at every position.
      next[at] = 'Z';
      TBSONDocument b;
      b.AddInt(next, 2);
      ASSERT_TRUE(r.FromBytes(b.ToBytes(), nullptr));
      EXPECT_EQ(r.GetItem(0).Name(), next);
      // Going back to the first name tests the change in the other direction and gives the next
      // position the same starting point.
      ASSERT_TRUE(r.FromBytes(a.ToBytes(), nullptr));
      EXPECT_EQ(r.GetItem(0).Name(), first);
    }
  }
}

TEST(BsonDocument, SavesAndLoadsAWholeFile) {
  TBSONDocument doc;
  doc.AddString("k", "v").AddInt64("n", -1);
  const QString path = qovtest::EnvRoot() + QStringLiteral("/doc.bson");
  ASSERT_TRUE(doc.SaveToFile(path));
  TBSONDocument back;
  QString error;
  ASSERT_TRUE(back.LoadFromFile(path, &error));
  EXPECT_EQ(back.ToBytes(), doc.ToBytes());
  EXPECT_FALSE(back.LoadFromFile(path + QStringLiteral(".missing"), &error));
}

}  // namespace

// A short string built from bytes of the caller's is kept inside its element, a long one on the
// heap; either way the wire bytes are those of the same value given as an array, and the value
// read out stays valid after the document is gone.
TEST(BsonDocument, StringValuesOfEveryLengthWriteTheSameBytesWhereverTheyAreKept) {
  for (const int length : {0, 1, 7, 8, 16, 17, 32, 33, 47, 48, 49, 64, 65, 300}) {
    SCOPED_TRACE(length);
    QByteArray value(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i) value[i] = char('a' + i % 26);
    TBSONDocument fromArray;
    fromArray.AddString("uid", value).AddInt("code", 1);
    QByteArray read, cloneRead, cloneBytes;
    QByteArray bytes;
    {
      TBSONDocument fromBytes;
      // Passing constData() selects the overload for a zero-terminated string, unlike the array
      // given above. It works for every length here because the values contain no zero byte and
      // QByteArray keeps one after its data.
      fromBytes.AddString("uid", value.constData()).AddInt("code", 1);
      bytes = fromBytes.ToBytes();
      // Read before the name is given the value "X" and compared after the block has ended. The
      // result must therefore depend neither on the element's storage nor on the life of the
      // document or its clone.
      read = fromBytes.GetValue("uid").AsString();
      const std::unique_ptr<TBSONDocument> clone = fromBytes.Clone();
      cloneRead = clone->GetValue("uid").AsString();
      cloneBytes = clone->ToBytes();
      // The same name again replaces the value in place.
      fromBytes.AddString("uid", "X");
      EXPECT_EQ(fromBytes.Count(), 2);
      EXPECT_EQ(fromBytes.GetValue("uid").AsString(), QByteArray("X"));
    }
    EXPECT_EQ(bytes, fromArray.ToBytes());
    EXPECT_EQ(bytes, cloneBytes);
    EXPECT_EQ(read, value);
    EXPECT_EQ(cloneRead, value);
    TBSONDocument back;
    QString error;
    ASSERT_TRUE(back.FromBytes(bytes, &error)) << error.toStdString();
    EXPECT_EQ(back.GetValue("uid").AsString(), value);
  }
}

// A document that ends with a large block has the block copied before its other fields; the bytes
// are those of a document written field after field, also where the same block comes twice.
TEST(BsonDocument, ADocumentEndingWithALargeBlockWritesTheSameBytes) {
  QByteArray block(8192, Qt::Uninitialized);
  for (int i = 0; i < block.size(); ++i) block[i] = char(i * 7 + 3);
  // One byte less than 1024, for the case of a block too small to be treated as a large one.
  const QByteArray small(1023, 's');
  struct Case {
    const char* name;
    std::function<void(TBSONDocument&)> build;
  };
  // The builders capture block and small by reference, so both must be declared before this table
  // and outlive it. Appending the same array twice gives two elements with equal data, where only
  // the last may be handled as the ending block.
  const Case cases[] = {
      {"string then block",
       [&](TBSONDocument& d) { d.AppendString("uid", QByteArray("u-1")).AppendBinary("fdata", block); }},
      {"block alone", [&](TBSONDocument& d) { d.AppendBinary("fdata", block); }},
      {"the same block twice",
       [&](TBSONDocument& d) { d.AppendBinary("a", block).AppendBinary("b", block); }},
      {"block under the size", [&](TBSONDocument& d) { d.AppendInt("n", 1).AppendBinary("fdata", small); }},
      {"block not last", [&](TBSONDocument& d) { d.AppendBinary("fdata", block).AppendInt("n", 2); }},
      {"empty block", [&](TBSONDocument& d) { d.AppendBinary("fdata", QByteArray()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBSONDocument d;
    c.build(d);
    QByteArray fieldByField;
    // WriteStream writes the fields in order and serves as the reference for ToBytes. If the early
    // copy put the block at a wrong offset, or the other fields ran into it, the two results would
    // differ.
    d.WriteStream(fieldByField);
    EXPECT_EQ(d.ToBytes(), fieldByField);
    TBSONDocument back;
    QString error;
    ASSERT_TRUE(back.FromBytes(d.ToBytes(), &error)) << error.toStdString();
    EXPECT_EQ(back.ToBytes(), fieldByField);
  }
}
