// Layer-internal: the names of privileges and logon rights, shared by the
// token calls and the policy calls that write the rights store.
#ifndef ZELK_PLATFORM_SRC_SECURITY_PRIVILEGES_H
#define ZELK_PLATFORM_SRC_SECURITY_PRIVILEGES_H

#include <windows.h>

#include <sys/types.h>

#include <string>

namespace zk {

// A token of the user `uid` with all access, apart from the process's own
// (what LogonUserA hands out); 0 when the handle table is full.
HANDLE OpenUserToken(uid_t uid);

// The exact name of a privilege or logon right, compared without case; empty
// when there is none of that name.
std::string CanonicalRightName(const std::string& name);

}  // namespace zk

#endif
