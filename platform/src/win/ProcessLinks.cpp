// The connections between the processes of one user (ProcessLinks.h).
//
// A process that wants to reach another connects to its socket, checks the
// listener's user, says hello and waits for the hello of the other side;
// only then does the connection carry frames. The event thread of the
// listener checks the user at once and the hello's pid before anything
// else. Each side keeps its own connections to the processes it reached
// (sends and their replies travel on the connection of the asking side),
// and the event thread reads every connection of the process.
//
// Writes are made with the connection's write lock, never with the window
// lock held: answers that come due under the window lock (a send run by a
// thread of this process) go to an outbox that the event thread empties.
#include "win/ProcessLinks.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>

#include "UserSockets.h"

#include "win/ProcessWindows.h"

namespace zk {
namespace win {

namespace {

constexpr uint32_t kSlots = 4096;  // slots 1 to 4095
constexpr uint32_t kSerialMask = 0x3FFFFu;
constexpr uint32_t kSerialReserve = 1024;

enum class Joining { Not, Joined, Local };

struct QueryWait {
  bool Done = false;
  bool Failed = false;
  Frame Answer;
  std::shared_ptr<ProcessLink> Link;
};

struct Layer {
  std::mutex Lock;  // everything below but the window records; never held while waiting
  Joining State = Joining::Not;
  uint32_t Slot = 0;
  std::string Folder;
  int SlotFd = -1;
  int Listen = -1;
  int Epoll = -1;
  int Wake = -1;  // eventfd: the outbox has frames
  uint32_t Serial = 0;      // the last serial handed out
  uint32_t ReservedTo = 0;  // serials below this are reserved in the slot file
  std::map<uint32_t, std::shared_ptr<ProcessLink>> Reached;  // by slot
  std::map<int, std::shared_ptr<ProcessLink>> Links;          // by descriptor
  std::deque<std::pair<std::shared_ptr<ProcessLink>, std::string>> Outbox;
  std::map<uint32_t, std::shared_ptr<QueryWait>> Queries;
  std::condition_variable Answered;
  uint32_t NextId = 1;
  // Slots whose process last let a hello or an answer wait past the limit
  // (stopped, say, by a debugger): the searches of every window pass them
  // by for a while instead of waiting for each of them again.
  std::map<uint32_t, std::chrono::steady_clock::time_point> Silent;
};

Layer& L() {
  static Layer* layer = new Layer;  // never destroyed: the event thread outlives static destruction
  return *layer;
}

std::string SlotPath(const std::string& folder, uint32_t slot, const char* ending) {
  char name[32];
  snprintf(name, sizeof name, "/s%04u.%s", slot, ending);
  return folder + name;
}

void Say(const char* text) { fprintf(stderr, "zelk: %s\n", text); }

void SayRefused(pid_t pid, const char* why) {
  fprintf(stderr, "zelk: closed the window connection of process %d: %s\n", (int)pid, why);
}

// Writes all bytes within the time limit; false closes nothing by itself.
bool WriteAll(int fd, const std::string& bytes, DWORD limitMs) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      done += (size_t)n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, (int)left.count());
  }
  return true;
}

Frame HelloFrame() {
  return MakeFrame(FrameType::Hello, {(uint32_t)getpid(), L().Slot, kFrameVersion});
}

void AddToEpoll(Layer& layer, int fd) {
  epoll_event event = {};
  event.events = EPOLLIN | EPOLLRDHUP;
  event.data.fd = fd;
  epoll_ctl(layer.Epoll, EPOLL_CTL_ADD, fd, &event);
}

// Ends a connection: the event thread alone does this.
void Close(const std::shared_ptr<ProcessLink>& link) {
  {
    std::lock_guard<std::mutex> guard(link->WriteLock);
    if (link->Closed) return;
    link->Closed = true;
    epoll_ctl(L().Epoll, EPOLL_CTL_DEL, link->Fd, nullptr);
    close(link->Fd);
  }
  {
    std::lock_guard<std::mutex> guard(L().Lock);
    for (auto it = L().Reached.begin(); it != L().Reached.end(); ++it)
      if (it->second == link) {
        L().Reached.erase(it);
        break;
      }
    for (auto it = L().Links.begin(); it != L().Links.end(); ++it)
      if (it->second == link) {
        L().Links.erase(it);
        break;
      }
    for (auto& entry : L().Queries)
      if (entry.second->Link == link && !entry.second->Done) {
        entry.second->Done = true;
        entry.second->Failed = true;
      }
  }
  L().Answered.notify_all();
  // The process (or its connection) is gone: its waiting senders get 0.
  ReleaseSendsOf(*link);
}

void TakeAnswer(const Frame& frame) {
  {
    std::lock_guard<std::mutex> guard(L().Lock);
    auto it = L().Queries.find(frame.Words[0]);
    if (it == L().Queries.end() || it->second->Done) return;
    it->second->Answer = frame;
    it->second->Done = true;
  }
  L().Answered.notify_all();
}

// One frame of a checked connection; false closes it.
bool Take(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  if (!link->Ready) {
    if (frame.Type != FrameType::Hello || frame.Words[0] != (uint32_t)link->Pid || frame.Words[2] != kFrameVersion) {
      SayRefused(link->Pid, "its hello does not name it");
      return false;
    }
    link->Ready = true;
    return true;
  }
  switch (frame.Type) {
    case FrameType::Answer: TakeAnswer(frame); return true;
    case FrameType::Post:
    case FrameType::Send:
    case FrameType::Reply:
    case FrameType::Query: TakeWindowFrame(link, frame); return true;
    case FrameType::Hello:
      SayRefused(link->Pid, "it said hello twice");
      return false;
  }
  return false;
}

void Accept(Layer& layer) {
  for (;;) {
    int fd = accept4(layer.Listen, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    pid_t pid = 0;
    if (!PeerIsSameUser(fd, &pid)) {
      SayRefused(pid, "it runs as another user");
      close(fd);
      continue;
    }
    auto link = std::make_shared<ProcessLink>();
    link->Fd = fd;
    link->Pid = pid;
    if (!WriteAll(fd, EncodeFrame(HelloFrame()), kPeerAnswerMs)) {
      close(fd);
      continue;
    }
    {
      std::lock_guard<std::mutex> guard(layer.Lock);
      layer.Links[fd] = link;
    }
    AddToEpoll(layer, fd);
  }
}

void Read(const std::shared_ptr<ProcessLink>& link) {
  char buffer[8192];
  for (;;) {
    ssize_t n = recv(link->Fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      link->In.append(buffer, (size_t)n);
      for (;;) {
        Frame frame;
        size_t used = 0;
        Decoded decoded = DecodeFrame((const uint8_t*)link->In.data(), link->In.size(), &frame, &used);
        if (decoded == Decoded::NeedMore) break;
        if (decoded == Decoded::Bad) {
          SayRefused(link->Pid, "it sent a frame that is cut short, too long or unknown");
          Close(link);
          return;
        }
        link->In.erase(0, used);
        if (!Take(link, frame)) {
          Close(link);
          return;
        }
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    Close(link);  // ended, or failed
    return;
  }
}

void EmptyOutbox(Layer& layer) {
  uint64_t count;
  while (read(layer.Wake, &count, sizeof count) > 0) {
  }
  for (;;) {
    std::pair<std::shared_ptr<ProcessLink>, std::string> next;
    {
      std::lock_guard<std::mutex> guard(layer.Lock);
      if (layer.Outbox.empty()) return;
      next = std::move(layer.Outbox.front());
      layer.Outbox.pop_front();
    }
    std::lock_guard<std::mutex> guard(next.first->WriteLock);
    if (!next.first->Closed && !WriteAll(next.first->Fd, next.second, kPeerAnswerMs))
      shutdown(next.first->Fd, SHUT_RDWR);
  }
}

void EventLoop() {
  Layer& layer = L();
  epoll_event events[32];
  for (;;) {
    int n = epoll_wait(layer.Epoll, events, 32, -1);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    for (int i = 0; i < n; ++i) {
      const int fd = events[i].data.fd;
      if (fd == layer.Listen) {
        Accept(layer);
      } else if (fd == layer.Wake) {
        EmptyOutbox(layer);
      } else {
        std::shared_ptr<ProcessLink> link;
        {
          std::lock_guard<std::mutex> guard(layer.Lock);
          auto it = layer.Links.find(fd);
          if (it != layer.Links.end()) link = it->second;
        }
        if (link) Read(link);
      }
    }
  }
}

// A forked child shares none of this: it keeps its windows to itself. The
// layer's lock is taken around the fork so that the child's copy is free.
void LockForFork() { L().Lock.lock(); }
void UnlockAfterFork() { L().Lock.unlock(); }
void ForgetAfterFork() {
  Layer& layer = L();
  layer.Lock.unlock();
  for (int fd : {layer.SlotFd, layer.Listen, layer.Epoll, layer.Wake})
    if (fd >= 0) close(fd);
  for (auto& entry : layer.Links) close(entry.first);
  layer.SlotFd = layer.Listen = layer.Epoll = layer.Wake = -1;
  layer.Links.clear();
  layer.Reached.clear();
  layer.Outbox.clear();
  layer.Queries.clear();
  if (layer.State == Joining::Joined) layer.State = Joining::Local;
  layer.Slot = 0;
}

void ReadReserve(Layer& layer) {
  uint8_t bytes[4] = {};
  uint32_t next = 0;
  if (pread(layer.SlotFd, bytes, 4, 0) == 4)
    next = (uint32_t)bytes[0] | (uint32_t)bytes[1] << 8 | (uint32_t)bytes[2] << 16 | (uint32_t)bytes[3] << 24;
  layer.Serial = (next & kSerialMask) ? (next & kSerialMask) - 1 : 0;
  layer.ReservedTo = layer.Serial + 1;
}

void Reserve(Layer& layer) {
  uint32_t next = (layer.Serial + kSerialReserve) & kSerialMask;
  if (next == 0) next = 1;
  uint8_t bytes[4] = {(uint8_t)next, (uint8_t)(next >> 8), (uint8_t)(next >> 16), (uint8_t)(next >> 24)};
  if (pwrite(layer.SlotFd, bytes, 4, 0) == 4) fdatasync(layer.SlotFd);
  layer.ReservedTo = layer.Serial + kSerialReserve;
}

bool TakeSlot(Layer& layer) {
  for (uint32_t slot = 1; slot < kSlots; ++slot) {
    const std::string path = SlotPath(layer.Folder, slot, "lock");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) continue;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      close(fd);
      continue;
    }
    layer.SlotFd = fd;
    layer.Slot = slot;
    return true;
  }
  return false;
}

// Window lock held (the first window of the process is being made).
void Join(Layer& layer) {
  // Test runs keep each process to itself unless a test wants two of them.
  if (const char* wanted = getenv("ZELK_PROCESS_WINDOWS"); wanted && strcmp(wanted, "0") == 0) {
    layer.State = Joining::Local;
    return;
  }
  if (!UserRunFolder("ZELK_RUNTIME_DIR", "zelk", &layer.Folder)) {
    Say("the windows of this process are not reached from other processes: the runtime folder is not safe");
    layer.State = Joining::Local;
    return;
  }
  if (!TakeSlot(layer)) {
    Say("the windows of this process are not reached from other processes: no free slot");
    layer.State = Joining::Local;
    return;
  }
  ReadReserve(layer);
  layer.Listen = ListenUnix(SlotPath(layer.Folder, layer.Slot, "sock"), 64);
  layer.Epoll = epoll_create1(EPOLL_CLOEXEC);
  layer.Wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (layer.Listen < 0 || layer.Epoll < 0 || layer.Wake < 0) {
    Say("the windows of this process are not reached from other processes: its socket failed");
    for (int* fd : {&layer.Listen, &layer.Epoll, &layer.Wake, &layer.SlotFd})
      if (*fd >= 0) close(*fd), *fd = -1;
    layer.Slot = 0;
    layer.State = Joining::Local;
    return;
  }
  fcntl(layer.Listen, F_SETFL, fcntl(layer.Listen, F_GETFL) | O_NONBLOCK);
  AddToEpoll(layer, layer.Listen);
  AddToEpoll(layer, layer.Wake);
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  pthread_once(&once, [] { pthread_atfork(LockForFork, UnlockAfterFork, ForgetAfterFork); });
  layer.State = Joining::Joined;
  std::thread(EventLoop).detach();
}

// Whether a live process holds the slot: the socket of a dead one stays
// behind until the next owner replaces it, and is not worth a connection.
bool SlotIsHeld(const std::string& folder, uint32_t slot) {
  int fd = open(SlotPath(folder, slot, "lock").c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  bool held = fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
  close(fd);
  return held;
}

constexpr auto kSilentPause = std::chrono::seconds(10);

bool RecentlySilent(uint32_t slot) {
  std::lock_guard<std::mutex> guard(L().Lock);
  auto it = L().Silent.find(slot);
  if (it == L().Silent.end()) return false;
  if (std::chrono::steady_clock::now() - it->second < kSilentPause) return true;
  L().Silent.erase(it);
  return false;
}

}  // namespace

uint32_t SlotOf(HWND hwnd) { return ((uint32_t)hwnd >> 18) & (kSlots - 1); }

uint32_t OwnSlot() {
  std::lock_guard<std::mutex> guard(L().Lock);
  return L().Slot;
}

bool WriteFrame(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  const std::string bytes = EncodeFrame(frame);
  std::lock_guard<std::mutex> guard(link->WriteLock);
  if (link->Closed) return false;
  if (WriteAll(link->Fd, bytes, kPeerAnswerMs)) return true;
  shutdown(link->Fd, SHUT_RDWR);
  return false;
}

Frame MakeFrame(FrameType type, std::initializer_list<uint32_t> words) {
  Frame frame;
  frame.Type = type;
  size_t i = 0;
  for (uint32_t word : words) frame.Words[i++] = word;
  return frame;
}

void WriteFrameLater(const std::shared_ptr<ProcessLink>& link, const Frame& frame) {
  {
    std::lock_guard<std::mutex> guard(L().Lock);
    if (L().Wake < 0) return;
    L().Outbox.emplace_back(link, EncodeFrame(frame));
  }
  uint64_t one = 1;
  if (write(L().Wake, &one, sizeof one) < 0) {
    // A full counter still wakes the event thread.
  }
}

// A checked connection to the process of the slot, made when missing;
// *late when the other side did not say hello within the time.
std::shared_ptr<ProcessLink> Reach(uint32_t slot, DWORD limitMs, bool* late) {
  Layer& layer = L();
  {
    std::lock_guard<std::mutex> guard(layer.Lock);
    if (layer.State != Joining::Joined) return nullptr;
    auto it = layer.Reached.find(slot);
    if (it != layer.Reached.end()) return it->second;
  }
  sockaddr_un address;
  if (!FillUnixAddress(SlotPath(layer.Folder, slot, "sock"), &address)) return nullptr;
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (connect(fd, (sockaddr*)&address, sizeof address) != 0) {
    close(fd);
    return nullptr;
  }
  pid_t pid = 0;
  if (!PeerIsSameUser(fd, &pid)) {
    SayRefused(pid, "it runs as another user");
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  const DWORD limit = limitMs < kPeerAnswerMs ? limitMs : kPeerAnswerMs;
  if (!WriteAll(fd, EncodeFrame(HelloFrame()), limit)) {
    close(fd);
    return nullptr;
  }
  // The hello of the other side is the one fixed-size frame that comes first.
  std::string in;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit);
  Frame hello;
  for (;;) {
    size_t used = 0;
    Decoded decoded = DecodeFrame((const uint8_t*)in.data(), in.size(), &hello, &used);
    if (decoded == Decoded::Frame) {
      in.erase(0, used);
      break;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (decoded == Decoded::Bad || left.count() <= 0) {
      if (decoded == Decoded::Bad) SayRefused(pid, "it sent a frame that is cut short, too long or unknown");
      if (decoded != Decoded::Bad && late) *late = true;
      close(fd);
      return nullptr;
    }
    pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, (int)left.count());
    char buffer[64];
    ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
      close(fd);
      return nullptr;
    }
    if (n > 0) in.append(buffer, (size_t)n);
  }
  if (hello.Type != FrameType::Hello || hello.Words[0] != (uint32_t)pid || hello.Words[1] != slot ||
      hello.Words[2] != kFrameVersion) {
    SayRefused(pid, "its hello does not name it");
    close(fd);
    return nullptr;
  }
  auto link = std::make_shared<ProcessLink>();
  link->Fd = fd;
  link->Pid = pid;
  link->Ready = true;
  link->In = in;
  {
    std::lock_guard<std::mutex> guard(layer.Lock);
    if (layer.State != Joining::Joined) {
      close(fd);
      return nullptr;
    }
    auto it = layer.Reached.find(slot);
    if (it != layer.Reached.end()) {  // another thread was quicker
      close(fd);
      return it->second;
    }
    layer.Reached[slot] = link;
    layer.Links[fd] = link;
  }
  AddToEpoll(layer, fd);
  return link;
}

uint32_t NewLinkId() {
  std::lock_guard<std::mutex> guard(L().Lock);
  uint32_t id = L().NextId++;
  if (L().NextId == 0) L().NextId = 1;
  return id;
}

// Asks the process of the slot and waits for its answer; false when it
// was not reached or did not answer in time.
bool Ask(uint32_t slot, Frame question, Frame* answer) {
  bool late = false;
  std::shared_ptr<ProcessLink> link = Reach(slot, kPeerAnswerMs, &late);
  if (!link) {
    if (late) {
      std::lock_guard<std::mutex> guard(L().Lock);
      L().Silent[slot] = std::chrono::steady_clock::now();
    }
    return false;
  }
  auto wait = std::make_shared<QueryWait>();
  wait->Link = link;
  const uint32_t id = NewLinkId();
  question.Words[0] = id;
  {
    std::lock_guard<std::mutex> guard(L().Lock);
    L().Queries[id] = wait;
  }
  bool answered = false;
  const bool written = WriteFrame(link, question);
  if (written) {
    std::unique_lock<std::mutex> guard(L().Lock);
    L().Answered.wait_for(guard, std::chrono::milliseconds(kPeerAnswerMs), [&] { return wait->Done; });
    answered = wait->Done && !wait->Failed;
  }
  std::lock_guard<std::mutex> guard(L().Lock);
  L().Queries.erase(id);
  if (answered) {
    *answer = wait->Answer;
    L().Silent.erase(slot);
  } else if (written && !wait->Failed) {
    L().Silent[slot] = std::chrono::steady_clock::now();
  }
  return answered;
}

std::vector<uint32_t> OtherSlots() {
  std::vector<uint32_t> slots;
  std::string folder;
  uint32_t own;
  {
    std::lock_guard<std::mutex> guard(L().Lock);
    if (L().State != Joining::Joined) return slots;
    folder = L().Folder;
    own = L().Slot;
  }
  DIR* dir = opendir(folder.c_str());
  if (!dir) return slots;
  while (dirent* entry = readdir(dir)) {
    unsigned slot = 0;
    char ending[8] = {};
    if (sscanf(entry->d_name, "s%4u.%5s", &slot, ending) == 2 && strcmp(ending, "sock") == 0 && slot > 0 &&
        slot < kSlots && slot != own && SlotIsHeld(folder, slot) && !RecentlySilent(slot))
      slots.push_back(slot);
  }
  closedir(dir);
  std::sort(slots.begin(), slots.end());
  return slots;
}

HWND NewWindowHandle() {
  Layer& layer = L();
  std::lock_guard<std::mutex> guard(layer.Lock);
  if (layer.State == Joining::Not) Join(layer);
  // Serials wrap after 2^18 - 1 windows; a handle still alive is skipped.
  for (;;) {
    layer.Serial = (layer.Serial + 1) & kSerialMask;
    if (layer.Serial == 0) {
      layer.Serial = 1;
      layer.ReservedTo = 0;
    }
    if (layer.State == Joining::Joined && layer.Serial >= layer.ReservedTo) Reserve(layer);
    HWND hwnd = 0x40000000u | layer.Slot << 18 | layer.Serial;
    if (!FindWindowRecord(hwnd)) return hwnd;
  }
}

bool IsForeignWindow(HWND hwnd) {
  if ((hwnd & 0xC0000000u) != 0x40000000u) return false;
  const uint32_t slot = SlotOf(hwnd);
  std::lock_guard<std::mutex> guard(L().Lock);
  return L().State == Joining::Joined && slot != 0 && slot != L().Slot;
}

}  // namespace win
}  // namespace zk
