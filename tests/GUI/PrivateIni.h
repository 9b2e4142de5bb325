// PrivateIni: a run-time ini file of the test's own.
//
// Script windows keep their default font and their placements in the run
// time's ini file. A test points the run time at a fresh zelk.ini in a
// folder of its own under /tmp, and takes both away afterwards, so that no
// test sees what another one wrote.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "Owner.h"

struct PrivateIni {
  // Makes the folder, /tmp/PREFIX and six random characters, and points
  // the run time at its zelk.ini; false when the folder cannot be made.
  bool MakeIni(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
    if (!mkdtemp(&pattern[0])) return false;
    IniFolder = pattern;
    IniPath = IniFolder + "/zelk.ini";
    Owner::SetIniFileName(IniPath.c_str());
    return true;
  }
  void RemoveIni() {
    Owner::SetIniFileName(nullptr);
    remove(IniPath.c_str());
    rmdir(IniFolder.c_str());
  }
  std::string IniText() const {
    std::ifstream in(IniPath, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }
  std::string IniFolder, IniPath;
};
