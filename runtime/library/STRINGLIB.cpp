// The built-in class `String`: construction, length, substrings, searching,
// editing, comparison, concatenation, trimming, splitting, word and line
// positions, case and character classes, the number test; and its register
// routine. The byte-level methods are in STRINGBYTES.cpp.
//
// Every handler finds its object as the last argument (followed through
// pointers and references) and its text through stringlib::TextOf, so that
// String values, function values and instances of classes derived from
// String are served alike. Positions and counts come from scripts and are
// checked in 64 bits before any byte is touched.
#include <stdint.h>
#include <string.h>

#include <string>

#include "Engine.h"
#include "LibArgs.h"
#include "Object.h"
#include "Register.h"
#include "String.h"
#include "StringLib.h"
#include "TextAlgorithms.h"
#include "Token.h"
#include "ZelkError.h"

namespace stringlib {

Text TextOf(Variable& value) {
  Text text;
  String* part = value.GetString();
  text.has = part != nullptr;
  text.data = part ? part->GetData() : nullptr;
  text.len = text.data ? part->GetLen() : 0;
  return text;
}

bool Resize(Variable& object, int32_t n) {
  if (!object.SetLen(n)) return false;
  Text text = TextOf(object);
  return text.data && text.len == n;
}

void SetText(Variable& object, const std::string& bytes) {
  if (!Resize(object, static_cast<int32_t>(bytes.size()))) return;
  if (!bytes.empty()) memcpy(TextOf(object).data, bytes.data(), bytes.size());
}

void AppendBytes(Variable& object, int32_t length, const std::string& bytes) {
  int64_t wanted = static_cast<int64_t>(length) + static_cast<int64_t>(bytes.size());
  if (!FitsAString(wanted)) return;
  if (!bytes.empty() && Resize(object, static_cast<int32_t>(wanted)))
    memcpy(TextOf(object).data + length, bytes.data(), bytes.size());
}

bool NotNegative(int32_t a, int32_t b) {
  if (a >= 0 && b >= 0) return true;
  ZelkError(ERR_WRONG_PARAMETERS);
  return false;
}

bool FitsAString(int64_t length) {
  if (length <= kMaxStringLength) return true;
  ZelkError(ERR_OUT_OF_MEMORY);
  return false;
}

void SetStringResult(VarRegister& result, const char* data, int32_t n) {
  Variable& out = result.GetTemp();
  out.Init(ZV_STRING, n);
  char* bytes = out.GetData();
  if (bytes && n > 0 && data && out.GetLen() == n) memcpy(bytes, data, n);
}

void SetReferenceResult(VarRegister& result, Variable& object) {
  Variable& target = *object.FollowIndirect();
  Object* heap = target.GetObject();
  if (heap) result.GetTemp().Init(ZV_REFER, heap);
}

}  // namespace stringlib

namespace {

using stringlib::FitsAString;
using stringlib::Long;
using stringlib::NotNegative;
using stringlib::Obj;
using stringlib::Resize;
using stringlib::SetStringResult;
using stringlib::Text;
using stringlib::TextOf;

// The bytes of an argument, copied, so that an edit of the object may take
// the object itself (or text inside it) as its argument.
std::string Bytes(VarRegister& arg) {
  int32_t n = 0;
  const char* data = ArgText(arg, n);
  return data ? std::string(data, n) : std::string();
}

bool IsSpaceByte(unsigned char b) { return b == 26 || b == ' ' || (b >= 9 && b <= 13); }
bool IsWordByte(unsigned char b) {
  return b == '_' || b >= 128 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// ------------------------------------------------------------ construction

// String(number): n zero bytes.
void ConstructLength(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n)) return;
  Variable& object = Obj(args, count);
  if (Resize(object, 0)) Resize(object, n);
}

// The object's text becomes a copy of the argument's; an instance gets its
// string part from it. An argument without a string part changes nothing.
void CopyFrom(Variable& object, VarRegister& arg) {
  Text from = TextOf(arg.GetVar());
  if (from.has) stringlib::SetText(object, std::string(from.data ? from.data : "", from.len));
}

// String(String), String(sfunc), String(rfunc), String(copy).
void CopyText(VarRegister&, VarRegister* args, int count, void*) { CopyFrom(Obj(args, count), args[0]); }

// CopyString: as the copy constructor, but an object without a string part
// stays without one.
void CopyString(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  if (TextOf(object).has) CopyFrom(object, args[0]);
}

void ConstructChar(VarRegister&, VarRegister* args, int count, void*) {
  char c = static_cast<char>(ArgValue(args[0]).GetCharNumb());
  Variable& object = Obj(args, count);
  if (Resize(object, 1)) TextOf(object).data[0] = c;
}

// ------------------------------------------------------------------ length

void Len(VarRegister& result, VarRegister* args, int count, void*) { result = (int)TextOf(Obj(args, count)).len; }

void SetLen(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n)) return;
  Variable& object = Obj(args, count);
  if (TextOf(object).has) Resize(object, n);
}

void AppendNumbSubStr(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n)) return;
  Variable& object = Obj(args, count);
  Text text = TextOf(object);
  if (!text.has) return;
  std::string piece = Bytes(args[1]);
  int64_t wanted = static_cast<int64_t>(text.len) + static_cast<int64_t>(piece.size()) * n;
  if (!FitsAString(wanted)) return;
  int32_t old = text.len;
  if (piece.empty() || n == 0 || !Resize(object, static_cast<int32_t>(wanted))) return;
  char* data = TextOf(object).data;
  for (int32_t i = 0; i < n; ++i) memcpy(data + old + static_cast<size_t>(i) * piece.size(), piece.data(), piece.size());
}

// ---------------------------------------------------------------- trimming

void TrimTrail(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  if (count == 1) {
    object.TrimTrail();
    return;
  }
  // The set is the argument's text up to its first zero byte.
  std::string set = Bytes(args[0]);
  object.TrimTrail(set.c_str());
}

void TrimLead(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  if (count == 1) {
    object.TrimLead();
    return;
  }
  std::string set = Bytes(args[0]);
  object.TrimLead(set.c_str());
}

// -------------------------------------------------------------- substrings

void Mid(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t pos = Long(args[0]);
  int32_t n = Long(args[1]);
  if (n == 0) {
    SetStringResult(result, nullptr, 0);
    return;
  }
  if (!textalgo::InsideText(pos, n, text.len)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  SetStringResult(result, text.data + pos, n);
}

void Tail(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t pos = Long(args[0]);
  if (!textalgo::InsideText(pos, 0, text.len)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  SetStringResult(result, text.data ? text.data + pos : nullptr, text.len - pos);
}

void Left(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t n = Long(args[0]);
  if (!textalgo::InsideText(0, n, text.len)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  SetStringResult(result, text.data, n);
}

void Right(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t n = Long(args[0]);
  if (!textalgo::InsideText(0, n, text.len)) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  SetStringResult(result, text.data ? text.data + text.len - n : nullptr, n);
}

// --------------------------------------------------------------- searching

// Find(s[, start]), with the scan of textalgo::FindRun (which never steps
// back after a partial match).
void FindText(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t m = 0;
  const char* pattern = ArgText(args[0], m);
  int32_t start = count == 3 ? Long(args[1]) : 0;
  result = (int)textalgo::FindRun(text.data, text.len, pattern, m, start);
}

// Find(char[, start]) and FindNon(char[, start]).
int32_t FindByte(VarRegister* args, int count, bool equal) {
  Text text = TextOf(Obj(args, count));
  char c = static_cast<char>(ArgValue(args[0]).GetCharNumb());
  int32_t start = count == 3 ? Long(args[1]) : 0;
  return textalgo::FindElement(text.data, text.len, c, start, equal);
}

void FindChar(VarRegister& result, VarRegister* args, int count, void*) { result = (int)FindByte(args, count, true); }
void FindNon(VarRegister& result, VarRegister* args, int count, void*) { result = (int)FindByte(args, count, false); }

// ----------------------------------------------------------------- editing

void Insert(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  int32_t pos = Long(args[1]);
  if (!NotNegative(pos)) return;
  Text text = TextOf(object);
  if (!text.has) {
    ZelkError(ERR_MUST_BE_STRING);
    return;
  }
  if (pos > text.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
    return;
  }
  std::string piece = Bytes(args[0]);
  if (piece.empty()) return;
  int64_t wanted = static_cast<int64_t>(text.len) + static_cast<int64_t>(piece.size());
  if (!FitsAString(wanted)) return;
  int32_t old = text.len;
  if (!Resize(object, static_cast<int32_t>(wanted))) return;
  char* data = TextOf(object).data;
  memmove(data + pos + piece.size(), data + pos, old - pos);
  memcpy(data + pos, piece.data(), piece.size());
}

void Replace(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  int32_t pos = Long(args[0]);
  int32_t n = Long(args[2]);
  if (!NotNegative(pos, n)) return;
  Variable& target = *object.FollowIndirect();
  if (!IsTextType(target.GetType())) {
    ZelkError(ERR_MUST_BE_STRING);
    return;
  }
  std::string piece = Bytes(args[1]);
  Text text = TextOf(target);
  int32_t old = text.len;
  if (pos > old) {
    // The text is first extended with zero bytes up to pos.
    int64_t wanted = static_cast<int64_t>(pos) + static_cast<int64_t>(piece.size());
    if (!FitsAString(wanted)) return;
    if (!Resize(target, static_cast<int32_t>(wanted))) return;
    if (!piece.empty()) memcpy(TextOf(target).data + pos, piece.data(), piece.size());
    return;
  }
  if (n > old - pos) n = old - pos;
  int64_t wanted = static_cast<int64_t>(old) - n + static_cast<int64_t>(piece.size());
  if (!FitsAString(wanted)) return;
  int32_t tail = old - pos - n;
  int32_t added = static_cast<int32_t>(piece.size());
  if (added > n) {
    if (!Resize(target, static_cast<int32_t>(wanted))) return;
    char* data = TextOf(target).data;
    memmove(data + pos + added, data + pos + n, tail);
    memcpy(data + pos, piece.data(), added);
  } else {
    char* data = text.data;
    if (added) memcpy(data + pos, piece.data(), added);
    if (tail > 0) memmove(data + pos + added, data + pos + n, tail);
    if (added != n) Resize(target, static_cast<int32_t>(wanted));
  }
}

void ReplaceChar(VarRegister&, VarRegister* args, int count, void*) {
  int32_t start = Long(args[0]);
  if (!NotNegative(start)) return;
  char from = static_cast<char>(Long(args[1]) & 0xff);
  char to = static_cast<char>(Long(args[2]) & 0xff);
  Text text = TextOf(Obj(args, count));
  textalgo::ReplaceEach(text.data, text.len, start, from, to);
}

void Remove(VarRegister&, VarRegister* args, int count, void*) {
  int32_t pos = Long(args[0]);
  int32_t n = Long(args[1]);
  if (!NotNegative(pos, n)) return;
  Variable& object = Obj(args, count);
  Text text = TextOf(object);
  if (pos >= text.len || n == 0) return;
  int32_t end = static_cast<int64_t>(pos) + n > text.len ? text.len : pos + n;
  memmove(text.data + pos, text.data + end, text.len - end);
  Resize(object, text.len - (end - pos));
}

// -------------------------------------------------------------- comparison

// -2 when either side has no string part.
int CompareTexts(VarRegister* args, int count) {
  Text a = TextOf(Obj(args, count));
  Text b = TextOf(args[0].GetVar());
  if (!a.has || !b.has) return -2;
  int32_t common = a.len < b.len ? a.len : b.len;
  int order = common > 0 ? memcmp(a.data, b.data, common) : 0;
  if (order != 0) return order > 0 ? 1 : -1;
  return (a.len > b.len) - (a.len < b.len);
}

void Compare(VarRegister& result, VarRegister* args, int count, void*) {
  int order = CompareTexts(args, count);
  if (order != -2) result = order;
}

template <bool (*Holds)(int)>
void Relation(VarRegister& result, VarRegister* args, int count, void*) {
  int order = CompareTexts(args, count);
  result.SetBool(order != -2 && Holds(order));
}

// ----------------------------------------------------------- concatenation

// What the argument adds: the low byte of a char or an int, the text of a
// String, function value or instance (nothing for an instance without a
// string part). False after error 78 for any other type.
bool Appended(VarRegister& arg, std::string& out) {
  Variable& value = *arg.GetVar().FollowIndirect();
  uint16_t type = value.GetType();
  if (type == ZV_CHAR || type == ZV_INT) {
    out.assign(1, static_cast<char>(value.GetChar()));
    return true;
  }
  if (IsTextType(type) || type == ZV_OBJECT) {
    Text text = TextOf(value);
    out.assign(text.data ? text.data : "", text.len);
    return true;
  }
  ZelkError(ERR_MUST_BE_STRING);
  return false;
}

void Concat(VarRegister& result, VarRegister* args, int count, void*) {
  std::string piece;
  if (!Appended(args[0], piece)) return;
  Text text = TextOf(Obj(args, count));
  if (!FitsAString(static_cast<int64_t>(text.len) + static_cast<int64_t>(piece.size()))) return;
  std::string whole(text.data ? text.data : "", text.len);
  whole += piece;
  SetStringResult(result, whole.data(), static_cast<int32_t>(whole.size()));
}

void ConcatAs(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  std::string piece;
  if (Appended(args[0], piece) && !piece.empty()) {
    Text text = TextOf(object);
    if (text.has) stringlib::AppendBytes(object, text.len, piece);
    else ZelkError(ERR_MUST_BE_STRING);
  }
  stringlib::SetReferenceResult(result, object);
}

// ----------------------------------------------------------- line positions

void CharToLine(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result = (int)textalgo::CharToLine(text.data, text.len, Long(args[0]));
}

void LineToChar(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  result = (int)textalgo::LineToChar(text.data, text.len, Long(args[0]));
}

// -------------------------------------------------------- words and tokens

// The text is copied first, so that the answer never reads the object while
// it is being built.
void Tokenize(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  std::string delimiters = Bytes(args[0]);
  std::string copy(text.data ? text.data : "", text.len);
  Variable& list = result.GetTemp();
  list.Init(ZV_VECTOR, 0);
  textalgo::ForEachToken(copy.data(), copy.size(), delimiters.data(), delimiters.size(),
                         [&](int64_t begin, int64_t n) {
                           Variable token;
                           token.Init(ZV_STRING, static_cast<int32_t>(n));
                           if (token.GetData()) memcpy(token.GetData(), copy.data() + begin, n);
                           list.vMoveAppend(token);
                           return true;
                         });
}

void GetWord(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int64_t first = 0;
  int64_t end = 0;
  auto isWord = [](char b) { return IsWordByte(static_cast<unsigned char>(b)); };
  if (!textalgo::WordAround(text.data, text.len, Long(args[0]), isWord, first, end)) return;
  SetStringResult(result, text.data + first, static_cast<int32_t>(end - first));
}

// --------------------------------------------------- case and byte classes

// Bytes of 128 and more follow the Cyrillic letters of code page 1251.
unsigned char Upper(unsigned char b) {
  if (b >= 'a' && b <= 'z') return b - 32;
  if (b >= 224) return b - 32;
  if (b == 184) return 168;
  return b;
}

unsigned char Lower(unsigned char b) {
  if (b >= 'A' && b <= 'Z') return b + 32;
  if (b >= 192 && b <= 223) return b + 32;
  if (b == 168) return 184;
  return b;
}

template <unsigned char (*Map)(unsigned char)>
void MapCase(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  std::string copy(text.data ? text.data : "", text.len);
  for (char& c : copy) c = static_cast<char>(Map(static_cast<unsigned char>(c)));
  SetStringResult(result, copy.data(), static_cast<int32_t>(copy.size()));
}

bool ClassAlpha(unsigned char b) {
  return b == '_' || b >= 128 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}
bool ClassDigit(unsigned char b) { return b >= '0' && b <= '9'; }
bool ClassHexDigit(unsigned char b) {
  return ClassDigit(b) || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
}
bool ClassPrint(unsigned char b) { return b >= 128 || b == 9 || b == 10 || b == 13 || (b >= 32 && b <= 126); }

// The byte at the position; outside the text error 9, and the test is made
// on the sink byte.
template <bool (*Holds)(unsigned char)>
void ByteClass(VarRegister& result, VarRegister* args, int count, void*) {
  Text text = TextOf(Obj(args, count));
  int32_t pos = Long(args[0]);
  unsigned char b;
  if (pos < 0 || pos >= text.len) {
    ZelkError(ERR_OUT_OF_BUFFER);
    b = static_cast<unsigned char>(String::NoBuffer);
  } else {
    b = static_cast<unsigned char>(text.data[pos]);
  }
  result.SetBool(Holds(b));
}

void ToCString(VarRegister&, VarRegister* args, int count, void*) { Obj(args, count).ToCString(); }

// ------------------------------------------------------------- number test

// Whether the token just read is a number or character literal; a named
// constant (a #define or TRUE, PI and the like) is a name, not a number.
bool IsNumberToken(Token& lexer, const char* text) {
  if (lexer.GetType() != TT_CONSTANT) return false;
  unsigned char first = static_cast<unsigned char>(text[lexer.GetOldPosition()]);
  if (!(first >= '0' && first <= '9') && first != '\'') return false;
  uint16_t type = lexer.GetValue().GetType();
  return type == ZV_CHAR || type == ZV_INT || type == ZV_FLOAT || type == ZV_DOUBLE;
}

bool IsAlnumByte(unsigned char b) { return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z'); }

// The length of a character literal of the language at the start of the
// text ('c' or an escape such as '\n', '\x41', '\''), or 0.
size_t CharLiteralLength(const std::string& text, size_t at) {
  if (at + 2 >= text.size() || text[at] != '\'') return 0;
  unsigned char c = static_cast<unsigned char>(text[at + 1]);
  if (c != '\\') return c != '\'' && text[at + 2] == '\'' ? 3 : 0;
  size_t end = at + 2;
  unsigned char e = static_cast<unsigned char>(text[end]);
  if (e == 'n' || e == 'r' || e == 't' || e == '\\' || e == '\'') {
    ++end;
  } else {
    while (end < text.size() && IsAlnumByte(static_cast<unsigned char>(text[end]))) ++end;
    if (end == at + 2) return 0;
  }
  return end < text.size() && text[end] == '\'' ? end + 1 - at : 0;
}

// Whether the lexer can read the text without reporting an error: only
// white space, signs, points, name and digit bytes, and whole character
// literals. Any other text is no number, and is not handed to the lexer,
// whose reports would reach the script's error handlers.
bool LexerCanRead(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    if (b == '\'') {
      size_t n = CharLiteralLength(text, i);
      if (!n) return false;
      i += n;
      continue;
    }
    if (!(IsAlnumByte(b) || b == '_' || b == '.' || b == '+' || b == '-' || b == ' ' || (b >= 9 && b <= 13)))
      return false;
    ++i;
  }
  return true;
}

// The test runs the calling processor's lexer over the object's text. The
// lexer's state is put back afterwards, so that a test made while that
// processor compiles does not lose its place; and the lexer runs silent with
// its error state put back, so that the answer is all the script sees.
void IsNumber(VarRegister& result, VarRegister* args, int count, void* context) {
  Text text = TextOf(Obj(args, count));
  Engine* engine = static_cast<Engine*>(context);
  std::string copy(text.data ? text.data : "", text.len);
  if (!engine || copy.empty() || !LexerCanRead(copy)) {
    result.SetBool(0);
    return;
  }
  Token& lexer = *engine;
  const char* savedSrc = lexer.Token::GetSrc();
  int32_t savedLen = lexer.Token::GetSrcLen();
  int32_t savedPosition = lexer.GetPosition();
  int32_t savedLine = lexer.GetLineNumber();
  ZELK_TOKEN_TYPE savedType = lexer.GetType();
  uint16_t savedName = lexer.GetName();
  Variable savedValue(lexer.GetValue());
  uint32_t savedError = engine->GetErrorStatus();
  uint16_t savedLastError = engine->GetLastError();

  engine->IncSilent();
  engine->SetErrorStatus(0);
  lexer.Initialize(copy.c_str(), static_cast<int32_t>(copy.size()));
  ZELK_TOKEN_TYPE kind = lexer.GetToken();
  if (kind == TT_PLUS || kind == TT_MINUS) kind = lexer.GetToken();
  bool number = IsNumberToken(lexer, copy.c_str());
  if (number) number = lexer.GetToken() == TT_END;
  if (engine->GetErrorStatus()) number = false;
  engine->DecSilent();

  lexer.Initialize(savedSrc, savedLen);
  lexer.SetPosition(savedPosition);
  lexer.SetLineNumber(savedLine);
  lexer.SetType(savedType);
  lexer.SetName(savedName);
  lexer.GetValue() = savedValue;
  engine->SetErrorStatus(savedError);
  if (!savedError && engine->GetLastError() != savedLastError) engine->ClearLastError();
  result.SetBool(number);
}

}  // namespace

// ------------------------------------------------------------ binding table

using namespace stringlib;

const CFuncDef kStringMethods[] = {
    {ConstructLength, "String::String(number)"},
    {CopyText, "String::String(refer object String)"},
    {CopyText, "String::String(refer sfunc)"},
    {CopyText, "String::String(refer rfunc)"},
    {CopyText, "String::String(copy)"},
    {ConstructChar, "String::String(char)"},
    {CopyString, "String::CopyString(refer object String)"},
    {Len, "String::Len(void)"},
    {SetLen, "String::SetLen(number)"},
    {AppendNumbSubStr, "String::AppendNumbSubStr(number, refer object String)"},
    {TrimTrail, "String::TrimTrail(void)"},
    {TrimTrail, "String::TrimTrail(refer object String)"},
    {TrimLead, "String::TrimLead(void)"},
    {TrimLead, "String::TrimLead(refer object String)"},
    {Mid, "String::Mid(number, number)"},
    {Tail, "String::Tail(number)"},
    {Left, "String::Left(number)"},
    {Right, "String::Right(number)"},
    {FindText, "String::Find(refer object String)"},
    {FindText, "String::Find(refer object String, number)"},
    {FindChar, "String::Find(char)"},
    {FindChar, "String::Find(char, number)"},
    {FindNon, "String::FindNon(char)"},
    {FindNon, "String::FindNon(char, number)"},
    {Insert, "String::Insert(refer object String, number)"},
    {Replace, "String::Replace(number, refer object String, number)"},
    {ReplaceChar, "String::ReplaceChar(number, number, number)"},
    {Remove, "String::Remove(int, int)"},
    {Compare, "String:: <> (refer object String)"},
    {Relation<textalgo::Less>, "String:: < (refer object String)"},
    {Relation<textalgo::LessEq>, "String:: <= (refer object String)"},
    {Relation<textalgo::Greater>, "String:: > (refer object String)"},
    {Relation<textalgo::GreaterEq>, "String:: >= (refer object String)"},
    {Relation<textalgo::Equal>, "String:: == (refer object String)"},
    {Relation<textalgo::NotEqual>, "String:: != (refer object String)"},
    {Concat, "String::@(refer object String)"},
    {Concat, "String::@(char)"},
    {Concat, "String::@(int)"},
    {ConcatAs, "String::@=(refer object String)"},
    {ConcatAs, "String::@=(char)"},
    {ConcatAs, "String::@=(int)"},
    {CharToLine, "String::CharToLine(number)"},
    {LineToChar, "String::LineToChar(number)"},
    {Tokenize, "String::Tokenize(refer object String)"},
    {GetWord, "String::GetWord(number)"},
    {MapCase<Upper>, "String::ToUpper(void)"},
    {MapCase<Lower>, "String::ToLower(void)"},
    {ByteClass<ClassAlpha>, "String::IsAlpha(number)"},
    {ByteClass<ClassDigit>, "String::IsDigit(number)"},
    {ByteClass<ClassHexDigit>, "String::IsHexDigit(number)"},
    {ByteClass<IsSpaceByte>, "String::IsSpace(number)"},
    {ByteClass<IsWordByte>, "String::IsAlNum(number)"},
    {ByteClass<ClassPrint>, "String::IsPrint(number)"},
    {ToCString, "String::ToCString(void)"},
    {IsNumber, "String::IsNumber(void)"},
    {GetByte, "String::GetByte(number)"},
    {PutByte, "String::PutByte(number, number)"},
    {GetLastByte, "String::GetLastByte(void)"},
    {ClearString, "String::ClearString(void)"},
    {SetString, "String::SetString(number)"},
    {IsZero, "String::IsZero(void)"},
    {XLat, "String::XLat(refer object String, refer object String)"},
    {GetCRC, "String::GetCRC(void)"},
    {GetHash, "String::GetHash(void)"},
    {ToSixBits, "String::ToSixBits(void)"},
    {FromSixBits, "String::FromSixBits(void)"},
    {IsSixBits, "String::IsSixBits(void)"},
    {Int16ToString, "String::Int16ToString(int, number)"},
    {Int32ToString, "String::Int32ToString(int, number)"},
    {FloatToString, "String::FloatToString(int, number)"},
    {DoubleToString, "String::DoubleToString(int, number)"},
    {StringToInt16, "String::StringToInt16(int, refer any)"},
    {StringToUInt16, "String::StringToUInt16(int, refer any)"},
    {StringToInt32, "String::StringToInt32(int, refer any)"},
    {StringToFloat, "String::StringToFloat(int, refer any)"},
    {StringToDouble, "String::StringToDouble(int, refer any)"},
    {BitOr, "String::|(refer object String)"},
    {BitAnd, "String::&(refer object String)"},
    {BitXor, "String::^(refer object String)"},
    {BitOrAs, "String::|=(refer object String)"},
    {BitAndAs, "String::&=(refer object String)"},
    {BitXorAs, "String::^=(refer object String)"},
    {nullptr, nullptr},
};

const int kStringMethodCount = static_cast<int>(sizeof kStringMethods / sizeof kStringMethods[0]) - 1;

// Binds the table record by record, each whatever became of the others.
void RegisterStringClass(Engine* engine) {
  for (const CFuncDef* record = kStringMethods; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}
