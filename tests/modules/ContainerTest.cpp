// Library-module containers end to end: the container zktestlib.so that the
// build makes from tests/modules/data (the container library, packed by zkpack), its
// identification call, the resources it carries, the loader that runs its
// modules, and reading single values from resources.
//
// zktestlib lists first.zk, fails.zk and lower.zk (that one in small
// letters) and carries unlisted.zk without listing it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Packing.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"
#include "platform/winresource.h"

namespace {

std::string Container() { return ProgramFolder() + "zktestlib.so"; }

class ContainerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.empty());
    ProcessorFixture::SetUp();
  }
  void TearDown() override {
    // The table of loaded libraries lives as long as the process.
    if (P) P->FreeDLL("zktestlib");
    ProcessorFixture::TearDown();
  }

  // A copy of the container whose resources the edit changes.
  std::string EditedCopy(const std::string& name, void (*edit)(std::vector<zk::ResourceItem>&)) {
    const std::string path = Folder + "/" + name;
    std::ofstream(path, std::ios::binary) << ReadFile(Container());
    std::vector<uint8_t> section;
    std::vector<zk::ResourceItem> items;
    EXPECT_TRUE(zk::ReadImageResources(path.c_str(), section));
    EXPECT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
    edit(items);
    section = zk::BuildResourceSection(items);
    EXPECT_TRUE(zk::WriteImageResources(path.c_str(), section.data(), section.size()));
    return path;
  }

  TempFolder Temp;
  const std::string Folder = Temp.Path();
};

std::vector<uint8_t> BytesOf(const Variable& packed) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(packed.GetData());
  return std::vector<uint8_t>(data, data + packed.GetLen());
}

zk::ResourceItem* Find(std::vector<zk::ResourceItem>& items, const char* type, const char* name) {
  for (zk::ResourceItem& item : items)
    if (item.Type == type && item.Name == name) return &item;
  return nullptr;
}

// The load list of a container as packed bytes.
std::vector<uint8_t> PackedList(const std::vector<const char*>& names) {
  Variable list(ZV_VECTOR, (int32_t)0);
  for (const char* name : names) {
    Variable entry(ZV_STRING, name);
    list.vMoveAppend(entry);
  }
  Variable packed;
  EXPECT_EQ(VarPack::PackValue(list, packed), 1);
  return BytesOf(packed);
}

// ---------------------------------------------------------------- identification

typedef char* (*IdentificationProc)(char* buffer, int size);

TEST_F(ContainerTest, IdentificationCopiesLikeStrncpy) {
  HMODULE module = LoadLibraryA(Container().c_str());
  ASSERT_NE(module, 0u);
  auto identify = reinterpret_cast<IdentificationProc>(GetProcAddress(module, ZK_ORDINAL(2)));
  ASSERT_NE(identify, nullptr);
  struct Case {
    int size;
    std::string written;  // the first size bytes
  };
  const Case cases[] = {
      {10, "ZELK Libra"},
      {17, "ZELK Library v2.0"},
      {18, std::string("ZELK Library v2.0\0", 18)},
      {79, std::string("ZELK Library v2.0") + std::string(62, '\0')},
      {0, ""},
  };
  for (const Case& c : cases) {
    char buffer[80];
    memset(buffer, 0x5a, sizeof buffer);
    EXPECT_EQ(identify(buffer, c.size), buffer);
    EXPECT_EQ(std::string(buffer, c.size), c.written) << c.size;
    EXPECT_EQ(buffer[c.size], 0x5a) << "nothing behind " << c.size << " bytes";
  }
  EXPECT_EQ(identify(nullptr, 10), nullptr);
  char buffer[4] = {1, 2, 3, 4};
  identify(buffer, -1);
  EXPECT_EQ(std::string(buffer, 4), std::string("\1\2\3\4", 4));
  for (int ordinal : {1, 3, 4, 5}) EXPECT_EQ(GetProcAddress(module, ZK_ORDINAL(ordinal)), nullptr) << ordinal;
  FreeLibrary(module);
}

// A container is loaded by its bare name, as scripts name it.
TEST_F(ContainerTest, BareNamesFindTheContainerBesideTheProgram) {
  HMODULE module = LoadLibraryA(Container().c_str());
  ASSERT_NE(module, 0u);
  for (const char* name : {"zktestlib", "ZKTESTLIB.DLL", "zktestlib.so", "ZkTestLib"}) {
    HMODULE same = LoadLibraryA(name);
    EXPECT_EQ(same, module) << name;
    if (same) FreeLibrary(same);
  }
  EXPECT_EQ(LoadLibraryA("zktestlib.dat"), 0u) << "another ending is kept";
  FreeLibrary(module);
}

// The older container holds the custom-control library while it is
// loaded, whose check-box class its entry point registered for the
// container's own instance; a newer container loads no such library.
TEST_F(ContainerTest, TheOlderContainerRegistersTheCustomCheckBoxWhileLoaded) {
  ASSERT_EQ(GetModuleHandleA("bwcc32.dll"), 0u);
  HMODULE newer = LoadLibraryA("ctlbase");
  ASSERT_NE(newer, 0u);
  EXPECT_EQ(GetModuleHandleA("bwcc32.dll"), 0u);
  FreeLibrary(newer);
  HMODULE older = LoadLibraryA("schemo0");
  ASSERT_NE(older, 0u);
  WNDCLASSA check;
  EXPECT_TRUE(GetClassInfoA(older, "BorCheck", &check));
  EXPECT_NE(GetModuleHandleA("bwcc32.dll"), 0u);
  EXPECT_TRUE(FreeLibrary(older));
  EXPECT_EQ(GetModuleHandleA("bwcc32.dll"), 0u);
}

// What zkpack placed into the container.
TEST_F(ContainerTest, ResourcesOfTheContainer) {
  std::vector<uint8_t> section;
  std::vector<zk::ResourceItem> items;
  ASSERT_TRUE(zk::ReadImageResources(Container().c_str(), section));
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  std::vector<std::string> names;
  for (const zk::ResourceItem& item : items) names.push_back(item.Type + "/" + item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"ZK_FILE/ZKDATA_FAILS_ZK", "ZK_FILE/ZKDATA_FIRST_ZK",
                                             "ZK_FILE/ZKDATA_LOWER_ZK", "ZK_FILE/ZKDATA_UNLISTED_ZK",
                                             "ZK_FILE/ZKZKTESTLIB_SO", "ZK_LOCALE/LOCALE", "ZK_PROJECT/PROJECT"}));
  // The container's own module: an empty script function, stored.
  const zk::ResourceItem* own = Find(items, "ZK_FILE", "ZKZKTESTLIB_SO");
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->Data.size(), 23u);
  EXPECT_EQ(std::string(own->Data.begin(), own->Data.begin() + 4), "ZS21");
  const zk::ResourceItem* locale = Find(items, "ZK_LOCALE", "LOCALE");
  ASSERT_NE(locale, nullptr);
  EXPECT_EQ(std::string(locale->Data.begin(), locale->Data.begin() + 4), "ZS21");
  EXPECT_EQ(std::string(Find(items, "ZK_FILE", "ZKDATA_FAILS_ZK")->Data.begin(),
                        Find(items, "ZK_FILE", "ZKDATA_FAILS_ZK")->Data.begin() + 4),
            "ZKZ2");
}

// ---------------------------------------------------------------- loading

TEST_F(ContainerTest, LoadRunsTheListedModulesInOrder) {
  ASSERT_EQ(P->Run("trace Zelk->Load(\"zktestlib\");"), 0) << P->Err;
  // lower.zk calls the function that first.zk defined; fails.zk stops at
  // its division, and unlisted.zk never runs.
  EXPECT_EQ(P->Out, "first|fails|lower:first|TRUE");
  EXPECT_NE(P->Err.find("Error #10"), std::string::npos) << P->Err;
  EXPECT_NE(P->Err.find("Error In File: ZKDATA_FAILS_ZK\r\n"), std::string::npos) << P->Err;
  EXPECT_EQ(P->Err.find("Error In File: ZKDATA_FIRST_ZK"), std::string::npos) << P->Err;
  EXPECT_EQ(P->Err.find("Can't Run File"), std::string::npos) << P->Err;
  EXPECT_NE(P->Err.find("Load DLL: zktestlib, loading Time = "), std::string::npos) << P->Err;
  EXPECT_NE(P->GetDLLHandle("zktestlib"), 0u);
  // The modules' holders are gone; what they defined stays.
  P->Out.clear();
  EXPECT_EQ(P->Run("trace ModuleGreeting();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "first");
  // A second load of the same name does nothing.
  P->Out.clear();
  EXPECT_EQ(P->Run("trace Zelk->Load(\"ZKTESTLIB\");"), 0) << P->Err;
  EXPECT_EQ(P->Out, "FALSE");
}

// One container is one module under all its names: the endings .dll, .so
// or none, any case, any folder. Its modules run once.
TEST_F(ContainerTest, OneContainerUnderAllItsNamesRunsOnce) {
  ASSERT_EQ(P->LoadDLL("zktestlib.dll"), 1) << P->Err;
  const std::string once = P->Out;
  EXPECT_EQ(once, "first|fails|lower:first|");
  for (const std::string& name : {std::string("zktestlib"), std::string("ZKTESTLIB.SO"), std::string("ZkTestLib.Dll"),
                                  Container(), ProgramFolder() + "ZKTESTLIB"}) {
    P->Err.clear();
    EXPECT_EQ(P->LoadDLL(name.c_str()), 0) << name;
    EXPECT_EQ(P->Err, "") << name;
  }
  EXPECT_EQ(P->Out, once);
  for (const char* key : {"zktestlib", "zktestlib.so", "zktestlib.dll"}) EXPECT_NE(P->GetDLLHandle(key), 0u) << key;
  // Freed under another of its names, it is gone under all of them.
  EXPECT_EQ(P->FreeDLL("zktestlib.so"), 1);
  EXPECT_EQ(P->GetDLLHandle("zktestlib.dll"), 0u);
}

TEST_F(ContainerTest, MissingAndNonFunctionModulesAreReportedAndSkipped) {
  const std::string path = EditedCopy("zkedited.so", [](std::vector<zk::ResourceItem>& items) {
    Find(items, "ZK_PROJECT", "PROJECT")->Data =
        PackedList({"ZKNOWHERE", "ZKTEXTVALUE", "zkdata_unlisted_zk", "ZKDATA_FAILS_ZK"});
    Variable text(ZV_STRING, "not a function"), packed;
    VarPack::LZWComp(text, packed);
    zk::ResourceItem item;
    item.Type = "ZK_FILE";
    item.Name = "ZKTEXTVALUE";
    item.Data = BytesOf(packed);
    items.push_back(item);
  });
  EXPECT_EQ(P->LoadDLL(path.c_str()), 1);
  EXPECT_EQ(P->Out, "unlisted|fails|");
  const size_t missing = P->Err.find("Can't Run File: ZKNOWHERE\r\n");
  const size_t text = P->Err.find("Can't Run File: ZKTEXTVALUE\r\n");
  const size_t failed = P->Err.find("Error In File: ZKDATA_FAILS_ZK\r\n");
  EXPECT_NE(missing, std::string::npos) << P->Err;
  EXPECT_NE(text, std::string::npos) << P->Err;
  EXPECT_NE(failed, std::string::npos) << P->Err;
  EXPECT_LT(missing, text);
  EXPECT_LT(text, failed);
  EXPECT_EQ(P->GetErrorStatus(), 0u) << "the error state is clear after the load";
}

// Without a load list, or with one that is not a non-empty Vector, nothing
// runs, and the container is refused.
TEST_F(ContainerTest, NoUsableLoadListRunsNothing) {
  auto edits = std::vector<void (*)(std::vector<zk::ResourceItem>&)>{
      [](std::vector<zk::ResourceItem>& items) { Find(items, "ZK_PROJECT", "PROJECT")->Name = "OTHER"; },
      [](std::vector<zk::ResourceItem>& items) { Find(items, "ZK_PROJECT", "PROJECT")->Data = PackedList({}); },
      [](std::vector<zk::ResourceItem>& items) {
        Variable text(ZV_STRING, "ZKDATA_FIRST_ZK"), packed;
        VarPack::LZWComp(text, packed);
        Find(items, "ZK_PROJECT", "PROJECT")->Data = BytesOf(packed);
      },
  };
  int n = 0;
  for (auto edit : edits) {
    const std::string path = EditedCopy("zklist" + std::to_string(n++) + ".so", edit);
    P->Out.clear();
    EXPECT_EQ(P->LoadDLL(path.c_str()), 0) << n;
    EXPECT_EQ(P->Out, "") << n;
    EXPECT_EQ(P->Err.find("Can't Run File"), std::string::npos) << P->Err;
  }
}

TEST_F(ContainerTest, EndRequestStopsTheRemainingModules) {
  HMODULE module = LoadLibraryA(Container().c_str());
  ASSERT_NE(module, 0u);
  P->OnEnd();
  EXPECT_EQ(P->LoadZelkLib(module), 0);
  EXPECT_EQ(P->Out, "");
  P->ResetEnd();
  FreeLibrary(module);
}

// ---------------------------------------------------------------- single values

TEST_F(ContainerTest, VarFromResourceOfTheOwnModule) {
  HMODULE module = LoadLibraryA(Container().c_str());
  ASSERT_NE(module, 0u);
  P->Instance = module;
  Variable list;
  ASSERT_EQ(P->VarFromResource(list, "project", "zk_project", ""), 1);
  ASSERT_TRUE(list.IsVector());
  ASSERT_EQ(list.GetDim(), 3);
  const char* expected[] = {"ZKDATA_FIRST_ZK", "ZKDATA_FAILS_ZK", "zkdata_lower_zk"};
  for (int i = 0; i < 3; i++) EXPECT_STREQ(list.GetArray()[i].GetData(), expected[i]) << i;

  // The lower-case name finds the module, whose text is the source file.
  Variable function;
  ASSERT_EQ(P->VarFromResource(function, "zkdata_lower_zk", "ZK_FILE", (HMODULE)module), 1);
  EXPECT_EQ(function.GetType(), ZV_SFUNC);
  const std::string source = ReadFile(ZK_MODULE_DATA "lower.zk");
  ASSERT_FALSE(source.empty());
  EXPECT_EQ(std::string(function.GetData()), source);

  Variable locale;
  ASSERT_EQ(P->VarFromResource(locale, "LOCALE", "ZK_LOCALE", ""), 1);
  ASSERT_TRUE(locale.IsVector());
  ASSERT_EQ(locale.GetDim(), 2);
  EXPECT_EQ(locale.GetArray()[0].GetType(), ZV_EMPTY);
  EXPECT_EQ(locale.GetArray()[1].GetType(), ZV_EMPTY);

  // A missing resource answers 0 and leaves the result as it was.
  Variable kept(ZV_STRING, "kept");
  EXPECT_EQ(P->VarFromResource(kept, "ZKNOWHERE", "ZK_FILE", (HMODULE)module), 0);
  EXPECT_STREQ(kept.GetData(), "kept");
  EXPECT_EQ(P->VarFromResource(kept, "PROJECT", "ZK_PROJECT", (const char*)nullptr), 0);
  EXPECT_EQ(P->VarFromResource(kept, nullptr, "ZK_PROJECT", ""), 0);
  EXPECT_STREQ(kept.GetData(), "kept");
  FreeLibrary(module);
}

TEST_F(ContainerTest, VarFromResourceOfALibraryByFile) {
  // A file not yet loaded is loaded for the read and freed again.
  const std::string path = EditedCopy("zkreadonce.so", [](std::vector<zk::ResourceItem>&) {});
  Variable list;
  ASSERT_EQ(P->VarFromResource(list, "PROJECT", "ZK_PROJECT", path.c_str()), 1);
  EXPECT_EQ(list.GetDim(), 3);
  EXPECT_EQ(GetModuleHandleA("zkreadonce"), 0u) << "freed after the read";
  EXPECT_EQ(P->Out, "") << "reading runs no module";

  // A loaded library is read through its handle, by its key in any case.
  ASSERT_EQ(P->LoadDLL("zktestlib"), 1);
  Variable function;
  ASSERT_EQ(P->VarFromResource(function, "ZKDATA_UNLISTED_ZK", "ZK_FILE", "C:\\Somewhere\\ZKTESTLIB"), 1);
  EXPECT_EQ(function.GetType(), ZV_SFUNC);
  EXPECT_NE(GetModuleHandleA("zktestlib"), 0u) << "still loaded";

  // A library that cannot be loaded is error 62 with the Windows error.
  // The message names it by its native path, though it was asked for in
  // Windows form.
  const std::string absent = Folder + "/absent.so";
  std::string asked = "C:" + absent;
  for (char& c : asked)
    if (c == '/') c = '\\';
  Variable kept;
  EXPECT_EQ(P->VarFromResource(kept, "PROJECT", "ZK_PROJECT", asked.c_str()), 0);
  EXPECT_EQ(P->GetLastError(), ERR_CANT_LOAD_MODULE);
  EXPECT_NE(P->Err.find(absent + ", WINAPI Error# 126"), std::string::npos) << P->Err;
  EXPECT_EQ(kept.GetType(), ZV_EMPTY);
  P->ClearErrorStatus();
}

TEST_F(ContainerTest, MethodsSpecOfAContainerGivesItsModulesUnrun) {
  Variable modules;
  ASSERT_EQ(P->GetDLLMethodsSpec(Container().c_str(), modules), 1);
  ASSERT_TRUE(modules.IsVector());
  ASSERT_EQ(modules.GetDim(), 3);
  for (int i = 0; i < 3; i++) EXPECT_EQ(modules.GetArray()[i].GetType(), ZV_SFUNC) << i;
  EXPECT_NE(std::string(modules.GetArray()[1].GetData()).find("trace \"fails|\";"), std::string::npos);
  EXPECT_EQ(P->Out, "");
  EXPECT_EQ(P->GetDLLHandle("zktestlib.so"), 0u) << "not kept loaded";
}

}  // namespace
