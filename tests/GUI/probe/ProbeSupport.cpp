// What the binding groups share: results, and the loop step the hosts run.
#include <string.h>

#include "ProbeBindings.h"
#include "platform/afxwin.h"
#include "platform/winlibrary.h"
#include "platform/winmodule.h"

namespace guiprobe {

namespace {

Variable& Target(VarRegister& result) {
  Variable& value = result.GetVar();
  if (value.GetType() & (ZV_POINTER | ZV_REFER)) {
    if (Variable* target = value.GetPointer()) return *target;
  }
  return value;
}

typedef int (*MessageHook)(MSG*);

// The hook of the release or debug build of the GUI library, as the hosts
// find it: by export name in the loaded module.
MessageHook GuiHook() {
  for (const char* name : {"winkit", "winkitd"}) {
    HMODULE module = GetModuleHandleA(name);
    if (!module) continue;
    if (FARPROC hook = GetProcAddress(module, "GUI_PreTranslateMessage")) return reinterpret_cast<MessageHook>(hook);
  }
  return nullptr;
}

}  // namespace

void SetBytes(VarRegister& result, const std::string& bytes) {
  Variable& target = Target(result);
  const int32_t n = static_cast<int32_t>(bytes.size());
  target.Init(ZV_STRING, n);
  char* data = target.GetData();
  if (data && n > 0 && target.GetLen() == n) memcpy(data, bytes.data(), bytes.size());
}

void SetInts(VarRegister& result, const int32_t* values, int count) {
  Variable& target = Target(result);
  target.Clear();
  target.ExpandToVector(count);
  Variable* items = target.GetArray();
  if (!items || target.GetDim() < count) return;
  for (int i = 0; i < count; ++i) items[i] = static_cast<int>(values[i]);
}

void SetBool(VarRegister& result, bool value) {
  Variable& target = result.GetVar();
  target.Clear();
  target.SetBool(value ? 1 : 0);
}

bool OfferToGuiHook(MSG* message) {
  MessageHook hook = GuiHook();
  return hook && hook(message) != 0;
}

// The host's hook where a host runs (the GUI extension's hook, then the media
// extension's, as the host's own loop offers them), else the GUI hook alone.
bool OfferToHooks(MSG* message) {
  if (AFX_PRETRANSLATE_HOOK host = AfxGetPreTranslateHook()) return host(message) != FALSE;
  return OfferToGuiHook(message);
}

int PumpUntilIdle(int limit) {
  int count = 0;
  MSG message;
  while (count < limit && PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    ++count;
    if (!OfferToHooks(&message) && !AfxPreTranslateMessage(0, &message)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
  }
  return count;
}

}  // namespace guiprobe
