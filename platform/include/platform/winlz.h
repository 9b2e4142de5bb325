// Compressed files: LZOpenFileA, LZCopy, GetExpandedNameA and LZClose.
//
// Installation media carry files compressed one by one, each under its own
// name with the last character replaced by '_' ("setup.ex_"); the file keeps
// that character in its header, and GetExpandedNameA puts it back. The
// format and its expander are the layer's own (platform/src/lz/LzFormat.h).
//
// The handles are INTs, as on Windows. A compressed file opened for reading
// gets a handle of the layer's table that remembers the expansion; any other
// file opened here is handed out as its plain file handle (winmap.h), which
// LZCopy copies unchanged and LZClose closes like CloseHandle. Failures are
// the negative LZERROR_ numbers.
#ifndef ZELK_PLATFORM_WINLZ_H
#define ZELK_PLATFORM_WINLZ_H

#include "platform/wintypes.h"

#define LZERROR_BADINHANDLE (-1)   // the source cannot be opened or read as a handle
#define LZERROR_BADOUTHANDLE (-2)  // the target is no open file
#define LZERROR_READ (-3)          // the source could not be read, or is cut short
#define LZERROR_WRITE (-4)         // the target could not be written
#define LZERROR_GLOBALLOC (-5)
#define LZERROR_BADVALUE (-7)      // an open style this layer does not offer
#define LZERROR_UNKNOWNALG (-8)    // a compressed file of a method other than 'A'

#define OF_READ 0x0000u
#define OF_WRITE 0x0001u
#define OF_READWRITE 0x0002u
#define OF_SHARE_COMPAT 0x0000u
#define OF_SHARE_EXCLUSIVE 0x0010u
#define OF_SHARE_DENY_WRITE 0x0020u
#define OF_SHARE_DENY_READ 0x0030u
#define OF_SHARE_DENY_NONE 0x0040u
#define OF_CREATE 0x1000u

#define OFS_MAXPATHNAME 128

// What LZOpenFileA reports of the file it opened: szPathName is the native
// path (cut to fit), nErrCode the Win32 error of a failed open (else 0).
typedef struct _OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  WORD Reserved1;
  WORD Reserved2;
  CHAR szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

extern "C" {

// Opens a file: OF_READ (a compressed file is recognised by its header),
// OF_WRITE or OF_READWRITE on an existing file, OF_CREATE to create or
// empty one; sharing flags are accepted and not enforced. The handle, or
// LZERROR_BADINHANDLE when the file cannot be opened, LZERROR_BADVALUE for
// other styles.
INT LZOpenFileA(LPCSTR lpFileName, LPOFSTRUCT lpReOpenBuf, WORD wStyle);

// Writes the source, expanded when it is a compressed file, at the
// target's file pointer. The bytes written, or an LZERROR_ number: a
// compressed file whose tokens end before its header's length is
// LZERROR_READ (what it did hold has been written). The handles stay open.
LONG LZCopy(INT hfSource, INT hfDest);

// The name the file expands to: for a compressed file whose name ends with
// '_', the name with that character replaced by the one its header keeps,
// in lower case when the file name part has a lower-case letter, else in
// upper case; any other file keeps its name. The buffer needs the length
// of the source name plus one. 1, or LZERROR_BADINHANDLE when the file
// cannot be opened (the buffer then holds the source name).
INT GetExpandedNameA(LPCSTR lpszSource, LPSTR lpszBuffer);

// Closes a handle of LZOpenFileA.
void LZClose(INT hFile);

}  // extern "C"

#endif
