// The handlers of systools on a processor of the test's own, where the
// test controls what scripts cannot: a file's times to the nanosecond and
// the process's time zone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "ProcessorHarness.h"

namespace {

class ToolsHandlerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"SysKit\");"), 0) << P->Err;
    char folder[] = "/tmp/systools_dirs_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    Folder = folder;
  }
  void TearDown() override {
    unlink((Folder + "/note.txt").c_str());
    unlink((Folder + "/big.ini").c_str());
    rmdir(Folder.c_str());
    ProcessorFixture<>::TearDown();
  }
  std::string Folder;
};

// The record's times are the file's in universal time with milliseconds,
// whatever the process's time zone.
TEST_F(ToolsHandlerTest, EntryTimesAreUniversal) {
  const std::string file = Folder + "/note.txt";
  std::ofstream(file.c_str()) << "twelve bytes";
  // 2021-07-08 09:10:11.456789 written, 2019-12-31 23:59:58.001 read.
  struct timespec times[2] = {{1577836798, 1000000}, {1625735411, 456789000}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const char* zone = getenv("TZ");
  const std::string saved = zone ? zone : "";
  setenv("TZ", "XYZ-9", 1);
  tzset();
  const std::string script = "new it = instance DirIterator(); it->SetDir(\"" + Folder +
                             "\"); new e = it->FindFirst(\"*.txt\");"
                             "trace e.FileName, \" \", e.FileSizeLow, \" \", e.FileAttributes, \"|\";"
                             "trace e.LastWriteTime->GetTimeAsVector(), e.LastWriteTime->GetDateAsVector(), \"|\";"
                             "trace e.LastAccessTime->GetTimeAsVector(), e.LastAccessTime->GetDateAsVector();";
  EXPECT_EQ(Run(script.c_str()), 0) << P->Err;
  if (zone)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  EXPECT_EQ(P->Out, "note.txt 12 128|<< 9, 10, 11, 456 >><< 8, 7, 2021 >>|<< 23, 59, 58, 1 >><< 31, 12, 2019 >>");
}

// Before any SetDir the directory is empty and the mask is looked up in
// the process's current folder.
TEST_F(ToolsHandlerTest, WithoutADirectoryTheCurrentFolderIsSearched) {
  std::ofstream((Folder + "/note.txt").c_str()) << "x";
  char before[4096];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  ASSERT_EQ(chdir(Folder.c_str()), 0);
  EXPECT_EQ(Run("new it = instance DirIterator(); trace \"[\", it->GetDir(), \"] \";"
                "new e = it->FindFirst(\"*.txt\"); trace e.FileName, \" \", it->NeedFindFirst();"),
            0)
      << P->Err;
  EXPECT_EQ(chdir(before), 0);
  EXPECT_EQ(P->Out, "[] note.txt FALSE");
}

// A key list longer than 16384 characters is cut at the buffer's end, and
// the name cut short there is left out; values are read 255 characters at
// most.
TEST_F(ToolsHandlerTest, KeyListsAndValuesAreCutAtTheirBuffers) {
  {
    std::ofstream ini((Folder + "/big.ini").c_str());
    ini << "[S]\n";
    ini << "k10000=" << std::string(300, 'v') << "\n";
    for (int i = 1; i < 3000; ++i) ini << "k" << std::to_string(10000 + i) << "=v\n";
  }
  const std::string script = "new ini = instance IniFile(); ini.Name = \"" + Folder +
                             "/big.ini\"; new k = ini->ReadSectionKeys(\"S\"); new n = k->Len();"
                             "trace n, \" \", k[0], \" \", k[n - 2], \" \", k[n - 1], \" \";"
                             "trace ini->ReadStr(\"S\", \"k10000\")->Len();";
  EXPECT_EQ(Run(script.c_str()), 0) << P->Err;
  // 16382 characters: 2340 names of 6 and their zeros, then "k1".
  EXPECT_EQ(P->Out, "2340 k10000 k12338 k12339 255");
}

}  // namespace
