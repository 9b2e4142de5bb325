// The text form of a security identifier as NTShell::GetUserSID answers it:
// "S-1-", the identifier authority, then "-<n>" for each sub-authority. An
// authority whose first two bytes are not both zero is written as "0x" and
// its six bytes in hex; a smaller one as the decimal number of its last four
// bytes, big-endian. The buffer asked for is 12 bytes per sub-authority plus
// 28, room for the longest text of that many parts and its zero.
#pragma once

#include <windows.h>
#include "platform/winsecurity.h"

// Writes the text and its zero into `buffer`. `*size` holds the buffer's
// size and receives the size needed; with no buffer the call only answers
// that size, and with a smaller one it fails with ERROR_INSUFFICIENT_BUFFER.
// An invalid SID fails with ERROR_INVALID_SID.
BOOL ShellSidToText(PSID sid, char* buffer, DWORD* size);
