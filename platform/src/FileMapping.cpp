// Files by handle and their memory-mapped views, over POSIX descriptors and
// mmap (see platform/winmap.h).
#include "platform/winmap.h"
#include "platform/winfileio.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <windows.h>

#include "HandleTable.h"
#include "LastError.h"
#include "NamedShares.h"
#include "files/DirectoryChanges.h"
#include "security/FileModes.h"
#include "serial/SerialPorts.h"

namespace {

// The handle kinds of this module. The table's kind list names the kinds of
// the other modules; these two values lie far beyond them, so a handle of
// another kind is never taken for a file or a mapping.
const zk::HandleKind kFileKind = static_cast<zk::HandleKind>(0x1001);
const zk::HandleKind kMappingKind = static_cast<zk::HandleKind>(0x1002);

class FileObject : public zk::KernelObject {
 public:
  FileObject(int fd, bool writable) : zk::KernelObject(kFileKind), Fd(fd), Writable(writable) {}
  ~FileObject() override { close(Fd); }
  const int Fd;         // the open descriptor, owned
  const bool Writable;  // opened with GENERIC_WRITE
};

// The shared memory object of a named mapping: its last holder anywhere
// removes it, so the name lives as long as some handle of it does.
class NamedShareObject : public FileObject {
 public:
  NamedShareObject(int fd, zk::SharedName name) : FileObject(fd, true), Name(std::move(name)) {}
  ~NamedShareObject() override { zk::ReleaseSharedObject(Fd, Name); }
  const zk::SharedName Name;
};

class MappingObject : public zk::KernelObject {
 public:
  MappingObject(std::shared_ptr<FileObject> file, bool writable, uint64_t size)
      : zk::KernelObject(kMappingKind), File(std::move(file)), Writable(writable), Size(size) {}
  const std::shared_ptr<FileObject> File;  // kept open while the mapping lives
  const bool Writable;                     // PAGE_READWRITE
  const uint64_t Size;                     // bytes the mapping covers
};

// Every live view by address with its length, which munmap needs.
std::mutex& ViewLock() {
  static std::mutex lock;
  return lock;
}
std::map<uintptr_t, size_t>& Views() {
  static std::map<uintptr_t, size_t> views;
  return views;
}

std::shared_ptr<FileObject> LookFile(HANDLE handle) { return zk::LookupHandleOf<FileObject>(handle, kFileKind); }

// open(), with direct I/O when asked: file systems without it refuse the
// flag, and the file is buffered there.
int OpenFile(const std::string& path, int flags, bool direct, mode_t mode) {
  if (direct) {
    int fd = open(path.c_str(), flags | O_DIRECT, mode);
    if (fd >= 0 || errno != EINVAL) return fd;
  }
  return open(path.c_str(), flags, mode);
}

// Opens or creates the file as the flags say; a file it creates gets the
// mode the access list gives it, and one that was there keeps its own, as
// a list only applies to a new file. Creation is tried exclusively so that
// the two cases are told apart even while another process races us.
int CreateByAccessList(const std::string& path, int flags, bool direct, const void* attributes) {
  for (int tries = 0; tries < 8; ++tries) {
    int fd = OpenFile(path, flags | O_EXCL, direct, 0600);
    if (fd >= 0) {
      struct stat info;
      if (fstat(fd, &info) == 0) fchmod(fd, zk::ModeFromAccessList(attributes, info.st_uid, info.st_gid));
      return fd;
    }
    if (errno != EEXIST || (flags & O_EXCL)) return -1;
    fd = OpenFile(path, flags & ~O_CREAT, direct, 0);
    if (fd >= 0 || errno != ENOENT) return fd;
  }
  return -1;
}

uint64_t SizeOf(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return UINT64_MAX;
  return (uint64_t)info.st_size;
}

// A mapping handle over the named object, created or joined. Whatever the
// caller's security attributes say, the object stays the owner's alone.
HANDLE NamedMapping(const char* name, bool create, bool writable, uint32_t size) {
  zk::SharedName shared;
  if (!zk::NameSharedObject(name, &shared)) return (HANDLE)0;
  bool existed = false;
  int fd = zk::OpenSharedObject(shared, create, size, &existed);
  if (fd < 0) return (HANDLE)0;
  auto file = std::make_shared<NamedShareObject>(fd, std::move(shared));
  uint64_t current = SizeOf(fd);
  if (current == UINT64_MAX) {
    zk::SetLastErrorFromErrno();
    return (HANDLE)0;
  }
  if (current == 0) return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
  HANDLE handle = zk::RegisterHandle(std::make_shared<MappingObject>(file, writable, current));
  if (handle) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

}  // namespace

extern "C" {

HANDLE CreateFileA(LPCSTR lpFileName, DWORD dwDesiredAccess, DWORD, LPVOID lpSecurityAttributes,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE) {
  if (!lpFileName) return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  // "COMn" names a serial port, not a file of that name.
  if (int port = zk::serial::PortNumberOf(lpFileName)) return zk::serial::OpenPort(port, dwDesiredAccess);
  bool reads = (dwDesiredAccess & GENERIC_READ) != 0;
  bool writes = (dwDesiredAccess & GENERIC_WRITE) != 0;
  int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (dwCreationDisposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    default: return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  }
  if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
  flags |= O_CLOEXEC;
  std::string path = ZkNativePath(lpFileName);
  const bool direct = (dwFlagsAndAttributes & FILE_FLAG_NO_BUFFERING) != 0;
  int fd = -1;
  if ((flags & O_CREAT) && zk::CarriesAccessList(lpSecurityAttributes))
    fd = CreateByAccessList(path, flags, direct, lpSecurityAttributes);
  else
    fd = OpenFile(path, flags, direct, 0666);
  if (fd < 0) {
    zk::SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    close(fd);
    // A folder opens only as a directory handle, for its change reads.
    if (dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) return zk::OpenDirectoryHandle(path);
    return zk::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  HANDLE handle = zk::RegisterHandle(std::make_shared<FileObject>(fd, writes));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh) {
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  uint64_t size = SizeOf(file->Fd);
  if (size == UINT64_MAX) {
    zk::SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  if (lpFileSizeHigh) *lpFileSizeHigh = (DWORD)(size >> 32);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)size;
}

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod) {
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, INVALID_SET_FILE_POINTER);
  int64_t distance = lpDistanceToMoveHigh ? (((int64_t)*lpDistanceToMoveHigh << 32) | (uint32_t)lDistanceToMove)
                                          : (int64_t)lDistanceToMove;
  int whence = dwMoveMethod == FILE_CURRENT ? SEEK_CUR : dwMoveMethod == FILE_END ? SEEK_END : SEEK_SET;
  off64_t reached = lseek64(file->Fd, distance, whence);
  if (reached < 0) {
    zk::SetLastErrorFromErrno();
    return INVALID_SET_FILE_POINTER;
  }
  if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = (LONG)(reached >> 32);
  SetLastError(ERROR_SUCCESS);
  return (DWORD)reached;
}

BOOL SetEndOfFile(HANDLE hFile) {
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  off64_t here = lseek64(file->Fd, 0, SEEK_CUR);
  if (here < 0 || ftruncate64(file->Fd, here) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

HANDLE CreateFileMappingA(HANDLE hFile, LPVOID, DWORD flProtect, DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow,
                          LPCSTR lpName) {
  if (hFile == INVALID_HANDLE_VALUE) {
    // Memory shared by name: there is no file to take the size from.
    DWORD protection = flProtect & 0xFF;
    if (protection != PAGE_READONLY && protection != PAGE_READWRITE) return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
    if (!lpName) return zk::Fail(ERROR_NOT_SUPPORTED, (HANDLE)0);
    if (dwMaximumSizeHigh != 0 || dwMaximumSizeLow == 0 || dwMaximumSizeLow > 0x7FFFFFFFu)
      return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
    return NamedMapping(lpName, true, protection == PAGE_READWRITE, dwMaximumSizeLow);
  }
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, (HANDLE)0);
  if (lpName) return zk::Fail(ERROR_NOT_SUPPORTED, (HANDLE)0);
  DWORD protection = flProtect & 0xFF;
  if (protection != PAGE_READONLY && protection != PAGE_READWRITE) return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
  bool writable = protection == PAGE_READWRITE;
  if (writable && !file->Writable) return zk::Fail(ERROR_ACCESS_DENIED, (HANDLE)0);
  uint64_t current = SizeOf(file->Fd);
  if (current == UINT64_MAX) {
    zk::SetLastErrorFromErrno();
    return (HANDLE)0;
  }
  uint64_t size = ((uint64_t)dwMaximumSizeHigh << 32) | dwMaximumSizeLow;
  if (size == 0) size = current;
  if (size == 0) return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
  if (size > current) {
    if (!writable) return zk::Fail(ERROR_ACCESS_DENIED, (HANDLE)0);
    if (ftruncate64(file->Fd, (off64_t)size) != 0) {
      zk::SetLastErrorFromErrno();
      return (HANDLE)0;
    }
  }
  return zk::RegisterHandle(std::make_shared<MappingObject>(file, writable, size));
}

HANDLE OpenFileMappingA(DWORD dwDesiredAccess, BOOL, LPCSTR lpName) {
  if (!lpName) return zk::Fail(ERROR_INVALID_PARAMETER, (HANDLE)0);
  return NamedMapping(lpName, false, (dwDesiredAccess & FILE_MAP_WRITE) != 0, 0);
}

LPVOID MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                     DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap) {
  std::shared_ptr<MappingObject> mapping = zk::LookupHandleOf<MappingObject>(hFileMappingObject, kMappingKind);
  if (!mapping) return zk::Fail(ERROR_INVALID_HANDLE, (LPVOID) nullptr);
  bool write = (dwDesiredAccess & FILE_MAP_WRITE) != 0;
  if (write && !mapping->Writable) return zk::Fail(ERROR_ACCESS_DENIED, (LPVOID) nullptr);
  uint64_t offset = ((uint64_t)dwFileOffsetHigh << 32) | dwFileOffsetLow;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  if (offset % info.dwAllocationGranularity != 0 || offset >= mapping->Size)
    return zk::Fail(ERROR_INVALID_PARAMETER, (LPVOID) nullptr);
  uint64_t length = dwNumberOfBytesToMap ? (uint64_t)dwNumberOfBytesToMap : mapping->Size - offset;
  if (length > mapping->Size - offset || length > SIZE_MAX) return zk::Fail(ERROR_INVALID_PARAMETER, (LPVOID) nullptr);
  void* view = mmap64(nullptr, (size_t)length, write ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED,
                      mapping->File->Fd, (off64_t)offset);
  if (view == MAP_FAILED) {
    zk::SetLastErrorFromErrno();
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(ViewLock());
  Views()[(uintptr_t)view] = (size_t)length;
  return view;
}

BOOL UnmapViewOfFile(LPCVOID lpBaseAddress) {
  size_t length;
  {
    std::lock_guard<std::mutex> guard(ViewLock());
    auto found = Views().find((uintptr_t)lpBaseAddress);
    if (found == Views().end()) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
    length = found->second;
    Views().erase(found);
  }
  munmap(const_cast<void*>(lpBaseAddress), length);
  return TRUE;
}

SIZE_T ZkViewLength(LPCVOID lpBaseAddress) {
  std::lock_guard<std::mutex> guard(ViewLock());
  auto found = Views().find((uintptr_t)lpBaseAddress);
  return found == Views().end() ? 0 : (SIZE_T)found->second;
}

BOOL FlushViewOfFile(LPCVOID lpBaseAddress, SIZE_T dwNumberOfBytesToFlush) {
  size_t length;
  {
    std::lock_guard<std::mutex> guard(ViewLock());
    auto found = Views().find((uintptr_t)lpBaseAddress);
    if (found == Views().end()) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
    length = found->second;
  }
  if (dwNumberOfBytesToFlush && dwNumberOfBytesToFlush < length) length = dwNumberOfBytesToFlush;
  if (msync(const_cast<void*>(lpBaseAddress), length, MS_SYNC) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"

// ---- reading and writing by handle

namespace {

// One transfer of a whole buffer at a position, retried across interruptions
// and short counts; no lock, no allocation.
template <class Transfer>
BOOL TransferAt(int fd, uint64_t offset, char* buffer, DWORD n, LPDWORD done, Transfer transfer) {
  DWORD moved = 0;
  while (moved < n) {
    ssize_t r = transfer(fd, buffer + moved, n - moved, static_cast<off64_t>(offset + moved));
    if (r < 0 && errno == EINTR) continue;
    // Direct I/O refuses a transfer that is not aligned: the descriptor goes
    // on buffered.
    if (r < 0 && errno == EINVAL) {
      int flags = fcntl(fd, F_GETFL);
      if (flags >= 0 && (flags & O_DIRECT) && fcntl(fd, F_SETFL, flags & ~O_DIRECT) == 0) continue;
    }
    if (r <= 0) break;
    moved += static_cast<DWORD>(r);
  }
  if (done) *done = moved;
  return moved == n ? TRUE : FALSE;
}

}  // namespace

extern "C" {

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPVOID lpOverlapped) {
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
  if (lpOverlapped) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (zk::serial::IsPort(hFile)) {
    DWORD got = 0;
    BOOL done = zk::serial::ReadPort(hFile, lpBuffer, nNumberOfBytesToRead, &got);
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = got;
    return done;
  }
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  // The kernel fills the buffer: its window pages must be present and keep their bytes.
  ZkTouchFaultWindows(lpBuffer, nNumberOfBytesToRead, TRUE);
  char* buffer = static_cast<char*>(lpBuffer);
  DWORD got = 0;
  while (got < nNumberOfBytesToRead) {
    ssize_t r = read(file->Fd, buffer + got, nNumberOfBytesToRead - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) {
      zk::SetLastErrorFromErrno();
      if (lpNumberOfBytesRead) *lpNumberOfBytesRead = got;
      return FALSE;
    }
    if (r == 0) break;
    got += static_cast<DWORD>(r);
  }
  if (lpNumberOfBytesRead) *lpNumberOfBytesRead = got;
  return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPVOID lpOverlapped) {
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
  if (lpOverlapped) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (zk::serial::IsPort(hFile)) {
    DWORD put = 0;
    BOOL done = zk::serial::WritePort(hFile, lpBuffer, nNumberOfBytesToWrite, &put);
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = put;
    return done;
  }
  std::shared_ptr<FileObject> file = LookFile(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!file->Writable) return zk::Fail(ERROR_ACCESS_DENIED, FALSE);
  ZkTouchFaultWindows(lpBuffer, nNumberOfBytesToWrite, FALSE);
  const char* buffer = static_cast<const char*>(lpBuffer);
  DWORD put = 0;
  while (put < nNumberOfBytesToWrite) {
    ssize_t r = write(file->Fd, buffer + put, nNumberOfBytesToWrite - put);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r < 0) zk::SetLastErrorFromErrno();
      else SetLastError(ERROR_WRITE_FAULT);
      if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = put;
      return FALSE;
    }
    put += static_cast<DWORD>(r);
  }
  if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = put;
  return TRUE;
}

INT_PTR ZkFileIoToken(HANDLE hFile) {
  std::shared_ptr<FileObject> file = LookFile(hFile);
  return file ? file->Fd : -1;
}

BOOL ZkReadAt(INT_PTR token, DWORD64 offset, LPVOID buffer, DWORD n, LPDWORD done) {
  return TransferAt(static_cast<int>(token), offset, static_cast<char*>(buffer), n, done,
                    [](int fd, char* p, size_t count, off64_t at) { return pread64(fd, p, count, at); });
}

BOOL ZkWriteAt(INT_PTR token, DWORD64 offset, LPCVOID buffer, DWORD n, LPDWORD done) {
  return TransferAt(static_cast<int>(token), offset, const_cast<char*>(static_cast<const char*>(buffer)), n, done,
                    [](int fd, char* p, size_t count, off64_t at) { return pwrite64(fd, p, count, at); });
}

}  // extern "C"
