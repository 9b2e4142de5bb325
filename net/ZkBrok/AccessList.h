// AccessList: who may reach this machine's services and start programs
// through the broker.
//
// The list is a Vector of entries, each a Vector {account String, password
// String enciphered by Processor::CodePassword, start right boolean}, just
// as the administrator's script saved it: the file zkacclst.dat holds one
// serialized String that holds the packed list. It is kept in that form
// rather than copied into a C++ table, because the elements are compared
// by value type (a password that is not a String admits nobody, a start
// right that is not a boolean grants no start) and those verdicts belong to
// the values as they were written. Account texts compare byte by byte, so
// case matters; an entry with an empty password admits its account with
// any password the caller sends, but a request without password text is
// refused before the list is consulted.
//
// With the account-logon switch (the broker's "/SYSTEM") the machine's own
// accounts are asked first, through the authentication service named by
// the setting LogonService of section [ZkBrok] of zelk.ini ("zkbrok" when
// absent); its failure leaves the decision to the list. The start right is
// only ever the list's.
//
// The list is read once, at start-up, on the broker's main thread; after
// that the connection threads only read it, each under the run time's
// global lock.
#pragma once

#include <stdint.h>

#include <string>

#include "Variable.h"

class AccessList {
 public:
  // The file's name, looked for in the data folder and beside the program.
  static constexpr const char* kFileName = "zkacclst.dat";
  // The authentication service asked when the setting names none.
  static constexpr const char* kDefaultLogonService = "zkbrok";
  // The logon types of the account check: a batch logon, then an
  // interactive one.
  enum LogonType : int { kBatchLogon = 4, kInteractiveLogon = 2 };

  AccessList();
  ~AccessList();
  AccessList(const AccessList&) = delete;
  AccessList& operator=(const AccessList&) = delete;

  // Fills the list from zkacclst.dat: in the folder of ZelkDat of
  // [ZelkInterp] of the run time's zelk.ini when that names one and the
  // file is there, else beside the program; "File '%s' not found" on the
  // standard output for each place tried in vain. A file that another user
  // could have written (ZkIsProtectedFile) counts as not there, with "File
  // '%s' may be changed by other users". Also reads the logon service's
  // name from the same zelk.ini. Leaves no error behind.
  void LoadAccessList();
  // Fills the list from the file at the path: its serialized String is
  // unpacked into the list. A damaged file leaves the list as far as the
  // failing step built it, and no error behind.
  void ReadAccessListFile(const char* path);

  // Whether the request is granted (nonzero) in this order: no account
  // text, or no password text: refused without a warning. With the
  // account-logon switch the system's logon may admit; else the list may.
  // An admitted account may connect; it may start a program only when its
  // start right is set. An account admitted by neither: warning 87 naming
  // it, refused.
  int CheckAccess(const char* account, const Variable& password, int startWanted);
  // 1 when the system accepts the account ("domain\user", or a user of this
  // machine) and the password text. PAM knows no logon types: the type
  // chooses nothing here, and a type-2 check would repeat the type-4
  // question word for word. When the service may not read the account's
  // data, warning 86 naming the user comes first.
  int CheckAccountLogon(const char* account, const Variable& password, int logonType);
  // 1 when an entry admits the account with the password, which is
  // enciphered by the calling thread's processor for the comparison.
  int MatchAccessList(const char* account, const Variable& password);
  // The walk of MatchAccessList over a password already enciphered.
  int MatchEnciphered(const char* account, const Variable& enciphered);
  // The start right of the first entry of the account; 0 when there is
  // none, and error 73 with 0 when its element 2 is not a boolean.
  int GetStartRight(const char* account);

  // The "/SYSTEM" switch.
  void SetAccountLogon(bool on) { AccountLogon = on; }
  bool HasAccountLogon() const { return AccountLogon; }
  const std::string& LogonService() const { return Service; }
  void SetLogonService(const char* name) { Service = name && *name ? name : kDefaultLogonService; }
  // The list as read (an empty Vector by default).
  const Variable& Entries() const { return List; }

 private:
  Variable List;           // the Vector of entries; only read after start-up
  bool AccountLogon = false;  // set by "/SYSTEM"
  std::string Service = kDefaultLogonService;  // the PAM service's name
};
