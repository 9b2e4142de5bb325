// The binding records of the shell class SysKit and of the two methods
// systools adds to the core's Dir and File, and the handlers behind them.
//
// A SysKit object's partner is a Program Manager client: a DDE instance
// with the service and topic handles of "PROGMAN", the conversation of the
// command under way and the last error or disconnect notice its
// conversation got. Live clients stand in a table of 100 slots, where the
// module's DDE callback finds the client a notice belongs to; a client
// that got such a notice stays unusable. Conversations last one command.
#include <stdint.h>
#include <string.h>

#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "DirSearch.h"
#include "SysServices.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZelkJoin.h"
#include "platform/winassoc.h"
#include "platform/windde.h"
#include "platform/windrive.h"
#include "platform/winfile.h"
#include "platform/winfileio.h"
#include "platform/winlanguage.h"
#include "platform/winsecurity.h"
#include "platform/winshutdown.h"
#include "platform/winverinfo.h"
#include "platform/winversion.h"

namespace systools {
namespace {

// Calls from scripts reach the handlers through the two record tables near the end. New must run
// before ExecPMCommand, which uses the DDE instance and string handles that New stores in the
// client, and Delete gives them back. The DDE callback and the handlers share the client table and
// the clients' notice and conversation fields under one lock. The remaining handlers keep no state
// between calls and turn system answers into script values or errors.
const char kClass[] = "SysKit";
const char kProgramManager[] = "PROGMAN";
const int kClientSlots = 100;
// In milliseconds: a command blocks its script for at most about ten seconds.
const DWORD kCommandTimeout = 10000;

class ProgmanClient : public ZelkAss {
 public:
  ~ProgmanClient() override;

  // Zero until DDE has been initialised. ExecPMCommand refuses to run and the destructor skips the
  // DDE clean-up while it is zero.
  DWORD Instance = 0;
  HSZ Service = 0;
  HSZ Topic = 0;
  HCONV Conversation = 0;
  UINT LastNotice = 0;
  // Index into Clients, or -1 for a client that stands in no slot; the destructor then leaves the
  // table alone.
  int Slot = -1;
};

// Guards Clients and also each client's LastNotice and Conversation. The mutex is not recursive
// and ShellCallback takes it, so never hold it across a DDE call that may run the callback on the
// same thread.
std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

// Starts out all null, as static storage does. The table does not own the clients; each one clears
// its own slot when destroyed.
ProgmanClient* Clients[kClientSlots];

// Search and claim happen under one lock, so two clients cannot get the same slot. The lowest free
// slot is taken, and -1 means that all are in use.
int TakeSlot(ProgmanClient* client) {
  std::lock_guard<std::mutex> hold(TableLock());
  for (int i = 0; i < kClientSlots; ++i) {
    if (!Clients[i]) {
      Clients[i] = client;
      return i;
    }
  }
  return -1;
}

ProgmanClient::~ProgmanClient() {
  // The slot is emptied first, so that a notice arriving during the clean-up cannot find a
  // half-destroyed client. The lock ends with this block, before the DDE calls.
  if (Slot >= 0) {
    std::lock_guard<std::mutex> hold(TableLock());
    Clients[Slot] = nullptr;
  }
  if (Instance) {
    // The string handles belong to the instance, so they are freed while it still exists.
    DdeFreeStringHandle(Instance, Service);
    DdeFreeStringHandle(Instance, Topic);
    DdeUninitialize(Instance);
  }
}

HDDEDATA CALLBACK ShellCallback(UINT type, UINT, HCONV conversation, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) {
  if (type != XTYP_ERROR && type != XTYP_DISCONNECT) return 0;
  std::lock_guard<std::mutex> hold(TableLock());
  for (ProgmanClient* client : Clients) {
    // Clients between commands have Conversation 0, so a notice without a conversation must not be
    // compared, or it would mark the first idle client.
    if (client && conversation != 0 && client->Conversation == conversation) {
      client->LastNotice = type;
      break;
    }
  }
  return 0;
}

ProgmanClient* PartnerOf(VarRegister* args, int count) { return ZkPartnerOf<ProgmanClient>(Self(args, count), kClass); }

void New(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  ProgmanClient* client = new (std::nothrow) ProgmanClient();
  if (!client) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  // Joined before the DDE set-up, so that an early return below leaves the client with its object
  // instead of leaking it.
  client->Join(&self, context);
  DWORD instance = 0;
  if (DdeInitializeA(&instance, ShellCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR) {
    SHELL_SERVICE_ERROR(CANT_CONNECT_SHELL, nullptr);
    return;
  }
  client->Instance = instance;
  client->Service = DdeCreateStringHandleA(instance, kProgramManager, CP_WINANSI);
  client->Topic = DdeCreateStringHandleA(instance, kProgramManager, CP_WINANSI);
  client->Slot = TakeSlot(client);
  if (client->Slot < 0) SHELL_SERVICE_ERROR(TOO_MANY_SHELLS, nullptr);
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  ProgmanClient* client = PartnerOf(args, count);
  if (!client) return;
  // The joint is undone before the memory goes, so the object is not left with a dangling partner.
  client->BreakJoint();
  delete client;
}

void ExecPMCommand(VarRegister&, VarRegister* args, int count, void*) {
  ProgmanClient* client = PartnerOf(args, count);
  if (!client) return;
  const std::string command = TextArgument(args[0]);
  // Copied under the lock, which is released before DdeConnect because the callback needs it.
  UINT notice;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    notice = client->LastNotice;
  }
  if (notice == XTYP_ERROR || notice == XTYP_DISCONNECT || !client->Instance) {
    SHELL_SERVICE_ERROR(CANT_CONNECT_SHELL, nullptr);
    return;
  }
  const HCONV conversation = DdeConnect(client->Instance, client->Service, client->Topic, nullptr);
  if (!conversation) {
    SHELL_SERVICE_ERROR(CANT_CONNECT_SHELL, nullptr);
    return;
  }
  {
    // From here until the field is zeroed again, the callback can match a notice to this client.
    std::lock_guard<std::mutex> hold(TableLock());
    client->Conversation = conversation;
  }
  std::vector<BYTE> data(command.begin(), command.end());
  // The closing zero is sent as part of the data: a command of 3 characters goes out as 4 bytes.
  data.push_back(0);
  const HDDEDATA done = DdeClientTransaction(data.data(), static_cast<DWORD>(data.size()), conversation, 0, CF_TEXT,
                                             XTYP_EXECUTE, kCommandTimeout, nullptr);
  DdeDisconnect(conversation);
  {
    std::lock_guard<std::mutex> hold(TableLock());
    client->Conversation = 0;
  }
  if (!done) SHELL_SERVICE_ERROR(CANT_EXEC_SHELL_COMMAND, command.c_str());
}

bool IsNtFamily() {
  // The size must be filled in before the call, which fails without it. On failure the answer is
  // false and the unset platform id is not read.
  OSVERSIONINFOA info;
  info.dwOSVersionInfoSize = sizeof info;
  return GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

void ExitWindows(VarRegister&, VarRegister* args, int, void*) {
  const UINT flags = static_cast<UINT>(Designated(args[0]).GetLongNumb());
  // On NT systems a shutdown or restart needs this privilege enabled in the process token, where
  // it stays enabled afterwards. ExitWindowsEx is called even if the token cannot be opened.
  if (IsNtFamily()) {
    HANDLE token = 0;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
      TOKEN_PRIVILEGES privileges;
      privileges.PrivilegeCount = 1;
      LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid);
      privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
      CloseHandle(token);
    }
  }
  ExitWindowsEx(flags, 0);
}

void IsNTSystem(VarRegister& result, VarRegister*, int, void*) { SetBoolean(result, IsNtFamily()); }

// Named apart from the system function, which a handler of the same name would hide from the call
// in its body.
void GetSystemDefaultLangIDHandler(VarRegister& result, VarRegister*, int, void*) {
  SetInt(result, static_cast<int32_t>(GetSystemDefaultLangID()));
}

void GetDriveType(VarRegister& result, VarRegister* args, int, void*) {
  const std::string text = TextArgument(args[0]);
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return;
  // Only the part up to the first colon counts: "C:\dir\a.txt" becomes "C:\". Text without a
  // colon, or a drive of unknown type, leaves the result unset.
  const std::string root = text.substr(0, colon + 1) + "\\";
  const UINT type = GetDriveTypeA(root.c_str());
  if (type != DRIVE_UNKNOWN && type != DRIVE_NO_ROOT_DIR) SetInt(result, static_cast<int32_t>(type));
}

void GetVolumeName(VarRegister& result, VarRegister* args, int, void*) {
  std::string root = TextArgument(args[0]);
  for (char& c : root)
    if (c == '/') c = '\\';
  // The system wants a root with a closing backslash: "c:/" becomes "c:\" and "//srv/share"
  // becomes "\\srv\share\". If the query fails, the result stays unset.
  if (root.empty() || root.back() != '\\') root += '\\';
  char name[1024];
  if (GetVolumeInformationA(root.c_str(), name, sizeof name, nullptr, nullptr, nullptr, nullptr, 0))
    SetText(result, name, static_cast<int32_t>(strlen(name)));
}

void FindAssocExe(VarRegister& result, VarRegister* args, int, void*) {
  const std::string document = TextArgument(args[0]);
  char program[264] = "";
  const uintptr_t answer = static_cast<uintptr_t>(FindExecutableA(document.c_str(), ".", program));
  switch (answer) {
    case 0:
      ZelkError(ERR_INNER_ERROR);
      break;
    // File not found, path not found and bad program format all become the same open error.
    case 2:
    case 3:
    case 11:
      ZelkError(ERR_FILE_OPEN_ERROR);
      break;
    case SE_ERR_NOASSOC:
      SHELL_SERVICE_ERROR(NO_ASSOC_EXE, nullptr);
      break;
    default:
      SetText(result, program, static_cast<int32_t>(strnlen(program, sizeof program)));
  }
}

// ---- the additions to Dir and File

// A failed rename leaves the object naming the folder it still names.
void DirRename(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  char from[kFileNameLimit + 1];
  char to[kFileNameLimit + 1];
  ConvertFileName(from, Designated(self("DirName")));
  ConvertFileName(to, TextArgument(args[0]).c_str());
  // If either converted name is empty, the answer is false and the disk is not touched.
  if (!from[0] || !to[0]) {
    SetBoolean(result, false);
    return;
  }
  // Without flags the move neither replaces an existing target nor copies to another volume.
  const bool moved = MoveFileExA(from, to, 0) != FALSE;
  SetBoolean(result, moved);
  if (moved) AssignText(self("DirName"), NormalisedDirectory(to));
}

void FileGetVersion(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() != ZV_OBJECT) {
    ZelkError(ERR_NON_OBJECT);
    return;
  }
  const std::string name = MemberBaseText(self, "FileName");
  if (GetFileAttributesA(name.c_str()) == INVALID_FILE_ATTRIBUTES) {
    ZelkError(ERR_FILE_OPEN_ERROR, name.c_str());
    return;
  }
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(name.c_str(), &handle);
  // A file without version data is no error: the result stays unset, unlike for a missing file
  // above.
  if (size == 0) return;
  std::vector<BYTE> block;
  try {
    block.assign(size, 0);
  } catch (const std::bad_alloc&) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  VS_FIXEDFILEINFO fixed;
  bool found = false;
  void* at = nullptr;
  UINT length = 0;
  // The "\" query points into block at the fixed part; its length is checked before the copy so
  // that no short record is over-read.
  if (GetFileVersionInfoA(name.c_str(), handle, size, block.data()) &&
      VerQueryValueA(block.data(), "\\", &at, &length) && length >= sizeof fixed) {
    memcpy(&fixed, at, sizeof fixed);
    found = true;
  }
  if (!found) return;
  // Each 32-bit half holds two numbers, high word first: 0x00020005 gives 2 and 5.
  const uint32_t parts[4] = {fixed.dwFileVersionMS >> 16, fixed.dwFileVersionMS & 0xFFFFu,
                             fixed.dwFileVersionLS >> 16, fixed.dwFileVersionLS & 0xFFFFu};
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, 4);
  Variable* element = list.GetArray();
  if (!element) return;
  for (int i = 0; i < 4; ++i) element[i] = static_cast<int>(parts[i]);
}

// Handlers read args[0] without testing count, so a signature and its handler must be changed
// together.
const CFuncDef kShellRecords[] = {
    {New, "SysKit::SysKit(void)"},
    {Delete, "SysKit::~SysKit(void)"},
    {ExecPMCommand, "SysKit::ExecPMCommand(refer object String)"},
    {ExitWindows, "SysKit::ExitWindows( int )"},
    {IsNTSystem, "SysKit::IsNTSystem(void)"},
    {GetSystemDefaultLangIDHandler, "SysKit::GetSystemDefaultLangID(void)"},
    {GetDriveType, "SysKit::GetDriveType( object String )"},
    {GetVolumeName, "SysKit::GetVolumeName( object String )"},
    {FindAssocExe, "SysKit::FindAssocExe(object String)"},
};

const CFuncDef kFileRecords[] = {
    {DirRename, "Dir::Rename(refer object BaseString)"},
    {FileGetVersion, "File::GetVersion( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup SysKitBindings() {
  // The count is computed from the table, so a new record needs no change here.
  return ZkBindingGroup{systools::kShellRecords,
                        static_cast<int>(sizeof systools::kShellRecords / sizeof systools::kShellRecords[0])};
}
ZkBindingGroup FileAdditionBindings() {
  return ZkBindingGroup{systools::kFileRecords,
                        static_cast<int>(sizeof systools::kFileRecords / sizeof systools::kFileRecords[0])};
}
