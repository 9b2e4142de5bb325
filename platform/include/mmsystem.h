// mmsystem.h: the sound-device part of the platform layer for callers that
// include it beside <windows.h>, as Win32 code does.
#ifndef ZELK_PLATFORM_MMSYSTEM_H
#define ZELK_PLATFORM_MMSYSTEM_H

#include "platform/winmm.h"

#endif
