// Local servers over the transport's sockets, against the test server
// program (server/RemoteTestServer.cpp) started through its LocalServer32
// command: calls with by-reference write-back and exception records, events
// into a sink of this process, the running object and single-use classes,
// references given back when a client ends, a server killed mid-call, the
// start-up's failures and the folder's and peers' checks.
#include <windows.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "FreshProcess.h"
#include "RemoteTestIds.h"
#include "TestFiles.h"
#include "com/ComRemote.h"
#include "com/remote/ComConnection.h"
#include "com/remote/ComRunFolder.h"
#include "com/remote/ComServerStart.h"
#include "platform/wincomauto.h"
#include "platform/winreg.h"

using namespace remote_test;

namespace {

// The GUID text holds only hex digits, braces and hyphens, so narrowing each wide character to a
// char loses nothing. The buffer has one more place for the terminator, which the loop leaves out
// of the key.
std::string GuidKey(REFCLSID clsid) {
  OLECHAR wide[GUID_STRING_CHARS + 1];
  StringFromGUID2(clsid, wide, GUID_STRING_CHARS + 1);
  std::string key = "CLSID\\";
  for (int i = 0; i < GUID_STRING_CHARS; ++i) key += char(wide[i]);
  return key;
}

// Writes the command as the default value of the class's LocalServer32 key. A second call for the
// same class replaces the first command, which ServersThatDoNotComeUp relies on. A failed ASSERT
// leaves only this helper, not the test that called it.
void SetLocalServer(REFCLSID clsid, const std::string& command) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, (GuidKey(clsid) + "\\LocalServer32").c_str(), &key), ERROR_SUCCESS);
  // The size counts the terminating null, as REG_SZ data must.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(command.c_str()),
                           DWORD(command.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

VARIANT Long(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

// Calls a member with the arguments given first to last.
HRESULT Call(IDispatch* object, DISPID member, std::vector<VARIANT> args, VARIANT* result = nullptr,
             EXCEPINFO* exception = nullptr, UINT* argError = nullptr) {
  // DISPPARAMS takes its arguments last first: {2, 40} goes out as rgvarg[0] = 40 and rgvarg[1] =
  // 2. The copies are shallow, so a by-reference argument still points at the caller's variable
  // and the write-back shows there.
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.data(), nullptr, UINT(reversed.size()), 0};
  // Emptied before the call, so that a call that fails without a result leaves VT_EMPTY and not
  // stack contents.
  if (result) VariantInit(result);
  return object->Invoke(member, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_METHOD, &params, result, exception, argError);
}

// Uses EXPECT because a function that returns a value cannot use ASSERT: a failed call marks the
// test as failed, but the test goes on with whatever the result holds.
LONG CallLong(IDispatch* object, DISPID member, std::vector<VARIANT> args = {}) {
  VARIANT result;
  EXPECT_EQ(Call(object, member, std::move(args), &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  return result.lVal;
}

// The client's event sink: counts the ticks and cancels each; with a
// server object to ask, it adds each tick to 100 through the server.
class Sink : public IDispatch {
 public:
  // Starts at one for the test that holds the sink on its stack. Release never deletes, so a count
  // back at one shows that everyone else has let go.
  std::atomic<ULONG> refs{1};
  std::mutex mutex;
  // Each tick as received, or the sum the server gave for it when server is set.
  std::vector<LONG> ticks;
  std::vector<std::thread::id> threads;
  // Borrowed, with no reference taken: the test must keep the object alive for as long as it is
  // set here.
  IDispatch* server = nullptr;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    // The comma expression clears the caller's pointer before the error is returned, as COM asks
    // of a failed QueryInterface.
    if (riid != IID_IUnknown && riid != IID_IDispatch && riid != kEventsIid) return *out = nullptr, E_NOINTERFACE;
    AddRef();
    *out = this;
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return DISP_E_BADINDEX; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID member, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // The arguments lie last first: the tick is rgvarg[1], and the cancel flag, passed by
    // reference, is rgvarg[0].
    if (member != kEventTick || p->cArgs != 2 || p->rgvarg[1].vt != VT_I4 || p->rgvarg[0].vt != (VT_BYREF | VT_BOOL))
      return DISP_E_TYPEMISMATCH;
    LONG tick = p->rgvarg[1].lVal;
    // Runs inside the event, while the server still waits for this call's answer. It comes before
    // the lock is taken, so the mutex is never held across a call to another process. Tick 1
    // becomes 101.
    if (server) {
      VARIANT args[2];
      args[0].vt = args[1].vt = VT_I4;
      args[0].lVal = 100;
      args[1].lVal = tick;
      DISPPARAMS add = {args, nullptr, 2, 0};
      VARIANT sum;
      VariantInit(&sum);
      if (server->Invoke(kAdd, IID_NULL, LOCALE_ENGLISH_US, DISPATCH_METHOD, &add, &sum, nullptr, nullptr) != S_OK)
        return E_FAIL;
      tick = sum.lVal;
    }
    // Guards both vectors, so a tick and its thread keep the same index.
    std::lock_guard<std::mutex> lock(mutex);
    ticks.push_back(tick);
    threads.push_back(std::this_thread::get_id());
    *p->rgvarg[0].pboolVal = VARIANT_TRUE;
    return S_OK;
  }
};

class RemoteServerTest : public ::testing::Test {
 protected:
  TempFolder windows;
  TempFolder run;

  // A skip here also skips the test body, but TearDown still runs; it then finds no servers to
  // kill.
  void SetUp() override {
    // A process publishes its class objects in the run folder it found
    // first and keeps it: each case's folder of its own needs a process of
    // its own, and must not become the folder of the program's later cases.
    if (!zktest::RunsInFreshProcess()) GTEST_SKIP() << "ran in a fresh copy of the program";
    // Set before the first remote call of the case. Programs started from this process with its
    // environment, such as those of RunHelper, see the same folders.
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    setenv("ZELK_COM_RUNDIR", (run.Path() + "/com").c_str(), 1);
    // Long enough for a slow machine to bring a server up. ServersThatDoNotComeUp lowers it, since
    // it waits the time out.
    setenv("ZELK_COM_SERVER_WAIT_MS", "10000", 1);
    // A quoted path, and an argument the program must see before "-Embedding".
    const std::string command = "\"" + std::string(REMOTE_TEST_SERVER) + "\" serve";
    SetLocalServer(kMultiUseClass, command);
    SetLocalServer(kSingleUseClass, command);
  }
  void TearDown() override {
    // Servers may still be running after the test has released its objects, so they are killed
    // outright. For a server the test has already killed, the failing kill is ignored.
    for (pid_t pid : servers) kill(pid, SIGKILL);
    unsetenv("ZELK_WINDIR");
    unsetenv("ZELK_COM_RUNDIR");
    unsetenv("ZELK_COM_SERVER_WAIT_MS");
  }

  // An instance of the class through its class object, its server's
  // process noted for the tear-down.
  IDispatch* Create(REFCLSID clsid) {
    // Stays null when the class object cannot be had. Create then returns null, which its callers
    // check; otherwise the caller owns the one reference returned.
    IClassFactory* factory = nullptr;
    EXPECT_EQ(RemoteGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    if (!factory) return nullptr;
    IDispatch* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)), S_OK);
    factory->Release();
    // The process id is asked of the object itself, so it names the process that really runs the
    // calls, however it was started.
    if (object) servers.push_back(pid_t(CallLong(object, kPid)));
    return object;
  }

  // Runs the test server program in another mode and waits for it. Returns its exit code, or -1
  // when a signal ended it.
  int RunHelper(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {REMOTE_TEST_SERVER};
    argv.insert(argv.end(), args.begin(), args.end());
    // The pointers refer into argv's strings, so argv must not change from here on. All of it is
    // built before the fork, leaving the child nothing to do but execv and _exit.
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      execv(raw[0], raw.data());
      // Reached only when execv fails. _exit keeps the child from running the test program's exit
      // handlers and flushing its copied buffers; 127 differs from the codes the tests look for.
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // One entry for each successful Create, in that order, so servers[0] is the process behind a
  // test's first object.
  std::vector<pid_t> servers;
};

TEST_F(RemoteServerTest, CallsCrossWithByRefWriteBackAndExceptions) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  EXPECT_NE(servers[0], getpid());

  OLECHAR add[] = u"Add", twice[] = u"Twice", missing[] = u"Missing";
  LPOLESTR names[] = {add, twice, missing};
  DISPID ids[3];
  // One unknown name makes the whole call fail, yet the ids of the known names must still come
  // back, with DISPID_UNKNOWN in the place of the missing one.
  EXPECT_EQ(app->GetIDsOfNames(IID_NULL, names, 3, LOCALE_ENGLISH_US, ids), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(ids[0], kAdd);
  EXPECT_EQ(ids[1], kTwice);
  EXPECT_EQ(ids[2], DISPID_UNKNOWN);

  EXPECT_EQ(CallLong(app, kAdd, {Long(2), Long(40)}), 42);

  LONG number = 21;
  BSTR text = SysAllocString(u"ab");
  VARIANT byNumber, byText;
  byNumber.vt = VT_BYREF | VT_I4;
  byNumber.plVal = &number;
  byText.vt = VT_BYREF | VT_BSTR;
  // The write-back may put another BSTR into text, so the string is read and freed through the
  // variable after the call, not through a copy of the old pointer.
  byText.pbstrVal = &text;
  EXPECT_EQ(Call(app, kTwice, {byNumber, byText}), S_OK);
  EXPECT_EQ(number, 42);
  EXPECT_EQ(std::u16string(text), u"abab");
  SysFreeString(text);

  // Written back also when the call fails; the exception record crosses.
  EXCEPINFO exception = {};
  UINT argError = 99;
  // byNumber still points at number, which holds 42 from the call before, so the 7 can only come
  // from this failed call. In the same way argError must go from 99 to 0.
  EXPECT_EQ(Call(app, kFail, {byNumber}, nullptr, &exception, &argError), DISP_E_EXCEPTION);
  EXPECT_EQ(number, 7);
  EXPECT_EQ(exception.wCode, kFailCode);
  EXPECT_EQ(std::u16string(exception.bstrSource), kFailSource);
  EXPECT_EQ(std::u16string(exception.bstrDescription), kFailDescription);
  EXPECT_EQ(exception.bstrHelpFile, nullptr);
  EXPECT_EQ(argError, 0u);
  // The strings of an exception record belong to the caller once the call returns.
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrDescription);
  // A callee that names no argument leaves the caller's index as it was,
  // as it does in the caller's own process.
  UINT untouched = 99;
  EXPECT_EQ(Call(app, kAdd, {Long(1)}, nullptr, nullptr, &untouched), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(untouched, 99u);

  // The server's own object, passed back to it, arrives as itself; an
  // object of this process arrives as a proxy.
  Sink local;
  // For app the server must answer true, and for the local sink false: the second answer shows
  // that the first was not given to just any object.
  for (IDispatch* object : {app, static_cast<IDispatch*>(&local)}) {
    VARIANT arg;
    arg.vt = VT_DISPATCH;
    arg.pdispVal = object;
    VARIANT same;
    EXPECT_EQ(Call(app, kIsSelf, {arg}, &same), S_OK);
    EXPECT_EQ(same.vt, VT_BOOL);
    EXPECT_EQ(same.boolVal, object == app ? VARIANT_TRUE : VARIANT_FALSE);
  }
  EXPECT_EQ(local.refs.load(), 1u);  // the server's proxy went with the call

  EXPECT_EQ(Call(app, 999, {}), DISP_E_MEMBERNOTFOUND);
  ITypeInfo* info = nullptr;
  UINT count = 0;
  EXPECT_EQ(app->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);
  // The count is 1, so index 1 is the first one out of range.
  EXPECT_EQ(app->GetTypeInfo(1, LOCALE_ENGLISH_US, &info), DISP_E_BADINDEX);
  EXPECT_EQ(info, nullptr);

  // One identity for every proxy of the object.
  IUnknown *first = nullptr, *second = nullptr;
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&first)), S_OK);
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  ASSERT_EQ(container->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second)), S_OK);
  EXPECT_EQ(first, second);
  void* none = nullptr;
  EXPECT_EQ(app->QueryInterface(IID_ITypeLib, &none), E_NOINTERFACE);
  first->Release();
  second->Release();
  container->Release();
  app->Release();
}

TEST_F(RemoteServerTest, EventsReachTheClientsSink) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);

  IEnumConnectionPoints* points = nullptr;
  ASSERT_EQ(container->EnumConnectionPoints(&points), S_OK);
  IConnectionPoint* listed[2] = {};
  ULONG fetched = 0;
  // Two are asked for and one exists: the enumerator hands over the one and says S_FALSE, which is
  // not an error.
  EXPECT_EQ(points->Next(2, listed, &fetched), S_FALSE);
  ASSERT_EQ(fetched, 1u);
  IID iid;
  EXPECT_EQ(listed[0]->GetConnectionInterface(&iid), S_OK);
  EXPECT_EQ(iid, kEventsIid);
  listed[0]->Release();
  points->Release();

  IConnectionPoint* point = nullptr;
  ASSERT_EQ(container->FindConnectionPoint(kEventsIid, &point), S_OK);
  Sink sink;
  DWORD cookie = 0;
  ASSERT_EQ(point->Advise(&sink, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  // The sink's by-reference cancel flag reaches the server each time.
  EXPECT_EQ(CallLong(app, kFire, {Long(3)}), 3);
  EXPECT_EQ(sink.ticks, (std::vector<LONG>{0, 1, 2}));
  // Events come on the thread that made the call that fired them.
  EXPECT_EQ(sink.threads, std::vector<std::thread::id>(3, std::this_thread::get_id()));
  // A sink may call the server back while the server waits for it.
  sink.server = app;
  // Ticks 0 and 1 come back from the server's addition as 100 and 101 and are appended to the
  // three already there.
  EXPECT_EQ(CallLong(app, kFire, {Long(2)}), 2);
  EXPECT_EQ(sink.ticks, (std::vector<LONG>{0, 1, 2, 100, 101}));
  sink.server = nullptr;
  // Drops 100 and 101, so that a size of 3 further down means no tick came after Unadvise.
  sink.ticks.resize(3);

  EXPECT_EQ(point->Unadvise(cookie), S_OK);
  // With no sink left the answer is 0 although one event was asked for: the result follows the
  // sink's answers, not the argument.
  EXPECT_EQ(CallLong(app, kFire, {Long(1)}), 0);
  EXPECT_EQ(sink.ticks.size(), 3u);
  // The server's proxy of the sink is gone, and with it the references it held.
  EXPECT_EQ(sink.refs.load(), 1u);
  EXPECT_EQ(point->Unadvise(cookie), CONNECT_E_NOCONNECTION);
  point->Release();
  container->Release();
  app->Release();
}

TEST_F(RemoteServerTest, RunningObjectOfAnotherProcess) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  IUnknown* running = nullptr;
  // The object was registered by the server that Create started for another class; the process id
  // below ties the two together.
  ASSERT_EQ(RemoteGetActiveObject(kRunningClass, &running), S_OK);
  IDispatch* dispatch = nullptr;
  ASSERT_EQ(running->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
  EXPECT_EQ(CallLong(dispatch, kPid), servers[0]);
  EXPECT_EQ(dispatch, app);  // the same object and interface: the same proxy
  dispatch->Release();
  running->Release();
  app->Release();

  // A class nobody registered, and an entry of a process that is gone.
  EXPECT_EQ(RemoteGetActiveObject(kMultiUseClass, &running), MK_E_UNAVAILABLE);
  // The child ends at once and is reaped, which leaves an id that belonged to a real process.
  // Without the waitpid it would stay as a zombie, and its id would still count as existing.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  const std::string folder = run.Path() + "/com";
  const std::string entry = zk::comremote::EntryName("active", kSingleUseClass);
  ASSERT_TRUE(zk::comremote::WriteEntry(folder, entry, {gone, 5}));
  EXPECT_EQ(RemoteGetActiveObject(kSingleUseClass, &running), MK_E_UNAVAILABLE);
  struct stat st;
  // The lookup must not only pass over the dead process's entry but also remove it from the
  // folder.
  EXPECT_NE(stat((folder + "/" + entry).c_str(), &st), 0);
}

TEST_F(RemoteServerTest, SingleUseClassServesOneClient) {
  IDispatch* first = Create(kSingleUseClass);
  IDispatch* second = Create(kSingleUseClass);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_NE(servers[0], servers[1]);  // the second client started a server of its own
  first->Release();
  second->Release();
}

TEST_F(RemoteServerTest, ReferencesGoBackWithTheirProxyOrTheirClient) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  // Only differences from this value are compared, so the test does not depend on how many
  // references the server holds for itself.
  const LONG start = CallLong(app, kReferences);

  IConnectionPointContainer* container = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
  IConnectionPointContainer* again = nullptr;
  ASSERT_EQ(app->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&again)), S_OK);
  EXPECT_EQ(again, container);
  EXPECT_EQ(CallLong(app, kReferences), start + 1);  // one export for the interface
  again->Release();
  // The proxy had two references here and has lost one, so the server must still keep its export.
  // Only the last release, of container, gives it back.
  EXPECT_EQ(CallLong(app, kReferences), start + 1);
  container->Release();
  EXPECT_EQ(CallLong(app, kReferences), start);

  // A client that ends without releasing.
  ASSERT_EQ(RunHelper({"hold"}), 0);
  // The server notices the client's end on its own time, so the count is polled, 100 times with 10
  // ms between, about a second in all. The check after the loop reports a count that never came
  // down.
  for (int i = 0; i < 100 && CallLong(app, kReferences) != start; ++i) usleep(10000);
  EXPECT_EQ(CallLong(app, kReferences), start);
  app->Release();
}

TEST_F(RemoteServerTest, ServerKilledMidCallFailsAtOnce) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  // Made on another thread, so that this one can kill the server meanwhile. The 30 seconds lie far
  // beyond the limits below: only the lost connection can end the call in time.
  auto call = std::async(std::launch::async, [app] { return Call(app, kSleep, {Long(30000)}); });
  // Gives the call time to reach the server, so that the kill lands in the middle of it.
  usleep(300000);
  const auto killed = std::chrono::steady_clock::now();
  kill(servers[0], SIGKILL);
  ASSERT_EQ(call.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_LT(std::chrono::steady_clock::now() - killed, std::chrono::seconds(2));
  EXPECT_EQ(call.get(), RPC_E_DISCONNECTED);
  // Calls made after the loss fail with the same code as the one that was interrupted.
  EXPECT_EQ(Call(app, kPid, {}), RPC_E_DISCONNECTED);
  app->Release();
}

TEST_F(RemoteServerTest, DisconnectedObjectRefusesItsClients) {
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  // The call that disconnects the object still gets its own answer; only later ones are refused.
  // Their code differs from RPC_E_DISCONNECTED, which stands for a lost server, while this one
  // still answers.
  EXPECT_EQ(Call(app, kDisconnect, {}), S_OK);
  EXPECT_EQ(Call(app, kPid, {}), CO_E_OBJNOTCONNECTED);
  app->Release();
}

TEST_F(RemoteServerTest, ServersThatDoNotComeUp) {
  // A class id of its own, so the commands that SetUp registered stay untouched.
  constexpr CLSID kBroken = {0x6B1F0A01, 0x2C3D, 0x4E5F, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x20}};
  setenv("ZELK_COM_SERVER_WAIT_MS", "400", 1);
  struct Case {
    const char* name;
    std::string command;  // empty: no LocalServer32
    HRESULT hr;
  } cases[] = {
      {"not registered", "", REGDB_E_CLASSNOTREG},
      {"no such program", "/nonexistent/zelk-server", CO_E_SERVER_EXEC_FAILURE},
      {"a program that ends", std::string(REMOTE_TEST_SERVER) + " unknown-mode", CO_E_SERVER_EXEC_FAILURE},
      {"a program that never publishes", std::string(REMOTE_TEST_SERVER) + " idle", CO_E_SERVER_EXEC_FAILURE},
  };
  // The order matters: the unregistered case must come first, because each later one leaves its
  // command in the registry for the next to replace.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.command.empty()) SetLocalServer(kBroken, c.command);
    void* object = nullptr;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RemoteGetClassObject(kBroken, IID_IClassFactory, &object), c.hr);
    EXPECT_EQ(object, nullptr);
    // Well above the 400 ms set here and well below the default of 30 seconds, so a start that
    // ignored the setting would be caught.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  }
}

// Shell characters such as ; and $( ) reach the program as plain text, and -Embedding always comes
// last. In the program's path the drive is dropped and backslashes become slashes, so
// C:\Apps\srv.exe gives /Apps/srv.exe, while the argument /Automation stays as it is. An unclosed
// quote or an empty program name is refused.
TEST(RemoteServerCommandTest, CommandsAreSplitWithoutAShell) {
  struct Case {
    const char* command;
    std::vector<std::string> argv;  // empty: refused
  } cases[] = {
      {"\"/opt/my server/srv\" -a \"b c\"", {"/opt/my server/srv", "-a", "b c", "-Embedding"}},
      {"/usr/bin/srv;rm -rf /", {"/usr/bin/srv;rm", "-rf", "/", "-Embedding"}},
      {"/usr/bin/srv $(id) `id`", {"/usr/bin/srv", "$(id)", "`id`", "-Embedding"}},
      {"C:\\Apps\\srv.exe /Automation", {"/Apps/srv.exe", "/Automation", "-Embedding"}},
      {"  /bin/srv  ", {"/bin/srv", "-Embedding"}},
      {"\"/bin/srv", {}},
      {"", {}},
      {"\"\" -x", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> argv;
    EXPECT_EQ(zk::comremote::SplitServerCommand(c.command, &argv), !c.argv.empty());
    if (!c.argv.empty()) EXPECT_EQ(argv, c.argv);
  }
}

// A null value stands for an unset variable. Text that is no number and a negative number both
// fall back to the default of 30000.
TEST(RemoteServerCommandTest, WaitComesFromTheSetting) {
  struct Case {
    const char* value;
    int ms;
  } cases[] = {{nullptr, 30000}, {"250", 250}, {"soon", 30000}, {"-5", 30000}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("ZELK_COM_SERVER_WAIT_MS", c.value, 1);
    else
      unsetenv("ZELK_COM_SERVER_WAIT_MS");
    EXPECT_EQ(zk::comremote::ServerWaitMilliseconds(), c.ms) << (c.value ? c.value : "unset");
  }
  // These cases run without the fixture and its tear-down, so the last value would otherwise stay
  // for later tests of the same process.
  unsetenv("ZELK_COM_SERVER_WAIT_MS");
}

TEST_F(RemoteServerTest, FolderOpenToOthersIsRefused) {
  const std::string open = run.Path() + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0755), 0);
  // mkdir's mode is cut by the umask: under 077 the folder would come out as 0700 and be no test
  // of an open one. chmod sets the bits exactly.
  ASSERT_EQ(chmod(open.c_str(), 0755), 0);
  const std::string link = run.Path() + "/link";
  const std::string mine = run.Path() + "/mine";
  ASSERT_EQ(mkdir(mine.c_str(), 0700), 0);
  // The link leads to a folder that is accepted under its own name further down, so it is the link
  // itself that gets refused.
  ASSERT_EQ(symlink(mine.c_str(), link.c_str()), 0);
  for (const std::string& folder : {open, link}) {
    SCOPED_TRACE(folder);
    setenv("ZELK_COM_RUNDIR", folder.c_str(), 1);
    std::string path;
    EXPECT_EQ(zk::comremote::RunFolder(&path), RPC_E_ACCESS_DENIED);
    IUnknown* object = nullptr;
    // The refusal must reach the caller as it is, not as MK_E_UNAVAILABLE, which would look like
    // an object that is not running.
    EXPECT_EQ(RemoteGetActiveObject(kRunningClass, &object), RPC_E_ACCESS_DENIED);
  }
  // The same process must accept a proper folder after two refusals, so a refusal may not be
  // remembered.
  setenv("ZELK_COM_RUNDIR", mine.c_str(), 1);
  std::string path;
  EXPECT_EQ(zk::comremote::RunFolder(&path), S_OK);
  EXPECT_EQ(path, mine);
}

// What a raw peer gets for a damaged call, and for a frame it cannot send.
TEST_F(RemoteServerTest, DamagedFramesAreRefused) {
  using namespace zk::comremote;
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  const std::string socket = SocketPath(run.Path() + "/com", servers[0]);
  int fd;
  pid_t peer;
  // A second connection to the same server, beside the one the proxy uses. The peer's process id
  // comes back with it.
  ASSERT_EQ(ConnectTo(socket, &fd, &peer), S_OK);
  EXPECT_EQ(peer, servers[0]);
  struct Case {
    const char* name;
    // Zero addresses the server process itself; other values name an object it has exported.
    uint32_t objectId;
    uint16_t method;
    // Built with explicit lengths, since the bodies contain zero bytes. The class object request
    // of 20 bytes fails while being read; the one of 32 is complete and fails only when the class
    // is looked up.
    std::string body;
    HRESULT hr;
  } cases[] = {
      {"unknown process request", 0, 77, "", RPC_E_INVALID_DATA},
      {"class object request cut short", 0, kGetClassObject, std::string(20, '\0'), RPC_E_INVALID_DATA},
      {"class not published", 0, kGetClassObject, std::string(32, '\0'), CO_E_OBJNOTREG},
      {"running object unknown", 0, kGetActiveObject, std::string("\x09\0\0\0", 4), MK_E_UNAVAILABLE},
      {"object never exported", 12345, 3, "", CO_E_OBJNOTCONNECTED},
  };
  // All the cases use the one connection, so each also shows that the refusal before it left the
  // connection usable.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameHead head;
    head.callId = 41;
    head.objectId = c.objectId;
    head.iid = IID_IUnknown;
    head.method = c.method;
    ASSERT_TRUE(WriteAll(fd, EncodeFrame(head, c.body)));
    std::string frame;
    ASSERT_TRUE(ReadFrame(fd, &frame));
    FrameHead answer;
    const uint8_t* body;
    size_t size;
    ASSERT_TRUE(DecodeHead(frame.data(), frame.size(), &answer, &body, &size));
    EXPECT_EQ(answer.type, FrameType::Reply);
    EXPECT_EQ(answer.callId, 41u);
    MessageReader in(body, size);
    uint32_t hr = 0;
    // The body of a reply begins with the call's HRESULT.
    ASSERT_TRUE(in.U32(&hr));
    EXPECT_EQ(HRESULT(hr), c.hr);
  }
  // A count beyond the limit ends the connection, and only that one.
  ASSERT_TRUE(WriteAll(fd, std::string("\xFF\xFF\xFF\xFF", 4)));
  std::string frame;
  // No reply comes, because the server has closed this connection. The call through app below
  // shows that the proxy's own connection goes on.
  EXPECT_FALSE(ReadFrame(fd, &frame));
  close(fd);
  EXPECT_EQ(CallLong(app, kAdd, {Long(20), Long(22)}), 42);
  app->Release();
}

// Type information crosses as the identity of its library and type, which
// the client then looks up in its own registry.
TEST_F(RemoteServerTest, TypeInformationCrossesAsItsLibraryAndType) {
  using namespace zk::comremote;
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  int fd;
  pid_t peer;
  ASSERT_EQ(ConnectTo(SocketPath(run.Path() + "/com", servers[0]), &fd, &peer), S_OK);
  uint32_t call = 0;
  // Sends one request and waits for its reply. The leading HRESULT is returned and the bytes after
  // it go to answer. Without a readable reply, or with one shorter than the HRESULT, it returns
  // E_FAIL and leaves answer as it was.
  auto ask = [&](uint32_t objectId, REFIID iid, uint16_t method, const std::string& body, std::string* answer) {
    FrameHead head;
    head.callId = ++call;
    head.objectId = objectId;
    head.iid = iid;
    head.method = method;
    EXPECT_TRUE(WriteAll(fd, EncodeFrame(head, body)));
    std::string frame;
    FrameHead reply;
    const uint8_t* bytes;
    size_t size;
    if (!ReadFrame(fd, &frame) || !DecodeHead(frame.data(), frame.size(), &reply, &bytes, &size) || size < 4)
      return E_FAIL;
    answer->assign(reinterpret_cast<const char*>(bytes) + 4, size - 4);
    MessageReader in(bytes, 4);
    uint32_t hr;
    in.U32(&hr);
    return HRESULT(hr);
  };
  // Reads an object reference: owner, export id and interface id, with nothing after them. The
  // owner must be the sender, because the object lives in the server; the id then addresses it in
  // the next request.
  auto reference = [](const std::string& answer) {
    MessageReader in(answer.data(), answer.size());
    uint8_t owner = 0;
    uint32_t id = 0;
    GUID iid;
    EXPECT_TRUE(in.U8(&owner) && in.U32(&id) && in.Guid(&iid) && in.AtEnd());
    EXPECT_EQ(owner, uint8_t(RefOwner::Sender));
    return id;
  };
  std::string answer;
  MessageWriter cookie;
  cookie.U32(3);
  // Three requests build on each other: the running object from the process, its IDispatch through
  // method 0, QueryInterface, and the type information through method 4, GetTypeInfo. The method
  // numbers are the places in the interface's method table.
  ASSERT_EQ(ask(0, IID_IUnknown, kGetActiveObject, cookie.Take(), &answer), S_OK);
  const uint32_t unknown = reference(answer);
  MessageWriter dispatchIid;
  dispatchIid.Guid(IID_IDispatch);
  ASSERT_EQ(ask(unknown, IID_IUnknown, 0, dispatchIid.Take(), &answer), S_OK);
  const uint32_t dispatch = reference(answer);
  MessageWriter index;
  index.U32(0);
  index.U32(LOCALE_ENGLISH_US);
  ASSERT_EQ(ask(dispatch, IID_IDispatch, 4, index.Take(), &answer), S_OK);
  MessageReader in(answer.data(), answer.size());
  GUID library, type;
  uint16_t major, minor;
  // The whole answer is two GUIDs and two 16-bit version numbers; AtEnd makes sure that no
  // description of the type itself travels along.
  ASSERT_TRUE(in.Guid(&library) && in.U16(&major) && in.U16(&minor) && in.Guid(&type) && in.AtEnd());
  EXPECT_EQ(library, kLibraryGuid);
  EXPECT_EQ(major, kLibraryMajor);
  EXPECT_EQ(minor, kLibraryMinor);
  EXPECT_EQ(type, kTypeGuid);
  close(fd);

  // The library is not registered yet: the client finds no type.
  ITypeInfo* info = nullptr;
  EXPECT_TRUE(FAILED(app->GetTypeInfo(0, LOCALE_ENGLISH_US, &info)));
  EXPECT_EQ(info, nullptr);

  // Once a library of that identity is registered here, the type is the client's own.
  const std::u16string path = [&] {
    std::string p = windows.Path() + "/described.tlb";
    return std::u16string(p.begin(), p.end());
  }();
  // The identity set here must equal the one the server sends, or the lookup would still miss. The
  // type is laid out before the library is saved, and the file must be on disk before LoadTypeLib
  // can read it.
  ICreateTypeLib* builder = nullptr;
  ASSERT_EQ(CreateTypeLib(SYS_WIN32, path.c_str(), &builder), S_OK);
  builder->SetGuid(kLibraryGuid);
  builder->SetVersion(kLibraryMajor, kLibraryMinor);
  builder->SetName(const_cast<LPOLESTR>(u"Described"));
  ICreateTypeInfo* created = nullptr;
  ASSERT_EQ(builder->CreateTypeInfo(const_cast<LPOLESTR>(u"DescribedType"), TKIND_ENUM, &created), S_OK);
  created->SetGuid(kTypeGuid);
  ASSERT_EQ(created->LayOut(), S_OK);
  created->Release();
  ASSERT_EQ(builder->SaveAllChanges(), S_OK);
  builder->Release();
  ITypeLib* loaded = nullptr;
  ASSERT_EQ(LoadTypeLib(path.c_str(), &loaded), S_OK);
  ASSERT_EQ(RegisterTypeLib(loaded, path.c_str(), nullptr), S_OK);
  loaded->Release();

  // The same proxy that failed before must now succeed, so the earlier miss may not be remembered.
  ASSERT_EQ(app->GetTypeInfo(0, LOCALE_ENGLISH_US, &info), S_OK);
  ASSERT_NE(info, nullptr);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, kTypeGuid);
  // The attributes belong to the type info and must go back to it before it is released.
  info->ReleaseTypeAttr(attr);
  info->Release();
  app->Release();
}

TEST_F(RemoteServerTest, PeerOfAnotherUserIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  IDispatch* app = Create(kMultiUseClass);
  ASSERT_NE(app, nullptr);
  // The helper gets the server's socket path directly. Exit code 0 means that it was refused as
  // expected and 3 that it could not change its user; any other value, also the 127 of a failed
  // start, fails the test.
  const int status = RunHelper({"foreign", zk::comremote::SocketPath(run.Path() + "/com", servers[0])});
  if (status == 3) GTEST_SKIP() << "cannot change the effective user here";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(CallLong(app, kAdd, {Long(1), Long(1)}), 2);  // the server goes on serving
  app->Release();
}

}  // namespace
