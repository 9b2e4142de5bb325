// The watcher engine on real temporary folders: what WatchDirectory
// answers, how watches replace, stop and end each other, and what reaches a
// sink when files change, a folder goes away or changes flood in.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "DelayedChangeSink.h"
#include "WatcherEngine.h"
#include "WatcherTestSupport.h"
#include "platform/testhooks.h"
#include "platform/windirwatch.h"

namespace {

// Runs a WatcherEngine over a fresh temporary folder and checks its answers together with the
// calls a recording sink has written down. A test starts a watch, changes files through native
// calls, then mostly pumps this thread's messages until the expected line appears, since an engine
// made with 1 as its first argument delivers during that pumping. An engine made with 0 delivers
// on another thread and needs no pump. The flags given to the engine decide whether started and
// stopped notices come at all, so tests about order or lifetime use kEverything.
constexpr DWORD kNames = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME;
constexpr DWORD kNamesAndWrites = kNames | FILE_NOTIFY_CHANGE_LAST_WRITE;
// No patterns, never asked, both the started and the stopped notices.
constexpr DWORD kEverything = 1 | 32;

// Append mode creates a missing file and leaves an existing one's content alone; with the default
// empty content nothing is written, so a new file gives a name change without data. A failed open
// ends only this helper, not the calling test, which then fails at its next wait.
void Touch(const std::string& path, const char* content = "") {
  FILE* file = fopen(path.c_str(), "ab");
  ASSERT_NE(file, nullptr) << path;
  fputs(content, file);
  fclose(file);
}

// A recording sink owned the way a script's sink is: ended with
// EndWatches and Release.
struct OwnedSink {
  explicit OwnedSink(const std::string& prefix) : Sink(new RecordingSink(prefix)) {}
  ~OwnedSink() { End(); }
  // May be called early by a test and again by the destructor: the null pointer makes the second
  // call do nothing, so the reference is released once. The watches end before Release, while the
  // object is still there to take their last notices.
  void End() {
    if (!Sink) return;
    Sink->EndWatches();
    Sink->Release();
    Sink = nullptr;
  }
  RecordingSink* operator->() { return Sink; }
  RecordingSink* Sink;
};

class WatcherEngineTest : public ::testing::Test {
 protected:
  // Members are built in the order declared, so Folder exists before Dir is made from it and Dir
  // before it becomes the sink's prefix. They go in reverse, which ends the sink's watches while
  // the folder object still lives.
  WatcherEngineTest() : Dir(WindowsForm(Folder.Path())), Sink(Dir) {}
  TempFolder Folder;
  std::string Dir;  // the folder as a script names it, with its backslash
  OwnedSink Sink;
};

TEST_F(WatcherEngineTest, RefusedWatchesLeaveNothing) {
  Touch(Folder / "file");
  // 87 is ERROR_INVALID_PARAMETER, for arguments refused as such; 161 is ERROR_BAD_PATHNAME, for a
  // well-formed path that is no folder.
  const struct {
    const char* what;
    std::string directory;
    DWORD filter;
    bool sink;
    DWORD error;
  } cases[] = {
      {"empty directory", "", kNames, true, 87},   {"filter 0", Dir, 0, true, 87},
      {"no sink", Dir, kNames, false, 87},         {"missing folder", Dir + "missing\\", kNames, true, 161},
      {"a file", Dir + "file", kNames, true, 161},
  };
  WatcherEngine engine(1, 225);
  for (const auto& c : cases) {
    // Cleared for each case, or the 87 left by one refusal would satisfy the check of the next.
    SetLastError(0);
    EXPECT_EQ(
        engine.WatchDirectory(c.directory.c_str(), c.filter, c.sink ? Sink.Sink : nullptr, FALSE, nullptr, nullptr),
        c.error)
        << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_FALSE(engine.IsWatching(Dir.c_str()));
  EXPECT_FALSE(engine.UnwatchAll());  // no worker was ever started
}

// Each change waits until the one before it has been recorded, so the events cannot merge or
// arrive in doubt. The write filter is needed for the "modified" line; the two names of the rename
// must come as one call.
TEST_F(WatcherEngineTest, FileEventsWithTheScriptDefaults) {
  WatcherEngine engine(1, 225);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNamesAndWrites, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  Touch(Folder / "a.txt");
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("added a.txt"); }));
  Touch(Folder / "a.txt", "more");
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("modified a.txt"); }));
  ASSERT_EQ(0, rename((Folder / "a.txt").c_str(), (Folder / "b.txt").c_str()));
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("renamed a.txt b.txt"); }));
  ASSERT_EQ(0, unlink((Folder / "b.txt").c_str()));
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("removed b.txt"); }));
  EXPECT_EQ(Sink->ChangedDirectory(), Dir);
  // In the loop below, rfind(word, 0) gives 0 only when the call begins with that word, so three
  // nonzero answers mean none of the three notices.
  EXPECT_TRUE(engine.UnwatchAll());
  // 225 makes neither a started nor a stopped notice and never asks.
  for (const std::string& call : Sink->Calls())
    EXPECT_TRUE(call.rfind("started", 0) && call.rfind("stopped", 0) && call.rfind("ask", 0)) << call;
  // With 1 as the engine's first argument, the calls come on the thread that pumps, which is this
  // one.
  for (DWORD thread : Sink->Threads()) EXPECT_EQ(thread, GetCurrentThreadId());
  EXPECT_FALSE(engine.UnwatchAll());
}

TEST_F(WatcherEngineTest, WatchingAgainReplacesTheWatch) {
  WatcherEngine engine(1, kEverything);
  OwnedSink second(Dir);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, second.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_TRUE(PumpUntil([&] { return second->Has("started 0 "); }));
  // The first sink has both its notices by the time the second has its started one. The lines end
  // in a space because the sink cuts its prefix, here the whole directory, from the text.
  EXPECT_EQ(Sink->Calls(), (std::vector<std::string>{"started 0 ", "stopped "}));
  // Losing its only watch also detaches the sink from the engine.
  EXPECT_EQ(Sink->Engine(), nullptr);
  EXPECT_EQ(second->Engine(), &engine);
  Touch(Folder / "x");
  ASSERT_TRUE(PumpUntil([&] { return second->Has("added x"); }));
  EXPECT_FALSE(Sink->Has("added x"));
  EXPECT_TRUE(engine.Unwatch(Dir.c_str()));
  EXPECT_FALSE(engine.Unwatch(Dir.c_str()));  // one record only
}

TEST_F(WatcherEngineTest, DirectoriesCompareWithoutCase) {
  WatcherEngine engine(1, 225);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  std::string upper = Dir, lower = Dir;
  for (char& c : upper) c = static_cast<char>(toupper(c));
  for (char& c : lower) c = static_cast<char>(tolower(c));
  EXPECT_TRUE(engine.IsWatching(upper.c_str()));
  EXPECT_TRUE(engine.IsWatching(lower.c_str()));
  // Only letter case is ignored; otherwise the text must match the directory as it was given.
  EXPECT_FALSE(engine.IsWatching(upper.substr(0, upper.size() - 1).c_str()));  // no trailing backslash
  EXPECT_TRUE(engine.Unwatch(upper.c_str()));
  EXPECT_FALSE(engine.IsWatching(Dir.c_str()));
}

TEST_F(WatcherEngineTest, FilterFlagsReachOnlyLaterWatches) {
  WatcherEngine engine(1, 225);
  // The setter answers the flags it replaces. Zero is not kept as such: it reads back as 8.
  EXPECT_EQ(engine.SetFilterFlags(0), 225u);
  EXPECT_EQ(engine.GetFilterFlags(), 8u);
  EXPECT_EQ(engine.SetFilterFlags(225), 8u);
  ASSERT_EQ(0, mkdir((Folder / "a").c_str(), 0755));
  ASSERT_EQ(0, mkdir((Folder / "b").c_str(), 0755));
  ASSERT_EQ(engine.WatchDirectory((Dir + "a\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  engine.SetFilterFlags(kEverything);
  ASSERT_EQ(engine.WatchDirectory((Dir + "b\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  EXPECT_TRUE(engine.UnwatchAll());
  // Gives a notice wrongly made for a time to arrive before the list is compared.
  PumpFor(20);
  // Folder a is stopped after the flags changed and still gives no notice, so a watch keeps the
  // flags it was started with.
  EXPECT_EQ(Sink->Calls(), (std::vector<std::string>{"started 0 b\\", "stopped b\\"}));
}

TEST_F(WatcherEngineTest, EndedSinkTakesOnlyItsWatches) {
  WatcherEngine engine(1, 225);
  // Declared after the engine, so it is ended first, while the engine it is watched by still
  // exists.
  OwnedSink other(Dir);
  for (const char* name : {"a", "b", "c"}) ASSERT_EQ(0, mkdir((Folder / name).c_str(), 0755));
  ASSERT_EQ(engine.WatchDirectory((Dir + "a\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_EQ(engine.WatchDirectory((Dir + "b\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_EQ(engine.WatchDirectory((Dir + "c\\").c_str(), kNames, other.Sink, FALSE, nullptr, nullptr), 0u);
  EXPECT_EQ(Sink->WatchCount(), 2);
  Sink.End();
  EXPECT_FALSE(engine.IsWatching((Dir + "a\\").c_str()));
  EXPECT_FALSE(engine.IsWatching((Dir + "b\\").c_str()));
  EXPECT_TRUE(engine.IsWatching((Dir + "c\\").c_str()));
  Touch(Folder / "c/x");
  EXPECT_TRUE(PumpUntil([&] { return other->Has("added c/x"); }));
  // End has set the pointer to null, so this call passes a null sink and must answer false.
  EXPECT_FALSE(engine.UnwatchSink(Sink.Sink));
}

TEST_F(WatcherEngineTest, SinkServesOneEngineAtATime) {
  WatcherEngine first(1, 225), second(1, 225);
  ASSERT_EQ(0, mkdir((Folder / "a").c_str(), 0755));
  ASSERT_EQ(0, mkdir((Folder / "b").c_str(), 0755));
  ASSERT_EQ(first.WatchDirectory((Dir + "a\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  // Taking the sink into a second engine ends the watches it had in the first, so its count is 1
  // afterwards, not 2.
  ASSERT_EQ(second.WatchDirectory((Dir + "b\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  EXPECT_FALSE(first.IsWatching((Dir + "a\\").c_str()));
  EXPECT_TRUE(second.IsWatching((Dir + "b\\").c_str()));
  EXPECT_EQ(Sink->Engine(), &second);
  EXPECT_EQ(Sink->WatchCount(), 1);
}

TEST_F(WatcherEngineTest, SubtreeNamesAreRelativeAndPatternsApply) {
  WatcherEngine engine(1, 4 | 32);
  ASSERT_EQ(0, mkdir((Folder / "sub").c_str(), 0755));
  // The pattern is written with a backslash and matched against the path below the watched folder,
  // while the sink records the native form, "sub/x.txt".
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, TRUE, "sub\\*", nullptr), 0u);
  // Made before the file that matches, so a report of it would be due by the time the other one is
  // seen.
  Touch(Folder / "top.txt");
  Touch(Folder / "sub/x.txt");
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("added sub/x.txt"); }));
  PumpFor(50);
  EXPECT_FALSE(Sink->Has("added top.txt"));
}

TEST_F(WatcherEngineTest, DeletedFolderEndsTheWatchWithOneError) {
  WatcherEngine engine(1, kEverything);
  ASSERT_EQ(0, mkdir((Folder / "w").c_str(), 0755));
  ASSERT_EQ(engine.WatchDirectory((Dir + "w\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_EQ(0, rmdir((Folder / "w").c_str()));
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("error 2 w\\"); }));
  PumpFor(100);
  // The extra pumping above would show a repeat. The watch is dropped without any Unwatch, and
  // error 2 is the last the sink hears of it.
  EXPECT_EQ(Sink->Count("error 2 w\\"), 1u);
  EXPECT_FALSE(engine.IsWatching((Dir + "w\\").c_str()));
  EXPECT_EQ(Sink->Engine(), nullptr);
}

TEST_F(WatcherEngineTest, FloodGivesLostEventsOnceAndTheWatchGoesOn) {
  WatcherEngine engine(1, kEverything);
  ASSERT_EQ(0, mkdir((Folder / "a").c_str(), 0755));
  ASSERT_EQ(0, mkdir((Folder / "b").c_str(), 0755));
  ASSERT_EQ(engine.WatchDirectory((Dir + "a\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  ASSERT_EQ(engine.WatchDirectory((Dir + "b\\").c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  // Stopping b from another thread holds the worker in b's stopped notice
  // until this thread dispatches it; meanwhile a's changes pile up past
  // what the system keeps.
  std::atomic<bool> stopped(false);
  std::thread stopper([&] {
    engine.Unwatch((Dir + "b\\").c_str());
    stopped = true;
  });
  // Time for the worker to take up the stop and block; this thread must not pump yet, or the
  // worker would go on reading a's changes.
  Sleep(100);
  for (int i = 0; i < 4500; ++i) Touch(Folder / ("a/f" + std::to_string(i)));
  // Pumping delivers b's stopped notice and frees the worker. Joining first would block the very
  // thread whose dispatch the stopper is waiting for.
  ASSERT_TRUE(PumpUntil([&] { return stopped.load(); }, 20000));
  stopper.join();
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("error 1022 a\\"); }));
  Touch(Folder / "a/after");
  ASSERT_TRUE(PumpUntil([&] { return Sink->Has("added a/after"); }));
  // 1022 is ERROR_NOTIFY_ENUM_DIR: changes were lost and the folder must be read anew. It comes
  // once for the whole flood, and the later file shows that the watch survived it.
  EXPECT_EQ(Sink->Count("error 1022 a\\"), 1u);
  EXPECT_TRUE(engine.IsWatching((Dir + "a\\").c_str()));
}

TEST_F(WatcherEngineTest, NoWatchToBeHadFailsTheStart) {
  WatcherEngine engine(1, 225);
  ASSERT_EQ(0, mkdir((Folder / "sub").c_str(), 0755));
  // The subtree holds two folders, Dir and sub, so a cap of one cannot cover it and the start
  // fails with 1816, ERROR_NOT_ENOUGH_QUOTA.
  ZkSetDirectoryWatchCap(1);
  const DWORD result = engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, TRUE, nullptr, nullptr);
  // Lifted before the result is checked, so that a failed check cannot leave the cap in place for
  // other tests; the last call here needs it gone too.
  ZkSetDirectoryWatchCap(0);
  EXPECT_EQ(result, 1816u);
  EXPECT_FALSE(engine.IsWatching(Dir.c_str()));
  EXPECT_EQ(Sink->Engine(), nullptr);
  EXPECT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, TRUE, nullptr, nullptr), 0u);
}

TEST_F(WatcherEngineTest, StopEndsWhileTheDispatchThreadNeverPumps) {
  // A static setting that outlives this test, hence the second call further down, which puts
  // larger values in place for the tests that follow.
  DelayedChangeSink::SetStoppedWait(50, 2);
  WatcherEngine engine(1, kEverything);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  // This thread owns the hidden window and does not pump while another
  // thread stops the watch.
  const DWORD start = GetTickCount();
  std::thread stopper([&] { EXPECT_TRUE(engine.Unwatch(Dir.c_str())); });
  stopper.join();
  // The unsigned difference stays right even if the tick count wraps between the two readings.
  EXPECT_LT(GetTickCount() - start, 3000u);
  EXPECT_FALSE(engine.IsWatching(Dir.c_str()));
  DelayedChangeSink::SetStoppedWait(5000, 6);
  PumpFor(20);  // the late notice finds its sink taken out
  EXPECT_FALSE(Sink->Has("stopped "));
}

TEST_F(WatcherEngineTest, StopKeepsAQuitForTheThreadsLoop) {
  WatcherEngine engine(1, kEverything);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  PostQuitMessage(7);
  // The stopped notice is recorded without any pumping by the test, so Unwatch dispatches messages
  // itself while it waits. The quit already in the queue must come out of that loop again with its
  // exit code, 7, or the thread's own loop would never end.
  EXPECT_TRUE(engine.Unwatch(Dir.c_str()));
  EXPECT_TRUE(Sink->Has("stopped "));
  MSG message;
  ASSERT_TRUE(PeekMessageA(&message, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(message.wParam, 7u);
}

TEST_F(WatcherEngineTest, MessageThreadDispatchAndANewWorkerAfterUnwatchAll) {
  WatcherEngine engine(0, 225);
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  EXPECT_TRUE(engine.UnwatchAll());
  // UnwatchAll ended everything, yet the same engine must be able to start a watch again.
  ASSERT_EQ(engine.WatchDirectory(Dir.c_str(), kNames, Sink.Sink, FALSE, nullptr, nullptr), 0u);
  Touch(Folder / "n");
  // Sleeps instead of pumping, because a pump here would hide a delivery that depends on this
  // thread.
  const DWORD start = GetTickCount();
  while (!Sink->Has("added n") && GetTickCount() - start < 5000) Sleep(5);  // nothing pumped here
  EXPECT_TRUE(Sink->Has("added n"));
  for (DWORD thread : Sink->Threads()) EXPECT_NE(thread, GetCurrentThreadId());
}

}  // namespace
