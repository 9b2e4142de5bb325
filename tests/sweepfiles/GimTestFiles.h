// A scratch folder of one test with files written byte for byte, and the
// record of one read that frees itself.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "GimCurveRecord.h"

namespace gimtest {

class ScratchFolder {
 public:
  ScratchFolder() {
    char pattern[] = "/tmp/gimtest-XXXXXX";
    const char* made = mkdtemp(pattern);
    Folder = made ? made : "/tmp";
  }
  ~ScratchFolder() {
    const std::string command = "rm -rf '" + Folder + "'";
    if (system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << Folder;
  }
  std::string Path(const std::string& name) const { return Folder + "/" + name; }
  // Writes the bytes as the named file; its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << bytes;
    return Path(name);
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

  std::string Folder;
};

struct Record {
  Record() { GimInit(R); }
  ~Record() { GimReset(R); }
  GimCurveRecord R;
};

// Little-endian fields.
inline std::string I16(int v) { return std::string{static_cast<char>(v & 0xff), static_cast<char>((v >> 8) & 0xff)}; }
inline std::string F32(float f) {
  uint32_t bits;
  memcpy(&bits, &f, 4);
  std::string s;
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((bits >> (8 * i)) & 0xff));
  return s;
}

}  // namespace gimtest
