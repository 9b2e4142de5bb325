// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends. Tests run in parallel processes, so none shares a path.
#ifndef ZELK_TESTS_PLATFORM_TEMPFOLDER_H
#define ZELK_TESTS_PLATFORM_TEMPFOLDER_H

#include <ftw.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/zelk-platform-XXXXXX";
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
  void Write(const std::string& name, const std::string& content) const {
    FILE* file = fopen((*this / name).c_str(), "wb");
    if (!file) return;
    fwrite(content.data(), 1, content.size(), file);
    fclose(file);
  }

  // The content of the file `name` inside the folder ("" when missing).
  std::string Read(const std::string& name) const {
    std::string content;
    FILE* file = fopen((*this / name).c_str(), "rb");
    if (!file) return content;
    char block[4096];
    size_t n;
    while ((n = fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
    fclose(file);
    return content;
  }

 private:
  static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return remove(path); }

  std::string path_;
};

#endif
