// The value codec of the local-server transport: every carried VARIANT type
// crosses and comes back as the same bytes, by-reference arguments point
// into cells the reader owns, write-back replaces the caller's value, and
// damaged input is refused with RPC_E_INVALID_DATA.
#include <windows.h>

#include "com/remote/ComMessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace zk::comremote;

namespace {

// Sends values through MessageWriter and MessageReader and checks the result mostly by encoding it
// again and comparing bytes, which covers nested content without a comparison per type. Values()
// feeds both the round-trip test and the one that cuts each encoding short, while hand-written
// byte strings cover damage a writer would not produce. ListMarshal and Counted take the place of
// a connection and a remote object, so reference counts can be read directly. Whatever a case
// allocates is owned by its VARIANT and has to be cleared by the test.
BSTR Bstr(const char16_t* text) { return SysAllocString(text); }

// The type is set before `fill` runs, so the callback only supplies the matching union member. The
// result is a plain copy whose strings and arrays now belong to the caller.
VARIANT Make(VARTYPE vt, const std::function<void(VARIANT&)>& fill) {
  VARIANT v;
  VariantInit(&v);
  v.vt = vt;
  fill(v);
  return v;
}

SAFEARRAY* Array2x3(VARTYPE vt, LONG lbound0, LONG lbound1) {
  // Each bound is a count followed by a lower bound: two elements from lbound0, three from
  // lbound1, six in all.
  SAFEARRAYBOUND bounds[2] = {{2, lbound0}, {3, lbound1}};
  return SafeArrayCreate(vt, 2, bounds);
}

// With `byRef` false a by-reference argument is written as the value it points to; with true the
// reference flag is kept. Without a marshal, interfaces have nowhere to go.
std::string Encode(const VARIANT& v, bool byRef = false, ObjectMarshal* marshal = nullptr) {
  MessageWriter w(marshal);
  EXPECT_EQ(w.Variant(v, byRef), S_OK);
  return w.Take();
}

// Interfaces cross as numbered references to objects kept in a list.
class ListMarshal : public ObjectMarshal {
 public:
  // Holds one reference per entry. An object's number is its position plus one, so 0 is never a
  // valid number.
  std::vector<IUnknown*> objects;
  HRESULT Export(IUnknown* object, REFIID iid, ObjectRef* ref) override {
    object->AddRef();
    objects.push_back(object);
    *ref = {RefOwner::Sender, uint32_t(objects.size()), iid};
    return S_OK;
  }
  HRESULT Import(const ObjectRef& ref, void** out) override {
    // Checks both ends before subtracting one, since 0 would wrap round to a huge index.
    if (ref.objectId == 0 || ref.objectId > objects.size()) return RPC_E_INVALID_DATA;
    // The reader gets a reference of its own; the list keeps the one taken by Export.
    objects[ref.objectId - 1]->AddRef();
    *out = objects[ref.objectId - 1];
    return S_OK;
  }
  ~ListMarshal() {
    for (IUnknown* o : objects) o->Release();
  }
};

// Release only counts down and deletes nothing, so an instance can live on the stack and its count
// can be read at any time.
class Counted : public IDispatch {
 public:
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

struct RoundTrip {
  const char* name;
  // A factory and not a stored value, because each test clears what it gets and needs a fresh one.
  std::function<VARIANT()> make;
};

// The order matters: ValuesAndBoundsAreKept picks the 2x3 array by its position, 19, so new
// entries belong after it.
std::vector<RoundTrip> Values() {
  return {
      {"empty", [] { return Make(VT_EMPTY, [](VARIANT&) {}); }},
      {"null", [] { return Make(VT_NULL, [](VARIANT&) {}); }},
      {"i1", [] { return Make(VT_I1, [](VARIANT& v) { v.cVal = -5; }); }},
      {"ui1", [] { return Make(VT_UI1, [](VARIANT& v) { v.bVal = 0xFE; }); }},
      {"i2", [] { return Make(VT_I2, [](VARIANT& v) { v.iVal = -30000; }); }},
      {"ui2", [] { return Make(VT_UI2, [](VARIANT& v) { v.uiVal = 65000; }); }},
      {"i4", [] { return Make(VT_I4, [](VARIANT& v) { v.lVal = -123456789; }); }},
      {"ui4", [] { return Make(VT_UI4, [](VARIANT& v) { v.ulVal = 0xFFFFFFFFu; }); }},
      {"int", [] { return Make(VT_INT, [](VARIANT& v) { v.intVal = 77; }); }},
      {"uint", [] { return Make(VT_UINT, [](VARIANT& v) { v.uintVal = 78; }); }},
      {"r4", [] { return Make(VT_R4, [](VARIANT& v) { v.fltVal = 1.5f; }); }},
      {"r8", [] { return Make(VT_R8, [](VARIANT& v) { v.dblVal = -2.25e300; }); }},
      {"cy", [] { return Make(VT_CY, [](VARIANT& v) { v.cyVal.int64 = 123456789012LL; }); }},
      {"date", [] { return Make(VT_DATE, [](VARIANT& v) { v.date = 45000.5; }); }},
      {"bool", [] { return Make(VT_BOOL, [](VARIANT& v) { v.boolVal = VARIANT_TRUE; }); }},
      {"error", [] { return Make(VT_ERROR, [](VARIANT& v) { v.scode = DISP_E_PARAMNOTFOUND; }); }},
      {"bstr", [] { return Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = Bstr(u"h\u00e9llo"); }); }},
      {"bstr with a zero and an odd byte",
       [] { return Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringByteLen("a\0b", 3); }); }},
      {"null bstr", [] { return Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = nullptr; }); }},
      {"2x3 i4 array", [] {
         return Make(VT_ARRAY | VT_I4, [](VARIANT& v) {
           v.parray = Array2x3(VT_I4, 1, -2);
           LONG* data = static_cast<LONG*>(v.parray->pvData);
           // Fills memory order with 0, 11, 22, 33, 44, 55, so a value reveals its position.
           for (int i = 0; i < 6; ++i) data[i] = i * 11;
         });
       }},
      {"bstr vector", [] {
         return Make(VT_ARRAY | VT_BSTR, [](VARIANT& v) {
           v.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
           // The second element stays null, which puts a null string inside an array as well.
           static_cast<BSTR*>(v.parray->pvData)[0] = Bstr(u"one");
         });
       }},
      {"variant vector with an array inside", [] {
         return Make(VT_ARRAY | VT_VARIANT, [](VARIANT& v) {
           // The lower bound is 5, but pvData is indexed from 0 whatever the bounds are.
           v.parray = SafeArrayCreateVector(VT_VARIANT, 5, 2);
           VARIANT* items = static_cast<VARIANT*>(v.parray->pvData);
           items[0].vt = VT_BSTR;
           items[0].bstrVal = Bstr(u"in");
           items[1].vt = VT_ARRAY | VT_UI1;
           items[1].parray = SafeArrayCreateVector(VT_UI1, 0, 3);
         });
       }},
      {"null array", [] { return Make(VT_ARRAY | VT_R8, [](VARIANT& v) { v.parray = nullptr; }); }},
  };
}

TEST(ComMessageTest, EveryCarriedTypeComesBackAsTheSameBytes) {
  for (const RoundTrip& c : Values()) {
    SCOPED_TRACE(c.name);
    VARIANT original = c.make();
    const std::string bytes = Encode(original);
    MessageReader r(bytes.data(), bytes.size());
    VARIANT back;
    ASSERT_EQ(r.Variant(&back), S_OK);
    // A reader that stopped early could still return a plausible value, so the whole encoding has
    // to be consumed.
    EXPECT_TRUE(r.AtEnd());
    EXPECT_EQ(back.vt, original.vt);
    // Equal bytes after a second encoding show that type, content and bounds all survived.
    EXPECT_EQ(Encode(back), bytes);
    VariantClear(&back);
    VariantClear(&original);
  }
}

TEST(ComMessageTest, ValuesAndBoundsAreKept) {
  // Three bytes with a zero in the middle: neither a terminator search nor a count of whole
  // characters would give the right length.
  VARIANT text = Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = SysAllocStringByteLen("a\0b", 3); });
  std::string bytes = Encode(text);
  MessageReader r1(bytes.data(), bytes.size());
  VARIANT back;
  ASSERT_EQ(r1.Variant(&back), S_OK);
  EXPECT_EQ(SysStringByteLen(back.bstrVal), 3u);
  EXPECT_EQ(std::memcmp(back.bstrVal, "a\0b", 3), 0);
  VariantClear(&back);
  VariantClear(&text);

  VARIANT array = Values()[19].make();
  bytes = Encode(array);
  MessageReader r2(bytes.data(), bytes.size());
  ASSERT_EQ(r2.Variant(&back), S_OK);
  LONG lower = 0, upper = 0;
  EXPECT_EQ(SafeArrayGetLBound(back.parray, 1, &lower), S_OK);
  EXPECT_EQ(SafeArrayGetUBound(back.parray, 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 2);
  EXPECT_EQ(SafeArrayGetLBound(back.parray, 2, &lower), S_OK);
  EXPECT_EQ(lower, -2);
  // The first index varies fastest in memory. With lower bounds 1 and -2 the offset is (2 - 1) +
  // (0 + 2) * 2 = 5, and the fill put 5 * 11 = 55 there.
  LONG at[2] = {2, 0};
  LONG item = 0;
  EXPECT_EQ(SafeArrayGetElement(back.parray, at, &item), S_OK);
  EXPECT_EQ(item, 55);  // (2, 0) is the sixth element in memory
  VariantClear(&back);
  VariantClear(&array);
}

TEST(ComMessageTest, ByReferenceArgumentsPointIntoCellsAndWriteBack) {
  LONG number = 21;
  BSTR text = Bstr(u"old");
  VARIANT inner = Make(VT_I2, [](VARIANT& v) { v.iVal = 4; });
  SAFEARRAY* vector = SafeArrayCreateVector(VT_I4, 0, 3);
  struct Case {
    const char* name;
    VARIANT arg;
  } cases[] = {
      {"long", Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; })},
      {"bstr", Make(VT_BYREF | VT_BSTR, [&](VARIANT& v) { v.pbstrVal = &text; })},
      {"variant", Make(VT_BYREF | VT_VARIANT, [&](VARIANT& v) { v.pvarVal = &inner; })},
      {"array", Make(VT_BYREF | VT_ARRAY | VT_I4, [&](VARIANT& v) { v.pparray = &vector; })},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Encode(c.arg, true);
    MessageReader r(bytes.data(), bytes.size());
    // Owns the storage that the decoded pointers refer to, so it has to outlive every use of
    // `decoded`.
    ByRefCells cells;
    VARIANT decoded;
    ASSERT_EQ(r.Variant(&decoded, &cells), S_OK);
    EXPECT_EQ(decoded.vt, c.arg.vt);
    // The server's callee changes the value in place; its answer is the
    // value without the reference, which the client stores back.
    switch (c.arg.vt & ~VT_BYREF) {
      case VT_I4: *decoded.plVal *= 2; break;
      case VT_BSTR: SysReAllocString(decoded.pbstrVal, u"new"); break;
      case VT_VARIANT:
        // The old content is cleared before the type is overwritten, otherwise anything it owned
        // would be lost.
        VariantClear(decoded.pvarVal);
        decoded.pvarVal->vt = VT_BSTR;
        decoded.pvarVal->bstrVal = Bstr(u"changed type");
        break;
      default: {
        // Grows the array from three elements to five, so the write-back has to replace the
        // caller's array and not just copy elements into it.
        SAFEARRAYBOUND five = {5, 0};
        EXPECT_EQ(SafeArrayRedim(*decoded.pparray, &five), S_OK);
      }
    }
    const std::string answer = Encode(decoded, false);
    MessageReader back(answer.data(), answer.size());
    VARIANT value;
    ASSERT_EQ(back.Variant(&value), S_OK);
    EXPECT_EQ(StoreByRef(&c.arg, &value), S_OK);
  }
  // 21 doubled in the cell and stored back. The checks come after the loop because they look at
  // the caller's own variables.
  EXPECT_EQ(number, 42);
  EXPECT_EQ(std::u16string(text), u"new");
  // A by-reference VARIANT may come back with another type, here a string in place of a short. A
  // typed reference may not, as the next test shows.
  EXPECT_EQ(inner.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(inner.bstrVal), u"changed type");
  LONG upper = 0;
  EXPECT_EQ(SafeArrayGetUBound(vector, 1, &upper), S_OK);
  EXPECT_EQ(upper, 4);  // a by-reference 3-array written with 5 values has 5
  SysFreeString(text);
  VariantClear(&inner);
  SafeArrayDestroy(vector);
}

TEST(ComMessageTest, WriteBackOfAnotherTypeIsRefused) {
  LONG number = 3;
  VARIANT target = Make(VT_BYREF | VT_I4, [&](VARIANT& v) { v.plVal = &number; });
  VARIANT value = Make(VT_BSTR, [](VARIANT& v) { v.bstrVal = Bstr(u"x"); });
  EXPECT_EQ(StoreByRef(&target, &value), RPC_E_INVALID_DATA);
  EXPECT_EQ(number, 3);
  // The rejected value is consumed as well, so the caller has no string left to free.
  EXPECT_EQ(value.vt, VT_EMPTY);
}

TEST(ComMessageTest, InterfacesCrossAsReferences) {
  // Declared before the marshal and so destroyed after it, which matters because the marshal's
  // destructor still releases this object.
  Counted object;
  ListMarshal marshal;
  VARIANT v = Make(VT_DISPATCH, [&](VARIANT& x) { x.pdispVal = &object; });
  const std::string bytes = Encode(v, false, &marshal);
  EXPECT_EQ(object.refs, 2u);  // the export's
  MessageReader r(bytes.data(), bytes.size(), &marshal);
  VARIANT back;
  // Reading takes a third reference and VariantClear gives it back, so the count is 2 again at the
  // end.
  ASSERT_EQ(r.Variant(&back), S_OK);
  EXPECT_EQ(back.pdispVal, &object);
  VariantClear(&back);
  // Without a connection an interface cannot be read.
  MessageReader alone(bytes.data(), bytes.size());
  EXPECT_EQ(alone.Variant(&back), RPC_E_INVALID_DATA);
  EXPECT_EQ(object.refs, 2u);
}

TEST(ComMessageTest, ExcepinfoCrosses) {
  // The help file string stays null and must arrive as null, not as an empty string.
  EXCEPINFO info = {};
  info.wCode = 1001;
  info.bstrSource = Bstr(u"Server");
  info.bstrDescription = Bstr(u"went wrong");
  info.dwHelpContext = 7;
  info.scode = E_FAIL;
  MessageWriter w;
  w.Excepinfo(info);
  const std::string bytes = w.Take();
  MessageReader r(bytes.data(), bytes.size());
  EXCEPINFO back;
  ASSERT_EQ(r.Excepinfo(&back), S_OK);
  EXPECT_EQ(back.wCode, 1001);
  EXPECT_EQ(std::u16string(back.bstrSource), u"Server");
  EXPECT_EQ(std::u16string(back.bstrDescription), u"went wrong");
  EXPECT_EQ(back.bstrHelpFile, nullptr);
  EXPECT_EQ(back.dwHelpContext, 7u);
  EXPECT_EQ(back.scode, E_FAIL);
  for (BSTR b : {info.bstrSource, info.bstrDescription, back.bstrSource, back.bstrDescription}) SysFreeString(b);
  // Every length from 0 to one byte short of the full record has to be refused, whichever field
  // the cut falls in.
  for (size_t n = 0; n < bytes.size(); ++n) {
    MessageReader cut(bytes.data(), n);
    EXPECT_EQ(cut.Excepinfo(&back), RPC_E_INVALID_DATA);
  }
}

TEST(ComMessageTest, EveryCutOfAValueIsRefused) {
  for (const RoundTrip& c : Values()) {
    SCOPED_TRACE(c.name);
    VARIANT original = c.make();
    const std::string bytes = Encode(original);
    VariantClear(&original);
    for (size_t n = 0; n < bytes.size(); ++n) {
      // A copy of exactly n bytes, so that a read past it is seen by the sanitizers.
      std::vector<char> cut(bytes.begin(), bytes.begin() + n);
      MessageReader r(cut.data(), cut.size());
      VARIANT v;
      EXPECT_EQ(r.Variant(&v), RPC_E_INVALID_DATA) << n;
      // The variable starts uninitialised, so VT_EMPTY must have been written by the reader even
      // though it failed. A caller may therefore clear it without checking the result.
      EXPECT_EQ(v.vt, VT_EMPTY);
    }
  }
}

// Builds the string byte by byte, so zeros are kept where a string literal would end.
std::string Bytes(std::initializer_list<int> list) {
  std::string s;
  for (int b : list) s.push_back(char(b));
  return s;
}

TEST(ComMessageTest, DamagedValuesAreRefused) {
  std::string deep;
  // Each layer is 13 bytes: type word 0x200C (an array of VARIANT) low byte first, a presence
  // flag, one dimension, then count 1 and lower bound 0. Two layers more than kMaxValueDepth put
  // the nesting past the limit, with a VT_I4 of 1 at the bottom.
  for (int i = 0; i < kMaxValueDepth + 2; ++i) deep += Bytes({0x0C, 0x20, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0});
  deep += Bytes({3, 0, 1, 0, 0, 0});
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unknown type", Bytes({0xFF, 0x0F, 0, 0, 0, 0})},
      {"decimal", Bytes({14, 0})},
      {"a bare VARIANT", Bytes({12, 0})},
      {"by reference where none is taken", Bytes({3, 0x40, 1, 0, 0, 0})},
      {"bstr longer than the frame", Bytes({8, 0, 0x10, 0, 0, 0, 'a', 0})},
      {"array of no dimensions", Bytes({3, 0x20, 1, 0, 0})},
      {"array of nine dimensions", Bytes({3, 0x20, 1, 9, 0})},
      {"array counting more elements than bytes",
       Bytes({3, 0x20, 1, 2, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0})},
      {"array flag not 0 or 1", Bytes({3, 0x20, 2})},
      {"array of empties", Bytes({0, 0x20, 1, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0})},
      {"nested too deep", deep},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MessageReader r(c.bytes.data(), c.bytes.size());
    VARIANT v;
    EXPECT_EQ(r.Variant(&v), RPC_E_INVALID_DATA);
    EXPECT_EQ(v.vt, VT_EMPTY);
  }
}

TEST(ComMessageTest, FrameHeadsAreChecked) {
  FrameHead head;
  head.type = FrameType::Reply;
  head.callId = 9;
  head.causeId = 3;
  head.objectId = 4;
  head.iid = IID_IDispatch;
  head.method = 6;
  const std::string frame = EncodeFrame(head, "body");
  // A 4-byte length, the head and the four bytes of "body".
  ASSERT_EQ(frame.size(), 4 + kFrameHeadBytes + 4);
  // The length leaves out its own four bytes. Looking at the lowest byte alone is enough only
  // while the head plus body stays under 256 bytes.
  EXPECT_EQ(uint8_t(frame[0]), kFrameHeadBytes + 4);
  FrameHead back;
  const uint8_t* body;
  size_t bodySize;
  // DecodeHead expects the frame without its length prefix, hence the offset of 4 in both
  // arguments.
  ASSERT_TRUE(DecodeHead(frame.data() + 4, frame.size() - 4, &back, &body, &bodySize));
  EXPECT_EQ(back.type, FrameType::Reply);
  EXPECT_EQ(back.callId, 9u);
  EXPECT_EQ(back.causeId, 3u);
  EXPECT_EQ(back.objectId, 4u);
  EXPECT_EQ(back.iid, IID_IDispatch);
  EXPECT_EQ(back.method, 6);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(body), bodySize), "body");

  // One byte less than a full head must be refused, even though the buffer behind it holds more.
  EXPECT_FALSE(DecodeHead(frame.data() + 4, kFrameHeadBytes - 1, &back, &body, &bodySize));
  std::string bad = frame.substr(4);
  // With the prefix removed the type is the first byte. The values 0 and 5 must be refused while
  // the rest of the frame stays valid.
  for (char type : {0, 5}) {
    bad[0] = type;
    EXPECT_FALSE(DecodeHead(bad.data(), bad.size(), &back, &body, &bodySize));
  }
}

}  // namespace
