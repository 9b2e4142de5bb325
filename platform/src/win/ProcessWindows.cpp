// The windows of other processes of the same user (ProcessWindows.h): what
// arrives for this process's windows, and the calls that reach the windows
// of the others over their connections (ProcessLinks.h).
#include "win/ProcessWindows.h"

#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/winlocalmessages.h"
#include "win/ProcessLinks.h"

namespace zk {
namespace win {

namespace {

// Lock of the window records held.
bool IsOwnWindow(HWND hwnd) {
  // The slot is compared before the lookup, so a handle from another process's slot fails at once.
  // The lock must stay held for as long as a record found after this check is used.
  return SlotOf(hwnd) == OwnSlot() && FindWindowRecord(hwnd) != nullptr;
}

// The answer carries word 0 of the query back and starts as a "no": word 1 stays 0 unless a case
// sets it. An unknown kind or a malformed tail therefore still gets an answer, and the asker need
// not wait out its limit. Each case drops the window lock before the write at the end, which can
// block for up to kPeerAnswerMs.
void AnswerQuery(const std::shared_ptr<ProcessLink>& link, const Frame& query) {
  Frame answer = MakeFrame(FrameType::Answer, {query.Words[0], 0, 0, 0});
  const HWND hwnd = query.Words[2];
  switch ((QueryKind)query.Words[1]) {
    case QueryKind::IsWindow: {
      Hold hold(S().Lock);
      answer.Words[1] = IsOwnWindow(hwnd);
      break;
    }
    case QueryKind::ClassName: {
      Hold hold(S().Lock);
      if (IsOwnWindow(hwnd)) {
        answer.Words[1] = 1;
        answer.Tail = Narrow(FindWindowRecord(hwnd)->Class->Name).substr(0, 255);
      }
      break;
    }
    case QueryKind::ThreadProcess: {
      Hold hold(S().Lock);
      if (IsOwnWindow(hwnd)) {
        answer.Words[1] = 1;
        answer.Words[2] = FindWindowRecord(hwnd)->ThreadID;
        answer.Words[3] = (uint32_t)getpid();
      }
      break;
    }
    case QueryKind::TopLevels: {
      const uint32_t own = OwnSlot();
      Hold hold(S().Lock);
      answer.Words[1] = 1;
      // Handles travel as four bytes, lowest first: 0x40010002 goes out as 02 00 01 40. The size
      // check stops before a handle that would not fit whole, so a long list is cut short without
      // notice to the asker.
      for (HWND top : S().TopLevels) {
        Window* window = FindWindowRecord(top);
        if (!window || window->Destroying || SlotOf(top) != own) continue;
        if (answer.Tail.size() + 4 > kMaxAnswerTail) break;
        for (int shift = 0; shift < 32; shift += 8) answer.Tail.push_back((char)(uint8_t)(top >> shift));
      }
      break;
    }
    case QueryKind::Find: {
      // The tail holds the class and the title, each ended by a zero.
      const std::string& tail = query.Tail;
      // For "Edit", zero, "Name", zero, end is 4 and second is 9, so the class is the 4 characters
      // from 0 and the title the 4 from 5. With fewer than two zeros the answer stays "no".
      size_t end = tail.find('\0');
      size_t second = end == std::string::npos ? std::string::npos : tail.find('\0', end + 1);
      if (second == std::string::npos) break;
      std::string cls = tail.substr(0, end), title = tail.substr(end + 1, second - end - 1);
      // The flags keep a null argument apart from an empty string, which look alike in the tail.
      HWND found = FindWindowExA(0, 0, (query.Words[3] & kFindClass) ? cls.c_str() : nullptr,
                                 (query.Words[3] & kFindTitle) ? title.c_str() : nullptr);
      if (found && SlotOf(found) == OwnSlot()) {
        answer.Words[1] = 1;
        answer.Words[2] = found;
      }
      break;
    }
    default:
      break;
  }
  WriteFrame(link, answer);
}

// The window is looked up twice because the lock is released for the write between; the first
// record pointer must not be used after that. Word 1 tells the poster whether a live queue was
// there.
void TakePost(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  Frame answer = MakeFrame(FrameType::Answer, {frame.Words[0], 0, 0, 0});
  const HWND hwnd = frame.Words[1];
  const UINT message = frame.Words[2];
  if (CrossesProcesses(message)) {
    Hold hold(S().Lock);
    Window* window = IsOwnWindow(hwnd) ? FindWindowRecord(hwnd) : nullptr;
    std::shared_ptr<Queue> queue = window ? FindQueue(window->ThreadID) : nullptr;
    answer.Words[1] = queue && queue->Alive;
  }
  // The poster hears first: the message may end this process (WM_CLOSE)
  // before an answer written after it would leave. A window that goes in
  // between loses the message, as one destroyed after the post would.
  WriteFrame(link, answer);
  if (answer.Words[1] == 1) {
    Hold hold(S().Lock);
    if (Window* window = IsOwnWindow(hwnd) ? FindWindowRecord(hwnd) : nullptr)
      PostTo(window->ThreadID, MakeMessage(hwnd, message, frame.Words[3], frame.Words[4]), false);
  }
}

// An accepted send writes nothing here: it joins the queue of the window's thread, and its reply
// goes back later through ForeignReply, using the link and id stored in it. Only a send that is
// not queued is answered at once, as Refused when the message may not cross, or Gone when the
// window or its queue is no longer usable.
void TakeSend(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  const uint32_t id = frame.Words[0];
  const HWND hwnd = frame.Words[1];
  const UINT message = frame.Words[2];
  ReplyStatus status = ReplyStatus::Refused;
  if (CrossesProcesses(message)) {
    Hold hold(S().Lock);
    status = ReplyStatus::Gone;
    Window* window = IsOwnWindow(hwnd) ? FindWindowRecord(hwnd) : nullptr;
    std::shared_ptr<Queue> queue = window ? FindQueue(window->ThreadID) : nullptr;
    if (queue && queue->Alive && !window->Destroying) {
      auto sent = std::make_shared<SentMessage>();
      sent->Window = hwnd;
      sent->Message = message;
      sent->WParam = frame.Words[3];
      sent->LParam = (LPARAM)frame.Words[4];
      sent->Link = link;
      sent->LinkId = id;
      sent->Foreign = true;
      queue->Incoming.push_back(sent);
      WakeQueue(*queue);
      return;
    }
  }
  WriteFrame(link, MakeFrame(FrameType::Reply, {id, 0, (uint32_t)status}));
}

// Taking the entry out first means that a second reply with the same id finds nothing.
void TakeReply(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  Hold hold(S().Lock);
  auto it = link->Sends.find(frame.Words[0]);
  if (it == link->Sends.end()) return;  // timed out meanwhile
  std::shared_ptr<SentMessage> sent = it->second;
  link->Sends.erase(it);
  if (sent->Done) return;
  // The result is widened with its sign: 0xFFFFFFFF becomes -1, also where LRESULT is wider than
  // 32 bits.
  sent->Result = (LRESULT)(int32_t)frame.Words[1];
  sent->Ending = frame.Words[2];
  sent->Done = true;
  if (sent->Sender) WakeQueue(*sent->Sender);
}

// False covers a "no" as well as a peer that was not reached or was late; callers cannot tell
// these apart.
bool AskAbout(HWND hwnd, QueryKind kind, Frame* answer) {
  if (!IsForeignWindow(hwnd)) return false;
  return Ask(SlotOf(hwnd), MakeFrame(FrameType::Query, {0, (uint32_t)kind, hwnd, 0}), answer) && answer->Words[1] == 1;
}

}  // namespace

void TakeWindowFrame(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  switch (frame.Type) {
    case FrameType::Post: TakePost(link, frame); break;
    case FrameType::Send: TakeSend(link, frame); break;
    case FrameType::Reply: TakeReply(link, frame); break;
    case FrameType::Query: AnswerQuery(link, frame); break;
    default: break;
  }
}

// Ends each waiting send as Gone and wakes its sender, since no reply can come over this
// connection any more.
void ReleaseSendsOf(ProcessLink& link) {
  Hold hold(S().Lock);
  for (auto& entry : link.Sends) {
    SentMessage& sent = *entry.second;
    if (sent.Done) continue;
    sent.Result = 0;
    sent.Ending = (uint32_t)ReplyStatus::Gone;
    sent.Done = true;
    if (sent.Sender) WakeQueue(*sent.Sender);
  }
  // A send holds its link and the link holds the send, so dropping the entries also breaks that
  // ownership cycle.
  link.Sends.clear();
}

namespace {

// Messages whose parameters are addresses in this process (ZkKeepMessageInProcess).
std::mutex gLocalMessagesLock;
std::vector<UINT> gLocalMessages;

bool KeptInProcess(UINT message) {
  std::lock_guard<std::mutex> hold(gLocalMessagesLock);
  return std::find(gLocalMessages.begin(), gLocalMessages.end(), message) != gLocalMessages.end();
}

}  // namespace

// Below WM_USER only WM_NULL and WM_CLOSE cross, so a message such as WM_SETTEXT, whose parameter
// is an address, is refused. Both sides ask this, each against its own list of kept messages.
bool CrossesProcesses(UINT message) {
  return (message >= WM_USER && !KeptInProcess(message)) || message == WM_NULL || message == WM_CLOSE;
}

bool PostForeign(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!CrossesProcesses(message)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  Frame answer;
  if (!Ask(SlotOf(hwnd), MakeFrame(FrameType::Post, {0, hwnd, message, (uint32_t)wParam, (uint32_t)lParam}), &answer) ||
      answer.Words[1] != 1) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  return true;
}

// False means that nothing was sent or registered, and the last error is set. True means that the
// outcome will be found in the record, even when the write failed: Done is then already set.
bool StartForeignSend(const std::shared_ptr<SentMessage>& sent, DWORD timeout) {
  if (!CrossesProcesses(sent->Message)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  bool late = false;
  std::shared_ptr<ProcessLink> link = Reach(SlotOf(sent->Window), timeout, &late);
  if (!link) {
    SetLastError(late ? ERROR_TIMEOUT : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  const uint32_t id = NewLinkId();
  {
    // The record is entered before the frame leaves, because the reply may reach the event thread
    // before WriteFrame returns, and TakeReply drops a reply whose id it does not find.
    Hold hold(S().Lock);
    sent->Link = link;
    sent->LinkId = id;
    link->Sends[id] = sent;
  }
  Frame frame = MakeFrame(FrameType::Send, {id, sent->Window, sent->Message, (uint32_t)sent->WParam,
                                            (uint32_t)sent->LParam});
  if (!WriteFrame(link, frame)) {
    // The event thread releases what it finds with the connection's end; a
    // record that came after that is released here.
    Hold hold(S().Lock);
    link->Sends.erase(id);
    if (!sent->Done) {
      sent->Ending = (uint32_t)ReplyStatus::Gone;
      sent->Done = true;
    }
  }
  return true;
}

// Window lock held.
void ForgetForeignSend(const std::shared_ptr<SentMessage>& sent) {
  // Once the entry is gone, a reply that still arrives is ignored by TakeReply.
  if (sent->Link) sent->Link->Sends.erase(sent->LinkId);
}

// Uses the deferred write so that it can be called with the window lock held. The result is cut to
// 32 bits, and TakeReply restores its sign.
void ForeignReply(const SentMessage& sent, LRESULT result, ReplyStatus status) {
  if (sent.Link) WriteFrameLater(sent.Link, MakeFrame(FrameType::Reply, {sent.LinkId, (uint32_t)result, (uint32_t)status}));
}

bool ForeignIsWindow(HWND hwnd) {
  Frame answer;
  return AskAbout(hwnd, QueryKind::IsWindow, &answer);
}

bool ForeignClassName(HWND hwnd, std::string* name) {
  Frame answer;
  // On failure the name is left untouched. A tail without a zero is taken up to 255 characters,
  // since find then returns npos and min picks the limit.
  if (!AskAbout(hwnd, QueryKind::ClassName, &answer)) return false;
  *name = answer.Tail.substr(0, std::min(answer.Tail.find('\0'), (size_t)255));
  return true;
}

DWORD ForeignThreadProcess(HWND hwnd, DWORD* processId) {
  Frame answer;
  if (!AskAbout(hwnd, QueryKind::ThreadProcess, &answer)) return 0;
  if (processId) *processId = answer.Words[3];
  return answer.Words[2];
}

std::vector<HWND> ForeignTopLevels() {
  std::vector<HWND> windows;
  for (uint32_t slot : OtherSlots()) {
    Frame answer;
    // A peer that fails to answer, or sends a tail that is not made of whole handles, is skipped
    // and the others still count.
    if (!Ask(slot, MakeFrame(FrameType::Query, {0, (uint32_t)QueryKind::TopLevels, 0, 0}), &answer) ||
        answer.Words[1] != 1 || answer.Tail.size() % 4 != 0)
      continue;
    // Read as unsigned bytes: a signed char of 0x80 or more would fill the higher bits of the
    // handle when widened.
    const uint8_t* at = (const uint8_t*)answer.Tail.data();
    for (size_t i = 0; i + 4 <= answer.Tail.size(); i += 4) {
      HWND hwnd = (uint32_t)at[i] | (uint32_t)at[i + 1] << 8 | (uint32_t)at[i + 2] << 16 | (uint32_t)at[i + 3] << 24;
      // A process answers for its own windows only.
      if ((hwnd & 0xC0000000u) == 0x40000000u && SlotOf(hwnd) == slot) windows.push_back(hwnd);
    }
  }
  return windows;
}

HWND ForeignFind(const char* className, const char* title) {
  if (className && IS_INTRESOURCE(className)) return 0;  // atoms are the process's own
  Frame question = MakeFrame(FrameType::Query, {0, (uint32_t)QueryKind::Find, 0, 0});
  std::string cls = className ? className : "", text = title ? title : "";
  // The 2 counts the closing zeros. A question too long for one frame finds nothing, without
  // asking anyone.
  if (cls.size() + text.size() + 2 > kMaxQueryTail) return 0;
  question.Words[3] = (className ? kFindClass : 0) | (title ? kFindTitle : 0);
  question.Tail = cls + '\0' + text + '\0';
  for (uint32_t slot : OtherSlots()) {
    Frame answer;
    // The first peer with a valid match wins, in the order of OtherSlots. The handle must have 01
    // as its top two bits and carry the slot that was asked.
    if (Ask(slot, question, &answer) && answer.Words[1] == 1 && (answer.Words[2] & 0xC0000000u) == 0x40000000u &&
        SlotOf(answer.Words[2]) == slot)
      return answer.Words[2];
  }
  return 0;
}

}  // namespace win
}  // namespace zk

// Register a message before it is first used: from then on posts and sends of it to other
// processes fail with ERROR_ACCESS_DENIED, and those arriving from them are turned down. Repeated
// calls add nothing.
void ZkKeepMessageInProcess(UINT message) {
  std::lock_guard<std::mutex> hold(zk::win::gLocalMessagesLock);
  std::vector<UINT>& kept = zk::win::gLocalMessages;
  if (std::find(kept.begin(), kept.end(), message) == kept.end()) kept.push_back(message);
}
