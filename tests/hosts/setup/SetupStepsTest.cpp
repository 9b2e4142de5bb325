// The installer's steps one at a time: the temporary folder, the names the
// files are copied under, the boxes of failed copies, the required
// libraries, the second stage's line and the clean-up script.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "../../common/CompressedFileWriter.h"
#include "SetupSteps.h"
#include "TestFiles.h"
#include "platform/windir.h"
#include "platform/testhooks.h"
#include "platform/winresource.h"

namespace {

using namespace zksetup;

// The buffer starts as an empty string, so a call that writes nothing to it still gives "". Tests
// that compare the log call ZkClearUiLog first, so that it holds only their own boxes.
std::string UiLog() {
  char log[8192] = "";
  ZkGetUiLog(log, sizeof log);
  return log;
}

// A missing, empty or relative value falls back to the root, giving "/_SETUP_". Otherwise the
// drive letter is dropped, backslashes become slashes and a separator at the end isn't doubled:
// "D:\Temp\" gives "/Temp/_SETUP_".
TEST(SetupSteps, TemporaryFolderNeedsADriveOrAnAbsolutePath) {
  struct Case {
    const char* Temp;
    const char* Folder;
  };
  const Case cases[] = {
      {nullptr, "/_SETUP_"},
      {"", "/_SETUP_"},
      {"tmp", "/_SETUP_"},
      {"relative/dir", "/_SETUP_"},
      {"C:\\Temp", "/Temp/_SETUP_"},
      {"D:\\Temp\\", "/Temp/_SETUP_"},
      {"/var/tmp", "/var/tmp/_SETUP_"},
      {"/var/tmp/", "/var/tmp/_SETUP_"},
      {"/tmp/with blank", "/tmp/with blank/_SETUP_"},
  };
  // The first case passes a null pointer, so the failure message needs a text of its own for it.
  for (const Case& c : cases) EXPECT_EQ(TemporaryFolder(c.Temp), c.Folder) << (c.Temp ? c.Temp : "(unset)");
}

// Either separator counts, and unlike in TemporaryFolder the drive and the backslashes stay as
// they are. "/setup" and "setup" both give an empty folder, so the result doesn't tell the root
// from a path without a folder.
TEST(SetupSteps, SourceFolderIsThePathBeforeItsLastSeparator) {
  EXPECT_EQ(SourceFolder("/media/disk one/setup"), "/media/disk one");
  EXPECT_EQ(SourceFolder("C:\\Dist\\setup.exe"), "C:\\Dist");
  EXPECT_EQ(SourceFolder("/setup"), "");
  EXPECT_EQ(SourceFolder("setup"), "");
  EXPECT_EQ(RunSetup("setup", 0), -1);
}

// The temporary folder goes in twice, blank and all, with no quotes around it, and the log's path
// follows "/l" directly. The source folder comes last.
TEST(SetupSteps, StageTwoLineKeepsItsFixedTexts) {
  EXPECT_EQ(StageTwoCommand("/tmp/with blank/_SETUP_", "/media/disk"),
            "/tmp/with blank/_SETUP_\\install2.exe stage2 /stack /debug /l/tmp/with blank/_SETUP_\\install2.log "
            "/media/disk");
}

// The stored character takes the place of the final '_', but only if there is an extension and its
// dot is at most the ninth character: "abcdefgh.ex_" becomes "abcdefgh.exe", while "abcdefghi.ex_"
// stays.
TEST(SetupSteps, CompressedFilesAreCopiedUnderTheirStoredNames) {
  TempFolder folder;
  struct Case {
    const char* File;
    char Stored;  // '\0': a plain file
    const char* Target;
  };
  const Case cases[] = {
      {"install2.ex_", 'e', "install2.exe"},
      {"readme.in_", 'f', "readme.inf"},
      // The extension starts past the ninth character: the name stays.
      {"verylongname.ex_", 'e', "verylongname.ex_"},
      {"abcdefgh.ex_", 'e', "abcdefgh.exe"},
      {"abcdefghi.ex_", 'e', "abcdefghi.ex_"},
      {"plain.dll", '\0', "plain.dll"},
      {"noextension_", 'x', "noextension_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File);
    const std::string path = folder / c.File;
    // Here '\0' selects an uncompressed file; passed to CompressBytes it would instead make a
    // compressed file that stores no name.
    ASSERT_TRUE(WriteFile(path, c.Stored ? zktest::CompressBytes("payload", c.Stored) : std::string("payload")));
    EXPECT_EQ(TargetName(c.File, path), c.Target);
  }
}

TEST(SetupSteps, ACompressedFileWithoutItsStoredNameIsKnown) {
  struct Case {
    const char* Name;
    const char* Target;
    bool Lacks;
  };
  const Case cases[] = {
      {"install2.ex_", "install2.ex_", true},
      {"readme.in_", "readme.in_", true},
      {"install2.ex_", "install2.exe", false},
      // Names that are never to take a stored one keep their own.
      {"verylongname.ex_", "verylongname.ex_", false},
      {"noextension_", "noextension_", false},
      {"plain.dll", "plain.dll", false},
  };
  // The answer is true only when the name could take a stored character and the target still
  // equals the name.
  for (const Case& c : cases) EXPECT_EQ(LacksStoredName(c.Name, c.Target), c.Lacks) << c.Name << " " << c.Target;
  TempFolder folder;
  const std::string path = folder / "nameless.ex_";
  ASSERT_TRUE(WriteFile(path, zktest::CompressBytes("payload", '\0')));
  EXPECT_TRUE(LacksStoredName("nameless.ex_", TargetName("nameless.ex_", path)));
}

TEST(SetupSteps, AFileThatCannotBeCopiedEndsItsPatternWithABox) {
  TempFolder folder;
  folder.Write("a.dll", "a");
  folder.Write("b.dll", "b");
  folder.Write("c.ini", "c");
  ZkClearUiLog();
  EXPECT_FALSE(CopyDistribution(folder.Path(), folder / "missing"));
  EXPECT_EQ(UiLog(),
            "box caption=\"Setup Error\" text=\"Can't copy file a.dll in " + folder.Path() +
                "/missing directory\" style=0x00000010 answer=1\n"
                "box caption=\"Setup Error\" text=\"Can't copy file c.ini in " + folder.Path() +
                "/missing directory\" style=0x00000010 answer=1\n");
}

// The source and target of plain.dll are the same file here, so a copy that emptied its target
// first would lose the content. tool.ex_ has a different target and is expanded beside itself.
TEST(SetupSteps, AFolderCopiedOntoItselfKeepsItsFiles) {
  TempFolder folder;
  folder.Write("plain.dll", "plain");
  ASSERT_TRUE(WriteFile(folder / "tool.ex_", zktest::CompressBytes("tool", 'e')));
  ZkClearUiLog();
  EXPECT_TRUE(CopyDistribution(folder.Path(), folder.Path()));
  EXPECT_EQ(folder.Read("plain.dll"), "plain");
  EXPECT_EQ(folder.Read("tool.exe"), "tool");
  EXPECT_EQ(UiLog(), "");
}

TEST(SetupSteps, TheProgramCarriesItsWaitDialog) {
  std::vector<uint8_t> section;
  std::vector<zk::ResourceItem> items;
  ASSERT_TRUE(zk::ReadImageResources(SETUP_PATH, section));
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  int dialogs = 0;
  // A type given by number has an empty Type string, so both fields are checked; each match adds
  // one to the count.
  for (const zk::ResourceItem& item : items) dialogs += item.Type.empty() && item.TypeID == 5 && item.Name == "WAIT";
  EXPECT_EQ(dialogs, 1);
}

// The environment and the queued answers outlast a single test, so SetUp sets both afresh and
// TearDown removes the variable again.
class RequiredLibraries : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CreateDirectoryA(windows_.c_str(), nullptr));
    setenv("ZELK_WINDIR", windows_.c_str(), 1);
    ZkClearUiLog();
    ZkClearAnswers();
  }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }
  TempFolder folder_;
  // Members are initialised in the order of their declaration, so this has to stay below folder_.
  const std::string windows_ = folder_ / "windows";
};

TEST_F(RequiredLibraries, TheLayersOwnLoadWithoutCopies) {
  // The source folder holds no library files, so success here can't come from a copy.
  for (const RequiredLibrary& library : kRequiredLibraries) EXPECT_TRUE(EnsureLibrary(library, folder_.Path(), windows_, 0));
  EXPECT_EQ(UiLog(), "");
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((windows_ + "/*.so").c_str(), &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

// The library is asked for as .dll but arrives in the Windows folder as .so, with the same bytes
// as before compression.
TEST_F(RequiredLibraries, AMissingLibraryIsExpandedIntoTheWindowsFolder) {
  const std::string library = ReadFile(REQUIRED_LIBRARY_PATH);
  ASSERT_FALSE(library.empty());
  ASSERT_TRUE(WriteFile(folder_ / "zksetupneed.dl_", zktest::CompressBytes(library, 'l')));
  const RequiredLibrary need = {"zksetupneed.dll", "zksetupneed.dl_", "Insert Disk with zksetupneed.dl_"};
  EXPECT_TRUE(EnsureLibrary(need, folder_.Path(), windows_, 0));
  EXPECT_EQ(ReadFile(windows_ + "/zksetupneed.so"), library);
  EXPECT_EQ(UiLog(), "");
}

TEST_F(RequiredLibraries, CancelEndsTheWaitForTheDisk) {
  // First OK (the disk is still not there, so it asks again), then Cancel.
  ZkQueueBoxAnswer(IDOK);
  ZkQueueBoxAnswer(IDCANCEL);
  const RequiredLibrary absent = {"zksetupabsent.dll", "zksetupabsent.dl_", "Insert Disk with zksetupabsent.dl_"};
  EXPECT_FALSE(EnsureLibrary(absent, folder_.Path(), windows_, 0));
  // Both boxes have the same text and differ only in the answer: IDOK is 1 and IDCANCEL is 2.
  const std::string box = "box caption=\"SETUP\" text=\"Insert Disk with zksetupabsent.dl_\" style=0x00000031 answer=";
  EXPECT_EQ(UiLog(), box + "1\n" + box + "2\n");
}

// A quote inside the folder's name closes the quoted text, is written as \' and opens it again.
// The wildcards stand outside the quotes, or the shell wouldn't expand them.
TEST(SetupSteps, CleanupQuotesTheFolderForTheShell) {
  EXPECT_EQ(CleanupScript("/tmp/it's here/_SETUP_"),
            "#!/bin/sh\n"
            "rm -f -- '/tmp/it'\\''s here/_SETUP_'/*.dll\n"
            "rm -f -- '/tmp/it'\\''s here/_SETUP_'/install2.exe\n"
            "rm -f -- '/tmp/it'\\''s here/_SETUP_'/*.ini\n"
            "rm -f -- '/tmp/it'\\''s here/_SETUP_'/*.dat\n");
}

}  // namespace
