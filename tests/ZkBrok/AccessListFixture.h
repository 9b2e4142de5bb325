// AccessListFixture: a processor of the test's own with a zelk.ini in a
// fresh folder, and the writer of access-list files as an administrator's
// script makes them: a Vector of {account, password enciphered by
// CodePassword, start right}, packed, and the packed String serialized
// into the file.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AccessList.h"
#include "Owner.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "Variable.h"

// One entry; a password of nullptr stands for a value that is no String
// (the integer 17), a right below 0 for one that is no boolean (the
// integer 1).
struct EntryLine {
  const char* Account;
  const char* Password;
  int StartRight;
};

class AccessListFixture : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ProcessorFixture<>::SetUp();
    ASSERT_FALSE(Folder.Path().empty());
    Ini = Folder / "zelk.ini";
    Owner::SetIniFileName(Ini.c_str());
  }

  // The password as the list stores it.
  Variable Enciphered(const char* password) {
    Variable plain(ZV_STRING, password);
    Variable coded;
    P->CodePassword(plain, coded);
    return coded;
  }

  Variable ListOf(const std::vector<EntryLine>& entries) {
    Variable list(ZV_VECTOR, (int32_t)0);
    for (const EntryLine& line : entries) {
      Variable entry(ZV_VECTOR, (int32_t)0);
      Variable account(ZV_STRING, line.Account);
      Variable password;
      if (line.Password && *line.Password) password = Enciphered(line.Password);
      else if (line.Password) password = Variable(ZV_STRING, "");
      else password = 17;
      Variable right;
      if (line.StartRight >= 0) right.SetBool(line.StartRight);
      else right = 1;
      entry.vMoveAppend(account);
      entry.vMoveAppend(password);
      entry.vMoveAppend(right);
      list.vMoveAppend(entry);
    }
    return list;
  }

  // Writes the file as the administrator's script does; whether it could.
  bool WriteList(const std::string& path, const std::vector<EntryLine>& entries) {
    Variable list = ListOf(entries);
    Variable packed;
    return list.LZWComp(packed) && packed.SerializeToFile(path.c_str());
  }

  // The text of the warnings and errors reported since the last call.
  std::string TakeReports() {
    std::string reports = P->Err;
    P->ClearOutput();
    P->ClearErrorStatus();
    return reports;
  }

  TempFolder Folder;
  std::string Ini;
};
