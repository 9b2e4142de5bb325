// Script tests of the built-in class `WString` and of the conversions
// between `String` and `WString`. Each case is one Zelk script that runs a
// method (or a small family) with a row of calls; wide texts are shown
// through the native probe U(), which answers a WString's units as text:
// printable ASCII as it is, every other unit as <hex>. The error cases stop
// inside an `onerror` block that shows the object and the answer variable.
#include <gtest/gtest.h>

#include <stdio.h>

#include <set>
#include <string>

#include "LibArgs.h"
#include "Object.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"

// Declared outside the unnamed namespace, since inside it these names would denote other, local
// entities and the link to the run time's definitions would fail.
char16_t* ConvertParamToWString(Variable& scratch, VarRegister& arg, int& length, int codePage);
// A const array has internal linkage by default, so extern is needed to name the one defined
// elsewhere. Its size is not known here, which is why the count comes as a separate constant.
extern const CFuncDef kWStringMethods[];
extern const int kWStringMethodCount;

namespace {

// U(x): the units of x as ConvertParamToWString reads them ("null" when x
// gives no text); a String is read from the given code page.
void ShowUnits(VarRegister& result, VarRegister* args, int codePage) {
  // Handed to the conversion as working storage, so it has to stay alive and untouched until the
  // last unit has been read.
  Variable scratch;
  int length = -1;
  const char16_t* units = ConvertParamToWString(scratch, args[0], length, codePage);
  std::string shown;
  if (!units) shown = "null";
  // Runs by length and not up to a zero unit, so embedded zeros are shown as <0>. The test of
  // units keeps a null result out of the loop whatever length holds.
  for (int i = 0; units && i < length; ++i) {
    char16_t u = units[i];
    // Unit 233 becomes <e9> and 8364 becomes <20ac>, while a is shown as a. A less-than sign in
    // the text is printable too and is not escaped.
    if (u >= 32 && u < 127) {
      shown += static_cast<char>(u);
    } else {
      // The longest form, <ffff>, takes six characters and the closing zero.
      char hex[16];
      snprintf(hex, sizeof hex, "<%x>", static_cast<unsigned>(u));
      shown += hex;
    }
  }
  scratch.Clear();
  // Passing a zero-terminated string loses nothing, since zero units were already written out as
  // <0>.
  result = shown.c_str();
}

// Code page 0 selects the system's ANSI code page. The expected outputs assume one in which byte
// 0x80 is the euro sign, unit 20ac.
void Probe(VarRegister& result, VarRegister* args, int, void*) { ShowUnits(result, args, 0); }
// 65001 is the number of UTF-8, so a String holding the three bytes of the euro sign shows as one
// unit.
void ProbeUtf8(VarRegister& result, VarRegister* args, int, void*) { ShowUnits(result, args, 65001); }

// Makes the probes U and U8 known to the script engine before each test. The scripts rely on them
// because a wide text cannot be compared through trace directly without a conversion of its own.
class WStringScriptTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so a probe that could not be
    // registered is reported here and not as a script error in every case.
    ASSERT_EQ(1, E->SetCFunction(Probe, "U(any)"));
    ASSERT_EQ(1, E->SetCFunction(ProbeUtf8, "U8(any)"));
  }
};

// WStringScriptTest already descends from the gtest base class, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class WStringTraceTest : public WStringScriptTest, public ::testing::WithParamInterface<TraceCase> {};

// Runs once for each record of both tables instantiated below. The checks are not fatal, so a
// script that reports an error still shows how far its output got.
TEST_P(WStringTraceTest, Traces) {
  const TraceCase& c = GetParam();
  EXPECT_EQ(0, E->Run(c.source)) << c.what << "\n" << E->Errors();
  EXPECT_EQ(c.output, E->Output()) << c.what;
}

class WStringErrorTest : public WStringScriptTest, public ::testing::WithParamInterface<ErrorCase> {};

// The result of Run is not checked, as the reported error text decides. The output is what the
// script's onerror block traced, and it must show the object as it was before the call.
TEST_P(WStringErrorTest, ReportsAndChangesNothing) {
  const ErrorCase& c = GetParam();
  E->Run(c.source);
  EXPECT_TRUE(Reports(E->Errors(), c.error)) << c.what << "\n" << E->Errors();
  EXPECT_EQ(c.output, E->Output()) << c.what;
}

// Pastes a WString construction into the script by joining literals, so the argument must itself
// be a string literal holding script source: W("\"ab\"") yields instance WString("ab").
#define W(text) "instance WString(" text ")"

// Data holds two bytes for each unit and one more: 3 units give 7 bytes, none give 1. Some
// literals are split after an escape, as in "\x80" "a", because a hex escape would otherwise
// swallow the following letter as a digit. The text of euro sign, a, zero and b has 4 bytes in the
// ANSI page and 6 in UTF-8, where the euro takes three; CopyString stops before the zero and
// leaves 2 and 4. WCharToChar keeps the low 16 bits, so 65 + 65536 gives A.
const TraceCase kConversionCases[] = {
    {"the empty WString has one byte of Data, WString(3) seven zero bytes",
     "new e = instance WString(); new t = instance WString(3);"
     "trace \"[\", U(e), \"]\", e.Data->Len(), e->Len(), \"|\", t.Data->Len(), t->Len(), t->IsZero(), \"|\", U(t);",
     "[]10|73TRUE|<0><0><0>"},
    {"construction from a String, a function's text, a WString, a char and with a code page",
     "new a = " W("\"a\xE9" "b\"") "; new f = " W("<|xy|>") "; new c = instance WString(a);"
     "new h = " W("'\x80'") "; new u = " W("\"\xE2\x82\xAC\", 65001") "; new z = " W("\"\"") ";"
     "trace U(a), \"|\", a.Data->Len(), \"|\", U(f), \"|\", U(c), \"|\", U(h), \"|\", U(u), \"|[\", U(z), \"]\", z.Data->Len();",
     "a<e9>b|7|xy|a<e9>b|<20ac>|<20ac>|[]1"},
    {"CopyString converts with the code page given",
     "new w = " W("\"old\"") "; w->CopyString(\"\xC3\xA9!\"); trace U(w), \"|\"; w->CopyString(\"\xC3\xA9!\", 65001);"
     "trace U(w), \"|\", w.Data->Len(); w->CopyString(" W("\"ab\"") "); trace \"|\", U(w);",
     "<c3><a9>!|<e9>!|5|ab"},
    {"a String made from a WString takes all units, CopyString only those before a zero unit",
     "new w = " W("\"\x80" "a\"") " @ 0 @ \"b\"; new s = \"\"; s->String(w); trace s, \"|\", s->Len(), \"|\";"
     "s->String(w, 65001); trace s->Len(), \"|\"; s->CopyString(w); trace s, \"|\", s->Len(), \"|\";"
     "s->CopyString(w, 65001); trace s->Len();",
     "\x80" "a\\0x00b|4|6|\x80" "a|2|4"},
    {"the euro sign of a WString gives its three UTF-8 bytes",
     "new w = instance WString(8364); w = " W("'\x80'") "; new s = \"\"; s->String(w, 65001);"
     "trace s->Len(), \"|\", s->GetByte(0), s->GetByte(1), s->GetByte(2), \"|\", U8(s);",
     "3|\xE2\x82\xAC|<20ac>"},
    {"a lone pound sign takes all five UTF-7 bytes and comes back",
     "new w = " W("\"\xA3\"") "; new s = \"\"; s->String(w, 65000); trace s, \"|\", s->Len(), \"|\";"
     "new b = instance WString(s, 65000); trace U(b), \"|\", b->Len();",
     "+AKM-|5|<a3>|1"},
    {"CharToWChar and WCharToChar",
     "trace CharToWChar('A'), \"|\", CharToWChar('\x80'), \"|\", WCharToChar(8364), \"|\", WCharToChar(20013), \"|\","
     "WCharToChar(65 + 65536), \"|\", CharToWChar('\x81');",
     "65|8364|\x80|?|A|129"},
};

// The prefix becomes part of the test names and the record's index their end, so reordering the
// table renames tests; the title in c.what identifies the case in a failure message.
INSTANTIATE_TEST_SUITE_P(Conversions, WStringTraceTest, ::testing::ValuesIn(kConversionCases));

// Integers mean different things to different methods. Find(128) looks for unit 128, whereas @ 128
// appends the byte 0x80 of the ANSI page, unit 20ac; @ 300 appends the unit 12c itself. PutByte
// keeps 16 bits, so 65535 + 66 stores 65. Appending an object to itself must use its old units: 5
// units appended twice make 15, and 31 bytes. Comparison is unsigned: a is less than a followed by
// 50000, which as a signed 16-bit number would be negative and reverse the result. The CRC case
// builds the 15 bytes of abcdefg by hand.
const TraceCase kMethodCases[] = {
    {"SetLen, ClearString, SetString and IsZero work on units",
     "new w = " W("\"abc\"") "; w->SetLen(5); trace U(w), \"|\", w.Data->Len(), \"|\"; w->SetLen(1);"
     "trace U(w), \"|\", w->IsZero(), \"|\"; w->SetString(20013); trace U(w), \"|\"; w->SetLen(2); w->ClearString();"
     "trace U(w), w->Len(), w->IsZero();",
     "abc<0><0>|11|a|FALSE|<4e2d>|<0><0>2TRUE"},
    {"AppendNumbSubStr appends n copies of units, of the object itself too",
     "new w = " W("\"x\"") "; w->AppendNumbSubStr(2, \"a\xE9\"); trace U(w), \"|\"; w->AppendNumbSubStr(0, \"q\");"
     "w->AppendNumbSubStr(2, w); trace w->Len(), \"|\", w.Data->Len();",
     "xa<e9>a<e9>|15|31"},
    {"TrimTrail drops white space and zero units, keeping unit 26; with a set, the set and zero units",
     "new w = " W("\" \tab \r\n\"") "; w->TrimTrail(); trace \"[\", U(w), \"]\"; w @= 26; w @= 32; w->SetLen(8);"
     "w->TrimTrail(); trace U(w), \"|\"; new v = " W("\"abxyx\"") "; v->SetLen(6); v->TrimTrail(" W("\"xy\"") ");"
     "trace U(v);",
     "[ <9>ab] <9>ab<1a>|ab"},
    {"TrimLead drops white space units, stopping at a zero unit; with a set, the set's units",
     "new w = " W("\" \t ab \"") "; w->TrimLead(); trace \"[\", U(w), \"]\"; new z = instance WString(1); z @= \" x\";"
     "z->TrimLead(); trace z->Len(), \"|\"; new y = " W("\"xyxab\"") "; y->TrimLead(\"yx\"); trace U(y);",
     "[ab ]3|ab"},
    {"Mid, Tail, Left and Right answer new WStrings",
     "new w = " W("\"a\xE9" "c\"") "; trace \"[\", U(w->Mid(5, 0)), \"]\", U(w->Mid(1, 2)), \"|\", U(w->Tail(1)), \"|[\","
     "U(w->Tail(3)), \"]\", U(w->Left(2)), \"|\", U(w->Right(2)), \"|\", U(w), \"|\", w->Mid(0, 1)->Len();",
     "[]<e9>c|<e9>c|[]a<e9>|<e9>c|a<e9>c|1"},
    {"Find of a text keeps String's scan over units",
     "new w = " W("\"aaab\"") "; new x = " W("\"x\xE9" "bc\"") "; trace w->Find(\"aab\"), \"|\", x->Find(\"bc\"), \"|\","
     "x->Find(\"\xE9\"), \"|\", x->Find(\"c\", 3), \"|\", x->Find(\"c\", 4), \"|\", x->Find(\"a\", -1), \"|\","
     "x->Find(" W("\"bc\"") ", 1);",
     "-1|2|1|3|-1|-1|2"},
    {"Find and FindNon of a char convert it; of an int take the unit",
     "new w = " W("\"a\x80" "b\x80\"") "; trace w->Find('\x80'), \"|\", w->Find(8364, 2), \"|\", w->Find(128), \"|\","
     "w->Find('b', -1), \"|\", w->FindNon('a'), \"|\", w->FindNon(8364, 3), \"|\", w->FindNon(97 + 65536), \"|\","
     "w->Find('\x80', 4);",
     "1|3|-1|-1|1|-1|1|-1"},
    {"Insert, Replace, ReplaceChar and Remove",
     "new w = " W("\"abc\"") "; w->Insert(\"\xE9\", 1); w->Insert(w, 4); trace U(w), \"|\"; w->Replace(1, \"XY\", 1);"
     "trace U(w), \"|\"; w->Replace(3, \"\", 100); trace U(w), \"|\"; w->Replace(3, \"!\", 0); trace U(w), \"|\";"
     "w->ReplaceChar(1, 'X', '\x80'); w->ReplaceChar(0, 89, 20013); trace U(w), \"|\"; w->Remove(1, 2);"
     "trace U(w), \"|\"; w->Remove(1, 99); w->Remove(5, 1); trace U(w), w.Data->Len();",
     "a<e9>bca<e9>bc|aXYbca<e9>bc|aXY|aXY!|a<20ac><4e2d>!|a!|a3"},
    {"GetByte answers ints up to 65535, PutByte converts chars, GetLastByte",
     "new w = " W("\"a\x80\"") "; trace w->GetByte(1), \"|\", w->GetByte(0), \"|\"; w->PutByte(0, '\x80');"
     "w->PutByte(1, 65535 + 66); trace U(w), \"|\", w->GetLastByte();",
     "8364|97|<20ac>A|65"},
    {"CharToLine and LineToChar count line feed units up to a zero unit",
     "new w = " W("\"a\nb\ncd\"") "; trace w->CharToLine(4), w->CharToLine(6), w->CharToLine(7), \"|\","
     "w->LineToChar(2), w->LineToChar(3), w->LineToChar(-1), \"|\"; w->PutByte(1, 0); trace w->CharToLine(3);",
     "22-1|4-1-1|-1"},
    {"Tokenize splits into new WStrings up to the first zero unit",
     "new w = " W("\",a\xE9,, b \"") " @ 0 @ \"c\"; new v = w->Tokenize(\", \"); trace v->Len(), \"|\", U(v[0]), \"|\","
     "U(v[1]), \"|\", v[1]->Len(); new n = w->Tokenize(" W("\"\"") "); trace \"|\", n->Len();",
     "2|a<e9>|b|1|1"},
    {"GetWord takes _ and alphanumeric units",
     "new w = " W("\"ab_1 cd\"") "; trace U(w->GetWord(2)), \"|[\", U(w->GetWord(4)), \"]\", U(w->GetWord(6)), \"|\";"
     "new n = \"none\"; n = w->GetWord(7); trace n;",
     "ab_1|[]cd|EMPTY"},
    {"ToUpper and ToLower map every unit",
     "new w = " W("\"aB1_\"") " @ 215; trace U(w->ToUpper()), \"|\", U(w->ToLower()), \"|\", U(w);",
     "AB1_<d7>|ab1_<d7>|aB1_<d7>"},
    {"the unit classes follow the wide classification, not String's",
     "new w = " W("\"a_9F \x7F\xD7\"") "; new s = \"\xD7\"; trace w->IsAlpha(0), w->IsAlpha(1), w->IsAlpha(2),"
     "w->IsAlpha(6), s->IsAlpha(0), \"|\", w->IsDigit(2), w->IsDigit(3), \"|\", w->IsHexDigit(3), w->IsHexDigit(1),"
     "\"|\", w->IsSpace(4), w->IsSpace(0), \"|\", w->IsAlNum(1), w->IsAlNum(4), \"|\", w->IsPrint(4), w->IsPrint(5);",
     "TRUETRUEFALSEFALSETRUE|TRUEFALSE|TRUEFALSE|TRUEFALSE|TRUEFALSE|TRUEFALSE"},
    {"ToCString cuts at the first zero unit",
     "new w = " W("\"ab\"") " @ 0 @ \"c\"; trace w->Len(), \"|\"; w->ToCString(); trace U(w), w.Data->Len();",
     "4|ab5"},
    {"GetCRC and GetHash cover the 2u + 1 bytes of Data",
     "new w = " W("\"abcdefg\"") "; new s = \"a\" @ 0 @ \"b\" @ 0 @ \"c\" @ 0 @ \"d\" @ 0 @ \"e\" @ 0 @ \"f\" @ 0 @ \"g\" @ 0 @ 0;"
     "trace w->GetCRC() == s->GetCRC(), w->GetHash() == s->GetHash(), w->GetHash() != \"abcdefg\"->GetHash();",
     "TRUETRUETRUE"},
    {"IsNumber tests the units in the ANSI code page",
     "trace " W("\" 12 \"") "->IsNumber(), " W("\"0x1F\"") "->IsNumber(), " W("\"12abc\"") "->IsNumber(),"
     W("\"\"") "->IsNumber(), (" W("\"1\"") " @ 20013)->IsNumber();",
     "TRUETRUEFALSEFALSEFALSE"},
    {"@ appends texts and units; 128 to 255 are bytes of the ANSI code page",
     "new w = " W("\"a\"") "; trace U(w @ \"\xE9\"), \"|\", U(w @ 'b'), \"|\", U(w @ 200), \"|\", U(w @ 128), \"|\","
     "U(w @ 300), \"|\", U(w @ " W("\"z\"") "), \"|\", U(w);",
     "a<e9>|ab|a<c8>|a<20ac>|a<12c>|az|a"},
    {"@= appends in place and answers the object",
     "new w = " W("\"a\"") "; w @= \"b\"; w @= 128; w @= 'c'; trace U(w @= 300), \"|\"; w @= w; trace U(w), w.Data->Len();",
     "ab<20ac>c<12c>|ab<20ac>c<12c>ab<20ac>c<12c>21"},
    {"String @ WString answers a WString, String @= WString appends ANSI text",
     "new s = \"\x80x\"; new w = " W("\"y\"") " @ 8364 @ 0 @ \"z\"; trace U(s @ w), \"|\"; s @= w; s @= w;"
     "trace s, \"|\", s->Len();",
     "<20ac>xy<20ac><0>z|\x80xy\x80y\x80|6"},
    {"comparison is by unsigned units up to the first zero unit",
     "new a = " W("\"a\"") " @ 0 @ \"b\"; new b = " W("\"a\"") " @ 0 @ \"c\"; new c = " W("\"abc\"") ";"
     "trace a <> b, \"|\", c <> " W("\"abd\"") ", \"|\", c <> \"ab\", \"|\", c <> \"abc\", \"|\", " W("\"a\"") " <> (" W("\"a\"") " @ 50000), \"|\","
     "\"ab\" <> c, \"|\", \"\x80\" <> " W("'\x80'") ", \"|\", c == \"abc\", c != \"abc\", c < \"abd\", c <= \"abc\", c > \"ab\","
     "c >= \"abd\", \"|\", \"abd\" > c, \"abc\" == c, \"abc\" != c, \"ab\" < c, \"abd\" <= c, \"abc\" >= c;",
     "0|-1|1|0|-1|-1|0|TRUEFALSETRUETRUETRUEFALSE|TRUETRUEFALSETRUEFALSETRUE"},
};

// A second instantiation of the same suite needs a prefix different from Conversions, or the test
// names would collide.
INSTANTIATE_TEST_SUITE_P(Methods, WStringTraceTest, ::testing::ValuesIn(kMethodCases));

// Goes after the creation of s and before the failing call, since the block traces both s and r.
// An output of ab|unset thus proves two things: the object kept its text, and the failed call
// assigned no answer. If the call raised no error, the block would not run and the output would be
// empty.
#define ON_ERROR "new r = \"unset\"; onerror { trace U(s), \"|\", r; return; }; "

// The two memory cases sit on the limit of a 32-bit length: 1073741823 units need 2147483647
// bytes, the largest such number, so 1073741824 is the first length that cannot fit. Position
// errors are split. A negative position in Insert, ReplaceChar or Remove is a wrong parameter, and
// so is a bad slice range, while a position beyond the end in Insert or Replace is out of buffer.
// GetByte, PutByte and the unit classes report out of buffer, on the negative side too where a
// case tries it.
const ErrorCase kErrors[] = {
    {"the length constructor with a negative length", "new s = " W("\"ab\"") "; " ON_ERROR "s->WString(-1);",
     ERR_WRONG_PARAMETERS, "ab|unset"},
    {"SetLen to a negative length", "new s = " W("\"ab\"") "; " ON_ERROR "s->SetLen(-1);", ERR_WRONG_PARAMETERS,
     "ab|unset"},
    {"a length whose bytes would overflow the longest String",
     "new s = " W("\"ab\"") "; " ON_ERROR "s->WString(2000000000);", ERR_OUT_OF_MEMORY, "ab|unset"},
    {"SetLen whose bytes would overflow the longest String",
     "new s = " W("\"ab\"") "; " ON_ERROR "s->SetLen(1073741824);", ERR_OUT_OF_MEMORY, "ab|unset"},
    {"AppendNumbSubStr with a negative count", "new s = " W("\"ab\"") "; " ON_ERROR "s->AppendNumbSubStr(-1, \"x\");",
     ERR_WRONG_PARAMETERS, "ab|unset"},
    {"Mid beyond the end answers an empty WString", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->Mid(1, 5);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Tail beyond the end", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->Tail(4);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Left of a negative count", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->Left(-1);", ERR_WRONG_PARAMETERS,
     "abc|unset"},
    {"Right beyond the length", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->Right(4);", ERR_WRONG_PARAMETERS,
     "abc|unset"},
    {"Insert at a negative position", "new s = " W("\"abc\"") "; " ON_ERROR "s->Insert(\"x\", -1);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Insert beyond the end", "new s = " W("\"abc\"") "; " ON_ERROR "s->Insert(\"x\", 4);", ERR_OUT_OF_BUFFER,
     "abc|unset"},
    {"Replace beyond the end does not pad", "new s = " W("\"abc\"") "; " ON_ERROR "s->Replace(4, \"x\", 0);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
    {"Replace of a negative count", "new s = " W("\"abc\"") "; " ON_ERROR "s->Replace(0, \"x\", -1);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"ReplaceChar from a negative start", "new s = " W("\"abc\"") "; " ON_ERROR "s->ReplaceChar(-1, 97, 98);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Remove at a negative position", "new s = " W("\"abc\"") "; " ON_ERROR "s->Remove(-1, 1);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"GetByte at a negative position", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->GetByte(-1);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
    {"PutByte beyond the end stores nothing", "new s = " W("\"abc\"") "; " ON_ERROR "s->PutByte(3, 65);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
    {"GetLastByte of the empty WString", "new s = instance WString(); " ON_ERROR "r = s->GetLastByte();",
     ERR_OUT_OF_BUFFER, "|unset"},
    {"a unit class beyond the end", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->IsAlpha(3);", ERR_OUT_OF_BUFFER,
     "abc|unset"},
    {"a unit class at a negative position", "new s = " W("\"abc\"") "; " ON_ERROR "r = s->IsPrint(-1);",
     ERR_OUT_OF_BUFFER, "abc|unset"},
};

// The prefix Methods may appear again because it belongs to another suite, WStringErrorTest.
INSTANTIATE_TEST_SUITE_P(Methods, WStringErrorTest, ::testing::ValuesIn(kErrors));

// The handlers run on an object whose Data holds no text: a class shaped
// like WString whose field was never filled. Answers the count of handlers
// that answered, then the type of Data afterwards.
ZelkHandler HandlerOf(const char* signature) {
  // Signatures are compared as exact text, blanks included, so the strings passed in must be
  // spelled as in the binding table. The std::string makes this a comparison of characters and not
  // of addresses.
  for (int i = 0; i < kWStringMethodCount; ++i)
    if (std::string(kWStringMethods[i].Signature) == signature) return kWStringMethods[i].Handler;
  return nullptr;
}

// Whether the handler of the signature answers anything for the arguments.
bool Answers(const char* signature, VarRegister* in, int count, void* context) {
  ZelkHandler handler = HandlerOf(signature);
  // An unknown signature counts as an answer, so a handler that was renamed makes the count differ
  // from 0 and the test fails instead of passing unnoticed.
  if (!handler) return true;
  VarRegister answer;
  handler(answer, in, count, context);
  // The register starts out without a value, so any other type means the handler stored something.
  return answer.GetVar().GetType() != ZV_EMPTY;
}

// Calls the handlers directly, without the script's own method lookup, and answers three numbers
// as text: handlers that answered, the type of Data, and the result of the comparison.
void RunOnNoText(VarRegister& result, VarRegister* args, int, void* context) {
  // The argument may only refer to the script's variable, so the reference is followed to reach
  // the object itself.
  Variable* object = args[0].GetVar().FollowIndirect();
  Variable text(ZV_STRING, "x");
  Variable zero(int32_t(0));
  // The registers follow the order of the signature with the object in the last place, and the
  // count passed along includes it. The object itself goes in by pointer, so any change a handler
  // made would show in Data below.
  VarRegister alone[1] = {VarRegister(object)};
  VarRegister number[2] = {VarRegister(&zero), VarRegister(object)};
  VarRegister insert[3] = {VarRegister(&text), VarRegister(&zero), VarRegister(object)};
  VarRegister mid[3] = {VarRegister(&zero), VarRegister(&zero), VarRegister(object)};
  // Each bool adds 0 or 1, so the sum tells how many of the seven handlers answered.
  int answered = Answers("WString::Len(void)", alone, 1, context) + Answers("WString::SetLen(number)", number, 2, context) +
                 Answers("WString::Insert(refer object BaseString, number)", insert, 3, context) +
                 Answers("WString::Mid(number, number)", mid, 3, context) +
                 Answers("WString::GetByte(number)", number, 2, context) +
                 Answers("WString::ToUpper(void)", alone, 1, context) + Answers("WString::IsZero(void)", alone, 1, context);
  // A comparison with an operand that gives no text answers 0.
  VarRegister compare[2] = {VarRegister(&text), VarRegister(object)};
  VarRegister order;
  // Preset to 5 so that a 0 afterwards can only come from the handler; an untouched register would
  // show 5.
  order = 5;
  HandlerOf("WString:: <> (refer object BaseString)")(order, compare, 2, context);
  // Read after all the calls, so its type shows whether one of them, SetLen or Insert for example,
  // filled the field. An absent field shows as -1, which keeps it apart from an empty one.
  Variable* data = (*object->GetObject())("Data");
  std::string shown = std::to_string(answered) + "/" + std::to_string(data ? data->GetType() : -1) + "/" +
                      std::to_string(order.GetVar().GetLongNumb());
  result = shown.c_str();
}

// Expects 0/0/0: no handler answered, Data kept the type of an unfilled field, and the comparison
// gave 0.
TEST_F(WStringScriptTest, DataWithoutTextChangesNothingAndAnswersNothing) {
  ASSERT_EQ(1, E->SetCFunction(RunOnNoText, "RunOnNoText(any)"));
  // The class supplies only the field Data and never assigns it, which gives the handlers an
  // object they can reach but that carries no text.
  EXPECT_EQ(0, E->Run("class ND : BaseString { Data; }; new n = instance ND(); trace RunOnNoText(n);"))
      << E->Errors();
  EXPECT_EQ("0/0/0", E->Output());
  // The handlers must also stay silent: no error is reported for such an object.
  EXPECT_EQ("", E->Errors());
}

// Guards the table against lost and doubled records; a method overload added on purpose has to
// raise the number here and in the test's name.
TEST(WStringBindingTable, HasItsEightyFiveRecordsAndTheEndRecord) {
  EXPECT_EQ(85, kWStringMethodCount);
  // Reading one past the count is valid because the table closes with an extra record, recognised
  // by its null handler.
  EXPECT_EQ(nullptr, kWStringMethods[kWStringMethodCount].Handler);
  std::set<std::string> signatures;
  for (int i = 0; i < kWStringMethodCount; ++i) {
    // Fatal, so the loop stops at the first record without a handler, and the index printed tells
    // which one it is.
    ASSERT_NE(nullptr, kWStringMethods[i].Handler) << i;
    // insert reports false in second when the signature is already in the set, so two records with
    // the same text are caught even if their handlers differ.
    EXPECT_TRUE(signatures.insert(kWStringMethods[i].Signature).second)
        << "bound twice: " << kWStringMethods[i].Signature;
  }
}

// Every record was bound at start-up without a complaint, and the class
// came from its module text.
TEST_F(WStringScriptTest, TheClassAndItsBindingsExist) {
  // One call of each kind: a method, a free conversion function and a test that answers a truth
  // value. The three results run together as 2, B and FALSE.
  EXPECT_EQ(0, E->Run("new w = instance WString(\"ab\"); trace w->Len(), WCharToChar(66), w->IsZero();")) << E->Errors();
  EXPECT_EQ("2BFALSE", E->Output());
  // Checked apart from the output, since a complaint could be reported while the script still ran
  // to its end.
  EXPECT_EQ("", E->Errors());
}

}  // namespace
