// Locale, the zeros of Number and the global functions of the system
// library, end to end through scripts.
#include <gtest/gtest.h>

#include <stdio.h>

#include <fstream>
#include <string>

#include <windows.h>

#include "Owner.h"
#include "ScriptHarness.h"
#include "ZelkError.h"

namespace {

class LocaleTest : public ScriptTest {
 protected:
  // IniPath stays empty in tests that don't call UseIni, and then there is nothing to remove. The
  // base class part runs last.
  void TearDown() override {
    if (!IniPath.empty()) remove(IniPath.c_str());
    ScriptTest::TearDown();
  }
  // The ini file of the test, with the given contents.
  void UseIni(const char* contents) {
    // The process id keeps test processes running at the same time from sharing a file. Tests
    // within one process reuse the name, and each opening overwrites the old contents.
    IniPath = ::testing::TempDir() + "localetest_" + std::to_string(GetCurrentProcessId()) + ".ini";
    // The temporary stream closes at the end of this statement, so the contents are written out
    // before the path is handed to Owner.
    std::ofstream(IniPath) << contents;
    Owner::SetIniFileName(IniPath.c_str());
  }
  std::string IniValue(const char* key) {
    char value[256] = {0};
    ::GetPrivateProfileStringA("Locale", key, "<none>", value, sizeof value, IniPath.c_str());
    return value;
  }
  std::string IniPath;
};

// A missing key gets its default, written back at once; present keys are read.
TEST_F(LocaleTest, ConstructorReadsTheIniFileAndFillsDefaults) {
  // DateFormat is left out on purpose. The other two values differ from the defaults eng and eur,
  // so reading them can't be confused with filling them in.
  UseIni("[Locale]\nCode=rus\nMoneyFormat=rub\n");
  EXPECT_EQ(Trace("new l = instance Locale; trace l.Code, \" \", l.DateFormat, \" \", l.MoneyFormat;"),
            "rus dmy rub");
  EXPECT_EQ(IniValue("DateFormat"), "dmy");
  EXPECT_EQ(IniValue("Code"), "rus");
}

TEST_F(LocaleTest, EmptyIniGetsEveryDefault) {
  // Not even the section exists here, so the write must create it as well.
  UseIni("");
  EXPECT_EQ(Trace("new l = instance Locale; trace l.Code, \" \", l.DateFormat, \" \", l.MoneyFormat;"),
            "eng dmy eur");
  EXPECT_EQ(IniValue("Code"), "eng");
  EXPECT_EQ(IniValue("MoneyFormat"), "eur");
}

TEST_F(LocaleTest, NumberZeros) {
  // The int() around Char makes the zero code visible as a number. Float answers with the type
  // double, the same as Double.
  EXPECT_EQ(Trace("class MyNumber : Number { }; new n = instance MyNumber; trace typeof(n->Char()), \" \","
                  " int(n->Char()), \" \", typeof(n->Integer()), \" \", n->Integer(), \" \", typeof(n->Float()), \" \","
                  " typeof(n->Double()), \" \", n->Double();"),
            "char 0 int 0 double double 0");
}

TEST_F(LocaleTest, ClockDimSwapAndTypeTests) {
  // The clock value varies, so only its type and sign are checked. GetDim tells an empty vector
  // (0) from something that is no vector (-1), a string included. Swap exchanges types along with
  // values. IsNumber accepts a char but not a boolean or a numeric string.
  const OutputCase cases[] = {
      {"new t = Clock(); trace typeof(t), \" \", t >= 0;", "double TRUE"},
      {"new v = << >>; trace GetDim(5), \" \", GetDim(v), \" \", GetDim(<< 1, 2, 3 >>), \" \", GetDim(\"abc\");",
       "-1 0 3 -1"},
      {"new a = \"one\"; new b = << 2 >>; Swap(a, b); trace a, \" \", b, \" \", typeof(a);", "<< 2 >> one Vector"},
      {"new a = 1; Swap(a, a); trace a;", "1"},
      {"trace IsNumber(1), IsNumber(char(1)), IsNumber(1.5), IsNumber(double(2)), \" \","
       " IsNumber(TRUE), IsNumber(\"1\"), IsNumber(<< 1 >>);",
       "TRUETRUETRUETRUE FALSEFALSEFALSE"},
      {"trace IsStrFunc(\"a\"), IsStrFunc(<| return 1; |>), IsStrFunc(1), IsStrFunc(<< \"a\" >>);",
       "TRUETRUEFALSEFALSE"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(LocaleTest, PrintAndScan) {
  // Print joins its arguments without separators. PrintString produces a quoted literal in which a
  // tab stays itself while codes 1 and 127 become \A and \x7f. ScanString goes the other way, and
  // takes text that doesn't begin with a quote as it stands.
  const OutputCase cases[] = {
      {"trace Print(TRUE, 3), \"|\", Print(), \"|\", Print(\"a\", << 1, 2 >>);", "TRUE3||a<< 1, 2 >>"},
      {"trace PrintString(\"a\\\"b\\\\c\");", "\"a\\\"b\\\\c\""},
      {"new s = \"x\" @ char(9) @ char(1) @ char(127); trace PrintString(s);", "\"x\t\\A\\x7f\""},
      {"new s = \"abc\"; trace ScanString(s), \" \", typeof(ScanString(s));", "abc String"},
      {"new s = \"\\\"a\\\\tb\\\"\"; trace ScanString(s) == \"a\" @ char(9) @ \"b\";", "TRUE"},
      {"new s = \"\"; trace \"[\", ScanString(s), \"]\";", "[]"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
  EXPECT_EQ(Fails("new s = \"\\\"open\"; ScanString(s);"), ERR_NON_CLOSED_STRING);
}

// Case mapping and classes, codes given as numbers.
TEST_F(LocaleTest, CharacterFunctions) {
  // Codes above 127 take part in case mapping: 224 to 255 map to 192 to 223, a distance of 32,
  // while the pair 184 and 168 lies only 16 apart. The classes have edges of their own: IsSpace
  // accepts 26 but not 160, IsAlpha accepts the underscore and 128, and IsPrint accepts tab, line
  // feed and carriage return.
  const OutputCase cases[] = {
      {"trace int(ToUpper('a')), \" \", int(ToUpper('Z')), \" \", int(ToUpper(char(184))), \" \","
       " int(ToUpper(char(224))), \" \", int(ToUpper(char(255))), \" \", int(ToUpper(char(200))), \" \","
       " int(ToUpper('1'));",
       "65 90 168 192 223 200 49"},
      {"trace int(ToLower('A')), \" \", int(ToLower(char(192))), \" \", int(ToLower(char(223))), \" \","
       " int(ToLower(char(168))), \" \", int(ToLower(char(240))), \" \", int(ToLower('z'));",
       "97 224 255 184 240 122"},
      {"trace IsAlpha('_'), IsAlpha('q'), IsAlpha(char(200)), IsAlpha(char(128)), IsAlpha('5'), IsAlpha(' ');",
       "TRUETRUETRUETRUEFALSEFALSE"},
      {"trace IsDigit('0'), IsDigit('9'), IsDigit('a'), IsDigit(char(200));", "TRUETRUEFALSEFALSE"},
      {"trace IsHexDigit('7'), IsHexDigit('f'), IsHexDigit('F'), IsHexDigit('g'), IsHexDigit('G');",
       "TRUETRUETRUEFALSEFALSE"},
      {"trace IsSpace(' '), IsSpace(char(9)), IsSpace(char(11)), IsSpace(char(13)), IsSpace(char(26)),"
       " IsSpace(char(160)), IsSpace('a'), IsSpace(char(0));",
       "TRUETRUETRUETRUETRUEFALSEFALSEFALSE"},
      {"trace IsAlNum('_'), IsAlNum('3'), IsAlNum('x'), IsAlNum(char(250)), IsAlNum('-');",
       "TRUETRUETRUETRUEFALSE"},
      {"trace IsPrint(' '), IsPrint('~'), IsPrint(char(9)), IsPrint(char(10)), IsPrint(char(13)),"
       " IsPrint(char(200)), IsPrint(char(127)), IsPrint(char(1));",
       "TRUETRUETRUETRUETRUETRUEFALSEFALSE"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

}  // namespace
