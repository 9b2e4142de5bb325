// The extension's numbered exports: its identification text, its error
// table, its binding table and its (empty) initialisation hook. The classes
// are declared by the library module Scene3D, which loads this extension,
// so the binding table runs no declaration text.
//
// The binding table is the groups' records in their fixed order, ended by
// the null record, assembled on the first call of ordinal 3.
#include <stdio.h>
#include <string.h>

#include <vector>

#include "Render3dFrame.h"
#include "Scene3DBindings.h"
#include "platform/winlibrary.h"

namespace {

const ZkErrorRecord kErrors[] = {
    {OGL_WRONG_DC, "The Device Context is not Valid", "OGL_WRONG_DC"},
    {OGL_NO_DC, "The Device Context is not Open", "OGL_NO_DC"},
    {OGL_CANTBIND_DC, "Can't bind Device Context", "OGL_CANTBIND_DC"},
    {OGL_NAME_STACK_OVERFLOW, "The OpenGL Name Stack Overflow", "OGL_NAME_STACK_OVERFLOW"},
    {OGL_NAME_STACK_UNDERFLOW, "The OpenGL Name Stack is Empty", "OGL_NAME_STACK_UNDERFLOW"},
    {OGL_NO_SELECTION_MODE, "OpenGL is not in the Selection Mode", "OGL_NO_SELECTION_MODE"},
    {OGL_NURBS_ERROR, "OpenGL NURBS error", "OGL_NURBS_ERROR"},
    {0, nullptr, nullptr},
};

const CFuncDef* BindingTable() {
  static std::vector<CFuncDef> table;
  if (table.empty()) {
    const std::initializer_list<ZkBindingGroup> groups = {
        Scene3DFrameBindings(),     Scene3DViewBindings(),  Scene3DLightBindings(),
        Scene3DListBindings(),      Scene3DPrimitiveBindings(), Scene3DSolidBindings(),
        Scene3DNurbsBindings(),     Scene3DBitmapBindings(), OglColorBindings(),
        OglMaterialBindings(),
    };
    table.resize(static_cast<size_t>(ZkBindingCount(groups)) + 1);
    ZkAssembleBindings(table.data(), groups);
  }
  return table.data();
}

}  // namespace

// The module handle, as the entry point of a Windows library keeps it.
extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return Render3dModule(); }

// The identification text with ".a" appended, copied as strncpy copies: a
// buffer no longer than the text gets no terminating zero.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  Render3dModule();
  char text[128];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return BindingTable(); }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
