// The native partner of a DirIterator: the open directory search, or none,
// and the directory it searches, kept in the native form with a closing
// '/' once set (empty before, where a mask is looked up relative to the
// process's current folder). Also the two conversions the handlers make:
// a script's path into that directory, a file time into TimeDate fields.
#pragma once

#include <stdint.h>
#include <windows.h>

#include <string>

#include "Variable.h"
#include "ZelkJoin.h"
#include "platform/winfile.h"

class Processor;

namespace systools {

class DirSearch : public ZelkAss {
 public:
  ~DirSearch() override { Close(); }

  void Close() {
    if (Find != INVALID_HANDLE_VALUE) FindClose(Find);
    Find = INVALID_HANDLE_VALUE;
  }
  bool IsOpen() const { return Find != INVALID_HANDLE_VALUE; }

  HANDLE Find = INVALID_HANDLE_VALUE;
  std::string Directory;
};

// The native form of the path with a closing '/'; the empty text stays
// empty. "C:\data\x" and "C:/data/x" both give "/data/x/".
std::string NormalisedDirectory(const std::string& path);

// The calendar fields of a file time (100 ns since 1601) in coordinated
// universal time, in TimeDate's argument order: hour, minute, second,
// millisecond, day, month, year. False for a time the calendar cannot hold.
bool UniversalFields(const FILETIME& time, int32_t fields[7]);

// The target becomes a TimeDate of the file time in coordinated universal
// time; it is left alone for a time the calendar cannot hold.
void MakeUniversalTime(Processor& processor, Variable& target, const FILETIME& time);

}  // namespace systools
