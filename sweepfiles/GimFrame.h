// What the handlers of the GIM file extension share: the module handle
// behind its error base, the error table and its reporter.
//
// A report goes to the run time as the module's error base plus the local
// code. While the run time answers the base 65535 (no table of this module
// registered) nothing is reported, and neither while it answers 0, where
// base + code would name one of the core's own errors.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "ZelkExtension.h"

// The local codes of the module's error table.
enum : int32_t {
  GIM_READ = 0,
  GIM_WRITE = 1,
};

// The handle the loader gave sweepfiles.
HMODULE GimModule();

// The error table of ordinal 4, ended by the null-text record.
const ZkErrorRecord* GimErrorTable();

// Reports the local code with the text.
void GimError(int32_t code, const char* text);
