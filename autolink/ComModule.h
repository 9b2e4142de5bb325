// The COM extension's module state and its two error reporters.
//
// Errors are local codes 0-6 that the run time offsets by the module's
// error base; ComError reports one, ComErrorHResult one with the system's
// text for an HRESULT after it. Both are used by every part of the module.
#pragma once

#include <windows.h>

#include "platform/wincomtypes.h"

enum ComErrorCode {
  COM_CANT_CREATE_JUST_HANDLE = 0,
  COM_ERROR_RUN_FUNC = 1,
  IMPOSSIBLE_DIRECT_CREATE = 2,
  CANT_REGISTER_SERVER = 3,
  CANT_UNREGISTER_SERVER = 4,
  CANT_FIND_ENTRY_POINT = 5,
  CANT_FIND_FUNCTION = 6,
};

// The module's own handle (saved when the library is loaded).
HMODULE ComModuleHandle();

void ComError(int code, const char* text);
void ComErrorHResult(int code, const char* text, HRESULT hr);

// The hosts' entries for the list of declared COM classes.
extern "C" void CreateComObjGlobalList();
extern "C" void FreeComObjGlobalList();
