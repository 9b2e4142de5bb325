// What the watcher tests share: a sink that writes down every call it gets,
// the Windows form of a temporary folder, and a message pump that runs until
// a condition holds.
//
// The recording sink keeps its calls as lines ("added a.txt", "renamed
// a.tmp a.txt", "started 0 ", "ask 1 a.txt ") with the watched folder cut
// from the front of every path, so that expectations read like the change.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "ChangeSink.h"
#include "TestFiles.h"

class RecordingSink : public ChangeSink {
 public:
  explicit RecordingSink(std::string prefix = std::string()) : Prefix(std::move(prefix)) {}
  ~RecordingSink() override { EndWatches(); }

  void OnFileAdded(const char* path) override { Note("added " + CutPath(path)); }
  void OnFileRemoved(const char* path) override { Note("removed " + CutPath(path)); }
  void OnFileNameChanged(const char* oldPath, const char* newPath) override {
    Note("renamed " + CutPath(oldPath) + " " + CutPath(newPath));
  }
  void OnFileModified(const char* path) override { Note("modified " + CutPath(path)); }
  void OnReadDirectoryChangesError(DWORD error, const char* directory) override {
    Note("error " + std::to_string(error) + " " + Cut(directory));
  }
  void OnWatchStarted(DWORD status, const char* directory) override {
    Note("started " + std::to_string(status) + " " + Cut(directory));
  }
  void OnWatchStopped(const char* directory) override {
    Note("stopped " + Cut(directory));
    if (ThrowOnStop) throw 1;
  }
  bool OnFilterNotification(int kind, const char* first, const char* second) override {
    Note("ask " + std::to_string(kind) + " " + CutPath(first) + " " + CutPath(second));
    return Answer(kind, first ? first : "");
  }

  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> hold(Guard);
    return Lines;
  }
  size_t Count(const std::string& line) {
    size_t n = 0;
    for (const std::string& each : Calls()) n += each == line;
    return n;
  }
  bool Has(const std::string& line) { return Count(line) > 0; }
  // The threads the calls came on.
  std::vector<DWORD> Threads() {
    std::lock_guard<std::mutex> hold(Guard);
    return CallThreads;
  }
  void Clear() {
    std::lock_guard<std::mutex> hold(Guard);
    Lines.clear();
    CallThreads.clear();
  }

  std::string Prefix;
  std::function<bool(int, const std::string&)> Answer = [](int, const std::string&) { return true; };
  bool ThrowOnStop = false;

 private:
  // A directory comes as the watch was asked for; the paths of changes come
  // in their native form, so only that form of the prefix is cut from them.
  std::string Cut(const char* path) const { return CutOff(path, Prefix); }
  std::string CutPath(const char* path) const {
    std::string native = ZkNativePath(Prefix.c_str());
    if (!native.empty() && native.back() != '/') native += '/';
    return CutOff(path, Prefix.empty() ? Prefix : native);
  }
  static std::string CutOff(const char* path, const std::string& prefix) {
    std::string text = path ? path : "";
    if (!prefix.empty() && text.compare(0, prefix.size(), prefix) == 0) text.erase(0, prefix.size());
    return text;
  }
  void Note(const std::string& line) {
    std::lock_guard<std::mutex> hold(Guard);
    Lines.push_back(line);
    CallThreads.push_back(GetCurrentThreadId());
  }

  std::mutex Guard;
  std::vector<std::string> Lines;
  std::vector<DWORD> CallThreads;
};

// Dispatches this thread's messages until the condition holds or the time
// is up; answers the condition.
inline bool PumpUntil(const std::function<bool()>& done, DWORD milliseconds = 5000) {
  const DWORD start = GetTickCount();
  for (;;) {
    MSG message;
    while (PeekMessageA(&message, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageA(&message);
    }
    if (done()) return true;
    if (GetTickCount() - start > milliseconds) return false;
    Sleep(5);
  }
}

// Pumps for a while, for expectations that something does not come.
inline void PumpFor(DWORD milliseconds) {
  PumpUntil([] { return false; }, milliseconds);
}

// "C:\tmp\zelk-test-XXXXXX\": the folder as a script names it.
inline std::string WindowsForm(const std::string& native) {
  std::string path = "C:" + native;
  for (char& c : path)
    if (c == '/') c = '\\';
  if (path.back() != '\\') path += '\\';
  return path;
}
