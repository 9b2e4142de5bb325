// Accounts, SIDs, access tokens and privileges on the Linux user database.
//
// A SID is the Win32 byte layout (revision, count, six-byte authority, 32-bit
// sub-authorities) so that callers can copy and compare it as bytes. Root is
// S-1-5-18; a user is S-1-22-1-<uid> and a group S-1-22-2-<gid>, the numbers
// the password and group files give, so a SID names the same account for as
// long as its id does. Account names are looked up with getpwnam/getgrnam;
// the only domain is this machine (its host name upper-cased, or ".").
//
// A token names the process's effective user. Root holds every privilege;
// another user holds SeChangeNotifyPrivilege and what the rights store grants
// it. The rights store is a text file in the Windows folder, written only by
// root through LsaAddAccountRights (see docs/platform.md).
#ifndef ZELK_PLATFORM_WINSECURITY_H
#define ZELK_PLATFORM_WINSECURITY_H

#include "platform/wintypes.h"

#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

typedef DWORD ACCESS_MASK;
typedef PVOID PSID;

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID, *PLUID;

typedef struct _LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
} LUID_AND_ATTRIBUTES, *PLUID_AND_ATTRIBUTES;

typedef struct _TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
} TOKEN_PRIVILEGES, *PTOKEN_PRIVILEGES;

typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY;

typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID;

typedef struct _SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
} SID_AND_ATTRIBUTES;

typedef struct _TOKEN_USER {
  SID_AND_ATTRIBUTES User;
} TOKEN_USER, *PTOKEN_USER;

typedef enum _TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenPrivileges = 3 } TOKEN_INFORMATION_CLASS;

typedef enum _SID_NAME_USE { SidTypeUser = 1, SidTypeGroup = 2 } SID_NAME_USE, *PSID_NAME_USE;

// The security calls' error codes (guarded: winerror.h may come to carry them).
#ifndef ERROR_NOT_ALL_ASSIGNED
#define ERROR_NOT_ALL_ASSIGNED 1300u
#endif
#ifndef ERROR_NO_SUCH_PRIVILEGE
#define ERROR_NO_SUCH_PRIVILEGE 1313u
#endif
#ifndef ERROR_PRIVILEGE_NOT_HELD
#define ERROR_PRIVILEGE_NOT_HELD 1314u
#endif
#ifndef ERROR_LOGON_FAILURE
#define ERROR_LOGON_FAILURE 1326u
#endif
#ifndef ERROR_NONE_MAPPED
#define ERROR_NONE_MAPPED 1332u
#endif

#define SE_PRIVILEGE_ENABLED_BY_DEFAULT 0x00000001u
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define SE_PRIVILEGE_REMOVED 0x00000004u

#define TOKEN_QUERY 0x0008u
#define TOKEN_ADJUST_PRIVILEGES 0x0020u
#define TOKEN_ALL_ACCESS 0x000F01FFu

#define SECURITY_MAX_SID_SIZE 68

#define LOGON32_LOGON_INTERACTIVE 2
#define LOGON32_LOGON_NETWORK 3
#define LOGON32_LOGON_BATCH 4
#define LOGON32_LOGON_SERVICE 5
#define LOGON32_PROVIDER_DEFAULT 0

// The policy calls answer NTSTATUS values; LsaNtStatusToWinError maps them.
typedef LONG NTSTATUS;
typedef HANDLE LSA_HANDLE, *PLSA_HANDLE;

typedef struct _LSA_UNICODE_STRING {
  USHORT Length;  // bytes, without a terminator
  USHORT MaximumLength;
  PWSTR Buffer;
} LSA_UNICODE_STRING, *PLSA_UNICODE_STRING;

typedef struct _LSA_OBJECT_ATTRIBUTES {
  ULONG Length;
  HANDLE RootDirectory;
  PLSA_UNICODE_STRING ObjectName;
  ULONG Attributes;
  PVOID SecurityDescriptor;
  PVOID SecurityQualityOfService;
} LSA_OBJECT_ATTRIBUTES, *PLSA_OBJECT_ATTRIBUTES;

#define STATUS_SUCCESS ((NTSTATUS)0x00000000)
#define STATUS_INVALID_HANDLE ((NTSTATUS)0xC0000008)
#define STATUS_INVALID_PARAMETER ((NTSTATUS)0xC000000D)
#define STATUS_ACCESS_DENIED ((NTSTATUS)0xC0000022)
#define STATUS_NO_SUCH_PRIVILEGE ((NTSTATUS)0xC0000060)
#define STATUS_INSUFFICIENT_RESOURCES ((NTSTATUS)0xC000009A)
#define RPC_NT_SERVER_UNAVAILABLE ((NTSTATUS)0xC0020017)

#define POLICY_CREATE_ACCOUNT 0x00000010u
#define POLICY_LOOKUP_NAMES 0x00000800u
#define POLICY_ALL_ACCESS 0x000F0FFFu

#ifdef __cplusplus
extern "C" {
#endif

// The pseudo handle of this process ((HANDLE)-1, as on Windows).
HANDLE GetCurrentProcess(void);

BOOL OpenProcessToken(HANDLE ProcessHandle, DWORD DesiredAccess, PHANDLE TokenHandle);
BOOL GetTokenInformation(HANDLE TokenHandle, TOKEN_INFORMATION_CLASS TokenInformationClass,
                         LPVOID TokenInformation, DWORD TokenInformationLength, PDWORD ReturnLength);
BOOL LookupPrivilegeValueA(LPCSTR lpSystemName, LPCSTR lpName, PLUID lpLuid);
// Succeeds even when some privileges are not held; GetLastError() then gives
// ERROR_NOT_ALL_ASSIGNED, else ERROR_SUCCESS.
BOOL AdjustTokenPrivileges(HANDLE TokenHandle, BOOL DisableAllPrivileges, PTOKEN_PRIVILEGES NewState,
                           DWORD BufferLength, PTOKEN_PRIVILEGES PreviousState, PDWORD ReturnLength);

BOOL IsValidSid(PSID pSid);
DWORD GetLengthSid(PSID pSid);
BOOL EqualSid(PSID pSid1, PSID pSid2);
// The "S-1-..." text in a LocalAlloc block (freed with LocalFree).
BOOL ConvertSidToStringSidA(PSID Sid, LPSTR* StringSid);

BOOL LookupAccountNameA(LPCSTR lpSystemName, LPCSTR lpAccountName, PSID Sid, LPDWORD cbSid,
                        LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse);
BOOL LookupAccountSidA(LPCSTR lpSystemName, PSID Sid, LPSTR Name, LPDWORD cchName,
                       LPSTR ReferencedDomainName, LPDWORD cchReferencedDomainName, PSID_NAME_USE peUse);

// Checks the password through PAM (service "zelk", which PAM replaces by
// "other" when it has no such file) and hands out a token of the user. The
// domain is null, "." or this machine, else ERROR_LOGON_FAILURE; so is a
// wrong password or an unknown user, alike. A user other than root asking
// for another account gets ERROR_PRIVILEGE_NOT_HELD. The password is never
// kept: copies made of it are wiped once PAM is done.
BOOL LogonUserA(LPCSTR lpszUsername, LPCSTR lpszDomain, LPCSTR lpszPassword, DWORD dwLogonType,
                DWORD dwLogonProvider, PHANDLE phToken);
BOOL LogonUserW(LPCWSTR lpszUsername, LPCWSTR lpszDomain, LPCWSTR lpszPassword, DWORD dwLogonType,
                DWORD dwLogonProvider, PHANDLE phToken);

// Only this machine's policy opens (a null, empty or host name, with or
// without "\\\\"); another gives RPC_NT_SERVER_UNAVAILABLE.
NTSTATUS LsaOpenPolicy(PLSA_UNICODE_STRING SystemName, PLSA_OBJECT_ATTRIBUTES ObjectAttributes,
                       ACCESS_MASK DesiredAccess, PLSA_HANDLE PolicyHandle);
// Grants the rights (privileges and logon rights) in the rights store; root
// only (STATUS_ACCESS_DENIED), and an unknown name grants nothing of the call
// (STATUS_NO_SUCH_PRIVILEGE).
NTSTATUS LsaAddAccountRights(LSA_HANDLE PolicyHandle, PSID AccountSid, PLSA_UNICODE_STRING UserRights,
                             ULONG CountOfRights);
NTSTATUS LsaClose(LSA_HANDLE ObjectHandle);
ULONG LsaNtStatusToWinError(NTSTATUS Status);

#ifdef __cplusplus
}

// Whether a system name names this machine: null, empty, "." or the host
// name in any case, each with or without leading backslashes.
bool ZkIsLocalMachineName(const std::string& name);

// The rights store: one "<sid text> <right name>" pair a line; blank lines,
// lines starting with '#' and malformed lines are passed over (a damaged
// store grants nothing it does not plainly say). Returns SID text -> rights.
std::map<std::string, std::set<std::string>> ZkParseRightsStore(const std::string& text);

// The store's path: zelkrights.dat in the Windows folder.
std::string ZkRightsStorePath();

// The bytes of a SID of the given authority and sub-authorities, and those of
// a user id's SID (S-1-5-18 for root).
std::vector<BYTE> ZkSidBytes(BYTE authority, const std::vector<DWORD>& subs);
std::vector<BYTE> ZkUserSidBytes(uid_t uid);

// This machine's domain name: the host name upper-cased.
std::string ZkMachineDomain();
#endif

#endif
