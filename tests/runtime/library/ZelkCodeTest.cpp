// Script tests of the system object's code dumps and measures, memory and
// disk figures, page allocator switches, version, system and UUID methods.
// Listings are written to files in the test's temporary folder; a few
// cases call a handler straight from its binding record, for what the
// signatures keep scripts from passing (a value that is no function, a
// switch that is no boolean) and to see an answer next to an error.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>

#include <fstream>
#include <initializer_list>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "BCODE.h"
#include "Buffer.h"
#include "Func.h"
#include "MemBuffer.h"
#include "OPDEF.h"
#include "PageAllocator.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

extern const CFuncDef kZelkCodeFunctions[];
extern const CFuncDef kZelkReflectFunctions[];
extern const CFuncDef kLocaleFunctions[];
extern const CFuncDef* const kSystemClassTables[];

namespace {

ZelkHandler HandlerOf(const char* signature) {
  for (const CFuncDef* record = kZelkCodeFunctions; record->Handler; ++record)
    if (std::string(record->Signature) == signature) return record->Handler;
  ADD_FAILURE() << "no record " << signature;
  return nullptr;
}

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ZelkCodeTest : public ScriptTest {
 protected:
  std::string Temp(const char* name) { return ::testing::TempDir() + "zelkcode_" + name; }
  // The output of a text that must run cleanly.
  std::string Trace(const std::string& source) {
    E->ClearOutput();
    EXPECT_EQ(E->Run(source.c_str()), 0) << source << "\n" << E->Errors();
    return E->Output();
  }
  int Fails(const std::string& source) {
    E->ClearOutput();
    return E->Run(source.c_str());
  }
  Variable* Global(const char* name) { return Engine::Globals.Look(Token::GetNameID(name)); }
  // Calls the handler of the record straight, each argument register
  // designating one of the values, with the object last.
  void Call(const char* signature, std::initializer_list<Variable*> values, Variable& answer) {
    VarRegister args[6];
    int n = 0;
    for (Variable* value : values) args[n++].PointTo(value);
    args[n++].PointTo(&Engine::GetZelkInstance());
    VarRegister result;
    HandlerOf(signature)(result, args, n, static_cast<Engine*>(E));
    answer = result.GetVar();
    result.Clear();
  }
};

int CountRecords(const CFuncDef* table) {
  int n = 0;
  while (table[n].Handler) ++n;
  return n;
}

TEST(ZelkCodeTable, RecordCountAndPlaceAmongTheSystemTables) {
  EXPECT_EQ(CountRecords(kZelkCodeFunctions), 26);
  int reflect = -1, code = -1, locale = -1;
  for (int i = 0; kSystemClassTables[i]; ++i) {
    if (kSystemClassTables[i] == kZelkReflectFunctions) reflect = i;
    if (kSystemClassTables[i] == kZelkCodeFunctions) code = i;
    if (kSystemClassTables[i] == kLocaleFunctions) locale = i;
  }
  EXPECT_GE(reflect, 0);
  EXPECT_EQ(code, reflect + 1);
  EXPECT_EQ(locale, code + 1);
}

// ---------------------------------------------------------------- compiled code

const char kFunctions[] =
    "global f = <| return 4; |>;\n"
    "global rf = {| return 4; |};\n"
    "global msg = <| new o; o->m(1); return 4; |>;\n";

// `return 4;` compiles to two items (BC_LDCONST, BC_TRETURN) of 8 bytes,
// two line entries of 2 bytes and the constant 4.
TEST_F(ZelkCodeTest, CodeSizes) {
  ASSERT_EQ(Fails(kFunctions), 0) << E->Errors();
  Variable four(4);
  const int constant = VarSerial::SerializeSize(four);
  EXPECT_EQ(constant, 6);
  EXPECT_EQ(Trace("trace Zelk->GetCodeLen(f), \" \", Zelk->GetCodeLen(rf);"), "26 26");
  const std::string path = Temp("size.bin");
  ASSERT_EQ(Fails("Zelk->SaveRCode(rf, \"" + path + "\");"), 0) << E->Errors();
  const int native = (int)FileText(path).size();
  EXPECT_GT(native, 0);
  EXPECT_EQ(Trace("trace Zelk->GetRCodeLen(rf);"), std::to_string(native + constant));
  remove(path.c_str());
}

// A function whose native code would not fit a function value runs as byte
// code; its machine code cannot be saved, which is error 68, and it has no
// native bytes to count.
TEST_F(ZelkCodeTest, NativeCodeTooLongToMakeIsError68ForSaveRCode) {
  // 16,000 instructions: past native code's 16-bit length with even the
  // shortest templates.
  std::string body;
  for (int i = 0; i < 8000; i++) body += " ++s;";
  ASSERT_EQ(Fails("global big = {| new s = 0;" + body + " return s; |};"), 0) << E->Errors();
  EXPECT_EQ(Trace("trace big();"), "8000");
  const std::string path = Temp("big.bin");
  EXPECT_EQ(Fails("Zelk->SaveRCode(big, \"" + path + "\");"), ERR_TOO_LENGTH_CODE);
  EXPECT_TRUE(FileText(path).empty());
  remove(path.c_str());
}

// One count per instruction, the second item of a message call included in
// its instruction; opcode 0 does not occur.
TEST_F(ZelkCodeTest, CodeStatistics) {
  ASSERT_EQ(Fails(kFunctions), 0) << E->Errors();
  EXPECT_EQ(Trace("new s = Zelk->GetCodeStat(f); trace GetDim(s), \" \", s[0], \" \", s[68], \" \", s[62];"
                  " new r = Zelk->GetCodeStat(rf); trace \" \", r[68], r[62];"),
            "110 0 1 1 11");
  ASSERT_EQ(Fails("global stat = Zelk->GetCodeStat(msg);"), 0) << E->Errors();
  Variable* stat = Global("stat");
  ASSERT_NE(stat, nullptr);
  ASSERT_EQ(stat->GetDim(), (int32_t)kBinaryCodeCount);
  const std::map<int, int> expected = {
      {BC_PUSHCONST, 1}, {BC_PUSHVAR, 1}, {BC_MESSAGE, 1}, {BC_LDCONST, 1}, {BC_TRETURN, 1}};
  for (int op = 0; op < (int)kBinaryCodeCount; ++op) {
    auto it = expected.find(op);
    EXPECT_EQ(stat->GetArray()[op].GetLongNumb(), it == expected.end() ? 0 : it->second) << GetOpcodeName(op);
  }
}

// The text listing is the byte code's own listing with the source text and
// without native offsets.
TEST_F(ZelkCodeTest, PrintedListing) {
  ASSERT_EQ(Fails(kFunctions), 0) << E->Errors();
  ASSERT_EQ(Fails("global listing = Zelk->PrintBCode(f); global rlisting = Zelk->PrintBCode(rf);"), 0) << E->Errors();
  VFunc* f = Global("f")->GetFunction();
  ASSERT_NE(f->GetCode(), nullptr);
  Buffer own;
  f->GetCode()->Print(own, f->GetData(), f->GetLen(), nullptr);
  const std::string listing = Global("listing")->GetData();
  EXPECT_EQ(listing, own.GetData());
  EXPECT_TRUE(Contains(listing, "return 4;"));
  EXPECT_TRUE(Contains(listing, "BC_LDCONST"));
  EXPECT_TRUE(Contains(listing, "BC_TRETURN"));
  EXPECT_EQ(std::string(Global("rlisting")->GetData()), listing);
}

TEST_F(ZelkCodeTest, CodeNames) {
  const TraceCase cases[] = {
      {"opcodes by number", "trace Zelk->GetCodeName(0), \" \", Zelk->GetCodeName(64), \" \", Zelk->GetCodeName(109);",
       "BC_NOP BC_CAST BC_MESSAGE"},
      {"numbers that are no opcode",
       "trace Zelk->GetCodeName(110), \" \", Zelk->GetCodeName(-1), \" \", Zelk->GetCodeName(32768 + 1), \" \","
       " Zelk->GetCodeName(16384);",
       "UNKNOWN_COMMAND UNKNOWN_COMMAND UNKNOWN_COMMAND UNKNOWN_COMMAND"},
  };
  for (const TraceCase& c : cases) EXPECT_EQ(Trace(c.source), c.output) << c.what;
}

TEST_F(ZelkCodeTest, CheckFunc) {
  EXPECT_EQ(Trace("new g = <| return 4; |>; trace Zelk->CheckFunc(g), Zelk->CheckFunc({| return 5; |});"), "11");
  EXPECT_EQ(Fails("new g = <| return noSuchGlobal; |>; trace Zelk->CheckFunc(g);"), ERR_UNKNOWN_VARIABLE);
  EXPECT_TRUE(Contains(E->Errors(), "noSuchGlobal")) << E->Errors();
}

// A function that does not compile reports the compiler's error, under the
// function's own file name, and gives the failure answers.
TEST_F(ZelkCodeTest, FunctionThatDoesNotCompile) {
  ASSERT_EQ(Fails("global broken = <| return 4 + ; |>;"), 0);
  Variable* broken = Global("broken");
  broken->GetFunction()->SetFileName("lib/broken.zlk");
  const char* saved = E->GetFileNamePtr();
  EXPECT_EQ(Fails("trace Zelk->GetCodeLen(broken);"), ERR_SYNTAX_ERROR);
  EXPECT_TRUE(Contains(E->Errors(), "lib/broken.zlk")) << E->Errors();
  EXPECT_EQ(E->GetFileNamePtr(), saved);

  const std::string path = Temp("broken.txt");
  Variable name(ZV_STRING, path.c_str()), answer;
  const struct {
    const char* signature;
    uint16_t type;  // of the answer
    int value;
  } cases[] = {
      {"Zelk::GetCodeLen(refer sfunc)", ZV_INT, 0},
      {"Zelk::GetRCodeLen(refer rfunc)", ZV_INT, 0},
      {"Zelk::PrintBCode(refer sfunc)", ZV_EMPTY, 0},
      {"Zelk::GetCodeStat(refer sfunc)", ZV_EMPTY, 0},
  };
  for (const auto& c : cases) {
    E->ClearOutput();
    Call(c.signature, {broken}, answer);
    EXPECT_EQ(E->TakeError(), ERR_SYNTAX_ERROR) << c.signature;
    EXPECT_EQ(answer.GetType(), c.type) << c.signature;
    if (c.type == ZV_INT) EXPECT_EQ(answer.GetLongNumb(), c.value) << c.signature;
  }
  Call("Zelk::SaveCode(refer sfunc, refer object String)", {broken, &name}, answer);
  EXPECT_EQ(E->TakeError(), ERR_SYNTAX_ERROR);
  EXPECT_EQ(answer.GetType(), ZV_BOOLEAN);
  EXPECT_EQ(answer.IsTrue(), 0);
  FILE* file = fopen(path.c_str(), "rb");
  EXPECT_EQ(file, nullptr) << "no listing is written";
  if (file) fclose(file);
}

// A value that is no function answers like one that does not compile, but
// without an error.
TEST_F(ZelkCodeTest, ValueThatIsNoFunction) {
  Variable number(7), name(ZV_STRING, Temp("none.txt").c_str()), answer;
  Call("Zelk::GetCodeLen(refer sfunc)", {&number}, answer);
  EXPECT_EQ(answer.GetType(), ZV_INT);
  EXPECT_EQ(answer.GetLongNumb(), 0);
  Call("Zelk::SaveCode(refer sfunc, refer object String)", {&number, &name}, answer);
  EXPECT_EQ(answer.GetType(), ZV_BOOLEAN);
  EXPECT_EQ(answer.IsTrue(), 0);
  for (const char* signature : {"Zelk::PrintBCode(refer sfunc)", "Zelk::GetCodeStat(refer sfunc)",
                                "Zelk::CheckFunc(refer sfunc)"}) {
    Call(signature, {&number}, answer);
    EXPECT_EQ(answer.GetType(), ZV_EMPTY) << signature;
  }
  EXPECT_EQ(E->TakeError(), 0);
}

// ---------------------------------------------------------------- listing files

TEST_F(ZelkCodeTest, ListingFiles) {
  ASSERT_EQ(Fails(kFunctions), 0) << E->Errors();
  const std::string code = Temp("code.txt"), rcode = Temp("rcode.txt"), tree = Temp("tree.txt"),
                    raw = Temp("raw.bin");
  EXPECT_EQ(Trace("trace Zelk->SaveCode(f, \"" + code + "\"), Zelk->SaveCode(rf, \"" + rcode + "\");"
                  " Zelk->SaveTree(f, \"" + tree + "\"); Zelk->SaveRCode(rf, \"" + raw + "\");"),
            "TRUETRUE");
  const std::string listing = Trace("trace Zelk->PrintBCode(f);");
  const std::string codeText = FileText(code);
  EXPECT_TRUE(Contains(codeText, "Constants :")) << codeText;
  EXPECT_TRUE(Contains(codeText, listing)) << codeText;
  // The native listing carries the offset of every item.
  EXPECT_TRUE(std::regex_search(FileText(rcode), std::regex("0x[0-9a-f]{4} +0:.*BC_LDCONST"))) << FileText(rcode);
  const std::string treeText = FileText(tree);
  EXPECT_TRUE(Contains(treeText, "CMD_BLOCK")) << treeText;
  EXPECT_TRUE(Contains(treeText, "CMD_RETURN")) << treeText;
  EXPECT_GT(FileText(raw).size(), 0u);
  // Once the function has native code of its own, that code is written.
  ASSERT_EQ(Fails("Zelk->UseRealCode(TRUE); rf(); Zelk->SaveRCode(rf, \"" + raw + "\");"), 0) << E->Errors();
  EXPECT_NE(Global("rf")->GetFunction()->GetRCode(), nullptr);
  EXPECT_EQ(FileText(raw).size(), (size_t)Global("rf")->GetFunction()->GetRCodeLen());
  for (const std::string& path : {code, rcode, tree, raw}) remove(path.c_str());
}

// A file that cannot be created is error 65 naming it; SaveCode answers
// FALSE.
TEST_F(ZelkCodeTest, FileThatCannotBeCreated) {
  ASSERT_EQ(Fails(kFunctions), 0) << E->Errors();
  const std::string path = "/nonexistent-zelk-dir/listing.txt";
  const ErrorCase cases[] = {
      {"SaveCode", "Zelk->SaveCode(f, \"/nonexistent-zelk-dir/listing.txt\"); trace \"after\";", ERR_FILE_OPEN_ERROR,
       ""},
      {"SaveTree", "Zelk->SaveTree(f, \"/nonexistent-zelk-dir/listing.txt\");", ERR_FILE_OPEN_ERROR, ""},
      {"SaveRCode", "Zelk->SaveRCode(rf, \"/nonexistent-zelk-dir/listing.txt\");", ERR_FILE_OPEN_ERROR, ""},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Fails(c.source), c.error) << c.what;
    EXPECT_EQ(E->Output(), c.output) << c.what;
    EXPECT_TRUE(Contains(E->Errors(), "'" + path + "'")) << E->Errors();
  }
  Variable name(ZV_STRING, path.c_str()), answer;
  Call("Zelk::SaveCode(refer sfunc, refer object String)", {Global("f"), &name}, answer);
  EXPECT_EQ(E->TakeError(), ERR_FILE_OPEN_ERROR);
  EXPECT_EQ(answer.GetType(), ZV_BOOLEAN);
  EXPECT_EQ(answer.IsTrue(), 0);
}

// ---------------------------------------------------------------- memory, disk and allocator

TEST_F(ZelkCodeTest, MemoryAndDisk) {
  const TraceCase cases[] = {
      {"available memory", "trace typeof(Zelk->GetFreeMem()), Zelk->GetFreeMem() > 0;", "intTRUE"},
      {"free disk space of a root, also written with a drive; none for a path that does not exist",
       "trace typeof(Zelk->GetDiskFreeSpace(\"/\")), Zelk->GetDiskFreeSpace(\"/\") > 0,"
       " typeof(Zelk->GetDiskFreeSpace(\"C:\\\\\")), typeof(Zelk->GetDiskFreeSpace(\"/nonexistent-zelk-dir\"));",
       "doubleTRUEdoubleempty"},
      {"the heap's figures",
       "new m = Zelk->GetMemoryUsage(); trace typeof(m), \" \", typeof(m.UsedBlockNumber), typeof(m.UsedSize),"
       " typeof(m.FreeBlockNumber), typeof(m.FreeSize), \" \", m.UsedBlockNumber >= 0, m.UsedSize >= 0,"
       " m.FreeBlockNumber >= 0, m.FreeSize >= 0;",
       "MemoryUsage intintintint TRUETRUETRUETRUE"},
  };
  for (const TraceCase& c : cases) EXPECT_EQ(Trace(c.source), c.output) << c.what;
}

// The pool is process-wide: the test creates it, switches it on and off,
// and takes it down again at the end.
TEST_F(ZelkCodeTest, PageAllocator) {
  if (GetProcessPool()) GTEST_SKIP() << "a page pool exists already in this process";
  EXPECT_EQ(Trace("Zelk->UseZelkAllocator(TRUE); trace typeof(Zelk->GetZelkAllocatorStat());"), "empty");
  EXPECT_FALSE(IsPooledAllocation());
  EXPECT_EQ(Trace("Zelk->InitZelkAllocator(0, 0, 0);"), "");
  EXPECT_EQ(GetProcessPool(), nullptr) << "a pool that cannot be laid out is not kept";

  EXPECT_EQ(Trace("Zelk->InitZelkAllocator(4, 1048576, 4096); Zelk->InitZelkAllocator(8, 1048576, 4096);"), "");
  ASSERT_NE(GetProcessPool(), nullptr);
  EXPECT_EQ(GetProcessPool()->GetClassCount(), 4) << "the second call keeps the first pool";
  EXPECT_EQ(Trace("new s = Zelk->GetZelkAllocatorStat(); trace typeof(s), \" \", s.ZelkAllocNumber, \" \","
                  " GetDim(s.HeapStat), \" \", s.HeapStat[0].Granularity, \" \", s.HeapStat[3].Granularity;"),
            "ZelkMemoryAllocStat 0 4 8 32");
  EXPECT_EQ(Trace("Zelk->UseZelkAllocator(TRUE); new t = \"a\" @ \"b\"; Zelk->UseZelkAllocator(FALSE);"
                  " trace Zelk->GetZelkAllocatorStat().ZelkAllocNumber > 0;"),
            "TRUE");
  EXPECT_FALSE(IsPooledAllocation());

  // A switch that is no boolean is error 73 and switches off.
  SetPooledAllocation(true);
  Variable one(1), answer;
  Call("Zelk::UseZelkAllocator(boolean)", {&one}, answer);
  EXPECT_EQ(E->TakeError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_FALSE(IsPooledAllocation());
  DestroyProcessPool();
}

// ---------------------------------------------------------------- version, system and UUIDs

TEST_F(ZelkCodeTest, VersionAndSystem) {
  EXPECT_EQ(Trace("new v = Zelk->GetVersion(); trace v, \" \", typeof(v[0]), typeof(v[3]), typeof(v[4]),"
                  " typeof(v[5]), typeof(v[6]);"),
            "<< 4, 62, 12, I86, 32, r, a >> intStringintcharchar");
  const std::string text = Trace("trace Zelk->GetOSVersion();");
  struct utsname system;
  ASSERT_EQ(uname(&system), 0);
  std::smatch parts;
  ASSERT_TRUE(std::regex_match(text, parts, std::regex("(\\S+) (\\d+)\\.(\\d+) build \\((\\d+)\\) (.*)"))) << text;
  EXPECT_EQ(parts[1].str(), system.sysname);
  EXPECT_EQ(parts[5].str(), system.version);
  EXPECT_EQ(std::string(system.release).rfind(parts[2].str() + "." + parts[3].str() + ".", 0), 0u) << text;
}

TEST_F(ZelkCodeTest, UUIDs) {
  EXPECT_EQ(Trace("new u = Zelk->GetUUID(); new t = Zelk->UUIDToText(u); trace u->Len(), \" \", t->Len(), \" \","
                  " t->Mid(14, 1), \" \", Zelk->UUIDFromText(t) == u, Zelk->GetUUID() != u;"),
            "16 36 4 TRUETRUE");
  EXPECT_EQ(Trace("trace Zelk->UUIDToText(Zelk->UUIDFromText(\"00112233-4455-6677-8899-AABBCCDDEEFF\"));"),
            "00112233-4455-6677-8899-aabbccddeeff");
  // The bytes of a Windows GUID: three little-endian fields, then 8 bytes.
  ASSERT_EQ(Fails("global uuid = Zelk->UUIDFromText(\"00112233-4455-6677-8899-aabbccddeeff\");"), 0);
  const unsigned char expected[16] = {0x33, 0x22, 0x11, 0x00, 0x55, 0x44, 0x77, 0x66,
                                      0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};
  Variable* uuid = Global("uuid");
  ASSERT_EQ(uuid->GetLen(), 16);
  EXPECT_EQ(memcmp(uuid->GetData(), expected, 16), 0);
  // The variant bits of a new UUID.
  ASSERT_EQ(Fails("global fresh = Zelk->UUIDToText(Zelk->GetUUID());"), 0);
  EXPECT_NE(strchr("89ab", Global("fresh")->GetData()[19]), nullptr) << Global("fresh")->GetData();

  const char* const notUUIDs[] = {
      "",
      "00112233-4455-6677-8899-AABBCCDDEEF",
      "00112233-4455-6677-8899-AABBCCDDEEFF0",
      "{00112233-4455-6677-8899-AABBCCDDEEFF}",
      "00112233-4455-6677-8899-AABBCCDDEEFG",
      "0011223304455-6677-8899-AABBCCDDEEFF",
      "00112233-4455-6677-8899+AABBCCDDEEFF",
  };
  for (const char* text : notUUIDs)
    EXPECT_EQ(Trace(std::string("trace typeof(Zelk->UUIDFromText(\"") + text + "\"));"), "empty") << text;
  EXPECT_EQ(Trace("trace typeof(Zelk->UUIDToText(\"short\")), typeof(Zelk->UUIDToText(\"seventeen bytes!!\"));"),
            "emptyempty");
}

}  // namespace
