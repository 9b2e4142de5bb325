#include "ChangeBatch.h"

#include <string.h>

#include "ChangeSink.h"

namespace {

// The fixed part of a change record: next-entry offset, action, name length.
constexpr DWORD kRecordHeader = 12;

struct RecordHeader {
  DWORD Next;
  DWORD Action;
  DWORD NameBytes;
};

std::string RecordName(const BYTE* name, DWORD bytes) {
  if (bytes > kMaxChangeNameBytes) bytes = kMaxChangeNameBytes;
  WCHAR wide[kMaxChangeNameBytes / 2];
  const int units = static_cast<int>(bytes / 2);
  if (units == 0) return std::string();
  memcpy(wide, name, units * 2);  // the record may sit anywhere in a crafted batch
  char text[kMaxChangeNameBytes * 2 + 1];
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, units, text, sizeof text - 1, nullptr, nullptr);
  return std::string(text, n > 0 ? n : 0);
}

}  // namespace

std::string JoinChangePath(const std::string& directory, const std::string& name) {
  std::string path = ZkNativePath(directory.c_str());
  if (path.empty() || path.back() != '/') path.push_back('/');
  // A name below a subfolder of the watch comes with the system's "\\".
  for (char c : name) path.push_back(c == '\\' ? '/' : c);
  return path;
}

DWORD WalkChangeBatch(BYTE* buffer, DWORD batchBytes, const std::string& directory, ChangeSink& sink) {
  if (batchBytes > kChangeBufferSize) batchBytes = kChangeBufferSize;
  bool oldPending = false;
  std::string oldPath;
  DWORD oldOffset = 0, oldSize = 0;
  DWORD offset = 0;
  while (batchBytes - offset >= kRecordHeader) {
    RecordHeader record;
    memcpy(&record, buffer + offset, sizeof record);
    if (record.NameBytes > batchBytes - offset - kRecordHeader) break;
    const std::string path = JoinChangePath(directory, RecordName(buffer + offset + kRecordHeader, record.NameBytes));
    if (oldPending) {
      oldPending = false;
      if (record.Action == 5u) {
        sink.OnFileNameChanged(oldPath.c_str(), path.c_str());
        goto next;
      }
      sink.OnFileRemoved(oldPath.c_str());
    }
    switch (record.Action) {
      case 1:
        sink.OnFileAdded(path.c_str());
        break;
      case 2:
        sink.OnFileRemoved(path.c_str());
        break;
      case 3:
        sink.OnFileModified(path.c_str());
        break;
      case 4:
        oldPending = true;
        oldPath = path;
        oldOffset = offset;
        oldSize = kRecordHeader + record.NameBytes;
        break;
      default:  // a new name without its old one, or an action not known
        break;
    }
  next:
    if (record.Next == 0 || record.Next >= batchBytes - offset) break;
    offset += record.Next;
  }
  if (!oldPending) return 0;
  // A carried record so long that the next read would have too little room
  // left for its partner ends as the half rename it then is.
  if (kChangeBufferSize - CarryReadOffset(oldSize) < kRecordHeader + kMaxChangeNameBytes) {
    sink.OnFileRemoved(oldPath.c_str());
    return 0;
  }
  // The partner comes with the next read, which goes in behind the record.
  memmove(buffer, buffer + oldOffset, oldSize);
  const DWORD next = CarryReadOffset(oldSize);
  memcpy(buffer, &next, sizeof next);
  return oldSize;
}
