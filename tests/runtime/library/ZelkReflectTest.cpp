// Script tests of the system object's reflection and debugging methods.
// They need the processor link of the chain, so they run on a processor of
// their own that keeps what scripts print; every test starts from the same
// small class family (A with a field, a class member and a method; B
// derived from A). A few cases call a handler straight from its binding
// record, for what the signatures keep scripts from passing (a flag that is
// no boolean, an error already pending).
#include <gtest/gtest.h>

#include <stdio.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "Func.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Checks the reflection and debugging handlers, mostly by running script text and comparing the
// printed text and the returned error code. ExpectTraces takes tables of scripts that must return
// 0, ExpectErrors those that must return a given code. Globals made by one run stay for the next
// within a test, and the C++ side fetches them with GetGlobalVar to change a function or pass it
// on. Call goes past the script compiler: it fills registers with chosen values and invokes the
// handler found by HandlerOf, after which the error state is read from the processor.
extern const CFuncDef kZelkReflectFunctions[];

namespace {

// The line breaks count: GetClassLineNumb is expected to give 0 for A and 1 for B, so the two
// declarations must stay on the first two lines.
const char kClasses[] =
    "class A { a; global: ca; };\n"
    "class B : A { b; };\n"
    "new A::m(int) = <| param x; return x; |>;\n";

// The text must match the record to the letter, since overloads differ only there, as with
// GetClassList(void) and GetClassList(boolean). std::string makes the comparison one of
// characters, not of pointers. An unknown signature records a test failure and gives null.
ZelkHandler HandlerOf(const char* signature) {
  for (const CFuncDef* record = kZelkReflectFunctions; record->Handler; ++record)
    if (std::string(record->Signature) == signature) return record->Handler;
  ADD_FAILURE() << "no record " << signature;
  return nullptr;
}

// Needed because Variable(1) makes a number, which the handlers refuse as a flag with error 73.
Variable Boolean(int flag) {
  Variable value;
  value.SetBool(flag);
  return value;
}

class ZelkReflectTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // An ASSERT that fails in the base SetUp leaves just that function, so the failure has to be
    // asked for here before P is used.
    if (HasFatalFailure()) return;
    ASSERT_EQ(Run(kClasses), 0) << P->Err;
  }
  // The error code of the run, 0 when it ran cleanly; output and error
  // lines of this run only.
  int Run(const char* source) {
    P->ClearOutput();
    return P->Run(source);
  }
  void ExpectTraces(const TraceCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Run(cases[i].source), 0) << cases[i].what << "\n" << P->Err;
      EXPECT_EQ(P->Out, cases[i].output) << cases[i].what;
    }
  }
  void ExpectErrors(const ErrorCase* cases, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      EXPECT_EQ(Run(cases[i].source), cases[i].error) << cases[i].what << "\n" << P->Err;
      EXPECT_EQ(P->Out, cases[i].output) << cases[i].what;
    }
  }
  // Calls the handler of the record straight, each argument register
  // designating one of the values, with the object last; the answer is
  // copied out.
  void Call(const char* signature, std::initializer_list<Variable*> values, Variable& answer) {
    // Eight registers leave room for seven values and the object. n counts the object too: the
    // three values of IsMethod give n = 4, with the object in args[3].
    VarRegister args[8];
    int n = 0;
    for (Variable* value : values) args[n++].PointTo(value);
    args[n++].PointTo(&Engine::GetZelkInstance());
    VarRegister result;
    HandlerOf(signature)(result, args, n, static_cast<Engine*>(P));
    answer = result.GetVar();
    result.Clear();
  }
};

TEST(ZelkReflectTable, RecordCount) {
  int n = 0;
  while (kZelkReflectFunctions[n].Handler) ++n;
  EXPECT_EQ(n, 72);
}

// ---------------------------------------------------------------- names and classes

TEST_F(ZelkReflectTest, NamesAndClasses) {
  // trace writes its values without a separator, so an expected text is the answers run together.
  // "<< A::a, B::b >><< A::ca >><< A >>10A" is three lists, then 1 and 0 parents, then the name A.
  // In "VectorString21" name ID 1 is Vector and 2 is String, and the two reverse lookups give 2
  // and 1.
  const TraceCase cases[] = {
      {"existence of classes, constants, global functions and variables",
       "trace Zelk->IsClass(\"A\"), Zelk->IsClass(\"Q\"), \"|\", Zelk->IsConst(\"TRUE\"), Zelk->IsConst(\"A\"), \"|\","
       " Zelk->IsGlobalFunc(\"Sin\"), Zelk->IsGlobalFunc(\"Zelk\"), \"|\", Zelk->IsGlobalVar(\"Zelk\"),"
       " Zelk->IsGlobalVar(\"NoSuchGlobal\");",
       "TRUEFALSE|TRUEFALSE|TRUEFALSE|TRUEFALSE"},
      {"methods, with the ancestors only when the flag asks",
       "trace Zelk->IsMethod(\"A\", \"m(int)\"), Zelk->IsMethod(\"B\", \"m(int)\"), Zelk->IsMethod(\"B\", \"m(int)\", TRUE),"
       " Zelk->IsMethod(\"B\", \"m(int)\", FALSE), Zelk->IsMethod(\"A\", \"m(char)\");",
       "TRUEFALSETRUEFALSEFALSE"},
      {"fields and class members, by name and by owner",
       "trace Zelk->HasMember(\"B\", \"a\"), Zelk->HasMember(\"B\", \"A::a\"), Zelk->HasMember(\"A\", \"b\"), \"|\","
       " Zelk->HasClassMember(\"B\", \"ca\"), Zelk->HasClassMember(\"A\", \"zz\");",
       "TRUETRUEFALSE|TRUEFALSE"},
      {"a value's class: instances and what points at them, numbers as Number, no class for a text",
       "new b = instance B; new q = &b; trace Zelk->IsInheritFrom(b, \"A\"), Zelk->IsInheritFrom(b, \"B\"),"
       " Zelk->IsInheritFrom(b, \"Vector\"), Zelk->IsInheritFrom(q, \"A\"), \"|\", Zelk->IsInheritFrom(5, \"Number\"),"
       " Zelk->IsInheritFrom(2.5, \"Number\"), Zelk->IsInheritFrom(5, \"A\"), Zelk->IsInheritFrom(\"s\", \"String\");",
       "TRUETRUEFALSETRUE|TRUETRUEFALSEFALSE"},
      {"class inheritance; equal names answer TRUE even for no class",
       "trace Zelk->IsClassInheritFrom(\"B\", \"A\"), Zelk->IsClassInheritFrom(\"A\", \"B\"),"
       " Zelk->IsClassInheritFrom(\"Nope\", \"Nope\");",
       "TRUEFALSETRUE"},
      {"fields, class members, parents",
       "trace Zelk->GetMemberList(\"B\"), Zelk->GetClassMemberList(\"A\"), Zelk->GetParentsList(\"B\"),"
       " Zelk->GetNumbParents(\"B\"), Zelk->GetNumbParents(\"A\"), Zelk->GetParentName(\"B\", 0);",
       "<< A::a, B::b >><< A::ca >><< A >>10A"},
      {"methods of a class, with and without the private ones",
       "trace Zelk->GetMethodList(\"A\"), Zelk->GetMethodList(\"A\", FALSE), Zelk->GetMethodList(\"B\");",
       "<< m(int) >><< m(int) >><<  >>"},
      {"where a class was declared: lines from 0, no file for code that came from none",
       "trace \"[\", Zelk->GetClassFileName(\"B\"), \"]\", Zelk->GetClassLineNumb(\"A\"), Zelk->GetClassLineNumb(\"B\");",
       "[]01"},
      {"names and name IDs; IDs that no name has answer nothing",
       "trace Zelk->GetIDName(1), Zelk->GetIDName(2), Zelk->GetNameID(\"String\"), Zelk->GetNameID(\"Vector\"), \"|\","
       " Zelk->GetIDName(Zelk->GetNameID(\"brandNewName\")), \"|\", typeof(Zelk->GetIDName(65000)),"
       " typeof(Zelk->GetIDName(0)), typeof(Zelk->GetIDName(-3)), typeof(Zelk->GetIDName(70000));",
       "VectorString21|brandNewName|emptyemptyemptyempty"},
      {"class comments",
       "trace typeof(Zelk->GetClassComment(\"B\")), Zelk->SetClassComment(\"A\", \"hello\"),"
       " Zelk->GetClassComment(\"A\");",
       "emptyTRUEhello"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(ZelkReflectTest, ClassErrors) {
  // The first script prints 1 before it fails: text already written stays, and the failing trace
  // adds nothing.
  const ErrorCase cases[] = {
      {"a class that does not exist, when the names differ", "trace 1; trace Zelk->IsClassInheritFrom(\"Nope\", \"A\");",
       ERR_UNDEFINED_CLASS, "1"},
      {"the method list of no class", "trace Zelk->GetMethodList(\"Nope\");", ERR_UNDEFINED_CLASS, ""},
      {"the member list of no class", "trace Zelk->GetMemberList(\"Nope\");", ERR_UNDEFINED_CLASS, ""},
      {"the file of no class", "trace Zelk->GetClassFileName(\"Nope\");", ERR_UNDEFINED_CLASS, ""},
      {"a parent beyond the parents", "trace Zelk->GetParentName(\"B\", 1);", ERR_UNDEFINED_PARENT, ""},
      {"the comment of no class", "trace Zelk->SetClassComment(\"Nope\", \"x\");", ERR_UNDEFINED_CLASS, ""},
  };
  ExpectErrors(cases, sizeof cases / sizeof cases[0]);
  // Run once more because P->Err holds the text of the last script alone; the message has to name
  // the missing class.
  Run("Zelk->IsClassInheritFrom(\"Nope\", \"A\");");
  EXPECT_NE(P->Err.find("'Nope'"), std::string::npos) << P->Err;
}

// Fields added to a class that has instances: the instances keep their
// values and their class members, take the new fields empty, and so do the
// derived classes; names already there are passed over.
TEST_F(ZelkReflectTest, AddMembersGivesLiveInstancesTheNewFields) {
  // The objects are globals so that they outlive this run and are still alive when the field is
  // added.
  ASSERT_EQ(Run("A::ca = 5; global a = instance A(); a.a = 1; global b = instance B(); b.a = 2; b.b = 3;"), 0) << P->Err;
  ASSERT_EQ(Run("Zelk->AddMembers(\"A\", << \"x\", \"a\", \"x\" >>);"), 0) << P->Err;
  EXPECT_EQ(Run("trace Zelk->GetMemberList(\"A\"), Zelk->GetMemberList(\"B\");"), 0) << P->Err;
  // x is listed once though it was passed twice. In B the new inherited field comes before B::b,
  // so b moves from the second place to the third while its value has to stay.
  EXPECT_EQ(P->Out, "<< A::a, A::x >><< A::a, A::x, B::b >>");
  EXPECT_EQ(Run("a.x = 7; b.x = 8; global c = instance A(); trace a.a, a.x, b.a, b.b, b.x, A::ca, typeof(c.x);"), 0)
      << P->Err;
  // Reads as 1, 7, 2, 3, 8, 5 and empty: a.a, b.a and b.b keep their values from before the
  // change, a.x and b.x hold what was just stored, the class member is untouched, and c.x was
  // never set.
  EXPECT_EQ(P->Out, "172385empty");
  // A method compiled before the change reads the fields by their new places.
  ASSERT_EQ(Run("new A::sum(void) = <| return self.a + self.x; |>; trace a->sum();"), 0) << P->Err;
  EXPECT_EQ(P->Out, "8");
  ASSERT_EQ(Run("Zelk->AddMembers(\"A\", << \"y\" >>); a.y = 10; trace a->sum(), a.y;"), 0) << P->Err;
  // 8 is still 1 + 7, from the method compiled before y existed, followed by the 10 stored in y.
  EXPECT_EQ(P->Out, "810");

  const ErrorCase cases[] = {
      {"no class", "Zelk->AddMembers(\"Nope\", << \"z\" >>);", ERR_UNDEFINED_CLASS, ""},
      {"a name that is no String", "Zelk->AddMembers(\"A\", << \"z\", 3 >>); trace Zelk->GetMemberList(\"A\");",
       ERR_MUST_BE_STRING, ""},
      {"a built-in class", "Zelk->AddMembers(\"String\", << \"z\" >>);", ERR_CLASS_REDEFINITION, ""},
  };
  ExpectErrors(cases, sizeof cases / sizeof cases[0]);
  // Lists the fields after the failures: z is absent although it stood before the number 3, so a
  // bad element keeps the whole list from being added.
  EXPECT_EQ(Run("trace Zelk->GetMemberList(\"A\");"), 0) << P->Err;
  EXPECT_EQ(P->Out, "<< A::a, A::x, A::y >>");
}

// A class declared by a source file names that file.
TEST_F(ZelkReflectTest, ClassFileName) {
  const std::string path = ::testing::TempDir() + "zelkreflect_class.zlk";
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  fputs("\nclass FromFile { f; };\n", file);
  fclose(file);
  // RunFile answers 1 for success, the reverse of Run, where 0 is the clean result.
  ASSERT_EQ(P->RunFile(path.c_str()), 1) << P->Err;
  EXPECT_EQ(Run("trace Zelk->GetClassFileName(\"FromFile\"), \"|\", Zelk->GetClassLineNumb(\"FromFile\");"), 0);
  EXPECT_EQ(P->Out, path + "|1");
  remove(path.c_str());
}

// The lists are in the tables' walk order; what they hold is checked.
TEST_F(ZelkReflectTest, ProcessWideLists) {
  ASSERT_EQ(Run("global g = 5;"), 0);
  Variable list;
  Call("Zelk::GetConstList(void)", {}, list);
  EXPECT_TRUE(HasText(ListTexts(list), "ERR_OUT_OF_MEMORY"));
  EXPECT_TRUE(HasText(ListTexts(list), "PRIORITY_NORMAL"));

  // -1 asks for the global level: g shows up in the variable list and Sin(any) in the function
  // list, and neither appears in the other.
  Variable globals(-1);
  Call("Zelk::GetVarList(int)", {&globals}, list);
  EXPECT_TRUE(HasText(ListTexts(list), "g"));
  EXPECT_FALSE(HasText(ListTexts(list), "Sin(any)"));
  Call("Zelk::GetFuncList(number)", {&globals}, list);
  EXPECT_TRUE(HasText(ListTexts(list), "Sin(any)"));
  EXPECT_FALSE(HasText(ListTexts(list), "g"));

  Call("Zelk::GetClassList(void)", {}, list);
  EXPECT_TRUE(HasText(ListTexts(list), "A"));
  EXPECT_TRUE(HasText(ListTexts(list), "String"));
  // Classes declared by plain script text count under root, so B is found there; a module name
  // that fits no class gives an empty vector, not EMPTY.
  Variable root(ZV_STRING, "root"), elsewhere(ZV_STRING, "elsewhere"), yes = Boolean(1);
  Call("Zelk::GetClassList(refer object String, boolean)", {&root, &yes}, list);
  EXPECT_TRUE(HasText(ListTexts(list), "B"));
  Call("Zelk::GetClassList(refer object String, boolean)", {&elsewhere, &yes}, list);
  EXPECT_EQ(list.GetType(), ZV_VECTOR);
  EXPECT_EQ(list.GetDim(), 0);
}

// A flag that is no boolean: error 73, and the flag counts as FALSE.
TEST_F(ZelkReflectTest, FlagThatIsNoBoolean) {
  // B has m(int) from A alone, so a flag taken as TRUE would make the answer TRUE; the FALSE below
  // shows that the number 1 was not taken as a yes.
  Variable b(ZV_STRING, "B"), m(ZV_STRING, "m(int)"), one(1), answer;
  Call("Zelk::IsMethod(refer object String, refer object String, boolean)", {&b, &m, &one}, answer);
  EXPECT_EQ(P->GetLastError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(answer.GetType(), ZV_BOOLEAN);
  EXPECT_EQ(answer.IsTrue(), 0);
  // Both calls expect the same code, so the first one has to be wiped or the second check could
  // pass on a leftover.
  P->ClearErrorStatus();
  P->ClearLastError();
  Call("Zelk::GetClassList(boolean)", {&one}, answer);
  EXPECT_EQ(P->GetLastError(), ERR_MUST_BE_BOOLEAN);
  EXPECT_EQ(answer.GetType(), ZV_VECTOR);
}

// ---------------------------------------------------------------- functions and objects

TEST_F(ZelkReflectTest, FunctionsAndObjects) {
  ASSERT_EQ(Run("global f = <| return 1; |>;"), 0);
  // The pointer leads to the script's own function, so what SetFileName and SetStartLine store
  // below is what the later scripts read.
  VFunc* f = P->GetGlobalVar("f")->GetFunction();
  ASSERT_NE(f, nullptr);
  const TraceCase plain[] = {
      {"a function without a source position", "trace typeof(Zelk->FileOf(f)), Zelk->LineOf(f);", "empty0"},
      {"a native function has none", "trace typeof(Zelk->FileOf(Sin)), typeof(Zelk->LineOf(Sin));", "emptyempty"},
  };
  // Must run before the two setters, as it expects f to have no position yet.
  ExpectTraces(plain, sizeof plain / sizeof plain[0]);
  f->SetFileName("lib/tools.zlk");
  f->SetStartLine(12);
  // The stack list has three entries, which agrees with the depth: the native method being called,
  // h, and UNKNOWN for the outer script text. "TRUE02empty0" is a positive ID, 0 pointers, then 2
  // once q and q2 point at b, no ID for a number and 0 pointers to it. In "20" two more objects
  // are alive than before and 0 wait.
  const TraceCase cases[] = {
      {"the source position stored in a function", "trace Zelk->FileOf(f), \"|\", Zelk->LineOf(f);",
       "lib/tools.zlk|12"},
      {"comments of script and native functions",
       "trace \"[\", Zelk->GetComment(f), \"]\"; Zelk->SetComment(f, \"cmt\"); Zelk->SetComment(Sin, \"sine\");"
       " trace Zelk->GetComment(f), \"|\", Zelk->GetComment(Sin);",
       "[]cmt|sine"},
      {"the name of a global", "global g = 5; trace Zelk->NameOf(g), \"|\", Zelk->NameOf(f);", "g|f"},
      {"the running function: name, source, pointer, stack",
       "global h = <| trace Zelk->MyName(), \"|\", Zelk->MySource(), \"|\", Zelk->NameOf(*(Zelk->MyPointer())), \"|\","
       " Zelk->GetStackDepth(), Zelk->GetStackList(); |>; h();",
       "h| trace Zelk->MyName(), \"|\", Zelk->MySource(), \"|\", Zelk->NameOf(*(Zelk->MyPointer())), \"|\","
       " Zelk->GetStackDepth(), Zelk->GetStackList(); |h|3<< Zelk::GetStackList(void), h, UNKNOWN >>"},
      {"a reference argument is told from a plain one",
       "new v = << 1 >>; new r = @v; trace Zelk->IsRefer(v), Zelk->IsRefer(r);", "FALSETRUE"},
      {"object IDs and pointer counts; values without a heap object",
       "new b = instance B; trace Zelk->GetObjectID(b) > 0, Zelk->GetNumbPointers(b); new q = &b; new q2 = &b;"
       " trace Zelk->GetNumbPointers(b), typeof(Zelk->GetObjectID(3)), Zelk->GetNumbPointers(3);",
       "TRUE02empty0"},
      {"a live object by its ID",
       "new b = instance B; b.b = 7; new q = Zelk->GetObjectByID(Zelk->GetObjectID(b)); trace typeof(q), (*q).b;",
       "pointer7"},
      {"live objects counted; nothing waits for deletion",
       "new n = Zelk->GetNumberActiveObjects(); new x = instance B; new y = instance A;"
       " trace Zelk->GetNumberActiveObjects() - n, Zelk->GetNumberInactiveObjects();",
       "20"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  const ErrorCase errors[] = {
      {"object ID 0", "trace 1; Zelk->GetObjectByID(0);", ERR_UNKNOWN_ID, "1"},
      {"an ID no object has", "Zelk->GetObjectByID(999999);", ERR_UNKNOWN_ID, ""},
  };
  ExpectErrors(errors, sizeof errors / sizeof errors[0]);
  Run("Zelk->GetObjectByID(0);");
  EXPECT_NE(P->Err.find("Error #80: '0'"), std::string::npos) << P->Err;
}

TEST_F(ZelkReflectTest, ReferLists) {
  // Each entry stands for one parameter, TRUE for one passed by reference. A plain script function
  // has an empty list, not one full of FALSE.
  const TraceCase cases[] = {
      {"a list set from booleans comes back",
       "new f = <| param a, b; return a; |>; Zelk->SetReferList(f, << TRUE, FALSE >>); trace Zelk->GetReferList(f);",
       "<< TRUE, FALSE >>"},
      {"a plain function compiles to an empty list", "new f = <| param a; return a; |>; trace Zelk->GetReferList(f);",
       "<<  >>"},
      {"a native function's list marks its reference parameters", "trace Zelk->GetReferList(Swap);",
       "<< TRUE, TRUE >>"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  const ErrorCase errors[] = {
      {"an element that is no boolean counts as FALSE",
       "new f = <| param a, b; return a; |>; onerror { trace Zelk->GetError(), Zelk->GetReferList(f); return; }"
       " Zelk->SetReferList(f, << TRUE, 3 >>);",
       ERR_MUST_BE_BOOLEAN, "73<< TRUE, FALSE >>"},
  };
  ExpectErrors(errors, sizeof errors / sizeof errors[0]);

  // A list that is no vector: error 77, the old list stays.
  ASSERT_EQ(Run("global f = <| param a; return a; |>; Zelk->SetReferList(f, << TRUE >>);"), 0);
  Variable* f = P->GetGlobalVar("f");
  Variable five(5), answer;
  Call("Zelk::SetReferList(refer func, refer object Vector)", {f, &five}, answer);
  EXPECT_EQ(P->GetLastError(), ERR_MUST_BE_VECTOR);
  // The one byte is what << TRUE >> was stored as, so it shows that the refused call left the list
  // untouched.
  EXPECT_STREQ(f->GetFunction()->GetReferList(), "\x02");
}

// ---------------------------------------------------------------- the call stack

TEST_F(ZelkReflectTest, CallStack) {
  // Level 0 is the script function that makes the call, level 1 its caller. In k3 both calls read
  // slot 0 of the caller, where a is 41, so the sum is 82. In k two line breaks stand before the
  // return, so the line is 2. A level past the end gives EMPTY for the function and -1 for the
  // index.
  const TraceCase cases[] = {
      {"one more level per call",
       "global k1 = <| return Zelk->GetStackDepth(); |>; global k2 = <| return k1(); |>; trace k2() - k1();", "1"},
      {"the current line of the calling script, counted from its first line",
       "global k = <| new a = 1;\n\n return Zelk->GetCurLineOnLevel(0); |>; trace k();", "2"},
      {"a slot of an outer frame: the caller's first local; the third number is not used",
       "new a = 41; global k3 = <| return Zelk->GetStackVarFromFrame(1, 0) + Zelk->GetStackVarFromFrame(1, 0, 9); |>;"
       " trace k3();",
       "82"},
      {"the function on a level, and none beyond the stack",
       "global k4 = <| return Zelk->NameOf(*(Zelk->GetFuncOnLevel(0))); |>; trace k4(),"
       " typeof(Zelk->GetFuncOnLevel(99));",
       "k4empty"},
      {"instruction index and frame size as the processor counts them",
       "trace Zelk->GetIPOnLevel(0) > 0, Zelk->GetFrameSize(0), Zelk->GetIPOnLevel(99);", "TRUE-1-1"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  const ErrorCase errors[] = {
      {"a slot outside the frame", "new a = 1; global k5 = <| return Zelk->GetStackVarFromFrame(1, 500); |>; k5();",
       ERR_WRONG_PARAMETERS, ""},
  };
  ExpectErrors(errors, sizeof errors / sizeof errors[0]);
}

// ---------------------------------------------------------------- break points

const char kBreakTarget[] =
    "global t = <| new a = 1;\n a = 2;\n return a; |>;\n"
    "global rt = {| new a = 1;\n a = 2;\n return a; |};\n";

TEST_F(ZelkReflectTest, BreakPoints) {
  ASSERT_EQ(Run(kBreakTarget), 0) << P->Err;
  const TraceCase cases[] = {
      {"toggling a line on and off",
       "trace Zelk->ToggleBreakPoint(t, 1), Zelk->GetBreakPointsList(t), Zelk->GetBreakPointsListIP(t),"
       " Zelk->ToggleBreakPoint(t, 1), Zelk->GetBreakPointsList(t);",
       "TRUE<< 1 >><< 3 >>TRUE<<  >>"},
      {"a line without code and an index beyond the code",
       "trace Zelk->ToggleBreakPoint(t, 77), Zelk->ToggleBreakPointIP(t, 999), Zelk->SetTempBreakPointIP(t, -1);",
       "FALSEFALSEFALSE"},
      {"one-time points by line and by index",
       "trace Zelk->SetTempBreakPoint(t, 2), Zelk->SetTempBreakPointIP(t, 0), Zelk->GetBreakPointsListIP(t);"
       " Zelk->ClearBreakPoints(); trace Zelk->GetBreakPointsListIP(t);",
       "TRUETRUE<< 0, 6 >><<  >>"},
      {"a list replaces the points: every item of a listed line, or the listed indexes",
       "Zelk->ToggleBreakPointIP(t, 1); Zelk->SetBreakPointsList(t, << 2 >>); trace Zelk->GetBreakPointsListIP(t);"
       " Zelk->SetBreakPointsListIP(t, << 0, 3 >>); trace Zelk->GetBreakPointsListIP(t);"
       " Zelk->SetBreakPointsListIP(t, << 3 >>); trace Zelk->GetBreakPointsListIP(t); Zelk->ClearBreakPoints();",
       "<< 6, 7 >><< 0, 3 >><< 3 >>"},
      {"the rfunc forms",
       "trace Zelk->ToggleBreakPointIP(rt, 0), Zelk->GetBreakPointsListIP(rt), Zelk->SetTempBreakPoint(rt, 1),"
       " Zelk->GetBreakPointsList(rt); Zelk->SetBreakPointsListIP(rt, << 6 >>); trace Zelk->GetBreakPointsList(rt);"
       " Zelk->SetBreakPointsList(rt, << 1 >>); trace Zelk->GetBreakPointsListIP(rt); Zelk->ClearBreakPoints();"
       " trace Zelk->GetBreakPointsList(rt);",
       "TRUE<< 0 >>TRUE<< 0, 1 >><< 2 >><< 3, 4, 5 >><<  >>"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);

  // A function that does not compile: FALSE, the error is reported, and the
  // script goes on and finds its code in Zelk::GetError (which is also what
  // the run answers, as the last error recorded).
  EXPECT_EQ(Run("global bad = <| return ( ; |>; trace Zelk->ToggleBreakPoint(bad, 0), \" \", Zelk->GetError(), \" \";"
                " Zelk->SetBreakPointsList(bad, << 0 >>); trace Zelk->GetBreakPointsList(bad), \" end\";"),
            ERR_LOST_ERROR);
  // 16 is what GetError gives right after the FALSE, and the final word shows that the script ran
  // to its end in spite of both failed calls.
  EXPECT_EQ(P->Out, "FALSE 16 <<  >> end");
  EXPECT_TRUE(Reports(P->Err, ERR_LOST_ERROR)) << P->Err;
}

// A break-point call takes back only what it raised itself: an error that
// was pending when it was called stays pending with its code.
TEST_F(ZelkReflectTest, BreakPointCallKeepsAnEarlierError) {
  // The run is clean although the body has a syntax error: the body is not compiled until
  // something needs its code, here the break-point call.
  ASSERT_EQ(Run("global bad = <| return ( ; |>;"), 0);
  Variable* bad = P->GetGlobalVar("bad");
  Variable line(0), answer;
  // The error is planted by hand with a code unlike the one the call raises, so the checks can
  // tell which of the two is left.
  P->SetError(kErrorPending, ERR_WRONG_FORMAT);
  Call("Zelk::ToggleBreakPoint(refer sfunc, int)", {bad, &line}, answer);
  EXPECT_EQ(answer.IsTrue(), 0);
  EXPECT_EQ(P->GetErrorStatus() & kErrorPending, (uint32_t)kErrorPending);
  EXPECT_EQ(P->GetLastError(), ERR_WRONG_FORMAT);

  // The same call with nothing pending: its own error leaves no status behind, but the code stays
  // readable as the last error.
  P->ClearErrorStatus();
  P->ClearLastError();
  Call("Zelk::ToggleBreakPoint(refer sfunc, int)", {bad, &line}, answer);
  EXPECT_EQ(P->GetErrorStatus(), 0u);
  EXPECT_EQ(P->GetLastError(), ERR_LOST_ERROR);
}

// ---------------------------------------------------------------- without a processor

// The operations of the processor link answer nothing on a bare engine;
// those of the name table and the engine work there too.
class ZelkReflectOnEngineTest : public ScriptTest {};

TEST_F(ZelkReflectOnEngineTest, ProcessorOperationsAnswerNothing) {
  // The first three calls give EMPTY without raising an error, since the run still returns 0.
  // GetNameID, IsInheritFrom and IsClassInheritFrom give 2, TRUE and TRUE.
  EXPECT_EQ(E->Run("trace typeof(Zelk->IsClass(\"String\")), typeof(Zelk->GetStackDepth()),"
                   " typeof(Zelk->GetClassList()), \"|\", Zelk->GetNameID(\"String\"), Zelk->IsInheritFrom(1, \"Number\"),"
                   " Zelk->IsClassInheritFrom(\"String\", \"BaseString\");"),
            0)
      << E->Errors();
  EXPECT_EQ(E->Output(), "emptyemptyempty|2TRUETRUE");
}

}  // namespace
