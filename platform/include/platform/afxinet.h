// The class library's internet classes for FTP: a session, an FTP
// connection made on it, a directory finder on the connection and the
// exception object their failures throw.
//
// The protocol is the layer's own client on POSIX sockets. A session is
// only a factory and the owner of the status notification; each
// CFtpConnection holds one control connection, logged in when it is made.
// Every call blocks the calling thread; a server that stays silent for 30
// seconds fails the call (ERROR_INTERNET_TIMEOUT). Names, paths and
// credentials with a CR, LF or NUL byte are refused before anything is
// sent (ERROR_INVALID_PARAMETER), so that no text of the caller can become
// a command of its own. Status reports never carry what was sent.
#ifndef ZELK_PLATFORM_AFXINET_H
#define ZELK_PLATFORM_AFXINET_H

#include <string>
#include <vector>

#include "platform/wintypes.h"

typedef uint16_t INTERNET_PORT;

#define INTERNET_INVALID_PORT_NUMBER 0
#define INTERNET_DEFAULT_FTP_PORT 21
#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_FLAG_RELOAD 0x80000000u
#define FTP_TRANSFER_TYPE_ASCII 0x1u
#define FTP_TRANSFER_TYPE_BINARY 0x2u

// The status codes a session reports.
#define INTERNET_STATUS_RESOLVING_NAME 10
#define INTERNET_STATUS_NAME_RESOLVED 11
#define INTERNET_STATUS_CONNECTING_TO_SERVER 20
#define INTERNET_STATUS_CONNECTED_TO_SERVER 21
#define INTERNET_STATUS_SENDING_REQUEST 30
#define INTERNET_STATUS_REQUEST_SENT 31
#define INTERNET_STATUS_RECEIVING_RESPONSE 40
#define INTERNET_STATUS_RESPONSE_RECEIVED 41
#define INTERNET_STATUS_CLOSING_CONNECTION 50
#define INTERNET_STATUS_CONNECTION_CLOSED 51
#define INTERNET_STATUS_HANDLE_CREATED 60
#define INTERNET_STATUS_HANDLE_CLOSING 70

// The failures of the internet calls (the thread's last error, and the
// code of a CInternetException).
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_EXTENDED_ERROR 12003
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_LOGIN_FAILURE 12015
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_FTP_DROPPED 12111
#define ERROR_INTERNET_BAD_REPLY 12152

class CFtpConnection;
class CFtpFileFind;
namespace zk {
class FtpClient;
}

// A failure of an internet call: its code and the context of the call.
class CInternetException {
 public:
  CInternetException(DWORD error, DWORD_PTR context, const std::string& detail = std::string());
  virtual ~CInternetException() {}
  // The failure's text (our texts for the 12000 codes, the system's for
  // the others), cut to the buffer; FALSE for a buffer of nothing.
  BOOL GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext = nullptr) const;
  // Frees an exception thrown as a pointer.
  void Delete() { delete this; }

  DWORD m_dwError;
  DWORD_PTR m_dwContext;

 private:
  std::string m_detail;  // the server's reply, where the failure has one
};

// The texts GetErrorMessage gives, for a code and the server's reply.
std::string ZkInternetErrorText(DWORD error, const std::string& detail);

class CInternetSession {
 public:
  CInternetSession(LPCSTR pstrAgent = nullptr, DWORD_PTR dwContext = 1,
                   DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCSTR pstrProxyName = nullptr,
                   LPCSTR pstrProxyBypass = nullptr, DWORD dwFlags = 0);
  virtual ~CInternetSession();
  CInternetSession(const CInternetSession&) = delete;
  CInternetSession& operator=(const CInternetSession&) = delete;

  // Connects and logs in (an absent user logs in as "anonymous"); throws a
  // CInternetException* on failure. The caller deletes the connection.
  CFtpConnection* GetFtpConnection(LPCSTR pstrServer, LPCSTR pstrUserName = nullptr, LPCSTR pstrPassword = nullptr,
                                   INTERNET_PORT nPort = INTERNET_INVALID_PORT_NUMBER, BOOL bPassive = FALSE);
  // Switches the status notification on or off.
  BOOL EnableStatusCallback(BOOL bEnable = TRUE);
  // Closes every connection made on the session; they fail their calls
  // after.
  virtual void Close();
  // Called with each status report while the notification is on.
  virtual void OnStatusCallback(DWORD_PTR dwContext, DWORD dwInternetStatus, LPVOID lpvStatusInformation,
                                DWORD dwStatusInformationLength);

  DWORD_PTR GetContext() const { return m_context; }
  const std::string& GetAgent() const { return m_agent; }
  // The status report, when the notification is on.
  void ReportStatus(DWORD_PTR context, DWORD status);

 private:
  friend class CFtpConnection;
  std::string m_agent;
  DWORD_PTR m_context;
  bool m_status = false;
  std::vector<CFtpConnection*> m_connections;
};

class CFtpConnection {
 public:
  virtual ~CFtpConnection();
  CFtpConnection(const CFtpConnection&) = delete;
  CFtpConnection& operator=(const CFtpConnection&) = delete;

  // QUIT and the sockets closed; every call fails after.
  void Close();
  const std::string& GetServerName() const { return m_server; }

  // The current directory into the buffer. *lpdwLen is the buffer's size
  // and becomes the text's length with its terminating zero; a buffer too
  // small answers FALSE with ERROR_INSUFFICIENT_BUFFER and the size needed.
  BOOL GetCurrentDirectory(LPSTR pstrDirName, LPDWORD lpdwLen) const;
  // The same as "ftp://server/dir" (with ":port" for another port than 21).
  BOOL GetCurrentDirectoryAsURL(LPSTR pstrName, LPDWORD lpdwLen) const;
  BOOL SetCurrentDirectory(LPCSTR pstrDirName);
  BOOL CreateDirectory(LPCSTR pstrDirName);
  BOOL RemoveDirectory(LPCSTR pstrDirName);
  BOOL Rename(LPCSTR pstrExisting, LPCSTR pstrNew);
  BOOL Remove(LPCSTR pstrFileName);
  // Copies the remote file into the local one through a temporary file in
  // the same folder, renamed over the local file once the whole file has
  // arrived; ASCII turns CR LF into LF. The file gets the normal mode
  // whatever attributes are asked for.
  BOOL GetFile(LPCSTR pstrRemoteFile, LPCSTR pstrLocalFile, BOOL bFailIfExists = TRUE, DWORD dwAttributes = 0x80,
               DWORD dwFlags = FTP_TRANSFER_TYPE_BINARY, DWORD_PTR dwContext = 1);
  // Sends the local file; ASCII turns each LF not after a CR into CR LF.
  BOOL PutFile(LPCSTR pstrLocalFile, LPCSTR pstrRemoteFile, DWORD dwFlags = FTP_TRANSFER_TYPE_BINARY,
               DWORD_PTR dwContext = 1);

  zk::FtpClient& Client() const { return *m_client; }

 private:
  friend class CInternetSession;
  CFtpConnection(CInternetSession* session, zk::FtpClient* client, const std::string& server, INTERNET_PORT port);
  void Detach() { m_session = nullptr; }

  CInternetSession* m_session;
  zk::FtpClient* m_client;
  std::string m_server;
  INTERNET_PORT m_port;
};

// One entry of a listing, as the finder hands it out.
struct ZkFtpEntry {
  std::string Name;
  uint64_t Size = 0;
  DWORD Attributes = 0x80;
  bool HasCreation = false, HasAccess = false, HasWrite = false;
  FILETIME Creation = {0, 0}, Access = {0, 0}, Write = {0, 0};
};

class CFtpFileFind {
 public:
  explicit CFtpFileFind(CFtpConnection* pConnection, DWORD_PTR dwContext = 1);
  virtual ~CFtpFileFind() {}

  // Fetches the listing of the current directory (MLSD where the server
  // offers it, else LIST) and keeps the entries the mask matches (* and ?,
  // letters in either case; null or empty: "*"). TRUE when one matched;
  // the first is reached by FindNextFile.
  BOOL FindFile(LPCSTR pstrName = nullptr, DWORD dwFlags = INTERNET_FLAG_RELOAD);
  // Moves to the next entry; FALSE when that entry is the last (it is
  // still the current one) or there is none.
  BOOL FindNextFile();
  void Close();

  std::string GetFileName() const;
  uint64_t GetLength() const;
  DWORD GetAttributes() const;
  BOOL GetCreationTime(FILETIME* time) const;
  BOOL GetLastAccessTime(FILETIME* time) const;
  BOOL GetLastWriteTime(FILETIME* time) const;

 private:
  const ZkFtpEntry* Current() const;
  CFtpConnection* m_connection;
  std::vector<ZkFtpEntry> m_entries;
  size_t m_next = 0;  // the entry FindNextFile moves to
};

#endif
