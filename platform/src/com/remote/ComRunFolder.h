// Where the local-server transport of a user lives, and its sockets.
//
// Every process that serves objects listens on one Unix socket, "p<pid>.sock",
// in a folder of the user's own: $ZELK_COM_RUNDIR when set (tests), else
// "zelk-com" under $XDG_RUNTIME_DIR, else /tmp/zelk-com-<uid>. The folder is
// made 0700 and refused when it is not a real folder owned by the user with
// no access for others, so nobody else can place or reach a socket there.
// Beside the sockets lie small directory entries, one file per published
// class ("class-{CLSID}") and per running object ("active-{CLSID}"), each the
// text "<pid> <cookie>\n" of the process that owns it; they are written
// under a temporary name and renamed, so a reader sees a whole entry or none.
// Both ends of a connection check the other's user with SO_PEERCRED.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/wincomobj.h"
#include "platform/wincomactivate.h"

namespace zk::comremote {

// The folder, made and checked; RPC_E_ACCESS_DENIED when it is not safe.
HRESULT RunFolder(std::string* path);
std::string SocketPath(const std::string& folder, pid_t pid);

struct DirectoryEntry {
  pid_t pid = 0;
  DWORD cookie = 0;
};
// "class-{...}" / "active-{...}" for a CLSID.
std::string EntryName(const char* kind, REFCLSID clsid);
bool WriteEntry(const std::string& folder, const std::string& name, const DirectoryEntry& entry);
bool ReadEntry(const std::string& folder, const std::string& name, DirectoryEntry* entry);
// Removes the entry only while it still names the given process and cookie,
// so that a newer owner's entry is kept.
void RemoveEntryIf(const std::string& folder, const std::string& name, const DirectoryEntry& entry);
// Whether the process of an entry may still live (it exists or cannot be probed).
bool ProcessMayLive(pid_t pid);

// A listening socket at the path, reachable by the user alone; -1 on failure.
int ListenAt(const std::string& path);
// Accepts one peer of the listening socket and greets it: Hello for a peer
// of the same user, Refused (and closed) otherwise. -1 when nothing usable
// came; *peer is its process.
int AcceptPeer(int listener, pid_t* peer);
// Connects to the listening socket of a process and waits (bounded) for its
// greeting. RPC_E_ACCESS_DENIED when either side's user check fails,
// CO_E_SERVER_EXEC_FAILURE when nobody listens there.
HRESULT ConnectTo(const std::string& path, int* fd, pid_t* peer);

// The whole of one frame after its count, or false at the end of the stream,
// on an error or for a count out of bounds.
bool ReadFrame(int fd, std::string* frame);
bool WriteAll(int fd, const std::string& bytes);

}  // namespace zk::comremote
