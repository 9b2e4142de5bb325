// Registration and unregistration of the control.
#include "ControlRegistration.h"

#include <stdio.h>
#include <string.h>

#include <string>

#include "ControlObject.h"
#include "ControlParts.h"
#include "Processor.h"
#include "TypeLibGenerator.h"
#include "VarRegister.h"
#include "platform/wincomauto.h"
#include "platform/winfile.h"
#include "platform/winfileio.h"
#include "platform/winreg.h"
#include "platform/wintext.h"

namespace zkocx {

namespace {

// The ProgID template: the key itself and CLSID.
struct TemplateEntry {
  const char* Subkey;  // null: the key itself
  // Registry text in which %1 to %9 stand for entries of the symbols array, counted from one.
  const char* Value;
};
// %1 is the type name and %2 the class GUID text, in the order of progSymbols in
// WriteControlClass.
const TemplateEntry kProgIdTemplate[] = {{nullptr, "%1"}, {"CLSID", "%2"}};
// The numbers follow classSymbols in WriteControlClass: type name, ProgID, module path, bitmap
// number, misc status, library GUID, version. Reordering either list without the other puts values
// under the wrong keys. The ToolboxBitmap32 entry joins two symbols, so bitmap 1 yields the module
// path followed by ", 1".
const TemplateEntry kClassTemplate[] = {
    {nullptr, "%1"},        {"ProgID", "%2"},     {"InprocServer32", "%3"}, {"ToolboxBitmap32", "%3, %4"},
    {"MiscStatus", "0"},    {"MiscStatus\\1", "%5"}, {"Control", ""},       {"TypeLib", "%6"},
    {"Version", "%7"},
};

// The value with its %n symbols replaced by the texts.
std::string Expand(const char* value, const std::string* symbols, int count) {
  std::string out;
  for (const char* p = value; *p; ++p) {
    // Reading p[1] at the end of the text is harmless, since it is then the terminator and fails
    // the digit test. One digit is taken, so "%12" means symbol 1 followed by "2". A number above
    // count is copied as it stands, and inserted text is not scanned again.
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9' && p[1] - '1' < count) {
      out += symbols[p[1] - '1'];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// A null subkey writes to the key passed in, which stays open for its owner; a named subkey is
// created if needed and closed here.
LSTATUS SetDefault(HKEY key, const char* subkey, const std::string& value) {
  HKEY target = key;
  if (subkey && RegCreateKeyA(key, subkey, &target) != ERROR_SUCCESS) return ERROR_CANTWRITE;
  LSTATUS status =
      RegSetValueExA(target, nullptr, 0, REG_SZ, (const BYTE*)value.c_str(), (DWORD)value.size() + 1);
  if (subkey) RegCloseKey(target);
  return status;
}

// Stops at the first failure and leaves the entries already written in place.
bool WriteTemplate(HKEY key, const TemplateEntry* entries, size_t count, const std::string* symbols, int n) {
  for (size_t i = 0; i < count; i++)
    if (SetDefault(key, entries[i].Subkey, Expand(entries[i].Value, symbols, n)) != ERROR_SUCCESS) return false;
  return true;
}

std::string GuidText(REFGUID guid) { return IidText(guid); }

std::u16string Wide(const std::string& text) {
  std::u16string out(text.size() + 1, u'\0');
  // The length -1 makes the count include the terminator: "ABC" gives n = 4 and a result of size
  // 3. A failed conversion gives n = 0 and an empty text.
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, (LPWSTR)&out[0], (int)out.size());
  out.resize(n > 0 ? (size_t)n - 1 : 0);
  return out;
}

bool FileExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The control's server name, from its server object.
std::string ServerName(Processor* processor) {
  Variable* server = processor ? processor->GetClassMember("ZelkCOMControl", "Server") : nullptr;
  if (!server) return std::string();
  VarRegister answer;
  if (processor->RunMethod(answer, "GetNamesSever", nullptr, 0, *server) != 0) return std::string();
  Variable& name = *answer.GetVar().FollowIndirect();
  // An answer that is not a string, or has no data, becomes an empty name, on which
  // UnregisterControl skips the registry keys but still unregisters the library.
  return name.IsString() && name.GetData() ? name.GetData() : std::string();
}

bool CopyWhole(const std::string& from, const std::string& to) {
  FILE* in = ZkFopen(from.c_str(), "rb");
  if (!in) return false;
  FILE* out = ZkFopen(to.c_str(), "wb");
  bool ok = out != nullptr;
  char buffer[8192];
  size_t n;
  while (ok && (n = fread(buffer, 1, sizeof buffer, in)) > 0) ok = fwrite(buffer, 1, n, out) == n;
  fclose(in);
  // Buffered bytes may reach the disk at the close, so a failing fclose counts as a failed copy.
  if (out && fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

LSTATUS DeleteKeyTree(HKEY parent, const char* name) {
  HKEY key = 0;
  LSTATUS status = RegOpenKeyA(parent, name, &key);
  if (status != ERROR_SUCCESS) return status;
  char child[260];
  for (;;) {
    // The call overwrites size with the name's length, so it is reset on each pass.
    DWORD size = sizeof child;
    // Index 0 is right on each pass, because deleting a child moves the next one into its place.
    if (RegEnumKeyExA(key, 0, child, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    // Without this break a child that can't be deleted would be found at index 0 forever.
    // RegDeleteKeyA refuses a key that still has subkeys, so the failure then shows in the
    // returned status.
    if (DeleteKeyTree(key, child) != ERROR_SUCCESS) break;
  }
  RegCloseKey(key);
  return RegDeleteKeyA(parent, name);
}

int WriteControlClass(const std::string& moduleFile, REFCLSID clsid, const std::string& progId,
                      const std::string& typeName, int bitmap, int flags, DWORD miscStatus, REFGUID library,
                      int major, int minor) {
  std::string classText = GuidText(clsid), libraryText = GuidText(library);
  // A GUID text has 38 characters: 32 hex digits, 4 hyphens and 2 braces. Testing it first means a
  // bad text leaves the registry untouched.
  if (classText.size() != 38 || libraryText.size() != 38) return 0;
  char number[16], status[16], version[32];
  snprintf(number, sizeof number, "%d", bitmap);
  snprintf(status, sizeof status, "%lu", (unsigned long)miscStatus);
  snprintf(version, sizeof version, "%d.%d", major, minor);
  HKEY classKey = 0, progKey = 0;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, ("CLSID\\" + classText).c_str(), &classKey) != ERROR_SUCCESS) return 0;
  if (RegCreateKeyA(HKEY_CLASSES_ROOT, progId.c_str(), &progKey) != ERROR_SUCCESS) {
    RegCloseKey(classKey);
    return 0;
  }
  const std::string progSymbols[] = {typeName, classText};
  const std::string classSymbols[] = {typeName, progId, moduleFile, number, status, libraryText, version};
  int result = WriteTemplate(progKey, kProgIdTemplate, 2, progSymbols, 2) &&
               WriteTemplate(classKey, kClassTemplate, sizeof kClassTemplate / sizeof kClassTemplate[0],
                             classSymbols, 7);
  if (result && (flags & kControlInsertable))
    result = SetDefault(progKey, "Insertable", "") == ERROR_SUCCESS &&
             SetDefault(classKey, "Insertable", "") == ERROR_SUCCESS;
  // Must follow the class template, which creates the InprocServer32 key opened here.
  if (result && (flags & kControlApartment)) {
    HKEY inproc = 0;
    result = RegOpenKeyA(classKey, "InprocServer32", &inproc) == ERROR_SUCCESS;
    if (result) {
      static const char kApartment[] = "Apartment";
      result = RegSetValueExA(inproc, "ThreadingModel", 0, REG_SZ, (const BYTE*)kApartment, sizeof kApartment) ==
               ERROR_SUCCESS;
      RegCloseKey(inproc);
    }
  }
  RegCloseKey(classKey);
  RegCloseKey(progKey);
  return result;
}

bool RegisterControl(Processor* processor, const std::string& moduleFile) {
  std::string path = TypeLibraryPath(moduleFile);
  std::string previous;
  if (FileExists(path)) {
    // Has to run while the old library is still on disk, since the old class GUID is read from it.
    UnregisterControl(processor, moduleFile);
    std::string copy = path.substr(0, path.size() - 1) + "1";
    if (CopyWhole(path, copy)) previous = copy;
  }
  // If no copy was made, null tells the generator that there is no earlier library.
  zkhost::TypeLibGenerator generator(processor, path.c_str(), previous.empty() ? nullptr : previous.c_str(),
                                     zkhost::TypeLibVariant::Control);
  const std::string& name = generator.ServerName();
  if (name.empty() || !generator.Succeeded()) return false;
  if (!previous.empty()) DeleteFileA(previous.c_str());
  GUID coclass = {};
  bool found = false;
  // The coclass GUID comes from the generated class whose name equals the server name; without a
  // match no key is written.
  for (const zkhost::GeneratedClass& cls : generator.Classes())
    if (cls.Name == name) {
      coclass = cls.CoClass;
      found = true;
    }
  if (!found) return false;
  std::string progId = name + "LIB." + name;
  std::string typeName = name + " 1.0 Zelk COM Server";
  std::u16string widePath = Wide(path);
  ITypeLib* library = nullptr;
  bool ok = SUCCEEDED(LoadTypeLib((LPCOLESTR)widePath.c_str(), &library)) && library;
  if (ok) {
    ok = SUCCEEDED(RegisterTypeLib(library, (LPCOLESTR)widePath.c_str(), nullptr));
    library->Release();
  }
  // WriteControlClass stands before ok so that the class keys are written even when the library
  // could not be registered; the result is still false then.
  return WriteControlClass(moduleFile, coclass, progId, typeName, 1, kControlApartment, kControlMiscStatus,
                           generator.LibraryGuid(), 1, 0) &&
         ok;
}

void UnregisterControl(Processor* processor, const std::string& moduleFile) {
  std::u16string widePath = Wide(TypeLibraryPath(moduleFile));
  ITypeLib* library = nullptr;
  if (FAILED(LoadTypeLib((LPCOLESTR)widePath.c_str(), &library)) || !library) return;
  std::string name = ServerName(processor);
  if (!name.empty()) {
    std::u16string wide = Wide(name);
    ITypeInfo* info = nullptr;
    MEMBERID member = 0;
    USHORT count = 1;
    if (SUCCEEDED(library->FindName((LPOLESTR)wide.c_str(), 0, &info, &member, &count)) && count && info) {
      TYPEATTR* attr = nullptr;
      GUID clsid = {};
      if (SUCCEEDED(info->GetTypeAttr(&attr)) && attr) {
        // Copied out because ReleaseTypeAttr ends the life of attr.
        clsid = attr->guid;
        info->ReleaseTypeAttr(attr);
      }
      info->Release();
      std::string classText = GuidText(clsid);
      DeleteKeyTree(HKEY_CLASSES_ROOT, ("CLSID\\" + classText).c_str());
      DeleteKeyTree(HKEY_CLASSES_ROOT, (name + "LIB." + name + "1").c_str());
      DeleteKeyTree(HKEY_CLASSES_ROOT, (name + "LIB." + name).c_str());
      HKEY appIds = 0;
      if (RegOpenKeyA(HKEY_CLASSES_ROOT, "AppID", &appIds) == ERROR_SUCCESS) {
        DeleteKeyTree(appIds, classText.c_str());
        RegCloseKey(appIds);
      }
      if (RegOpenKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\AppID", &appIds) == ERROR_SUCCESS) {
        DeleteKeyTree(appIds, classText.c_str());
        RegCloseKey(appIds);
      }
    }
  }
  // Reached even when the name is empty or not found, so the library's own registration is removed
  // regardless.
  TLIBATTR* attr = nullptr;
  if (SUCCEEDED(library->GetLibAttr(&attr)) && attr) {
    UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
    library->ReleaseTLibAttr(attr);
  }
  library->Release();
}

}  // namespace zkocx
