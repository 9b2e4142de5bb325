// The walk over one batch of change records, as a completed directory read
// leaves them in the watch's 4096-byte buffer.
//
// Records are FILE_NOTIFY_INFORMATION: next-entry offset, action, name
// length in bytes, UTF-16 name. The walk trusts nothing: it ends at a next
// offset of 0, at one that leads outside the batch, and at a record whose
// header or name would reach past it, so a damaged batch can cost events
// but never reads outside the bytes the read returned.
//
// A rename whose old name is the last record of a batch is carried: the
// record is moved to the start of the buffer and the next read goes in
// behind it (CarryReadOffset, 4-byte aligned as reads must be), so the next
// batch starts with the carried old name and then the read's records.
#pragma once

#include <windows.h>

#include <string>

class ChangeSink;

constexpr DWORD kChangeBufferSize = 4096;
// The longest name taken from one record: 260 UTF-16 units.
constexpr DWORD kMaxChangeNameBytes = 520;

// The native path of the name below the directory: the directory in its
// native form (a drive letter standing for the root, "/" separators), a "/"
// unless it already ends in one, and the name with "/" for its separators.
// Every path the watcher hands out is made here.
std::string JoinChangePath(const std::string& directory, const std::string& name);

// Delivers the records of buffer[0, batchBytes) to sink as full paths below
// directory: 1 added, 2 removed, 3 modified, 4 with the following 5
// renamed; a 5 alone and unknown actions are skipped. An old name followed
// by a record other than its new name was half a rename: reported removed.
// Answers the size of the carried old-name record now at the start of the
// buffer (12 + its name length), 0 when none; one too long to leave the
// next read room for its partner is reported removed instead. Above
// kChangeBufferSize, batchBytes is cut to it.
DWORD WalkChangeBatch(BYTE* buffer, DWORD batchBytes, const std::string& directory, ChangeSink& sink);

// Where the next read starts behind a carried record of that size, and
// the offset the carried record's next-entry field gets, so that the walk
// goes on into what the read brings.
inline DWORD CarryReadOffset(DWORD carried) { return (carried + 3u) & ~3u; }
