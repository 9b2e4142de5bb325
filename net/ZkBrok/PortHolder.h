// Who holds a listening TCP port: the recovery of a broker whose port is
// taken may end only another broker of the same user that holds the port.
//
// The holder is found as the kernel lists it for this network: the socket
// inode of the listening entry of /proc/net/tcp, then the process whose
// descriptors lead to that inode. The recovery script ends "the first
// process named zkbrok" of the system's process list (ascending process
// IDs, the executable's file name compared without case), so the script
// may run only when that first process is the holder.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace zkbrok {

// The processes whose listening IPv4 sockets keep the port on `address`
// (network order; 0 for every address) from being bound: those listening
// on that address or on every address, or, for every address, any.
std::vector<pid_t> PortHolders(int port, uint32_t address);
// The first of them, 0 when there is none.
pid_t ListeningProcess(int port, uint32_t address = 0);
// The first process (by ID) whose executable's file name equals `name`
// without case; 0 when there is none.
pid_t FirstProcessNamed(const std::string& name);
// Whether the recovery may end the first "zkbrok": it holds the port on
// that address, it belongs to this user, and it is not this process.
bool RecoveryMayEnd(int port, uint32_t address);

}  // namespace zkbrok
