// The binding records of Zelk (LoadResourceDLL, FreeResourceDLL).
#include <string>

#include "GUICORE.h"
#include "GuiBindings.h"
#include "ResourceModule.h"

namespace {

// The host keeps the name of the resource DLL in use when it exports
// SetResDLLName; a host without it is not told. Once the DLL is unloaded
// and none replaces it the name is emptied, so that the host does not go
// on naming a module that is gone.
void TellHost(const std::string& name) {
  using Setter = void (*)(const char*);
  auto setter = reinterpret_cast<Setter>(GetProcAddress(GetModuleHandleA(nullptr), "SetResDLLName"));
  if (setter) setter(name.c_str());
}

void LoadResourceDLL(VarRegister& result, VarRegister* args, int, void*) {
  string_t<char> text;
  const char* got = GetStrArg(text, args[0].GetVar());
  const std::string name = got ? got : "";
  const bool had = zk::gui::HasResourceModule();
  const int loaded = zk::gui::LoadResourceModule(name, GUIProcessor());
  result = loaded;
  if (loaded) TellHost(name);
  else if (had) TellHost("");
}

void FreeResourceDLL(VarRegister& result, VarRegister*, int, void*) {
  const int freed = zk::gui::FreeResourceModule();
  result = freed;
  if (freed) TellHost("");
}

const CFuncDef kRecords[] = {
    {LoadResourceDLL, "Zelk::LoadResourceDLL(object String)"},
    {FreeResourceDLL, "Zelk::FreeResourceDLL(void)"},
};

}  // namespace

ZkBindingGroup ZelkResourceBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
