// The binding records of RasClient and the handlers behind them.
//
// The native partner keeps the connection of the last dial and its own
// reference to the service's library "rasapi32.dll" with the four entry
// points it looked up there. Each partner calls only through its own
// entry points, so an object made where the library (or one of its
// functions) is missing fails quietly instead of calling through an empty
// or stale slot: Dial and HangUp do nothing, IsConnected answers false.
//
// The service calls the notification function on a thread of its own.
// Its error report goes to the processor the run time finds for that
// thread, the main one, which is running script code meanwhile; the
// report is therefore made while holding the global interpreter lock
// itself, as any other script thread would hold it.
#include <stdio.h>
#include <string.h>

#include <mutex>
#include <new>
#include <string>

#include "Owner.h"
#include "ToolsArgs.h"
#include "ToolsBindings.h"
#include "ToolsFrame.h"
#include "ZVConnect.h"
#include "ZelkJoin.h"
#include "platform/winlibrary.h"
#include "platform/winras.h"

namespace systools {
namespace {

const char kClass[] = "RasClient";
const char kLibrary[] = "rasapi32.dll";
const char kHangupStage[] = "Hangup Stage";
// The room of the active-connection listing.
const int kConnectionRoom = 21;
// The notifier form whose function receives the connection, the message,
// the state, the error and the extended error.
const DWORD kNotifierWithErrors = 1;

struct RasService {
  RASHANGUPA_FN HangUp = nullptr;
  RASGETERRORSTRINGA_FN ErrorString = nullptr;
  RASDIALA_FN Dial = nullptr;
  RASENUMCONNECTIONSA_FN EnumConnections = nullptr;
};

// Whichever library a constructor last loaded lends its error texts to the
// notification function, which knows no partner. The module keeps one
// reference of its own to that library, so the pointer stays good after
// the objects are gone and while the service's thread may still call.
std::mutex NotifierLock;
RASGETERRORSTRINGA_FN NotifierErrorString = nullptr;
HMODULE NotifierLibrary = 0;

class RasConnection : public ZelkAss {
 public:
  ~RasConnection() override {
    if (Library) FreeLibrary(Library);
  }
  HRASCONN Connection = nullptr;
  HMODULE Library = 0;
  RasService Service;
};

template <class T>
T EntryPoint(HMODULE library, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(library, name));
}

// The service's text for the error, "Undefind RAS Dial Error (<n>)." when
// it has none.
std::string DialErrorText(RASGETERRORSTRINGA_FN errorString, DWORD error) {
  char text[256] = {0};
  if (errorString && errorString(static_cast<UINT>(error), text, sizeof text) == 0 && text[0]) {
    text[sizeof text - 1] = 0;
    return text;
  }
  char fallback[64];
  snprintf(fallback, sizeof fallback, "Undefind RAS Dial Error (%ld).", static_cast<long>(error));
  return fallback;
}

// The global interpreter lock, taken as a script thread without a
// processor of its own takes it: announced as a request, so that the
// running script hands it over at its next instruction or wait.
class InterpreterLock : public Owner {
 public:
  static void Enter() {
    RequestToCriticalSection++;
    ::EnterCriticalSection(&CriticalSection);
    RequestToCriticalSection--;
  }
  static void Leave() { ::LeaveCriticalSection(&CriticalSection); }
};

void WINAPI DialNotification(HRASCONN, UINT, RASCONNSTATE, DWORD error, DWORD) {
  if (error == 0) return;
  RASGETERRORSTRINGA_FN errorString;
  {
    std::lock_guard<std::mutex> hold(NotifierLock);
    errorString = NotifierErrorString;
  }
  const std::string text = DialErrorText(errorString, error);
  InterpreterLock::Enter();
  ShellServiceErrorText(RAS_DIAL_ERROR, text.c_str());
  InterpreterLock::Leave();
}

void LendErrorTexts(HMODULE library, RASGETERRORSTRINGA_FN errorString) {
  std::lock_guard<std::mutex> hold(NotifierLock);
  if (library == NotifierLibrary) {
    NotifierErrorString = errorString;
    return;
  }
  HMODULE kept = LoadLibraryA(kLibrary);
  if (kept != library) {
    if (kept) FreeLibrary(kept);
    return;
  }
  if (NotifierLibrary) FreeLibrary(NotifierLibrary);
  NotifierLibrary = kept;
  NotifierErrorString = errorString;
}

RasConnection* PartnerOf(VarRegister* args, int count) {
  return ZkPartnerOf<RasConnection>(Self(args, count), kClass);
}

// Copies at most `room` - 1 bytes and the zero.
void Fill(char* field, size_t room, const std::string& text) {
  const size_t n = text.size() < room - 1 ? text.size() : room - 1;
  memcpy(field, text.data(), n);
  field[n] = 0;
}

void New(VarRegister&, VarRegister* args, int count, void* context) {
  Variable& self = Self(args, count).GetVar();
  if (!ZkHandlerObject(Self(args, count), kClass)) return;
  RasConnection* partner = new (std::nothrow) RasConnection();
  if (!partner) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kClass);
    return;
  }
  partner->Library = LoadLibraryA(kLibrary);
  if (HMODULE library = partner->Library) {
    RasService& service = partner->Service;
    service.HangUp = EntryPoint<RASHANGUPA_FN>(library, "RasHangUpA");
    service.ErrorString = EntryPoint<RASGETERRORSTRINGA_FN>(library, "RasGetErrorStringA");
    service.Dial = EntryPoint<RASDIALA_FN>(library, "RasDialA");
    service.EnumConnections = EntryPoint<RASENUMCONNECTIONSA_FN>(library, "RasEnumConnectionsA");
    LendErrorTexts(library, service.ErrorString);
  }
  partner->Join(&self, context);
}

void Delete(VarRegister&, VarRegister* args, int count, void*) {
  RasConnection* partner = PartnerOf(args, count);
  if (!partner) return;
  partner->BreakJoint();
  delete partner;
}

void Dial(VarRegister&, VarRegister* args, int count, void*) {
  RasConnection* partner = PartnerOf(args, count);
  if (!partner || !partner->Service.Dial) return;
  RASDIALPARAMSA parameters;
  memset(&parameters, 0, sizeof parameters);
  parameters.dwSize = sizeof parameters;
  Fill(parameters.szEntryName, sizeof parameters.szEntryName, TextArgument(args[0]));
  Fill(parameters.szPhoneNumber, sizeof parameters.szPhoneNumber, TextArgument(args[1]));
  Fill(parameters.szUserName, sizeof parameters.szUserName, TextArgument(args[2]));
  Fill(parameters.szPassword, sizeof parameters.szPassword, TextArgument(args[3]));
  Fill(parameters.szDomain, sizeof parameters.szDomain, TextArgument(args[4]));
  const DWORD error = partner->Service.Dial(nullptr, nullptr, &parameters, kNotifierWithErrors,
                                            reinterpret_cast<LPVOID>(&DialNotification), &partner->Connection);
  explicit_bzero(parameters.szPassword, sizeof parameters.szPassword);
  if (error == 0) return;
  const std::string text = DialErrorText(partner->Service.ErrorString, error);
  ShellServiceErrorText(RAS_DIAL_ERROR, text.c_str());
  if (partner->Connection && partner->Service.HangUp) partner->Service.HangUp(partner->Connection);
  partner->Connection = nullptr;
}

void HangUp(VarRegister&, VarRegister* args, int count, void*) {
  RasConnection* partner = PartnerOf(args, count);
  if (!partner || !partner->Connection) return;
  const HRASCONN connection = partner->Connection;
  partner->Connection = nullptr;
  if (!partner->Service.HangUp) return;
  if (partner->Service.HangUp(connection) != 0) ShellServiceErrorText(RAS_UNKNOWN_ERROR, kHangupStage);
}

void IsConnected(VarRegister& result, VarRegister* args, int count, void*) {
  RasConnection* partner = PartnerOf(args, count);
  if (!partner) return;
  bool connected = false;
  if (partner->Connection && partner->Service.EnumConnections) {
    RASCONNA room[kConnectionRoom];
    memset(room, 0, sizeof room);
    room[0].dwSize = sizeof(RASCONNA);
    DWORD size = sizeof room;
    DWORD listed = 0;
    if (partner->Service.EnumConnections(room, &size, &listed) == 0) {
      for (DWORD i = 0; i < listed && i < static_cast<DWORD>(kConnectionRoom); ++i)
        if (room[i].hrasconn == partner->Connection) connected = true;
    }
  }
  SetBoolean(result, connected);
}

const CFuncDef kRecords[] = {
    {New, "RasClient::RasClient( void )"},
    {Delete, "RasClient::~RasClient( void )"},
    {Dial, "RasClient::Dial( object String, object String, object String, object String, object String )"},
    {HangUp, "RasClient::HangUp( void )"},
    {IsConnected, "RasClient::IsConnected( void )"},
};

}  // namespace
}  // namespace systools

ZkBindingGroup RasBindings() {
  return ZkBindingGroup{systools::kRecords, static_cast<int>(sizeof systools::kRecords / sizeof systools::kRecords[0])};
}
