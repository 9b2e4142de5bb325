// Layer-internal: serial ports behind file handles (see platform/wincomm.h).
//
// CreateFileA, ReadFile and WriteFile hand a COM name or a port handle over
// to the functions here. The translation between a DCB and termios, and the
// error word made from the device's error counters, are plain functions of
// their records, so that they can be checked without a device.
#ifndef ZELK_PLATFORM_SRC_SERIAL_SERIALPORTS_H
#define ZELK_PLATFORM_SRC_SERIAL_SERIALPORTS_H

#include <windows.h>

#include <linux/serial.h>
#include <termios.h>

#include <string>

#include "platform/wincomm.h"

namespace zk {
namespace serial {

// The port number n of "COMn" or "\\.\COMn" (any case, n from 1 to 255), or
// 0 when the name names no port.
int PortNumberOf(const char* name);

// The device of port n: key COMn of [SerialPorts] in the media settings
// file, /dev/ttyS<n-1> without one.
std::string DeviceOf(int number);

// Opens port n for the GENERIC_READ / GENERIC_WRITE access given; the handle,
// or INVALID_HANDLE_VALUE with the last error (ERROR_FILE_NOT_FOUND for a
// missing device or one that is no terminal, ERROR_ACCESS_DENIED for a port
// in use).
HANDLE OpenPort(int number, DWORD access);

bool IsPort(HANDLE handle);
BOOL ReadPort(HANDLE handle, void* buffer, DWORD count, DWORD* done);
BOOL WritePort(HANDLE handle, const void* buffer, DWORD count, DWORD* done);

// The DCB fields termios holds written into `settings`, the others left as
// they were; false (nothing changed) for a setting termios cannot express.
bool ApplyDcb(const DCB& dcb, struct termios* settings);
// The DCB fields termios holds read from `settings` into `dcb`; the other
// fields stay. Without CRTSCTS an RTS handshake reads back as RTS on.
void ReadDcb(const struct termios& settings, DCB* dcb);

// The CE_* error word for what the counters counted between two readings.
DWORD ErrorsBetween(const struct serial_icounter_struct& before, const struct serial_icounter_struct& after);

}  // namespace serial
}  // namespace zk

#endif
