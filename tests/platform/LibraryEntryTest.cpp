// A library's entry point: LoadLibraryA calls it once the library has its
// handle, FreeLibrary before the library is closed, each once however often
// the library is loaded, and a refusal leaves nothing loaded.
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <windows.h>

namespace {

std::string TakeLog() {
  const char* log = getenv("ZK_ENTRY_LOG");
  std::string taken = log ? log : "";
  unsetenv("ZK_ENTRY_LOG");
  return taken;
}

TEST(LibraryEntryPoint, AttachWithTheHandleAndDetachAtTheLastFree) {
  TakeLog();
  HMODULE library = LoadLibraryA(ENTRY_LIBRARY);
  ASSERT_NE(library, 0u);
  const std::string handle = std::to_string(static_cast<unsigned>(library));
  EXPECT_EQ(TakeLog(), "attach " + handle + " own;");
  EXPECT_EQ(LoadLibraryA(ENTRY_LIBRARY), library);
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(TakeLog(), "");
  EXPECT_TRUE(FreeLibrary(library));
  EXPECT_EQ(TakeLog(), "detach " + handle + ";");
  EXPECT_FALSE(FreeLibrary(library));
}

TEST(LibraryEntryPoint, ARefusedAttachFailsTheLoad) {
  TakeLog();
  SetLastError(0);
  EXPECT_EQ(LoadLibraryA(REFUSING_ENTRY_LIBRARY), 0u);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  const std::string log = TakeLog();
  EXPECT_EQ(log.compare(0, 7, "attach "), 0) << log;
  EXPECT_EQ(log.substr(log.size() - 5), " own;") << "no detach call";
  // Nothing stayed loaded: the next load attaches again.
  EXPECT_EQ(LoadLibraryA(REFUSING_ENTRY_LIBRARY), 0u);
  EXPECT_EQ(TakeLog().compare(0, 7, "attach "), 0);
}

// Libraries without an entry point load as before.
TEST(LibraryEntryPoint, ALibraryWithoutOneLoadsAsBefore) {
  TakeLog();
  HMODULE olepro = LoadLibraryA("olepro32.dll");
  ASSERT_NE(olepro, 0u);
  EXPECT_TRUE(FreeLibrary(olepro));
  EXPECT_EQ(TakeLog(), "");
}

// A name with a folder is laid out as a bare name is: its file part lower
// case, ".dll" becoming ".so" and ".so" added to a name without an ending;
// a file that exists under the name as given is opened as it stands.
TEST(LibraryEntryPoint, ANameWithAFolderFindsTheModuleFileThere) {
  char folder[] = "/tmp/zk-library-names-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string dir = folder;
  {
    std::ifstream from(ENTRY_LIBRARY, std::ios::binary);
    std::ofstream to(dir + "/shapes.so", std::ios::binary);
    to << from.rdbuf();
  }
  TakeLog();
  HMODULE first = LoadLibraryA((dir + "/shapes.so").c_str());
  ASSERT_NE(first, 0u);
  for (const std::string& name : {dir + "/shapes", dir + "/Shapes.DLL", dir + "/./shapes"}) {
    HMODULE again = LoadLibraryA(name.c_str());
    EXPECT_EQ(again, first) << name;
    if (again) FreeLibrary(again);
  }
  EXPECT_EQ(LoadLibraryA((dir + "/circles").c_str()), 0u);
  EXPECT_TRUE(FreeLibrary(first));
  TakeLog();
  remove((dir + "/shapes.so").c_str());
  rmdir(folder);
}

}  // namespace
