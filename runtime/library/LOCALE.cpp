// The locale class, the zeros of class Number, and the global functions of
// the system library: the clock, vector size, swapping, printing values to
// text and scanning a literal back, type tests, and character classes and
// case mapping.
//
// Characters are 8-bit codes of the ANSI code page. Classification is by
// fixed ranges rather than by the C library's locale tables, so that scripts
// classify alike whatever locale the process runs under: ASCII follows the
// "C" rules, every code of 128 or more counts as a letter (and is printable,
// never white space), and case mapping beyond ASCII pairs the Cyrillic
// letters of the ANSI page (224-255 with 192-223, 184 with 168).
#include <stdint.h>
#include <string.h>

#include <windows.h>

#include "Buffer.h"
#include "Engine.h"
#include "LibArgs.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The answer becomes a String holding exactly the bytes given (zero bytes
// included).
void SetBytesResult(VarRegister& result, const char* bytes, int32_t length) {
  Variable& text = result.GetTemp();
  text.Init(ZV_STRING, length);
  if (length > 0 && text.GetData() && text.GetLen() == length) memcpy(text.GetData(), bytes, (size_t)length);
}

// ---------------------------------------------------------------- Locale

// The section and keys of the ini file, each with the value that a missing
// or empty key gets (and that is written back at once).
const char kLocaleSection[] = "Locale";
struct LocaleKey {
  const char* Name;
  const char* Default;
};
const LocaleKey kLocaleKeys[] = {
    {"Code", "eng"},
    {"DateFormat", "dmy"},
    {"MoneyFormat", "eur"},
};
constexpr DWORD kLocaleValueSize = 256;  // values up to 255 characters

// Locale::Locale(void): fills the fields from the ini file.
void LocaleConstruct(VarRegister&, VarRegister* args, int count, void* context) {
  Variable* object = InstanceObject(args, count);
  if (!object) return;
  char path[MAX_PATH + 1] = {0};
  EngineOf(context)->GetIniFileName(path);
  for (const LocaleKey& key : kLocaleKeys) {
    char value[kLocaleValueSize] = {0};
    ::GetPrivateProfileStringA(kLocaleSection, key.Name, "", value, kLocaleValueSize, path);
    if (!value[0]) {
      ::WritePrivateProfileStringA(kLocaleSection, key.Name, key.Default, path);
      strcpy(value, key.Default);
    }
    (*object)(key.Name) = value;
  }
}

// ---------------------------------------------------------------- Number

void NumberChar(VarRegister& result, VarRegister*, int, void*) { result = (unsigned char)0; }
void NumberInteger(VarRegister& result, VarRegister*, int, void*) { result = 0; }
// Float and Double both answer a double.
void NumberDouble(VarRegister& result, VarRegister*, int, void*) { result = 0.0; }

// ---------------------------------------------------------------- global functions

// Clock(void): seconds since the process started, at millisecond resolution.
void Clock(VarRegister& result, VarRegister*, int, void*) { result = (double)::ZkProcessClock() * 0.001; }

// GetDim(refer any): -1 for a value that is no vector and acts as none.
void GetDim(VarRegister& result, VarRegister* args, int, void*) {
  Variable& value = ArgTarget(args[0]);
  result = value.IsVector() ? (int)value.GetDim() : -1;
}

// Swap(refer any, refer any): the values change places; nothing is copied.
void Swap(VarRegister&, VarRegister* args, int, void*) {
  Variable& first = ArgTarget(args[0]);
  Variable& second = ArgTarget(args[1]);
  if (&first != &second) first.Swap(second);
}

// Print(refer ...): the display texts of all arguments, back to back.
void Print(VarRegister& result, VarRegister* args, int count, void*) {
  Buffer out(128);
  for (int i = 0; i < count; ++i) ArgValue(args[i]).Print(out);
  SetBytesResult(result, out.GetData(), out.GetLen());
}

// PrintString(object String): the text as a quoted literal with escapes.
void PrintString(VarRegister& result, VarRegister* args, int, void*) {
  Buffer out(128);
  ArgTarget(args[0]).PrintBuffer(out);
  if (GetErrorStatus()) return;
  SetBytesResult(result, out.GetData(), out.GetLen());
}

// ScanString(refer object String): a string literal read back by the
// engine's own lexer. The lexer is pointed back at the text it was reading
// before (at the same place), so that it never keeps the address of the
// literal, which is gone when the handler returns. Errors of the lexer (an
// unclosed string) are recorded on the engine first.
void ScanString(VarRegister& result, VarRegister* args, int, void* context) {
  Engine* engine = EngineOf(context);
  int32_t length = 0;
  const char* text = ArgText(args[0], length);
  if (!text) length = 0;
  Buffer literal(length + 3);
  if (length > 0 && text[0] == '"') {
    literal.AddData(text, length);
  } else {
    literal.AddData('"');
    if (length > 0) literal.AddData(text, length);
    literal.AddData('"');
  }
  const char* oldText = engine->Token::GetSrc();
  int32_t oldLength = engine->Token::GetSrcLen();
  int32_t oldPosition = engine->GetPosition();
  int32_t oldLine = engine->GetLineNumber();
  ZELK_TOKEN_TYPE oldKind = engine->GetType();
  engine->Initialize(literal.GetData(), literal.GetLen());
  ZELK_TOKEN_TYPE kind = engine->GetToken();
  bool failed = (engine->GetErrorStatus() & kErrorPending) != 0;
  if (!failed && kind == TT_CONSTANT) result.GetTemp() = engine->GetValue();
  engine->GetValue().Clear();
  engine->Initialize(oldText, oldLength);
  engine->SetPosition(oldPosition);
  engine->SetLineNumber(oldLine);
  engine->SetType(oldKind);
  if (!failed && kind != TT_CONSTANT) engine->ZelkError(ERR_WRONG_PARAMETERS);
}

// IsNumber(any): char, int, float or double, after following pointers.
void IsNumber(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(IsNumberType(ArgTarget(args[0]).GetType()));
}

// IsStrFunc(any): a text value or an object with a string part.
void IsStrFunc(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(ArgValue(args[0]).IsStrFunc() != 0);
}

// ---------------------------------------------------------------- characters

// The Cyrillic pairs of the ANSI page beyond ASCII.
constexpr unsigned char kCyrillicLowerFirst = 224;
constexpr unsigned char kCyrillicUpperFirst = 192;
constexpr unsigned char kCyrillicCaseOffset = 32;
constexpr unsigned char kCyrillicSmallYo = 184;
constexpr unsigned char kCyrillicCapitalYo = 168;
constexpr unsigned char kEndOfFile = 26;  // the DOS end-of-file mark, taken as white space

bool IsAsciiUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiLetter(unsigned char c) { return IsAsciiUpper(c) || IsAsciiLower(c); }
bool IsDecimalDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsHighCode(unsigned char c) { return c >= 128; }

unsigned char UpperOf(unsigned char c) {
  if (IsAsciiLower(c)) return (unsigned char)(c - ('a' - 'A'));
  if (c >= kCyrillicLowerFirst) return (unsigned char)(c - kCyrillicCaseOffset);
  if (c == kCyrillicSmallYo) return kCyrillicCapitalYo;
  return c;
}

unsigned char LowerOf(unsigned char c) {
  if (IsAsciiUpper(c)) return (unsigned char)(c + ('a' - 'A'));
  if (c >= kCyrillicUpperFirst && c < kCyrillicLowerFirst) return (unsigned char)(c + kCyrillicCaseOffset);
  if (c == kCyrillicCapitalYo) return kCyrillicSmallYo;
  return c;
}

bool IsAlphaCode(unsigned char c) { return c == '_' || IsHighCode(c) || IsAsciiLetter(c); }
bool IsDigitCode(unsigned char c) { return IsDecimalDigit(c); }
bool IsHexDigitCode(unsigned char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool IsSpaceCode(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == kEndOfFile; }
bool IsAlNumCode(unsigned char c) { return IsAlphaCode(c) || IsDecimalDigit(c); }
bool IsPrintCode(unsigned char c) {
  return IsHighCode(c) || c == '\t' || c == '\n' || c == '\r' || (c >= 32 && c <= 126);
}

unsigned char CharArgument(VarRegister& arg) { return arg.GetVar().GetCharNumb(); }

void ToUpper(VarRegister& result, VarRegister* args, int, void*) { result = UpperOf(CharArgument(args[0])); }
void ToLower(VarRegister& result, VarRegister* args, int, void*) { result = LowerOf(CharArgument(args[0])); }

// One handler per class of characters.
template <bool (*Test)(unsigned char)>
void CharacterClass(VarRegister& result, VarRegister* args, int, void*) {
  result.SetBool(Test(CharArgument(args[0])));
}

}  // namespace

extern const CFuncDef kLocaleFunctions[] = {
    {LocaleConstruct, "Locale::Locale(void)"},
    {NumberChar, "Number::Char(void)"},
    {NumberInteger, "Number::Integer(void)"},
    {NumberDouble, "Number::Float(void)"},
    {NumberDouble, "Number::Double(void)"},
    {Clock, "Clock(void)"},
    {GetDim, "GetDim(refer any)"},
    {Swap, "Swap(refer any, refer any)"},
    {Print, "Print(refer ...)"},
    {PrintString, "PrintString(object String)"},
    {ScanString, "ScanString(refer object String)"},
    {IsNumber, "IsNumber(any)"},
    {IsStrFunc, "IsStrFunc(any)"},
    {ToUpper, "ToUpper(char)"},
    {ToLower, "ToLower(char)"},
    {CharacterClass<IsAlphaCode>, "IsAlpha(char)"},
    {CharacterClass<IsDigitCode>, "IsDigit(char)"},
    {CharacterClass<IsHexDigitCode>, "IsHexDigit(char)"},
    {CharacterClass<IsSpaceCode>, "IsSpace(char)"},
    {CharacterClass<IsAlNumCode>, "IsAlNum(char)"},
    {CharacterClass<IsPrintCode>, "IsPrint(char)"},
    {nullptr, nullptr},
};
