// The binding group of the shutdown, network messages, privileges and
// accounts of NTShell.
//
// The network-message calls are looked up by name in "netapi32" at every
// call, since no such library ships here: a machine without one (or without
// the function) gets no message service and no error. The logon password
// is converted to UTF-16 into a block that is wiped before it is freed,
// and it is never part of a report.
#include <windows.h>
#include "platform/winsecurity.h"
#include "platform/winshutdown.h"
#include "platform/winvolume.h"

#include <string.h>

#include <mutex>
#include <string>
#include <vector>

#include "ShellBindings.h"
#include "ShellFrame.h"
#include "ShellSidText.h"
#include "ZelkArgs.h"
#include "ZelkResults.h"

namespace {

constexpr char kClass[] = "NTShell";
constexpr DWORD kNameAliasExists = 2276;  // NERR_AlreadyExists: the name is there already
constexpr DWORD kFirstNetStatus = 2100;   // NERR_BASE
constexpr DWORD kTokenRead = 0x20008;     // READ_CONTROL | TOKEN_QUERY

// ---- arguments

// Whether the argument holds a String (after pointers and references).
bool IsText(VarRegister& reg) { return Designated(reg).GetType() == ZV_STRING; }

// The bytes of a String argument; empty for anything else.
std::string Text(VarRegister& reg) {
  Variable& value = Designated(reg);
  if (value.GetType() != ZV_STRING) return std::string();
  const char* data = value.GetData();
  return data ? std::string(data, static_cast<size_t>(value.GetLen())) : std::string();
}

// An ANSI text as UTF-16, without its zero.
std::u16string Wide(const std::string& text) {
  if (text.empty()) return std::u16string();
  const int n = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(n > 0 ? n : 0), u'\0');
  if (n > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<LPWSTR>(&wide[0]), n);
  return wide;
}

// A UTF-16 text as ANSI.
std::string Narrow(const char16_t* text, size_t length) {
  if (!length) return std::string();
  const LPCWSTR wide = reinterpret_cast<LPCWSTR>(text);
  const int n = WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, wide, static_cast<int>(length), &out[0], n, nullptr, nullptr);
  return out;
}

LPCWSTR WideOrNull(const std::u16string& text) {
  return text.empty() ? nullptr : reinterpret_cast<LPCWSTR>(text.c_str());
}

// ---- shutdown

// Enables the shutdown privilege in the process token. A token that cannot
// be opened lets the request go on, and the system then judges it; a
// privilege that is not held leaves ERROR_NOT_ALL_ASSIGNED and fails.
bool EnableShutdownPrivilege(const char* machine) {
  HANDLE token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return true;
  TOKEN_PRIVILEGES state = {};
  state.PrivilegeCount = 1;
  state.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  bool passed = false;
  if (LookupPrivilegeValueA(machine, machine ? "SeRemoteShutdownPrivilege" : "SeShutdownPrivilege",
                            &state.Privileges[0].Luid))
    passed = AdjustTokenPrivileges(token, FALSE, &state, 0, nullptr, nullptr) && GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  return passed;
}

// Both shutdown forms once their arguments are read: `machine` is null for
// the local form.
void Shutdown(VarRegister& result, const std::string* machine, VarRegister* args) {
  if (!IsText(args[0])) return ZelkError(ERR_WRONG_PARAMETERS, kClass);
  const int32_t timeout = args[1].GetVar().GetLongNumb();
  if (timeout < 0) return ZelkError(ERR_WRONG_PARAMETERS, kClass);
  std::string message = Text(args[0]);
  std::string target = machine ? *machine : std::string();
  char* const machineText = target.empty() ? nullptr : &target[0];
  if (!EnableShutdownPrivilege(machineText)) return SHELL_SERVICE_ERROR(NO_SHUTDOWN_PRIVILEGES, nullptr);
  const BOOL accepted =
      InitiateSystemShutdownA(machineText, &message[0], static_cast<DWORD>(timeout),
                              args[2].GetVar().GetLongNumb() != 0, args[3].GetVar().GetLongNumb() != 0);
  SetBoolean(result, accepted != FALSE);
}

void InitiateShutdown(VarRegister& result, VarRegister* args, int, void*) { Shutdown(result, nullptr, args); }

void InitiateRemoteShutdown(VarRegister& result, VarRegister* args, int, void*) {
  if (!IsText(args[0])) return ZelkError(ERR_WRONG_PARAMETERS, kClass);
  const std::string machine = Text(args[0]);
  Shutdown(result, &machine, args + 1);
}

// ---- network messages

typedef DWORD (*NetNameCall)(LPCWSTR server, LPCWSTR name);
typedef DWORD (*NetSendCall)(LPCWSTR server, LPCWSTR recipient, LPCWSTR sender, LPBYTE message, DWORD bytes);

// The function of the network library, null when the library or the
// function is missing. The library, once loaded, stays for the process.
FARPROC NetFunction(const char* name) {
  static std::mutex lock;
  static HMODULE library = 0;
  std::lock_guard<std::mutex> hold(lock);
  if (!library) library = LoadLibraryA("netapi32.dll");
  return library ? GetProcAddress(library, name) : nullptr;
}

void ReportNetStatus(DWORD status, bool existingNameIsSuccess) {
  if (status == 0 || (existingNameIsSuccess && status == kNameAliasExists)) return;
  if (status >= kFirstNetStatus)
    ShellNetError(status);
  else
    ShellSystemError(static_cast<int32_t>(status));
}

void NameCall(const char* function, VarRegister* args, bool add) {
  auto call = reinterpret_cast<NetNameCall>(NetFunction(function));
  if (!call) return;
  const std::u16string server = Wide(Text(args[0])), name = Wide(Text(args[1]));
  ReportNetStatus(call(WideOrNull(server), reinterpret_cast<LPCWSTR>(name.c_str())), add);
}

void NetMessageNameAdd(VarRegister&, VarRegister* args, int, void*) { NameCall("NetMessageNameAdd", args, true); }

void NetMessageNameDel(VarRegister&, VarRegister* args, int, void*) { NameCall("NetMessageNameDel", args, false); }

void Send(const std::string& serverText, const std::string& recipientText, const std::string& senderText,
          const std::string& messageText) {
  auto call = reinterpret_cast<NetSendCall>(NetFunction("NetMessageBufferSend"));
  if (!call) return;
  const std::u16string server = Wide(serverText), recipient = Wide(recipientText), sender = Wide(senderText);
  std::u16string message = Wide(messageText);
  const DWORD bytes = static_cast<DWORD>(message.size() * sizeof(char16_t));
  ReportNetStatus(call(WideOrNull(server), reinterpret_cast<LPCWSTR>(recipient.c_str()), WideOrNull(sender),
                       reinterpret_cast<LPBYTE>(&message[0]), bytes),
                  false);
}

void NetMessageSendTo(VarRegister&, VarRegister* args, int, void*) {
  const std::string recipient = Text(args[0]);
  Send(recipient, recipient, std::string(), Text(args[1]));
}

void NetMessageSendFrom(VarRegister&, VarRegister* args, int, void*) {
  Send(Text(args[0]), Text(args[1]), Text(args[2]), Text(args[3]));
}

// ---- privileges

// The SID of the account (the part after the first backslash) on the
// system, reported and empty when it cannot be found.
std::vector<BYTE> AccountSid(const char* system, std::string account) {
  const size_t slash = account.find('\\');
  if (slash != std::string::npos) account.erase(0, slash + 1);
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  if (LookupAccountNameA(system, account.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    ShellSystemError(GetLastError() ? -1 : static_cast<int32_t>(ERROR_INVALID_DATA));
    return {};
  }
  std::vector<BYTE> sid(sidSize, 0);
  std::vector<char> domain(domainSize + 1, 0);
  if (!LookupAccountNameA(system, account.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    ShellSystemError(-1);
    return {};
  }
  return sid;
}

void AddPrivilege(VarRegister& result, VarRegister* args, int, void*) {
  SetBoolean(result, false);
  const std::string systemText = Text(args[0]);
  const char* system = systemText.empty() ? nullptr : systemText.c_str();
  std::vector<BYTE> sid = AccountSid(system, Text(args[1]));
  if (sid.empty()) return;

  std::u16string systemWide = Wide(systemText);
  LSA_UNICODE_STRING systemName = {static_cast<USHORT>(systemWide.size() * 2),
                                   static_cast<USHORT>(systemWide.size() * 2), reinterpret_cast<PWSTR>(&systemWide[0])};
  LSA_OBJECT_ATTRIBUTES attributes = {};
  LSA_HANDLE policy = 0;
  const NTSTATUS opened = LsaOpenPolicy(system ? &systemName : nullptr, &attributes, POLICY_ALL_ACCESS, &policy);
  if (opened != STATUS_SUCCESS) return ShellSystemError(static_cast<int32_t>(LsaNtStatusToWinError(opened)));

  std::u16string right = Wide(Text(args[2]));
  LSA_UNICODE_STRING rightName = {static_cast<USHORT>(right.size() * 2), static_cast<USHORT>(right.size() * 2),
                                  reinterpret_cast<PWSTR>(&right[0])};
  const NTSTATUS added = LsaAddAccountRights(policy, sid.data(), &rightName, 1);
  LsaClose(policy);
  SetBoolean(result, added == STATUS_SUCCESS);
}

// ---- accounts

// Zeroes the bytes a scratch value holds before it is cleared.
void WipeAndClear(Variable& scratch) {
  if (scratch.GetType() == ZV_STRING)
    if (char* data = scratch.GetData()) explicit_bzero(data, static_cast<size_t>(scratch.GetLen()));
  scratch.Clear();
}

// The password as UTF-16 with its zero. A String is converted here into a
// block of one allocation that the caller wipes (the general reader goes
// through temporaries it does not wipe); a WString's own units are used in
// place, through `scratch` when they need converting.
class Password {
 public:
  explicit Password(VarRegister& arg) {
    Variable& value = Designated(arg);
    if (value.GetType() == ZV_STRING) {
      const char* bytes = value.GetData();
      const int n = bytes ? static_cast<int>(value.GetLen()) : 0;
      own_.assign(static_cast<size_t>(n) + 1, u'\0');
      if (n > 0) MultiByteToWideChar(CP_ACP, 0, bytes, n, reinterpret_cast<LPWSTR>(own_.data()), n);
      text_ = own_.data();
      return;
    }
    int length = 0;
    text_ = ConvertParamToWString(scratch_, arg, length, 0);
  }
  ~Password() {
    if (!own_.empty()) explicit_bzero(own_.data(), own_.size() * sizeof(char16_t));
    WipeAndClear(scratch_);
  }
  Password(const Password&) = delete;
  Password& operator=(const Password&) = delete;

  // Null when the argument gives no text.
  const char16_t* Text() const { return text_; }

 private:
  std::vector<char16_t> own_;
  Variable scratch_;
  const char16_t* text_ = nullptr;
};

// True when a logon of the type succeeds for the user and password. A user
// text "domain\name" or "domain/name" names its domain; a bare name takes
// the domain its account look-up names, and an unknown one is simply not
// logged on.
void CheckUser(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  SetBoolean(result, false);
  const DWORD type = count - 1 > 2 ? static_cast<DWORD>(args[2].GetVar().GetLongNumb()) : LOGON32_LOGON_INTERACTIVE;
  Variable userScratch;
  int userLength = 0;
  const char16_t* user = ConvertParamToWString(userScratch, args[0], userLength, 0);
  const Password secret(args[1]);
  const char16_t* password = secret.Text();
  if (mark.Failed() || !user || !password) {
    userScratch.Clear();
    return;
  }
  std::u16string whole(user, static_cast<size_t>(userLength));
  size_t split = whole.find(u'\\');
  if (split == std::u16string::npos) split = whole.find(u'/');
  std::u16string domain, name = whole;
  bool found = true;
  if (split != std::u16string::npos) {
    domain = whole.substr(0, split);
    name = whole.substr(split + 1);
  } else {
    BYTE sid[1024];
    char domainText[1024];
    DWORD sidSize = sizeof sid, domainSize = sizeof domainText;
    SID_NAME_USE use;
    found = LookupAccountNameA(nullptr, Narrow(name.data(), name.size()).c_str(), sid, &sidSize, domainText,
                               &domainSize, &use) != FALSE;
    if (found) domain = Wide(std::string(domainText, domainSize));
  }
  if (found) {
    HANDLE token = 0;
    if (LogonUserW(reinterpret_cast<LPCWSTR>(name.c_str()), WideOrNull(domain), reinterpret_cast<LPCWSTR>(password),
                   type, LOGON32_PROVIDER_DEFAULT, &token)) {
      CloseHandle(token);
      SetBoolean(result, true);
    } else if (GetLastError() == ERROR_PRIVILEGE_NOT_HELD) {
      ZelkWarning(ERR_PRIVILEGE_NOT_HELD, Narrow(name.data(), name.size()).c_str());
    }
  }
  userScratch.Clear();
}

void GetUserSID(VarRegister& result, VarRegister*, int, void*) {
  HANDLE token = 0;
  if (!OpenProcessToken(GetCurrentProcess(), kTokenRead, &token)) return ShellSystemError(-1);
  DWORD size = 0;
  if (!GetTokenInformation(token, TokenUser, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    ShellSystemError(-1);
    CloseHandle(token);
    return;
  }
  std::vector<BYTE> block(size, 0);
  if (!GetTokenInformation(token, TokenUser, block.data(), size, &size)) {
    ShellSystemError(-1);
    CloseHandle(token);
    return;
  }
  CloseHandle(token);
  PSID sid = reinterpret_cast<TOKEN_USER*>(block.data())->User.Sid;
  if (!IsValidSid(sid)) return;
  DWORD length = 0;
  if (!ShellSidToText(sid, nullptr, &length)) return ShellSystemError(-1);
  std::vector<char> text(length, 0);
  if (!ShellSidToText(sid, text.data(), &length)) return ShellSystemError(-1);
  SetText(result, text.data(), static_cast<int32_t>(strlen(text.data())));
}

// ---- volumes

typedef HANDLE (*FirstVolumeCall)(LPSTR, DWORD);
typedef BOOL (*NextVolumeCall)(HANDLE, LPSTR, DWORD);
typedef BOOL (*CloseVolumeCall)(HANDLE);

void GetVolumeNameList(VarRegister& result, VarRegister*, int, void*) {
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(0));
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  if (!kernel) return;
  auto first = reinterpret_cast<FirstVolumeCall>(GetProcAddress(kernel, "FindFirstVolumeA"));
  auto next = reinterpret_cast<NextVolumeCall>(GetProcAddress(kernel, "FindNextVolumeA"));
  auto close = reinterpret_cast<CloseVolumeCall>(GetProcAddress(kernel, "FindVolumeClose"));
  if (first && next && close) {
    char name[MAX_PATH + 1] = {};
    HANDLE find = first(name, MAX_PATH);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        Variable item;
        const size_t n = strlen(name);
        item.Init(ZV_STRING, static_cast<int32_t>(n));
        if (char* data = item.GetData()) memcpy(data, name, n);
        list.vMoveAppend(item);
      } while (next(find, name, MAX_PATH));
      close(find);
    }
  }
  FreeLibrary(kernel);
}

const CFuncDef kRecords[] = {
    {InitiateShutdown, "NTShell::InitiateShutdown( refer object String, int, boolean, boolean )"},
    {InitiateRemoteShutdown,
     "NTShell::InitiateRemoteShutdown( refer object String, refer object String, int, boolean, boolean )"},
    {NetMessageNameAdd, "NTShell::NetMessageNameAdd( object String, object String )"},
    {NetMessageNameDel, "NTShell::NetMessageNameDel( object String, object String )"},
    {NetMessageSendTo, "NTShell::NetMessageSend( object String, object String )"},
    {NetMessageSendFrom, "NTShell::NetMessageSend( object String, object String, object String, object String )"},
    {AddPrivilege, "NTShell::AddPrivilege( object String, object String, object String )"},
    {CheckUser, "NTShell::CheckUser( object BaseString, object BaseString, ... )"},
    {GetUserSID, "NTShell::GetUserSID( void )"},
    {GetVolumeNameList, "NTShell::GetVolumeNameList( void )"},
};

}  // namespace

ZkBindingGroup ShellAccountBindings() {
  return ZkBindingGroup{kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])};
}
