// The Gauge control as a native container meets it: a copy of the control
// module (zkocx000 with the Gauge project packed in) registered through its
// own DllRegisterServer, created by its ProgID, driven through IDispatch,
// its connection point and its embedding parts. The module starts a run
// time of its own, since this process has none.
#include <windows.h>
#include "platform/wincomactivate.h"
#include "platform/wincomauto.h"
#include "platform/wincomctl.h"
#include "platform/wincomole.h"
#include "platform/wincomprop.h"
#include "platform/winres_templates.h"
#include "platform/winreg.h"
#include "platform/winuser.h"

#include <gtest/gtest.h>

#include <stdio.h>

#include <atomic>
#include <thread>
#include <string>
#include <vector>

#include "ControlVersion.h"
#include "TestFiles.h"

namespace {

// Path of the built module, set by the build. Tests load a copy of it, never this file itself.
const std::string kGauge = GAUGE_MODULE;

#ifndef SELFREG_E_CLASS
// Defined only if the included headers lack it. It is the answer expected from registering or
// unregistering a module without a project.
#define SELFREG_E_CLASS ((HRESULT)0x80040201)
#endif

// The braced form has 32 digits, 4 dashes and 2 braces, 38 characters, and one more place for the
// terminator. Registry keys under CLSID and TypeLib use the same form, so the result can be joined
// into a key path.
std::string GuidText(REFGUID guid) {
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return std::string(text, text + 38);
}

// One unit per byte, which suits the ASCII names and paths used here.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Null gives an empty string; the texts compared through it are ASCII.
std::string Narrow(const OLECHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The value of HKCR\key ("" the default), "<missing>" without the key.
std::string ReadKey(const std::string& key, const char* value = nullptr) {
  HKEY handle;
  // A key that does not exist and a key without the asked value give different texts, so a test
  // can tell an absent key from an empty one.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  char data[1024];
  DWORD size = sizeof data, type = 0;
  LSTATUS status = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return "<no value>";
  // Stored strings may count their terminator, so one trailing zero is dropped: "1.0" stored with
  // size 4 gives three characters. A size of 0 gives an empty string without looking at data.
  return std::string(data, size && data[size - 1] == 0 ? size - 1 : size);
}

// A client site that counts the control's OnShowWindow(TRUE).
struct ClientSite : IOleClientSite {
  int Shown = 0;
  // The site lives on the test's stack and this first reference is the test's own, so Release only
  // counts and never deletes. The control must let go of the site before the test returns.
  LONG Refs = 1;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IOleClientSite)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }
  HRESULT SaveObject() override { return S_OK; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IOleContainer**) override { return E_NOINTERFACE; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL show) override {
    if (show) Shown++;
    return S_OK;
  }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
};

// An event sink that records the calls it receives.
struct EventSink : IDispatch {
  // One entry per call: the event's member ID and its argument as an integer.
  std::vector<std::pair<DISPID, LONG>> Calls;
  // Starts with the test's own reference. A count back at 1 proves that the connection point has
  // given up the sink.
  LONG Refs = 1;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IDispatch)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }
  HRESULT GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    VARIANT value;
    VariantInit(&value);
    // Stays -1 when the event does not carry exactly one argument, or carries one that cannot be
    // converted to an integer.
    LONG n = -1;
    if (params && params->cArgs == 1 && SUCCEEDED(VariantChangeType(&value, &params->rgvarg[0], 0, VT_I4)))
      n = value.lVal;
    Calls.push_back({id, n});
    return S_OK;
  }
};

// Loads a private copy of the control module for each test and registers it. NewGauge and Query
// collect the references they obtain in held_, and TearDown gives them back before the module is
// unloaded.
class GaugeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A module of its own in a folder of its own: the library is written
    // beside the module, and tests run at once.
    module_path_ = folder_ / "gauge.so";
    folder_.Write("gauge.so", ReadFile(kGauge));
    // Set before the module is loaded and kept until COM is shut down, so that a test's whole life
    // runs against one folder of its own.
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    module_ = LoadLibraryA(module_path_.c_str());
    ASSERT_NE(module_, static_cast<HMODULE>(0)) << module_path_;
    // Registration has to come first: the ProgID lookup below reads what it wrote. The class ID is
    // taken from there because the test has no constant for it.
    ASSERT_EQ(Export("DllRegisterServer"), S_OK);
    std::u16string progId = Wide("GaugeLIB.Gauge");
    ASSERT_EQ(CLSIDFromProgID(progId.c_str(), &clsid_), S_OK);
  }
  void TearDown() override {
    // Last obtained, first released. This must come before FreeLibrary, since the code behind each
    // Release lies in the module.
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->Release();
    // Unloaded, the module takes its run time down with it.
    CoFreeUnusedLibraries();
    // The handle is zero if SetUp failed before or while loading.
    if (module_) FreeLibrary(module_);
    CoUninitialize();
    unsetenv("ZELK_WINDIR");
  }
  // Calls an exported function without parameters, such as DllRegisterServer. A missing export
  // answers E_FAIL, so the caller's comparison fails instead of calling null.
  HRESULT Export(const char* name) {
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, name));
    return entry ? entry() : E_FAIL;
  }
  // The returned pointer is borrowed: the creation reference sits in held_ until TearDown. A new
  // control therefore has a count of 1, on which the counting tests rely.
  IDispatch* NewGauge() {
    IDispatch* gauge = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid_, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, (void**)&gauge), S_OK);
    if (gauge) held_.push_back(gauge);
    return gauge;
  }
  template <typename T>
  T* Query(IUnknown* object, REFIID iid) {
    // Each successful query adds a reference that stays in held_, so it shows in the control's
    // count until TearDown. The pointer is stored as T without a check, so iid must be the
    // interface of T.
    T* part = nullptr;
    EXPECT_EQ(object->QueryInterface(iid, (void**)&part), S_OK) << GuidText(iid);
    if (part) held_.push_back(part);
    return part;
  }
  // Asks for a single name; the answer stays DISPID_UNKNOWN if the lookup fails without writing
  // one.
  DISPID Id(IDispatch* d, const char* name) {
    std::u16string wide = Wide(name);
    LPOLESTR names[] = {(LPOLESTR)wide.c_str()};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK) << name;
    return id;
  }
  // Calls the method with the arguments in the caller's order.
  HRESULT Call(IDispatch* d, const char* name, std::vector<VARIANT> args, VARIANT* result,
               EXCEPINFO* excep = nullptr) {
    // IDispatch takes arguments last first: for arguments a, b the array holds b, a. The VARIANTs
    // are copied as they are, so a by-reference argument still points at the caller's variable,
    // and the caller stays responsible for clearing arguments and result.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, (UINT)reversed.size(), 0};
    return d->Invoke(Id(d, name), IID_NULL, 0, DISPATCH_METHOD, &params, result, excep, nullptr);
  }
  // VARIANT holding a 32-bit integer; it owns nothing and needs no clearing.
  static VARIANT Int(LONG n) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = n;
    return v;
  }

  // Members are destroyed after TearDown, so both folders outlast the loaded module.
  TempFolder windows_;
  TempFolder folder_;
  std::string module_path_;
  HMODULE module_ = 0;
  CLSID clsid_ = {};
  // One entry per owned reference, not per object: the same pointer may stand here several times.
  std::vector<IUnknown*> held_;
};

TEST_F(GaugeControlTest, RegistrationWritesTheControlKeys) {
  // The control's key and, below, the library's GUID, which is read from the generated file
  // because each registration in a new folder makes its own.
  const std::string c = "CLSID\\" + GuidText(clsid_);
  ITypeLib* library = nullptr;
  std::u16string tlb = Wide(folder_ / "gauge.TLB");
  ASSERT_EQ(LoadTypeLib(tlb.c_str(), &library), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(library->GetLibAttr(&attr), S_OK);
  const std::string l = GuidText(attr->guid);
  library->ReleaseTLibAttr(attr);
  library->Release();

  // A null Value reads the key's default value. The entries also tell an empty value, as under
  // Control, from "<missing>" and "<no value>".
  struct Entry {
    std::string Key;
    const char* Value;
    std::string Expected;
  } entries[] = {
      {"GaugeLIB.Gauge", nullptr, "Gauge 1.0 Zelk COM Server"},
      {"GaugeLIB.Gauge\\CLSID", nullptr, GuidText(clsid_)},
      {c, nullptr, "Gauge 1.0 Zelk COM Server"},
      {c + "\\ProgID", nullptr, "GaugeLIB.Gauge"},
      {c + "\\InprocServer32", nullptr, module_path_},
      {c + "\\InprocServer32", "ThreadingModel", "Apartment"},
      {c + "\\ToolboxBitmap32", nullptr, module_path_ + ", 1"},
      {c + "\\MiscStatus", nullptr, "0"},
      {c + "\\MiscStatus\\1", nullptr, "197009"},
      {c + "\\Control", nullptr, ""},
      {c + "\\TypeLib", nullptr, l},
      {c + "\\Version", nullptr, "1.0"},
      {"GaugeLIB.Gauge\\Insertable", nullptr, "<missing>"},
  };
  // The number under MiscStatus\1 is the one GetMiscStatus answers for the content aspect; another
  // test here checks that side, and the two have to agree.
  for (const Entry& e : entries) EXPECT_EQ(ReadKey(e.Key, e.Value), e.Expected) << e.Key;
}

TEST_F(GaugeControlTest, RegisteringAgainKeepsTheGuidsAndUnregisteringRemovesEverything) {
  // Saved before the second registration, as the key is rewritten by it.
  const std::string library = ReadKey("CLSID\\" + GuidText(clsid_) + "\\TypeLib");
  ASSERT_EQ(Export("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadKey("GaugeLIB.Gauge\\CLSID"), GuidText(clsid_));
  EXPECT_EQ(ReadKey("CLSID\\" + GuidText(clsid_) + "\\TypeLib"), library);
  EXPECT_EQ(folder_.Read("gauge.TL1"), "");

  HKEY old;
  // A key that registration did not write: the ProgID with a digit after it. Unregistering is
  // expected to remove such keys along with its own.
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "GaugeLIB.Gauge1\\CLSID", &old), ERROR_SUCCESS);
  RegCloseKey(old);
  ASSERT_EQ(Export("DllUnregisterServer"), S_OK);
  for (std::string key : {std::string("GaugeLIB.Gauge"), std::string("GaugeLIB.Gauge1"),
                          "CLSID\\" + GuidText(clsid_), "TypeLib\\" + library})
    EXPECT_EQ(ReadKey(key), "<missing>") << key;
}

TEST_F(GaugeControlTest, MethodsRunOnTheScriptObject) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  VARIANT result;
  VariantInit(&result);
  // A method without a value answers the text EMPTY.
  EXPECT_EQ(Call(gauge, "SetValue", {Int(7)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_BSTR);
  EXPECT_EQ(Narrow(result.bstrVal), "EMPTY");
  // Frees the BSTR and resets the VARIANT, so the next call starts with an empty result.
  VariantClear(&result);
  EXPECT_EQ(Call(gauge, "GetValue", {}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 7);
  VariantClear(&result);

  // The argument points at n itself, so the script's change is visible here after the call: 41
  // becomes 42.
  LONG n = 41;
  VARIANT ref;
  VariantInit(&ref);
  ref.vt = VT_BYREF | VT_I4;
  ref.plVal = &n;
  EXPECT_EQ(Call(gauge, "Bump", {ref}, &result), S_OK);
  EXPECT_EQ(n, 42);
  VariantClear(&result);

  EXCEPINFO excep{};
  // A failing script method answers DISP_E_EXCEPTION and puts the details into the EXCEPINFO. Its
  // description belongs to the caller, so it is freed below.
  EXPECT_EQ(Call(gauge, "Fail", {}, &result, &excep), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.wCode, 10);
  EXPECT_NE(Narrow(excep.bstrDescription), "");
  SysFreeString(excep.bstrDescription);
}

TEST_F(GaugeControlTest, ReferenceCountsAreTracedToTheScript) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  // Asks the script for the last reference count it was told. -100 stands for an answer that is no
  // integer and cannot be taken for a count.
  auto lastTrace = [&] {
    VARIANT result;
    VariantInit(&result);
    EXPECT_EQ(Call(gauge, "LastTrace", {}, &result), S_OK);
    return result.vt == VT_I4 ? result.lVal : -100;
  };
  EXPECT_EQ(lastTrace(), 1);
  // The test's own reference, outside held_, balanced by the Release further down.
  EXPECT_EQ(gauge->AddRef(), 2u);
  EXPECT_EQ(lastTrace(), 2);
  // A part's reference counts on the control too.
  IOleObject* ole = Query<IOleObject>(gauge, IID_IOleObject);
  ASSERT_NE(ole, nullptr);
  EXPECT_EQ(lastTrace(), 3);
  // From 3 to 2: what remains is the creation reference and the one of the IOleObject part, both
  // given back in TearDown. The next check shows that releases reach the script as well.
  EXPECT_EQ(gauge->Release(), 2u);
  EXPECT_EQ(lastTrace(), 2);
}

TEST_F(GaugeControlTest, AReturnedObjectIsAControlWithoutEmbedding) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(gauge, "SetValue", {Int(3)}, &result), S_OK);
  VariantClear(&result);
  ASSERT_EQ(Call(gauge, "Read", {}, &result), S_OK);
  ASSERT_EQ(result.vt, VT_DISPATCH);
  IDispatch* reading = result.pdispVal;
  // The reference inside the result moves to held_, so this VARIANT must not be cleared as well;
  // that would release the object twice.
  held_.push_back(reading);
  VARIANT value;
  VariantInit(&value);
  ASSERT_EQ(Call(reading, "Get", {}, &value), S_OK);
  EXPECT_EQ(value.lVal, 3);
  void* none = nullptr;
  // The returned object can have events but cannot be embedded: it offers connection points and
  // refuses IOleObject.
  EXPECT_EQ(reading->QueryInterface(IID_IOleObject, &none), E_NOINTERFACE);
  EXPECT_EQ(Query<IUnknown>(reading, IID_IConnectionPointContainer) != nullptr, true);
}

// A container's other threads are served on the thread that loaded the
// module, which meanwhile keeps its messages flowing.
TEST_F(GaugeControlTest, CallsOfAnotherThreadRunOnTheLoadingThread) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  VARIANT result;
  VariantInit(&result);
  ASSERT_EQ(Call(gauge, "SetValue", {Int(11)}, &result), S_OK);
  VariantClear(&result);
  // Looked up here before the thread starts, so that the thread itself does nothing but AddRef,
  // Invoke and Release.
  DISPID getValue = Id(gauge, "GetValue");
  std::atomic<bool> done{false};
  HRESULT answer = E_FAIL;
  LONG value = 0;
  ULONG count = 0;
  // The thread only stores its results in the captured variables; they are checked after the join,
  // on the test's own thread.
  std::thread other([&] {
    count = gauge->AddRef();
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    answer = gauge->Invoke(getValue, IID_NULL, 0, DISPATCH_METHOD, &none, &v, nullptr, nullptr);
    value = v.lVal;
    gauge->Release();
    // Set last, after the final call into the control, because the loop below stops serving
    // messages as soon as it sees it.
    done = true;
  });
  MSG message;
  // The other thread's calls are answered while this loop dispatches messages. Joining straight
  // away would block the thread that has to serve them, and neither would go on.
  while (!done) {
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Sleep(1);
  }
  other.join();
  EXPECT_EQ(answer, S_OK);
  EXPECT_EQ(value, 11);
  // The creation reference and the one just added by the other thread.
  EXPECT_EQ(count, 2u);
}

TEST_F(GaugeControlTest, QueryInterfaceFindsThePartsAndTheirAliases) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  IProvideClassInfo2* info = Query<IProvideClassInfo2>(gauge, IID_IProvideClassInfo2);
  ASSERT_NE(info, nullptr);
  GUID events = {};
  // The events interface gets its GUID when the type library is generated, so the control itself
  // has to be asked for it.
  ASSERT_EQ(info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &events), S_OK);
  struct Case {
    const IID* Asked;
    const IID* Same;
  } cases[] = {
      {&events, &IID_IConnectionPoint},
      {&IID_IViewObjectEx, &IID_IViewObject},
      {&IID_IViewObject2, &IID_IViewObject},
      {&IID_IOleWindow, &IID_IOleInPlaceActiveObject},
      {&IID_IOleInPlaceObject, &IID_IOleInPlaceObjectWindowless},
      {&IID_IPersist, &IID_IPersistStorage},
      {&IID_IProvideClassInfo, &IID_IProvideClassInfo2},
      {&IID_IUnknown, &IID_IDispatch},
      {&clsid_, &IID_IDispatch},
  };
  // Both queries return raw interface pointers, so equality means the same part answers both IDs,
  // not merely the same control. The control's own class ID is accepted as an interface ID too.
  for (const Case& c : cases) {
    IUnknown* asked = Query<IUnknown>(gauge, *c.Asked);
    IUnknown* same = Query<IUnknown>(gauge, *c.Same);
    EXPECT_EQ(asked, same) << GuidText(*c.Asked);
  }
  for (const IID* refused : {&IID_IOleDocument, &IID_IClassFactory}) {
    void* none = nullptr;
    // A refusal must leave the out pointer null, since callers may test the pointer instead of the
    // result.
    EXPECT_EQ(gauge->QueryInterface(*refused, &none), E_NOINTERFACE) << GuidText(*refused);
    EXPECT_EQ(none, nullptr);
  }
}

TEST_F(GaugeControlTest, OneEventConnectionAndTheScriptsEventsReachTheSink) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* container = Query<IConnectionPointContainer>(gauge, IID_IConnectionPointContainer);
  ASSERT_NE(container, nullptr);
  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  held_.push_back(points);
  IConnectionPoint* point = nullptr;
  ULONG fetched = 0;
  ASSERT_EQ(points->Next(1, &point, &fetched), S_OK);
  EXPECT_EQ(fetched, 1u);
  held_.push_back(point);
  IConnectionPoint* again = nullptr;
  // There is a single point, so a second Next finds none, and this enumerator says so with E_FAIL.
  // After Reset the same pointer comes out again, not a new object.
  EXPECT_EQ(points->Next(1, &again, &fetched), E_FAIL);
  EXPECT_EQ(points->Reset(), S_OK);
  ASSERT_EQ(points->Next(1, &again, &fetched), S_OK);
  held_.push_back(again);
  EXPECT_EQ(again, point);

  // Containers look the point up by the events interface before they
  // connect.
  IConnectionPoint* found = nullptr;
  GUID events = {};
  ASSERT_EQ(point->GetConnectionInterface(&events), S_OK);
  ASSERT_EQ(container->FindConnectionPoint(events, &found), S_OK);
  held_.push_back(found);
  EXPECT_EQ(found, point);

  // Both sinks live on the stack, so the connection must be ended before the test returns.
  EventSink sink, second;
  // The second cookie starts at 7 so that the 0 checked below proves the refused Advise wrote it.
  DWORD cookie = 0, other = 7;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  EXPECT_EQ(cookie, 1u);
  // The point takes one connection at a time; the first one stays in force and still receives the
  // event below.
  EXPECT_EQ(point->Advise(&second, &other), CONNECT_E_ADVISELIMIT);
  EXPECT_EQ(other, 0u);

  VARIANT result;
  VariantInit(&result);
  EXPECT_EQ(Call(gauge, "Fire", {Int(5)}, &result), S_OK);
  VariantClear(&result);
  // Fire(5) in the script raises one event, which arrives with member ID 1 and the argument 5.
  ASSERT_EQ(sink.Calls.size(), 1u);
  EXPECT_EQ(sink.Calls[0].first, 1);
  EXPECT_EQ(sink.Calls[0].second, 5);
  EXPECT_TRUE(second.Calls.empty());

  // A cookie that was not given out is refused and leaves the connection alone, so the right
  // cookie still works afterwards.
  EXPECT_EQ(point->Unadvise(2), CONNECT_E_NOCONNECTION);
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  EXPECT_EQ(sink.Refs, 1);
}

TEST_F(GaugeControlTest, DoVerbOpensTheWindowInTheContainer) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* ole = Query<IOleObject>(gauge, IID_IOleObject);
  auto* window = Query<IOleWindow>(gauge, IID_IOleWindow);
  ASSERT_TRUE(ole && window);
  HWND parent = CreateWindowExA(0, "STATIC", "container", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
  ASSERT_NE(parent, (HWND)0);
  ClientSite site;
  ASSERT_EQ(ole->SetClientSite(&site), S_OK);
  // Starts as a non-zero handle, so the 0 below proves that GetWindow wrote it. Having no window
  // yet counts as success here.
  HWND none = (HWND)1;
  EXPECT_EQ(window->GetWindow(&none), S_OK);
  EXPECT_EQ(none, (HWND)0);

  // Left, top, right, bottom in the parent's client area: a window of 100 x 50 at (10, 20).
  RECT place = {10, 20, 110, 70};
  EXPECT_EQ(ole->DoVerb(OLEIVERB_PRIMARY, nullptr, &site, 0, parent, &place), S_OK);
  HWND opened = 0;
  ASSERT_EQ(window->GetWindow(&opened), S_OK);
  ASSERT_NE(opened, (HWND)0);
  EXPECT_EQ(GetParent(opened), parent);
  RECT outer, client;
  GetWindowRect(opened, &outer);
  POINT origin = {0, 0};
  // GetWindowRect answers in screen coordinates, so the parent's client origin is converted and
  // subtracted before comparing.
  ClientToScreen(parent, &origin);
  EXPECT_EQ(outer.left - origin.x, 10);
  EXPECT_EQ(outer.top - origin.y, 20);
  EXPECT_EQ(outer.right - outer.left, 100);
  EXPECT_EQ(outer.bottom - outer.top, 50);
  EXPECT_EQ(site.Shown, 1);
  // Once open, a verb only tells the site.
  RECT elsewhere = {50, 50, 60, 60};
  EXPECT_EQ(ole->DoVerb(OLEIVERB_SHOW, nullptr, &site, 0, parent, &elsewhere), S_OK);
  GetWindowRect(opened, &client);
  // The width is still 100, not the 10 of the second rectangle: an open window keeps its place.
  EXPECT_EQ(client.right - client.left, 100);
  EXPECT_EQ(site.Shown, 2);

  // Answers for other verbs while the window is open: some known numbers are not implemented, 3 is
  // no verb of the control and 1 succeeds.
  struct Verb {
    LONG Number;
    HRESULT Answer;
  } verbs[] = {{OLEIVERB_UIACTIVATE, E_NOTIMPL}, {OLEIVERB_HIDE, E_NOTIMPL}, {2, E_NOTIMPL},
               {-7, E_NOTIMPL},                  {3, OLEOBJ_S_INVALIDVERB}, {1, S_OK}};
  for (const Verb& v : verbs)
    EXPECT_EQ(ole->DoVerb(v.Number, nullptr, &site, 0, parent, nullptr), v.Answer) << v.Number;
  // The site is on the stack while the control lives until TearDown, so the control must drop its
  // pointer here.
  ole->SetClientSite(nullptr);
  DestroyWindow(parent);
}

TEST_F(GaugeControlTest, ExtentsInHimetricAndTheirEightBytes) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* ole = Query<IOleObject>(gauge, IID_IOleObject);
  auto* stream_init = Query<IPersistStreamInit>(gauge, IID_IPersistStreamInit);
  auto* memory = Query<IPersistMemory>(gauge, IID_IPersistMemory);
  ASSERT_TRUE(ole && stream_init && memory);
  SIZEL size = {0, 0};
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  // HIMETRIC counts 2540 to the inch, so with 96 pixels to the inch this is the size of 100
  // pixels: 100 * 2540 / 96 = 2645.8, rounded to 2646.
  EXPECT_EQ(size.cx, 2646);
  EXPECT_EQ(size.cy, 2646);
  // S_FALSE means unchanged and S_OK means changed. Both are success codes, so the exact value has
  // to be compared.
  EXPECT_EQ(stream_init->IsDirty(), S_FALSE);
  EXPECT_EQ(ole->GetExtent(DVASPECT_ICON, &size), E_NOTIMPL);
  SIZEL inch = {2540, 2540};
  // Only the content aspect has a size; for the icon, reading and setting are refused with
  // different codes.
  EXPECT_EQ(ole->SetExtent(DVASPECT_ICON, &inch), E_FAIL);
  ASSERT_EQ(ole->SetExtent(DVASPECT_CONTENT, &inch), S_OK);
  EXPECT_EQ(stream_init->IsDirty(), S_OK);
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, 2540);

  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
  // Passing TRUE asks Save to clear the changed state, which the next check confirms.
  ASSERT_EQ(stream_init->Save(stream, TRUE), S_OK);
  EXPECT_EQ(stream_init->IsDirty(), S_FALSE);
  STATSTG stat{};
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  EXPECT_EQ(stat.cbSize.QuadPart, 8u);
  LARGE_INTEGER start{};
  // The stream stands at its end after Save; without going back, the Read would return nothing.
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  uint8_t bytes[8] = {};
  ULONG read = 0;
  ASSERT_EQ(stream->Read(bytes, 8, &read), S_OK);
  // Width and height as two 32-bit little-endian numbers in pixels: the inch set above is stored
  // as 96 and 96, not as 2540.
  const uint8_t expected[8] = {96, 0, 0, 0, 96, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8), std::vector<uint8_t>(expected, expected + 8));

  // 48 x 24 pixels, which come back in HIMETRIC as 48 * 2540 / 96 = 1270 and 24 * 2540 / 96 = 635.
  const uint8_t other[8] = {48, 0, 0, 0, 24, 0, 0, 0};
  ASSERT_EQ(memory->Load((LPVOID)other, 8), S_OK);
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, 1270);
  EXPECT_EQ(size.cy, 635);
  // One byte short is refused; a saved state has to supply its full eight bytes.
  EXPECT_EQ(memory->Load((LPVOID)other, 7), E_INVALIDARG);
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  // Brings back the saved inch, so the width returns from 1270 to 2540 and shows that Load
  // replaces the extent.
  ASSERT_EQ(stream_init->Load(stream), S_OK);
  ASSERT_EQ(ole->GetExtent(DVASPECT_CONTENT, &size), S_OK);
  EXPECT_EQ(size.cx, 2540);
  stream->Release();

  DWORD status = 0;
  ASSERT_EQ(ole->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 197009u);
}

TEST_F(GaugeControlTest, TheUserTypeIsTheRegistrysAnswer) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* ole = Query<IOleObject>(gauge, IID_IOleObject);
  ASSERT_NE(ole, nullptr);
  LPOLESTR text = nullptr;
  ASSERT_EQ(ole->GetUserType(USERCLASSTYPE_FULL, &text), S_OK);
  EXPECT_EQ(Narrow(text), "Gauge 1.0 Zelk COM Server");
  // The text is allocated for the caller, who frees it with the COM task allocator.
  CoTaskMemFree(text);
  ASSERT_EQ(Export("DllUnregisterServer"), S_OK);
  // A non-null start value shows that the failing call resets the pointer; a caller could
  // otherwise free garbage. The control itself goes on living after its keys are gone, only its
  // user type is lost.
  text = (LPOLESTR)1;
  EXPECT_EQ(ole->GetUserType(USERCLASSTYPE_FULL, &text), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(text, nullptr);
}

TEST_F(GaugeControlTest, AnOleUnadviseEndsEveryConnection) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* ole = Query<IOleObject>(gauge, IID_IOleObject);
  ASSERT_NE(ole, nullptr);
  // Answers any interface ID with itself; only its reference count is of interest here.
  struct Sink : IAdviseSink {
    LONG Refs = 1;
    HRESULT QueryInterface(REFIID, void** out) override {
      *out = this;
      AddRef();
      return S_OK;
    }
    ULONG AddRef() override { return ++Refs; }
    ULONG Release() override { return --Refs; }
    void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
    void OnViewChange(DWORD, LONG) override {}
    void OnRename(IMoniker*) override {}
    void OnSave() override {}
    void OnClose() override {}
  } first, second;
  DWORD a = 0, b = 0;
  ASSERT_EQ(ole->Advise(&first, &a), S_OK);
  ASSERT_EQ(ole->Advise(&second, &b), S_OK);
  EXPECT_EQ(first.Refs, 2);
  EXPECT_EQ(ole->Unadvise(a), S_OK);
  EXPECT_EQ(first.Refs, 1);
  // Only the first cookie was passed, yet the second sink is released as well, and afterwards
  // there is nothing left to enumerate.
  EXPECT_EQ(second.Refs, 1);
  IEnumSTATDATA* list = nullptr;
  EXPECT_EQ(ole->EnumAdvise(&list), E_FAIL);
}

TEST_F(GaugeControlTest, TheModuleStaysWhileAControlLives) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  // A part held alone keeps the whole control.
  IOleObject* ole = nullptr;
  // Queried directly instead of through Query, so the reference stays out of held_ and the test
  // decides when it ends.
  ASSERT_EQ(gauge->QueryInterface(IID_IOleObject, (void**)&ole), S_OK);
  // Forgets the entry without releasing it; the next line gives up that reference. Left in the
  // list, it would be released again in TearDown.
  held_.clear();
  gauge->Release();
  EXPECT_EQ(Export("DllCanUnloadNow"), S_FALSE);
  CLSID clsid = {};
  EXPECT_EQ(ole->GetUserClassID(&clsid), S_OK);
  EXPECT_EQ(GuidText(clsid), GuidText(clsid_));
  ole->Release();
  // The part held the last reference; with it the control goes and the module may be unloaded.
  EXPECT_EQ(Export("DllCanUnloadNow"), S_OK);
}

// A page site that records the page's status reports.
struct PageSite : IPropertyPageSite {
  // Starts with the test's own reference and must be back at 1 once the page has been given a null
  // site.
  LONG Refs = 1;
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPropertyPageSite)) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++Refs; }
  ULONG Release() override { return --Refs; }
  HRESULT OnStatusChange(DWORD) override { return S_OK; }
  HRESULT GetLocaleID(LCID* id) override {
    *id = 0;
    return S_OK;
  }
  HRESULT GetPageContainer(IUnknown** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT TranslateAccelerator(MSG*) override { return S_FALSE; }
};

// The module's dialog template 200 as the page uses it: a child window of
// 372 x 240 dialog units in 8-point "MS Sans Serif" without controls.
TEST_F(GaugeControlTest, ThePropertyPagesDialogIsTemplate200) {
  // Resource type 5 is a dialog (RT_DIALOG).
  HRSRC found = FindResourceA(module_, MAKEINTRESOURCEA(200), MAKEINTRESOURCEA(5));
  ASSERT_NE(found, (HRSRC)0);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module_, found)));
  ASSERT_NE(bytes, nullptr);
  // The 18-byte header, three empty 16-bit fields for menu, class and caption, the point size, and
  // the face name as 13 letters and a terminator of two bytes each: 54 bytes. This covers the
  // offsets read below.
  ASSERT_GE(SizeofResource(module_, found), 18u + 6u + 2u + 28u);
  // Reads a little-endian 16-bit number at a byte offset. The 32-bit style is put together from
  // two of them, low half first.
  auto word = [&](size_t at) { return (uint16_t)(bytes[at] | bytes[at + 1] << 8); };
  const uint32_t style = word(0) | (uint32_t)word(2) << 16;
  EXPECT_EQ(style, (uint32_t)(WS_CHILD | DS_SETFONT));
  EXPECT_EQ(word(8), 0);    // no controls
  EXPECT_EQ(word(14), 372);
  EXPECT_EQ(word(16), 240);
  EXPECT_EQ(word(18), 0);   // no menu
  EXPECT_EQ(word(20), 0);   // the dialog class
  EXPECT_EQ(word(22), 0);   // no caption
  EXPECT_EQ(word(24), 8);   // points
  std::string face;
  for (size_t at = 26; word(at); at += 2) face += (char)word(at);
  EXPECT_EQ(face, "MS Sans Serif");
}

// A container asks the control for its pages, creates each by its class
// and shows it in its frame; the module stays while a page lives.
TEST_F(GaugeControlTest, AContainerReachesThePropertyPageThroughTheControlsPages) {
  IDispatch* gauge = NewGauge();
  ASSERT_NE(gauge, nullptr);
  auto* specify = Query<ISpecifyPropertyPages>(gauge, IID_ISpecifyPropertyPages);
  ASSERT_NE(specify, nullptr);
  CAUUID pages = {};
  ASSERT_EQ(specify->GetPages(&pages), S_OK);
  ASSERT_EQ(pages.cElems, 1u);
  // Copied before the array is freed; the caller owns the array that GetPages allocates.
  const CLSID pageClass = pages.pElems[0];
  CoTaskMemFree(pages.pElems);
  EXPECT_NE(GuidText(pageClass), GuidText(clsid_));

  IPropertyPage* page = nullptr;
  ASSERT_EQ(CoCreateInstance(pageClass, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, (void**)&page), S_OK);
  ASSERT_NE(page, nullptr);
  // The module answers the page's class itself as well.
  auto getClassObject =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(module_, "DllGetClassObject"));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(getClassObject(pageClass, IID_IClassFactory, (void**)&factory), S_OK);
  IPropertyPage* second = nullptr;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPropertyPage, (void**)&second), S_OK);
  // Released at once: a second living page would keep the module loaded and spoil the unload
  // checks at the end.
  if (second) second->Release();
  factory->Release();

  PageSite site;
  // The page gets its site and its objects before it is activated, as a property frame does it.
  ASSERT_EQ(page->SetPageSite(&site), S_OK);
  IUnknown* objects[] = {gauge};
  ASSERT_EQ(page->SetObjects(1, objects), S_OK);
  PROPPAGEINFO info = {};
  // The caller states the structure's size before the page fills it in.
  info.cb = sizeof info;
  ASSERT_EQ(page->GetPageInfo(&info), S_OK);
  EXPECT_EQ(Narrow(info.pszTitle), "");
  CoTaskMemFree(info.pszTitle);

  HWND frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
  ASSERT_NE(frame, (HWND)0);
  // The page's own size moved to (5, 5), so the window must come out exactly as large as
  // GetPageInfo said.
  RECT place = {5, 5, 5 + info.size.cx, 5 + info.size.cy};
  ASSERT_EQ(page->Activate(frame, &place, FALSE), S_OK);
  HWND shown = GetWindow(frame, GW_CHILD);
  ASSERT_NE(shown, (HWND)0);
  EXPECT_EQ(GetParent(shown), frame);
  EXPECT_EQ(GetWindow(shown, GW_CHILD), (HWND)0);  // no controls
  RECT outer;
  GetWindowRect(shown, &outer);
  EXPECT_EQ(outer.right - outer.left, info.size.cx);
  EXPECT_EQ(outer.bottom - outer.top, info.size.cy);
  // The size in pixels depends on the font, so only the shape is checked: 372 units wide against
  // 240 high.
  EXPECT_GT(info.size.cx, info.size.cy);
  EXPECT_EQ(page->Apply(), S_OK);
  EXPECT_EQ(page->Deactivate(), S_OK);
  // Deactivate destroys the page's window, so the frame has no child left; the page object itself
  // lives on.
  EXPECT_EQ(GetWindow(frame, GW_CHILD), (HWND)0);
  DestroyWindow(frame);
  page->SetObjects(0, nullptr);
  page->SetPageSite(nullptr);
  EXPECT_EQ(site.Refs, 1);

  // Gives up the references to the control now and empties the list, so that TearDown does not
  // release them again. From here on the page alone keeps the module loaded, and S_FALSE proves
  // it.
  for (IUnknown* held : held_) held->Release();
  held_.clear();
  EXPECT_EQ(Export("DllCanUnloadNow"), S_FALSE);
  page->Release();
  EXPECT_EQ(Export("DllCanUnloadNow"), S_OK);
}

// A second module without a project, loaded while the Gauge runs, joins
// the Gauge's run time but has no control of its own: it registers and
// removes nothing, and its factory creates nothing.
TEST_F(GaugeControlTest, ASecondModuleWithoutAProjectServesNoControl) {
  // The Gauge's module path is registered here; it has to survive both calls on the bare module.
  const std::string server = "CLSID\\" + GuidText(clsid_) + "\\InprocServer32";
  folder_.Write("bare.so", ReadFile(ZKOCX_MODULE));
  HMODULE bare = LoadLibraryA((folder_ / "bare.so").c_str());
  ASSERT_NE(bare, (HMODULE)0);
  // The same as Export, but for the second module; a missing export answers E_FAIL and so cannot
  // pass for SELFREG_E_CLASS.
  auto entry = [&](const char* name) {
    auto call = reinterpret_cast<HRESULT (*)()>(GetProcAddress(bare, name));
    return call ? call() : E_FAIL;
  };
  EXPECT_EQ(entry("DllRegisterServer"), SELFREG_E_CLASS);
  EXPECT_EQ(folder_.Read("bare.TLB"), "");
  EXPECT_EQ(ReadKey(server), module_path_);
  EXPECT_EQ(entry("DllUnregisterServer"), SELFREG_E_CLASS);
  EXPECT_EQ(ReadKey("GaugeLIB.Gauge\\CLSID"), GuidText(clsid_));
  auto getClassObject =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(bare, "DllGetClassObject"));
  ASSERT_NE(getClassObject, nullptr);
  IClassFactory* factory = nullptr;
  // The factory is handed out even though the module has no control; the refusal comes only when
  // an object is asked for.
  ASSERT_EQ(getClassObject(clsid_, IID_IClassFactory, (void**)&factory), S_OK);
  // Starts non-null, so the check below proves that the failing call cleared it.
  void* object = (void*)1;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  factory->Release();
  FreeLibrary(bare);
  // With the bare module unloaded, the Gauge must still be creatable: leaving the shared run time
  // may not end it for the others.
  EXPECT_NE(NewGauge(), nullptr);
}

// The control host without a project: nothing to register and nothing to
// create, each said as a failure.
TEST(BareControlHost, AnswersFailuresNotSuccesses) {
  // No fixture here: nothing has been registered and no other control module is loaded by this
  // test, so the module is on its own.
  TempFolder windows, folder;
  setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
  folder.Write("bare.so", ReadFile(ZKOCX_MODULE));
  HMODULE module = LoadLibraryA((folder / "bare.so").c_str());
  ASSERT_NE(module, (HMODULE)0);
  auto registerServer = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module, "DllRegisterServer"));
  auto getClassObject =
      reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(GetProcAddress(module, "DllGetClassObject"));
  ASSERT_TRUE(registerServer && getClassObject);
  EXPECT_EQ(registerServer(), SELFREG_E_CLASS);
  EXPECT_EQ(folder.Read("bare.TLB"), "");
  IClassFactory* factory = nullptr;
  // Even a null class ID gets a factory, whose CreateInstance then names the failure.
  ASSERT_EQ(getClassObject(GUID_NULL, IID_IClassFactory, (void**)&factory), S_OK);
  void* object = (void*)1;
  EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, &object), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(object, nullptr);
  factory->Release();
  unsetenv("ZELK_WINDIR");
}

// The accepted texts begin with 4.62, and what follows may differ or be absent: 4.62.7 and plain
// 4.62 fit, 4.61.12.a and 5.62.12.a do not. A text without such numbers, or an empty one, is
// refused as well.
TEST(ControlHostVersion, OnlyTheMajorAndMinorNumbersCount) {
  struct Case {
    const char* Text;
    bool Fits;
  } cases[] = {
      {"4.62.12.a", true}, {"4.62.12.b", true}, {"4.62.7", true},   {"4.62", true},
      {"4.61.12.a", false}, {"5.62.12.a", false}, {"00:00:00", false}, {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(zkocx::FitsControlHostVersion(c.Text), c.Fits) << c.Text;
}

}  // namespace
