// COM value types: GUID texts, HRESULTs and their texts, BSTR layout,
// VARIANT copies and conversions, SAFEARRAY bounds and re-dimensioning,
// and the slot order of the interfaces.
#include <windows.h>

#include "platform/wincomobj.h"
#include "platform/wincomtypes.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace {

// Pins down the value types and helper calls of the COM layer by exact bytes, lengths, counts and
// error codes, because separately compiled callers depend on them. Small builders make VARIANTs of
// a given type, and one printer turns a VARIANT into text, so the conversion table can compare
// plain strings. A dispatch object with a visible reference count shows who owns what, and its
// value property gives conversions something to read. The tests free what they allocate, since
// leaks are part of what a sanitizer run checks.
std::u16string GuidText(REFGUID g) {
  OLECHAR text[GUID_STRING_CHARS + 1];
  EXPECT_EQ(StringFromGUID2(g, text, GUID_STRING_CHARS + 1), GUID_STRING_CHARS + 1);
  return text;
}

// Counts references; Release answers the count left.
class CountedDispatch : public IDispatch {
 public:
  // The 1 stands for the test itself; after balanced calls it has to read 1 again.
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes, as the object sits on the test's stack.
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 7;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // The value property is 12.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    // Answers only a property read of DISPID_VALUE with room for the result, so a conversion that
    // succeeds must have asked for exactly that.
    if (id != DISPID_VALUE || !(flags & DISPATCH_PROPERTYGET) || !result) return DISP_E_MEMBERNOTFOUND;
    result->vt = VT_I4;
    result->lVal = 12;
    return S_OK;
  }
};

TEST(ComGuid, TextIs38CharactersAndAZero) {
  OLECHAR text[40];
  // Fills the buffer with a non-zero pattern, so the zero found at text[38] must have been written
  // by the call.
  std::memset(text, 0x55, sizeof text);
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{00020400-0000-0000-C000-000000000046}");
  EXPECT_EQ(text[38], 0);
  // A buffer of 38 holds the characters but not the zero, so the call answers 0 instead of a cut
  // text.
  EXPECT_EQ(StringFromGUID2(IID_IDispatch, text, 38), 0);

  const GUID g = {0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
  EXPECT_EQ(GuidText(g), u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}");
  GUID back;
  // Hex digits are read without regard to case, though the text is written in upper case.
  ASSERT_EQ(CLSIDFromString(u"{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}", &back), NOERROR);
  EXPECT_TRUE(IsEqualGUID(back, g));
  ASSERT_EQ(IIDFromString(u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}", &back), S_OK);
  EXPECT_TRUE(back == g);
}

TEST(ComGuid, MalformedTextsAreRefused) {
  // The text with the misplaced dash still has 38 characters, so only a check of the dash
  // positions catches it. The last one has a sign where a digit belongs, which general number
  // parsers would accept.
  const char16_t* bad[] = {
      u"",
      u"1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809",     // no braces
      u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809",    // no closing brace
      u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}x",  // more after it
      u"{1A2B3C4D-5E6F-7081-92A3B4C5D6E7F8-09}",   // dash misplaced
      u"{1A2B3C4G-5E6F-7081-92A3-B4C5D6E7F809}",   // not hex
      u"{+A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}",
  };
  GUID g;
  for (const char16_t* text : bad) {
    // Both calls refuse the same texts but with different codes.
    EXPECT_EQ(CLSIDFromString(text, &g), CO_E_CLASSSTRING);
    EXPECT_EQ(IIDFromString(text, &g), E_INVALIDARG);
  }
  EXPECT_EQ(CLSIDFromString(nullptr, &g), CO_E_CLASSSTRING);
}

TEST(ComGuid, FreshGuidsAreRandomVersion4) {
  GUID a, b;
  ASSERT_EQ(CoCreateGuid(&a), S_OK);
  ASSERT_EQ(CoCreateGuid(&b), S_OK);
  EXPECT_FALSE(a == b);
  for (const GUID& g : {a, b}) {
    // The top four bits of Data3 hold the version, 4 for random GUIDs.
    EXPECT_EQ(g.Data3 >> 12, 4);
    // The top two bits must be binary 10, the standard variant: a byte such as 0x92 passes, as
    // 0x92 & 0xC0 is 0x80.
    EXPECT_EQ(g.Data4[0] & 0xC0, 0x80);
  }
}

TEST(ComResult, CodesAndTheirTexts) {
  EXPECT_TRUE(SUCCEEDED(S_OK));
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_FAIL));
  EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), E_ACCESSDENIED);
  // Compared as a DWORD, because an HRESULT is signed and codes with the top bit set are negative.
  EXPECT_EQ(DWORD(DISP_E_PARAMNOTFOUND), 0x80020004u);

  struct Case {
    HRESULT code;
    const char* text;
  } cases[] = {
      {CO_E_CLASSSTRING, "Invalid class string\r\n"},
      {REGDB_E_CLASSNOTREG, "Class not registered\r\n"},
      {REGDB_E_WRITEREGDB, "Could not write key to registry\r\n"},
      {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)\r\n"},
      {RPC_E_CANTCALLOUT_ININPUTSYNCCALL,
       "An outgoing call cannot be made since the application is dispatching an input-synchronous call.\r\n"},
      {DISP_E_EXCEPTION, "Exception occurred.\r\n"},
      {DISP_E_BADPARAMCOUNT, "Invalid number of parameters.\r\n"},
      {E_NOINTERFACE, "No such interface supported\r\n"},
      {E_INVALIDARG, "The parameter is incorrect.\r\n"},  // a Win32 code's text
      {HRESULT(ERROR_BADDB), "The configuration registry database is corrupt.\r\n"},
  };
  char buffer[256];
  for (const Case& c : cases) {
    // The answered length leaves out the zero, so the string is built from exactly n characters,
    // including the line end. The table mixes HRESULTs with one bare Win32 code, and the same
    // lookup serves both.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(c.code), 0, buffer, sizeof buffer, nullptr);
    EXPECT_EQ(std::string(buffer, n), c.text) << std::hex << c.code;
  }
  // Every HRESULT the layer names has a text.
  const HRESULT named[] = {E_UNEXPECTED, E_NOTIMPL, E_POINTER, E_ABORT, E_FAIL, E_OUTOFMEMORY,
                           RPC_E_DISCONNECTED, DISP_E_UNKNOWNINTERFACE, DISP_E_MEMBERNOTFOUND,
                           DISP_E_PARAMNOTFOUND, DISP_E_TYPEMISMATCH, DISP_E_UNKNOWNNAME, DISP_E_NONAMEDARGS,
                           DISP_E_BADVARTYPE, DISP_E_OVERFLOW, DISP_E_BADINDEX, DISP_E_UNKNOWNLCID,
                           DISP_E_ARRAYISLOCKED, DISP_E_PARAMNOTOPTIONAL, TYPE_E_INVDATAREAD,
                           TYPE_E_ELEMENTNOTFOUND, OLE_E_WRONGCOMPOBJ, CLASS_E_CLASSNOTAVAILABLE,
                           REGDB_E_READREGDB, CONNECT_E_NOCONNECTION, CONNECT_E_ADVISELIMIT,
                           CONNECT_E_CANNOTCONNECT, CO_E_SERVER_EXEC_FAILURE};
  // Checks only that a text exists, not its wording.
  for (HRESULT code : named)
    EXPECT_GT(FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, DWORD(code), 0, buffer, sizeof buffer, nullptr),
              0u)
        << std::hex << code;
}

TEST(ComLocale, TheUsersLocaleIsEnglishUs) {
  // The sublanguage sits above the ten bits of the primary language: (1 << 10) | 9 is 0x0409.
  EXPECT_EQ(GetUserDefaultLCID(), 0x0409u);
  EXPECT_EQ(GetSystemDefaultLCID(), 0x0409u);
}

// A BSTR points at its first character, and the 4-byte count lies directly before it. The count is
// in bytes and leaves out the closing zero.
DWORD Prefix(BSTR s) {
  DWORD n;
  std::memcpy(&n, reinterpret_cast<BYTE*>(s) - 4, 4);
  return n;
}

TEST(ComBstr, ByteCountPrecedesTheTextAndAZeroFollows) {
  BSTR s = SysAllocString(u"abc");
  ASSERT_NE(s, nullptr);
  // Three characters of two bytes each.
  EXPECT_EQ(Prefix(s), 6u);
  EXPECT_EQ(SysStringLen(s), 3u);
  EXPECT_EQ(SysStringByteLen(s), 6u);
  EXPECT_EQ(s[3], 0);
  SysFreeString(s);

  // Zeros inside are kept; an odd byte count is no whole character.
  BSTR z = SysAllocStringLen(u"ab\0cd", 5);
  EXPECT_EQ(SysStringLen(z), 5u);
  EXPECT_EQ(z[3], u'c');
  BSTR b = SysAllocStringByteLen("abc", 3);
  EXPECT_EQ(Prefix(b), 3u);
  // 3 bytes / 2 rounds down to 1 character, while the prefix keeps the exact 3.
  EXPECT_EQ(SysStringLen(b), 1u);
  // Two zero bytes follow the data, so the text ends in a whole zero character even after an odd
  // count.
  EXPECT_EQ(std::memcmp(b, "abc\0\0", 5), 0);
  // A null source only reserves the length; the caller fills in the characters.
  BSTR blank = SysAllocStringLen(nullptr, 4);
  EXPECT_EQ(SysStringLen(blank), 4u);

  // Re-allocating from the string's own text.
  EXPECT_TRUE(SysReAllocString(&z, z + 3));
  EXPECT_EQ(std::u16string(z), u"cd");
  EXPECT_EQ(SysStringLen(z), 2u);

  // A null text gives a null BSTR, and null reads as an empty string in the length call and may be
  // freed.
  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  SysFreeString(z);
  SysFreeString(b);
  SysFreeString(blank);
}

TEST(ComVariant, LayoutAndOwnership) {
  // An 8-byte header and an 8-byte union; this is the size with 4-byte pointers.
  EXPECT_EQ(sizeof(VARIANT), 16u);
  EXPECT_EQ(offsetof(VARIANT, lVal), 8u);
  EXPECT_EQ(offsetof(VARIANT, dblVal), 8u);

  VARIANT a, b;
  VariantInit(&a);
  VariantInit(&b);
  EXPECT_EQ(a.vt, VT_EMPTY);
  a.vt = VT_BSTR;
  a.bstrVal = SysAllocString(u"text");
  ASSERT_EQ(VariantCopy(&b, &a), S_OK);
  // Each VARIANT gets its own string, so both can be cleared.
  EXPECT_NE(b.bstrVal, a.bstrVal);
  EXPECT_EQ(std::u16string(b.bstrVal), u"text");

  // Copying over a value clears it first; clearing releases a reference.
  CountedDispatch object;
  VARIANT d;
  VariantInit(&d);
  d.vt = VT_DISPATCH;
  d.pdispVal = &object;
  // Gives d a reference of its own: 2 now, 3 after the copy, and back to 1 once both are cleared.
  object.AddRef();
  // b still holds the string from above, which the copy has to free before it overwrites the
  // pointer.
  ASSERT_EQ(VariantCopy(&b, &d), S_OK);
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(VariantClear(&b), S_OK);
  EXPECT_EQ(VariantClear(&d), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(b.vt, VT_EMPTY);
  VariantClear(&a);

  // A by-reference value is not owned; VariantCopyInd copies what it points at.
  LONG target = 41;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I4 | VT_BYREF;
  ref.plVal = &target;
  ASSERT_EQ(VariantCopyInd(&b, &ref), S_OK);
  EXPECT_EQ(b.vt, VT_I4);
  EXPECT_EQ(b.lVal, 41);
  EXPECT_EQ(VariantClear(&ref), S_OK);
  EXPECT_EQ(target, 41);
}

// Stores the number in the union member that belongs to the type. VT_BOOL shares the 16-bit member
// with VT_I2, so true is given as -1; VT_EMPTY and VT_NULL fall to the default, and their number
// has no meaning.
VARIANT Int(VARTYPE vt, LONGLONG v) {
  VARIANT x;
  VariantInit(&x);
  x.vt = vt;
  switch (vt) {
    case VT_I2: case VT_BOOL: x.iVal = SHORT(v); break;
    case VT_UI1: x.bVal = BYTE(v); break;
    case VT_I8: x.llVal = v; break;
    default: x.lVal = LONG(v); break;
  }
  return x;
}
VARIANT Real(double d) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_R8;
  x.dblVal = d;
  return x;
}
// The caller owns the new string and must clear the VARIANT.
VARIANT Text(const char16_t* s) {
  VARIANT x;
  VariantInit(&x);
  x.vt = VT_BSTR;
  x.bstrVal = SysAllocString(s);
  return x;
}

// The converted value as a number (integer types) or text (VT_BSTR).
std::string Shown(const VARIANT& v) {
  // The quotes keep the text "5" apart from the number 5. Types without a case are read as 32-bit
  // integers, so a wider type needs a case of its own.
  switch (v.vt) {
    case VT_BSTR: {
      std::string s;
      for (UINT i = 0; i < SysStringLen(v.bstrVal); ++i) s += char(v.bstrVal[i]);
      return "\"" + s + "\"";
    }
    case VT_I2: case VT_BOOL: return std::to_string(v.iVal);
    case VT_UI1: return std::to_string(v.bVal);
    case VT_UI4: return std::to_string(v.ulVal);
    // Prints six decimals, hence "2.250000" for 2.25 in the table.
    case VT_R8: return std::to_string(v.dblVal);
    case VT_EMPTY: return "empty";
    default: return std::to_string(v.lVal);
  }
}

TEST(ComVariant, ChangeType) {
  struct Case {
    VARIANT from;
    VARTYPE to;
    USHORT flags;
    HRESULT result;
    const char* shown;
  } cases[] = {
      {Int(VT_I4, 5), VT_BSTR, 0, S_OK, "\"5\""},
      {Int(VT_I4, -17), VT_BSTR, 0, S_OK, "\"-17\""},
      {Real(1.5), VT_BSTR, 0, S_OK, "\"1.5\""},
      {Int(VT_BOOL, -1), VT_BSTR, 0, S_OK, "\"-1\""},
      {Int(VT_BOOL, -1), VT_BSTR, VARIANT_ALPHABOOL, S_OK, "\"True\""},
      {Int(VT_BOOL, -1), VT_I4, 0, S_OK, "-1"},
      {Int(VT_I4, 7), VT_BOOL, 0, S_OK, "-1"},
      {Int(VT_I4, 0), VT_BOOL, 0, S_OK, "0"},
      {Real(2.5), VT_I4, 0, S_OK, "2"},  // halves to the even neighbour
      {Real(3.5), VT_I4, 0, S_OK, "4"},
      {Real(-2.5), VT_I4, 0, S_OK, "-2"},
      {Int(VT_I4, 70000), VT_I2, 0, DISP_E_OVERFLOW, "empty"},
      {Int(VT_I4, -1), VT_UI4, 0, DISP_E_OVERFLOW, "empty"},
      {Int(VT_I4, 255), VT_UI1, 0, S_OK, "255"},
      {Int(VT_I4, 256), VT_UI1, 0, DISP_E_OVERFLOW, "empty"},
      {Real(3e10), VT_I4, 0, DISP_E_OVERFLOW, "empty"},
      {Text(u" 42 "), VT_I4, 0, S_OK, "42"},
      {Text(u"-3"), VT_I2, 0, S_OK, "-3"},
      {Text(u"2.25"), VT_R8, 0, S_OK, "2.250000"},
      {Text(u"true"), VT_BOOL, 0, S_OK, "-1"},
      {Text(u"4294967295"), VT_UI4, 0, S_OK, "4294967295"},
      {Text(u"4294967296"), VT_UI4, 0, DISP_E_OVERFLOW, "empty"},
      {Text(u"x1"), VT_I4, 0, DISP_E_TYPEMISMATCH, "empty"},
      {Text(u"inf"), VT_R8, 0, DISP_E_TYPEMISMATCH, "empty"},
      {Text(u""), VT_I4, 0, DISP_E_TYPEMISMATCH, "empty"},
      {Int(VT_EMPTY, 0), VT_I4, 0, S_OK, "0"},
      {Int(VT_EMPTY, 0), VT_BSTR, 0, S_OK, "\"\""},
      {Int(VT_NULL, 0), VT_I4, 0, DISP_E_TYPEMISMATCH, "empty"},
  };
  // Taken by non-const reference because the loop clears each source, which frees the strings made
  // by Text().
  for (Case& c : cases) {
    VARIANT out;
    VariantInit(&out);
    EXPECT_EQ(VariantChangeType(&out, &c.from, c.flags, c.to), c.result) << Shown(c.from) << " to " << c.to;
    if (SUCCEEDED(c.result)) {
      EXPECT_EQ(out.vt, c.to);
    }
    // A failed conversion must leave the target as it was initialised, which shows as "empty";
    // 70000 as VT_I2, for example, exceeds 32767.
    EXPECT_EQ(Shown(out), c.shown) << Shown(c.from) << " to " << c.to;
    VariantClear(&out);
    VariantClear(&c.from);
  }
}

TEST(ComVariant, ChangeTypeInPlaceByReferenceAndThroughTheValueProperty) {
  VARIANT v = Text(u"123");
  // Source and target are the same VARIANT, so the string has to be read before it is freed and
  // replaced.
  ASSERT_EQ(VariantChangeType(&v, &v, 0, VT_I4), S_OK);
  EXPECT_EQ(v.vt, VT_I4);
  EXPECT_EQ(v.lVal, 123);

  SHORT target = 9;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_I2 | VT_BYREF;
  ref.piVal = &target;
  ASSERT_EQ(VariantChangeType(&v, &ref, 0, VT_BSTR), S_OK);
  EXPECT_EQ(Shown(v), "\"9\"");
  VariantClear(&v);

  CountedDispatch object;
  VARIANT d;
  VariantInit(&d);
  d.vt = VT_DISPATCH;
  // No reference is added here: d merely borrows the object, and for that reason is never cleared.
  d.pdispVal = &object;
  // The object itself is no number, so the conversion reads its value property and gets 12.
  ASSERT_EQ(VariantChangeType(&v, &d, 0, VT_I4), S_OK);
  EXPECT_EQ(v.lVal, 12);
  // The flag forbids reading the value property, which leaves nothing to convert.
  EXPECT_EQ(VariantChangeType(&v, &d, VARIANT_NOVALUEPROP, VT_I4), DISP_E_TYPEMISMATCH);
  ASSERT_EQ(VariantChangeType(&v, &d, 0, VT_UNKNOWN), S_OK);
  // The VT_UNKNOWN result owns a reference, and clearing it gives the reference back.
  EXPECT_EQ(object.refs, 2u);
  VariantClear(&v);
  EXPECT_EQ(object.refs, 1u);
}

TEST(ComSafeArray, BoundsElementsAndLayout) {
  // Two dimensions, left to right: 2 elements from 1, 3 elements from 1.
  SAFEARRAYBOUND bounds[2] = {{2, 1}, {3, 1}};
  SAFEARRAY* psa = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(psa, nullptr);
  EXPECT_EQ(SafeArrayGetDim(psa), 2u);
  EXPECT_EQ(SafeArrayGetElemsize(psa), 4u);
  LONG low, high;
  struct Bound {
    UINT dim;
    LONG low, high;
  } expected[] = {{1, 1, 2}, {2, 1, 3}};
  // Dimensions count from 1, and the upper bound is inclusive: 3 elements from 1 end at 1 + 3 - 1
  // = 3.
  for (const Bound& b : expected) {
    ASSERT_EQ(SafeArrayGetLBound(psa, b.dim, &low), S_OK);
    ASSERT_EQ(SafeArrayGetUBound(psa, b.dim, &high), S_OK);
    EXPECT_EQ(low, b.low);
    EXPECT_EQ(high, b.high);
  }
  EXPECT_EQ(SafeArrayGetLBound(psa, 3, &low), DISP_E_BADINDEX);

  for (LONG i = 1; i <= 2; ++i)
    for (LONG j = 1; j <= 3; ++j) {
      LONG at[2] = {i, j};
      // Encodes both indices in the value, so 23 can only come from element (2, 3).
      LONG value = i * 10 + j;
      ASSERT_EQ(SafeArrayPutElement(psa, at, &value), S_OK);
    }
  // The first index varies fastest.
  LONG* data;
  ASSERT_EQ(SafeArrayAccessData(psa, reinterpret_cast<void**>(&data)), S_OK);
  // Element (i, j) lies at (i - 1) + 2 * (j - 1), so (2, 3) is at 1 + 4 = 5, the last place.
  const LONG layout[6] = {11, 21, 12, 22, 13, 23};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], layout[k]) << k;
  // SafeArrayAccessData() locks the array, and a locked array cannot be destroyed while its data
  // pointer is in use.
  EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(psa), S_OK);
  // Fails because the one lock is already gone; the count does not drop below zero.
  EXPECT_EQ(SafeArrayUnaccessData(psa), E_UNEXPECTED);

  LONG at[2] = {2, 3}, value = 0;
  ASSERT_EQ(SafeArrayGetElement(psa, at, &value), S_OK);
  EXPECT_EQ(value, 23);
  // The first pair is below the lower bound of dimension 1, the second above the upper bound of
  // dimension 2.
  LONG outside[2][2] = {{0, 1}, {1, 4}};
  for (LONG* o : outside) EXPECT_EQ(SafeArrayGetElement(psa, o, &value), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(ComSafeArray, RedimKeepsTheLowerBoundAndTheElements) {
  SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 5, 3);
  ASSERT_NE(psa, nullptr);
  VARTYPE vt;
  ASSERT_EQ(SafeArrayGetVartype(psa, &vt), S_OK);
  EXPECT_EQ(vt, VT_BSTR);
  const char16_t* texts[] = {u"five", u"six", u"seven"};
  for (LONG i = 0; i < 3; ++i) {
    LONG at = 5 + i;
    BSTR s = SysAllocString(texts[i]);
    // For strings the BSTR itself is passed, not a pointer to it as for the LONG values above.
    ASSERT_EQ(SafeArrayPutElement(psa, &at, s), S_OK);  // the array takes a copy
    SysFreeString(s);
  }
  // Only the count of 6 is used. The lower bound stays 5 and not -2, so the array now runs from 5
  // to 5 + 6 - 1 = 10.
  SAFEARRAYBOUND grown = {6, -2};
  ASSERT_EQ(SafeArrayRedim(psa, &grown), S_OK);
  LONG low, high;
  SafeArrayGetLBound(psa, 1, &low);
  SafeArrayGetUBound(psa, 1, &high);
  EXPECT_EQ(low, 5);
  EXPECT_EQ(high, 10);
  LONG at = 7;
  BSTR got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(psa, &at, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"seven");
  SysFreeString(got);
  at = 10;
  ASSERT_EQ(SafeArrayGetElement(psa, &at, &got), S_OK);
  // Elements added by growing start out as null strings.
  EXPECT_EQ(got, nullptr);

  // Shrinking frees the strings cut off (the sanitizer build sees a leak).
  SAFEARRAYBOUND shrunk = {1, 0};
  ASSERT_EQ(SafeArrayRedim(psa, &shrunk), S_OK);
  SafeArrayGetUBound(psa, 1, &high);
  EXPECT_EQ(high, 5);
  ASSERT_EQ(SafeArrayLock(psa), S_OK);
  EXPECT_EQ(SafeArrayRedim(psa, &grown), DISP_E_ARRAYISLOCKED);
  SafeArrayUnlock(psa);

  // Copies are deep; a VARIANT owns its array.
  VARIANT v, copy;
  VariantInit(&v);
  VariantInit(&copy);
  v.vt = VT_ARRAY | VT_BSTR;
  // From here v owns the array, so clearing v destroys it and psa must not be destroyed
  // separately.
  v.parray = psa;
  ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
  EXPECT_NE(copy.parray, psa);
  at = 5;
  ASSERT_EQ(SafeArrayGetElement(copy.parray, &at, &got), S_OK);
  EXPECT_EQ(std::u16string(got), u"five");
  SysFreeString(got);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(ComTaskMemory, ReallocKeepsTheContent) {
  char* p = static_cast<char*>(CoTaskMemAlloc(4));
  ASSERT_NE(p, nullptr);
  // The four bytes include the zero that the string comparison below relies on.
  std::memcpy(p, "abc", 4);
  // The block may move, so only the returned pointer is used from here on.
  p = static_cast<char*>(CoTaskMemRealloc(p, 4096));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p, "abc");
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

// A client compiled anywhere calls slot n of the table: the slots must be
// those of the COM interfaces (IUnknown 0-2, then GetTypeInfoCount).
TEST(ComInterfaces, SlotOrderIsTheInterfaceOrder) {
  CountedDispatch object;
  // The first word of the object is the pointer to its function table.
  void** table = *reinterpret_cast<void***>(static_cast<IDispatch*>(&object));
  // The slots are called as plain functions with the object as first argument, which fits only
  // where the calling convention passes the object that way.
  typedef ULONG (*RefSlot)(IDispatch*);
  typedef HRESULT (*CountSlot)(IDispatch*, UINT*);
  EXPECT_EQ(reinterpret_cast<RefSlot>(table[1])(&object), 2u);  // AddRef
  EXPECT_EQ(reinterpret_cast<RefSlot>(table[2])(&object), 1u);  // Release
  UINT count = 0;
  EXPECT_EQ(reinterpret_cast<CountSlot>(table[3])(&object, &count), S_OK);
  EXPECT_EQ(count, 7u);
  // Two pointers and two 32-bit counts make 4 * 4 = 16 bytes with 4-byte pointers.
  EXPECT_EQ(sizeof(DISPPARAMS), 16u);
  EXPECT_EQ(sizeof(EXCEPINFO), 32u);
}

}  // namespace
