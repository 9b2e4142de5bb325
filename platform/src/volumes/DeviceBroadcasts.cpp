// WM_DEVICECHANGE broadcasts for the drives of [Drives]: a comparison of
// each letter's folder with the mounts, now and then, and the volume
// blocks the broadcasts carry (see platform/windevice.h).
//
// A broadcast is sent to each window of the process in turn, with a time
// limit, so that a thread that does not pump cannot hold the others up; a
// window that answers after the limit still finds its block, because the
// blocks are kept, one per event and unit mask, for the process's life.
#include <windows.h>

#include "platform/windevice.h"
#include "platform/winvolume.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "volumes/DriveLetters.h"

namespace {

const DWORD kSendLimit = 5000;

struct DriveState {
  bool present = false;  // a letter of the table whose folder exists
  bool mounted = false;  // and the folder is a mount point
};
typedef std::array<DriveState, 26> States;

struct Poller {
  std::mutex lock;
  std::condition_variable changed;
  bool noted = false;
  States last;
  DWORD interval = 1000;
  bool started = false;
};

Poller& P() {
  static Poller* poller = new Poller;
  return *poller;
}

States Observe() {
  States states;
  const std::vector<ZkMountEntry> mounts = ZkMountedEntries();
  const std::array<std::string, 26> folders = zk::DriveFolders();
  for (int i = 0; i < 26; ++i) {
    const std::string& folder = folders[i];
    struct stat st;
    if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    DriveState& state = states[i];
    state.present = true;
    char real[PATH_MAX];
    const std::string where = realpath(folder.c_str(), real) ? std::string(real) : folder;
    for (const ZkMountEntry& mount : mounts)
      if (mount.mountPoint == where) state.mounted = true;
  }
  return states;
}

// The letters that went and those that came since the last comparison.
void Compare(DWORD* removed, DWORD* arrived) {
  *removed = *arrived = 0;
  const States now = Observe();
  Poller& p = P();
  std::lock_guard<std::mutex> hold(p.lock);
  if (p.noted) {
    for (int i = 0; i < 26; ++i) {
      const DriveState &was = p.last[i], &is = now[i];
      if ((was.present && !is.present) || (was.present && is.present && was.mounted && !is.mounted))
        *removed |= 1u << i;
      if ((!was.present && is.present) || (was.present && is.present && !was.mounted && is.mounted))
        *arrived |= 1u << i;
    }
  }
  p.last = now;
  p.noted = true;
}

DEV_BROADCAST_VOLUME* BlockFor(UINT event, DWORD mask) {
  static std::mutex lock;
  static auto* blocks = new std::map<std::pair<UINT, DWORD>, std::unique_ptr<DEV_BROADCAST_VOLUME>>;
  std::lock_guard<std::mutex> hold(lock);
  std::unique_ptr<DEV_BROADCAST_VOLUME>& block = (*blocks)[{event, mask}];
  if (!block) {
    block.reset(new DEV_BROADCAST_VOLUME());
    block->dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
    block->dbcv_devicetype = DBT_DEVTYP_VOLUME;
    block->dbcv_unitmask = mask;
  }
  return block.get();
}

BOOL CALLBACK CollectOwn(HWND hwnd, LPARAM list) {
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  if (process == GetCurrentProcessId()) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
  return TRUE;
}

void Broadcast(UINT event, DWORD mask) {
  DEV_BROADCAST_VOLUME* block = BlockFor(event, mask);
  std::vector<HWND> windows;
  EnumWindows(CollectOwn, reinterpret_cast<LPARAM>(&windows));
  for (HWND hwnd : windows) {
    DWORD_PTR answer = 0;
    if (IsWindow(hwnd))
      SendMessageTimeoutA(hwnd, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(block), SMTO_ABORTIFHUNG, kSendLimit,
                          &answer);
  }
}

bool PollOnce() {
  DWORD removed, arrived;
  Compare(&removed, &arrived);
  if (removed) Broadcast(DBT_DEVICEREMOVECOMPLETE, removed);
  if (arrived) Broadcast(DBT_DEVICEARRIVAL, arrived);
  return removed || arrived;
}

void Run() {
  Poller& p = P();
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(p.lock);
      if (p.interval == 0) p.changed.wait(hold, [&] { return p.interval != 0; });
      const DWORD interval = p.interval;
      p.changed.wait_for(hold, std::chrono::milliseconds(interval), [&] { return p.interval != interval; });
      if (p.interval == 0) continue;
    }
    PollOnce();
  }
}

}  // namespace

namespace zk {

void EnsureDrivePolling() {
  Poller& p = P();
  bool noted;
  {
    std::lock_guard<std::mutex> hold(p.lock);
    if (p.started) return;
    p.started = true;
    noted = p.noted;
  }
  // Note the drives as they are, so that the first comparison reports
  // changes only (unless a test's poll has noted them already).
  DWORD removed, arrived;
  if (!noted) Compare(&removed, &arrived);
  std::thread(Run).detach();
}

}  // namespace zk

extern "C" {

BOOL ZkPollDriveMounts(void) { return PollOnce() ? TRUE : FALSE; }

void ZkSetDrivePollInterval(DWORD milliseconds) {
  Poller& p = P();
  {
    std::lock_guard<std::mutex> hold(p.lock);
    p.interval = milliseconds;
  }
  p.changed.notify_all();
}

void ZkBroadcastDeviceChange(UINT event, DWORD unitMask) { Broadcast(event, unitMask); }

}  // extern "C"
