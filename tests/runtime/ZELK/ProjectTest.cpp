// Running files by their kind, project lists and top-level runs: which
// extensions run as source, the messages of missing and failing files, the
// order of a project's modules, and the state a run leaves behind.
#include <gtest/gtest.h>

#include <stdint.h>
#include <stdio.h>
#include <sys/wait.h>

#include <string>

#include "Buffer.h"
#include "Engine.h"
#include "Owner.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "RC5.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Test double that moves protected parts of the processor into the public section, so the tests
// can read its depth and mode and call the request core directly, without going through a public
// wrapper.
class FileProcessor : public ScriptProcessor {
 public:
  explicit FileProcessor(ZVConnect* registry) : ScriptProcessor(registry) {}
  int32_t Depth() const { return GetDepth(); }
  bool InUpdate() const { return InUpdateMode(); }
  using Processor::ConvertFileNameToFunctionName;
  using Processor::RunRequest;
  using Processor::RunRequestOnLevel;
  // Sets the three run-control words in one step. Words() reads them back as decimal digits, so 1,
  // 2, 1 becomes 121; the packing stays unambiguous as long as step and block lie between 0 and 9.
  void SetWords(int32_t stop, int32_t step, int32_t block) {
    StopRequest = stop;
    StepMode = step;
    ReturnStop = block;
  }
  int32_t Words() const { return StopRequest * 100 + StepMode * 10 + ReturnStop; }
};

// The fixture sources lie next to this file.
std::string DataPath(const char* name) {
  std::string here(__FILE__);
  // With no slash in the path, find_last_of gives npos and slash + 1 wraps to 0, so the result is
  // the relative path "data/" plus the name.
  size_t slash = here.find_last_of('/');
  return here.substr(0, slash + 1) + "data/" + name;
}

// Writes text to a file in the test's temporary directory and returns its path. Binary mode keeps
// "\r\n" and "\n" exactly as the tests spell them, and an older file of that name is overwritten.
// If the file can't be opened, the expectation fails but the path is still returned.
std::string WriteTemp(const char* name, const std::string& text) {
  std::string path = ::testing::TempDir() + name;
  FILE* file = fopen(path.c_str(), "wb");
  EXPECT_NE(nullptr, file) << path;
  if (file) {
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }
  return path;
}

class ProjectTest : public ProcessorFixture<FileProcessor> {
 protected:
  // Gives -1 when no such global exists, so a global that really holds -1 can't be told from a
  // missing one; HasGlobal makes that difference.
  int32_t GlobalLong(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    return value ? value->GetLong() : -1;
  }
  bool HasGlobal(const char* name) { return P->GetGlobalVar(name) != nullptr; }
};

// ---------------------------------------------------------------- RunFile

TEST_F(ProjectTest, SourceExtensionsRunAsSource) {
  // Each fixture traces its own word and sets its own global, so a run of the wrong file shows up
  // in both checks. The mixed cases .zlk and .ZLK show that the extension's case doesn't matter,
  // and "plain" covers a name without an extension.
  struct Case {
    const char* file;
    const char* global;
    int32_t value;
    const char* trace;
  };
  const Case cases[] = {
      {"first.zlk", "ran_first", 1, "first "},  {"second.ZLK", "ran_second", 2, "second "},
      {"third.h", "ran_third", 3, "third "},    {"fourth.L", "ran_fourth", 4, "fourth "},
      {"plain", "ran_plain", 5, "plain "},
  };
  for (const Case& c : cases) {
    // Out starts empty on each turn because one processor runs all five files. Err is left to
    // collect, so the single check after the loop covers the whole series.
    P->Out.clear();
    std::string path = DataPath(c.file);
    EXPECT_EQ(1, P->RunFile(path.c_str())) << c.file << P->Err;
    EXPECT_EQ(c.trace, P->Out) << c.file;
    EXPECT_EQ(c.value, GlobalLong(c.global)) << c.file;
    EXPECT_EQ(0u, P->GetErrorStatus()) << c.file;
    EXPECT_EQ(0, P->Depth()) << c.file;
    // The temporary global that held the file is gone again.
    uint16_t holder = FileProcessor::ConvertFileNameToFunctionName(path.c_str());
    EXPECT_EQ(nullptr, P->GetGlobalVar(holder)) << c.file;
  }
  EXPECT_EQ("", P->Err);
}

TEST_F(ProjectTest, LibraryExtensionsGoToTheLibraryLoader) {
  // A missing library is refused by the loader; it is never read as source.
  for (const char* name : {"absent.DLL", "absent.dll", "absent.dllx"}) {
    // Emptied on each turn so that the search below sees just the messages for this name.
    P->Err.clear();
    std::string path = ::testing::TempDir() + name;
    EXPECT_EQ(0, P->RunFile(path.c_str())) << name;
    EXPECT_EQ(std::string::npos, P->Err.find("Can't open source file")) << name << P->Err;
    // Keeps an error raised by one refusal from carrying over into the run of the next name.
    P->ClearErrorStatus();
  }
}

TEST_F(ProjectTest, OtherExtensionsAskTheSystemObjectAndNeedABoolean) {
  std::string path = ::testing::TempDir() + "header.hpp";
  EXPECT_EQ(0, P->RunFile(path.c_str()));
  // Without a RunNonZelkFile method the call warns and the missing boolean
  // answer is error 73.
  EXPECT_NE(std::string::npos, P->Err.find("RunNonZelkFile")) << P->Err;
  // The error is still raised after RunFile returns, unlike a script error inside a source file,
  // which is cleared by then.
  EXPECT_NE(0u, P->GetErrorStatus());
  EXPECT_EQ(ERR_MUST_BE_BOOLEAN, P->GetLastError());
  EXPECT_EQ(std::string::npos, P->Err.find("Can't open source file"));
}

TEST_F(ProjectTest, MissingSourceFileIsReportedAndGivesZero) {
  std::string path = ::testing::TempDir() + "missing_source.zlk";
  EXPECT_EQ(0, P->RunFile(path.c_str()));
  // Compared as a whole, so a second message beside this one would fail the test too.
  EXPECT_EQ("Can't open source file " + path + "\r\n", P->Err);
  uint16_t holder = FileProcessor::ConvertFileNameToFunctionName(path.c_str());
  EXPECT_EQ(nullptr, P->GetGlobalVar(holder));
}

TEST_F(ProjectTest, FailingFileNamesItselfAfterItsErrorAndLeavesTheStateClear) {
  std::string path = DataPath("fails.zlk");
  // RunFile answers 1 although the script failed: the answer tells that the source was opened and
  // run, not that it succeeded. A file that can't be opened gives 0.
  EXPECT_EQ(1, P->RunFile(path.c_str()));
  EXPECT_EQ("before ", P->Out);
  std::string tail = "Error In File: " + path + "\r\n";
  // An assertion, not an expectation, because the subtraction in the substr call below would wrap
  // around if Err were shorter than the tail.
  ASSERT_GT(P->Err.size(), tail.size()) << P->Err;
  // The error's own report comes first, the file line last.
  EXPECT_EQ(tail, P->Err.substr(P->Err.size() - tail.size()));
  EXPECT_NE(std::string::npos, P->Err.find("no_such_variable")) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(0, P->GetLastError());
  EXPECT_EQ(0, P->Depth());
}

TEST_F(ProjectTest, ExistingGlobalOfTheFilesNameIsKept) {
  std::string path = DataPath("first.zlk");
  uint16_t holder = FileProcessor::ConvertFileNameToFunctionName(path.c_str());
  // Turns the derived ID back into text, so that the script below can declare a global under
  // exactly the name RunFile will use as the holder for this file.
  std::string name = Token::_GetIDName(holder);
  VarRegister result;
  ASSERT_EQ(0, P->RunFunction(result, ("global " + name + " = 77;").c_str(), nullptr, 0)) << P->Err;
  result.Clear();
  EXPECT_EQ(1, P->RunFile(path.c_str()));
  EXPECT_EQ(1, GlobalLong("ran_first"));
  // RunFile removes the holder when it made it, but must neither overwrite nor remove a global
  // that was there before: 77 survives the run.
  EXPECT_EQ(77, GlobalLong(name.c_str()));
}

TEST_F(ProjectTest, FileNamesBecomeNamesOfLegalCharacters) {
  // The slash, the backslash and the dot each become an underscore, as the blank does in the next
  // check. The comparison is between token IDs, which is how globals are looked up.
  EXPECT_EQ(Token::GetNameID("a_b_c_zlk"), FileProcessor::ConvertFileNameToFunctionName("a/b\\c.zlk"));
  EXPECT_EQ(Token::GetNameID("x_y"), FileProcessor::ConvertFileNameToFunctionName("x y"));
  // Only the first 33 characters count.
  std::string longName(40, 'q');
  // Forty letters give the same ID as thirty-three, so long paths that share their first 33
  // characters share one holder name as well.
  EXPECT_EQ(Token::GetNameID(std::string(33, 'q').c_str()),
            FileProcessor::ConvertFileNameToFunctionName(longName.c_str()));
}

// ---------------------------------------------------------------- UpdateFile

TEST_F(ProjectTest, UpdateFileRunsInUpdateModeAndRestoresTheMode) {
  VarRegister result;
  std::string first = DataPath("update1.zlk");
  std::string second = DataPath("update2.zlk");
  P->UpdateFile(result, first.c_str());
  EXPECT_EQ(1, result.GetVar().GetLong());
  P->UpdateFile(result, second.c_str());
  EXPECT_EQ(1, result.GetVar().GetLong());
  EXPECT_EQ("v1 v2 ", P->Out);
  // UpdateFile writes a "Run File" line to the error output even when the run succeeds, where
  // RunFile stays silent. Its answer comes back through the register instead of as a return value.
  EXPECT_EQ("Run File: " + first + "\r\nRun File: " + second + "\r\n", P->Err);
  EXPECT_EQ(2, GlobalLong("version"));
  // Update mode must not outlast the call, or later ordinary runs would be treated as updates.
  EXPECT_FALSE(P->InUpdate());
  EXPECT_EQ(0, P->Depth());
  result.Clear();
}

TEST_F(ProjectTest, UpdateFileOfAMissingFileGivesZero) {
  VarRegister result;
  // The 9 shows that the register is really written: a missing file sets an integer 0 and does not
  // leave the old value. The type is checked as well, so an empty value can't pass for 0.
  result = (int32_t)9;
  std::string path = ::testing::TempDir() + "missing_update.zlk";
  P->UpdateFile(result, path.c_str());
  EXPECT_EQ(ZV_INT, result.GetVar().GetType());
  EXPECT_EQ(0, result.GetVar().GetLong());
  EXPECT_EQ("Can't open source file " + path + "\r\n", P->Err);
}

// ---------------------------------------------------------------- DoProject

TEST_F(ProjectTest, ProjectRunsItsModulesInOrderAndGoesOnAfterFailures) {
  std::string missing = ::testing::TempDir() + "missing_module.zlk";
  // One list with the different line shapes: extra words after the name, an empty line, a line of
  // blanks and a tab, a missing file, a failing file, a leading tab, and both "\r\n" and "\n" as
  // line ends.
  std::string list = DataPath("third.h") + " further words here\r\n" + "\r\n" + "   \t\n" + missing + "\n" +
                     DataPath("fails.zlk") + "\n" + "\t" + DataPath("first.zlk") + "\tignored\n" +
                     DataPath("second.ZLK");  // the last line has no line end
  std::string project = WriteTemp("modules.prj", list);
  P->DoProject(project.c_str());
  // "before " is what fails.zlk traces ahead of its error, so the output shows that it ran in its
  // place and that the two modules after it still ran.
  EXPECT_EQ("third before first second ", P->Out);
  size_t cantOpen = P->Err.find("Can't open source file " + missing + "\r\n");
  size_t failed = P->Err.find("Error In File: " + DataPath("fails.zlk") + "\r\n");
  EXPECT_NE(std::string::npos, cantOpen) << P->Err;
  // Needed beside the order check below: npos is the largest size_t, so a missing second message
  // would satisfy the less-than on its own.
  EXPECT_NE(std::string::npos, failed) << P->Err;
  EXPECT_LT(cantOpen, failed);
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(3, GlobalLong("ran_third"));
  EXPECT_EQ(2, GlobalLong("ran_second"));
}

TEST_F(ProjectTest, TheTailOfALongProjectLineIsNotAModule) {
  // Far beyond the first word the line names another module; only the
  // first word of a line is a module, however long the line is.
  std::string line = DataPath("first.zlk") + std::string(300, ' ') + DataPath("second.ZLK") + "\n";
  // The module on the following line shows that reading finds the next line start again after the
  // long one.
  std::string project = WriteTemp("long_line.prj", line + DataPath("third.h") + "\n");
  P->DoProject(project.c_str());
  EXPECT_EQ("first third ", P->Out);
  EXPECT_FALSE(HasGlobal("ran_second"));
}

TEST_F(ProjectTest, MissingProjectFileIsReported) {
  std::string path = ::testing::TempDir() + "missing.prj";
  P->DoProject(path.c_str());
  EXPECT_EQ("Can't open project file " + path + "\r\n", P->Err);
  EXPECT_EQ("", P->Out);
}

TEST_F(ProjectTest, ProjectVectorRunsEachFunctionOnce) {
  VarRegister result;
  // Builds a vector of three functions, the middle one returning an undefined name, and a plain
  // number that is no vector for the second half of the test.
  ASSERT_EQ(0, P->RunFunction(result,
                              "global modules = << <| trace \"a \"; |>, <| trace \"b \"; return zz; |>,"
                              " <| trace \"c \"; |> >>; global notvec = 5;",
                              nullptr, 0))
      << P->Err;
  result.Clear();
  Variable* modules = P->GetGlobalVar("modules");
  ASSERT_NE(nullptr, modules);
  P->DoProject(*modules);
  // The failing module reports its error and the next one still runs.
  EXPECT_EQ("a b c ", P->Out);
  EXPECT_NE(std::string::npos, P->Err.find("zz")) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());
  P->Out.clear();
  // A value that is no vector is passed over: nothing is traced and the depth stays 0.
  P->DoProject(*P->GetGlobalVar("notvec"));
  EXPECT_EQ("", P->Out);
  EXPECT_EQ(0, P->Depth());
}

// ---------------------------------------------------------------- the end of a file's run

// The destructor of a class without its native side, as an extension's is.
void ReportAbsentPartner(VarRegister&, VarRegister*, int, void*) { ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, "EndNoisy"); }

// A constant that exists only once the file runs, as a module's errors do.
void DefineLateConstant(VarRegister&, VarRegister*, int, void* context) {
  // The context is first turned back into an Engine pointer and then cast down to Processor. A
  // direct cast from void* would skip the address adjustment that a base class can need.
  static_cast<Processor*>(static_cast<Engine*>(context))->DefineIntConst("END_LATE_SEVEN", 7);
}

// The file meets a constant defined while it runs, so its code is replaced
// by a fresh copy that compiles again; the running copy must live until its
// frame is gone. A native destructor reports its error while that frame's
// values are released, and the script handler is called with the error and
// the file's line numbers (the sanitizer build read the freed function here).
TEST_F(ProjectTest, DestructorErrorAsTheFileEndsReachesTheHandler) {
  ASSERT_EQ(0, Run("class EndNoisy {};")) << P->Err;
  // The prototype text says which script function the C function stands for: here the destructor
  // of the class declared just above, and in the next call a free function.
  ASSERT_EQ(1, P->SetCFunction(ReportAbsentPartner, "EndNoisy::~EndNoisy(void)"));
  ASSERT_EQ(1, P->SetCFunction(DefineLateConstant, "DefineEndLate(void)"));
  // The handler is installed before anything can fail, and noisy is a local made by the last
  // statement, so its destructor runs while the file's frame is released. The results go into
  // globals because they must outlive that frame. The start value -5 differs from both expected
  // line numbers, so a handler that never ran would be noticed.
  std::string path = WriteTemp("destructor_error_at_end.zlk",
                               "global calls = 0; global gotCode = 0; global gotText = \"\";\n"
                               "global gotFirst = -5; global gotLine = -5;\n"
                               "global onEndError = <| param code, text, first, line;\n"
                               "  calls = calls + 1; gotCode = code; gotText = text; gotFirst = first; gotLine = line;\n"
                               "|>;\n"
                               "handler ERR_ABSENT_ASSOCIATED_OBJECT, onEndError;\n"
                               "DefineEndLate();\n"
                               "global late = END_LATE_SEVEN;\n"
                               "new noisy = instance EndNoisy();\n");
  EXPECT_EQ(1, P->RunFile(path.c_str())) << P->Err;
  // The 7 proves that the constant defined halfway through the run was found by the statement
  // after it.
  EXPECT_EQ(7, GlobalLong("late"));
  EXPECT_EQ(1, GlobalLong("calls"));
  EXPECT_EQ(ERR_ABSENT_ASSOCIATED_OBJECT, GlobalLong("gotCode"));
  Variable* text = P->GetGlobalVar("gotText");
  ASSERT_NE(nullptr, text);
  ASSERT_EQ(ZV_STRING, text->GetType());
  EXPECT_STREQ("EndNoisy", text->GetData());
  // A native frame has no line of its own; the first line is the file's.
  EXPECT_EQ(0, GlobalLong("gotFirst"));
  EXPECT_EQ(-1, GlobalLong("gotLine"));
  // The script handler takes the error over: no report is written and no error status remains.
  EXPECT_EQ("", P->Err);
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(0, P->Depth());
  // The constant table is static and so outlives this processor. Left in place, the name would
  // already be known when the file is compiled, and a repeated run would no longer meet a constant
  // defined while it runs.
  Token::Constants.RemoveWord(Token::GetNameID("END_LATE_SEVEN"));
}

// ---------------------------------------------------------------- DoIt

TEST_F(ProjectTest, DoItReportsTheErrorAndClearsTheState) {
  Variable good(ZV_SFUNC, "global doit_ran = 3; return 1;");
  // The function returns 1 but DoIt gives 0: its answer is the error outcome, not the script's
  // value, which is dropped from the accumulator.
  EXPECT_EQ(0, P->DoIt(good, "good.zlk"));
  EXPECT_EQ(3, GlobalLong("doit_ran"));
  EXPECT_EQ(ZV_EMPTY, P->GetAccumulator().GetVar().GetType());
  Variable bad(ZV_SFUNC, "return unknown_name;");
  // DoIt has already cleared the error state when it returns, so this nonzero answer is what tells
  // the caller of the failure. The file name may be null.
  EXPECT_NE(0, P->DoIt(bad, nullptr));
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(0, P->GetLastError());
  // A value that is no function does nothing.
  Variable number = (int32_t)4;
  EXPECT_EQ(0, P->DoIt(number, nullptr));
  EXPECT_EQ(0, P->IsBusy());
  EXPECT_EQ(0, P->Depth());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- requests

TEST_F(ProjectTest, RequestFormsWithValuesCallTheFunctionWithCopiesOfTheArguments) {
  Variable values[3];
  // Element 0 holds the source text and the rest are its arguments, so a count of 3 means a
  // function with two arguments. The script assigns 6 * 7 to its parameter a, and values[1] must
  // still be 6 afterwards.
  values[0].Init(ZV_STRING, "param a, b; a = a * b; return a;");
  values[1] = (int32_t)6;
  values[2] = (int32_t)7;
  VarRegister result;
  P->ProcessRequest(result, values, 3);
  EXPECT_EQ(42, result.GetVar().GetLong()) << P->Err;
  EXPECT_EQ(6, values[1].GetLong());
  // No call level exists while nothing runs: the level form runs nothing.
  result = (int32_t)11;
  P->RunOnLevel(result, values, 3, 0);
  EXPECT_EQ(11, result.GetVar().GetLong());
  // Without element 0 there is no function.
  P->ProcessRequest(result, values, 0);
  EXPECT_EQ(11, result.GetVar().GetLong());
  result.Clear();
}

TEST_F(ProjectTest, UpdateRunsTheTextAsPartOfTheFile) {
  VarRegister result;
  P->Update(result, "edited.zlk", 20, "global updated = 3; return updated + 1;");
  EXPECT_EQ(4, result.GetVar().GetLong()) << P->Err;
  EXPECT_TRUE(HasGlobal("updated"));
  // The number passed is the file line of the text's first line. The leading line end puts the
  // faulty statement on the second line, so 20 becomes 21 in the report.
  P->Update(result, "edited.zlk", 20, "\nreturn missing_name;");
  EXPECT_NE(std::string::npos, P->Err.find("'edited.zlk',  Line: 21,")) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());
  result.Clear();
}

// ---------------------------------------------------------------- programs

TEST_F(ProjectTest, ProgramsStartWithoutAShell) {
  // The line is split into words without a shell. In the second case ";", "exit" and "9" are just
  // further arguments to sh, which ends with 5. Quotes join "a b" into one word, and an escaped
  // quote is an ordinary character, so test compares equal words and exits with 0.
  struct Case {
    const char* line;
    int32_t exitCode;
  };
  const Case cases[] = {
      {"sh -c \"exit 7\"", 7},
      // A shell would run the second command and exit with 9.
      {"sh -c \"exit 5\" ; exit 9", 5},
      {"test \"a b\" = \"a b\"", 0},
      {"test \\\"q = \\\"q", 0},
      {"false", 1},
  };
  for (const Case& c : cases) {
    // With 1 as the second argument the call waits and gives the program's exit code; with 0 it
    // gives the process ID at once.
    EXPECT_EQ(c.exitCode, P->CreateProcessA(c.line, 1, 0, nullptr, 0, 0, 0)) << c.line;
    EXPECT_EQ(0u, P->GetErrorStatus()) << c.line;
  }
  // A given environment replaces the current one.
  const char environment[] = "ZELK_PROBE=yes\0OTHER=1\0";
  EXPECT_EQ(0, P->CreateProcessA("sh -c \"test \\\"$ZELK_PROBE\\\" = yes\"", 1, 0, environment, 0, 0, 0));
  // HOME is not in the given block, so test -n sees an empty string and exits with 1; an inherited
  // environment would normally give 0.
  EXPECT_EQ(1, P->CreateProcessA("sh -c \"test -n \\\"$HOME\\\"\"", 1, 0, environment, 0, 0, 0));
}

TEST_F(ProjectTest, ProgramThatCannotStartIsError62) {
  for (const char* line : {"/nonexistent/zelk-program arg", "", "   "}) {
    P->ClearErrorStatus();
    // The answer 0 is also what a program that ran well gives, so a caller has to look at the
    // error to tell the two apart.
    EXPECT_EQ(0, P->CreateProcessA(line, 1, 0, nullptr, 0, 0, 0)) << line;
    EXPECT_EQ(ERR_CANT_LOAD_MODULE, P->GetLastError()) << line;
  }
  // Starting as another account fails at the logon, which this system
  // does not offer: answer 5, error 87.
  P->ClearErrorStatus();
  EXPECT_EQ(5, P->CreateProcessA("true", 0, "user", "domain", "secret", nullptr, 0, 0, 0));
  EXPECT_EQ(ERR_LOGON_FAILED, P->GetLastError());
}

TEST_F(ProjectTest, ProgramStartedWithoutWaitGivesItsProcessID) {
  int32_t pid = P->CreateProcessA("sh -c \"exit 3\"", 0, 0, nullptr, 0, 0, 0);
  // Must hold before waitpid: there, 0 or a negative number means a group of children or any
  // child, not this one.
  ASSERT_GT(pid, 0);
  int status = 0;
  // Collects the child, which would otherwise stay behind as a zombie, and shows that the number
  // returned is the process ID of a direct child.
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_EQ(3, WEXITSTATUS(status));
}

// ---------------------------------------------------------------- passwords

std::string Text(const Variable& value) {
  const char* data = value.GetData();
  // Building a std::string from a null pointer is undefined, so a value without data gives an
  // empty string.
  return data ? std::string(data) : std::string();
}

TEST_F(ProjectTest, PasswordsComeBackUnderTheSameKeys) {
  Variable password(ZV_STRING, "open sesame");
  Variable enciphered;
  P->CodePassword(password, enciphered);
  ASSERT_TRUE(VarRC5::IsEncoded(enciphered));
  EXPECT_EQ(std::string::npos, Text(enciphered).find("sesame"));
  Variable clear;
  // The argument order is reversed here: CodePassword takes the source first and the target
  // second, RP the target first.
  P->RP(clear, enciphered);
  EXPECT_EQ("open sesame", Text(clear));
}

TEST_F(ProjectTest, PasswordKeysComeFromTheSettings) {
  Variable password(ZV_STRING, "open sesame");
  Variable byDefault;
  P->CodePassword(password, byDefault);

  std::string ini = WriteTemp("password_keys.ini", "[ZelkInterp]\r\nCodeKey1=0x12345678\r\nCodeKey2=99\r\n");
  // The file name is set through a static call and not on P. The next CodePassword already works
  // with the new keys, so they are not fixed when the processor is made.
  Owner::SetIniFileName(ini.c_str());
  Variable bySetting;
  P->CodePassword(password, bySetting);
  EXPECT_NE(Text(byDefault), Text(bySetting));
  Variable clear;
  // The settings name no deciphering keys, yet the password comes back: RP then uses the
  // enciphering pair.
  P->RP(clear, bySetting);
  EXPECT_EQ("open sesame", Text(clear));

  // A deciphering pair of its own that differs does not give the password.
  ini = WriteTemp("password_keys2.ini",
                  "[ZelkInterp]\r\nCodeKey1=0x12345678\r\nCodeKey2=99\r\nDecodeKey1=1\r\nDecodeKey2=2\r\n");
  Owner::SetIniFileName(ini.c_str());
  Variable other;
  // The enciphering pair is unchanged in this file, so the different result comes from the
  // deciphering pair alone.
  P->RP(other, bySetting);
  EXPECT_NE("open sesame", Text(other));
  // Deciphering with the wrong pair may leave an error raised, which should not reach the end of
  // the test.
  P->ClearErrorStatus();
}

}  // namespace

namespace {

// ---------------------------------------------------------------- all objects

class AllObjectsTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    VarRegister result;
    // The Sub instance is made between the two Base instances, so a walk that went class by class
    // would give a different order from one by ID. hit overwrites its parameter with 100 to expose
    // shared arguments. Lonely has the method but no instance.
    ASSERT_EQ(0, P->RunFunction(result,
                                "class Base { n; };"
                                "class Sub : Base { m; };"
                                "new Base::set(int) = <| param v; .n = v; |>;"
                                "new Base::hit(int) = <| param x; trace .n, \":\", x, \" \"; x = 100; |>;"
                                "global b1 = instance Base(); b1->set(1);"
                                "global s1 = instance Sub(); s1->set(2);"
                                "global b2 = instance Base(); b2->set(3);"
                                "class Lonely { k; };"
                                "new Lonely::hit(int) = <| param x; trace \"lonely \"; |>;",
                                nullptr, 0))
        << P->Err;
    result.Clear();
  }
};

TEST_F(AllObjectsTest, EveryInstanceOfTheClassAndItsSubclassesRunsOnceInIDOrder) {
  VarRegister args[1];
  args[0] = 7;
  P->SendMessageToAllObjects("Base", "hit", args, 1);
  // The script sets x to 100 in each call, so a shared argument would show as 2:100. Seeing 7
  // three times means that each object gets a fresh copy, and args[0] keeps its value too.
  EXPECT_EQ("1:7 2:7 3:7 ", P->Out) << P->Err;
  EXPECT_EQ(7, args[0].GetVar().GetLong());
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(0, P->Depth());
  P->Out.clear();
  // Only the subclass's own instances.
  P->SendMessageToAllObjects("Sub", "hit", args, 1);
  EXPECT_EQ("2:7 ", P->Out) << P->Err;
  P->Out.clear();
  // A class without instances is no error: nothing runs and no warning is written.
  P->SendMessageToAllObjects("Lonely", "hit", args, 1);
  EXPECT_EQ("", P->Out);
  EXPECT_EQ("", P->Err);
  args[0].Clear();
}

TEST_F(AllObjectsTest, MissingMethodWarnsOnceAndMissingClassIsError30) {
  VarRegister args[1];
  args[0] = 7;
  P->SendMessageToAllObjects("Base", "nothing", args, 1);
  EXPECT_EQ("", P->Out);
  size_t first = P->Err.find("Base::nothing(");
  ASSERT_NE(std::string::npos, first) << P->Err;
  // Three instances lack the method, but the search from just past the first hit finds no second
  // warning. The warning leaves the error status at 0, whereas an unknown class below raises an
  // error.
  EXPECT_EQ(std::string::npos, P->Err.find("Base::nothing(", first + 1)) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());

  P->SendMessageToAllObjects("NoSuchClass", "hit", args, 1);
  EXPECT_EQ(ERR_UNDEFINED_CLASS, P->GetLastError());
  EXPECT_EQ("", P->Out);
  args[0].Clear();
}

TEST_F(AllObjectsTest, AnErrorStopsTheRemainingCalls) {
  VarRegister result;
  // The method is added to the class after its instances were made, and they still find it.
  ASSERT_EQ(0, P->RunFunction(result, "new Base::boom(void) = <| trace .n, \" \"; return missing_name; |>;",
                              nullptr, 0));
  result.Clear();
  P->SendMessageToAllObjects("Base", "boom", nullptr, 0);
  // Object 1 traces its number and then fails, so objects 2 and 3 are not called. The error stays
  // raised for the caller.
  EXPECT_EQ("1 ", P->Out);
  EXPECT_NE(0u, P->GetErrorStatus());
}

}  // namespace

namespace {

// ---------------------------------------------------------------- request core

TEST_F(ProjectTest, RequestCoreGivesTheResultAndKeepsTheCallersState) {
  // The request starts with an error raised and a stop requested. It must run in spite of both,
  // and put the caller's error and all three words back afterwards, which the 1, 5 and 121 below
  // confirm.
  P->SetError(1, 5);
  P->SetWords(1, 2, 1);
  VarRegister result;
  P->RunRequest(result, "return 6 * 7;", nullptr, 0);
  EXPECT_EQ(42, result.GetVar().GetLong()) << P->Err;
  P->RunRequest(result, "return \"text\";", "edited.zlk", 10);
  EXPECT_EQ("text", Text(result.GetVar()));
  EXPECT_EQ(1u, P->GetErrorStatus());
  EXPECT_EQ(5, P->GetLastError());
  EXPECT_EQ(121, P->Words());
  EXPECT_EQ(0, P->IsBusy());
  EXPECT_EQ(0, P->Depth());
  // Takes back the stop request and the other words before the processor is torn down.
  P->SetWords(0, 0, 0);
  result.Clear();
}

TEST_F(ProjectTest, FailingRequestLeavesTheResultAndPointsIntoTheFile) {
  VarRegister result;
  result = (int32_t)11;
  P->RunRequest(result, "new a = 1;\nreturn a + missing_name;", "edited.zlk", 10);
  // A failing request writes no result, so the marker 11 stays, unlike UpdateFile, which sets 0
  // for a missing file. The error goes to the error output and the caller's status is back at 0.
  EXPECT_EQ(11, result.GetVar().GetLong());
  EXPECT_NE(std::string::npos, P->Err.find("missing_name")) << P->Err;
  EXPECT_NE(std::string::npos, P->Err.find("edited.zlk")) << P->Err;
  EXPECT_EQ(0u, P->GetErrorStatus());
  EXPECT_EQ(0, P->Depth());
}

TEST_F(ProjectTest, RequestOnAnInvalidLevelDoesNothing) {
  VarRegister result;
  result = (int32_t)11;
  // Nothing runs, so the stack has no level at all.
  for (int32_t level : {-1, 0, 1}) {
    P->RunRequestOnLevel(result, "global level_ran = 1; return 5;", level);
    EXPECT_EQ(11, result.GetVar().GetLong()) << level;
  }
  // The marker shows that no result was written; this shows that the text was not run at all.
  EXPECT_FALSE(HasGlobal("level_ran"));
  EXPECT_EQ("", P->Err);
}

}  // namespace
