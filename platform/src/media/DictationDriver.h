// Layer-internal: the "DictCtrl" driver of the media control interface, a
// dictation microphone without hardware behind it.
//
// The microphone is section [DictCtrl] of the media settings file: key
// Events names a FIFO or file of event numbers (decimal, separated by white
// space; a number counts once something follows it), key Lights a file to
// which every light command appends its code as a line. Without Events
// there is no microphone and opening the type fails. Every open is a device
// of its own (the type is shareable); one reader thread follows the events
// while any device has a window registered and posts each event to all of
// them. The media control interface calls these with its table's lock held.
#ifndef ZELK_PLATFORM_SRC_MEDIA_DICTATIONDRIVER_H
#define ZELK_PLATFORM_SRC_MEDIA_DICTATIONDRIVER_H

#include <windows.h>
#include <mmsystem.h>

namespace zk {
namespace media {

bool IsDictationType(const char* type);
// Opens a device under the id the interface gave it.
MCIERROR OpenDictation(MCIDEVICEID id);
bool IsDictationDevice(MCIDEVICEID id);
// The driver's commands and MCI_CLOSE on one of its devices.
MCIERROR DictationCommand(MCIDEVICEID id, UINT message, DWORD_PTR flags, DWORD_PTR parameters);
void CloseAllDictation();

}  // namespace media
}  // namespace zk

#endif
