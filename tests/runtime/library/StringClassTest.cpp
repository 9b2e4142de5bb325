// Script tests of the text methods of the built-in class `String`: each case
// is one Zelk script that exercises a method (or a small family of them)
// with a row of calls and traces the answers, separated by "|". The error
// cases stop inside an `onerror` block that traces the object and the
// answer variable, so that they show both the error number and that the
// failed call changed nothing and answered nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "LibArgs.h"
#include "ScriptCases.h"
#include "ScriptHarness.h"
#include "StringLib.h"
#include "ZelkError.h"

namespace {

// Checks the text side of `String` at three levels. Two tables of scripts drive the parameterized
// suites, one for traced answers and one for calls that must fail and change nothing. A plain test
// then walks the native binding table that connects method signatures to handlers, and a script
// calls a few of the bound methods. Last, ConvertParamToString is reached by registering small
// native functions with the engine and calling them from scripts, since it takes engine values
// that a script builds most easily.
class StringTraceTest : public TraceCaseTest {};

TEST_P(StringTraceTest, Traces) { RunCase(); }

// Suites are keyed by fixture class in gtest, so a subclass of its own lets this table be
// instantiated without touching other suites based on ErrorCaseTest.
class StringErrorTest : public ErrorCaseTest {};

TEST_P(StringErrorTest, ReportsAndChangesNothing) { RunCase(); }

// Several rows pin results that are easy to break. Appending two copies of a 7-byte text to itself
// gives 7 + 14 = 21, so the source length must be taken before the object grows. Find misses "aab"
// in "aaab" because the match at 1 starts inside the partial match at 0. Byte 200 compares greater
// than "z" (122) only as an unsigned value. With an object that has no string part even != is
// FALSE, so it is not the negation of ==. In ReplaceChar, 321 is 65 + 256 and so writes "A".
const TraceCase kTextCases[] = {
    {"constructors set the text from a number, a text, a function's text and a char",
     "new s = \"ab\"; s->String(3); trace s, \"|\", s->Len(); s->String(\"xyz\"); trace \"|\", s;"
     "new f = <|q|>; s->String(f); trace \"|\", s; s->String('c'); trace \"|\", s, s->Len();",
     "\\0x00\\0x00\\0x00|3|xyz|q|c1"},
    {"the copy constructor gives an instance of a derived class its string part",
     "class SA : String { a; }; new d = instance SA(); trace d->Len(), \"|\"; d->String(\"xy\");"
     "trace d->Len(), \"|\", d->Find(\"y\"), \"|\", d @ \"z\";",
     "0|2|1|xyz"},
    {"CopyString copies, but leaves an object without a string part as it is",
     "new s = \"ab\"; s->CopyString(\"hello\"); trace s, \"|\";"
     "class SB : String { a; }; new d = instance SB(); d->CopyString(\"x\"); trace d->Len();",
     "hello|0"},
    {"SetLen drops bytes and adds zero bytes",
     "new s = \"abc\"; s->SetLen(5); trace s, \"|\", s->Len(); s->SetLen(1); trace \"|\", s, \"|\", s->Len();"
     "s->SetLen(0); trace \"|\", s->Len();",
     "abc\\0x00\\0x00|5|a|1|0"},
    {"AppendNumbSubStr appends n copies, of the object itself too",
     "new s = \"x\"; s->AppendNumbSubStr(3, \"ab\"); trace s, \"|\"; s->AppendNumbSubStr(0, \"zz\");"
     "trace s, \"|\"; s->AppendNumbSubStr(2, s); trace s->Len();",
     "xababab|xababab|21"},
    {"TrimTrail drops space bytes, Ctrl-Z and zero bytes from the end; with a set, the set and zeros",
     "new s = \" \tab \r\n\"; s->TrimTrail(); trace \"[\", s, \"]\"; new t = \"ab \"; t->SetLen(5);"
     "t @= 26; t->TrimTrail(); trace t->Len(), \"|\"; new u = \"abxyx\"; u->SetLen(6); u->TrimTrail(\"xy\");"
     "trace u, \"|\"; new e = \"\"; e->TrimTrail(); trace e->Len();",
     "[ \tab]2|ab|0"},
    {"TrimLead drops leading space bytes, stopping at a zero byte; with a set, the set's bytes",
     "new v = \" \t ab \"; v->TrimLead(); trace \"[\", v, \"]\"; new w = \" \"; w->SetLen(2); w @= \"x\";"
     "w->TrimLead(); trace w->Len(), \"|\"; new z = \"xyxab\"; z->TrimLead(\"yx\"); trace z;",
     "[ab ]2|ab"},
    {"Mid, Tail, Left and Right on abc",
     "new s = \"abc\"; trace \"[\", s->Mid(5, 0), \"]\", s->Mid(1, 2), \"|\", s->Mid(0, 3), \"|[\", s->Tail(3),"
     "\"]\", s->Tail(1), \"|[\", s->Left(0), \"]\", s->Left(2), \"|[\", s->Right(0), \"]\", s->Right(2), \"|\", s;",
     "[]bc|abc|[]bc|[]ab|[]bc|abc"},
    {"Find of a text keeps its documented scan, which misses a match inside a partial match",
     "trace \"aaab\"->Find(\"aab\"), \"|\", \"abcabd\"->Find(\"abd\"), \"|\", \"abc\"->Find(\"\", 2), \"|\","
     "\"abc\"->Find(\"a\", -1), \"|\", \"abc\"->Find(\"c\", 3), \"|\", \"abab\"->Find(\"b\", 2), \"|\","
     "\"abc\"->Find(\"abcd\"), \"|\", \"xabc\"->Find(\"bc\");",
     "-1|3|2|-1|-1|3|-1|2"},
    {"Find and FindNon of a char, with their start rule",
     "new s = \"abcb\"; trace s->Find('b'), \"|\", s->Find('b', 2), \"|\", s->Find('b', 4), \"|\","
     "s->Find('b', -1), \"|\", s->Find('z'), \"|\", \"aab\"->FindNon('a'), \"|\", \"aab\"->FindNon('a', 3),"
     "\"|\", \"aaa\"->FindNon('a'), \"|\", \"aab\"->FindNon('b', 2);",
     "1|3|-1|-1|-1|2|-1|-1|-1"},
    {"Insert before a position, at the end, of nothing and of the object itself",
     "new s = \"abc\"; s->Insert(\"XY\", 1); trace s, \"|\"; s->Insert(\"!\", 5); trace s, \"|\";"
     "s->Insert(\"\", 0); trace s, \"|\"; new t = \"ab\"; t->Insert(t, 1); trace t;",
     "aXYbc|aXYbc!|aXYbc!|aabb"},
    {"Replace grows, shrinks, cuts the count at the end and extends with zero bytes",
     "new s = \"abc\"; s->Replace(5, \"xy\", 0); trace s, \"|\", s->Len(); new t = \"abcdef\";"
     "t->Replace(1, \"X\", 2); trace \"|\", t; t->Replace(1, \"XYZ\", 1); trace \"|\", t;"
     "t->Replace(6, \"Q\", 10); trace \"|\", t; t->Replace(7, \"!\", 0); trace \"|\", t; t->Replace(0, t, 2); trace \"|\", t;",
     "abc\\0x00\\0x00xy|7|aXdef|aXYZdef|aXYZdeQ|aXYZdeQ!|aXYZdeQ!YZdeQ!"},
    {"ReplaceChar replaces the low byte of old by the low byte of new from start on",
     "new s = \"abcabc\"; s->ReplaceChar(1, 97, 321); trace s, \"|\"; s->ReplaceChar(0, 98 + 512, 122);"
     "trace s, \"|\"; s->ReplaceChar(9, 99, 100); trace s;",
     "abcAbc|azcAzc|azcAzc"},
    {"Remove removes up to n bytes and nothing at or beyond the end",
     "new s = \"abcdef\"; s->Remove(4, 5); trace s, \"|\"; s->Remove(4, 1); trace s, \"|\"; s->Remove(1, 2);"
     "trace s, \"|\"; s->Remove(0, 0); trace s;",
     "abcd|abcd|ad|ad"},
    {"three-way comparison by unsigned bytes, prefixes smaller",
     "new h = \"a\"; h->PutByte(0, 200); trace \"b\" <> \"ab\", \"|\", \"ab\" <> \"abc\", \"|\", \"ab\" <> \"ab\","
     "\"|\", h <> \"z\", \"|\", \"B\" <> \"a\", \"|\", \"\" <> \"\";",
     "1|-1|0|1|-1|0"},
    {"the boolean comparisons",
     "trace \"ab\" < \"abc\", \"ab\" <= \"abc\", \"ab\" > \"abc\", \"ab\" >= \"abc\", \"ab\" == \"abc\","
     "\"ab\" != \"abc\", \"|\", \"b\" > \"ab\", \"b\" == \"b\", \"b\" <= \"b\", \"b\" != \"b\";",
     "TRUETRUEFALSEFALSEFALSETRUE|TRUETRUETRUEFALSE"},
    {"comparing with an object without a string part",
     "class SC : String { a; }; new d = instance SC(); new s = \"ab\"; trace s == d, s != d, s < d, s >= d;",
     "FALSEFALSEFALSEFALSE"},
    {"@ appends a text, a char or the low byte of an int to a copy",
     "new s = \"A\"; trace s @ 66, \"|\", s @ 'c', \"|\", s @ \"bc\", \"|\", s @ 322, \"|\", s @ \"\", \"|\", s;",
     "AB|Ac|Abc|AB|A|A"},
    {"@= appends in place and answers a reference, so that appends chain",
     "new s = \"a\"; (s @= \"b\") @= 'c'; s @= 68; trace s, \"|\"; ((s @= \"1\") @= \"2\") @= \"3\"; trace s;",
     "abcD|abcD123"},
    {"line positions of a b c separated by line feeds",
     "new s = \"a\" @ 10 @ \"b\" @ 10 @ \"c\"; trace s->LineToChar(2), \"|\", s->CharToLine(4), \"|\","
     "s->CharToLine(9), \"|\", s->LineToChar(0), \"|\", s->CharToLine(0), \"|\", s->LineToChar(3), \"|\","
     "s->CharToLine(-1), \"|\", s->LineToChar(-1), \"|\", s->CharToLine(5), \"|\", s->LineToChar(1);",
     "4|2|-1|0|0|-1|-1|-1|2|2"},
    {"line positions stop at a zero byte",
     "new z = \"a\" @ 0 @ \"b\" @ 10 @ \"c\"; trace z->CharToLine(3), \"|\", z->LineToChar(1), \"|\", z->CharToLine(1);",
     "-1|-1|0"},
    {"Tokenize splits at any delimiter byte and makes no empty token",
     "new s = \"a,,b,\"; trace s->Tokenize(\",\"), \"|\", \",,,\"->Tokenize(\",\"), \"|\","
     "\";a b;;c \"->Tokenize(\" ;\"), \"|\", \"abc\"->Tokenize(\"\"), \"|\", s;",
     "<< a, b >>|<<  >>|<< a, b, c >>|<< abc >>|a,,b,"},
    {"GetWord answers the word around a position, empty at a non-word byte, nothing outside",
     "new s = \"foo_bar baz\"; new r = 1; r = s->GetWord(11); trace s->GetWord(2), \"|[\", s->GetWord(7),"
     "\"]|\", r, \"|\", s->GetWord(0), \"|\", s->GetWord(10), \"|\"; r = s->GetWord(-1); trace r;",
     "foo_bar|[]|EMPTY|foo_bar|baz|EMPTY"},
    {"ToUpper and ToLower change ASCII letters and leave the object unchanged",
     "new s = \"aBc1_z\"; trace s->ToUpper(), \"|\", s->ToLower(), \"|\", s;", "ABC1_Z|abc1_z|aBc1_z"},
    {"ToUpper and ToLower follow the Cyrillic letters of code page 1251",
     "new h = \"xxxxx\"; h->PutByte(0, 224); h->PutByte(1, 255); h->PutByte(2, 184); h->PutByte(3, 223);"
     "h->PutByte(4, 185); trace h->ToUpper(), \"|\"; h->PutByte(0, 192); h->PutByte(1, 223);"
     "h->PutByte(2, 168); h->PutByte(3, 191); h->PutByte(4, 224); trace h->ToLower();",
     "\xC0\xDF\xA8\xDF\xB9|\xE0\xFF\xB8\xBF\xE0"},
    {"the byte classes",
     "new s = \"a_1 \tfG\"; s @= 200; s @= 7; s @= 26; s @= 127;"
     "trace s->IsAlpha(0), s->IsAlpha(1), s->IsAlpha(2), s->IsAlpha(7), s->IsAlpha(3), \"|\","
     "s->IsDigit(2), s->IsDigit(0), \"|\", s->IsHexDigit(5), s->IsHexDigit(6), s->IsHexDigit(2), \"|\","
     "s->IsSpace(3), s->IsSpace(4), s->IsSpace(9), s->IsSpace(0), \"|\","
     "s->IsAlNum(2), s->IsAlNum(1), s->IsAlNum(7), s->IsAlNum(3), \"|\","
     "s->IsPrint(0), s->IsPrint(4), s->IsPrint(7), s->IsPrint(8), s->IsPrint(10);",
     "TRUETRUEFALSETRUEFALSE|TRUEFALSE|TRUEFALSETRUE|TRUETRUETRUEFALSE|TRUETRUETRUEFALSE|TRUETRUETRUEFALSEFALSE"},
    {"ToCString cuts at the first zero byte",
     "new s = \"ab\" @ 0 @ \"cd\"; s->ToCString(); trace s, \"|\", s->Len(); new t = \"xy\"; t->ToCString(); trace \"|\", t;",
     "ab|2|xy"},
    {"IsNumber: one number of the language, optionally signed, with white space around",
     "trace \" 12 \"->IsNumber(), \"+3.5\"->IsNumber(), \"+ 3.5\"->IsNumber(), \"0x1F\"->IsNumber(),"
     "\"-5\"->IsNumber(), \"'a'\"->IsNumber(), \"|\", \"12abc\"->IsNumber(), \"--5\"->IsNumber(),"
     "\"\"->IsNumber(), \"5-\"->IsNumber(), \"abc\"->IsNumber(), \"PI\"->IsNumber(), \"1 2\"->IsNumber();",
     "TRUETRUETRUETRUETRUETRUE|FALSEFALSEFALSEFALSEFALSEFALSEFALSE"},
    {"IsNumber of escaped character literals",
     "trace \"'\\\\n'\"->IsNumber(), \"'\\\\x41'\"->IsNumber(), \"- '\\\\''\"->IsNumber(), \"'ab'\"->IsNumber();",
     "TRUETRUETRUEFALSE"},
    {"IsNumber of a text the lexer cannot read is FALSE without an error",
     "trace \"'\"->IsNumber(), \"\\\"x\"->IsNumber(), \"$\"->IsNumber(), \"1 /* c\"->IsNumber(), \"#1,2#\"->IsNumber(),"
     "\"''\"->IsNumber(), \"|\"; trace \"after\";",
     "FALSEFALSEFALSEFALSEFALSEFALSE|after"},
};

// Each row becomes one test, numbered by its place in the table, so inserting a row in the middle
// shifts the numbers of those after it. Add rows at the end if someone filters tests by number.
INSTANTIATE_TEST_SUITE_P(TextMethods, StringTraceTest, ::testing::ValuesIn(kTextCases));

// Every case traces the object and the answer variable r from its onerror
// block; r starts as "unset".
#define ON_ERROR "new r = \"unset\"; onerror { trace s, \"|\", r; return; }; "

// The borders are exact: Mid(1, 3) of "abc" fails because 1 + 3 passes the length 3, and Insert at
// 3 would append while 4 fails. Insert tells its two bad positions apart, ERR_WRONG_PARAMETERS for
// a negative one and ERR_OUT_OF_BUFFER for one beyond the end. An instance of a derived class
// starts without a string part, hence ERR_MUST_BE_STRING; Replace refuses it even after
// String("ab") has given it one. These rows trace the whole object, so they also depend on the
// layout of an object dump, line ends included.
const ErrorCase kTextErrors[] = {
    {"Mid beyond the end", "new s = \"abc\"; " ON_ERROR "r = s->Mid(1, 3);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Mid at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->Mid(-1, 1);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Mid of a negative count", "new s = \"abc\"; " ON_ERROR "r = s->Mid(0, -1);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Tail beyond the end", "new s = \"abc\"; " ON_ERROR "r = s->Tail(4);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Tail at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->Tail(-1);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Left beyond the end", "new s = \"abc\"; " ON_ERROR "r = s->Left(4);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Right of a negative count", "new s = \"abc\"; " ON_ERROR "r = s->Right(-1);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"SetLen to a negative length", "new s = \"abc\"; " ON_ERROR "s->SetLen(-1);", ERR_WRONG_PARAMETERS, "abc|unset"},
    {"the length constructor with a negative length", "new s = \"abc\"; " ON_ERROR "s->String(-2);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"AppendNumbSubStr with a negative count", "new s = \"abc\"; " ON_ERROR "s->AppendNumbSubStr(-1, \"x\");",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Insert at a negative position", "new s = \"abc\"; " ON_ERROR "s->Insert(\"x\", -1);", ERR_WRONG_PARAMETERS,
     "abc|unset"},
    {"Insert beyond the end", "new s = \"abc\"; " ON_ERROR "s->Insert(\"x\", 4);", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"Insert into an object without a string part",
     "class SD : String { a; }; new s = instance SD(); " ON_ERROR "s->Insert(\"x\", 0);", ERR_MUST_BE_STRING,
     "  object SD {\r\n      SD::a := EMPTY;\r\n    }|unset"},
    {"Replace at a negative position", "new s = \"abc\"; " ON_ERROR "s->Replace(-1, \"x\", 0);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Replace of a negative count", "new s = \"abc\"; " ON_ERROR "s->Replace(0, \"x\", -1);", ERR_WRONG_PARAMETERS,
     "abc|unset"},
    {"Replace in an instance", "class SE : String { a; }; new s = instance SE(); s->String(\"ab\"); " ON_ERROR
     "s->Replace(0, \"x\", 1);", ERR_MUST_BE_STRING, "  object SE {\r\n      ab\r\n      SE::a := EMPTY;\r\n    }|unset"},
    {"ReplaceChar from a negative start", "new s = \"abc\"; " ON_ERROR "s->ReplaceChar(-1, 97, 98);",
     ERR_WRONG_PARAMETERS, "abc|unset"},
    {"Remove at a negative position", "new s = \"abcdef\"; " ON_ERROR "s->Remove(-1, 1);", ERR_WRONG_PARAMETERS,
     "abcdef|unset"},
    {"Remove of a negative count", "new s = \"abcdef\"; " ON_ERROR "s->Remove(0, -1);", ERR_WRONG_PARAMETERS,
     "abcdef|unset"},
    {"TrimTrail of an object without text", "class SF : String { a; }; new s = instance SF(); " ON_ERROR
     "s->TrimTrail();", ERR_MUST_BE_STRING, "  object SF {\r\n      SF::a := EMPTY;\r\n    }|unset"},
    {"TrimLead of an object without text", "class SG : String { a; }; new s = instance SG(); " ON_ERROR
     "s->TrimLead(\"x\");", ERR_MUST_BE_STRING, "  object SG {\r\n      SG::a := EMPTY;\r\n    }|unset"},
    {"ToCString of an object without text", "class SH : String { a; }; new s = instance SH(); " ON_ERROR
     "s->ToCString();", ERR_MUST_BE_STRING, "  object SH {\r\n      SH::a := EMPTY;\r\n    }|unset"},
    {"a byte class beyond the end", "new s = \"abc\"; " ON_ERROR "r = s->IsDigit(3);", ERR_OUT_OF_BUFFER, "abc|unset"},
    {"a byte class at a negative position", "new s = \"abc\"; " ON_ERROR "r = s->IsSpace(-1);", ERR_OUT_OF_BUFFER,
     "abc|unset"},
};

INSTANTIATE_TEST_SUITE_P(TextMethods, StringErrorTest, ::testing::ValuesIn(kTextErrors));

// Needs no script engine, because it reads only the static table. The count is written out on
// purpose: whoever adds or removes a record has to change it here as well.
TEST(StringBindingTable, HasItsEightyTwoRecordsAndTheEndRecord) {
  EXPECT_EQ(82, kStringMethodCount);
  // The index equals the count, so this reads the entry just after the last method. It is inside
  // the array only because the table carries that extra end record, marked by a null handler.
  EXPECT_EQ(nullptr, kStringMethods[kStringMethodCount].Handler);
  std::set<std::string> signatures;
  for (int i = 0; i < kStringMethodCount; ++i) {
    // A null handler marks the end of the table, so one within the counted range would contradict
    // the count. ASSERT leaves the test at that point, before the signature of such a record is
    // made into a std::string, which must not be built from a null pointer.
    ASSERT_NE(nullptr, kStringMethods[i].Handler) << i;
    std::string signature = kStringMethods[i].Signature;
    // Position 0 is required, not merely a match somewhere: "BaseString::Len" contains the same
    // text at position 4 and would fail.
    EXPECT_EQ(0u, signature.find("String::")) << signature;
    // insert answers false in second when the set already holds the text. The full signature is
    // compared, so overloads with different parameter lists are separate records, while the same
    // signature listed twice is reported by name.
    EXPECT_TRUE(signatures.insert(signature).second) << "bound twice: " << signature;
  }
}

// The bound methods reach scripts: each record became a method of String.
TEST_F(ScriptTest, EveryRecordIsBound) {
  // The calls need no arguments and their answers are known for "ab": length 2, check value 0
  // because there are fewer than three bytes, not all zero, and too short for a six-bit header.
  EXPECT_EQ(0, E->Run("new s = \"ab\"; trace s->Len(), s->GetCRC(), s->IsZero(), s->IsSixBits();")) << E->Errors();
  // trace puts nothing between its values, so "20" is the length 2 followed by the check value 0,
  // not the number twenty.
  EXPECT_EQ("20FALSEFALSE", E->Output());
  EXPECT_EQ("", E->Errors());
}

// ConvertParamToString, seen through a native function that answers
// "<length>:<text>" for its argument, zero bytes shown as "~".
void Convert(VarRegister& result, VarRegister* args, int codePage) {
  // Handed to the conversion as its work space. The returned pointer may lead into it, so it has
  // to stay untouched until the bytes have been copied into answer.
  Variable scratch;
  // No text has this length, so an answer that begins with -1 shows that the conversion set none.
  int length = -1;
  const char* text = ConvertParamToString(scratch, args[0], length, codePage);
  // Copying by length rather than up to the first zero keeps embedded zero bytes. A null pointer
  // is shown as the word null, which tells it apart from an empty text: "0:null" against "0:".
  std::string answer = std::to_string(length) + ":" + (text ? std::string(text, length) : std::string("null"));
  // Comes after the copy, since text could point into scratch and would then dangle.
  scratch.Clear();
  // The result is assigned from a C string, which ends at the first zero byte. Without this step
  // the four bytes a, b, 0, c would come back as "4:ab" and lose their end; with it they read
  // "4:ab~c".
  for (char& c : answer) if (c == 0) c = '~';
  result = answer.c_str();
}

// A native function has a fixed parameter list with no room for a code page, so each code page
// under test gets its own small wrapper around Convert.
void ConvertProbe(VarRegister& result, VarRegister* args, int, void*) { Convert(result, args, 0); }
// Code page 65001 is UTF-8, where one UTF-16 unit can need up to three bytes.
void ConvertProbeUtf8(VarRegister& result, VarRegister* args, int, void*) { Convert(result, args, 65001); }

TEST_F(ScriptTest, ConvertParamToStringReadsStringsAsTheyAreAndWideTextConverted) {
  // The signature declares one parameter, which is what lets Convert read args[0] without looking
  // at the argument count. ASSERT is used because the script below cannot work without Probe.
  ASSERT_EQ(1, E->SetCFunction(ConvertProbe, "Probe(any)"));
  // A class shaped like WString: UTF-16 units, low byte first, in Data.
  EXPECT_EQ(0, E->Run("class WS : BaseString { Data; }; new w = instance WS(); new e = instance WS(); e.Data = \"\";"
                      "w.Data = \"A\" @ 0 @ 233 @ 0 @ 45 @ 78 @ 101 @ 0 @ 1 @ 3;"
                      "new r = \"ab\" @ 0 @ \"c\"; new f = <|xy|>;"
                      "trace Probe(w), \"|\", Probe(e), \"|\", Probe(r), \"|\", Probe(f), \"|\", Probe(&r);"))
      << E->Errors();
  // The five units of w give four bytes: A stays, 233 becomes E9, 45 + 78 * 256 = 0x4E2D has no
  // place in the code page and becomes "?", and the letter e followed by the combining accent
  // 0x0301 joins into a single E9. Empty Data gives an empty text, not null. The plain string
  // keeps its zero byte, shown as "~", and gives the same answer by value and by reference; a
  // function gives its source text.
  EXPECT_EQ("4:A\xE9?\xE9|0:|4:ab~c|2:xy|4:ab~c", E->Output());
}

// A code page of several bytes a character gets the room it needs.
TEST_F(ScriptTest, ConvertParamToStringMakesRoomForMultiByteText) {
  // Registered under a name of its own, so the script picks the UTF-8 wrapper by calling Probe8.
  ASSERT_EQ(1, E->SetCFunction(ConvertProbeUtf8, "Probe8(any)"));
  // Data holds two units, 0x0041 and 0x4E2D. In UTF-8 they take 1 + 3 = 4 bytes, so room for one
  // byte per unit, or even for the converted text at two bytes for the first and one for the
  // second, would be too small.
  EXPECT_EQ(0, E->Run("class WT : BaseString { Data; }; new w = instance WT(); w.Data = \"A\" @ 0 @ 45 @ 78;"
                      "trace Probe8(w);"))
      << E->Errors();
  // The length before the colon counts bytes, not characters: two characters are reported as 4.
  // All three bytes of the second one must arrive, so a cut conversion shows both in the number
  // and in the text.
  EXPECT_EQ("4:A\xE4\xB8\xAD", E->Output());
}

}  // namespace
