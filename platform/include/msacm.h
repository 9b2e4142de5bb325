// msacm.h: the compression-manager part of the platform layer (wave formats
// beyond PCM, conversion streams) for callers that include it beside
// <windows.h>, as Win32 code does.
#ifndef ZELK_PLATFORM_MSACM_H
#define ZELK_PLATFORM_MSACM_H

#include "platform/winacm.h"

#endif
