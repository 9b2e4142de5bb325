// The checked writes through a CapPtr: the String or Buffer whose bytes a
// capture pointer was made over is held by the pointer's field Area, so that
// it stays alive while the pointer does.
//
// A script may write any number into CapPtr.Addr and Len; native code never
// writes to an address only because the script says so. Before each write
// the area is asked again for its bytes as they are now, and the write goes
// ahead only when Addr lies within them and the bytes to write end inside
// them. A pointer made from an object's GetAddress names memory whose
// extent the extension cannot know, so nothing is written through it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "MediaFrame.h"

// The bytes at the CapPtr's Addr that `bytes` bytes may fill, or null with
// core error 9 (ERR_OUT_OF_BUFFER) reported at the source position: when
// the value is no CapPtr made by its constructors, when Addr lies outside
// the area it was made over, or when the bytes would pass the area's end.
uint8_t* CapturePointerTarget(Variable& capPtr, size_t bytes, int32_t line, const char* file);
