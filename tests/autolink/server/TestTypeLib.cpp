/*
 * Describes the test server's COM type library in tables and writes it through ICreateTypeLib,
 * then loads, registers and unregisters it. The member tables feed Builder, which creates the type
 * infos, fills in their functions and links them into coclasses. BuildTypeLib saves the result to
 * a file, and GetTestTypeLib hands out one library per process, trying the kept one, then the
 * registered one, then the file beside the binary, and building it last. That kept pointer is
 * shared state under libMutex. Inside Builder the order matters: a type must be created before
 * another one refers to it, and layout comes last.
 */
#include "TestTypeLib.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <vector>

#include "TestServerIds.h"
#include "TestServerRegistry.h"
#include "platform/messages.h"
#include "platform/wincompicture.h"

namespace zktest {

// Keeps the trailing slash so that callers can append a file name directly: "/opt/t/server" gives
// "/opt/t/", and a bare "server" gives "./".
std::string ServerFolder() {
  std::string path = BinaryPath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// Widens each byte to one unit without decoding, so only ASCII text comes through as the same
// text.
std::u16string Utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Lossy by design of the loop: each unit from 0x80 up becomes one '?', so a surrogate pair gives
// two. A null pointer gives an empty string.
std::string Utf8(const char16_t* text) {
  std::string out;
  for (; text && *text; ++text) out += *text < 0x80 ? static_cast<char>(*text) : '?';
  return out;
}

namespace {

// A type as the builder writes it: a VARTYPE or a referenced type, under
// `pointers` levels of VT_PTR.
enum class Ref { None, OleColor, FontDisp, PictureDisp, Shape };
// ref counts only together with VT_USERDEFINED; for the plain types it stays None and vt alone
// decides.
struct Type {
  VARTYPE vt;
  Ref ref = Ref::None;
  int pointers = 0;
};
constexpr Type kLong{VT_I4}, kBstr{VT_BSTR}, kVariant{VT_VARIANT}, kBool{VT_BOOL};
constexpr Type kColor{VT_USERDEFINED, Ref::OleColor}, kShape{VT_USERDEFINED, Ref::Shape};
// Interfaces are passed by pointer, so these start at one level where kColor and kShape start at
// none.
constexpr Type kFont{VT_USERDEFINED, Ref::FontDisp, 1}, kPicture{VT_USERDEFINED, Ref::PictureDisp, 1};
// Adds the level an out parameter needs: kLong becomes a pointer to VT_I4, and kFont goes from one
// level to two.
constexpr Type Out(Type t) { return Type{t.vt, t.ref, t.pointers + 1}; }

// defaultValue is read only when hasDefault is set, and it is written as VT_I4, so a default fits
// only a long parameter.
struct Param {
  const char16_t* name;
  Type type;
  USHORT flags = PARAMFLAG_FIN;
  bool hasDefault = false;
  LONG defaultValue = 0;
};
Param Retval(const char16_t* name, Type t) { return Param{name, Out(t), PARAMFLAG_FOUT | PARAMFLAG_FRETVAL}; }
Param InOut(const char16_t* name, Type t) { return Param{name, Out(t), PARAMFLAG_FIN | PARAMFLAG_FOUT}; }
Param Optional(const char16_t* name, Type t) { return Param{name, t, PARAMFLAG_FIN | PARAMFLAG_FOPT}; }
Param Default(const char16_t* name, LONG value) {
  return Param{name, kLong, PARAMFLAG_FIN | PARAMFLAG_FOPT | PARAMFLAG_FHASDEFAULT, true, value};
}

struct Member {
  const char16_t* name;
  DISPID id;
  INVOKEKIND kind;
  std::vector<Param> params;
  const char16_t* doc = nullptr;
};

// The members in virtual-table order after IDispatch's seven slots; the
// classes in TestServerObjects.h declare their functions in this order.
std::vector<Member> ApplicationMembers() {
  // A property's get and put are separate entries with the same name and DISPID, each taking its
  // own slot: Name's get is entry 1 and its put entry 2. Inserting or moving an entry shifts the
  // table offset of those after it, while the DISPIDs stay as they are.
  return {
      {u"Version", DISPID_APP_VERSION, INVOKE_PROPERTYGET, {Retval(u"version", kBstr)}, u"The server's version"},
      {u"Name", DISPID_APP_NAME, INVOKE_PROPERTYGET, {Retval(u"name", kBstr)}},
      {u"Name", DISPID_APP_NAME, INVOKE_PROPERTYPUT, {{u"name", kBstr}}},
      {u"Count", DISPID_APP_COUNT, INVOKE_PROPERTYGET, {Retval(u"count", kLong)}},
      {u"Count", DISPID_APP_COUNT, INVOKE_PROPERTYPUT, {{u"count", kLong}}},
      {u"Color", DISPID_APP_COLOR, INVOKE_PROPERTYGET, {Retval(u"color", kColor)}},
      {u"Color", DISPID_APP_COLOR, INVOKE_PROPERTYPUT, {{u"color", kColor}}},
      {u"Font", DISPID_APP_FONT, INVOKE_PROPERTYGET, {Retval(u"font", kFont)}},
      {u"Font", DISPID_APP_FONT, INVOKE_PROPERTYPUT, {{u"font", kFont}}},
      {u"Picture", DISPID_APP_PICTURE, INVOKE_PROPERTYGET, {Retval(u"picture", kPicture)}},
      {u"Picture", DISPID_APP_PICTURE, INVOKE_PROPERTYPUT, {{u"picture", kPicture}}},
      {u"Add", DISPID_APP_ADD, INVOKE_FUNC, {{u"first", kLong}, Default(u"second", 10), Retval(u"sum", kLong)},
       u"first + second; second is 10 when left out"},
      {u"Describe", DISPID_APP_DESCRIBE, INVOKE_FUNC, {Optional(u"value", kVariant), Retval(u"text", kBstr)},
       u"The value as text, \"missing\" when left out"},
      {u"Bump", DISPID_APP_BUMP, INVOKE_FUNC, {InOut(u"number", kLong), InOut(u"text", kBstr)},
       u"Adds 1 to number and \"!\" to text"},
      {u"Grow", DISPID_APP_GROW, INVOKE_FUNC, {InOut(u"list", kVariant), {u"length", kLong}},
       u"Grows the array in list to length elements, each new one its index"},
      {u"ShapeName", DISPID_APP_SHAPENAME, INVOKE_FUNC, {{u"shape", kShape}, Retval(u"name", kBstr)}},
      {u"Fail", DISPID_APP_FAIL, INVOKE_FUNC, {{u"description", kBstr}, Default(u"argIndex", -1)},
       u"Raises an exception with the description and, unless -1, the argument index"},
      {u"Info", DISPID_APP_INFO, INVOKE_FUNC, {Retval(u"info", Type{VT_DISPATCH})},
       u"The ITestInfo interface of this object"},
      {u"FireEvents", DISPID_APP_FIREEVENTS, INVOKE_FUNC, {{u"text", kBstr}, Retval(u"cancelled", kBool)},
       u"Fires Changed(text), BeforeClose(cancel) and Click; answers the cancel flag"},
      {u"LiveObjects", DISPID_APP_LIVEOBJECTS, INVOKE_PROPERTYGET, {Retval(u"count", kLong)},
       u"Objects of the server alive now"},
  };
}

std::vector<Member> InfoMembers() {
  return {
      {u"Owner", DISPID_INFO_OWNER, INVOKE_PROPERTYGET, {Retval(u"name", kBstr)}, u"The Name of the application"},
      {u"Next", DISPID_INFO_NEXT, INVOKE_FUNC, {{u"value", kLong}, Retval(u"next", kLong)}},
  };
}

// These become dispatch-only functions, so their order sets no table offset. cancel is in and out
// so that a handler can write its answer back.
std::vector<Member> EventMembers() {
  return {
      {u"Changed", DISPID_EV_CHANGED, INVOKE_FUNC, {{u"text", kBstr}}},
      {u"BeforeClose", DISPID_EV_BEFORECLOSE, INVOKE_FUNC, {InOut(u"cancel", kBool)}},
      {u"Click", DISPID_EV_CLICK, INVOKE_FUNC, {}},
  };
}

// Window has a get entry and no put, which makes it read-only to clients of the library.
std::vector<Member> ControlMembers() {
  return {
      {u"Caption", DISPID_CTL_CAPTION, INVOKE_PROPERTYGET, {Retval(u"caption", kBstr)}},
      {u"Caption", DISPID_CTL_CAPTION, INVOKE_PROPERTYPUT, {{u"caption", kBstr}}},
      {u"BackColor", DISPID_CTL_BACKCOLOR, INVOKE_PROPERTYGET, {Retval(u"color", kColor)}},
      {u"BackColor", DISPID_CTL_BACKCOLOR, INVOKE_PROPERTYPUT, {{u"color", kColor}}},
      {u"Click", DISPID_CTL_CLICK, INVOKE_FUNC, {}, u"Fires the Click event"},
      {u"Window", DISPID_CTL_WINDOW, INVOKE_PROPERTYGET, {Retval(u"window", kLong)},
       u"The control's window while in-place active, else 0"},
  };
}

std::vector<Member> DocumentMembers() {
  return {
      {u"Text", DISPID_DOC_TEXT, INVOKE_PROPERTYGET, {Retval(u"text", kBstr)}},
      {u"Text", DISPID_DOC_TEXT, INVOKE_PROPERTYPUT, {{u"text", kBstr}}},
      {u"ViewWidth", DISPID_DOC_VIEWWIDTH, INVOKE_PROPERTYGET, {Retval(u"width", kLong)}},
      {u"ViewHeight", DISPID_DOC_VIEWHEIGHT, INVOKE_PROPERTYGET, {Retval(u"height", kLong)}},
  };
}

// Evaluates the expression once and returns from the enclosing function, which must return
// HRESULT. Success codes other than S_OK pass. The do-while form lets it stand as the single
// statement of an if or for.
#define RETURN_IF_FAILED(expr)   \
  do {                           \
    HRESULT hr_ = (expr);        \
    if (FAILED(hr_)) return hr_; \
  } while (0)

// Holds a reference and releases it at the end of a scope.
template <typename T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p) p->Release();
  }
  // Gives the address of the inner pointer for out parameters and releases nothing first, so pass
  // only a Held that is still empty.
  T** operator&() { return &p; }
  T* operator->() const { return p; }
  // The converted pointer is borrowed; Held still releases it.
  operator T*() const { return p; }
};

// Creates the library's types and keeps what their descriptions point to. It borrows the
// ICreateTypeLib, which must outlive it, and Build is meant to run once per instance.
class Builder {
 public:
  explicit Builder(ICreateTypeLib* lib) : lib_(lib) {}

  HRESULT Build() {
    // Comes first because each Interface call refers to dispatch_, and Describe looks at the font,
    // picture and color infos.
    RETURN_IF_FAILED(LoadStandardTypes());
    RETURN_IF_FAILED(lib_->SetGuid(LIBID_ZelkTest));
    RETURN_IF_FAILED(lib_->SetVersion(kLibMajor, kLibMinor));
    RETURN_IF_FAILED(lib_->SetLcid(0));
    RETURN_IF_FAILED(lib_->SetName(const_cast<LPOLESTR>(u"ZelkTest")));
    RETURN_IF_FAILED(lib_->SetDocString(const_cast<LPOLESTR>(u"Zelk Test Server Type Library")));

    // shape_ has to exist before ITestApplication is filled in, since the parameter of ShapeName
    // refers to it.
    RETURN_IF_FAILED(NewType(u"TestShape", TKIND_ENUM, GUID_TestShape, 0, u"Shapes ShapeName names", &shape_));
    RETURN_IF_FAILED(Shape());
    // Dual interfaces are callable both through the table and through IDispatch, which is why
    // their functions get table offsets as well as DISPIDs.
    const UINT dual = TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE;
    // Borrowed pointers: NewType records the owning references in types_, so nothing here is
    // released by hand.
    ICreateTypeInfo *app, *info, *events, *control, *document;
    RETURN_IF_FAILED(NewType(u"ITestApplication", TKIND_INTERFACE, IID_ITestApplication, dual,
                             u"The test application", &app));
    RETURN_IF_FAILED(NewType(u"ITestInfo", TKIND_INTERFACE, IID_ITestInfo, dual,
                             u"A second interface of the application", &info));
    RETURN_IF_FAILED(NewType(u"TestEvents", TKIND_DISPATCH, DIID_TestEvents, 0, u"Events of the test objects",
                             &events));
    RETURN_IF_FAILED(NewType(u"ITestControl", TKIND_INTERFACE, IID_ITestControl, dual, u"The test control",
                             &control));
    RETURN_IF_FAILED(NewType(u"ITestDocument", TKIND_INTERFACE, IID_ITestDocument, dual, u"The test document",
                             &document));
    RETURN_IF_FAILED(Interface(app, ApplicationMembers(), false));
    RETURN_IF_FAILED(Interface(info, InfoMembers(), false));
    RETURN_IF_FAILED(Interface(events, EventMembers(), true));
    RETURN_IF_FAILED(Interface(control, ControlMembers(), false));
    RETURN_IF_FAILED(Interface(document, DocumentMembers(), false));

    // Reused for the three coclasses; overwriting it loses nothing because types_ still holds the
    // earlier ones.
    ICreateTypeInfo* cls;
    RETURN_IF_FAILED(NewType(u"Application", TKIND_COCLASS, CLSID_Application, TYPEFLAG_FCANCREATE,
                             u"Zelk Test Application", &cls));
    RETURN_IF_FAILED(CoClass(cls, {app, info}, events));
    RETURN_IF_FAILED(NewType(u"Control", TKIND_COCLASS, CLSID_Control, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL,
                             u"Zelk Test Control", &cls));
    RETURN_IF_FAILED(CoClass(cls, {control}, events));
    RETURN_IF_FAILED(NewType(u"Document", TKIND_COCLASS, CLSID_Document, TYPEFLAG_FCANCREATE,
                             u"Zelk Test Document", &cls));
    RETURN_IF_FAILED(CoClass(cls, {document}, events));
    // Layout runs once all functions, constants and implemented types have been added, and before
    // the caller saves the library.
    for (ICreateTypeInfo* t : types_) RETURN_IF_FAILED(t->LayOut());
    return S_OK;
  }

  // Also cleans up after a Build that stopped halfway, since types_ lists exactly the types
  // created so far.
  ~Builder() {
    for (ICreateTypeInfo* t : types_) t->Release();
  }

 private:
  HRESULT LoadStandardTypes() {
    Held<ITypeLib> stdole;
    RETURN_IF_FAILED(LoadTypeLib(u"stdole32.tlb", &stdole));
    RETURN_IF_FAILED(stdole->GetTypeInfoOfGuid(IID_IDispatch, &dispatch_));
    // Colours, fonts and pictures are the standard ones when the picture
    // library is there; plain numbers and dispatch pointers otherwise.
    Held<ITypeLib> olepro;
    if (SUCCEEDED(LoadTypeLib(u"olepro32.dll", &olepro))) {
      // The results go unchecked because each type is optional by itself: where font_ or picture_
      // is null, Describe uses a plain dispatch pointer.
      olepro->GetTypeInfoOfGuid(IID_IFontDisp, &font_);
      olepro->GetTypeInfoOfGuid(IID_IPictureDisp, &picture_);
      char16_t name[] = u"OLE_COLOR";
      MEMBERID memid = 0;
      // In and out: the room for matches on entry, the number found on return. Only a match hands
      // over a reference, which color_ then owns.
      USHORT found = 1;
      ITypeInfo* color = nullptr;
      if (SUCCEEDED(olepro->FindName(name, 0, &color, &memid, &found)) && found == 1) color_.p = color;
    }
    return S_OK;
  }

  HRESULT NewType(const char16_t* name, TYPEKIND kind, REFGUID guid, UINT flags, const char16_t* doc,
                  ICreateTypeInfo** out) {
    RETURN_IF_FAILED(lib_->CreateTypeInfo(const_cast<LPOLESTR>(name), kind, out));
    // Recorded before the remaining calls, so the type is released even when one of them fails.
    types_.push_back(*out);
    RETURN_IF_FAILED((*out)->SetGuid(guid));
    if (flags) RETURN_IF_FAILED((*out)->SetTypeFlags(flags));
    if (doc) RETURN_IF_FAILED((*out)->SetDocString(const_cast<LPOLESTR>(doc)));
    return (*out)->SetVersion(kLibMajor, kLibMinor);
  }

  // The index doubles as the constant's value: shapeCircle is 0, shapeSquare 1 and shapeTriangle
  // 2.
  HRESULT Shape() {
    static const char16_t* const names[] = {u"shapeCircle", u"shapeSquare", u"shapeTriangle"};
    for (UINT i = 0; i < 3; ++i) {
      VARIANT value;
      VariantInit(&value);
      value.vt = VT_I4;
      value.lVal = static_cast<LONG>(i);
      VARDESC var{};
      var.memid = MEMBERID_NIL;
      var.lpvarValue = &value;
      var.elemdescVar.tdesc.vt = VT_I4;
      var.varkind = VAR_CONST;
      RETURN_IF_FAILED(shape_->AddVarDesc(i, &var));
      RETURN_IF_FAILED(shape_->SetVarName(i, const_cast<LPOLESTR>(names[i])));
    }
    return S_OK;
  }

  HRESULT RefTo(ICreateTypeInfo* into, ITypeInfo* target, HREFTYPE* href) { return into->AddRefTypeInfo(target, href); }

  // For a type still being built: AddRefTypeInfo wants an ITypeInfo, so the builder interface is
  // queried for it first. The resulting handle has meaning only within into, so each referring
  // type needs its own.
  HRESULT RefTo(ICreateTypeInfo* into, ICreateTypeInfo* target, HREFTYPE* href) {
    Held<ITypeInfo> info;
    RETURN_IF_FAILED(target->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&info)));
    return into->AddRefTypeInfo(info, href);
  }

  // Fills desc with t; the pointed-to parts live in the builder's store.
  HRESULT Describe(ICreateTypeInfo* into, const Type& t, TYPEDESC* desc) {
    // Works from the inside out: settles the innermost type first, then wraps it in VT_PTR levels.
    // ShapeName's shape has no levels and stays a bare VT_USERDEFINED, while Add's sum becomes
    // VT_PTR to VT_I4.
    TYPEDESC inner{};
    inner.vt = t.vt;
    if (t.ref != Ref::None) {
      ITypeInfo* target = t.ref == Ref::OleColor ? color_.p : t.ref == Ref::FontDisp ? font_.p
                          : t.ref == Ref::PictureDisp ? picture_.p : nullptr;
      if (t.ref == Ref::Shape) {
        RETURN_IF_FAILED(RefTo(into, shape_, &inner.hreftype));
      } else if (target) {
        RETURN_IF_FAILED(RefTo(into, target, &inner.hreftype));
      } else {
        // Without the standard type a color is a plain unsigned number, and a font or picture a
        // VT_DISPATCH.
        inner.vt = t.ref == Ref::OleColor ? VT_UI4 : VT_DISPATCH;
      }
    }
    int pointers = t.pointers;
    // An interface type stands for its pointer: one level is implied.
    if (inner.vt == VT_USERDEFINED && (t.ref == Ref::FontDisp || t.ref == Ref::PictureDisp)) {
      // Uses up the level that kFont and kPicture start with. The Font put stops here at VT_PTR to
      // the font type; the get has two levels, so the loop below adds one more VT_PTR around it.
      store_.push_back(inner);
      inner = TYPEDESC{};
      inner.vt = VT_PTR;
      inner.lptdesc = &store_.back();
      --pointers;
    } else if (inner.vt == VT_DISPATCH && (t.ref == Ref::FontDisp || t.ref == Ref::PictureDisp)) {
      // VT_DISPATCH is already a pointer, so one level is dropped: the Font put becomes plain
      // VT_DISPATCH and the get VT_PTR to VT_DISPATCH.
      --pointers;
    }
    for (; pointers > 0; --pointers) {
      store_.push_back(inner);
      inner = TYPEDESC{};
      inner.vt = VT_PTR;
      inner.lptdesc = &store_.back();
    }
    *desc = inner;
    return S_OK;
  }

  // Adds the members in order, so a member's index is both its function index and, for a table
  // interface, its slot after IDispatch's. The event interface refers to IDispatch as its base
  // too.
  HRESULT Interface(ICreateTypeInfo* type, const std::vector<Member>& members, bool dispatchOnly) {
    HREFTYPE base;
    RETURN_IF_FAILED(type->AddRefTypeInfo(dispatch_, &base));
    RETURN_IF_FAILED(type->AddImplType(0, base));
    for (UINT i = 0; i < members.size(); ++i) {
      const Member& m = members[i];
      std::vector<ELEMDESC> params(m.params.size());
      // A deque because params keeps the address of each entry, which must not move when another
      // default is added. It has to live until AddFuncDesc has run.
      std::deque<PARAMDESCEX> defaults;
      SHORT optionalVariants = 0;
      for (size_t p = 0; p < m.params.size(); ++p) {
        const Param& param = m.params[p];
        RETURN_IF_FAILED(Describe(type, param.type, &params[p].tdesc));
        params[p].paramdesc.wParamFlags = param.flags;
        if (param.hasDefault) {
          defaults.emplace_back();
          defaults.back().cBytes = sizeof(PARAMDESCEX);
          VariantInit(&defaults.back().varDefaultValue);
          defaults.back().varDefaultValue.vt = VT_I4;
          defaults.back().varDefaultValue.lVal = param.defaultValue;
          params[p].paramdesc.pparamdescex = &defaults.back();
        } else if ((param.flags & PARAMFLAG_FOPT) && param.type.vt == VT_VARIANT) {
          // cParamsOpt counts only optional VARIANTs without a default: Describe has one, while
          // Add has none because second carries its default value.
          ++optionalVariants;
        }
      }
      FUNCDESC func{};
      func.memid = m.id;
      func.lprgelemdescParam = params.empty() ? nullptr : params.data();
      func.funckind = dispatchOnly ? FUNC_DISPATCH : FUNC_PUREVIRTUAL;
      func.invkind = m.kind;
      func.callconv = CC_STDCALL;
      func.cParams = static_cast<SHORT>(params.size());
      func.cParamsOpt = optionalVariants;
      // Offsets are in bytes with 4-byte slots, as the library is made for SYS_WIN32: Version at
      // index 0 gets 28 and Add at index 11 gets 72.
      func.oVft = dispatchOnly ? 0 : static_cast<SHORT>((7 + i) * 4);
      // Table functions return HRESULT and pass their real result through the parameter flagged as
      // retval; events return nothing.
      func.elemdescFunc.tdesc.vt = dispatchOnly ? VT_VOID : VT_HRESULT;
      RETURN_IF_FAILED(type->AddFuncDesc(i, &func));
      // A put names no value parameter.
      std::vector<LPOLESTR> names{const_cast<LPOLESTR>(m.name)};
      if (m.kind != INVOKE_PROPERTYPUT)
        for (const Param& param : m.params) names.push_back(const_cast<LPOLESTR>(param.name));
      RETURN_IF_FAILED(type->SetFuncAndParamNames(i, names.data(), static_cast<UINT>(names.size())));
      if (m.doc) RETURN_IF_FAILED(type->SetFuncDocString(i, const_cast<LPOLESTR>(m.doc)));
    }
    return S_OK;
  }

  // The first interface listed becomes the default one, and the event interface takes the index
  // after the last. For Application that makes ITestApplication 0, ITestInfo 1 and TestEvents 2.
  HRESULT CoClass(ICreateTypeInfo* cls, std::initializer_list<ICreateTypeInfo*> interfaces, ICreateTypeInfo* source) {
    UINT index = 0;
    for (ICreateTypeInfo* i : interfaces) {
      HREFTYPE href;
      RETURN_IF_FAILED(RefTo(cls, i, &href));
      RETURN_IF_FAILED(cls->AddImplType(index, href));
      if (index == 0) RETURN_IF_FAILED(cls->SetImplTypeFlags(index, IMPLTYPEFLAG_FDEFAULT));
      ++index;
    }
    HREFTYPE href;
    RETURN_IF_FAILED(RefTo(cls, source, &href));
    RETURN_IF_FAILED(cls->AddImplType(index, href));
    return cls->SetImplTypeFlags(index, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  }

  ICreateTypeLib* lib_;
  // Holds the one reference to each created type; shape_ and the pointers in Build borrow from it.
  std::vector<ICreateTypeInfo*> types_;
  // A deque keeps its elements in place on push_back. In a vector, growth would leave the lptdesc
  // pointers taken earlier dangling.
  std::deque<TYPEDESC> store_;
  ICreateTypeInfo* shape_ = nullptr;
  Held<ITypeInfo> dispatch_, font_, picture_, color_;
};

// Guards kept.lib, including the whole load or build in GetTestTypeLib, so two threads never build
// at the same time.
std::mutex libMutex;
// The library of the process; released at exit.
struct KeptLib {
  ITypeLib* lib = nullptr;
  ~KeptLib() {
    if (lib) lib->Release();
  }
} kept;

}  // namespace

// built may be null when only the file is wanted. For path "t.tlb" in process 42 the work happens
// in "t.tlb.42".
HRESULT BuildTypeLib(const std::string& path, ITypeLib** built) {
  if (built) *built = nullptr;
  // Written under a name of this process and then renamed, so that a
  // client reading the library never sees half of one (several processes
  // register the same binary in the tests).
  const std::string temporary = path + "." + std::to_string(getpid());
  std::u16string file = Utf16(temporary);
  Held<ICreateTypeLib> lib;
  RETURN_IF_FAILED(CreateTypeLib(SYS_WIN32, file.c_str(), &lib));
  {
    // The inner scope makes the builder release its type infos before the library is handed out.
    Builder builder(lib);
    HRESULT hr = builder.Build();
    if (SUCCEEDED(hr)) hr = lib->SaveAllChanges();
    // Renaming comes after a successful save, so a failed build leaves an existing file at path
    // untouched.
    if (SUCCEEDED(hr) && std::rename(temporary.c_str(), path.c_str()) != 0) hr = TYPE_E_IOERROR;
    if (FAILED(hr)) {
      std::remove(temporary.c_str());
      return hr;
    }
  }
  // Hands out the library just built in memory rather than loading the file again; the caller owns
  // the reference.
  if (built) return lib->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(built));
  return S_OK;
}

HRESULT GetTestTypeLib(ITypeLib** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  std::lock_guard<std::mutex> lock(libMutex);
  if (!kept.lib && FAILED(LoadRegTypeLib(LIBID_ZelkTest, kLibMajor, kLibMinor, 0, &kept.lib))) {
    // Cleared after a failed load so that the next attempt starts from null and no failed result
    // is taken for a kept library.
    kept.lib = nullptr;
    std::u16string file = Utf16(ServerFolder() + kTypeLibFileName);
    if (FAILED(LoadTypeLib(file.c_str(), &kept.lib))) {
      kept.lib = nullptr;
      // On failure kept.lib stays null, so a later call goes through the whole search again.
      RETURN_IF_FAILED(BuildTypeLib(ServerFolder() + kTypeLibFileName, &kept.lib));
    }
  }
  // The caller gets its own reference, taken under the lock so that UnregisterTestTypeLib cannot
  // release the library in between.
  kept.lib->AddRef();
  *out = kept.lib;
  return S_OK;
}

HRESULT GetTestTypeInfo(REFGUID guid, ITypeInfo** info) {
  if (!info) return E_POINTER;
  *info = nullptr;
  Held<ITypeLib> lib;
  RETURN_IF_FAILED(GetTestTypeLib(&lib));
  return lib->GetTypeInfoOfGuid(guid, info);
}

// Prefers the table view of a dual interface. If the switch fails at any step, the info already
// found is kept and the call still succeeds.
HRESULT GetTestVtableInfo(REFIID iid, ITypeInfo** info) {
  RETURN_IF_FAILED(GetTestTypeInfo(iid, info));
  // A library may keep a dual interface as its dispatch view; the
  // interface part is then its implemented type -1.
  TYPEATTR* attr = nullptr;
  if (SUCCEEDED((*info)->GetTypeAttr(&attr))) {
    // Copied out because attr is no longer valid once it has been released.
    bool dispatchView = attr->typekind == TKIND_DISPATCH;
    (*info)->ReleaseTypeAttr(attr);
    HREFTYPE href;
    ITypeInfo* vtable = nullptr;
    if (dispatchView && SUCCEEDED((*info)->GetRefTypeOfImplType(static_cast<UINT>(-1), &href)) &&
        SUCCEEDED((*info)->GetRefTypeInfo(href, &vtable))) {
      (*info)->Release();
      *info = vtable;
    }
  }
  return S_OK;
}

// Builds the file anew on each call and leaves kept alone. The folder keeps its slash: "/a/t.tlb"
// gives "/a/". With no slash, npos + 1 wraps to 0 and the folder is empty.
HRESULT RegisterTestTypeLib(const std::string& path) {
  Held<ITypeLib> lib;
  RETURN_IF_FAILED(BuildTypeLib(path, &lib));
  std::u16string file = Utf16(path), folder = Utf16(path.substr(0, path.rfind('/') + 1));
  return RegisterTypeLib(lib, file.c_str(), folder.c_str());
}

HRESULT UnregisterTestTypeLib() {
  {
    // Drops the process's own reference so that the next GetTestTypeLib searches afresh;
    // references already handed out stay valid. The lock ends before the registry call, which does
    // not touch kept.
    std::lock_guard<std::mutex> lock(libMutex);
    if (kept.lib) {
      kept.lib->Release();
      kept.lib = nullptr;
    }
  }
  return UnRegisterTypeLib(LIBID_ZelkTest, kLibMajor, kLibMinor, 0, SYS_WIN32);
}

}  // namespace zktest
