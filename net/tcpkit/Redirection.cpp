// Handing connections between processes (Redirection.h).
#include "Redirection.h"

#include <string.h>
#include <strings.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string>

#include <windows.h>

#include "GlobalLockGivenUp.h"
#include "HandoverBlock.h"
#include "RedirectionTargetList.h"
#include "SocketErrors.h"

// Moves a live connection from one process to another through a hidden window that the accepting
// stream owns. A source finds candidate windows in the shared target list, writes a name or a
// duplicated socket record into a block and sends the block's identifier to the window. There
// Handle opens that block and either answers the name question or raises the stream's event,
// inside which TakeOffered turns the record into a local socket and marks the offer accepted. That
// mark becomes the answer which Offer weighs before the source lets its own descriptor go.
const char* const REDIRECTION_WINDOW_CLASS = "ZELKSOCKREDIRWINDOW";

namespace {

LRESULT CALLBACK RedirectionProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null until the constructor stores it and again once the destructor clears it, so messages
  // during creation and destruction get the default handling.
  auto* self = reinterpret_cast<RedirectionWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (self && (message == WM_REDIRECTION_NAME || message == WM_REDIRECTION_PROBE || message == WM_REDIRECTION_OFFER))
    return self->Handle(message, wParam, lParam);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

bool RegisterWindowClass() {
  WNDCLASSA known;
  if (GetClassInfoA(0, REDIRECTION_WINDOW_CLASS, &known)) return true;
  WNDCLASSA wc = {};
  wc.lpfnWndProc = RedirectionProc;
  wc.lpszClassName = REDIRECTION_WINDOW_CLASS;
  // Another thread may register the class between the look above and this call; that counts as
  // success.
  return RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// Whether the window still lives and is a redirection window.
bool IsRedirectionWindow(HWND window) {
  if (!IsWindow(window)) return false;
  char className[256] = {};
  return GetClassNameA(window, className, 255) > 0 && strcmp(className, REDIRECTION_WINDOW_CLASS) == 0;
}

// One message to a target window; the answer, or 0 when none came in time.
LRESULT Ask(HWND window, UINT message, uint32_t identifier, bool* answered) {
  DWORD_PTR answer = 0;
  LRESULT done;
  {
    // The target may take its time; the process's other threads go on.
    GlobalLockGivenUp unlocked;
    done = SendMessageTimeoutA(window, message, 0, (LPARAM)identifier, SMTO_NORMAL, REDIRECTION_ANSWER_LIMIT_MS,
                               &answer);
  }
  // A target that answered 0 and one that stayed silent both return 0; this flag tells them apart,
  // which Offer needs.
  if (answered) *answered = done != 0;
  return done ? (LRESULT)answer : 0;
}

// The offer of the stream's connection to one target process through its
// window (steps 5 and 6 of a hand-over): whether the target took it.
bool Offer(RedirectionStream& stream, HWND window, uint32_t processId, HandoverBlock& block) {
  WSAPROTOCOL_INFOA record;
  memset(&record, 0, sizeof record);
  if (WSADuplicateSocketA(stream.GetHandoverSocket(), processId, &record) != 0) {
    const int code = WSAGetLastError();
    stream.SetHandoverError(code);
    ReportSocketError(code);
    return false;
  }
  bool answered = false;
  LRESULT answer = 0;
  // If the record cannot be written nothing is sent, but the exchange begun by the duplication is
  // still ended below.
  if (block.WriteRecord(&record)) answer = Ask(window, WM_REDIRECTION_OFFER, block.GetIdentifier(), &answered);
  // The layer knows whether the target has the descriptor: without it the
  // connection stays here whatever was answered, and with it a target that
  // did not answer in time is taken to hold it.
  const bool fetched = ZkEndDuplicateSocket(&record) == 1;
  if (!fetched || (answered && answer == 0)) return false;
  stream.GiveUpConnection();
  return true;
}

}  // namespace

void RedirectionWindowName(const char* given, char out[REDIRECTION_NAME_LENGTH + 1]) {
  size_t n = 0;
  // Stops at 32 characters, which leaves out[32] for the terminator; null gives the empty name.
  // "Print-Srv" becomes "print-srv".
  for (; given && given[n] && n < REDIRECTION_NAME_LENGTH; n++) {
    char c = given[n];
    out[n] = c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
  }
  out[n] = 0;
}

RedirectionWindow::RedirectionWindow(RedirectionStream* stream, const char* given) : owner(stream) {
  RedirectionWindowName(given, name);
  if (!RegisterWindowClass()) return;
  window = CreateWindowExA(0, REDIRECTION_WINDOW_CLASS, "TCPIPWND", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
  if (!window) return;
  // Stored before the window is listed, so a source that finds the entry reaches a window that can
  // already answer.
  SetWindowLongPtrA(window, GWLP_USERDATA, (LONG_PTR)this);
  registration = new (std::nothrow) RedirectionTargetList;
  if (registration) registration->Register((uint32_t)window, name, GetCurrentProcessId());
}

RedirectionWindow::~RedirectionWindow() {
  // When the script removes the window inside its offer event, the outcome is left in the record
  // on Handle's stack, which outlives this object.
  if (offer) {
    offer->Alive = false;
    offer->Accepted = accepted;
  }
  delete registration;
  registration = nullptr;
  CloseBlock();
  if (window) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
  }
  // A kept owner goes last: nothing of the window calls it any more.
  keptOwner.reset();
}

// The window owns the block it returns, and asking for a different identifier closes the one held
// before, so earlier pointers must not be kept.
HandoverBlock* RedirectionWindow::OpenBlock(uint32_t identifier) {
  if (currentBlock && currentBlock->IsHeld() && currentBlock->GetIdentifier() == identifier) return currentBlock;
  CloseBlock();
  auto* block = new (std::nothrow) HandoverBlock;
  if (!block) return nullptr;
  if (!block->Open(identifier)) {
    delete block;
    return nullptr;
  }
  currentBlock = block;
  return block;
}

void RedirectionWindow::CloseBlock() {
  delete currentBlock;
  currentBlock = nullptr;
}

LRESULT RedirectionWindow::Handle(UINT message, WPARAM, LPARAM lParam) {
  switch (message) {
    case WM_REDIRECTION_NAME: {
      LRESULT answer = 0;
      std::string asked;
      // The sizes are compared as well because strcasecmp stops at a zero byte: "abc", a zero and
      // "d" would otherwise pass for "abc".
      if (HandoverBlock* block = OpenBlock((uint32_t)lParam); block && block->ReadName(&asked))
        if (asked.size() == strlen(name) && strcasecmp(asked.c_str(), name) == 0) answer = (LRESULT)GetCurrentProcessId();
      CloseBlock();
      return answer;
    }
    case WM_REDIRECTION_PROBE:
      return 1;
    case WM_REDIRECTION_OFFER: {
      accepted = false;
      if (offer || !OpenBlock((uint32_t)lParam)) {
        // One offer at a time: a nested one finds the block of the first.
        if (!offer) CloseBlock();
        return 0;
      }
      Offer handling;
      offer = &handling;
      if (owner) owner->OnRedirectionOffered();
      // The window has been deleted here, so no member may be touched; only the record on the
      // stack still counts.
      if (!handling.Alive) return handling.Accepted ? 1 : 0;
      offer = nullptr;
      if (owner) owner->RefreshSyncMode();
      CloseBlock();
      // TakeOffered sets the mark during the event; an event that takes nothing leaves it false
      // and the source hears 0.
      return accepted ? 1 : 0;
    }
  }
  return 0;
}

namespace handover {

// The window keeps a pointer to the stream, so the stream must outlive it or be handed to
// KeepOwner. On failure the stream is left with no window.
void Allow(RedirectionStream& stream, const char* name) {
  Disable(stream);
  auto* window = new (std::nothrow) RedirectionWindow(&stream, name);
  if (window && !window->GetHandle()) {
    delete window;
    window = nullptr;
  }
  stream.SetRedirectionWindow(window);
}

void Disable(RedirectionStream& stream) {
  RedirectionWindow* window = stream.GetRedirectionWindow();
  // Cleared before the delete, so the stream never points at a dying window. The stream is not
  // used afterwards, since the window may own it through KeepOwner.
  stream.SetRedirectionWindow(nullptr);
  delete window;
}

uint32_t ToName(RedirectionStream& stream, const char* name) {
  const uint32_t self = GetCurrentProcessId();
  RedirectionTargetList list;
  // The list matches only the hash, so each live candidate is asked for its name before it gets an
  // offer. A refusal or failure moves on to the next entry, with the connection still in the
  // stream.
  for (int32_t i = list.FindFirstByName(name, self); i >= 0; i = list.FindNextByName(i, name, self)) {
    const uint32_t word = list.GetWindow(i);
    const HWND window = (HWND)word;
    if (!IsRedirectionWindow(window)) {
      list.Forget(i, word);
      continue;
    }
    // A stream that accepts hand-overs hands nothing over.
    if (stream.GetRedirectionWindow()) continue;
    HandoverBlock block;
    if (!block.Create() || !block.WriteName(name ? name : "")) continue;
    const uint32_t target = (uint32_t)Ask(window, WM_REDIRECTION_NAME, block.GetIdentifier(), nullptr);
    // Only a process other than this one, and the one that owns the window.
    DWORD owning = 0;
    // The answer must agree with the system's own view: if the window says 500 but belongs to
    // process 620, it is passed over. A window that has died meanwhile leaves owning at 0, which
    // cannot match either.
    if (target == 0 || target == self || (GetWindowThreadProcessId(window, &owning), owning != target)) continue;
    if (Offer(stream, window, target, block)) return target;
  }
  return 0;
}

uint32_t ToProcess(RedirectionStream& stream, uint32_t processId) {
  if (processId == GetCurrentProcessId() || processId == 0) return 0;
  RedirectionTargetList list;
  for (int32_t i = list.FindFirstByProcess(processId); i >= 0; i = list.FindNextByProcess(i, processId)) {
    const uint32_t word = list.GetWindow(i);
    const HWND window = (HWND)word;
    if (!IsRedirectionWindow(window)) {
      list.Forget(i, word);
      continue;
    }
    if (stream.GetRedirectionWindow()) continue;
    DWORD owning = 0;
    GetWindowThreadProcessId(window, &owning);
    // No name is asked here, so this check alone catches an entry whose window handle now belongs
    // to another process.
    if (owning != processId) continue;
    HandoverBlock block;
    if (!block.Create()) continue;
    if (Offer(stream, window, processId, block)) return processId;
  }
  return 0;
}

SOCKET TakeOffered(RedirectionStream& stream) {
  RedirectionWindow* window = stream.GetRedirectionWindow();
  // A block is open only while the window handles a message, so a call outside the offer event
  // ends here without a report.
  if (!window || !window->GetCurrentBlock()) return INVALID_SOCKET;
  WSAPROTOCOL_INFOA record;
  if (!window->GetCurrentBlock()->ReadRecord(&record)) return INVALID_SOCKET;
  const SOCKET taken = WSASocketA(FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, FROM_PROTOCOL_INFO, &record, 0, 0);
  if (taken == INVALID_SOCKET) {
    ReportSocketError(WSAGetLastError());
    return INVALID_SOCKET;
  }
  window->SetAccepted(true);
  return taken;
}

std::vector<uint32_t> ServingProcesses(const char* name) {
  std::vector<uint32_t> processes;
  const uint32_t self = GetCurrentProcessId();
  RedirectionTargetList list;
  for (int32_t i = list.FindFirstByName(name, self); i >= 0; i = list.FindNextByName(i, name, self)) {
    const HWND window = (HWND)list.GetWindow(i);
    if (!IsRedirectionWindow(window)) continue;
    HandoverBlock block;
    if (!block.Create() || !block.WriteName(name ? name : "")) continue;
    const uint32_t serving = (uint32_t)Ask(window, WM_REDIRECTION_NAME, block.GetIdentifier(), nullptr);
    // Two windows of process 500 under the same name give a single 500; 0 means another name or no
    // answer.
    if (serving != 0 && std::find(processes.begin(), processes.end(), serving) == processes.end())
      processes.push_back(serving);
  }
  return processes;
}

}  // namespace handover
