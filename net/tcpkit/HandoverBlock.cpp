// The hand-over blocks (HandoverBlock.h).
#include "HandoverBlock.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include <windows.h>

#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

// A name held by a live block is drawn again, a few times at most.
const int kIdentifierDraws = 8;

// The error comes in as an argument, so callers fetch it before formatting or closing a handle can
// replace it.
void ReportCreateFailure(const char* step, const char* name, uint32_t bytes, DWORD error) {
  char text[160];
  snprintf(text, sizeof text, "%s--> Object %s (Size 0x%x) Acces Error #%d, PID #%d", step, name, (unsigned)bytes,
           (int)error, (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

}  // namespace

// Identifier 0x12345678 gives "s2345678": eight characters and the zero fill the nine bytes.
// Identifiers that differ in the top four bits alone share a name.
void HandoverBlock::NameOf(uint32_t id, char name[9]) { snprintf(name, 9, "s%x", (unsigned)(id & 0x0FFFFFFFu)); }

bool HandoverBlock::Create(uint32_t bytes) {
  Close();
  uint32_t id = MakeIdentifier((uint32_t)time(nullptr), (uint32_t)clock(), GetCurrentProcessId());
  char name[9];
  // Adding 1 << 10 moves the time part on by one and leaves the low ten bits as they are.
  for (int draw = 0; draw < kIdentifierDraws; draw++, id += 1u << 10) {
    NameOf(id, name);
    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, bytes, name);
    if (!created) {
      ReportCreateFailure("CreateFileMapping", name, bytes, GetLastError());
      return false;
    }
    // CreateFileMapping succeeds on a name already in use and hands back the existing object, so
    // only the last error shows the clash. It must be read before any other call.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(created);
      continue;
    }
    void* mapped = MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!mapped) {
      ReportCreateFailure("MapViewOfFile", name, bytes, GetLastError());
      CloseHandle(created);
      return false;
    }
    // Members are set only once both steps have succeeded, so a failure leaves the block as Close
    // left it.
    mapping = created;
    view = static_cast<uint8_t*>(mapped);
    identifier = id;
    opened = false;
    size = bytes;
    return true;
  }
  ReportCreateFailure("CreateFileMapping", name, bytes, ERROR_ALREADY_EXISTS);
  return false;
}

bool HandoverBlock::Open(uint32_t id) {
  Close();
  char name[9];
  NameOf(id, name);
  HANDLE found = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!found) {
    char text[96];
    snprintf(text, sizeof text, "Object %s Acces Error #%d, PID #%d", name, (int)GetLastError(),
             (int)GetCurrentProcessId());
    ZelkError(ERR_FILE_OPEN_ERROR, text);
    return false;
  }
  void* mapped = MapViewOfFile(found, FILE_MAP_READ, 0, 0, 0);
  if (!mapped) {
    ZelkError(ERR_OUT_OF_MEMORY);
    CloseHandle(found);
    return false;
  }
  mapping = found;
  view = static_cast<uint8_t*>(mapped);
  identifier = id;
  opened = true;
  size = (uint32_t)ZkViewLength(mapped);
  return true;
}

// Re-creating drops the old content and changes the identifier, so the creator must write first
// and take GetIdentifier afterwards. A name of 12000 characters needs 12001 bytes and so replaces
// a block of 10240.
bool HandoverBlock::Grow(uint32_t bytes) {
  if (opened || !view) return false;
  if (bytes <= size) return true;
  return Create(bytes);
}

// Clearing view is what makes later reads, writes and Grow refuse. The identifier and opened keep
// their old values until the next Create or Open.
void HandoverBlock::Close() {
  if (view) UnmapViewOfFile(view);
  if (mapping) CloseHandle(mapping);
  view = nullptr;
  mapping = 0;
  size = 0;
}

// A null name is written as an empty one, a single zero byte.
bool HandoverBlock::WriteName(const char* name) {
  const size_t n = strlen(name ? name : "") + 1;
  if (opened || !view || n > 0x7FFFFFFFu || !Grow((uint32_t)n)) return false;
  memcpy(view, name ? name : "", n);
  return true;
}

bool HandoverBlock::WriteRecord(const void* record) {
  if (opened || !view || !Grow(RECORD_SIZE)) return false;
  memcpy(view, record, RECORD_SIZE);
  return true;
}

bool HandoverBlock::ReadName(std::string* name) const {
  if (!view) return false;
  // The bound is the view, whatever the source writes meanwhile.
  const void* end = memchr(view, 0, size);
  // Without a zero inside the view there is no whole name, and *name stays untouched. A zero at
  // offset 0 is a valid empty name.
  if (!end) return false;
  name->assign(reinterpret_cast<const char*>(view), static_cast<const uint8_t*>(end) - view);
  return true;
}

bool HandoverBlock::ReadRecord(void* record) const {
  if (!view || size < RECORD_SIZE) return false;
  memcpy(record, view, RECORD_SIZE);
  return true;
}
