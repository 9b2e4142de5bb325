// Dynamic data exchange (the DDEML calls) between instances of one process.
//
// No other program here takes part in DDE, so conversations join a client
// instance and a server instance of this process: a server registers its
// service names with DdeNameService, DdeConnect asks the servers of the
// service with XTYP_CONNECT, and every transaction is the server's callback
// called on the client's thread before DdeClientTransaction returns (the
// time-out therefore never runs out). A conversation has a handle for each
// side; when one side disconnects (or its instance ends) the other side's
// callback gets XTYP_DISCONNECT with its own handle. String handles are
// shared by every instance, one per text regardless of case, counted.
// Only execute transactions are carried; the others fail with
// DMLERR_NOTPROCESSED.
#ifndef ZELK_PLATFORM_WINDDE_H
#define ZELK_PLATFORM_WINDDE_H

#include "platform/wintypes.h"

typedef HANDLE HSZ;
typedef HANDLE HCONV;
typedef HANDLE HDDEDATA;

typedef HDDEDATA(CALLBACK* PFNCALLBACK)(UINT wType, UINT wFmt, HCONV hConv, HSZ hsz1, HSZ hsz2, HDDEDATA hData,
                                         ULONG_PTR dwData1, ULONG_PTR dwData2);

typedef struct tagCONVCONTEXT {
  UINT cb;
  UINT wFlags;
  UINT wCountryID;
  int iCodePage;
  DWORD dwLangID;
  DWORD dwSecurity;
  void* qos[3];
} CONVCONTEXT, *PCONVCONTEXT;

#define CP_WINANSI 1004
#define CF_TEXT 1

#define APPCMD_CLIENTONLY 0x00000010u

#define DNS_REGISTER 0x0001u
#define DNS_UNREGISTER 0x0002u

#define XCLASS_BOOL 0x1000u
#define XCLASS_DATA 0x2000u
#define XCLASS_FLAGS 0x4000u
#define XCLASS_NOTIFICATION 0x8000u
#define XTYPF_NOBLOCK 0x0002u
#define XTYP_ERROR (0x0000u | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_EXECUTE (0x0050u | XCLASS_FLAGS)
#define XTYP_CONNECT (0x0060u | XCLASS_BOOL | XTYPF_NOBLOCK)
#define XTYP_CONNECT_CONFIRM (0x0070u | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)
#define XTYP_DISCONNECT (0x00C0u | XCLASS_NOTIFICATION | XTYPF_NOBLOCK)

#define DDE_FACK 0x8000u
#define DDE_FBUSY 0x4000u
#define DDE_FNOTPROCESSED 0x0000u

#define DMLERR_NO_ERROR 0u
#define DMLERR_BUSY 0x4001u
#define DMLERR_DLL_NOT_INITIALIZED 0x4003u
#define DMLERR_DLL_USAGE 0x4004u
#define DMLERR_EXECACKTIMEOUT 0x4005u
#define DMLERR_INVALIDPARAMETER 0x4006u
#define DMLERR_LOW_MEMORY 0x4007u
#define DMLERR_NO_CONV_ESTABLISHED 0x400Au
#define DMLERR_NOTPROCESSED 0x4009u

extern "C" {

// A new instance in *pidInst (which must be 0); DMLERR_NO_ERROR, or
// DMLERR_INVALIDPARAMETER without a callback or with *pidInst set.
UINT DdeInitializeA(LPDWORD pidInst, PFNCALLBACK pfnCallback, DWORD afCmd, DWORD ulRes);
// Ends the instance: its conversations are disconnected, its services
// unregistered. FALSE for an unknown instance.
BOOL DdeUninitialize(DWORD idInst);
// The instance's last error, cleared.
UINT DdeGetLastError(DWORD idInst);

HSZ DdeCreateStringHandleA(DWORD idInst, LPCSTR psz, int iCodePage);
BOOL DdeFreeStringHandle(DWORD idInst, HSZ hsz);
// The text's length; copied (cut to cchMax - 1) when psz is given.
DWORD DdeQueryStringA(DWORD idInst, HSZ hsz, LPSTR psz, DWORD cchMax, int iCodePage);
// 0 when both handles name the same text.
int DdeCmpStringHandles(HSZ hsz1, HSZ hsz2);

// Registers (DNS_REGISTER) or withdraws (DNS_UNREGISTER; hsz1 0: all) a
// service of a server instance; 0 with DMLERR_DLL_USAGE for a client-only
// instance.
HDDEDATA DdeNameService(DWORD idInst, HSZ hsz1, HSZ hsz2, UINT afCmd);

// The first server of the service (any server for 0) whose callback
// accepts XTYP_CONNECT for the topic; 0 with DMLERR_NO_CONV_ESTABLISHED.
HCONV DdeConnect(DWORD idInst, HSZ hszService, HSZ hszTopic, PCONVCONTEXT pCC);
// Either side's handle; FALSE for a conversation that is gone.
BOOL DdeDisconnect(HCONV hConv);

// XTYP_EXECUTE: the server's callback gets the bytes as a data handle and
// answers DDE_FACK (TRUE), DDE_FBUSY (0, DMLERR_BUSY) or anything else (0,
// DMLERR_NOTPROCESSED); a conversation that ends meanwhile gives 0 and
// DMLERR_NO_CONV_ESTABLISHED. *pdwResult takes the answer.
HDDEDATA DdeClientTransaction(LPBYTE pData, DWORD cbData, HCONV hConv, HSZ hszItem, UINT wFmt, UINT wType,
                              DWORD dwTimeout, LPDWORD pdwResult);

// The bytes of a data handle (valid while the callback that got it runs):
// the size when pDst is null, else the bytes copied from cbOff.
DWORD DdeGetData(HDDEDATA hData, LPBYTE pDst, DWORD cbMax, DWORD cbOff);
LPBYTE DdeAccessData(HDDEDATA hData, LPDWORD pcbDataSize);
BOOL DdeUnaccessData(HDDEDATA hData);

// The layer's own: a server tells the other side of its conversation of an
// error (XTYP_ERROR with the code in dwData1), as the system does when a
// transfer fails. FALSE for a conversation that is gone.
BOOL ZkDdeSendError(HCONV hConv, UINT error);

}  // extern "C"

#endif
