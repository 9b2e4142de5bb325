// Drive types and labels from a mount table and a folder of label links of
// the test's own.
#include <gtest/gtest.h>
#include <windows.h>

#include <unistd.h>

#include <string>

#include "TestFiles.h"
#include "platform/windrive.h"
#include "platform/winvolume.h"

namespace {

class DriveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = Folder.Path();
    for (const char* sub : {"/ram", "/net", "/cd", "/plain"}) ASSERT_EQ(mkdir((root + sub).c_str(), 0700), 0);
    // The root on a labelled device, then mounts of the other kinds below
    // the test's folder.
    Folder.Write("mountinfo",
                 "20 1 8:1 / / rw - ext4 /dev/zkdisk1 rw\n"
                 "21 20 0:40 / " + root + "/ram rw - tmpfs tmpfs rw\n"
                 "22 20 0:41 / " + root + "/net rw - nfs4 server:/x rw\n"
                 "23 20 11:0 / " + root + "/cd ro - iso9660 /dev/zkcd0 ro\n");
    ASSERT_EQ(mkdir((Folder / "labels").c_str(), 0700), 0);
    ASSERT_EQ(symlink("/dev/zkdisk1", (Folder / "labels/My\\x20Data").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zkother", (Folder / "labels/Other").c_str()), 0);
    ZkSetMountInfoPath((Folder / "mountinfo").c_str());
    ZkSetDiskLabelFolder((Folder / "labels").c_str());
  }
  void TearDown() override {
    ZkSetMountInfoPath(nullptr);
    ZkSetDiskLabelFolder(nullptr);
  }
  TempFolder Folder;
};

TEST_F(DriveTest, KindsByFileSystem) {
  const std::string root = Folder.Path();
  struct Case {
    std::string path;
    UINT type;
  };
  const Case cases[] = {
      {"C:\\", DRIVE_FIXED},          {"C:", DRIVE_FIXED},
      {root + "/plain", DRIVE_FIXED}, {root + "/ram", DRIVE_RAMDISK},
      {root + "/net/", DRIVE_REMOTE}, {root + "\\cd", DRIVE_CDROM},
      {root + "/none", DRIVE_NO_ROOT_DIR}, {root + "/mountinfo", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDriveTypeA(c.path.c_str()), c.type) << c.path;
}

TEST_F(DriveTest, LabelOfTheMountsDevice) {
  char name[64];
  char fs[16];
  DWORD serial = 0, longest = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", name, sizeof name, &serial, &longest, &flags, fs, sizeof fs));
  EXPECT_STREQ(name, "My Data");
  EXPECT_STREQ(fs, "ext4");
  EXPECT_EQ(serial, (8u << 20) | 1u);
  EXPECT_EQ(longest, 255u);
  // A device without a link has the empty label; a name that does not fit
  // is refused whole.
  ASSERT_TRUE(GetVolumeInformationA((Folder / "ram").c_str(), name, sizeof name, nullptr, nullptr, nullptr, fs,
                                    sizeof fs));
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(fs, "tmpfs");
  EXPECT_FALSE(GetVolumeInformationA("C:\\", name, 7, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_MORE_DATA);
  EXPECT_FALSE(GetVolumeInformationA((Folder / "none").c_str(), name, sizeof name, nullptr, nullptr, nullptr,
                                     nullptr, 0));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

}  // namespace
