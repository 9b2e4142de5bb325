// The binding records of IniFile, IniFileSection and GetIniPath, and the
// handlers behind them.
//
// Both classes keep their state in members of the script object: the file
// is IniFile's Name or IniFileSection's IniName, the section
// IniFileSection's Name. An empty file member means the Windows profile,
// "win.ini" in the Windows folder. What could not be read back as it was
// written is not written at all: a line break or a zero byte anywhere (the
// first would make new sections and keys of the script's text, the second
// cut a name to another one), a ']' in a section name, a '=' in a key name
// or a key name starting with '[' or ';' (a header or a comment).
#include <string.h>

#include <string>
#include <vector>

#include "Processor.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "platform/winfile.h"
#include "platform/winmodule.h"
#include "platform/winprofile.h"

namespace systools {
namespace {

// One value: at most 255 characters; one list of key names: 16384.
const DWORD kValueSize = 256;
const DWORD kKeyListSize = 0x4000;

const char kWindowsProfile[] = "win.ini";

struct Place {
  std::string File;
  std::string Section;
};

const char* FileOf(const Place& place) { return place.File.empty() ? kWindowsProfile : place.File.c_str(); }

// The script object, or null after error 40 for a value that is none.
Variable* SelfObject(VarRegister* args, int count) {
  Variable& self = Designated(Self(args, count));
  if (self.GetType() == ZV_OBJECT) return &self;
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

bool IniFilePlace(VarRegister* args, int count, VarRegister* section, Place& place) {
  Variable* self = SelfObject(args, count);
  if (!self) return false;
  place.File = MemberText(*self, "Name");
  if (section) place.Section = TextArgument(*section);
  return true;
}

bool SectionPlace(VarRegister* args, int count, Place& place) {
  Variable* self = SelfObject(args, count);
  if (!self) return false;
  place = Place{MemberText(*self, "IniName"), MemberText(*self, "Name")};
  return true;
}

bool Writable(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

bool WritableSection(const std::string& name) { return Writable(name) && name.find(']') == std::string::npos; }

bool WritableKey(const std::string& name) {
  return Writable(name) && name.find('=') == std::string::npos && (name.empty() || (name[0] != '[' && name[0] != ';'));
}

std::string ReadValue(const Place& place, const std::string& key) {
  char value[kValueSize];
  const DWORD n = GetPrivateProfileStringA(place.Section.c_str(), key.c_str(), "", value, kValueSize, FileOf(place));
  return std::string(value, n);
}

// The key names of the section, in file order, as many whole names as the
// 16384 characters hold.
std::vector<std::string> ReadKeyNames(const Place& place) {
  std::vector<char> block(kKeyListSize, 0);
  const DWORD n =
      GetPrivateProfileStringA(place.Section.c_str(), nullptr, "", block.data(), kKeyListSize, FileOf(place));
  std::vector<std::string> names;
  for (size_t at = 0; at < n && block[at];) {
    const size_t length = strnlen(block.data() + at, n - at);
    names.emplace_back(block.data() + at, length);
    at += length + 1;
  }
  // A list that did not fit ends in a name cut short, which names no key:
  // the list keeps the whole names only.
  if (n == kKeyListSize - 2 && block[n - 1] != '\0' && !names.empty()) names.pop_back();
  return names;
}

void AnswerValue(VarRegister& result, const Place& place, const std::string& key) {
  const std::string value = ReadValue(place, key);
  if (!value.empty()) SetText(result, value.data(), static_cast<int32_t>(value.size()));
}

void WriteValue(const Place& place, const std::string& key, const std::string& value) {
  if (!WritableSection(place.Section) || !WritableKey(key) || !Writable(value)) return;
  WritePrivateProfileStringA(place.Section.c_str(), key.c_str(), value.c_str(), FileOf(place));
}

void DeleteKeyOf(const Place& place, const std::string& key) {
  if (!WritableSection(place.Section) || !WritableKey(key)) return;
  WritePrivateProfileStringA(place.Section.c_str(), key.c_str(), nullptr, FileOf(place));
}

void DeleteSectionOf(const Place& place) {
  if (!WritableSection(place.Section)) return;
  WritePrivateProfileStringA(place.Section.c_str(), nullptr, nullptr, FileOf(place));
}

void AnswerKeys(VarRegister& result, const Place& place) {
  const std::vector<std::string> names = ReadKeyNames(place);
  if (names.empty()) return;
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(names.size()));
  Variable* at = list.GetArray();
  if (!at) return;
  for (size_t i = 0; i < names.size(); ++i) AssignText(at[i], names[i]);
}

void AnswerSection(VarRegister& result, const Place& place) {
  const std::vector<std::string> names = ReadKeyNames(place);
  if (names.empty()) return;
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(names.size()));
  Variable* at = list.GetArray();
  if (!at) return;
  for (size_t i = 0; i < names.size(); ++i) {
    at[i].Init(ZV_VECTOR, 2);
    Variable* pair = at[i].GetArray();
    if (!pair) return;
    AssignText(pair[0], names[i]);
    AssignText(pair[1], ReadValue(place, names[i]));
  }
}

// ---- IniFile

void IniReadStr(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) AnswerValue(result, place, TextArgument(args[1]));
}

void IniWriteStr(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) WriteValue(place, TextArgument(args[1]), TextArgument(args[2]));
}

void IniDeleteKey(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) DeleteKeyOf(place, TextArgument(args[1]));
}

void IniDeleteSection(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) DeleteSectionOf(place);
}

void IniReadSectionKeys(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) AnswerKeys(result, place);
}

void IniReadSection(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (IniFilePlace(args, count, &args[0], place)) AnswerSection(result, place);
}

// ---- IniFileSection

void SectionReadStr(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) AnswerValue(result, place, TextArgument(args[0]));
}

void SectionWriteStr(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) WriteValue(place, TextArgument(args[0]), TextArgument(args[1]));
}

void SectionDeleteKey(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) DeleteKeyOf(place, TextArgument(args[0]));
}

void SectionDelete(VarRegister&, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) DeleteSectionOf(place);
}

void SectionReadKeys(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) AnswerKeys(result, place);
}

void SectionRead(VarRegister& result, VarRegister* args, int count, void*) {
  Place place;
  if (SectionPlace(args, count, place)) AnswerSection(result, place);
}

// ---- GetIniPath

void GetIniPathHandler(VarRegister& result, VarRegister*, int, void*) {
  const std::string folder = IniFolder();
  SetText(result, folder.data(), static_cast<int32_t>(folder.size()));
}

const CFuncDef kRecords[] = {
    {IniReadStr, "IniFile::ReadStr(object String, object String)"},
    {IniWriteStr, "IniFile::WriteStr(object String, object String, object String)"},
    {IniDeleteKey, "IniFile::DeleteKey(object String, object String)"},
    {IniDeleteSection, "IniFile::DeleteSection(object String)"},
    {IniReadSectionKeys, "IniFile::ReadSectionKeys(object String)"},
    {IniReadSection, "IniFile::ReadSection(object String)"},
    {SectionReadStr, "IniFileSection::ReadStr(object String)"},
    {SectionWriteStr, "IniFileSection::WriteStr(object String, object String)"},
    {SectionDeleteKey, "IniFileSection::DeleteKey(object String)"},
    {SectionDelete, "IniFileSection::Delete(void)"},
    {SectionReadKeys, "IniFileSection::ReadKeys(void)"},
    {SectionRead, "IniFileSection::Read(void)"},
    {GetIniPathHandler, "GetIniPath(void)"},
};

}  // namespace

std::string IniFolderOf(const char* executable) {
  const char* name = executable ? PathFindFileNameA(executable) : nullptr;
  if (name && name != executable) {
    std::string folder(executable, static_cast<size_t>(name - executable));
    if (_access((folder + "zelk.ini").c_str(), 0) == 0) return ZkNativePath(folder.c_str());
  }
  std::string windows = ZkWindowsFolder();
  if (windows.empty() || windows.back() != '/') windows += '/';
  return windows;
}

std::string IniFolder() {
  char executable[MAX_PATH];
  const DWORD n = GetModuleFileNameA(0, executable, sizeof executable);
  return IniFolderOf(n > 0 && n < sizeof executable ? executable : nullptr);
}

}  // namespace systools

ZkBindingGroup IniBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
