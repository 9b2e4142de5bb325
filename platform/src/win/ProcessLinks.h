// Layer-internal: the slots that name the processes of one user, and the
// connections between them that carry window messages.
//
// Every process that makes a window takes a slot in the per-user folder
// ("ZELK_RUNTIME_DIR", else $XDG_RUNTIME_DIR/zelk, else /tmp/zelk-<uid>):
// the slot file s<NNNN>.lock, held by an open-file-description lock that the
// kernel drops when the process dies, and the socket s<NNNN>.sock beside it.
// Slot 0 is a process that has no safe folder, or runs with
// ZELK_PROCESS_WINDOWS=0 (the test runs): its windows stay in-process.
//
// One event thread per process accepts connections, checks each peer (its
// SO_PEERCRED user must be ours and its pid the one its hello frame names)
// before any frame but the hello, and hands every other frame to
// TakeWindowFrame (ProcessWindows.cpp); when a connection ends, the sends
// still waiting on it are released there too (ReleaseSendsOf).
#ifndef ZELK_PLATFORM_SRC_WIN_PROCESSLINKS_H
#define ZELK_PLATFORM_SRC_WIN_PROCESSLINKS_H

#include <sys/types.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "win/ProcessFrames.h"
#include "win/WindowSystem.h"

namespace zk {
namespace win {

// One connection to or from another process.
struct ProcessLink {
  int Fd = -1;
  pid_t Pid = 0;
  bool Ready = false;  // the peer's hello was checked (event thread)
  bool Closed = false;  // under WriteLock
  std::mutex WriteLock;
  std::string In;  // bytes read and not yet taken (event thread)
  // Sends to the peer waiting for their replies, under the window lock.
  std::map<uint32_t, std::shared_ptr<SentMessage>> Sends;
};

// How long a peer's event thread may take to say hello or to answer a query.
constexpr DWORD kPeerAnswerMs = 5000;

// The slot a window handle carries, and this process's own (0: none).
uint32_t SlotOf(HWND hwnd);
uint32_t OwnSlot();

Frame MakeFrame(FrameType type, std::initializer_list<uint32_t> words);
// Writes within kPeerAnswerMs, else ends the connection; false when not written.
bool WriteFrame(const std::shared_ptr<ProcessLink>& link, const Frame& frame);
// The same from the event thread, for callers that hold the window lock.
void WriteFrameLater(const std::shared_ptr<ProcessLink>& link, const Frame& frame);
// A checked connection to the process of the slot, made when missing; null
// when it is not reached, with *late when its hello did not come in time.
std::shared_ptr<ProcessLink> Reach(uint32_t slot, DWORD limitMs, bool* late = nullptr);
uint32_t NewLinkId();
// Asks the process of the slot (a query or a post) and waits for its
// answer; false when it was not reached or did not answer in time.
bool Ask(uint32_t slot, Frame question, Frame* answer);
// The slots that live processes of the folder hold, but the own and those
// that let a question wait past the limit during the last 10 s.
std::vector<uint32_t> OtherSlots();

// ProcessWindows.cpp; window lock not held. A post, send, reply or query.
void TakeWindowFrame(const std::shared_ptr<ProcessLink>& link, const Frame& frame);
void ReleaseSendsOf(ProcessLink& link);

}  // namespace win
}  // namespace zk

#endif
