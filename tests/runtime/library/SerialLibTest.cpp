// Script tests of the serialization and packing entry points of `Zelk` and
// `String`: every kind of value through the whole chain (serialize, pack,
// encode, decode, unpack, rebuild), the forms each entry point chooses,
// stepping through a string of several blocks, damaged input with its exact
// error numbers, the file forms, and error details that look like blocks.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "Engine.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "Token.h"
#include "Variable.h"
#include "ZelkError.h"

// Runs small Zelk scripts through the engine and compares what they trace, and the error numbers
// they report, with exact expected values. Two trace tables and one error table feed parameterized
// tests, so every table row becomes a test of its own on its own fixture. The file tests build
// their scripts at run time from names in a temporary folder, then read the files and script
// globals back from C++ to compare raw bytes. The last test runs several scripts on one engine,
// because it checks that the detail kept for one error does not colour the next.
extern const int kSerializationFunctionCount;

namespace {

// The count comes from the library's own table, so adding or removing a record there means
// changing the 13 here as well.
TEST(SerialLibTable, BindsThirteenRecordsAsOneTable) { EXPECT_EQ(kSerializationFunctionCount, 13); }

// The empty subclass gives these tests a suite name of their own: the TEST_P body and the two
// instantiations below, Kinds and Forms, attach to this suite and not to other users of
// TraceCaseTest.
class SerialTraceTest : public TraceCaseTest {};

TEST_P(SerialTraceTest, Traces) { RunCase(); }

class SerialErrorTest : public ErrorCaseTest {};

// RunCase drops the code that Run returns and searches the error lines for the number instead,
// since each script catches its error in an onerror block and returns from there.
TEST_P(SerialErrorTest, ReportsTheErrorAndAnswersNothing) { RunCase(); }

// The whole chain: `v` is serialized, the block packed and encoded, and `r`
// rebuilt from the way back.
#define CHAIN                                                                                       \
  " new k = \"a key text\"; new e = Zelk->Encode(Zelk->Compress(Zelk->Serialize(v)), k);"          \
  " new r = Zelk->UnSerialize(Zelk->Decompress(Zelk->Decode(e, k)));"

// A row that uses CHAIN must define v first, because the macro reads v and declares k, e and r
// itself. Lengths are checked where a text could be cut at a zero byte: "ab", one zero byte and
// "c" make 4. In the pointer row r[1].name is changed after the rebuild. r[0].next.name then shows
// "changed", so the pointer leads to the rebuilt neighbour, while v[1].name still shows "second",
// so nothing is shared with the original.
const TraceCase kRoundTrips[] = {
    {"empty", "new v = EMPTY;" CHAIN " trace typeof(r);", "empty"},
    {"boolean", "new v = TRUE;" CHAIN " trace typeof(r), r;", "booleanTRUE"},
    {"char", "new v = char(65);" CHAIN " trace typeof(r), r == v;", "charTRUE"},
    {"int", "new v = -70000;" CHAIN " trace typeof(r), r;", "int-70000"},
    {"float", "new v = 1.5;" CHAIN " trace typeof(r), r;", "float1.5"},
    {"double", "new v = double(2.25);" CHAIN " trace typeof(r), r == v;", "doubleTRUE"},
    {"String with zero bytes", "new v = \"ab\" @ 0 @ \"c\";" CHAIN " trace typeof(r), r == v, r->Len();",
     "StringTRUE4"},
    {"function value keeps its text and runs", "new v = <| return 6 * 7; |>;" CHAIN " trace typeof(r), r();",
     "sfunc42"},
    {"nested vector", "new v = << 1, \"a\", << double(2.5), EMPTY >> >>;" CHAIN " trace typeof(r), r == v, r;",
     "VectorTRUE<< 1, a, << 2.5, EMPTY >> >>"},
    {"object with inherited fields",
     "class Base { a; }; class Mid : Base { b; }; new v = instance Mid(); v.a = double(0.5); v.b = << \"x\" >>;"
     CHAIN " trace typeof(r), r.a, r.b;",
     "Mid0.5<< x >>"},
    {"objects with pointers between them point at each other again",
     "class Node { name; next; }; new v = << instance Node(), instance Node() >>; v[0].name = \"first\";"
     " v[1].name = \"second\"; v[0].next = &v[1]; v[1].next = &v[0];" CHAIN
     " r[1].name = \"changed\"; trace typeof(r[0].next), r[0].next.name, r[1].next.name, v[1].name;",
     "pointerchangedfirstsecond"},
    {"a value packed and encoded without serializing first",
     "class Node { name; }; new v = << instance Node(), 3 >>; v[0].name = \"n\";"
     " new r = Zelk->Decompress(Zelk->Compress(v)); new d = Zelk->Decode(Zelk->Encode(v, \"k\"), \"k\");"
     " trace typeof(r[0]), r[0].name, r[1], typeof(d[0]), d[0].name, d[1];",
     "Noden3Noden3"},
};
INSTANTIATE_TEST_SUITE_P(Kinds, SerialTraceTest, ::testing::ValuesIn(kRoundTrips));

// The lengths can be followed by hand. Serialize(1) takes 17 bytes and Serialize("ab") 19, so
// GetvSize steps from 0 to 17 and then to 36, the end of the string, where it answers -1. The tiny
// text is 13 bytes long (5 of magic, 4 of total, 4 of "abcd") and states 12: that would fit, yet
// it is less than the 13 bytes even EMPTY needs, so it is refused. A stated total of 0 would keep
// a stepping loop on the same spot forever.
const TraceCase kForms[] = {
    {"Serialize answers a block that IsSerialized knows; GetSerializedSize is its length",
     "new b = Zelk->Serialize(5); trace b->Left(5), Zelk->IsSerialized(b), Zelk->IsCompressed(b), \" \","
     " b->Len(), \" \", Zelk->GetSerializedSize(5), \" \", Zelk->GetSerializedSize(EMPTY), \" \","
     " Zelk->GetSerializedSize(<< 1, \"ab\" >>) == Zelk->Serialize(<< 1, \"ab\" >>)->Len();",
     "ZKS20TRUEFALSE 17 17 13 TRUE"},
    {"IsSerialized and IsCompressed read only the magic",
     "trace Zelk->IsSerialized(\"ZKSER\"), Zelk->IsSerialized(\"ZKS2\"), Zelk->IsSerialized(\"\"), \" \","
     " Zelk->IsCompressed(\"ZSTR\"), Zelk->IsCompressed(\"ZS20\"), Zelk->IsCompressed(\"ZKZW\"),"
     " Zelk->IsCompressed(\"ZKS20\"), Zelk->IsCompressed(\"\");",
     "TRUEFALSEFALSE TRUETRUETRUEFALSEFALSE"},
    {"a String of 10 bytes is stored as ZS21 and comes back",
     "new p = Zelk->Compress(\"0123456789\"); trace p->Left(4), p->Len(), Zelk->IsCompressed(p),"
     " Zelk->IsSerialized(p), \" \", Zelk->Decompress(p);",
     "ZS2116TRUEFALSE 0123456789"},
    {"a long String is packed with LZW; a packed block is wrapped as ZS22",
     "new s = \"\"; new i = 0; while (i < 200) { s @= \"abc\"; i += 1; } new p = Zelk->Compress(s);"
     " new w = Zelk->Compress(p); trace p->Left(4), p->Len() < 100, \" \", w->Left(4), w->Len() - p->Len(), \" \","
     " Zelk->Decompress(p) == s, Zelk->Decompress(w) == p;",
     "ZKZ2TRUE ZS228 TRUETRUE"},
    {"the read-only stored forms unpack to the bytes after the magic",
     "trace Zelk->Decompress(\"ZSTRabc\"), \"|\", Zelk->Decompress(\"ZS20xy\");", "abc|xy"},
    {"Encode chooses ZE12 for text (a packed block included), ZE11 for a small value, ZE10 for a large one",
     "new big = << \"a text long enough to be packed with LZW\" >>;"
     " trace Zelk->Encode(\"text\", \"k\")->Left(4), \" \","
     " Zelk->Encode(<< 1 >>, \"k\")->Left(4), \" \", Zelk->Encode(big, \"k\")->Left(4), \" \","
     " Zelk->Encode(Zelk->Compress(\"xy\"), \"k\")->Left(4);",
     "ZE12 ZE11 ZE10 ZE12"},
    {"text comes back under its key with the cipher's padding, and as other bytes under another key",
     "new e = Zelk->Encode(\"hello world\", \"k1\"); new d = Zelk->Decode(e, \"k1\");"
     " trace d->Left(11), d->Len(), \" \", Zelk->Decode(e, \"k2\")->Left(11) == \"hello world\";",
     "hello world16 FALSE"},
    {"GetvSize steps from block to block through one string",
     "new s = Zelk->Serialize(1) @ Zelk->Serialize(\"ab\"); new at = s->GetvSize(0);"
     " trace at, \" \", s->Getv(0), \" \", s->Getv(at), \" \", s->GetvSize(at), \" \","
     " s->GetvSize(at + s->GetvSize(at)), \" \", s->GetvSize(1), \" \", s->GetvSize(-1);",
     "17 1 ab 19 -1 -1 -1"},
    {"GetvSize answers -1 for a stated total that does not fit or could never advance",
     "new b = Zelk->Serialize(<< 1, 2 >>); new zero = \"ZKS20\" @ 0 @ 0 @ 0 @ 0 @ \"abcd\";"
     " new tiny = \"ZKS20\" @ 12 @ 0 @ 0 @ 0 @ \"abcd\";"
     " trace b->Left(b->Len() - 1)->GetvSize(0), zero->GetvSize(0), tiny->GetvSize(0), \" \", b->GetvSize(0);",
     "-1-1-1 29"},
};
// A second instantiation of the same suite needs a prefix different from Kinds, or the generated
// test names would clash.
INSTANTIATE_TEST_SUITE_P(Forms, SerialTraceTest, ::testing::ValuesIn(kForms));

// Each case keeps the answer in `r` (7 at first) and shows from its onerror
// block that the failed call answered nothing.
#define KEEP "new r = 7; onerror { trace typeof(r), r; return; }; "

// The number depends on how far the input gets. Without the magic or a full header it is
// ERR_NOT_SERIALIZED_ERROR; with a good header but a changed or missing last byte it is
// ERR_UNSERIALIZE_ERROR. The two wrong-key rows differ by the form Encode chose: the long text
// fails the check value, the small vector is not recognised as packed. A plain text under a wrong
// key reports nothing, as the Forms table shows.
const ErrorCase kDamaged[] = {
    {"a text that is no block", KEEP "r = Zelk->UnSerialize(\"plain text here\");", ERR_NOT_SERIALIZED_ERROR,
     "int7"},
    {"a text too short for a header", KEEP "r = Zelk->UnSerialize(\"ZKS20\");", ERR_NOT_SERIALIZED_ERROR, "int7"},
    {"a block whose check value is changed",
     KEEP "new b = Zelk->Serialize(<< 1, 2 >>); b->PutByte(b->Len() - 1, b->GetByte(b->Len() - 1) + 1);"
          " r = Zelk->UnSerialize(b);",
     ERR_UNSERIALIZE_ERROR, "int7"},
    {"a block one byte short",
     KEEP "new b = Zelk->Serialize(<< 1, 2 >>); r = Zelk->UnSerialize(b->Left(b->Len() - 1));",
     ERR_UNSERIALIZE_ERROR, "int7"},
    {"Getv at a negative offset", KEEP "r = Zelk->Serialize(1)->Getv(-1);", ERR_NOT_SERIALIZED_ERROR, "int7"},
    {"Getv where other bytes stand", KEEP "r = (\"xy\" @ Zelk->Serialize(1))->Getv(1);", ERR_NOT_SERIALIZED_ERROR,
     "int7"},
    {"a pointer to a value outside the one serialized",
     KEEP "new a = \"outside\"; r = Zelk->Serialize(<< &a >>);", ERR_CANT_SERIALIZE_POINTER, "int7"},
    {"a native function", KEEP "r = Zelk->Serialize(Sqrt);", ERR_CANT_SERIALIZE_POINTER, "int7"},
    {"unpacking what is not packed", KEEP "r = Zelk->Decompress(\"not packed\");", ERR_ITS_NOT_COMPRESSED_BUFFER,
     "int7"},
    {"a packed block with a changed byte",
     KEEP "new s = \"\"; new i = 0; while (i < 200) { s @= \"abc\"; i += 1; } new p = Zelk->Compress(s);"
          " p->PutByte(20, p->GetByte(20) + 1); r = Zelk->Decompress(p);",
     ERR_CRC_ERROR, "int7"},
    {"an old packed block with a broken code stream",
     KEEP "r = Zelk->Decompress(\"ZKZW\" @ 10 @ 0 @ 0 @ 0 @ 0 @ 32 @ 9 @ 3 @ 255 @ 255 @ 255);",
     ERR_DECOMPRESS_ERROR10, "int7"},
    {"a key that is no String itself", "class K : String { }; " KEEP "r = Zelk->Encode(\"x\", instance K());",
     ERR_CASTING_ERROR, "int7"},
    {"an empty key", KEEP "r = Zelk->Encode(\"x\", \"\");", ERR_WRONG_PARAMETERS, "int7"},
    {"a packed value decoded under another key fails the packed block's check",
     KEEP "new big = << \"a text long enough to be packed with LZW\" >>;"
          " r = Zelk->Decode(Zelk->Encode(big, \"k1\"), \"k2\");",
     ERR_CRC_ERROR, "int7"},
    {"a stored value decoded under another key is no packed block",
     KEEP "r = Zelk->Decode(Zelk->Encode(<< 1, 2 >>, \"k1\"), \"k2\");", ERR_ITS_NOT_COMPRESSED_BUFFER, "int7"},
};
INSTANTIATE_TEST_SUITE_P(Damaged, SerialErrorTest, ::testing::ValuesIn(kDamaged));

// ---------------------------------------------------------------- files

class SerialFileTest : public ScriptTest {
 protected:
  // The script text of a file name in the folder.
  std::string Name(const std::string& file) const { return "\"" + Folder / file + "\""; }
  // Look can answer null, so a caller has to test the pointer before using it.
  const Variable* Global(const char* name) const { return Engine::Globals.Look(Token::GetNameID(name)); }

  TempFolder Folder;
};

TEST_F(SerialFileTest, ObjectsRoundTripThroughAFileThatHoldsExactlyTheirBlock) {
  ASSERT_FALSE(Folder.Path().empty());
  // The long value goes into v.zks first, so a write that did not cut the file would leave its
  // tail behind and fail the byte comparison below. blk is global so that C++ can still find it
  // after the run.
  std::string source =
      "class Node { name; next; }; global v = << instance Node(), instance Node() >>; v[0].name = \"first\";"
      " v[1].name = \"second\"; v[0].next = &v[1]; v[1].next = &v[0]; global blk = Zelk->Serialize(v);"
      " trace Zelk->SerializeToFile(<< \"an earlier and much longer content of the file\" >>, " +
      Name("v.zks") + "), Zelk->SerializeToFile(v, " + Name("v.zks") + ");"
      " new r = Zelk->UnSerializeFromFile(" + Name("v.zks") + ");"
      " r[1].name = \"changed\"; trace \" \", typeof(r[0]), r[0].next.name, r[1].next.name;";
  ASSERT_EQ(0, E->Run(source.c_str())) << E->Errors();
  EXPECT_EQ("TRUETRUE Nodechangedfirst", E->Output());
  const Variable* block = Global("blk");
  ASSERT_NE(nullptr, block);
  // Both sides are built with explicit lengths, because a block may hold zero bytes. Equality also
  // shows that the file form adds no header or trailer of its own.
  EXPECT_EQ(std::string(block->GetData(), block->GetLen()), Folder.Read("v.zks"));
}

TEST_F(SerialFileTest, NamesMayBeWideStrings) {
  // One WString names the file for writing and for reading, so getting "wide" back shows that both
  // calls reach the same file.
  std::string source = "new n = instance WString(" + Name("w.zks") +
                       "); trace Zelk->SerializeToFile(\"wide\", n), \" \", Zelk->UnSerializeFromFile(n);";
  ASSERT_EQ(0, E->Run(source.c_str())) << E->Errors();
  EXPECT_EQ("TRUE wide", E->Output());
}

TEST_F(SerialFileTest, FilesThatCannotServeAreRefused) {
  Folder.Write("plain.txt", "plain text, no block at all");
  ASSERT_EQ(0, E->Run(("global blk = Zelk->Serialize(<< 1, 2 >>); trace Zelk->SerializeToFile(blk, " +
                       Name("bad.zks") + ");").c_str()))
      << E->Errors();
  std::string damaged = Folder.Read("bad.zks");
  // Calling back() on an empty string is undefined, so the test has to stop here if nothing was
  // read.
  ASSERT_FALSE(damaged.empty());
  // Flipping one bit always changes the byte and leaves length and magic alone, so the load gets
  // past the header and fails later, with ERR_UNSERIALIZE_ERROR.
  damaged.back() ^= 1;
  Folder.Write("bad.zks", damaged);
  const std::string longName(300, 'n');
  // The sources are std::string because they are joined at run time; the const char* of ErrorCase
  // would point into temporaries that are already gone.
  const struct {
    std::string source;
    int error;
    const char* output;
  } cases[] = {
      {KEEP "r = Zelk->UnSerializeFromFile(" + Name("missing.zks") + ");", ERR_FILE_OPEN_ERROR, "int7"},
      {KEEP "r = Zelk->UnSerializeFromFile(" + Name("plain.txt") + ");", ERR_NOT_SERIALIZED_ERROR, "int7"},
      {KEEP "r = Zelk->UnSerializeFromFile(" + Name("bad.zks") + ");", ERR_UNSERIALIZE_ERROR, "int7"},
      {KEEP "r = Zelk->SerializeToFile(1, " + Name("no/such/folder/x.zks") + ");", ERR_FILE_OPEN_ERROR, "int7"},
      // Cut to the longest name the run time takes, it would name another file.
      {KEEP "r = Zelk->SerializeToFile(1, " + Name(longName) + ");", ERR_FILE_OPEN_ERROR, "int7"},
  };
  for (const auto& c : cases) {
    // Output adds up over runs, so without this each case would also see the traces of the earlier
    // ones.
    E->ClearOutput();
    E->Run(c.source.c_str());
    EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.source << "\n" << E->Errors();
    EXPECT_EQ(c.output, E->Output()) << c.source;
  }
  // Nor was the file of the cut name written.
  FILE* cut = fopen((Folder / longName.substr(0, 260 - Folder.Path().size() - 1)).c_str(), "rb");
  // The name is cut so that folder, slash and name make 260 characters: a folder path of 20 leaves
  // 239 letters. EXPECT rather than ASSERT lets the test go on and close the file if it does
  // exist.
  EXPECT_EQ(nullptr, cut);
  if (cut) fclose(cut);
}

// ---------------------------------------------------------------- error details

// A text that begins like a block is a text: only its own bytes are read,
// and it shows in the message line. A value's block is kept whole.
using SerialDetailTest = ScriptTest;

TEST_F(SerialDetailTest, ErrorDetailsThatLookLikeBlocksStayTexts) {
  // t is 6 bytes long: the magic and one byte of 17, standing where a block's total begins.
  // Reading it as a block would run past its end, so the script checks that the detail equals t
  // and still has length 6.
  const char* source =
      "new t = \"ZKS20\" @ 17; onerror { new d = Zelk->CGetErrorEx(); trace Zelk->GetError(), \" \", d == t,"
      " d->Len(); return; } Zelk->GetModuleName(t);";
  E->Run(source);
  EXPECT_EQ("30 TRUE6", E->Output());
  EXPECT_NE(std::string::npos, E->Errors().find(": 'ZKS20\x11'")) << E->Errors();

  // The next report after a block's is a text again.
  E->ClearOutput();
  // This detail is a vector and comes back as one. The output is not cleared before the next run,
  // so both answers are compared together as "Vector ZKS20".
  E->Run("onerror { trace typeof(Zelk->CGetErrorEx()), \" \"; return; } Zelk->SetError(52, << 1 >>);");
  E->Run("onerror { trace Zelk->CGetErrorEx(); return; } Zelk->GetModuleName(\"ZKS20\");");
  EXPECT_EQ("Vector ZKS20", E->Output()) << E->Errors();
}

}  // namespace
