// winreg.h: the registry: keys of named values under the predefined roots.
//
// The keys live in store files (see platform/src/registry/RegistryStore.h
// for their format): one in the Windows folder shared by every process of
// the machine, and one of each user's own for HKEY_CURRENT_USER, which
// HKEY_USERS also shows as ".DEFAULT" and under the user's SID. Each call
// reads the file anew, and each change is
// made under a file lock, written to a new file and put in place by rename,
// so that a reader sees the store before or after a change, never half of
// one. Names of keys and values compare without case. An HKEY is a handle
// of the layer's table naming a key by its path, so a key deleted by
// another handle (or process) is reported as ERROR_KEY_DELETED.
#ifndef ZELK_PLATFORM_WINREG_H
#define ZELK_PLATFORM_WINREG_H

#include "platform/wintypes.h"
#include "platform/winerror.h"

typedef HANDLE HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define HKEY_CLASSES_ROOT ((HKEY)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)0x80000002u)
#define HKEY_USERS ((HKEY)0x80000003u)

#define ERROR_BADDB 1009u
#define ERROR_BADKEY 1010u
#define ERROR_CANTOPEN 1011u
#define ERROR_CANTREAD 1012u
#define ERROR_CANTWRITE 1013u
#define ERROR_KEY_DELETED 1018u
#define ERROR_BAD_PATHNAME 161u

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_DWORD_BIG_ENDIAN 5u
#define REG_LINK 6u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

// Access rights are taken and not checked, except that on
// HKEY_LOCAL_MACHINE a user other than root is refused every right that
// changes a key (ERROR_ACCESS_DENIED), and every change.
#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

// Longest key name (one part of a path) and value name, in characters.
#define ZK_REG_MAX_KEY_NAME 255u
#define ZK_REG_MAX_VALUE_NAME 16383u

extern "C" {

// Each answers ERROR_SUCCESS or a Win32 error code: ERROR_FILE_NOT_FOUND
// for a missing key or value, ERROR_INVALID_HANDLE for a handle that names
// no key, ERROR_KEY_DELETED for a key gone since it was opened, ERROR_BADDB
// when the store file is damaged (it is then neither read nor replaced),
// ERROR_MORE_DATA when a buffer is too small (its size needed given back).
LSTATUS RegCreateKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD Reserved, LPSTR lpClass, DWORD dwOptions,
                        REGSAM samDesired, LPSECURITY_ATTRIBUTES lpSecurityAttributes, PHKEY phkResult,
                        LPDWORD lpdwDisposition);
LSTATUS RegCreateKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegOpenKeyExA(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, REGSAM samDesired, PHKEY phkResult);
LSTATUS RegOpenKeyA(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult);
LSTATUS RegCloseKey(HKEY hKey);
// lpValueName null or "" is the key's default value.
LSTATUS RegSetValueExA(HKEY hKey, LPCSTR lpValueName, DWORD Reserved, DWORD dwType, const BYTE* lpData,
                       DWORD cbData);
LSTATUS RegQueryValueExA(HKEY hKey, LPCSTR lpValueName, LPDWORD lpReserved, LPDWORD lpType, LPBYTE lpData,
                         LPDWORD lpcbData);
// Subkeys in the order of their names (without case), from index 0;
// ERROR_NO_MORE_ITEMS past the last. lpcchName: the buffer's size in, the
// name's length without its 0 out.
LSTATUS RegEnumKeyExA(HKEY hKey, DWORD dwIndex, LPSTR lpName, LPDWORD lpcchName, LPDWORD lpReserved,
                      LPSTR lpClass, LPDWORD lpcchClass, PFILETIME lpftLastWriteTime);
// Values in the order they were first set.
LSTATUS RegEnumValueA(HKEY hKey, DWORD dwIndex, LPSTR lpValueName, LPDWORD lpcchValueName, LPDWORD lpReserved,
                      LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData);
// Only a key without subkeys (else ERROR_ACCESS_DENIED), as on NT.
LSTATUS RegDeleteKeyA(HKEY hKey, LPCSTR lpSubKey);
LSTATUS RegDeleteValueA(HKEY hKey, LPCSTR lpValueName);

}  // extern "C"

#endif
