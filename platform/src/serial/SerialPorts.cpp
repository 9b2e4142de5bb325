// Serial ports over Linux terminal devices (see platform/wincomm.h).
//
// The descriptor is non-blocking; every wait of a read, a write or a drain is
// a poll bounded by what the port's time-outs leave, so no call spins and
// none blocks past its time-out. A port's settings are changed under its own
// lock; reads and writes take only the settings they need from under it, so
// one thread may write while another waits for input.
#include "serial/SerialPorts.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "platform/winfileio.h"

#include "HandleTable.h"
#include "LastError.h"
#include "media/SoundDevices.h"

namespace zk {
namespace serial {
namespace {

// Beyond the table's kind list, like the file handles' kinds.
const HandleKind kPortKind = static_cast<HandleKind>(0x1010);

uint64_t Now() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u;
}

// Milliseconds left until a deadline for poll; UINT64_MAX stands for none.
int PollWait(uint64_t deadline) {
  if (deadline == UINT64_MAX) return -1;
  const uint64_t now = Now();
  if (now >= deadline) return 0;
  const uint64_t left = deadline - now;
  return left > 0x7FFFFFFF ? 0x7FFFFFFF : int(left);
}

uint64_t DeadlineAfter(uint64_t start, uint64_t ms) { return ms > UINT64_MAX - start ? UINT64_MAX : start + ms; }

// An ioctl the device does not have (a pseudo terminal's modem lines).
void SetLastErrorOfDevice() {
  if (errno == ENOTTY || errno == EINVAL)
    SetLastError(ERROR_NOT_SUPPORTED);
  else
    SetLastErrorFromErrno();
}

class PortObject : public KernelObject {
 public:
  PortObject(int fd, bool writable) : KernelObject(kPortKind), Fd(fd), Writable(writable) {}
  ~PortObject() override {
    ioctl(Fd, TIOCNXCL);
    flock(Fd, LOCK_UN);
    close(Fd);
  }
  const int Fd;         // the open device, non-blocking, owned
  const bool Writable;  // opened with GENERIC_WRITE
  std::mutex Lock;      // guards the fields below
  DCB Kept = {};        // the last settings given; its termios fields are read afresh
  COMMTIMEOUTS Timeouts = {};
  DWORD InQueue = 0, OutQueue = 0;  // what SetupComm was given
  bool XoffHold = false;            // output stopped by SETXOFF
  bool CountsKnown = false;         // LastCounts holds a reading
  struct serial_icounter_struct LastCounts = {};
};

std::shared_ptr<PortObject> LookPort(HANDLE handle) { return LookupHandleOf<PortObject>(handle, kPortKind); }

// The port's current DCB; false with the last error when the device does not answer.
bool CurrentDcb(PortObject& port, DCB* dcb) {
  struct termios t;
  if (tcgetattr(port.Fd, &t) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  *dcb = port.Kept;
  ReadDcb(t, dcb);
  return true;
}

bool SetModemLine(int fd, int line, bool on) {
  if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0) return true;
  SetLastErrorOfDevice();
  return false;
}

// Waits until the output queue is empty or the deadline has passed. The
// device gives no word when its queue empties: the wait sleeps about the
// time the bytes left take to send (ten bits a byte), a tenth of a second at
// most, before it looks again. False when bytes were still queued at the
// deadline; *unsent then holds their count.
bool DrainOutput(int fd, uint64_t deadline, int* unsent) {
  *unsent = 0;
  struct termios t;
  DCB dcb = {};
  if (tcgetattr(fd, &t) == 0) ReadDcb(t, &dcb);
  for (;;) {
    int queued = 0;
    if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return true;
    const int left = PollWait(deadline);
    if (left == 0) {
      *unsent = queued;
      return false;
    }
    int wait = dcb.BaudRate ? int(uint64_t(queued) * 10000u / dcb.BaudRate) : 100;
    if (wait < 1) wait = 1;
    if (wait > 100) wait = 100;
    if (left > 0 && left < wait) wait = left;
    poll(nullptr, 0, wait);
  }
}

}  // namespace

int PortNumberOf(const char* name) {
  if (!name) return 0;
  if (strncmp(name, "\\\\.\\", 4) == 0 || strncmp(name, "//./", 4) == 0) name += 4;
  if (strncasecmp(name, "COM", 3) != 0) return 0;
  const char* digits = name + 3;
  if (*digits < '1' || *digits > '9') return 0;
  int number = 0;
  for (const char* d = digits; *d; ++d) {
    if (*d < '0' || *d > '9' || d - digits >= 3) return 0;
    number = number * 10 + (*d - '0');
  }
  return number <= 255 ? number : 0;
}

std::string DeviceOf(int number) {
  char key[16], fallback[32], device[1024];
  snprintf(key, sizeof key, "COM%d", number);
  snprintf(fallback, sizeof fallback, "/dev/ttyS%d", number - 1);
  GetPrivateProfileStringA("SerialPorts", key, fallback, device, sizeof device, media::kMediaSettingsFile);
  return ZkNativePath(device);
}

HANDLE OpenPort(int number, DWORD access) {
  const bool reads = (access & GENERIC_READ) != 0;
  const bool writes = (access & GENERIC_WRITE) != 0;
  const int mode = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
  const std::string device = DeviceOf(number);
  const int fd = open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A device marked exclusive by its holder refuses others with EBUSY.
    return Fail(errno == EBUSY ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(errno), INVALID_HANDLE_VALUE);
  }
  struct termios t;
  if (tcgetattr(fd, &t) != 0) {
    close(fd);
    return Fail(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
  }
  // The lock keeps out every other opener, root too, whom TIOCEXCL lets pass.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return Fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
  }
  ioctl(fd, TIOCEXCL);
  // No line discipline: bytes pass as they are, and no carrier is needed.
  t.c_iflag &= ~(tcflag_t)(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXANY | IMAXBEL);
  t.c_oflag &= ~(tcflag_t)OPOST;
  t.c_lflag &= ~(tcflag_t)(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  auto port = std::make_shared<PortObject>(fd, writes);
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    SetLastErrorFromErrno();
    return INVALID_HANDLE_VALUE;
  }
  port->Kept.DCBlength = sizeof(DCB);
  port->Kept.fBinary = 1;
  port->Kept.fDtrControl = DTR_CONTROL_ENABLE;
  port->Kept.fRtsControl = RTS_CONTROL_ENABLE;
  port->Kept.XonLim = 2048;
  port->Kept.XoffLim = 512;
  ReadDcb(t, &port->Kept);
  port->CountsKnown = ioctl(fd, TIOCGICOUNT, &port->LastCounts) == 0;
  HANDLE handle = RegisterHandle(port);
  return handle ? handle : INVALID_HANDLE_VALUE;
}

bool IsPort(HANDLE handle) { return LookPort(handle) != nullptr; }

BOOL ReadPort(HANDLE handle, void* buffer, DWORD count, DWORD* done) {
  std::shared_ptr<PortObject> port = LookPort(handle);
  if (!port) return Fail(ERROR_INVALID_HANDLE, FALSE);
  COMMTIMEOUTS timeouts;
  {
    std::lock_guard<std::mutex> hold(port->Lock);
    timeouts = port->Timeouts;
  }
  const DWORD interval = timeouts.ReadIntervalTimeout;
  const DWORD multiplier = timeouts.ReadTotalTimeoutMultiplier;
  const DWORD constant = timeouts.ReadTotalTimeoutConstant;
  const bool atOnce = interval == MAXDWORD && multiplier == 0 && constant == 0;
  const bool firstByte = interval == MAXDWORD && multiplier == MAXDWORD && constant > 0 && constant < MAXDWORD;
  const uint64_t start = Now();
  uint64_t deadline = UINT64_MAX;
  if (firstByte)
    deadline = start + constant;
  else if (multiplier || constant)
    deadline = DeadlineAfter(start, uint64_t(multiplier) * count + constant);
  char* bytes = static_cast<char*>(buffer);
  DWORD got = 0;
  uint64_t lastByte = start;
  while (got < count) {
    const ssize_t r = read(port->Fd, bytes + got, count - got);
    if (r > 0) {
      got += DWORD(r);
      lastByte = Now();
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
      if (r == 0) SetLastError(ERROR_BROKEN_PIPE);
      else SetLastErrorFromErrno();
      *done = got;
      return FALSE;
    }
    if (atOnce || (firstByte && got > 0)) break;
    uint64_t until = deadline;
    if (!firstByte && got > 0 && interval && interval != MAXDWORD) {
      const uint64_t gap = lastByte + interval;
      if (gap < until) until = gap;
    }
    const int wait = PollWait(until);
    if (wait == 0) break;
    struct pollfd p = {port->Fd, POLLIN, 0};
    if (poll(&p, 1, wait) < 0 && errno != EINTR) {
      SetLastErrorFromErrno();
      *done = got;
      return FALSE;
    }
  }
  *done = got;
  return TRUE;
}

BOOL WritePort(HANDLE handle, const void* buffer, DWORD count, DWORD* done) {
  std::shared_ptr<PortObject> port = LookPort(handle);
  if (!port) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!port->Writable) return Fail(ERROR_ACCESS_DENIED, FALSE);
  COMMTIMEOUTS timeouts;
  {
    std::lock_guard<std::mutex> hold(port->Lock);
    timeouts = port->Timeouts;
  }
  const uint64_t total = uint64_t(timeouts.WriteTotalTimeoutMultiplier) * count + timeouts.WriteTotalTimeoutConstant;
  const uint64_t deadline = total ? DeadlineAfter(Now(), total) : UINT64_MAX;
  const char* bytes = static_cast<const char*>(buffer);
  DWORD put = 0;
  while (put < count) {
    const ssize_t r = write(port->Fd, bytes + put, count - put);
    if (r > 0) {
      put += DWORD(r);
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      SetLastErrorFromErrno();
      *done = put;
      return FALSE;
    }
    const int wait = PollWait(deadline);
    if (wait == 0) break;
    struct pollfd p = {port->Fd, POLLOUT, 0};
    if (poll(&p, 1, wait) < 0 && errno != EINTR) {
      SetLastErrorFromErrno();
      *done = put;
      return FALSE;
    }
  }
  // The write is over when its bytes have been sent. What the time-out left
  // unsent is dropped, so that the count answered is what went out, as a
  // write cancelled by its time-out on Windows.
  int unsent = 0;
  if (!DrainOutput(port->Fd, deadline, &unsent)) {
    tcflush(port->Fd, TCOFLUSH);
    put = DWORD(unsent) < put ? put - DWORD(unsent) : 0;
  }
  if (put < count) SetLastError(ERROR_TIMEOUT);
  *done = put;
  return TRUE;
}

}  // namespace serial
}  // namespace zk

using zk::serial::LookPort;
using zk::serial::PortObject;

extern "C" {

BOOL GetCommState(HANDLE hFile, LPDCB lpDCB) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lpDCB) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::mutex> hold(port->Lock);
  return zk::serial::CurrentDcb(*port, lpDCB) ? TRUE : FALSE;
}

BOOL SetCommState(HANDLE hFile, LPDCB lpDCB) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lpDCB) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::mutex> hold(port->Lock);
  struct termios t;
  if (tcgetattr(port->Fd, &t) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  if (!zk::serial::ApplyDcb(*lpDCB, &t)) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  // A control that changed between off and on moves its line, before
  // anything else changes, so that a refused line leaves the port as it
  // was; handshakes and toggling have no line of their own to set here.
  const DCB& before = port->Kept;
  if (lpDCB->fDtrControl != before.fDtrControl && lpDCB->fDtrControl <= DTR_CONTROL_ENABLE &&
      !zk::serial::SetModemLine(port->Fd, TIOCM_DTR, lpDCB->fDtrControl == DTR_CONTROL_ENABLE))
    return FALSE;
  if (lpDCB->fRtsControl != before.fRtsControl && lpDCB->fRtsControl <= RTS_CONTROL_ENABLE &&
      !zk::serial::SetModemLine(port->Fd, TIOCM_RTS, lpDCB->fRtsControl == RTS_CONTROL_ENABLE))
    return FALSE;
  if (tcsetattr(port->Fd, TCSANOW, &t) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  port->Kept = *lpDCB;
  port->Kept.DCBlength = sizeof(DCB);
  return TRUE;
}

BOOL GetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lpCommTimeouts) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::mutex> hold(port->Lock);
  *lpCommTimeouts = port->Timeouts;
  return TRUE;
}

BOOL SetCommTimeouts(HANDLE hFile, LPCOMMTIMEOUTS lpCommTimeouts) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lpCommTimeouts) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  std::lock_guard<std::mutex> hold(port->Lock);
  port->Timeouts = *lpCommTimeouts;
  return TRUE;
}

BOOL SetupComm(HANDLE hFile, DWORD dwInQueue, DWORD dwOutQueue) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  std::lock_guard<std::mutex> hold(port->Lock);
  port->InQueue = dwInQueue;
  port->OutQueue = dwOutQueue;
  return TRUE;
}

BOOL PurgeComm(HANDLE hFile, DWORD dwFlags) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  const bool output = (dwFlags & (PURGE_TXABORT | PURGE_TXCLEAR)) != 0;
  const bool input = (dwFlags & (PURGE_RXABORT | PURGE_RXCLEAR)) != 0;
  if (!input && !output) return TRUE;
  if (tcflush(port->Fd, input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  return TRUE;
}

BOOL ClearCommError(HANDLE hFile, LPDWORD lpErrors, LPCOMSTAT lpStat) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  int input = 0;
  if (ioctl(port->Fd, FIONREAD, &input) != 0) {
    zk::SetLastErrorFromErrno();
    return FALSE;
  }
  int output = 0;
  if (ioctl(port->Fd, TIOCOUTQ, &output) != 0) output = 0;
  std::lock_guard<std::mutex> hold(port->Lock);
  DWORD errors = 0;
  struct serial_icounter_struct counts;
  if (ioctl(port->Fd, TIOCGICOUNT, &counts) == 0) {
    if (port->CountsKnown) errors = zk::serial::ErrorsBetween(port->LastCounts, counts);
    port->LastCounts = counts;
    port->CountsKnown = true;
  }
  if (lpErrors) *lpErrors = errors;
  if (lpStat) {
    memset(lpStat, 0, sizeof *lpStat);
    struct termios t;
    int lines = 0;
    if (tcgetattr(port->Fd, &t) == 0 && (t.c_cflag & CRTSCTS) && ioctl(port->Fd, TIOCMGET, &lines) == 0)
      lpStat->fCtsHold = (lines & TIOCM_CTS) ? 0 : 1;
    lpStat->fXoffHold = port->XoffHold ? 1 : 0;
    lpStat->cbInQue = DWORD(input < 0 ? 0 : input);
    lpStat->cbOutQue = DWORD(output < 0 ? 0 : output);
  }
  return TRUE;
}

BOOL SetCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, SETBREAK); }

BOOL ClearCommBreak(HANDLE hFile) { return EscapeCommFunction(hFile, CLRBREAK); }

BOOL EscapeCommFunction(HANDLE hFile, DWORD dwFunc) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  int result;
  switch (dwFunc) {
    case SETXOFF:
    case SETXON:
      result = tcflow(port->Fd, dwFunc == SETXOFF ? TCOOFF : TCOON);
      if (result == 0) {
        std::lock_guard<std::mutex> hold(port->Lock);
        port->XoffHold = dwFunc == SETXOFF;
      }
      break;
    case SETRTS:
    case CLRRTS:
      return zk::serial::SetModemLine(port->Fd, TIOCM_RTS, dwFunc == SETRTS) ? TRUE : FALSE;
    case SETDTR:
    case CLRDTR:
      return zk::serial::SetModemLine(port->Fd, TIOCM_DTR, dwFunc == SETDTR) ? TRUE : FALSE;
    case SETBREAK: result = ioctl(port->Fd, TIOCSBRK); break;
    case CLRBREAK: result = ioctl(port->Fd, TIOCCBRK); break;
    default: return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  }
  if (result != 0) {
    zk::serial::SetLastErrorOfDevice();
    return FALSE;
  }
  return TRUE;
}

BOOL GetCommModemStatus(HANDLE hFile, LPDWORD lpModemStat) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
  if (!lpModemStat) return zk::Fail(ERROR_INVALID_PARAMETER, FALSE);
  int lines = 0;
  if (ioctl(port->Fd, TIOCMGET, &lines) != 0) {
    zk::serial::SetLastErrorOfDevice();
    return FALSE;
  }
  DWORD status = 0;
  if (lines & TIOCM_CTS) status |= MS_CTS_ON;
  if (lines & TIOCM_DSR) status |= MS_DSR_ON;
  if (lines & TIOCM_RNG) status |= MS_RING_ON;
  if (lines & TIOCM_CAR) status |= MS_RLSD_ON;
  *lpModemStat = status;
  return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile) {
  std::shared_ptr<PortObject> port = LookPort(hFile);
  if (!port) {
    const INT_PTR fd = ZkFileIoToken(hFile);
    if (fd < 0) return zk::Fail(ERROR_INVALID_HANDLE, FALSE);
    if (fsync(int(fd)) != 0) {
      zk::SetLastErrorFromErrno();
      return FALSE;
    }
    return TRUE;
  }
  COMMTIMEOUTS timeouts;
  {
    std::lock_guard<std::mutex> hold(port->Lock);
    timeouts = port->Timeouts;
  }
  int queued = 0;
  if (ioctl(port->Fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return TRUE;
  const uint64_t total =
      uint64_t(timeouts.WriteTotalTimeoutMultiplier) * DWORD(queued) + timeouts.WriteTotalTimeoutConstant;
  const uint64_t deadline = total ? zk::serial::DeadlineAfter(zk::serial::Now(), total) : UINT64_MAX;
  int unsent = 0;
  return zk::serial::DrainOutput(port->Fd, deadline, &unsent) ? TRUE : zk::Fail(ERROR_TIMEOUT, FALSE);
}

}  // extern "C"
