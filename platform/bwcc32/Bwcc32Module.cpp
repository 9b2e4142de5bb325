// bwcc32.so, the layer's custom-control library: BWCCRegister gives the
// module that calls it the check-box class "BorCheck" that its dialog
// templates name.
//
// "BorCheck" is the standard "Button" class with a check box's behaviour
// whatever the template's style says: a template that gives the class no
// check-box type (the low four bits 0, a push button's) gets an automatic
// check box, the kind that toggles when clicked; the other check-box kinds
// (BS_CHECKBOX, BS_3STATE, BS_AUTO3STATE) are kept. Messages, notifications
// and painting are the button's own.
//
// The library is never unmapped (linked with -z nodelete): a window of the
// class may outlive the last FreeLibrary of its module, and its procedure
// lives here.
#include <windows.h>

namespace {

const char kCheckClass[] = "BorCheck";

WNDPROC ButtonProc = nullptr;

bool IsCheckBoxType(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

LRESULT CALLBACK CheckProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    if (!IsCheckBoxType(style & BS_TYPEMASK))
      SetWindowLongA(window, GWL_STYLE, static_cast<LONG>((style & ~static_cast<DWORD>(BS_TYPEMASK)) | BS_AUTOCHECKBOX));
    if (CREATESTRUCTA* create = reinterpret_cast<CREATESTRUCTA*>(lParam))
      create->style = GetWindowLongA(window, GWL_STYLE);
  }
  return CallWindowProcA(ButtonProc, window, message, wParam, lParam);
}

}  // namespace

// Registers "BorCheck" for the instance (once; a second call answers TRUE
// too). FALSE when the button class cannot be found or the class not be
// registered.
extern "C" __attribute__((visibility("default"))) BOOL BWCCRegister(HINSTANCE instance) {
  WNDCLASSA check;
  if (GetClassInfoA(instance, kCheckClass, &check)) return TRUE;
  WNDCLASSA button;
  if (!GetClassInfoA(0, "Button", &button)) return FALSE;
  ButtonProc = button.lpfnWndProc;
  check = button;
  check.style = button.style | CS_GLOBALCLASS;
  check.lpfnWndProc = CheckProc;
  check.hInstance = instance;
  check.lpszMenuName = nullptr;
  check.lpszClassName = kCheckClass;
  return RegisterClassA(&check) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}
