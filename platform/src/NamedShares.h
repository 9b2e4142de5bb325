// Layer-internal: the POSIX shared memory objects behind named file
// mappings (CreateFileMappingA with a name, OpenFileMappingA).
//
// A mapping name becomes the object "/zelk.<uid>.<folder id>.<name>". The
// folder is the cross-process folder of the layer (UserRunFolder with
// ZELK_RUNTIME_DIR, subfolder "zelk"), and its id is 16 hexadecimal digits
// drawn at random when the folder is first used and kept in the folder's
// "mappings.id": processes that share a folder share their names, and a
// test with a folder of its own never meets another's objects, even when
// its folder reuses the inode of one removed before. When that folder is not safe the id is "pid<pid>", so the names
// stay inside the process, as the message layer does then.
//
// Objects are made 0600 with O_EXCL and joined only when they belong to the
// effective user and carry no bit for group or others; anything else under
// the name is refused, never reused or removed. Every open descriptor holds
// a shared flock on its object, as the share files of ShareFiles.cpp do, so
// that the descriptor that closes last, in any process, can tell and remove
// the object: a name then lives exactly while somebody holds it, as a
// Windows mapping does. An object that nobody holds (its last holder died)
// is stale: whoever meets it under its name removes it, and the first
// creation of a process in a folder sweeps the folder's stale objects.
// Creating, joining and the last close run under an exclusive flock of
// "mappings.lock" in the folder, so no one can join an object between its
// last holder's check and its removal.
#ifndef ZELK_PLATFORM_SRC_NAMEDSHARES_H
#define ZELK_PLATFORM_SRC_NAMEDSHARES_H

#include <stdint.h>

#include <string>

namespace zk {

struct SharedName {
  std::string Object;  // the shm_open name, "/zelk.<uid>.<folder id>.<name>"
  std::string Folder;  // the cross-process folder; empty when names are process-private
};

// The object name for a mapping name; false with ERROR_INVALID_NAME for an
// empty name, one with '/' or '\', or one too long for the system.
bool NameSharedObject(const char* name, SharedName* out);

// The object as a descriptor that holds its shared lock, or -1 with the last
// error set. With `create` a missing (or stale) object is made with `size`
// zero bytes and *existed set false; an object that is held already is
// joined as it is, with *existed true. Without `create` a missing object is
// ERROR_FILE_NOT_FOUND. Another owner's object, or one open to group or
// others, is ERROR_ACCESS_DENIED.
int OpenSharedObject(const SharedName& name, bool create, uint32_t size, bool* existed);

// Called before the descriptor is closed: removes the object when no other
// descriptor holds it. The descriptor no longer holds its lock afterwards.
void ReleaseSharedObject(int fd, const SharedName& name);

}  // namespace zk

#endif
