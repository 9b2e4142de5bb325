// ScriptCorpus: the end-to-end scripts under tests/scripts/run (each NAME.zk
// with the output NAME.out it must print), for the tests that run every one
// of them a way of their own.
#pragma once

#include <ctype.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

inline std::filesystem::path CorpusFolder() {
  return std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "scripts" / "run";
}

// The names of the scripts without ".zk", sorted; none when the folder is
// missing.
inline std::vector<std::string> CorpusScripts() {
  std::vector<std::string> names;
  std::error_code error;
  for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(CorpusFolder(), error))
    if (entry.path().extension() == ".zk") names.push_back(entry.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A test name made of the script's name, every character that a test name
// may not hold replaced by '_'.
inline std::string CorpusTestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name)
    if (!isalnum((unsigned char)c)) c = '_';
  return name;
}
