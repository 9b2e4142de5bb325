// A Program Manager for the scripts of the shell tests: an extension that
// serves "PROGMAN" over DDE inside zkapp, records every command it gets
// (its bytes, the closing zero included) and, when asked, answers the next
// one with an error notice to its client.
//   ProgmanServe()     registers the service; TRUE when it serves
//   ProgmanWarnNext()  the next command is answered with an error notice
//   ProgmanCommands()  << << text, bytes, ends with a zero >>, ... >>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "ZelkExtension.h"
#include "ZelkResults.h"
#include "platform/windde.h"
#include "platform/winlibrary.h"

namespace {

DWORD Instance = 0;
HSZ Service = 0;
bool WarnNext = false;
std::vector<std::string> Received;

HDDEDATA CALLBACK Serve(UINT type, UINT, HCONV conv, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (type == XTYP_CONNECT) return topic == Service ? 1 : 0;
  if (type != XTYP_EXECUTE) return 0;
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  Received.emplace_back(reinterpret_cast<const char*>(bytes), size);
  DdeUnaccessData(data);
  if (WarnNext) {
    WarnNext = false;
    ZkDdeSendError(conv, DMLERR_LOW_MEMORY);
  }
  return DDE_FACK;
}

void ProgmanServe(VarRegister& result, VarRegister*, int, void*) {
  if (!Instance && DdeInitializeA(&Instance, Serve, 0, 0) == DMLERR_NO_ERROR) {
    Service = DdeCreateStringHandleA(Instance, "PROGMAN", CP_WINANSI);
    if (!DdeNameService(Instance, Service, 0, DNS_REGISTER)) Service = 0;
  }
  SetBoolean(result, Service != 0);
}

void ProgmanWarnNext(VarRegister&, VarRegister*, int, void*) { WarnNext = true; }

void SetTextValue(Variable& target, const std::string& text) {
  target.Clear();
  target.Init(ZV_STRING, static_cast<int32_t>(text.size()));
  if (char* at = target.GetData()) memcpy(at, text.data(), text.size());
}

void ProgmanCommands(VarRegister& result, VarRegister*, int, void*) {
  Variable& list = result.GetVar();
  list.Clear();
  list.Init(ZV_VECTOR, static_cast<int32_t>(Received.size()));
  Variable* item = list.GetArray();
  for (size_t i = 0; item && i < Received.size(); ++i) {
    const std::string& bytes = Received[i];
    item[i].Init(ZV_VECTOR, 3);
    Variable* part = item[i].GetArray();
    if (!part) return;
    SetTextValue(part[0], std::string(bytes.c_str()));
    part[1] = static_cast<int>(bytes.size());
    part[2].Clear();
    part[2].SetBool(!bytes.empty() && bytes.back() == '\0' ? 1 : 0);
  }
}

const CFuncDef kRecords[] = {
    {ProgmanServe, "ProgmanServe(void)"},
    {ProgmanWarnNext, "ProgmanWarnNext(void)"},
    {ProgmanCommands, "ProgmanCommands(void)"},
    {nullptr, nullptr},
};

const ZkErrorRecord kNoErrors[] = {{0, nullptr, nullptr}};

}  // namespace

ZK_ORDINAL_EXPORT(2)(char* buffer, int size) -> char* {
  char text[96];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d.a", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

ZK_ORDINAL_EXPORT(3)(Processor*) -> const CFuncDef* { return kRecords; }

ZK_ORDINAL_EXPORT(4)() -> const ZkErrorRecord* { return kNoErrors; }

ZK_ORDINAL_EXPORT(5)(Processor*) -> void {}
