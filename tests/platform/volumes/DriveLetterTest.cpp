// Drive letters of [Drives]: paths through them, GetLogicalDrives and
// GetDriveTypeA, the table read again when zelk.ini changes, and the
// WM_DEVICECHANGE broadcasts when a drive's folder comes, goes, gains or
// loses its mount (through a mountinfo file of the test).
#include <windows.h>

#include "platform/windevice.h"
#include "platform/windrive.h"
#include "platform/winmap.h"
#include "platform/winvolume.h"

#include <gtest/gtest.h>

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

struct Broadcast {
  WPARAM event;
  DWORD size, type, mask;
  bool operator==(const Broadcast& o) const {
    return event == o.event && size == o.size && type == o.type && mask == o.mask;
  }
};
std::vector<Broadcast> g_seen;

LRESULT CALLBACK Record(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    const DEV_BROADCAST_VOLUME* v = reinterpret_cast<const DEV_BROADCAST_VOLUME*>(lParam);
    g_seen.push_back({wParam, v->dbcv_size, v->dbcv_devicetype, v->dbcv_unitmask});
    return TRUE;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

DWORD Bit(char letter) { return 1u << (letter - 'A'); }

class DriveLetterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZkSetDrivePollInterval(0);
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    char real[PATH_MAX];
    ASSERT_TRUE(realpath(folder_.Path().c_str(), real));
    root_ = real;
    for (const char* f : {"d", "e", "h", "other"}) mkdir((root_ + "/" + f).c_str(), 0755);
    Table("D=" + root_ + "/d\n");
  }
  void TearDown() override {
    ZkSetMountInfoPath(nullptr);
    unsetenv("ZELK_WINDIR");
    g_seen.clear();
  }

  // The whole [Drives] section (the file is written anew, so it changes).
  void Table(const std::string& lines) { windows_.Write("zelk.ini", "[Other]\nE=/nowhere\n[Drives]\n" + lines); }

  TempFolder folder_;
  TempFolder windows_;
  std::string root_;
};

TEST_F(DriveLetterTest, PathsThroughTheLettersOfTheTable) {
  Table("d=" + root_ + "/d/\n"                // lower case, a closing '/'
        "E: = \"" + root_ + "/e\"\n"         // "E:", blanks and quotes
        "D=/elsewhere\n"                     // the first line of a letter wins
        "C=/not/the/root\n"                  // C stays the root
        "F=relative/folder\n"                // no absolute path: passed over
        "G=" + root_ + "/missing\n"          // a folder that does not exist
        "; H=" + root_ + "/h\n");
  const struct {
    const char* path;
    std::string native;
  } cases[] = {
      {"D:\\x\\y.txt", root_ + "/d/x/y.txt"}, {"d:/x", root_ + "/d/x"}, {"D:", root_ + "/d/"},
      {"E:\\", root_ + "/e/"},                {"C:\\x", "/x"},          {"F:\\x", "/x"},
      {"H:\\x", "/x"},                        {"G:\\x", root_ + "/missing/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ZkNativePath(c.path), c.native) << c.path;

  EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('D') | Bit('E'));
  const UINT kind = GetDriveTypeA(root_.c_str());
  EXPECT_EQ(GetDriveTypeA("D:\\"), kind);
  EXPECT_EQ(GetDriveTypeA("e:"), kind);
  EXPECT_EQ(GetDriveTypeA("G:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveTypeA("H:\\"), DRIVE_NO_ROOT_DIR);
  EXPECT_NE(GetDriveTypeA("C:\\"), DRIVE_NO_ROOT_DIR);

  // The file calls of the layer go there too.
  HANDLE file = CreateFileA("D:\\made.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, 0);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  EXPECT_EQ(GetFileAttributesA((root_ + "/d/made.txt").c_str()), (DWORD)FILE_ATTRIBUTE_NORMAL);

  // A changed table is read again.
  Table("D=" + root_ + "/other\n");
  EXPECT_EQ(ZkNativePath("D:\\x"), root_ + "/other/x");
  EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('D'));
  // The profile calls change it as well as any editor.
  ASSERT_TRUE(WritePrivateProfileStringA("Drives", "E", (root_ + "/e").c_str(), "zelk.ini"));
  EXPECT_EQ(GetLogicalDrives(), Bit('C') | Bit('D') | Bit('E'));
  EXPECT_EQ(ZkNativePath("E:\\f"), root_ + "/e/f");
}

TEST_F(DriveLetterTest, BroadcastsWhenDrivesComeGoOrChangeTheirMount) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Record;
  wc.lpszClassName = "DRIVELETTERTEST";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "DRIVELETTERTEST", "drives", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_TRUE(window);
  const DWORD size = sizeof(DEV_BROADCAST_VOLUME);
  const std::string mountinfo = windows_ / "mountinfo";
  const std::string rootLine = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n";
  windows_.Write("mountinfo", rootLine);
  ZkSetMountInfoPath(mountinfo.c_str());
  ZkPollDriveMounts();  // notes the drives as they are
  g_seen.clear();

  struct Step {
    const char* name;
    std::string table;
    std::string mounts;
    std::vector<Broadcast> expected;
  };
  const Step steps[] = {
      {"nothing changed", "D=" + root_ + "/d\n", rootLine, {}},
      {"a letter added", "D=" + root_ + "/d\nH=" + root_ + "/h\n", rootLine, {{DBT_DEVICEARRIVAL, size, 2, Bit('H')}}},
      {"D's folder mounted", "D=" + root_ + "/d\nH=" + root_ + "/h\n",
       rootLine + "40 22 8:17 / " + root_ + "/d rw - vfat /dev/sdb1 rw\n", {{DBT_DEVICEARRIVAL, size, 2, Bit('D')}}},
      {"D unmounted, H removed", "D=" + root_ + "/d\n", rootLine,
       {{DBT_DEVICEREMOVECOMPLETE, size, 2, Bit('D') | Bit('H')}}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    Table(step.table);
    windows_.Write("mountinfo", step.mounts);
    g_seen.clear();
    EXPECT_EQ(ZkPollDriveMounts(), step.expected.empty() ? FALSE : TRUE);
    EXPECT_EQ(g_seen, step.expected);
  }
  g_seen.clear();
  ZkBroadcastDeviceChange(DBT_DEVICEREMOVECOMPLETE, Bit('E'));
  EXPECT_EQ(g_seen, (std::vector<Broadcast>{{DBT_DEVICEREMOVECOMPLETE, size, 2, Bit('E')}}));
  DestroyWindow(window);
}

}  // namespace

namespace {

// The layer's own polling: the broadcast comes from its thread to a window
// of this one while this thread pumps.
TEST_F(DriveLetterTest, TheLayersPollingBroadcastsToWindowsOfOtherThreads) {
  WNDCLASSA wc = {};
  wc.lpfnWndProc = Record;
  wc.lpszClassName = "DRIVEPOLLTEST";
  RegisterClassA(&wc);
  HWND window = CreateWindowExA(0, "DRIVEPOLLTEST", "drives", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_TRUE(window);
  ZkPollDriveMounts();
  GetLogicalDrives();  // starts the layer's polling
  g_seen.clear();
  Table("D=" + root_ + "/d\nH=" + root_ + "/h\n");
  ZkSetDrivePollInterval(50);
  const DWORD start = GetTickCount();
  MSG msg;
  while (g_seen.empty() && GetTickCount() - start < 5000) {
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    Sleep(5);
  }
  ZkSetDrivePollInterval(0);
  ASSERT_FALSE(g_seen.empty());
  EXPECT_EQ(g_seen.front(), (Broadcast{DBT_DEVICEARRIVAL, sizeof(DEV_BROADCAST_VOLUME), 2, Bit('H')}));
  DestroyWindow(window);
}

}  // namespace
