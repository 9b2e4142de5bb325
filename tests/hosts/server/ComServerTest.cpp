// The main host as a local automation server, end to end: the Sales
// application registered with `zkapp /register`, created by this program
// as a native COM client (COM starts the server with " -Embedding"), by a
// Zelk client script in a second zkapp, and unregistered again.
//
// Each test has a folder of its own that is its Windows folder (so its
// registry) and holds its COM folder, so tests running at once never see
// one another's servers.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/wincomactivate.h"
#include "platform/wincomauto.h"
#include "platform/winreg.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Starts the program in the folder with its output into the file; the
// process ID.
pid_t Start(const std::vector<std::string>& args, const fs::path& folder, const fs::path& output) {
  pid_t pid = fork();
  if (pid == 0) {
    FILE* out = fopen(output.c_str(), "wb");
    if (out) {
      dup2(fileno(out), 1);
      dup2(fileno(out), 2);
    }
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Waits for the process to end; its exit code, -1 when it had to be killed.
int Wait(pid_t pid, int limitMs = 20000) {
  auto end = Clock::now() + std::chrono::milliseconds(limitMs);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Gone(pid_t pid) { return kill(pid, 0) != 0; }

// Ends the processes whose command line names the folder: servers that COM
// started for a test and that did not end by themselves would otherwise
// keep the test's output open after it.
void EndProcessesNaming(const fs::path& folder) {
  std::error_code failed;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc", failed)) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(atoi(name.c_str()));
    if (pid == getpid()) continue;
    if (ReadFile(entry.path() / "cmdline").find(folder.string()) != std::string::npos) kill(pid, SIGKILL);
  }
}

// The default value of a key; "<missing>" when the key is not there.
std::string KeyValue(HKEY root, const std::string& path) {
  HKEY key = 0;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return "<missing>";
  char text[1024] = {0};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  LONG read = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text), &size);
  RegCloseKey(key);
  if (read == ERROR_FILE_NOT_FOUND) return "<no value>";
  return read == ERROR_SUCCESS ? std::string(text) : "<error>";
}

bool KeyExists(HKEY root, const std::string& path) {
  HKEY key = 0;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void CreateKey(HKEY root, const std::string& path) {
  HKEY key = 0;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegCloseKey(key);
}

std::string Text(const GUID& guid) {
  OLECHAR wide[64] = {0};
  StringFromGUID2(guid, wide, 64);
  std::string text;
  for (int i = 0; wide[i]; i++) text += static_cast<char>(wide[i]);
  return text;
}

// The output without the run time's loading notes and the lines of the
// server (started by the client, it shares the client's output): its
// reference counts, its trace of them and the report of the script error
// it answers.
std::string ClientLines(const std::string& output) {
  std::istringstream in(output);
  std::string line, kept;
  while (std::getline(in, line))
    if (line.rfind("Load DLL:", 0) != 0 && line.rfind("refcount ", 0) != 0 && line.rfind("COM trace ", 0) != 0 &&
        line.find(", PID = ") == std::string::npos &&
        line.find("Sales.zlk") == std::string::npos)
      kept += line + "\n";
  return kept;
}

std::string Narrow(BSTR text) {
  std::string out;
  for (UINT i = 0; text && i < SysStringLen(text); i++) out += static_cast<char>(text[i]);
  return out;
}

// The GUID of the named type of the library file.
std::string TypeGuid(const fs::path& library, const char16_t* name) {
  const std::string narrow = library.string();
  std::u16string path(narrow.begin(), narrow.end());
  ITypeLib* lib = nullptr;
  if (FAILED(LoadTypeLib(reinterpret_cast<LPCOLESTR>(path.c_str()), &lib)) || !lib) return "<no library>";
  std::u16string wanted(name);
  ITypeInfo* info = nullptr;
  MEMBERID member = 0;
  USHORT found = 1;
  std::string text = "<not found>";
  if (SUCCEEDED(lib->FindName(reinterpret_cast<LPOLESTR>(&wanted[0]), 0, &info, &member, &found)) && found && info) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr))) {
      text = Text(attr->guid);
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
  TLIBATTR* attr = nullptr;
  if (wanted == u"<library>" && SUCCEEDED(lib->GetLibAttr(&attr))) {
    text = Text(attr->guid);
    lib->ReleaseTLibAttr(attr);
  }
  lib->Release();
  return text;
}

// A call by name; the arguments in their natural order.
HRESULT Call(IDispatch* object, const char16_t* name, std::vector<VARIANT> args, VARIANT* result,
             EXCEPINFO* exception = nullptr, WORD flags = DISPATCH_METHOD) {
  std::u16string text(name);
  LPOLESTR names[1] = {reinterpret_cast<LPOLESTR>(&text[0])};
  DISPID id = 0;
  HRESULT hr = object->GetIDsOfNames(GUID{}, names, 1, 0, &id);
  if (FAILED(hr)) return hr;
  std::vector<VARIANT> reversed(args.rbegin(), args.rend());
  DISPPARAMS params = {reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO ignored;
  UINT argErr = 0;
  if (result) VariantInit(result);
  hr = object->Invoke(id, GUID{}, 0, flags, &params, result, exception ? exception : &ignored, &argErr);
  // Texts given by value belong to the call; arrays and references stay
  // the caller's.
  for (VARIANT& arg : args)
    if (arg.vt == VT_BSTR) VariantClear(&arg);
  return hr;
}

VARIANT Int(LONG n) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = n;
  return v;
}

VARIANT Bstr(const char16_t* text) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BSTR;
  v.bstrVal = SysAllocString(reinterpret_cast<const OLECHAR*>(text));
  return v;
}

class ComServer : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zksales-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    Folder = pattern;
    fs::create_directory(Folder / "com");
    fs::permissions(Folder / "com", fs::perms::owner_all, fs::perm_options::replace);
    setenv("ZELK_WINDIR", Folder.c_str(), 1);
    setenv("ZELK_COM_RUNDIR", (Folder / "com").c_str(), 1);
    setenv("ZELK_COM_SERVER_WAIT_MS", "15000", 1);
    fs::copy_file(SALES_SOURCE, Folder / "Sales.zlk");
    Project = (Folder / "Sales.prj").string();
    ASSERT_EQ(0, Run({ZKPACK_PATH, "project", Project, (Folder / "Sales.zlk").string()}));
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
  }
  void TearDown() override {
    EndProcessesNaming(Folder);
    OleUninitialize();
    std::error_code ignored;
    fs::remove_all(Folder, ignored);
  }

  int Run(const std::vector<std::string>& args, std::string* output = nullptr) { return RunIn(Folder, args, output); }
  int RunIn(const fs::path& folder, const std::vector<std::string>& args, std::string* output = nullptr) {
    fs::path log = Folder / "run.txt";
    int code = Wait(Start(args, folder, log));
    if (output) *output = ReadFile(log);
    return code;
  }
  int Register(const std::string& verb = "/register") { return Run({ZKAPP_PATH, "/p" + Project, verb}); }

  std::string ClassGuid() { return KeyValue(HKEY_CLASSES_ROOT, "Sales.Application\\CLSID"); }
  // The process that serves the class, from its entry in the COM folder.
  pid_t ServerProcess() {
    std::string entry = ReadFile(Folder / "com" / ("class-" + ClassGuid()));
    return static_cast<pid_t>(atoi(entry.c_str()));
  }

  IDispatch* CreateApplication() {
    CLSID clsid = {};
    EXPECT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"Sales.Application"), &clsid));
    IDispatch* application = nullptr;
    EXPECT_EQ(S_OK, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                     reinterpret_cast<void**>(&application)));
    return application;
  }
  IDispatch* Instance(IDispatch* application, const char16_t* className, HRESULT* answer = nullptr) {
    VARIANT result;
    HRESULT hr = Call(application, u"Instance", {Bstr(className)}, &result, nullptr,
                      DISPATCH_METHOD | DISPATCH_PROPERTYGET);
    if (answer) *answer = hr;
    if (FAILED(hr) || result.vt != VT_DISPATCH) return nullptr;
    return result.pdispVal;
  }

  fs::path Folder;
  std::string Project;
};

TEST_F(ComServer, RegisterWritesTheKeysAndTheLibraryBesideTheProject) {
  ASSERT_EQ(0, Register());
  const fs::path library = Folder / "Sales.TLB";
  ASSERT_TRUE(fs::exists(library));
  const std::string c = TypeGuid(library, u"ZelkApplication");
  const std::string l = TypeGuid(library, u"<library>");
  ASSERT_EQ(38u, c.size());
  const std::string d = "Sales 1.0 Zelk COM Server";
  const std::string command = std::string("\"") + ZKAPP_PATH + "\" /p" + Project + " ";
  const std::pair<std::string, std::string> keys[] = {
      {"CLSID\\" + c, d},
      {"CLSID\\" + c + "\\ProgID", "Sales.Application"},
      {"CLSID\\" + c + "\\VersionIndependentProgID", "Sales.Application1"},
      {"CLSID\\" + c + "\\LocalServer32", command},
      {"CLSID\\" + c + "\\TypeLib", l},
      {"CLSID\\" + c + "\\Programmable", ""},
      {"Sales.Application1", d},
      {"Sales.Application1\\CLSID", c},
      {"Sales.Application1\\CurVer", "Sales.Application"},
      {"Sales.Application", d},
      {"Sales.Application\\CLSID", c},
  };
  for (const auto& key : keys) EXPECT_EQ(key.second, KeyValue(HKEY_CLASSES_ROOT, key.first)) << key.first;
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "TypeLib\\" + l));
}

// The dash forms register and unregister too, and the server is started
// with the project word as it was written.
TEST_F(ComServer, TheDashFormsRegisterAndUnregister) {
  ASSERT_EQ(0, Run({ZKAPP_PATH, "-p" + Project, "-register"}));
  const std::string c = ClassGuid();
  ASSERT_EQ(38u, c.size());
  EXPECT_EQ(std::string("\"") + ZKAPP_PATH + "\" -p" + Project + " ",
            KeyValue(HKEY_CLASSES_ROOT, "CLSID\\" + c + "\\LocalServer32"));
  EXPECT_TRUE(fs::exists(Folder / "Sales.TLB"));
  ASSERT_EQ(0, Run({ZKAPP_PATH, "-p" + Project, "-unregister"}));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID\\" + c));
}

TEST_F(ComServer, RegisteringAgainKeepsEveryGuid) {
  ASSERT_EQ(0, Register());
  const fs::path library = Folder / "Sales.TLB";
  const char16_t* names[] = {u"ZelkApplication", u"IZelkApplication", u"Order", u"<library>"};
  std::vector<std::string> first;
  for (const char16_t* name : names) first.push_back(TypeGuid(library, name));
  ASSERT_EQ(0, Register());
  for (size_t i = 0; i < first.size(); i++) {
    EXPECT_EQ(38u, first[i].size());
    EXPECT_EQ(first[i], TypeGuid(library, names[i]));
  }
  EXPECT_EQ(first[0], ClassGuid());
  EXPECT_FALSE(fs::exists(Folder / "Sales.TL1"));
}

TEST_F(ComServer, RegisterWithoutServerClassIsAnOrdinaryWord) {
  std::ofstream(Folder / "Plain.zlk") << "trace CmdLine, \"\\n\";\n";
  const std::string plain = (Folder / "Plain.prj").string();
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", plain, (Folder / "Plain.zlk").string()}));
  std::string output;
  EXPECT_EQ(0, Run({ZKAPP_PATH, "/BATCH", "/p" + plain, "/register"}, &output));
  EXPECT_NE(std::string::npos, output.find("/register")) << output;
  EXPECT_FALSE(fs::exists(Folder / "Plain.TLB"));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

// A server object that names no server gives no library and no keys, and
// the registering run says it failed.
TEST_F(ComServer, ARegistrationThatFailsEndsWithCode1) {
  std::ofstream(Folder / "Nameless.zlk") << "class S { };\nclass ZelkCOMServer { global: Server; };\n"
                                             "ZelkCOMServer::Server = instance S();\n";
  const std::string nameless = (Folder / "Nameless.prj").string();
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", nameless, (Folder / "Nameless.zlk").string()}));
  EXPECT_EQ(1, Run({ZKAPP_PATH, "/p" + nameless, "/register"}));
  EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
}

TEST_F(ComServer, NativeClientCallsThroughTheStartedServer) {
  ASSERT_EQ(0, Register());
  IDispatch* application = CreateApplication();
  ASSERT_NE(nullptr, application);
  pid_t server = ServerProcess();
  EXPECT_GT(server, 0);
  HRESULT answer = S_OK;
  EXPECT_EQ(nullptr, Instance(application, u"Nothing", &answer));
  EXPECT_EQ(CLASS_E_NOAGGREGATION, answer);
  EXPECT_EQ(nullptr, Instance(application, u"", &answer));
  EXPECT_EQ(CLASS_E_NOAGGREGATION, answer);
  IDispatch* order = Instance(application, u"Order");
  ASSERT_NE(nullptr, order);

  VARIANT result;
  ASSERT_EQ(S_OK, Call(order, u"Total", {Int(2), Int(40)}, &result));
  EXPECT_EQ(VT_I4, result.vt);
  EXPECT_EQ(42, result.lVal);

  ASSERT_EQ(S_OK, Call(order, u"Note", {}, &result));
  ASSERT_EQ(VT_BSTR, result.vt);
  EXPECT_EQ("EMPTY", Narrow(result.bstrVal));
  VariantClear(&result);

  LONG number = 1;
  VARIANT byRef;
  VariantInit(&byRef);
  byRef.vt = VT_BYREF | VT_I4;
  byRef.plVal = &number;
  ASSERT_EQ(S_OK, Call(order, u"SetSeven", {byRef}, &result));
  EXPECT_EQ(7, number);
  VariantClear(&result);

  BSTR text = SysAllocString(reinterpret_cast<const OLECHAR*>(u"kept"));
  byRef.vt = VT_BYREF | VT_BSTR;
  byRef.pbstrVal = &text;
  ASSERT_EQ(S_OK, Call(order, u"SetText", {byRef}, &result));
  EXPECT_EQ("kept", Narrow(text));
  SysFreeString(text);
  VariantClear(&result);

  ASSERT_EQ(S_OK, Call(order, u"Greet", {Bstr(u"hi"), Bstr(u"you")}, &result));
  ASSERT_EQ(VT_BSTR, result.vt);
  EXPECT_EQ("String WString 3", Narrow(result.bstrVal));
  VariantClear(&result);

  // Arrays: bytes arrive as a String, a 2 x 3 array as nested Vectors.
  struct ArrayCase {
    VARTYPE type;
    std::vector<SAFEARRAYBOUND> bounds;
    std::string described;
  } const arrays[] = {
      {VT_UI1, {{3, 0}}, "String 3"},
      {VT_I4, {{4, 1}}, "Vector 4"},
      {VT_I4, {{2, 0}, {3, 0}}, "Vector 2 of Vector 3, [1][2] = 12"},
  };
  for (const ArrayCase& c : arrays) {
    std::vector<SAFEARRAYBOUND> bounds = c.bounds;
    SAFEARRAY* array = SafeArrayCreate(c.type, static_cast<UINT>(bounds.size()), bounds.data());
    ASSERT_NE(nullptr, array);
    if (bounds.size() == 2) {
      for (LONG i = 0; i < 2; i++)
        for (LONG j = 0; j < 3; j++) {
          LONG at[2] = {i, j};
          LONG value = 10 * i + j;
          SafeArrayPutElement(array, at, &value);
        }
    }
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_ARRAY | c.type;
    argument.parray = array;
    ASSERT_EQ(S_OK, Call(order, u"Describe", {argument}, &result));
    ASSERT_EQ(VT_BSTR, result.vt);
    EXPECT_EQ(c.described, Narrow(result.bstrVal));
    VariantClear(&result);
    VariantClear(&argument);
  }

  // A member id the type information cannot name runs nothing.
  DISPPARAMS none = {nullptr, nullptr, 0, 0};
  UINT argErr = 0;
  EXPECT_EQ(DISP_E_MEMBERNOTFOUND, order->Invoke(999, GUID{}, 0, DISPATCH_METHOD, &none, &result, nullptr, &argErr));

  EXCEPINFO exception;
  memset(&exception, 0, sizeof exception);
  EXPECT_EQ(DISP_E_EXCEPTION, Call(order, u"Fail", {}, &result, &exception));
  EXPECT_EQ(6, exception.wCode);
  EXPECT_EQ("Error #6 Order::Missing", Narrow(exception.bstrDescription));
  SysFreeString(exception.bstrDescription);
  SysFreeString(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);

  // A returned script object is exported: its own dispatch object, over
  // the object the method made.
  ASSERT_EQ(S_OK, Call(order, u"Twin", {}, &result));
  ASSERT_EQ(VT_DISPATCH, result.vt);
  IDispatch* twin = result.pdispVal;
  VARIANT counted;
  ASSERT_EQ(S_OK, Call(twin, u"Counted", {}, &counted));
  EXPECT_EQ(VT_I4, counted.vt);
  EXPECT_EQ(40, counted.lVal);
  VariantClear(&result);
  // Given back by reference, the object already held stays the object
  // (the server leaves the pointer; this side sees the same identity).
  IDispatch* held = order;
  order->AddRef();
  byRef.vt = VT_BYREF | VT_DISPATCH;
  byRef.ppdispVal = &held;
  ASSERT_EQ(S_OK, Call(order, u"Same", {byRef}, &result));
  ASSERT_NE(nullptr, held);
  IUnknown* before = nullptr;
  IUnknown* after = nullptr;
  order->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&before));
  held->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&after));
  EXPECT_EQ(before, after);
  before->Release();
  after->Release();
  held->Release();
  VariantClear(&result);

  // The last reference gone, the server started by COM ends (AutoKill).
  order->Release();
  application->Release();
  auto end = Clock::now() + std::chrono::seconds(10);
  while (!Gone(server) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Gone(server));
}

TEST_F(ComServer, TwoClientThreadsCompleteInQueueOrder) {
  ASSERT_EQ(0, Register());
  IDispatch* application = CreateApplication();
  ASSERT_NE(nullptr, application);
  IDispatch* order = Instance(application, u"Order");
  ASSERT_NE(nullptr, order);
  std::vector<int> finished;
  std::mutex lock;
  auto mark = [&](int id) {
    VARIANT result;
    EXPECT_EQ(S_OK, Call(order, u"Mark", {Int(id)}, &result));
    VariantClear(&result);
    std::lock_guard<std::mutex> hold(lock);
    finished.push_back(id);
  };
  // The first mark keeps the main thread busy; the second, sent meanwhile,
  // waits in the queue behind it and runs when the first has ended.
  std::thread first(mark, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
  std::thread second(mark, 2);
  first.join();
  second.join();
  ASSERT_EQ(2u, finished.size());
  VARIANT result;
  ASSERT_EQ(S_OK, Call(order, u"Log", {}, &result));
  EXPECT_EQ("1 2 ", Narrow(result.bstrVal));
  VariantClear(&result);
  order->Release();
  application->Release();
}

TEST_F(ComServer, ReleaseToZeroWithoutEmbeddingReportsZeroTwiceAndKeepsRunning) {
  ASSERT_EQ(0, Register());
  fs::path log = Folder / "server.txt";
  pid_t server = Start({ZKAPP_PATH, "/p" + Project}, Folder, log);
  const fs::path entry = Folder / "com" / ("class-" + ClassGuid());
  auto end = Clock::now() + std::chrono::seconds(15);
  while (!fs::exists(entry) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(entry));
  IDispatch* application = CreateApplication();
  ASSERT_NE(nullptr, application);
  EXPECT_EQ(server, ServerProcess());
  IDispatch* order = Instance(application, u"Order");
  ASSERT_NE(nullptr, order);
  order->Release();
  application->Release();
  end = Clock::now() + std::chrono::seconds(10);
  while (ReadFile(log).find("refcount 0\nrefcount 0\n") == std::string::npos && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::string said = ReadFile(log);
  EXPECT_NE(std::string::npos, said.find("refcount 1\n")) << said;
  // The dispatch object traces its counts through COMTraceCallback.
  EXPECT_NE(std::string::npos, said.find("COM trace Order 1\n")) << said;
  EXPECT_NE(std::string::npos, said.find("COM trace Order 0\n")) << said;
  EXPECT_NE(std::string::npos, said.find("refcount 0\nrefcount 0\n")) << said;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(Gone(server));
  kill(server, SIGTERM);
  EXPECT_EQ(0, Wait(server));
}

// A server started by COM ends with its last reference only when AutoKill
// answers TRUE; FALSE, or an answer that is no boolean (error 73), keeps it.
TEST_F(ComServer, AutoKillOtherThanTrueKeepsTheServer) {
  ASSERT_EQ(0, Register());
  VARIANT answers[2];
  VariantInit(&answers[0]);
  answers[0].vt = VT_BOOL;
  answers[0].boolVal = VARIANT_FALSE;
  answers[1] = Int(1);
  for (VARIANT& answer : answers) {
    IDispatch* application = CreateApplication();
    ASSERT_NE(nullptr, application);
    pid_t server = ServerProcess();
    IDispatch* order = Instance(application, u"Order");
    ASSERT_NE(nullptr, order);
    VARIANT result;
    ASSERT_EQ(S_OK, Call(order, u"AutoKillAnswers", {answer}, &result));
    VariantClear(&result);
    order->Release();
    application->Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_FALSE(Gone(server)) << answer.vt;
    kill(server, SIGTERM);
    auto end = Clock::now() + std::chrono::seconds(10);
    while (!Gone(server) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(Gone(server));
  }
}

// The server holds one lock of its own; a client's unlock that takes the
// count to 0 ends the server's message loop, though the call arrives on a
// connection thread.
TEST_F(ComServer, TheLastUnlockEndsTheServer) {
  ASSERT_EQ(0, Register());
  pid_t server = Start({ZKAPP_PATH, "/p" + Project}, Folder, Folder / "server.txt");
  const fs::path entry = Folder / "com" / ("class-" + ClassGuid());
  auto end = Clock::now() + std::chrono::seconds(15);
  while (!fs::exists(entry) && Clock::now() < end) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(entry));
  CLSID clsid = {};
  ASSERT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"Sales.Application"), &clsid));
  IClassFactory* factory = nullptr;
  ASSERT_EQ(S_OK, CoGetClassObject(clsid, CLSCTX_LOCAL_SERVER, nullptr, IID_IClassFactory,
                                   reinterpret_cast<void**>(&factory)));
  EXPECT_EQ(S_OK, factory->LockServer(TRUE));
  EXPECT_EQ(S_OK, factory->LockServer(FALSE));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(Gone(server));
  // The server may be gone before its answer to the last unlock is out.
  HRESULT last = factory->LockServer(FALSE);
  EXPECT_TRUE(last == S_OK || last == RPC_E_DISCONNECTED) << std::hex << last;
  factory->Release();
  EXPECT_EQ(0, Wait(server, 10000));
}

TEST_F(ComServer, ZelkClientScriptInASecondHost) {
  ASSERT_EQ(0, Register());
  fs::copy_file(CLIENT_SOURCE, Folder / "client.zlk");
  const std::string client = (Folder / "client.prj").string();
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", client, (Folder / "client.zlk").string()}));
  std::string output;
  EXPECT_EQ(0, Run({ZKAPP_PATH, "/BATCH", "/p" + client}, &output));
  EXPECT_EQ(ReadFile(CLIENT_EXPECTED), ClientLines(output)) << output;
}

// Registered from its own folder by a relative path, the server is found
// and started from anywhere: the keys name the project by its full path,
// and the server started by COM finds the files its project names relative
// to itself.
TEST_F(ComServer, ARelativeProjectIsRegisteredByItsFullPath) {
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", "Sales.prj", "Sales.zlk"}));
  ASSERT_EQ(0, Run({ZKAPP_PATH, "/pSales.prj", "/register"}));
  const std::string c = ClassGuid();
  ASSERT_EQ(38u, c.size());
  EXPECT_EQ(std::string("\"") + ZKAPP_PATH + "\" /p" + Project + " ",
            KeyValue(HKEY_CLASSES_ROOT, "CLSID\\" + c + "\\LocalServer32"));
  fs::create_directory(Folder / "elsewhere");
  fs::copy_file(CLIENT_SOURCE, Folder / "elsewhere" / "client.zlk");
  const std::string client = (Folder / "elsewhere" / "client.prj").string();
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", client, (Folder / "elsewhere" / "client.zlk").string()}));
  std::string output;
  EXPECT_EQ(0, RunIn(Folder / "elsewhere", {ZKAPP_PATH, "/BATCH", "/p" + client}, &output));
  EXPECT_EQ(ReadFile(CLIENT_EXPECTED), ClientLines(output)) << output;
}

// A server that COM starts and that registers no class object (its project
// is gone) ends at once with a failure; the client hears of it at once,
// not when its wait runs out.
TEST_F(ComServer, AStartedServerWithoutItsApplicationEndsAtOnce) {
  ASSERT_EQ(0, Register());
  fs::rename(Folder / "Sales.prj", Folder / "Moved.prj");
  CLSID clsid = {};
  ASSERT_EQ(S_OK, CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(u"Sales.Application"), &clsid));
  IDispatch* application = nullptr;
  const auto started = Clock::now();
  EXPECT_EQ(CO_E_SERVER_EXEC_FAILURE, CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                                                       reinterpret_cast<void**>(&application)));
  EXPECT_EQ(nullptr, application);
  EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
}

// The same for an application that loads but serves nothing, and for one
// whose project cannot be read: started by COM, they end with code 1
// instead of waiting for clients that cannot come.
TEST_F(ComServer, AnEmbeddingStartThatServesNothingEndsWithCode1) {
  std::ofstream(Folder / "Plain.zlk") << "trace \"plain\\n\";\n";
  const std::string plain = (Folder / "Plain.prj").string();
  ASSERT_EQ(0, Run({ZKPACK_PATH, "project", plain, (Folder / "Plain.zlk").string()}));
  for (const std::string& project : {plain, (Folder / "Missing.prj").string()}) {
    std::string output;
    EXPECT_EQ(1, Run({ZKAPP_PATH, "/p" + project, "-Embedding"}, &output)) << project << "\n" << output;
  }
}

TEST_F(ComServer, UnregisterRemovesEveryKey) {
  ASSERT_EQ(0, Register());
  const std::string c = ClassGuid();
  const std::string l = TypeGuid(Folder / "Sales.TLB", u"<library>");
  CreateKey(HKEY_CLASSES_ROOT, "AppID\\" + c + "\\Detail");
  CreateKey(HKEY_LOCAL_MACHINE, "SOFTWARE\\AppID\\" + c);
  ASSERT_EQ(0, Register("/unregister"));
  const std::pair<HKEY, std::string> gone[] = {
      {HKEY_CLASSES_ROOT, "CLSID\\" + c},       {HKEY_CLASSES_ROOT, "Sales.Application"},
      {HKEY_CLASSES_ROOT, "Sales.Application1"}, {HKEY_CLASSES_ROOT, "TypeLib\\" + l},
      {HKEY_CLASSES_ROOT, "AppID\\" + c},       {HKEY_LOCAL_MACHINE, "SOFTWARE\\AppID\\" + c},
  };
  for (const auto& key : gone) EXPECT_FALSE(KeyExists(key.first, key.second)) << key.second;
  EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "AppID"));
}

}  // namespace
