// Activation: ProgIDs, the per-thread initialisation counts, class objects
// registered in the process and loaded from in-process server modules,
// running objects, external locks and the running state.
#include <windows.h>

#include "platform/wincomactivate.h"
#include "platform/wincomole.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "InprocServerFixture.h"
#include "TestFiles.h"

namespace {

// Exercises the COM activation calls mostly with stack-allocated objects whose visible reference
// counts show what the tables behind those calls hold. Registry lookups run against a temporary
// folder, into which the tests write the class and ProgID keys they need; the in-process server
// tests load real modules through those keys. Class, running-object and lock registrations live in
// the process rather than in a test, so a test that adds one also removes it and checks that the
// count is back at 1 before its object leaves scope. The initialisation test likewise balances its
// calls for the main thread.
const CLSID kClass = {0x1A2B3C4D, 0x5E6F, 0x7081, {0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09}};
// The same GUID as kClass, written out for registry paths and values; the two must change
// together.
const char kClassText[] = "{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809}";

// An object that counts its references and, as a class object, makes more
// of itself; optionally runnable.
class Counted : public IClassFactory, public IRunnableObject {
 public:
  // The class derives from IRunnableObject either way; the argument only decides whether
  // QueryInterface() admits it.
  explicit Counted(bool runnable = false) : runnable_(runnable) {}
  // Starts at 1 for the test that owns the object, so a count of 1 means that nothing else holds
  // it.
  ULONG refs = 1;
  int runs = 0;
  // Set by a test to make the next Run() fail.
  HRESULT runAnswer = S_OK;
  bool running = false;

  // IUnknown is answered through the IClassFactory base whichever base was asked, which gives the
  // object the single identity that COM compares. The output is cleared first, so a refused
  // interface leaves null.
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid == IID_IUnknown || riid == IID_IClassFactory)
      *out = static_cast<IClassFactory*>(this);
    else if (riid == IID_IRunnableObject && runnable_)
      *out = static_cast<IRunnableObject*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  // Never deletes: the object lives on the test's stack, and a reference still held after the test
  // would dangle.
  ULONG Release() override { return --refs; }
  // Hands out the factory itself as the new instance, so a test can compare the created pointer
  // with the factory and watch both through one count.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    return QueryInterface(riid, out);
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
  HRESULT GetRunningClass(LPCLSID clsid) override {
    *clsid = kClass;
    return S_OK;
  }
  // The running state follows the answer: with runAnswer set to E_FAIL, the run is counted but
  // IsRunning() turns false.
  HRESULT Run(IBindCtx*) override {
    ++runs;
    running = SUCCEEDED(runAnswer);
    return runAnswer;
  }
  BOOL IsRunning() override { return running; }
  HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT SetContainedObject(BOOL) override { return S_OK; }

 private:
  bool runnable_;
};

// Gives each test an empty registry of its own by pointing ZELK_WINDIR at a fresh folder. The
// folder is a member, so it exists before SetUp() and is deleted only after TearDown() has unset
// the variable.
class ActivationTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZELK_WINDIR", windows_.Path().c_str(), 1); }
  void TearDown() override { unsetenv("ZELK_WINDIR"); }

  // Creates the key under HKEY_CLASSES_ROOT and stores one string value; an empty name sets the
  // key's default value, where COM looks for its texts. A failed assertion ends only this helper,
  // not the calling test.
  static void SetText(const std::string& path, const char* name, const std::string& text) {
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS) << path;
    // The size counts the terminating zero, as REG_SZ data requires.
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                             DWORD(text.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static std::string KeyText(REFCLSID clsid) {
    OLECHAR wide[40];
    StringFromGUID2(clsid, wide, 40);
    // Takes the 38 characters without the zero; narrowing them loses nothing, since a GUID's text
    // is plain ASCII.
    return std::string(wide, wide + 38);
  }
  // Stores the module text as given, so a caller can pass it bare or in quotes.
  void RegisterFixtureServer(const std::string& module) {
    SetText("CLSID\\" + KeyText(CLSID_ZkInprocFixture) + "\\InprocServer32", "", module);
  }

  TempFolder windows_;
};

// Looks for the module's path among the process's own memory mappings, which shows whether it is
// really loaded instead of relying on what the COM calls report.
bool FixtureLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(ZK_COM_INPROC_FIXTURE) != std::string::npos) return true;
  return false;
}

TEST_F(ActivationTest, ProgIdsNameClasses) {
  SetText("Zelk.Test\\CLSID", "", kClassText);
  SetText("Zelk.BadGuid\\CLSID", "", "{not a guid}");
  SetText("Zelk.NoClsid", "", "a ProgID without its CLSID key");
  SetText("CLSID\\CLSID", "", kClassText);  // reachable only through a path

  struct Case {
    const char16_t* progId;
    HRESULT answer;
  } cases[] = {
      {u"Zelk.Test", S_OK},
      {u"ZELK.test", S_OK},                                   // names without case
      {u"{1a2b3c4d-5e6f-7081-92a3-b4c5d6e7f809}", S_OK},      // a GUID text needs no key
      {u"Zelk.Missing", CO_E_CLASSSTRING},
      {u"Zelk.BadGuid", CO_E_CLASSSTRING},
      {u"Zelk.NoClsid", CO_E_CLASSSTRING},
      {u"CLSID\\CLSID", CO_E_CLASSSTRING},                    // one key's name, never a path
      {u"{1A2B3C4D-5E6F-7081-92A3-B4C5D6E7F809", CO_E_CLASSSTRING},
      {u"", CO_E_CLASSSTRING},
  };
  for (const Case& c : cases) {
    // Starts from a GUID that is neither expected value, so a failing call has to write GUID_NULL
    // itself to pass.
    CLSID clsid = IID_IDispatch;
    EXPECT_EQ(CLSIDFromProgID(c.progId, &clsid), c.answer) << std::string(c.progId, c.progId + 3);
    EXPECT_TRUE(clsid == (c.answer == S_OK ? kClass : GUID_NULL));
  }
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);

  LPOLESTR progId = nullptr;
  // Without a ProgID key the class counts as unregistered, even though Zelk.Test already names it:
  // the reverse lookup does not search the ProgIDs.
  EXPECT_EQ(ProgIDFromCLSID(kClass, &progId), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(progId, nullptr);
  SetText("CLSID\\" + std::string(kClassText) + "\\ProgID", "", "Zelk.Test.1");
  // The text comes back as stored; Zelk.Test.1 has no key of its own. The caller owns the string
  // and frees it with CoTaskMemFree().
  ASSERT_EQ(ProgIDFromCLSID(kClass, &progId), S_OK);
  EXPECT_EQ(std::u16string(progId), u"Zelk.Test.1");
  CoTaskMemFree(progId);
}

TEST_F(ActivationTest, DamagedRegistryIsNotAnUnknownProgId) {
  // Puts unreadable content where the registry file is expected, so the lookups fail while reading
  // and do not merely find nothing.
  windows_.Write("zelkreg.dat", "ZKREG\r\n\x1a garbage");
  CLSID clsid;
  EXPECT_EQ(CLSIDFromProgID(u"Zelk.Test", &clsid), REGDB_E_READREGDB);
  void* object = nullptr;
  // No class object is registered for kClass here, so the call has to go to the registry and pass
  // on its read error.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object), REGDB_E_READREGDB);
}

TEST(ComInitialize, CountedPerThread) {
  // The count goes 1, 2, 3, back to 0 and then 1, 2. Only the step from 0 to 1 answers S_OK, which
  // gives the five expected answers. Asking for the multithreaded model on the second call still
  // answers S_FALSE.
  auto sequence = [] {
    std::vector<HRESULT> answers;
    answers.push_back(CoInitialize(nullptr));
    answers.push_back(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
    answers.push_back(OleInitialize(nullptr));
    OleUninitialize();
    CoUninitialize();
    CoUninitialize();
    answers.push_back(OleInitialize(nullptr));  // the thread's count is back at 0
    answers.push_back(OleInitialize(nullptr));
    OleUninitialize();
    OleUninitialize();
    return answers;
  };
  const std::vector<HRESULT> expected = {S_OK, S_FALSE, S_FALSE, S_OK, S_FALSE};
  // Held at 1 while the threads run; if the count were shared, their first answer would be
  // S_FALSE.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);  // the main thread's count is not the others'
  // Sized before the threads start, so each one writes to its own element and no reference is
  // moved by growth.
  std::vector<std::vector<HRESULT>> seen(4);
  std::vector<std::thread> threads;
  for (auto& answers : seen) threads.emplace_back([&answers, &sequence] { answers = sequence(); });
  for (auto& t : threads) t.join();
  for (const auto& answers : seen) EXPECT_EQ(answers, expected);
  // S_FALSE proves that the threads' uninitialise calls left this thread's count at 1. The two
  // calls below then take it from 2 to 0 for later tests.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(CoInitializeEx(nullptr, 0x100), E_INVALIDARG);
}

// Each row registers one factory and asks for it twice. A single-use entry serves only the first
// request. REGCLS_MULTIPLEUSE on a local server also serves in-process requests from its own
// process, whereas REGCLS_MULTI_SEPARATE keeps to the registered context.
TEST_F(ActivationTest, RegisteredClassObjectsByFlagsAndContext) {
  struct Case {
    DWORD context;  // registered
    DWORD flags;
    DWORD asked;
    HRESULT first, second;
  } cases[] = {
      {CLSCTX_INPROC_SERVER, REGCLS_SINGLEUSE, CLSCTX_INPROC_SERVER, S_OK, REGDB_E_CLASSNOTREG},
      {CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, CLSCTX_INPROC_SERVER, S_OK, S_OK},
      {CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, CLSCTX_INPROC_SERVER, S_OK, S_OK},
      {CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG},
      {CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE, CLSCTX_LOCAL_SERVER, S_OK, S_OK},
      {CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER, S_OK, REGDB_E_CLASSNOTREG},
      {CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, CLSCTX_REMOTE_SERVER, REGDB_E_CLASSNOTREG, REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    Counted factory;
    DWORD cookie = 0;
    // The cast picks one base, because Counted reaches IUnknown through two and the plain
    // conversion would be ambiguous.
    ASSERT_EQ(CoRegisterClassObject(kClass, static_cast<IClassFactory*>(&factory), c.context, c.flags, &cookie), S_OK);
    EXPECT_NE(cookie, 0u);
    // The table holds one reference; the transport another while a local
    // server's class is published to other processes.
    EXPECT_EQ(factory.refs, (c.context & CLSCTX_LOCAL_SERVER) ? 3u : 2u);
    HRESULT answers[2];
    for (HRESULT& answer : answers) {
      IClassFactory* found = nullptr;
      answer = CoGetClassObject(kClass, c.asked, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&found));
      EXPECT_EQ(found != nullptr, answer == S_OK);
      if (found) {
        EXPECT_EQ(found, static_cast<IClassFactory*>(&factory));
        // Gives back the reference that the lookup added; otherwise the count after the revoke
        // would not be 1.
        found->Release();
      }
    }
    EXPECT_EQ(answers[0], c.first) << c.context << "/" << c.flags << "/" << c.asked;
    EXPECT_EQ(answers[1], c.second) << c.context << "/" << c.flags << "/" << c.asked;
    // Revoking succeeds even for a single-use entry that has already been handed out, so the
    // registrant can always pair its calls.
    EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(factory.refs, 1u);
    // The cookie is spent after one revoke.
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
  }
}

TEST_F(ActivationTest, SuspendedClassObjectsServeOnceResumed) {
  Counted factory;
  DWORD cookie = 0;
  // REGCLS_SUSPENDED keeps the entry in the table but hides it from activation until
  // CoResumeClassObjects().
  ASSERT_EQ(CoRegisterClassObject(kClass, static_cast<IClassFactory*>(&factory), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE | REGCLS_SUSPENDED,
                                  &cookie),
            S_OK);
  void* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoResumeClassObjects(), S_OK);
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();

  // The last release of the server process suspends its class objects.
  EXPECT_EQ(CoAddRefServerProcess(), 1u);
  EXPECT_EQ(CoAddRefServerProcess(), 2u);
  EXPECT_EQ(CoReleaseServerProcess(), 1u);
  // One process reference is left (2 - 1 = 1), so the class still serves.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(CoReleaseServerProcess(), 0u);
  // The count reached 0, so the class is hidden again although its cookie is still valid and must
  // be revoked below.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CoReleaseServerProcess(), 0u);  // unpaired: nothing below zero
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);
}

// In the table, 5 is CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER (1 + 4), and 21 adds
// CLSCTX_REMOTE_SERVER (16). An in-process registration is found when its bit is among those
// asked; a context of 0 is refused as an argument before any lookup.
TEST_F(ActivationTest, CreateInstanceAnswersWhatTheFactoryAnswers) {
  Counted factory;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, static_cast<IClassFactory*>(&factory), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  struct Case {
    IUnknown* outer;
    IID iid;
    DWORD context;
    HRESULT answer;
  } cases[] = {
      {nullptr, IID_IClassFactory, 5, S_OK},
      {nullptr, IID_IClassFactory, 21, S_OK},
      {nullptr, IID_IDispatch, 5, E_NOINTERFACE},
      {static_cast<IClassFactory*>(&factory), IID_IUnknown, 5, CLASS_E_NOAGGREGATION},
      {nullptr, IID_IUnknown, CLSCTX_REMOTE_SERVER, REGDB_E_CLASSNOTREG},
      {nullptr, IID_IUnknown, 0, E_INVALIDARG},
  };
  for (const Case& c : cases) {
    // Deliberately not null, so the failing rows prove that the call clears the output.
    void* object = &factory;
    EXPECT_EQ(CoCreateInstance(kClass, c.outer, c.context, c.iid, &object), c.answer);
    if (c.answer == S_OK) {
      EXPECT_EQ(object, static_cast<IClassFactory*>(&factory));
      static_cast<IUnknown*>(object)->Release();
    } else {
      EXPECT_EQ(object, nullptr);
    }
  }
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(factory.refs, 1u);

  void* object = nullptr;
  // With the factory revoked and no registry key, every context gives the same answer.
  for (DWORD context : {1u, 4u, 5u, 16u, 21u})
    EXPECT_EQ(CoCreateInstance(kClass, nullptr, context, IID_IUnknown, &object), REGDB_E_CLASSNOTREG) << context;
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, 5, IID_IUnknown, nullptr), E_INVALIDARG);
  EXPECT_EQ(CoRegisterClassObject(kClass, nullptr, CLSCTX_INPROC_SERVER, 0, &cookie), E_INVALIDARG);
}

TEST_F(ActivationTest, InprocServerModuleLoadsAndUnloads) {
  RegisterFixtureServer(ZK_COM_INPROC_FIXTURE);
  IDispatch* object = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZkInprocFixture, nullptr, 5, IID_IDispatch, reinterpret_cast<void**>(&object)),
            S_OK);
  UINT count = 0;
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, ZK_FIXTURE_TYPEINFO_COUNT);
  void* aggregated = nullptr;
  // The factory refuses an outer object, so this leaves no second live object to keep the module
  // loaded.
  EXPECT_EQ(CoCreateInstance(CLSID_ZkInprocFixture, object, 5, IID_IUnknown, &aggregated), CLASS_E_NOAGGREGATION);

  // A module with a live object stays; once it is gone the module goes.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(FixtureLoaded());
  EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
  object->Release();
  // Must follow the release: the module is freed only when it reports that nothing in it is in
  // use.
  CoFreeUnusedLibraries();
  EXPECT_FALSE(FixtureLoaded());

  // Loaded again on demand; a server lock keeps it too.
  IClassFactory* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(CLSID_ZkInprocFixture, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  EXPECT_EQ(factory->LockServer(TRUE), S_OK);
  // Only the server lock remains now, which is what the next check isolates.
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_TRUE(FixtureLoaded());
  ASSERT_EQ(CoGetClassObject(CLSID_ZkInprocFixture, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             reinterpret_cast<void**>(&factory)),
            S_OK);
  // Unlocks through a newly fetched factory pointer; the lock belongs to the module and not to the
  // pointer that took it.
  factory->LockServer(FALSE);
  factory->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(FixtureLoaded());
}

TEST_F(ActivationTest, InprocServerFailures) {
  struct Case {
    const char* module;  // null: no InprocServer32 key
    DWORD context;
    HRESULT answer;
  } cases[] = {
      {nullptr, CLSCTX_INPROC_SERVER, REGDB_E_CLASSNOTREG},
      {"/nonexistent/server.so", CLSCTX_INPROC_SERVER, CO_E_DLLNOTFOUND},
      {"/nonexistent/server.so", 5, CO_E_DLLNOTFOUND},  // the first real failure wins
      {ZK_COM_NOT_A_SERVER, CLSCTX_INPROC_SERVER, CO_E_ERRORINDLL},
      {ZK_COM_INPROC_FIXTURE, CLSCTX_LOCAL_SERVER, REGDB_E_CLASSNOTREG},
      {ZK_COM_INPROC_FIXTURE, CLSCTX_REMOTE_SERVER, REGDB_E_CLASSNOTREG},
  };
  // The row without a module has to come first, while the key does not exist yet. Later rows
  // overwrite the same value, and a row that fails must not affect the next.
  for (const Case& c : cases) {
    if (c.module) RegisterFixtureServer(std::string("\"") + c.module + "\"");  // quotes are taken off
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_ZkInprocFixture, nullptr, c.context, IID_IUnknown, &object), c.answer)
        << (c.module ? c.module : "none");
    EXPECT_EQ(object, nullptr);
  }
  // The module's own answer for an interface its factory lacks.
  void* object = nullptr;
  EXPECT_EQ(CoGetClassObject(CLSID_ZkInprocFixture, CLSCTX_INPROC_SERVER, nullptr, IID_IDispatch, &object),
            E_NOINTERFACE);
  // Lets go of the module that the call above loaded, so that it does not stay mapped for later
  // tests.
  CoFreeUnusedLibraries();
}

TEST(RunningObjects, RegisteredRevokedStrongAndWeak) {
  Counted first, second;
  IUnknown* found = nullptr;
  EXPECT_EQ(GetActiveObject(kClass, nullptr, &found), MK_E_UNAVAILABLE);
  EXPECT_EQ(found, nullptr);

  DWORD strong = 0, weak = 0;
  ASSERT_EQ(RegisterActiveObject(static_cast<IClassFactory*>(&first), kClass, ACTIVEOBJECT_STRONG, &strong), S_OK);
  // The table holds one reference and the transport, which shows the object
  // to the user's other processes, another; a weak registration holds none.
  EXPECT_EQ(first.refs, 3u);
  ASSERT_EQ(RegisterActiveObject(static_cast<IClassFactory*>(&second), kClass, ACTIVEOBJECT_WEAK, &weak), S_OK);
  // The weak entry added no reference, so the object must outlive it or be revoked first.
  EXPECT_EQ(second.refs, 1u);
  EXPECT_NE(strong, weak);

  ASSERT_EQ(GetActiveObject(kClass, nullptr, &found), S_OK);  // the first registered
  EXPECT_EQ(found, static_cast<IClassFactory*>(&first));
  // The lookup adds one reference for the caller: 3 + 1 = 4.
  EXPECT_EQ(first.refs, 4u);
  found->Release();
  EXPECT_EQ(GetActiveObject(IID_IDispatch, nullptr, &found), MK_E_UNAVAILABLE);

  EXPECT_EQ(RevokeActiveObject(strong, nullptr), S_OK);
  // One revoke drops both the table's reference and the transport's.
  EXPECT_EQ(first.refs, 1u);
  EXPECT_EQ(RevokeActiveObject(strong, nullptr), E_INVALIDARG);
  // With the first entry gone, the same class now resolves to the weak registration.
  ASSERT_EQ(GetActiveObject(kClass, nullptr, &found), S_OK);
  EXPECT_EQ(found, static_cast<IClassFactory*>(&second));
  found->Release();
  EXPECT_EQ(RevokeActiveObject(weak, nullptr), S_OK);
  EXPECT_EQ(second.refs, 1u);
  EXPECT_EQ(GetActiveObject(kClass, nullptr, &found), MK_E_UNAVAILABLE);
  EXPECT_EQ(RegisterActiveObject(nullptr, kClass, 0, &strong), E_INVALIDARG);
}

TEST(RunningObjects, ExternalLocksHoldReferencesUntilDisconnected) {
  Counted object;
  IUnknown* unknown = static_cast<IClassFactory*>(&object);
  EXPECT_EQ(CoLockObjectExternal(unknown, TRUE, TRUE), S_OK);
  // The two base pointers differ in address, but QueryInterface() for IUnknown gives the same
  // pointer for both, so the locks add up on one object: 1 + 2 = 3.
  EXPECT_EQ(CoLockObjectExternal(static_cast<IRunnableObject*>(&object), TRUE, TRUE), S_OK);  // same identity
  EXPECT_EQ(object.refs, 3u);
  EXPECT_EQ(CoLockObjectExternal(unknown, FALSE, TRUE), S_OK);
  EXPECT_EQ(object.refs, 2u);
  // Drops the lock that is still outstanding without a matching unlock.
  EXPECT_EQ(CoDisconnectObject(unknown, 0), S_OK);
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(CoLockObjectExternal(unknown, FALSE, TRUE), S_OK);  // nothing left to unlock
  EXPECT_EQ(object.refs, 1u);
  EXPECT_EQ(CoDisconnectObject(nullptr, 0), E_INVALIDARG);
}

TEST(RunningObjects, OleRunRunsWhatCanRun) {
  Counted plain;
  // An object that does not offer IRunnableObject counts as a success, with nothing to run.
  EXPECT_EQ(OleRun(static_cast<IClassFactory*>(&plain)), S_OK);
  Counted runnable(true);
  // Counted is no IOleObject; the cast holds only while the call uses nothing beyond the IUnknown
  // slots, which all interfaces share.
  EXPECT_FALSE(OleIsRunning(reinterpret_cast<IOleObject*>(static_cast<IClassFactory*>(&runnable))));
  EXPECT_EQ(OleRun(static_cast<IClassFactory*>(&runnable)), S_OK);
  EXPECT_EQ(runnable.runs, 1);
  EXPECT_TRUE(OleIsRunning(reinterpret_cast<IOleObject*>(static_cast<IClassFactory*>(&runnable))));
  runnable.runAnswer = E_FAIL;
  // The object's own failure is passed on unchanged.
  EXPECT_EQ(OleRun(static_cast<IClassFactory*>(&runnable)), E_FAIL);
  // Both counts are back at 1, so the interfaces queried along the way were released, also after
  // the failed run.
  EXPECT_EQ(plain.refs, 1u);
  EXPECT_EQ(runnable.refs, 1u);
  EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}

}  // namespace
