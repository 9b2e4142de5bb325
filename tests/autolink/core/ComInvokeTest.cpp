// Member calls: the argument array IDispatch::Invoke receives, the
// by-reference write-back, results (ColorRef ones included), and every
// error text of a failed call.
#include <vector>

#include "AutolinkSupport.h"
#include "ComBindings.h"
#include "ComInvoke.h"
#include "FakeCom.h"

using namespace comtest;

namespace {

// One argument as the server saw it.
struct Seen {
  // A by-reference argument keeps its combined type here, VT_I4 | VT_BYREF, so a test can tell it
  // from a plain VT_I4.
  VARTYPE vt;
  // Holds the scode of a VT_ERROR, the value pointed to for VT_I4 | VT_BYREF, and lVal for the
  // other types. It means nothing for a VT_BSTR, whose content is in text.
  int32_t number;
  // Filled for VT_BSTR and left empty for the other types.
  std::string text;
};

// Sends member calls to a fake server whose hook first copies the arguments into `seen` and then
// lets the test's `Answer` play the server. Call wraps the script values, invokes the member and
// returns the error it left, so a test compares three things: what the server saw, what came back
// in the result and the values, and what was reported.
class ComInvokeTest : public AutolinkFixture {
 protected:
  void SetUp() override {
    AutolinkFixture::SetUp();
    // The arguments are copied inside the hook because the array and its strings belong to the
    // running call and can't be relied on after Invoke returns.
    server.OnInvoke = [this](DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception, UINT* argError) {
      // Each call starts afresh, so `seen` describes the last call.
      seen.clear();
      // Keeps the order of rgvarg, in which the last script argument has index 0. With two
      // arguments, seen[1] is the first one the script wrote.
      for (UINT i = 0; i < params->cArgs; ++i) {
        const VARIANT& v = params->rgvarg[i];
        Seen s{v.vt, v.vt == VT_ERROR ? static_cast<int32_t>(v.scode) : v.lVal, ""};
        if (v.vt == VT_BSTR) s.text = Ansi(v.bstrVal);
        // Read before Answer runs, so this is the value that was sent, not the one the server may
        // store through the pointer afterwards.
        if (v.vt == (VT_I4 | VT_BYREF)) s.number = *v.plVal;
        seen.push_back(s);
      }
      // Without an Answer the call succeeds and the result variant stays as the caller prepared
      // it.
      return Answer ? Answer(params, result, exception, argError) : S_OK;
    };
  }
  // A member whose parameters have these VARTYPEs.
  static ComMember* Member(const char* name, std::initializer_list<VARTYPE> types, WORD kind = DISPATCH_METHOD) {
    // The id 17 is what the tests look for in the recorded calls. The caller owns the member: most
    // tests wrap it in a unique_ptr, and the handler test deletes its two by hand.
    ComMember* member = new ComMember(17, name, static_cast<int>(types.size()));
    int i = 0;
    for (VARTYPE t : types) member->params[i++].varType = t;
    member->invokeKind = kind;
    return member;
  }
  // Calls the member with the values; the error it left.
  std::pair<int, std::string> Call(ComMember& member, std::vector<Variable>& values, VarRegister& result) {
    // The registers refer to the elements of `values` rather than to copies, which is how a
    // write-back becomes visible to the test. The vector must not grow while they are in use.
    std::vector<VarRegister> args;
    for (Variable& v : values) args.emplace_back(&v);
    member.Invoke(&server, 0x0409, args.data(), static_cast<int>(args.size()), result, P, "");
    // Taking the error also clears it, so several calls in one test don't see each other's errors.
    return TakeError();
  }

  FakeDispatch server;
  std::vector<Seen> seen;
  // Set by a test to write the result, change arguments or fail. What its lambda captures by
  // reference must live as long as calls are made.
  std::function<HRESULT(DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*)> Answer;
};

// Three parameters are declared, and the cases pass fewer, more and no arguments. For {5, 0, 7, 9}
// the server sees 7, "abc", 5: the 9 has no parameter and is dropped. For {5, 0} it sees "abc", 5,
// and the missing third argument is not filled in.
TEST_F(ComInvokeTest, ArgumentsTravelInReverseOrderAndExtraOnesAreDropped) {
  std::unique_ptr<ComMember> member(Member("Move", {VT_I4, VT_BSTR, VT_I4}));
  const struct {
    std::vector<int> numbers;  // script arguments: numbers, the second one a text
    // The number of arguments expected at the server, the smaller of those given and the three
    // declared.
    size_t passed;
  } cases[] = {{{5, 0}, 2}, {{5, 0, 7, 9}, 3}, {{}, 0}};
  for (const auto& c : cases) {
    std::vector<Variable> values;
    // The element at index 1 becomes the text "abc" whatever number stands in the table.
    for (size_t i = 0; i < c.numbers.size(); ++i)
      values.push_back(i == 1 ? Variable(ZV_STRING, "abc") : Variable(static_cast<int32_t>(c.numbers[i])));
    VarRegister result;
    EXPECT_EQ(Call(*member, values, result).first, 0);
    // Must stop the test on a mismatch, because the checks below index `seen` by c.passed.
    ASSERT_EQ(seen.size(), c.passed);
    ASSERT_EQ(server.calls.back().member, 17);
    EXPECT_EQ(server.calls.back().lcid, 0x0409u);
    EXPECT_EQ(server.calls.back().flags, DISPATCH_METHOD);
    EXPECT_TRUE(server.calls.back().named.empty());
    // With nothing passed, c.passed - 1 would wrap around to a huge index.
    if (c.passed == 0) continue;
    // The last script argument passed comes first.
    EXPECT_EQ(seen[c.passed - 1].vt, VT_I4);
    EXPECT_EQ(seen[c.passed - 1].number, 5);
    EXPECT_EQ(seen[c.passed - 2].vt, VT_BSTR);
    EXPECT_EQ(seen[c.passed - 2].text, "abc");
    if (c.passed == 3) {
      EXPECT_EQ(seen[0].number, 7);
    }
  }
}

// The first value stays default constructed, that is empty, and still takes its place in the
// array, so that the 3 remains the second parameter. COM marks an omitted optional parameter with
// VT_ERROR and the scode DISP_E_PARAMNOTFOUND, 0x80020004.
TEST_F(ComInvokeTest, AnEmptyArgumentIsAnOmittedParameter) {
  std::unique_ptr<ComMember> member(Member("Open", {VT_I4, VT_I4}));
  std::vector<Variable> values(2);
  values[1] = 3;
  VarRegister result;
  EXPECT_EQ(Call(*member, values, result).first, 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].vt, VT_ERROR);
  // The scode was stored as a signed number and is negative there; the cast makes it comparable
  // with the unsigned constant.
  EXPECT_EQ(static_cast<uint32_t>(seen[1].number), 0x80020004u);
  EXPECT_EQ(seen[0].vt, VT_I4);
}

// IDispatch requires the new value of a property put to be passed as a named argument with the id
// DISPID_PROPERTYPUT. Both kinds of put are checked, by value and by reference.
TEST_F(ComInvokeTest, APutNamesItsValue) {
  const WORD kinds[] = {DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF};
  for (WORD kind : kinds) {
    std::unique_ptr<ComMember> member(Member("Width", {VT_I4}, kind));
    std::vector<Variable> values(1, Variable(int32_t(640)));
    VarRegister result;
    EXPECT_EQ(Call(*member, values, result).first, 0);
    EXPECT_EQ(server.calls.back().flags, kind);
    EXPECT_EQ(server.calls.back().named, std::vector<DISPID>{DISPID_PROPERTYPUT});
    // Without a value there is nothing to name.
    std::vector<Variable> none;
    // Calls the same put member again with an empty list, so the choice to name the value has to
    // depend on the arguments as well as on the kind of call.
    EXPECT_EQ(Call(*member, none, result).first, 0);
    EXPECT_TRUE(server.calls.back().named.empty());
  }
}

// The server's change of a by-reference argument reaches the caller's
// variable, after a failed call too; the result keeps its old value then.
TEST_F(ComInvokeTest, ByReferenceArgumentsAreWrittenBackAlways) {
  // One parameter by reference and one by value, to show that the second variable is left alone.
  std::unique_ptr<ComMember> member(Member("Count", {VT_I4 | VT_BYREF, VT_I4}));
  const HRESULT answers[] = {S_OK, DISP_E_OVERFLOW};
  for (HRESULT answer : answers) {
    // Index 1 of rgvarg is the first script argument because of the reversed order, so 2 becomes
    // 42. The result is set to 7 in the failing case as well, which lets the test tell a result
    // that was ignored from one that was never given.
    Answer = [answer](DISPPARAMS* params, VARIANT* result, EXCEPINFO*, UINT*) {
      *params->rgvarg[1].plVal += 40;
      result->vt = VT_I4;
      result->lVal = 7;
      return answer;
    };
    std::vector<Variable> values = {Variable(int32_t(2)), Variable(int32_t(1))};
    VarRegister result;
    // A mark that differs from the server's 7: if it is still 99 after the failed call, the result
    // was not touched.
    result.GetVar() = 99;
    const auto error = Call(*member, values, result);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].vt, VT_I4 | VT_BYREF);
    EXPECT_EQ(values[0].GetLongNumb(), 42);
    EXPECT_EQ(values[1].GetLongNumb(), 1);
    if (answer == S_OK) {
      EXPECT_EQ(error.first, 0);
      EXPECT_EQ(result.GetVar().GetLongNumb(), 7);
    } else {
      EXPECT_EQ(error.first, Base + COM_ERROR_RUN_FUNC);
      // No errparam appears, since this Answer leaves argError alone. An overflow with an index of
      // 1 would read "DISP_E_OVERFLOW errparam = 1".
      EXPECT_EQ(error.second, "Count: DISP_E_OVERFLOW :Out of present range.\r\n");
      EXPECT_EQ(result.GetVar().GetLongNumb(), 99);
    }
  }
}

TEST_F(ComInvokeTest, FailedCallsReportTheirHResultWithTheSystemsText) {
  // An argError of UINT(-1) stands for no index, while 0 is a real index and is printed.
  // DISP_E_UNKNOWNINTERFACE and TYPE_E_INVDATAREAD leave the index out even when there is one.
  // Codes without a name of their own appear as "Unspecified error" with lower-case hex digits,
  // also without an index. The blank before the colon in the DISP_E_BADPARAMCOUNT and
  // TYPE_E_INVDATAREAD texts is part of the expected text.
  const struct {
    HRESULT hr;
    UINT argError;
    const char* text;
  } cases[] = {
      {DISP_E_UNKNOWNINTERFACE, UINT(-1), "Open: DISP_E_UNKNOWNINTERFACE :Unknown interface.\r\n"},
      {DISP_E_UNKNOWNINTERFACE, 2, "Open: DISP_E_UNKNOWNINTERFACE :Unknown interface.\r\n"},
      {DISP_E_MEMBERNOTFOUND, UINT(-1), "Open: DISP_E_MEMBERNOTFOUND :Member not found.\r\n"},
      {DISP_E_MEMBERNOTFOUND, 2, "Open: DISP_E_MEMBERNOTFOUND errparam = 2 :Member not found.\r\n"},
      {DISP_E_PARAMNOTFOUND, UINT(-1), "Open: DISP_E_PARAMNOTFOUND :Parameter not found.\r\n"},
      {DISP_E_PARAMNOTFOUND, 0, "Open: DISP_E_PARAMNOTFOUND errparam = 0 :Parameter not found.\r\n"},
      {DISP_E_TYPEMISMATCH, UINT(-1), "Open: DISP_E_TYPEMISMATCH :Type mismatch.\r\n"},
      {DISP_E_TYPEMISMATCH, 1, "Open: DISP_E_TYPEMISMATCH errparam = 1 :Type mismatch.\r\n"},
      {DISP_E_NONAMEDARGS, UINT(-1), "Open: DISP_E_NONAMEDARGS :No named arguments.\r\n"},
      {DISP_E_NONAMEDARGS, 1, "Open: DISP_E_NONAMEDARGS errparam = 1 :No named arguments.\r\n"},
      {DISP_E_BADVARTYPE, UINT(-1), "Open: DISP_E_BADVARTYPE :Bad variable type.\r\n"},
      {DISP_E_BADVARTYPE, 1, "Open: DISP_E_BADVARTYPE errparam = 1 :Bad variable type.\r\n"},
      {DISP_E_OVERFLOW, 1, "Open: DISP_E_OVERFLOW errparam = 1 :Out of present range.\r\n"},
      {DISP_E_UNKNOWNLCID, UINT(-1), "Open: DISP_E_UNKNOWNLCID :Unknown language.\r\n"},
      {DISP_E_UNKNOWNLCID, 1, "Open: DISP_E_UNKNOWNLCID errparam = 1 :Unknown language.\r\n"},
      {DISP_E_BADPARAMCOUNT, UINT(-1), "Open : DISP_E_BADPARAMCOUNT :Invalid number of parameters.\r\n"},
      {DISP_E_BADPARAMCOUNT, 3, "Open : DISP_E_BADPARAMCOUNT errparam = 3 :Invalid number of parameters.\r\n"},
      {DISP_E_PARAMNOTOPTIONAL, UINT(-1), "Open: DISP_E_PARAMNOTOPTIONAL :Parameter not optional.\r\n"},
      {DISP_E_PARAMNOTOPTIONAL, 1, "Open: DISP_E_PARAMNOTOPTIONAL errparam = 1 :Parameter not optional.\r\n"},
      {TYPE_E_INVDATAREAD, UINT(-1), "Open : TYPE_E_INVDATAREAD :Old format or invalid type library.\r\n"},
      {TYPE_E_INVDATAREAD, 1, "Open : TYPE_E_INVDATAREAD :Old format or invalid type library.\r\n"},
      {DISP_E_EXCEPTION, UINT(-1), "Open: Unspecified error 0x80020009 :Exception occurred.\r\n"},
      {DISP_E_UNKNOWNNAME, 1, "Open: Unspecified error 0x80020006 :Unknown name.\r\n"},
      {DISP_E_BADINDEX, UINT(-1), "Open: Unspecified error 0x8002000b :Invalid index.\r\n"},
      // No system text: the text alone.
      {static_cast<HRESULT>(0x8ABC0001), UINT(-1), "Open: Unspecified error 0x8abc0001"},
  };
  std::unique_ptr<ComMember> member(Member("Open", {VT_I4}));
  for (const auto& c : cases) {
    // `c` refers to an element of the table, which outlives the calls made in the loop.
    Answer = [&c](DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT* argError) {
      *argError = c.argError;
      return c.hr;
    };
    // One argument is enough for every row: the index is printed as the server gave it, even a 3
    // that matches no argument.
    std::vector<Variable> values(1, Variable(int32_t(1)));
    VarRegister result;
    const auto error = Call(*member, values, result);
    EXPECT_EQ(error.first, Base + COM_ERROR_RUN_FUNC) << c.text;
    EXPECT_EQ(error.second, c.text);
  }
}

// The server's own description stands alone without an argument index,
// and follows the member name and the index with one; no system text.
TEST_F(ComInvokeTest, AServersDescriptionIsTheErrorText) {
  // Longer than the 1024-character buffer, to show which of the two forms is cut.
  const std::string longDescription(3000, 'd');
  // Without an index the description is reported whole, all 3000 characters of it. With one, the
  // text is composed and cut to 1023 characters plus the terminator: "Name : errparam = 1 " takes
  // 20, which leaves room for 1003 of the description.
  const struct {
    UINT argError;
    std::string description;
    std::string text;
  } cases[] = {
      {UINT(-1), "Desc", "Desc"},
      {1, "Desc", "Name : errparam = 1 Desc"},
      {UINT(-1), longDescription, longDescription},
      // Composed texts stay within the 1024-character buffer.
      {1, longDescription, ("Name : errparam = 1 " + longDescription).substr(0, 1023)},
  };
  std::unique_ptr<ComMember> member(Member("Name", {}));
  for (const auto& c : cases) {
    Answer = [&c](DISPPARAMS*, VARIANT*, EXCEPINFO* exception, UINT* argError) {
      // Widening character by character is enough because the descriptions are plain ASCII.
      std::u16string wide(c.description.begin(), c.description.end());
      // By COM's rules the caller of Invoke frees the strings in the exception record, so each
      // call has to allocate new ones.
      exception->bstrDescription = SysAllocString(wide.c_str());
      // The source is supplied too, yet none of the expected texts contains it.
      exception->bstrSource = SysAllocString(u"Server");
      *argError = c.argError;
      return DISP_E_EXCEPTION;
    };
    std::vector<Variable> none;
    VarRegister result;
    const auto error = Call(*member, none, result);
    EXPECT_EQ(error.first, Base + COM_ERROR_RUN_FUNC);
    EXPECT_EQ(error.second, c.text);
  }
}

TEST_F(ComInvokeTest, TheHandlerNeedsAValidObjectAndAKnownIndex) {
  // Made by the script without arguments, this object has no native one behind it until Join
  // below.
  ASSERT_EQ(Run("global c = instance ComObj();"), 0) << P->Err;
  Variable* self = P->GetGlobalVar("c");
  ASSERT_NE(self, nullptr);
  const struct {
    int32_t index;
    const char* text;
  } cases[] = {{-1, " -1"}, {0, " 0"}, {5, " 5"}};
  // Without a native object nothing is called.
  {
    Variable index(int32_t(0));
    // The handler's register layout is the index first, then the arguments, and the object last.
    VarRegister args[2] = {VarRegister(&index), VarRegister(self)};
    VarRegister result;
    ComObjInvoke(result, args, 2, static_cast<Engine*>(P));
    const auto error = TakeError();
    // A core error code, hence compared without Base, unlike the codes of the module further down.
    EXPECT_EQ(error.first, ERR_ABSENT_ASSOCIATED_OBJECT);
    EXPECT_EQ(error.second, "ComObj");
  }
  FakeTypeInfo typeInfo;
  server.typeInfo = &typeInfo;
  ComObj* object = new ComObj(nullptr, &server, P, nullptr);
  ASSERT_EQ(TakeError().first, 0);
  ASSERT_EQ(object->IsValid(), 1);
  // Ties the native object to the script variable. The handler is given `self` alone and reaches
  // the object through it.
  object->Join(self, nullptr);
  // No member is declared for this object, so even index 0 is unknown. The error text is the index
  // after a blank, " 0" for example, as there is no member name to show.
  for (const auto& c : cases) {
    Variable index(c.index);
    VarRegister args[2] = {VarRegister(&index), VarRegister(self)};
    VarRegister result;
    ComObjInvoke(result, args, 2, static_cast<Engine*>(P));
    const auto error = TakeError();
    EXPECT_EQ(error.first, Base + CANT_FIND_FUNCTION) << c.index;
    EXPECT_EQ(error.second, c.text);
  }
  // Covers both halves of the test: neither the missing object nor a wrong index may reach the
  // server.
  EXPECT_TRUE(server.calls.empty());
}

}  // namespace

namespace {

// OLE colours come back as ColorRef objects of the drawing library module.
class ComColorTest : public ComInvokeTest {
 protected:
  // The drawing library has to be loaded into the same processor, and therefore after the base
  // SetUp has made it; otherwise the class ColorRef would not exist when a result is converted.
  void SetUp() override {
    ComInvokeTest::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Canvas\");"), 0) << P->Err;
    P->ClearOutput();
  }
  // Marks a parameter or a result as a colour: the type name says ColorRef, while `wire` is the
  // type in which the value travels.
  static void MarkColor(ComParam& param, VARTYPE wire) {
    param.typeRef = new SpecParam;
    // Eight letters and the terminator, nine characters, matching the length copied below.
    param.typeRef->typeName = new char[9];
    memcpy(param.typeRef->typeName, "ColorRef", 9);
    param.typeRef->varType = wire;
  }
  // Reads the colour number out of a ColorRef. A value of another type is recorded as a failure
  // and gives 0, so that no member is looked up on something that isn't an object.
  static uint32_t Clrf(Variable& value) {
    EXPECT_EQ(value.GetType(), ZV_OBJECT);
    EXPECT_STREQ(value.GetClassName(), "ColorRef");
    return value.GetType() == ZV_OBJECT ? static_cast<uint32_t>(value("clrf").GetLongNumb()) : 0;
  }
};

TEST_F(ComColorTest, ColourResultsBecomeColorRefsWithoutTheTopByte) {
  Answer = [](DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    result->vt = VT_I4;
    // The top byte 0x12 must disappear, leaving 0x345678.
    result->lVal = 0x12345678;
    return S_OK;
  };
  // A result typed as a colour, and a property get whose only parameter is
  // the colour (the interface form, answering an HRESULT).
  std::unique_ptr<ComMember> typed(Member("BackColor", {}, DISPATCH_PROPERTYGET));
  MarkColor(typed->result, VT_I4);
  std::unique_ptr<ComMember> getter(Member("ForeColor", {VT_I4 | VT_BYREF}, DISPATCH_PROPERTYGET));
  // The declared result is just the HRESULT, so the colour type has to be taken from the
  // parameter. The script still passes no argument, and the server answers through the result
  // variant.
  getter->result.varType = VT_HRESULT;
  MarkColor(getter->params[0], VT_I4);
  ComMember* const members[] = {typed.get(), getter.get()};
  for (ComMember* member : members) {
    std::vector<Variable> none;
    VarRegister result;
    EXPECT_EQ(Call(*member, none, result).first, 0) << member->name;
    EXPECT_EQ(Clrf(result.GetVar()), 0x345678u) << member->name;
  }
  // A server that answers nothing gives black, and no reading error.
  Answer = nullptr;
  std::vector<Variable> none;
  VarRegister result;
  // With no Answer the call succeeds but leaves the result variant unset. The colour type of the
  // result still produces an object, with the number 0.
  EXPECT_EQ(Call(*typed, none, result).first, 0);
  EXPECT_EQ(Clrf(result.GetVar()), 0u);
}

TEST_F(ComColorTest, AByReferenceColourComesBackAsAColorRef) {
  std::unique_ptr<ComMember> member(Member("PickColor", {VT_I4 | VT_BYREF}));
  MarkColor(member->params[0], VT_I4);
  Answer = [](DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
    *params->rgvarg[0].plVal = static_cast<LONG>(0xFF00FF00u);
    return S_OK;
  };
  // Starts as the plain number 5 and must have turned into an object after the call. The server
  // stores 0xFF00FF00, which loses its top byte and becomes 0x00FF00.
  std::vector<Variable> values(1, Variable(int32_t(5)));
  VarRegister result;
  EXPECT_EQ(Call(*member, values, result).first, 0);
  EXPECT_EQ(Clrf(values[0]), 0x00FF00u);
}

}  // namespace

namespace {

// The handler picks the member by its index in the declaration and passes
// the arguments after the index (none when there are fewer than three
// registers in all: the index and the object).
TEST_F(ComInvokeTest, TheHandlerCallsTheMemberAtTheIndex) {
  ASSERT_EQ(Run("global c = instance ComObj();"), 0) << P->Err;
  Variable* self = P->GetGlobalVar("c");
  ASSERT_NE(self, nullptr);
  FakeTypeInfo typeInfo;
  server.typeInfo = &typeInfo;
  ComObj* object = new ComObj(nullptr, &server, P, nullptr);
  ASSERT_EQ(object->IsValid(), 1);
  object->Join(self, nullptr);
  // Built by hand in place of one read from type information, so the test decides which members
  // exist and in what order.
  ComDeclare declaration("Sample", nullptr, P, "", 1);
  ComMember* members[2] = {Member("First", {VT_I4}), Member("Second", {VT_I4, VT_I4})};
  // Differs from the 17 that both members start with, so the recorded id proves that index 1
  // picked the second one.
  members[1]->memberId = 22;
  declaration.members = members;
  declaration.memberCount = 2;
  object->declaration = &declaration;
  Answer = [](DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) {
    result->vt = VT_I4;
    result->lVal = 8;
    return S_OK;
  };
  // Two members make 0 and 1 the valid indexes, and 2 is the first one outside. {1, 4, 5, 6}
  // carries three arguments for two parameters, so two are passed. {1} leaves two registers, the
  // index and the object, and so no arguments.
  const struct {
    std::vector<int32_t> values;  // the index first
    size_t passed;
    const char* error;  // null: none
  } cases[] = {
      {{1}, 0, nullptr}, {{1, 4}, 1, nullptr}, {{1, 4, 5, 6}, 2, nullptr}, {{2, 4}, 0, " 2"},
  };
  for (const auto& c : cases) {
    server.calls.clear();
    std::vector<Variable> values;
    // All values are stored before the registers below take their addresses; growing the vector
    // afterwards would leave those pointing at moved elements.
    for (int32_t v : c.values) values.emplace_back(v);
    std::vector<VarRegister> args;
    for (Variable& v : values) args.emplace_back(&v);
    args.emplace_back(self);
    VarRegister result;
    ComObjInvoke(result, args.data(), static_cast<int>(args.size()), static_cast<Engine*>(P));
    const auto error = TakeError();
    if (c.error) {
      EXPECT_EQ(error.first, Base + CANT_FIND_FUNCTION);
      EXPECT_EQ(error.second, c.error);
      EXPECT_TRUE(server.calls.empty());
      continue;
    }
    EXPECT_EQ(error.first, 0);
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].member, 22);
    EXPECT_EQ(server.calls[0].types.size(), c.passed);
    EXPECT_EQ(result.GetVar().GetLongNumb(), 8);
  }
  // The declaration belongs to the test, not to the object.
  object->declaration = nullptr;
  // `members` is a local array whose elements are deleted below, so the declaration is emptied
  // before its own destructor runs.
  declaration.members = nullptr;
  declaration.memberCount = 0;
  delete members[0];
  delete members[1];
}

}  // namespace
