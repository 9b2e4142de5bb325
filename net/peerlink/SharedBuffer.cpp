// The shared buffers of the local channel (SharedBuffer.h).
#include "SharedBuffer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

#include <windows.h>

#include "ZelkError.h"
#include "platform/winmap.h"

namespace {

// A new identifier whose name another live buffer already holds is drawn
// again: a buffer never writes into someone else's mapping.
const int kIdentifierDraws = 8;

// The length word is written by the sender and read by another process:
// one aligned 32-bit access each, the write a full barrier after the bytes.
uint32_t ReadLength(const uint8_t* data) { return *reinterpret_cast<const volatile uint32_t*>(data); }
void WriteLength(uint8_t* data, uint32_t n) { InterlockedExchange(reinterpret_cast<LONG volatile*>(data), (LONG)n); }

void ReportMappingFailure(const char* step, const char* name, int32_t bytes, DWORD error) {
  char text[160];
  snprintf(text, sizeof text, "%s--> Object %s (Size 0x%x) Access Error #%d, PID #%d", step, name, (unsigned)bytes,
           (int)error, (int)GetCurrentProcessId());
  ZelkError(ERR_OUT_OF_MEMORY, text);
}

}  // namespace

SharedBuffer::SharedBuffer() { Init(FIRST_SIZE); }

SharedBuffer::SharedBuffer(int32_t id) : share(id), readOnly(1) {
  char name[9];
  GetShareName(name);
  mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping) {
    char text[96];
    snprintf(text, sizeof text, "File %s Access Error #%d, PID #%d", name, (int)GetLastError(),
             (int)GetCurrentProcessId());
    ZelkError(ERR_FILE_OPEN_ERROR, text);
    return;
  }
  data = static_cast<uint8_t*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  if (!data) {
    ZelkError(ERR_OUT_OF_MEMORY);
    CloseHandle(mapping);
    mapping = 0;
    return;
  }
  mapped = (uint32_t)ZkViewLength(data);
}

SharedBuffer::~SharedBuffer() { Clear(); }

void SharedBuffer::ShareName(int32_t id, char* name) { snprintf(name, 9, "p%07x", (unsigned)id & 0x0FFFFFFFu); }

void SharedBuffer::InitShare() {
  uint32_t now = (uint32_t)time(nullptr);
  uint32_t id = (((now << 10) + ZkProcessClock()) << 14) + (uint32_t)rand() + GetCurrentThreadId();
  share = (int32_t)id;
}

void SharedBuffer::Init(int32_t bytes) {
  Clear();
  readOnly = 0;
  size = 0;
  char name[9];
  for (int draw = 0; draw < kIdentifierDraws; draw++) {
    InitShare();
    GetShareName(name);
    HANDLE created = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, (DWORD)bytes, name);
    if (!created) {
      ReportMappingFailure("CreateFileMapping", name, bytes, GetLastError());
      return;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
      CloseHandle(created);
      continue;
    }
    void* view = MapViewOfFile(created, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view) {
      ReportMappingFailure("MapViewOfFile", name, bytes, GetLastError());
      CloseHandle(created);
      return;
    }
    mapping = created;
    data = static_cast<uint8_t*>(view);
    size = bytes;
    mapped = (uint32_t)bytes;
    return;
  }
  ReportMappingFailure("CreateFileMapping", name, bytes, ERROR_ALREADY_EXISTS);
}

void SharedBuffer::Clear() {
  if (data) UnmapViewOfFile(data);
  if (mapping) CloseHandle(mapping);
  data = nullptr;
  mapping = 0;
  mapped = 0;
}

int SharedBuffer::SetLen(int32_t n) {
  if (readOnly || !mapping) return -1;
  if (n <= size) return 1;
  Clear();
  Init(n);
  return data ? 0 : -1;
}

bool SharedBuffer::Fill(const void* bytes, uint32_t n, uint32_t* command) {
  if (readOnly || !data || n > MAX_RECORD) return false;
  int room = SetLen((int32_t)RecordRoom(n));
  if (room < 0) return false;
  if (room == 0) *command |= RECREATED;
  memcpy(data + 4, bytes, n);
  data[4 + n] = 0;
  // Shared views of one object are coherent on Linux: the bytes need no
  // flush before the message that names the buffer.
  WriteLength(data, n);
  return true;
}

uint32_t SharedBuffer::RecordLength() const { return data ? ReadLength(data) : 0; }

void SharedBuffer::Release() {
  if (data && !readOnly) WriteLength(data, 0);
}

SharedBuffer::Record SharedBuffer::TakeRecord(const uint8_t** bytes, uint32_t* n) const {
  if (!data) return Record::Free;
  if (mapped < 5) return Record::Damaged;
  // Read once: the sender may change the word while the bounds are checked.
  uint32_t length = ReadLength(data);
  if (length == 0) return Record::Free;
  if (length > mapped - 5 || data[4 + length] != 0) return Record::Damaged;
  *bytes = data + 4;
  *n = length;
  return Record::Ready;
}
