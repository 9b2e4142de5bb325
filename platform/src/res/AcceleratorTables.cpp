// Accelerator tables as handles: made from entries, copied out, destroyed,
// and loaded from accelerator resources.
#include "AcceleratorTables.h"

#include <map>
#include <mutex>

#include "../HandleTable.h"
#include "../LastError.h"
#include "../Modules.h"
#include "ResourceTemplates.h"

namespace zk {
namespace {

// Keeps accelerator tables as handle objects whose entries never change after construction, so
// they can be read without a lock. Create and Load build the entry list and register it; Copy and
// AcceleratorTableEntries look the handle up and copy entries out. Character keys are converted
// only at the A calls, on the way in by WideKey and on the way out by AnsiKey. Loaded tables are
// also listed in a map under LoadedLock, and Load checks an entry against the live table before it
// trusts it, because destroying a table does not touch the map.
class AcceleratorTableObject : public KernelObject {
 public:
  explicit AcceleratorTableObject(std::vector<ACCEL> entries)
      : KernelObject(HandleKind::AcceleratorTable), Entries(std::move(entries)) {}

  bool ClosesWithCloseHandle() const override { return false; }

  const std::vector<ACCEL> Entries;   // character keys in UTF-16
  std::weak_ptr<KernelObject> Module;  // the module of a loaded table
  HRSRC Resource = 0;                  // the resource of a loaded table
};

std::shared_ptr<AcceleratorTableObject> LookupTable(HACCEL handle) {
  return LookupHandleOf<AcceleratorTableObject>(handle, HandleKind::AcceleratorTable);
}

// A character key of the ANSI code page in UTF-16, and back.
WORD WideKey(WORD key) {
  // Above 0xFF the key is no single byte and passes through. With Windows-1252 as the code page,
  // 0x80 becomes 0x20AC; a byte that does not convert by itself is kept as it is.
  if (key > 0xFF) return key;
  const char byte = char(key);
  WCHAR wide = 0;
  return MultiByteToWideChar(CP_ACP, 0, &byte, 1, &wide, 1) == 1 ? WORD(wide) : key;
}

WORD AnsiKey(WORD key) {
  const WCHAR wide = WCHAR(key);
  char byte = 0;
  BOOL lossy = FALSE;
  // A character the code page lacks sets lossy, and the UTF-16 unit is then returned instead of
  // the substitute character. The cast through uint8_t keeps bytes from 0x80 up from being
  // sign-extended.
  if (WideCharToMultiByte(CP_ACP, 0, &wide, 1, &byte, 1, nullptr, &lossy) == 1 && !lossy) return WORD(uint8_t(byte));
  return key;
}

HACCEL Create(const ACCEL* entries, int count, bool ansi) {
  if (!entries || count <= 0) return Fail<HACCEL>(ERROR_INVALID_PARAMETER, 0);
  std::vector<ACCEL> kept(entries, entries + count);
  // With FVIRTKEY the key is a virtual-key code and not a character, so converting it would change
  // which key it means.
  if (ansi)
    for (ACCEL& entry : kept)
      if (!(entry.fVirt & FVIRTKEY)) entry.key = WideKey(entry.key);
  return RegisterHandle(std::make_shared<AcceleratorTableObject>(std::move(kept)));
}

int Copy(HACCEL handle, ACCEL* out, int capacity, bool ansi) {
  std::shared_ptr<AcceleratorTableObject> table = LookupTable(handle);
  if (!table) return Fail<int>(ERROR_INVALID_HANDLE, 0);
  const int count = int(table->Entries.size());
  // Without a buffer the call asks for the table's size, and the capacity is ignored.
  if (!out) return count;
  // A table of 5 entries copied into room for 3 gives 3, and a negative capacity gives 0.
  const int copied = capacity < count ? (capacity < 0 ? 0 : capacity) : count;
  for (int i = 0; i < copied; i++) {
    out[i] = table->Entries[i];
    if (ansi && !(out[i].fVirt & FVIRTKEY)) out[i].key = AnsiKey(out[i].key);
  }
  return copied;
}

// The mutex, like the map below, is allocated once and never deleted, so calls made while static
// objects are being destroyed at exit still find it.
std::mutex& LoadedLock() {
  static std::mutex* lock = new std::mutex;
  return *lock;
}

// The tables loaded from resources, by module and resource.
std::map<std::pair<HMODULE, HRSRC>, HACCEL>& Loaded() {
  static auto* loaded = new std::map<std::pair<HMODULE, HRSRC>, HACCEL>;
  return *loaded;
}

HACCEL Load(HINSTANCE instance, LPCSTR name) {
  const HMODULE module = instance ? instance : ExecutableModule();
  const HRSRC resource = FindResourceA(module, name, RT_ACCELERATOR);
  if (!resource) return 0;
  std::shared_ptr<KernelObject> moduleObject = LookupHandle(module);
  // Held from the lookup to the insertion, so two threads loading the same resource at once get
  // one table and one handle.
  std::lock_guard<std::mutex> guard(LoadedLock());
  auto key = std::make_pair(module, resource);
  auto found = Loaded().find(key);
  if (found != Loaded().end()) {
    std::shared_ptr<AcceleratorTableObject> table = LookupTable(found->second);
    // The handle may have been destroyed and given to another table, or the module value may now
    // stand for another module. Comparing both origins catches this; a table made by Create has
    // Resource 0 and cannot match.
    if (table && table->Module.lock() == moduleObject && table->Resource == resource) return found->second;
    Loaded().erase(found);
  }
  const uint8_t* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, resource)));
  std::vector<Accelerator> parsed;
  if (!bytes || !ParseAcceleratorResource(bytes, SizeofResource(module, resource), parsed))
    return Fail<HACCEL>(ERROR_RESOURCE_DATA_NOT_FOUND, 0);
  std::vector<ACCEL> entries;
  for (const Accelerator& a : parsed) entries.push_back(ACCEL{a.Flags, a.Key, a.Command});
  auto table = std::make_shared<AcceleratorTableObject>(std::move(entries));
  table->Module = moduleObject;
  table->Resource = resource;
  const HACCEL handle = RegisterHandle(table);
  // Only a registered table is remembered, so a failed registration leaves no entry behind.
  if (handle) Loaded()[key] = handle;
  return handle;
}

}  // namespace

bool AcceleratorTableEntries(HACCEL handle, std::vector<ACCEL>& entries) {
  entries.clear();
  std::shared_ptr<AcceleratorTableObject> table = LookupTable(handle);
  if (!table) return false;
  entries = table->Entries;
  return true;
}

}  // namespace zk

extern "C" {

HACCEL CreateAcceleratorTableA(LPACCEL paccel, int cAccel) { return zk::Create(paccel, cAccel, true); }
HACCEL CreateAcceleratorTableW(LPACCEL paccel, int cAccel) { return zk::Create(paccel, cAccel, false); }

int CopyAcceleratorTableA(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  return zk::Copy(hAccelSrc, lpAccelDst, cAccelEntries, true);
}
int CopyAcceleratorTableW(HACCEL hAccelSrc, LPACCEL lpAccelDst, int cAccelEntries) {
  return zk::Copy(hAccelSrc, lpAccelDst, cAccelEntries, false);
}

BOOL DestroyAcceleratorTable(HACCEL hAccel) {
  // The lookup also checks the handle's kind, so a handle to some other object is refused here and
  // not unregistered.
  if (!zk::LookupTable(hAccel)) return zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
  return zk::UnregisterHandle(hAccel) ? TRUE : zk::Fail<BOOL>(ERROR_INVALID_HANDLE, FALSE);
}

HACCEL LoadAcceleratorsA(HINSTANCE hInstance, LPCSTR lpTableName) {
  if (!lpTableName) return zk::Fail<HACCEL>(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  return zk::Load(hInstance, lpTableName);
}

HACCEL LoadAcceleratorsW(HINSTANCE hInstance, LPCWSTR lpTableName) {
  if (!lpTableName) return zk::Fail<HACCEL>(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
  // An integer name is a number in pointer form and must be passed on before the loop below would
  // read through it.
  if (IS_INTRESOURCE(lpTableName)) return zk::Load(hInstance, reinterpret_cast<LPCSTR>(lpTableName));
  // Resource names are kept as widened bytes, so a name outside the ANSI
  // code page names nothing.
  std::string name;
  for (const WCHAR* p = lpTableName; *p; p++) {
    // Refusing larger units keeps the cast to char from dropping the high byte, which would turn
    // 0x0141 into 0x41 and look up "A".
    if (*p > 0xFF) return zk::Fail<HACCEL>(ERROR_RESOURCE_NAME_NOT_FOUND, 0);
    name += char(*p);
  }
  return zk::Load(hInstance, name.c_str());
}

}  // extern "C"
