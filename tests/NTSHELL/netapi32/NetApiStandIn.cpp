// A network library for the tests of NTShell's message methods, placed as
// netapi32.so in a test's own Windows folder (the last place LoadLibraryA
// looks for a bare name).
//
// Beside it, "netapi32.script" gives the statuses: a line "<function>
// <status>" a call, the k-th call of a function taking the k-th line that
// names it, 0 once they are used up. Each call is appended to
// "netapi32.calls" as "<function> <argument>|..." with a null text shown as
// "(null)", so a test sees exactly what the caller passed.
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

typedef uint32_t Status;

std::string Folder() {
  Dl_info self;
  if (!dladdr(reinterpret_cast<void*>(&Folder), &self) || !self.dli_fname) return "./";
  std::string path = self.dli_fname;
  return path.substr(0, path.rfind('/') + 1);
}

std::string Shown(const char16_t* text) {
  if (!text) return "(null)";
  std::string out;
  for (; *text; ++text) out += *text < 128 ? static_cast<char>(*text) : '?';
  return out;
}

Status Answer(const std::string& function, const std::string& arguments) {
  static std::map<std::string, int> calls;
  const int index = calls[function]++;
  std::ofstream(Folder() + "netapi32.calls", std::ios::app) << function << " " << arguments << "\n";
  std::ifstream script(Folder() + "netapi32.script");
  std::string name;
  Status status = 0;
  int seen = 0;
  while (script >> name >> status)
    if (name == function && seen++ == index) return status;
  return 0;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) Status NetMessageNameAdd(const char16_t* server,
                                                                           const char16_t* name) {
  return Answer("NetMessageNameAdd", Shown(server) + "|" + Shown(name));
}

extern "C" __attribute__((visibility("default"))) Status NetMessageNameDel(const char16_t* server,
                                                                           const char16_t* name) {
  return Answer("NetMessageNameDel", Shown(server) + "|" + Shown(name));
}

extern "C" __attribute__((visibility("default"))) Status NetMessageBufferSend(const char16_t* server,
                                                                              const char16_t* recipient,
                                                                              const char16_t* sender,
                                                                              unsigned char* message, uint32_t bytes) {
  std::u16string text(reinterpret_cast<const char16_t*>(message), bytes / 2);
  return Answer("NetMessageBufferSend", Shown(server) + "|" + Shown(recipient) + "|" + Shown(sender) + "|" +
                                            std::to_string(bytes) + "|" + Shown(text.c_str()));
}
