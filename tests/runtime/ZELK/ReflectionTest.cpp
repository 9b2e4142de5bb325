// Reflection of declarations through the processor: the process-wide lists
// and the questions about one class.
#include <gtest/gtest.h>

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CodeGenerator.h"
#include "Func.h"
#include "Method.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// Three classes: A with a field, a class member, a destructor, a copy
// constructor and a method; B inheriting from A; M1 and M2 derived from a
// common base that both give a class member of the same name.
const char kScript[] =
    "class A { a; global: ca; cf; };\n"
    "class B : A { b; };\n"
    "class Z { z; global: cm; };\n"
    "class L : Z { l; };\n"
    "class R : Z { r; };\n"
    "class LR : L, R { lr; };\n"
    "new A::m(int) = <| param x; return x; |>;\n"
    "new A::hidden(void) = <| return 1; |>;\n"
    "new A::~A(void) = <| return 0; |>;\n"
    "new A::A(copy) = <| return 0; |>;\n"
    "new B::n(void) = <| return 1; |>;\n"
    "A::cf = <| return 2; |>;\n"
    "global gv; gv = 5;\n"
    "global gf; gf = <| return 1; |>;\n"
    "global gp; gp = &gf;\n";

// Each test starts with a new fixture on which kScript has just run, so changes such as private
// marks or module names do not reach other tests.
class ReflectionTest : public ProcessorFixture<> {
 protected:
  // The base part comes first because it prepares the processor P. A fatal failure there leaves
  // only the base function, so it has to be tested before P is used.
  void SetUp() override {
    ProcessorFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(0, Run(kScript)) << P->Err;
  }
  // Clears the status and the code together, so a later check of Error() cannot be satisfied by an
  // error that was already seen.
  void ClearError() {
    P->ClearErrorStatus();
    P->ClearLastError();
  }
  // Finds a class through its name ID. Callers use the result without a null test, so the name
  // must be one that kScript defines.
  VarClass* Class(const char* name) { return ClassRegistry::_GetClass(Token::GetNameID(name)); }
};

// What a global holds decides its list: gv holds a number, gf a function, and gp a pointer to that
// function. Function entries carry "(...)" after the name, so the two lists are searched for
// different texts.
TEST_F(ReflectionTest, GlobalListsSeparateFunctionsFromVariables) {
  Variable vars, funcs;
  P->GetGlobalVarList(vars);
  P->GetGlobalFuncList(funcs);
  const auto v = ListTexts(vars), f = ListTexts(funcs);
  EXPECT_TRUE(HasText(v, "gv"));
  // A pointer to a function is a variable.
  EXPECT_TRUE(HasText(v, "gp"));
  // The assignment of a function body moved gf out of the variable list, although it was declared
  // like gv.
  EXPECT_FALSE(HasText(v, "gf"));
  EXPECT_TRUE(HasText(f, "gf(...)"));
  EXPECT_FALSE(HasText(f, "gp(...)"));
  // A class member that holds a function is listed among the global functions, under its class
  // name.
  EXPECT_TRUE(HasText(f, "A::cf(...)"));
  // Each function entry must have a parenthesis, so a plain variable that slipped into the list
  // would show up here.
  for (const std::string& text : f) EXPECT_NE(std::string::npos, text.find('(')) << text;
  // The frame lists at a negative level are the global lists.
  Variable frameVars, frameFuncs;
  P->GetVarList(frameVars, -1);
  P->GetFuncList(frameFuncs, -1);
  EXPECT_EQ(v, ListTexts(frameVars));
  EXPECT_EQ(f, ListTexts(frameFuncs));
}

// Only B is marked private, so the two lists must differ by exactly that one class, however many
// others are registered.
TEST_F(ReflectionTest, ClassListLeavesPrivateClassesOutOnRequest) {
  Class("B")->SetPrivate(1);
  Variable all, open;
  P->GetClassList(all);
  P->GetClassList(open, 0);
  const auto a = ListTexts(all), o = ListTexts(open);
  EXPECT_TRUE(HasText(a, "A"));
  EXPECT_TRUE(HasText(a, "B"));
  EXPECT_TRUE(HasText(o, "A"));
  EXPECT_FALSE(HasText(o, "B"));
  // Together the two size checks show that the vector itself is one slot shorter, and that B's
  // place was not merely left blank.
  EXPECT_EQ((int32_t)o.size(), open.GetDim());
  EXPECT_EQ(a.size(), o.size() + 1);
}

// Two classes share the module beta and one has alpha. They are set in the order beta, alpha,
// beta, so a list in order of arrival or with repeats would fail.
TEST_F(ReflectionTest, ModulesAreListedOnceInOrderAndSelectClasses) {
  Variable unused;
  P->SetModuleName(unused, "A", "beta");
  P->SetModuleName(unused, "B", "alpha");
  P->SetModuleName(unused, "Z", "beta");
  Variable alpha, beta;
  P->GetModuleName(alpha, "B");
  P->GetModuleName(beta, "Z");
  // The stored name is read back and used from here on, because the test requires only that it
  // contains the given text, not that it equals it.
  const std::string alphaName = alpha.GetData(), betaName = beta.GetData();
  EXPECT_NE(std::string::npos, alphaName.find("alpha"));
  Variable modules;
  P->GetModuleList(modules);
  const auto m = ListTexts(modules);
  ASSERT_FALSE(m.empty());
  // A strict comparison of neighbours proves two things at once: the names ascend, and none occurs
  // twice.
  for (size_t i = 1; i < m.size(); i++) EXPECT_LT(m[i - 1], m[i]);
  EXPECT_TRUE(HasText(m, alphaName));
  EXPECT_TRUE(HasText(m, betaName));

  Variable inBeta, upper;
  P->GetClassList(inBeta, betaName.c_str(), 1);
  auto classes = ListTexts(inBeta);
  // The order of the classes within a module is not part of the check, so they are sorted before
  // the comparison.
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ((std::vector<std::string>{"A", "Z"}), classes);
  std::string shouted = betaName;
  // The cast to unsigned char is needed because toupper is undefined for negative char values. The
  // upper-case name must select no class, which shows that module names are matched with regard to
  // case.
  for (char& c : shouted) c = (char)toupper((unsigned char)c);
  P->GetClassList(upper, shouted.c_str(), 1);
  EXPECT_EQ(0, upper.GetDim());
}

TEST_F(ReflectionTest, MethodListNamesOwnEntriesAndHidesPrivateOnes) {
  // A method becomes private through the comment of its function body, so the table is walked to
  // reach the body of "hidden". The marker stands between other words to show that it is found
  // inside a longer comment.
  HashTableWalk walk(*Class("A")->GetMethodTable());
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    auto* item = static_cast<MethodTableItem*>(it);
    if (item->Key == Token::GetNameID("hidden")) item->Meth.GetBody().GetFunction()->SetComment("x #private y");
  }
  Variable all, open, derived;
  P->GetMethodList(all, "A");
  P->GetMethodList(open, "A", 0);
  P->GetMethodList(derived, "B");
  const auto l = ListTexts(all);
  // This has to be fatal, because the next checks index the first two entries directly.
  ASSERT_GE(l.size(), 3u);
  // The destructor comes first and the copy constructor second. The ordinary methods are looked
  // for anywhere in the list.
  EXPECT_EQ("~A(void)", l[0]);
  EXPECT_EQ("A(copy)", l[1]);
  EXPECT_TRUE(HasText(l, "m(int)"));
  EXPECT_TRUE(HasText(l, "hidden(void)"));
  EXPECT_FALSE(HasText(ListTexts(open), "hidden(void)"));
  // Only "hidden" carries the marker, so exactly one entry may go.
  EXPECT_EQ(all.GetDim() - 1, open.GetDim());
  // Inherited methods are not listed.
  EXPECT_EQ((std::vector<std::string>{"n(void)"}), ListTexts(derived));
}

// The parameter types are part of the question: m(int) is found and m(float) is not. B answers 0
// for m(int) alone and 1 with its parents, since the method belongs to A. The class Q does not
// exist, which here gives a plain 0 without an error.
TEST_F(ReflectionTest, IsMethodRecognisesEveryKindOfDeclaration) {
  struct Case {
    const char* cls;
    const char* text;
    int withParents;
    int expected;
  };
  const Case cases[] = {
      {"A", "m(int)", 0, 1},     {"A", "m(float)", 0, 0}, {"A", "~A()", 0, 1},   {"B", "~B()", 0, 0},
      {"A", "A(copy)", 0, 1},    {"B", "B(copy)", 0, 0},  {"B", "m(int)", 0, 0}, {"B", "m(int)", 1, 1},
      {"B", "n(void)", 0, 1},    {"Q", "m(int)", 1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, P->IsMethod(c.cls, c.text, c.withParents)) << c.cls << " " << c.text;
    EXPECT_EQ(0, Error()) << c.text;
  }
  // A destructor with a parameter is a malformed question, not a method that was not found, so
  // this 0 comes with a syntax error.
  EXPECT_EQ(0, P->IsMethod("A", "~A(int)", 1));
  EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
}

// An error is already pending when the question is asked. The answer must still be right, and the
// parsing of the text must neither clear nor replace the earlier code.
TEST_F(ReflectionTest, IsMethodKeepsAnEarlierError) {
  P->SetError(kErrorPending, ERR_WRONG_PARAMETERS);
  EXPECT_EQ(1, P->IsMethod("A", "m(int)", 0));
  EXPECT_EQ(ERR_WRONG_PARAMETERS, Error());
}

TEST_F(ReflectionTest, MembersAndClassMembers) {
  Variable fields;
  P->GetMemberList(fields, "B");
  // Inherited fields come before own ones, and each is labelled with the class that declares it.
  EXPECT_EQ((std::vector<std::string>{"A::a", "B::b"}), ListTexts(fields));
  struct Case {
    const char* member;
    int expected;
  };
  // The qualifier must name the declaring class: a and A::a are found in B, but B::a is not,
  // because A declares a.
  const Case members[] = {{"a", 1}, {"b", 1}, {"A::a", 1}, {"B::a", 0}, {"B::b", 1}, {"x", 0}};
  for (const Case& c : members) EXPECT_EQ(c.expected, P->HasMember("B", c.member)) << c.member;
  // A long qualified text is split safely.
  EXPECT_EQ(0, P->HasMember("B", (std::string(200, 'q') + "::" + std::string(200, 'r')).c_str()));
  EXPECT_EQ(1, P->HasClassMember("A", "ca"));
  EXPECT_EQ(1, P->HasClassMember("B", "A::ca"));
  EXPECT_EQ(0, P->HasClassMember("A", "nothing"));
  // Reached along two paths: still a member, and no error stays.
  EXPECT_EQ(1, P->HasClassMember("LR", "cm"));
  EXPECT_EQ(0, Error());
  Variable classMembers;
  P->GetClassMemberList(classMembers, "A");
  // Both ca and cf count. Holding a function puts cf in the global function list but does not take
  // it out of this one.
  EXPECT_EQ(2, classMembers.GetDim());
}

// Parents are reported in the order of declaration and are numbered from 0.
TEST_F(ReflectionTest, Parents) {
  Variable list, count, name;
  P->GetParentsList(list, "LR");
  EXPECT_EQ((std::vector<std::string>{"L", "R"}), ListTexts(list));
  P->GetNumbParents(count, "LR");
  EXPECT_EQ(2, count.GetLongNumb());
  P->GetNumbParents(count, "Z");
  EXPECT_EQ(0, count.GetLongNumb());
  P->GetParentName(name, "LR", 1);
  EXPECT_STREQ("R", name.GetData());
  // A known value is stored first, so the check at the end can tell that the failed call did not
  // touch the result.
  name = (int32_t)7;
  // LR has the parents 0 and 1, so 2 is the first index out of range.
  P->GetParentName(name, "LR", 2);
  EXPECT_EQ(ERR_UNDEFINED_PARENT, Error());
  EXPECT_EQ(7, name.GetLongNumb());
}

TEST_F(ReflectionTest, UnknownClassReportsItsNameAndLeavesTheResult) {
  using Op = void (*)(Processor&, Variable&);
  // Lambdas without captures convert to plain function pointers, which lets methods with different
  // parameters share one table and one set of checks.
  const Op ops[] = {
      [](Processor& p, Variable& r) { p.GetMethodList(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetMemberList(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetClassMemberList(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetParentsList(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetNumbParents(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetModuleName(r, "Nowhere"); },
      [](Processor& p, Variable& r) { p.GetParentName(r, "Nowhere", 0); },
  };
  for (Op op : ops) {
    // The 11 must survive the call, because a question about an unknown class leaves its result
    // alone.
    Variable result = (int32_t)11;
    // The text is emptied for each operation, so finding "Nowhere" below proves that this very
    // call reported the name.
    P->Err.clear();
    op(*P, result);
    EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
    EXPECT_NE(std::string::npos, P->Err.find("Nowhere")) << P->Err;
    EXPECT_EQ(11, result.GetLongNumb());
    ClearError();
  }
  // These questions answer by return value instead of through a Variable, and each has its own
  // answer for an unknown class: 0, a null pointer and -1.
  EXPECT_EQ(0, P->HasMember("Nowhere", "a"));
  ClearError();
  EXPECT_EQ(nullptr, P->GetClassFileName("Nowhere"));
  ClearError();
  EXPECT_EQ(-1, P->GetClassLineNumber("Nowhere"));
  ClearError();
}

TEST_F(ReflectionTest, ConstantsAndLibraries) {
  Variable constants, libraries;
  P->GetConstList(constants);
  EXPECT_EQ((int32_t)Token::Constants.GetnItems(), constants.GetDim());
  P->GetDLLList(libraries);
  // Only the vector bit is tested, so the number of libraries does not matter and an empty list
  // passes.
  EXPECT_EQ(ZV_VECTOR, libraries.GetType() & ZV_VECTOR);
}

}  // namespace
