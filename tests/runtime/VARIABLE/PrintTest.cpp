// Printing of values: the display form of every kind, the quoted literal,
// the hexadecimal dump, and the size guard that ends huge output.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>

#include "Buffer.h"
#include "ClassTest.h"
#include "Func.h"
#include "ValueTest.h"
#include "ZelkError.h"

namespace {

using PrintTest = ValueTest;

// Built from pointer and length, so zero bytes in the buffer take part in the comparisons.
std::string Contents(const Buffer& b) { return std::string(b.GetData(), b.GetLen()); }

// Expects Print to report success, so the unknown type, for which Print returns 0, is tested
// without this helper.
std::string Printed(const Variable& v) {
  Buffer out;
  EXPECT_EQ(1, v.Print(out));
  return Contents(out);
}

// No result is checked here. A value without text shows itself through the error state and an
// empty buffer, which the test of that case looks at directly.
std::string Quoted(const Variable& v) {
  Buffer out;
  v.PrintBuffer(out);
  return Contents(out);
}

std::string Dumped(const Variable& v, int32_t count) {
  Buffer out;
  v.PrintDump(out, count);
  return Contents(out);
}

// Copies by length, so a zero byte or a byte above 0x7f reaches the value unchanged. MakeString is
// handed C strings in these tests and is used where the text holds no zero byte.
Variable Text(const std::string& bytes) {
  Variable v(ZV_STRING, (int32_t)bytes.size());
  for (size_t i = 0; i < bytes.size(); i++) v.GetData()[i] = bytes[i];
  return v;
}

// Element i holds the number i, so the printed text shows directly which elements were written and
// where the output stopped.
Variable IntVector(int32_t count) {
  Variable v(ZV_VECTOR, count);
  for (int32_t i = 0; i < count; i++) v[i] = i;
  return v;
}

std::string Spaces(int n) { return std::string(n, ' '); }

// The expected address is formatted with the platform's own %p, because its form differs between C
// libraries. 32 bytes hold a 64-bit address with prefix and terminator.
std::string AddressText(const void* address) {
  char text[32];
  snprintf(text, sizeof text, "%p", address);
  return text;
}

// Never called: the test needs just its address.
void Handler(VarRegister&, VarRegister*, int, void*) {}

// ------------------------------------------------------------ display form

TEST_F(PrintTest, SimpleKindsPrintTheirValue) {
  struct Case {
    Variable value;
    std::string text;
  };
  Variable yes, no;
  yes.SetTrue();
  no.SetFalse();
  // A lone control character is written in hex without a leading zero, so 7 gives \0x7, while the
  // same kind of byte inside a String gets two digits. Tab, line feed, carriage return and bytes
  // from 0x80 up go out raw. Floating values show six significant digits, which turns 1.0 / 3 into
  // 0.333333.
  const Case cases[] = {
      {Variable(), "EMPTY"},
      {yes, "TRUE"},
      {no, "FALSE"},
      {Variable('A'), "A"},
      {Variable((char)7), "\\0x7"},
      {Variable((char)0), "\\0x0"},
      {Variable((char)27), "\\0x1b"},
      {Variable((char)127), "\\0x7f"},
      {Variable('\t'), "\t"},
      {Variable('\n'), "\n"},
      {Variable('\r'), "\r"},
      {Variable((unsigned char)0xE9), "\xE9"},
      {Variable((int32_t)-5), "-5"},
      {Variable((int32_t)2147483647), "2147483647"},
      {Variable(0.5f), "0.5"},
      {Variable(1.0 / 3), "0.333333"},
      {Variable(1e20), "1e+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Printed(c.value)) << "type " << c.value.GetType();
  EXPECT_FALSE(ErrorPending());
}

TEST_F(PrintTest, FunctionsPrintTheirTextBetweenTheirMarks) {
  EXPECT_EQ("<|x = 1;|>", Printed(Variable(ZV_SFUNC, "x = 1;")));
  EXPECT_EQ("{|return 2;|}", Printed(Variable(ZV_RFUNC, "return 2;")));

  // A native function has no source text to show, so the address of its handler is printed
  // instead.
  unsigned short words[] = {ZV_INT};
  Variable native(words, 1, (void*)&Handler);
  EXPECT_EQ(AddressText((void*)&Handler), Printed(native));
}

// The pointer prints the address of the target's object, not that of the Variable named target. A
// reference is followed and prints like the String itself.
TEST_F(PrintTest, PointersPrintTheAddressAndReferencesTheTarget) {
  Variable target = MakeString("abc");
  Variable pointer(&target);
  EXPECT_EQ(AddressText(target.GetObject()), Printed(pointer));

  Variable reference;
  reference.Init(ZV_REFER, target.GetObject());
  EXPECT_EQ("abc", Printed(reference));
}

// The first text is built with an explicit length of 9, since the zero byte would end a C string
// early. The limit counts source bytes: 600 are cut to 512 and marked with "... ", including its
// trailing space, while exactly 512 get no mark.
TEST_F(PrintTest, StringsShowControlBytesInHexAndAtMost512Bytes) {
  EXPECT_EQ("a\tb\r\n\\0x01\\0x00\\0x7f\xFF", Printed(Text(std::string("a\tb\r\n\x01\x00\x7f\xFF", 9))));
  EXPECT_EQ("", Printed(MakeString("")));

  std::string long600(600, 'q');
  EXPECT_EQ(std::string(512, 'q') + "... ", Printed(MakeString(long600.c_str())));
  std::string exact512(512, 'q');
  EXPECT_EQ(exact512, Printed(MakeString(exact512.c_str())));
}

TEST_F(PrintTest, VectorsShowAtMost25Elements) {
  struct Case {
    int32_t count;
    std::string text;
  };
  std::string first25;
  for (int i = 0; i < 25; i++) first25 += (i ? ", " : "") + std::to_string(i);
  // The opening "<< " and the closing " >>" each bring their own space, so an empty vector shows
  // two spaces in a row. The ellipsis appears when elements were left out: 25 elements end
  // plainly, 30 end in ", ...".
  const Case cases[] = {
      {0, "<<  >>"},
      {1, "<< 0 >>"},
      {3, "<< 0, 1, 2 >>"},
      {25, "<< " + first25 + " >>"},
      {30, "<< " + first25 + ", ... >>"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Printed(IntVector(c.count))) << c.count;
}

// Elements are printed in their own display form, so a String inside a vector has no quotes and an
// inner vector repeats the marks.
TEST_F(PrintTest, NestedVectorsAndMixedElements) {
  Variable v(ZV_VECTOR, 4);
  v[0] = IntVector(2);
  v[1] = MakeString("s");
  v[2] = 1.5;
  v[3] = Variable();
  EXPECT_EQ("<< << 0, 1 >>, s, 1.5, EMPTY >>", Printed(v));
}

// Print still returns 1 when the guard drops the output. The guard compares the length before
// writing: at 0x8001 nothing is added, but at 0x8000 the 7 still goes out, so output may pass the
// limit by the piece being written.
TEST_F(PrintTest, NothingIsAppendedToAFullBuffer) {
  Buffer out;
  out.AppendData('.', 0x8001);
  const Variable values[] = {Variable(7), MakeString("x"), IntVector(3), Variable()};
  for (const Variable& v : values) {
    EXPECT_EQ(1, v.Print(out));
    EXPECT_EQ(0x8001, out.GetLen());
  }
  Buffer atLimit;
  atLimit.AppendData('.', 0x8000);
  Variable(7).Print(atLimit);
  EXPECT_EQ(0x8001, atLimit.GetLen());
}

TEST_F(PrintTest, AVectorStopsAddingElementsOnceTheBufferIsFull) {
  Buffer out;
  // The opening mark brings the length to 0x7FF3, and the elements 0 to 4 with their separators
  // bring it to exactly 0x8000 after the 4. The next separator is still written, giving 0x8002,
  // and element 5 is then dropped. The closing mark is added regardless, which leaves the two
  // spaces before it.
  out.AppendData('.', 0x7FF0);
  IntVector(20).Print(out);
  EXPECT_EQ(std::string(0x7FF0, '.') + "<< 0, 1, 2, 3, 4,  >>", Contents(out));
}

TEST_F(PrintTest, AnUnknownTypeIsAnInternalError) {
  Variable odd;
  odd.SetRaw(3, 0, 0);
  Buffer out;
  EXPECT_EQ(0, odd.Print(out));
  EXPECT_EQ(0, out.GetLen());
  EXPECT_EQ(ERR_INNER_ERROR, LastErrorCode());
  // The value gets a known type again before it goes out of scope, so its destructor does not meet
  // type 3.
  odd.SetEmptyType();
}

// ------------------------------------------------------------ quoted literal

TEST_F(PrintTest, PrintBufferEscapesQuotesBackslashesAndControls) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  // 0x01 becomes \A and 0x1a becomes \Z, the letter 0x40 above the byte. 0x1b lies past the
  // letters and takes the \x form with two digits, as do 0x00, 0x1f and 0x7f. Tab, line feed,
  // carriage return and high bytes stay raw.
  const Case cases[] = {
      {std::string("\"\\\x01\x1b", 4), "\"\\\"\\\\\\A\\x1b\""},
      {"plain text", "\"plain text\""},
      {"", "\"\""},
      {std::string("\t\n\r\x80\xFF", 5), "\"\t\n\r\x80\xFF\""},
      {std::string("\x1a\x00\x1f\x7f", 4), "\"\\Z\\x00\\x1f\\x7f\""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Quoted(Text(c.bytes)));
}

// 600 bytes and two quotes make 602, although the buffer starts beyond the 0x8000 at which Print
// stops and the text is longer than 512.
TEST_F(PrintTest, PrintBufferIgnoresTheSizeGuardAndLengthLimit) {
  std::string long600(600, 'z');
  Buffer out;
  out.AppendData('.', 0x9000);
  MakeString(long600.c_str()).PrintBuffer(out);
  EXPECT_EQ(0x9000 + 602, out.GetLen());
}

// The quoted form of a function leaves out the <| and |> marks that Print adds, and a pointer
// yields the text of its target.
TEST_F(PrintTest, PrintBufferTakesTheTextOfFunctionsAndDesignatedValues) {
  EXPECT_EQ("\"a = \\\"b\\\";\"", Quoted(Variable(ZV_SFUNC, "a = \"b\";")));
  Variable target = MakeString("pointed");
  EXPECT_EQ("\"pointed\"", Quoted(Variable(&target)));
}

// The missing text is noticed before the opening quote is written, so the buffer stays empty.
TEST_F(PrintTest, PrintBufferWithoutTextIsError78) {
  Buffer out;
  Variable(5).PrintBuffer(out);
  EXPECT_EQ(ERR_MUST_BE_STRING, LastErrorCode());
  EXPECT_EQ(0, out.GetLen());
}

// ------------------------------------------------------------ dump

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRST";
// Eight hex digits of offset and two spaces, then sixteen pairs each followed by a space, four
// more spaces, the characters and a line end.
const std::string kFullLine =
    "00000000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50     ABCDEFGHIJKLMNOP\r\n";

TEST_F(PrintTest, DumpShowsSixteenBytesALine) {
  struct Case {
    int32_t count;
    std::string text;
  };
  // The alphabet has 20 letters. A short line pads three columns for each missing pair, so 4 bytes
  // on the second line leave 12 * 3 spaces and the character column stays aligned. A count of -1
  // takes the whole text. A count of 0 still gives one line, without an offset.
  const Case cases[] = {
      {16, kFullLine},
      {20, kFullLine + "00000010  51 52 53 54 " + Spaces(12 * 3) + "    QRST\r\n"},
      {-1, kFullLine + "00000010  51 52 53 54 " + Spaces(12 * 3) + "    QRST\r\n"},
      {1, "00000000  41 " + Spaces(15 * 3) + "    A\r\n"},
      {17, kFullLine + "00000010  51 " + Spaces(15 * 3) + "    Q\r\n"},
      {0, Spaces(16 * 3) + "    \r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.text, Dumped(MakeString(kAlphabet), c.count)) << c.count;
}

TEST_F(PrintTest, DumpNeverReadsBeyondTheText) {
  EXPECT_EQ(Dumped(MakeString(kAlphabet), 20), Dumped(MakeString(kAlphabet), 1000));
  EXPECT_EQ(Spaces(16 * 3) + "    \r\n", Dumped(MakeString(""), 5));
}

// Bytes below 0x20 become dots. 0x7f and 0xff are copied as they are, so the character column can
// hold unprintable bytes.
TEST_F(PrintTest, DumpShowsControlBytesAsDotsInTheCharacterColumn) {
  EXPECT_EQ("00000000  00 1f 20 7f ff " + Spaces(11 * 3) + "    .. \x7f\xFF\r\n",
            Dumped(Text(std::string("\x00\x1f\x20\x7f\xFF", 5)), -1));
}

TEST_F(PrintTest, DumpWithoutTextIsError5AndAFullBufferGetsNothing) {
  Buffer out;
  IntVector(2).PrintDump(out, -1);
  EXPECT_EQ(ERR_CASTING_ERROR, LastErrorCode());
  EXPECT_EQ(0, out.GetLen());

  // The earlier error must go first, or the last check would see it. The size guard is tested
  // before the kind of value: a vector dumped into a full buffer reports nothing.
  ClearErrors();
  Buffer full;
  full.AppendData('.', 0x8001);
  MakeString(kAlphabet).PrintDump(full, -1);
  IntVector(2).PrintDump(full, -1);
  EXPECT_EQ(0x8001, full.GetLen());
  EXPECT_FALSE(ErrorPending());
}


// ------------------------------------------------------------ script objects

using PrintObjectTest = ClassTest;

// Inherited fields come first and carry the name of the class that declares them. A nested object
// starts on its own line six columns further in, with its fields four columns right of its heading
// and its closing brace two. A field never assigned shows EMPTY.
TEST_F(PrintObjectTest, FieldsShowTheirDeclaringClassAndNestedObjectsIndentFurther) {
  VarClass* shape = Define("Shape", {}, {"name"});
  VarClass* circle = Define("Circle", {shape}, {"r", "centre"});
  VarClass* point = Define("Point", {}, {"x", "y"});
  Variable disc = New(circle);
  Field(disc, "name") = MakeString("disc");
  Field(disc, "r") = 2;
  Field(disc, "centre") = New(point);
  Field(Field(disc, "centre"), "x") = 1;
  EXPECT_EQ(
      "  object Circle {\r\n"
      "      Shape::name := disc;\r\n"
      "      Circle::r := 2;\r\n"
      "      Circle::centre := \r\n"
      "        object Point {\r\n"
      "            Point::x := 1;\r\n"
      "            Point::y := EMPTY;\r\n"
      "          };\r\n"
      "    }",
      Printed(disc));
}

// The line break depends on text already being in the buffer, which is why a lone object starts
// without one. With no fields to end a line, the indented closing brace follows the opening one
// directly.
TEST_F(PrintObjectTest, AnObjectAfterOtherTextStartsOnANewLine) {
  Variable v(ZV_VECTOR, 2);
  v[0] = 5;
  v[1] = New(Define("Empty"));
  EXPECT_EQ("<< 5, \r\n      object Empty {        } >>", Printed(v));
}

// One object can hold a vector, a string and fields together. The first two are printed without a
// name or semicolon, and PrintBuffer takes the string part alone.
TEST_F(PrintObjectTest, VectorAndStringPartsComeBeforeTheFields) {
  Variable bag = New(Define("Bag", {}, {"n"}));
  ZObject* object = Obj(bag);
  object->SetVector(2);
  (*object)[0] = 1;
  (*object)[1] = MakeString("two");
  object->SetString("text\x01");
  Field(bag, "n") = 3;
  EXPECT_EQ(
      "  object Bag {\r\n"
      "      << 1, two >>\r\n"
      "      text\\0x01\r\n"
      "      Bag::n := 3;\r\n"
      "    }",
      Printed(bag));
  EXPECT_EQ("\"text\\A\"", Quoted(bag));
}

// Fields are matched to descriptions by position. Narrow describes the first, so the second prints
// as unknown though its value is still shown. With an ID that finds no class, the heading and both
// fields are unknown, and no error is raised.
TEST_F(PrintObjectTest, WithoutAClassTheObjectAndItsFieldsAreUnknown) {
  VarClass* wide = Define("Wide", {}, {"a", "b"});
  VarClass* narrow = Define("Narrow", {}, {"a"});
  Variable value = New(wide);
  Field(value, "a") = 1;
  Field(value, "b") = 2;
  // The object has lost its class; the class of its ID describes one field.
  Obj(value)->SetClass(nullptr);
  value.SetClassID(narrow->GetClassName());
  EXPECT_EQ(
      "  object Narrow {\r\n"
      "      Narrow::a := 1;\r\n"
      "      UNKNOWN FIELD := 2;\r\n"
      "    }",
      Printed(value));

  value.SetClassID(ID("NoSuchClass"));
  EXPECT_EQ(
      "  object 'UNKNOWN OBJECT' {\r\n"
      "      UNKNOWN FIELD := 1;\r\n"
      "      UNKNOWN FIELD := 2;\r\n"
      "    }",
      Printed(value));
  EXPECT_FALSE(ErrorPending());
  // Class and ID are put back in agreement before the value is destroyed.
  Obj(value)->SetClass(wide);
  value.SetClassID(wide->GetClassName());
}

}  // namespace
