// The ranges served on first touch, and touching a buffer's pages in them.
//
// The table is consulted by the file functions before a system call, never
// inside the signal handler, so a mutex and a map are fine here. The pages
// are touched after the lock is let go: the touch may fault, and the handler
// that serves it may take its own time.
#include <windows.h>

#include <errno.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace zk {
namespace {

struct WindowTable {
  std::mutex lock;
  std::map<uintptr_t, uintptr_t> endByStart;  // [start, end) of each window
};

WindowTable& Windows() {
  static WindowTable* table = new WindowTable;
  return *table;
}

uintptr_t TouchPageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace
}  // namespace zk

extern "C" {

BOOL ZkRegisterFaultWindow(LPVOID start, SIZE_T size) {
  uintptr_t begin = reinterpret_cast<uintptr_t>(start);
  uintptr_t end = begin + size;
  if (size == 0 || end < begin) return FALSE;
  zk::WindowTable& table = zk::Windows();
  std::lock_guard<std::mutex> guard(table.lock);
  auto next = table.endByStart.lower_bound(begin);
  if (next != table.endByStart.end() && next->first < end) return FALSE;
  if (next != table.endByStart.begin() && std::prev(next)->second > begin) return FALSE;
  table.endByStart.emplace(begin, end);
  return TRUE;
}

BOOL ZkUnregisterFaultWindow(LPVOID start) {
  zk::WindowTable& table = zk::Windows();
  std::lock_guard<std::mutex> guard(table.lock);
  return table.endByStart.erase(reinterpret_cast<uintptr_t>(start)) ? TRUE : FALSE;
}

void ZkTouchFaultWindows(LPCVOID buffer, SIZE_T size, BOOL forWrite) {
  uintptr_t begin = reinterpret_cast<uintptr_t>(buffer);
  uintptr_t end = begin + size;
  if (size == 0 || end < begin) return;
  std::vector<std::pair<uintptr_t, uintptr_t>> parts;  // the buffer's pieces inside windows
  {
    zk::WindowTable& table = zk::Windows();
    std::lock_guard<std::mutex> guard(table.lock);
    if (table.endByStart.empty()) return;
    auto it = table.endByStart.upper_bound(begin);
    if (it != table.endByStart.begin()) --it;
    for (; it != table.endByStart.end() && it->first < end; ++it) {
      uintptr_t from = it->first > begin ? it->first : begin;
      uintptr_t to = it->second < end ? it->second : end;
      if (from < to) parts.emplace_back(from, to);
    }
  }
  const uintptr_t page = zk::TouchPageSize();
  for (const auto& part : parts) {
    for (uintptr_t at = part.first; at < part.second; at = (at / page + 1) * page) {
      char* byte = reinterpret_cast<char*>(at);
      if (forWrite) {
        __atomic_fetch_add(byte, 0, __ATOMIC_RELAXED);
      } else {
        (void)*static_cast<volatile char*>(byte);
      }
    }
  }
}

BOOL ZkCreatePagedWindow(SIZE_T size, PZK_PAGED_WINDOW window) {
  if (!window) return FALSE;
  *window = ZK_PAGED_WINDOW{nullptr, nullptr, 0, -1};
  const uintptr_t page = zk::TouchPageSize();
  SIZE_T rounded = (size + page - 1) / page * page;
  if (rounded == 0 || rounded < size) return FALSE;
  int memory = static_cast<int>(syscall(SYS_memfd_create, "zelk-window", MFD_CLOEXEC));
  if (memory < 0) return FALSE;
  if (ftruncate64(memory, static_cast<off64_t>(rounded)) != 0) {
    close(memory);
    return FALSE;
  }
  void* start = mmap(nullptr, rounded, PROT_NONE, MAP_SHARED | MAP_NORESERVE, memory, 0);
  void* fill = start == MAP_FAILED ? MAP_FAILED
                                   : mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_NORESERVE, memory, 0);
  if (fill == MAP_FAILED || !ZkRegisterFaultWindow(start, rounded)) {
    if (fill != MAP_FAILED) munmap(fill, rounded);
    if (start != MAP_FAILED) munmap(start, rounded);
    close(memory);
    return FALSE;
  }
  // The two mappings keep the memory; the descriptor is not needed any more,
  // and a process with many windows must not run out of descriptors.
  close(memory);
  *window = ZK_PAGED_WINDOW{start, fill, rounded, -1};
  return TRUE;
}

BOOL ZkDestroyPagedWindow(PZK_PAGED_WINDOW window) {
  if (!window || !window->Start) return FALSE;
  ZkUnregisterFaultWindow(window->Start);
  BOOL ok = munmap(window->Start, window->Size) == 0 ? TRUE : FALSE;
  if (munmap(window->Fill, window->Size) != 0) ok = FALSE;
  *window = ZK_PAGED_WINDOW{nullptr, nullptr, 0, -1};
  return ok;
}

BOOL ZkProtectWindowPages(LPVOID address, SIZE_T size, DWORD protect) {
  int bits;
  switch (protect) {
    case PAGE_NOACCESS: bits = PROT_NONE; break;
    case PAGE_READONLY: bits = PROT_READ; break;
    case PAGE_READWRITE: bits = PROT_READ | PROT_WRITE; break;
    default: return FALSE;
  }
  return mprotect(address, size, bits) == 0 ? TRUE : FALSE;
}

BOOL WaitOnAddress(volatile void* Address, PVOID CompareAddress, SIZE_T AddressSize, DWORD dwMilliseconds) {
  if (AddressSize != 4 || !Address || !CompareAddress) return FALSE;
  int expected;
  memcpy(&expected, CompareAddress, sizeof expected);
  struct timespec limit = {static_cast<time_t>(dwMilliseconds / 1000), static_cast<long>(dwMilliseconds % 1000) * 1000000};
  long r = syscall(SYS_futex, const_cast<void*>(Address), FUTEX_WAIT_PRIVATE, expected,
                   dwMilliseconds == INFINITE ? nullptr : &limit, nullptr, 0);
  return (r == 0 || errno != ETIMEDOUT) ? TRUE : FALSE;
}

void WakeByAddressAll(PVOID Address) { syscall(SYS_futex, Address, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0); }

void ZkFaultReport(LPCSTR text) {
  if (!text) return;
  size_t n = strlen(text);
  while (n > 0) {
    ssize_t r = ::write(2, text, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    text += r;
    n -= static_cast<size_t>(r);
  }
  ssize_t r = ::write(2, "\n", 1);
  (void)r;
}

}  // extern "C"
