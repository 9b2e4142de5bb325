// Extension libraries: the identification check of every text an extension
// may answer, the error table and its ERR_ constants, the bindings, and
// update, reload and free (after which no call reaches the freed code).
//
// The libraries are the zkext_<tag>.so files built from tests/runtime/ext
// beside this program.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "Processor.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Func.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

namespace {

class ExtProcessor : public ScriptProcessor {
 public:
  using ScriptProcessor::ScriptProcessor;
  using Processor::IsZelkDLL;
};

std::string Library(const std::string& tag) { return ProgramFolder() + "zkext_" + tag + ".so"; }

// A native path in Windows form, as a script may name a library.
std::string WindowsForm(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "C:" + path;
}

// How many times the library's initialisation hook has run in this process.
int HookCalls(const std::string& tag) {
  HMODULE module = LoadLibraryA(Library(tag).c_str());
  if (!module) return -1;
  auto calls = reinterpret_cast<int (*)()>(GetProcAddress(module, "ExtHookCalls"));
  int n = calls ? calls() : -1;
  FreeLibrary(module);
  return n;
}

class ExtensionTest : public ProcessorFixture<ExtProcessor> {
 protected:

  // The error pending now, 0 when none; the error state is cleared.
  int TakeError() {
    int code = P->GetErrorStatus() ? P->GetLastError() : 0;
    P->ClearErrorStatus();
    return code;
  }
};

struct IdentificationCase {
  const char* Tag;
  int Loaded;      // what LoadDLL answers
  int Error;       // the error it reports
  int HookCalled;  // whether ordinal 5 ran
};

TEST_F(ExtensionTest, EachIdentificationTextLoadsOrFailsAsItShould) {
  const IdentificationCase cases[] = {
      {"v30", 1, 0, 0},
      {"v35", 1, 0, 1},
      {"v37", 1, 0, 1},
      {"v37a", 1, 0, 1},
      {"v37old", 0, ERR_WRONG_DLL_VERSION, 0},
      {"v37b", 0, ERR_WRONG_DLL_VERSION, 0},
      {"v37one", 0, ERR_WRONG_DLL_VERSION, 0},
      {"unknown", 0, ERR_CANT_LOAD_MODULE, 0},
      {"noident", 0, ERR_CANT_LOAD_MODULE, 0},
  };
  for (const IdentificationCase& c : cases) {
    SCOPED_TRACE(c.Tag);
    const std::string tag = c.Tag;
    const int hooksBefore = HookCalls(tag);
    P->Err.clear();
    EXPECT_EQ(c.Loaded, P->LoadDLL(Library(tag).c_str()));
    EXPECT_EQ(c.Error, TakeError());
    EXPECT_EQ(c.HookCalled, HookCalls(tag) - hooksBefore);
    const std::string key = "zkext_" + tag + ".so";
    if (c.Loaded) {
      EXPECT_NE(0, P->GetDLLHandle(key.c_str()));
      EXPECT_EQ(1005, Eval("return ExtAdd_" + tag + "(2, 3);"));
      EXPECT_NE(std::string::npos, P->Err.find("Load DLL: " + Library(tag) + ", loading Time = "));
      EXPECT_EQ(1, P->FreeDLL(key.c_str()));
    } else {
      EXPECT_EQ(0, P->GetDLLHandle(key.c_str()));
      EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_" + tag + "(2, 3);"));
      // A wrong version writes no load line; the other refusals do.
      EXPECT_EQ(c.Error == ERR_CANT_LOAD_MODULE, P->Err.find("Load DLL: ") != std::string::npos);
    }
  }
}

TEST_F(ExtensionTest, AMissingFileIsError62WithTheWindowsError) {
  // The message names the library by its native path, in whichever form it
  // was asked for.
  std::string path = ProgramFolder() + "zkext_absent.so";
  for (const std::string& asked : {path, WindowsForm(path)}) {
    P->Err.clear();
    EXPECT_EQ(0, P->LoadDLL(asked.c_str())) << asked;
    EXPECT_EQ(ERR_CANT_LOAD_MODULE, TakeError()) << asked;
    EXPECT_NE(std::string::npos, P->Err.find("'" + path + ", WINAPI Error# 126")) << P->Err;
    EXPECT_EQ(0, P->GetDLLHandle("zkext_absent.so"));
  }
}

// Loading for methods and asking for signatures open the file as LoadDLL
// does and report a missing one in the same words.
TEST_F(ExtensionTest, EveryWayOfOpeningAMissingFileIsTheSameError62) {
  const std::string path = ProgramFolder() + "zkext_absent.so";
  const struct {
    const char* what;
    int (*open)(ExtProcessor& processor, const char* name, Variable& result);
  } kWays[] = {
      {"LoadDLL", [](ExtProcessor& p, const char* name, Variable&) { return p.LoadDLL(name); }},
      {"LoadCDLLMethods",
       [](ExtProcessor& p, const char* name, Variable& result) { return p.LoadCDLLMethods(result, name); }},
      {"GetDLLMethodsSpec",
       [](ExtProcessor& p, const char* name, Variable& result) { return p.GetDLLMethodsSpec(name, result); }},
  };
  for (const auto& way : kWays) {
    P->Err.clear();
    Variable result;
    EXPECT_EQ(0, way.open(*P, path.c_str(), result)) << way.what;
    EXPECT_EQ(ERR_CANT_LOAD_MODULE, TakeError()) << way.what;
    EXPECT_NE(std::string::npos, P->Err.find("'" + path + ", WINAPI Error# 126")) << way.what << ": " << P->Err;
    EXPECT_EQ(0, P->GetDLLHandle("zkext_absent.so")) << way.what;
    result.Clear();
  }
}

TEST_F(ExtensionTest, TheSameFileNameInAnyCaseLoadsOnce) {
  const std::string folder = ProgramFolder();
  ASSERT_EQ(1, P->LoadDLL((folder + "zkext_v37.so").c_str()));
  EXPECT_EQ(0, P->LoadDLL((folder + "ZKEXT_V37.SO").c_str()));
  EXPECT_EQ(0, TakeError());
  EXPECT_EQ(1, P->FreeDLL("zkext_v37.so"));
}

TEST_F(ExtensionTest, ErrorConstantsAreTheModuleBasePlusTheLocalCodes) {
  ASSERT_EQ(1, P->LoadDLL(Library("v35").c_str()));
  HMODULE module = P->GetDLLHandle("zkext_v35.so");
  const int base = P->GetErrorOffset(module);
  EXPECT_GE(base, 1);
  EXPECT_EQ(base + 5, Eval("return ERR_FIVE_v35;"));
  EXPECT_EQ(base + 1, Eval("return ERR_ONE_v35;"));
  EXPECT_STREQ("Extension error five", P->GetErrorName(base + 5));
  EXPECT_EQ(1, P->FreeDLL("zkext_v35.so"));
}

TEST_F(ExtensionTest, MethodsBindOnTheClassTheLibraryDeclares) {
  ASSERT_EQ(1, P->LoadDLL(Library("v37a").c_str()));
  EXPECT_EQ(42, Eval("new b = instance ExtBox_v37a(); return b->Twice(21);"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v37a.so"));
}

TEST_F(ExtensionTest, FreeingUnbindsEverythingBoundIntoTheLibrary) {
  ASSERT_EQ(1, P->LoadDLL(Library("v30").c_str()));
  ASSERT_EQ(1005, Eval("return ExtAdd_v30(2, 3);"));
  ASSERT_NE(nullptr, P->GetGlobalVar("ExtAdd_v30"));
  Variable kept;
  kept = *P->GetGlobalVar("ExtAdd_v30");
  EXPECT_EQ(1, P->FreeDLL("zkext_v30.so"));
  {
    // A copy of the function value still reaches code that is mapped.
    VarRegister result, args[2];
    args[0] = 1;
    args[1] = 2;
    EXPECT_EQ(0, P->RunFunction(result, kept, args, 2));
    EXPECT_EQ(1003, result.GetVar().GetLongNumb());
    result.Clear();
    args[0].Clear();
    args[1].Clear();
  }
  kept.Clear();
  EXPECT_EQ(0, P->GetDLLHandle("zkext_v30.so"));
  // Neither the function nor the method can reach the freed code.
  EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_v30(2, 3);"));
  EXPECT_LT(Eval("new b = instance ExtBox_v30(); return b->Twice(21);"), 0);
  EXPECT_EQ(0, P->FreeDLL("zkext_v30.so"));
  // A new load binds afresh.
  ASSERT_EQ(1, P->LoadDLL(Library("v30").c_str()));
  EXPECT_EQ(1007, Eval("return ExtAdd_v30(3, 4);"));
  EXPECT_EQ(42, Eval("new b = instance ExtBox_v30(); return b->Twice(21);"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v30.so"));
}

TEST_F(ExtensionTest, FreeTakesTheFileNameAsWritten) {
  ASSERT_EQ(1, P->LoadDLL(Library("v35").c_str()));
  EXPECT_EQ(0, P->FreeDLL("ZKEXT_V35.so"));
  EXPECT_EQ(1, P->FreeDLL((ProgramFolder() + "zkext_v35.so").c_str()));
}

TEST_F(ExtensionTest, MethodsSpecListsSignaturesAndLeavesNoBinding) {
  Variable result;
  EXPECT_EQ(1, P->GetDLLMethodsSpec(Library("v37").c_str(), result));
  ASSERT_EQ(ZV_VECTOR, result.FollowRefs()->GetType());
  ASSERT_EQ(2, result.FollowRefs()->GetDim());
  EXPECT_STREQ("ExtAdd_v37(int, int)", result.FollowRefs()->GetArray()[0].GetData());
  EXPECT_STREQ("ExtBox_v37::Twice(int)", result.FollowRefs()->GetArray()[1].GetData());
  EXPECT_EQ(0, P->GetDLLHandle("zkext_v37.so"));
  EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_v37(2, 3);"));
  result.Clear();

  EXPECT_EQ(0, P->GetDLLMethodsSpec(Library("v37b").c_str(), result));
  EXPECT_EQ(ERR_WRONG_DLL_VERSION, TakeError());
  EXPECT_EQ(0, P->GetDLLMethodsSpec(Library("noident").c_str(), result));
  EXPECT_EQ(0, result.FollowRefs()->GetDim());
  result.Clear();
}

TEST_F(ExtensionTest, CMethodsComeAsValuesWithoutGlobalBindings) {
  Variable result;
  ASSERT_EQ(1, P->LoadCDLLMethods(result, Library("v37").c_str()));
  Variable* list = result.FollowRefs();
  ASSERT_EQ(2, list->GetDim());
  Variable* pair = list->GetArray()[0].FollowRefs()->GetArray();
  EXPECT_STREQ("ExtAdd_v37(int, int)", pair[0].GetData());
  EXPECT_NE(nullptr, pair[1].GetCFunction());
  EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_v37(2, 3);"));
  result.Clear();
  EXPECT_EQ(0, P->LoadCDLLMethods(result, Library("v37").c_str()));
  EXPECT_EQ(1, P->FreeDLL("zkext_v37.so"));
  // Only level 3 is taken.
  EXPECT_EQ(0, P->LoadCDLLMethods(result, Library("v30").c_str()));
  EXPECT_EQ(ERR_WRONG_DLL_VERSION, TakeError());
  EXPECT_EQ(0, P->GetDLLHandle("zkext_v30.so"));
  result.Clear();
}

TEST_F(ExtensionTest, ALibraryOfTheSameNameElsewhereIsNotTakenForTheMappedOne) {
  // The v3.7 library stays mapped while a different file of its name loads.
  HMODULE mapped = LoadLibraryA(Library("v37").c_str());
  ASSERT_NE(0, mapped);
  const std::string folder = ::testing::TempDir() + "zkext_other/";
  ASSERT_EQ(0, system(("mkdir -p '" + folder + "' && cp '" + Library("v35") + "' '" + folder + "zkext_v37.so'").c_str()));
  ASSERT_EQ(1, P->LoadDLL((folder + "zkext_v37.so").c_str()));
  EXPECT_EQ(1005, Eval("return ExtAdd_v35(2, 3);"));
  EXPECT_EQ(-ERR_UNKNOWN_VARIABLE, Eval("return ExtAdd_v37(2, 3);"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v37.so"));
  FreeLibrary(mapped);
}

TEST_F(ExtensionTest, ReloadCopiesTheFileAndLoadsTheCopy) {
  const std::string target = ::testing::TempDir() + "zkext_reloaded.so";
  ASSERT_EQ(1, P->ReLoadDLL(Library("v37a").c_str(), target.c_str()));
  EXPECT_NE(0, P->GetDLLHandle("zkext_reloaded.so"));
  EXPECT_EQ(1005, Eval("return ExtAdd_v37a(2, 3);"));
  // The target is in the table: not loaded again.
  EXPECT_EQ(0, P->ReLoadDLL(Library("v37a").c_str(), target.c_str()));
  EXPECT_EQ(1, P->FreeDLL("zkext_reloaded.so"));
  remove(target.c_str());

  EXPECT_EQ(0, P->ReLoadDLL((ProgramFolder() + "zkext_absent.so").c_str(), target.c_str()));
  EXPECT_EQ(ERR_FILE_OPEN_ERROR, TakeError());
}

// The comment of the bound global function, "" when it has none.
std::string CommentOf(Processor& processor, const char* name) {
  Variable* value = processor.GetGlobalVar(name);
  CFunc* function = value ? value->GetCFunction() : nullptr;
  const char* comment = function ? function->GetComment() : nullptr;
  return comment ? comment : "";
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST_F(ExtensionTest, CommentFilesBesideTheLibraryComeBeforeTheDocFolder) {
  const std::string beside = ::testing::TempDir() + "zkext_beside/";
  const std::string doc = ::testing::TempDir() + "zkext_doc/";
  ASSERT_EQ(0, system(("mkdir -p '" + beside + "' '" + doc + "' && cp '" + Library("v35") + "' '" + beside +
                       "zkext_v35.so' && rm -f '" + beside + "zkext_v35.pdc'")
                          .c_str()));
  const std::string ini = ::testing::TempDir() + "zkext_doc.ini";
  WriteFile(ini, "[ZelkInterp]\nZelkDoc=" + doc + "\n");
  Owner::SetIniFileName(ini.c_str());
  // A record without its end is dropped; the next "<Comment>" starts afresh.
  WriteFile(doc + "zkext_v35.pdc",
            "outside\n<Comment>\nExtAdd_v35(int, int)\nnever ended\n"
            "<Comment> rest ignored\nExtAdd_v35(int, int)\nFrom the doc folder.\n<EndComment>\n");
  ASSERT_EQ(1, P->LoadDLL((beside + "zkext_v35.so").c_str()));
  EXPECT_EQ("From the doc folder.\n", CommentOf(*P, "ExtAdd_v35"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v35.so"));

  WriteFile(beside + "zkext_v35.pdc", "<Comment>\nExtAdd_v35(int, int)\nAdds.\r\nAnd 1000.\n<EndComment>\n");
  ASSERT_EQ(1, P->LoadDLL((beside + "zkext_v35.so").c_str()));
  EXPECT_EQ("Adds.\r\nAnd 1000.\n", CommentOf(*P, "ExtAdd_v35"));
  EXPECT_EQ(1, P->FreeDLL("zkext_v35.so"));

  EXPECT_EQ(0, P->LoadDLLComments((beside + "zkext_none.so").c_str()));
}

}  // namespace
