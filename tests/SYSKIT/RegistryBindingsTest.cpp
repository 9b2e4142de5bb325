// RegKey and SharedMem on a processor of the test's own, checked from
// outside the script: the bytes the registry holds, and another process
// that reads the keys and shares the block.
#include <dirent.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>

#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "platform/winmap.h"
#include "platform/winreg.h"

namespace {

class RegistryBindingsTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    ProcessorFixture<>::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"SysKit\");"), 0) << P->Err;
  }
  void TearDown() override {
    ProcessorFixture<>::TearDown();
    unsetenv("ZELK_WINDIR");
  }
  TempFolder windows_;
};

struct Stored {
  DWORD type;
  std::string data;
};

Stored Query(const char* path, const char* name) {
  HKEY k = 0;
  Stored out{0xFFFFFFFFu, "<none>"};
  if (RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
  char data[64];
  DWORD size = sizeof data;
  if (RegQueryValueExA(k, name, nullptr, &out.type, reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS)
    out.data.assign(data, size);
  RegCloseKey(k);
  return out;
}

// What WriteValue stores for each kind of script value: texts with their
// zero, binary strings without one, numbers as four bytes, empty as none.
TEST_F(RegistryBindingsTest, WrittenValuesAsTheRegistryHoldsThem) {
  ASSERT_EQ(Run("new k = instance RegKey(\"HKEY_CURRENT_USER\\\\Software\\\\Zelk\"); k->CreateKey();"
                "k->WriteValue(\"Text\", \"abc\"); k->WriteValue(\"Expand\", \"%TEMP%\", 2);"
                "k->WriteValue(\"Raw\", \"abc\", 3); k->WriteValue(\"Number\", 0x01020304, 3);"
                "k->WriteValue(\"None\", EMPTY);"),
            0)
      << P->Err;
  struct Case {
    const char* name;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {"Text", REG_SZ, std::string("abc\0", 4)},
      {"Expand", REG_EXPAND_SZ, std::string("%TEMP%\0", 7)},
      {"Raw", REG_BINARY, "abc"},
      {"Number", REG_DWORD, "\x04\x03\x02\x01"},
      {"None", REG_NONE, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Stored s = Query("Software\\Zelk", c.name);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.data, c.data);
  }
}

// Keys and values a script writes are there for another process at once.
TEST_F(RegistryBindingsTest, AnotherProcessReadsWhatTheScriptWrote) {
  ASSERT_EQ(Run("new k = instance RegKey(\"HKEY_CURRENT_USER\\\\Software\\\\Zelk\\\\Shared\"); k->CreateKey();"
                "k->WriteValue(\"Colour\", \"green\");"),
            0)
      << P->Err;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    const Stored s = Query("Software\\Zelk\\Shared", "Colour");
    _exit(s.type == REG_SZ && s.data == std::string("green\0", 6) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// The objects in /dev/shm that carry the test's block name; other tests
// running beside this one make and remove objects of their own there.
std::set<std::string> SharedObjects() {
  std::set<std::string> names;
  if (DIR* folder = opendir("/dev/shm")) {
    while (struct dirent* entry = readdir(folder))
      if (strstr(entry->d_name, "zelk-cross-test")) names.insert(entry->d_name);
    closedir(folder);
  }
  return names;
}

// A block allocated by the script is used by another process both ways,
// and nothing of it is left in /dev/shm once both have let it go.
TEST_F(RegistryBindingsTest, SharedMemoryBetweenProcesses) {
  const std::set<std::string> before = SharedObjects();
  ASSERT_EQ(Run("global m = instance SharedMem(); m->Alloc(\"zelk-cross-test\", 32);"
                "m->CopyToMem(0, \"from the script\", 0, 15);"),
            0)
      << P->Err;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, "zelk-cross-test");
    char* view = mapping ? static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) : nullptr;
    if (!view || memcmp(view, "from the script", 15) != 0) _exit(1);
    memcpy(view + 16, "from the child", 14);
    UnmapViewOfFile(view);
    CloseHandle(mapping);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Run("new s = \"..............\"; m->CopyFromMem(16, s, 0, 14); trace s; m->Free();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "from the child");
  EXPECT_EQ(SharedObjects(), before);
}

}  // namespace
