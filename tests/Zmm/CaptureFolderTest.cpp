/*
 * Checks that two calls give two different folders below the temporary path, open to their owner
 * only, and that removal works on a filled folder as well as an empty one.
 */
#include "CaptureFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "platform/windir.h"

TEST(CaptureFolder, EachWindowGetsAPrivateFolderUnderTheTemporaryFolder) {
  char temp[MAX_PATH] = "";
  ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
  const std::string first = MakeCaptureFolder(), second = MakeCaptureFolder();
  ASSERT_FALSE(first.empty());
  EXPECT_NE(first, second);
  EXPECT_EQ(0u, first.rfind(temp, 0)) << first;
  struct stat info = {};
  ASSERT_EQ(0, stat(first.c_str(), &info));
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(0700u, info.st_mode & 0777u);

  // Files inside make the first removal delete contents too, since a directory must be empty
  // before it can go.
  std::ofstream(first + "/" + kCaptureFileName) << "frames";
  std::ofstream(first + "/" + kCaptureBitmapName) << "bitmap";
  RemoveCaptureFolder(first);
  RemoveCaptureFolder(second);
  EXPECT_NE(0, stat(first.c_str(), &info));
  EXPECT_NE(0, stat(second.c_str(), &info));
}
