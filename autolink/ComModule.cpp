// The extension's numbered exports: its identification text, its error
// table, its binding table (after declaring the script class ComObj that
// every declared COM class derives from) and its initialisation hook; and
// OLE for the thread that loads the library.
//
// A shared library's constructor cannot refuse the load, so a failed OLE
// initialisation is remembered and the identification export then answers
// an empty text: the run time takes the file for no extension and refuses
// it (error 62), which is the failed load.
#include <stdio.h>
#include <string.h>

#include "ComBindings.h"
#include "ComModule.h"
#include "Processor.h"
#include "ZelkExtension.h"
#include "platform/wincomactivate.h"
#include "platform/winlibrary.h"

namespace {

bool OleReady = false;

__attribute__((constructor)) void AttachProcess() { OleReady = SUCCEEDED(OleInitialize(nullptr)); }

// The list of declared classes goes with the module, whether or not a host
// freed it at its shut-down (freeing twice is harmless): the declarations
// hold copies of foreign type information that would otherwise outlive
// every script.
__attribute__((destructor)) void DetachProcess() {
  FreeComObjGlobalList();
  if (OleReady) OleUninitialize();
  OleReady = false;
}

const ZkErrorRecord kErrors[] = {
    {COM_CANT_CREATE_JUST_HANDLE, "Can't create handle", "COM_CANT_CREATE_JUST_HANDLE"},
    {COM_ERROR_RUN_FUNC, "Error com func", "COM_ERROR_RUN_FUNC"},
    {IMPOSSIBLE_DIRECT_CREATE, "Impossible direct creation of ", "IMPOSSIBLE_DIRECT_CREATE"},
    {CANT_REGISTER_SERVER, "Can't register COM server", "CANT_REGISTER_SERVER"},
    {CANT_UNREGISTER_SERVER, "Can't unregister COM server", "CANT_UNREGISTER_SERVER"},
    {CANT_FIND_ENTRY_POINT, "Can't find entry point (DllRegisterServer/DllUnregisterServer)", "CANT_FIND_ENTRY_POINT"},
    {CANT_FIND_FUNCTION, "Can't find function", "CANT_FIND_FUNCTION"},
    {0, nullptr, nullptr},
};

const CFuncDef kBindings[] = {
    {ComObjConstructor, "ComObj::ComObj(void)"},
    {ComObjCopy, "ComObj::ComObj(copy)"},
    {ComObjIsValid, "ComObj::IsValid(void)"},
    {ComObjInvoke, "ComObj::Invoke(int, refer ...)"},
    {ComObjDestructor, "ComObj::~ComObj(void)"},
    {ComObjCreateComObject, "ComObj::CreateComObject(object String)"},
    {ComObjCreateComObject, "ComObj::CreateComObject(object String, object String)"},
    {ComObjCreateComObject, "ComObj::CreateComObject(object String, object String, object String)"},
    {ComObjCreateComControl,
     "ComObj::CreateComControl(object String, object String, int, refer object RECT, refer object GWnd)"},
    {ComObjCreateComDocument,
     "ComObj::CreateComDocument(object String, object String, int, refer object RECT, refer object GWnd)"},
    {ComObjCreateComDocumentFromFile,
     "ComObj::CreateComDocument(object String, object String, object String, int, refer object RECT, refer object "
     "GWnd)"},
    {ComObjQueryInterface, "ComObj::QueryInterface(object String)"},
    {ComObjCreateControlList, "ComObj::CreateControlList(void)"},
    {ComObjGetPropertyList, "ComObj::GetPropertyList(void)"},
    {ComObjGetParentWnd, "ComObj::GetParentWnd(void)"},
    {ComObjIsControl, "ComObj::IsControl(void)"},
    {ComObjGetID, "ComObj::GetID(void)"},
    {ComObjDeclareOtherObjects, "ComObj::DeclareOtherObjects(void)"},
    {ZelkDllRegisterServer, "Zelk::DllRegisterServer( object String )"},
    {ZelkDllUnregisterServer, "Zelk::DllUnregisterServer( object String )"},
    {nullptr, nullptr},
};

}  // namespace

extern "C" __attribute__((visibility("default"))) HMODULE ZelkSystemGetLibInst() { return ComModuleHandle(); }

// strncpy's rule: a buffer no longer than the text gets no terminating zero.
ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  ComModuleHandle();
  char text[96] = "";
  if (OleReady)
    snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
             ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kErrors; }

ZK_ORDINAL_EXPORT(3)(Processor* processor) -> const CFuncDef* {
  if (processor) {
    VarRegister result;
    processor->RunFunction(result, "class  ComObj { };", nullptr, 0);
    result.GetVar().Clear();
  }
  return kBindings;
}

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
