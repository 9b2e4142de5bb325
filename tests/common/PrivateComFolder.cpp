// Gives a test program a COM folder of its own, unless its environment
// already names one.
//
// Class objects and running objects published by one test are otherwise
// seen by every other test process of the user that runs at the same time
// (the local-server transport shares one folder per user), so a test that
// asks for a running object could be handed another process's fake. The
// folder is made before main and removed, with what the transport left in
// it, when the program ends.
#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

std::string& Folder() {
  static std::string folder;
  return folder;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  remove(path);
  return 0;
}

void RemoveFolder() {
  if (!Folder().empty()) nftw(Folder().c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

const bool kPrivateComFolder = [] {
  const char* chosen = getenv("ZELK_COM_RUNDIR");
  if (chosen && *chosen) return false;
  char path[] = "/tmp/zelk-com-test-XXXXXX";  // mkdtemp makes it 0700
  if (!mkdtemp(path)) return false;
  Folder() = path;
  setenv("ZELK_COM_RUNDIR", path, 1);
  atexit(RemoveFolder);
  return true;
}();

}  // namespace
