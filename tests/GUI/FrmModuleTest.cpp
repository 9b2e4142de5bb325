// The library module Frm: the lists' choice of a description by name,
// locale and library, the symbolic ids and text ids, Frm() and the
// description rectangles.
#include <gtest/gtest.h>

#include <string>

#include "GUICORE.h"
#include "ProcessorHarness.h"

namespace {

// Each test runs script text in a processor that has loaded Frm and checks the single integer the
// script returns, so comparisons of strings and types are made inside the script and come back as
// 1. Tables such as IDs and Texts are filled through Frm() before the lookups that read them.
class FrmModuleTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"), 0) << P->Err;
  }
};

// Frm() is called afresh for the write and for the read, so the length 1 is seen only if both
// calls reach the same object.
TEST_F(FrmModuleTest, FrmAnswersTheOneObjectByReference) {
  EXPECT_EQ(Eval("new f = Frm(); return typeof(f.WndList) == \"Vector\";"), 1) << P->Err;
  // A change through the answer reaches the one object.
  EXPECT_EQ(Eval("Frm().IDs = << << \"IDOK\", 1 >> >>; return Frm().IDs->Len();"), 1) << P->Err;
}

// Elements: 0 plain, 1 of locale "de", 2 of library "lib", 3 of both, 4 of
// locale "fr", 5 another name.
TEST_F(FrmModuleTest, FindTwoPrefersTheLocaleThenTheLibrary) {
  ASSERT_EQ(Run("global L; L = << >>;"
                "new a = instance FrmWnd(); a.Name = \"Main\"; L,= a;"
                "new b = instance FrmWnd(); b.Name = \"Main\"; b.Locale = \"de\"; L,= b;"
                "new c = instance FrmWnd(); c.Name = \"Main\"; c.LibName = \"lib\"; L,= c;"
                "new d = instance FrmWnd(); d.Name = \"Main\"; d.Locale = \"de\"; d.LibName = \"lib\"; L,= d;"
                "new e = instance FrmWnd(); e.Name = \"Main\"; e.Locale = \"fr\"; L,= e;"
                "new g = instance FrmWnd(); g.Name = \"Other\"; L,= g;"),
            0)
      << P->Err;
  // A request for "fr" and "lib" gives 4, not 2: a matching locale outweighs a matching library.
  // With "it" and "x" nothing matches and the plain element 0 is taken; an unknown name gives -1.
  const struct {
    const char* name;
    const char* locale;
    const char* lib;
    int32_t index;
  } cases[] = {
      {"Main", "", "", 0},   {"Main", "de", "", 1},  {"Main", "", "lib", 2}, {"Main", "de", "lib", 3},
      {"Main", "fr", "", 4}, {"Main", "it", "", 0},  {"Main", "it", "x", 0}, {"Other", "de", "lib", 5},
      {"Main", "fr", "x", 4}, {"Other", "", "", 5},
      {"None", "", "", -1},  {"Main", "fr", "lib", 4},
  };
  for (const auto& c : cases) {
    // Row strings are pasted between script quotes unescaped, so they must contain no quote marks.
    const std::string call = std::string("return L->Find2(\"") + c.name + "\", \"" + c.locale + "\", \"" + c.lib + "\");";
    EXPECT_EQ(Eval(call), c.index) << call << P->Err;
  }
}

TEST_F(FrmModuleTest, SymbolicIdsAndTextIdsAreLookedUpInTheTables) {
  ASSERT_EQ(Run("Frm().IDs = << << \"IDOK\", 1 >>, << \"IDC_NAME\", 1001 >> >>;"
                "Frm().Texts = << << 7, \"seven\" >>, << \"TITLE\", \"The title\" >> >>;"),
            0)
      << P->Err;
  // A number passes through GetID unchanged although 5 is in no table, while an unknown name gives
  // -1. GetStr does look numbers up, and a missing one such as 8 gives an empty value.
  const struct {
    const char* expression;
    int32_t value;
  } ids[] = {
      {"Frm::GetID(5)", 5},
      {"Frm::GetID(\"IDC_NAME\")", 1001},
      {"Frm::GetID(instance FrmKey(\"IDOK\"))", 1},
      {"Frm::GetID(\"NOPE\")", -1},
  };
  for (const auto& c : ids) EXPECT_EQ(Eval(std::string("return ") + c.expression + ";"), c.value) << c.expression;
  EXPECT_EQ(Eval("return Frm::GetStr(7) == \"seven\";"), 1) << P->Err;
  EXPECT_EQ(Eval("return Frm::GetStr(instance FrmKey(\"TITLE\")) == \"The title\";"), 1) << P->Err;
  EXPECT_EQ(Eval("return typeof(Frm::GetStr(8)) == \"empty\";"), 1) << P->Err;
}

TEST_F(FrmModuleTest, RectanglesAreScaledByTheLoadFactors) {
  // Left and right are multiplied by 1.25, top and bottom by 1.5, with halves rounded up: 10 gives
  // 12.5, so 13; 10 gives 15; 100 gives 125; 21 gives 31.5, so 32. The four are summed with
  // weights into one integer, 13151282.
  EXPECT_EQ(Eval("FrmRectObj::RescaleFromDef = << 1.25, 1.5 >>; new r = instance FrmControl();"
                 "r->SetRect(10, 10, 100, 21); return r.left * 1000000 + r.top * 10000 + r.right * 10 + r.bottom - 0;"),
            13 * 1000000 + 15 * 10000 + 125 * 10 + 32)
      << P->Err;
}

}  // namespace
