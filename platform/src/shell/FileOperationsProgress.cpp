// The progress window of SHFileOperationA (see FileOperations.h). It is
// drawn when its text changes and is otherwise left to whatever loop runs
// meanwhile (the question boxes dispatch its messages): the operation does
// not pump the caller's queue itself, so no message of the caller's runs in
// the middle of a copy.
#include "shell/FileOperations.h"

#include "platform/winfileop.h"

namespace {

const char kProgressClass[] = "ZkFileProgress";

bool RegisterProgressClass() {
  WNDCLASSA info;
  if (GetClassInfoA(0, kProgressClass, &info)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = kProgressClass;
  wc.hCursor = LoadCursorA(0, IDC_ARROW);
  wc.hbrBackground = (HBRUSH)(uintptr_t)(COLOR_BTNFACE + 1);
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

const char* DefaultCaption(UINT func) {
  switch (func) {
    case FO_MOVE: return "Moving...";
    case FO_COPY: return "Copying...";
    case FO_DELETE: return "Deleting...";
    default: return "Renaming...";
  }
}

}  // namespace

namespace zk {
namespace fileops {

ProgressWindow::ProgressWindow(HWND owner, UINT func, WORD flags, LPCSTR title) {
  if ((flags & FOF_SILENT) || !owner || !IsWindow(owner) || !RegisterProgressClass()) return;
  names_ = !(flags & FOF_SIMPLEPROGRESS);
  const char* caption = !names_ && title && *title ? title : DefaultCaption(func);
  const int width = 360, height = 90;
  const int x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2, y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  window_ = CreateWindowExA(WS_EX_DLGMODALFRAME, kProgressClass, caption, WS_POPUP | WS_CAPTION, x, y, width, height,
                            GetAncestor(owner, GA_ROOT), 0, 0, nullptr);
  if (!window_) return;
  line_ = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 12, 12, width - 24, 16, window_, 0, 0,
                          nullptr);
  ShowWindow(window_, SW_SHOWNOACTIVATE);
  UpdateWindow(window_);
}

ProgressWindow::~ProgressWindow() {
  if (window_ && IsWindow(window_)) DestroyWindow(window_);
}

void ProgressWindow::Item(const std::string& name) {
  if (!window_ || !line_ || !names_ || !IsWindow(line_)) return;
  SetWindowTextA(line_, name.c_str());
  UpdateWindow(window_);
}

}  // namespace fileops
}  // namespace zk
