// The host and service look-ups of Windows Sockets, blocking (zk::LookUp…)
// and as asynchronous tasks (WSAAsyncGet…, platform/winsock.h).
//
// An answer is packed as Windows packs it: the hostent or servent first,
// then its pointer arrays, the addresses and the strings, every pointer
// aimed into the caller's buffer. A task resolves on a thread of its own
// into bytes of its own, laid out for the caller's buffer; only a task
// still in the table when it ends copies them there and posts its
// message, so a cancelled task can never write into a buffer its owner
// may already have freed. The table's lock is released before posting.
#include <errno.h>
#include <string.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "platform/winsock.h"
#include "sock/SocketEvents.h"

namespace {

// Resolves IPv4 hosts and services through the system's look-ups and packs the results as Windows
// hostent and servent blocks. Each look-up first fills an answer structure that owns its strings,
// which PackAnswer then measures and lays out. The blocking calls pack straight into the caller's
// buffer. The asynchronous ones copy their arguments, register a task and let a detached thread
// resolve and pack into private bytes. The task table, under one lock, decides whether a finished
// thread may deliver: whoever removes the entry first, the thread or a cancel, settles it.
struct HostAnswer {
  std::string Name;
  std::vector<std::string> Aliases;
  std::vector<in_addr> Addresses;
};

// Owns copies of the strings, because the servent they come from points into a work buffer that is
// gone once the resolver returns.
struct ServAnswer {
  std::string Name;
  std::vector<std::string> Aliases;
  int Port = 0;  // network order, as in servent
  std::string Proto;
};

// Where the packed answer goes: `write` receives the bytes, `base` is the
// address they will have (the caller's buffer) and so what the pointers
// hold.
class Packer {
 public:
  // A null `write` makes a measuring run: offsets advance as usual but nothing is stored.
  Packer(char* write, char* base) : write_(write), base_(base) {}
  size_t Used() const { return used_; }
  // Reserves bytes at the end, aligned, and answers their offset.
  size_t Take(size_t size, size_t align = 1) {
    // Rounds up to the alignment, counted from the start of the buffer: 13 used with align 8
    // becomes 16.
    used_ = (used_ + align - 1) / align * align;
    const size_t at = used_;
    used_ += size;
    return at;
  }
  void Bytes(size_t at, const void* data, size_t size) {
    if (write_) memcpy(write_ + at, data, size);
  }
  void Pointer(size_t at, size_t target) {
    // Built from base_, not write_, so the pointer is right once the bytes lie in the caller's
    // buffer, even when they are packed elsewhere first.
    char* value = base_ + target;
    Bytes(at, &value, sizeof value);
  }
  void Null(size_t at) {
    char* value = nullptr;
    Bytes(at, &value, sizeof value);
  }
  size_t Text(const std::string& text) {
    const size_t at = Take(text.size() + 1);
    Bytes(at, text.c_str(), text.size() + 1);
    return at;
  }
  // A null-ended array of pointers to the texts; answers its offset.
  size_t TextList(const std::vector<std::string>& texts) {
    // All slots, with one more for the null, are reserved before the first text; Text also takes
    // from the end and would otherwise break up the array.
    const size_t list = Take((texts.size() + 1) * sizeof(char*), alignof(char*));
    for (size_t i = 0; i < texts.size(); ++i) Pointer(list + i * sizeof(char*), Text(texts[i]));
    Null(list + texts.size() * sizeof(char*));
    return list;
  }

 private:
  char* write_;
  char* base_;
  size_t used_ = 0;
};

// Reserves the entry first so that it sits at offset 0, where the caller looks for it, and fills
// in its pointers as the offsets of the parts become known. Offsets are used throughout because
// there may be no memory behind them in a measuring run.
void PackHost(Packer& packer, const HostAnswer& answer) {
  const size_t entry = packer.Take(sizeof(hostent), alignof(hostent));
  const size_t count = answer.Addresses.size();
  // With two addresses this takes three pointers, the last one null, and the addresses follow in
  // one contiguous run.
  const size_t list = packer.Take((count + 1) * sizeof(char*), alignof(char*));
  const size_t addresses = packer.Take(count * sizeof(in_addr), alignof(in_addr));
  for (size_t i = 0; i < count; ++i) {
    packer.Bytes(addresses + i * sizeof(in_addr), &answer.Addresses[i], sizeof(in_addr));
    packer.Pointer(list + i * sizeof(char*), addresses + i * sizeof(in_addr));
  }
  packer.Null(list + count * sizeof(char*));
  const size_t name = packer.Text(answer.Name);
  const size_t aliases = packer.TextList(answer.Aliases);
  packer.Pointer(entry + offsetof(hostent, h_name), name);
  packer.Pointer(entry + offsetof(hostent, h_aliases), aliases);
  const int type = AF_INET, length = (int)sizeof(in_addr);
  packer.Bytes(entry + offsetof(hostent, h_addrtype), &type, sizeof type);
  packer.Bytes(entry + offsetof(hostent, h_length), &length, sizeof length);
  packer.Pointer(entry + offsetof(hostent, h_addr_list), list);
}

// Same scheme as PackHost: the entry at offset 0, then the strings and the alias list. The port is
// copied as it is, already in network order.
void PackServ(Packer& packer, const ServAnswer& answer) {
  const size_t entry = packer.Take(sizeof(servent), alignof(servent));
  const size_t name = packer.Text(answer.Name);
  const size_t proto = packer.Text(answer.Proto);
  const size_t aliases = packer.TextList(answer.Aliases);
  packer.Pointer(entry + offsetof(servent, s_name), name);
  packer.Pointer(entry + offsetof(servent, s_aliases), aliases);
  packer.Bytes(entry + offsetof(servent, s_port), &answer.Port, sizeof answer.Port);
  packer.Pointer(entry + offsetof(servent, s_proto), proto);
}

// Packs into `write` (laid out for `base`) when it fits in `size`: 0, or
// WSAENOBUFS; *used is the size of the answer either way.
template <typename Answer, typename Pack>
int PackAnswer(const Answer& answer, Pack pack, char* write, char* base, int size, int* used) {
  // The same pack function runs twice, first to measure and then to write, so the two sizes agree.
  // An answer that does not fit is not written even in part, and *used then tells the caller how
  // large a buffer to bring.
  Packer measure(nullptr, base);
  pack(measure, answer);
  *used = (int)measure.Used();
  if (measure.Used() > (size_t)size) return WSAENOBUFS;
  Packer packer(write, base);
  pack(packer, answer);
  return 0;
}

// Copies a null-ended list; a null list gives no texts.
std::vector<std::string> TextsOf(char** list) {
  std::vector<std::string> texts;
  for (; list && *list; ++list) texts.push_back(*list);
  return texts;
}

// Calls a reentrant look-up of the system with a work buffer that grows
// while the call says ERANGE; answers the entry or null.
template <typename Entry, typename Call>
Entry* Reentrant(Entry* entry, std::vector<char>& work, Call call) {
  work.resize(1024);
  for (;;) {
    Entry* result = nullptr;
    const int failure = call(entry, work.data(), work.size(), &result);
    // Doubles from 1024 up to 1 MiB; ERANGE at that last size counts as a failure.
    if (failure == ERANGE && work.size() < (1u << 20)) {
      work.resize(work.size() * 2);
      continue;
    }
    return failure == 0 ? result : nullptr;
  }
}

// getaddrinfo gives a canonical name but no aliases, so they need this second look-up. Its failure
// only means an empty list, never an error for the whole answer.
std::vector<std::string> HostAliasesByName(const char* name) {
  hostent entry;
  std::vector<char> work;
  int herr = 0;
  hostent* found = Reentrant(&entry, work, [&](hostent* e, char* b, size_t n, hostent** r) {
    return gethostbyname_r(name, e, b, n, r, &herr);
  });
  // The texts are copied out before `work` goes out of scope.
  return found && found->h_addrtype == AF_INET ? TextsOf(found->h_aliases) : std::vector<std::string>();
}

std::vector<std::string> HostAliasesByAddr(const in_addr& address) {
  hostent entry;
  std::vector<char> work;
  int herr = 0;
  hostent* found = Reentrant(&entry, work, [&](hostent* e, char* b, size_t n, hostent** r) {
    return gethostbyaddr_r(&address, sizeof address, AF_INET, e, b, n, r, &herr);
  });
  return found ? TextsOf(found->h_aliases) : std::vector<std::string>();
}

// Fills the answer in the order the system gives the addresses. The error is translated at once,
// since CodeOfAddrInfoError may have to read errno.
int ResolveHostByName(const char* name, HostAnswer& answer) {
  if (!name) return WSAEFAULT;
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one entry per address
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  const int eai = getaddrinfo(name, nullptr, &hints, &list);
  if (eai != 0) return zk::CodeOfAddrInfoError(eai);
  // The canonical name comes with the first entry of the list; without one the name asked for
  // stands in.
  answer.Name = list->ai_canonname ? list->ai_canonname : name;
  for (addrinfo* at = list; at; at = at->ai_next) {
    const in_addr address = ((const sockaddr_in*)at->ai_addr)->sin_addr;
    bool seen = false;
    // Drops repeated addresses and keeps the first of each.
    for (const in_addr& known : answer.Addresses) seen = seen || known.s_addr == address.s_addr;
    if (!seen) answer.Addresses.push_back(address);
  }
  freeaddrinfo(list);
  answer.Aliases = HostAliasesByName(name);
  return 0;
}

int ResolveHostByAddr(const char* addr, int len, int type, HostAnswer& answer) {
  if (!addr) return WSAEFAULT;
  if (type != AF_INET) return WSAEAFNOSUPPORT;
  // A longer address is accepted, but only its first four bytes are used.
  if (len < (int)sizeof(in_addr)) return WSAEFAULT;
  sockaddr_in socket = {};
  socket.sin_family = AF_INET;
  // Copied bytewise, since a char pointer need not be aligned for an in_addr.
  memcpy(&socket.sin_addr, addr, sizeof socket.sin_addr);
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name an error; otherwise the numeric text would come
  // back as if it were the host's name.
  const int eai = getnameinfo((const sockaddr*)&socket, sizeof socket, host, sizeof host, nullptr, 0, NI_NAMEREQD);
  if (eai != 0) return zk::CodeOfAddrInfoError(eai);
  answer.Name = host;
  answer.Aliases = HostAliasesByAddr(socket.sin_addr);
  answer.Addresses.push_back(socket.sin_addr);
  return 0;
}

// Shared end of both service look-ups. Null stands for "no such service" and for a failed call,
// and both become WSANO_DATA.
int AnswerOfServent(const servent* found, ServAnswer& answer) {
  if (!found) return WSANO_DATA;
  answer.Name = found->s_name ? found->s_name : "";
  answer.Aliases = TextsOf(found->s_aliases);
  answer.Port = found->s_port;
  answer.Proto = found->s_proto ? found->s_proto : "";
  return 0;
}

// A null proto is passed on and matches any protocol.
int ResolveServByName(const char* name, const char* proto, ServAnswer& answer) {
  if (!name) return WSAEFAULT;
  servent entry;
  std::vector<char> work;
  return AnswerOfServent(Reentrant(&entry, work, [&](servent* e, char* b, size_t n, servent** r) {
                           return getservbyname_r(name, proto, e, b, n, r);
                         }),
                         answer);
}

// The port goes to the system unchanged, so it must be in network order already.
int ResolveServByPort(int port, const char* proto, ServAnswer& answer) {
  servent entry;
  std::vector<char> work;
  return AnswerOfServent(Reentrant(&entry, work, [&](servent* e, char* b, size_t n, servent** r) {
                           return getservbyport_r(port, proto, e, b, n, r);
                         }),
                         answer);
}


// What is needed to deliver an answer. Buffer belongs to the caller and may be written only while
// the task is in the table.
struct Task {
  HWND Window;
  UINT Message;
  char* Buffer;
  int Size;
};

// Lock guards both Running and Next. An entry in Running means the task has neither delivered nor
// been cancelled.
struct Tasks {
  std::mutex Lock;
  std::map<HANDLE, Task> Running;
  HANDLE Next = 1;
};

Tasks& T() {
  static Tasks* tasks = new Tasks;  // never destroyed: task threads may outlive static destruction
  return *tasks;
}

// Runs the look-up on its own thread; `Request` holds copies of the
// arguments, so the caller's may go at once.
template <typename Request>
HANDLE Start(HWND window, UINT message, char* buf, int buflen, Request request) {
  // Refused before a thread starts, so the error comes from the call itself and no message
  // follows.
  if (!buf || buflen <= 0) {
    WSASetLastError(WSAEFAULT);
    return 0;
  }
  Tasks& tasks = T();
  HANDLE handle;
  {
    std::lock_guard<std::mutex> hold(tasks.Lock);
    do {
      // 0 means failure to the caller and is never handed out. After the counter wraps it restarts
      // at 1, and handles still running are skipped.
      handle = tasks.Next++;
      if (tasks.Next == 0) tasks.Next = 1;
    } while (handle == 0 || tasks.Running.count(handle));
    // Entered before the thread starts; a quick thread would otherwise find no entry and take
    // itself for cancelled.
    tasks.Running[handle] = Task{window, message, buf, buflen};
  }
  try {
    std::thread([handle, request, buf, buflen]() {
      // As large as the caller's buffer, so whatever fits here fits there too.
      std::vector<char> bytes((size_t)buflen);
      int used = 0;
      // Packs into `bytes` with pointers computed for `buf`; the caller's memory is not touched
      // yet.
      const int error = request(bytes.data(), buf, buflen, &used);
      Tasks& tasks = T();
      Task task;
      {
        std::lock_guard<std::mutex> hold(tasks.Lock);
        auto found = tasks.Running.find(handle);
        if (found == tasks.Running.end()) return;  // cancelled
        task = found->second;
        // From here a cancel finds no entry and reports that it came too late.
        tasks.Running.erase(found);
        // Copied while the lock is held: a cancel either removes the entry before this or waits
        // until the copy is done, so the buffer is not written after a successful cancel.
        if (error == 0) memcpy(task.Buffer, bytes.data(), (size_t)used);
      }
      // The low word carries the size and the high word the error. With WSAENOBUFS the size is the
      // one needed.
      PostMessageA(task.Window, task.Message, (WPARAM)handle, WSAMAKEASYNCREPLY(used, error));
    }).detach();
  } catch (const std::system_error&) {
    // The thread could not be started, so nothing else would ever take the entry out.
    std::lock_guard<std::mutex> hold(tasks.Lock);
    tasks.Running.erase(handle);
    WSASetLastError(WSAENOBUFS);
    return 0;
  }
  return handle;
}

}  // namespace

namespace zk {

// Translates getaddrinfo and getnameinfo results to Windows Sockets codes. For EAI_SYSTEM the
// cause is in errno, so call it before anything else can change that.
int CodeOfAddrInfoError(int eai) {
  switch (eai) {
    case 0:
      return 0;
    case EAI_NONAME:
      return WSAHOST_NOT_FOUND;
    case EAI_AGAIN:
      return WSATRY_AGAIN;
    case EAI_NODATA:
    case EAI_ADDRFAMILY:
      return WSANO_DATA;
    case EAI_FAMILY:
      return WSAEAFNOSUPPORT;
    case EAI_SERVICE:
      return WSATYPE_NOT_FOUND;
    case EAI_MEMORY:
      return WSAENOBUFS;
    case EAI_OVERFLOW:
      return WSAEFAULT;
    case EAI_SYSTEM:
      return sock::CodeOfErrno(errno);
    default:  // EAI_FAIL, EAI_BADFLAGS, EAI_SOCKTYPE
      return WSANO_RECOVERY;
  }
}

// Blocking form: `buf` is both where the bytes go and where they stay, so it serves as write and
// base. `used` may be null; it is 0 when the look-up itself fails and the full size when packing
// was tried. The other three follow the same pattern.
int LookUpHostByName(const char* name, char* buf, int buflen, int* used) {
  HostAnswer answer;
  int dummy = 0;
  if (!used) used = &dummy;
  *used = 0;
  if (const int error = ResolveHostByName(name, answer)) return error;
  return PackAnswer(answer, PackHost, buf, buf, buflen, used);
}

int LookUpHostByAddr(const char* addr, int len, int type, char* buf, int buflen, int* used) {
  HostAnswer answer;
  int dummy = 0;
  if (!used) used = &dummy;
  *used = 0;
  if (const int error = ResolveHostByAddr(addr, len, type, answer)) return error;
  return PackAnswer(answer, PackHost, buf, buf, buflen, used);
}

int LookUpServByName(const char* name, const char* proto, char* buf, int buflen, int* used) {
  ServAnswer answer;
  int dummy = 0;
  if (!used) used = &dummy;
  *used = 0;
  if (const int error = ResolveServByName(name, proto, answer)) return error;
  return PackAnswer(answer, PackServ, buf, buf, buflen, used);
}

// Expects the port in network order, as ResolveServByPort does.
int LookUpServByPort(int port, const char* proto, char* buf, int buflen, int* used) {
  ServAnswer answer;
  int dummy = 0;
  if (!used) used = &dummy;
  *used = 0;
  if (const int error = ResolveServByPort(port, proto, answer)) return error;
  return PackAnswer(answer, PackServ, buf, buf, buflen, used);
}

}  // namespace zk

namespace {

// Turns null into an empty string, which loses the difference between them; callers for which null
// has a meaning must remember it separately.
std::string CopyOf(const char* text) { return text ? text : ""; }

}  // namespace

extern "C" {

HANDLE WSAAsyncGetHostByName(HWND hWnd, UINT wMsg, const char* name, char* buf, int buflen) {
  if (!name) {
    WSASetLastError(WSAEFAULT);
    return 0;
  }
  // The lambda takes its own copy, so the caller may free the name as soon as the call returns.
  const std::string copy = name;
  return Start(hWnd, wMsg, buf, buflen, [copy](char* write, char* base, int size, int* used) {
    HostAnswer answer;
    *used = 0;
    if (const int error = ResolveHostByName(copy.c_str(), answer)) return error;
    return PackAnswer(answer, PackHost, write, base, size, used);
  });
}

HANDLE WSAAsyncGetHostByAddr(HWND hWnd, UINT wMsg, const char* addr, int len, int type, char* buf, int buflen) {
  if (!addr || len < 0) {
    WSASetLastError(WSAEFAULT);
    return 0;
  }
  const std::string copy(addr, (size_t)len);
  // A wrong type or a short length is found on the thread and so arrives in the message, not as a
  // 0 handle.
  return Start(hWnd, wMsg, buf, buflen, [copy, type](char* write, char* base, int size, int* used) {
    HostAnswer answer;
    *used = 0;
    if (const int error = ResolveHostByAddr(copy.data(), (int)copy.size(), type, answer)) return error;
    return PackAnswer(answer, PackHost, write, base, size, used);
  });
}

HANDLE WSAAsyncGetServByName(HWND hWnd, UINT wMsg, const char* name, const char* proto, char* buf, int buflen) {
  if (!name) {
    WSASetLastError(WSAEFAULT);
    return 0;
  }
  const std::string copy = name, protocol = CopyOf(proto);
  // Remembered apart from the copy so that the thread can pass null again and match any protocol.
  const bool anyProtocol = !proto;
  return Start(hWnd, wMsg, buf, buflen, [copy, protocol, anyProtocol](char* write, char* base, int size, int* used) {
    ServAnswer answer;
    *used = 0;
    if (const int error = ResolveServByName(copy.c_str(), anyProtocol ? nullptr : protocol.c_str(), answer))
      return error;
    return PackAnswer(answer, PackServ, write, base, size, used);
  });
}

HANDLE WSAAsyncGetServByPort(HWND hWnd, UINT wMsg, int port, const char* proto, char* buf, int buflen) {
  const std::string protocol = CopyOf(proto);
  const bool anyProtocol = !proto;
  return Start(hWnd, wMsg, buf, buflen, [port, protocol, anyProtocol](char* write, char* base, int size, int* used) {
    ServAnswer answer;
    *used = 0;
    if (const int error = ResolveServByPort(port, anyProtocol ? nullptr : protocol.c_str(), answer)) return error;
    return PackAnswer(answer, PackServ, write, base, size, used);
  });
}

// Takes the task out of the table but does not stop its thread, which runs to the end of its
// look-up and then drops the answer. A handle that is unknown, finished or already cancelled gives
// WSAEALREADY.
int WSACancelAsyncRequest(HANDLE hAsyncTaskHandle) {
  Tasks& tasks = T();
  std::lock_guard<std::mutex> hold(tasks.Lock);
  if (!tasks.Running.erase(hAsyncTaskHandle)) {
    WSASetLastError(WSAEALREADY);
    return SOCKET_ERROR;
  }
  return 0;
}

}  // extern "C"
