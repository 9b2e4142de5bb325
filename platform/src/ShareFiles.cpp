// Files that back shared memory buffers (see platform/winshare.h): owner-only
// creation, guarded joins, and a shared lock per handle that tells the last
// handle of a file that it may remove it.
#include "platform/winshare.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include <windows.h>

#include "HandleTable.h"
#include "LastError.h"

namespace {

// Beyond the kinds of the other modules, as those of FileMapping.cpp are.
const zk::HandleKind kShareFileKind = static_cast<zk::HandleKind>(0x1003);

class ShareFile : public zk::KernelObject {
 public:
  ShareFile(int fd, std::string path) : zk::KernelObject(kShareFileKind), Fd(fd), Path(std::move(path)) {}
  ~ShareFile() override {
    if (Fd >= 0) close(Fd);
  }
  // Closed only through ZkCloseShareFile, which may remove the file.
  bool ClosesWithCloseHandle() const override { return false; }
  int Fd;                  // the open descriptor, owned; holds a shared flock
  const std::string Path;  // the native name it was opened under
};

std::shared_ptr<ShareFile> Look(HANDLE handle) { return zk::LookupHandleOf<ShareFile>(handle, kShareFileKind); }

// Registers the descriptor after taking its shared lock; closes it on failure.
HANDLE Register(int fd, const std::string& path) {
  if (flock(fd, LOCK_SH) != 0) {
    zk::SetLastErrorFromErrno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE handle = zk::RegisterHandle(std::make_shared<ShareFile>(fd, path));
  return handle ? handle : INVALID_HANDLE_VALUE;
}

}  // namespace

extern "C" {

HANDLE ZkCreateShareFile(LPCSTR lpFileName, DWORD dwSize) {
  if (!lpFileName || !*lpFileName) return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  if (dwSize > 0x7FFFFFFFu) return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
  std::string path = ZkNativePath(lpFileName);
  // O_EXCL also refuses a symbolic link that stands where the file would go.
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return zk::Fail(ERROR_FILE_EXISTS, INVALID_HANDLE_VALUE);
    zk::SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  if (ftruncate64(fd, (off64_t)dwSize) != 0) {
    zk::SetLastErrorFromErrno();
    close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return Register(fd, path);
}

HANDLE ZkOpenShareFile(LPCSTR lpFileName, BOOL bOwnerOnly) {
  if (!lpFileName || !*lpFileName) return zk::Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  std::string path = ZkNativePath(lpFileName);
  // O_NONBLOCK keeps a FIFO planted under the name from blocking the open.
  int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ELOOP) return zk::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    zk::SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  struct stat info;
  bool refused = fstat(fd, &info) != 0 || !S_ISREG(info.st_mode);
  if (!refused && bOwnerOnly) refused = info.st_uid != geteuid() || (info.st_mode & 077) != 0;
  if (refused) {
    close(fd);
    return zk::Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return Register(fd, path);
}

DWORD ZkShareFileSize(HANDLE hFile) {
  std::shared_ptr<ShareFile> file = Look(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, INVALID_FILE_SIZE);
  struct stat info;
  if (fstat(file->Fd, &info) != 0) {
    zk::SetLastErrorFromErrno();
    return INVALID_FILE_SIZE;
  }
  if (info.st_size < 0 || info.st_size > 0x7FFFFFFF) return zk::Fail(ERROR_INVALID_PARAMETER, INVALID_FILE_SIZE);
  return (DWORD)info.st_size;
}

LPVOID ZkMapShareFile(HANDLE hFile, LPDWORD lpLength) {
  if (lpLength) *lpLength = 0;
  DWORD size = ZkShareFileSize(hFile);
  if (size == INVALID_FILE_SIZE) return nullptr;
  if (size == 0) return zk::Fail(ERROR_INVALID_PARAMETER, (LPVOID) nullptr);
  std::shared_ptr<ShareFile> file = Look(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, (LPVOID) nullptr);
  void* view = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, file->Fd, 0);
  if (view == MAP_FAILED) {
    zk::SetLastErrorFromErrno();
    return nullptr;
  }
  if (lpLength) *lpLength = size;
  return view;
}

BOOL ZkUnmapShareFile(LPVOID lpView, DWORD dwLength) {
  if (!lpView || !dwLength) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (munmap(lpView, dwLength) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL ZkFlushShareFile(LPVOID lpView, DWORD dwLength) {
  if (!lpView || !dwLength) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  if (msync(lpView, dwLength, MS_SYNC) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL ZkCloseShareFile(HANDLE hFile, BOOL bRemoveWhenLast) {
  std::shared_ptr<ShareFile> file = Look(hFile);
  if (!file) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  zk::UnregisterHandle(hFile);
  BOOL removed = FALSE;
  // The exclusive lock is granted only when no other descriptor of the file,
  // in this process or another, still holds its shared lock.
  if (bRemoveWhenLast && flock(file->Fd, LOCK_EX | LOCK_NB) == 0) {
    struct stat open, named;
    if (fstat(file->Fd, &open) == 0 && lstat(file->Path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino)
      removed = unlink(file->Path.c_str()) == 0;
  }
  close(file->Fd);
  file->Fd = -1;
  return removed;
}

}  // extern "C"
