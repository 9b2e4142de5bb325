// libFuzzer entry point for the broker's access-list reader: every input is
// the whole of a zkacclst.dat, read as the broker reads it at start-up
// (serialized value, packed list inside), and the list it leaves is then
// walked as requests walk it, for an account of its own first entry and
// for one that is in no list. Whatever the file held, the reader leaves no
// error behind, and a walk reads no element that is not there.
#include <fcntl.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "AccessList.h"
#include "QuietEngine.h"
#include "ZelkError.h"

namespace {

std::string gPath;  // the file each input is written to

// The account text of the list's first entry, when it has one.
std::string FirstAccount(const Variable& list) {
  if (list.GetType() != ZV_VECTOR || list.GetDim() < 1) return std::string();
  const Variable* entry = list.GetArray()[0].FollowIndirect();
  if (entry->GetType() != ZV_VECTOR || entry->GetDim() < 1) return std::string();
  const Variable* account = entry->GetArray()[0].FollowIndirect();
  if (account->GetType() != ZV_STRING || !account->GetData()) return std::string();
  return std::string(account->GetData());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char pattern[] = "/tmp/zelk-fuzz-acclst-XXXXXX";
  int fd = mkstemp(pattern);
  if (fd < 0) abort();
  close(fd);
  gPath = pattern;
  atexit([] { unlink(gPath.c_str()); });
  return QuietEngine::Start();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return 0;
  int fd = open(gPath.c_str(), O_WRONLY | O_TRUNC);
  if (fd < 0 || (size && write(fd, data, size) != (ssize_t)size)) abort();
  close(fd);
  AccessList list;
  list.ReadAccessListFile(gPath.c_str());
  if (GetErrorStatus()) abort();
  Variable password(ZV_STRING, "password");
  for (const std::string& account : {FirstAccount(list.Entries()), std::string("nobody")}) {
    list.MatchEnciphered(account.c_str(), password);
    list.GetStartRight(account.c_str());
    QuietEngine::Clear();
  }
  return 0;
}
