// The requests a broker relays and serves, and the answer that comes back.
//
// A connect request (command 602) is a Vector of five Strings: host,
// account, password, service, topic; a start request (603) a Vector of six:
// host, account, password, program, project, arguments. Both reach a broker
// from outside (a local window or another machine), so nothing here trusts
// their shape: a request is read into texts of its own, and anything that
// is not a Vector of the right length with String elements is no request.
// An element that is not a String, or a String with a zero byte inside,
// counts as absent (empty), so no text is cut short unnoticed.
//
// The answer code travels back with command 604 as an int (1 success, 2
// refused, 3 start failed, 4 remote broker unreachable, 5 host not found or
// local socket failure, 6 connection failed); any other value is no code.
#pragma once

#include <stdint.h>

#include <string>

class Variable;

namespace zkbrok {

enum : uint32_t {
  CMD_RELAY_CONNECT = 602,
  CMD_RELAY_START = 603,
  CMD_ANSWER_CODE = 604,
  CMD_KEEP_ALIVE = 605,
};

enum AnswerCode : int32_t {
  ANSWER_SUCCESS = 1,
  ANSWER_REFUSED = 2,
  ANSWER_START_FAILED = 3,
  ANSWER_BROKER_UNREACHABLE = 4,
  ANSWER_HOST_NOT_FOUND = 5,
  ANSWER_CONNECTION_FAILED = 6,
};

struct BrokerRequest {
  bool IsConnect = true;
  std::string Host;
  std::string Account;
  std::string Password;
  // A connect's service and topic, or a start's program and project.
  std::string Service;
  std::string Topic;
  std::string Arguments;  // a start's further arguments
  // A start's project and arguments came as texts (either may be empty:
  // a program is often started with neither).
  bool StartTextsGiven = false;

  const std::string& Program() const { return Service; }
  const std::string& Project() const { return Topic; }
  // Overwrites the password before the texts are let go.
  void Wipe();
  ~BrokerRequest() { Wipe(); }
};

// Reads a value as a connect (602) or start (603) request; false when the
// value is not a Vector of 5 (6) elements. `request` is filled only then.
bool ReadRequest(const Variable& value, bool connect, BrokerRequest& request);

// The fields a served request needs are all there: a connect's service and
// topic; a start's program, and its project and arguments as texts.
bool HasServeFields(const BrokerRequest& request);

// Whether a connect asks for a debug or log connector ("??Debug??",
// "??Log??"), which only an account with the start right may reach.
bool IsDebugService(const std::string& service);

// The code of a 604 value: 1..6, else 0.
int32_t ReadAnswerCode(const Variable& value);

// A request or an answer code as it arrives over TCP, after the link's
// unpacking: a String that holds a serialized value is read as that value
// (a peer that serialized it in its window form); nothing else is
// converted.
bool ReadArrivedRequest(Variable& value, bool connect, BrokerRequest& request);
// The code of an answer that may also come as [code, text], the far
// broker's reason for a failure; the text (at most kMaxAnswerText bytes) in
// `text` when it is wanted and the code is a failure's.
const size_t kMaxAnswerText = 256;
int32_t ReadArrivedAnswer(Variable& value, std::string* text = nullptr);

}  // namespace zkbrok
