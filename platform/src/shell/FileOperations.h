// Layer-internal: the pieces of SHFileOperationA (platform/winfileop.h).
//
// Every piece works on native paths and answers 0 or a Win32 error code;
// none asks questions or shows boxes, which is the operation's part
// (FileOperations.cpp). File contents pass only through ReadSome and
// WriteAll, and the renames of moves only through MoveRename, so that the
// test hooks reach every transfer and every move.
#ifndef ZELK_PLATFORM_SRC_SHELL_FILEOPERATIONS_H
#define ZELK_PLATFORM_SRC_SHELL_FILEOPERATIONS_H

#include <windows.h>

#include <sys/types.h>

#include <string>

namespace zk {
namespace fileops {

// read(2) and a loop of write(2), failing as the I/O hook says.
ssize_t ReadSome(int fd, void* buffer, size_t size);
bool WriteAll(int fd, const void* buffer, size_t size);

// rename(2) of a move, EXDEV while the cross-device hook is on; without
// replace an existing target fails with EEXIST. -1 with errno, or 0.
int MoveRename(const std::string& from, const std::string& to, bool replace);

// Copies a file, a symbolic link (as a link) or a whole folder to `target`,
// through a temporary name beside it renamed into place at the end. An
// existing target is replaced only when `replace` is set, and only a file
// or link (never a folder); on failure nothing of the copy is left.
DWORD CopyWhole(const std::string& source, const std::string& target, bool replace);

// Removes a file, a link or a folder with everything in it, never
// following links.
DWORD RemoveTree(const std::string& path);

// Moves the item into the trash (see winfileop.h): 0, or the code of why
// the trash cannot take it (the item is then untouched).
DWORD MoveToTrash(const std::string& path);

// The progress window of an operation owned by a window: a caption (the
// caller's title with FOF_SIMPLEPROGRESS, else "Copying..." and the like)
// and one line naming the item being worked on (left empty with
// FOF_SIMPLEPROGRESS). Nothing with FOF_SILENT or without an owner window.
class ProgressWindow {
 public:
  ProgressWindow(HWND owner, UINT func, WORD flags, LPCSTR title);
  ~ProgressWindow();
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;
  void Item(const std::string& name);

 private:
  HWND window_ = 0;
  HWND line_ = 0;
  bool names_ = false;
};

// The folder part ("" for a bare name) and the last part of a native path
// without a trailing '/'.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

}  // namespace fileops
}  // namespace zk

#endif
