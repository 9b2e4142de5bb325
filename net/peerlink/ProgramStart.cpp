// Starting programs and connecting to them by name (ProgramStart.h).
#include "ProgramStart.h"

#include <string.h>

#include <new>

#include "Connector.h"
#include "GlobalLockGivenUp.h"
#include "Processor.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// One start code and its message. The codes have gaps, so the table is searched by Code and not
// indexed.
struct StartText {
  uint32_t Code;
  const char* Text;
};
const StartText kStartTexts[] = {
    {0, "System was out of memory, executable file was corrupt, or relocations were invalid"},
    {2, "File was not found"},
    {3, "Path was not found"},
    {5, "Attempt was made to dynamically link to a task, or there was a sharing or network-protection error"},
    {6, "Library required separate data segments for each task"},
    {8, "There was insufficient memory to start the application"},
    {10, "Windows version was incorrect"},
    {11, "Executable file was invalid. Either it was not a Windows application or there was an error in the .EXE "
         "image"},
    {12, "Application was designed for a different operating system"},
    {13, "Application was designed for MS-DOS 4.0"},
    {14, "Type of executable file was unknown"},
    {15, "Attempt was made to load a real-mode application (developed for an earlier version of Windows)"},
    {16, "Attempt was made to load a second instance of an executable file containing multiple data segments that "
         "were not marked read-only"},
    {19, "Attempt was made to load a compressed executable file. The file must be decompressed before it can be "
         "loaded"},
    {20, "Dynamic-link library (DLL) file was invalid. One of the DLLs required to run this application was corrupt"},
    {21, "Application requires Microsoft Windows 32-bit extensions"},
    {31, "Connection failed."},
};

// Start results from 33 up count as success; 0 to 32 are failure codes.
const uint32_t kFirstSuccess = 33;

// The run time's start answers 0 for every failure and leaves the reason
// as the last error; the start codes that name those reasons.
struct StartFailure {
  DWORD LastError;
  uint32_t Code;
};
const StartFailure kStartFailures[] = {
    {2, 2},     // ERROR_FILE_NOT_FOUND: "File was not found"
    {3, 3},     // ERROR_PATH_NOT_FOUND
    {5, 5},     // ERROR_ACCESS_DENIED
    {8, 8},     // ERROR_NOT_ENOUGH_MEMORY
    {193, 11},  // ERROR_BAD_EXE_FORMAT: "Executable file was invalid..."
};

// The start code of a start that answered `started`: its own when it is
// not 0, else the code of the reason the start left.
uint32_t StartCode(int32_t started) {
  // A start that answers 0 with last error 193 becomes code 11, whose text says the executable
  // file was invalid.
  if (started != 0) return (uint32_t)started;
  const DWORD reason = GetLastError();
  for (const StartFailure& failure : kStartFailures)
    if (failure.LastError == reason) return failure.Code;
  // A reason that is not listed becomes 0, which is still below kFirstSuccess and so counts as a
  // failure.
  return 0;
}

// A part of a command line that stays one argument.
void AppendPart(std::string& line, const char* part) {
  // A path such as C:\My Tools\a.exe is put in quotes because its space would split it in two; a
  // null part adds nothing.
  if (part && strchr(part, ' ')) {
    line += '"';
    line += part;
    line += '"';
  } else if (part) {
    line += part;
  }
}

bool HasText(const char* text) { return text && *text; }

// The processor that starts programs for the connector.
Processor* Starter(Processor* own) { return own ? own : CallingProcessor(); }

}  // namespace

// Success is tested before the table is searched, so 33 and above give "OK", while a gap such as 7
// gives "Unknown error". The texts are constants, and the caller must not free them.
const char* StartResultText(uint32_t code) {
  if (code >= kFirstSuccess) return "OK";
  for (const StartText& entry : kStartTexts)
    if (entry.Code == code) return entry.Text;
  return "Unknown error";
}

// With program edit.exe, arguments -x and project "my prj" the line is: edit.exe /DEBUG -x  /P"my
// prj". The arguments go in unquoted, so they may hold several; the project is quoted behind its
// switch and left out when empty.
std::string DebugCommandLine(const char* program, const char* project, const char* arguments) {
  std::string line;
  // The 30 extra bytes cover the fixed text, at most 12 characters of switches and spaces and 4
  // quotes, so the line is built without growing again.
  line.reserve((program ? strlen(program) : 0) + (project ? strlen(project) : 0) +
               (arguments ? strlen(arguments) : 0) + 30);
  AppendPart(line, program);
  line += " /DEBUG ";
  if (arguments) line += arguments;
  line += " ";
  if (HasText(project)) {
    line += " /P";
    AppendPart(line, project);
  }
  return line;
}

// Takes the file name up to its first dot: C:\bin\edit.v2.exe gives "edit". A null program, a path
// ending in a separator or a name starting with a dot gives null, as does a failed allocation. The
// caller owns the result and deletes it.
Variable* GetTopicFromAppName(const char* program) {
  if (!program) return nullptr;
  const char* name = program;
  // Each separator moves the start behind it, so the last one decides and dots in directory names
  // do not matter.
  for (const char* at = program; *at; at++)
    if (*at == '\\' || *at == '/' || *at == ':') name = at + 1;
  const size_t length = strcspn(name, ".");
  if (length == 0) return nullptr;
  Variable* topic = new (std::nothrow) Variable;
  if (!topic) return nullptr;
  topic->Init(ZV_STRING, std::string(name, length).c_str());
  return topic;
}

uint32_t ProgramStarter::StartUp(Connector& c, const char* host, const char* account, const char* password,
                                 const char* program, const char* project, const char* arguments,
                                 const char* remote) {
  CallInside inside(c);
  // A second start while one is searching would overwrite the search values that the first still
  // uses and later deletes, so it is refused before the present link is touched.
  if (c.waiting || c.connecting || c.searchService || c.searchTopic) {
    NCDLLError(NC_CHANNEL_BUSY);
    return 0;
  }
  // The wait below takes a set peerWnd as the sign that the new program was found, so an earlier
  // link has to go first.
  c.Disconnect();
  if (HasText(host)) {
    // Other machines are reached through the brokers. The started
    // program's process ID stays on its host, so a remote start that
    // connected answers the first success code.
    return c.StartUpThroughBroker(host, account, password, program, project, arguments, remote) ? kFirstSuccess : 0;
  }
  Processor* processor = Starter(c.processor);
  if (!processor) return 0;
  const std::string line = DebugCommandLine(program, project, arguments);
  // StartCode reads the last error when the start answers 0; clearing it keeps a reason left by
  // some earlier call from being reported.
  SetLastError(0);
  int32_t started;
  // The account is used when a password pointer comes with it, even to an empty text; otherwise
  // the program starts without one.
  if (HasText(account) && password)
    started = processor->CreateProcessA(line.c_str(), 0, account, nullptr, password, nullptr, 0, NORMAL_PRIORITY, 0);
  else
    started = processor->CreateProcessA(line.c_str(), 0, 0, nullptr, 0, NORMAL_PRIORITY, 0);
  const uint32_t result = StartCode(started);
  if (result < kFirstSuccess) {
    NCDLLError(NC_STARTUP_FAILED, StartResultText(result));
    return result;
  }
  c.searchTopic = GetTopicFromAppName(program);
  // If either value cannot be made, the wait is skipped and the call ends with 31, although the
  // program has been started.
  c.searchService = c.searchTopic ? new (std::nothrow) Variable : nullptr;
  if (c.searchService) {
    c.searchService->Init(ZV_STRING, "??Debug??");
    const HWND own = c.GetLocalHandle();
    const DWORD start = GetTickCount();
    // timeOut is in seconds. The unsigned difference stays right when the tick count wraps: from
    // 0xFFFFFF00 to 0x100 is 512 ms. A connector marked deleted ends the wait as well.
    while (!c.peerWnd && GetTickCount() - start < (DWORD)c.timeOut * 1000u && !c.deleted) {
      {
        // The inner block confines this object to the sleep, so it is gone before messages are
        // handled and windows searched.
        GlobalLockGivenUp sleeping;
        Sleep(POLL_MS);
      }
      MSG message;
      // Handles at most one message a round, and those of the connector's own window alone. The
      // test of own matters: a null handle would make PeekMessageA take messages of every window
      // of the thread.
      if (own && PeekMessageA(&message, own, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
      }
      processor->DoIdle();
      // Marks the connector as connecting during the search, so a start called from inside it is
      // refused as busy.
      c.connecting = 1;
      c.EnumWindows();
      c.connecting = 0;
    }
  }
  // Runs after success and timeout alike. Both pointers must be null again, or the next start
  // would be refused as busy; deleting a null one does nothing.
  delete c.searchService;
  delete c.searchTopic;
  c.searchService = c.searchTopic = nullptr;
  if (!c.peerWnd) {
    NCDLLError(NC_CONNECTION_FAILED);
    // 31 is the code of "Connection failed." in the table. The started program is not ended here.
    return 31;
  }
  return result;
}

int ProgramStarter::ConnectByName(Connector& c, const char* host, const char* account, const char* password,
                                  const char* service, const char* program, const char* localHost) {
  // The topic is made before the disconnect, so a program name that yields none returns 0 and
  // leaves the present link alone.
  Variable* topic = GetTopicFromAppName(program);
  if (!topic) return 0;
  c.Disconnect();
  // ConnectTo is given the topic's own data, so the topic is freed after it returns.
  int connected = c.ConnectTo(host, account, password, service, topic->GetData(), localHost);
  topic->Clear();
  delete topic;
  return connected;
}

int ProgramStarter::Debug(Connector& c, const char* host, const char* account, const char* password,
                          const char* program, const char* localHost) {
  // The same service name that StartUp searches for, here for a program that already runs.
  return ConnectByName(c, host, account, password, "??Debug??", program, localHost);
}

int ProgramStarter::ConnectLog(Connector& c, const char* host, const char* account, const char* password,
                               const char* program, const char* localHost) {
  return ConnectByName(c, host, account, password, "??Log??", program, localHost);
}

uint32_t ProgramStarter::ExecAtConnectAccount(Connector& c, const char* program, const char* arguments, int hidden,
                                              int waitIdle) {
  if (!c.named) {
    ZelkError(ERR_PRIVILEGE_NOT_HELD);
    // 32 is the highest value below kFirstSuccess, so a caller that compares with 33 sees a
    // failure.
    return 32;
  }
  Processor* processor = Starter(c.processor);
  if (!processor) return 0;
  std::string line;
  AppendPart(line, program);
  line += " ";
  if (arguments) line += arguments;
  const Variable& account = c.connectAccount;
  const Variable& password = c.connectPassword;
  SetLastError(0);
  int32_t started;
  // An account that is no String or is empty counts as none.
  if (account.GetType() == ZV_STRING && account.GetLen() > 0) {
    // A password that is no String is passed on as null, and the start still uses the account.
    const char* secret = password.GetType() == ZV_STRING ? password.GetData() : nullptr;
    started = processor->CreateProcessA(line.c_str(), hidden, account.GetData(), nullptr, secret, nullptr, 0,
                                        NORMAL_PRIORITY, waitIdle);
  } else {
    // A peer that presented no account gets the caller's own user: the
    // message layer lets only peers of that same user connect.
    started = processor->CreateProcessA(line.c_str(), 0, hidden, nullptr, 0, NORMAL_PRIORITY, waitIdle);
  }
  const uint32_t result = StartCode(started);
  // The failure is reported and its code returned as well, so the caller can tell the reason
  // without the error text.
  if (result < kFirstSuccess) NCDLLError(NC_STARTUP_FAILED, StartResultText(result));
  return result;
}

void ProgramStarter::GetConnectAccount(Connector& c, Variable& account) {
  if (!c.named) {
    ZelkError(ERR_PRIVILEGE_NOT_HELD);
    // The caller's variable keeps its old value on this path.
    return;
  }
  account = c.connectAccount;
}
