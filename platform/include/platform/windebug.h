// Debugger output. There is no debugger channel on Linux: OutputDebugStringA
// writes the text, unchanged and without an added line end, to standard error.
#ifndef ZELK_PLATFORM_WINDEBUG_H
#define ZELK_PLATFORM_WINDEBUG_H

#include "platform/wintypes.h"

extern "C" {

void OutputDebugStringA(LPCSTR lpOutputString);

}  // extern "C"

#endif
