// A small writer of compressed files, the fixtures of the expander's and
// the installer's tests. It writes the header of the layer's compressed
// files (platform/src/lz/LzFormat.h) and greedy tokens: at each byte the
// longest earlier run of 3 to 18 bytes within the last 4095 is copied,
// else the byte is written as it is. The copies never reach back into the
// blank-filled ring before the data, so a file made here expands to the
// same bytes under any reader of the format (msexpand is the one the tests
// compare with).
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace zktest {

inline std::string CompressBytes(const std::string& data, char lastChar) {
  constexpr size_t kRing = 4096, kStart = kRing - 16, kMin = 3, kMax = 18, kReach = kRing - 1;
  std::string out = {'S', 'Z', 'D', 'D', '\x88', '\xF0', '\x27', '\x33', 'A', lastChar};
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((data.size() >> shift) & 0xFF);

  std::unordered_map<uint32_t, std::vector<size_t>> seen;  // three bytes -> where they began
  auto key = [&](size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 | uint32_t(uint8_t(data[at + 2])) << 16;
  };
  size_t controlAt = 0;
  int tokens = 8;
  size_t i = 0;
  while (i < data.size()) {
    if (tokens == 8) {
      controlAt = out.size();
      out += '\0';
      tokens = 0;
    }
    size_t bestLength = 0, bestFrom = 0;
    if (i + kMin <= data.size()) {
      auto found = seen.find(key(i));
      if (found != seen.end()) {
        const std::vector<size_t>& starts = found->second;
        for (size_t n = starts.size(); n-- > 0 && i - starts[n] <= kReach;) {
          size_t length = 0;
          while (length < kMax && i + length < data.size() && data[starts[n] + length] == data[i + length]) ++length;
          if (length > bestLength) bestLength = length, bestFrom = starts[n];
        }
      }
    }
    size_t step = 1;
    if (bestLength >= kMin) {
      const size_t position = (kStart + bestFrom) % kRing;
      out += static_cast<char>(position & 0xFF);
      out += static_cast<char>(((position >> 4) & 0xF0) | (bestLength - kMin));
      step = bestLength;
    } else {
      out[controlAt] = static_cast<char>(out[controlAt] | (1 << tokens));
      out += data[i];
    }
    ++tokens;
    for (size_t end = i + step; i < end; ++i)
      if (i + kMin <= data.size()) seen[key(i)].push_back(i);
  }
  return out;
}

// What msexpand makes of the file (standard input to standard output), or
// false when it cannot be run.
inline bool ExpandWithMsexpand(const std::string& path, std::string& expanded) {
  expanded.clear();
  const std::string command = "msexpand < '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  char block[4096];
  size_t got;
  while ((got = fread(block, 1, sizeof block, pipe)) > 0) expanded.append(block, got);
  return pclose(pipe) == 0;
}

inline bool HaveMsexpand() { return system("command -v msexpand > /dev/null 2>&1") == 0; }

}  // namespace zktest
