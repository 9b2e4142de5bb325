// The memory and the memory-mapped file variants of MemBuffer.
#include "MemBuffer.h"

#include <platform/winfile.h>
#include <platform/winmap.h>

#include <string.h>

#include "ZelkError.h"

unsigned char* MemBuffer::Reserve(int32_t n) {
  if (!Inside(Position, n)) return nullptr;
  unsigned char* place = Data + Position;
  Position += n;
  return place;
}

unsigned char* MemBuffer::At(int32_t offset, int32_t n) { return Inside(offset, n) ? Data + offset : nullptr; }

// ---------------------------------------------------------------- file variant

namespace {

uint32_t Granularity() {
  static uint32_t granularity = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return (uint32_t)info.dwAllocationGranularity;
  }();
  return granularity;
}

// Error 65 with the path, named by its native form. The error buffer takes a detail that begins with
// the serialized-block magic for a whole block of the length it states, so
// such a path is reported without the detail rather than read past its end.
void OpenError(const char* path) {
  if (!path || strncmp(path, "ZKS20", 5) == 0) ZelkError(ERR_FILE_OPEN_ERROR);
  else ZelkError(ERR_FILE_OPEN_ERROR, ZkNativePath(path).c_str());
}

}  // namespace

MappedFileBuffer::MappedFileBuffer(const char* path)
    : MemBuffer(nullptr, 0), File(INVALID_HANDLE_VALUE), Mapping(0), ViewOffset(0), ViewLength(0), Writable(false) {
  Open(path, false, 0);
}

MappedFileBuffer::MappedFileBuffer(const char* path, int32_t size)
    : MemBuffer(nullptr, 0), File(INVALID_HANDLE_VALUE), Mapping(0), ViewOffset(0), ViewLength(0), Writable(true) {
  Open(path, true, size);
}

MappedFileBuffer::~MappedFileBuffer() {
  ReleaseView();
  if (Mapping) CloseHandle(Mapping);
  if (File != INVALID_HANDLE_VALUE) CloseHandle(File);
}

void MappedFileBuffer::Open(const char* path, bool write, int32_t size) {
  File = CreateFileA(path, write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ, 0, nullptr,
                     write ? OPEN_ALWAYS : OPEN_EXISTING, 0, 0);
  if (File == INVALID_HANDLE_VALUE) {
    OpenError(path);
    return;
  }
  if (write) {
    if (size <= 0) return;
    // Setting the length first both extends a shorter file and cuts a
    // longer one, so the file ends where the block ends.
    if (SetFilePointer(File, size, nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER || !SetEndOfFile(File)) {
      OpenError(path);
      return;
    }
    Size = size;
  } else {
    DWORD high = 0;
    DWORD low = GetFileSize(File, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) {
      OpenError(path);
      return;
    }
    if (high || low > 0x7FFFFFFFu) {
      // Blocks carry 32-bit signed sizes; a larger file holds no block.
      ZelkError(ERR_OUT_OF_MEMORY);
      return;
    }
    Size = (int32_t)low;
    if (Size == 0) return;
  }
  Mapping = CreateFileMappingA(File, nullptr, write ? PAGE_READWRITE : PAGE_READONLY, 0, (DWORD)Size, nullptr);
  if (!Mapping) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  MapView(0, 0);
}

void MappedFileBuffer::ReleaseView() {
  if (Data) UnmapViewOfFile(Data);
  Data = nullptr;
  ViewOffset = 0;
  ViewLength = 0;
}

bool MappedFileBuffer::MapView(int32_t offset, int32_t n) {
  ReleaseView();
  if (!Mapping) return false;
  uint32_t start = (uint32_t)offset - (uint32_t)offset % Granularity();
  int64_t length = (int64_t)offset + n - start;
  if (length < kMinView) length = kMinView;
  if (length > (int64_t)Size - start) length = (int64_t)Size - start;
  void* view = MapViewOfFile(Mapping, Writable ? FILE_MAP_WRITE | FILE_MAP_READ : FILE_MAP_READ, 0, start,
                             (SIZE_T)length);
  if (!view) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  Data = static_cast<unsigned char*>(view);
  ViewOffset = (int32_t)start;
  ViewLength = (int32_t)length;
  return true;
}

unsigned char* MappedFileBuffer::At(int32_t offset, int32_t n) {
  if (!Inside(offset, n)) return nullptr;
  bool inView = Data && offset >= ViewOffset && (int64_t)offset + n <= (int64_t)ViewOffset + ViewLength;
  if (!inView && !MapView(offset, n)) return nullptr;
  return Data + (offset - ViewOffset);
}

unsigned char* MappedFileBuffer::Reserve(int32_t n) {
  unsigned char* place = At(Position, n);
  if (place) Position += n;
  return place;
}
