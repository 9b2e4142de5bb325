// What the drawing extension's tests share: drawlib opened as the loader
// opens it, its numbered exports, the look-up of a binding by signature,
// and a processor that has loaded the library module Canvas.
#pragma once

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>

#include "../common/ExtensionLoader.h"
#include "ProcessorHarness.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace drawtest {

typedef char* (*IdentificationCall)(char*, int);
typedef const ZkErrorRecord* (*ErrorTableCall)();
typedef const CFuncDef* (*BindingTableCall)(Processor*);
typedef void (*InitHookCall)(Processor*);

inline constexpr char kModuleName[] = "drawlib";
using Module = exttest::Extension<kModuleName>;

// The extension's look-ups under the names its tests use.
inline HMODULE Library() { return Module::Library(); }
template <class T>
T Ordinal(int n) {
  return Module::Ordinal<T>(n);
}
inline const CFuncDef* Table() { return Module::Table(); }
inline const CFuncDef& Binding(const char* signature) { return Module::Binding(signature); }

// A processor that has loaded the library module Canvas (and so drawlib,
// its constants and its brush patterns).
class DrawFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"Canvas\"); class Plain { v; };"), 0) << P->Err;
  }
  // Calls the bound handler directly; answers the error code it left (the
  // first one of the call) and keeps its text in ErrorText.
  uint16_t Call(const char* signature, VarRegister& result, VarRegister* args, int count) {
    P->ClearErrorStatus();
    ErrorText.clear();
    const CFuncDef& binding = Binding(signature);
    if (!binding.Handler) return 0xFFFF;
    binding.Handler(result, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    if (code && P->GetErrorEx()) ErrorText = P->GetErrorEx();
    P->ClearErrorStatus();
    return code;
  }
  // The value of a global of the scripts run so far.
  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(value, nullptr) << name;
    static Variable none;
    return value ? *value : none;
  }
  // The native object joined to a script object.
  template <class T>
  T* NativeOf(Variable& object) {
    return dynamic_cast<T*>(ZkPartnerOfObject(object.GetZObject()));
  }

  std::string ErrorText;
};

}  // namespace drawtest
