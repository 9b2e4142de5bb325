// The broker's host-name look-up on a worker thread (HostLookup.h).
#include "HostLookup.h"

#include <netdb.h>
#include <string.h>
#include <sys/socket.h>
#include <netinet/in.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>
#include <string>

#include "platform/winsock.h"

namespace zkbrok {

namespace {

// One look-up under way. Its entry lives from StartHostLookup until Resolve removes it, even when
// cancelled, and Buffer stays the caller's memory, which must last until the reply or a cancel.
struct Task {
  HWND Window;
  UINT Message;
  char* Buffer;
  int Length;
  bool Cancelled = false;
};

// Guards the task map and the id counter, and is held while a result is copied and posted.
std::mutex gLock;
std::map<uint32_t, Task> gTasks;
uint32_t gNextTask = 1;

// Turns getaddrinfo's codes into the socket layer's; whatever has no case of its own is reported
// as host not found.
int ErrorOf(int eai) {
  switch (eai) {
    case EAI_AGAIN:
      return 11002;
    case EAI_FAIL:
      return 11003;
    case EAI_NODATA:
      return 11004;
    default:
      return WSAHOST_NOT_FOUND;
  }
}

// Packs name, aliases (none but the end) and addresses as a hostent; the
// bytes used, or 0 when they do not fit.
int Pack(char* into, int room, const std::string& name, const std::vector<in_addr>& addresses) {
  const size_t head = sizeof(hostent);
  // One null for the empty alias list, the address pointers and their closing null. With 4-byte
  // pointers, two addresses and a four-letter name, 16 + 8 + 5 = 29 bytes follow the hostent.
  const size_t pointers = sizeof(char*) * (1 + addresses.size() + 1);
  const size_t need = head + pointers + 4 * addresses.size() + name.size() + 1;
  // The sign is tested first because a negative room would turn into a huge size_t.
  if (room < 0 || need > (size_t)room) return 0;
  hostent* host = reinterpret_cast<hostent*>(into);
  char** aliases = reinterpret_cast<char**>(into + head);
  char** list = aliases + 1;
  char* bytes = reinterpret_cast<char*>(list + addresses.size() + 1);
  aliases[0] = nullptr;
  for (size_t i = 0; i < addresses.size(); i++) {
    memcpy(bytes + 4 * i, &addresses[i], 4);
    list[i] = bytes + 4 * i;
  }
  list[addresses.size()] = nullptr;
  char* text = bytes + 4 * addresses.size();
  memcpy(text, name.c_str(), name.size() + 1);
  host->h_name = text;
  host->h_aliases = aliases;
  host->h_addrtype = AF_INET;
  host->h_length = 4;
  host->h_addr_list = list;
  return (int)need;
}

void Resolve(uint32_t id, std::string name, int room) {
  addrinfo hints = {};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing each address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* found = nullptr;
  const int eai = getaddrinfo(name.c_str(), nullptr, &hints, &found);
  // The result is built in private memory, since the caller may cancel and free its buffer while
  // getaddrinfo still blocks.
  std::vector<char> packed((size_t)(room > 0 ? room : 0));
  int used = 0;
  int error = 0;
  if (eai != 0) {
    error = ErrorOf(eai);
  } else {
    std::vector<in_addr> addresses;
    std::string canonical = found && found->ai_canonname ? found->ai_canonname : name;
    for (addrinfo* a = found; a; a = a->ai_next) {
      if (a->ai_family != AF_INET || !a->ai_addr) continue;
      in_addr one = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
      bool seen = false;
      for (const in_addr& known : addresses) seen |= known.s_addr == one.s_addr;
      if (!seen) addresses.push_back(one);
    }
    if (addresses.empty()) {
      error = 11004;
    } else {
      used = Pack(packed.data(), room, canonical, addresses);
      if (!used) error = WSAENOBUFS;
    }
  }
  if (found) freeaddrinfo(found);
  // Taken only after the slow look-up and held to the end, so a cancel comes either before the
  // copy or after the post, never between.
  std::lock_guard<std::mutex> hold(gLock);
  auto at = gTasks.find(id);
  if (at == gTasks.end()) return;
  Task task = at->second;
  gTasks.erase(at);
  if (task.Cancelled) return;
  if (used) {
    // The pointers were made for the worker's copy: they are moved to the
    // caller's buffer with it.
    memcpy(task.Buffer, packed.data(), (size_t)used);
    // If the copy was packed at 1000 and the buffer lies at 5000, the shift is 4000 and a name at
    // 1060 is found at 5060. The list pointer must move before the loop walks its entries.
    const intptr_t shift = task.Buffer - packed.data();
    hostent* host = reinterpret_cast<hostent*>(task.Buffer);
    host->h_name += shift;
    host->h_aliases = reinterpret_cast<char**>(reinterpret_cast<char*>(host->h_aliases) + shift);
    host->h_addr_list = reinterpret_cast<char**>(reinterpret_cast<char*>(host->h_addr_list) + shift);
    for (char** p = host->h_addr_list; *p; p++) *p += shift;
  }
  PostMessageA(task.Window, task.Message, (WPARAM)id, WSAMAKEASYNCREPLY(used, error));
}

}  // namespace

HANDLE StartHostLookup(HWND window, UINT message, const char* name, char* buffer, int length) {
  if (!window || !name || !buffer || length <= 0) return 0;
  uint32_t id;
  {
    std::lock_guard<std::mutex> hold(gLock);
    id = gNextTask++;
    // After the counter wraps, 0 is skipped because it is the handle that reports failure.
    if (gNextTask == 0) gNextTask = 1;
    // Entered before the thread starts; otherwise a quick Resolve would find no entry and drop its
    // reply.
    gTasks[id] = Task{window, message, buffer, length};
  }
  try {
    // The name is copied for the thread, so the caller's text need not outlive this call.
    std::thread(Resolve, id, std::string(name), length).detach();
  } catch (...) {
    std::lock_guard<std::mutex> hold(gLock);
    gTasks.erase(id);
    return 0;
  }
  return (HANDLE)(uintptr_t)id;
}

// A result of 0 can mean that the reply was already posted, so it may still be waiting in the
// window's queue.
int CancelHostLookup(HANDLE task) {
  std::lock_guard<std::mutex> hold(gLock);
  auto at = gTasks.find((uint32_t)(uintptr_t)task);
  if (at == gTasks.end() || at->second.Cancelled) return 0;
  at->second.Cancelled = true;
  return 1;
}

}  // namespace zkbrok
