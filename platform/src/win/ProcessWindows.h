// Layer-internal: the windows of other processes of the same user.
//
// Window handles carry the slot of their process (ProcessLinks.h):
// 0x40000000 | slot << 18 | serial, so that a handle names its process
// without asking anyone, and bit 31 stays clear for scripts that keep
// handles as int. The slot file keeps the serials handed out, so a later
// owner of the slot does not repeat a handle.
//
// Posts and sends that arrive for this process's windows become the same
// records in the target thread's queue that threads of the process make;
// the answers of sends go back from there. Queries (IsWindow, class names,
// top-level lists) are answered by the event thread itself, for the
// process's own windows only.
#ifndef ZELK_PLATFORM_SRC_WIN_PROCESSWINDOWS_H
#define ZELK_PLATFORM_SRC_WIN_PROCESSWINDOWS_H

#include <string>
#include <vector>

#include "win/ProcessFrames.h"
#include "win/WindowSystem.h"

namespace zk {
namespace win {

// Lock held. The handle of a new window; the first call joins the folder.
HWND NewWindowHandle();
// Whether the handle carries the slot of another process (the process may
// have died since). Needs no lock.
bool IsForeignWindow(HWND hwnd);
// Whether a message may go to a window of another process: WM_USER and
// above, WM_NULL and WM_CLOSE.
bool CrossesProcesses(UINT message);

// EnumWindows of the process's own windows alone; lock not held.
BOOL EnumProcessWindows(WNDENUMPROC proc, LPARAM param);

// Lock not held for the rest but ForeignReply and ForgetForeignSend.
bool PostForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Writes the send of the record (Sender set) to the window's process and
// keeps the record until the answer comes, the process goes or
// ForgetForeignSend; false with the last error when the process is not
// reached. Waits at most timeout ms (INFINITE: the layer's limit) to reach it.
bool StartForeignSend(const std::shared_ptr<SentMessage>& sent, DWORD timeout);
void ForgetForeignSend(const std::shared_ptr<SentMessage>& sent);
// Lock held (the last two): answers a send that came from another process.
void ForeignReply(const SentMessage& sent, LRESULT result, ReplyStatus status);

bool ForeignIsWindow(HWND hwnd);
bool ForeignClassName(HWND hwnd, std::string* name);
DWORD ForeignThreadProcess(HWND hwnd, DWORD* processId);
// The top-level windows of every other process of the folder.
std::vector<HWND> ForeignTopLevels();
HWND ForeignFind(const char* className, const char* title);

}  // namespace win
}  // namespace zk

#endif
