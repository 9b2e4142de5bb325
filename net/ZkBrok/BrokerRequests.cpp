// The broker's readers of requests and answers (BrokerRequests.h).
#include "BrokerRequests.h"

#include <string.h>

#include <algorithm>

#include "Variable.h"

namespace zkbrok {

namespace {

// Whether an element is plain text: a String (possibly empty) without an
// inner zero byte.
bool IsText(const Variable& element) {
  Variable& e = const_cast<Variable&>(element);
  if (e.GetType() != ZV_STRING) return false;
  const char* data = e.GetData();
  const int32_t n = e.GetLen();
  return n <= 0 || (data && !memchr(data, 0, (size_t)n));
}

// The text of an element when it is plain text, else empty.
std::string TextOf(const Variable& element) {
  if (!IsText(element)) return std::string();
  Variable& e = const_cast<Variable&>(element);
  const int32_t n = e.GetLen();
  return n > 0 ? std::string(e.GetData(), (size_t)n) : std::string();
}

// The readers stand without the connector (the fuzz target compiles them
// alone), so they overwrite a String value's characters themselves.
void WipeValue(Variable& value) {
  if (value.GetType() == ZV_STRING && value.GetData()) {
    volatile char* p = value.GetData();
    for (int32_t i = 0, n = value.GetLen(); i < n; i++) p[i] = 0;
  }
  value.Clear();
}

void WipeString(std::string& text) {
  volatile char* p = text.empty() ? nullptr : &text[0];
  for (size_t i = 0; p && i < text.size(); i++) p[i] = 0;
  text.clear();
}

}  // namespace

void BrokerRequest::Wipe() { WipeString(Password); }

bool ReadRequest(const Variable& value, bool connect, BrokerRequest& request) {
  Variable& v = const_cast<Variable&>(value);
  const int32_t fields = connect ? 5 : 6;
  if (v.GetType() != ZV_VECTOR || v.GetDim() != fields || !v.GetArray()) return false;
  Variable* at = v.GetArray();
  request.Wipe();
  request.IsConnect = connect;
  request.Host = TextOf(at[0]);
  request.Account = TextOf(at[1]);
  request.Password = TextOf(at[2]);
  request.Service = TextOf(at[3]);
  request.Topic = TextOf(at[4]);
  request.Arguments = connect ? std::string() : TextOf(at[5]);
  request.StartTextsGiven = !connect && IsText(at[4]) && IsText(at[5]);
  return true;
}

bool HasServeFields(const BrokerRequest& request) {
  if (request.IsConnect) return !request.Service.empty() && !request.Topic.empty();
  return !request.Service.empty() && request.StartTextsGiven;
}

bool IsDebugService(const std::string& service) {
  return strcasecmp(service.c_str(), "??Debug??") == 0 || strcasecmp(service.c_str(), "??Log??") == 0;
}

int32_t ReadAnswerCode(const Variable& value) {
  Variable& v = const_cast<Variable&>(value);
  if (v.GetType() != ZV_INT) return 0;
  const int32_t code = v.GetLongNumb();
  return code >= ANSWER_SUCCESS && code <= ANSWER_CONNECTION_FAILED ? code : 0;
}

namespace {

// The value a String holds in serialized form, or the value itself.
const Variable& Arrived(Variable& value, Variable& rebuilt) {
  if (value.GetType() == ZV_STRING && value.IsSerialized() && rebuilt.UnSerialize(value)) return rebuilt;
  return value;
}

}  // namespace

bool ReadArrivedRequest(Variable& value, bool connect, BrokerRequest& request) {
  Variable rebuilt;
  const bool read = ReadRequest(Arrived(value, rebuilt), connect, request);
  // The password field may sit in either form: both are overwritten.
  if (rebuilt.GetType() == ZV_VECTOR && rebuilt.GetDim() >= 3 && rebuilt.GetArray()) WipeValue(rebuilt.GetArray()[2]);
  rebuilt.Clear();
  return read;
}

int32_t ReadArrivedAnswer(Variable& value, std::string* text) {
  Variable rebuilt;
  Variable& answer = const_cast<Variable&>(Arrived(value, rebuilt));
  int32_t code;
  if (answer.GetType() == ZV_VECTOR && answer.GetDim() == 2 && answer.GetArray() &&
      answer.GetArray()[1].GetType() == ZV_STRING) {
    // [code, text]: the far broker's reason for a failure.
    code = ReadAnswerCode(answer.GetArray()[0]);
    Variable& said = answer.GetArray()[1];
    if (text && code && code != ANSWER_SUCCESS)
      text->assign(said.GetData(), std::min((size_t)said.GetLen(), kMaxAnswerText));
  } else {
    code = ReadAnswerCode(answer);
  }
  rebuilt.Clear();
  return code;
}

}  // namespace zkbrok
