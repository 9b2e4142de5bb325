// The standard library and the picture and font library, described through
// the builder.
#include <windows.h>

#include "com/typelib/BuiltinLibraries.h"

#include "com/typelib/TypeLibObjects.h"

#include "platform/wincompicture.h"

#include <mutex>
#include <vector>

namespace zk {
namespace typelib {
namespace {

// A type of a parameter, result or field, as the builder takes it: `vt`,
// or a pointer (`pointers` deep) to it; VT_USERDEFINED names `ref`.
struct Type {
  VARTYPE vt;
  // Ptr(Ptr({VT_VOID})) gives 2, which describes void**.
  int pointers = 0;
  // The number has meaning only inside the type info whose RefTo call produced it, so a Type that
  // carries one cannot be reused for another type info.
  HREFTYPE ref = 0;
};

// Works on a copy, so calls can be nested and the argument keeps its own depth.
Type Ptr(Type t) {
  ++t.pointers;
  return t;
}

struct Param {
  const char16_t* name;
  Type type;
  // Parameters count as input unless the table entry says otherwise; results handed back through a
  // pointer pass PARAMFLAG_FOUT.
  USHORT flags = PARAMFLAG_FIN;
};

// Keeps the TYPEDESC chains alive until the builder has copied them.
class Chains {
 public:
  // Builds the chain from the innermost type outwards. For void** the first round stores VT_VOID
  // and the second stores a VT_PTR to it; the returned value is a VT_PTR to that second one.
  // Without pointers nothing is allocated. The returned TYPEDESC is a copy, but what it points to
  // belongs to this object, so it must not be used after the Chains is gone.
  TYPEDESC Make(const Type& t) {
    TYPEDESC inner{};
    inner.vt = t.vt;
    if (t.vt == VT_USERDEFINED) inner.hreftype = t.ref;
    for (int i = 0; i < t.pointers; ++i) {
      // Each link is allocated on its own because the chain stores its address; links kept by
      // value would move when the vector grows.
      held_.push_back(new TYPEDESC(inner));
      inner = TYPEDESC{};
      inner.vt = VT_PTR;
      inner.lptdesc = held_.back();
    }
    return inner;
  }
  ~Chains() {
    for (TYPEDESC* d : held_) delete d;
  }

 private:
  std::vector<TYPEDESC*> held_;
};

// Adds one function at position `index` and then names it. The description has to go in first,
// since the names are attached to the function found at that index. `memid` is the id callers use
// and is independent of the position.
void AddFunc(ICreateTypeInfo* info, UINT index, MEMBERID memid, FUNCKIND kind, INVOKEKIND invoke,
             const char16_t* name, Type result, std::vector<Param> params) {
  // Declared at function level so that the pointer chains of the parameters and of the result
  // outlive the AddFuncDesc call.
  Chains chains;
  std::vector<ELEMDESC> elems(params.size());
  for (size_t i = 0; i < params.size(); ++i) {
    elems[i].tdesc = chains.Make(params[i].type);
    elems[i].paramdesc.wParamFlags = params[i].flags;
  }
  FUNCDESC d{};
  d.memid = memid;
  d.funckind = kind;
  d.invkind = invoke;
  d.callconv = CC_STDCALL;
  d.cParams = SHORT(params.size());
  d.lprgelemdescParam = elems.empty() ? nullptr : elems.data();
  d.elemdescFunc.tdesc = chains.Make(result);
  info->AddFuncDesc(index, &d);
  // The function's own name comes first, then the parameters in order, so QueryInterface with two
  // parameters passes three names. The casts are needed because the OLE signature takes non-const
  // text.
  std::vector<LPOLESTR> names{const_cast<LPOLESTR>(name)};
  for (const Param& p : params) names.push_back(const_cast<LPOLESTR>(p.name));
  info->SetFuncAndParamNames(index, names.data(), UINT(names.size()));
}

// Takes a finished TYPEDESC instead of a Type because a Type cannot express an array, which GUID's
// Data4 needs. Whatever the descriptor points to must stay alive until this returns, so callers
// keep their Chains in the surrounding block.
void AddField(ICreateTypeInfo* info, UINT index, const char16_t* name, TYPEDESC type) {
  VARDESC d{};
  d.memid = MEMBERID_NIL;
  d.varkind = VAR_PERINSTANCE;
  d.elemdescVar.tdesc = type;
  info->AddVarDesc(index, &d);
  info->SetVarName(index, const_cast<LPOLESTR>(name));
}

// Describes a dispinterface property as a variable of kind VAR_DISPATCH, reached through its memid
// instead of through a place in memory.
void AddProperty(ICreateTypeInfo* info, UINT index, MEMBERID memid, const char16_t* name, Type type, bool readOnly) {
  Chains chains;
  VARDESC d{};
  d.memid = memid;
  d.varkind = VAR_DISPATCH;
  d.wVarFlags = readOnly ? VARFLAG_FREADONLY : 0;
  d.elemdescVar.tdesc = chains.Make(type);
  info->AddVarDesc(index, &d);
  info->SetVarName(index, const_cast<LPOLESTR>(name));
}

void AddConstant(ICreateTypeInfo* info, UINT index, const char16_t* name, LONG value) {
  // The description only points to this local, so it has to live past AddVarDesc. VT_I4 owns
  // nothing, so no VariantClear is needed.
  VARIANT v;
  v.vt = VT_I4;
  v.lVal = value;
  VARDESC d{};
  d.memid = MEMBERID_NIL;
  d.varkind = VAR_CONST;
  d.lpvarValue = &v;
  d.elemdescVar.tdesc.vt = VT_I4;
  info->AddVarDesc(index, &d);
  info->SetVarName(index, const_cast<LPOLESTR>(name));
}

// Creates an empty type in the library. The caller owns the returned reference, adds the members,
// then calls LayOut. A null `doc` leaves the help text unset.
ICreateTypeInfo* NewType(TypeLib* lib, const char16_t* name, TYPEKIND kind, REFGUID guid, UINT flags,
                         const char16_t* doc) {
  ICreateTypeInfo* info = nullptr;
  lib->CreateTypeInfo(const_cast<LPOLESTR>(name), kind, &info);
  info->SetGuid(guid);
  info->SetTypeFlags(flags);
  if (doc) info->SetDocString(const_cast<LPOLESTR>(doc));
  return info;
}

// Makes `to` usable in descriptions inside `from` and answers the handle for it. The builder
// interface cannot be passed directly, so its ITypeInfo is queried, and that extra reference is
// released once the handle exists.
HREFTYPE RefTo(ICreateTypeInfo* from, ICreateTypeInfo* to) {
  ITypeInfo* target = nullptr;
  to->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&target));
  HREFTYPE href = 0;
  from->AddRefTypeInfo(target, &href);
  target->Release();
  return href;
}

// GUID, DISPPARAMS, EXCEPINFO, IUnknown and IDispatch. Answers the
// IDispatch builder (a reference owned by the caller).
ICreateTypeInfo* DescribeStandardTypes(TypeLib* lib) {
  constexpr GUID kGuidRecord = {0x00020431, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  constexpr GUID kDispParams = {0x00020432, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  constexpr GUID kExcepInfo = {0x00020433, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

  // The three records come before the interfaces because the parameters of QueryInterface,
  // GetIDsOfNames and Invoke refer to them through RefTo.
  ICreateTypeInfo* guid = NewType(lib, u"GUID", TKIND_RECORD, kGuidRecord, 0, nullptr);
  {
    Chains chains;
    AddField(guid, 0, u"Data1", chains.Make({VT_UI4}));
    AddField(guid, 1, u"Data2", chains.Make({VT_UI2}));
    AddField(guid, 2, u"Data3", chains.Make({VT_UI2}));
    // Data4 is an array of 8 bytes in one dimension with lower bound 0. With the fields before it
    // the record holds 4 + 2 + 2 + 8 = 16 bytes.
    ARRAYDESC bytes{};
    bytes.tdescElem.vt = VT_UI1;
    bytes.cDims = 1;
    bytes.rgbounds[0].cElements = 8;
    TYPEDESC array{};
    array.vt = VT_CARRAY;
    // Points to the local above, so the field has to be added before this block ends.
    array.lpadesc = &bytes;
    AddField(guid, 3, u"Data4", array);
  }
  // Layout comes after the last field, since offsets and size depend on all of them.
  guid->LayOut();

  ICreateTypeInfo* dispParams = NewType(lib, u"DISPPARAMS", TKIND_RECORD, kDispParams, 0, nullptr);
  {
    Chains chains;
    AddField(dispParams, 0, u"rgvarg", chains.Make(Ptr({VT_VARIANT})));
    // A DISPID is a 32-bit signed number, so the array of them is described as a pointer to VT_I4.
    AddField(dispParams, 1, u"rgdispidNamedArgs", chains.Make(Ptr({VT_I4})));
    AddField(dispParams, 2, u"cArgs", chains.Make({VT_UINT}));
    AddField(dispParams, 3, u"cNamedArgs", chains.Make({VT_UINT}));
  }
  dispParams->LayOut();

  ICreateTypeInfo* excepInfo = NewType(lib, u"EXCEPINFO", TKIND_RECORD, kExcepInfo, 0, nullptr);
  {
    Chains chains;
    // The field order has to follow the EXCEPINFO structure, because the offsets come from the
    // order.
    AddField(excepInfo, 0, u"wCode", chains.Make({VT_UI2}));
    AddField(excepInfo, 1, u"wReserved", chains.Make({VT_UI2}));
    AddField(excepInfo, 2, u"bstrSource", chains.Make({VT_BSTR}));
    AddField(excepInfo, 3, u"bstrDescription", chains.Make({VT_BSTR}));
    AddField(excepInfo, 4, u"bstrHelpFile", chains.Make({VT_BSTR}));
    AddField(excepInfo, 5, u"dwHelpContext", chains.Make({VT_UI4}));
    AddField(excepInfo, 6, u"pvReserved", chains.Make(Ptr({VT_VOID})));
    // The callback is described as a plain void pointer; its signature is not recorded.
    AddField(excepInfo, 7, u"pfnDeferredFillIn", chains.Make(Ptr({VT_VOID})));
    AddField(excepInfo, 8, u"scode", chains.Make({VT_ERROR}));
  }
  excepInfo->LayOut();

  ICreateTypeInfo* unknown = NewType(lib, u"IUnknown", TKIND_INTERFACE, IID_IUnknown, TYPEFLAG_FHIDDEN, nullptr);
  // This is GUID*, one pointer over a reference to the record.
  Type riid = Ptr({VT_USERDEFINED, 0, RefTo(unknown, guid)});
  // The index follows the order of the vtable, and the low digits of the ids count along with it.
  // IDispatch below uses ids from 0x60010000, so the two ranges do not overlap.
  AddFunc(unknown, 0, 0x60000000, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"QueryInterface", {VT_HRESULT},
          {{u"riid", riid}, {u"ppvObj", Ptr(Ptr({VT_VOID})), PARAMFLAG_FOUT}});
  AddFunc(unknown, 1, 0x60000001, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"AddRef", {VT_UI4}, {});
  AddFunc(unknown, 2, 0x60000002, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Release", {VT_UI4}, {});
  unknown->LayOut();

  ICreateTypeInfo* dispatch = NewType(lib, u"IDispatch", TKIND_INTERFACE, IID_IDispatch, TYPEFLAG_FHIDDEN, nullptr);
  // IUnknown becomes the base interface, so the functions added below start again at index 0 and
  // leave out the three inherited ones.
  dispatch->AddImplType(0, RefTo(dispatch, unknown));
  // Made anew because the handle in the earlier riid belongs to the IUnknown type info.
  riid = Ptr({VT_USERDEFINED, 0, RefTo(dispatch, guid)});
  Type params = Ptr({VT_USERDEFINED, 0, RefTo(dispatch, dispParams)});
  Type excep = Ptr({VT_USERDEFINED, 0, RefTo(dispatch, excepInfo)});
  AddFunc(dispatch, 0, 0x60010000, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"GetTypeInfoCount", {VT_HRESULT},
          {{u"pctinfo", Ptr({VT_UINT}), PARAMFLAG_FOUT}});
  AddFunc(dispatch, 1, 0x60010001, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"GetTypeInfo", {VT_HRESULT},
          {{u"itinfo", {VT_UINT}}, {u"lcid", {VT_UI4}}, {u"pptinfo", Ptr(Ptr({VT_VOID})), PARAMFLAG_FOUT}});
  // The names are an array of wide strings, described as a pointer to a pointer to 16-bit units.
  AddFunc(dispatch, 2, 0x60010002, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"GetIDsOfNames", {VT_HRESULT},
          {{u"riid", riid},
           {u"rgszNames", Ptr(Ptr({VT_I2}))},
           {u"cNames", {VT_UINT}},
           {u"lcid", {VT_UI4}},
           {u"rgdispid", Ptr({VT_I4}), PARAMFLAG_FOUT}});
  AddFunc(dispatch, 3, 0x60010003, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Invoke", {VT_HRESULT},
          {{u"dispidMember", {VT_I4}},
           {u"riid", riid},
           {u"lcid", {VT_UI4}},
           {u"wFlags", {VT_UI2}},
           {u"pdispparams", params},
           {u"pvarResult", Ptr({VT_VARIANT}), PARAMFLAG_FOUT},
           {u"pexcepinfo", excep, PARAMFLAG_FOUT},
           {u"puArgErr", Ptr({VT_UINT}), PARAMFLAG_FOUT}});
  dispatch->LayOut();

  // Only the references held by this function are dropped. The one to IDispatch goes to the
  // caller, who may still need it as a base for dispinterfaces.
  guid->Release();
  dispParams->Release();
  excepInfo->Release();
  unknown->Release();
  return dispatch;
}

// Both libraries carry the same name and LIBID, so the major version passed in is what identifies
// them. The minor version is 0 for both.
TypeLib* NewLibrary(WORD major, const char16_t* doc) {
  TypeLib* lib = NewTypeLib(LibraryModel(), std::u16string());
  lib->SetName(const_cast<LPOLESTR>(u"stdole"));
  lib->SetGuid(LIBID_stdole);
  lib->SetVersion(major, 0);
  lib->SetDocString(const_cast<LPOLESTR>(doc));
  return lib;
}

TypeLib* BuildStandard() {
  TypeLib* lib = NewLibrary(kStdOleMajor, u"OLE Automation");
  // No further type here builds on IDispatch, so the returned reference is given up at once.
  DescribeStandardTypes(lib)->Release();
  return lib;
}

// Repeats the standard types in this library, so its references stay inside it. Aliases and the
// enumeration come first, then the two dispinterfaces, then the coclasses, because RefTo needs a
// target that already exists.
TypeLib* BuildPictures() {
  constexpr GUID kOleColor = {0x66504301, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
  constexpr GUID kOleHandle = {0x66504313, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
  constexpr GUID kOleTristate = {0x6650430A, 0xBE0F, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
  TypeLib* lib = NewLibrary(2, u"OLE Automation");
  ICreateTypeInfo* dispatch = DescribeStandardTypes(lib);

  // The alias stands for a plain type without pointers, so a local TYPEDESC is enough and no
  // Chains is needed. The caller owns the result, which the loop at the end releases.
  auto alias = [&](const char16_t* name, REFGUID guid, VARTYPE vt) {
    ICreateTypeInfo* info = NewType(lib, name, TKIND_ALIAS, guid, 0, nullptr);
    TYPEDESC d{};
    d.vt = vt;
    info->SetTypeDescAlias(&d);
    info->LayOut();
    return info;
  };
  ICreateTypeInfo* color = alias(u"OLE_COLOR", kOleColor, VT_UI4);
  ICreateTypeInfo* handle = alias(u"OLE_HANDLE", kOleHandle, VT_I4);

  ICreateTypeInfo* tristate = NewType(lib, u"OLE_TRISTATE", TKIND_ENUM, kOleTristate, 0, nullptr);
  // The values are taken from the C++ constants, so the library cannot disagree with code that
  // uses them.
  AddConstant(tristate, 0, u"Unchecked", triUnchecked);
  AddConstant(tristate, 1, u"Checked", triChecked);
  AddConstant(tristate, 2, u"Gray", triGray);
  tristate->LayOut();

  ICreateTypeInfo* font = NewType(lib, u"IFontDisp", TKIND_DISPATCH, IID_IFontDisp, 0, nullptr);
  // Implemented type 0 of a dispinterface is its base, IDispatch.
  font->AddImplType(0, RefTo(font, dispatch));
  AddProperty(font, 0, DISPID_FONT_NAME, u"Name", {VT_BSTR}, false);
  // VT_CY is a fixed-point number with four decimals: a size of 8.25 is stored as 82500.
  AddProperty(font, 1, DISPID_FONT_SIZE, u"Size", {VT_CY}, false);
  AddProperty(font, 2, DISPID_FONT_BOLD, u"Bold", {VT_BOOL}, false);
  AddProperty(font, 3, DISPID_FONT_ITALIC, u"Italic", {VT_BOOL}, false);
  AddProperty(font, 4, DISPID_FONT_UNDER, u"Underline", {VT_BOOL}, false);
  AddProperty(font, 5, DISPID_FONT_STRIKE, u"Strikethrough", {VT_BOOL}, false);
  AddProperty(font, 6, DISPID_FONT_WEIGHT, u"Weight", {VT_I2}, false);
  AddProperty(font, 7, DISPID_FONT_CHARSET, u"Charset", {VT_I2}, false);
  font->LayOut();

  ICreateTypeInfo* picture = NewType(lib, u"IPictureDisp", TKIND_DISPATCH, IID_IPictureDisp, 0, nullptr);
  picture->AddImplType(0, RefTo(picture, dispatch));
  // The properties name the OLE_HANDLE alias instead of its VT_I4, so a reader of the library sees
  // the alias. The handle was made for the picture type info and is used only there.
  Type handleType{VT_USERDEFINED, 0, RefTo(picture, handle)};
  AddProperty(picture, 0, DISPID_PICT_HANDLE, u"Handle", handleType, true);
  AddProperty(picture, 1, DISPID_PICT_HPAL, u"hPal", handleType, false);
  AddProperty(picture, 2, DISPID_PICT_TYPE, u"Type", {VT_I2}, true);
  AddProperty(picture, 3, DISPID_PICT_WIDTH, u"Width", {VT_I4}, true);
  AddProperty(picture, 4, DISPID_PICT_HEIGHT, u"Height", {VT_I4}, true);
  // Functions and variables are numbered separately, so this is function 0 although five
  // properties were added before it.
  AddFunc(picture, 0, DISPID_PICT_RENDER, FUNC_DISPATCH, INVOKE_FUNC, u"Render", {VT_VOID},
          {{u"hdc", {VT_INT}}, {u"x", {VT_I4}}, {u"y", {VT_I4}}, {u"cx", {VT_I4}}, {u"cy", {VT_I4}},
           {u"xSrc", {VT_I4}}, {u"ySrc", {VT_I4}}, {u"cxSrc", {VT_I4}}, {u"cySrc", {VT_I4}},
           {u"prcWBounds", Ptr({VT_VOID})}});
  picture->LayOut();

  // Describes a creatable class whose default interface is `shown`. Nothing refers to the class
  // afterwards, so unlike alias it releases its builder itself.
  auto coclass = [&](const char16_t* name, REFCLSID clsid, ICreateTypeInfo* shown) {
    ICreateTypeInfo* info = NewType(lib, name, TKIND_COCLASS, clsid, TYPEFLAG_FCANCREATE, nullptr);
    info->AddImplType(0, RefTo(info, shown));
    info->SetImplTypeFlags(0, IMPLTYPEFLAG_FDEFAULT);
    info->LayOut();
    info->Release();
  };
  coclass(u"StdFont", CLSID_StdFont, font);
  coclass(u"StdPicture", CLSID_StdPicture, picture);

  // These are the references from DescribeStandardTypes, alias and NewType; the coclass builders
  // have already been released.
  for (ICreateTypeInfo* info : {dispatch, color, handle, tristate, font, picture}) info->Release();
  return lib;
}

// Built on first use and kept for the process (reachable, so never a leak).
HRESULT Shared(TypeLib* (*build)(), TypeLib** slot, std::once_flag* once, ITypeLib** out) {
  // Threads that arrive during the first build wait here until it ends, so they all read the same
  // finished slot. The reference from the build stays in the slot and each caller gets one more,
  // so balanced releases by callers cannot bring the count to 0.
  std::call_once(*once, [&] { *slot = build(); });
  if (!*slot) return E_OUTOFMEMORY;
  (*slot)->AddRef();
  *out = static_cast<ITypeLib*>(*slot);
  return S_OK;
}

bool SameFileName(const std::u16string& a, const char16_t* b) { return SameName(a, b); }

}  // namespace

HRESULT StandardLibrary(ITypeLib** out) {
  // The slot and the flag belong together and are separate from those of PictureLibrary, so asking
  // for one library does not build the other.
  static TypeLib* lib = nullptr;
  static std::once_flag once;
  return Shared(BuildStandard, &lib, &once, out);
}

HRESULT PictureLibrary(ITypeLib** out) {
  static TypeLib* lib = nullptr;
  static std::once_flag once;
  return Shared(BuildPictures, &lib, &once, out);
}

// Picks the library by file name without stripping a path first. A name that matches neither gives
// TYPE_E_CANTLOADLIBRARY and leaves *out untouched.
HRESULT BuiltinLibrary(const std::u16string& fileName, ITypeLib** out) {
  if (SameFileName(fileName, u"stdole32.tlb")) return StandardLibrary(out);
  if (IsPictureModuleName(fileName)) return PictureLibrary(out);
  return TYPE_E_CANTLOADLIBRARY;
}

// Accepts the module name with either extension or with none. BuiltinLibrary relies on this test,
// so a name added here also starts to load the picture library.
bool IsPictureModuleName(const std::u16string& fileName) {
  return SameFileName(fileName, u"olepro32.dll") || SameFileName(fileName, u"olepro32.so") ||
         SameFileName(fileName, u"olepro32");
}

}  // namespace typelib
}  // namespace zk
