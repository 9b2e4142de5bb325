// Whole-text operations on a scanner: LexScanner::Tokenize turns a text into
// a Vector of tokens or of callback answers, and LexFilter::Filter rewrites
// a text, keeping what the scanner passes through and replacing selected
// tokens by what a callback answers.
//
// Both read the same free argument list between the text and the object,
// classified by value type: a Vector is the code list, a boolean after it
// the mode, a function value or a String the callback (function or method
// name), an instance after the callback its object, and (Filter only) a
// number the size ratio of the output.
#include <string.h>

#include <new>
#include <string>

#include "GrammarkitBindings.h"
#include "LexScannerPartner.h"

namespace {

const char kTokenizeParameters[] = "Wrong parameters in methode Tokenize(...)";
const char kFilterParameters[] = "Wrong parameters in function Filter.";
const char kCallbackString[] = "Callback must return string";

// The output reservation is a hint; it is kept within this many bytes so
// that a huge ratio cannot ask for more memory than any text needs.
const double kMaxReservation = 64.0 * 1024 * 1024;

void Reserve(string_t<char> &text, int32_t capacity, int32_t step);

class LexFilterPartner : public LexScannerPartner {
 public:
  LexFilterPartner() { Reserve(output, 8, 8); }

  // Text the scanner passes through goes to the output once Filter ran.
  void OnSkip(const string_t<char> &text) override {
    if (capture) output.Append(text.Data(), text.Length());
  }

  string_t<char> output;
  int32_t capture = 0;
};

// Empties the text and gives it room for capacity characters.
void Reserve(string_t<char> &text, int32_t capacity, int32_t step) {
  text = string_t<char>();
  text.Alloc(capacity, step);
  text.SetLength(0);
}

struct FreeList {
  bool hasCodes = false;
  std::vector<int32_t> codes;
  bool hasMode = false;
  bool mode = true;
  Variable *function = nullptr;  // a function value, or null
  std::string method;            // a method name, or empty
  bool hasMethod = false;
  Variable *object = nullptr;  // the callback's object, or null
  bool hasRatio = false;
  double ratio = 1.0;

  bool HasCallback() const { return function || hasMethod; }
};

// Reads args[1 .. count-2]; false for a value out of the rules.
bool ReadFreeList(VarRegister *args, int count, bool ratioAllowed, FreeList &list) {
  for (int i = 1; i < count - 1; ++i) {
    Variable &value = Designated(args[i]);
    const uint16_t type = value.GetType();
    if (type == ZV_VECTOR && !list.hasCodes) {
      list.codes = LexScannerPartner::CodeList(value);
      list.hasCodes = true;
    } else if (type == ZV_BOOLEAN && list.hasCodes && !list.hasMode) {
      list.mode = value.IsTrue() != 0;
      list.hasMode = true;
    } else if (IsFunctionType(type) && !list.HasCallback()) {
      list.function = &value;
    } else if (type == ZV_STRING && !list.HasCallback()) {
      list.method.assign(value.GetData() ? value.GetData() : "", value.GetData() ? value.GetLen() : 0);
      list.hasMethod = true;
    } else if (type == ZV_OBJECT && list.HasCallback() && !list.object) {
      list.object = &value;
    } else if (ratioAllowed && (type == ZV_CHAR || type == ZV_INT || type == ZV_FLOAT || type == ZV_DOUBLE) &&
               !list.hasRatio) {
      list.ratio = value.GetDoubleNumb();
      list.hasRatio = true;
    } else {
      return false;
    }
  }
  return true;
}

// Runs the callback on one token: the method on the object, or the
// function with the object by reference. Tokenize hands a function its
// object always (empty when none was given), Filter only when one was.
void RunCallback(Processor *processor, const FreeList &list, Variable *self, const CLexToken &token,
                 VarRegister &answer, bool objectAlways) {
  VarRegister callArgs[3];
  callArgs[0].GetVar() = (int)token.id;
  TokenValue(token, callArgs[1].GetVar());
  if (list.hasMethod) {
    Variable *on = list.object ? list.object : self;
    if (on) processor->RunMethodAsIs(answer, list.method.c_str(), callArgs, 2, *on);
    return;
  }
  if (list.object || objectAlways) {
    if (list.object) callArgs[2].GetVar() = list.object;
    processor->RunFunctionAsIs(answer, *list.function, callArgs, 3);
  } else {
    processor->RunFunctionAsIs(answer, *list.function, callArgs, 2);
  }
}

void Tokenize(VarRegister &result, VarRegister *args, int count, void *context) {
  const ErrorMark mark;
  LexScannerPartner *s = PartnerOf<LexScannerPartner>(This(args, count), kLexScannerWord);
  if (!s) return;
  Processor *processor = HandlerProcessor(context);
  s->caller = processor;
  Variable &out = result.GetVar();
  out.Clear();
  out.Init(ZV_VECTOR, 0);
  s->LoadBuffer(TextArgument(args[0]));
  if (!processor) return;
  FreeList list;
  if (count > 2 && !ReadFreeList(args, count, false, list)) {
    ReportParserError(LEX_SCANNER_ERROR, kTokenizeParameters);
    return;
  }
  if (count > 2 && !list.HasCallback() && !list.hasCodes) {
    // A list that names neither codes nor a callback (a lone object) says
    // nothing to do.
    ReportParserError(LEX_SCANNER_ERROR, kTokenizeParameters);
    return;
  }
  Variable tokenObject;
  if (!list.HasCallback() && !MakeTokenObject(processor, tokenObject)) return;
  Variable *self = s->GetZelkObject();
  CLexToken token;
  while (NextToken(*s, token)) {
    if (list.hasCodes && !LexScannerPartner::Selected(list.codes, list.mode, token.id)) continue;
    if (!list.HasCallback()) {
      FillTokenObject(tokenObject, token);
      out.vAppend(tokenObject);
      continue;
    }
    VarRegister answer;
    RunCallback(processor, list, self, token, answer, true);
    if (mark.Failed()) break;
    Variable &value = Designated(answer);
    if (value.GetType() != ZV_EMPTY) out.vAppend(value);
  }
}

void FilterInit(VarRegister &, VarRegister *args, int count, void *context) {
  LexFilterPartner *partner = new (std::nothrow) LexFilterPartner();
  if (!partner || !JoinPartner(This(args, count), partner, context))
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, kLexFilterWord);
}

void Filter(VarRegister &result, VarRegister *args, int count, void *context) {
  const ErrorMark mark;
  LexFilterPartner *f = PartnerOf<LexFilterPartner>(This(args, count), kLexFilterWord);
  if (!f) return;
  Processor *processor = HandlerProcessor(context);
  f->caller = processor;
  string_t<char> text = TextArgument(args[0]);
  f->LoadBuffer(text);
  FreeList list;
  list.mode = false;
  if (!ReadFreeList(args, count, true, list) || !list.HasCallback() || !processor) {
    ReportParserError(LEX_FILTER_ERROR, kFilterParameters);
    return;
  }
  double ratio = list.hasRatio && list.ratio > 0 ? list.ratio : 1.0;
  double reserve = text.Length() * ratio;
  if (!(reserve < kMaxReservation)) reserve = kMaxReservation;  // also catches NaN and infinity
  double step = reserve * 0.1;
  f->capture = 1;
  GrammarkitFrame(LEX_FILTER_ERROR, [&] {
    Reserve(f->output, reserve > 8 ? static_cast<int32_t>(reserve) : 8, step >= 8 ? static_cast<int32_t>(step) : 8);
    Variable *self = f->GetZelkObject();
    CLexToken token;
    bool failed = false;
    while (NextToken(*f, token)) {
      if (!LexScannerPartner::Selected(list.codes, list.mode, token.id)) continue;
      VarRegister answer;
      RunCallback(processor, list, self, token, answer, false);
      if (mark.Failed()) break;
      Variable &value = Designated(answer);
      if (value.GetType() == ZV_EMPTY) continue;
      if (value.GetType() != ZV_STRING) {
        failed = true;
        break;
      }
      if (value.GetData() && value.GetLen() > 0) f->output.Append(value.GetData(), value.GetLen());
    }
    if (failed) {
      Reserve(f->output, 8, 8);
      result.GetVar().Clear();
      ReportParserError(LEX_FILTER_ERROR, kCallbackString);
      return;
    }
    SetText(result, f->output.Data() ? f->output.Data() : "", f->output.Length());
    Reserve(f->output, 8, 8);
  });
}

}  // namespace

void TokenizeHandler(VarRegister &result, VarRegister *args, int count, void *context) {
  Tokenize(result, args, count, context);
}

const CFuncDef kLexFilterBindings[kLexFilterBindingCount] = {
    {FilterInit, "LexFilter::_Init(void)"},
    {Filter, "LexFilter::Filter(refer object String, refer ... )"},
};
