// The joints of activation and the local-server transport (ComRemote.h):
// what this process publishes to the user's other processes, and how it
// reaches what they publish.
#include "com/ComRemote.h"

#include <errno.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "com/remote/ComConnection.h"
#include "com/remote/ComRunFolder.h"
#include "com/remote/ComServerStart.h"
#include "platform/winreg.h"

namespace zk::comremote {
namespace {

constexpr int kPollMs = 20;

// The objects are held so that a call can keep one while the lock is let
// go (ComConnection.h, HeldInterface).
struct Publication {
  CLSID clsid;
  HeldInterface object;
  DWORD flags;
  bool hidden;       // a single-use class once its first client came
};

struct ActiveObject {
  CLSID clsid;
  HeldInterface object;
};

struct ProcessState {
  std::mutex mutex;
  bool listening = false;
  std::string folder;
  std::map<DWORD, Publication> published;
  std::map<DWORD, ActiveObject> active;
  std::map<pid_t, std::shared_ptr<Connection>> peers;  // connections this process opened
  // One connection per peer process, so that its objects keep one identity:
  // taken (before `mutex`) while a connection is opened.
  std::mutex connecting;
};

ProcessState& State() {
  static auto* state = new ProcessState;  // lives to the end, as the threads that use it
  return *state;
}

void AcceptLoop(int listener) {
  for (;;) {
    pid_t peer = 0;
    const int fd = AcceptPeer(listener, &peer);
    if (fd >= 0)
      Connection::Start(fd, peer);
    else if (errno == EBADF || errno == EINVAL)
      return;
    else if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));  // wait for room rather than spin
  }
}

// Called with the state's lock held.
HRESULT EnsureListening(ProcessState& s) {
  if (s.listening) return S_OK;
  HRESULT hr = RunFolder(&s.folder);
  if (FAILED(hr)) return hr;
  const int listener = ListenAt(SocketPath(s.folder, getpid()));
  if (listener < 0) return E_FAIL;
  std::thread(AcceptLoop, listener).detach();
  s.listening = true;
  atexit([] { unlink(SocketPath(State().folder, getpid()).c_str()); });
  return S_OK;
}

// An entry whose process is gone: it and the process's socket are removed.
void Forget(const std::string& folder, const std::string& name, const DirectoryEntry& entry) {
  RemoveEntryIf(folder, name, entry);
  if (!ProcessMayLive(entry.pid)) unlink(SocketPath(folder, entry.pid).c_str());
}

// A connection to the process, opened or reused.
HRESULT Reach(const std::string& folder, pid_t pid, std::shared_ptr<Connection>* out) {
  ProcessState& s = State();
  std::lock_guard<std::mutex> one(s.connecting);
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.peers.find(pid);
    if (it != s.peers.end() && it->second->Alive()) {
      *out = it->second;
      return S_OK;
    }
  }
  int fd;
  pid_t peer;
  const HRESULT hr = ConnectTo(SocketPath(folder, pid), &fd, &peer);
  if (FAILED(hr)) return hr;
  auto connection = Connection::Start(fd, peer);
  std::lock_guard<std::mutex> lock(s.mutex);
  s.peers[pid] = connection;
  *out = connection;
  return S_OK;
}

// A process call that answers one interface pointer.
HRESULT AskProcess(const std::shared_ptr<Connection>& connection, uint16_t method, const std::string& body,
                   REFIID iid, void** out) {
  std::string reply;
  const HRESULT hr = connection->Call(0, IID_IUnknown, method, body, &reply);
  if (FAILED(hr)) return hr;
  MessageReader in(reply.data(), reply.size(), connection.get());
  const HRESULT read = in.Object(iid, out);
  if (FAILED(read)) return read;
  if (!*out) return E_NOINTERFACE;
  return hr;
}

// The class object from a running server that published the class; S_FALSE
// when there is none.
HRESULT FromRunningServer(const std::string& folder, REFCLSID clsid, REFIID riid, void** ppv) {
  const std::string name = EntryName("class", clsid);
  DirectoryEntry entry;
  if (!ReadEntry(folder, name, &entry) || entry.pid == getpid()) return S_FALSE;
  std::shared_ptr<Connection> connection;
  HRESULT hr = ProcessMayLive(entry.pid) ? Reach(folder, entry.pid, &connection) : CO_E_SERVER_EXEC_FAILURE;
  if (hr == RPC_E_ACCESS_DENIED) return hr;
  if (FAILED(hr)) {
    Forget(folder, name, entry);  // the process that wrote it is gone
    return S_FALSE;
  }
  MessageWriter body;
  body.Guid(clsid);
  body.Guid(riid);
  hr = AskProcess(connection, kGetClassObject, body.Take(), riid, ppv);
  // A single-use class taken meanwhile, or a server on its way out.
  if (hr == CO_E_OBJNOTREG || hr == RPC_E_DISCONNECTED) return S_FALSE;
  return hr;
}

HRESULT ServerCommand(REFCLSID clsid, std::string* command) {
  OLECHAR wide[GUID_STRING_CHARS + 1];
  StringFromGUID2(clsid, wide, GUID_STRING_CHARS + 1);
  std::string key = "CLSID\\";
  for (int i = 0; i < GUID_STRING_CHARS; ++i) key += char(wide[i]);
  key += "\\LocalServer32";
  HKEY hkey;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return REGDB_E_CLASSNOTREG;
  DWORD type = 0, size = 0;
  LSTATUS status = RegQueryValueExA(hkey, nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0 && size < 65536) {
    std::string text(size, '\0');
    status = RegQueryValueExA(hkey, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size);
    text.resize(status == ERROR_SUCCESS ? size : 0);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    *command = text;
  } else {
    status = ERROR_FILE_NOT_FOUND;
  }
  RegCloseKey(hkey);
  return status == ERROR_SUCCESS && !command->empty() ? S_OK : REGDB_E_CLASSNOTREG;
}

void Reap(pid_t pid) {
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
}

// Takes entry `cookie` out of one of the process's tables (the published
// class objects or the running objects) and its file, named by `kind`, out
// of the run folder; nothing for an unknown cookie.
template <class Entries>
void Withdraw(Entries ProcessState::*table, const char* kind, DWORD cookie) {
  ProcessState& s = State();
  HeldInterface release;  // released after the guard, unlocked
  std::lock_guard<std::mutex> lock(s.mutex);
  Entries& entries = s.*table;
  auto it = entries.find(cookie);
  if (it == entries.end()) return;
  RemoveEntryIf(s.folder, EntryName(kind, it->second.clsid), {getpid(), cookie});
  release = std::move(it->second.object);
  entries.erase(it);
}

}  // namespace

HRESULT ServeProcessCall(uint16_t method, MessageReader& in, MessageWriter& out) {
  ProcessState& s = State();
  HeldInterface object;
  IID iid = IID_IUnknown;
  if (method == kGetClassObject) {
    CLSID clsid;
    if (!in.Guid(&clsid) || !in.Guid(&iid) || !in.AtEnd()) return RPC_E_INVALID_DATA;
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto& [cookie, p] : s.published) {
      if (p.clsid != clsid || p.hidden) continue;
      if (!(p.flags & (REGCLS_MULTIPLEUSE | REGCLS_MULTI_SEPARATE))) {
        p.hidden = true;
        RemoveEntryIf(s.folder, EntryName("class", clsid), {getpid(), cookie});
      }
      object = p.object;
      break;
    }
    if (!object) return CO_E_OBJNOTREG;
  } else if (method == kGetActiveObject) {
    uint32_t cookie;
    if (!in.U32(&cookie) || !in.AtEnd()) return RPC_E_INVALID_DATA;
    std::lock_guard<std::mutex> lock(s.mutex);
    auto it = s.active.find(cookie);
    if (it == s.active.end()) return MK_E_UNAVAILABLE;
    object = it->second.object;
  } else {
    return RPC_E_INVALID_DATA;
  }
  IUnknown* wanted = nullptr;
  HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(&wanted));
  if (FAILED(hr) || !wanted) return FAILED(hr) ? hr : E_NOINTERFACE;
  hr = out.Object(wanted, iid);
  wanted->Release();
  return hr;
}

}  // namespace zk::comremote

using namespace zk::comremote;

HRESULT RemoteGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::string folder;
  HRESULT hr = RunFolder(&folder);
  if (FAILED(hr)) return hr;
  hr = FromRunningServer(folder, clsid, riid, ppv);
  if (hr != S_FALSE) return hr;

  std::string command;
  hr = ServerCommand(clsid, &command);
  if (FAILED(hr)) return hr;
  std::vector<std::string> argv;
  if (!SplitServerCommand(command, &argv)) return CO_E_SERVER_EXEC_FAILURE;
  const pid_t child = StartServerProgram(argv);
  if (child < 0) return CO_E_SERVER_EXEC_FAILURE;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ServerWaitMilliseconds());
  for (;;) {
    hr = FromRunningServer(folder, clsid, riid, ppv);
    if (hr != S_FALSE) break;
    // A program that ended without publishing the class will not publish it.
    if (waitpid(child, nullptr, WNOHANG) == child) return CO_E_SERVER_EXEC_FAILURE;
    if (std::chrono::steady_clock::now() >= deadline) {
      hr = CO_E_SERVER_EXEC_FAILURE;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
  }
  Reap(child);
  return hr;
}

HRESULT RemotePublishClassObject(REFCLSID clsid, IUnknown* classObject, DWORD flags, DWORD cookie) {
  if (!classObject) return E_INVALIDARG;
  classObject->AddRef();
  HeldInterface held = Hold(classObject);  // declared before the guard: a failure releases it unlocked
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  HRESULT hr = EnsureListening(s);
  if (FAILED(hr)) return hr;
  if (!WriteEntry(s.folder, EntryName("class", clsid), {getpid(), cookie})) return E_FAIL;
  s.published[cookie] = {clsid, std::move(held), flags, false};
  return S_OK;
}

void RemoteRevokeClassObject(DWORD cookie) { Withdraw(&ProcessState::published, "class", cookie); }

HRESULT RemoteRegisterActiveObject(REFCLSID clsid, IUnknown* object, DWORD cookie, bool strong) {
  if (!object) return E_INVALIDARG;
  if (strong) object->AddRef();
  // Declared before the guard: a failure releases it unlocked.
  HeldInterface held = strong ? Hold(object) : HeldInterface(object, [](IUnknown*) {});
  ProcessState& s = State();
  std::lock_guard<std::mutex> lock(s.mutex);
  HRESULT hr = EnsureListening(s);
  if (FAILED(hr)) return hr;
  if (!WriteEntry(s.folder, EntryName("active", clsid), {getpid(), cookie})) return E_FAIL;
  s.active[cookie] = {clsid, std::move(held)};
  return S_OK;
}

void RemoteRevokeActiveObject(DWORD cookie) { Withdraw(&ProcessState::active, "active", cookie); }

HRESULT RemoteGetActiveObject(REFCLSID clsid, IUnknown** ppunk) {
  if (!ppunk) return E_POINTER;
  *ppunk = nullptr;
  std::string folder;
  HRESULT hr = RunFolder(&folder);
  if (FAILED(hr)) return hr;
  const std::string name = EntryName("active", clsid);
  DirectoryEntry entry;
  if (!ReadEntry(folder, name, &entry) || entry.pid == getpid()) return MK_E_UNAVAILABLE;
  std::shared_ptr<Connection> connection;
  hr = ProcessMayLive(entry.pid) ? Reach(folder, entry.pid, &connection) : CO_E_SERVER_EXEC_FAILURE;
  if (hr == RPC_E_ACCESS_DENIED) return hr;
  if (FAILED(hr)) {
    Forget(folder, name, entry);
    return MK_E_UNAVAILABLE;
  }
  MessageWriter body;
  body.U32(entry.cookie);
  hr = AskProcess(connection, kGetActiveObject, body.Take(), IID_IUnknown, reinterpret_cast<void**>(ppunk));
  return hr == RPC_E_DISCONNECTED ? MK_E_UNAVAILABLE : hr;
}

HRESULT RemoteDisconnectObject(IUnknown* object) {
  if (!object) return E_INVALIDARG;
  IUnknown* identity = nullptr;
  if (FAILED(object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))) || !identity)
    return E_INVALIDARG;
  for (auto& connection : OpenConnections()) connection->DisconnectObject(identity);
  identity->Release();
  return S_OK;
}
