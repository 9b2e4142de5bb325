// Layer-internal: Win32 views of stat(2) results.
#ifndef ZELK_PLATFORM_SRC_FILEINFO_H
#define ZELK_PLATFORM_SRC_FILEINFO_H

#include <windows.h>

#include <sys/stat.h>

namespace zk {

// FILE_ATTRIBUTE_* of an entry named `name` (its last path part) with status
// `st`: folders are DIRECTORY; names starting with a dot (other than "." and
// "..") are HIDDEN, as Linux tools treat them; entries their owner may not
// write are READONLY; anything with none of these is NORMAL.
DWORD FileAttributes(const char* name, const struct stat& st);

// A Linux time as a FILETIME (100 ns units since 1601).
FILETIME FileTimeOf(const struct timespec& time);

}  // namespace zk

#endif
