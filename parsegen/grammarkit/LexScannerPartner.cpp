/*
 * Hands scanned tokens to a script method and turns tokens into script values and objects. When
 * the scanner passes a token to OnToken, it is filtered by the installed code list, the method
 * runs through the processor in caller, and a string answer may become the token's new text.
 * CodeList prepares the ascending list that Selected searches. NextToken drives the scanner for
 * other code and turns its exceptions into a false answer.
 */
#include "LexScannerPartner.h"

#include <string.h>

#include <algorithm>

#include "re_action.h"

LexScannerPartner::LexScannerPartner() = default;

LexScannerPartner::~LexScannerPartner() { ClearCallback(); }

void LexScannerPartner::SetCallback(const std::vector<int32_t>& codes, bool mode, const std::string& method,
                                    Variable* object) {
  // Clearing first leaves callbackObject empty when no object is given, and CallbackObject reads
  // that as the scanner's own object.
  ClearCallback();
  callbackIds = codes;
  callbackMode = mode ? 1 : 0;
  callbackMethod = method;
  if (object) callbackObject = object;
  callbackActive = 1;
}

void LexScannerPartner::ClearCallback() {
  callbackActive = 0;
  callbackMethod.clear();
  callbackObject.Clear();
  std::vector<int32_t>().swap(callbackIds);
}

Variable* LexScannerPartner::CallbackObject() {
  if (callbackObject.GetType() == ZV_EMPTY) return GetZelkObject();
  Variable* object = callbackObject.GetPointer();
  return object && object->GetType() == ZV_OBJECT ? object : nullptr;
}

bool LexScannerPartner::Selected(const std::vector<int32_t>& codes, bool mode, int32_t code) {
  // The binary search needs codes in ascending order, as CodeList returns them. With {3, 7}, code
  // 7 is selected under mode true and code 5 under mode false; an empty list with mode false
  // selects every code.
  bool listed = std::binary_search(codes.begin(), codes.end(), code);
  return mode ? listed : !listed;
}

std::vector<int32_t> LexScannerPartner::CodeList(Variable& vector) {
  std::vector<int32_t> codes;
  Variable& list = Designated(vector);
  Variable* elements = list.IsVector() ? list.GetArray() : nullptr;
  int32_t n = elements ? list.GetDim() : 0;
  for (int32_t i = 0; i < n; ++i) codes.push_back(elements[i].GetLongNumb());
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

void LexScannerPartner::OnToken(CLexToken& token) {
  // A callback that reads from its own scanner must not call itself again.
  if (!callbackActive || inCallback || !caller) return;
  if (!Selected(callbackIds, callbackMode == 1, token.id)) return;
  Variable* object = CallbackObject();
  if (!object) return;
  VarRegister args[2];
  args[0].GetVar() = (int)token.id;
  TokenValue(token, args[1].GetVar());
  VarRegister answer;
  inCallback = true;
  // The running script may install or clear a callback on this scanner, so the name is passed from
  // a copy that such a change can't free.
  std::string method = callbackMethod;
  caller->RunMethodAsIs(answer, method.c_str(), args, 2, *object);
  inCallback = false;
  Variable& value = Designated(answer);
  if ((token.flags & RE_LEXEME) && value.GetType() == ZV_STRING) {
    string_t<char> text;
    if (value.GetData() && value.GetLen() > 0) text.Append(value.GetData(), value.GetLen());
    token.text = text;
  }
  answer.GetVar().Clear();
}

int32_t LexScannerPartner::GetImageSize() {
  int32_t size = 0;
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] { size = CLexScanner::GetImageSize(); });
  return size;
}

void LexScannerPartner::WriteImage(unsigned char*& cursor) {
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] { CLexScanner::WriteImage(cursor); });
}

void LexScannerPartner::ReadImage(const unsigned char*& cursor, const unsigned char* end) {
  GrammarkitFrame(LEX_SCANNER_ERROR, [&] { CLexScanner::ReadImage(cursor, end); });
}

void TokenValue(const CLexToken& token, Variable& value) {
  value.Clear();
  // The id flag wins when both flags are set; with neither, the value stays empty.
  if (token.flags & RE_ID) {
    value = (int)token.value;
  } else if (token.flags & RE_LEXEME) {
    value.Init(ZV_STRING, token.text.Length());
    if (char* data = value.GetData()) memcpy(data, token.text.Data(), static_cast<size_t>(token.text.Length()));
  }
}

void FillTokenObject(Variable& object, const CLexToken& token) {
  ZObject* fields = Designated(object).GetZObject();
  if (!fields) return;
  if (Variable* id = (*fields)("id")) {
    id->Clear();
    *id = (int)token.id;
  }
  if (Variable* val = (*fields)("val")) TokenValue(token, *val);
}

bool MakeTokenObject(Processor* processor, Variable& object) {
  if (!processor) return false;
  processor->MakeInstance(object, "LexToken", nullptr, 0);
  return object.GetType() == ZV_OBJECT && object.GetZObject();
}

bool NextToken(LexScannerPartner& scanner, CLexToken& token) {
  try {
    scanner.GetToken(token);
    return true;
  } catch (CLexScanner::class_exception& e) {
    // Running out of input arrives as an exception too, so its code is checked to keep the normal
    // end from being reported.
    if (e.code != CLexScanner::kEndOfInput) ReportParserError(LEX_SCANNER_ERROR, e.GetMessageText());
  } catch (exception_base& e) {
    ReportParserError(LEX_SCANNER_ERROR, e.GetMessageText());
  }
  return false;
}
