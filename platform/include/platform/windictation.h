// windictation.h: the media control driver of the dictation microphone,
// device type "DictCtrl". A script's microphone object opens it with
// MCI_OPEN (MCI_OPEN_TYPE | MCI_OPEN_SHAREABLE), registers a window for the
// button events and switches the lights through the three commands below.
// The driver posts MM_DICT_BUTTON to every registered window, wParam the
// device id it was registered on and lParam the event number (its low 16
// bits are what a button event is known by).
#ifndef ZELK_PLATFORM_WINDICTATION_H
#define ZELK_PLATFORM_WINDICTATION_H

#include <windows.h>

#include "platform/winmm.h"

#define MCI_DICT_REGISTER 0x0C00u    // MCI_GENERIC_PARMS: dwCallback is the window
#define MCI_DICT_UNREGISTER 0x0C01u  // no parameters
#define MCI_DICT_SET_LIGHT 0x0C03u   // MCI_DICT_LIGHT_PARMS with MCI_DICT_LIGHT
#define MCI_DICT_LIGHT 0x00010000u
#define MM_DICT_BUTTON 0x0700u

typedef struct tagMCI_DICT_LIGHT_PARMS {
  DWORD_PTR dwCallback;  // 0
  DWORD dwLight;         // the light code
} MCI_DICT_LIGHT_PARMS, *LPMCI_DICT_LIGHT_PARMS;

#endif
