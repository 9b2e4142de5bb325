// Script tests of the built-in class `Dir` on a folder of known entries: the
// constructors and the directory styles, the sorted and unsorted listings
// with and without patterns, entry access with its errors, access checks,
// dates and sizes, attributes and access modes, making, removing and
// changing directories, and the drive list.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <utime.h>

#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "ValueServices.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Runs short scripts against a real temporary folder and compares what they trace, or the error
// they report, with fixed text. The fixture fills the folder, declares the one script method that
// the constructors need, and puts the working directory of the process back after each test.
// Source and expected text both pass through InFolder, so the tables can name a folder whose path
// is known only at run time. Two parameterized tests walk the tables of good and of failing
// scripts; the other script tests first prepare the file system or afterwards look at it directly,
// for times, mode bits and the current directory.
extern const CFuncDef kDirMethods[];
extern const int kDirMethodCount;

namespace {

// The constructors of `Dir` call `ReplaceAll` on the name, which a script
// library provides; the tests declare a plain one.
const char kReplaceAll[] =
    "new String::ReplaceAll(refer object String, refer object String) = <| param from, to; new out = \"\";"
    " new at = 0; new k = self->Find(from, at); while (k >= 0) { out @= self->Mid(at, k - at); out @= to;"
    " at = k + from->Len(); if (at >= self->Len()) break; k = self->Find(from, at); }"
    " if (at < self->Len()) out @= self->Tail(at); self->CopyString(out); |>;\r\n";

// Traces every entry of a listing as name:size:attributes, then "|".
#define SHOW                                                                                                 \
  "new files = <| param d; new i = 0; while (i < d->GetNumbFiles()) { trace d->FileName(i), \":\","          \
  " d->FileSize(i), \":\", d->FileAttr(i), \" \"; ++i; } trace \"|\"; |>;"                                   \
  "new subs = <| param d; new i = 0; while (i < d->GetNumbSubDir()) { trace d->SubDirName(i), \" \"; ++i; }" \
  " trace \"|\"; |>;"

// Replaces "$D" by the folder, "$B" by the folder in backslash form and "$W"
// by the backslash form as a script's string literal writes it (each
// backslash doubled).
std::string InFolder(const char* text, const std::string& folder) {
  // For the folder /tmp/x the first becomes \tmp\x and the second \\tmp\\x, which a script literal
  // turns back into \tmp\x.
  std::string backslashed, literal;
  for (char c : folder) {
    backslashed += c == '/' ? std::string("\\") : std::string(1, c);
    literal += c == '/' ? std::string("\\\\") : std::string(1, c);
  }
  std::string out = text;
  // A '$' that is the last character ends the loop, and one before another letter stays in the
  // text. Going on from the next position keeps such a '$' from being found again and again.
  for (size_t at = out.find('$'); at != std::string::npos && at + 1 < out.size(); at = out.find('$', at + 1)) {
    if (out[at + 1] == 'D')
      out.replace(at, 2, folder);
    else if (out[at + 1] == 'B')
      out.replace(at, 2, backslashed);
    else if (out[at + 1] == 'W')
      out.replace(at, 2, literal);
  }
  return out;
}

// A folder with the files B (2 bytes), a (1 byte), C (3 bytes), x.txt, y.log
// and the sub-directory sub; the current directory is restored afterwards.
class DirTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    char here[4096];
    // Has to be read before a script runs, as ChangeDir moves the whole process. If getcwd fails,
    // for example because the path does not fit the buffer, the test returns to the root instead.
    Home = getcwd(here, sizeof here) ? here : "/";
    // In byte order B and C come before a, but without regard to case a comes first, so a sorted
    // listing can be told from an unsorted one. The five sizes differ, which ties each traced size
    // to its name.
    Folder.Write("B", "bb");
    Folder.Write("a", "a");
    Folder.Write("C", "ccc");
    Folder.Write("x.txt", "xxxx");
    Folder.Write("y.log", "yyyyy");
    mkdir((Folder / "sub").c_str(), 0755);
    // Must precede the first script that makes a Dir, because the constructors call this method.
    Services().RunDeclaration(kReplaceAll);
  }
  void TearDown() override {
    // The working directory is shared by the whole process, so a change left behind would reach
    // the tests that run later. ADD_FAILURE records the problem without leaving the function, so
    // the base class is still torn down.
    if (chdir(Home.c_str()) != 0) ADD_FAILURE() << "cannot return to " << Home;
    ScriptTest::TearDown();
  }
  int RunIn(const char* source) { return E->Run(InFolder(source, Folder.Path()).c_str()); }
  std::string Expected(const char* text) const { return InFolder(text, Folder.Path()); }
  std::string Cwd() const {
    char here[4096];
    return getcwd(here, sizeof here) ? here : "";
  }

  TempFolder Folder;
  std::string Home;
};

class DirTraceTest : public DirTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(DirTraceTest, Traces) {
  const TraceCase& c = GetParam();
  // The order in which RunIn and Expected are evaluated is open. It does not matter here, as
  // Expected depends only on the folder path and not on the run.
  ExpectTrace(*E, c, RunIn(c.source), Expected(c.output));
}

class DirErrorTest : public DirTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(DirErrorTest, ReportsAndChangesNothing) {
  const ErrorCase& c = GetParam();
  // The return code is dropped: what counts is the reported error and the trace, and ExpectReport
  // gets both through E.
  RunIn(c.source);
  ExpectReport(*E, c, Expected(c.output));
}

// Some expected values need working out. The pattern "?" matches any one-character name, so it
// finds a, B and C but also the directory ".", traced as "./". Four directories are counted after
// a full read: "./", "../", "sub/" and the drive "/". A WString of n characters holds 2n + 1 bytes
// in Data: 11 for the five of x.txt, 3 for the single "/", whose last character is 47. Only a
// letter before ':' counts as a drive, so "C:sub" becomes "/sub/" while "1:\x" keeps its "1:".
const TraceCase kDirCases[] = {
    {"a name gets a closing '/'; the other style keeps it as given",
     "new d = instance Dir(\"$D/sub\"); trace d->GetName(), \"|\", d.DirStyle, \" \", d.IsWString, \"|\";"
     "new e = instance Dir(\"$D/sub\", DIRSTYLE_WITHOUTFD); trace e.DirName, \"|\", e.DirStyle, \"|\";"
     "new f = instance Dir(\"$D/\", DIRSTYLE_FD); trace f.DirName, \"|\", FD, SFD, DIRSTYLE_FD, DIRSTYLE_WITHOUTFD;",
     "$D/sub/|1 FALSE|$D/sub|2|$D/|//12"},
    {"a name in Windows form gets its native form; the other style keeps it as given",
     "trace instance Dir(\"$W\\\\sub\").DirName, \"|\", instance Dir(\"C:$W\\\\\").DirName, \"|\","
     "instance Dir(\"d:\\\\\\\\$W/sub\", DIRSTYLE_FD).DirName, \"|\", instance Dir(\"C:\").DirName, \"|\","
     "instance Dir(\"C:sub\").DirName, \"|\", instance Dir(\"1:\\\\x\").DirName, \"|\","
     "instance Dir(\"C:$W\", DIRSTYLE_WITHOUTFD).DirName;",
     "$D/sub/|$D/|$D/sub/|/|/sub/|1:/x/|C:$B"},
    {"Read sorts the files by name without regard to case and lists the dot entries, then the drive",
     SHOW "new d = instance Dir(\"$D\"); trace d->Read(), \"|\"; files(d); subs(d);",
     "TRUE|a:1:0 B:2:0 C:3:0 x.txt:4:0 y.log:5:0 |./ ../ sub/ / |"},
    {"Read with patterns sorts the files of all patterns together, lists a file of two patterns twice and adds the "
     "drive once",
     SHOW "new d = instance Dir(\"$D\"); trace d->Read(\"*.txt;;*.log;?\"), \"|\"; files(d); subs(d);"
          "d->Read(\"x*;*.txt\"); files(d);",
     "TRUE|a:1:0 B:2:0 C:3:0 x.txt:4:0 y.log:5:0 |./ / |x.txt:4:0 x.txt:4:0 |"},
    {"Read with patterns gives every directory one closing separator",
     SHOW
     "new d = instance Dir(\"$D\"); d->Read(\"s*;su*\"); subs(d); d->ReadWithoutLogicalDrive(\"s*;su*\"); subs(d);",
     "sub/ sub/ / |sub/ sub/ |"},
    {"ReadWithoutLogicalDrive keeps the order found and adds no drive",
     SHOW "new d = instance Dir(\"$D\"); trace d->ReadWithoutLogicalDrive(), \"|\"; files(d); subs(d);",
     "TRUE|B:2:0 C:3:0 a:1:0 x.txt:4:0 y.log:5:0 |./ ../ sub/ |"},
    {"ReadSubDirs fills only the directories",
     SHOW "new d = instance Dir(\"$D\"); trace d->ReadSubDirs(), \" \", d->GetNumbFiles(), \"|\"; subs(d);",
     "TRUE 0|./ ../ sub/ / |"},
    {"in the style without separators directory names stay bare",
     SHOW "new d = instance Dir(\"$D\", DIRSTYLE_WITHOUTFD); d->Read(\"s*\"); subs(d); trace d.DirName;", "sub / |$D"},
    {"a read in the separator style closes DirName",
     "new d = instance Dir(\"$D\"); d.DirName = \"$D/sub\"; d->Read(); trace d.DirName, \"|\", d->GetNumbFiles();",
     "$D/sub/|0"},
    {"a read of a missing directory answers FALSE and keeps the lists",
     "new d = instance Dir(\"$D\"); d->Read(); d.DirName = \"$D/none\"; trace d->Read(), \" \", d->GetNumbFiles(), \" "
     "\","
     "d->ReadSubDirs(), \" \", d->GetNumbSubDir();",
     "FALSE 5 FALSE 4"},
    {"an empty name ends the reads and checks without an answer",
     "new d = instance Dir(\"$D\"); d.DirName = \"\"; trace d->Read(), \"|\", d->Access(0), \"|\", d->GetSize(), \"|\","
     "d->Create(), \"|\", d->Remove();",
     "EMPTY|EMPTY|EMPTY|FALSE|FALSE"},
    {"names come out as WStrings with the same characters when asked",
     "new d = instance Dir(\"$D\"); d->Read(); d->EnableWString(TRUE); new w = d->FileName(3); new s = "
     "d->SubDirName(2);"
     "trace w->Len(), \" \", w.Data->Len(), \" \", s->Len(), \"|\"; d->EnableWString(FALSE); trace d->FileName(3);",
     "5 11 4|x.txt"},
    {"Access answers for directories and the drive, not for files",
     "new d = instance Dir(\"$D/sub\"); new f = instance Dir(\"$D/a\"); new n = instance Dir(\"$D/none\");"
     "new c = instance Dir(\"C:\", DIRSTYLE_WITHOUTFD); trace d->Access(0), f->Access(0), n->Access(0), c->Access(0),"
     "d->Access(6);",
     "TRUEFALSEFALSETRUETRUE"},
    {"the directory's own size and date; none for a missing directory",
     "new d = instance Dir(\"$D/sub\"); new n = instance Dir(\"$D/none\"); trace d->GetSize(), \" \","
     "d->GetDate()->Year() > 2000, \"|\", n->GetSize(), \"|\", n->GetDate();",
     "0 TRUE|EMPTY|EMPTY"},
    {"Create makes the directory once and closes DirName; Remove removes it once",
     "new d = instance Dir(\"$D/made\", DIRSTYLE_WITHOUTFD); d->SetDirStyle(DIRSTYLE_FD); trace d->Create(), \" \","
     "d.DirName, \" \", d->Create(), \"|\", d->Access(0), \" \", d->Remove(), \" \", d->Remove(), \" \", d->Access(0);",
     "TRUE $D/made/ FALSE|TRUE TRUE FALSE FALSE"},
    {"Create names a directory given in Windows form by its native path",
     "new d = instance Dir(\"C:$W\\\\made\", DIRSTYLE_WITHOUTFD); d->SetDirStyle(DIRSTYLE_FD); trace d->Create(),"
     "\" \", d.DirName, \" \"; d->EnableWString(TRUE); d.DirName = instance WString(\"C:$W\\\\made\");"
     "trace d->Create(), \" \", instance String(d.DirName), \" \", typeof(d.DirName), \" \", d->Remove();",
     "TRUE $D/made/ FALSE $D/made/ WString TRUE"},
    {"the drive list holds the one root as a WString",
     "new v = Dir::GetLogicalDriveList(); trace v->Len(), \" \", v[0].Data->Len(), \" \", v[0]->GetLastByte();",
     "1 3 47"},
};

INSTANTIATE_TEST_SUITE_P(Listings, DirTraceTest, ::testing::ValuesIn(kDirCases));

// Sets r before the handler exists, so a traced "unset" proves that the failing call never
// assigned its answer. The return in the handler ends the script there.
#define ON_ERROR "new r = \"unset\"; onerror { trace r; return; }; "

// After a read there are five files with the indexes 0 to 4, so GetNumbFiles() is the first index
// outside. Before a read the list is not yet a vector, which gives a different error from a bad
// index.
const ErrorCase kDirErrors[] = {
    {"an index equal to the number of files",
     "new d = instance Dir(\"$D\"); d->Read(); " ON_ERROR "r = d->FileSize(d->GetNumbFiles());", ERR_OUT_OF_VECTOR,
     "unset"},
    {"a negative sub-directory index", "new d = instance Dir(\"$D\"); d->Read(); " ON_ERROR "r = d->SubDirName(-1);",
     ERR_OUT_OF_VECTOR, "unset"},
    {"entries before any read", "new d = instance Dir(\"$D\"); " ON_ERROR "r = d->FileName(0);", ERR_MUST_BE_VECTOR,
     "unset"},
    {"dates of sub-directories before any read", "new d = instance Dir(\"$D\"); " ON_ERROR "r = d->SubDirDate(0);",
     ERR_MUST_BE_VECTOR, "unset"},
};

INSTANTIATE_TEST_SUITE_P(Errors, DirErrorTest, ::testing::ValuesIn(kDirErrors));

// Pins the size of the table, so adding or removing a record means changing this number too.
TEST(DirTable, HasTheClassRecords) { EXPECT_EQ(24, kDirMethodCount); }

TEST_F(DirTest, TheOtherConstructorsNameTheCurrentDirectory) {
  // The constructors take the name from the process, so the directory must be changed before the
  // script runs. The letters 'c' and 'Z' both give the current directory, while '1' is no drive
  // letter and leaves the name empty.
  ASSERT_EQ(0, chdir(Folder.Path().c_str()));
  EXPECT_EQ(0, E->Run("trace instance Dir().DirName, \"|\", instance Dir('c').DirName, \"|\","
                      "instance Dir('Z').DirName, \"|\", instance Dir('1').DirName, \"|\", instance Dir().DirStyle;"))
      << E->Errors();
  EXPECT_EQ(Expected("$D/|$D/|$D/||1"), E->Output());
}

TEST_F(DirTest, EntryDatesAreTheModificationTimesInLocalTime) {
  struct tm when = {};
  when.tm_year = 2001 - 1900;
  // tm_mon counts from 0, so this is February; Print shows the day first, hence 03/02/2001 for 3
  // February.
  when.tm_mon = 1;
  when.tm_mday = 3;
  when.tm_hour = 4;
  when.tm_min = 5;
  when.tm_sec = 6;
  // Lets mktime find out whether daylight saving applies on that day, so the hour stays 4 in any
  // time zone.
  when.tm_isdst = -1;
  struct utimbuf times;
  times.actime = times.modtime = mktime(&when);
  ASSERT_EQ(0, utime((Folder / "C").c_str(), &times));
  // Index 2 is C among the sorted files a, B, C and is sub among "./", "../", "sub/". Making an
  // entry inside sub after this call would change its modification time again.
  ASSERT_EQ(0, utime((Folder / "sub").c_str(), &times));
  EXPECT_EQ(0, RunIn("new d = instance Dir(\"$D\"); d->Read(); trace d->FileDate(2)->Print(), \"|\","
                     "d->SubDirDate(2)->Print(), \"|\", instance Dir(\"$D/sub\")->GetDate()->Print();"))
      << E->Errors();
  EXPECT_EQ("03/02/2001 04:05:06|03/02/2001 04:05:06|03/02/2001 04:05:06", E->Output());
}

TEST_F(DirTest, AttributesAndAccessModesChangeTheFileAndTheEntry) {
  // 0x21 is 33: bit 1 marks the file read-only and 32 is the archive attribute. Index 0 is a, the
  // first name in the sorted list.
  EXPECT_EQ(0, RunIn("new d = instance Dir(\"$D\"); d->Read(); trace d->SetFileAttribute(0, 0x21), \" \","
                     "d->FileAttr(0), \"|\";"))
      << E->Errors();
  struct stat info;
  ASSERT_EQ(0, stat((Folder / "a").c_str(), &info));
  // Read-only must clear the write bits of owner, group and others; after the way back only the
  // owner's bit is checked, as the umask may have withheld the others from the start.
  EXPECT_EQ(0u, info.st_mode & 0222u);
  EXPECT_EQ(0, RunIn("new d = instance Dir(\"$D\"); d->Read(); trace d->SetFileAttribute(0, 0x80), \" \","
                     "d->FileAttr(0) & 1, \"|\"; d->SetFileAccessMode(1, FALSE, TRUE);"))
      << E->Errors();
  ASSERT_EQ(0, stat((Folder / "a").c_str(), &info));
  EXPECT_NE(0u, info.st_mode & 0200u);
  ASSERT_EQ(0, stat((Folder / "B").c_str(), &info));
  EXPECT_EQ(0u, info.st_mode & 0222u);
  // The first call makes B writable again. Then the name stored in entry 2 is replaced by that of
  // a missing file, so the attribute call must answer 0 and leave the attribute in the entry at 0.
  EXPECT_EQ(0, RunIn("new d = instance Dir(\"$D\"); d->Read(); d->SetFileAccessMode(1, FALSE, FALSE);"
                     "d.Files[2][0] = \"gone\"; trace d->SetFileAttribute(2, 1), \" \", d->FileAttr(2);"))
      << E->Errors();
  ASSERT_EQ(0, stat((Folder / "B").c_str(), &info));
  EXPECT_NE(0u, info.st_mode & 0200u);
  // The output of the three runs adds up, as it is not cleared between them.
  EXPECT_EQ("1 33|1 0|0 0", E->Output());
}

TEST_F(DirTest, ChangeDirMakesTheDirectoryCurrentAndNamesIt) {
  // Each trace reads DirName after the ChangeDir before it in the same statement, so it shows the
  // effect of that call. The failed change keeps $D/sub/, and a bare "C:" stays in the current
  // directory instead of going to the root. In the last style the name gets no closing '/'.
  EXPECT_EQ(0, RunIn("new d = instance Dir(\"$D/sub\"); trace d->ChangeDir(), \"|\", d.DirName, \"|\";"
                     "trace d->ChangeDir(\"$D/none\"), \"|\", d.DirName, \"|\"; trace d->ChangeDir(\"$D\"), \"|\","
                     "d.DirName, \"|\", d->ChangeDir(\"C:\"), \"|\", d.DirName, \"|\";"
                     "trace d->ChangeDir(\"C:$W\\\\sub\"), \"|\", d.DirName, \"|\";"
                     "d->SetDirStyle(DIRSTYLE_WITHOUTFD); trace d->ChangeDir(\"$W\"), \"|\", d.DirName;"))
      << E->Errors();
  EXPECT_EQ(Expected("TRUE|$D/sub/|FALSE|$D/sub/|TRUE|$D/|TRUE|$D/|TRUE|$D/sub/|TRUE|$D"), E->Output());
  // getcwd gives a path without symbolic links, so this comparison needs a folder path that has
  // none either.
  EXPECT_EQ(Folder.Path(), Cwd());
}

}  // namespace
