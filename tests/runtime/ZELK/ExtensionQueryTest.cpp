// Asking a library file for its method signatures (GetDLLMethodsSpec) maps
// the file for the question only. When the same library is loaded already,
// the question shares its image, and the bindings the load made must stay.
//
// The libraries are the zkext_<tag>.so files built from tests/runtime/ext
// beside this program.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "Processor.h"
#include "ProcessorHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

class QuietProcessor : public Processor {
 public:
  explicit QuietProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char*) override {}
  void DataOutput(const char*) override {}
};

std::string Library(const std::string& tag) {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(0, path, sizeof path);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('/') + 1) + "zkext_" + tag + ".so";
}

class ExtensionQueryTest : public ProcessorFixture<QuietProcessor> {};

TEST_F(ExtensionQueryTest, AskingALoadedLibraryForItsMethodsKeepsItsBindings) {
  ASSERT_EQ(1, P->LoadDLL(Library("v37a").c_str()));
  ASSERT_EQ(1005, Eval("return ExtAdd_v37a(2, 3);"));
  HMODULE loaded = P->GetDLLHandle("zkext_v37a.so");
  ASSERT_NE((HMODULE)0, loaded);

  Variable result;
  EXPECT_EQ(1, P->GetDLLMethodsSpec(Library("v37a").c_str(), result));
  ASSERT_EQ(ZV_VECTOR, result.FollowRefs()->GetType());
  EXPECT_EQ(2, result.FollowRefs()->GetDim());
  result.Clear();

  // The loaded library is still the one in the table, and every binding of
  // its load still reaches its code.
  EXPECT_EQ(loaded, P->GetDLLHandle("zkext_v37a.so"));
  EXPECT_EQ(1007, Eval("return ExtAdd_v37a(3, 4);"));
  EXPECT_EQ(42, Eval("new b = instance ExtBox_v37a(); return b->Twice(21);"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v37a.so"));
  EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_v37a(2, 3);"));
}

}  // namespace

namespace {

// A name longer than a converted file name may be would name another file
// once cut: every way of loading it is refused with error 62, and nothing
// enters the table of loaded libraries.
TEST_F(ExtensionQueryTest, OverLongLibraryNamesAreRefused) {
  const std::string name = std::string(300, 'a') + ".so";
  const std::string kept = name.substr(0, 260);
  Variable result;
  EXPECT_EQ(0, P->LoadDLL(name.c_str()));
  EXPECT_EQ(ERR_CANT_LOAD_MODULE, P->GetLastError());
  P->ClearErrorStatus();
  P->ClearLastError();
  EXPECT_EQ(0, P->LoadCDLLMethods(result, name.c_str()));
  EXPECT_EQ(ERR_CANT_LOAD_MODULE, P->GetLastError());
  P->ClearErrorStatus();
  P->ClearLastError();
  EXPECT_EQ(0, P->UpdateDLL(name.c_str()));
  EXPECT_EQ(ERR_CANT_LOAD_MODULE, P->GetLastError());
  P->ClearErrorStatus();
  P->ClearLastError();
  EXPECT_EQ(0, P->ReLoadDLL(Library("v37a").c_str(), name.c_str()));
  EXPECT_EQ(ERR_CANT_LOAD_MODULE, P->GetLastError());
  P->ClearErrorStatus();
  P->ClearLastError();
  EXPECT_EQ(0, P->FreeDLL(name.c_str()));
  EXPECT_EQ(0, P->GetDLLHandle(kept.c_str()));
  result.Clear();
}

}  // namespace
