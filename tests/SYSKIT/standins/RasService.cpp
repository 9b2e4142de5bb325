// A dial-up service for the tests, loaded as "rasapi32.dll" from the test's
// private Windows folder. Its entries come from "rasphone.pbk" there:
//   [Name]            an entry that connects
//   StartError=N      the start answers N (with a handle to hang up)
//   LateError=N       the dialling thread reports N a little later
//   HangUpError=N     hanging up answers N
//   Crowd=N           N more connections come up with it
// Every request is appended to "ras.log" there; passwords only by length.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/winras.h"

namespace {

// The phone book's answers for one entry. Everything starts at zero, so an entry with no keys
// under its name connects at once, reports nothing later, hangs up cleanly and brings no company.
struct EntryRules {
  DWORD StartError = 0;
  DWORD LateError = 0;
  DWORD HangUpError = 0;
  int Crowd = 0;
};

// HangUpError is copied here at dial time, so the hang-up doesn't read the phone book again. Extra
// marks the connections that came up through Crowd.
struct Connection {
  uintptr_t Id;
  std::string Entry;
  DWORD HangUpError;
  bool Extra;
};

// Guards Active and NextId, since a client may call in from several threads.
std::mutex Lock;
std::vector<Connection> Active;
// Counts up and is not wound back on a hang-up, so a handle already hung up is not found again in
// Active.
uintptr_t NextId = 0x100;

std::string Folder() {
  const char* folder = getenv("ZELK_WINDIR");
  return folder ? std::string(folder) + "/" : std::string("./");
}

// The stream is opened and closed within each call, so the line is in the file by the time the
// call returns.
void Log(const std::string& line) {
  std::ofstream(Folder() + "ras.log", std::ios::app) << line << "\n";
}

// Reads the book afresh on each call, so a test can change it between dials. A repeated key takes
// its last value, and a second section of the same name adds to the first.
bool FindEntry(const std::string& name, EntryRules* rules) {
  std::ifstream book(Folder() + "rasphone.pbk");
  std::string line;
  bool inside = false, found = false;
  while (std::getline(book, line)) {
    if (!line.empty() && line[0] == '[') {
      // The whole line must match, so a trailing space or a difference in case makes it another
      // entry.
      inside = line == "[" + name + "]";
      found = found || inside;
      continue;
    }
    if (!inside) continue;
    const size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    // Text that is no number reads as 0, the same as leaving the key out.
    const unsigned long value = strtoul(line.c_str() + equals + 1, nullptr, 10);
    if (key == "StartError") rules->StartError = value;
    if (key == "LateError") rules->LateError = value;
    if (key == "HangUpError") rules->HangUpError = value;
    if (key == "Crowd") rules->Crowd = static_cast<int>(value);
  }
  return found;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) DWORD RasDialA(LPRASDIALEXTENSIONS extensions, LPCSTR book,
                                                                 LPRASDIALPARAMSA parameters, DWORD notifierType,
                                                                 LPVOID notifier, LPHRASCONN connection) {
  char line[1400];
  snprintf(line, sizeof line, "dial size=%u entry=%s(%u) phone=%s callback=[%s] user=%s password=%u domain=%s notifier=%u%s%s",
           static_cast<unsigned>(parameters->dwSize), parameters->szEntryName,
           static_cast<unsigned>(strlen(parameters->szEntryName)), parameters->szPhoneNumber,
           parameters->szCallbackNumber, parameters->szUserName, static_cast<unsigned>(strlen(parameters->szPassword)),
           parameters->szDomain, static_cast<unsigned>(notifierType), extensions ? " extensions" : "",
           book ? " book" : "");
  // Logged before the checks, so refused dials appear too.
  Log(line);
  if (parameters->dwSize != sizeof(RASDIALPARAMSA)) return 632;
  EntryRules rules;
  if (!FindEntry(parameters->szEntryName, &rules)) return 623;
  uintptr_t id;
  {
    std::lock_guard<std::mutex> hold(Lock);
    id = NextId++;
    // Listed before StartError is looked at, so a dial that fails still leaves a handle to hang
    // up. With Crowd=2 a first dial gets 0x100 and its company 0x101 and 0x102.
    Active.push_back(Connection{id, parameters->szEntryName, rules.HangUpError, false});
    for (int i = 0; i < rules.Crowd; ++i) Active.push_back(Connection{NextId++, "crowd", 0, true});
  }
  *connection = reinterpret_cast<HRASCONN>(id);
  if (rules.StartError) return rules.StartError;
  // Only a client that passed a notifier of type 1 hears of the late error; for others the dial
  // just succeeds.
  if (rules.LateError && notifierType == 1 && notifier) {
    const RASDIALFUNC1 report = reinterpret_cast<RASDIALFUNC1>(notifier);
    const DWORD error = rules.LateError;
    // Detached, so the dial returns at once; id and error are captured by value because the locals
    // are gone when the thread wakes.
    std::thread([report, id, error] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      report(reinterpret_cast<HRASCONN>(id), 0xCCCD, 0, error, 0);
      // Written after the client's callback has returned.
      Log("notified " + std::to_string(error));
    }).detach();
  }
  return 0;
}

extern "C" __attribute__((visibility("default"))) DWORD RasHangUpA(HRASCONN connection) {
  const uintptr_t id = reinterpret_cast<uintptr_t>(connection);
  std::lock_guard<std::mutex> hold(Lock);
  for (size_t i = 0; i < Active.size(); ++i) {
    if (Active[i].Id != id) continue;
    // Taken before the erase. The connection goes even when an error is answered, so a second
    // hang-up of the same handle gets 6.
    const DWORD error = Active[i].HangUpError;
    Log("hangup " + Active[i].Entry);
    Active.erase(Active.begin() + static_cast<long>(i));
    // Crowd connections leave with whichever connection is hung up; walking backwards keeps the
    // remaining indexes valid through each erase.
    for (size_t j = Active.size(); j-- > 0;)
      if (Active[j].Extra) Active.erase(Active.begin() + static_cast<long>(j));
    return error;
  }
  Log("hangup unknown");
  return 6;
}

extern "C" __attribute__((visibility("default"))) DWORD RasEnumConnectionsA(LPRASCONNA records, LPDWORD size,
                                                                            LPDWORD count) {
  std::lock_guard<std::mutex> hold(Lock);
  const DWORD needed = static_cast<DWORD>(Active.size() * sizeof(RASCONNA));
  Log("enum room=" + std::to_string(*size) + " active=" + std::to_string(Active.size()));
  // The caller must fill in dwSize of the first record before the call, even if nothing is active.
  if (!records || records[0].dwSize != sizeof(RASCONNA)) return 632;
  // Too little room writes no records and leaves count alone, but tells the caller the size to
  // come back with.
  if (*size < needed) {
    *size = needed;
    return ERROR_BUFFER_TOO_SMALL;
  }
  for (size_t i = 0; i < Active.size(); ++i) {
    memset(&records[i], 0, sizeof records[i]);
    records[i].dwSize = sizeof(RASCONNA);
    records[i].hrasconn = reinterpret_cast<HRASCONN>(Active[i].Id);
    snprintf(records[i].szEntryName, sizeof records[i].szEntryName, "%s", Active[i].Entry.c_str());
  }
  *size = needed;
  *count = static_cast<DWORD>(Active.size());
  return 0;
}

extern "C" __attribute__((visibility("default"))) DWORD RasGetErrorStringA(UINT error, LPSTR text, DWORD size) {
  const char* known = error == 623 ? "The phone book entry was not found." : error == 676 ? "The line is busy." : nullptr;
  // The size must also hold the closing zero: the 17 characters of "The line is busy." need 18.
  if (!known || !text || size <= strlen(known)) return 87;
  strcpy(text, known);
  return 0;
}
