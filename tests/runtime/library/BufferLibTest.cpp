// Script tests of the built-in class `Buffer`: byte access, copies, filling
// and searching as tables of scripts; the exact errors; buffers joined by
// share name and by file name; which destructor removes the backing file;
// and that neither forged script fields nor a backing file cut by someone
// else lets a script reach memory outside its own mapping.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Runs short scripts against `Buffer` and compares their traced output, their reported error and
// the files they leave on disk. The fixture points TMPDIR at a folder of the test's own before a
// script runs, so a test knows where a backing file lands and can look at it from outside. Two
// tables feed the parameterized tests; the tests after them check the disk around the scripts.
// Where a live buffer is inspected, it sits in a script global: one run creates it, C++ examines
// or cuts the file, and later runs use or release it.
extern const CFuncDef kBufferMethods[];
extern const int kBufferMethodCount;

namespace {

// Replaces every "$T" of a text with the temporary folder.
std::string InFolder(const char* text, const std::string& folder) {
  std::string out = text;
  // The search resumes behind the inserted folder, so a folder path that itself contained "$T"
  // would not be expanded again and the loop ends. With the folder "/tmp/a", "$T/none" becomes
  // "/tmp/a/none" and the next search starts at 6.
  for (size_t at = out.find("$T"); at != std::string::npos; at = out.find("$T", at + folder.size()))
    out.replace(at, 2, folder);
  return out;
}

// Every test gets a temporary folder of its own as the buffers' folder.
class BufferTest : public ScriptTest {
 protected:
  BufferTest() {
    const char* saved = getenv("TMPDIR");
    // The value is copied before setenv below, which may invalidate the pointer that getenv
    // returned. HadSaved keeps an unset variable apart from one set to an empty text, since Saved
    // is empty in both cases.
    Saved = saved ? saved : "";
    HadSaved = saved != nullptr;
    setenv("TMPDIR", Folder.Path().c_str(), 1);
  }
  // This body runs before the members are destroyed, so TMPDIR stops naming the folder while
  // Folder still exists.
  ~BufferTest() override {
    if (HadSaved)
      setenv("TMPDIR", Saved.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  int RunIn(const char* source) { return E->Run(InFolder(source, Folder.Path()).c_str()); }
  bool Exists(const std::string& path) const {
    struct stat info;
    // lstat looks at the link itself, so a symbolic link counts as existing even when its target
    // is gone. Any failure of the call reads as "not there".
    return lstat(path.c_str(), &info) == 0;
  }
  // The number of backing files in the folder.
  int MemFiles() const {
    // The count goes through a file because system() hands back a status, not output. grep exits
    // with 1 when it counts 0 lines, so a nonzero status is not taken as a failure. count.txt lies
    // in the same folder but does not end in .mem, so it is not counted.
    std::string command = "ls " + Folder.Path() + " | grep -c '\\.mem$' > " + Folder.Path() + "/count.txt";
    if (system(command.c_str()) < 0) return -1;
    return atoi(Folder.Read("count.txt").c_str());
  }

  TempFolder Folder;
  std::string Saved;
  bool HadSaved = false;
};

// WithParamInterface adds just the parameter; the test base already comes in through BufferTest,
// and TestWithParam would bring in a second one.
class BufferTraceTest : public BufferTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(BufferTraceTest, Traces) {
  const TraceCase& c = GetParam();
  ExpectTrace(*E, c, RunIn(c.source), c.output);
}

class BufferErrorTest : public BufferTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(BufferErrorTest, ReportsAndChangesNothing) {
  const ErrorCase& c = GetParam();
  // The result is dropped on purpose: ExpectReport judges the case by what the engine recorded,
  // and the script's onerror block has by then traced the state left behind.
  RunIn(c.source);
  ExpectReport(*E, c, c.output);
}

// A bare byte traces as its character, int(...) as its number: PutByte(7, 321) keeps 321 - 256 =
// 65. The long form of Copy takes source, target offset, source offset and count, so Copy("wxyz",
// 0, 1, 2) puts "xy" at 0, in front of the "abcd" already at 2. The buffer's copy onto itself
// moves bytes 2 to 5 to offset 0; source and target overlap in bytes 2 and 3, and the result must
// still be "abcd".
const TraceCase kBufferCases[] = {
    {"a new buffer holds zero bytes; PutByte and GetByte address single bytes",
     "new b = instance Buffer(8); trace b.Len, \"|\", int(b->GetByte(0)), int(b->GetByte(7)), \"|\";"
     "b->PutByte(0, 'h'); b->PutByte(1, 105); b->PutByte(7, 321); trace b->GetByte(0), b->GetByte(1), \"|\","
     "int(b->GetByte(7)), \"|\", b->GetString(0, 2), \"|\", b->GetString(1, 0)->Len();",
     "8|00|hi|65|hi|0"},
    {"Copy takes a whole string, a piece of a string, and a piece of another buffer",
     "new b = instance Buffer(8); b->Copy(\"abcd\", 2); trace b->GetString(2, 4), \"|\";"
     "b->Copy(\"wxyz\", 0, 1, 2); trace b->GetString(0, 6), \"|\"; new c = instance Buffer(4);"
     "c->Copy(b, 1, 3, 3); trace c->GetString(1, 3), \"|\"; b->Copy(b, 0, 2, 4); trace b->GetString(0, 4);",
     "abcd|xyabcd|bcd|abcd"},
    {"SetBuffer fills every byte with the number's low byte, ClearBuffer with zero",
     "new b = instance Buffer(7); b->SetBuffer(0x141); trace b->GetString(0, 7), \"|\"; b->ClearBuffer();"
     "trace int(b->GetByte(0)), int(b->GetByte(6));",
     "AAAAAAA|00"},
    {"Find with a string, a buffer and a byte, from a start; out-of-range starts answer -1",
     "new b = instance Buffer(8); b->Copy(\"abcabcab\", 0); new p = instance Buffer(2); p->Copy(\"ca\", 0);"
     "trace b->Find(\"bc\", 0), \" \", b->Find(\"bc\", 2), \" \", b->Find(\"cab\", 6), \" \", b->Find(\"ab\", 6), \" "
     "\","
     "b->Find(\"x\", 0), \" \", b->Find(\"\", 3), \" \", b->Find(\"a\", -1), \"|\";"
     "trace b->Find(p, 0), \" \", b->Find(p, 3), \"|\";"
     "trace b->Find('c', 0), \" \", b->Find('c', 3), \" \", b->Find('a', 7), \" \", b->Find('a', 8), \" \","
     "b->Find('a', -1);",
     "1 4 -1 6 -1 3 -1|2 5|2 5 -1 -1 -1"},
    {"the search does not step back into a partial match",
     "new b = instance Buffer(4); b->Copy(\"aaab\", 0); trace b->Find(\"aab\", 0), \" \", b->Find(\"ab\", 0);", "-1 2"},
    {"a disconnected buffer keeps its file; connecting again shows the same bytes",
     "new b = instance Buffer(4); b->Copy(\"keep\", 0); b->DisconnectBuffer(FALSE);"
     "trace b->IsBufferConnected(), \" \", b.Address, \"|\"; b->ConnectBuffer(); trace b->IsBufferConnected(), \" \","
     "b->GetString(0, 4), \"|\"; b->DisconnectBuffer(TRUE); b->ConnectBuffer(TRUE); trace b->GetString(0, 4),"
     "\"|\"; b->ConnectBuffer(); trace b->IsBufferConnected();",
     "FALSE 0|TRUE keep|keep|TRUE"},
    {"Len reads the file's size into the field",
     "new b = instance Buffer(12); b.Len = 3; trace b->Len(), \" \", b.Len;", "12 12"},
    {"buffers joined by share name see each other's writes",
     "new b = instance Buffer(6); new c = instance Buffer(b.ShareName); new d = instance Buffer(b.ShareName, TRUE);"
     "b->PutByte(0, 'x'); c->PutByte(1, 'y'); d->Copy(\"z\", 2); trace b->GetString(0, 3), c->GetString(0, 3),"
     "d->GetString(0, 3), \"|\", c.Len, \" \", c.ShareName == b.ShareName, \" \", c.FileName == b.FileName;",
     "xyzxyzxyz|6 TRUE TRUE"},
    {"a copy is a new buffer with its own name holding the source's bytes",
     "new b = instance Buffer(4); b->Copy(\"abcd\", 0); new c = b; trace c->GetString(0, 4), \" \", c.Len, \" \","
     "c.ShareName != b.ShareName, \"|\"; c->PutByte(0, 'z'); trace b->GetString(0, 4), \" \", c->GetString(0, 4);",
     "abcd 4 TRUE|abcd zbcd"},
    {"two buffers made at once get different names",
     "new a = instance Buffer(1); new b = instance Buffer(1); new c = instance Buffer(1);"
     "trace a.ShareName != b.ShareName, b.ShareName != c.ShareName, a.ShareName != c.ShareName;",
     "TRUETRUETRUE"},
    {"forged Address, Len and FileHandle fields change nothing that the methods reach",
     "new b = instance Buffer(8); b->Copy(\"abcdefgh\", 0); b.Address = 4096; b.Len = 100000000; b.FileHandle = 77;"
     "trace b->GetString(0, 8), \" \", b->Find('h', 0), \" \", b->Find(\"gh\", 0), \"|\"; b->SetBuffer('q');"
     "trace b->GetString(0, 8), \"|\"; b.Address = 0; trace b->IsBufferConnected(), \" \", b->GetByte(7);",
     "abcdefgh 7 6|qqqqqqqq|TRUE q"},
};

// The partial-match case pins down how the search resumes: in "aaab", "aab" matches two bytes,
// fails at index 2 and goes on from index 2, so the occurrence at 1 is passed over and the answer
// is -1. Cases are numbered by their place in the table, so one inserted in the middle renumbers
// those after it.
INSTANTIATE_TEST_SUITE_P(Bytes, BufferTraceTest, ::testing::ValuesIn(kBufferCases));

// The handler reads b, so b must be created before this text. Tracing "abcd|unset" proves two
// things at once: the failed call left the bytes alone, and its assignment to r did not happen.
#define ON_ERROR "new r = \"unset\"; onerror { trace b->GetString(0, 4), \"|\", r; return; }; "
// The buffer is filled exactly, which makes 4 the first index outside it; GetString(3, 2) would
// end at 5 and fails by one byte.
#define FOUR "new b = instance Buffer(4); b->Copy(\"abcd\", 0); "

// Negative offsets and counts of GetString and Copy are wrong parameters, while a range that runs
// past the end is out of buffer; GetByte reports out of buffer for both -1 and 4. Copy("xyz", 0,
// 1, 3) fails on the source side, as 1 + 3 exceeds 3. Where the constructor itself fails there is
// no b to show, so those handlers trace a fixed word.
const ErrorCase kBufferErrors[] = {
    {"GetByte of the index Len", FOUR ON_ERROR "r = b->GetByte(4);", ERR_OUT_OF_BUFFER, "abcd|unset"},
    {"GetByte of a negative index", FOUR ON_ERROR "r = b->GetByte(-1);", ERR_OUT_OF_BUFFER, "abcd|unset"},
    {"PutByte past the end", FOUR ON_ERROR "b->PutByte(4, 'x');", ERR_OUT_OF_BUFFER, "abcd|unset"},
    {"GetString at a negative offset", FOUR ON_ERROR "r = b->GetString(-1, 1);", ERR_WRONG_PARAMETERS, "abcd|unset"},
    {"GetString of a negative count", FOUR ON_ERROR "r = b->GetString(0, -1);", ERR_WRONG_PARAMETERS, "abcd|unset"},
    {"GetString past the end", FOUR ON_ERROR "r = b->GetString(3, 2);", ERR_OUT_OF_BUFFER, "abcd|unset"},
    {"Copy of a string range past the string's end", FOUR ON_ERROR "b->Copy(\"xyz\", 0, 1, 3);", ERR_OUT_OF_BUFFER,
     "abcd|unset"},
    {"Copy of a whole string past the buffer's end", FOUR ON_ERROR "b->Copy(\"xy\", 3);", ERR_OUT_OF_BUFFER,
     "abcd|unset"},
    {"Copy at a negative offset", FOUR ON_ERROR "b->Copy(\"xy\", -1);", ERR_WRONG_PARAMETERS, "abcd|unset"},
    {"Copy of a negative count", FOUR ON_ERROR "b->Copy(\"xy\", 0, 0, -1);", ERR_WRONG_PARAMETERS, "abcd|unset"},
    {"Copy from a buffer past its end", FOUR "new c = instance Buffer(2); " ON_ERROR "b->Copy(c, 0, 1, 2);",
     ERR_OUT_OF_BUFFER, "abcd|unset"},
    {"GetByte of a disconnected buffer",
     FOUR "b->DisconnectBuffer(FALSE); onerror { b->ConnectBuffer();"
          "trace b->GetString(0, 4); return; }; b->GetByte(0);",
     ERR_DISCONNECTED_BUFFER, "abcd"},
    {"Copy from a disconnected buffer",
     FOUR "new c = instance Buffer(4); c->DisconnectBuffer(TRUE); " ON_ERROR "b->Copy(c, 0, 0, 1);",
     ERR_DISCONNECTED_BUFFER, "abcd|unset"},
    {"Find of a disconnected buffer",
     FOUR "b->DisconnectBuffer(FALSE); onerror { trace \"stopped\"; return; };"
          "b->Find(\"a\", 0);",
     ERR_DISCONNECTED_BUFFER, "stopped"},
    {"a buffer of no bytes", "onerror { trace \"stopped\"; return; }; new b = instance Buffer(0);", ERR_OUT_OF_MEMORY,
     "stopped"},
    {"a share name that does not exist", "onerror { trace \"stopped\"; return; }; new b = instance Buffer(\"pt0\");",
     ERR_FILE_OPEN_ERROR, "stopped"},
    {"a share name with a folder part", "onerror { trace \"stopped\"; return; }; new b = instance Buffer(\"../x\");",
     ERR_FILE_OPEN_ERROR, "stopped"},
    {"a share name with a separator", "onerror { trace \"stopped\"; return; }; new b = instance Buffer(\"a\\\\b\");",
     ERR_FILE_OPEN_ERROR, "stopped"},
    {"an empty share name", "onerror { trace \"stopped\"; return; }; new b = instance Buffer(\"\", TRUE);",
     ERR_FILE_OPEN_ERROR, "stopped"},
    {"a share name too long for the file name",
     "onerror { trace \"stopped\"; return; }; new n = \"p\"; n->AppendNumbSubStr(300, \"q\"); new b = instance "
     "Buffer(n);",
     ERR_FILE_OPEN_ERROR, "stopped"},
    {"a file name that does not exist",
     "onerror { trace \"stopped\"; return; }; new b = instance Buffer(\"$T/none\", \"x\", FALSE);", ERR_FILE_OPEN_ERROR,
     "stopped"},
};

INSTANTIATE_TEST_SUITE_P(Errors, BufferErrorTest, ::testing::ValuesIn(kBufferErrors));

// A plain TEST is enough, as the method table is static data and no engine is needed. Adding or
// removing a method record means changing this number.
TEST(BufferTable, HasTheClassRecords) { EXPECT_EQ(23, kBufferMethodCount); }

TEST_F(BufferTest, NewBufferIsAnOwnerOnlyFileOfZerosThatGoesWithIt) {
  // The global keeps the buffer alive after this run, so the file can be examined before the next
  // run releases it.
  ASSERT_EQ(0, E->Run("global gb = instance Buffer(1000); trace gb.ShareName, \"|\", gb.FileName, \"|\", gb.Len;"))
      << E->Errors();
  std::smatch parts;
  std::string out = E->Output();
  // The match results point into `out`, which therefore has to be a named string that outlives
  // them.
  ASSERT_TRUE(std::regex_match(out, parts, std::regex("(pt[0-9]{6})\\|(.*)\\|1000"))) << out;
  std::string file = parts[2];
  EXPECT_EQ(Folder.Path() + "/" + std::string(parts[1]) + ".mem", file);
  struct stat info;
  ASSERT_EQ(0, stat(file.c_str(), &info));
  EXPECT_EQ(1000, info.st_size);
  EXPECT_EQ(0600u, info.st_mode & 0777u);
  // The length is given explicitly because a literal of zero bytes would end at its first one. The
  // substr drops the folder and its slash, as Read is given names relative to the folder.
  EXPECT_EQ(std::string(1000, '\0'), Folder.Read(file.substr(Folder.Path().size() + 1)));
  ASSERT_EQ(0, E->Run("gb = 0;")) << E->Errors();
  EXPECT_FALSE(Exists(file));
}

TEST_F(BufferTest, TheLastBufferJoinedByShareNameRemovesTheFile) {
  ASSERT_EQ(0, E->Run("global ga = instance Buffer(10); global gc = instance Buffer(ga.ShareName); trace ga.FileName;"))
      << E->Errors();
  std::string file = E->Output();
  ASSERT_TRUE(Exists(file));
  // The creator goes first, and the file must survive it because gc is still joined.
  ASSERT_EQ(0, E->Run("ga = 0;")) << E->Errors();
  EXPECT_TRUE(Exists(file));
  ASSERT_EQ(0, E->Run("gc = 0;")) << E->Errors();
  EXPECT_FALSE(Exists(file));
}

TEST_F(BufferTest, AFileJoinedByItsNameIsNeverRemoved) {
  Folder.Write("data.bin", "0123456789");
  ASSERT_EQ(0, RunIn("new b = instance Buffer(\"$T/data.bin\", \"data\", FALSE); trace b.Len, b->GetString(2, 3);"
                     "b->PutByte(0, 'x');"))
      << E->Errors();
  // "10" is the length taken from the existing file, "234" the three bytes from offset 2.
  EXPECT_EQ("10234", E->Output());
  // b was local to the script, so this read comes after its end: the written 'x' has reached the
  // file, and the file is still there.
  EXPECT_EQ("x123456789", Folder.Read("data.bin"));
}

TEST_F(BufferTest, AForgedFileNameIsNotRemovedByTheDestructor) {
  Folder.Write("victim.txt", "precious");
  ASSERT_EQ(0, RunIn("new b = instance Buffer(4); b.FileName = \"$T/victim.txt\"; b.ShareName = \"victim\";"))
      << E->Errors();
  EXPECT_EQ("precious", Folder.Read("victim.txt"));
  // The real backing file is gone although FileName no longer named it, so the destructor does not
  // go by the script's field.
  EXPECT_EQ(0, MemFiles());
}

TEST_F(BufferTest, AJoinBySharedNameRefusesFilesOthersMayUseAndLinks) {
  Folder.Write("pt000001.mem", "open");
  chmod((Folder / "pt000001.mem").c_str(), 0644);
  Folder.Write("target.bin", "secret");
  chmod((Folder / "target.bin").c_str(), 0600);
  // The target has mode 0600, which would be accepted for a plain file, so it is the link that
  // causes this refusal.
  ASSERT_EQ(0, symlink((Folder / "target.bin").c_str(), (Folder / "pt000002.mem").c_str()));
  Folder.Write("pt000003.mem", "mine");
  chmod((Folder / "pt000003.mem").c_str(), 0600);
  const char* cases[] = {"pt000001", "pt000002"};
  for (const char* share : cases) {
    E->ClearOutput();
    std::string script = std::string("onerror { trace \"refused\"; return; }; new b = instance Buffer(\"") + share +
                         "\"); trace b->GetString(0, 4);";
    E->Run(script.c_str());
    // Had the join succeeded, the trace would show the first four bytes, "open" or "secr", in
    // place of "refused".
    EXPECT_EQ("refused", E->Output()) << share;
    EXPECT_TRUE(Reports(E->Errors(), ERR_FILE_OPEN_ERROR)) << share << E->Errors();
  }
  E->ClearOutput();
  // The counterpart to the refusals: a regular file of mode 0600 with the same kind of name joins,
  // so the name was not the reason.
  EXPECT_EQ(0, E->Run("new b = instance Buffer(\"pt000003\"); trace b->GetString(0, 4);")) << E->Errors();
  EXPECT_EQ("mine", E->Output());
  EXPECT_EQ("secret", Folder.Read("target.bin"));
}

TEST_F(BufferTest, AFileCutByAnotherPartyBoundsEveryAccess) {
  ASSERT_EQ(0, E->Run("global gb = instance Buffer(16384); gb->SetBuffer('z'); trace gb.FileName;")) << E->Errors();
  std::string file = E->Output();
  // The mapping still spans 16384 bytes, but touching a page wholly beyond the new end of the file
  // raises SIGBUS. With 4096-byte pages, offset 8000 lies on such a page, while offset 10 would
  // not fault and must be refused all the same.
  ASSERT_EQ(0, truncate(file.c_str(), 10));
  // An error of 0 means that the run must succeed. The probes share gb, so their order matters:
  // the last one clears the bytes that the first one reads. It also traces the field gb.Len before
  // calling Len(), because that call replaces the stale 16384 with 10.
  struct Probe {
    const char* source;
    int error;
    const char* output;
  } probes[] = {
      {"trace gb->GetByte(9);", 0, "z"},
      {"gb->GetByte(10);", ERR_OUT_OF_BUFFER, ""},
      {"gb->PutByte(8000, 'x');", ERR_OUT_OF_BUFFER, ""},
      {"gb->GetString(0, 16384);", ERR_OUT_OF_BUFFER, ""},
      {"gb->Copy(\"abc\", 9);", ERR_OUT_OF_BUFFER, ""},
      {"gb->ClearBuffer(); trace int(gb->GetByte(9)), \" \", gb->Find('z', 0), \" \", gb->Find(\"z\", 0), \" \","
       "gb.Len, \" \"; trace gb->Len();",
       0, "0 -1 -1 16384 10"},
  };
  for (const Probe& p : probes) {
    E->ClearOutput();
    int error = E->Run(p.source);
    if (p.error)
      EXPECT_TRUE(Reports(E->Errors(), p.error)) << p.source << E->Errors();
    else
      EXPECT_EQ(0, error) << p.source << E->Errors();
    EXPECT_EQ(p.output, E->Output()) << p.source;
  }
}

}  // namespace
