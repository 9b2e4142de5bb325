// Which files no one but the process's user and root may change.
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "TestFiles.h"
#include "platform/windir.h"

namespace {

TEST(ProtectedFile, ARealFileThatNoOtherUserCanChangeInAFolderLikeIt) {
  TempFolder folder;
  struct Case {
    const char* Name;  // in the folder "closed" unless it says otherwise
    mode_t Mode;       // 0: made otherwise below
    BOOL Protected;
  };
  const Case cases[] = {
      {"own", 0600, TRUE},
      {"readable", 0644, TRUE},
      {"read-only", 0444, TRUE},
      {"group", 0664, FALSE},
      {"everyone", 0646, FALSE},
      {"open/inside", 0644, FALSE},   // the folder open to others
      {"shared/inside", 0644, FALSE}, // the folder open to its group
      {"link", 0, FALSE},
      {"folder", 0, FALSE},
      {"absent", 0, FALSE},
  };
  ASSERT_EQ(mkdir((folder / "open").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder / "shared").c_str(), 0700), 0);
  ASSERT_EQ(mkdir((folder / "folder").c_str(), 0700), 0);
  for (const Case& c : cases) {
    if (!c.Mode) continue;
    folder.Write(c.Name, "list");
    ASSERT_EQ(chmod((folder / c.Name).c_str(), c.Mode), 0) << c.Name;
  }
  ASSERT_EQ(chmod((folder / "open").c_str(), 0777), 0);
  ASSERT_EQ(chmod((folder / "shared").c_str(), 0770), 0);
  ASSERT_EQ(symlink((folder / "own").c_str(), (folder / "link").c_str()), 0);
  for (const Case& c : cases) EXPECT_EQ(ZkIsProtectedFile((folder / c.Name).c_str()), c.Protected) << c.Name;
  EXPECT_FALSE(ZkIsProtectedFile(""));
  EXPECT_FALSE(ZkIsProtectedFile(nullptr));

  // Another user's file, where the test may hand one over; root's own
  // files count as protected whoever runs.
  if (geteuid() == 0) {
    ASSERT_EQ(chown((folder / "own").c_str(), 65534, 65534), 0);
    EXPECT_FALSE(ZkIsProtectedFile((folder / "own").c_str()));
  }
}

}  // namespace
