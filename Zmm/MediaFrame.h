// What every handler of the media extension shares: the module handle behind
// its error base, the three error reporters, the look-up of a handler's
// native object, the window-open check, and the one destruction handler of
// the classes whose native objects close what they hold.
//
// Native objects are ZelkAss partners joined to their script objects
// (ZelkExtension.h); a handler takes its object from the last argument
// register. While the run time answers the base 0xffff (no error table of
// the module registered) the reports go to the debugger output as numbers
// and the script sees nothing.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Processor.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkExtension.h"
#include "ZelkResults.h"

// The handle the loader gave mediakit, the key of its error base.
HMODULE MediaModule();

// The local codes of the module's error table.
enum : int32_t {
  ZMM_CANT_OPEN_DRIVER = 0,
  ZMM_CANT_CLOSE_DRIVER = 1,
  ZMM_VIDEO_REG_ERROR = 2,
  ZMM_SMALL_BUFFER = 3,
  ZMM_MCI_ERROR = 4,
  ZMM_NO_JOYSTICK = 5,
  ZMM_AUDIO_REG_ERROR = 6,
  ZMM_MUST_BE_PCM = 7,
  ZMM_AUDIO_CONTROL_UNSUPPORTED = 8,
  ZMM_AUDIO_WRONG_COMPRESS_FORMAT = 9,
  ZMM_AVIWRITEFILESTREAM_ERROR = 10,
  ZMM_AVIREADFILESTREAM_ERROR = 11,
};

// The error table of ordinal 4, ended by the null-text record.
const ZkErrorRecord* MediaErrorTable();

// The module error base + code with the reporting source position and an
// optional text; without a base "Zelk Multimedia Error: <code>, at line
// <line> in file <file>\r\n" to the debugger output.
void MediaError(int32_t code, int32_t line, const char* file, const char* text = nullptr);
#define ZMM_ERROR(code) MediaError((code), __LINE__, __FILE__)
#define ZMM_ERROR_TEXT(code, text) MediaError((code), __LINE__, __FILE__, (text))
// The short form without a position; "Zelk Multimedia Error: <code>\r\n".
void MediaErrorShort(int32_t code, const char* text);
// A warning; "Zelk Multimedia Warning: <code>\r\n".
void MediaWarning(int32_t code, const char* text);

// The processor a handler was called on (its last parameter).
Processor* MediaProcessor(void* context);

// The method's own object: the last argument register.
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The native object of the handler's script object as a T: null after core
// error 40 (no instance, then 43) or 43 with the handler's source position.
template <class T>
T* MediaPartnerAt(VarRegister& reg, int32_t line, const char* file) {
  return ZkPartnerAt<T>(reg, line, file);
}
#define ZMM_PARTNER(T, reg) MediaPartnerAt<T>((reg), __LINE__, __FILE__)

// Joins a new native object to the script object of a constructor call; a
// null native object (a failed allocation) reports core error 1. A native
// object joined before is broken off and deleted. False, and the native
// object deleted, when there is nothing to join it to.
bool JoinMediaObject(VarRegister& self, ZelkAss* native, void* context);

// The window of a window script object (a GWnd), or 0. A missing native
// object reports core error 43; a native object without an open window runs
// "Zelk->SetError(ERR_WINDOW_MUST_BE_OPENED);" on the processor, so that the
// GUI extension raises its own error on the script side.
HWND OpenWindowOf(VarRegister& window, void* context, int32_t line, const char* file);

// The destruction handler of Joystick, AudioIn, AudioOut and AudioConv:
// breaks the join and deletes the native object, which closes what it
// holds. No instance: core error 40; no native object: core error 43.
void DestroyMediaObject(VarRegister& result, VarRegister* args, int count, void* context);

