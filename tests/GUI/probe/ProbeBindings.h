// guiprobe: a test-only extension that lets GUI scripts play the user.
//
// Scripts load it with Zelk->Load("guiprobe.dll") and get global functions
// over the window layer's test interface (platform/testhooks.h): input at a
// client point of a window, the virtual clock, scripted answers for boxes,
// popups and dialogs, and what a window shows (pixels, text, focus,
// capture, rectangles). Windows travel as the plain integers scripts keep
// for them. Pump() runs the host's loop step until nothing waits, offering
// each message to the GUI library's hook first as the hosts do.
//
// The bindings are split by concern, one group per source; the module
// concatenates them in a fixed order.
#pragma once

#include <windows.h>

#include <string>

#include "ZelkExtension.h"

ZkBindingGroup ProbeInputBindings();
ZkBindingGroup ProbeViewBindings();
ZkBindingGroup ProbeLoopBindings();
ZkBindingGroup ProbeNotifyIconBindings();

namespace guiprobe {

// The window an argument names (its low 32 bits as the layer's handle).
inline HWND WindowArg(VarRegister& arg) {
  return reinterpret_cast<HWND>(static_cast<uintptr_t>(static_cast<uint32_t>(arg.GetVar().GetLongNumb())));
}
inline int32_t IntArg(VarRegister& arg) { return arg.GetVar().GetLongNumb(); }
inline int32_t WindowInt(HWND hwnd) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(hwnd)); }

// The result becomes exactly these bytes as a String (zeros included).
void SetBytes(VarRegister& result, const std::string& bytes);
// The result becomes a vector of the integers.
void SetInts(VarRegister& result, const int32_t* values, int count);
void SetBool(VarRegister& result, bool value);

// Offers a message to the GUI library's hook when that library is loaded;
// TRUE when the hook consumed it.
bool OfferToGuiHook(MSG* message);
// Runs the loop step (hook, translation, dispatch) for every waiting
// message of the calling thread, at most `limit` of them; answers how many.
// A WM_QUIT met ends the pumping and is posted again.
int PumpUntilIdle(int limit);

}  // namespace guiprobe
