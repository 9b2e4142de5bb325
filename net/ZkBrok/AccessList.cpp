#include "AccessList.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "platform/windir.h"

#include "Owner.h"
#include "Processor.h"
#include "SysServices.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// What CodePassword pauses after its work, as the script function does, so
// that a caller guessing passwords over the network gains little.
constexpr int32_t kCodePasswordPauseMs = 100;
// ERROR_PRIVILEGE_NOT_HELD: the service may not read the account's data.
constexpr int kPrivilegeNotHeld = 1314;
// The longest ZelkDat value that is read.
constexpr DWORD kDataFolderLimit = 260;

Processor* CallingProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

std::string IniFileName() {
  char ini[MAX_PATH + 1] = "zelk.ini";
  if (Owner* owner = GetOwner()) owner->GetIniFileName(ini);
  return ini;
}

bool FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void Report(const char* format, const std::string& path) {
  printf(format, path.c_str());
  fflush(stdout);
}

// Whether the list at the path may be used. It grants starting programs
// with the broker's rights, so a file that another user could have written
// is passed over as if it were not there.
bool Usable(const std::string& path) {
  if (!FileExists(path)) {
    Report("File '%s' not found\n", path);
    return false;
  }
  if (!ZkIsProtectedFile(path.c_str())) {
    Report("File '%s' may be changed by other users\n", path);
    return false;
  }
  return true;
}

// The program's own folder: its path up to its last separator or drive
// colon.
std::string ProgramFolder() {
  char path[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(0, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return std::string();
  std::string folder(path, n);
  size_t end = folder.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : folder.substr(0, end + 1);
}

// A list element exactly of type String whose bytes are the text's.
bool IsText(const Variable& element, const char* text, size_t length) {
  if (element.GetType() != ZV_STRING) return false;
  const char* data = element.GetData();
  return data && (size_t)element.GetLen() == length && memcmp(data, text, length) == 0;
}

// Element `index` of an entry, or null when the entry is no Vector that
// long. Malformed entries are passed over rather than read out of range.
const Variable* EntryElement(const Variable& entry, int32_t index) {
  const Variable* vector = entry.FollowIndirect();
  if (vector->GetType() != ZV_VECTOR || vector->GetDim() <= index) return nullptr;
  return vector->GetArray()[index].FollowIndirect();
}

// The entries of the list, or null with count 0 when the file gave no
// Vector.
const Variable* EntriesOf(const Variable& list, int32_t& count) {
  count = 0;
  if (list.GetType() != ZV_VECTOR) return nullptr;
  count = list.GetDim();
  return list.GetArray();
}

// The characters of the password value; null when it carries no text.
const char* PasswordText(const Variable& password) {
  const char* text = password.FollowIndirect()->GetData();
  return text && *text ? text : nullptr;
}

void WipeText(Variable& value) {
  if (value.GetType() == ZV_STRING) {
    if (char* data = value.GetData()) {
      volatile char* p = data;
      for (int32_t i = 0, n = value.GetLen(); i < n; i++) p[i] = 0;
    }
  }
  value.Clear();
}

}  // namespace

AccessList::AccessList() : List(ZV_VECTOR, (int32_t)0) {}

AccessList::~AccessList() { List.Clear(); }

void AccessList::LoadAccessList() {
  List.Init(ZV_VECTOR, (int32_t)0);
  const std::string ini = IniFileName();
  char service[80] = {0};
  GetPrivateProfileStringA("ZkBrok", "LogonService", kDefaultLogonService, service, sizeof service, ini.c_str());
  SetLogonService(service);

  char folder[kDataFolderLimit + 1] = {0};
  GetPrivateProfileStringA("ZelkInterp", "ZelkDat", "", folder, kDataFolderLimit + 1, ini.c_str());
  std::string path;
  if (folder[0]) {
    std::string candidate = folder;
    if (candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
    candidate = ZkNativePath((candidate + kFileName).c_str());
    if (Usable(candidate)) path = candidate;
  }
  if (path.empty()) {
    std::string candidate = ProgramFolder() + kFileName;
    if (Usable(candidate)) path = candidate;
  }
  if (!path.empty()) ReadAccessListFile(path.c_str());
}

void AccessList::ReadAccessListFile(const char* path) {
  List.Init(ZV_VECTOR, (int32_t)0);
  Variable packed;
  if (packed.UnSerializeFromFile(path)) List.LZWDecomp(packed);
  packed.Clear();
  ClearErrorStatus();
}

int AccessList::CheckAccess(const char* account, const Variable& password, int startWanted) {
  if (!account || !*account) return 0;
  if (!PasswordText(password)) return 0;
  int admitted = AccountLogon && CheckAccountLogon(account, password, kBatchLogon);
  if (!admitted) admitted = MatchAccessList(account, password);
  if (!admitted) {
    ZelkWarning(ERR_LOGON_FAILED, account);
    return 0;
  }
  return startWanted ? GetStartRight(account) != 0 : 1;
}

int AccessList::CheckAccountLogon(const char* account, const Variable& password, int) {
  const char* text = PasswordText(password);
  if (!account || !*account || !text) return 0;
  std::string user = account;
  std::string domain;
  size_t backslash = user.find('\\');
  if (backslash != std::string::npos) {
    domain = user.substr(0, backslash);
    user.erase(0, backslash + 1);
  }
  int lastError = AskLogonService(Service.c_str(), user.c_str(), domain.c_str(), text);
  if (lastError == kPrivilegeNotHeld) ZelkWarning(ERR_PRIVILEGE_NOT_HELD, user.c_str());
  return lastError == 0;
}

int AccessList::MatchAccessList(const char* account, const Variable& password) {
  Processor* processor = CallingProcessor();
  if (!processor || !account) return 0;
  Variable enciphered;
  // CodePassword only reads the value it enciphers.
  processor->CodePassword(const_cast<Variable&>(*password.FollowIndirect()), enciphered);
  processor->Delay(kCodePasswordPauseMs);
  int admitted = MatchEnciphered(account, enciphered);
  WipeText(enciphered);
  return admitted;
}

int AccessList::MatchEnciphered(const char* account, const Variable& enciphered) {
  if (!account) return 0;
  const size_t length = strlen(account);
  const Variable* coded = enciphered.FollowIndirect();
  int32_t count = 0;
  const Variable* entries = EntriesOf(List, count);
  for (int32_t i = 0; i < count; i++) {
    const Variable* name = EntryElement(entries[i], 0);
    if (!name || !IsText(*name, account, length)) continue;
    const Variable* stored = EntryElement(entries[i], 1);
    // Only exactly a String is compared: an object's comparison would run
    // script code of whoever wrote the file.
    if (!stored || stored->GetType() != ZV_STRING) {
      ZelkError(ERR_MUST_BE_STRING);
      continue;
    }
    if (stored->GetLen() == 0) return 1;
    if (coded->GetType() == ZV_STRING && stored->GetLen() == coded->GetLen() &&
        memcmp(stored->GetData(), coded->GetData(), (size_t)stored->GetLen()) == 0)
      return 1;
  }
  return 0;
}

int AccessList::GetStartRight(const char* account) {
  if (!account) return 0;
  const size_t length = strlen(account);
  int32_t count = 0;
  const Variable* entries = EntriesOf(List, count);
  for (int32_t i = 0; i < count; i++) {
    const Variable* name = EntryElement(entries[i], 0);
    if (!name || !IsText(*name, account, length)) continue;
    const Variable* right = EntryElement(entries[i], 2);
    if (!right || right->GetType() != ZV_BOOLEAN) {
      ZelkError(ERR_MUST_BE_BOOLEAN);
      return 0;
    }
    return right->IsTrue();
  }
  return 0;
}
