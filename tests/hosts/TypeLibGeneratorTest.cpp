// Type libraries generated from an application's server object, read back
// through LoadTypeLib: the fixed interface and coclass of a server, one
// dispatch interface per exposed class with member ID = index + 1 and the
// parameter types of the keyword lists, the control's three types per
// class, GUIDs kept across generations, and no file when the application
// gives no server.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "TypeLibGenerator.h"
#include "platform/wincomauto.h"

namespace {

using zkhost::TypeLibGenerator;
using zkhost::TypeLibVariant;

// The application: classes named by the global Exposed, methods parsed by
// the module's parser. Invoice's list covers the keyword cases; Ledger is
// not exposed; Invoice is listed twice.
const char kApplication[] = R"zk(
global Exposed;
Exposed = << "Invoice", "Customer", "Invoice" >>;
class App { };
new App::GetNamesSever(void) = <| return "Sales"; |>;
new App::GetClassListNames(void) = <| return Exposed; |>;
new App::GetClassIndex(any) = <| param n; return Exposed->Find(n); |>;
new App::GetClassComment(int) = <| param i; if (Exposed[i] == "Customer") return "A buyer."; return ""; |>;
new App::GetMethodList(any) = <|
  param n;
  if (n == "Invoice")
    return << "Add(refer int)", "Sum(int", "SetName(object String, number, boolean, any, float)",
              "Post(object Ledger)", "Bill(object Customer, refer object Vector, object MFont, x)",
              "Move(pointer int)", "Add(number)", "Reset(void)" >>;
  return << "Greet()", "Show(object MBmp)" >>;
|>;
new App::GetMethodsComments(int) = <|
  param i;
  if (Exposed[i] == "Invoice") return << "Adds.", "", "Names it.", "", "Bills.", "Moves.", "", "" >>;
  return << "Says hello.", "Shows it." >>;
|>;
new App::GetEventList(any) = <| return << "Changed(int)" >>; |>;
new App::GetEventComments(int) = <| return << "When it changes." >>; |>;
class ZelkCOMServer { global: Server; };
ZelkCOMServer::Server = instance App();
class ZelkCOMControl { global: Server; };
ZelkCOMControl::Server = ZelkCOMServer::Server;
)zk";

// Widens each byte to one UTF-16 unit, which is right for ASCII texts such as the temporary paths
// used here.
std::u16string Wide(const char* text) { return std::u16string(text, text + strlen(text)); }

// Keeps the low byte of each unit, so only ASCII texts come through whole; a null BSTR gives an
// empty string. Help texts that may hold other letters go through DocOf, which stays in UTF-16.
std::string Narrow(BSTR text) {
  std::string out;
  for (const OLECHAR* c = text; c && *c; ++c) out += (char)*c;
  return out;
}

// Prints 8, 4, 4 and 4 hex digits with three dashes, 23 characters in all, so the 40-byte buffer
// has room to spare. As text, a failed comparison shows readable GUIDs.
std::string GuidText(const GUID& g) {
  char text[40];
  snprintf(text, sizeof text, "%08X-%04X-%04X-%02X%02X", (unsigned)g.Data1, g.Data2, g.Data3, g.Data4[0],
           g.Data4[1]);
  return text;
}

// A loaded library and what the tests read of it.
class Library {
 public:
  // A constructor cannot use the ASSERT macros, so a failed load is recorded by EXPECT and leaves
  // m_Lib null. Loaded tells a test about it, and Type and TypeNames then find nothing.
  explicit Library(const std::string& path) {
    std::u16string wide = Wide(path.c_str());
    EXPECT_EQ(LoadTypeLib((LPCOLESTR)wide.c_str(), &m_Lib), S_OK) << path;
  }
  // Releases each kept type description once, then the library itself. Pointers got from Type or
  // handed to Keep are therefore valid only while this object lives.
  ~Library() {
    for (ITypeInfo* info : m_Infos) info->Release();
    if (m_Lib) m_Lib->Release();
  }
  bool Loaded() const { return m_Lib != nullptr; }
  // Lends the pointer without adding a reference; the caller must not release it.
  ITypeLib* Lib() { return m_Lib; }

  // The type of that name, or null.
  ITypeInfo* Type(const char* name) {
    // The test of m_Lib in the loop condition makes the search of an unloaded library end at once
    // with null.
    for (UINT i = 0; m_Lib && i < m_Lib->GetTypeInfoCount(); ++i) {
      BSTR found = nullptr;
      m_Lib->GetDocumentation((INT)i, &found, nullptr, nullptr, nullptr);
      bool same = Narrow(found) == name;
      SysFreeString(found);
      ITypeInfo* info = nullptr;
      // GetTypeInfo hands out a new reference, which Keep takes over. Asking twice for one name
      // stores two entries, each released once.
      if (same && SUCCEEDED(m_Lib->GetTypeInfo(i, &info))) return Keep(info);
    }
    return nullptr;
  }
  // Takes over one reference from the caller and releases it in the destructor. Null is passed
  // through without being stored.
  ITypeInfo* Keep(ITypeInfo* info) {
    if (info) m_Infos.push_back(info);
    return info;
  }
  // Names come in the library's own order, which the tests do not rely on: they sort the list
  // before comparing.
  std::vector<std::string> TypeNames() {
    std::vector<std::string> names;
    for (UINT i = 0; m_Lib && i < m_Lib->GetTypeInfoCount(); ++i) {
      BSTR found = nullptr;
      m_Lib->GetDocumentation((INT)i, &found, nullptr, nullptr, nullptr);
      names.push_back(Narrow(found));
      SysFreeString(found);
    }
    return names;
  }

 private:
  ITypeLib* m_Lib = nullptr;
  std::vector<ITypeInfo*> m_Infos;
};

// A copy of the TYPEATTR fields, so it can be read after the original has been given back.
// TKIND_MAX is no real kind, which makes a description that could not be read fail any comparison
// of Kind.
struct Attr {
  GUID Guid = {};
  TYPEKIND Kind = TKIND_MAX;
  WORD Flags = 0;
  WORD Funcs = 0;
  WORD Impl = 0;
};
// Accepts null, as Type returns for an unknown name, and then answers the defaults with an
// all-zero GUID. A missing type thus shows up as a failed comparison rather than a crash.
Attr AttrOf(ITypeInfo* info) {
  Attr a;
  TYPEATTR* attr = nullptr;
  if (info && SUCCEEDED(info->GetTypeAttr(&attr))) {
    a = {attr->guid, attr->typekind, attr->wTypeFlags, attr->cFuncs, attr->cImplTypes};
    // The structure belongs to the type description and may not be read after this call, so the
    // fields are copied first.
    info->ReleaseTypeAttr(attr);
  }
  return a;
}

// Reads the help text of a member, or of the type itself for MEMBERID_NIL. A null text becomes an
// empty string, so "no text" and "empty text" compare equal; info must not be null.
std::u16string DocOf(ITypeInfo* info, MEMBERID id) {
  BSTR doc = nullptr;
  info->GetDocumentation(id, nullptr, &doc, nullptr, nullptr);
  std::u16string text = doc ? std::u16string((const char16_t*)doc) : std::u16string();
  SysFreeString(doc);
  return text;
}

// A type as text: "*" for a pointer, SAFEARRAY(...), the name of a
// referenced type.
std::string TypeText(ITypeInfo* owner, const TYPEDESC& t) {
  // lptdesc and hreftype share a union, so vt decides which may be read. Pointers and arrays
  // recurse into their element: a pointer to a SAFEARRAY of VARIANT becomes "*SAFEARRAY(VARIANT)",
  // and a pointer to an interface pointer becomes "**" and the interface's name.
  switch (t.vt) {
    case VT_PTR: return "*" + TypeText(owner, *t.lptdesc);
    case VT_SAFEARRAY: return "SAFEARRAY(" + TypeText(owner, *t.lptdesc) + ")";
    case VT_USERDEFINED: {
      ITypeInfo* ref = nullptr;
      // GetRefTypeInfo adds a reference on the described type, given back below once its name has
      // been copied. "?" marks a reference that cannot be resolved.
      if (FAILED(owner->GetRefTypeInfo(t.hreftype, &ref))) return "?";
      BSTR name = nullptr;
      ref->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
      std::string text = Narrow(name);
      SysFreeString(name);
      ref->Release();
      return text;
    }
    case VT_I4: return "I4";
    case VT_R8: return "R8";
    case VT_BOOL: return "BOOL";
    case VT_BSTR: return "BSTR";
    case VT_VARIANT: return "VARIANT";
    case VT_DISPATCH: return "DISPATCH";
    case VT_HRESULT: return "HRESULT";
    // A type without a case of its own appears by its number, so a failed comparison still says
    // what was found.
    default: return "vt" + std::to_string(t.vt);
  }
}

// In and out together give "in out", out and retval give "out retval", and no flag gives an empty
// text. The callers put a blank before it, which is why an unflagged result reads "HRESULT " with
// a trailing blank.
std::string FlagText(USHORT flags) {
  std::string text;
  if (flags & PARAMFLAG_FIN) text += "in";
  if (flags & PARAMFLAG_FOUT) text += text.empty() ? "out" : " out";
  if (flags & PARAMFLAG_FRETVAL) text += " retval";
  return text;
}

// One function as the library describes it.
struct Func {
  MEMBERID Id = 0;
  // The tests expect FUNC_PUREVIRTUAL or FUNC_DISPATCH, so this default cannot pass for a function
  // that was really read.
  FUNCKIND Kind = FUNC_VIRTUAL;
  INVOKEKIND Invoke = INVOKE_FUNC;
  CALLCONV Conv = CC_STDCALL;
  std::string Result;
  std::vector<std::string> Names;   // the function's, then its parameters'
  std::vector<std::string> Params;  // "type flags"
};
// Gathers a function's description and names into plain values. If the description cannot be read,
// the defaults come back with Id 0, which the callers' test for Id > 0 drops.
Func FuncOf(ITypeInfo* info, UINT index) {
  Func f;
  FUNCDESC* fd = nullptr;
  if (FAILED(info->GetFuncDesc(index, &fd))) return f;
  f.Id = fd->memid;
  f.Kind = fd->funckind;
  f.Invoke = fd->invkind;
  f.Conv = fd->callconv;
  f.Result = TypeText(info, fd->elemdescFunc.tdesc) + " " + FlagText(fd->elemdescFunc.paramdesc.wParamFlags);
  for (SHORT i = 0; i < fd->cParams; ++i)
    f.Params.push_back(TypeText(info, fd->lprgelemdescParam[i].tdesc) + " " +
                       FlagText(fd->lprgelemdescParam[i].paramdesc.wParamFlags));
  // Room for the function's name and seven parameters; the longest one here, SetName, needs six
  // places.
  BSTR names[8] = {};
  UINT n = 0;
  // Names are looked up by member ID, not by the index used for the description. Each returned
  // BSTR belongs to the caller, so the loop frees it after copying.
  info->GetNames(fd->memid, names, 8, &n);
  for (UINT i = 0; i < n; ++i) {
    f.Names.push_back(Narrow(names[i]));
    SysFreeString(names[i]);
  }
  // Ends the life of fd and its parameter array, so it has to follow the last read of either.
  info->ReleaseFuncDesc(fd);
  return f;
}

// Gives each test a script processor P from the base fixture and a folder of its own. A test runs
// the application script, generates a library into the folder and reads it back through Library.
class TypeLibGeneratorTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/zelk-tlbgen-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    m_Folder = folder;
  }
  void TearDown() override {
    // rmdir removes only an empty folder, so any further file name a test writes must be added to
    // this list.
    for (const char* name : {"/a.tlb", "/b.tlb", "/c.tlb"}) remove((m_Folder + name).c_str());
    rmdir(m_Folder.c_str());
    ProcessorFixture::TearDown();
  }
  std::string Path(const char* name) { return m_Folder + "/" + name; }
  void LoadApplication() { ASSERT_EQ(Run(kApplication), 0) << P->Err; }

  std::string m_Folder;
};

TEST_F(TypeLibGeneratorTest, TheServerLibraryHasTheApplicationTypesWithTheirTexts) {
  LoadApplication();
  // A null third argument means there is no earlier library to take GUIDs from.
  TypeLibGenerator gen(P, Path("a.tlb").c_str(), nullptr);
  ASSERT_TRUE(gen.Succeeded());
  EXPECT_EQ(gen.ServerName(), "Sales");
  Library lib(Path("a.tlb"));
  ASSERT_TRUE(lib.Loaded());

  BSTR name = nullptr, doc = nullptr;
  // Index -1 asks for the texts of the library itself instead of one of its types.
  ASSERT_EQ(lib.Lib()->GetDocumentation(-1, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), "Sales");
  EXPECT_EQ(Narrow(doc), "Sales Type Library");
  SysFreeString(name);
  SysFreeString(doc);
  TLIBATTR* la = nullptr;
  ASSERT_EQ(lib.Lib()->GetLibAttr(&la), S_OK);
  EXPECT_EQ(GuidText(la->guid), GuidText(gen.LibraryGuid()));
  EXPECT_EQ(la->lcid, 0u);
  EXPECT_EQ(la->wMajorVerNum, 1);
  EXPECT_EQ(la->wMinorVerNum, 0);
  lib.Lib()->ReleaseTLibAttr(la);

  // Invoice once, Customer described where Invoice's Bill first needed it.
  std::vector<std::string> types = lib.TypeNames();
  // Sorted because the order of the types is not what is being tested.
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"Customer", "IZelkApplication", "Invoice", "ZelkApplication"}));

  ITypeInfo* app = lib.Type("IZelkApplication");
  ASSERT_NE(app, nullptr);
  Attr appAttr = AttrOf(app);
  EXPECT_EQ(GuidText(appAttr.Guid), GuidText(gen.InterfaceGuid()));
  // Masked to the two flags that matter here, so other flags on the interface do not disturb the
  // comparison.
  EXPECT_EQ(appAttr.Flags & (TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION), TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION);
  EXPECT_EQ(DocOf(app, MEMBERID_NIL), u"Application object for the Zelk server.");
  // Looking a dual interface up by name gives its dispatch view. Index -1 leads from there to the
  // vtable view, which shows the real HRESULT signatures and only the interface's own functions.
  HREFTYPE vtableRef;
  ASSERT_EQ(app->GetRefTypeOfImplType((UINT)-1, &vtableRef), S_OK);
  ITypeInfo* vtable = nullptr;
  ASSERT_EQ(app->GetRefTypeInfo(vtableRef, &vtable), S_OK);
  lib.Keep(vtable);
  Attr vtAttr = AttrOf(vtable);
  EXPECT_EQ(vtAttr.Kind, TKIND_INTERFACE);
  // Fatal, because the next line reads functions 0 and 1.
  ASSERT_EQ(vtAttr.Funcs, 2);
  Func application = FuncOf(vtable, 0), instance = FuncOf(vtable, 1);
  EXPECT_EQ(application.Names, (std::vector<std::string>{"Application", "refApp"}));
  // The property returns an interface pointer through its last parameter, hence two levels of
  // pointer and the retval flag.
  EXPECT_EQ(application.Params, (std::vector<std::string>{"**IZelkApplication out retval"}));
  EXPECT_EQ(application.Invoke, INVOKE_PROPERTYGET);
  EXPECT_EQ(application.Kind, FUNC_PUREVIRTUAL);
  EXPECT_EQ(application.Conv, CC_STDCALL);
  EXPECT_EQ(application.Result, "HRESULT ");
  EXPECT_EQ(DocOf(vtable, application.Id), u"Returns the application of the object.");
  EXPECT_EQ(instance.Names, (std::vector<std::string>{"Instance", "NameZelkObject", "zelkObject"}));
  EXPECT_EQ(instance.Params, (std::vector<std::string>{"BSTR in", "*DISPATCH out retval"}));
  EXPECT_EQ(instance.Invoke, INVOKE_PROPERTYGET);
  // This help text is not ASCII, so it has to be compared as UTF-16; Narrow would destroy it.
  EXPECT_EQ(DocOf(vtable, instance.Id), u"\u0412\u043e\u0437\u0432\u0440\u0430\u0449\u0430\u0435\u0442 "
                                        u"\u0437\u0435\u043b\u043a\u043e\u0432\u0441\u043a\u0438 "
                                        u"\u043e\u0431\u044a\u0435\u043a\u0442.");

  ITypeInfo* coclass = lib.Type("ZelkApplication");
  ASSERT_NE(coclass, nullptr);
  Attr co = AttrOf(coclass);
  EXPECT_EQ(co.Kind, TKIND_COCLASS);
  EXPECT_EQ(co.Flags, TYPEFLAG_FAPPOBJECT);
  EXPECT_EQ(GuidText(co.Guid), GuidText(gen.CoClassGuid()));
  EXPECT_EQ(DocOf(coclass, MEMBERID_NIL), u"Zelk Application Class");
  ASSERT_EQ(co.Impl, 1);
  INT implFlags = 0;
  coclass->GetImplTypeFlags(0, &implFlags);
  EXPECT_EQ(implFlags, IMPLTYPEFLAG_FDEFAULT);

  ITypeInfo* customer = lib.Type("Customer");
  ASSERT_NE(customer, nullptr);
  EXPECT_EQ(DocOf(customer, MEMBERID_NIL), u"A buyer.");
  // The script answers an empty comment for Invoice, which must come back as no text rather than
  // another class's.
  EXPECT_EQ(DocOf(lib.Type("Invoice"), MEMBERID_NIL), u"");
}

// Each method that could be described, with member ID = its function index
// + 1: unparsable texts, classes that are not exposed and second uses of a
// name take no index.
TEST_F(TypeLibGeneratorTest, MethodsGetTheirParameterTypesAndMemberIds) {
  LoadApplication();
  TypeLibGenerator gen(P, Path("a.tlb").c_str(), nullptr);
  ASSERT_TRUE(gen.Succeeded());
  // Generation succeeds and still leaves this message with the processor, so success alone does
  // not mean that every listed method was taken.
  EXPECT_NE(P->Err.find("Interface COM object function receives only reference"), std::string::npos) << P->Err;
  P->ClearErrorStatus();
  Library lib(Path("a.tlb"));
  ITypeInfo* invoice = lib.Type("Invoice");
  ASSERT_NE(invoice, nullptr);
  Attr attr = AttrOf(invoice);
  EXPECT_EQ(attr.Kind, TKIND_DISPATCH);
  EXPECT_TRUE(attr.Flags & TYPEFLAG_FDISPATCHABLE);

  struct Expected {
    MEMBERID id;
    std::vector<std::string> names;
    std::vector<std::string> params;
    const char16_t* doc;
  };
  // Of the eight listed methods five remain: the unclosed Sum, Post with the unexposed Ledger and
  // the second Add drop out. Move is sixth in the list but gets ID 4, while its text is still the
  // sixth comment, so texts follow the list position and IDs the function index.
  const Expected expected[] = {
      {1, {"Add", "param0"}, {"*I4 in out"}, u"Adds."},
      {2, {"SetName", "param0", "param1", "param2", "param3", "param4"},
       {"BSTR in", "R8 in", "BOOL in", "VARIANT in", "R8 in"}, u"Names it."},
      {3, {"Bill", "param0", "param1", "param2", "param3"},
       {"*Customer in", "*SAFEARRAY(VARIANT) in out", "*IFontDisp in", "VARIANT in"}, u"Bills."},
      {4, {"Move", "param0"}, {"*I4 in out"}, u"Moves."},
      {5, {"Reset"}, {}, u""},
  };
  // The dispatch view lists the seven IDispatch functions first.
  std::vector<Func> own;
  for (UINT i = 0; i < attr.Funcs; ++i) {
    Func f = FuncOf(invoice, i);
    // Leaves out the inherited IDispatch functions, whose member IDs start at 0x60000000, and an
    // Id of 0 from a description that could not be read.
    if (f.Id > 0 && f.Id < 0x60000000) own.push_back(f);
  }
  // Fatal, because the loop below uses one index for both lists.
  ASSERT_EQ(own.size(), sizeof expected / sizeof expected[0]);
  for (size_t i = 0; i < own.size(); ++i) {
    SCOPED_TRACE(expected[i].names[0]);
    EXPECT_EQ(own[i].Id, expected[i].id);
    EXPECT_EQ(own[i].Names, expected[i].names);
    EXPECT_EQ(own[i].Params, expected[i].params);
    EXPECT_EQ(own[i].Kind, FUNC_DISPATCH);
    EXPECT_EQ(own[i].Invoke, INVOKE_FUNC);
    EXPECT_EQ(own[i].Conv, CC_CDECL);
    EXPECT_EQ(own[i].Result, "VARIANT out");
    EXPECT_EQ(DocOf(invoice, own[i].Id), expected[i].doc);
  }

  // MBmp is no class the server knows: Show is left out.
  ITypeInfo* customer = lib.Type("Customer");
  ASSERT_NE(customer, nullptr);
  std::vector<std::string> names;
  Attr c = AttrOf(customer);
  for (UINT i = 0; i < c.Funcs; ++i) {
    Func f = FuncOf(customer, i);
    if (f.Id > 0 && f.Id < 0x60000000) names.push_back(f.Names[0] + "=" + std::to_string(f.Id));
  }
  // Greet is written with empty parentheses where Reset has "void"; both count as a method without
  // parameters.
  EXPECT_EQ(names, (std::vector<std::string>{"Greet=1"}));
}

TEST_F(TypeLibGeneratorTest, RegeneratingKeepsTheGuidsOfTheNamesThatStay) {
  LoadApplication();
  TypeLibGenerator first(P, Path("a.tlb").c_str(), nullptr);
  ASSERT_TRUE(first.Succeeded());
  ASSERT_EQ(first.Classes().size(), 2u);
  // Invoice is entry 0 and Customer entry 1; both GUIDs are saved here for comparison with the
  // later generations.
  GUID invoice = first.Classes()[0].Interface, customer = first.Classes()[1].Interface;

  // Only the list changes; the classes and methods of the first run stay defined. Customer is no
  // longer exposed, so Bill, which takes one, cannot bring it back into the library.
  ASSERT_EQ(Run("Exposed = << \"Invoice\", \"Client\" >>;"), 0) << P->Err;
  // The third argument names the earlier library, whose GUIDs are carried over.
  TypeLibGenerator second(P, Path("b.tlb").c_str(), Path("a.tlb").c_str());
  ASSERT_TRUE(second.Succeeded());
  EXPECT_EQ(GuidText(second.LibraryGuid()), GuidText(first.LibraryGuid()));
  EXPECT_EQ(GuidText(second.InterfaceGuid()), GuidText(first.InterfaceGuid()));
  EXPECT_EQ(GuidText(second.CoClassGuid()), GuidText(first.CoClassGuid()));
  Library lib(Path("b.tlb"));
  EXPECT_EQ(GuidText(AttrOf(lib.Type("Invoice")).Guid), GuidText(invoice));
  EXPECT_EQ(GuidText(AttrOf(lib.Type("IZelkApplication")).Guid), GuidText(first.InterfaceGuid()));
  EXPECT_EQ(GuidText(AttrOf(lib.Type("ZelkApplication")).Guid), GuidText(first.CoClassGuid()));
  ITypeInfo* client = lib.Type("Client");
  ASSERT_NE(client, nullptr);
  // Client takes Customer's place in the list but must not inherit its GUID: types are matched by
  // name, not by position.
  EXPECT_NE(GuidText(AttrOf(client).Guid), GuidText(customer));
  EXPECT_EQ(lib.Type("Customer"), nullptr);

  // Over the previous file itself, as a registration regenerates it.
  TypeLibGenerator over(P, Path("a.tlb").c_str(), Path("a.tlb").c_str());
  // Input and output are the same file, so the old GUIDs must have been read before the new
  // library replaces it.
  ASSERT_TRUE(over.Succeeded());
  EXPECT_EQ(GuidText(over.LibraryGuid()), GuidText(first.LibraryGuid()));
  EXPECT_EQ(GuidText(over.Classes()[0].Interface), GuidText(invoice));
  Library again(Path("a.tlb"));
  EXPECT_EQ(GuidText(AttrOf(again.Type("Invoice")).Guid), GuidText(invoice));

  // Without a previous library everything is new.
  TypeLibGenerator fresh(P, Path("c.tlb").c_str(), Path("missing.tlb").c_str());
  // A path to an earlier library that does not exist is no error; the generator then makes new
  // GUIDs.
  ASSERT_TRUE(fresh.Succeeded());
  EXPECT_NE(GuidText(fresh.LibraryGuid()), GuidText(first.LibraryGuid()));
  EXPECT_NE(GuidText(fresh.InterfaceGuid()), GuidText(first.InterfaceGuid()));
}

TEST_F(TypeLibGeneratorTest, TheControlLibraryHasMethodsEventsAndACoclassPerClass) {
  LoadApplication();
  TypeLibGenerator gen(P, Path("a.tlb").c_str(), nullptr, TypeLibVariant::Control);
  ASSERT_TRUE(gen.Succeeded());
  P->ClearErrorStatus();
  Library lib(Path("a.tlb"));
  std::vector<std::string> types = lib.TypeNames();
  std::sort(types.begin(), types.end());
  EXPECT_EQ(types, (std::vector<std::string>{"Customer", "CustomerEvents", "Invoice", "InvoiceEvents", "_DCustomer",
                                             "_DInvoice"}));

  // In this variant the plain class name belongs to the coclass, whereas in the server's library
  // it names the dispatch interface.
  ITypeInfo* coclass = lib.Type("Customer");
  ASSERT_NE(coclass, nullptr);
  Attr co = AttrOf(coclass);
  EXPECT_EQ(co.Kind, TKIND_COCLASS);
  // Compared without a mask, so any additional flag would fail.
  EXPECT_EQ(co.Flags, TYPEFLAG_FCANCREATE | TYPEFLAG_FCONTROL);
  EXPECT_EQ(DocOf(coclass, MEMBERID_NIL), u"A buyer.");
  // Fatal, because the loop below asks for both implemented types by index.
  ASSERT_EQ(co.Impl, 2);
  // The order counts: the methods interface is entry 0, and the events interface is entry 1,
  // marked as a source because the control calls it rather than implements it.
  const struct {
    const char* name;
    INT flags;
  } impl[] = {{"_DCustomer", IMPLTYPEFLAG_FDEFAULT}, {"CustomerEvents", IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE}};
  for (UINT i = 0; i < 2; ++i) {
    HREFTYPE ref;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(i, &ref), S_OK);
    ITypeInfo* target = nullptr;
    ASSERT_EQ(coclass->GetRefTypeInfo(ref, &target), S_OK);
    lib.Keep(target);
    BSTR name = nullptr;
    target->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
    EXPECT_EQ(Narrow(name), impl[i].name);
    SysFreeString(name);
    INT flags = 0;
    coclass->GetImplTypeFlags(i, &flags);
    EXPECT_EQ(flags, impl[i].flags);
  }
  // Entry 1 is Customer, as in the server variant; only here is its CoClass GUID compared.
  EXPECT_EQ(GuidText(gen.Classes()[1].CoClass), GuidText(co.Guid));

  // A control knows pictures: Show takes one.
  ITypeInfo* methods = lib.Type("_DCustomer");
  std::vector<std::string> shows;
  for (UINT i = 0; i < AttrOf(methods).Funcs; ++i) {
    Func f = FuncOf(methods, i);
    // Show is second in Customer's list, so it has ID 2 once it can be described. If it were left
    // out, shows would stay empty and the comparison below would fail.
    if (f.Id == 2) shows = f.Params;
  }
  EXPECT_EQ(shows, (std::vector<std::string>{"*IPictureDisp in"}));

  ITypeInfo* events = lib.Type("InvoiceEvents");
  ASSERT_NE(events, nullptr);
  std::vector<Func> own;
  for (UINT i = 0; i < AttrOf(events).Funcs; ++i) {
    Func f = FuncOf(events, i);
    if (f.Id > 0 && f.Id < 0x60000000) own.push_back(f);
  }
  ASSERT_EQ(own.size(), 1u);
  EXPECT_EQ(own[0].Id, 1);
  EXPECT_EQ(own[0].Names, (std::vector<std::string>{"Changed", "param0"}));
  // A plain int is passed by value into the event, while "refer int" in the methods became a
  // pointer flagged in and out.
  EXPECT_EQ(own[0].Params, (std::vector<std::string>{"I4 in"}));
  EXPECT_EQ(DocOf(events, 1), u"When it changes.");
}

// Nothing is written unless the application has a server object that
// names the library.
TEST_F(TypeLibGeneratorTest, NoServerNoLibrary) {
  const struct {
    const char* what;
    const char* source;
  } cases[] = {
      {"no server class", "class Other { };"},
      {"a name that is no text",
       "class App { }; new App::GetNamesSever(void) = <| return 5; |>;"
       "class ZelkCOMServer { global: Server; }; ZelkCOMServer::Server = instance App();"},
  };
  // The cases share one processor, and definitions outlast a run. The case without a server class
  // must therefore come first, before the other one defines ZelkCOMServer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Run(c.source), 0) << P->Err;
    TypeLibGenerator gen(P, Path("a.tlb").c_str(), nullptr);
    EXPECT_FALSE(gen.Succeeded());
    // Not even an empty file may be left behind when generation is refused.
    EXPECT_EQ(access(Path("a.tlb").c_str(), F_OK), -1);
    P->ClearErrorStatus();
  }
}

}  // namespace
