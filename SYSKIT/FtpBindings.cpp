// The binding records of FtpConnection and the handlers behind them.
//
// Every name a handler sends is refused first when it holds a CR, LF or
// zero byte: the first two would end the command and start one of the
// script's own, the third would cut the name to another one. Such a call
// answers false and sends nothing. The password is handed to the session
// and kept nowhere else; no status text carries what was sent.
#include <stdio.h>

#include <new>
#include <string>

#include "DirSearch.h"
#include "FtpSession.h"
#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"

namespace systools {
namespace {

// Counts the FtpSession objects alive now: the constructor raises it, the destructor lowers it,
// and LiveFtpSessions reads it. It is a plain int without a lock.
int g_sessions = 0;

// The attribute bits a search hands on: read-only, hidden, system,
// directory, archive, normal, temporary, compressed.
const DWORD kHandedAttributes = 0x1 | 0x2 | 0x4 | 0x10 | 0x20 | 0x80 | 0x100 | 0x800;
// Size of the first try in CurrentDirectory; a longer directory gets a second query with a buffer
// of the reported length.
const DWORD kDirectoryBuffer = 1024;
// Characters of an error text without its closing zero, which is why Open's array holds one more.
const UINT kMessageBuffer = 1024;

}  // namespace

// Turns a WinINet status number into the line shown to the script, each ending in CR LF. A number
// without a text gives nullptr, which OnStatusCallback takes as nothing to print. The texts are
// literals, so the caller must not free them.
const char* FtpStatusText(DWORD status) {
  switch (status) {
    case 10:
      return "Looking up the IP address of the name contained in lpvStatusInformation.\r\n";
    case 11:
      return "Successfully found the IP address of the name contained in lpvStatusInformation. \r\n";
    case 20:
      return "Connecting to the socket address (SOCKADDR) pointed to by lpvStatusInformation.\r\n";
    case 21:
      return "Successfully connected to the socket address (SOCKADDR) pointed to by lpvStatusInformation.\r\n";
    case 30:
      return "Sending the information request to the server. The lpvStatusInformation parameter is NULL.\r\n";
    case 31:
      return "Successfully sent the information request to the server. The lpvStatusInformation parameter is "
             "NULL.\r\n";
    case 40:
      return "Waiting for the server to respond to a request. The lpvStatusInformation parameter is NULL. \r\n";
    case 41:
      return "Successfully received a response from the server. The lpvStatusInformation parameter is NULL.\r\n";
    case 50:
      return "Closing the connection to the server. The lpvStatusInformation parameter is NULL. \r\n";
    case 51:
      return "Successfully closed the connection to the server. The lpvStatusInformation parameter is NULL.\r\n";
    case 60:
      return "Used by the Win32 API function InternetConnect to indicate that it has created the new handle. This "
             "lets the application call the Win32 function InternetCloseHandle from another thread if the connect "
             "is taking too long. See the Platform SDK for more information about these functions.\r\n";
    case 70:
      return "Successfully terminated this handle value.\r\n";
    default:
      return nullptr;
  }
}

int LiveFtpSessions() { return g_sessions; }

// The base is built before the body runs, so the context value is the count before this session is
// added: 0 for the first, 1 for a second opened while the first lives. If the base constructor
// throws, the count stays as it was, and no destructor runs to lower it.
FtpSession::FtpSession()
    : CInternetSession("Zelk Interpreter", static_cast<DWORD_PTR>(g_sessions), 0, nullptr, nullptr, 0) {
  ++g_sessions;
}

FtpSession::~FtpSession() {
  // The connections still on the session close without reporting.
  EnableStatusCallback(FALSE);
  --g_sessions;
}

// Only the status number is used; the data that comes with it is ignored. Output is the processor
// of the latest handler call, set by PartnerOf or Open, and may be null, in which case the text is
// dropped.
void FtpSession::OnStatusCallback(DWORD_PTR, DWORD dwInternetStatus, LPVOID, DWORD) {
  const char* text = FtpStatusText(dwInternetStatus);
  if (text && Output) Output->DataOutput(text);
}

// A null Finder is the mark for "no search running": NeedFindFirst answers from it and the loop in
// Step ends on it. Calling this with no search does nothing.
void FtpPartner::CloseFinder() {
  delete Finder;
  Finder = nullptr;
}

// Tears down in order of dependence: the finder was made on the connection and the connection on
// the session, so the session object goes last. It copes with a half-built partner, such as a
// session whose connection failed, and with a second call, since each pointer is null afterwards.
void FtpPartner::CloseAll() {
  CloseFinder();
  if (Connection) {
    if (Session) Session->Close();
    delete Connection;
    Connection = nullptr;
  }
  delete Session;
  Session = nullptr;
}

namespace {

const char kClass[] = "FtpConnection";

// The partner, with the calling processor as the place of its status texts.
FtpPartner* PartnerOf(VarRegister* args, int count, void* context) {
  FtpPartner* partner = ZkPartnerOf<FtpPartner>(Self(args, count), kClass);
  // Refreshed on every handler call, so that status texts go to the processor making this call
  // rather than to an earlier one. Before Open there is no session to tell, so Open sets Output
  // itself.
  if (partner && partner->Session) partner->Session->Output = HandlerProcessor(context);
  return partner;
}

// The explicit length 3 puts the zero byte into the set; without it the literal would end at that
// zero and only CR and LF would be refused. "a.txt" and the empty text pass, "a\r\nb" does not.
bool Sendable(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// A name argument that may be sent, or false.
bool NameArgument(VarRegister& reg, std::string& name) {
  // The name is filled in even when it is refused, so callers must go by the return value.
  name = TextArgument(reg);
  return Sendable(name);
}

// The optional arguments from `first` on must be booleans; the last one
// decides the transfer type (none: binary). False after the error.
bool TransferType(VarRegister* args, int given, int first, int last, DWORD& type) {
  // Set before the loop, so a call without optional arguments transfers in binary.
  type = FTP_TRANSFER_TYPE_BINARY;
  // Both bounds are zero-based indexes, and arguments beyond `last` are ignored. With GetFile's
  // range 2 to 3, the values true, false first choose binary at index 2 and then ASCII at index 3,
  // so the earlier one is merely checked for its type.
  for (int i = first; i < given && i <= last; ++i) {
    Variable& value = Designated(args[i]);
    if (value.GetType() != ZV_BOOLEAN) {
      char text[64];
      // Scripts count from one: a wrong value at index 2 is reported as parameter '3'.
      snprintf(text, sizeof text, "Parameter number '%d' must be boolean.", i + 1);
      SHELL_SERVICE_ERROR(DIR_INTERNET_ERROR, text);
      return false;
    }
    type = args[i].IsTrue() ? FTP_TRANSFER_TYPE_BINARY : FTP_TRANSFER_TYPE_ASCII;
  }
  return true;
}

// The current directory, plain or as a URL; empty when the query fails.
std::string CurrentDirectory(CFtpConnection& connection, bool url) {
  std::string buffer(kDirectoryBuffer, '\0');
  DWORD length = kDirectoryBuffer;
  // Takes the buffer's address anew at each call, because the assign below may move the storage.
  auto query = [&]() {
    return url ? connection.GetCurrentDirectoryAsURL(&buffer[0], &length)
               : connection.GetCurrentDirectory(&buffer[0], &length);
  };
  BOOL done = query();
  // Retries once, and only if the library reports a need above the first size. GetLastError has to
  // be read before another call can change it.
  if (!done && GetLastError() == ERROR_INSUFFICIENT_BUFFER && length > kDirectoryBuffer) {
    buffer.assign(length, '\0');
    done = query();
  }
  if (!done || length == 0) return std::string();
  // The length is taken to include the closing zero, so 5 for "/pub" gives four characters. Zero
  // is ruled out above, since subtracting one from it would wrap round and return the whole
  // buffer.
  return buffer.substr(0, length - 1);
}

void AnswerDirectory(VarRegister& result, VarRegister* args, int count, void* context, bool url) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  // Without a connection the script gets an empty text, the same answer as for a failed query.
  const std::string directory = partner->Connection ? CurrentDirectory(*partner->Connection, url) : std::string();
  SetText(result, directory.data(), static_cast<int32_t>(directory.size()));
}

void SetUnsigned(Variable& target, uint32_t value) {
  target.Clear();
  target = static_cast<unsigned int>(value);
}

// Offers the finder's entries to the filter from the next one on, until
// one is accepted (the result) or the listing ends (the finder closed).
void Step(VarRegister& result, FtpPartner& partner, VarRegister* args, int count, void* context) {
  Processor* processor = HandlerProcessor(context);
  Variable& self = Designated(Self(args, count));
  while (partner.Finder && processor) {
    // FindNextFile returns FALSE when the entry it has just fetched is the last one, not when
    // there is none. The entry is therefore still handled below, and `more` only decides what
    // happens after it.
    const bool more = partner.Finder->FindNextFile() != FALSE;
    const CFtpFileFind& finder = *partner.Finder;
    // Copied out because the finder may be deleted before the name is used for AlternateFileName.
    const std::string name = finder.GetFileName();
    Variable record;
    processor->MakeInstance(record, "FIND_FILE_DATA", nullptr, 0);
    // Without a record there is nothing to hand on, so the search ends here and NeedFindFirst
    // answers true.
    if (record.GetType() != ZV_OBJECT) {
      partner.CloseFinder();
      return;
    }
    FILETIME time;
    // A time the finder does not supply leaves the record's member as MakeInstance made it.
    if (finder.GetCreationTime(&time)) MakeUniversalTime(*processor, record("CreationTime"), time);
    if (finder.GetLastAccessTime(&time)) MakeUniversalTime(*processor, record("LastAccessTime"), time);
    if (finder.GetLastWriteTime(&time)) MakeUniversalTime(*processor, record("LastWriteTime"), time);
    SetUnsigned(record("FileSizeHigh"), 0);
    SetUnsigned(record("FileSizeLow"), static_cast<uint32_t>(finder.GetLength()));
    AssignText(record("FileName"), name);
    // Must be read before the next line, which can delete the finder that the reference points to.
    const DWORD attributes = finder.GetAttributes();
    // Closed before the filter runs, so that on the last entry NeedFindFirst is already true
    // inside the filter and after this call.
    if (!more) partner.CloseFinder();

    VarRegister answer;
    VarRegister argument;
    // The filter gets the record's own FileName, not a copy of it; the full path below is built
    // from the separate `name`.
    argument.PointTo(&record("FileName"));
    argument.SetRef();
    processor->RunMethod(answer, "FilterFileName", &argument, 1, self);
    Variable& said = Designated(answer);
    // Only a boolean false rejects an entry. An answer of another type, or none, accepts it.
    const bool rejected = said.GetType() == ZV_BOOLEAN && !answer.IsTrue();
    if (!rejected) {
      // The filter is script code and may have called Close on this object, so Connection is
      // tested again here, as Finder is at the top of the loop.
      const std::string directory = partner.Connection ? CurrentDirectory(*partner.Connection, false) : std::string();
      const std::string server = partner.Connection ? partner.Connection->GetServerName() : std::string();
      AssignText(record("AlternateFileName"), "ftp://" + server + directory + "/" + name);
      // Bits outside the mask are dropped: 0x2010 is handed on as 0x10, a plain directory.
      SetUnsigned(record("FileAttributes"), attributes & kHandedAttributes);
      Variable& target = result.GetVar();
      target.Clear();
      target.Move(record);
      return;
    }
    // Clears the result at each rejection, so a listing whose remaining entries are all refused
    // ends with an empty result.
    result.GetVar().Clear();
    if (!more) return;
  }
}

// ---- handlers

void New(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  FtpPartner* partner = new (std::nothrow) FtpPartner();
  if (!partner) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  // Ties the partner to the script's object; from then on PartnerOf finds it there, until Delete
  // breaks the joint.
  partner->Join(&self, context);
}

void Delete(VarRegister&, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  // The connections close first, then the joint is broken, and only then is the memory freed, so
  // the object is not left tied to a deleted partner.
  partner->CloseAll();
  partner->BreakJoint();
  delete partner;
}

void Open(VarRegister&, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  // Comes before the arguments are looked at, so a failed Open also ends the earlier connection.
  partner->CloseAll();
  const int given = count - 1;
  const std::string server = TextArgument(args[0]);
  const std::string user = TextArgument(args[1]);
  const std::string password = TextArgument(args[2]);
  const bool passive = args[3].IsTrue() != 0;
  // The port is the optional fifth argument, cut to 16 bits: 65557 becomes 21. Zero leaves the
  // choice of port to the library.
  const INTERNET_PORT port = given >= 5 ? static_cast<INTERNET_PORT>(static_cast<int>(args[4]) & 0xFFFF) : 0;
  std::string failure;
  // Tested before a session exists, so refused text never reaches the network.
  if (!Sendable(server) || !Sendable(user) || !Sendable(password)) {
    failure = ZkInternetErrorText(ERROR_INVALID_PARAMETER, std::string());
  } else {
    try {
      // Each object is stored in the partner as soon as it is made; if a later step throws,
      // CloseAll can find and free it.
      partner->Session = new FtpSession();
      partner->Session->Output = HandlerProcessor(context);
      // Applies the switch the script set earlier, and does so before connecting, so that the
      // connection's own progress is reported too.
      partner->Session->EnableStatusCallback(partner->Status);
      // An empty user or password goes as null, for which the library uses its anonymous logon
      // defaults.
      partner->Connection = partner->Session->GetFtpConnection(
          server.empty() ? nullptr : server.c_str(), user.empty() ? nullptr : user.c_str(),
          password.empty() ? nullptr : password.c_str(), port, passive);
      return;
    } catch (CInternetException* failed) {
      char text[kMessageBuffer + 1] = "";
      failed->GetErrorMessage(text, kMessageBuffer + 1);
      // MFC throws this exception by pointer, and it must be released through its own Delete, not
      // the delete operator.
      failed->Delete();
      failure = text;
    }
  }
  // Both ways of failing meet here. The partner is emptied before the error is raised, so the
  // script finds it closed and may call Open again.
  partner->CloseAll();
  SHELL_SERVICE_ERROR(DIR_INTERNET_ERROR, failure.c_str());
}

void Close(VarRegister&, VarRegister* args, int count, void* context) {
  // The partner itself stays joined, so Open can follow on the same object.
  if (FtpPartner* partner = PartnerOf(args, count, context)) partner->CloseAll();
}

void GetDir(VarRegister& result, VarRegister* args, int count, void* context) {
  AnswerDirectory(result, args, count, context, false);
}

void GetDirAsURL(VarRegister& result, VarRegister* args, int count, void* context) {
  AnswerDirectory(result, args, count, context, true);
}

// A call of the connection with one name; false without a connection or
// for a name that may not be sent.
template <BOOL (CFtpConnection::*Call)(LPCSTR)>
void NameCall(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  std::string name;
  // The order matters: the connection is tested before it is used, and the name is checked before
  // the call that sends it. Passing the method as a template argument gives each of the four
  // bindings a handler of its own from this one body.
  const bool done = partner->Connection && NameArgument(args[0], name) && (partner->Connection->*Call)(name.c_str());
  SetBoolean(result, done);
}

void GetFile(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  DWORD type = 0;
  // A wrong type raises the error and leaves the result unset, rather than answering false, even
  // when no connection is open.
  if (!TransferType(args, count - 1, 2, 3, type)) return;
  std::string remote, local;
  // The remote name comes first here, the local one first in PutFile. FALSE turns off failing on
  // an existing file, so a local file of that name is overwritten.
  const bool done = partner->Connection && NameArgument(args[0], remote) && NameArgument(args[1], local) &&
                    partner->Connection->GetFile(remote.c_str(), local.c_str(), FALSE, FILE_ATTRIBUTE_NORMAL, type, 1);
  SetBoolean(result, done);
}

void PutFile(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  DWORD type = 0;
  // Only index 2 is optional here, as an upload takes no further flag.
  if (!TransferType(args, count - 1, 2, 2, type)) return;
  std::string local, remote;
  const bool done = partner->Connection && NameArgument(args[0], local) && NameArgument(args[1], remote) &&
                    partner->Connection->PutFile(local.c_str(), remote.c_str(), type, 1);
  SetBoolean(result, done);
}

void RenameFile(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  std::string from, to;
  const bool done = partner->Connection && NameArgument(args[0], from) && NameArgument(args[1], to) &&
                    partner->Connection->Rename(from.c_str(), to.c_str());
  SetBoolean(result, done);
}

void FindFirst(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner || !partner->Connection) return;
  // Done before the mask is checked, so a refused mask ends the earlier search as well. WinINet
  // allows one file search at a time on an FTP session, so the old one has to go before the new
  // one starts.
  partner->CloseFinder();
  std::string mask;
  if (!NameArgument(args[0], mask)) return;
  partner->Finder = new (std::nothrow) CFtpFileFind(partner->Connection, 1);
  if (!partner->Finder) return;
  // The reload flag asks the server for the listing instead of the cache. FindFile yields no entry
  // yet; Step fetches the first with FindNextFile.
  if (!partner->Finder->FindFile(mask.c_str(), INTERNET_FLAG_RELOAD)) {
    partner->CloseFinder();
    return;
  }
  Step(result, *partner, args, count, context);
}

void FindNext(VarRegister& result, VarRegister* args, int count, void* context) {
  FtpPartner* partner = PartnerOf(args, count, context);
  // Without a running search the result is left alone and no error is raised, unlike DirIterator's
  // FindNext.
  if (partner && partner->Finder) Step(result, *partner, args, count, context);
}

void NeedFindFirst(VarRegister& result, VarRegister* args, int count, void* context) {
  if (FtpPartner* partner = PartnerOf(args, count, context)) SetBoolean(result, partner->Finder == nullptr);
}

void SwitchStatus(VarRegister* args, int count, void* context, bool on) {
  FtpPartner* partner = PartnerOf(args, count, context);
  if (!partner) return;
  // Remembered in the partner as well, so a switch made before Open, or between two connections,
  // takes effect on the next session.
  partner->Status = on;
  if (partner->Session) partner->Session->EnableStatusCallback(on ? TRUE : FALSE);
}

void EnableStatusCallback(VarRegister&, VarRegister* args, int count, void* context) {
  SwitchStatus(args, count, context, true);
}

void DisableStatusCallback(VarRegister&, VarRegister* args, int count, void* context) {
  SwitchStatus(args, count, context, false);
}

// Handlers read their declared parameters from args[0] on without testing the count, so a
// prototype and its handler must change together. The "..." marks optional arguments, which Open,
// GetFile and PutFile test against the number given.
const CFuncDef kRecords[] = {
    {New, "FtpConnection::FtpConnection( void )"},
    {Delete, "FtpConnection::~FtpConnection( void )"},
    {Open,
     "FtpConnection::Open( refer object BaseString, refer object BaseString, refer object BaseString, boolean, ... )"},
    {Close, "FtpConnection::Close( void )"},
    {GetDir, "FtpConnection::GetDir( void )"},
    {GetDirAsURL, "FtpConnection::GetDirAsURL( void )"},
    {NameCall<&CFtpConnection::CreateDirectory>, "FtpConnection::CreateDir( refer object BaseString )"},
    {NameCall<&CFtpConnection::RemoveDirectory>, "FtpConnection::RemoveDir( refer object BaseString )"},
    {NameCall<&CFtpConnection::SetCurrentDirectory>, "FtpConnection::SetDir( refer object BaseString )"},
    {GetFile, "FtpConnection::GetFile( refer object BaseString, refer object BaseString, ... )"},
    {PutFile, "FtpConnection::PutFile( refer object BaseString, refer object BaseString, ... )"},
    {RenameFile, "FtpConnection::RenameFile( refer object BaseString, refer object BaseString )"},
    {NameCall<&CFtpConnection::Remove>, "FtpConnection::RemoveFile( refer object BaseString )"},
    {FindFirst, "FtpConnection::FindFirst( refer object BaseString )"},
    {FindNext, "FtpConnection::FindNext( void )"},
    {NeedFindFirst, "FtpConnection::NeedFindFirst( void )"},
    {EnableStatusCallback, "FtpConnection::EnableStatusCallback( void )"},
    {DisableStatusCallback, "FtpConnection::DisableStatusCallback( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup FtpBindings() {
  // The count follows from the array, so a new record needs no change here.
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
