// The argument conversions: ids, numbers and texts of descriptions, which
// scripts give as numbers, texts or symbolic names, and texts handed back
// as String or WString.
//
// A number argument given as text is read by a small evaluator of whole-
// number expressions here rather than by running the text as script code:
// description values come from files and users, and a text must not be
// able to run code. Names in it are read as the values of script constants
// or globals, one bare name at a time.
#include <ctype.h>
#include <limits.h>
#include <string.h>

#include <string>
#include <vector>

#include "GUICORE.h"
#include "Token.h"
#include "VarClass.h"
#include "ZelkArgs.h"

namespace {

Variable CachedGetID;
Variable CachedGetStr;
bool HaveGetID = false;
bool HaveGetStr = false;


// Whether the value's class is `classID` or has it among its direct bases.
bool IsClassOrDirectBase(const Variable& value, uint16_t classID) {
  const Variable& target = GUIDesignated(value);
  if (target.GetClassID() == classID) return true;
  if (!IsOverloadableType(target.GetType())) return false;
  Object* object = target.GetObject();
  VarClass* cls = object ? object->GetClass() : nullptr;
  if (!cls) return false;
  for (int i = 0; i < cls->GetNumberParents(); ++i) {
    VarClass* parent = cls->GetParent(i);
    if (parent && parent->GetClassName() == classID) return true;
  }
  return false;
}

bool DerivesFrom(VarClass* cls, uint16_t classID, int depth) {
  if (!cls || depth > 64) return false;
  if (cls->GetClassName() == classID) return true;
  for (int i = 0; i < cls->GetNumberParents(); ++i)
    if (DerivesFrom(cls->GetParent(i), classID, depth + 1)) return true;
  return false;
}

bool IsWStringValue(const Variable& value) { return IsClassOrDirectBase(value, Token::GetNameID("WString")); }

bool IsNumberValue(const Variable& value) { return IsNumberType(value.GetType()); }

int32_t IntegerOf(const Variable& value) { return value.GetLongNumb(); }

// Fetches a script function by running "return &NAME;" once; a pointer
// answer is followed to its target.
bool FetchFunction(Processor* processor, const char* source, Variable& cache, bool& have) {
  if (have) return true;
  if (!processor) return false;
  VarRegister result;
  processor->RunFunction(result, source, nullptr, 0);
  cache = GUIDesignated(result.GetVar());
  result.Clear();
  have = cache.GetType() != ZV_EMPTY;
  return have;
}

// Calls the cached function with the value by reference.
bool CallWithReference(Variable& function, Variable& value, VarRegister& result) {
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  VarRegister argument(&value);
  argument.SetRef();
  processor->RunFunction(result, function, &argument, 1);
  return true;
}

// The text of a WString's Data converted to ANSI into out.
void WStringToOut(string_t<char>& out, Variable& wide) {
  VarRegister argument(&wide);
  Variable scratch;
  int length = 0;
  const char* text = ConvertParamToString(scratch, argument, length, 0);
  out.assign("");
  if (text && length > 0) {
    out.resize(length);
    memcpy(out.buffer(), text, static_cast<size_t>(length));
  }
  scratch.Clear();
}

// ---- the whole-number expression reader

// Reads a text such as "40+2", "(3 + 4) * -2", "0x10 | 1" or "WS_CHILD |
// 4": numbers (decimal, 0x hexadecimal), bare names read as script
// constants or globals, unary + - ~ !, * / %, + -, << >>, &, ^, |, and
// parentheses. Arithmetic wraps in 32 bits; division by zero and any other
// text are failures.
class NumberText {
 public:
  NumberText(const char* text, Processor* processor) : At(text), Scripts(processor) {}

  bool Read(int32_t& value) {
    if (!Or(value)) return false;
    Skip();
    return *At == 0;
  }

 private:
  void Skip() {
    while (*At && isspace(static_cast<unsigned char>(*At))) ++At;
  }
  bool Take(const char* op) {
    Skip();
    const size_t n = strlen(op);
    if (strncmp(At, op, n) != 0) return false;
    // "<" and ">" alone are no operators here; "<<" must not be read as
    // "<" twice, nor "|" as the start of "||".
    if (n == 1 && (op[0] == '|' || op[0] == '&') && At[1] == op[0]) return false;
    At += n;
    return true;
  }
  bool Or(int32_t& v) {
    if (!Xor(v)) return false;
    for (int32_t r; Take("|");) {
      if (!Xor(r)) return false;
      v = static_cast<int32_t>(static_cast<uint32_t>(v) | static_cast<uint32_t>(r));
    }
    return true;
  }
  bool Xor(int32_t& v) {
    if (!And(v)) return false;
    for (int32_t r; Take("^");) {
      if (!And(r)) return false;
      v = static_cast<int32_t>(static_cast<uint32_t>(v) ^ static_cast<uint32_t>(r));
    }
    return true;
  }
  bool And(int32_t& v) {
    if (!Shift(v)) return false;
    for (int32_t r; Take("&");) {
      if (!Shift(r)) return false;
      v = static_cast<int32_t>(static_cast<uint32_t>(v) & static_cast<uint32_t>(r));
    }
    return true;
  }
  bool Shift(int32_t& v) {
    if (!Sum(v)) return false;
    for (;;) {
      int32_t r;
      if (Take("<<")) {
        if (!Sum(r)) return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) << (r & 31));
      } else if (Take(">>")) {
        if (!Sum(r)) return false;
        v = v >> (r & 31);
      } else {
        return true;
      }
    }
  }
  bool Sum(int32_t& v) {
    if (!Product(v)) return false;
    for (;;) {
      int32_t r;
      if (Take("+")) {
        if (!Product(r)) return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) + static_cast<uint32_t>(r));
      } else if (Take("-")) {
        if (!Product(r)) return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) - static_cast<uint32_t>(r));
      } else {
        return true;
      }
    }
  }
  bool Product(int32_t& v) {
    if (!Unary(v)) return false;
    for (;;) {
      int32_t r;
      if (Take("*")) {
        if (!Unary(r)) return false;
        v = static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(r));
      } else if (Take("/") || Take("%")) {
        const bool divide = At[-1] == '/';
        if (!Unary(r) || r == 0) return false;
        if (v == INT_MIN && r == -1)
          v = divide ? INT_MIN : 0;
        else
          v = divide ? v / r : v % r;
      } else {
        return true;
      }
    }
  }
  bool Unary(int32_t& v) {
    if (++Depth > 64) return false;
    bool ok;
    if (Take("-")) {
      ok = Unary(v);
      v = static_cast<int32_t>(0u - static_cast<uint32_t>(v));
    } else if (Take("+")) {
      ok = Unary(v);
    } else if (Take("~")) {
      ok = Unary(v);
      v = ~v;
    } else if (Take("!")) {
      ok = Unary(v);
      v = !v;
    } else if (Take("(")) {
      ok = Or(v) && Take(")");
    } else {
      ok = Primary(v);
    }
    --Depth;
    return ok;
  }
  bool Primary(int32_t& v) {
    Skip();
    const unsigned char c = static_cast<unsigned char>(*At);
    if (isdigit(c)) {
      char* end = nullptr;
      const unsigned long long n = (At[0] == '0' && (At[1] == 'x' || At[1] == 'X')) ? strtoull(At + 2, &end, 16)
                                                                                      : strtoull(At, &end, 10);
      if (end == At || (end == At + 2 && At[0] == '0')) return false;
      if (isalnum(static_cast<unsigned char>(*end)) || *end == '_' || *end == '.') return false;
      At = end;
      v = static_cast<int32_t>(static_cast<uint32_t>(n));
      return true;
    }
    if (isalpha(c) || c == '_') {
      const char* start = At;
      while (isalnum(static_cast<unsigned char>(*At)) || *At == '_') ++At;
      // A name followed by a call, a member or scope access is refused: only
      // plain values are read.
      Skip();
      if (*At == '(' || *At == '.' || *At == ':' || (*At == '-' && At[1] == '>')) return false;
      return NameValue(std::string(start, At), v);
    }
    return false;
  }
  bool NameValue(const std::string& name, int32_t& v) {
    if (!Scripts) return false;
    const std::string source = "return " + name + ";";
    VarRegister result;
    const int code = Scripts->RunFunction(result, source.c_str(), nullptr, 0);
    const Variable& answer = GUIDesignated(result.GetVar());
    const bool ok = code == 0 && IsNumberType(answer.GetType());
    if (ok) v = answer.GetLongNumb();
    result.Clear();
    return ok;
  }

  const char* At;
  Processor* Scripts;
  int Depth = 0;
};

}  // namespace

const Variable& GUIDesignated(const Variable& value) {
  const Variable* at = &value;
  for (int guard = 0; guard < 64 && IsIndirectType(at->GetType()); ++guard) {
    Object* object = at->GetObject();
    const Variable* next = object ? object->GetSelf() : nullptr;
    if (!next || next == at) break;
    at = next;
  }
  return *at;
}

void GUIForgetCachedFunctions() {
  CachedGetID.Clear();
  CachedGetStr.Clear();
  HaveGetID = false;
  HaveGetStr = false;
}

bool IsTextArg(const Variable& value) {
  const Variable& target = GUIDesignated(value);
  const uint16_t type = target.GetType();
  if (IsTextType(type) && target.GetData()) return true;
  if (type == ZV_OBJECT && target.IsString() && target.GetData()) return true;
  if (IsWStringValue(target)) return true;
  return IsClassOrDirectBase(target, Token::GetNameID("FrmKey"));
}

bool GUIIsInstanceOf(const Variable& value, const char* className) {
  const Variable& target = GUIDesignated(value);
  if (target.GetType() != ZV_OBJECT || !className) return false;
  const uint16_t classID = Token::GetNameID(className);
  if (target.GetClassID() == classID) return true;
  Object* object = target.GetObject();
  return object && DerivesFrom(object->GetClass(), classID, 0);
}

int32_t GetIDArg(Variable& value) {
  if (IsNumberValue(value)) return IntegerOf(value);
  if (!FetchFunction(GUIProcessor(), "return &Frm::GetID;", CachedGetID, HaveGetID)) return 0;
  VarRegister result;
  int32_t id = 0;
  if (CallWithReference(CachedGetID, value, result)) id = GUIDesignated(result.GetVar()).GetLongNumb();
  result.Clear();
  return id;
}

int32_t GetNumberArg(Variable& value) {
  if (IsNumberValue(value)) return IntegerOf(value);
  const Variable& target = GUIDesignated(value);
  if (target.IsString()) {
    const char* text = target.GetData();
    int32_t number = 0;
    NumberText reader(text ? text : "", GUIProcessor());
    if (text && reader.Read(number)) return number;
  }
  ZelkError(ERR_WRONG_PARAMETERS, __LINE__, __FILE__, nullptr);
  return 0;
}

const char* GetStrArg(string_t<char>& out, Variable& value) {
  Variable& target = const_cast<Variable&>(GUIDesignated(value));
  if (target.IsString()) {
    out.assign(target.GetData());
    return out.c_str();
  }
  if (IsWStringValue(target)) {
    WStringToOut(out, target);
    return out.c_str();
  }
  if (!FetchFunction(GUIProcessor(), "return &Frm::GetStr;", CachedGetStr, HaveGetStr)) return nullptr;
  VarRegister result;
  const char* answer = nullptr;
  if (CallWithReference(CachedGetStr, value, result)) {
    Variable& text = const_cast<Variable&>(GUIDesignated(result.GetVar()));
    if (text.IsString()) {
      out.assign(text.GetData());
      answer = out.c_str();
    } else if (IsWStringValue(text)) {
      WStringToOut(out, text);
      answer = out.c_str();
    }
  }
  result.Clear();
  return answer;
}

const char* CopyStrArg(Variable& destination, Variable& source) {
  Variable& target = const_cast<Variable&>(GUIDesignated(source));
  if (target.IsString()) {
    destination = target;
    return destination.GetData();
  }
  string_t<char> text;
  WStringToOut(text, target);
  // The conversion stops at the first null character.
  destination.Init(ZV_STRING, text.c_str());
  return destination.GetData();
}

void SetStrResult(Variable& destination, const char* text, bool wide) {
  if (!text) text = "";
  if (!wide) {
    destination.Init(ZV_STRING, text);
    return;
  }
  const int n = static_cast<int>(strlen(text));
  std::vector<unsigned short> units(static_cast<size_t>(n) + 1, 0);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, n, reinterpret_cast<LPWSTR>(units.data()), n);
  destination.MakeWString(units.data());
}

void SetVarStrResult(Variable& destination, Variable& source, bool wide) {
  const Variable& target = GUIDesignated(source);
  if (!wide) {
    destination = target;
    return;
  }
  const char* text = target.GetData();
  const int n = text ? target.GetLen() : 0;
  std::vector<unsigned short> units(static_cast<size_t>(n) + 1, 0);
  if (n > 0) MultiByteToWideChar(CP_ACP, 0, text, n, reinterpret_cast<LPWSTR>(units.data()), n);
  destination.MakeWString(units.data());
}
