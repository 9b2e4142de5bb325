// Which file a library name stands for, and the libraries that are the
// layer itself.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>

#include <string>

namespace {

// Checks the module file a Windows library name turns into, and that the class library and the C
// runtime load as the same module as kernel32.dll. The handle of kernel32.dll is taken first and
// the others are compared with it.
TEST(LibraryNames, NamesBecomeTheModuleFilesLoadLibraryLooksFor) {
  struct Case {
    const char* Name;
    const char* File;
  };
  const Case cases[] = {
      {"mfc42.dll", "mfc42.so"},
      {"Msvcrt.dll", "msvcrt.so"},
      {"canvas", "canvas.so"},
      {"Report.Lib", "report.lib"},
      {"C:\\Win\\Mfc42.dll", "/Win/mfc42.so"},
      {"/etc/Zelk/Lib.dll", "/etc/Zelk/lib.so"},
  };
  for (const Case& c : cases) {
    char file[MAX_PATH];
    EXPECT_EQ(ZkLibraryFileName(c.Name, file, sizeof file), strlen(c.File)) << c.Name;
    EXPECT_STREQ(file, c.File);
  }
  char small[4];
  SetLastError(0);
  // A buffer that is too small gives the size needed with the terminator, 8 + 1 for "mfc42.so";
  // success gives the length without it.
  EXPECT_EQ(ZkLibraryFileName("mfc42.dll", small, sizeof small), 9u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

TEST(LibraryNames, TheClassLibraryAndTheCRunTimeAreThePlatformLibrary) {
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  ASSERT_NE(kernel, 0u);
  for (const char* name : {"mfc42.dll", "Msvcrt.dll", "MSVCRT.DLL"}) {
    HMODULE module = LoadLibraryA(name);
    EXPECT_EQ(module, kernel) << name;
    FreeLibrary(module);
  }
  FreeLibrary(kernel);
}

}  // namespace
