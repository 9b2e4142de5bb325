// zkpresent.h: how the process's windows reach a display.
//
// Windows are headless unless the environment names a display: with
// DISPLAY set and ZELK_DISPLAY not "headless", the visible top-level
// windows are shown there (docs/platform.md, "Presentation on X11").
#ifndef ZELK_PLATFORM_ZKPRESENT_H
#define ZELK_PLATFORM_ZKPRESENT_H

#include <windows.h>

extern "C" {

// Unattended (a batch run): no window of the process is shown on a
// display, whatever it asks for; boxes answer unseen.
void ZkSetUnattended(BOOL unattended);
BOOL ZkIsUnattended(void);
// Whether a presenter shows the windows on a display now.
BOOL ZkIsPresenting(void);
// Brings the windows of another program on the display to the front;
// FALSE when nothing is shown there (headless, a batch run, no such window).
BOOL ZkRaiseProcessWindows(DWORD processId);

}  // extern "C"

#endif
