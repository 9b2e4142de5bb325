// Messages kept inside their process by the cross-process message layer.
//
// A message at or above WM_USER crosses to the windows of other processes
// of the user as two 32-bit numbers. One whose parameters are addresses in
// the sending process means nothing elsewhere, and taken from another
// process it would make the receiver use addresses a stranger chose; such
// a message is registered here, and from then on it is neither sent or
// posted to other processes nor taken from them (refused with
// ERROR_ACCESS_DENIED, as the system messages are). Not included by
// <windows.h>.
#pragma once

#include "platform/wintypes.h"

#ifdef __cplusplus
extern "C" {
#endif

void ZkKeepMessageInProcess(UINT message);

#ifdef __cplusplus
}
#endif
