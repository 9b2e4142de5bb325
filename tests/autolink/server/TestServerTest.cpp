// The test automation server as its clients meet it: registered by its
// module's DllRegisterServer (or its program's /RegServer), created through
// activation, driven only through its COM interfaces: members through
// IDispatch::Invoke, events into a sink of the test's own, the control and
// the document through their embedding interfaces.
#include <windows.h>

#include "platform/wincomactivate.h"
#include "platform/wincomauto.h"
#include "platform/wincomole.h"
#include "platform/wincompicture.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "TestFiles.h"
#include "TestServerIds.h"

namespace {

using namespace zktest;

// ZKTESTSRV_DIR comes from the build and names the folder that holds both forms of the server. The
// type library is looked for there too. The next two constants are built from this one, so it has
// to stay above them: within a source file, such objects are initialised in the order they are
// written.
const std::string kBin = ZKTESTSRV_DIR;
const std::string kModule = kBin + "/zktestsrv.so";
const std::string kProgram = kBin + "/zktestsrv";

// Gives the braced text of a GUID, as it appears in key names and key values. That text is 38
// characters, so the buffer has one more for the terminating zero, which the returned string
// leaves out.
std::string GuidText(REFGUID guid) {
  OLECHAR text[39];
  StringFromGUID2(guid, text, 39);
  return std::string(text, text + 38);
}

// Cuts each UTF-16 unit down to one char, so the result is right for ASCII text, which is what
// these tests use. A null pointer gives an empty string, in keeping with the rule that a null BSTR
// is an empty one.
std::string Narrow(const OLECHAR* text) {
  std::string out;
  for (; text && *text; ++text) out += static_cast<char>(*text);
  return out;
}

// The counterpart of Narrow: one unit for each byte, with no decoding, so it too is meant for
// ASCII text and paths.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The default value of HKCR\key, or "<missing>".
std::string ReadKey(const std::string& key, const char* value = nullptr) {
  // There are three outcomes. A key that cannot be opened gives "<missing>"; a key that opens but
  // whose value cannot be read gives "<no value>"; otherwise the value's bytes come back. With
  // value left null the key's default value is read. Data longer than the buffer makes the query
  // fail and so also reads as "<no value>".
  HKEY handle;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return "<missing>";
  char data[1024];
  DWORD size = sizeof(data), type = 0;
  LSTATUS status = RegQueryValueExA(handle, value, nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS) return "<no value>";
  // A registry string is normally stored with its terminating zero counted in the size, so "Both"
  // arrives as 5 bytes and one is dropped. The test of size comes first so that empty data does
  // not look at data[-1].
  return std::string(data, size && data[size - 1] == 0 ? size - 1 : size);
}

// A key without a default value reads as "<no value>" and therefore counts as existing.
bool KeyExists(const std::string& key) { return ReadKey(key) != "<missing>"; }

// An owned VARIANT.
struct Var {
  VARIANT v;
  // The other constructors delegate to this one, so v is a valid empty VARIANT before anything is
  // stored in it or VariantCopy clears it as a destination.
  Var() { VariantInit(&v); }
  explicit Var(LONG n) : Var() {
    v.vt = VT_I4;
    v.lVal = n;
  }
  explicit Var(const char* text) : Var() {
    std::u16string w = Wide(text);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(w.c_str());
  }
  // The automation convention for an optional argument left out in the middle of a call: an error
  // value with this code in the argument's place. A server should treat it like an argument that
  // was not passed.
  static Var Missing() {
    Var m;
    m.v.vt = VT_ERROR;
    m.v.scode = DISP_E_PARAMNOTFOUND;
    return m;
  }
  // VariantCopy duplicates a string and adds a reference to an object, so each Var frees its own
  // share. For a VT_BYREF value it copies just the pointer, so a copied Var still refers to the
  // caller's variable. ByReferenceArgumentsComeBackChanged relies on this.
  Var(const Var& other) : Var() { VariantCopy(&v, &other.v); }
  Var& operator=(const Var& other) {
    VariantCopy(&v, &other.v);
    return *this;
  }
  // Frees a string, destroys an array or releases an object. A VT_BYREF value owns nothing, so
  // what it points to is left to whoever declared it.
  ~Var() { VariantClear(&v); }
  // Turns a result into text so that one table column can hold expected values of different types.
  // Text leaves v itself unchanged, since the conversion goes into a second VARIANT.
  std::string Text() const {
    VARIANT shown;
    VariantInit(&shown);
    // Tested before the conversion, because an empty VARIANT converts to an empty string and a
    // call without a result would look like one that returned "".
    if (v.vt == VT_EMPTY) return "<empty>";
    // VARIANT_ALPHABOOL makes a Boolean read "True" or "False" rather than a number, which the
    // event test compares with. A value that has no text form is shown by its type number instead.
    if (FAILED(VariantChangeType(&shown, &v, VARIANT_ALPHABOOL, VT_BSTR))) return "<vt " + std::to_string(v.vt) + ">";
    std::string out = Narrow(shown.bstrVal);
    VariantClear(&shown);
    return out;
  }
};

// Everything one Invoke can hand back. The strings in EXCEPINFO belong to the caller, so the
// destructor frees them; SysFreeString accepts null for those not set. Pass it by pointer as Call
// does: a copy would hold the same three strings and free them a second time.
struct CallResult {
  HRESULT hr;
  Var result;
  EXCEPINFO excep{};
  // A start value that no real argument index has, so a test can tell "not set by the server" from
  // index 0.
  UINT argErr = 0xFFFFFFFF;
  ~CallResult() {
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
  }
};

// Calls id with args in the caller's order (reversed into rgvarg).
void Call(IDispatch* d, DISPID id, WORD flags, std::vector<Var> args, CallResult* out) {
  // These are plain bitwise copies that own nothing. The strings and objects still belong to args,
  // which lives until Call returns, so the copies must not be cleared. For Add(2, 3) the server
  // sees rgvarg[0] = 3 and rgvarg[1] = 2.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) reversed.push_back(it->v);
  DISPID put = DISPID_PROPERTYPUT;
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  // A property put must pass its new value as a named argument with the id DISPID_PROPERTYPUT.
  // Named arguments stand first in rgvarg, so after the reversal this is the caller's last
  // argument.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &put;
    params.cNamedArgs = 1;
  }
  // A put by value has no result, so null is passed and out->result stays empty. That is why
  // successful puts show as "<empty>" in the tables below.
  out->hr = d->Invoke(id, IID_NULL, LOCALE_ENGLISH_US, flags, &params,
                      (flags & DISPATCH_PROPERTYPUT) ? nullptr : &out->result.v, &out->excep, &out->argErr);
}

// Calls a member and gives either its result as text or, on failure, the HRESULT as "0x" and eight
// hex digits. One expected string can therefore stand for a value or for an error. Tests that need
// the exception texts or the argument index use Call instead.
std::string CallText(IDispatch* d, DISPID id, WORD flags, std::vector<Var> args = {}) {
  CallResult r;
  Call(d, id, flags, std::move(args), &r);
  if (FAILED(r.hr)) {
    char code[16];
    snprintf(code, sizeof(code), "0x%08X", static_cast<unsigned>(r.hr));
    return code;
  }
  return r.result.Text();
}

// Gives each test a temporary folder, COM, the loaded module and a fresh in-process registration.
// Objects from Create are collected in held_ and let go in TearDown, so a test body can return
// early from an ASSERT without leaking them.
class TestServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the first COM call. Programs a test starts inherit the environment, so /RegServer
    // in a child process works with the same ZELK_WINDIR as the reads made here.
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    // The fixture's own load of the module, apart from what activation does, gives Export a handle
    // to look functions up in.
    module_ = LoadLibraryA(kModule.c_str());
    ASSERT_NE(module_, static_cast<HMODULE>(0)) << kModule;
    auto reg = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_NE(reg, nullptr);
    // Every test therefore starts with the InprocServer32 form registered. The test of the program
    // depends on this when it checks that the other form replaces it.
    ASSERT_EQ(reg(), S_OK);
  }
  void TearDown() override {
    // The objects' code lives in the module, so they are released first, before FreeLibrary can
    // unmap it and while COM is still initialised. TearDown also runs when SetUp stopped at a
    // failed ASSERT, hence the test of module_.
    for (IUnknown* u : held_) u->Release();
    if (module_) FreeLibrary(module_);
    CoUninitialize();
    unsetenv("ZELK_WINDIR");
  }

  // Creates an object whose reference belongs to the fixture: the test must not release it. A test
  // that checks what happens at the last release calls CoCreateInstance itself. ASSERT macros need
  // a function returning void, so failure is recorded with EXPECT and null is returned; callers
  // check for null before going on.
  template <typename T>
  T* Create(REFCLSID clsid, REFIID iid) {
    T* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, iid,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    if (object) held_.push_back(object);
    return object;
  }

  // Calls one of the module's exported functions that take no arguments and return an HRESULT. A
  // name the module does not export gives E_FAIL, so a missing export fails the caller's
  // comparison instead of crashing.
  HRESULT Export(const char* name) {
    auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(module_, name));
    return entry ? entry() : E_FAIL;
  }

  // The folder ZELK_WINDIR names. Tests also put their own files here.
  TempFolder windows_;
  HMODULE module_ = 0;
  // One counted reference for each entry. A test that gets a further interface by QueryInterface
  // may add it here instead of releasing it.
  std::vector<IUnknown*> held_;
};

// ---- registration ----------------------------------------------------------

TEST_F(TestServerTest, RegistrationWritesTheKeysOfTheThreeClasses) {
  char full[4096];
  // The server is expected to write its resolved absolute path, so the comparison uses the
  // resolved form of kModule rather than the text the build supplied.
  ASSERT_NE(realpath(kModule.c_str(), full), nullptr);
  const std::string app = "CLSID\\" + GuidText(CLSID_Application);
  const std::string ctl = "CLSID\\" + GuidText(CLSID_Control);
  const std::string doc = "CLSID\\" + GuidText(CLSID_Document);
  const std::string lib = GuidText(LIBID_ZelkTest);
  // A null value means the key's default value. Some keys work by merely being there, such as
  // Programmable, Control and DocObject; for those the expected "<no value>" says that the key
  // exists and has no default value. "<missing>" for LocalServer32 says that the in-process form
  // leaves that key out.
  struct Case {
    std::string key;
    const char* value;
    std::string expected;
  } cases[] = {
      {"ZelkTest.Application", nullptr, "Zelk Test Application"},
      {"ZelkTest.Application\\CLSID", nullptr, GuidText(CLSID_Application)},
      {"ZelkTest.Application\\CurVer", nullptr, "ZelkTest.Application.1"},
      {"ZelkTest.Application.1\\CLSID", nullptr, GuidText(CLSID_Application)},
      {"ZelkTest.Control\\CLSID", nullptr, GuidText(CLSID_Control)},
      {"ZelkTest.Document.1\\CLSID", nullptr, GuidText(CLSID_Document)},
      {app, nullptr, "Zelk Test Application"},
      {app + "\\ProgID", nullptr, "ZelkTest.Application.1"},
      {app + "\\VersionIndependentProgID", nullptr, "ZelkTest.Application"},
      {app + "\\InprocServer32", nullptr, full},
      {app + "\\InprocServer32", "ThreadingModel", "Both"},
      {app + "\\TypeLib", nullptr, lib},
      {app + "\\Programmable", nullptr, "<no value>"},
      {app + "\\LocalServer32", nullptr, "<missing>"},
      {ctl + "\\InprocServer32", nullptr, full},
      {ctl + "\\Control", nullptr, "<no value>"},
      {ctl + "\\MiscStatus", nullptr, "131473"},
      {ctl + "\\MiscStatus\\1", nullptr, "131473"},
      {ctl + "\\Verb\\0", nullptr, "&Properties...,0,2"},
      {ctl + "\\AuxUserType\\2", nullptr, "Test Control"},
      {ctl + "\\AuxUserType\\3", nullptr, "Zelk Test Server"},
      {ctl + "\\TypeLib", nullptr, lib},
      {doc + "\\DocObject", nullptr, "<no value>"},
      {doc + "\\Verb\\0", nullptr, "&Edit,0,2"},
      {doc + "\\AuxUserType\\2", nullptr, "Test Document"},
      {".zktd", nullptr, "ZelkTest.Document.1"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadKey(c.key, c.value), c.expected) << c.key << " " << (c.value ? c.value : "");

  // Asks for the library through its registration, by id and version, instead of reading keys.
  // This shows that the registered path leads to the file beside the binaries. The returned string
  // belongs to the caller.
  BSTR path = nullptr;
  ASSERT_EQ(QueryPathOfRegTypeLib(LIBID_ZelkTest, kLibMajor, kLibMinor, 0, &path), S_OK);
  EXPECT_EQ(Narrow(path), kBin + "/" + kTypeLibFileName);
  SysFreeString(path);
}

TEST_F(TestServerTest, UnregistrationRemovesEveryKeyAndTheLibrary) {
  ASSERT_EQ(Export("DllUnregisterServer"), S_OK);
  // A registry key cannot outlast its parent, so checking the top key of each tree covers the keys
  // below it.
  for (const std::string& key :
       {std::string("ZelkTest.Application"), std::string("ZelkTest.Application.1"), std::string("ZelkTest.Control"),
        std::string("ZelkTest.Control.1"), std::string("ZelkTest.Document"), std::string("ZelkTest.Document.1"),
        std::string(".zktd"), "CLSID\\" + GuidText(CLSID_Application), "CLSID\\" + GuidText(CLSID_Control),
        "CLSID\\" + GuidText(CLSID_Document), "TypeLib\\" + GuidText(LIBID_ZelkTest)})
    EXPECT_FALSE(KeyExists(key)) << key;
  ITypeLib* lib = nullptr;
  // The load is expected to fail, so lib stays null and there is nothing to release.
  EXPECT_NE(LoadRegTypeLib(LIBID_ZelkTest, kLibMajor, kLibMinor, 0, &lib), S_OK);
  // Nothing left to remove is no failure.
  EXPECT_EQ(Export("DllUnregisterServer"), S_OK);
}

TEST_F(TestServerTest, TheProgramRegistersItselfAsLocalServerInQuotes) {
  // The single quotes are for the shell and keep a path with blanks in one piece. A result of 0
  // means that the program ran and ended with exit code 0.
  ASSERT_EQ(system(("'" + kProgram + "' /RegServer").c_str()), 0);
  char full[4096];
  ASSERT_NE(realpath(kProgram.c_str(), full), nullptr);
  const std::string app = "CLSID\\" + GuidText(CLSID_Application);
  EXPECT_EQ(ReadKey(app + "\\LocalServer32"), "\"" + std::string(full) + "\"");
  // SetUp had written this key through the module, so its absence shows that registering the
  // program removed the other form.
  EXPECT_FALSE(KeyExists(app + "\\InprocServer32"));
  // Written with a dash and in lower case on purpose: the program has to accept this spelling as
  // well as the slash and capitals used above.
  ASSERT_EQ(system(("'" + kProgram + "' -unregserver").c_str()), 0);
  EXPECT_FALSE(KeyExists(app));
  EXPECT_FALSE(KeyExists("ZelkTest.Application"));

  // From a folder whose name has a quote the command could not be quoted:
  // nothing is registered.
  const std::string odd = windows_.Path() + "/a\"b";
  // Inside the shell's single quotes the double quote is an ordinary character, so the folder is
  // really named a"b and the copied program finds that quote in its own path.
  ASSERT_EQ(system(("mkdir '" + odd + "' && cp '" + kProgram + "' '" + odd + "/'").c_str()), 0);
  // A non-zero result is the wanted outcome, and the program's message is discarded to keep the
  // test's output readable. The keys were removed just above, so any found afterwards would come
  // from this run.
  EXPECT_NE(system(("'" + odd + "/zktestsrv' /RegServer 2>/dev/null").c_str()), 0);
  EXPECT_FALSE(KeyExists(app));
  EXPECT_FALSE(KeyExists("TypeLib\\" + GuidText(LIBID_ZelkTest)));
}

TEST_F(TestServerTest, TheRunningObjectServerEndsCleanlyOnSigterm) {
  // The pipe carries the program's standard output back to the test, which needs it to know when
  // the program is up.
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(out[1], 1);
    close(out[0]);
    execl(kProgram.c_str(), kProgram.c_str(), "/Running", static_cast<char*>(nullptr));
    // Reached just when execl fails. _exit leaves without running the test process's exit handlers
    // or flushing its buffers a second time in the child.
    _exit(127);
  }
  // The parent must close its copy of the write end. Otherwise the read below would wait forever
  // if the program ended without writing, since the pipe would still have a writer.
  close(out[1]);
  char line[16] = {};
  // Blocks until the program reports that it is running, so the signal is not sent while it is
  // still starting. One byte is held back and the buffer starts zeroed, so the text is terminated
  // whatever arrives.
  ssize_t got = read(out[0], line, sizeof(line) - 1);
  close(out[0]);
  EXPECT_STREQ(got > 0 ? line : "", "running\n");
  kill(child, SIGTERM);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Tells a program that handled the signal and returned from one that the signal killed. Only the
  // former has an exit code to compare.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// ---- the application -------------------------------------------------------

TEST_F(TestServerTest, CreatedByProgIdWithItsTypeInformation) {
  CLSID clsid;
  ASSERT_EQ(CLSIDFromProgID(u"ZelkTest.Application", &clsid), S_OK);
  EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_Application));
  IDispatch* app = Create<IDispatch>(clsid, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  UINT count = 0;
  EXPECT_EQ(app->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  ITypeInfo* info = nullptr;
  ASSERT_EQ(app->GetTypeInfo(0, LOCALE_ENGLISH_US, &info), S_OK);
  BSTR name = nullptr;
  // MEMBERID_NIL asks for the name of the type itself rather than of one of its members.
  ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr), S_OK);
  EXPECT_EQ(Narrow(name), "ITestApplication");
  SysFreeString(name);
  ITypeLib* lib = nullptr;
  UINT index = 0;
  ASSERT_EQ(info->GetContainingTypeLib(&lib, &index), S_OK);
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(lib->GetLibAttr(&attr), S_OK);
  EXPECT_TRUE(IsEqualGUID(attr->guid, LIBID_ZelkTest));
  // The attributes must go back to the library that handed them out, and before that library is
  // released.
  lib->ReleaseTLibAttr(attr);
  lib->Release();
  info->Release();
}

TEST_F(TestServerTest, NamesAnswerTheirMemberIds) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  // "name" is in lower case on purpose: member names are matched without regard to case.
  struct Case {
    const char16_t* name;
    DISPID id;
  } cases[] = {{u"Version", DISPID_APP_VERSION}, {u"name", DISPID_APP_NAME},       {u"Add", DISPID_APP_ADD},
               {u"Grow", DISPID_APP_GROW},       {u"FireEvents", DISPID_APP_FIREEVENTS}, {u"LiveObjects", DISPID_APP_LIVEOBJECTS}};
  for (const Case& c : cases) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(c.name)};
    DISPID id = 0;
    EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names, 1, LOCALE_ENGLISH_US, &id), S_OK) << Narrow(c.name);
    EXPECT_EQ(id, c.id) << Narrow(c.name);
  }
  LPOLESTR unknown[] = {const_cast<LPOLESTR>(u"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(app->GetIDsOfNames(IID_NULL, unknown, 1, LOCALE_ENGLISH_US, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(TestServerTest, EveryMemberThroughInvoke) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  const WORD get = DISPATCH_PROPERTYGET, put = DISPATCH_PROPERTYPUT, call = DISPATCH_METHOD;
  // In order: the puts change what the later gets read.
  struct Case {
    DISPID id;
    WORD flags;
    std::vector<Var> args;
    std::string expected;
  } cases[] = {
      {DISPID_APP_VERSION, get, {}, "1.0"},
      {DISPID_APP_VERSION, put, {Var("2.0")}, "0x80020003"},
      {DISPID_APP_NAME, get, {}, "ZelkTest"},
      {DISPID_APP_NAME, put, {Var("Box")}, "<empty>"},
      {DISPID_APP_NAME, get, {}, "Box"},
      {DISPID_APP_COUNT, put, {Var(7)}, "<empty>"},
      {DISPID_APP_COUNT, get, {}, "7"},
      {DISPID_APP_COLOR, put, {Var(0x00336699)}, "<empty>"},
      {DISPID_APP_COLOR, get, {}, std::to_string(0x00336699)},
      {DISPID_APP_ADD, call, {Var(2), Var(3)}, "5"},
      {DISPID_APP_ADD, call, {Var(2)}, "12"},
      {DISPID_APP_ADD, call, {Var(2), Var::Missing()}, "12"},
      {DISPID_APP_ADD, call, {}, "0x8002000F"},
      {DISPID_APP_DESCRIBE, call, {}, "missing"},
      {DISPID_APP_DESCRIBE, call, {Var(42)}, "42"},
      {DISPID_APP_DESCRIBE, call, {Var("text")}, "text"},
      {DISPID_APP_SHAPENAME, call, {Var(shapeCircle)}, "Circle"},
      {DISPID_APP_SHAPENAME, call, {Var(shapeSquare)}, "Square"},
      {DISPID_APP_SHAPENAME, call, {Var(shapeTriangle)}, "Triangle"},
      {DISPID_APP_SHAPENAME, call, {Var(3)}, "0x80020009"},
      {DISPID_APP_LIVEOBJECTS, get, {}, "1"},
      {99, call, {}, "0x80020003"},
  };
  for (Case& c : cases) {
    EXPECT_EQ(CallText(app, c.id, c.flags, c.args), c.expected) << "member " << c.id << " flags " << c.flags;
  }
}

TEST_F(TestServerTest, ByReferenceArgumentsComeBackChanged) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  LONG number = 41;
  BSTR text = SysAllocString(u"ok");
  Var byNumber, byText;
  byNumber.v.vt = VT_BYREF | VT_I4;
  byNumber.v.plVal = &number;
  byText.v.vt = VT_BYREF | VT_BSTR;
  byText.v.pbstrVal = &text;
  CallResult r;
  // The braces copy both Vars, and Call copies them again, but each copy holds the same address.
  // The server's changes therefore land in number and text: 41 becomes 42 and "ok" becomes "ok!".
  Call(app, DISPID_APP_BUMP, DISPATCH_METHOD, {byNumber, byText}, &r);
  EXPECT_EQ(r.hr, S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(Narrow(text), "ok!");
  // The server may have replaced the string, so it is freed through the variable, which holds the
  // current pointer. byText does not own it.
  SysFreeString(text);
}

TEST_F(TestServerTest, GrowWidensTheArrayAndKeepsItsLowerBound) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  // Each row gives the element type, the lower bound, the count before and the count asked for.
  // The first row goes from bounds 1..3 to 1..5. The last one shrinks from 4 elements to 2, so it
  // has no new elements to look at.
  struct Case {
    VARTYPE vt;
    LONG lower;
    ULONG had;
    LONG length;
  } cases[] = {{VT_VARIANT, 1, 3, 5}, {VT_I4, 0, 2, 4}, {VT_BSTR, 0, 1, 3}, {VT_VARIANT, 0, 4, 2}};
  for (const Case& c : cases) {
    VARIANT list;
    VariantInit(&list);
    list.vt = VT_ARRAY | c.vt;
    list.parray = SafeArrayCreateVector(c.vt, c.lower, c.had);
    Var byRef;
    // The argument refers to a VARIANT that holds the array, so the server can resize the array in
    // place and list sees the result.
    byRef.v.vt = VT_BYREF | VT_VARIANT;
    byRef.v.pvarVal = &list;
    CallResult r;
    Call(app, DISPID_APP_GROW, DISPATCH_METHOD, {byRef, Var(c.length)}, &r);
    EXPECT_EQ(r.hr, S_OK) << c.vt;
    // Neither bound can be -9 here, so a bound that could not be read fails the comparison instead
    // of passing by chance.
    LONG lower = -9, upper = -9;
    SafeArrayGetLBound(list.parray, 1, &lower);
    SafeArrayGetUBound(list.parray, 1, &upper);
    EXPECT_EQ(lower, c.lower) << c.vt;
    EXPECT_EQ(upper - lower + 1, c.length) << c.vt;
    // The last new index is worked out from the lower bound: 1 + 5 - 1 = 5 in the first row, 0 + 4
    // - 1 = 3 in the second. The element there must read as that number in every type, as text for
    // a string array.
    if (c.length > static_cast<LONG>(c.had)) {
      // The new elements hold their own index.
      LONG last = c.lower + c.length - 1;
      Var element;
      if (c.vt == VT_VARIANT) {
        SafeArrayGetElement(list.parray, &last, &element.v);
      } else {
        // An array of plain values yields the bare value without a type, so the type is set by
        // hand and the value goes straight into the matching union member. For strings the array
        // returns a copy, which element then frees.
        element.v.vt = c.vt;
        SafeArrayGetElement(list.parray, &last, c.vt == VT_BSTR ? static_cast<void*>(&element.v.bstrVal)
                                                               : static_cast<void*>(&element.v.lVal));
      }
      EXPECT_EQ(element.Text(), std::to_string(last)) << c.vt;
    }
    // Clearing a VARIANT that holds an array destroys the array and its elements. byRef merely
    // pointed to it.
    VariantClear(&list);
  }
}

// A font or picture as the server sees one: a dispatch object that answers
// both interfaces and counts its references.
class Handle : public IDispatch {
 public:
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, IID_IFontDisp) ||
        IsEqualIID(riid, IID_IPictureDisp)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  // Nothing is deleted at zero, because the test keeps these objects on its stack. The count
  // exists to be compared.
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }
  // The first reference stands for the test's own hold, so a count back at 1 means that everyone
  // else has let go.
  ULONG refs = 1;
};

TEST_F(TestServerTest, FontAndPictureAreKeptAsTheObjectsPut) {
  IDispatch* app = nullptr;
  // Not made with Create: the test must drop the last reference itself, before it looks at the
  // counts.
  ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&app)),
            S_OK);
  Handle font, picture;
  for (auto [id, handle] : {std::pair<DISPID, Handle*>{DISPID_APP_FONT, &font}, {DISPID_APP_PICTURE, &picture}}) {
    CallResult empty;
    Call(app, id, DISPATCH_PROPERTYGET, {}, &empty);
    EXPECT_EQ(empty.hr, S_OK);
    // A property with no object yet is a null object pointer, not an empty VARIANT, so a client
    // can still tell that it holds an object type.
    EXPECT_EQ(empty.result.v.vt, VT_DISPATCH);
    EXPECT_EQ(empty.result.v.pdispVal, nullptr);
    Var value;
    value.v.vt = VT_DISPATCH;
    value.v.pdispVal = handle;
    // value releases the handle when it is destroyed, so it needs a reference of its own.
    handle->AddRef();
    // Clients use either form to assign an object, so both must be accepted. The second put
    // replaces the object with itself and must not lose or leak a reference.
    for (WORD put : {DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF}) {
      CallResult r;
      Call(app, id, put, {value}, &r);
      EXPECT_EQ(r.hr, S_OK) << id << " " << put;
    }
    CallResult got;
    Call(app, id, DISPATCH_PROPERTYGET, {}, &got);
    ASSERT_EQ(got.result.v.vt, VT_DISPATCH);
    // Two pointers to one object may differ by interface, so identity is compared through
    // IUnknown, which COM requires to be the same for each query of an object.
    IUnknown* same = nullptr;
    got.result.v.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same));
    EXPECT_EQ(same, static_cast<IUnknown*>(handle));
    same->Release();
  }
  // By now value, got and same have given back their references, so each handle counts 2: the
  // test's and the application's. This release must bring both to 1.
  app->Release();
  // The application let go of both with its last reference.
  EXPECT_EQ(font.refs, 1u);
  EXPECT_EQ(picture.refs, 1u);
}

TEST_F(TestServerTest, ExceptionsCarryTheirTextsAndArgumentIndex) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  struct Case {
    std::vector<Var> args;
    UINT argErr;
  } cases[] = {{{Var("Desc")}, 0xFFFFFFFF}, {{Var("Desc"), Var(-1)}, 0xFFFFFFFF}, {{Var("Desc"), Var(1)}, 1}};
  for (Case& c : cases) {
    CallResult r;
    Call(app, DISPID_APP_FAIL, DISPATCH_METHOD, c.args, &r);
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(Narrow(r.excep.bstrSource), "ZelkTest.Application");
    EXPECT_EQ(Narrow(r.excep.bstrDescription), "Desc");
    EXPECT_EQ(r.excep.scode, kFailScode);
    // EXCEPINFO carries its error in either wCode or scode, so with scode set the other must be 0.
    EXPECT_EQ(r.excep.wCode, 0);
    EXPECT_EQ(r.argErr, c.argErr);
  }
}

TEST_F(TestServerTest, TheSecondInterfaceIsReachedByQueryAndByInfo) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  // Set through the first interface and read back as Owner through the second, which shows that
  // both work on the same object's state.
  ASSERT_EQ(CallText(app, DISPID_APP_NAME, DISPATCH_PROPERTYPUT, {Var("Owner")}), "<empty>");
  IDispatch* info = nullptr;
  // The pointer returned is the one for ITestInfo, held as an IDispatch. Its Invoke answers the
  // second interface's ids, not those of the application's own interface.
  ASSERT_EQ(app->QueryInterface(IID_ITestInfo, reinterpret_cast<void**>(&info)), S_OK);
  held_.push_back(info);
  EXPECT_EQ(CallText(info, DISPID_INFO_OWNER, DISPATCH_PROPERTYGET), "Owner");
  EXPECT_EQ(CallText(info, DISPID_INFO_NEXT, DISPATCH_METHOD, {Var(9)}), "10");

  CallResult r;
  Call(app, DISPID_APP_INFO, DISPATCH_METHOD, {}, &r);
  ASSERT_EQ(r.hr, S_OK);
  ASSERT_EQ(r.result.v.vt, VT_DISPATCH);
  ITypeInfo* type = nullptr;
  // The object returned as a result must describe itself as ITestInfo. Otherwise a client that
  // binds late would look for the wrong members.
  ASSERT_EQ(r.result.v.pdispVal->GetTypeInfo(0, LOCALE_ENGLISH_US, &type), S_OK);
  BSTR name = nullptr;
  type->GetDocumentation(MEMBERID_NIL, &name, nullptr, nullptr, nullptr);
  EXPECT_EQ(Narrow(name), "ITestInfo");
  SysFreeString(name);
  type->Release();
  // The same object: its IUnknown is the application's.
  IUnknown *a = nullptr, *b = nullptr;
  app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&a));
  r.result.v.pdispVal->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&b));
  EXPECT_EQ(a, b);
  a->Release();
  b->Release();
}

// ---- events ----------------------------------------------------------------

// A sink of TestEvents that records the events and sets the cancel flag.
class Sink : public IDispatch {
 public:
  explicit Sink(bool cancel) : cancel_(cancel) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) || IsEqualIID(riid, DIID_TestEvents)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  // As in Handle, the object lives on the test's stack and is not deleted. Each test must
  // therefore unadvise it before it goes out of scope.
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  // Records each event as its id with the argument in brackets, such as "1(hello)". An argument of
  // another type or number than expected is left out, so the wrong shape shows up as "1()" in the
  // comparison.
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    std::string seen = std::to_string(id) + "(";
    if (id == DISPID_EV_CHANGED && params->cArgs == 1 && params->rgvarg[0].vt == VT_BSTR)
      seen += Narrow(params->rgvarg[0].bstrVal);
    if (id == DISPID_EV_BEFORECLOSE && params->cArgs == 1 && params->rgvarg[0].vt == (VT_BYREF | VT_BOOL)) {
      // The flag is recorded before it is changed, so the text shows what the server passed in.
      // Both rounds of the event test therefore expect "2(false)", whatever the sink answers.
      seen += *params->rgvarg[0].pboolVal ? "true" : "false";
      if (cancel_) *params->rgvarg[0].pboolVal = VARIANT_TRUE;
    }
    events.push_back(seen + ")");
    return S_OK;
  }
  ULONG refs = 1;
  std::vector<std::string> events;

 private:
  bool cancel_;
};

TEST_F(TestServerTest, EventsReachTheSinksAndTheCancelFlagComesBack) {
  IDispatch* app = Create<IDispatch>(CLSID_Application, IID_IDispatch);
  ASSERT_NE(app, nullptr);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  // Connection points are found by their event interface. The general IID_IDispatch is refused
  // even though sinks are called through it.
  EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
  ASSERT_EQ(container->FindConnectionPoint(DIID_TestEvents, &point), S_OK);
  // The point is an object of its own that answers its interface (as it
  // must to cross to another process) and leads back to the container.
  IConnectionPoint* asked = nullptr;
  ASSERT_EQ(point->QueryInterface(IID_IConnectionPoint, reinterpret_cast<void**>(&asked)), S_OK);
  EXPECT_EQ(asked, point);
  asked->Release();
  IConnectionPointContainer* back = nullptr;
  ASSERT_EQ(point->GetConnectionPointContainer(&back), S_OK);
  EXPECT_EQ(back, container);
  back->Release();
  container->Release();

  struct Case {
    bool cancel;
    const char* expectedResult;
  } cases[] = {{false, "False"}, {true, "True"}};
  for (const Case& c : cases) {
    Sink sink(c.cancel);
    DWORD cookie = 0;
    ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // The method's result is the cancel flag as the sink left it, so it follows c.cancel.
    EXPECT_EQ(CallText(app, DISPID_APP_FIREEVENTS, DISPATCH_METHOD, {Var("hello")}), c.expectedResult);
    // The third event arrives in both rounds: cancelling changes the result of the call but does
    // not stop the events.
    EXPECT_EQ(sink.events, (std::vector<std::string>{"1(hello)", "2(false)", "3()"}));
    IEnumConnections* connections = nullptr;
    ASSERT_EQ(point->EnumConnections(&connections), S_OK);
    CONNECTDATA data[2] = {};
    ULONG fetched = 0;
    // Two are asked for and one is connected, so the enumerator reports S_FALSE with one fetched.
    // This also shows that no sink of the earlier round is left.
    EXPECT_EQ(connections->Next(2, data, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 1u);
    EXPECT_EQ(data[0].dwCookie, cookie);
    // The enumerator hands out the sink with a reference added, which must be returned for the
    // count below to reach 1.
    data[0].pUnk->Release();
    connections->Release();
    EXPECT_EQ(point->Unadvise(cookie), S_OK);
    // A cookie is good for one Unadvise; a second use must be refused rather than remove some
    // other sink.
    EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(sink.refs, 1u);
    // Unadvised: no more events.
    CallText(app, DISPID_APP_FIREEVENTS, DISPATCH_METHOD, {Var("again")});
    EXPECT_EQ(sink.events.size(), 3u);
  }
  point->Release();
}

TEST_F(TestServerTest, ClassInfoNamesTheCoclassAndItsSource) {
  IProvideClassInfo2* provide = Create<IProvideClassInfo2>(CLSID_Application, IID_IProvideClassInfo2);
  ASSERT_NE(provide, nullptr);
  GUID source;
  ASSERT_EQ(provide->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source), S_OK);
  EXPECT_TRUE(IsEqualIID(source, DIID_TestEvents));
  ITypeInfo* info = nullptr;
  ASSERT_EQ(provide->GetClassInfo(&info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_COCLASS);
  EXPECT_TRUE(IsEqualGUID(attr->guid, CLSID_Application));
  // The coclass lists three interfaces. The last, at index 2, is the event interface, and its
  // flags mark it as the default source.
  EXPECT_EQ(attr->cImplTypes, 3);
  info->ReleaseTypeAttr(attr);
  INT flags = 0;
  EXPECT_EQ(info->GetImplTypeFlags(2, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  info->Release();
}

TEST_F(TestServerTest, TheEnumerationHasItsThreeValues) {
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadRegTypeLib(LIBID_ZelkTest, kLibMajor, kLibMinor, 0, &lib), S_OK);
  ITypeInfo* shape = nullptr;
  ASSERT_EQ(lib->GetTypeInfoOfGuid(GUID_TestShape, &shape), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(shape->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->typekind, TKIND_ENUM);
  ASSERT_EQ(attr->cVars, 3);
  shape->ReleaseTypeAttr(attr);
  const char* names[] = {"shapeCircle", "shapeSquare", "shapeTriangle"};
  for (UINT i = 0; i < 3; ++i) {
    VARDESC* var = nullptr;
    ASSERT_EQ(shape->GetVarDesc(i, &var), S_OK);
    EXPECT_EQ(var->varkind, VAR_CONST);
    // The position in the enumeration and the value agree: 0, 1 and 2. lpvarValue is meaningful
    // because varkind is VAR_CONST.
    EXPECT_EQ(var->lpvarValue->lVal, static_cast<LONG>(i));
    BSTR name = nullptr;
    UINT count = 0;
    shape->GetNames(var->memid, &name, 1, &count);
    EXPECT_EQ(Narrow(name), names[i]);
    SysFreeString(name);
    shape->ReleaseVarDesc(var);
  }
  shape->Release();
  lib->Release();
}

TEST_F(TestServerTest, TheModuleUnloadsOnlyWithoutLiveObjects) {
  IDispatch* app = nullptr;
  // Created directly because the test has to release it halfway through.
  ASSERT_EQ(CoCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             reinterpret_cast<void**>(&app)),
            S_OK);
  EXPECT_EQ(Export("DllCanUnloadNow"), S_FALSE);
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_Application, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  IUnknown* aggregated = nullptr;
  // An outer object is passed, and the class refuses to become part of it.
  EXPECT_EQ(factory->CreateInstance(app, IID_IUnknown, reinterpret_cast<void**>(&aggregated)), CLASS_E_NOAGGREGATION);
  app->Release();
  // The factory is still held here and yet the module may unload: a factory alone does not count
  // as a live object. A client that wants the module kept must call LockServer, as the next lines
  // do.
  EXPECT_EQ(Export("DllCanUnloadNow"), S_OK);
  factory->LockServer(TRUE);
  EXPECT_EQ(Export("DllCanUnloadNow"), S_FALSE);
  factory->LockServer(FALSE);
  EXPECT_EQ(Export("DllCanUnloadNow"), S_OK);
  factory->Release();
}

// ---- the control and the document -----------------------------------------

// A parent window for the embedded objects.
HWND MakeParent() {
  // The window is not made visible; the tests need just its handle as a parent and its client
  // coordinates.
  return CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, nullptr);
}

// Gives a child window's rectangle in its parent's client coordinates. GetWindowRect answers in
// screen coordinates, and MapWindowPoints with 0 as the source converts from there, taking the
// RECT as two points.
RECT WindowRectIn(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  MapWindowPoints(0, GetParent(window), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

TEST_F(TestServerTest, TheControlActivatesInPlaceInAChildWindow) {
  IOleObject* control = Create<IOleObject>(CLSID_Control, IID_IOleObject);
  ASSERT_NE(control, nullptr);
  DWORD misc = 0;
  EXPECT_EQ(control->GetMiscStatus(DVASPECT_CONTENT, &misc), S_OK);
  // The same flags as the registry text: 1 + 16 + 128 + 256 + 131072 = 131473. If the control's
  // flags change, the MiscStatus rows of the registration test must change with them.
  EXPECT_EQ(misc, static_cast<DWORD>(OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                                     OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE));
  HWND parent = MakeParent();
  ASSERT_NE(parent, static_cast<HWND>(0));
  RECT rect{10, 20, 110, 70};
  // Activated without a client site, so the parent window and rectangle given here are all it has
  // to go by: 110 - 10 = 100 wide and 70 - 20 = 50 high.
  ASSERT_EQ(control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, -1, parent, &rect), S_OK);
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  HWND window = 0;
  ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
  EXPECT_EQ(GetParent(window), parent);
  RECT placed = WindowRectIn(window);
  EXPECT_EQ(placed.right - placed.left, 100);
  EXPECT_EQ(placed.bottom - placed.top, 50);
  RECT moved{0, 0, 150, 60};
  EXPECT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
  placed = WindowRectIn(window);
  EXPECT_EQ(placed.right - placed.left, 150);
  EXPECT_EQ(inPlace->InPlaceDeactivate(), S_OK);
  // Deactivation destroys the window instead of hiding it, and from then on GetWindow has none to
  // give and fails.
  EXPECT_FALSE(IsWindow(window));
  HWND none = 0;
  EXPECT_EQ(inPlace->GetWindow(&none), E_FAIL);
  inPlace->Release();
  EXPECT_EQ(control->Close(OLECLOSE_NOSAVE), S_OK);
  DestroyWindow(parent);
}

TEST_F(TestServerTest, TheControlDrawsItsBackColour) {
  IDispatch* control = Create<IDispatch>(CLSID_Control, IID_IDispatch);
  ASSERT_NE(control, nullptr);
  ASSERT_EQ(CallText(control, DISPID_CTL_BACKCOLOR, DISPATCH_PROPERTYPUT, {Var(0x00204080)}), "<empty>");
  IViewObject2* view = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view)), S_OK);
  // A bitmap of the screen's format: a memory DC's own is monochrome.
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 40, 30);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECTL bounds{0, 0, 40, 30};
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0), S_OK);
  // Bounds of 40 by 30 leave their right and bottom edges out, so (39, 29) is the last pixel that
  // belongs to the control. Its colour shows that the fill reaches the far corner.
  EXPECT_EQ(GetPixel(dc, 39, 29), static_cast<COLORREF>(0x00204080));
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0), DV_E_DVASPECT);
  // A bitmap cannot be deleted while a DC has it selected, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  view->Release();
}

TEST_F(TestServerTest, TheControlKeepsItsCaptionAndColourInAStream) {
  IPersistStreamInit* saved = Create<IPersistStreamInit>(CLSID_Control, IID_IPersistStreamInit);
  ASSERT_NE(saved, nullptr);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(saved->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  held_.push_back(dispatch);
  EXPECT_EQ(saved->InitNew(), S_OK);
  // IsDirty answers S_FALSE for unchanged and S_OK for changed. Both are success codes, so
  // SUCCEEDED could not tell them apart.
  EXPECT_EQ(saved->IsDirty(), S_FALSE);
  CallText(dispatch, DISPID_CTL_CAPTION, DISPATCH_PROPERTYPUT, {Var("Press")});
  CallText(dispatch, DISPID_CTL_BACKCOLOR, DISPATCH_PROPERTYPUT, {Var(0x000000FF)});
  EXPECT_EQ(saved->IsDirty(), S_OK);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
  // TRUE asks the control to count itself as saved, which is why it is no longer dirty afterwards.
  ASSERT_EQ(saved->Save(stream, TRUE), S_OK);
  EXPECT_EQ(saved->IsDirty(), S_FALSE);

  IPersistStreamInit* loaded = Create<IPersistStreamInit>(CLSID_Control, IID_IPersistStreamInit);
  ASSERT_NE(loaded, nullptr);
  LARGE_INTEGER start{};
  // Saving left the position at the end of the stream, so it is moved back before the second
  // control reads.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(loaded->Load(stream), S_OK);
  IDispatch* other = nullptr;
  ASSERT_EQ(loaded->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
  held_.push_back(other);
  EXPECT_EQ(CallText(other, DISPID_CTL_CAPTION, DISPATCH_PROPERTYGET), "Press");
  EXPECT_EQ(CallText(other, DISPID_CTL_BACKCOLOR, DISPATCH_PROPERTYGET), "255");

  // A stream that claims a caption beyond any real one is refused, and the
  // control keeps what it had.
  ULONG damaged[3] = {1, 0, 0x7FFFFFFF};
  ULARGE_INTEGER none{};
  // Emptied first, so that no bytes of the earlier save remain behind the short damaged header.
  ASSERT_EQ(stream->SetSize(none), S_OK);
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ASSERT_EQ(stream->Write(damaged, sizeof(damaged), nullptr), S_OK);
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  EXPECT_EQ(loaded->Load(stream), STG_E_INVALIDHEADER);
  EXPECT_EQ(CallText(other, DISPID_CTL_CAPTION, DISPATCH_PROPERTYGET), "Press");
  stream->Release();
}

TEST_F(TestServerTest, ClicksInTheControlsWindowReachItsSinksUnlessFrozen) {
  IOleObject* control = Create<IOleObject>(CLSID_Control, IID_IOleObject);
  ASSERT_NE(control, nullptr);
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, 0, nullptr);
  RECT rect{0, 0, 80, 30};
  ASSERT_EQ(control->DoVerb(OLEIVERB_UIACTIVATE, nullptr, nullptr, -1, parent, &rect), S_OK);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(DIID_TestEvents, &point), S_OK);
  container->Release();
  Sink sink(false);
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  IOleInPlaceObject* inPlace = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleInPlaceObject, reinterpret_cast<void**>(&inPlace)), S_OK);
  HWND window = 0;
  ASSERT_EQ(inPlace->GetWindow(&window), S_OK);
  // SendMessage returns after the window has handled the message, so the event is already recorded
  // on the next line.
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(sink.events, (std::vector<std::string>{"3()"}));
  IOleControl* ole = nullptr;
  ASSERT_EQ(control->QueryInterface(IID_IOleControl, reinterpret_cast<void**>(&ole)), S_OK);
  ole->FreezeEvents(TRUE);
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The click made while frozen is dropped, not saved up: the count stays at 1, and after the thaw
  // one more click makes it 2, not 3.
  EXPECT_EQ(sink.events.size(), 1u);
  ole->FreezeEvents(FALSE);
  SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(sink.events.size(), 2u);
  ole->Release();
  // The sink goes before the control closes, so that the count at the end shows whether the
  // connection point gave its reference back.
  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  point->Release();
  inPlace->Release();
  control->Close(OLECLOSE_NOSAVE);
  DestroyWindow(parent);
  EXPECT_EQ(sink.refs, 1u);
}

TEST_F(TestServerTest, TheDocumentKeepsItsTextInAStorage) {
  IStorage* storage = nullptr;
  // With no name given, the storage is a temporary file, which STGM_DELETEONRELEASE removes with
  // the last reference.
  ASSERT_EQ(StgCreateDocfile(nullptr, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE | STGM_DELETEONRELEASE, 0,
                             &storage),
            S_OK);
  IPersistStorage* saved = Create<IPersistStorage>(CLSID_Document, IID_IPersistStorage);
  ASSERT_NE(saved, nullptr);
  ASSERT_EQ(saved->InitNew(storage), S_OK);
  // A document is given its storage once; a second InitNew must be refused.
  EXPECT_EQ(saved->InitNew(storage), E_UNEXPECTED);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(saved->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  held_.push_back(dispatch);
  CallText(dispatch, DISPID_DOC_TEXT, DISPATCH_PROPERTYPUT, {Var("Kept")});
  ASSERT_EQ(saved->Save(storage, TRUE), S_OK);
  // Save leaves a document waiting to be told that saving is over. Null means that it keeps the
  // storage it had.
  EXPECT_EQ(saved->SaveCompleted(nullptr), S_OK);

  IPersistStorage* loaded = Create<IPersistStorage>(CLSID_Document, IID_IPersistStorage);
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->Load(storage), S_OK);
  IDispatch* other = nullptr;
  ASSERT_EQ(loaded->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&other)), S_OK);
  held_.push_back(other);
  EXPECT_EQ(CallText(other, DISPID_DOC_TEXT, DISPATCH_PROPERTYGET), "Kept");
  // Both documents may still hold the storage. HandsOffStorage makes them let go, so the release
  // below must be the last one and return 0.
  loaded->HandsOffStorage();
  saved->HandsOffStorage();
  EXPECT_EQ(storage->Release(), 0u);
}

// The in-place site of a container: its window, nothing else.
// With a document site it activates a document as a document container
// does: a view of its own, given the site, a rectangle, activated, shown.
class Site : public IOleClientSite, public IOleInPlaceSite, public IOleDocumentSite {
 public:
  explicit Site(HWND window, bool documentSite = false) : window_(window), documentSite_(documentSite) {}
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    // Each of the three bases has an IUnknown of its own, so a bare this would be ambiguous.
    // IUnknown is answered through IOleClientSite each time, which keeps the object's identity the
    // same for whoever asks.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite))
      *ppv = static_cast<IOleClientSite*>(this);
    else if (IsEqualIID(riid, IID_IOleInPlaceSite) || IsEqualIID(riid, IID_IOleWindow))
      *ppv = static_cast<IOleInPlaceSite*>(this);
    else if (documentSite_ && IsEqualIID(riid, IID_IOleDocumentSite))
      *ppv = static_cast<IOleDocumentSite*>(this);
    else {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(SaveObject)() override { return S_OK; }
  STDMETHOD(GetMoniker)(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  STDMETHOD(GetContainer)(IOleContainer**) override { return E_NOINTERFACE; }
  STDMETHOD(ShowObject)() override { return S_OK; }
  STDMETHOD(OnShowWindow)(BOOL) override { return S_OK; }
  STDMETHOD(RequestNewObjectLayout)() override { return E_NOTIMPL; }
  STDMETHOD(GetWindow)(HWND* window) override {
    *window = window_;
    return S_OK;
  }
  STDMETHOD(ContextSensitiveHelp)(BOOL) override { return E_NOTIMPL; }
  STDMETHOD(CanInPlaceActivate)() override { return S_OK; }
  STDMETHOD(OnInPlaceActivate)() override {
    ++activations;
    return S_OK;
  }
  STDMETHOD(OnUIActivate)() override { return S_OK; }
  // Reports no frame windows and a rectangle of 200 by 100. That width differs from the 120 of
  // ActivateMe and the 90 of DoVerb, so a test can tell which rectangle the document used.
  STDMETHOD(GetWindowContext)(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, LPRECT pos, LPRECT clip,
                              LPOLEINPLACEFRAMEINFO) override {
    *frame = nullptr;
    *doc = nullptr;
    *pos = RECT{0, 0, 200, 100};
    *clip = *pos;
    return S_OK;
  }
  STDMETHOD(Scroll)(SIZE) override { return S_OK; }
  STDMETHOD(OnUIDeactivate)(BOOL) override { return S_OK; }
  // Undoes the count of OnInPlaceActivate, so 0 at the end of a test means that each activation
  // was matched by a deactivation.
  STDMETHOD(OnInPlaceDeactivate)() override {
    --activations;
    return S_OK;
  }
  STDMETHOD(DiscardUndoState)() override { return S_OK; }
  STDMETHOD(DeactivateAndUndo)() override { return S_OK; }
  STDMETHOD(OnPosRectChange)(LPCRECT) override { return S_OK; }
  STDMETHOD(ActivateMe)(IOleDocumentView*) override {
    IOleDocument* document = nullptr;
    // Without an object, or with one that is no document, there is nothing to show and the call
    // still succeeds. A test must therefore set object before it runs the verb.
    if (!object || FAILED(object->QueryInterface(IID_IOleDocument, reinterpret_cast<void**>(&document)))) return S_OK;
    HRESULT hr = document->CreateView(this, nullptr, 0, &view);
    document->Release();
    if (FAILED(hr)) return hr;
    RECT rect{0, 0, 120, 80};
    // The view gets its site and rectangle before it is activated, so that its window is created
    // in the right parent and size. The reference from CreateView stays in view for the test to
    // release.
    view->SetInPlaceSite(this);
    view->SetRect(&rect);
    view->UIActivate(TRUE);
    return view->Show(TRUE);
  }
  ULONG refs = 1;
  int activations = 0;
  IUnknown* object = nullptr;     // the embedded object, not counted
  IOleDocumentView* view = nullptr;  // counted

 private:
  HWND window_;
  bool documentSite_;
};

TEST_F(TestServerTest, TheDocumentViewFollowsSetRect) {
  IOleDocument* document = Create<IOleDocument>(CLSID_Document, IID_IOleDocument);
  ASSERT_NE(document, nullptr);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(document->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  held_.push_back(dispatch);
  HWND parent = MakeParent();
  Site site(parent);
  IOleDocumentView* view = nullptr;
  ASSERT_EQ(document->CreateView(&site, nullptr, 0, &view), S_OK);
  RECT rect{0, 0, 100, 50};
  ASSERT_EQ(view->SetRect(&rect), S_OK);
  ASSERT_EQ(view->UIActivate(TRUE), S_OK);
  ASSERT_EQ(view->Show(TRUE), S_OK);
  // UIActivate and Show together activate the site once, not twice.
  EXPECT_EQ(site.activations, 1);
  EXPECT_EQ(CallText(dispatch, DISPID_DOC_VIEWWIDTH, DISPATCH_PROPERTYGET), "100");
  EXPECT_EQ(CallText(dispatch, DISPID_DOC_VIEWHEIGHT, DISPATCH_PROPERTYGET), "50");
  // The container's window grew by 50 pixels.
  rect.right += 50;
  ASSERT_EQ(view->SetRect(&rect), S_OK);
  EXPECT_EQ(CallText(dispatch, DISPID_DOC_VIEWWIDTH, DISPATCH_PROPERTYGET), "150");
  // The parent has no other children, so the first child is the view's window.
  HWND child = GetWindow(parent, GW_CHILD);
  ASSERT_NE(child, static_cast<HWND>(0));
  RECT placed = WindowRectIn(child);
  EXPECT_EQ(placed.right - placed.left, 150);
  // Closing the view deactivates the site and destroys the window, although the test still holds a
  // reference to the view.
  EXPECT_EQ(view->CloseView(0), S_OK);
  EXPECT_EQ(site.activations, 0);
  EXPECT_FALSE(IsWindow(child));
  view->Release();
  // The view has dropped its reference to the site, and the document, which lives on in held_,
  // keeps none either. With no view left, the width below reads 0.
  EXPECT_EQ(site.refs, 1u);
  EXPECT_EQ(CallText(dispatch, DISPID_DOC_VIEWWIDTH, DISPATCH_PROPERTYGET), "0");
  DestroyWindow(parent);
}

TEST_F(TestServerTest, ADocumentFromItsFileShowsItselfInADocumentContainer) {
  const std::string path = windows_.Path() + "/letter.zktd";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("Hello", f);
  fclose(f);
  IStorage* storage = nullptr;
  ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011012, 0, &storage), S_OK);
  HWND parent = MakeParent();
  struct Case {
    bool documentSite;
    LONG width;  // the container's rectangle, or the one DoVerb gives
  } cases[] = {{true, 120}, {false, 90}};
  // With a document site the container lays out the view in ActivateMe and the width is 120.
  // Without one the document activates in place with the rectangle passed to DoVerb, which is 90
  // wide.
  for (const Case& c : cases) {
    Site site(parent, c.documentSite);
    IOleObject* object = nullptr;
    // The class comes from the file's extension.
    ASSERT_EQ(OleCreateFromFile(GUID_NULL, Wide(path).c_str(), IID_IOleObject, OLERENDER_DRAW, nullptr, &site, storage,
                                reinterpret_cast<void**>(&object)),
              S_OK);
    // ActivateMe is called during DoVerb and works through this pointer, so it has to be set
    // first.
    site.object = object;
    RECT rect{0, 0, 90, 40};
    ASSERT_EQ(object->DoVerb(OLEIVERB_SHOW, nullptr, &site, -1, parent, &rect), S_OK);
    HWND view = GetWindow(parent, GW_CHILD);
    ASSERT_NE(view, static_cast<HWND>(0));
    RECT placed = WindowRectIn(view);
    EXPECT_EQ(placed.right - placed.left, c.width);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    EXPECT_EQ(CallText(dispatch, DISPID_DOC_TEXT, DISPATCH_PROPERTYGET), "Hello");
    EXPECT_EQ(CallText(dispatch, DISPID_DOC_VIEWWIDTH, DISPATCH_PROPERTYGET), std::to_string(c.width));
    dispatch->Release();
    EXPECT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
    EXPECT_FALSE(IsWindow(view));
    // Only the round with a document site created a view here. Its reference must go before the
    // object's, since the next line expects the object's count to reach 0.
    if (site.view) site.view->Release();
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(site.refs, 1u);
    EXPECT_EQ(site.activations, 0);
  }
  DestroyWindow(parent);
  storage->Release();
}

TEST_F(TestServerTest, TheDocumentLoadsItsFile) {
  IPersistFile* file = Create<IPersistFile>(CLSID_Document, IID_IPersistFile);
  ASSERT_NE(file, nullptr);
  const std::string path = windows_.Path() + "/note.zktd";
  FILE* f = fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  fputs("Dear reader", f);
  fclose(f);
  // The document's text is the file's plain content, not a storage as in
  // TheDocumentKeepsItsTextInAStorage.
  EXPECT_EQ(file->Load(Wide(path).c_str(), STGM_READ), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(file->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  held_.push_back(dispatch);
  EXPECT_EQ(CallText(dispatch, DISPID_DOC_TEXT, DISPATCH_PROPERTYGET), "Dear reader");
  // The error has to name the cause, so a missing file can be told from one that could not be
  // read.
  EXPECT_EQ(file->Load(Wide(path + ".missing").c_str(), STGM_READ), STG_E_FILENOTFOUND);
}

}  // namespace
