// Module handles and file names, and the debugger output.
#include <windows.h>

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <string>

namespace {

// Checks module lookups against the path Linux reports for the running program, which Executable()
// reads from /proc/self/exe as the independent reference. The tests cover the zero handle, the
// program's own handle, short buffers and unknown modules; the last one captures standard error to
// check debugger output.
std::string Executable() {
  char path[4096];
  ssize_t n = readlink("/proc/self/exe", path, sizeof path);
  return n > 0 ? std::string(path, n) : std::string();
}

TEST(ModuleTest, ModuleZeroIsTheRunningExecutable) {
  char name[MAX_PATH];
  DWORD n = GetModuleFileNameA(0, name, MAX_PATH);
  EXPECT_EQ(n, strlen(name));
  EXPECT_EQ(name, Executable());
  EXPECT_EQ(name[0], '/') << "paths handed out are native";
}

TEST(ModuleTest, SmallBufferGetsATruncatedNameAndTheSize) {
  char name[8];
  SetLastError(0);
  EXPECT_EQ(GetModuleFileNameA(0, name, sizeof name), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // Eight bytes hold seven characters and the terminator, yet the call returns the full buffer
  // size.
  EXPECT_EQ(std::string(name), Executable().substr(0, 7));
}

TEST(ModuleTest, ExecutableHasAModuleHandleOfItsOwn) {
  HMODULE self = GetModuleHandleA(nullptr);
  EXPECT_NE(self, 0u);
  EXPECT_EQ(GetModuleHandleA(nullptr), self);
  char name[MAX_PATH];
  GetModuleFileNameA(self, name, MAX_PATH);
  EXPECT_EQ(name, Executable());
  EXPECT_FALSE(CloseHandle(self)) << "modules are not closed with CloseHandle";

  std::string file = PathFindFileNameA(Executable().c_str());
  EXPECT_EQ(GetModuleHandleA(file.c_str()), self);
  // Neither the folder nor the added upper-case extension may prevent the match.
  EXPECT_EQ(GetModuleHandleA(("C:\\somewhere\\" + file + ".EXE").c_str()), self);
  EXPECT_EQ(GetModuleHandleA("no-such-module.dll"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST(ModuleTest, UnknownModuleHandleFails) {
  char name[MAX_PATH];
  EXPECT_EQ(GetModuleFileNameA(0x7654321, name, MAX_PATH), 0u);
}

TEST(DebugOutputTest, WritesTheTextToStandardError) {
  testing::internal::CaptureStderr();
  OutputDebugStringA("Canvas ERROR: 3, \r\n");
  // A null text must add nothing to the captured output.
  OutputDebugStringA(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Canvas ERROR: 3, \r\n");
}

}  // namespace
