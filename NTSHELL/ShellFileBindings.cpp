// The binding group of the methods servicekit adds to File, Dir and IniFile.
//
// The handlers reach their objects only through the script members that
// name the path: "FileName" of a File, "DirName" of a Dir. A path is
// handed to the system whole: one cut to a fixed length would name another
// file, and a move would then put the file somewhere no one asked for.
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "Processor.h"
#include "ShellBindings.h"
#include "ShellFrame.h"
#include "ZelkArgs.h"
#include "ZelkResults.h"
#include "platform/winacl.h"
#include "platform/winfileio.h"
#include "platform/winlibrary.h"

namespace {

typedef BOOL (*MoveFileExFunction)(LPCSTR, LPCSTR, DWORD);

// The text a value holds (a WString's in ANSI form), cut at its first zero;
// empty for a value without text.
std::string TextOf(Variable& value) {
  Variable* target = value.FollowIndirect();
  const uint16_t type = target->GetType();
  if (!IsTextType(type) && type != ZV_OBJECT) return std::string();
  Variable scratch;
  VarRegister reg(target);
  int length = 0;
  const char* text = ConvertParamToString(scratch, reg, length, 0);
  std::string result;
  if (text && length > 0) result.assign(text, strnlen(text, static_cast<size_t>(length)));
  scratch.Clear();
  return result;
}

// Every slash a backslash, the internal form of a file name; nothing cut.
std::string NormalisedPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

// The system's move, looked up at each call as the system's libraries may
// lack it; the run-time library's rename stands in without it.
bool MovePath(const std::string& from, const std::string& to, bool delay) {
  const DWORD flags = delay ? MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT : MOVEFILE_REPLACE_EXISTING;
  HMODULE kernel = LoadLibraryA("kernel32.dll");
  MoveFileExFunction move =
      kernel ? reinterpret_cast<MoveFileExFunction>(GetProcAddress(kernel, "MoveFileExA")) : nullptr;
  bool moved;
  if (move)
    moved = move(from.c_str(), to.empty() ? nullptr : to.c_str(), flags) != FALSE;
  else
    moved = rename(ZkNativePath(from.c_str()).c_str(), ZkNativePath(to.c_str()).c_str()) == 0;
  if (kernel) FreeLibrary(kernel);
  return moved;
}

// File::Move(new path[, delay]): the object is the last argument.
void FileMove(VarRegister& result, VarRegister* args, int count, void*) {
  const ErrorMark mark;
  Variable& object = Designated(args[count - 1]);
  Variable& field = object("FileName");
  if (mark.Failed()) return;
  const std::string from = NormalisedPath(TextOf(field));
  if (from.empty()) {
    ZelkError(ERR_FILE_OPEN_ERROR);
    return;
  }
  const bool delay = count > 2 && Designated(args[1]).IsTrue();
  const std::string to = NormalisedPath(TextOf(args[0].GetVar()));
  if (to.empty() && !delay) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  const bool moved = MovePath(from, to, delay);
  if (moved) {
    Variable& name = Designated(field);
    name.Clear();
    name = to.c_str();
  }
  SetBoolean(result, moved);
}

// The attributes of the path a member names, -1 unless the path is a
// directory exactly when `directory` says so.
void AttributesOf(VarRegister& result, VarRegister& self, const char* member, bool directory) {
  const ErrorMark mark;
  Variable& object = Designated(self);
  Variable& field = object(member);
  if (mark.Failed()) return;
  const DWORD attributes = GetFileAttributesA(TextOf(field).c_str());
  const bool isDirectory = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  const bool fits = attributes != INVALID_FILE_ATTRIBUTES && isDirectory == directory;
  SetInt(result, fits ? static_cast<int32_t>(attributes) : -1);
}

void FileGetAttributes(VarRegister& result, VarRegister* args, int count, void*) {
  AttributesOf(result, args[count - 1], "FileName", false);
}

void DirGetAttributes(VarRegister& result, VarRegister* args, int count, void*) {
  AttributesOf(result, args[count - 1], "DirName", true);
}

// The trustees of an ini file's list and what each may do: everyone and
// the users read and write, the administrators, the system and the power
// users have all access.
struct IniTrustee {
  SID_IDENTIFIER_AUTHORITY Authority;
  BYTE Count;
  DWORD Sub0;
  DWORD Sub1;
  TRUSTEE_TYPE Type;
  ACCESS_MASK Mask;
};

const IniTrustee kIniTrustees[] = {
    {SECURITY_WORLD_SID_AUTHORITY, 1, SECURITY_WORLD_RID, 0, TRUSTEE_IS_WELL_KNOWN_GROUP, 0x12019F},
    {SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, TRUSTEE_IS_GROUP, 0x1F03FF},
    {SECURITY_NT_AUTHORITY, 1, SECURITY_LOCAL_SYSTEM_RID, 0, TRUSTEE_IS_GROUP, 0x1F03FF},
    {SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS, TRUSTEE_IS_GROUP, 0x12019F},
    {SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_POWER_USERS, TRUSTEE_IS_GROUP, 0x1F03FF},
};
const int kIniTrusteeCount = sizeof kIniTrustees / sizeof kIniTrustees[0];

// The SIDs, the list and the descriptor of an ini file's security
// attributes, freed together.
class IniFileSecurity {
 public:
  IniFileSecurity() {
    EXPLICIT_ACCESS_A entries[kIniTrusteeCount] = {};
    for (int i = 0; i < kIniTrusteeCount; ++i) {
      IniTrustee t = kIniTrustees[i];
      if (!AllocateAndInitializeSid(&t.Authority, t.Count, t.Sub0, t.Sub1, 0, 0, 0, 0, 0, 0, &Sids[i])) return;
      entries[i].grfAccessPermissions = t.Mask;
      entries[i].grfAccessMode = SET_ACCESS;
      entries[i].grfInheritance = NO_INHERITANCE;
      entries[i].Trustee.TrusteeForm = TRUSTEE_IS_SID;
      entries[i].Trustee.TrusteeType = t.Type;
      entries[i].Trustee.ptstrName = static_cast<LPSTR>(Sids[i]);
    }
    if (SetEntriesInAclA(kIniTrusteeCount, entries, nullptr, &Acl) != ERROR_SUCCESS) return;
    if (!InitializeSecurityDescriptor(&Descriptor, SECURITY_DESCRIPTOR_REVISION)) return;
    if (!SetSecurityDescriptorDacl(&Descriptor, TRUE, Acl, FALSE)) return;
    Attributes.nLength = sizeof Attributes;
    Attributes.lpSecurityDescriptor = &Descriptor;
    Attributes.bInheritHandle = FALSE;
    Ready = true;
  }
  ~IniFileSecurity() {
    for (PSID sid : Sids)
      if (sid) FreeSid(sid);
    if (Acl) LocalFree(reinterpret_cast<HLOCAL>(reinterpret_cast<uintptr_t>(Acl)));
  }
  IniFileSecurity(const IniFileSecurity&) = delete;
  IniFileSecurity& operator=(const IniFileSecurity&) = delete;

  bool Ready = false;  // every part was made
  SECURITY_ATTRIBUTES Attributes = {};

 private:
  PSID Sids[kIniTrusteeCount] = {};
  PACL Acl = nullptr;
  SECURITY_DESCRIPTOR Descriptor = {};
};

// A name without a drive or a folder lives in the Windows folder.
std::string IniFilePath(const std::string& path) {
  const bool hasDrive = path.size() >= 2 && path[1] == ':';
  if (hasDrive || path.find_first_of("\\/") != std::string::npos) return path;
  return ZkWindowsFolder() + "\\" + path;
}

// IniFile::Init(path): true when the file could be opened or created.
void IniFileInit(VarRegister& result, VarRegister* args, int, void*) {
  SetBoolean(result, false);
  IniFileSecurity security;
  if (!security.Ready) return;
  const std::string path = IniFilePath(TextOf(args[0].GetVar()));
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, &security.Attributes, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, 0);
  if (file == INVALID_HANDLE_VALUE) return;
  CloseHandle(file);
  SetBoolean(result, true);
}

const CFuncDef kRecords[] = {
    {IniFileInit, "IniFile::Init( object String )"},
    {FileMove, "File::Move( object String )"},
    {FileMove, "File::Move( object String, boolean )"},
    {FileGetAttributes, "File::GetAttributes( void )"},
    {DirGetAttributes, "Dir::GetAttributes( void )"},
};

}  // namespace

ZkBindingGroup ShellFileBindings() { return ZkBindingGroup{kRecords, sizeof kRecords / sizeof kRecords[0]}; }
