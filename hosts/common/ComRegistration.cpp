// Registration and unregistration of the main host's automation server.
#include "ComRegistration.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "CommandSwitches.h"
#include "CommandWords.h"
#include "ComServer.h"
#include "TypeLibGenerator.h"
#include "platform/windir.h"
#include "platform/winfile.h"
#include "platform/winfileio.h"
#include "platform/winreg.h"
#include "platform/wintext.h"

namespace zkhost {

namespace {

// Opening a key with whatever rights it allows.
constexpr REGSAM kMaximumAllowed = 0x02000000u;
// WriteKey refuses a longer path before it asks the registry for anything.
constexpr size_t kMaxKeyPath = 1023;
// DeleteKeyTree adds one byte to this for the terminating zero.
constexpr size_t kMaxSubkeyName = 256;

// The buffer has a fixed MAX_PATH units. A text that does not fit makes the conversion fail,
// possibly without a terminator, so the last unit is set to zero whatever happened.
std::vector<OLECHAR> Wide(const std::string& text) {
  std::vector<OLECHAR> wide(MAX_PATH, 0);
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text.c_str(), -1, wide.data(), MAX_PATH);
  wide[MAX_PATH - 1] = 0;
  return wide;
}

// Converts in two passes: the first asks for the size, which includes the zero because the length
// given is -1, and the second fills the buffer. A null text or a failed conversion gives an empty
// string. The BSTR stays the caller's to free.
std::string Narrow(BSTR text) {
  std::string out;
  if (!text) return out;
  int bytes = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return out;
  std::vector<char> narrow(static_cast<size_t>(bytes));
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), bytes, nullptr, nullptr);
  return narrow.data();
}

// Tests by opening for reading, so a file that exists but cannot be read counts as absent.
bool FileExists(const std::string& path) {
  FILE* file = ZkFopen(path.c_str(), "rb");
  if (!file) return false;
  fclose(file);
  return true;
}

// The file's bytes into the target, replacing what was there.
bool CopyWhole(const std::string& source, const std::string& target) {
  // The source is opened first, so that a missing source leaves an existing target as it was
  // instead of emptying it.
  FILE* in = ZkFopen(source.c_str(), "rb");
  if (!in) return false;
  FILE* out = ZkFopen(target.c_str(), "wb");
  if (!out) {
    fclose(in);
    return false;
  }
  char buffer[8192];
  size_t n;
  bool ok = true;
  while ((n = fread(buffer, 1, sizeof buffer, in)) > 0)
    if (fwrite(buffer, 1, n, out) != n) ok = false;
  fclose(in);
  // Buffered bytes may reach the disk only when the file is closed, so a failure here counts as a
  // failed copy.
  if (fclose(out) != 0) ok = false;
  return ok;
}

// One key with its default value (none when the value is null).
bool WriteKey(const std::string& path, const char* value) {
  if (path.size() > kMaxKeyPath) return false;
  HKEY key = 0;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  bool ok = true;
  // The size of a REG_SZ value includes its zero, so an empty text is stored as one byte. That
  // differs from null, which leaves the key without a default value.
  if (value)
    ok = RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                        static_cast<DWORD>(strlen(value) + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

// The project word of the command line as it was written ("/p..." or a
// quoted word that holds it) and where it begins; empty when there is none.
std::string ProjectWord(const std::string& commandLine, size_t* start = nullptr) {
  for (const CommandWord& word : SplitCommandWords(commandLine.c_str())) {
    const std::string& text = word.Text;
    if (zkswitch::EndsSwitches(text)) break;
    if (!IsProjectWord(text)) continue;
    // The word is measured again in the raw line, because the replacement in WithFullProjectPath
    // needs its written length, quotes included. A blank ends it only outside quotes: /p"a b.prj"
    // /x yields /p"a b.prj".
    size_t end = word.Start;
    bool quoted = false;
    while (end < commandLine.size() && (quoted || (commandLine[end] != ' ' && commandLine[end] != '\t'))) {
      if (commandLine[end] == '"') quoted = !quoted;
      end++;
    }
    if (start) *start = word.Start;
    return commandLine.substr(word.Start, end - word.Start);
  }
  return std::string();
}

bool IsFullPath(const std::string& path) {
  return !path.empty() && (path[0] == '/' || path[0] == '\\' || (path.size() >= 2 && path[1] == ':'));
}

}  // namespace

// With the folder /home/u, the line "/pdemo/a.prj /x" has the path demo/a.prj, which is joined to
// /home/u/demo/a.prj and put back behind "/p"; the rest of the line keeps its place.
std::string WithFullProjectPath(const std::string& commandLine, const std::string& folder) {
  size_t start = 0;
  const std::string word = ProjectWord(commandLine, &start);
  std::string path;
  // Quotes are dropped wherever they stand, so that "/pmy a.prj" and /p"my a.prj" both leave my
  // a.prj once the two switch characters are erased. An empty word stays empty and returns the
  // line unchanged.
  for (char c : word)
    if (c != '"') path += c;
  path.erase(0, 2);
  if (path.empty() || IsFullPath(path) || folder.empty()) return commandLine;
  std::string full = ZkNativePath((folder + (folder.back() == '/' ? "" : "/") + path).c_str());
  std::string replacement = "/p" + full;
  // A folder may bring in blanks that the typed path did not have; the quotes keep the switch one
  // word.
  if (full.find_first_of(" \t") != std::string::npos) replacement = "\"" + replacement + "\"";
  return commandLine.substr(0, start) + replacement + commandLine.substr(start + word.size());
}

namespace {

std::string CurrentFolder() {
  char folder[MAX_PATH + 1] = {0};
  // When the buffer is too small the call returns the size it needs, so a length at or above the
  // buffer's size is a failure. The empty result makes WithFullProjectPath leave the line alone.
  DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

}  // namespace

std::string GuidText(const GUID& guid) {
  OLECHAR wide[64] = {0};
  if (!StringFromGUID2(guid, wide, 64)) return std::string();
  std::string text;
  // The text of a GUID holds only braces, hyphens and hexadecimal digits, so each unit narrows to
  // a char without loss.
  for (int i = 0; wide[i]; i++) text += static_cast<char>(wide[i]);
  return text;
}

// For the executable /opt/h, a line without a project gives "/opt/h" /Automation, and one with
// /pa.prj gives "/opt/h" /pa.prj and a closing blank.
std::string ServerCommand(const std::string& commandLine, const std::string& exePath) {
  std::string command = "\"" + exePath + "\"";
  if (!NamesProject(commandLine)) return command + " /Automation";
  std::string project = ProjectWord(commandLine);
  return command + " " + project + (project.empty() ? "" : " ");
}

LONG DeleteKeyTree(HKEY parent, const char* name) {
  HKEY key = 0;
  LONG opened = RegOpenKeyExA(parent, name, 0, kMaximumAllowed, &key);
  if (opened != ERROR_SUCCESS) return opened;
  for (;;) {
    char subkey[kMaxSubkeyName + 1] = {0};
    // The length is both input and output, so it is set again for each subkey.
    DWORD length = sizeof subkey;
    // The index stays 0 because each deletion moves the remaining subkeys down; a rising index
    // would skip some.
    if (RegEnumKeyExA(key, 0, subkey, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Stopping here prevents an endless loop: a subkey that cannot be deleted would be enumerated
    // at index 0 again.
    if (DeleteKeyTree(key, subkey) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name);
}

int RegisterServer(Processor* processor, const std::string& typedLine, const std::string& exePath) {
  // COM starts the server in a folder of its own choosing: a project given
  // relative to this run's folder is registered by its full path.
  const std::string commandLine = WithFullProjectPath(typedLine, CurrentFolder());
  const std::string path = TypeLibraryPath(commandLine, exePath);
  std::string previous;
  if (FileExists(path)) {
    // Finds the old GUIDs and names by reading the library at this path, so it must run before the
    // generator puts a new library there.
    UnregisterServer(commandLine, exePath);
    previous = path;
    // The path ends in the library's extension, so app.TLB is copied to app.TL1.
    previous.back() = '1';
    if (!CopyWhole(path, previous)) previous.clear();
  }
  TypeLibGenerator generator(processor, path.c_str(), previous.empty() ? nullptr : previous.c_str());
  if (!generator.Succeeded() || generator.ServerName().empty()) return 0;
  // Reached only after the generator has succeeded, so a failed run keeps the copy of the earlier
  // library.
  if (!previous.empty()) DeleteFileA(previous.c_str());

  const std::string name = generator.ServerName();
  const std::string coclass = GuidText(generator.CoClassGuid());
  const std::string library = GuidText(generator.LibraryGuid());
  const std::string description = name + " 1.0 Zelk COM Server";
  const std::string command = ServerCommand(commandLine, exePath);
  const std::string classKey = "CLSID\\" + coclass;
  const std::string progID = name + ".Application";
  const std::string versionless = name + ".Application1";
  struct Entry {
    std::string Key;
    std::string Value;
  } const entries[] = {
      {classKey, description},
      {classKey + "\\ProgID", progID},
      {classKey + "\\VersionIndependentProgID", versionless},
      {classKey + "\\LocalServer32", command},
      {classKey + "\\TypeLib", library},
      {classKey + "\\Programmable", ""},
      {versionless, description},
      {versionless + "\\CLSID", coclass},
      {versionless + "\\CurVer", progID},
      {progID, description},
      {progID + "\\CLSID", coclass},
  };
  for (const Entry& entry : entries)
    if (!WriteKey(entry.Key, entry.Value.c_str())) return 0;

  std::vector<OLECHAR> widePath = Wide(path);
  ITypeLib* lib = nullptr;
  if (FAILED(LoadTypeLib(widePath.data(), &lib)) || !lib) return 0;
  HRESULT hr = RegisterTypeLib(lib, widePath.data(), nullptr);
  lib->Release();
  return SUCCEEDED(hr) ? 1 : 0;
}

// Takes all it removes from the library file itself. If that cannot be loaded, the registry stays
// untouched.
void UnregisterServer(const std::string& commandLine, const std::string& exePath) {
  std::vector<OLECHAR> widePath = Wide(TypeLibraryPath(commandLine, exePath));
  ITypeLib* lib = nullptr;
  if (FAILED(LoadTypeLib(widePath.data(), &lib)) || !lib) return;
  std::string coclass;
  OLECHAR findName[] = u"ZelkApplication";
  ITypeInfo* info = nullptr;
  MEMBERID member = 0;
  // Going in, this is the most matches wanted; coming out, the number found.
  USHORT found = 1;
  if (SUCCEEDED(lib->FindName(findName, 0, &info, &member, &found)) && found == 1 && info) {
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
      coclass = GuidText(attr->guid);
      info->ReleaseTypeAttr(attr);
    }
    info->Release();
  }
  // Without this test an empty GUID text would name the key "CLSID\" and aim the tree deletion at
  // the classes of the whole machine.
  if (!coclass.empty()) DeleteKeyTree(HKEY_CLASSES_ROOT, ("CLSID\\" + coclass).c_str());
  BSTR nameText = nullptr;
  // Member -1 asks for the name of the library itself, which is the stem of both ProgIDs.
  if (SUCCEEDED(lib->GetDocumentation(-1, &nameText, nullptr, nullptr, nullptr)) && nameText) {
    std::string name = Narrow(nameText);
    if (!name.empty()) {
      DeleteKeyTree(HKEY_CLASSES_ROOT, (name + ".Application1").c_str());
      DeleteKeyTree(HKEY_CLASSES_ROOT, (name + ".Application").c_str());
    }
  }
  SysFreeString(nameText);
  if (!coclass.empty()) {
    HKEY parent = 0;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "AppID", 0, kMaximumAllowed, &parent) == ERROR_SUCCESS) {
      DeleteKeyTree(parent, coclass.c_str());
      RegCloseKey(parent);
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AppID", 0, kMaximumAllowed, &parent) == ERROR_SUCCESS) {
      DeleteKeyTree(parent, coclass.c_str());
      RegCloseKey(parent);
    }
  }
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(lib->GetLibAttr(&attr)) && attr) {
    // The registration is identified by GUID, version, locale and system together, so all are read
    // from the library while it is still loaded.
    UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    lib->ReleaseTLibAttr(attr);
  }
  lib->Release();
}

}  // namespace zkhost
