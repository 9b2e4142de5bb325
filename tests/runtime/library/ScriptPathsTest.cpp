// What scripts see of paths: every path the library hands out (the
// temporary folder and names, a Buffer's backing file, Dir's names, entries
// and separator constants) and every message that names a file is a native
// path, although the script names the folder in Windows form ("C:\tmp\...")
// and the temporary folder is set in Windows form too.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "TestFiles.h"
#include "ZelkError.h"

namespace {

// Replaces "$D" by the folder and "$W" by its Windows form as a script's
// string literal writes it: "C:" and doubled backslashes.
std::string InFolder(const char* text, const std::string& folder) {
  std::string literal = "C:";
  for (char c : folder) literal += c == '/' ? std::string("\\\\") : std::string(1, c);
  std::string out = text;
  for (size_t at = out.find('$'); at != std::string::npos && at + 1 < out.size(); at = out.find('$', at + 1)) {
    if (out[at + 1] == 'D')
      out.replace(at, 2, folder);
    else if (out[at + 1] == 'W')
      out.replace(at, 2, literal);
  }
  return out;
}

// A folder with abc.txt and the sub-directory sub; TMPDIR names the folder in
// Windows form. The environment and the current directory are restored
// afterwards.
class ScriptPathsTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    char here[4096];
    Home = getcwd(here, sizeof here) ? here : "/";
    const char* saved = getenv("TMPDIR");
    HadTemp = saved != nullptr;
    SavedTemp = saved ? saved : "";
    std::string windows = "C:" + Folder.Path();
    for (char& c : windows)
      if (c == '/') c = '\\';
    setenv("TMPDIR", windows.c_str(), 1);
    Folder.Write("abc.txt", "abc");
    mkdir((Folder / "sub").c_str(), 0755);
  }
  void TearDown() override {
    if (HadTemp) setenv("TMPDIR", SavedTemp.c_str(), 1);
    else unsetenv("TMPDIR");
    if (chdir(Home.c_str()) != 0) ADD_FAILURE() << "cannot return to " << Home;
    ScriptTest::TearDown();
  }
  int RunIn(const char* source) { return E->Run(InFolder(source, Folder.Path()).c_str()); }
  std::string Expected(const char* text) const { return InFolder(text, Folder.Path()); }

  TempFolder Folder;
  std::string Home;
  bool HadTemp = false;
  std::string SavedTemp;
};

class HandedOutPathTest : public ScriptPathsTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(HandedOutPathTest, IsNative) {
  const TraceCase& c = GetParam();
  ExpectTrace(*E, c, RunIn(c.source), Expected(c.output));
}

const TraceCase kHandedOut[] = {
    {"GetTempPath", "trace GetTempPath();", "$D/"},
    {"GetTempFileName of a folder in Windows form, and of the temporary folder",
     "new d = \"$D/\"; new n = GetTempFileName(\"$W\\\\\", \"txt\"); new t = GetTempFileName(\"\", \"tmp\");"
     "trace n->Left(d->Len()) == d, \" \", n->Find(\"\\\\\"), \" \", t->Left(d->Len()) == d, \" \", t->Find(\"\\\\\"),"
     "\" \", instance File(n)->Remove(), instance File(t)->Remove();",
     "TRUE -1 TRUE -1 TRUETRUE"},
    {"a Buffer's backing file",
     "new b = instance Buffer(4); trace b.FileName == \"$D/\" @ b.ShareName @ \".mem\";", "TRUE"},
    {"Dir's separators, the current directory and what ChangeDir writes",
     "new d = instance Dir(); trace FD, SFD, \" \", d->ChangeDir(\"$W\"), \" \", d.DirName, \" \","
     "instance Dir().DirName, \" \", instance Dir('c').DirName;",
     "// TRUE $D/ $D/ $D/"},
    {"Dir's entries and the drive",
     "new d = instance Dir(); d->ChangeDir(\"$W\\\\sub\\\\..\"); d->ReadSubDirs(); trace d->SubDirName(0),"
     "\" \", d->SubDirName(2), \" \", d->SubDirName(3), \" \", Dir::GetLogicalDriveList()[0]->Len();",
     "./ sub/ / 1"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, HandedOutPathTest, ::testing::ValuesIn(kHandedOut));

// A message that names a file names its native path.
struct NamingCase {
  const char* what;
  const char* source;
  int error;
  const char* named;  // what the message must hold
};

class FileMessageTest : public ScriptPathsTest, public ::testing::WithParamInterface<NamingCase> {};

TEST_P(FileMessageTest, NamesTheNativePath) {
  const NamingCase& c = GetParam();
  RunIn(c.source);
  EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.what << "\n" << E->Errors();
  EXPECT_NE(std::string::npos, E->Errors().find(Expected(c.named))) << c.what << "\n" << E->Errors();
  EXPECT_EQ(std::string::npos, E->Errors().find('\\')) << c.what << "\n" << E->Errors();
}

#define QUIET "onerror { return; }; "

const NamingCase kMessages[] = {
    {"File::Open of a missing file", QUIET "instance File(\"$W\\\\none.txt\")->Open(\"rb\");", ERR_FILE_OPEN_ERROR,
     "'$D/none.txt'"},
    {"a closed File", QUIET "instance File(\"$W\\\\abc.txt\")->Read(1);", ERR_TRY_TO_USE_CLOSED_FILE,
     "'$D/abc.txt'"},
    {"File::CopyTo into a missing folder", QUIET "instance File(\"$D/abc.txt\")->CopyTo(\"$W\\\\no\\\\copy.txt\");",
     ERR_FILE_OPEN_ERROR, "'$D/no/copy.txt'"},
    {"DirectFile::Open in a missing folder", QUIET "instance DirectFile(\"$W\\\\no\\\\x.txt\")->Open();",
     ERR_FILE_OPEN_ERROR, "'$D/no/x.txt'"},
    {"GetTempFileName in a missing folder", QUIET "GetTempFileName(\"$W\\\\no\", \"tmp\");", ERR_FILE_OPEN_ERROR,
     "'$D/no/pt"},
    {"a serialized value from a missing file", QUIET "Zelk->UnSerializeFromFile(\"$W\\\\none.zks\");",
     ERR_FILE_OPEN_ERROR, "'$D/none.zks'"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, FileMessageTest, ::testing::ValuesIn(kMessages));

}  // namespace
