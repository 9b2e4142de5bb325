// The profile calls without a file name work on win.ini in the Windows
// folder.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdlib.h>

#include "TestFiles.h"
#include "platform/winprofile.h"

// Points the Windows folder at a temporary one through the environment, then reads, adds and
// deletes win.ini entries and compares the whole file.
TEST(WindowsProfile, WinIniInTheWindowsFolder) {
  TempFolder windows;
  setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
  windows.Write("win.ini", "[windows]\nDevice=Lister,zkprint,LPT1:\nBeep=yes\n[intl]\niCountry=49\n");
  char value[64];
  // The key matches regardless of case, and the 20 counted characters exclude the terminator.
  EXPECT_EQ(GetProfileStringA("windows", "device", "", value, sizeof value), 20u);
  EXPECT_STREQ(value, "Lister,zkprint,LPT1:");
  EXPECT_EQ(GetProfileIntA("intl", "iCountry", 1), 49u);
  EXPECT_EQ(GetProfileIntA("intl", "iMeasure", 7), 7u);
  EXPECT_TRUE(WriteProfileStringA("intl", "iMeasure", "0"));
  // A null value deletes the key's line.
  EXPECT_TRUE(WriteProfileStringA("windows", "Beep", nullptr));
  unsetenv("ZELK_WINDIR");
  EXPECT_EQ(windows.Read("win.ini"), "[windows]\nDevice=Lister,zkprint,LPT1:\n[intl]\niCountry=49\niMeasure=0\n");
}
