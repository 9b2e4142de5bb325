// The client's side of the broker path (Connector.h): finding or starting
// the broker of this machine, handing it a connect (602) or start (603)
// request for another host and turning its answer code into the
// connector's report.
//
// The client never opens a connection to the other host itself: the local
// broker relays the request, the broker there decides and answers, and the
// answer comes back as 511 with the code (an int, or [code, text] from the
// local broker's own failures). After a successful connect the client tries
// a direct TCP link to the target; a link to a debug or log connector stays
// relayed, since those connectors take their peers only from the message
// layer, which lets no other user's process in.
#include <stdlib.h>
#include <string.h>

#include <initializer_list>
#include <new>
#include <string>

#include "Connector.h"
#include "GlobalLockGivenUp.h"
#include "Processor.h"
#include "ZelkError.h"

namespace {

const char kBrokerService[] = "ZkBroker";
const char kBrokerTopic[] = "ZelkObjectBroker";
const char kBrokerProgram[] = "zkbrok";
const char kNoRemoteBroker[] = "Zelk Broker not found on remote host.";

// A started broker gets this long to show its window, polled at this step.
const DWORD kBrokerStartMs = 10000;
const DWORD kBrokerPollMs = 50;
// The broker path's time-out in seconds: the brokers give up on the far end
// after 30 s, so the client outlasts them and hears their answer.
const int kBrokerTimeOut = 60;
// The creation flag of the broker's start: normal priority.
const uint32_t kNormalPriority = 0x20;

enum BrokerAnswer : int {
  ANSWER_SUCCESS = 1,
  ANSWER_ACCESS_REFUSED = 2,
  ANSWER_START_FAILED = 3,
  ANSWER_NO_REMOTE_BROKER = 4,
  ANSWER_HOST_NOT_FOUND = 5,
};

bool IsFile(const std::string& path) {
  // A path with a double quote cannot stand in a command line as one part.
  if (path.find('"') != std::string::npos) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder of the running program, "" when it is not known.
std::string ProgramFolder() {
  char path[4096] = {};
  const DWORD n = GetModuleFileNameA(0, path, sizeof path);
  if (n == 0 || n >= sizeof path) return std::string();
  std::string folder(path, n);
  const size_t cut = folder.find_last_of('/');
  return cut == std::string::npos ? std::string() : folder.substr(0, cut);
}

// The services of the hosts' debug and log connectors, which take no
// direct link.
bool IsHostConnectorService(const char* service) {
  if (!service) return false;
  const uint32_t n = (uint32_t)strlen(service);
  return NamesEqual1251(service, n, "??Debug??") || NamesEqual1251(service, n, "??Log??");
}

// Fills the request with the texts in their order.
void BuildRequest(Variable& request, std::initializer_list<const char*> fields) {
  request.Init(ZV_VECTOR, (int32_t)fields.size());
  int32_t i = 0;
  for (const char* field : fields) request[i++] = field ? field : "";
}

// The code and text of a broker's answer: a number, or [code, text].
struct AnswerCode {
  int Code = 0;
  const char* Text = nullptr;

  explicit AnswerCode(Variable& said) {
    if (said.GetType() == ZV_VECTOR) {
      const int32_t n = said.GetDim();
      if (n >= 1 && said[0].IsNumber()) Code = (int)said[0].GetLongNumb();
      if (n >= 2 && said[1].GetType() == ZV_STRING) Text = said[1].GetData();
    } else if (said.IsNumber()) {
      Code = (int)said.GetLongNumb();
    }
  }
};

}  // namespace

std::string FindBrokerProgram(const std::string& programFolder, const char* searchPath) {
  if (!programFolder.empty() && IsFile(programFolder + "/" + kBrokerProgram))
    return programFolder + "/" + kBrokerProgram;
  // An empty part of the list would name the current folder, which is
  // nobody's choice of a program to start: it is passed over.
  const std::string list = searchPath ? searchPath : "";
  for (size_t at = 0; at <= list.size();) {
    size_t end = list.find(':', at);
    if (end == std::string::npos) end = list.size();
    std::string folder = list.substr(at, end - at);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (!folder.empty() && IsFile(folder + "/" + kBrokerProgram)) return folder + "/" + kBrokerProgram;
    at = end + 1;
  }
  return std::string();
}

void Connector::ConnectToBroker() {
  CallInside inside(*this);
  Disconnect();
  // A search under way keeps its values: this one finds nothing.
  if (searchService || searchTopic) return;
  searchService = new (std::nothrow) Variable;
  searchTopic = new (std::nothrow) Variable;
  if (searchService && searchTopic) {
    *searchService = kBrokerService;
    *searchTopic = kBrokerTopic;
    connecting = 1;
    EnumWindows();
    connecting = 0;
    Processor* starter = CallingProcessor();
    if (!starter) starter = processor;
    const std::string program = peerWnd || deleted ? std::string() : FindBrokerProgram(ProgramFolder(), getenv("PATH"));
    if (starter && !program.empty()) {
      const std::string line = program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
      const uint32_t started = (uint32_t)starter->CreateProcessA(line.c_str(), 0, 1, nullptr, 0, kNormalPriority, 0);
      if (started > 32) {
        const HWND own = GetLocalHandle();
        const DWORD begin = Now();
        while (!peerWnd && !deleted && Now() - begin < kBrokerStartMs) {
          {
            GlobalLockGivenUp sleeping;
            Sleep(kBrokerPollMs);
          }
          MSG message;
          if (own && PeekMessageA(&message, own, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
          }
          starter->DoIdle();
          connecting = 1;
          EnumWindows();
          connecting = 0;
        }
        // A broker that has just shown its window gets a moment to settle.
        GlobalLockGivenUp sleeping;
        Sleep(kBrokerPollMs);
      }
    }
  }
  delete searchService;
  delete searchTopic;
  searchService = searchTopic = nullptr;
}

int Connector::AwaitBrokerAnswer(const char* host, bool start) {
  const DWORD begin = Now();
  bool loopEnded = false;
  while (waiting && peerWnd && !answerArrived) {
    if (!IsWindow(peerWnd)) {
      peerWnd = 0;
      break;
    }
    if (deleted || Now() - begin >= (DWORD)timeOut * 1000u) break;
    // A quit met here is posted again by PumpMessage: the wait ends, or
    // it would meet the quit at once again until the time-out.
    if (!PumpMessage()) {
      loopEnded = true;
      break;
    }
  }
  const int arrived = answerArrived;
  answerArrived = 0;
  int success = 0;
  if (loopEnded && !arrived) {
    // The thread is to end: the half-made link is given back.
    Disconnect();
  } else if (arrived) {
    const AnswerCode said(*answer);
    if (said.Code == ANSWER_SUCCESS && !IsWindow(peerWnd)) {
      // The broker's link went right after its answer: nothing is connected.
      peerWnd = 0;
      NCDLLError(NC_CONNECTION_FAILED);
    } else if (said.Code == ANSWER_SUCCESS) {
      success = 1;
    } else {
      if (start) Disconnect();
      switch (said.Code) {
        case ANSWER_ACCESS_REFUSED:
          NCDLLError(NC_ACCESS_DENYED, said.Text);
          break;
        case ANSWER_NO_REMOTE_BROKER:
          NCDLLError(NC_CONNECTION_FAILED, kNoRemoteBroker);
          break;
        case ANSWER_HOST_NOT_FOUND:
          NCDLLError(NC_HOST_NOT_FOUND, host && *host ? host : said.Text);
          break;
        case ANSWER_START_FAILED:
          NCDLLError(start ? NC_STARTUP_FAILED : NC_CONNECTION_FAILED, said.Text);
          break;
        default:
          NCDLLError(NC_CONNECTION_FAILED, said.Text);
          break;
      }
      if (!start) Disconnect();
    }
  } else if (!peerWnd) {
    NCDLLError(NC_CONNECTION_FAILED);
  } else {
    NCDLLError(NC_TIMEOUT);
    Disconnect();
  }
  // A wait that ended without the answer leaves nothing waiting: the
  // connector takes requests again.
  waiting = 0;
  answer->Clear();
  return success;
}

bool Connector::SendBrokerRequest(unsigned short command, std::initializer_list<const char*> fields, int& refused) {
  if (!CheckTCP()) {
    NCDLLError(NC_TCPIP_ABSENT);
    refused = 0;
    return false;
  }
  ConnectToBroker();
  if (!peerWnd) {
    NCDLLError(NC_BROKER_ABSENT);
    refused = 0;
    return false;
  }
  connecting = 1;
  timeOut = kBrokerTimeOut;
  Variable request;
  BuildRequest(request, fields);
  waiting = 1;
  answer->Clear();
  answerArrived = 0;
  const long sent = Send(command, request);
  // The password travels third in both requests; it leaves no copy behind.
  WipeText(request[2]);
  request.Clear();
  if (!sent) {
    peerWnd = 0;
    waiting = connecting = 0;
    refused = IsConnection();
    return false;
  }
  return true;
}

int Connector::ConnectThroughBroker(const char* host, const char* account, const char* password, const char* service,
                                    const char* topic, const char* localHost) {
  CallInside inside(*this);
  int refused = 0;
  if (!SendBrokerRequest(CMD_BROKER_CONNECT, {host, account, password, service, topic}, refused)) return refused;
  if (AwaitBrokerAnswer(host, false) && !IsHostConnectorService(service)) DirectTCP(localHost);
  connecting = 0;
  return IsConnection();
}

unsigned Connector::StartUpThroughBroker(const char* host, const char* account, const char* password,
                                         const char* program, const char* project, const char* arguments,
                                         const char* localHost) {
  // The link ends at the started program's debug connector, which takes no
  // direct link: the local host, the address of such a link, is not used.
  (void)localHost;
  CallInside inside(*this);
  int refused = 0;
  if (!SendBrokerRequest(CMD_BROKER_START, {host, account, password, program, project, arguments}, refused))
    return (unsigned)refused;
  AwaitBrokerAnswer(host, true);
  connecting = 0;
  return (unsigned)IsConnection();
}
