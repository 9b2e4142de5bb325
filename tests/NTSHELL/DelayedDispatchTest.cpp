// Delayed dispatch: each slot call becomes a notice that the hidden window
// (or the message thread) runs through the watch's filters into the
// caller's sink; the watch-stopped call waits for its dispatch, boundedly.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "DelayedChangeSink.h"
#include "WatcherTestSupport.h"
#include "platform/testhooks.h"

namespace {

constexpr char kDirectory[] = "C:\\w\\";

// A delayed sink around a recording sink, the way a watch makes one.
struct Delayed {
  Delayed(DWORD flags, const char* include, const char* exclude, BYTE window = 1) {
    Sink = new RecordingSink(kDirectory);
    Sink->AddRef();  // the reference a watch hands over
    Carrier = new DelayedChangeSink(Sink, window, include, exclude, flags);
    Carrier->SetPartialPathOffset(kDirectory);
  }
  ~Delayed() {
    PumpFor(20);  // notices still queued hold the carrier
    Carrier->Release();
    Sink->Release();
  }
  RecordingSink* Sink;
  DelayedChangeSink* Carrier;
};

// The same changes for every case, the stop from another thread since it
// waits for this one to dispatch it.
void Feed(DelayedChangeSink* carrier) {
  carrier->OnWatchStarted(0, kDirectory);
  carrier->OnFileAdded("/w/b.txt");
  carrier->OnFileAdded("/w/d.TXT");
  carrier->OnFileAdded("/w/sub/x.txt");
  carrier->OnFileNameChanged("/w/a.tmp", "/w/a.txt");
  carrier->OnFileModified("/w/c.log");
  carrier->OnReadDirectoryChangesError(1022, kDirectory);
  bool stopped = false;
  std::thread stopper([&] {
    carrier->OnWatchStopped(kDirectory);
    stopped = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return stopped; }));
  stopper.join();
}

TEST(DelayedDispatch, FilterFlagsAndPatterns) {
  const struct {
    const char* what;
    DWORD flags;
    const char* include;
    const char* exclude;
    std::vector<std::string> calls;
  } cases[] = {
      {"225: file events only, no pattern, never asked",
       225,
       "*.none",
       nullptr,
       {"added b.txt", "added d.TXT", "added sub/x.txt", "renamed a.tmp a.txt", "modified c.log", "error 1022 "}},
      {"40: file names, case-sensitive; a rename passes by its new name",
       40,
       "*.txt;*.log",
       nullptr,
       {"started 0 ", "added b.txt", "added sub/x.txt", "renamed a.tmp a.txt", "modified c.log", "error 1022 ",
        "stopped "}},
      {"36: the path below the watched folder",
       36,
       "sub/*",
       nullptr,
       {"started 0 ", "added sub/x.txt", "error 1022 ", "stopped "}},
      {"256: a bit without meaning suppresses nothing, the sink decides",
       256,
       nullptr,
       nullptr,
       {"started 0 ", "ask 1 b.txt ", "added b.txt", "ask 1 d.TXT ", "ask 1 sub/x.txt ", "added sub/x.txt",
        "ask 4 a.tmp a.txt", "renamed a.tmp a.txt", "ask 3 c.log ", "modified c.log", "error 1022 ", "stopped "}},
      {"17: asked first, then passed without patterns",
       17,
       "*.none",
       nullptr,
       {"started 0 ", "ask 1 b.txt ", "added b.txt", "ask 1 d.TXT ", "ask 1 sub/x.txt ", "added sub/x.txt",
        "ask 4 a.tmp a.txt", "renamed a.tmp a.txt", "ask 3 c.log ", "modified c.log", "error 1022 ", "stopped "}},
      {"8 with an exclude list: dropped before the sink is asked",
       8 | 64 | 128,
       nullptr,
       "*.log;*.tmp",
       {"ask 1 b.txt ", "added b.txt", "ask 1 d.TXT ", "ask 1 sub/x.txt ", "added sub/x.txt", "ask 4 a.tmp a.txt",
        "renamed a.tmp a.txt", "error 1022 "}},
  };
  for (const auto& c : cases) {
    Delayed delayed(c.flags, c.include, c.exclude);
    delayed.Sink->Answer = [](int, const std::string& first) { return first.find("d.TXT") == std::string::npos; };
    Feed(delayed.Carrier);
    PumpFor(30);
    EXPECT_EQ(delayed.Sink->Calls(), c.calls) << c.what;
    for (DWORD thread : delayed.Sink->Threads()) EXPECT_EQ(thread, GetCurrentThreadId()) << c.what;
  }
}

TEST(DelayedDispatch, MessageThreadDeliversOnItsOwnThread) {
  Delayed delayed(256, nullptr, nullptr, 0);
  delayed.Carrier->OnFileAdded("/w/a");
  delayed.Carrier->OnWatchStopped(kDirectory);  // the message thread pumps by itself
  EXPECT_TRUE(PumpUntil([&] { return delayed.Sink->Calls().size() == 3; }));
  EXPECT_EQ(delayed.Sink->Calls(), (std::vector<std::string>{"ask 1 a ", "added a", "stopped "}));
  for (DWORD thread : delayed.Sink->Threads()) EXPECT_NE(thread, GetCurrentThreadId());
}

TEST(DelayedDispatch, HiddenWindowOfTheHost) {
  {
    Delayed first(225, nullptr, nullptr);
    Delayed second(225, nullptr, nullptr);
    const HWND window = FindWindowA("Delayed_Message_Sender", "DelayedWnd");
    ASSERT_NE(window, HWND(0));
    EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
    WNDCLASSA type = {};
    ASSERT_TRUE(GetClassInfoA(GetModuleHandleA(nullptr), "Delayed_Message_Sender", &type));
    EXPECT_EQ(type.style, 0u);
    EXPECT_EQ(type.hbrBackground, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // Message 0x8400 without a notice is answered 0 and does nothing.
    EXPECT_EQ(SendMessageA(window, 0x8400, 0, 0), 0);
  }
  // The last sender takes the window with it.
  EXPECT_EQ(FindWindowA("Delayed_Message_Sender", "DelayedWnd"), HWND(0));
}

TEST(DelayedDispatch, ThrowingStopHandlerStillReleasesTheWorker) {
  Delayed delayed(0, nullptr, nullptr);
  delayed.Sink->ThrowOnStop = true;
  ZkClearUiLog();
  bool stopped = false;
  std::thread stopper([&] {
    delayed.Carrier->OnWatchStopped(kDirectory);
    stopped = true;
  });
  EXPECT_TRUE(PumpUntil([&] { return stopped; }, 3000));
  stopper.join();
  EXPECT_EQ(delayed.Sink->Calls(), std::vector<std::string>{"stopped "});
  // Two default beeps, which headless runs write to the UI log.
  char log[256];
  ZkGetUiLog(log, sizeof log);
  EXPECT_STREQ(log, "beep type=0x00000000\nbeep type=0x00000000\n");
}

TEST(DelayedDispatch, StopWaitIsBoundedWhenNobodyPumps) {
  DelayedChangeSink::SetStoppedWait(50, 2);
  Delayed delayed(0, nullptr, nullptr);
  const DWORD start = GetTickCount();
  delayed.Carrier->OnWatchStopped(kDirectory);  // this thread is the one that would dispatch
  EXPECT_LT(GetTickCount() - start, 2000u);
  // A notice that comes after its sink was taken out is dropped.
  ChangeSink* sink = delayed.Carrier->TakeSink();
  PumpFor(30);
  EXPECT_TRUE(delayed.Sink->Calls().empty());
  sink->Release();
  DelayedChangeSink::SetStoppedWait(5000, 6);
}

TEST(DelayedDispatch, PartialPathOffset) {
  const struct {
    DWORD flags;
    const char* directory;
    DWORD offset;
  } cases[] = {{4, "C:\\w\\", 3}, {4, "C:\\w", 3}, {36, "C:\\long\\name", 11}, {4, "/long/name/", 11}, {8, "C:\\w\\", 0}};
  for (const auto& c : cases) {
    Delayed delayed(c.flags, nullptr, nullptr);
    delayed.Carrier->SetPartialPathOffset(c.directory);
    EXPECT_EQ(delayed.Carrier->PartialPathOffset(), c.offset) << c.flags << " " << c.directory;
  }
}

}  // namespace
