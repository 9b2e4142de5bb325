// DispInvoke, DispGetParam and DispGetIDsOfNames over a small C++ object
// whose virtual functions are described by a dual interface: arguments
// converted to the declared types, by-reference and [retval] parameters,
// optional and defaulted ones, property puts, 8-byte values, and the errors
// with the argument they name.
#include "TypeLibSupport.h"

#include <cstdio>

namespace {

using namespace tlbtest;

// SetUp passes the first field to NewType and later finds the type by this whole value, so the
// remaining bytes have to match the GUID NewType builds.
constexpr IID kCalcIid = {0xCA1C0001, 0x1234, 0x4321, {0x81, 2, 3, 4, 5, 6, 7, 8}};

// These are the member IDs in the description. kSize serves both the getter and the setter, which
// differ by invocation kind, so there are fewer IDs than functions.
enum : DISPID { kAdd = 1, kMix, kTwice, kDescribe, kSize, kFail, kMoney, kDefaulted };

// The vtable order is the order of the functions described below.
class Calc : public IDispatch {
 public:
  // The type info is borrowed without AddRef. The fixture holds the reference and destroys this
  // object before releasing it.
  explicit Calc(ITypeInfo* info) : info_(info) {}
  // One pointer serves all three interfaces because Calc has a single chain of bases. No reference
  // is counted, since AddRef and Release return constants and the fixture owns the object.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != kCalcIid) return E_NOINTERFACE;
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT GetTypeInfoCount(UINT* n) override { return *n = 1, S_OK; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    return DispGetIDsOfNames(info_, names, count, ids);
  }
  // DispInvoke takes the object as a bare pointer and calls through the vtable slot given by the
  // description. A mismatch between the two would call the wrong function, not return an error.
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                 UINT* argErr) override {
    return DispInvoke(this, info_, id, flags, params, result, excep, argErr);
  }

  virtual HRESULT Add(LONG a, LONG b, LONG* sum) {
    *sum = a + b;
    return S_OK;
  }
  // %d prints the flag as the number received, so VARIANT_TRUE shows up as -1. Each UTF-16 unit of
  // the string is narrowed to one char, which suits the ASCII text used here, and snprintf cuts
  // off anything beyond the buffer.
  virtual HRESULT Mix(double d, BSTR s, VARIANT_BOOL flag, BSTR* text) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%g|%s|%d", d, std::string(s, s + SysStringLen(s)).c_str(), flag);
    std::u16string wide = Wide(buffer);
    *text = SysAllocString(wide.c_str());
    return S_OK;
  }
  // Reads and writes through the same pointer, so the caller sees the doubled value only if
  // DispInvoke passed the address of the caller's own storage.
  virtual HRESULT Twice(LONG* value) {
    *value *= 2;
    return S_OK;
  }
  // An omitted optional VARIANT arrives as VT_ERROR with DISP_E_PARAMNOTFOUND. For anything else
  // the answer is the type number, not the value: an I4 of 5 gives "3".
  virtual HRESULT Describe(VARIANT v, BSTR* text) {
    std::u16string answer = v.vt == VT_ERROR && v.scode == DISP_E_PARAMNOTFOUND ? u"missing" : Wide(std::to_string(v.vt));
    *text = SysAllocString(answer.c_str());
    return S_OK;
  }
  virtual HRESULT get_Size(LONG* size) {
    *size = size_;
    return S_OK;
  }
  virtual HRESULT put_Size(LONG size) {
    size_ = size;
    return S_OK;
  }
  virtual HRESULT Fail() { return E_ACCESSDENIED; }
  // Mixes 8-byte arguments with a 2-byte one, so a wrongly sized or placed argument changes the
  // total. CY counts ten-thousandths, hence the division.
  virtual HRESULT Money(CY amount, DATE when, SHORT small, double* total) {
    *total = double(amount.int64) / 10000 + when + small;
    return S_OK;
  }
  virtual HRESULT Defaulted(LONG a, LONG b, LONG* product) {
    *product = a * b;
    return S_OK;
  }

 private:
  ITypeInfo* info_;
  LONG size_ = 0;
};

class DispInvokeTest : public BuilderTest {
 protected:
  // Builds the description that DispInvoke works from. The base interface comes first, then the
  // functions in slot order, then the layout, and last the lookup of both views of the dual
  // interface.
  void SetUp() override {
    BuilderTest::SetUp();
    ITypeInfo* dispatch = StandardDispatch();
    ICreateTypeInfo* calc = NewType(u"ICalc", TKIND_INTERFACE, 0xCA1C0001);
    HREFTYPE href = 0;
    ASSERT_EQ(calc->AddRefTypeInfo(dispatch, &href), S_OK);
    dispatch->Release();
    // With IDispatch as base, the seven inherited slots come first and Add gets the one after
    // them, as in the C++ class.
    ASSERT_EQ(calc->AddImplType(0, href), S_OK);
    // The dual flag gives the type a dispatch view and a vtable view, both of which are fetched at
    // the end.
    ASSERT_EQ(calc->SetTypeFlags(TYPEFLAG_FDUAL), S_OK);
    // Marks the trailing pointer parameter whose value DispInvoke returns in the result VARIANT;
    // callers do not pass it.
    const USHORT kRet = PARAMFLAG_FOUT | PARAMFLAG_FRETVAL;
    UINT i = 0;
    // The index i sets a function's place in the description, so these calls have to stay in the
    // order of Calc's virtual functions.
    ASSERT_EQ(AddFunction(calc, i++, kAdd, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Add", VT_HRESULT,
                          {{u"a", VT_I4}, {u"b", VT_I4}, {u"sum", VT_PTR, kRet, VT_I4}}),
              S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kMix, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Mix", VT_HRESULT,
                          {{u"d", VT_R8}, {u"s", VT_BSTR}, {u"flag", VT_BOOL}, {u"text", VT_PTR, kRet, VT_BSTR}}),
              S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kTwice, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Twice", VT_HRESULT,
                          {{u"value", VT_PTR, PARAMFLAG_FIN | PARAMFLAG_FOUT, VT_I4}}),
              S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kDescribe, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Describe", VT_HRESULT,
                          {{u"v", VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}, {u"text", VT_PTR, kRet, VT_BSTR}}),
              S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kSize, FUNC_PUREVIRTUAL, INVOKE_PROPERTYGET, u"Size", VT_HRESULT,
                          {{u"size", VT_PTR, kRet, VT_I4}}),
              S_OK);
    // Same ID and name as the getter but a function and slot of its own. DispInvoke tells the two
    // apart by the flags of the call.
    ASSERT_EQ(AddFunction(calc, i++, kSize, FUNC_PUREVIRTUAL, INVOKE_PROPERTYPUT, u"Size", VT_HRESULT,
                          {{u"size", VT_I4}}),
              S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kFail, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Fail", VT_HRESULT, {}), S_OK);
    ASSERT_EQ(AddFunction(calc, i++, kMoney, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Money", VT_HRESULT,
                          {{u"amount", VT_CY}, {u"when", VT_DATE}, {u"small", VT_I2},
                           {u"total", VT_PTR, kRet, VT_R8}}),
              S_OK);
    // Defaulted(a, b = 7): the default comes from the description.
    {
      // The type that the [retval] pointer points to; params[2] refers to it through lptdesc.
      TYPEDESC product{};
      product.vt = VT_I4;
      PARAMDESCEX seven{};
      seven.cBytes = sizeof seven;
      seven.varDefaultValue.vt = VT_I4;
      seven.varDefaultValue.lVal = 7;
      ELEMDESC params[3] = {};
      params[0].tdesc.vt = VT_I4;
      params[0].paramdesc.wParamFlags = PARAMFLAG_FIN;
      params[1].tdesc.vt = VT_I4;
      // PARAMFLAG_FHASDEFAULT is what makes pparamdescex meaningful. With PARAMFLAG_FOPT the
      // caller may leave b out, and the 7 stored there is used.
      params[1].paramdesc.wParamFlags = PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT;
      params[1].paramdesc.pparamdescex = &seven;
      params[2].tdesc.vt = VT_PTR;
      params[2].tdesc.lptdesc = &product;
      params[2].paramdesc.wParamFlags = kRet;
      FUNCDESC d{};
      d.memid = kDefaulted;
      d.funckind = FUNC_PUREVIRTUAL;
      d.invkind = INVOKE_FUNC;
      d.callconv = CC_STDCALL;
      d.cParams = 3;
      d.lprgelemdescParam = params;
      d.elemdescFunc.tdesc.vt = VT_HRESULT;
      ASSERT_EQ(calc->AddFuncDesc(i, &d), S_OK);
      // The function's name comes first and its three parameters follow, which makes the count 4.
      LPOLESTR names[] = {W(u"Defaulted"), W(u"a"), W(u"b"), W(u"product")};
      ASSERT_EQ(calc->SetFuncAndParamNames(i, names, 4), S_OK);
    }
    // Assigns the vtable offsets, so it has to follow the last AddFuncDesc and precede any call
    // through the description.
    ASSERT_EQ(calc->LayOut(), S_OK);
    calc->Release();
    ITypeLib* lib = AsTypeLib(create_);
    ASSERT_EQ(lib->GetTypeInfoOfGuid(kCalcIid, &published_), S_OK);
    lib->Release();
    HREFTYPE vtableRef = 0;
    // For a dual interface, index -1 leads from the dispatch view to its vtable counterpart. Calc
    // works with that one, while published_ is kept for the test that invokes through the dispatch
    // view.
    ASSERT_EQ(published_->GetRefTypeOfImplType(UINT(-1), &vtableRef), S_OK);
    ASSERT_EQ(published_->GetRefTypeInfo(vtableRef, &vtable_), S_OK);
    calc_ = std::make_unique<Calc>(vtable_);
  }
  void TearDown() override {
    // Calc goes first because it holds a plain pointer to vtable_. The null checks below matter
    // when an assertion stopped SetUp early, since TearDown still runs then.
    calc_.reset();
    if (vtable_) vtable_->Release();
    if (published_) published_->Release();
    BuilderTest::TearDown();
  }

  // Calls with the arguments in their natural order (reversed into
  // DISPPARAMS here); the value of a put goes as the named argument.
  HRESULT Call(DISPID id, WORD flags, std::vector<VARIANT> args, VARIANT* result, UINT* argErr = nullptr) {
    // DISPPARAMS holds the last argument first: {2, 3} becomes rgvarg[0] = 3 and rgvarg[1] = 2.
    // Argument errors are reported as indexes into this reversed array.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPID put = DISPID_PROPERTYPUT;
    DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, UINT(reversed.size()), 0};
    // The one named ID belongs to rgvarg[0], which is the last of the arguments passed in.
    if (flags & DISPATCH_PROPERTYPUT) {
      params.rgdispidNamedArgs = &put;
      params.cNamedArgs = 1;
    }
    // Overwrites the result without freeing what it held, so a test that received a string has to
    // clear it before the next call.
    VariantInit(result);
    HRESULT hr = calc_->Invoke(id, IID_NULL, 0x409, flags, &params, result, nullptr, argErr);
    // The vectors copy VARIANTs bit by bit, so a BSTR here is the one the caller made. It is freed
    // now and the caller's copy must not be used again. By-reference arguments keep their target.
    for (VARIANT& v : reversed) VariantClear(&v);
    return hr;
  }

  static VARIANT I4(LONG v) {
    VARIANT x;
    x.vt = VT_I4;
    x.lVal = v;
    return x;
  }
  // Allocates a string that belongs to whoever uses the VARIANT: Call frees it, while tests that
  // fill DISPPARAMS themselves clear it by hand.
  static VARIANT Str(const char16_t* s) {
    VARIANT x;
    x.vt = VT_BSTR;
    x.bstrVal = SysAllocString(s);
    return x;
  }
  static VARIANT R8(double d) {
    VARIANT x;
    x.vt = VT_R8;
    x.dblVal = d;
    return x;
  }
  static VARIANT Bool(bool b) {
    VARIANT x;
    x.vt = VT_BOOL;
    x.boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
    return x;
  }
  // The marker with which Automation callers leave out an argument while keeping its position.
  static VARIANT Missing() {
    VARIANT x;
    x.vt = VT_ERROR;
    x.scode = DISP_E_PARAMNOTFOUND;
    return x;
  }

  ITypeInfo* published_ = nullptr;
  ITypeInfo* vtable_ = nullptr;
  std::unique_ptr<Calc> calc_;
};

TEST_F(DispInvokeTest, ArgumentsAreConvertedAndResultsComeBack) {
  VARIANT r;
  struct IntCase {
    std::vector<VARIANT> args;
    LONG sum;
  };
  // Made each time: Call frees what it was given.
  auto cases = [] {
    // "40" is parsed as a number, giving 40 + 2 = 42. In the last case 2.5 rounds to the even 2
    // and true converts to -1, so the sum is 1.
    return std::vector<IntCase>{{{I4(2), I4(3)}, 5}, {{Str(u"40"), I4(2)}, 42}, {{R8(2.5), Bool(true)}, 1}};
  };
  for (IntCase& c : cases()) {
    ASSERT_EQ(Call(kAdd, DISPATCH_METHOD, c.args, &r), S_OK);
    EXPECT_EQ(r.vt, VT_I4);
    EXPECT_EQ(r.lVal, c.sum);
  }
  // The I4 of 1 is converted to VT_BOOL, where true is -1, and that is what the text shows.
  ASSERT_EQ(Call(kMix, DISPATCH_METHOD, {R8(2.5), Str(u"ab"), I4(1)}, &r), S_OK);
  ASSERT_EQ(r.vt, VT_BSTR);
  EXPECT_EQ(std::u16string(r.bstrVal), u"2.5|ab|-1");
  VariantClear(&r);

  CY amount;
  amount.int64 = 15000;  // 1.5
  VARIANT cy;
  cy.vt = VT_CY;
  cy.cyVal = amount;
  VARIANT date;
  date.vt = VT_DATE;
  date.date = 2.25;
  // 1.5 + 2.25 - 4 = -0.25, with the I4 narrowed to the declared SHORT.
  ASSERT_EQ(Call(kMoney, DISPATCH_METHOD, {cy, date, I4(-4)}, &r), S_OK);
  EXPECT_EQ(r.vt, VT_R8);
  EXPECT_DOUBLE_EQ(r.dblVal, -0.25);

  // The dispatch view of the dual interface calls through the same slots.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  // Passes published_ instead of vtable_. The HRESULT of Fail comes back as the result of
  // DispInvoke itself.
  EXPECT_EQ(DispInvoke(calc_.get(), published_, kFail, DISPATCH_METHOD, &none, &r, nullptr, nullptr),
            E_ACCESSDENIED);
}

TEST_F(DispInvokeTest, ByReferenceArgumentsAreWrittenInPlace) {
  LONG value = 21;
  VARIANT ref;
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &value;
  VARIANT r;
  ASSERT_EQ(Call(kTwice, DISPATCH_METHOD, {ref}, &r), S_OK);
  EXPECT_EQ(value, 42);
  // Twice has no [retval] parameter, so the result stays empty and the new value is visible only
  // through the reference.
  EXPECT_EQ(r.vt, VT_EMPTY);
  // Through a VARIANT held by reference, as script callers pass them.
  VARIANT held = I4(5);
  VARIANT byVariant;
  byVariant.vt = VT_BYREF | VT_VARIANT;
  // Two levels: the argument points to a VARIANT, which holds the LONG itself. The doubled value
  // has to land inside held.
  byVariant.pvarVal = &held;
  ASSERT_EQ(Call(kTwice, DISPATCH_METHOD, {byVariant}, &r), S_OK);
  EXPECT_EQ(held.lVal, 10);
}

TEST_F(DispInvokeTest, OptionalAndDefaultedParameters) {
  VARIANT r;
  struct Case {
    std::vector<VARIANT> args;
    const char16_t* text;
  };
  std::vector<Case> cases;
  // No argument and an explicit marker have to look alike to the function. The third case expects
  // "3" because VT_I4 is 3.
  cases.push_back({{}, u"missing"});
  cases.push_back({{Missing()}, u"missing"});
  cases.push_back({{I4(5)}, u"3"});
  for (Case& c : cases) {
    ASSERT_EQ(Call(kDescribe, DISPATCH_METHOD, c.args, &r), S_OK);
    ASSERT_EQ(r.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(r.bstrVal), c.text);
    VariantClear(&r);
  }
  // Left out or marked missing, b becomes 7 and 6 * 7 = 42. A given 2 replaces the default, so the
  // product is 12.
  ASSERT_EQ(Call(kDefaulted, DISPATCH_METHOD, {I4(6)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 42);
  ASSERT_EQ(Call(kDefaulted, DISPATCH_METHOD, {I4(6), Missing()}, &r), S_OK);
  EXPECT_EQ(r.lVal, 42);
  ASSERT_EQ(Call(kDefaulted, DISPATCH_METHOD, {I4(6), I4(2)}, &r), S_OK);
  EXPECT_EQ(r.lVal, 12);
}

TEST_F(DispInvokeTest, PropertyPutTakesTheNamedValueAndGetReadsIt) {
  VARIANT r;
  ASSERT_EQ(Call(kSize, DISPATCH_PROPERTYPUT, {I4(9)}, &r), S_OK);
  ASSERT_EQ(Call(kSize, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 9);
  // Automation callers that cannot tell a method from a property read set both flags. Size has no
  // method, so the getter is chosen.
  ASSERT_EQ(Call(kSize, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 9);
  // A put without its named value.
  VARIANT nine = I4(9);
  // The value is present but not named DISPID_PROPERTYPUT, and for a put that counts as a wrong
  // number of arguments.
  DISPPARAMS positional = {&nine, nullptr, 1, 0};
  EXPECT_EQ(calc_->Invoke(kSize, IID_NULL, 0, DISPATCH_PROPERTYPUT, &positional, &r, nullptr, nullptr),
            DISP_E_BADPARAMCOUNT);
}

TEST_F(DispInvokeTest, ErrorsNameTheArgument) {
  VARIANT r;
  struct Case {
    DISPID id;
    std::vector<VARIANT> args;
    HRESULT expected;
    UINT argErr;
  };
  std::vector<Case> cases;
  // Indexes refer to the reversed array, so the first of two arguments is 1 and the second is 0.
  // An expected 99 means the error belongs to no single argument and argErr is left alone.
  cases.push_back({kAdd, {Str(u"x"), I4(2)}, DISP_E_TYPEMISMATCH, 1});  // "x" is rgvarg[1]
  cases.push_back({kAdd, {I4(2), Str(u"y")}, DISP_E_TYPEMISMATCH, 0});
  cases.push_back({kAdd, {I4(1)}, DISP_E_PARAMNOTOPTIONAL, 99});
  // Unlike the short call above, the marker occupies a place in the array, so the error can name
  // it.
  cases.push_back({kAdd, {I4(1), Missing()}, DISP_E_PARAMNOTOPTIONAL, 0});
  cases.push_back({kAdd, {I4(1), I4(2), I4(3)}, DISP_E_BADPARAMCOUNT, 99});
  cases.push_back({77, {}, DISP_E_MEMBERNOTFOUND, 99});
  cases.push_back({kFail, {}, E_ACCESSDENIED, 99});
  for (Case& c : cases) {
    // Reset for each case, so an index left by the previous one cannot pass for this one's.
    UINT argErr = 99;
    EXPECT_EQ(Call(c.id, DISPATCH_METHOD, c.args, &r, &argErr), c.expected) << c.id;
    EXPECT_EQ(argErr, c.argErr) << c.id;
  }
  // A get of a member that only has a method.
  EXPECT_EQ(Call(kAdd, DISPATCH_PROPERTYPUT, {I4(1)}, &r), DISP_E_MEMBERNOTFOUND);
}

TEST_F(DispInvokeTest, NamesAndParametersThroughTheHelpers) {
  // The first name is the member and the others are its parameters. The differing case shows that
  // lookup ignores it, and parameter IDs are zero-based positions in the declaration: a is 0, b is
  // 1.
  LPOLESTR names[] = {W(u"add"), W(u"B"), W(u"a")};
  DISPID ids[3] = {};
  ASSERT_EQ(calc_->GetIDsOfNames(IID_NULL, names, 3, 0x409, ids), S_OK);
  EXPECT_EQ(ids[0], kAdd);
  EXPECT_EQ(ids[1], 1);
  EXPECT_EQ(ids[2], 0);

  // Named arguments reach their parameters by those ids.
  VARIANT args[2] = {I4(10), I4(3)};  // b = 10, a = 3
  // Entry i names args[i], so named arguments may come in any order: 10 goes to b, 3 to a.
  DISPID named[2] = {1, 0};
  DISPPARAMS params = {args, named, 2, 2};
  VARIANT r;
  ASSERT_EQ(calc_->Invoke(kAdd, IID_NULL, 0, DISPATCH_METHOD, &params, &r, nullptr, nullptr), S_OK);
  EXPECT_EQ(r.lVal, 13);
  // Add has no parameter 5. The reported 1 is the entry's index in the argument array, not the
  // unknown ID.
  DISPID unknown[2] = {1, 5};
  DISPPARAMS wrong = {args, unknown, 2, 2};
  UINT argErr = 99;
  EXPECT_EQ(calc_->Invoke(kAdd, IID_NULL, 0, DISPATCH_METHOD, &wrong, &r, nullptr, &argErr), DISP_E_PARAMNOTFOUND);
  EXPECT_EQ(argErr, 1u);

  // DispGetParam: positions from the first argument, then named ones.
  VARIANT positional[3] = {Str(u"12"), I4(7), R8(1.5)};  // arguments 1.5, 7, "12"
  DISPPARAMS three = {positional, nullptr, 3, 0};
  struct Case {
    UINT position;
    VARTYPE vt;
    HRESULT expected;
    LONG value;
  };
  // Position p is read from index cArgs - 1 - p. Position 0 is therefore index 2, the 1.5, which
  // rounds to 2, and position 2 is index 0, the string "12". Position 3 lies past the end.
  const Case cases[] = {{0, VT_I4, S_OK, 2}, {1, VT_I4, S_OK, 7}, {2, VT_I4, S_OK, 12}, {3, VT_I4, DISP_E_PARAMNOTFOUND, 0}};
  for (const Case& c : cases) {
    VARIANT out;
    EXPECT_EQ(DispGetParam(&three, c.position, c.vt, &out, &argErr), c.expected) << c.position;
    if (SUCCEEDED(c.expected)) {
      EXPECT_EQ(out.lVal, c.value);
    }
    VariantClear(&out);
  }
  VARIANT out;
  VARIANT word = Str(u"word");
  DISPPARAMS text = {&word, nullptr, 1, 0};
  // The argument exists but its text is not a number, so the failure is a type mismatch and names
  // index 0.
  EXPECT_EQ(DispGetParam(&text, 0, VT_I4, &out, &argErr), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(argErr, 0u);
  // These arrays did not go through Call, so their strings are freed here. The other two entries
  // of positional hold plain numbers and need no clearing.
  VariantClear(&word);
  VariantClear(&positional[0]);
}

}  // namespace
