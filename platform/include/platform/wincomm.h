// Serial communication ports: COM1, COM2, ... over Linux terminal devices.
// Included on its own, after <windows.h>, by the code that uses ports.
//
// CreateFileA opens "COMn" (also "\\.\COMn", any case) as the terminal device
// that key COMn of section [SerialPorts] in the media settings file
// (zelkmedia.ini in the Windows folder) names, /dev/ttyS<n-1> without one.
// The port is exclusive: the device is locked with flock and marked
// TIOCEXCL, so a second open, in this process or another, fails with
// ERROR_ACCESS_DENIED as a port in use does on Windows. An open port has no
// line discipline (no echo, no line editing, no character translation), as a
// Windows port has none; its speed, framing and flow control are what the
// device had until SetCommState changes them.
//
// The records keep their 32-bit x86 layouts (DCB 28 bytes, COMMTIMEOUTS 20,
// COMSTAT 12), held by static_asserts. The DCB fields that termios holds
// (speed, byte size, parity, stop bits, parity checking, CTS flow,
// XON/XOFF, the XON, XOFF and end-of-input characters) are read from the
// device every time; the others have no Linux counterpart and are kept by the
// port as the last SetCommState gave them, so that they read back.
//
// ReadFile and WriteFile on a port follow the port's COMMTIMEOUTS: they wait
// in poll, never spin; a time-out ends the call successfully with the bytes
// moved so far (as on Windows). A write is over when its bytes have left the
// output queue; what its time-out left unsent is dropped, so that the count
// answered is what went out, and the last error is ERROR_TIMEOUT, so that a
// caller that finds fewer bytes written can say why.
// FlushFileBuffers waits until the output queue has been sent, for at most
// the write time-out of the whole queue.
#ifndef ZELK_PLATFORM_WINCOMM_H
#define ZELK_PLATFORM_WINCOMM_H

#include <stddef.h>

#include "platform/wintypes.h"

#ifndef MAXDWORD
#define MAXDWORD 0xFFFFFFFFu
#endif

// Baud rates of the BaudRate field (the field is the rate itself).
#define CBR_110 110u
#define CBR_300 300u
#define CBR_600 600u
#define CBR_1200 1200u
#define CBR_2400 2400u
#define CBR_4800 4800u
#define CBR_9600 9600u
#define CBR_14400 14400u
#define CBR_19200 19200u
#define CBR_38400 38400u
#define CBR_57600 57600u
#define CBR_115200 115200u

// Parity.
#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4

// Stop bits.
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

// fDtrControl and fRtsControl.
#define DTR_CONTROL_DISABLE 0
#define DTR_CONTROL_ENABLE 1
#define DTR_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_DISABLE 0
#define RTS_CONTROL_ENABLE 1
#define RTS_CONTROL_HANDSHAKE 2
#define RTS_CONTROL_TOGGLE 3

// The error word of ClearCommError.
#define CE_RXOVER 0x0001u
#define CE_OVERRUN 0x0002u
#define CE_RXPARITY 0x0004u
#define CE_FRAME 0x0008u
#define CE_BREAK 0x0010u
#define CE_TXFULL 0x0100u
#define CE_IOE 0x0400u
#define CE_MODE 0x8000u

// EscapeCommFunction.
#define SETXOFF 1
#define SETXON 2
#define SETRTS 3
#define CLRRTS 4
#define SETDTR 5
#define CLRDTR 6
#define SETBREAK 8
#define CLRBREAK 9

// GetCommModemStatus.
#define MS_CTS_ON 0x0010u
#define MS_DSR_ON 0x0020u
#define MS_RING_ON 0x0040u
#define MS_RLSD_ON 0x0080u

// PurgeComm.
#define PURGE_TXABORT 0x0001u
#define PURGE_RXABORT 0x0002u
#define PURGE_TXCLEAR 0x0004u
#define PURGE_RXCLEAR 0x0008u

// The settings of a port.
typedef struct _DCB {
  DWORD DCBlength;             // sizeof(DCB), 28
  DWORD BaudRate;              // bits per second
  DWORD fBinary : 1;           // binary mode (always, here)
  DWORD fParity : 1;           // parity is checked on input
  DWORD fOutxCtsFlow : 1;      // output waits for CTS
  DWORD fOutxDsrFlow : 1;      // output waits for DSR (kept only)
  DWORD fDtrControl : 2;       // DTR_CONTROL_*
  DWORD fDsrSensitivity : 1;   // kept only
  DWORD fTXContinueOnXoff : 1; // kept only
  DWORD fOutX : 1;             // XON/XOFF flow control of output
  DWORD fInX : 1;              // XON/XOFF flow control of input
  DWORD fErrorChar : 1;        // kept only
  DWORD fNull : 1;             // kept only
  DWORD fRtsControl : 2;       // RTS_CONTROL_*
  DWORD fAbortOnError : 1;     // kept only
  DWORD fDummy2 : 17;
  WORD wReserved;
  WORD XonLim;                 // kept only
  WORD XoffLim;                // kept only
  BYTE ByteSize;               // 5 to 8 bits per byte
  BYTE Parity;                 // NOPARITY .. SPACEPARITY
  BYTE StopBits;               // ONESTOPBIT, ONE5STOPBITS (5-bit bytes only), TWOSTOPBITS
  char XonChar;
  char XoffChar;
  char ErrorChar;              // kept only
  char EofChar;
  char EvtChar;                // kept only
  WORD wReserved1;
} DCB, *LPDCB;
static_assert(sizeof(DCB) == 28, "DCB is 28 bytes on x86");
static_assert(offsetof(DCB, XonLim) == 14 && offsetof(DCB, ByteSize) == 18 && offsetof(DCB, XonChar) == 21 &&
                  offsetof(DCB, EvtChar) == 25,
              "DCB field offsets of x86");

// Time-outs of ReadFile and WriteFile, in milliseconds. Reading: interval
// MAXDWORD with multiplier and constant 0 answers at once with what has
// arrived; interval and multiplier MAXDWORD with a constant answer at once
// when something has arrived, else wait for the first byte up to the
// constant; otherwise the total (multiplier x bytes + constant, none when
// both are 0) and the interval between two bytes (none when 0) end the read.
// Writing: the total bounds the write; none when both are 0.
typedef struct _COMMTIMEOUTS {
  DWORD ReadIntervalTimeout;
  DWORD ReadTotalTimeoutMultiplier;
  DWORD ReadTotalTimeoutConstant;
  DWORD WriteTotalTimeoutMultiplier;
  DWORD WriteTotalTimeoutConstant;
} COMMTIMEOUTS, *LPCOMMTIMEOUTS;
static_assert(sizeof(COMMTIMEOUTS) == 20, "COMMTIMEOUTS is 20 bytes");

// The status ClearCommError answers.
typedef struct _COMSTAT {
  DWORD fCtsHold : 1;   // output waits for CTS
  DWORD fDsrHold : 1;   // output waits for DSR (never, here)
  DWORD fRlsdHold : 1;  // output waits for RLSD (never, here)
  DWORD fXoffHold : 1;  // output held by EscapeCommFunction(SETXOFF)
  DWORD fXoffSent : 1;  // never, here
  DWORD fEof : 1;       // never, here
  DWORD fTxim : 1;      // never, here
  DWORD fReserved : 25;
  DWORD cbInQue;        // bytes received and not read
  DWORD cbOutQue;       // bytes written and not sent
} COMSTAT, *LPCOMSTAT;
static_assert(sizeof(COMSTAT) == 12, "COMSTAT is 12 bytes");

extern "C" {

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB);
// Refuses (ERROR_INVALID_PARAMETER) a speed termios lacks, a byte size
// outside 5..8, a parity above SPACEPARITY, 1.5 stop bits on bytes of more
// than 5 bits and 2 on 5-bit bytes. A changed DTR or RTS control sets the
// line, which fails on a device without modem lines.
BOOL SetCommState(HANDLE hFile, LPDCB lpDCB);
BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts);
// The kernel's queues have fixed sizes: the sizes are recorded, nothing else.
BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue);
BOOL PurgeComm(HANDLE hFile, DWORD dwFlags);
// The error word holds what the device counted (framing, parity, overrun,
// input overflow, breaks) since the last call; a device that counts nothing
// (a pseudo terminal) answers 0. Either pointer may be null.
BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat);
BOOL SetCommBreak(HANDLE hFile);
BOOL ClearCommBreak(HANDLE hFile);
// Modem lines and breaks need a device that has them; a pseudo terminal has
// no modem lines (ERROR_NOT_SUPPORTED).
BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc);
BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat);
// A port's output queue sent; for another handle, its data on the disk.
BOOL FlushFileBuffers(HANDLE hFile);

}  // extern "C"

#endif
