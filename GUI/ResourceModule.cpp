// Resource module switching: unloading and loading steps, over the live
// window and menu objects.
#include "ResourceModule.h"

#include <stdio.h>

#include <set>
#include <vector>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "GZelkAss.h"
#include "MENU.h"
#include "WND.h"
#include "WndClassNames.h"
#include "ZVConnect.h"

namespace zk::gui {

namespace {

HMODULE g_loaded = 0;     // the resource DLL loaded here, 0 when none
HINSTANCE g_host = 0;     // the current module before it was loaded

// The live objects of the kind, collected before any of them is changed.
template <class Native, class Each>
void ForEachLive(GZelkAssType kind, Each each) {
  Variable list;
  GZelkAss::GetObjectList(list, kind);
  std::vector<Native*> natives;
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    ZObject* object = GUIDesignated(list[i]).GetZObject();
    if (auto* native = dynamic_cast<Native*>(object ? ZkPartnerOfObject(object) : nullptr)) natives.push_back(native);
  }
  for (Native* native : natives) each(*native);
}

// The steps may run script handlers (a window that changes size reports
// it), which may delete windows: each is held while it is worked on, and
// one deleted before its turn is passed over.
template <class Each>
void EachLiveWindow(Each each) {
  for (GWnd* window : GWnd::LiveWindows()) {
    if (!GWnd::IsLiveWindow(window)) continue;
    window->Retain();
    each(*window);
    window->Release();
  }
}

// A current module that is neither the one loaded here nor the host's was
// loaded by an earlier copy of this library (the extension was reloaded
// since): it is a resource DLL all the same, to be freed in its turn.
bool IsLoaded() {
  ZVConnect* registry = GetConnector();
  if (!registry || !registry->GetResInstance()) return false;
  const HINSTANCE current = registry->GetResInstance();
  if (g_loaded) return current == static_cast<HINSTANCE>(g_loaded);
  return registry->GetAppInstance() && current != registry->GetAppInstance();
}

// Unregisters the listed classes that no open window uses and takes them
// off the list. They were registered with the GUI's own instance, which
// is the one the system matches them by.
void UnregisterUnusedClasses(const std::set<std::string>& used) {
  Variable* list = GUIRegisteredClassNames();
  if (!list || !list->IsVector()) return;
  for (int32_t i = list->GetDim() - 1; i >= 0; --i) {
    string_t<char> text;
    const char* got = GetStrArg(text, (*list)[i]);
    const std::string name = got ? got : "";
    if (used.count(name)) continue;
    UnregisterClassA(name.c_str(), GetGUIInstance());
    list->vRemove(i, 1);
  }
}

// Menu objects that wrapped the bar of a window now wrap its new bar, or
// none; those whose handle went with the old module hold none.
void ReloadMenuObject(GMenu& menu) {
  HWND owner = menu.OwnerWnd();
  if (owner && !menu.IsPopup() && menu.NotOwned()) {
    auto* window = dynamic_cast<GWnd*>(CWnd::FromHandlePermanent(owner));
    if (window && ::IsWindow(owner) && ::GetMenu(owner)) {
      menu.WrapMenuBar(window);
      return;
    }
    menu.TakeHandle();
    return;
  }
  if (menu.NotOwned() && !::IsMenu(menu.m_hMenu)) menu.TakeHandle();
}

}  // namespace

bool HasResourceModule() { return IsLoaded(); }

int FreeResourceModule() {
  if (!IsLoaded()) return 0;
  std::set<std::string> used;
  EachLiveWindow([&](GWnd& window) {
    window.DropModuleResources();
    if (window.m_hWnd) used.insert(window.ClassName());
  });
  // The global table was built from the old module; its owner builds it
  // again after a load.
  if (GUIData* data = GuiData()) {
    if (HACCEL table = static_cast<HACCEL>(data->GetGlobalAccelTable())) ReleaseAccel(table);
    data->SetGlobalAccelTable(0);
  }
  UnregisterUnusedClasses(used);
  ZVConnect* registry = GetConnector();
  HMODULE module = g_loaded ? g_loaded : static_cast<HMODULE>(registry->GetResInstance());
  registry->SetResInstance(g_loaded ? g_host : registry->GetAppInstance());
  FreeLibrary(module);
  g_loaded = 0;
  return 1;
}

int LoadResourceModule(const std::string& name, Processor* processor) {
  FreeResourceModule();
  if (name.empty()) return 0;
  ZVConnect* registry = GetConnector();
  if (!registry) return 0;
  HMODULE module = LoadLibraryA(name.c_str());
  if (reinterpret_cast<uintptr_t>(module) <= 32) {
    char text[300];
    snprintf(text, sizeof text, "Can't load resource file %s\r\n", name.c_str());
    if (processor) processor->ErrorOutput(text);
    return 0;
  }
  g_host = registry->GetResInstance();
  g_loaded = module;
  registry->SetResInstance(static_cast<HINSTANCE>(module));
  EachLiveWindow([](GWnd& window) { window.ReloadResources(); });
  GWnd::ReapplyGlobalAccel();
  ForEachLive<GMenu>(GZA_MENU, [](GMenu& menu) { ReloadMenuObject(menu); });
  return 1;
}

}  // namespace zk::gui
