// The shared heap's entry points, the process-wide pool behind them, the
// string duplicators and the conversions exported beside them.
#include "ZelkHeap.h"

#include <windows.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>
#include <string>

#include "PageAllocator.h"
#include "ZelkError.h"

namespace {

// Every call of the heap reads both words, threads outside the global lock
// included, so they are atomics; the acquire on the pool pairs with the
// release that publishes a fully initialised pool.
std::atomic<PageAllocator*> g_pool{nullptr};
std::atomic<int32_t> g_pooledAllocation{0};

// The address range of a pool torn down on request. It stays reserved, so an
// address inside it can only be a block of that pool, whose release is then
// ignored instead of being handed to the C heap. Nodes are never freed.
struct RetiredRange {
  const char* Base;
  uint32_t Size;
  RetiredRange* Next;
};
std::atomic<RetiredRange*> g_retired{nullptr};

bool IsRetiredBlock(const void* block) {
  for (RetiredRange* r = g_retired.load(std::memory_order_acquire); r; r = r->Next) {
    if (static_cast<uint32_t>(static_cast<const char*>(block) - r->Base) < r->Size) return true;
  }
  return false;
}

void ReportOutOfMemory(const char* format, int size) {
  char text[32];
  snprintf(text, sizeof text, format, size);
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

PageAllocator* PoolForNewBlocks() {
  return g_pooledAllocation.load(std::memory_order_relaxed) ? g_pool.load(std::memory_order_acquire) : nullptr;
}

void* Resize(void* block, int size) {
  PageAllocator* pool = g_pool.load(std::memory_order_acquire);
  return pool ? pool->Realloc(block, size) : realloc(block, size);
}

size_t WideLength(const unsigned short* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

// The library's load and unload. At unload the pool is not torn down: static
// tables of this and of other modules are destroyed after this object and may
// still release pooled blocks, so the pool's memory is left to the OS; only
// new blocks stop coming from it.
struct LibraryLifetime {
  LibraryLifetime() { setlocale(LC_TIME, ""); }
  ~LibraryLifetime() { g_pooledAllocation.store(0); }
};
LibraryLifetime g_libraryLifetime;

}  // namespace

// ------------------------------------------------------------ process pool

bool CreateProcessPool(int32_t classCount, int32_t regionRequest, int32_t pageRequest) {
  if (g_pool.load(std::memory_order_acquire)) return true;
  PageAllocator* pool = new PageAllocator;
  if (!pool->Init(classCount, regionRequest, pageRequest)) {
    delete pool;
    return false;
  }
  PageAllocator* none = nullptr;
  if (!g_pool.compare_exchange_strong(none, pool, std::memory_order_acq_rel)) delete pool;
  return true;
}

void SetPooledAllocation(bool on) { g_pooledAllocation.store(on && g_pool.load() ? 1 : 0); }

bool IsPooledAllocation() { return g_pooledAllocation.load() != 0; }

PageAllocator* GetProcessPool() { return g_pool.load(std::memory_order_acquire); }

void DestroyProcessPool() {
  PageAllocator* pool = g_pool.load(std::memory_order_acquire);
  if (!pool) return;
  // Without a record of its range the pool's blocks could later reach the C
  // heap, so a pool that cannot be recorded stays alive.
  RetiredRange* range = static_cast<RetiredRange*>(malloc(sizeof(RetiredRange)));
  if (!range) return;
  range->Base = pool->GetBase();
  range->Size = static_cast<uint32_t>(pool->GetReservedSize());
  range->Next = g_retired.load(std::memory_order_relaxed);
  while (!g_retired.compare_exchange_weak(range->Next, range, std::memory_order_release)) {
  }
  g_pooledAllocation.store(0);
  g_pool.store(nullptr, std::memory_order_release);
  pool->Retire();
  delete pool;
}

// ------------------------------------------------------------- entry points

void* HMALLOC(int size) {
  if (size < 0) {
    ReportOutOfMemory("HMALLOC(%d)", size);
    return nullptr;
  }
  if (PageAllocator* pool = PoolForNewBlocks()) {
    void* block = pool->Alloc(size);
    if (!block) {
      ReportOutOfMemory("HMALLOC(%d)", size);
      block = pool->Alloc(size);
    }
    return block;
  }
  void* block = malloc(static_cast<size_t>(size) + 4);
  if (!block) {
    ReportOutOfMemory("HMALLOC(%d)", size);
    block = malloc(size);
  }
  return block;
}

void* HREALLOC(void* block, int size) {
  // The C heap releases a block resized to nothing; trying again would resize
  // a released block.
  if (size == 0) {
    HFREE(block);
    return nullptr;
  }
  if (size < 0 || (block && IsRetiredBlock(block))) {
    ReportOutOfMemory("HREALLOC(%d)", size);
    return nullptr;
  }
  void* resized = Resize(block, size);
  if (!resized) {
    ReportOutOfMemory("HREALLOC(%d)", size);
    resized = Resize(block, size);
  }
  return resized;
}

void HFREE(void* block) {
  if (!block || IsRetiredBlock(block)) return;
  if (PageAllocator* pool = g_pool.load(std::memory_order_acquire))
    pool->Free(block);
  else
    free(block);
}

char* ShareStrDup(const char* text) {
  if (!text) return nullptr;
  size_t bytes = strlen(text) + 1;
  char* copy = static_cast<char*>(HMALLOC(static_cast<int>(bytes)));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

char* StrDup(const char* text) { return ShareStrDup(text); }

unsigned short* WStrDup(const unsigned short* text) {
  if (!text) return nullptr;
  size_t bytes = 2 * WideLength(text) + 2;
  unsigned short* copy = static_cast<unsigned short*>(HMALLOC(static_cast<int>(bytes)));
  if (copy) memcpy(copy, text, bytes);
  return copy;
}

// -------------------------------------------------------------- conversions

unsigned short* _B2U(const char* text, unsigned short* out) {
  if (!text || !out) return nullptr;
  int bytes = static_cast<int>(strlen(text));
  int units = bytes ? MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, bytes, reinterpret_cast<LPWSTR>(out), bytes)
                    : 0;
  out[units] = 0;
  return out;
}

char* _U2B(const unsigned short* text, char* out) {
  if (!text || !out) return nullptr;
  int units = static_cast<int>(WideLength(text));
  int bytes = units ? WideCharToMultiByte(CP_ACP, WC_COMPOSITECHECK | WC_SEPCHARS | WC_DEFAULTCHAR,
                                          reinterpret_cast<LPCWCH>(text), units, out, 2 * units, "?", nullptr)
                    : 0;
  out[bytes] = 0;
  return out;
}

void doubleWS2PC(unsigned char* destination, double value) { memcpy(destination, &value, sizeof value); }

double doublePC2WS(const unsigned char* source) {
  double value;
  memcpy(&value, source, sizeof value);
  return value;
}

int32_t GetFileLength(const char* path) {
  if (!path) return 0;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(path, &found);
  if (search == INVALID_HANDLE_VALUE) return 0;
  FindClose(search);
  return static_cast<int32_t>(found.nFileSizeLow);
}

int32_t GetFileLength(const unsigned short* path) {
  if (!path) return 0;
  std::string narrow(2 * WideLength(path) + 1, '\0');
  _U2B(path, &narrow[0]);
  return GetFileLength(narrow.c_str());
}
