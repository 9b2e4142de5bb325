/*
 * Posts one message per list item from a background thread, and another when the watched folder
 * changes. Start creates the thread, Wake hands it an item count and Stop joins it; in between,
 * Run sits in a single wait on the stop event, the wake event and, while watching, the folder's
 * notification. The timeout of that wait paces the walk: short while items remain, endless once
 * they are done.
 */
#include "DetailWorker.h"

#include "platform/winchangenotify.h"

namespace folderscout {

namespace {
// Pause between two items of a walk, so that a stop or a change is seen
// quickly.
constexpr DWORD kStepMilliseconds = 3;
// Changes come in bursts (a copy writes many times): the list is told a
// while after the first one.
constexpr DWORD kChangeSettleMilliseconds = 100;
}  // namespace

DetailWorker::DetailWorker(HWND list, UINT itemsMessage, UINT changedMessage, const std::string& folder, bool watch,
                           UINT generation)
    : list_(list), itemsMessage_(itemsMessage), changedMessage_(changedMessage), folder_(folder), watch_(watch),
      generation_(generation) {
  stop_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

DetailWorker::~DetailWorker() {
  Stop();
  if (notification_ != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notification_);
  if (stop_) CloseHandle(stop_);
  if (wake_) CloseHandle(wake_);
}

bool DetailWorker::Start() {
  if (thread_ || !stop_ || !wake_) return false;
  if (watch_) {
    notification_ = FindFirstChangeNotificationA(
        folder_.c_str(), FALSE,
        FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_SIZE);
    // A folder that cannot be watched does not fail Start: the walk still runs, waiting on two
    // handles instead of three.
    watching_ = notification_ != INVALID_HANDLE_VALUE;
  }
  DWORD id = 0;
  thread_ = CreateThread(nullptr, 0, ThreadProc, this, 0, &id);
  return thread_ != 0;
}

void DetailWorker::Wake(int itemCount) {
  itemCount_ = itemCount;
  if (wake_) SetEvent(wake_);
}

void DetailWorker::Stop() {
  if (!thread_) return;
  SetEvent(stop_);
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = 0;
  // Reset only after the thread has ended; any earlier and the thread could miss the stop.
  ResetEvent(stop_);
}

DWORD WINAPI DetailWorker::ThreadProc(LPVOID self) {
  static_cast<DetailWorker*>(self)->Run();
  return 0;
}

void DetailWorker::Run() {
  int index = 0, count = 0;
  for (;;) {
    HANDLE waits[3] = {stop_, wake_, notification_};
    DWORD n = watching_ ? 3 : 2;
    DWORD timeout = index < count ? kStepMilliseconds : INFINITE;
    // With several handles signalled the lowest index is reported, so a stop wins over a wake, and
    // a wake over a change.
    DWORD result = WaitForMultipleObjects(n, waits, FALSE, timeout);
    if (result == WAIT_OBJECT_0) return;
    if (result == WAIT_OBJECT_0 + 1) {
      // Reset before the count is read: a Wake in between sets the event again and the walk
      // restarts, so no newer count is lost.
      ResetEvent(wake_);
      index = 0;
      count = itemCount_;
      continue;
    }
    if (result == WAIT_OBJECT_0 + 2) {
      if (WaitForSingleObject(stop_, kChangeSettleMilliseconds) == WAIT_OBJECT_0) return;
      PostMessageA(list_, changedMessage_, 0, generation_);
      // Without this re-arming the handle would stay signalled and the loop would post without
      // end.
      if (!FindNextChangeNotification(notification_)) {
        // The folder itself went away: the list finds out by its refresh.
        watching_ = false;
      }
      continue;
    }
    if (result == WAIT_TIMEOUT && index < count) {
      PostMessageA(list_, itemsMessage_, static_cast<WPARAM>(index), generation_);
      ++index;
      continue;
    }
    if (result == WAIT_FAILED) return;
  }
}

}  // namespace folderscout
