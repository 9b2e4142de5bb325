// The volumes of mounted block devices, over mountinfo fixtures.
#include <windows.h>
#include "platform/winvolume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// Lines as the kernel writes them: the root file system, a bind mount of the
// same device, an anonymous file system, a second disk mounted at a path
// with a blank, and two damaged lines.
const char kMountInfo[] =
    "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
    "29 28 0:26 / /tmp rw,nosuid shared:5 - tmpfs tmpfs rw\n"
    "30 28 254:0 /srv /mnt/srv rw,relatime shared:1 master:2 - ext4 /dev/vda rw\n"
    "31 28 8:17 / /media/my\\040disk rw - vfat /dev/sdb1 rw\n"
    "32 28 8:x / /broken rw - ext4 /dev/sdc rw\n"
    "33 28 8:33 / /no-dash rw ext4 /dev/sdc rw\n";

class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override { Folder.Write("mountinfo", kMountInfo); }
  void TearDown() override { ZkSetMountInfoPath(nullptr); }
  TempFolder Folder;
};

TEST(MountInfoTest, ReadsFieldsAndUndoesEscapes) {
  std::vector<ZkMountEntry> entries = ZkParseMountInfo(kMountInfo);
  ASSERT_EQ(4u, entries.size());
  EXPECT_EQ(254u, entries[0].major);
  EXPECT_EQ("/", entries[0].mountPoint);
  EXPECT_EQ("ext4", entries[0].fsType);
  EXPECT_EQ("/dev/vda", entries[0].source);
  // Optional fields before "-" are passed over.
  EXPECT_EQ("/srv", entries[2].root);
  EXPECT_EQ("ext4", entries[2].fsType);
  EXPECT_EQ("/media/my disk", entries[3].mountPoint);
  EXPECT_EQ(8u, entries[3].major);
  EXPECT_EQ(17u, entries[3].minor);
  EXPECT_EQ("vfat", entries[3].fsType);
}

TEST_F(VolumeTest, EachDeviceOnceInMountOrder) {
  ZkSetMountInfoPath((Folder / "mountinfo").c_str());
  char name[MAX_PATH];
  std::vector<std::string> names;
  HANDLE search = FindFirstVolumeA(name, sizeof name);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  do names.push_back(name);
  while (FindNextVolumeA(search, name, sizeof name));
  EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
  EXPECT_TRUE(FindVolumeClose(search));
  EXPECT_FALSE(FindVolumeClose(search));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
  ASSERT_EQ(2u, names.size());
  // The fixture's device numbers have no UUID link on this machine unless
  // they are its own disks; either way the name has the GUID form.
  for (const std::string& volume : names) {
    ASSERT_EQ(49u, volume.size()) << volume;
    EXPECT_EQ("\\\\?\\Volume{", volume.substr(0, 11));
    EXPECT_EQ("}\\", volume.substr(47));
  }
  if (access("/dev/disk/by-uuid", F_OK) != 0) {
    EXPECT_EQ("\\\\?\\Volume{000000fe-0000-0000-0000-000000000000}\\", names[0]);
    EXPECT_EQ("\\\\?\\Volume{00000008-0000-0000-0000-000000000011}\\", names[1]);
  }
}

TEST_F(VolumeTest, SmallBuffersAndNoVolumes) {
  ZkSetMountInfoPath((Folder / "mountinfo").c_str());
  char name[MAX_PATH];
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstVolumeA(name, 49));
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
  HANDLE search = FindFirstVolumeA(name, 50);
  ASSERT_NE(INVALID_HANDLE_VALUE, search);
  // A name that does not fit is given by the next call that has room.
  char small[8];
  EXPECT_FALSE(FindNextVolumeA(search, small, sizeof small));
  EXPECT_EQ(ERROR_FILENAME_EXCED_RANGE, GetLastError());
  EXPECT_TRUE(FindNextVolumeA(search, name, sizeof name));
  EXPECT_FALSE(FindNextVolumeA(search, name, sizeof name));
  FindVolumeClose(search);

  Folder.Write("anonymous", "22 28 0:21 / /proc rw,relatime - proc proc rw\n");
  ZkSetMountInfoPath((Folder / "anonymous").c_str());
  EXPECT_EQ(INVALID_HANDLE_VALUE, FindFirstVolumeA(name, sizeof name));
  EXPECT_EQ(ERROR_NO_MORE_FILES, GetLastError());
}

TEST(VolumeSystemTest, ThisMachineListsWellFormedNames) {
  char name[MAX_PATH];
  HANDLE search = FindFirstVolumeA(name, sizeof name);
  if (search == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no block device mounted here";
  do EXPECT_EQ(0, strncmp(name, "\\\\?\\Volume{", 11)) << name;
  while (FindNextVolumeA(search, name, sizeof name));
  FindVolumeClose(search);
}

}  // namespace
