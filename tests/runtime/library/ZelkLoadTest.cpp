// The system class's loader methods from scripts: loading containers and
// extensions, reading binding tables, update and reload, running and
// updating source files, reading resources, and the list of source modules.
//
// The handlers hand on to the calling processor's loader, so the scripts
// run on a processor of their own (the harness's engine has no loader). The
// libraries are the ones the build puts beside this program: the container
// zktestlib.so (tests/modules) and the extensions zkext_<tag>.so
// (tests/runtime/ext).
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "Processor.h"
#include "ProcessorHarness.h"
#include "ScriptCases.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "platform/winlibrary.h"

// Runs scripts that load libraries, source files and resources, then compares the printed text,
// the code the run returned and the error text with fixed expectations. Text goes through Filled
// first, so a case can name files beside the program or in the test's temporary folder without
// knowing either path. Tables of successful cases go to ExpectTraces; failing scripts are run
// separately, because they return a nonzero code. Cases of one table share a processor and run in
// order, so a later case may build on an earlier one.
extern const CFuncDef kZelkLoaderFunctions[];

namespace {

class ZelkLoadTest : public ProcessorFixture<> {
 protected:
  // The folder check stands first: a failed ASSERT leaves SetUp at once and gtest then skips the
  // test body, so no script runs with @TMP@ turned into a bare slash.
  void SetUp() override {
    ASSERT_FALSE(Folder.empty());
    ProcessorFixture::SetUp();
  }

  // Runs the text with the placeholders @BIN@ (this program's folder) and
  // @TMP@ (the test's own folder) filled in; the error code of the run.
  int Run(const std::string& text) {
    P->ClearOutput();
    return P->Run(Filled(text).c_str());
  }

  std::string Filled(std::string text) {
    for (auto [mark, value] : {std::pair<std::string, std::string>{"@BIN@", ProgramFolder()},
                               std::pair<std::string, std::string>{"@TMP@", Folder + "/"}})
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark))
        text.replace(at, mark.size(), value);
    return text;
  }

  void Write(const std::string& name, const std::string& text) { ASSERT_TRUE(WriteFile(Temp / name, text)) << name; }

  void ExpectTraces(const TraceCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Run(cases[i].source), 0) << cases[i].what << "\n" << P->Err;
      EXPECT_EQ(P->Out, Filled(cases[i].output)) << cases[i].what;
    }
  }

  // Must stay above Folder: members are initialised in the order of declaration, and Folder's
  // initialiser calls Temp.Path().
  TempFolder Temp;
  const std::string Folder = Temp.Path();
};

TEST(ZelkLoaderTable, RecordsInBindingOrder) {
  const char* const expected[] = {
      "Zelk::Load(object String)",
      "Zelk::LoadCDLLMethods(object String)",
      "Zelk::GetDLLMethodsSpec(object String)",
      "Zelk::Update(object String)",
      "Zelk::ReLoad(object String, object String)",
      "Zelk::RunFile(object String)",
      "Zelk::UpdateFile(object String)",
      "Zelk::VarFromResource(refer object String, refer object String, refer object String)",
      "Zelk::GetModuleList(void)",
  };
  int n = 0;
  while (kZelkLoaderFunctions[n].Handler) ++n;
  // Fatal, because the loop below uses n to index expected, and a longer table would read past its
  // nine entries.
  ASSERT_EQ(n, 9);
  for (int i = 0; i < n; ++i) EXPECT_STREQ(kZelkLoaderFunctions[i].Signature, expected[i]) << i;
}

// ---------------------------------------------------------------- libraries

TEST_F(ZelkLoadTest, LibraryMethods) {
  // Order matters: the last case updates the extension that the second one loaded. In the first
  // case the modules print while Load runs, ahead of the two answers; the second Load adds no
  // module text and answers FALSE.
  const TraceCase cases[] = {
      {"a container by its bare name runs its modules",
       "trace Zelk->Load(\"zktestlib\"), \"|\", Zelk->Load(\"zktestlib\");",
       "first|fails|lower:first|TRUE|FALSE"},
      {"an extension binds its methods",
       "trace Zelk->Load(\"@BIN@zkext_v37a.so\"), \"|\", ExtAdd_v37a(2, 3);", "TRUE|1005"},
      {"the methods of an extension as values, bound nowhere",
       "new m = Zelk->LoadCDLLMethods(\"@BIN@zkext_v37.so\");"
       "trace m->Len(), \"|\", m[0][0], \"|\", m[1][0], \"|\", m[0][1] == EMPTY;",
       "2|ExtAdd_v37(int, int)|ExtBox_v37::Twice(int)|FALSE"},
      {"the signatures of an extension",
       "trace Zelk->GetDLLMethodsSpec(\"@BIN@zkext_v35.so\");", "<< ExtAdd_v35(int, int), ExtBox_v35::Twice(int) >>"},
      {"the modules of a container, none of them run",
       "new m = Zelk->GetDLLMethodsSpec(\"zktestlib\"); trace m->Len();", "3"},
      {"an update loads a loaded extension again", "trace Zelk->Update(\"@BIN@zkext_v37a.so\");", "TRUE"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(ZelkLoadTest, ReLoadCopiesAndLoadsTheCopy) {
  // Calling ExtAdd_v30 in the same statement shows that the methods are bound by the time ReLoad
  // answers.
  EXPECT_EQ(Run("trace Zelk->ReLoad(\"@BIN@zkext_v30.so\", \"@TMP@zkcopy.so\"), \"|\", ExtAdd_v30(1, 1);"), 0)
      << P->Err;
  EXPECT_EQ(P->Out, "TRUE|1002");
  EXPECT_EQ(Run("trace Zelk->ReLoad(\"@TMP@absent.so\", \"@TMP@zkother.so\");"), ERR_FILE_OPEN_ERROR);
  EXPECT_EQ(P->Out, "");
}

TEST_F(ZelkLoadTest, LoadFailuresAreTheLoadersErrors) {
  const ErrorCase cases[] = {
      {"no such library", "trace Zelk->Load(\"zknothere\");", ERR_CANT_LOAD_MODULE, ""},
      {"a wrong version", "trace Zelk->Load(\"@BIN@zkext_v37b.so\");", ERR_WRONG_DLL_VERSION, ""},
      {"a container has no methods to load", "trace Zelk->LoadCDLLMethods(\"zktestlib\");",
       ERR_WRONG_DLL_VERSION, ""},
      {"the signatures of no library", "trace Zelk->GetDLLMethodsSpec(\"@TMP@absent.so\");",
       ERR_CANT_LOAD_MODULE, ""},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Run(c.source), c.error) << c.what << "\n" << P->Err;
    EXPECT_TRUE(Reports(P->Err, c.error)) << c.what << "\n" << P->Err;
    EXPECT_EQ(P->Out, c.output) << c.what;
  }
}

// ---------------------------------------------------------------- source files

TEST_F(ZelkLoadTest, RunAndUpdateSourceFiles) {
  // The closing trace makes a run of the file visible in the output, so the cases below can tell
  // that UpdateFile ran it a second time.
  Write("defines.zlk", "class LoadedShape { side; };\r\nnew LoadedShape::Area(void) = <| return 4; |>;\r\ntrace \"ran|\";");
  const TraceCase cases[] = {
      {"a source file runs", "trace Zelk->RunFile(\"@TMP@defines.zlk\"), \"|\", instance LoadedShape()->Area();",
       "ran|TRUE|4"},
      {"an update runs it again, replacing what it defines",
       "trace Zelk->UpdateFile(\"@TMP@defines.zlk\");", "ran|1"},
      {"a missing file", "trace Zelk->RunFile(\"@TMP@absent.zlk\"), \"|\", Zelk->UpdateFile(\"@TMP@absent.zlk\");",
       "FALSE|0"},
  };
  // The missing-file case is held back because Run clears P->Err: after these two cases it holds
  // the text of the UpdateFile run, and that is where the "Run File" line is looked for.
  ExpectTraces(cases, 2);
  EXPECT_NE(P->Err.find("Run File: " + Folder + "/defines.zlk\r\n"), std::string::npos) << P->Err;
  ExpectTraces(cases + 2, 1);
  EXPECT_NE(P->Err.find("Can't open source file " + Folder + "/absent.zlk\r\n"), std::string::npos) << P->Err;
}

TEST_F(ZelkLoadTest, ModuleListNamesEachModuleOnce) {
  // k is where the module's name is first found; a second search from k + 1 that answers -1 shows
  // that two classes recorded under one module yield a single entry.
  const TraceCase cases[] = {
      {"a recorded module is listed once",
       "class LoadModA { a; }; class LoadModB { b; };"
       "Zelk->SetModuleName(\"LoadModA\", \"zz_load_module\"); Zelk->SetModuleName(\"LoadModB\", \"zz_load_module\");"
       "new l = Zelk->GetModuleList(); new k = l->Find(\"root.zz_load_module\"); l ,= \"~\";"
       "trace k >= 0, \"|\", l->Find(\"root.zz_load_module\", k + 1), \"|\", l->Find(\"root\") >= 0;",
       "TRUE|-1|TRUE"},
  };
  ExpectTraces(cases, 1);
}

// ---------------------------------------------------------------- resources

TEST_F(ZelkLoadTest, VarFromResource) {
  HMODULE own = LoadLibraryA((ProgramFolder() + "zktestlib.so").c_str());
  ASSERT_NE(own, 0u);
  // The cases with an empty library name read their resources through this handle, so it has to be
  // set before the first script runs.
  P->Instance = own;
  const TraceCase cases[] = {
      {"the empty library name reads the processor's own module",
       "new n = \"PROJECT\"; new t = \"ZK_PROJECT\"; new l = \"\"; trace Zelk->VarFromResource(n, t, l);",
       "<< ZKDATA_FIRST_ZK, ZKDATA_FAILS_ZK, zkdata_lower_zk >>"},
      {"a library by file, read without running anything",
       "new n = \"LOCALE\"; new t = \"ZK_LOCALE\"; new l = \"@BIN@zktestlib.so\";"
       "new v = Zelk->VarFromResource(n, t, l); trace v->Len(), \"|\", v[0] == EMPTY, \"|\", v[1] == EMPTY;",
       "2|TRUE|TRUE"},
      {"a missing resource gives no answer",
       "new n = \"ZKNOWHERE\"; new t = \"ZK_FILE\"; new l = \"\"; trace Zelk->VarFromResource(n, t, l) == EMPTY;",
       "TRUE"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  // Kept out of the table, whose cases must return 0. 126 is the Windows number for a module that
  // cannot be found.
  EXPECT_EQ(Run("new n = \"PROJECT\"; new t = \"ZK_PROJECT\"; new l = \"@TMP@absent.so\";"
                "trace Zelk->VarFromResource(n, t, l);"),
            ERR_CANT_LOAD_MODULE);
  EXPECT_NE(P->Err.find(", WINAPI Error# 126"), std::string::npos) << P->Err;
  // Released after the last script, because P->Instance refers to this library while the scripts
  // run.
  FreeLibrary(own);
}

}  // namespace
