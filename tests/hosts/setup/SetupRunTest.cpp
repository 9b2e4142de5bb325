// The installer run as a program from a distribution of compressed files:
// the second stage gets its line exactly, the copies are in place while it
// runs, and afterwards only the files the second stage leaves behind stay,
// even when the temporary folder has a blank that an unquoted clean-up
// would have split into two other paths.
#include <stdlib.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../common/CompressedFileWriter.h"
#include "TestFiles.h"
#include "platform/windir.h"
#include "platform/winfileio.h"
#include "platform/winprocess.h"

namespace {

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "/*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if (found.cFileName[0] != '.') names.push_back(found.cFileName);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return names;
}

// Runs the program with the environment block; its exit code.
int64_t RunWith(const std::string& program, const std::vector<std::string>& environment, const std::string& folder) {
  std::string block;
  for (const std::string& entry : environment) block += entry + '\0';
  block += '\0';
  std::string line = program;
  STARTUPINFOA startup = {};
  PROCESS_INFORMATION started = {};
  if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, &block[0], folder.c_str(), &startup,
                      &started))
    return -1;
  EXPECT_EQ(WaitForSingleObject(started.hProcess, 60000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(started.hProcess, &code);
  CloseHandle(started.hProcess);
  return code;
}

// A distribution folder with the installer in it and its files; the
// temporary folder has a blank, and beside it lie what an unquoted
// "del <temp>\*.dll" would have reached instead.
class SetupRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& folder : {dist_, temp_, windows_, root_ / "with", dist_ + "/sub.dll"})
      ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    root_.Write("with/keep.dll", "keep");
    root_.Write("blank", "keep");
    const std::string setup = ReadFile(SETUP_PATH);
    const std::string probe = ReadFile(STAGE2_PROBE_PATH);
    ASSERT_FALSE(setup.empty());
    ASSERT_FALSE(probe.empty());
    ASSERT_TRUE(WriteFile(dist_ + "/setup", setup));
    ASSERT_TRUE(ZkMakeExecutable((dist_ + "/setup").c_str()));
    struct Fixture {
      const char* Name;
      std::string Content;
      char Stored;  // '\0': written as it is
    };
    const Fixture fixtures[] = {
        {"install2.ex_", probe, 'e'},
        {"tool.ex_", "a tool the installation keeps", 'e'},
        {"readme.in_", "[info]\n", 'f'},
        {"data.da_", std::string(5000, 'd'), 't'},
        {"helper.dl_", "helper library", 'l'},
        {"plain.dll", "plain library", '\0'},
        {"setup.ini", "[setup]\n", '\0'},
        {"setup.exe", "the first stage under its distributed name", '\0'},
        {"other.txt", "never copied", '\0'},
    };
    const bool reference = zktest::HaveMsexpand();
    for (const Fixture& f : fixtures) {
      const std::string path = dist_ + "/" + f.Name;
      ASSERT_TRUE(WriteFile(path, f.Stored ? zktest::CompressBytes(f.Content, f.Stored) : f.Content));
      std::string expanded;
      if (f.Stored && reference) {
        ASSERT_TRUE(zktest::ExpandWithMsexpand(path, expanded));
        EXPECT_EQ(expanded, f.Content) << f.Name;
      }
    }
  }

  int64_t RunSetupProgram() {
    return RunWith(dist_ + "/setup",
                   {"TEMP=" + temp_, "ZELK_WINDIR=" + windows_, "ZELK_DISPLAY=headless", "ZELK_UI_LOG=" + log_,
                    "SETUP_PROBE_RECORD=" + record_, "PATH=/usr/bin:/bin"},
                   root_.Path());
  }

  TempFolder root_;
  const std::string dist_ = root_ / "dist";
  const std::string temp_ = root_ / "with blank";
  const std::string tmp_ = temp_ + "/_SETUP_";
  const std::string windows_ = root_ / "windows";
  const std::string record_ = root_ / "stage2.txt";
  const std::string log_ = root_ / "ui.log";
};

TEST_F(SetupRun, SecondStageRunsFromTheCopiesAndTheCopiesItUsedAreRemoved) {
  ASSERT_EQ(RunSetupProgram(), 0);
  // The line, then the temporary folder as the second stage found it.
  EXPECT_EQ(ReadFile(record_), tmp_ + "\\install2.exe stage2 /stack /debug /l" + tmp_ + "\\install2.log " + dist_ +
                                   "\n" + "data.dat\nhelper.dll\ninstall2.exe\nplain.dll\nreadme.inf\nsetup.exe\n"
                                   "setup.ini\ntool.exe\n");
  EXPECT_EQ(Names(tmp_), (std::vector<std::string>{"readme.inf", "setup.exe", "tool.exe"}));
  EXPECT_EQ(ReadFile(tmp_ + "/tool.exe"), "a tool the installation keeps");
  struct stat status;
  ASSERT_EQ(stat((tmp_ + "/tool.exe").c_str(), &status), 0);
  EXPECT_TRUE(status.st_mode & S_IXUSR);
  EXPECT_EQ(root_.Read("with/keep.dll"), "keep");
  EXPECT_EQ(root_.Read("blank"), "keep");
  EXPECT_EQ(Names(windows_), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(log_), "");
}

TEST_F(SetupRun, WithoutASecondStageTheCleanUpStillRuns) {
  ASSERT_TRUE(DeleteFileA((dist_ + "/install2.ex_").c_str()));
  EXPECT_EQ(RunSetupProgram(), 0);
  EXPECT_EQ(ReadFile(record_), "");
  EXPECT_EQ(Names(tmp_), (std::vector<std::string>{"readme.inf", "setup.exe", "tool.exe"}));
  EXPECT_EQ(ReadFile(log_), "");
}

// A distribution compressed by Debian's mscompress, which stores no name
// (its name byte is 0; the files are then given their short names): each
// file that would arrive under its '_' name is told and not copied, the
// second stage cannot start, and the run ends with a failure code.
TEST_F(SetupRun, FilesThatStoreNoNameAreToldAndTheRunFails) {
  if (!zktest::HaveMsexpand()) GTEST_SKIP() << "mscompress is not installed (scripts/install-deps.sh)";
  const struct {
    const char* Original;
    const char* Distributed;
  } files[] = {{"install2.exe", "install2.ex_"}, {"readme.inf", "readme.in_"}};
  for (const auto& f : files) {
    const std::string original = dist_ + "/" + f.Original;
    ASSERT_TRUE(WriteFile(original, f.Original == std::string("install2.exe") ? ReadFile(STAGE2_PROBE_PATH)
                                                                                : std::string("[info]\n")));
    ASSERT_EQ(system(("mscompress '" + original + "' > /dev/null").c_str()), 0);
    ASSERT_TRUE(MoveFileExA((original + "_").c_str(), (dist_ + "/" + f.Distributed).c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(DeleteFileA(original.c_str()));
    ASSERT_EQ(ReadFile(dist_ + "/" + f.Distributed).substr(8, 2), std::string("A\0", 2)) << "a stored name";
  }
  EXPECT_EQ(RunSetupProgram(), 1);
  EXPECT_EQ(ReadFile(log_), "box caption=\"Setup Error\" text=\"Can't expand file install2.ex_ in " + tmp_ +
                                " directory: the file stores no name\" style=0x00000010 answer=1\n"
                                "box caption=\"Setup Error\" text=\"Can't expand file readme.in_ in " + tmp_ +
                                " directory: the file stores no name\" style=0x00000010 answer=1\n");
  EXPECT_EQ(ReadFile(record_), "");
  EXPECT_EQ(Names(tmp_), (std::vector<std::string>{"setup.exe", "tool.exe"}));
}

TEST_F(SetupRun, ATemporaryFolderOthersMayChangeIsNotUsed) {
  ASSERT_TRUE(CreateDirectoryA(tmp_.c_str(), nullptr));
  ASSERT_EQ(chmod(tmp_.c_str(), 0777), 0);
  EXPECT_EQ(RunSetupProgram(), 1);
  EXPECT_EQ(ReadFile(log_), "box caption=\"Setup Error\" text=\"Can't use the " + tmp_ +
                                " directory\" style=0x00000010 answer=1\n");
  EXPECT_EQ(Names(tmp_), std::vector<std::string>{});
  EXPECT_EQ(ReadFile(record_), "");
}

}  // namespace
