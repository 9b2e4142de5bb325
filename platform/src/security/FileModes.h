// Layer-internal: the mode bits that a security descriptor gives a file
// CreateFileA creates (see platform/winacl.h and docs/platform.md).
#ifndef ZELK_PLATFORM_SRC_SECURITY_FILEMODES_H
#define ZELK_PLATFORM_SRC_SECURITY_FILEMODES_H

#include <sys/types.h>

namespace zk {

// Whether the security attributes (a SECURITY_ATTRIBUTES block, or null)
// carry a descriptor with a present, non-null discretionary list: only such
// a list decides a new file's mode; without one the file gets the usual
// 0666 less the umask.
bool CarriesAccessList(const void* securityAttributes);

// The permission bits (read and write, never execute, never write for
// others) that the list of the attributes gives a file of that owner and
// group; 0 when CarriesAccessList does not hold.
mode_t ModeFromAccessList(const void* securityAttributes, uid_t owner, gid_t group);

}  // namespace zk

#endif
