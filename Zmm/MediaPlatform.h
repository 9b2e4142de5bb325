// The sound-device and compression-manager parts of the platform layer
// together. Both declare WAVEFORMATEX; the compression manager's header
// skips its own when told the record is already there.
#pragma once

#include <windows.h>

#include "platform/winmm.h"
#ifndef _WAVEFORMATEX_
#define _WAVEFORMATEX_
#endif
#include "platform/winacm.h"
