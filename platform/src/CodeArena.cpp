// The code arena on mmap/mprotect: one private mapping per block, so that
// each block's protection is its own.
#include "platform/codearena.h"

#include <stdint.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// In front of the bytes handed out; 16 bytes keep the code 16-aligned.
struct BlockHeader {
  uint32_t Length;  // bytes of the whole mapping
  uint32_t Sealed;  // 1 once the pages are read-execute
  uint32_t Magic;   // kMagic: the block came from this arena
  uint32_t Spare;
};

static_assert(sizeof(BlockHeader) == 16, "the header keeps code 16-aligned");

constexpr uint32_t kMagic = 0x434F4445u;

size_t PageSize() {
  static const size_t size = (size_t)sysconf(_SC_PAGESIZE);
  return size;
}

BlockHeader* HeaderOf(const void* block) {
  if (!block) return nullptr;
  BlockHeader* header = (BlockHeader*)((char*)block - sizeof(BlockHeader));
  return header->Magic == kMagic ? header : nullptr;
}

}  // namespace

extern "C" {

void* CodeArenaReserve(size_t size) {
  size_t page = PageSize();
  if (size > UINT32_MAX - sizeof(BlockHeader) - page) return nullptr;
  size_t length = (size + sizeof(BlockHeader) + page - 1) / page * page;
  void* pages = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED) return nullptr;
  BlockHeader* header = (BlockHeader*)pages;
  header->Length = (uint32_t)length;
  header->Sealed = 0;
  header->Magic = kMagic;
  return header + 1;
}

int CodeArenaSeal(void* block) {
  BlockHeader* header = HeaderOf(block);
  if (!header) return 0;
  if (header->Sealed) return 1;
  // The header is written before the pages stop being writable.
  header->Sealed = 1;
  if (mprotect(header, header->Length, PROT_READ | PROT_EXEC) != 0) {
    header->Sealed = 0;
    return 0;
  }
  return 1;
}

void CodeArenaFree(void* block) {
  BlockHeader* header = HeaderOf(block);
  if (header) munmap(header, header->Length);
}

int CodeArenaIsSealed(const void* block) {
  BlockHeader* header = HeaderOf(block);
  return header && header->Sealed ? 1 : 0;
}

}  // extern "C"
