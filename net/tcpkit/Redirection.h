// Handing a connected stream to another process of the user, and taking one
// that another process hands over: the redirection window of a stream that
// accepts connections, and the source's and target's steps.
//
// A target stream owns one RedirectionWindow (class "ZELKSOCKREDIRWINDOW",
// hidden, title "TCPIPWND") entered in the target list under its name, cut
// to 32 characters and lowered. A source looks its candidates up in the
// list and sends each window, with SendMessageTimeoutA and the block's
// identifier as lParam:
//   0x46F  the block holds a name: the target's process ID when the name is
//          the window's (ASCII case ignored), else 0;
//   0x470  presence: 1;
//   0x471  the block holds the connection's record, duplicated for the
//          target's process: nonzero when the target took it.
// While it waits, the source gives the run time's global lock up, and it
// waits at most REDIRECTION_ANSWER_LIMIT_MS. Whether the connection went
// over is settled by the socket layer, not by the answer alone: the source
// ends the record's exchange (ZkEndDuplicateSocket) and gives its own
// descriptor up only when the target has fetched the duplicate and either
// said yes or did not answer in time; otherwise the duplicate is closed and
// the source keeps the connection. The source closes its descriptor without
// shutdown, so the target's copy keeps the connection, also when the target
// was chosen by process ID.
//
// The streams themselves are the socket objects'; what the hand-over needs
// of one is RedirectionStream.
#pragma once

#include <stdint.h>

#include <memory>
#include <vector>

#include <windows.h>

#include "platform/winsock.h"

class HandoverBlock;
class RedirectionTargetList;
class RedirectionWindow;

enum : UINT {
  WM_REDIRECTION_NAME = 0x46F,
  WM_REDIRECTION_PROBE = 0x470,
  WM_REDIRECTION_OFFER = 0x471,
};
enum : UINT { REDIRECTION_ANSWER_LIMIT_MS = 30000 };
enum : size_t { REDIRECTION_NAME_LENGTH = 32 };

extern const char* const REDIRECTION_WINDOW_CLASS;  // "ZELKSOCKREDIRWINDOW"

// What the hand-over does with a stream.
class RedirectionStream {
 public:
  virtual ~RedirectionStream() = default;
  // The stream's descriptor (INVALID_SOCKET when it has none).
  virtual SOCKET GetHandoverSocket() const = 0;
  virtual RedirectionWindow* GetRedirectionWindow() const = 0;
  virtual void SetRedirectionWindow(RedirectionWindow* window) = 0;
  // A failed duplication's code, kept as the stream's last error.
  virtual void SetHandoverError(int wsaError) = 0;
  // After the target took the connection: notification off, the descriptor
  // closed without shutdown, a fresh unconnected one in its place.
  virtual void GiveUpConnection() = 0;
  // The target's event: a connection is offered (the script's
  // OnRedirection, which takes it with handover::TakeOffered).
  virtual void OnRedirectionOffered() = 0;
  virtual void RefreshSyncMode() = 0;
};

class RedirectionWindow {
 public:
  // The window for the stream under the name (null: none), entered in the
  // list. Check GetHandle: 0 when the window could not be made.
  RedirectionWindow(RedirectionStream* owner, const char* name);
  // Releases the entry, closes a block still open and destroys the window.
  ~RedirectionWindow();
  RedirectionWindow(const RedirectionWindow&) = delete;
  RedirectionWindow& operator=(const RedirectionWindow&) = delete;

  HWND GetHandle() const { return window; }
  const char* GetName() const { return name; }
  RedirectionStream* GetOwner() const { return owner; }
  HandoverBlock* GetCurrentBlock() const { return currentBlock; }
  RedirectionTargetList* GetRegistration() const { return registration; }
  bool IsAccepted() const { return accepted; }
  void SetAccepted(bool on) { accepted = on; }
  // Takes the owner over: it goes with the window (an owner made for the
  // window alone).
  void KeepOwner(RedirectionStream* kept) { keptOwner.reset(kept); }

  // The window procedure's work for one message.
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  // The block of a message's identifier, reused when it is open already.
  HandoverBlock* OpenBlock(uint32_t identifier);
  void CloseBlock();

  RedirectionStream* owner;
  HWND window = 0;
  char name[REDIRECTION_NAME_LENGTH + 1] = {};
  HandoverBlock* currentBlock = nullptr;
  RedirectionTargetList* registration = nullptr;
  bool accepted = false;
  std::unique_ptr<RedirectionStream> keptOwner;
  // The offer being handled: the script may remove the window inside its
  // event, and the answer must outlive it.
  struct Offer {
    bool Alive = true;
    bool Accepted = false;
  };
  Offer* offer = nullptr;
};

// The name as a window keeps it: its first 32 characters, A to Z lowered.
void RedirectionWindowName(const char* given, char out[REDIRECTION_NAME_LENGTH + 1]);

namespace handover {

// AllowRedirection: a new window under the name (its old one removed).
void Allow(RedirectionStream& stream, const char* name);
// DisableRedirection, and the stream's end: removes its window.
void Disable(RedirectionStream& stream);
// Hands the stream's connection to a process serving the name, or to the
// process; the process that took it, 0 when none did.
uint32_t ToName(RedirectionStream& stream, const char* name);
uint32_t ToProcess(RedirectionStream& stream, uint32_t processId);
// The target's step inside OnRedirectionOffered: the offered connection as
// a descriptor of this process (the window then answers yes), or
// INVALID_SOCKET when there is no offer or it could not be fetched.
SOCKET TakeOffered(RedirectionStream& stream);
// The other processes whose windows serve the name, each once, in the
// order their entries come.
std::vector<uint32_t> ServingProcesses(const char* name);

}  // namespace handover
