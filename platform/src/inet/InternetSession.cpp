// CInternetSession, CFtpConnection, CFtpFileFind and CInternetException
// over the layer's FTP client. A session keeps the connections made on it,
// so that closing it closes them and a connection outliving its session
// reports no status to it.
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <algorithm>

#include "FtpClient.h"
#include "LastError.h"
#include "platform/afxinet.h"
#include "platform/winfile.h"
#include "platform/winformatmsg.h"

namespace {

// False for null, so an absent user name or password passes. In an FTP command line a CR or LF
// would end the command and begin another.
bool HasLineBreak(LPCSTR text) { return text && strpbrk(text, "\r\n"); }

// The length counts the terminator: "/pub" needs 5, and a buffer of 4 fails with 5 left in
// *length. A caller can therefore ask with a null buffer first and then allocate.
BOOL CopyOut(const std::string& text, LPSTR buffer, LPDWORD length) {
  if (!length) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (!buffer || *length < needed) {
    *length = needed;
    return zk::Fail(ERROR_INSUFFICIENT_BUFFER, FALSE);
  }
  memcpy(buffer, text.c_str(), needed);
  *length = needed;
  return TRUE;
}

// The year in UTC, for Unix listing lines that carry none; 1970 when the time cannot be converted.
int ThisYear() {
  const time_t now = time(nullptr);
  struct tm parts;
  return gmtime_r(&now, &parts) ? parts.tm_year + 1900 : 1970;
}

}  // namespace

// ---- CInternetException

CInternetException::CInternetException(DWORD error, DWORD_PTR context, const std::string& detail)
    : m_dwError(error), m_dwContext(context), m_detail(detail) {}

std::string ZkInternetErrorText(DWORD error, const std::string& detail) {
  std::string reply = detail;
  std::replace(reply.begin(), reply.end(), '\n', ' ');
  switch (error) {
    case ERROR_INTERNET_TIMEOUT:
      return "The server did not answer in time.";
    case ERROR_INTERNET_EXTENDED_ERROR:
      return "The server refused the request: " + reply;
    case ERROR_INTERNET_INTERNAL_ERROR:
      return "An internal error occurred in the internet calls.";
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return "The server name could not be resolved.";
    case ERROR_INTERNET_LOGIN_FAILURE:
      return "The server refused the login: " + reply;
    case ERROR_INTERNET_CANNOT_CONNECT:
      return reply.empty() ? "The connection to the server could not be made."
                           : "The server refused the connection: " + reply;
    case ERROR_INTERNET_CONNECTION_ABORTED:
      return "The connection to the server was ended.";
    case ERROR_FTP_DROPPED:
      return "The connection to the server was lost.";
    case ERROR_INTERNET_BAD_REPLY:
      return "The server's reply could not be read.";
    default: {
      char text[512] = "";
      // FormatMessageA returns 0 when it has no text for the code, and the empty string then
      // becomes the numbered message below.
      const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                     text, sizeof text, nullptr);
      std::string system(text, n);
      while (!system.empty() && (system.back() == '\n' || system.back() == '\r')) system.pop_back();
      if (system.empty()) system = "Internet error " + std::to_string(error) + ".";
      return system;
    }
  }
}

// Cuts the text to fit: with nMaxError 10 at most 9 bytes are copied and the terminator follows
// them. A size of 0 is refused first, since nMaxError - 1 would wrap round to the largest unsigned
// value.
BOOL CInternetException::GetErrorMessage(LPSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const {
  if (pnHelpContext) *pnHelpContext = 0;
  if (!lpszError || nMaxError == 0) return FALSE;
  const std::string text = ZkInternetErrorText(m_dwError, m_detail);
  const size_t n = std::min<size_t>(text.size(), nMaxError - 1);
  memcpy(lpszError, text.data(), n);
  lpszError[n] = '\0';
  return TRUE;
}

// ---- CInternetSession

CInternetSession::CInternetSession(LPCSTR pstrAgent, DWORD_PTR dwContext, DWORD, LPCSTR, LPCSTR, DWORD)
    : m_agent(pstrAgent ? pstrAgent : ""), m_context(dwContext) {}

// The connections are closed but not deleted; they belong to whoever asked for them. They are
// detached because ~CFtpConnection reaches into the session's list, which is gone by then.
CInternetSession::~CInternetSession() {
  Close();
  for (CFtpConnection* connection : m_connections) connection->Detach();
}

BOOL CInternetSession::EnableStatusCallback(BOOL bEnable) {
  m_status = bEnable != FALSE;
  return TRUE;
}

// The client's callback, GetFtpConnection and ~CFtpConnection report through here, so m_status
// silences them together. A handler gets a null information pointer with length 0 and has only the
// status code to go by.
void CInternetSession::ReportStatus(DWORD_PTR context, DWORD status) {
  if (m_status) OnStatusCallback(context, status, nullptr, 0);
}

void CInternetSession::OnStatusCallback(DWORD_PTR, DWORD, LPVOID, DWORD) {}

// Closed connections stay in the list until their own destructor takes them out. Deleting them in
// this loop would change the list while it is walked.
void CInternetSession::Close() {
  for (CFtpConnection* connection : m_connections) connection->Close();
}

// Gives back a connection that the caller must delete. A failure is never a null return: it throws
// a CInternetException by pointer, which the catcher then has to dispose of.
CFtpConnection* CInternetSession::GetFtpConnection(LPCSTR pstrServer, LPCSTR pstrUserName, LPCSTR pstrPassword,
                                                   INTERNET_PORT nPort, BOOL bPassive) {
  if (!pstrServer || !*pstrServer || HasLineBreak(pstrServer) || HasLineBreak(pstrUserName) ||
      HasLineBreak(pstrPassword))
    throw new CInternetException(ERROR_INVALID_PARAMETER, m_context);
  const DWORD_PTR context = m_context;
  zk::FtpClient* client = new zk::FtpClient([this, context](DWORD status) { ReportStatus(context, status); });
  if (!client->Open(pstrServer, nPort, pstrUserName, pstrPassword, bPassive != FALSE)) {
    // Error and reply are copied before the delete, as the reply comes from the client and tearing
    // it down may change the last error.
    const DWORD error = GetLastError();
    const std::string reply = client->LastReply();
    delete client;
    throw new CInternetException(error, context, reply);
  }
  CFtpConnection* connection = new CFtpConnection(this, client, pstrServer, nPort);
  m_connections.push_back(connection);
  ReportStatus(context, INTERNET_STATUS_HANDLE_CREATED);
  return connection;
}

// ---- CFtpConnection

CFtpConnection::CFtpConnection(CInternetSession* session, zk::FtpClient* client, const std::string& server,
                               INTERNET_PORT port)
    : m_session(session), m_client(client), m_server(server), m_port(port) {}

// The order matters: Close needs m_client, so that is deleted last, and the connection leaves the
// list before the closing status goes out, so a handler finds the session no longer holding it.
CFtpConnection::~CFtpConnection() {
  Close();
  if (m_session) {
    auto& list = m_session->m_connections;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_session->ReportStatus(m_session->GetContext(), INTERNET_STATUS_HANDLE_CLOSING);
  }
  delete m_client;
}

void CFtpConnection::Close() { m_client->Close(); }

BOOL CFtpConnection::GetCurrentDirectory(LPSTR pstrDirName, LPDWORD lpdwLen) const {
  std::string directory;
  if (!m_client->CurrentDirectory(directory)) return FALSE;
  return CopyOut(directory, pstrDirName, lpdwLen);
}

BOOL CFtpConnection::GetCurrentDirectoryAsURL(LPSTR pstrName, LPDWORD lpdwLen) const {
  std::string directory;
  if (!m_client->CurrentDirectory(directory)) return FALSE;
  std::string url = "ftp://" + m_server;
  if (m_port && m_port != INTERNET_DEFAULT_FTP_PORT) url += ":" + std::to_string(m_port);
  if (directory.empty() || directory[0] != '/') url += '/';
  return CopyOut(url + directory, pstrName, lpdwLen);
}

// The 2 is the first digit of the wanted reply: FTP answers a completed command with a 2xx code.
BOOL CFtpConnection::SetCurrentDirectory(LPCSTR pstrDirName) { return m_client->Simple("CWD", pstrDirName, 2); }

BOOL CFtpConnection::CreateDirectory(LPCSTR pstrDirName) { return m_client->Simple("MKD", pstrDirName, 2); }

BOOL CFtpConnection::RemoveDirectory(LPCSTR pstrDirName) { return m_client->Simple("RMD", pstrDirName, 2); }

BOOL CFtpConnection::Rename(LPCSTR pstrExisting, LPCSTR pstrNew) {
  // The new name is checked before anything is sent; found bad only after RNFR, it would leave the
  // server waiting for an RNTO.
  if (!pstrNew || !*pstrNew || HasLineBreak(pstrNew) || HasLineBreak(pstrExisting))
    return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  // RNFR is half a rename and is answered with a 3xx code (350). RNTO goes out only when the
  // server has accepted the old name.
  return m_client->Simple("RNFR", pstrExisting, 3) && m_client->Simple("RNTO", pstrNew, 2);
}

BOOL CFtpConnection::Remove(LPCSTR pstrFileName) { return m_client->Simple("DELE", pstrFileName, 2); }

BOOL CFtpConnection::GetFile(LPCSTR pstrRemoteFile, LPCSTR pstrLocalFile, BOOL bFailIfExists, DWORD dwAttributes,
                             DWORD dwFlags, DWORD_PTR) {
  if (!pstrLocalFile || !*pstrLocalFile) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  const std::string local = ZkNativePath(pstrLocalFile);
  if (bFailIfExists && GetFileAttributesA(pstrLocalFile) != INVALID_FILE_ATTRIBUTES)
    return zk::Fail(ERROR_FILE_EXISTS, FALSE);
  // Files here carry no attributes beyond the normal one: the file keeps
  // the mode its folder and the umask give.
  (void)dwAttributes;
  // The low two bits of the flags hold the transfer type, so other flags do not disturb the test.
  // A type other than ASCII, 0 included, passes false.
  return m_client->Retrieve(pstrRemoteFile, local, (dwFlags & 3) == FTP_TRANSFER_TYPE_ASCII);
}

BOOL CFtpConnection::PutFile(LPCSTR pstrLocalFile, LPCSTR pstrRemoteFile, DWORD dwFlags, DWORD_PTR) {
  if (!pstrLocalFile || !*pstrLocalFile) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  return m_client->Store(ZkNativePath(pstrLocalFile), pstrRemoteFile, (dwFlags & 3) == FTP_TRANSFER_TYPE_ASCII);
}

// ---- CFtpFileFind

CFtpFileFind::CFtpFileFind(CFtpConnection* pConnection, DWORD_PTR) : m_connection(pConnection) {}

// The whole listing is fetched and filtered here; later calls walk m_entries and send nothing.
// Success leaves no entry current, so FindNextFile has to be called once before the getters give
// anything.
BOOL CFtpFileFind::FindFile(LPCSTR pstrName, DWORD) {
  Close();
  if (!m_connection) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  const std::string mask = pstrName && *pstrName ? pstrName : "*";
  std::string bytes;
  bool machine = false;
  if (!m_connection->Client().List(bytes, machine)) return FALSE;
  for (ZkFtpEntry& entry : zk::ParseListing(bytes, machine, ThisYear()))
    if (zk::MaskMatches(mask, entry.Name)) m_entries.push_back(std::move(entry));
  if (m_entries.empty()) return zk::Fail(ERROR_NO_MORE_FILES, FALSE);
  return TRUE;
}

// Steps onto the next entry and answers whether another follows it. With 3 entries the calls give
// TRUE, TRUE, FALSE, and after that FALSE the third entry is current and still to be handled. A
// fourth call fails with ERROR_NO_MORE_FILES and stays on the third.
BOOL CFtpFileFind::FindNextFile() {
  if (m_next >= m_entries.size()) return zk::Fail(ERROR_NO_MORE_FILES, FALSE);
  ++m_next;
  return m_next < m_entries.size();
}

void CFtpFileFind::Close() {
  m_entries.clear();
  m_next = 0;
}

// m_next is one past the current entry's index, so 0 means none yet. The pointer holds until Close
// or another FindFile empties m_entries.
const ZkFtpEntry* CFtpFileFind::Current() const { return m_next ? &m_entries[m_next - 1] : nullptr; }

std::string CFtpFileFind::GetFileName() const { return Current() ? Current()->Name : std::string(); }
uint64_t CFtpFileFind::GetLength() const { return Current() ? Current()->Size : 0; }
DWORD CFtpFileFind::GetAttributes() const { return Current() ? Current()->Attributes : 0; }

// FALSE when the listing gave no such time, with *time left untouched; the two getters below do
// the same.
BOOL CFtpFileFind::GetCreationTime(FILETIME* time) const {
  if (!time || !Current() || !Current()->HasCreation) return FALSE;
  *time = Current()->Creation;
  return TRUE;
}

BOOL CFtpFileFind::GetLastAccessTime(FILETIME* time) const {
  if (!time || !Current() || !Current()->HasAccess) return FALSE;
  *time = Current()->Access;
  return TRUE;
}

BOOL CFtpFileFind::GetLastWriteTime(FILETIME* time) const {
  if (!time || !Current() || !Current()->HasWrite) return FALSE;
  *time = Current()->Write;
  return TRUE;
}
