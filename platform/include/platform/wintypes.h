// Win32 base types under their Win32 names, sized for the 32-bit x86 build.
//
// Widths follow Win32 on x86, not the C types of Linux: DWORD and LONG are
// exactly 32 bits (Linux `long` is never used), WCHAR is a UTF-16 unit in
// char16_t (Linux `wchar_t` is 4 bytes), and every handle type is a 32-bit id
// from the layer's handle table, not a pointer, so that a script can keep it in
// an `int`. 0 means "no handle"; INVALID_HANDLE_VALUE is 0xFFFFFFFF.
#ifndef ZELK_PLATFORM_WINTYPES_H
#define ZELK_PLATFORM_WINTYPES_H

#include <stddef.h>
#include <stdint.h>

// Calling-convention words of Win32 declarations. The layer is cdecl
// throughout; the words stay so that callers can keep their declarations.
#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef unsigned int UINT;
typedef int INT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef uint8_t UCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORD64;
typedef char CHAR;
typedef char16_t WCHAR;  // one UTF-16 code unit
typedef BYTE BOOLEAN;
typedef LONG HRESULT;

// Integers as wide as a pointer (32 bits in this build).
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef UINT* PUINT;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef CHAR* LPCH;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef const CHAR* LPCCH;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef WCHAR* LPWCH;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;
typedef const WCHAR* LPCWCH;

// The system is built "ANSI": TCHAR text is 8-bit Windows-1252.
typedef CHAR TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;

// Handles: ids from the layer's handle table (see platform/src/HandleTable.h).
typedef uint32_t HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
typedef HANDLE HMODULE;    // 0 in module calls means the running executable
typedef HANDLE HINSTANCE;

#define INVALID_HANDLE_VALUE ((HANDLE)0xFFFFFFFFu)

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define MAX_PATH 260

#define MAKEWORD(lo, hi) ((WORD)(((BYTE)((lo) & 0xff)) | ((WORD)((BYTE)((hi) & 0xff))) << 8))
#define MAKELONG(lo, hi) ((LONG)(((WORD)((lo) & 0xffff)) | ((DWORD)((WORD)((hi) & 0xffff))) << 16))
#define LOWORD(l) ((WORD)(((DWORD)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD)(l)) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)(((DWORD)(w)) & 0xff))
#define HIBYTE(w) ((BYTE)((((DWORD)(w)) >> 8) & 0xff))

// A point in time in 100-nanosecond units since 1 January 1601 (UTC).
typedef struct _FILETIME {
  DWORD dwLowDateTime;   // low 32 bits of the count
  DWORD dwHighDateTime;  // high 32 bits of the count
} FILETIME, *PFILETIME, *LPFILETIME;

typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

typedef union _ULARGE_INTEGER {
  struct {
    DWORD LowPart;
    DWORD HighPart;
  } u;
  ULONGLONG QuadPart;
} ULARGE_INTEGER, *PULARGE_INTEGER;

// Accepted for signature compatibility; Linux objects carry no Win32 security
// descriptor, and handles are never inherited by child processes.
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;                // size of this structure in bytes
  LPVOID lpSecurityDescriptor;  // ignored
  BOOL bInheritHandle;          // ignored
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

#endif
