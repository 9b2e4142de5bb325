// Which folders count as the calling user's own.
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "platform/windir.h"

namespace {

// Builds one folder, link or file per case and checks which of them ZkIsPrivateFolder accepts.
// Write permission for everyone rules a folder out, even with the sticky bit, while write
// permission for the group does not.
TEST(PrivateFolder, OnlyARealFolderOfTheUserThatOthersCannotChange) {
  TempFolder folder;
  struct Case {
    const char* Name;
    mode_t Mode;  // 0: made otherwise below
    BOOL Private;
  };
  const Case cases[] = {
      {"own", 0700, TRUE},        {"readable", 0755, TRUE},   {"group", 0775, TRUE},
      {"everyone", 0777, FALSE},  {"sticky", 01777, FALSE},   {"link", 0, FALSE},
      {"file", 0, FALSE},         {"absent", 0, FALSE},
  };
  for (const Case& c : cases) {
    const std::string path = folder / c.Name;
    if (c.Mode) {
      ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
      // mkdir's mode is reduced by the umask, so chmod sets the exact bits.
      ASSERT_EQ(chmod(path.c_str(), c.Mode), 0);
    }
  }
  // The link leads to "own", which passes by itself, so being a link is what rules it out.
  ASSERT_EQ(symlink((folder / "own").c_str(), (folder / "link").c_str()), 0);
  folder.Write("file", "not a folder");
  for (const Case& c : cases) EXPECT_EQ(ZkIsPrivateFolder((folder / c.Name).c_str()), c.Private) << c.Name;
  EXPECT_TRUE(ZkIsPrivateFolder((folder / "own/").c_str()));
  EXPECT_FALSE(ZkIsPrivateFolder(""));

  // Another user's folder, where the test may hand one over.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((folder / "own").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ZkIsPrivateFolder((folder / "own").c_str()));
  }
}

}  // namespace
