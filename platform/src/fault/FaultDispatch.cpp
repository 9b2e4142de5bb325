// SIGSEGV and SIGBUS as Win32 access violations, offered to vectored handlers.
//
// The signal handler runs on the faulting thread at any point of its code, so
// it allocates nothing and takes no lock: the handlers live in a fixed table
// of atomic slots, each with an order key (lower keys are asked first), and a
// dispatch copies the live slots onto its own stack and sorts them there.
// Adding and removing take a mutex among themselves only.
//
// A fault that no handler resumes is handed on to the action that was
// installed before ours: a handler function is called with the signal as it
// came (our handler stays in place, so the faults it serves keep working);
// the default action is put back, and the instruction, run again, faults
// under it and ends the process with the signal, as if we had never been
// there. A signal sent with kill() is no fault and goes on at once.
#include <windows.h>

#include <errno.h>
#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace zk {
namespace {

constexpr int kSlots = 64;
constexpr uint32_t kWriteBit = 0x2;  // x86 page-fault error code: the access was a write

struct HandlerSlot {
  std::atomic<PVECTORED_EXCEPTION_HANDLER> handler{nullptr};  // null: free
  std::atomic<int32_t> order{0};                             // lower keys are asked first
};

HandlerSlot gSlots[kSlots];
std::mutex gSlotsLock;            // serialises adding and removing
int32_t gFirstOrder = 0;          // key of the handler in front (under gSlotsLock)
int32_t gLastOrder = 0;           // key of the handler at the back (under gSlotsLock)
bool gInstalled = false;          // signal handlers installed (under gSlotsLock)
struct sigaction gPreviousSegv;   // the actions that were there before ours
struct sigaction gPreviousBus;

// ---- writing the report line without allocating or locking

struct LineBuffer {
  char text[160];
  size_t used = 0;
  void Add(const char* s) {
    while (*s && used < sizeof text - 1) text[used++] = *s++;
  }
  void AddHex(uint32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    Add("0x");
    for (int shift = 28; shift >= 0; shift -= 4) {
      char digit[2] = {kDigits[(value >> shift) & 0xF], 0};
      Add(digit);
    }
  }
  void AddDecimal(uint32_t value) {
    char digits[12];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value);
    char one[2] = {0, 0};
    while (n) {
      one[0] = digits[--n];
      Add(one);
    }
  }
};

void ReportUnhandled(bool write, uintptr_t address) {
  LineBuffer line;
  line.Add("Access violation ");
  line.Add(write ? "writing" : "reading");
  line.Add(" address ");
  line.AddHex(static_cast<uint32_t>(address));
  line.Add(" in thread ");
  line.AddDecimal(static_cast<uint32_t>(syscall(SYS_gettid)));
  line.Add(": not handled\n");
  ssize_t written = ::write(2, line.text, line.used);
  (void)written;
}

// ---- dispatch

// Asks the handlers in order; true when one resumes execution.
bool OfferToHandlers(EXCEPTION_POINTERS* pointers) {
  struct Entry {
    int32_t order;
    PVECTORED_EXCEPTION_HANDLER handler;
  } entries[kSlots];
  int count = 0;
  for (HandlerSlot& slot : gSlots) {
    PVECTORED_EXCEPTION_HANDLER handler = slot.handler.load(std::memory_order_acquire);
    if (!handler) continue;
    Entry entry = {slot.order.load(std::memory_order_relaxed), handler};
    int i = count++;
    while (i > 0 && entries[i - 1].order > entry.order) {
      entries[i] = entries[i - 1];
      --i;
    }
    entries[i] = entry;
  }
  for (int i = 0; i < count; ++i) {
    if (entries[i].handler(pointers) == EXCEPTION_CONTINUE_EXECUTION) return true;
  }
  return false;
}

void HandOn(int signal, siginfo_t* info, void* context) {
  const struct sigaction& previous = signal == SIGBUS ? gPreviousBus : gPreviousSegv;
  if (previous.sa_flags & SA_SIGINFO) {
    if (previous.sa_sigaction) {
      previous.sa_sigaction(signal, info, context);
      return;
    }
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
    return;
  }
  if (info->si_code <= 0 && previous.sa_handler == SIG_IGN && !(previous.sa_flags & SA_SIGINFO)) return;
  // The default action: the repeated fault (or the signal, blocked until we
  // return) ends the process with it.
  struct sigaction fallback;
  memset(&fallback, 0, sizeof fallback);
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  if (info->si_code <= 0) syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signal);
}

void OnFault(int signal, siginfo_t* info, void* context) {
  int savedErrno = errno;
  // Only faults of the processor are access violations; a signal sent by
  // another process or thread is handed on as it is.
  if (info->si_code > 0) {
    ucontext_t* machine = static_cast<ucontext_t*>(context);
    uint32_t errorCode = static_cast<uint32_t>(machine->uc_mcontext.gregs[REG_ERR]);
    bool write = (errorCode & kWriteBit) != 0;
    uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    EXCEPTION_RECORD record;
    memset(&record, 0, sizeof record);
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionFlags = 0;
    record.ExceptionAddress = reinterpret_cast<PVOID>(machine->uc_mcontext.gregs[REG_EIP]);
    record.NumberParameters = 2;
    record.ExceptionInformation[0] = write ? 1 : 0;
    record.ExceptionInformation[1] = address;
    EXCEPTION_POINTERS pointers = {&record, context};
    if (OfferToHandlers(&pointers)) {
      errno = savedErrno;
      return;
    }
    ReportUnhandled(write, address);
  }
  HandOn(signal, info, context);
  errno = savedErrno;
}

// Called with gSlotsLock held.
bool InstallSignalHandlers() {
  if (gInstalled) return true;
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &gPreviousSegv) != 0) return false;
  if (sigaction(SIGBUS, &action, &gPreviousBus) != 0) {
    sigaction(SIGSEGV, &gPreviousSegv, nullptr);
    return false;
  }
  gInstalled = true;
  return true;
}

}  // namespace
}  // namespace zk

extern "C" {

PVOID AddVectoredExceptionHandler(ULONG First, PVECTORED_EXCEPTION_HANDLER Handler) {
  if (!Handler) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> guard(zk::gSlotsLock);
  if (!zk::InstallSignalHandlers()) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  for (zk::HandlerSlot& slot : zk::gSlots) {
    if (slot.handler.load(std::memory_order_relaxed)) continue;
    slot.order.store(First ? --zk::gFirstOrder : ++zk::gLastOrder, std::memory_order_relaxed);
    slot.handler.store(Handler, std::memory_order_release);
    return &slot;
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return nullptr;
}

ULONG RemoveVectoredExceptionHandler(PVOID Handle) {
  std::lock_guard<std::mutex> guard(zk::gSlotsLock);
  for (zk::HandlerSlot& slot : zk::gSlots) {
    if (&slot != Handle) continue;
    return slot.handler.exchange(nullptr, std::memory_order_acq_rel) ? 1 : 0;
  }
  return 0;
}

}  // extern "C"
