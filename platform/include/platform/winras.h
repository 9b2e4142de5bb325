// The records and entry points of the Remote Access Service client library.
//
// No such library is part of the layer: dial-up has no counterpart here, so
// a program loads "rasapi32.dll" by name and finds one only where a test or
// an installer put it (beside the program or in the Windows folder). These
// are the published layouts a program and such a library exchange: the dial
// parameters of 1052 bytes and the connection records of 412, both with
// their size in the first field.
#ifndef ZELK_PLATFORM_WINRAS_H
#define ZELK_PLATFORM_WINRAS_H

#include "platform/wintypes.h"

#define RAS_MaxEntryName 256
#define RAS_MaxPhoneNumber 128
#define RAS_MaxCallbackNumber RAS_MaxPhoneNumber
#define RAS_MaxDeviceType 16
#define RAS_MaxDeviceName 128
#define UNLEN 256
#define PWLEN 256
#define DNLEN 15

// The answer of RasEnumConnectionsA when the records do not fit the room.
#define ERROR_BUFFER_TOO_SMALL 603

typedef void* HRASCONN;
typedef HRASCONN* LPHRASCONN;

typedef struct tagRASDIALPARAMSA {
  DWORD dwSize;
  CHAR szEntryName[RAS_MaxEntryName + 1];
  CHAR szPhoneNumber[RAS_MaxPhoneNumber + 1];
  CHAR szCallbackNumber[RAS_MaxCallbackNumber + 1];
  CHAR szUserName[UNLEN + 1];
  CHAR szPassword[PWLEN + 1];
  CHAR szDomain[DNLEN + 1];
} RASDIALPARAMSA, *LPRASDIALPARAMSA;

typedef struct tagRASCONNA {
  DWORD dwSize;
  HRASCONN hrasconn;
  CHAR szEntryName[RAS_MaxEntryName + 1];
  CHAR szDeviceType[RAS_MaxDeviceType + 1];
  CHAR szDeviceName[RAS_MaxDeviceName + 1];
} RASCONNA, *LPRASCONNA;

typedef struct tagRASDIALEXTENSIONS RASDIALEXTENSIONS, *LPRASDIALEXTENSIONS;

#ifdef __cplusplus
static_assert(sizeof(RASDIALPARAMSA) == 1052, "the dial parameters are 1052 bytes");
static_assert(sizeof(RASCONNA) == 412, "a connection record is 412 bytes");
#endif

typedef DWORD RASCONNSTATE;

// Notifier type 1: the connection, the message, the state, the error and
// the extended error.
typedef void(WINAPI* RASDIALFUNC1)(HRASCONN, UINT, RASCONNSTATE, DWORD, DWORD);

typedef DWORD(WINAPI* RASDIALA_FN)(LPRASDIALEXTENSIONS, LPCSTR, LPRASDIALPARAMSA, DWORD, LPVOID, LPHRASCONN);
typedef DWORD(WINAPI* RASHANGUPA_FN)(HRASCONN);
typedef DWORD(WINAPI* RASGETERRORSTRINGA_FN)(UINT, LPSTR, DWORD);
typedef DWORD(WINAPI* RASENUMCONNECTIONSA_FN)(LPRASCONNA, LPDWORD, LPDWORD);

#endif
