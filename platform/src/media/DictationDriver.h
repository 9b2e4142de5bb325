// Layer-internal: the "DictCtrl" driver of the media control interface, the
// dictation microphone as a Linux input device.
//
// The microphone is section [DictCtrl] of the media settings file. Key
// Device names its event device (/dev/input/eventN), or keys Vendor and
// Product (hexadecimal USB ids) find it through sysfs; its buttons and
// slide switch are read as input records and its lights written as LED
// records (DictationInput.h). Key Events instead names a FIFO or file of
// recorded event numbers (decimal, separated by white space; a number
// counts once something follows it), for demonstrations and tests without
// a microphone. Key Lights names a file to which every light command also
// appends its code as a line. Without a source, or with a device that is
// not there, opening the type fails. Every open is a device of its own
// (the type is shareable); one reader thread follows the events while any
// device has a window registered and posts each event to all of them. The
// media control interface calls these with its table's lock held.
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
