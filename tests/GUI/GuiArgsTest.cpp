// The checks and argument conversions of every GUI handler, on a processor
// that has loaded Frm: ids, numbers and texts by value, by name and by text
// id; texts handed back narrow and wide; errors with the module's base.
#include <gtest/gtest.h>

#include <string>

#include "GUICORE.h"
#include "ProcessorHarness.h"
#include "platform/afxwin.h"

namespace {

// Drives the argument and result helpers of the GUI handlers with values made by real script
// expressions. SetUp loads Frm, replaces Frm::GetID with a stub that counts its calls and returns
// 99, and fills a small text table. The tests then pass values through the C++ helpers and look at
// the result, the processor's error status and the call counter. Cached script functions are
// forgotten on both sides of a test, since they belong to one processor.
class GuiArgsTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    GUIForgetCachedFunctions();
    ASSERT_EQ(Run("Zelk->Load(\"Frm\");"
                  "global calls; calls = 0;"
                  "Frm::GetID = <| param v; calls += 1; return 99; |>;"
                  "Frm().Texts = << << 7, \"seven\" >>, << 8, instance WString(\"w\") >> >>;"),
              0)
        << P->Err;
  }
  void TearDown() override {
    GUIForgetCachedFunctions();
    ProcessorFixture::TearDown();
  }
  // The value a script expression gives, kept in Value.
  Variable& Value(const char* expression) {
    // The result is moved from the register into Kept so that the returned reference outlives this
    // call. The next call overwrites it, so a test can hold only one such value at a time.
    VarRegister result;
    EXPECT_EQ(P->RunFunction(result, (std::string("return ") + expression + ";").c_str(), nullptr, 0), 0)
        << expression << P->Err;
    Kept.Clear();
    Kept = result.GetVar();
    result.Clear();
    return Kept;
  }
  int32_t Calls() { return Eval("return calls;"); }
  // This error has code 0 within the module, so its script value is the base itself.
  int32_t Base() { return Eval("return ERR_WINDOW_MUST_BE_OPENED;"); }
  // GetErrorEx can give null, which std::string must not be built from.
  std::string ErrorText() { return P->GetErrorEx() ? P->GetErrorEx() : ""; }

  Variable Kept;
};

// Numbers are converted directly, with fractions cut off (7.9 gives 7) and a character giving its
// code. The counter staying at 0 proves that Frm::GetID was not asked.
TEST_F(GuiArgsTest, NumbersAreIdsWithoutCallingTheScript) {
  const struct {
    const char* expression;
    int32_t id;
  } cases[] = {{"7", 7}, {"7.9", 7}, {"'A'", 65}, {"-3", -3}};
  for (const auto& c : cases) EXPECT_EQ(GetIDArg(Value(c.expression)), c.id) << c.expression;
  EXPECT_EQ(Calls(), 0);
}

TEST_F(GuiArgsTest, NamesGoThroughFrmGetIdFetchedOnce) {
  EXPECT_EQ(GetIDArg(Value("\"IDOK\"")), 99);
  EXPECT_EQ(GetIDArg(Value("instance FrmKey(\"IDOK\")")), 99);
  // One call for the plain string and one for the FrmKey.
  EXPECT_EQ(Calls(), 2);
  // The function was fetched on first use and is kept: a new definition is
  // not seen.
  ASSERT_EQ(Run("Frm::GetID = <| param v; return 55; |>;"), 0);
  EXPECT_EQ(GetIDArg(Value("\"IDOK\"")), 99);
}

// Constants, script globals and the usual operator precedence all work inside the text: "17 % 5 +
// 9 / 2" is 2 + 4 = 6, and "~0 ^ 5" is -1 ^ 5 = -6.
TEST_F(GuiArgsTest, NumberTextsAreReadAsWholeNumberExpressions) {
  ASSERT_EQ(Run("#define STYLE_A 0x30\nglobal width; width = 7;"), 0) << P->Err;
  const struct {
    const char* expression;
    int32_t value;
  } cases[] = {
      {"42", 42},
      {"\"40+2\"", 42},
      {"\" (3 + 4) * -2 \"", -14},
      {"\"0x10 | 1\"", 17},
      {"\"STYLE_A | 1\"", 0x31},
      {"\"width * 2 - 1\"", 13},
      {"\"1 << 4 >> 2\"", 4},
      {"\"~0 ^ 5\"", -6},
      {"\"17 % 5 + 9 / 2\"", 6},
  };
  for (const auto& c : cases) {
    P->ClearErrorStatus();
    EXPECT_EQ(GetNumberArg(Value(c.expression)), c.value) << c.expression;
    EXPECT_EQ(Error(), 0) << c.expression << P->Err;
  }
}

// A text that is not a whole-number expression is refused as a wrong
// parameter instead of being run: it cannot call, assign or end anything.
TEST_F(GuiArgsTest, OtherTextsAndValuesAreWrongParameters) {
  const char* cases[] = {
      "\"\"",           "\"1 +\"",          "\"1 / 0\"",      "\"calls = 5\"",          "\"Zelk->Exit(3)\"",
      "\"Frm::GetID(1)\"", "\"1; calls = 9\"", "\"unknown_name\"", "\"\\\"text\\\"\"",       "<< 1 >>",
      "instance FrmKey(\"X\")",
  };
  for (const char* expression : cases) {
    Variable& value = Value(expression);
    // The status is cleared after the expression has been evaluated, so the error seen below comes
    // from GetNumberArg.
    P->ClearErrorStatus();
    EXPECT_EQ(GetNumberArg(value), 0) << expression;
    EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS) << expression;
  }
  P->ClearErrorStatus();
  Variable empty;
  EXPECT_EQ(GetNumberArg(empty), 0);
  EXPECT_EQ(Error(), ERR_WRONG_PARAMETERS);
  P->ClearErrorStatus();
  // Several of the refused texts would have called the stub or assigned to calls, so a counter
  // still at 0 shows that none of them was run.
  EXPECT_EQ(Calls(), 0);
}

// Strings, WString and FrmKey count as text, and so do classes derived from the two. A number does
// not, even though other helpers accept it as a text id.
TEST_F(GuiArgsTest, TextArguments) {
  ASSERT_EQ(Run("class MyText : WString {}; class MyKey : FrmKey {};"), 0) << P->Err;
  const struct {
    const char* expression;
    bool text;
  } cases[] = {
      {"\"abc\"", true},
      {"instance WString(\"abc\")", true},
      {"instance MyText()", true},
      {"instance FrmKey(\"K\")", true},
      {"instance MyKey()", true},
      {"5", false},
      {"5.5", false},
      {"<< \"a\" >>", false},
      {"instance FrmControl()", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsTextArg(Value(c.expression)), c.text) << c.expression;
  Variable empty;
  EXPECT_FALSE(IsTextArg(empty));
}

// A number is looked up in Frm().Texts: 7 gives "seven", and 8 gives the wide "w" in narrow form.
// The unknown id 9 gives null and leaves the buffer as it was.
TEST_F(GuiArgsTest, StringArgumentsAreTextsWideTextsAndTextIds) {
  const struct {
    const char* expression;
    const char* text;  // null: none
  } cases[] = {
      {"\"plain\"", "plain"},
      {"instance WString(\"wide\")", "wide"},
      {"7", "seven"},
      {"8", "w"},
      {"9", nullptr},
  };
  for (const auto& c : cases) {
    string_t<char> out;
    out.assign("before");
    const char* text = GetStrArg(out, Value(c.expression));
    if (c.text) {
      EXPECT_STREQ(text, c.text) << c.expression;
    } else {
      EXPECT_EQ(text, nullptr) << c.expression;
      EXPECT_STREQ(out.c_str(), "before") << c.expression;
    }
  }
}

TEST_F(GuiArgsTest, TextResultsNarrowAndWide) {
  Variable narrow;
  SetStrResult(narrow, "abc", false);
  ASSERT_EQ(narrow.GetType(), ZV_STRING);
  EXPECT_STREQ(narrow.GetData(), "abc");

  Variable wide;
  SetStrResult(wide, "abc", true);
  EXPECT_STREQ(wide.GetClassName(), "WString");
  // If the member is missing, the narrow text stands in, and its three characters then fail the
  // length check instead of a null pointer being followed.
  Variable& data = wide.GetZObject()[0]("Data") ? *wide.GetZObject()[0]("Data") : narrow;
  ASSERT_GE(data.GetLen(), 6);
  const unsigned char* units = reinterpret_cast<const unsigned char*>(data.GetData());
  const unsigned char expected[] = {'a', 0, 'b', 0, 'c', 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(units[i], expected[i]) << i;

  Variable copy;
  CopyStrArg(copy, wide);
  ASSERT_EQ(copy.GetType(), ZV_STRING);
  EXPECT_STREQ(copy.GetData(), "abc");
  // The length counts narrow characters: the six bytes of wide data have become three.
  EXPECT_EQ(copy.GetLen(), 3);

  Variable back;
  SetVarStrResult(back, copy, true);
  EXPECT_STREQ(back.GetClassName(), "WString");
  Variable same;
  SetVarStrResult(same, copy, false);
  EXPECT_STREQ(same.GetData(), "abc");
  wide.Clear();
  back.Clear();
}

// The reporters take line, file and item id. The processor's error is the base plus the module
// code, and the id ends up in the extended text, also when negative.
TEST_F(GuiArgsTest, ErrorsCarryTheModuleBase) {
  const int32_t base = Base();
  ASSERT_GT(base, 0);
  P->ClearErrorStatus();
  GUIErrorUndefinedItem(10, "x.cpp", 5);
  EXPECT_EQ(Error(), base + 11);
  EXPECT_EQ(ErrorText(), "ID = 5");
  const struct {
    void (*report)(int32_t, const char*, int32_t);
    int32_t code;
  } cases[] = {
      {GUIErrorWrongItemType, 12},   {GUIErrorCantAddItem, 13},      {GUIErrorMustBeGroupStart, 14},
      {GUIErrorToolTipWndClosed, 29}, {GUIErrorUndefinedToolTip, 30},
  };
  for (const auto& c : cases) {
    P->ClearErrorStatus();
    c.report(1, "y.cpp", -7);
    EXPECT_EQ(Error(), base + c.code);
    EXPECT_EQ(ErrorText(), "ID = -7");
  }
  P->ClearErrorStatus();
  GUIWarning(GUI_CANT_LOAD_RES, "HATCH");
  EXPECT_EQ(Error(), 0);  // a warning is no error
}

TEST_F(GuiArgsTest, ChecksReportTheCoreAndTheWindowErrors) {
  const int32_t base = Base();
  P->ClearErrorStatus();
  EXPECT_FALSE(CheckGUIObject(nullptr));
  EXPECT_EQ(Error(), ERR_ABSENT_ASSOCIATED_OBJECT);
  P->ClearErrorStatus();
  // A CWnd that was never opened is a valid object but no open window. The first check therefore
  // passes, and the second reports a module error with the base, whereas a null pointer gives a
  // core error without it.
  CWnd closed;
  EXPECT_TRUE(CheckGUIObject(&closed));
  EXPECT_FALSE(CheckGUIWindow(&closed));
  EXPECT_EQ(Error(), base + GUI_WINDOW_MUST_BE_OPENED);
  P->ClearErrorStatus();
  EXPECT_FALSE(CheckGUIWindow(nullptr));
  EXPECT_EQ(Error(), ERR_ABSENT_ASSOCIATED_OBJECT);
  P->ClearErrorStatus();
}

}  // namespace
