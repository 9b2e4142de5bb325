// Type libraries built in memory: each kind of type and what its queries
// answer, dual interfaces and their two views, coclasses, name look-ups,
// documentation, name conflicts, record layout and enumeration constants.
#include "TypeLibSupport.h"

#include <cstring>

namespace {

using namespace tlbtest;

// One type of each kind with one member where the kind takes one.
struct KindCase {
  // The kind is used both to create the type and to check it twice when read back, through
  // GetTypeInfoType and through TYPEATTR.
  TYPEKIND kind;
  const char16_t* name;
  // These are the values expected in TYPEATTR after LayOut, not inputs. cImplTypes also counts a
  // base the test did not add: the dispatch row expects 1 although its case below makes no
  // AddImplType call.
  WORD cFuncs, cVars, cImplTypes, cbSizeVft;
  ULONG cbSizeInstance;
};

// The position in this table is also the index in the library and the low part of the GUID (0x100
// + index), so the row order matters. The interface row must stand before the coclass row, which
// refers to it. Vtable sizes are in 4-byte slots: IPlain has the seven IDispatch slots plus its
// own Go, 7 * 4 + 4 = 32, while DPlain counts only the inherited seven, 28.
const KindCase kKinds[] = {
    {TKIND_ENUM, u"Colours", 0, 1, 0, 0, 4},
    {TKIND_RECORD, u"Point", 0, 1, 0, 0, 4},
    {TKIND_MODULE, u"Helpers", 1, 0, 0, 0, 4},
    {TKIND_INTERFACE, u"IPlain", 1, 0, 1, 7 * 4 + 4, 4},
    {TKIND_DISPATCH, u"DPlain", 1, 0, 1, 7 * 4, 4},
    {TKIND_COCLASS, u"Plain", 0, 0, 1, 0, 4},
    {TKIND_ALIAS, u"Handle", 0, 0, 0, 0, 4},
};

class TypeLibKinds : public BuilderTest {};

// Runs in two passes: the first builds one type for each row of kKinds through ICreateTypeInfo,
// the second reads them all back through ITypeLib and compares them with the same rows.
TEST_F(TypeLibKinds, EachKindAnswersItsKindCountsAndSizes) {
  ITypeInfo* dispatch = StandardDispatch();
  // Carries the interface from its own round of the loop to the later coclass round. It holds a
  // reference of its own, taken in the interface case and given back after the loop.
  ICreateTypeInfo* lastInterface = nullptr;
  UINT index = 0;
  for (const KindCase& c : kKinds) {
    // Narrows the name one unit at a time for the trace text, which works because the names in the
    // table are plain ASCII.
    SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
    ICreateTypeInfo* info = NewType(c.name, c.kind, 0x100 + index);
    HREFTYPE href = 0;
    switch (c.kind) {
      case TKIND_ENUM: {
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = 5;
        VARDESC d{};
        // MEMBERID_NIL leaves the choice of the id to the builder. The layout test below shows
        // what a record field then gets: 0x40000000 plus its index.
        d.memid = MEMBERID_NIL;
        d.varkind = VAR_CONST;
        d.lpvarValue = &v;
        d.elemdescVar.tdesc.vt = VT_I4;
        ASSERT_EQ(info->AddVarDesc(0, &d), S_OK);
        ASSERT_EQ(info->SetVarName(0, W(u"Red")), S_OK);
        break;
      }
      case TKIND_RECORD: {
        VARDESC d{};
        d.memid = MEMBERID_NIL;
        d.varkind = VAR_PERINSTANCE;
        d.elemdescVar.tdesc.vt = VT_I4;
        ASSERT_EQ(info->AddVarDesc(0, &d), S_OK);
        ASSERT_EQ(info->SetVarName(0, W(u"x")), S_OK);
        break;
      }
      case TKIND_MODULE:
        // AddFunction takes the function index first and the member id second, here 0 and 1. A
        // module function has no object behind it, hence FUNC_STATIC.
        ASSERT_EQ(AddFunction(info, 0, 1, FUNC_STATIC, INVOKE_FUNC, u"Beep", VT_HRESULT, {}), S_OK);
        break;
      case TKIND_INTERFACE:
        // A type is not referred to by pointer: AddRefTypeInfo turns it into a handle of the
        // referring type, and AddImplType accepts only such a handle.
        ASSERT_EQ(info->AddRefTypeInfo(dispatch, &href), S_OK);
        ASSERT_EQ(info->AddImplType(0, href), S_OK);
        ASSERT_EQ(AddFunction(info, 0, 1, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Go", VT_HRESULT, {}), S_OK);
        lastInterface = info;
        // The Release at the end of the loop body drops the reference from NewType, so the pointer
        // kept for the coclass needs this extra one.
        info->AddRef();
        break;
      case TKIND_DISPATCH:
        ASSERT_EQ(AddFunction(info, 0, 1, FUNC_DISPATCH, INVOKE_FUNC, u"Run", VT_VARIANT, {}), S_OK);
        break;
      case TKIND_COCLASS: {
        ITypeInfo* target = AsTypeInfo(lastInterface);
        ASSERT_EQ(info->AddRefTypeInfo(target, &href), S_OK);
        // The handle is enough from here on, so the reference that AsTypeInfo returned can go
        // before AddImplType.
        target->Release();
        ASSERT_EQ(info->AddImplType(0, href), S_OK);
        break;
      }
      case TKIND_ALIAS: {
        TYPEDESC d{};
        d.vt = VT_UI4;
        ASSERT_EQ(info->SetTypeDescAlias(&d), S_OK);
        break;
      }
      default:
        break;
    }
    // Sizes and counts are read only after this call, so each type is laid out before its builder
    // reference is dropped.
    ASSERT_EQ(info->LayOut(), S_OK);
    info->Release();
    ++index;
  }
  lastInterface->Release();
  dispatch->Release();

  // Gives the reading side of the library still under construction; nothing has been saved or
  // loaded at this point.
  ITypeLib* lib = AsTypeLib(create_);
  ASSERT_EQ(lib->GetTypeInfoCount(), UINT(std::size(kKinds)));
  for (UINT i = 0; i < std::size(kKinds); ++i) {
    const KindCase& c = kKinds[i];
    SCOPED_TRACE(i);
    // TKIND_MAX is no real kind, so a call that returned S_OK without writing its result would
    // fail the comparison.
    TYPEKIND kind = TKIND_MAX;
    EXPECT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, c.kind);
    ITypeInfo* info = nullptr;
    ASSERT_EQ(lib->GetTypeInfo(i, &info), S_OK);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, c.kind);
    // Ties the index in the library to the order of creation: the type at index 3, for example,
    // must carry 0x103.
    EXPECT_EQ(attr->guid.Data1, 0x100u + i);
    EXPECT_EQ(attr->cFuncs, c.cFuncs);
    EXPECT_EQ(attr->cVars, c.cVars);
    EXPECT_EQ(attr->cImplTypes, c.cImplTypes);
    EXPECT_EQ(attr->cbSizeVft, c.cbSizeVft);
    EXPECT_EQ(attr->cbSizeInstance, c.cbSizeInstance);
    // tdescAlias has a meaning only for an alias, so the other kinds are not asked about it.
    if (c.kind == TKIND_ALIAS) {
      EXPECT_EQ(attr->tdescAlias.vt, VT_UI4);
    }
    info->ReleaseTypeAttr(attr);
    EXPECT_EQ(TypeName(info), c.name);

    ITypeInfo* byGuid = nullptr;
    // Must equal the GUID that NewType builds from the same number, including the fixed fields
    // after Data1, or the look-up finds nothing.
    GUID g = {0x100u + i, 0x1234, 0x4321, {0x81, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_EQ(lib->GetTypeInfoOfGuid(g, &byGuid), S_OK);
    // Compares pointers, not contents: looking a type up by index and by GUID must give the same
    // object while a reference to it is held.
    EXPECT_EQ(byGuid, info);
    byGuid->Release();

    ITypeLib* containing = nullptr;
    // 99 lies outside the indices of the seven types, so an index that was not written is noticed.
    UINT at = 99;
    EXPECT_EQ(info->GetContainingTypeLib(&containing, &at), S_OK);
    EXPECT_EQ(containing, lib);
    EXPECT_EQ(at, i);
    containing->Release();
    info->Release();
  }
  ITypeInfo* none = nullptr;
  // The count itself is the first index past the end and must be refused.
  EXPECT_EQ(lib->GetTypeInfo(UINT(std::size(kKinds)), &none), TYPE_E_ELEMENTNOTFOUND);
  lib->Release();
}

// The tests of this fixture share one library whose only type, at index 0, has Application as
// member 1 and Instance as member 2. Each test calls Build first and then reads the type through
// its dispatch view, its vtable view or both.
class TypeLibDual : public BuilderTest {
 protected:
  // IZelkApplication: a dual interface over IDispatch with a property get
  // and a method.
  void Build() {
    ITypeInfo* dispatch = StandardDispatch();
    ICreateTypeInfo* app = NewType(u"IZelkApplication", TKIND_INTERFACE, 0x200);
    HREFTYPE href = 0;
    ASSERT_EQ(app->AddRefTypeInfo(dispatch, &href), S_OK);
    ASSERT_EQ(app->AddImplType(0, href), S_OK);
    // TYPEFLAG_FDUAL is what gives the type two views. It is created as TKIND_INTERFACE, yet the
    // library then publishes it as TKIND_DISPATCH.
    ASSERT_EQ(app->SetTypeFlags(TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION), S_OK);
    ASSERT_EQ(app->SetDocString(W(u"Application object for the Zelk server.")), S_OK);
    // A parameter is given as name, type, flags and, for VT_PTR, the type pointed to. VT_PTR to
    // VT_DISPATCH is IDispatch**, since VT_DISPATCH already stands for a pointer.
    ASSERT_EQ(AddFunction(app, 0, 1, FUNC_PUREVIRTUAL, INVOKE_PROPERTYGET, u"Application", VT_HRESULT,
                          {{u"refApp", VT_PTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, VT_DISPATCH}}),
              S_OK);
    ASSERT_EQ(AddFunction(app, 1, 2, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Instance", VT_HRESULT,
                          {{u"NameZelkObject", VT_BSTR},
                           {u"zelkObject", VT_PTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, VT_DISPATCH}}),
              S_OK);
    // The 1 is the function index, not the member id: it names Instance, whose member id is 2.
    // Reading the text back later goes by member id.
    ASSERT_EQ(app->SetFuncDocString(1, W(u"Returns the object.")), S_OK);
    ASSERT_EQ(app->LayOut(), S_OK);
    app->Release();
    dispatch->Release();
  }
};

// Checks what a client sees first when it asks for a dual type. The dispatch view lists the seven
// IDispatch functions before the two own ones, so cFuncs is 7 + 2 = 9, while cbSizeVft stays at 7
// * 4 = 28.
TEST_F(TypeLibDual, PublishedViewIsDispatchWithTheInheritedFunctionsFirst) {
  Build();
  ITypeLib* lib = AsTypeLib(create_);
  TYPEKIND kind = TKIND_MAX;
  EXPECT_EQ(lib->GetTypeInfoType(0, &kind), S_OK);
  EXPECT_EQ(kind, TKIND_DISPATCH);
  ITypeInfo* disp = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &disp), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(disp->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
  EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
  EXPECT_EQ(attr->cbSizeVft, 28);
  // An ASSERT, because the loop below fetches nine functions and has no use for a different count.
  ASSERT_EQ(attr->cFuncs, 9);
  EXPECT_EQ(attr->cImplTypes, 1);
  disp->ReleaseTypeAttr(attr);

  const char16_t* expected[] = {u"QueryInterface", u"AddRef",        u"Release",
                                u"GetTypeInfoCount", u"GetTypeInfo", u"GetIDsOfNames",
                                u"Invoke",          u"Application", u"Instance"};
  for (UINT i = 0; i < 9; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(disp->GetFuncDesc(i, &f), S_OK);
    // Application and Instance were added as FUNC_PUREVIRTUAL; seen through this view they too
    // must answer FUNC_DISPATCH.
    EXPECT_EQ(f->funckind, FUNC_DISPATCH);
    // The limit of 1 asks for the function name alone. Without it the parameter names would follow
    // and the comparison with a single name would fail.
    EXPECT_EQ(Names(disp, f->memid, 1), std::vector<std::u16string>{expected[i]});
    disp->ReleaseFuncDesc(f);
  }
  // The base of the dispatch view is IDispatch.
  HREFTYPE base = 0;
  ITypeInfo* baseInfo = nullptr;
  ASSERT_EQ(disp->GetRefTypeOfImplType(0, &base), S_OK);
  ASSERT_EQ(disp->GetRefTypeInfo(base, &baseInfo), S_OK);
  EXPECT_EQ(TypeName(baseInfo), u"IDispatch");
  baseInfo->Release();
  disp->Release();
  lib->Release();
}

// Index -1 is not a position in the list of bases but the way from the dispatch view to its
// partner. The vtable view counts only its own two functions, yet its size covers the inherited
// slots too: (7 + 2) * 4 = 36.
TEST_F(TypeLibDual, ImplTypeMinusOneLeadsToTheVtableViewAfterIDispatchSlots) {
  Build();
  ITypeLib* lib = AsTypeLib(create_);
  ITypeInfo* disp = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &disp), S_OK);
  HREFTYPE href = 0;
  ASSERT_EQ(disp->GetRefTypeOfImplType(UINT(-1), &href), S_OK);
  ITypeInfo* vtable = nullptr;
  ASSERT_EQ(disp->GetRefTypeInfo(href, &vtable), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(vtable->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_INTERFACE);
  EXPECT_EQ(attr->cFuncs, 2);
  EXPECT_EQ(attr->cbSizeVft, 9 * 4);
  vtable->ReleaseTypeAttr(attr);
  // The own functions follow the seven IDispatch slots of 4 bytes: 7 * 4 = 28 for Application and
  // 8 * 4 = 32 for Instance.
  const SHORT offsets[] = {28, 32};
  for (UINT i = 0; i < 2; ++i) {
    FUNCDESC* f = nullptr;
    ASSERT_EQ(vtable->GetFuncDesc(i, &f), S_OK);
    EXPECT_EQ(f->oVft, offsets[i]);
    EXPECT_EQ(f->funckind, FUNC_PUREVIRTUAL);
    vtable->ReleaseFuncDesc(f);
  }
  // The interface view has no view behind -1.
  EXPECT_EQ(vtable->GetRefTypeOfImplType(UINT(-1), &href), TYPE_E_ELEMENTNOTFOUND);
  // Parameters keep their flags and pointer types.
  FUNCDESC* instance = nullptr;
  ASSERT_EQ(vtable->GetFuncDesc(1, &instance), S_OK);
  // Must hold before the parameter array is indexed below.
  ASSERT_EQ(instance->cParams, 2);
  EXPECT_EQ(instance->lprgelemdescParam[0].tdesc.vt, VT_BSTR);
  EXPECT_EQ(instance->lprgelemdescParam[1].tdesc.vt, VT_PTR);
  EXPECT_EQ(instance->lprgelemdescParam[1].tdesc.lptdesc->vt, VT_DISPATCH);
  EXPECT_EQ(instance->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL);
  // The vtable view keeps the HRESULT and leaves the retval as an ordinary last parameter; it is
  // not folded into the return type.
  EXPECT_EQ(instance->elemdescFunc.tdesc.vt, VT_HRESULT);
  vtable->ReleaseFuncDesc(instance);
  vtable->Release();
  disp->Release();
  lib->Release();
}

TEST_F(TypeLibDual, NamesAndDocumentationOfMembersTypesAndTheLibrary) {
  Build();
  ITypeLib* lib = AsTypeLib(create_);
  ITypeInfo* disp = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &disp), S_OK);
  // The function name comes first, then the parameters in the order of their declaration.
  EXPECT_EQ(Names(disp, 2), (std::vector<std::u16string>{u"Instance", u"NameZelkObject", u"zelkObject"}));
  EXPECT_EQ(Names(disp, 2, 1), std::vector<std::u16string>{u"Instance"});
  BSTR names[2];
  UINT count = 5;
  EXPECT_EQ(disp->GetNames(99, names, 2, &count), TYPE_E_ELEMENTNOTFOUND);

  BSTR name = nullptr, doc = nullptr, help = nullptr;
  DWORD context = 0;
  ASSERT_EQ(disp->GetDocumentation(2, &name, &doc, &context, &help), S_OK);
  EXPECT_EQ(Text(name), u"Instance");
  EXPECT_EQ(Text(doc), u"Returns the object.");
  // The function was given no help file of its own; the answer is the same one the library gives
  // further down.
  EXPECT_EQ(Text(help), u"ztest.hlp");
  ASSERT_EQ(disp->GetDocumentation(1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"Application");
  EXPECT_EQ(doc, nullptr);  // no doc string: none answered
  // MEMBERID_NIL asks about the type itself instead of one of its members.
  ASSERT_EQ(disp->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"IZelkApplication");
  EXPECT_EQ(Text(doc), u"Application object for the Zelk server.");
  EXPECT_EQ(disp->GetDocumentation(1234, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

  // For a library, index -1 means the library itself, while 0 and up are its types. With a single
  // type, index 1 is already out of range.
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, &context, &help), S_OK);
  EXPECT_EQ(Text(name), u"ZelkTest");
  EXPECT_EQ(Text(doc), u"Zelk test Type Library");
  EXPECT_EQ(context, 77u);
  EXPECT_EQ(Text(help), u"ztest.hlp");
  ASSERT_EQ(lib->GetDocumentation(0, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"IZelkApplication");
  EXPECT_EQ(lib->GetDocumentation(1, &name, nullptr, nullptr, nullptr), TYPE_E_ELEMENTNOTFOUND);

  TLIBATTR* libAttr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&libAttr), S_OK);
  EXPECT_EQ(libAttr->guid, kLibId);
  EXPECT_EQ(libAttr->wMajorVerNum, 1);
  EXPECT_EQ(libAttr->wMinorVerNum, 2);
  EXPECT_EQ(libAttr->syskind, SYS_WIN32);
  lib->ReleaseTLibAttr(libAttr);

  MEMBERID ids[3] = {};
  // One unknown name makes the whole call fail, but the other names are still resolved. The first
  // gives the member id 2, the second MEMBERID_NIL, and the third the position 0 of the parameter
  // within Instance. Case is ignored for member and parameter alike.
  LPOLESTR query[] = {W(u"instance"), W(u"Nothing"), W(u"NAMEZELKOBJECT")};
  EXPECT_EQ(disp->GetIDsOfNames(query, 3, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], 2);
  EXPECT_EQ(ids[1], MEMBERID_NIL);
  EXPECT_EQ(ids[2], 0);
  disp->Release();
  lib->Release();
}

class TypeLibNames : public BuilderTest {};

// Both calls take a buffer they may write to: on a match they replace the caller's spelling with
// the stored one, and otherwise leave the text alone. FindName also tells where the name belongs.
TEST_F(TypeLibNames, FindNameAndIsNameIgnoreCaseAndGiveTheStoredSpelling) {
  ICreateTypeInfo* events = NewType(u"WidgetEvents", TKIND_DISPATCH, 0x300);
  ASSERT_EQ(AddFunction(events, 0, 1, FUNC_DISPATCH, INVOKE_FUNC, u"Click", VT_VARIANT, {{u"param0", VT_I4}}),
            S_OK);
  ASSERT_EQ(events->LayOut(), S_OK);
  events->Release();
  ITypeLib* lib = AsTypeLib(create_);

  struct Case {
    const char16_t* query;
    USHORT found;
    // A match on the type's own name gives MEMBERID_NIL, a match on a member gives that member's
    // id.
    MEMBERID memid;
    const char16_t* spelling;
  };
  const Case cases[] = {
      {u"widgetevents", 1, MEMBERID_NIL, u"WidgetEvents"},
      {u"CLICK", 1, 1, u"Click"},
      {u"Missing", 0, 0, u"Missing"},
  };
  for (const Case& c : cases) {
    // A fresh copy, because FindName writes into it. The length stays the same, since stored and
    // asked names differ only in case.
    std::u16string buffer = c.query;
    ITypeInfo* info = nullptr;
    MEMBERID memid = 12345;
    // On entry the room in the two result arrays, on return the number of matches. No match is
    // still S_OK, with 0 here.
    USHORT room = 1;
    ASSERT_EQ(lib->FindName(&buffer[0], 0, &info, &memid, &room), S_OK);
    EXPECT_EQ(room, c.found);
    EXPECT_EQ(buffer, c.spelling);
    if (c.found) {
      EXPECT_EQ(memid, c.memid);
      EXPECT_EQ(TypeName(info), u"WidgetEvents");
      info->Release();
    }
    // FindName may have changed the buffer to the stored spelling, so IsName must start from the
    // original query again.
    buffer = c.query;
    // 7 is neither TRUE nor FALSE, so the result must have been written in both cases.
    BOOL isName = 7;
    ASSERT_EQ(lib->IsName(&buffer[0], 0, &isName), S_OK);
    EXPECT_EQ(isName, c.found ? TRUE : FALSE);
  }
  std::u16string param = u"PARAM0";
  BOOL isName = FALSE;
  // The calls above pass 0 as the hash; this one passes the hash computed from the name, which
  // must find it as well. It also shows that IsName knows parameter names.
  EXPECT_EQ(lib->IsName(&param[0], LHashValOfNameSys(SYS_WIN32, 0x409, u"PARAM0"), &isName), S_OK);
  EXPECT_TRUE(isName);
  EXPECT_EQ(param, u"param0");
  lib->Release();
}

// Names are compared without case, both among the types of a library and among the members of a
// type. Name conflicts show when the name is given, duplicate member ids only in LayOut.
TEST_F(TypeLibNames, ConflictingNamesAreRefusedButAccessorsShareOne) {
  ICreateTypeInfo* first = NewType(u"Widget", TKIND_DISPATCH, 0x400);
  ICreateTypeInfo* again = nullptr;
  EXPECT_EQ(create_->CreateTypeInfo(W(u"WIDGET"), TKIND_COCLASS, &again), TYPE_E_NAMECONFLICT);
  EXPECT_EQ(again, nullptr);

  // The get and the put share member id 1 and may share a name, even spelt differently. SIZE is a
  // plain method with id 2, so for it the name is taken.
  EXPECT_EQ(AddFunction(first, 0, 1, FUNC_DISPATCH, INVOKE_PROPERTYGET, u"Size", VT_I4, {}), S_OK);
  EXPECT_EQ(AddFunction(first, 1, 1, FUNC_DISPATCH, INVOKE_PROPERTYPUT, u"size", VT_VOID, {{u"v", VT_I4}}), S_OK);
  EXPECT_EQ(AddFunction(first, 2, 2, FUNC_DISPATCH, INVOKE_FUNC, u"SIZE", VT_VOID, {}), TYPE_E_NAMECONFLICT);
  EXPECT_EQ(AddFunction(first, 3, 3, FUNC_DISPATCH, INVOKE_FUNC, u"Resize", VT_VOID, {}), S_OK);
  EXPECT_EQ(first->LayOut(), S_OK);
  // Two functions under one member id are refused when they are not the
  // accessors of one property.
  EXPECT_EQ(AddFunction(first, 4, 3, FUNC_DISPATCH, INVOKE_FUNC, u"Again", VT_VOID, {}), S_OK);
  // Resize and Again are both methods under id 3. The first LayOut passed because Again had not
  // yet been added, so adding a function makes a new layout and a new check necessary.
  EXPECT_EQ(first->LayOut(), TYPE_E_DUPLICATEID);
  first->Release();
}

class TypeLibLayout : public BuilderTest {};

TEST_F(TypeLibLayout, RecordOffsetsFollowI386AlignmentAndEnumsKeepTheirValues) {
  ICreateTypeInfo* record = NewType(u"Sample", TKIND_RECORD, 0x500);
  // The order is chosen to force gaps. The 2-byte field ends at 2, and the 8-byte one starts at 4,
  // because i386 aligns it to 4 and not 8. It ends at 12, where the 4-byte BSTR pointer fits at
  // once, and the single byte follows at 16.
  const VARTYPE fields[] = {VT_I2, VT_R8, VT_BSTR, VT_UI1};
  const char16_t* names[] = {u"a", u"b", u"c", u"d"};
  for (UINT i = 0; i < 4; ++i) {
    VARDESC d{};
    d.memid = MEMBERID_NIL;
    d.varkind = VAR_PERINSTANCE;
    d.elemdescVar.tdesc.vt = fields[i];
    ASSERT_EQ(record->AddVarDesc(i, &d), S_OK);
    ASSERT_EQ(record->SetVarName(i, W(names[i])), S_OK);
  }
  ASSERT_EQ(record->LayOut(), S_OK);
  ITypeInfo* info = AsTypeInfo(record);
  const ULONG offsets[] = {0, 4, 12, 16};
  for (UINT i = 0; i < 4; ++i) {
    VARDESC* v = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &v), S_OK);
    EXPECT_EQ(v->oInst, offsets[i]);
    // The fields were added with MEMBERID_NIL, so these ids come from the builder.
    EXPECT_EQ(v->memid, 0x40000000 + MEMBERID(i));
    info->ReleaseVarDesc(v);
  }
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  // The last field ends at 17, and the size is rounded up to the record's alignment of 4, giving
  // 20.
  EXPECT_EQ(attr->cbSizeInstance, 20u);
  info->ReleaseTypeAttr(attr);
  info->Release();
  record->Release();

  ICreateTypeInfo* colours = NewType(u"Colours", TKIND_ENUM, 0x501);
  // The values are neither consecutive nor all positive, so a constant numbered by its position or
  // cut to a smaller or unsigned type would show.
  const LONG values[] = {0, 0xFF, -1};
  const char16_t* labels[] = {u"Black", u"Red", u"Invalid"};
  for (UINT i = 0; i < 3; ++i) {
    VARIANT value;
    value.vt = VT_I4;
    value.lVal = values[i];
    VARDESC d{};
    d.memid = MEMBERID_NIL;
    d.varkind = VAR_CONST;
    d.lpvarValue = &value;
    d.elemdescVar.tdesc.vt = VT_I4;
    ASSERT_EQ(colours->AddVarDesc(i, &d), S_OK);
    ASSERT_EQ(colours->SetVarName(i, W(labels[i])), S_OK);
  }
  // An enumeration takes no functions, but the null pointer is reported first. Only a real
  // description gets as far as the check of the kind.
  EXPECT_EQ(colours->AddFuncDesc(0, nullptr), E_INVALIDARG);
  FUNCDESC none{};
  EXPECT_EQ(colours->AddFuncDesc(0, &none), TYPE_E_BADMODULEKIND);
  ASSERT_EQ(colours->LayOut(), S_OK);
  info = AsTypeInfo(colours);
  for (UINT i = 0; i < 3; ++i) {
    VARDESC* v = nullptr;
    ASSERT_EQ(info->GetVarDesc(i, &v), S_OK);
    EXPECT_EQ(v->varkind, VAR_CONST);
    ASSERT_NE(v->lpvarValue, nullptr);
    EXPECT_EQ(v->lpvarValue->vt, VT_I4);
    EXPECT_EQ(v->lpvarValue->lVal, values[i]);
    EXPECT_EQ(Names(info, v->memid), std::vector<std::u16string>{labels[i]});
    info->ReleaseVarDesc(v);
  }
  info->Release();
  colours->Release();
}

// A coclass only lists references to other types, each with flags. The list index used in
// AddImplType, SetImplTypeFlags and the later queries is the same.
TEST_F(TypeLibLayout, CoclassKeepsDefaultAndSourceInterfaces) {
  ICreateTypeInfo* methods = NewType(u"_DWidget", TKIND_DISPATCH, 0x600);
  ICreateTypeInfo* events = NewType(u"WidgetEvents", TKIND_DISPATCH, 0x601);
  ICreateTypeInfo* widget = NewType(u"Widget", TKIND_COCLASS, 0x602);
  ASSERT_EQ(widget->SetTypeFlags(TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL), S_OK);
  ICreateTypeInfo* parts[] = {methods, events};
  // Both entries are defaults without a clash: one is the default interface the object implements,
  // the other the default it calls as an event source.
  const INT flags[] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
  for (UINT i = 0; i < 2; ++i) {
    ASSERT_EQ(parts[i]->LayOut(), S_OK);
    ITypeInfo* part = AsTypeInfo(parts[i]);
    HREFTYPE href = 0;
    ASSERT_EQ(widget->AddRefTypeInfo(part, &href), S_OK);
    part->Release();
    ASSERT_EQ(widget->AddImplType(i, href), S_OK);
    ASSERT_EQ(widget->SetImplTypeFlags(i, flags[i]), S_OK);
  }
  // Index 2 would be the next free one, so it is the handle 999, never given out by
  // AddRefTypeInfo, that causes the refusal. The query for index 2 below confirms that no entry
  // was left behind.
  EXPECT_EQ(widget->AddImplType(2, 999), TYPE_E_ELEMENTNOTFOUND);
  ASSERT_EQ(widget->LayOut(), S_OK);

  ITypeInfo* info = AsTypeInfo(widget);
  const char16_t* expected[] = {u"_DWidget", u"WidgetEvents"};
  for (UINT i = 0; i < 2; ++i) {
    INT got = 0;
    EXPECT_EQ(info->GetImplTypeFlags(i, &got), S_OK);
    EXPECT_EQ(got, flags[i]);
    HREFTYPE href = 0;
    ITypeInfo* part = nullptr;
    // Reaching a listed type takes two steps: the index gives a handle, and the handle gives the
    // type. The handle has a meaning only for the type that gave it.
    ASSERT_EQ(info->GetRefTypeOfImplType(i, &href), S_OK);
    ASSERT_EQ(info->GetRefTypeInfo(href, &part), S_OK);
    EXPECT_EQ(TypeName(part), expected[i]);
    TYPEATTR* attr = nullptr;
    ASSERT_EQ(part->GetTypeAttr(&attr), S_OK);
    EXPECT_EQ(attr->typekind, TKIND_DISPATCH);
    EXPECT_EQ(attr->cImplTypes, 1);  // a dispatch interface is based on IDispatch
    part->ReleaseTypeAttr(attr);
    part->Release();
  }
  INT got = 0;
  EXPECT_EQ(info->GetImplTypeFlags(2, &got), TYPE_E_ELEMENTNOTFOUND);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->wTypeFlags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
  info->ReleaseTypeAttr(attr);
  info->Release();
  for (ICreateTypeInfo* c : {methods, events, widget}) c->Release();
}

}  // namespace
