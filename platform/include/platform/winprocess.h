// Starting programs: CreateProcessA and GetExitCodeProcess.
//
// A process handle is a waitable object of the handle table: it is
// signalled when the program ends, and WaitForSingleObject waits for that
// as for any other object. The layer reaps the child itself (a thread per
// child waits for it), so the exit code is kept until the handle closes.
//
// Linux programs receive words, not a command line. The line is cut the way
// the layer's programs read their own: the program's word first (the
// application name's own text when the line begins with it, so that a
// folder with blanks stays one word), then words separated by blanks and
// tabs, double quotes grouping and dropped. A program that joins its words
// with single blanks sees the line it was given when that line had no
// quotes and single blanks.
//
// Without an application name the program is the first word of the line
// (quoted, or up to the first blank), never a longer run of words tried one
// after another, so which files happen to exist never decides which program
// runs; a caller whose program path may hold blanks names it as the
// application or quotes it. A bare name is looked for along PATH.
//
// STARTF_USESHOWWINDOW with SW_HIDE gives the program the null device as
// its standard input, output and error (nothing of it is seen); any other
// start keeps the caller's. There are no consoles: CREATE_NEW_CONSOLE has no
// effect, and neither do the priority classes (the program keeps the
// caller's priority). PROCESS_INFORMATION's hThread is 0 and dwThreadId the
// process ID: the program's first thread has no handle here.
#ifndef ZELK_PLATFORM_WINPROCESS_H
#define ZELK_PLATFORM_WINPROCESS_H

#include "platform/wintypes.h"

#define CREATE_NEW_CONSOLE 0x00000010u
#define NORMAL_PRIORITY_CLASS 0x00000020u
#define STARTF_USESHOWWINDOW 0x00000001u

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

extern "C" {

// Starts the program. lpEnvironment is a block of "name=value" texts, each
// ended by a zero byte, closed by an empty one (null: the caller's
// environment); lpCurrentDirectory the program's working folder (null: the
// caller's). FALSE with ERROR_FILE_NOT_FOUND when the program cannot be
// started, ERROR_INVALID_PARAMETER for an empty line or an unclosed quote.
BOOL CreateProcessA(LPCSTR lpApplicationName, LPSTR lpCommandLine, LPVOID lpProcessAttributes,
                    LPVOID lpThreadAttributes, BOOL bInheritHandles, DWORD dwCreationFlags, LPVOID lpEnvironment,
                    LPCSTR lpCurrentDirectory, LPSTARTUPINFOA lpStartupInfo,
                    LPPROCESS_INFORMATION lpProcessInformation);

// STILL_ACTIVE while the program runs, then its exit code (128 plus the
// signal number when a signal ended it).
BOOL GetExitCodeProcess(HANDLE hProcess, LPDWORD lpExitCode);

// Lets the file be run as a program: every class of user that may read it
// may run it. Windows runs a file by its name (".exe"); Linux needs the
// mode, which a copy made through CreateFileA does not have.
BOOL ZkMakeExecutable(LPCSTR lpFileName);

}  // extern "C"

#endif
