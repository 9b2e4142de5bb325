// Script tests of `File`, `DirectFile`, `GetTempFileName` and `GetTempPath`
// on a fresh folder: reading, writing and seeking, text lines and
// serialized values, locks between two objects, copies, renames and
// removal, attributes and access, the file times, the errors with their
// numbers and texts, and names too long to be used.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <unistd.h>

#include <mutex>
#include <string>
#include <thread>

#include "Interpreter.h"
#include "InterpreterHarness.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Drives the file classes of the script language with short scripts on a fresh temporary folder
// and checks the trace, the reported error and the files left on disk. Two tables hold the cases
// that need only a script and its expected text; each runs with newly written input files. The
// separate tests cover what a script cannot show alone: mode bits, exact times, file contents,
// names built at run time and the names returned for temporary files. The last test uses a second
// script thread and a named pipe to close a file during a write.
extern const CFuncDef kFileFunctions[];
extern const int kFileFunctionCount;

namespace {

// Every "$D" of a script becomes the test's folder.
std::string InFolder(const char* source, const std::string& folder) {
  std::string text = source;
  // The search goes on behind the inserted path, so the path itself is never expanded, even if it
  // contains "$D".
  for (size_t at = text.find("$D"); at != std::string::npos; at = text.find("$D", at + folder.size()))
    text.replace(at, 2, folder);
  return text;
}

class FileTest : public ScriptTest {
 protected:
  // Hands back the result of Run, which the tests expect to be 0 when a script ends without an
  // error.
  int RunIn(const char* source) { return E->Run(InFolder(source, Dir.Path()).c_str()); }
  std::string Expected(const char* output) const { return InFolder(output, Dir.Path()); }
  // Takes a name relative to the test's folder. Every failure of stat counts as "does not exist".
  bool Exists(const std::string& name) const {
    struct stat info;
    return stat((Dir / name).c_str(), &info) == 0;
  }
  // GoogleTest makes a new fixture object for each test, so files of one test are not seen by the
  // next.
  TempFolder Dir;
};

class FileTraceTest : public FileTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(FileTraceTest, Traces) {
  const TraceCase& c = GetParam();
  // Ten different letters, so a character read back tells its offset: 'e' is offset 4, 'h' is 7
  // and 'i' is 8.
  Dir.Write("abc.txt", "abcdefghij");
  // Holds the different line ends for Gets: CR LF after "one", LF after "two", an empty line, a CR
  // inside "three\rfour" that stays in the text, and a last line without any end.
  Dir.Write("lines.txt", "one\r\ntwo\n\nthree\rfour\r\nlast");
  // The script runs while the arguments are evaluated, so ExpectTrace finds the finished output in
  // E.
  ExpectTrace(*E, c, RunIn(c.source), Expected(c.output));
}

// Some results need working out. In the seek case, reading 'e' leaves position 5, two further is 7
// for 'h', and two before the end is 8 for 'i', so Tell gives 9. Puts ends a line with one byte:
// "alpha" and "beta" make 6 + 5 = 11. The lock from -5 over -1 bytes is stored as offset 0 and
// size 10, the length of the file. GetAttribute gives -1 for a missing file, 16 for a folder and
// 128 for a plain file, whereas a failed SetAttribute answers 0.
const TraceCase kTraceCases[] = {
    {"written bytes, zero bytes included, read back with their length; Close answers TRUE",
     "new f = instance File(\"$D/out.bin\"); f->Open(\"wb\"); new z = \"abxcd\"; z->PutByte(2, 0); f->Write(z);"
     "trace f->Tell(), \" \", f->Close(), \" \"; f->Open(\"rb\"); new s = f->Read(-1); trace s->Len(), \" \","
     "f->GetLength(), \" \", s->Left(2), s->Right(2), \" \", f->Tell(); f->Close();",
     "5 TRUE 5 5 abcd 5"},
    {"Write with a count writes at most that many bytes; a negative count writes all",
     "new f = instance File(\"$D/part.txt\"); f->Open(\"wb\"); f->Write(\"12345\", 2); f->Write(\"abc\", -1);"
     "f->Write(\"xyz\", 0); f->Write(\"!\", 9); f->Close(); f->Open(\"rb\"); trace f->Read(100); f->Close();",
     "12abc!"},
    {"Read counts above the length or below 0 read to the end; at the end an empty string",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); trace f->Read(3), \"|\"; trace f->Read(1000), \"|\";"
     "new e = f->Read(5); trace e->Len(), \"|\", typeof(e), \"|\"; f->Seek(\"SEEK_SET\", 8); trace f->Read(-1);",
     "abc|defghij|0|String|ij"},
    {"Seek from the start, the current position and the end",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); f->Seek(\"SEEK_SET\", 4); trace f->Read(1);"
     "f->Seek(\"SEEK_CUR\", 2); trace f->Read(1); f->Seek(\"SEEK_END\", -2); trace f->Read(1), \" \", f->Tell();"
     "f->Seek(\"SEEK_SET\", 0); trace \" \", f->Tell();",
     "ehi 9 0"},
    {"a second Open keeps the first stream and mode",
     "new f = instance File(\"$D/abc.txt\"); trace f->Open(\"rb\"), \" \", f->Open(\"wb\"), \" \", f->Read(3);"
     "f->Close(); trace \" \", f->GetLength();",
     "TRUE TRUE abc 10"},
    {"Close of a closed file answers FALSE; a closed file may be opened again",
     "new f = instance File(\"$D/abc.txt\"); trace f->Close(), \" \"; f->Open(\"rb\"); f->Close();"
     "trace f->Close(), \" \", f->Open(\"rb\"), \" \", f->Read(2); f->Close();",
     "FALSE FALSE TRUE ab"},
    {"Gets removes CR LF, LF and a lone CR; an empty line and the end give empty strings",
     "new f = instance File(\"$D/lines.txt\"); f->Open(\"rb\");"
     "trace \"[\", f->Gets(), \"][\", f->Gets(), \"][\", f->Gets(), \"][\", f->Gets(), \"][\", f->Gets(), \"]\";"
     "new rest = f->Gets(); trace typeof(rest);"
     "f->Close();",
     "[one][two][][three\rfour][last]empty"},
    {"Puts writes the text and a line end",
     "new f = instance File(\"$D/puts.txt\"); f->Open(\"wb\"); trace f->Puts(\"alpha\"), \" \"; f->Puts(\"beta\");"
     "f->Close(); f->Open(\"rb\"); trace f->GetLength(), \" \", f->Gets(), \",\", f->Gets(); f->Close();",
     "TRUE 11 alpha,beta"},
    {"Putv then Getv gives equal values; Getv at the end leaves the answer empty",
     "new f = instance File(\"$D/values.bin\"); f->Open(\"w+b\"); trace f->Putv(<< 1, \"two\", 3.5 >>), \" \";"
     "f->Putv(\"text\"); f->Seek(\"SEEK_SET\", 0); new v = f->Getv(); new t = f->Getv(); new e = f->Getv();"
     "trace v[0], v[1], v[2], \" \", t, \" \", typeof(e); f->Close();",
     "TRUE 1two3.5 text empty"},
    {"Printf formats its arguments into the file",
     "new f = instance File(\"$D/printf.txt\"); f->Open(\"wb\"); f->Printf(\"%d-%s|%03d\", 7, \"x\", 5); f->Close();"
     "f->Open(\"rb\"); trace f->Read(-1); f->Close();",
     "7-x|005"},
    {"GetLength of a closed file is the named file's length, 0 when there is none",
     "trace instance File(\"$D/abc.txt\")->GetLength(), \" \", instance File(\"$D/none.txt\")->GetLength();",
     "10 0"},
    {"a lock from -5 over -1 bytes covers the whole file; UnLock answers TRUE once and resets the fields",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"r+b\"); trace f->Lock(-5, -1), \" \", f.IsLocked, \" \","
     "f.LockOffset, \" \", f.LockSize, \"|\"; trace f->UnLock(), \" \", f.IsLocked, \" \", f.LockOffset, \" \","
     "f.LockSize, \"|\", f->UnLock(); f->Close();",
     "TRUE TRUE 0 10|TRUE FALSE 0 0|FALSE"},
    {"a locked range is released by Close, so another object may lock it",
     "new a = instance File(\"$D/abc.txt\"); new b = instance File(\"$D/abc.txt\"); a->Open(\"r+b\");"
     "b->Open(\"r+b\"); trace a->Lock(2, 3), \" \"; a->Close(); trace b->Lock(0, 10), \" \", b->UnLock(); b->Close();",
     "TRUE TRUE TRUE"},
    {"Rename keeps an open stream; FileName then holds the new name as given",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); trace f->Rename(\"$D\\\\moved.txt\"), \" \", f.FileName,"
     "\" \", f->Read(3), \" \"; f->Close(); trace f->Open(\"rb\"), \" \", f->Read(2); f->Close();"
     "trace \" \", instance File(\"$D/abc.txt\")->Rename(\"$D/x.txt\");",
     "TRUE $D\\moved.txt abc TRUE ab FALSE"},
    {"Remove closes an open file and deletes it; a second Remove answers FALSE",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); f->Lock(0, 4); trace f->Remove(), \" \", f->Remove(),"
     "\" \", f->GetLength(), \" \", f.IsLocked, \" \", f->Close();",
     "TRUE FALSE 0 FALSE FALSE"},
    {"Access: the file exists and is readable; a folder and a missing file do not count",
     "trace instance File(\"$D/abc.txt\")->Access(ACCESS_EXIST), instance File(\"$D/abc.txt\")->Access(ACCESS_READ_WRITE),"
     "instance File(\"$D\")->Access(ACCESS_EXIST), instance File(\"$D/none\")->Access(ACCESS_EXIST);",
     "TRUETRUEFALSEFALSE"},
    {"a read-only file opens for reading and refuses writing",
     "new f = instance File(\"$D/abc.txt\"); trace f->SetAttribute(FILE_ATTRIBUTE_READONLY) != 0, \" \","
     "f->GetAttribute() & FILE_ATTRIBUTE_READONLY, \" \", f->Access(ACCESS_READ), f->Access(ACCESS_WRITE), \" \";"
     "trace f->Open(\"rb\"), \" \", f->Read(3); f->Close(); f->SetAttribute(FILE_ATTRIBUTE_NORMAL);"
     "trace \" \", f->GetAttribute() & FILE_ATTRIBUTE_READONLY, f->Access(ACCESS_WRITE);",
     "TRUE 1 TRUEFALSE TRUE abc 0TRUE"},
    {"SetAccessMode makes the file read-only when the second flag is TRUE, writable otherwise",
     "new f = instance File(\"$D/abc.txt\"); f->SetAccessMode(TRUE, TRUE); trace f->GetAttribute() & 1;"
     "f->SetAccessMode(FALSE, FALSE); trace f->GetAttribute() & 1; f->SetAccessMode(TRUE, FALSE);"
     "trace f->GetAttribute() & 1;",
     "100"},
    {"the attributes of a missing file, a folder and a file",
     "trace instance File(\"$D/none\")->GetAttribute(), \" \", instance File(\"$D\")->GetAttribute(), \" \","
     "instance File(\"$D/abc.txt\")->GetAttribute(), \" \", instance File(\"$D/none\")->SetAttribute(1);",
     "-1 16 128 0"},
    {"the file-attribute and access constants",
     "trace FILE_ATTRIBUTE_READONLY, \" \", FILE_ATTRIBUTE_HIDDEN, \" \", FILE_ATTRIBUTE_SYSTEM, \" \","
     "FILE_ATTRIBUTE_DIRECTORY, \" \", FILE_ATTRIBUTE_ARCHIVE, \" \", FILE_ATTRIBUTE_ENCRYPTED, \" \","
     "FILE_ATTRIBUTE_NORMAL, \" \", FILE_ATTRIBUTE_TEMPORARY, \" \", FILE_ATTRIBUTE_SPARSE_FILE, \" \","
     "FILE_ATTRIBUTE_REPARSE_POINT, \" \", FILE_ATTRIBUTE_COMPRESSED, \" \", FILE_ATTRIBUTE_OFFLINE, \" \","
     "FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, \"|\", ACCESS_EXIST, ACCESS_WRITE, ACCESS_READ, ACCESS_READ_WRITE;",
     "1 2 4 16 32 64 128 256 512 1024 2048 4096 8192|0246"},
    {"CopyTo copies the bytes; the copy of an empty file is empty",
     "new f = instance File(\"$D/abc.txt\"); trace f->CopyTo(\"$D/copy.txt\"), \" \";"
     "trace instance File(\"$D/copy.txt\")->GetLength(), \" \"; new e = instance File(\"$D/empty\"); e->Open(\"wb\");"
     "e->Close(); trace e->CopyTo(\"$D/empty2\"), \" \", instance File(\"$D/empty2\")->Access(ACCESS_EXIST),"
     "instance File(\"$D/empty2\")->GetLength();",
     "TRUE 10 TRUE TRUE0"},
    {"a WString name names the same file as the String of its characters",
     "new f = instance File(instance WString(\"$D/abc.txt\")); f->Open(\"rb\"); trace f->Read(4), \" \", typeof(f.FileName);"
     "f->Close();",
     "abcd WString"},
    {"DirectFile appends to an existing file; Close twice closes nothing twice",
     "new d = instance DirectFile(\"$D/abc.txt\"); d->Open(); d->Write(\"XY\"); d->Write(\"Z\"); d->Close();"
     "d->Close(); d->Open(); d->Write(\"!\"); d = 0; new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\");"
     "trace f->Read(-1); f->Close();",
     "abcdefghijXYZ!"},
    {"DirectFile creates a missing file",
     "new d = instance DirectFile(\"$D/new.log\"); d->Open(); d->Write(\"entry\"); d->Close();"
     "trace instance File(\"$D/new.log\")->GetLength();",
     "5"},
};

INSTANTIATE_TEST_SUITE_P(File, FileTraceTest, ::testing::ValuesIn(kTraceCases));

class FileErrorTest : public FileTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FileErrorTest, ReportsTheError) {
  const ErrorCase& c = GetParam();
  // Written anew for each case, so that a closed-file error cannot come from a missing file.
  Dir.Write("abc.txt", "abcdefghij");
  // The return code is not looked at; the error and the trace are checked through E below.
  E->Run(InFolder(c.source, Dir.Path()).c_str());
  ExpectReport(*E, c, Expected(c.output));
}

// Put in front of a script whose failing call needs no further look. A case that has to inspect an
// object after the error brings its own handler instead.
#define ON_ERROR "onerror { trace \"caught\"; return; }; "

// In the nested cases each handler traces its letter, installs the next handler and then makes the
// next failing call, so "tgpvw" proves that Tell, Gets, Puts, Getv and Putv failed one after
// another. IsLocked is set by hand before UnLock, because UnLock on an object that is not locked
// answers FALSE without an error. The lower-case seek origin is tried after two bytes were read;
// Tell still gives 2, so the position did not move. The second DirectFile fails while the first
// can still write from inside the handler.
const ErrorCase kErrorCases[] = {
    {"Open of a missing file for reading", ON_ERROR "new f = instance File(\"$D/none\"); f->Open(\"rb\");",
     ERR_FILE_OPEN_ERROR, "caught"},
    {"Open for writing in a missing folder", ON_ERROR "instance File(\"$D/no/such\")->Open(\"wb\");",
     ERR_FILE_OPEN_ERROR, "caught"},
    {"Read of a closed file", ON_ERROR "instance File(\"$D/abc.txt\")->Read(1);", ERR_TRY_TO_USE_CLOSED_FILE,
     "caught"},
    {"Write of a closed file", ON_ERROR "instance File(\"$D/abc.txt\")->Write(\"x\");", ERR_TRY_TO_USE_CLOSED_FILE,
     "caught"},
    {"Tell, Gets, Puts, Getv and Putv of a closed file", ON_ERROR
     "new f = instance File(\"$D/abc.txt\"); onerror { trace \"t\"; onerror { trace \"g\"; onerror { trace \"p\";"
     "onerror { trace \"v\"; onerror { trace \"w\"; return; }; f->Putv(1); }; f->Getv(); }; f->Puts(\"x\"); };"
     "f->Gets(); }; f->Tell();",
     ERR_TRY_TO_USE_CLOSED_FILE, "tgpvw"},
    {"Seek, Lock and UnLock of a closed file", ON_ERROR
     "new f = instance File(\"$D/abc.txt\"); onerror { trace \"s\"; onerror { trace \"l\"; onerror { trace \"u\";"
     "return; }; f.IsLocked = TRUE; f->UnLock(); }; f->Lock(0, 1); }; f->Seek(\"SEEK_SET\", 0);",
     ERR_TRY_TO_USE_CLOSED_FILE, "slu"},
    {"a seek origin in lower case moves nothing",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); f->Read(2); onerror { trace f->Tell(); f->Close();"
     "return; }; f->Seek(\"seek_set\", 0);",
     ERR_WRONG_PARAMETERS, "2"},
    {"IsLocked that is not a boolean",
     "new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); f.IsLocked = 1; onerror { trace \"caught\"; return; };"
     "f->UnLock();",
     ERR_MUST_BE_BOOLEAN, "caught"},
    {"a missing file has no times", ON_ERROR "instance File(\"$D/none\")->GetModifTime();", ERR_FILE_OPEN_ERROR,
     "caught"},
    {"DirectFile Write while closed", ON_ERROR "instance DirectFile(\"$D/abc.txt\")->Write(\"x\");",
     ERR_TRY_TO_USE_CLOSED_FILE, "caught"},
    {"a second DirectFile on an open file, as no sharing is allowed",
     "new a = instance DirectFile(\"$D/abc.txt\"); a->Open(); onerror { a->Write(\"!\"); trace \"caught\"; return; };"
     "new b = instance DirectFile(\"$D/abc.txt\"); b->Open();",
     ERR_FILE_OPEN_ERROR, "caught"},
    {"DirectFile in a missing folder", ON_ERROR "instance DirectFile(\"$D/no/such\")->Open();", ERR_FILE_OPEN_ERROR,
     "caught"},
    {"GetTempFileName in a missing folder", ON_ERROR "GetTempFileName(\"$D/no\", \"tmp\");", ERR_FILE_OPEN_ERROR,
     "caught"},
};

INSTANTIATE_TEST_SUITE_P(File, FileErrorTest, ::testing::ValuesIn(kErrorCases));

// Pins the number of records in the table, so it has to change together with the table.
TEST_F(FileTest, BindsThirtyTwoRecords) { EXPECT_EQ(32, kFileFunctionCount); }

TEST_F(FileTest, ErrorTextsNameTheFile) {
  Dir.Write("abc.txt", "abc");
  RunIn("new f = instance File(\"$D/none.txt\"); onerror { return; }; f->Open(\"rb\");");
  // The error text must hold the full path in single quotes, not only the name inside the folder.
  EXPECT_NE(std::string::npos, E->Errors().find("'" + Dir.Path() + "/none.txt'")) << E->Errors();
  E->ClearOutput();
  RunIn("new f = instance File(\"$D/abc.txt\"); onerror { return; }; f->Read(1);");
  // Here the file exists but was never opened, so the name must come from the object and not from
  // a failed open.
  EXPECT_NE(std::string::npos, E->Errors().find(Dir.Path() + "/abc.txt")) << E->Errors();
  E->ClearOutput();
  RunIn("new f = instance File(\"$D/abc.txt\"); f->Open(\"rb\"); onerror { return; }; f->Seek(\"SEEK_set\", 1);");
  // For a wrong origin the text must repeat the word as the script wrote it. One part in small
  // letters is enough to make it wrong.
  EXPECT_NE(std::string::npos, E->Errors().find("SEEK_set")) << E->Errors();
}

TEST_F(FileTest, ReadOnlyFileRefusesWriteModes) {
  Dir.Write("ro.txt", "keep");
  // Removes the write permission for everybody. The system does not hold a superuser to these
  // bits, so in such a run the refusal has to come from File itself.
  chmod((Dir / "ro.txt").c_str(), 0444);
  for (const char* mode : {"wb", "ab", "r+b"}) {
    // Without this the output would add up over the rounds and the second comparison would see
    // "refused" twice.
    E->ClearOutput();
    std::string source = "new f = instance File(\"$D/ro.txt\"); onerror { trace \"refused\"; return; }; f->Open(\"";
    source += mode;
    source += "\");";
    E->Run(InFolder(source.c_str(), Dir.Path()).c_str());
    EXPECT_EQ("refused", E->Output()) << mode;
    EXPECT_TRUE(Reports(E->Errors(), ERR_FILE_OPEN_ERROR)) << mode;
  }
  // "wb" normally empties a file on opening, so the unchanged content shows that the refusal came
  // before that.
  EXPECT_EQ("keep", Dir.Read("ro.txt"));
}

// A name longer than 260 characters would be cut to another file's name:
// it is refused, and nothing of that shorter name is created.
TEST_F(FileTest, OverLongNamesAreRefused) {
  // Makes the whole path exactly 300 characters: with a folder path of 20, one '/' and 279 times
  // 'n'. The folder path must be shorter than 299 characters, or the unsigned subtraction wraps
  // round.
  std::string name = Dir.Path() + "/" + std::string(300 - Dir.Path().size() - 1, 'n');
  // This is the path that would result from cutting at 260. It still lies in the test's folder, so
  // a file made there by mistake is found by stat.
  std::string cut = name.substr(0, 260);
  std::string source = "new f = instance File(\"" + name + "\"); onerror { trace \"refused\"; return; }; f->Open(\"wb\");";
  E->Run(source.c_str());
  EXPECT_EQ("refused", E->Output());
  EXPECT_TRUE(Reports(E->Errors(), ERR_FILE_OPEN_ERROR)) << E->Errors();
  struct stat info;
  // A result other than 0 means that stat found no file under the shortened name.
  EXPECT_NE(0, stat(cut.c_str(), &info));
  E->ClearOutput();
  // DirectFile creates missing files too, so it needs the same check on the same two names.
  source = "new d = instance DirectFile(\"" + name + "\"); onerror { trace \"refused\"; return; }; d->Open();";
  E->Run(source.c_str());
  EXPECT_EQ("refused", E->Output());
  EXPECT_NE(0, stat(cut.c_str(), &info));
}

// A copy that fails reports its error and answers FALSE; a handler takes
// the error so that the script can look at the answer.
TEST_F(FileTest, FailedCopyAnswersFalse) {
  Dir.Write("abc.txt", "abc");
  // The first copy lacks its source and the second its target folder. Both answers appear in one
  // trace, so the script must go on after each error.
  RunIn("global take = <| |>; handler 65, take; trace instance File(\"$D/none\")->CopyTo(\"$D/copy\"), \" \","
        "instance File(\"$D/abc.txt\")->CopyTo(\"$D/no/copy\");");
  EXPECT_EQ("FALSE FALSE", E->Output()) << E->Errors();
  // A missing source must not leave an empty target behind.
  EXPECT_FALSE(Exists("copy"));
}

TEST_F(FileTest, CopyKeepsTheBytesAndTheModificationTime) {
  std::string content;
  // The values run through all of 0 to 250 and repeat every 251 bytes, so zero, CR and LF occur
  // and a changed line end would show. As 251 does not divide a power of two, neighbouring blocks
  // of such a size differ: 4096 bytes further on, the pattern is shifted by 80. A lost or repeated
  // block is therefore noticed.
  for (int i = 0; i < 100000; ++i) content += (char)(i * 7 % 251);
  Dir.Write("big.bin", content);
  // The first entry is the access time and the second the modification time. They differ, so a
  // copy that took the wrong one would fail the check.
  struct timespec times[2] = {{1500000000, 0}, {1600000000, 0}};
  ASSERT_EQ(0, utimensat(AT_FDCWD, (Dir / "big.bin").c_str(), times, 0));
  EXPECT_EQ(0, RunIn("trace instance File(\"$D/big.bin\")->CopyTo(\"$D/copy.bin\");")) << E->Errors();
  EXPECT_EQ("TRUE", E->Output());
  EXPECT_EQ(content, Dir.Read("copy.bin"));
  struct stat info;
  ASSERT_EQ(0, stat((Dir / "copy.bin").c_str(), &info));
  // Far in the past, so the time of the copying itself cannot pass by accident.
  EXPECT_EQ(1600000000, (long)info.st_mtime);
}

// Two objects on one file exclude each other's ranges, as two handles do.
// The busy range is tried again for a while before the lock gives up; a
// failed lock records nothing.
TEST_F(FileTest, LockedRangeRefusesAnotherObject) {
  Dir.Write("abc.txt", "abcdefghij");
  // Object a holds bytes 0 to 4. Bytes 3 to 6 overlap it at 3 and 4 and are refused, while 5 to 9
  // only touch it and are granted. Both objects live in one process, and ordinary POSIX record
  // locks belong to the process, so those alone would not keep the two apart.
  EXPECT_EQ(0, RunIn("new a = instance File(\"$D/abc.txt\"); new b = instance File(\"$D/abc.txt\");"
                     "a->Open(\"r+b\"); b->Open(\"r+b\"); trace a->Lock(0, 5), \" \", b->Lock(3, 4), \" \", b.IsLocked,"
                     "\" \", b.LockSize, \" \", b->UnLock(), \" \", b->Lock(5, 5), \" \", b->UnLock(); a->Close(); b->Close();"))
      << E->Errors();
  EXPECT_EQ("TRUE FALSE FALSE 0 FALSE TRUE TRUE", E->Output());
}

// Times are set and read as local standard time.
TEST_F(FileTest, TimesAreSetAndRead) {
  const char* zone = getenv("TZ");
  // Copied at once, because the text behind the pointer from getenv may change with the setenv
  // below.
  std::string saved = zone ? zone : "";
  // With UTC as the local zone the seconds expected below are the same on every machine. tzset
  // makes the C library take up the new zone.
  setenv("TZ", "UTC", 1);
  tzset();
  Dir.Write("abc.txt", "x");
  // The arguments 10, 20, 30 are the time of day, and 5, 6, 2020 are day, month and year. Access
  // time is set after modification time, and both are read back afterwards, so setting one must
  // keep the other.
  EXPECT_EQ(0, RunIn("new f = instance File(\"$D/abc.txt\"); trace f->SetModifTime(instance TimeDate(10, 20, 30, 0, 5, 6, 2020)),"
                     "\" \", f->SetAccessTime(instance TimeDate(1, 2, 3, 0, 4, 5, 2019)), \" \";"
                     "trace f->GetModifTime()->Print(), \"|\", f->GetAccessTime()->Print(), \"|\", typeof(f->GetCreateTime());"))
      << E->Errors();
  EXPECT_EQ("1 1 05/06/2020 10:20:30|04/05/2019 01:02:03|TimeDate", E->Output());
  struct stat info;
  ASSERT_EQ(0, stat((Dir / "abc.txt").c_str(), &info));
  // 5 June 2020 10:20:30 UTC in seconds since 1970; the access time below is 4 May 2019 01:02:03.
  EXPECT_EQ(1591352430, (long)info.st_mtime);
  EXPECT_EQ(1556931723, (long)info.st_atime);
  // The zone belongs to the process, so later tests need the old one. An unset TZ is removed again
  // and not set to an empty text, which would mean something else.
  if (zone) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST_F(FileTest, TemporaryNames) {
  const char* tmp = getenv("TMPDIR");
  // An empty TMPDIR counts as not set.
  std::string folder = tmp && *tmp ? tmp : "/tmp";
  if (folder.back() != '/') folder += '/';
  // The second folder name ends in a backslash, and its result is still expected with a single '/'
  // before the file name.
  EXPECT_EQ(0, RunIn("trace GetTempPath(), \"|\", GetTempFileName(\"$D\", \".html\"), \"|\","
                     "GetTempFileName(\"$D\\\\\", \"abcdefghijkl\");"))
      << E->Errors();
  std::string out = E->Output();
  // The trace has three parts with '|' between them. If the first mark is missing, the second
  // search fails as well, so the one assertion covers both.
  size_t first = out.find('|'), second = out.find('|', first + 1);
  ASSERT_NE(std::string::npos, second) << out;
  EXPECT_EQ(folder, out.substr(0, first));
  std::string html = out.substr(first + 1, second - first - 1);
  std::string other = out.substr(second + 1);
  // "pt", one to six digits, the extension without its dot (cut to nine characters).
  auto matches = [](const std::string& name, const std::string& prefix, const std::string& extension) {
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    std::string rest = name.substr(prefix.size());
    if (rest.compare(0, 2, "pt") != 0) return false;
    size_t digits = rest.find('.');
    // The dot's index limits the number of digits: "pt" fills 0 and 1, so 3 means one digit and 8
    // means six. In "pt42.html" the dot is at 4 and the digits are at 2 and 3.
    if (digits == std::string::npos || digits < 3 || digits > 8) return false;
    for (size_t i = 2; i < digits; ++i)
      if (rest[i] < '0' || rest[i] > '9') return false;
    return rest.substr(digits + 1) == extension;
  };
  EXPECT_TRUE(matches(html, Dir.Path() + "/", "html")) << html;
  // The extension given has twelve letters without a dot; the first nine remain.
  EXPECT_TRUE(matches(other, Dir.Path() + "/", "abcdefghi")) << other;
  // Exists adds the folder itself, so the path and its '/' are cut off first. The name must
  // already belong to a file when it is returned.
  EXPECT_TRUE(Exists(html.substr(Dir.Path().size() + 1)));
  EXPECT_TRUE(Exists(other.substr(Dir.Path().size() + 1)));
  EXPECT_EQ("", Dir.Read(html.substr(Dir.Path().size() + 1)));
  E->ClearOutput();
  // No folder is given here, so the file need not lie in the test's folder, and the script removes
  // it itself.
  EXPECT_EQ(0, E->Run("new n = GetTempFileName(\"\", \".tmp\"); trace n->Len() > 0; instance File(n)->Remove();"));
  EXPECT_EQ("TRUE", E->Output()) << E->Errors();
}

// ---------------------------------------------------------------- threads

class FileThreadTest : public InterpreterFixture {
 protected:
  TempFolder Dir;
};

// Write gives the global lock up while the bytes go out. A script thread
// that closes the same object meanwhile must not pull the stream away from
// under the write: the close is answered at once, and the stream is closed
// when the write has finished with it. The write goes into a pipe whose
// reader waits a while, so that the write is still blocked when the other
// thread runs, after a delay that lets the write begin.
TEST_F(FileThreadTest, CloseDuringWriteLeavesTheStreamToTheWrite) {
  std::string pipe = Dir / "pipe";
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  size_t received = 0;
  // Must be started before the script: opening a pipe for writing blocks until a reader has opened
  // it, and the other way round.
  std::thread reader([&] {
    int fd = open(pipe.c_str(), O_RDONLY);
    if (fd < 0) return;
    // The write fills the pipe and blocks at once, the other script thread closes after 0.2
    // seconds, and reading starts only at 0.5, so the close falls into the middle of the write.
    usleep(500000);
    char block[4096];
    // read gives 0 only when the pipe is empty and its writing end is closed, so the loop also
    // waits for the stream to be closed in the end.
    for (ssize_t n; (n = read(fd, block, sizeof block)) > 0;) received += (size_t)n;
    close(fd);
  });
  // 10 bytes doubled 15 times: 327680 bytes, five times what a pipe holds.
  int code = Run(InFolder("global f = instance File(\"$D/pipe\"); f->Open(\"wb\"); global closed = 0;"
                          "new s = \"0123456789\"; new i = 0; while (i < 15) { s = s @ s; i = i + 1; }"
                          "Zelk->OpenThread(<| param v; Zelk->Delay(0.2); global closed = f->Close(); |>, << >>);"
                          "f->Write(s); trace closed, \" \", f->Close();",
                          Dir.Path()));
  // After the join the count is complete and can be read without an atomic, as the reader has
  // ended.
  reader.join();
  EXPECT_EQ(0, code) << Out.Errors;
  // closed starts as 0, so TRUE shows that the other thread's Close had been answered by then. The
  // second Close gives FALSE because the object already counts as closed.
  EXPECT_EQ("TRUE FALSE", Out.Text) << Out.Errors;
  // All 10 * 32768 bytes arrived, so the early close cut nothing off.
  EXPECT_EQ(327680u, received);
}

}  // namespace
