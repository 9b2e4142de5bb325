// Printf end to end: every conversion, the arguments running out, the
// errors, the function-text answers, the format left as it was (also when
// the `v` conversion's script code replaces it), conversions wider than the
// scratch area, and the exponent form of this system.
#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "Engine.h"
#include "ScriptHarness.h"
#include "Token.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

class PrintfTest : public ScriptTest {};

TEST_F(PrintfTest, IntegerAndCharacterConversions) {
  const OutputCase cases[] = {
      {"trace Printf(\"%d%%\", 7);", "7%"},
      {"trace Printf(\"[%5d|%05d|%ld|%x|%8x]\", 7, -42, 123, 255, -1);", "[    7|-0042|123|ff|ffffffff]"},
      {"trace Printf(\"%d %d\", char(65), 2.9);", "65 2"},
      {"trace Printf(\"[%c|%3c]\", 'A', 66);", "[A|  B]"},
      {"trace Printf(\"%d %d\", 1);", "1 (null)"},
      {"trace Printf(\"abc%\");", "abc(null)"},
      {"trace Printf(\"no conversions\", 1, 2);", "no conversions"},
      {"trace Printf(\"%% %d %%\", 5);", "% 5 %"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

// Real conversions; exponents have three digits at least, and the width
// counts them.
TEST_F(PrintfTest, RealConversions) {
  const OutputCase cases[] = {
      {"trace Printf(\"%f|%.2f|%8.3f\", 1.5, double(2.125), -1);", "1.500000|2.12|  -1.000"},
      {"trace Printf(\"%e|%.2e|%e\", 1.5, double(-12345.678), double(1e100));",
       "1.500000e+000|-1.23e+004|1.000000e+100"},
      {"trace Printf(\"[%12.3e|%013.2e|%5e]\", double(1234.5), double(-1.5), double(0));",
       "[  1.234e+003|-0001.50e+000|0.000000e+000]"},
      {"trace Printf(\"%g|%g|%g|%.3g\", double(1e10), double(0.0001), 2.5, double(1234567));",
       "1e+010|0.0001|2.5|1.23e+006"},
      {"trace Printf(\"%e\", double(1e-5));", "1.000000e-005"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PrintfTest, TextConversions) {
  const OutputCase cases[] = {
      {"trace Printf(\"%5s|\", \"ab\");", "ab   |"},
      {"trace Printf(\"%.2s|%s|%4.1s|\", \"abc\", \"xyz\", \"q\");", "ab|xyz|q   |"},
      {"trace Printf(\"%s|%3s|\", 5, \"long\");", "(null)|long|"},
      {"new s = \"ab\" @ char(0) @ \"cd\"; trace Printf(\"%s|\", s), Printf(\"%5s|\", s)->Len();", "ab|6"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

TEST_F(PrintfTest, PointerAndDumpConversions) {
  EXPECT_EQ(Trace("trace Printf(\"%p|%p\", 5);"), "00000000|(null)");
  EXPECT_EQ(Trace("new s = \"AB\"; trace Printf(\"%p\", s) != \"00000000\", Printf(\"%p\", s)->Len();"), "TRUE8");
  // The precision cuts the dump; the width is ignored.
  EXPECT_EQ(Trace("trace Printf(\"%.1m\", \"AB\") == Printf(\"%m\", \"A\"), Printf(\"%9m\", \"A\") == Printf(\"%m\", \"A\"),"
                  " Printf(\"%m\", \"AB\") != Printf(\"%m\", \"A\");"),
            "TRUETRUETRUE");
}

// `v` runs the class's own Print, else shows the value.
TEST_F(PrintfTest, ValueConversionUsesPrintMethods) {
  const OutputCase cases[] = {
      {"class P1 { a; }; new P1::Print(void) = <| return \"<p1:\" @ .a @ \">\"; |>;"
       " new p = instance P1; p.a = \"x\"; trace Printf(\"%v|%v|%v\", p, 3, << 1 >>);",
       "<p1:x>|3|<< 1 >>"},
      {"class P2 { a; }; new p = instance P2; p.a = 1; trace Printf(\"%v\", p) == Print(p);", "TRUE"},
      {"trace Printf(\"%v\");", "(null)"},
  };
  ExpectTraces(cases, sizeof cases / sizeof cases[0]);
}

// The formatter reads a copy: script code run by `v` may replace the
// format string, and the caller's text reads the same afterwards.
TEST_F(PrintfTest, FormatIsLeftAsItWas) {
  EXPECT_EQ(Trace("new f = \"%5.2f|%3s|%d%%\"; new r = Printf(f, 1.5, \"a\", 2); trace r, \" \", f;"),
            " 1.50|a  |2% %5.2f|%3s|%d%%");
  EXPECT_EQ(Trace("global F = \"%v and %d then a longer tail\"; class P3 { a; };"
                  " new P3::Print(void) = <| F = \"z\"; return \"obj\"; |>;"
                  " trace Printf(F, instance P3, 4), \" \", F;"),
            "obj and 4 then a longer tail z");
}

// A conversion wider than the scratch area comes out whole.
TEST_F(PrintfTest, WideConversionsDoNotOverrun) {
  EXPECT_EQ(Trace("new r = Printf(\"%600d|%700.650f|%600e\", 7, 1.5, 1.5); trace r->Len(), \" \", r->Find(\"|\"),"
                  " \" [\", r->Mid(594, 7), \"] \", r->Find(\"|\", 601), \" [\", r->Mid(1889, 13), \"]\";"),
            "1902 600 [     7|] 1301 [1.500000e+000]");
}

TEST_F(PrintfTest, FunctionTextFormatsGiveFunctionTexts) {
  EXPECT_EQ(Trace("new f = Printf(<|return %d;|>, 42); trace typeof(f), \" \", f();"), "sfunc 42");
  EXPECT_EQ(Trace("trace typeof(Printf({|return %d;|}, 42));"), "rfunc");
  EXPECT_EQ(Trace("trace typeof(Printf(\"x\"));"), "String");
  // A format that is no text is refused by the run time's parameter check.
  EXPECT_EQ(Fails("Printf(5);"), ERR_WRONG_PARAMETERS);
}

TEST_F(PrintfTest, Errors) {
  struct ErrorCase {
    const char* source;
    int error;
    const char* text;  // part of the message line, or null
  };
  const ErrorCase cases[] = {
      {"Printf(\"%-d\", 5);", ERR_WRONG_FORMAT, "'%-d'"},
      {"Printf(\"a%+5d b\", 5);", ERR_WRONG_FORMAT, "'%+5d b'"},
      {"Printf(\"%#x\", 5);", ERR_WRONG_FORMAT, nullptr},
      {"Printf(\"% d\", 5);", ERR_WRONG_FORMAT, nullptr},
      {"Printf(\"%q\", 5);", ERR_WRONG_FORMAT, nullptr},
      {"Printf(\"%1.2.3d\", 5);", ERR_WRONG_FORMAT, nullptr},
      {"Printf(\"%5\", 5);", ERR_WRONG_FORMAT, nullptr},
      {"Printf(\"x%my\", 5);", ERR_WRONG_FORMAT, "'%my'"},
  };
  for (const ErrorCase& c : cases) {
    EXPECT_EQ(Fails(c.source), c.error) << c.source;
    if (c.text) {
      EXPECT_NE(E->Errors().find(c.text), std::string::npos) << c.source << "\n" << E->Errors();
    }
  }
  // Too few arguments never fail, whatever the conversion.
  // The conversion character is the first one after the digits and points:
  // without an argument the rest goes on after it.
  EXPECT_EQ(Trace("trace Printf(\"%-d|%q|%5\");"), "(null)d|(null)|(null)");
  // A failed conversion leaves no answer.
  EXPECT_EQ(Trace("new r = 1; onerror { trace typeof(r); return; } r = Printf(\"%d %-d\", 1, 2);"), "int");
}

}  // namespace

namespace {

// The wide engine: a WString format gives a WString answer. The class is
// declared here in case the run time's own declaration is not there.
class WidePrintfTest : public PrintfTest {
 protected:
  void SetUp() override {
    PrintfTest::SetUp();
    E->Run("class WString : BaseString { Data; };");
    E->ClearOutput();
  }
  // The UTF-16 text of the global WString R, without its closing zero byte.
  std::u16string Answer() {
    Variable* r = Engine::Globals.Look(Token::GetNameID("R"));
    if (!r || r->GetClassName() != std::string("WString")) return u"<no WString>";
    Variable& data = (*r)("Data");
    const char* bytes = data.GetData();
    int32_t n = data.GetLen();
    if (!bytes || n % 2 != 1 || bytes[n - 1] != 0) return u"<bad Data>";
    std::u16string text((size_t)(n / 2), u'\0');
    memcpy(&text[0], bytes, (size_t)(n - 1));
    return text;
  }
};

TEST_F(WidePrintfTest, FormatsUnits) {
  ASSERT_EQ(E->Run("global R; new w = instance WString;"
                   " w.Data = \"[\\x00%\\x005\\x00d\\x00|\\x00%\\x00s\\x00|\\x00%\\x00-\\x00|\\x00%\\x00%\\x00]\\x00\\x00\";"
                   " R = Printf(w, 42, \"a\\xe9\");"),
            0)
      << E->Errors();
  EXPECT_EQ(Answer(), u"[   42|a\u00e9|(null)|%]");
  // A unit beyond the ANSI page, a WString argument and the exponent form.
  ASSERT_EQ(E->Run("global R; new w = instance WString; w.Data = \"%\\x003\\x00c\\x00%\\x00s\\x00%\\x00e\\x00\\x00\";"
                   " new a = instance WString; a.Data = \":\\x00\\x3a\\x26\\x00\"; R = Printf(w, 9786, a, 1.5);"),
            0)
      << E->Errors();
  EXPECT_EQ(Answer(), u"  \u263a:\u263a1.500000e+000");
}

TEST_F(WidePrintfTest, WrongFormatHasNoText) {
  E->ClearOutput();
  EXPECT_EQ(E->Run("global R = 1; new w = instance WString; w.Data = \"%\\x00-\\x00d\\x00\\x00\"; R = Printf(w, 1);"),
            ERR_WRONG_FORMAT);
  EXPECT_EQ(E->Errors().find(": '"), E->Errors().find(": 'UNKNOWN'"));
}

// The narrow engine reads a WString argument as ANSI text.
TEST_F(WidePrintfTest, NarrowFormatTakesWStringText) {
  EXPECT_EQ(Trace("new a = instance WString; a.Data = \"h\\x00\\xe9\\x00\\x00\"; new r = Printf(\"%s|%3.1s|\", a, a);"
                  " trace r == \"h\\xe9|h  |\";"),
            "TRUE");
}

}  // namespace
