// Reading and writing by handle, direct I/O, deleting, temporary names, the
// positional transfers, and buffers in paged windows.
#include <windows.h>

#include "platform/winfileio.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// Read at run time because page size differs between machines; the offsets, lengths and window
// sizes below are built from it and hold for any page size.
const DWORD kPage = static_cast<DWORD>(sysconf(_SC_PAGESIZE));

// Opens with read sharing and no security attributes, so each test states just access, disposition
// and flags. HANDLE is an integer type here, which is why the template argument is 0 and a made-up
// number can stand for a bad handle.
HANDLE OpenFile(const std::string& path, DWORD access, DWORD disposition, DWORD flags = FILE_ATTRIBUTE_NORMAL) {
  return CreateFileA(path.c_str(), access, FILE_SHARE_READ, nullptr, disposition, flags, 0);
}

TEST(FileIoTest, ReadsAndWritesGoOnFromTheFilePointer) {
  TempFolder folder;
  HANDLE file = OpenFile(folder / "data", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  // Starts at a value no call here returns, so a write that leaves the count alone shows up.
  DWORD done = 99;
  EXPECT_TRUE(WriteFile(file, "hello ", 6, &done, nullptr));
  EXPECT_EQ(6u, done);
  EXPECT_TRUE(WriteFile(file, "world", 5, &done, nullptr));
  // An empty write succeeds and must set the count to 0, not leave the 5 of the write before; the
  // size stays 6 + 5 = 11.
  EXPECT_TRUE(WriteFile(file, "", 0, &done, nullptr));
  EXPECT_EQ(0u, done);
  EXPECT_EQ(11u, GetFileSize(file, nullptr));
  EXPECT_EQ(6u, SetFilePointer(file, 6, nullptr, FILE_BEGIN));
  char text[16] = {0};
  // Asks for 16 bytes where 5 are left after offset 6: a short read still succeeds. The zeroed
  // array supplies the terminator EXPECT_STREQ needs.
  EXPECT_TRUE(ReadFile(file, text, sizeof text, &done, nullptr));
  EXPECT_EQ(5u, done);
  EXPECT_STREQ("world", text);
  // At the end: success with nothing read.
  EXPECT_TRUE(ReadFile(file, text, sizeof text, &done, nullptr));
  EXPECT_EQ(0u, done);
  EXPECT_TRUE(CloseHandle(file));
  EXPECT_EQ("hello world", folder.Read("data"));

  HANDLE reading = OpenFile(folder / "data", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(INVALID_HANDLE_VALUE, reading);
  // The file itself may be written, but this handle was opened for reading only, and that decides.
  EXPECT_FALSE(WriteFile(reading, "x", 1, &done, nullptr));
  EXPECT_EQ(ERROR_ACCESS_DENIED, GetLastError());
  EXPECT_EQ(0u, done);
  CloseHandle(reading);
  EXPECT_FALSE(ReadFile(0x12345, text, 1, &done, nullptr));
  EXPECT_EQ(ERROR_INVALID_HANDLE, GetLastError());
}

TEST(FileIoTest, UnbufferedFilesTakePageAlignedTransfersOnAnyFileSystem) {
  // /tmp may be tmpfs (no direct I/O: buffered) or a disk (direct I/O).
  TempFolder folder;
  const DWORD flags = FILE_FLAG_WRITE_THROUGH | FILE_FLAG_NO_BUFFERING | FILE_ATTRIBUTE_NORMAL;
  // 0x80000000 for write-through, 0x20000000 for no buffering and 0x80 for normal make 0xA0000080.
  ASSERT_EQ(0xA0000080u, flags);
  HANDLE file = OpenFile(folder / "direct", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, flags);
  ASSERT_NE(INVALID_HANDLE_VALUE, file);
  void* block = nullptr;
  // Direct I/O wants the memory address, the file offset and the length aligned, so the block
  // starts on a page and each transfer below uses whole pages.
  ASSERT_EQ(0, posix_memalign(&block, kPage, 2 * kPage));
  memset(block, 0x5A, 2 * kPage);
  INT_PTR token = ZkFileIoToken(file);
  ASSERT_GE(token, 0);
  DWORD done = 0;
  // Writing at offset kPage in an empty file leaves page 0 as a hole that reads as zeros, and ends
  // the file at 1 + 2 = 3 pages.
  EXPECT_TRUE(ZkWriteAt(token, kPage, block, 2 * kPage, &done));
  EXPECT_EQ(2 * kPage, done);
  EXPECT_EQ(3 * kPage, GetFileSize(file, nullptr));
  // Cleared so that the 0x5A found after the read can only have come from the file.
  memset(block, 0, 2 * kPage);
  // Covers the hole and the first written page, so the change from 0 to 0x5A falls exactly at
  // block[kPage].
  EXPECT_TRUE(ZkReadAt(token, 0, block, 2 * kPage, &done));
  EXPECT_EQ(0, static_cast<unsigned char*>(block)[kPage - 1]);
  EXPECT_EQ(0x5A, static_cast<unsigned char*>(block)[kPage]);
  // Beyond the end: the bytes that were there, and FALSE.
  EXPECT_FALSE(ZkReadAt(token, 2 * kPage, block, 2 * kPage, &done));
  // Of pages 2 and 3 only page 2 exists. Unlike ReadFile, which calls a short read a success,
  // ZkReadAt answers FALSE but still reports the bytes it got.
  EXPECT_EQ(kPage, done);
  EXPECT_EQ(-1, ZkFileIoToken(0x12345));
  CloseHandle(file);
  free(block);
}

TEST(FileIoTest, TemporaryNamesAreNewOwnerOnlyFilesWithTheirNumber) {
  TempFolder folder;
  char first[MAX_PATH], second[MAX_PATH];
  UINT a = GetTempFileNameA(folder.Path().c_str(), "zk_", 0, first);
  // Only three characters of the prefix count, so "zk_XYZ" gives the same pattern as "zk_", and
  // the folder's trailing slash is not doubled.
  UINT b = GetTempFileNameA((folder.Path() + "/").c_str(), "zk_XYZ", 0, second);
  ASSERT_NE(0u, a);
  ASSERT_NE(0u, b);
  EXPECT_NE(std::string(first), std::string(second));
  // Dots in the folder's path are turned into "[.]" first; otherwise each would match any
  // character.
  const std::regex name(std::regex_replace(folder.Path(), std::regex("[.]"), "[.]") + "/zk_[0-9A-F]{4}[.]tmp");
  EXPECT_TRUE(std::regex_match(std::string(first), name)) << first;
  EXPECT_TRUE(std::regex_match(std::string(second), name)) << second;
  char digits[8];
  // The return value is the number in the name, written as four uppercase hex digits.
  snprintf(digits, sizeof digits, "%04X", a);
  EXPECT_NE(std::string::npos, std::string(first).find(digits));
  struct stat info;
  // lstat does not follow links, so the check shows that the name itself is a regular file.
  ASSERT_EQ(0, lstat(first, &info));
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(0600u, info.st_mode & 0777);
  EXPECT_EQ(0, info.st_size);
  // A number given: the name only, nothing made.
  char named[MAX_PATH];
  // Only the low 16 bits of the number count: 0x1002A becomes 0x002A, which is both the answer and
  // the digits in the name.
  EXPECT_EQ(0x2Au, GetTempFileNameA(folder.Path().c_str(), "ab", 0x1002A, named));
  EXPECT_EQ(folder / "ab002A.tmp", std::string(named));
  EXPECT_NE(0, access(named, F_OK));
  // A prefix may not lead out of the folder.
  EXPECT_EQ(0u, GetTempFileNameA(folder.Path().c_str(), "../", 0, named));
  EXPECT_EQ(0u, GetTempFileNameA(folder.Path().c_str(), "zk_", 0, nullptr));
  EXPECT_EQ(0u, GetTempFileNameA((folder / "missing").c_str(), "zk_", 0, named));
  EXPECT_EQ(ERROR_PATH_NOT_FOUND, GetLastError());

  EXPECT_TRUE(DeleteFileA(first));
  EXPECT_NE(0, access(first, F_OK));
  // The name is gone after the first delete, so the second must fail and say why.
  EXPECT_FALSE(DeleteFileA(first));
  EXPECT_EQ(ERROR_FILE_NOT_FOUND, GetLastError());
  EXPECT_FALSE(DeleteFileA(""));
}

// A paged window whose handler fills a page with its number on first touch.
ZK_PAGED_WINDOW gWindow;
// Takes its window from the global because a handler is given nothing but the exception.
// ExceptionInformation[0] is 0 for a read and nonzero for a write; [1] is the address touched.
LONG FillWindowPage(EXCEPTION_POINTERS* pointers) {
  uintptr_t address = pointers->ExceptionRecord->ExceptionInformation[1];
  uintptr_t start = reinterpret_cast<uintptr_t>(gWindow.Start);
  // The subtraction is unsigned: an address below the window wraps to a huge value, so one
  // comparison rejects both sides.
  if (!gWindow.Start || address - start >= gWindow.Size) return EXCEPTION_CONTINUE_SEARCH;
  uintptr_t offset = (address - start) / kPage * kPage;
  // Filled through the second view while the page in Start is still closed, so no one sees it half
  // filled. Offset kPage gives 'b'.
  memset(static_cast<char*>(gWindow.Fill) + offset, static_cast<int>('a' + offset / kPage), kPage);
  bool write = pointers->ExceptionRecord->ExceptionInformation[0] != 0;
  // A page opened by a read stays read-only, so its first write comes here again; the refill then
  // puts back the same letters before the page opens for writing.
  return ZkProtectWindowPages(static_cast<char*>(gWindow.Start) + offset, kPage,
                              write ? PAGE_READWRITE : PAGE_READONLY)
             ? EXCEPTION_CONTINUE_EXECUTION
             : EXCEPTION_CONTINUE_SEARCH;
}

TEST(FileIoTest, BuffersInPagedWindowsAreBroughtInBeforeTheKernelSeesThem) {
  TempFolder folder;
  // The size is rounded up to whole pages: 3 pages less 100 bytes gives 3 pages.
  ASSERT_TRUE(ZkCreatePagedWindow(3 * kPage - 100, &gWindow));
  EXPECT_EQ(3 * kPage, gWindow.Size);
  PVOID handler = AddVectoredExceptionHandler(0, FillWindowPage);
  char* start = static_cast<char*>(gWindow.Start);
  HANDLE file = OpenFile(folder / "window", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  DWORD done = 0;
  // The source page was never touched: WriteFile brings it in.
  EXPECT_TRUE(WriteFile(file, start + 10, 20, &done, nullptr));
  EXPECT_EQ(20u, done);
  EXPECT_EQ(std::string(20, 'a'), folder.Read("window"));
  // ReadFile fills part of an untouched page, whose other bytes stay.
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  // Touching page 1 fills it with 'b' first; then the 20 bytes of 'a' land on offsets 5 to 24,
  // leaving 4 and 25 as they were.
  EXPECT_TRUE(ReadFile(file, start + kPage + 5, 20, &done, nullptr));
  EXPECT_EQ(20u, done);
  EXPECT_EQ('b', start[kPage + 4]);
  EXPECT_EQ('a', start[kPage + 5]);
  EXPECT_EQ('b', start[kPage + 25]);
  // Without the touch, the kernel refuses the closed page.
  errno = 0;
  // The token is used here as a plain descriptor. A bad address met inside a system call gives
  // EFAULT instead of a fault in the process, so the handler never runs and page 2 stays closed.
  EXPECT_EQ(-1, write(ZkFileIoToken(file), start + 2 * kPage, 4));
  EXPECT_EQ(EFAULT, errno);
  CloseHandle(file);
  RemoveVectoredExceptionHandler(handler);
  // Destroying clears Start, which makes the handler's range test fail and the second destroy
  // return FALSE.
  EXPECT_TRUE(ZkDestroyPagedWindow(&gWindow));
  EXPECT_EQ(nullptr, gWindow.Start);
  EXPECT_FALSE(ZkDestroyPagedWindow(&gWindow));
}

// The iterator's own descriptor on the folder is counted too, but equally in both calls, so
// comparing two counts still works.
int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

TEST(FileIoTest, PagedWindowsHoldNoDescriptors) {
  int before = OpenDescriptors();
  // With this many windows, one descriptor kept by each would raise the count by 200.
  std::vector<ZK_PAGED_WINDOW> windows(200);
  for (ZK_PAGED_WINDOW& window : windows) ASSERT_TRUE(ZkCreatePagedWindow(kPage, &window));
  EXPECT_EQ(before, OpenDescriptors());
  // The two views still show one memory.
  static_cast<char*>(windows[7].Fill)[5] = 'm';
  // No handler is installed here, so the page must be opened before Start is read.
  ASSERT_TRUE(ZkProtectWindowPages(windows[7].Start, kPage, PAGE_READONLY));
  EXPECT_EQ('m', static_cast<char*>(windows[7].Start)[5]);
  for (ZK_PAGED_WINDOW& window : windows) EXPECT_TRUE(ZkDestroyPagedWindow(&window));
}

}  // namespace
