// Layer-internal: the directory handles of CreateFileA (see
// platform/windirwatch.h for what they do).
#ifndef ZELK_PLATFORM_SRC_FILES_DIRECTORYCHANGES_H
#define ZELK_PLATFORM_SRC_FILES_DIRECTORYCHANGES_H

#include <windows.h>

#include "platform/windirwatch.h"

#include <string>
#include <vector>

namespace zk {
// A handle on the folder at the native path, or INVALID_HANDLE_VALUE.
HANDLE OpenDirectoryHandle(const std::string& native_path);
// Before the handle's first read: a subtree read watches at most `budget`
// folders, breadth first, on the folder's own file system (0: no limit).
bool LimitDirectoryWatch(HANDLE directory, DWORD budget);
// The folders the handle watches now, relative to its own ("" for itself,
// '\' between parts), for the tests of the budget.
std::vector<std::string> WatchedFolders(HANDLE directory);
}  // namespace zk

#endif
