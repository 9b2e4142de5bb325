// LockProbe: whether a script that waits gives the global lock of the
// script threads up while it waits.
//
// LockTakenDuring runs the text on the engine while another thread, 50 ms
// after the start, asks for the global lock; it answers how long after the
// start of the run that thread had it (-1 ms when it never did). A wait that
// keeps the lock shows as a time at the end of the wait, not well before it.
#pragma once

#include <gtest/gtest.h>

#include <stdint.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <windows.h>

#include "Owner.h"
#include "ScriptHarness.h"

// The global lock of the script threads.
struct GlobalLock : Owner {
  static CRITICAL_SECTION& Get() { return CriticalSection; }
};

inline std::chrono::milliseconds LockTakenDuring(ScriptEngine* engine, const char* source) {
  auto start = std::chrono::steady_clock::now();
  std::atomic<int64_t> taken(-1);
  std::thread other([&] {
    ::Sleep(50);
    ::EnterCriticalSection(&GlobalLock::Get());
    taken = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    ::LeaveCriticalSection(&GlobalLock::Get());
  });
  EXPECT_EQ(engine->Run(source), 0) << engine->Errors();
  other.join();
  return std::chrono::milliseconds(taken.load());
}
