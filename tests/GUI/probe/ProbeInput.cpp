// Input bindings: the mouse at a client point of a window, the wheel, keys
// and characters. Everything enters the layer's one input queue, so it is
// taken by whichever loop runs next: Pump(), the host's loop, or the loop
// of a modal window opened after it was queued.
#include <ctype.h>

#include "ProbeBindings.h"
#include "ZelkArgs.h"
#include "platform/testhooks.h"

namespace {

using guiprobe::IntArg;
using guiprobe::WindowArg;

// The cursor goes to the screen point of the window's client point; FALSE
// for a window that does not exist (nothing is injected then).
bool MoveToClientPoint(VarRegister* args) {
  HWND hwnd = WindowArg(args[0]);
  if (!IsWindow(hwnd)) return false;
  POINT at = {IntArg(args[1]), IntArg(args[2])};
  ClientToScreen(hwnd, &at);
  ZkInjectMouseMove(at.x, at.y);
  return true;
}

// 1 left, 2 right, 4 middle, as the virtual keys of the buttons.
UINT ButtonKey(int32_t button) {
  switch (button) {
    case VK_RBUTTON:
      return VK_RBUTTON;
    case VK_MBUTTON:
      return VK_MBUTTON;
    default:
      return VK_LBUTTON;
  }
}

// ProbeMove(window, x, y) -> bool
void Move(VarRegister& result, VarRegister* args, int, void*) {
  guiprobe::SetBool(result, MoveToClientPoint(args));
}

// ProbeClick(window, x, y) -> bool: a press and release of the left button.
void Click(VarRegister& result, VarRegister* args, int, void*) {
  const bool ok = MoveToClientPoint(args);
  if (ok) {
    ZkInjectMouseButton(VK_LBUTTON, TRUE);
    ZkInjectMouseButton(VK_LBUTTON, FALSE);
  }
  guiprobe::SetBool(result, ok);
}

// ProbeButton(window, x, y, button, down) -> bool: one press or release.
void Button(VarRegister& result, VarRegister* args, int, void*) {
  const bool ok = MoveToClientPoint(args);
  if (ok) ZkInjectMouseButton(ButtonKey(IntArg(args[3])), args[4].GetVar().IsTrue() ? TRUE : FALSE);
  guiprobe::SetBool(result, ok);
}

// ProbeWheel(window, x, y, delta) -> bool: the cursor to the point, then a
// wheel turn (it goes to the focus window).
void Wheel(VarRegister& result, VarRegister* args, int, void*) {
  const bool ok = MoveToClientPoint(args);
  if (ok) ZkInjectMouseWheel(IntArg(args[3]));
  guiprobe::SetBool(result, ok);
}

// ProbeKey(vk): a press and release.
void Key(VarRegister&, VarRegister* args, int, void*) {
  const UINT vk = static_cast<UINT>(IntArg(args[0])) & 0xFF;
  ZkInjectKey(vk, TRUE);
  ZkInjectKey(vk, FALSE);
}

// ProbeKeyState(vk, down): a press or a release alone (modifiers held
// across other keys).
void KeyState(VarRegister&, VarRegister* args, int, void*) {
  ZkInjectKey(static_cast<UINT>(IntArg(args[0])) & 0xFF, args[1].GetVar().IsTrue() ? TRUE : FALSE);
}

// The IME's processing key: a key of no meaning of its own.
const UINT kProcessKey = 0xE5;

// The key that brings a character: its own key for letters, digits, space
// and the control characters the keyboard has; any other character comes
// with the IME's processing key, so that no real key's meaning is implied.
UINT KeyOfCharacter(WCHAR c) {
  if (c < 0x80 && isalpha(c)) return static_cast<UINT>(toupper(c));
  if (c >= '0' && c <= '9') return c;
  switch (c) {
    case ' ':
      return VK_SPACE;
    case '\r':
    case '\n':
      return VK_RETURN;
    case '\t':
      return VK_TAB;
    case '\b':
      return VK_BACK;
    case 27:
      return VK_ESCAPE;
    default:
      return kProcessKey;
  }
}

// ProbeChars(text): each character typed as a press (bringing it) and a
// release.
void Chars(VarRegister&, VarRegister* args, int, void*) {
  Variable scratch;
  int length = 0;
  char16_t* text = ConvertParamToWString(scratch, args[0], length, 0);
  for (int i = 0; text && i < length; ++i) {
    const WCHAR c = static_cast<WCHAR>(text[i]);
    const UINT vk = KeyOfCharacter(c);
    ZkInjectKeyChar(vk, TRUE, c);
    ZkInjectKeyChar(vk, FALSE, 0);
  }
  scratch.Clear();
}

// ProbeResetInput(): forgets held keys and buttons, pending input and the
// last click.
void ResetInput(VarRegister&, VarRegister*, int, void*) { ZkResetInput(); }

const CFuncDef kRecords[] = {
    {Move, "ProbeMove(int, int, int)"},
    {Click, "ProbeClick(int, int, int)"},
    {Button, "ProbeButton(int, int, int, int, boolean)"},
    {Wheel, "ProbeWheel(int, int, int, int)"},
    {Key, "ProbeKey(int)"},
    {KeyState, "ProbeKeyState(int, boolean)"},
    {Chars, "ProbeChars(refer object BaseString)"},
    {ResetInput, "ProbeResetInput(void)"},
};

}  // namespace

ZkBindingGroup ProbeInputBindings() { return {kRecords, sizeof kRecords / sizeof kRecords[0]}; }
