// VARIANTs and SAFEARRAYs to script values and back: the plain types, text
// in String and WString, nested arrays, dispatch pointers as script
// objects, and the write-back into by-reference arguments.
#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "ComModule.h"
#include "ComObj.h"
#include "ComVariant.h"
#include "DrawObjectFixture.h"
#include "FakeComObj.h"

using namespace drawtest;

namespace {

// Checks conversions between VARIANTs or SAFEARRAYs and script values. VARIANT2Variable and
// StandartTypeVARIANT2Variable lead into the script, Variable2VARIANT and
// StandartTypeVariable2VARIANT lead out, and UpdateVARIANT writes a script value into storage that
// a VARIANT already refers to. Tests build the input by hand, convert it, and often convert it
// back. SetUp must run first, since it declares the script classes for dispatch objects and
// empties the shared error list.
class ComVariantTest : public DrawObjectFixture {
 protected:
  void SetUp() override {
    DrawObjectFixture::SetUp();
    // A dispatch pointer becomes an object of a script class, so both the base and the class the
    // fake server declares must exist before any test converts one.
    ASSERT_EQ(Run("class ComObj { }; class FakeServer : ComObj { };"), 0) << P->Err;
    // The list is shared by all tests, so errors from an earlier one would spoil the count checked
    // later.
    FakeComErrors.clear();
  }
  Variable MakeWString() {
    Variable value;
    P->MakeInstance(value, "WString", nullptr, 0);
    return value;
  }
  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(value, nullptr) << name;
    static Variable none;
    return value ? *value : none;
  }
  // Reads by length and not up to the first zero, so embedded zeros survive the comparison. A
  // value without data gives an empty string.
  std::string Bytes(Variable& value) {
    const char* data = value.GetData();
    return data ? std::string(data, static_cast<size_t>(value.GetLen())) : std::string();
  }
};

VARIANT Of(VARTYPE vt, LONGLONG bits) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  // The bits go into the widest integer member, and the narrower ones read its low bytes: 0xFFFE
  // under VT_I2 reads as -2. Callers that need a pointer or a double set that member afterwards,
  // over these bits.
  v.llVal = bits;
  return v;
}

// A VT_I4 array of the bounds, element (i, j, ...) holding the value of
// `value` for its index list.
template <class F>
SAFEARRAY* IntArray(std::initializer_list<SAFEARRAYBOUND> bounds, F value) {
  std::vector<SAFEARRAYBOUND> list(bounds);
  SAFEARRAY* array = SafeArrayCreate(VT_I4, static_cast<UINT>(list.size()), list.data());
  std::vector<LONG> index(list.size());
  // Each level runs through one dimension and the last level stores the element, so the last index
  // changes fastest. Bounds {2, 1} and {3, 1} visit (1,1), (1,2), (1,3), (2,1) and so on. A
  // std::function is used because the lambda calls itself.
  std::function<void(size_t)> walk = [&](size_t d) {
    for (ULONG k = 0; k < list[d].cElements; ++k) {
      // The index handed to the callback and to the array starts at the dimension's lower bound,
      // not at 0.
      index[d] = list[d].lLbound + static_cast<LONG>(k);
      if (d + 1 < list.size()) {
        walk(d + 1);
      } else {
        LONG v = value(index);
        SafeArrayPutElement(array, index.data(), &v);
      }
    }
  };
  // At least one dimension is required, since the walk reads the first bound at once. A dimension
  // without elements simply stores nothing.
  walk(0);
  return array;
}

// The index is given in the array's own bounds. The odd starting number keeps a failed read from
// passing as an expected element, and the list is taken by value because the call needs a writable
// pointer.
LONG ElementAt(SAFEARRAY* array, std::vector<LONG> index) {
  LONG v = -12345;
  EXPECT_EQ(SafeArrayGetElement(array, index.data(), &v), S_OK);
  return v;
}

TEST_F(ComVariantTest, PlainVariantsBecomeScriptValues) {
  // The cases pin down widening: an unsigned 16-bit 0xFFFF becomes 65535, a signed 0xFFFE becomes
  // -2, and an unsigned 32-bit 0xFFFFFFFF keeps its bits and reads as -1.
  struct Case {
    VARTYPE vt;
    LONGLONG bits;
    uint16_t type;
    int32_t value;
  } cases[] = {
      {VT_BOOL, 1, ZV_BOOLEAN, 0},            // only VARIANT_TRUE is true
      {VT_BOOL, 0xFFFF, ZV_BOOLEAN, 1},
      {VT_UI4, 0xFFFFFFFF, ZV_INT, -1},
      {VT_UI2, 0xFFFF, ZV_INT, 65535},
      {VT_I2, 0xFFFE, ZV_INT, -2},
      {VT_I4, 123456, ZV_INT, 123456},
      {VT_HRESULT, static_cast<LONG>(E_FAIL), ZV_INT, static_cast<int32_t>(E_FAIL)},
      {VT_UI1, 200, ZV_CHAR, 200},
      // Types without a script counterpart leave the value as it was.
      {VT_INT, 5, ZV_INT, 77},
      {VT_UINT, 5, ZV_INT, 77},
      {VT_CY, 5, ZV_INT, 77},
      {VT_DATE, 5, ZV_INT, 77},
      {VT_I8, 5, ZV_INT, 77},
      {VT_EMPTY, 0, ZV_INT, 77},
  };
  for (const Case& c : cases) {
    VARIANT v = Of(c.vt, c.bits);
    // The value starts at 77, so a type that the conversion leaves alone is recognised by an
    // unchanged 77.
    Variable value(static_cast<int32_t>(77));
    StandartTypeVARIANT2Variable(&value, &v, P);
    EXPECT_EQ(value.GetType(), c.type) << "vt " << c.vt;
    // A byte is read through GetChar, the other cases through GetLong, to match the type just
    // checked.
    EXPECT_EQ(c.type == ZV_CHAR ? value.GetChar() : value.GetLong(), c.value) << "vt " << c.vt;
  }
  VARIANT decimal;
  VariantInit(&decimal);
  decimal.vt = VT_DECIMAL;
  Variable value(static_cast<int32_t>(77));
  // VT_DECIMAL is also left alone, so the earlier 77 must remain.
  StandartTypeVARIANT2Variable(&value, &decimal, P);
  EXPECT_EQ(value.GetLong(), 77);

  SHORT referenced = -7;
  VARIANT byRef = Of(VT_BYREF | VT_I2, 0);
  // The pointer is set after Of, because it shares its storage with the bits written there.
  byRef.piVal = &referenced;
  StandartTypeVARIANT2Variable(&value, &byRef, P);
  EXPECT_EQ(value.GetLong(), -7);
  VARIANT real = Of(VT_R8, 0);
  real.dblVal = 2.5;
  StandartTypeVARIANT2Variable(&value, &real, P);
  EXPECT_EQ(value.GetType(), ZV_DOUBLE);
  EXPECT_EQ(value.GetDouble(), 2.5);
}

TEST_F(ComVariantTest, ScriptValuesBecomePlainVariants) {
  struct Case {
    Variable value;
    VARTYPE vt;
    LONG bits;
  };
  Variable yes;
  yes.SetBool(1);
  Case cases[] = {
      {yes, VT_BOOL, VARIANT_TRUE},
      {Variable(static_cast<unsigned char>(250)), VT_UI1, 250},
      {Variable(static_cast<int32_t>(-9)), VT_I4, -9},
      {Variable(), VT_EMPTY, 0},
  };
  for (Case& c : cases) {
    VARIANT v;
    VariantInit(&v);
    StandartTypeVariable2VARIANT(&v, &c.value, P);
    EXPECT_EQ(v.vt, c.vt);
    // Only the union member that belongs to the type is read. VARIANT_TRUE is -1, so a script true
    // must not arrive as 1.
    EXPECT_EQ(c.vt == VT_BOOL ? v.boolVal : c.vt == VT_UI1 ? v.bVal : v.lVal, c.bits);
  }
  Variable real(1.25);
  VARIANT v;
  VariantInit(&v);
  Variable2VARIANT(&v, real, P);
  EXPECT_EQ(v.vt, VT_R8);
  EXPECT_EQ(v.dblVal, 1.25);
  Variable single(0.5f);
  // The VARIANT can be reused without clearing, since a number owns no memory. A float stays VT_R4
  // and is not widened to VT_R8.
  Variable2VARIANT(&v, single, P);
  EXPECT_EQ(v.vt, VT_R4);
  EXPECT_EQ(v.fltVal, 0.5f);
}

TEST_F(ComVariantTest, TextKeepsUtf16InAWStringAndAnsiInAString) {
  VARIANT text = Of(VT_BSTR, 0);
  text.bstrVal = SysAllocString(u"abc\u00e9");
  Variable plain(static_cast<int32_t>(3));
  StandartTypeVARIANT2Variable(&plain, &text, P);
  ASSERT_EQ(plain.GetType(), ZV_STRING);
  // The accented letter is one UTF-16 unit, 0x00E9, and becomes the single byte 0xE9 in a String.
  EXPECT_EQ(Bytes(plain), "abc\xe9");

  Variable wide = MakeWString();
  ASSERT_EQ(wide.GetType(), ZV_OBJECT);
  SysReAllocString(&text.bstrVal, u"abc");
  // The same VT_BSTR gives different results by target: a value that already holds a WString
  // object keeps it and receives the UTF-16 units in its Data member.
  VARIANT2Variable(wide, &text, P, "");
  Variable& data = wide("WString", "Data");
  // Three units of two bytes each plus one closing zero byte make 7.
  EXPECT_EQ(data.GetLen(), 7);
  EXPECT_EQ(Bytes(data), std::string("a\0b\0c\0\0", 7));

  // Back: the WString gives its units, the String its text widened.
  VARIANT back;
  VariantInit(&back);
  Variable2VARIANT(&back, wide, P);
  ASSERT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(back.bstrVal, SysStringLen(back.bstrVal)), u"abc");
  VariantClear(&back);
  StandartTypeVariable2VARIANT(&back, &plain, P);
  ASSERT_EQ(back.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(back.bstrVal, SysStringLen(back.bstrVal)), u"abc\u00e9");
  VariantClear(&back);

  SysFreeString(text.bstrVal);
  // A null BSTR stands for empty text by COM convention, so the result is a String of length 0 and
  // not an unchanged value.
  text.bstrVal = nullptr;
  StandartTypeVARIANT2Variable(&plain, &text, P);
  EXPECT_EQ(plain.GetType(), ZV_STRING);
  EXPECT_EQ(plain.GetLen(), 0);
}

TEST_F(ComVariantTest, BytesWithAZeroTravelAsAByteArrayAndBack) {
  Variable bytes(ZV_STRING, static_cast<int32_t>(4));
  // The bytes are copied by count because a plain text assignment would end at the zero in the
  // middle.
  memcpy(bytes.GetData(), "a\0bc", 4);
  VARIANT v;
  VariantInit(&v);
  Variable2VARIANT(&v, bytes, P);
  // A BSTR is no fit for raw bytes with a zero among them, so such a String travels as a byte
  // array.
  ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
  LONG lower = -1, upper = -1;
  SafeArrayGetLBound(v.parray, 1, &lower);
  SafeArrayGetUBound(v.parray, 1, &upper);
  EXPECT_EQ(lower, 0);
  // Four bytes give bounds 0 to 3; no closing zero is added to the array.
  EXPECT_EQ(upper, 3);
  Variable back;
  VARIANT2Variable(back, &v, P, "");
  ASSERT_EQ(back.GetType(), ZV_STRING);
  EXPECT_EQ(Bytes(back), std::string("a\0bc", 4));
  VariantClear(&v);
}

TEST_F(ComVariantTest, TwoDimensionalArrayMapsToNestedVectorsAndBack) {
  // Each bound is an element count and a lower bound, so this is 2 by 3 with both indices starting
  // at 1. Element (2,3) holds 23 and appears in the script as value[1][2].
  SAFEARRAY* array = IntArray({{2, 1}, {3, 1}}, [](const std::vector<LONG>& i) { return i[0] * 10 + i[1]; });
  VARIANT v = Of(VT_ARRAY | VT_I4, 0);
  v.parray = array;
  Variable value;
  VARIANT2Variable(value, &v, P, "");
  ASSERT_EQ(value.GetType(), ZV_VECTOR);
  ASSERT_EQ(value.GetDim(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(value[i].GetDim(), 3);
    for (int32_t j = 0; j < 3; ++j) EXPECT_EQ(value[i][j].GetLong(), (i + 1) * 10 + (j + 1));
  }
  value[0][0] = 99;
  // The VARIANT holds the array directly, and the update writes into that same array, so it can be
  // read through the old pointer. Script element [0][0] lands at (1,1), while (2,3) keeps 23.
  EXPECT_EQ(UpdateVARIANT(&v, value, P), 1);
  EXPECT_EQ(ElementAt(array, {1, 1}), 99);
  EXPECT_EQ(ElementAt(array, {2, 3}), 23);
  VariantClear(&v);

  // One dimension of ints stays a vector of ints.
  SAFEARRAY* line = IntArray({{3, 0}}, [](const std::vector<LONG>& i) { return i[0] + 1; });
  // VariantClear set the type to VT_EMPTY and destroyed the first array, so both fields are filled
  // in again.
  v.vt = VT_ARRAY | VT_I4;
  v.parray = line;
  VARIANT2Variable(value, &v, P, "");
  ASSERT_EQ(value.GetType(), ZV_VECTOR);
  ASSERT_EQ(value.GetDim(), 3);
  EXPECT_EQ(value[2].GetType(), ZV_INT);
  EXPECT_EQ(value[2].GetLong(), 3);
  VariantClear(&v);
}

TEST_F(ComVariantTest, VectorsBecomeArraysOfVariants) {
  Variable empty(ZV_VECTOR, static_cast<int32_t>(0));
  // The rows have different lengths, {1, 2} and {"x"}. No rectangular array fits that, so each row
  // becomes a VARIANT array inside the outer one.
  Variable nested(ZV_VECTOR, static_cast<int32_t>(2));
  nested[0].Init(ZV_VECTOR, 2);
  nested[0][0] = 1;
  nested[0][1] = 2;
  nested[1].Init(ZV_VECTOR, 1);
  nested[1][0] = "x";
  VARIANT v;
  VariantInit(&v);
  Variable2VARIANT(&v, empty, P);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  LONG upper = 0;
  SafeArrayGetUBound(v.parray, 1, &upper);
  // An empty vector still gives an array: with lower bound 0 and no elements, its upper bound is
  // -1.
  EXPECT_EQ(upper, -1);
  VariantClear(&v);

  Variable2VARIANT(&v, nested, P);
  ASSERT_EQ(v.vt, VT_ARRAY | VT_VARIANT);
  LONG index = 1;
  VARIANT inner;
  VariantInit(&inner);
  // SafeArrayGetElement hands out a copy of the element, so inner and text are cleared apart from
  // the outer array.
  ASSERT_EQ(SafeArrayGetElement(v.parray, &index, &inner), S_OK);
  ASSERT_EQ(inner.vt, VT_ARRAY | VT_VARIANT);
  LONG first = 0;
  VARIANT text;
  VariantInit(&text);
  ASSERT_EQ(SafeArrayGetElement(inner.parray, &first, &text), S_OK);
  EXPECT_EQ(text.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(text.bstrVal), u"x");
  VariantClear(&text);
  VariantClear(&inner);

  Variable back;
  VARIANT2Variable(back, &v, P, "");
  ASSERT_EQ(back.GetDim(), 2);
  EXPECT_EQ(back[0][1].GetLong(), 2);
  EXPECT_EQ(Bytes(back[1][0]), "x");
  VariantClear(&v);
}

TEST_F(ComVariantTest, ColorRefIsAnOleColourWithThePaletteBit) {
  ASSERT_EQ(Run("global colour = instance ColorRef(255);"), 0) << P->Err;
  VARIANT v;
  VariantInit(&v);
  Variable2VARIANT(&v, Global("colour"), P);
  EXPECT_EQ(v.vt, VT_I4);
  // The colour 255 fills the low byte and 0x02 the top byte. The cast lets the signed field be
  // compared as plain bits.
  EXPECT_EQ(static_cast<DWORD>(v.lVal), 0x020000FFu);
}

TEST_F(ComVariantTest, ShapeLookupsReportOutOfVectorAndNotAVector) {
  // The shape is a row of two beside a plain number. Indices {0, 1} therefore reach the 2, {0, 5}
  // runs past the end of the row, and {1, 0} tries to step into the number 3.
  Variable shape(ZV_VECTOR, static_cast<int32_t>(2));
  shape[0].Init(ZV_VECTOR, 2);
  shape[0][1] = 2;
  shape[1] = 3;
  LONG inside[] = {0, 1};
  EXPECT_EQ(GetVarVectElem(&shape, inside, 0, 2)->GetLong(), 2);
  EXPECT_EQ(Error(), 0);
  LONG outside[] = {0, 5};
  GetVarVectElem(&shape, outside, 0, 2);
  EXPECT_EQ(Error(), ERR_OUT_OF_VECTOR);
  // The error is cleared so that the next lookup is judged by its own error alone.
  P->ClearErrorStatus();
  LONG throughNumber[] = {1, 0};
  Variable* answer = GetVarVectElem(&shape, throughNumber, 0, 2);
  EXPECT_EQ(Error(), ERR_MUST_BE_VECTOR);
  // After a failed step the answer is the last value reached, compared here by address, and not
  // null.
  EXPECT_EQ(answer, &shape[1]);
  P->ClearErrorStatus();
}

TEST_F(ComVariantTest, NumbersWrittenBackIntoReferencedTargets) {
  SHORT small = 0;
  VARIANT_BOOL flag = 0;
  // Starting at 5 makes it visible that the failed conversion further down still stores 0.
  LONG whole = 5;
  VARIANT toShort = Of(VT_BYREF | VT_I2, 0);
  toShort.piVal = &small;
  VARIANT toBool = Of(VT_BYREF | VT_BOOL, 0);
  toBool.pboolVal = &flag;
  VARIANT toLong = Of(VT_BYREF | VT_I4, 0);
  toLong.plVal = &whole;

  Variable real(-3.7);
  EXPECT_EQ(UpdateVARIANT(&toShort, real, P), 1);
  EXPECT_EQ(small, -3);  // toward zero
  Variable two(static_cast<int32_t>(2));
  EXPECT_EQ(UpdateVARIANT(&toBool, two, P), 1);
  // Any nonzero number must be written as VARIANT_TRUE, so 2 becomes -1 and is not copied as it
  // is.
  EXPECT_EQ(flag, VARIANT_TRUE);
  Variable text(ZV_STRING, "no number");
  // The result 0 reports that the text is no number, yet the target has been overwritten with 0.
  EXPECT_EQ(UpdateVARIANT(&toLong, text, P), 0);
  EXPECT_EQ(whole, 0);
}

TEST_F(ComVariantTest, ReferencedTextIsReplacedOnlyByTextWithoutZeros) {
  BSTR text = SysAllocString(u"old");
  VARIANT byRef = Of(VT_BYREF | VT_BSTR, 0);
  byRef.pbstrVal = &text;
  Variable withZero(ZV_STRING, static_cast<int32_t>(3));
  memcpy(withZero.GetData(), "a\0b", 3);
  // The call answers 1 even though the old text stays, so the result alone does not tell whether
  // the text was replaced.
  EXPECT_EQ(UpdateVARIANT(&byRef, withZero, P), 1);
  EXPECT_EQ(std::u16string(text), u"old");
  Variable fresh(ZV_STRING, "new text");
  EXPECT_EQ(UpdateVARIANT(&byRef, fresh, P), 1);
  EXPECT_EQ(std::u16string(text), u"new text");
  // Text reached through a pointer counts as the text itself.
  Variable target(ZV_STRING, "pointed");
  // This value is a script pointer to target, and the write-back has to follow it to find the
  // text.
  Variable pointer(&target);
  EXPECT_EQ(UpdateVARIANT(&byRef, pointer, P), 1);
  EXPECT_EQ(std::u16string(text), u"pointed");
  // The variable holds whichever BSTR was written last, and a by-reference VARIANT does not own
  // it, so the test frees it.
  SysFreeString(text);
}

TEST_F(ComVariantTest, ReferencedVariantTakesTheNewValueAndFreesTheOld) {
  VARIANT held = Of(VT_I4, 4);
  VARIANT byRef = Of(VT_BYREF | VT_VARIANT, 0);
  // The update goes into held itself; byRef is only the way to it and keeps its own type.
  byRef.pvarVal = &held;
  Variable text(ZV_STRING, "abc");
  EXPECT_EQ(UpdateVARIANT(&byRef, text, P), 1);
  ASSERT_EQ(held.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(held.bstrVal), u"abc");
  // The BSTR it held is freed when a number replaces it (the sanitizer
  // build sees a leak otherwise).
  Variable number(static_cast<int32_t>(8));
  EXPECT_EQ(UpdateVARIANT(&byRef, number, P), 1);
  EXPECT_EQ(held.vt, VT_I4);
  // What is left is a number, which owns no memory, so held needs no clearing at the end.
  EXPECT_EQ(held.lVal, 8);
}

TEST_F(ComVariantTest, ReferencedVariantsAreFollowedButNeverInACircle) {
  LONG number = 42;
  VARIANT inner = Of(VT_BYREF | VT_I4, 0);
  inner.plVal = &number;
  VARIANT outer = Of(VT_BYREF | VT_VARIANT, 0);
  outer.pvarVal = &inner;
  Variable value;
  // Two references are followed in turn, from outer to inner and from inner to the number 42.
  VARIANT2Variable(value, &outer, P, "");
  EXPECT_EQ(value.GetLong(), 42);

  // A VARIANT that refers to itself ends the walk: the value stays and
  // nothing is written.
  VARIANT circle = Of(VT_BYREF | VT_VARIANT, 0);
  circle.pvarVal = &circle;
  Variable kept(static_cast<int32_t>(3));
  VARIANT2Variable(kept, &circle, P, "");
  EXPECT_EQ(kept.GetLong(), 3);
  // Writing stops in the same way as reading: the answer is 0 and the VARIANT keeps its type.
  EXPECT_EQ(UpdateVARIANT(&circle, kept, P), 0);
  EXPECT_EQ(circle.vt, VT_BYREF | VT_VARIANT);
  VARIANT back = Of(VT_BYREF | VT_VARIANT, 0);
  VARIANT forth = Of(VT_BYREF | VT_VARIANT, 0);
  // This circle takes two steps, so comparing a VARIANT only with its own target would not catch
  // it.
  back.pvarVal = &forth;
  forth.pvarVal = &back;
  VARIANT2Variable(kept, &back, P, "");
  EXPECT_EQ(UpdateVARIANT(&back, kept, P), 0);
  EXPECT_EQ(kept.GetLong(), 3);
}

TEST_F(ComVariantTest, ReferencedArrayIsResizedToTheVectorKeepingItsLowerBound) {
  // Three elements starting at index 5, so the indices run from 5 to 7 before the update.
  SAFEARRAY* array = IntArray({{3, 5}}, [](const std::vector<LONG>&) { return 0; });
  VARIANT byRef = Of(VT_BYREF | VT_ARRAY | VT_I4, 0);
  byRef.pparray = &array;
  Variable five(ZV_VECTOR, static_cast<int32_t>(5));
  for (int32_t i = 0; i < 4; ++i) five[i] = i + 1;
  // A fraction in an int array is cut toward zero, so 5.9 is stored as 5.
  five[4] = 5.9;
  EXPECT_EQ(UpdateVARIANT(&byRef, five, P), 1);
  LONG lower = 0, upper = 0;
  SafeArrayGetLBound(array, 1, &lower);
  SafeArrayGetUBound(array, 1, &upper);
  EXPECT_EQ(lower, 5);
  EXPECT_EQ(upper - lower + 1, 5);
  // With the lower bound kept at 5, five elements occupy indices 5 to 9, and script element 4 is
  // found at 5 + 4 = 9.
  EXPECT_EQ(ElementAt(array, {9}), 5);
  // The int element written back is the script element too.
  EXPECT_EQ(five[4].GetType(), ZV_INT);

  // A by-reference array keeps its type: a String does not replace it.
  Variable text(ZV_STRING, "abc");
  EXPECT_EQ(UpdateArrayVARIANT(&byRef, text, P), 0);
  EXPECT_EQ(byRef.vt, VT_BYREF | VT_ARRAY | VT_I4);

  // A byte array takes a String's bytes at its length.
  SAFEARRAY* bytes = SafeArrayCreateVector(VT_UI1, 2, 1);
  VARIANT byteRef = Of(VT_BYREF | VT_ARRAY | VT_UI1, 0);
  byteRef.pparray = &bytes;
  // The array begins with one element at index 2. Three bytes enlarge it to indices 2 to 4, and
  // the lower bound stays 2.
  EXPECT_EQ(UpdateVARIANT(&byteRef, text, P), 1);
  Variable back;
  VARIANT2Variable(back, &byteRef, P, "");
  EXPECT_EQ(Bytes(back), "abc");
  SafeArrayGetLBound(bytes, 1, &lower);
  EXPECT_EQ(lower, 2);
  // By-reference VARIANTs do not own their arrays, so the test destroys both itself.
  SafeArrayDestroy(bytes);
  SafeArrayDestroy(array);
}

TEST_F(ComVariantTest, TextAndVariantArraysAreWrittenElementByElement) {
  SAFEARRAY* texts = SafeArrayCreateVector(VT_BSTR, 0, 2);
  SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 2);
  Variable source(ZV_VECTOR, static_cast<int32_t>(2));
  // Text and number are mixed on purpose: the VARIANT array keeps each element's own type, while
  // the int array further down stops at the text.
  source[0] = "ab";
  source[1] = 7;
  VARIANT textArray = Of(VT_ARRAY | VT_BSTR, 0);
  textArray.parray = texts;
  VARIANT variantArray = Of(VT_ARRAY | VT_VARIANT, 0);
  variantArray.parray = variants;
  EXPECT_EQ(UpdateVARIANT(&textArray, source, P), 1);
  EXPECT_EQ(UpdateVARIANT(&variantArray, source, P), 1);

  LONG first = 0, second = 1;
  BSTR text = nullptr;
  ASSERT_EQ(SafeArrayGetElement(texts, &first, &text), S_OK);
  // The text's length is its characters, without a closing zero among them.
  EXPECT_EQ(SysStringLen(text), 2u);
  EXPECT_EQ(std::u16string(text), u"ab");
  // The element was handed out as a copy, so it is freed here, independently of the array.
  SysFreeString(text);
  VARIANT element;
  VariantInit(&element);
  ASSERT_EQ(SafeArrayGetElement(variants, &second, &element), S_OK);
  EXPECT_EQ(element.vt, VT_I4);
  EXPECT_EQ(element.lVal, 7);
  VariantClear(&element);

  // A text where a number belongs stores 0 and stops the walk.
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_I4, 0, 2);
  LONG five = 5, nine = 9;
  SafeArrayPutElement(numbers, &first, &five);
  SafeArrayPutElement(numbers, &second, &nine);
  // The array has one dimension, so a single LONG serves as the whole index list.
  LONG* indices = &first;
  // The first source element is the text "ab", so element 0 becomes 0 and the call answers 0. The
  // 7 that follows is never written, and the 9 remains.
  EXPECT_EQ(FillSafeArray(numbers, indices, 0, 1, source, VT_I4, P), 0);
  EXPECT_EQ(ElementAt(numbers, {0}), 0);
  EXPECT_EQ(ElementAt(numbers, {1}), 9);
  SafeArrayDestroy(numbers);
  // These VARIANTs hold their arrays directly, so clearing them destroys the arrays together with
  // their texts and nested values.
  VariantClear(&textArray);
  VariantClear(&variantArray);
}

TEST_F(ComVariantTest, ADispatchPointerBecomesAnObjectOfItsDeclaredClass) {
  CountedDispatch server;
  VARIANT v = Of(VT_DISPATCH, 0);
  // The pointer is lent without a reference, so v is never cleared in this test; clearing it would
  // release a reference it does not have.
  v.pdispVal = &server;
  Variable object;
  VARIANT2Variable(object, &v, P, "X_");
  ASSERT_EQ(object.GetType(), ZV_OBJECT);
  EXPECT_STREQ(object.GetClassName(), "FakeServer");
  EXPECT_EQ(FakeRunConstructorSeen, 1);
  // The flag is set only while the object is being made: the fake saw 1 during construction, and
  // it must be 0 again afterwards.
  EXPECT_EQ(ComObj::RunConstructor, 0);
  EXPECT_EQ(server.refs, 2u);  // the object's own reference

  VARIANT back;
  VariantInit(&back);
  Variable2VARIANT(&back, object, P);
  ASSERT_EQ(back.vt, VT_DISPATCH);
  EXPECT_EQ(back.pdispVal, &server);
  // The server's first reference, the script object's and the one held by the VARIANT make three.
  // VariantClear takes the last of these back.
  EXPECT_EQ(server.refs, 3u);
  VariantClear(&back);
  // The script class here has no destructor binding, so the native side is
  // let go by hand.
  ComObj* joined = dynamic_cast<ComObj*>(ZkPartnerOfObject(object.GetZObject()));
  ASSERT_NE(joined, nullptr);
  EXPECT_STREQ(joined->GetExt(), "X_");
  joined->BreakJoint();
  delete joined;
  // With the native object gone, only the server's first reference is left.
  EXPECT_EQ(server.refs, 1u);

  // A pointer over which no object can be made is reported, and the value
  // stays.
  CountedDispatch refusing(false);
  v.pdispVal = &refusing;
  Variable kept(static_cast<int32_t>(4));
  VARIANT2Variable(kept, &v, P, "");
  EXPECT_EQ(kept.GetLong(), 4);
  ASSERT_EQ(FakeComErrors.size(), 1u);
  EXPECT_EQ(FakeComErrors[0], COM_CANT_CREATE_JUST_HANDLE);
  // Whatever references the failed attempt took must have been given back.
  EXPECT_EQ(refusing.refs, 1u);
}

}  // namespace
