// What the OpenGL extension's tests share: render3d opened as the loader
// opens it, and a processor that has loaded the library modules basemod
// (RECT), matrices (Matrix) and Scene3D, with the binding groups of this
// program's own copy of the extension's sources at hand.
//
// Handlers are called from this program's copy (so the GL table the tests
// replace is the one they call through); a scene made by a script gets a
// scene context of this copy joined by this copy's constructor handler.
#pragma once

#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>

#include <string>
#include <vector>

#include "ProcessorHarness.h"
#include "Render3dFrame.h"
#include "Scene3DBindings.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "platform/winlibrary.h"

namespace gltest {

typedef char* (*IdentificationCall)(char*, int);
typedef const ZkErrorRecord* (*ErrorTableCall)();
typedef const CFuncDef* (*BindingTableCall)(Processor*);
typedef void (*InitHookCall)(Processor*);

inline HMODULE Library() {
  static HMODULE module = LoadLibraryA("render3d");
  return module;
}

template <class T>
T Ordinal(int n) {
  return reinterpret_cast<T>(GetProcAddress(Library(), ZK_ORDINAL(n)));
}

// Every group of this program's copy, in table order.
inline std::vector<ZkBindingGroup> LocalGroups() {
  return {Scene3DFrameBindings(),     Scene3DViewBindings(),  Scene3DLightBindings(),  Scene3DListBindings(),
          Scene3DPrimitiveBindings(), Scene3DSolidBindings(), Scene3DNurbsBindings(), Scene3DBitmapBindings(),
          OglColorBindings(),         OglMaterialBindings()};
}

// The local record of the signature (exact text); a failure when none.
inline const CFuncDef& LocalBinding(const char* signature) {
  static const CFuncDef none = {nullptr, nullptr};
  static std::vector<ZkBindingGroup> groups = LocalGroups();
  for (const ZkBindingGroup& g : groups)
    for (int i = 0; i < g.Count; ++i)
      if (strcmp(g.Records[i].Signature, signature) == 0) return g.Records[i];
  ADD_FAILURE() << "no binding " << signature;
  return none;
}

inline Variable Number(double v) {
  Variable value;
  value = static_cast<float>(v);
  return value;
}
inline Variable Integer(int32_t v) {
  Variable value;
  value = v;
  return value;
}
inline Variable Boolean(bool v) {
  Variable value;
  value.SetBool(v ? 1 : 0);
  return value;
}

// A memory DC on a 32-bit bitmap of the given size, freed with the object.
class BitmapDc {
 public:
  BitmapDc(int width, int height) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateBitmap(width, height, 1, 32, nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~BitmapDc() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
};

class SceneFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture::SetUp();
    ASSERT_EQ(Run("Zelk->Load(\"basemod\"); Zelk->Load(\"matrices\"); Zelk->Load(\"Scene3D\");"
                  "class Plain { v; };"
                  "class FakeCanvas { dc; rect; };"
                  "new FakeCanvas::GetID(void) = <| return .dc; |>;"
                  "new FakeCanvas::GetClientRect(void) = <| return .rect; |>;"
                  "global plain = instance Plain();"),
              0)
        << P->Err;
    P->ClearOutput();
  }
  void TearDown() override {
    wglMakeCurrent(0, 0);
    ProcessorFixture::TearDown();
  }

  // Calls this program's handler; answers the first error code of the call
  // and keeps its text in ErrorText.
  uint16_t Call(const char* signature, VarRegister& result, VarRegister* args, int count) {
    P->ClearErrorStatus();
    ErrorText.clear();
    const CFuncDef& binding = LocalBinding(signature);
    if (!binding.Handler) return 0xFFFF;
    binding.Handler(result, args, count, static_cast<Engine*>(P));
    uint16_t code = Error();
    if (code && P->GetErrorEx()) ErrorText = P->GetErrorEx();
    P->ClearErrorStatus();
    return code;
  }
  // A method call on a global: the arguments, then the object.
  uint16_t CallOn(const char* object, const char* signature, std::vector<Variable> args = {},
                  VarRegister* result = nullptr) {
    std::vector<VarRegister> regs;
    regs.reserve(args.size() + 1);
    for (Variable& a : args) regs.emplace_back(a);
    regs.emplace_back(&Global(object));
    VarRegister own;
    return Call(signature, result ? *result : own, regs.data(), static_cast<int>(regs.size()));
  }
  // As CallOn, with a global as the first argument (a canvas, a colour).
  uint16_t CallWith(const char* object, const char* signature, const char* argument, VarRegister* result = nullptr) {
    VarRegister regs[2] = {VarRegister(&Global(argument)), VarRegister(&Global(object))};
    VarRegister own;
    return Call(signature, result ? *result : own, regs, 2);
  }

  Variable& Global(const char* name) {
    Variable* value = P->GetGlobalVar(name);
    EXPECT_NE(value, nullptr) << name;
    static Variable none;
    return value ? *value : none;
  }

  // A new global Scene3D with a scene context of this program's copy.
  SceneContext* NewScene(const char* name) {
    std::string line = std::string("global ") + name + " = instance Scene3D();";
    EXPECT_EQ(Run(line.c_str()), 0) << P->Err;
    VarRegister self(&Global(name));
    VarRegister result;
    Call("Scene3D::Scene3D(void)", result, &self, 1);
    return dynamic_cast<SceneContext*>(ZkPartnerOfObject(Global(name).GetZObject()));
  }

  // A global FakeCanvas whose GetID answers the DC and whose client
  // rectangle is (0, 0, width, height).
  void NewCanvas(const char* name, HDC dc, int width, int height) {
    char line[256];
    snprintf(line, sizeof line, "global %s = instance FakeCanvas(); %s.dc = %d; %s.rect = instance RECT(0, 0, %d, %d);",
             name, name, static_cast<int>(static_cast<uint32_t>(dc)), name, width, height);
    ASSERT_EQ(Run(line), 0) << P->Err;
  }

  // The native partner of a global's object as a T (null when none).
  template <class T>
  T* NativeOf(const char* name) {
    return dynamic_cast<T*>(ZkPartnerOfObject(Global(name).GetZObject()));
  }

  // Runs the text; answers the error code of the run (0 for none) and
  // keeps what the processor wrote of its errors in ErrorText.
  uint16_t RunError(const char* source) {
    P->ClearErrorStatus();
    P->Err.clear();
    const int code = Run(source);
    ErrorText = P->Err;
    P->ClearErrorStatus();
    return static_cast<uint16_t>(code);
  }

  // The number scripts see for a module error constant.
  int32_t ErrorNumber(const char* name) { return Eval((std::string("return ") + name + ";").c_str()); }

  std::string ErrorText;
};

}  // namespace gltest
