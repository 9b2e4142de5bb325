// What every handler of the serial-port extension shares: the module handle
// behind its error base, the error table and its two reporters, and the
// names of the communication error word.
//
// Errors go to the run time as the module's error base plus a local code. The
// codes that stand for a refusal of the system (OPEN, READ, WRITE, CLOSE,
// SETPARAM, GETPARAM) carry " #<last error>", so that a script can tell a
// missing device from a busy one; the others carry no text. While the run
// time gives the module no base (0xFFFF, or 0 for a module it does not
// know) nothing is reported: base + code would name someone else's error.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "ZelkExtension.h"

// The local codes of the module's error table.
enum SERIAL_ERROR : int32_t {
  SERIAL_PORT_BUSY = 0,
  SERIAL_WRONG_PORT = 1,
  SERIAL_OPEN = 2,
  SERIAL_READ = 3,
  SERIAL_WRITE = 4,
  SERIAL_NOT_OPEN = 5,
  SERIAL_CLOSE = 6,
  SERIAL_SETPARAM = 7,
  SERIAL_GETPARAM = 8,
  SERIAL_TIMEOUT = 9,
};

// The handle the loader gave uartlink, the key of its error base.
HMODULE SerialModule();

// The error table of ordinal 4: ten records, codes equal to their places,
// ended by the null-text record.
const ZkErrorRecord* SerialErrorTable();

// The code alone.
void SerialError(int32_t code);
// The code with " #<GetLastError()>".
void SerialSystemError(int32_t code);

// The name of a communication error word that holds exactly one known error
// ("RXOVER", "OVERRUN", "RXPARITY", "FRAME", "BREAK", "TXFULL", "IOE",
// "MODE"); "" for none, for several at once and for unknown bits.
const char* CommErrorName(DWORD errors);
