// How the socket library tcpkit reports a failure: one routine, ZSError,
// turns a socket failure into the library's script error, and GetErrorText
// holds the library's texts of the socket error codes.
//
// A report under code 0 (the only code the library raises) carries the
// caller's text and, in parentheses, the system's own words for the
// thread's last socket error; the system's words are strerror's for the
// errno behind that code. While the run time has no error base for the
// library nothing is reported: base + code would name another module's
// error.
#pragma once

#include <stdint.h>

#include <windows.h>

// The local codes of the library's error table; only ZSC_TCPIP_ERROR is
// raised, the others are names for scripts.
enum : int {
  ZSC_TCPIP_ERROR = 0,
  ZSC_TCPIP_ABSENT = 1,
  ZSC_CHANNEL_BUSY = 2,
  ZSC_NO_CONNECTION = 3,
  ZSC_TIMEOUT = 4,
  ZSC_CONNECTION_FAILED = 5,
  ZSC_HOST_NOT_FOUND = 8,
};

// The handle of the loaded tcpkit, the key of its error base.
HMODULE SocketModule();

// Reports the library's error `code`: for 0 "text (system text)", the
// system text alone without a text, the text alone when the system has no
// words; any other code carries the text unchanged. Exported by name.
extern "C" __attribute__((visibility("default"))) void ZSError(int code, const char* text);

// The library's text of a socket error code; a code outside the table gives
// "Unknown WinSock.dll error # <code>" in a buffer that the next such call
// overwrites (the callers run under the run time's lock).
const char* GetErrorText(int wsaError);

// The message ZSError builds for code 0 from the caller's text and the
// system's text (empty: none); kept apart so that its forms can be seen.
void FormatSocketMessage(char* buffer, size_t size, const char* text, const char* systemText);

// The system's words for a socket error code: strerror of an errno that the
// layer maps to that code; empty when none does.
const char* SystemSocketText(int wsaError);

// The common report of a failed socket call: the code becomes the thread's
// last socket error and is reported under code 0 with its table text.
void ReportSocketError(int wsaError);
