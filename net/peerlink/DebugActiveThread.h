// The active thread of the debug and log connectors: one process-wide
// 32-bit word naming the script thread on which debugger requests and step
// commands are carried out.
//
// All ones means "not set"; whoever reads it for use through
// GetActiveThreadID replaces that by the main processor's thread, so the
// main thread is the target until a debugger or a host names another. The
// word is read and written from any thread without a lock: it is only ever
// replaced whole.
#pragma once

#include <stdint.h>

enum : uint32_t { kActiveThreadUnset = 0xFFFFFFFFu };

// The active thread; when it is not set it becomes the main processor's
// thread first (the word stays unset while no registry exists).
uint32_t GetActiveThreadID();
void SetActiveThreadID(uint32_t threadID);
// The word as it is, unset included.
uint32_t PeekActiveThreadID();
