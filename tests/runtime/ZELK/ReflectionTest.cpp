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
#include "Owner.h"
#include "Processor.h"
#include "TABLES.h"
#include "Token.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

class ReflectProcessor : public Processor {
 public:
  explicit ReflectProcessor(ZVConnect* registry) : Processor(registry) {}
  void ErrorOutput(const char* text) override {
    if (text) Err += text;
  }
  void DataOutput(const char*) override {}
  std::string Err;
};

std::vector<std::string> Texts(Variable& list) {
  std::vector<std::string> texts;
  if (!(list.GetType() & ZV_VECTOR)) return texts;
  for (int32_t i = 0; i < list.GetDim(); i++) {
    const char* text = list.GetArray()[i].GetData();
    texts.push_back(text ? text : "<none>");
  }
  return texts;
}

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const std::string& t : texts)
    if (t == text) return true;
  return false;
}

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

class ReflectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Owner::SetIniFileName((::testing::TempDir() + "reflect_absent.ini").c_str());
    Registry = new ZVConnect;
    P = new ReflectProcessor(Registry);
    ASSERT_TRUE(P->HasStack());
    VarRegister result;
    ASSERT_EQ(0, P->RunFunction(result, kScript, nullptr, 0)) << P->Err;
    result.Clear();
  }
  void TearDown() override {
    P->ClearErrorStatus();
    delete P;
    delete Registry;
    Owner::SetIniFileName(nullptr);
  }
  uint16_t Error() const { return P->GetErrorStatus() ? P->GetLastError() : 0; }
  void ClearError() {
    P->ClearErrorStatus();
    P->ClearLastError();
  }
  VarClass* Class(const char* name) { return ClassRegistry::_GetClass(Token::GetNameID(name)); }

  ZVConnect* Registry = nullptr;
  ReflectProcessor* P = nullptr;
};

TEST_F(ReflectionTest, GlobalListsSeparateFunctionsFromVariables) {
  Variable vars, funcs;
  P->GetGlobalVarList(vars);
  P->GetGlobalFuncList(funcs);
  const auto v = Texts(vars), f = Texts(funcs);
  EXPECT_TRUE(Contains(v, "gv"));
  // A pointer to a function is a variable.
  EXPECT_TRUE(Contains(v, "gp"));
  EXPECT_FALSE(Contains(v, "gf"));
  EXPECT_TRUE(Contains(f, "gf(...)"));
  EXPECT_FALSE(Contains(f, "gp(...)"));
  EXPECT_TRUE(Contains(f, "A::cf(...)"));
  for (const std::string& text : f) EXPECT_NE(std::string::npos, text.find('(')) << text;
  // The frame lists at a negative level are the global lists.
  Variable frameVars, frameFuncs;
  P->GetVarList(frameVars, -1);
  P->GetFuncList(frameFuncs, -1);
  EXPECT_EQ(v, Texts(frameVars));
  EXPECT_EQ(f, Texts(frameFuncs));
}

TEST_F(ReflectionTest, ClassListLeavesPrivateClassesOutOnRequest) {
  Class("B")->SetPrivate(1);
  Variable all, open;
  P->GetClassList(all);
  P->GetClassList(open, 0);
  const auto a = Texts(all), o = Texts(open);
  EXPECT_TRUE(Contains(a, "A"));
  EXPECT_TRUE(Contains(a, "B"));
  EXPECT_TRUE(Contains(o, "A"));
  EXPECT_FALSE(Contains(o, "B"));
  EXPECT_EQ((int32_t)o.size(), open.GetDim());
  EXPECT_EQ(a.size(), o.size() + 1);
}

TEST_F(ReflectionTest, ModulesAreListedOnceInOrderAndSelectClasses) {
  Variable unused;
  P->SetModuleName(unused, "A", "beta");
  P->SetModuleName(unused, "B", "alpha");
  P->SetModuleName(unused, "Z", "beta");
  Variable alpha, beta;
  P->GetModuleName(alpha, "B");
  P->GetModuleName(beta, "Z");
  const std::string alphaName = alpha.GetData(), betaName = beta.GetData();
  EXPECT_NE(std::string::npos, alphaName.find("alpha"));
  Variable modules;
  P->GetModuleList(modules);
  const auto m = Texts(modules);
  ASSERT_FALSE(m.empty());
  for (size_t i = 1; i < m.size(); i++) EXPECT_LT(m[i - 1], m[i]);
  EXPECT_TRUE(Contains(m, alphaName));
  EXPECT_TRUE(Contains(m, betaName));

  Variable inBeta, upper;
  P->GetClassList(inBeta, betaName.c_str(), 1);
  auto classes = Texts(inBeta);
  std::sort(classes.begin(), classes.end());
  EXPECT_EQ((std::vector<std::string>{"A", "Z"}), classes);
  std::string shouted = betaName;
  for (char& c : shouted) c = (char)toupper((unsigned char)c);
  P->GetClassList(upper, shouted.c_str(), 1);
  EXPECT_EQ(0, upper.GetDim());
}

TEST_F(ReflectionTest, MethodListNamesOwnEntriesAndHidesPrivateOnes) {
  HashTableWalk walk(*Class("A")->GetMethodTable());
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    auto* item = static_cast<MethodTableItem*>(it);
    if (item->Key == Token::GetNameID("hidden")) item->Meth.GetBody().GetFunction()->SetComment("x #private y");
  }
  Variable all, open, derived;
  P->GetMethodList(all, "A");
  P->GetMethodList(open, "A", 0);
  P->GetMethodList(derived, "B");
  const auto l = Texts(all);
  ASSERT_GE(l.size(), 3u);
  EXPECT_EQ("~A(void)", l[0]);
  EXPECT_EQ("A(copy)", l[1]);
  EXPECT_TRUE(Contains(l, "m(int)"));
  EXPECT_TRUE(Contains(l, "hidden(void)"));
  EXPECT_FALSE(Contains(Texts(open), "hidden(void)"));
  EXPECT_EQ(all.GetDim() - 1, open.GetDim());
  // Inherited methods are not listed.
  EXPECT_EQ((std::vector<std::string>{"n(void)"}), Texts(derived));
}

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
  EXPECT_EQ(0, P->IsMethod("A", "~A(int)", 1));
  EXPECT_EQ(ERR_SYNTAX_ERROR, Error());
}

TEST_F(ReflectionTest, IsMethodKeepsAnEarlierError) {
  P->SetError(kErrorPending, ERR_WRONG_PARAMETERS);
  EXPECT_EQ(1, P->IsMethod("A", "m(int)", 0));
  EXPECT_EQ(ERR_WRONG_PARAMETERS, Error());
}

TEST_F(ReflectionTest, MembersAndClassMembers) {
  Variable fields;
  P->GetMemberList(fields, "B");
  EXPECT_EQ((std::vector<std::string>{"A::a", "B::b"}), Texts(fields));
  struct Case {
    const char* member;
    int expected;
  };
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
  EXPECT_EQ(2, classMembers.GetDim());
}

TEST_F(ReflectionTest, Parents) {
  Variable list, count, name;
  P->GetParentsList(list, "LR");
  EXPECT_EQ((std::vector<std::string>{"L", "R"}), Texts(list));
  P->GetNumbParents(count, "LR");
  EXPECT_EQ(2, count.GetLongNumb());
  P->GetNumbParents(count, "Z");
  EXPECT_EQ(0, count.GetLongNumb());
  P->GetParentName(name, "LR", 1);
  EXPECT_STREQ("R", name.GetData());
  name = (int32_t)7;
  P->GetParentName(name, "LR", 2);
  EXPECT_EQ(ERR_UNDEFINED_PARENT, Error());
  EXPECT_EQ(7, name.GetLongNumb());
}

TEST_F(ReflectionTest, UnknownClassReportsItsNameAndLeavesTheResult) {
  using Op = void (*)(Processor&, Variable&);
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
    Variable result = (int32_t)11;
    P->Err.clear();
    op(*P, result);
    EXPECT_EQ(ERR_UNDEFINED_CLASS, Error());
    EXPECT_NE(std::string::npos, P->Err.find("Nowhere")) << P->Err;
    EXPECT_EQ(11, result.GetLongNumb());
    ClearError();
  }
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
  EXPECT_EQ(ZV_VECTOR, libraries.GetType() & ZV_VECTOR);
}

}  // namespace
