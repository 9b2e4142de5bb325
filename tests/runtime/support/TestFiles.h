// TestFiles: the files and folders a test works with.
//
// `TempFolder` is a fresh folder under /tmp for one test, removed with
// everything in it when the test ends; tests run in parallel processes, so
// none shares a path. `TempPath` names a file in the test framework's
// temporary folder that carries the process id, for a path that must not
// exist (an absent ini file) or that one test alone writes. `ReadFile`
// answers a file's whole content ("" when it cannot be read) and
// `ProgramFolder` the folder of the test program, where the build puts the
// libraries the tests load.
//
// Header only: the platform tests use it without the run time.
#pragma once

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

// The whole content of the file ("" when it is missing or unreadable).
inline std::string ReadFile(const std::string& path) {
  std::string content;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return content;
  char block[4096];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
  fclose(file);
  return content;
}

// Writes the text as the whole content of the file; whether it could.
inline bool WriteFile(const std::string& path, const std::string& content) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = fwrite(content.data(), 1, content.size(), file) == content.size();
  return fclose(file) == 0 && written;
}

// The test program's folder, with a trailing '/'.
inline std::string ProgramFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(0, path, sizeof path);
  std::string folder(path, n);
  return folder.substr(0, folder.find_last_of('/') + 1);
}

// "TEMPDIR/TAG_PID_NAME": a path of this test process alone.
inline std::string TempPath(const char* tag, const char* name) {
  return ::testing::TempDir() + tag + "_" + std::to_string(GetCurrentProcessId()) + "_" + name;
}

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/zelk-test-XXXXXX";
    path_ = mkdtemp(pattern) ? pattern : "";
  }
  ~TempFolder() {
    if (!path_.empty()) nftw(path_.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  // Writes `content` to the file `name` inside the folder.
  void Write(const std::string& name, const std::string& content) const { WriteFile(*this / name, content); }

  // The content of the file `name` inside the folder ("" when missing).
  std::string Read(const std::string& name) const { return ReadFile(*this / name); }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

  std::string path_;
};
