// The built-in class `WString`: text as UTF-16 units, for services that need
// more than the ANSI code page; the conversions between `String` and
// `WString` (some bound as `String` methods), the global functions
// CharToWChar and WCharToChar, the reader ConvertParamToWString; and the
// register routine.
//
// `WString` is a script class with one field, Data, which holds a String used
// as a buffer of 16-bit units, low byte first: u units take 2u + 1 bytes, the
// last one zero, so that with the String's own terminator a zero unit always
// follows the text. Handlers copy the units out into a std::u16string, edit
// the copy and store it back, so that an argument may be the object itself
// and no unit is read through a pointer of unknown alignment.
#include <stdint.h>
#include <string.h>
#include <wctype.h>

#include <string>

#include <windows.h>

#include "Engine.h"
#include "LibArgs.h"
#include "Object.h"
#include "Register.h"
#include "String.h"
#include "StringLib.h"
#include "TextAlgorithms.h"
#include "ValueServices.h"
#include "ZelkError.h"

// Reads a `BaseString` argument as UTF-16 text: a String (or an instance
// derived from String, function values included) has its bytes converted
// from the code page into `scratch`, which becomes a String of 2u + 1 bytes,
// and the answer points into it; anything else is taken as a WString, and the
// answer points to the bytes of its field Data (the scratch value unused).
// `length` receives the number of units. Null, with length 0, for a value
// that gives no text. The caller clears `scratch` once done with the answer.
char16_t* ConvertParamToWString(Variable& scratch, VarRegister& arg, int& length, int codePage);

// The binding table of `WString` and its conversions, its null end record
// not counted.
extern const CFuncDef kWStringMethods[];
extern const int kWStringMethodCount;

namespace {

using stringlib::Long;
using stringlib::NotNegative;
using stringlib::Obj;
using stringlib::Text;
using stringlib::TextOf;
using Units = std::u16string;

const UINT kUtf7 = 65000;

const char kModuleText[] = "class WString : BaseString {\r\n\tData;\r\n};\r\n";

// The field Data of an instance (followed through pointers and references),
// or null.
Variable* DataOf(Variable& object) {
  Variable& target = *object.FollowIndirect();
  Object* heap = target.GetType() == ZV_OBJECT ? target.GetObject() : nullptr;
  return heap ? (*heap)("Data") : nullptr;
}

// ------------------------------------------------------------- conversions

bool IsUtf(UINT page) { return page == CP_UTF8 || page == kUtf7; }

// 8-bit text in the code page to UTF-16, precomposed. A byte never gives more
// than one unit, so n units of room always suffice.
Units Widen(const char* bytes, int32_t n, UINT page) {
  Units out;
  if (!bytes || n <= 0) return out;
  out.resize(static_cast<size_t>(n));
  DWORD flags = IsUtf(page) ? 0 : MB_PRECOMPOSED;
  int made = MultiByteToWideChar(page, flags, bytes, n, &out[0], n);
  out.resize(made > 0 ? static_cast<size_t>(made) : 0);
  return out;
}

// UTF-16 to 8-bit text in the code page: composite characters precomposed,
// `?` for a unit without a mapping; UTF-8 and UTF-7 take neither flags nor a
// default character. The room is 2 bytes a unit, 3 for UTF-8, 5 for UTF-7:
// a lone unit between direct characters takes "+", three base64 letters and
// "-".
std::string Narrow(const char16_t* units, size_t u, UINT page) {
  std::string out;
  if (!units || u == 0) return out;
  size_t per = page == CP_UTF8 ? 3 : page == kUtf7 ? 5 : 2;
  if (u * per > static_cast<size_t>(kMaxStringLength)) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return out;
  }
  out.resize(u * per);
  int made;
  if (IsUtf(page))
    made = WideCharToMultiByte(page, 0, units, static_cast<int>(u), &out[0], static_cast<int>(out.size()), nullptr,
                               nullptr);
  else
    made = WideCharToMultiByte(page, WC_COMPOSITECHECK | WC_SEPCHARS, units, static_cast<int>(u), &out[0],
                               static_cast<int>(out.size()), "?", nullptr);
  out.resize(made > 0 ? static_cast<size_t>(made) : 0);
  return out;
}
std::string Narrow(const Units& units, UINT page) { return Narrow(units.data(), units.size(), page); }

// The unit of a byte of the ANSI code page; 0 when it has none.
char16_t UnitOfByte(unsigned char byte) {
  char c = static_cast<char>(byte);
  char16_t unit = 0;
  if (MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, &c, 1, &unit, 1) != 1) return 0;
  return unit;
}

// A `char` argument is a byte of the ANSI code page; any other number is the
// unit itself (its low 16 bits).
char16_t UnitArg(VarRegister& arg) {
  Variable& value = ArgValue(arg);
  if (value.GetType() == ZV_CHAR) return UnitOfByte(value.GetCharNumb());
  return static_cast<char16_t>(value.GetLongNumb() & 0xffff);
}

// Units up to the first zero unit.
Units UpToZero(const Units& units) {
  size_t end = units.find(u'\0');
  return end == Units::npos ? units : units.substr(0, end);
}

// ------------------------------------------------------------ the object

// The object's units; false when Data holds no text.
bool Read(Variable& object, Units& out) {
  Variable* data = DataOf(object);
  if (!data) return false;
  Text text = TextOf(*data);
  if (!text.has) return false;
  out.resize(static_cast<size_t>(text.len / 2));
  if (!out.empty()) memcpy(&out[0], text.data, out.size() * 2);
  return true;
}

// Whether u units (2u + 1 bytes in Data) fit a String; false after error 1
// when they do not.
bool UnitsFit(int64_t u) {
  if (u <= (kMaxStringLength - 1) / 2) return true;
  ZelkError(ERR_OUT_OF_MEMORY);
  return false;
}

// Data becomes the units followed by one zero byte. A text too long for a
// String, or memory that cannot be had, is error 1 and changes nothing.
bool Store(Variable& object, const char16_t* units, size_t u) {
  Variable* data = DataOf(object);
  if (!data || !UnitsFit(static_cast<int64_t>(u))) return false;
  int32_t bytes = static_cast<int32_t>(2 * u + 1);
  Variable fresh;
  fresh.Init(ZV_STRING, bytes);
  char* out = fresh.GetData();
  if (!out || fresh.GetLen() != bytes) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return false;
  }
  if (u) memcpy(out, units, 2 * u);
  out[2 * u] = 0;
  *data = fresh;
  return true;
}
bool Store(Variable& object, const Units& units) { return Store(object, units.data(), units.size()); }

// A `BaseString` argument's units; false when it gives no text.
bool ArgUnits(VarRegister& arg, int codePage, Units& out) {
  Variable scratch;
  int length = 0;
  const char16_t* units = ConvertParamToWString(scratch, arg, length, codePage);
  out.clear();
  if (units && length > 0) {
    out.resize(static_cast<size_t>(length));
    memcpy(&out[0], units, out.size() * 2);
  }
  scratch.Clear();
  return units != nullptr;
}

// The result register receives a new, empty WString; false (and no answer)
// when the class cannot be instantiated.
Variable* NewWString(VarRegister& result) {
  Variable& answer = result.GetTemp();
  if (!Services().MakeInstance(answer, "WString", nullptr, 0)) return nullptr;
  return &answer;
}

void AnswerUnits(VarRegister& result, const Units& units) {
  Variable* answer = NewWString(result);
  if (answer) Store(*answer, units);
}

// ---------------------------------------------------- construction, copies

void ConstructVoid(VarRegister&, VarRegister* args, int count, void*) { Store(Obj(args, count), Units()); }

void ConstructLength(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n) || !UnitsFit(n)) return;
  Store(Obj(args, count), Units(static_cast<size_t>(n), u'\0'));
}

// From a String, a String-derived instance or a function value (converted
// with the code page given, default 0), or from a WString (its units). An
// argument without text leaves an empty WString, so that a constructed
// object always has text in Data.
void ConstructFrom(VarRegister&, VarRegister* args, int count, void*) {
  int codePage = count == 3 ? Long(args[1]) : 0;
  Units units;
  ArgUnits(args[0], codePage, units);
  Store(Obj(args, count), units);
}

void ConstructChar(VarRegister&, VarRegister* args, int count, void*) {
  char16_t unit = UnitOfByte(ArgValue(args[0]).GetCharNumb());
  Store(Obj(args, count), &unit, 1);
}

void CopyString(VarRegister&, VarRegister* args, int count, void*) {
  int codePage = count == 3 ? Long(args[1]) : 0;
  Units units;
  if (ArgUnits(args[0], codePage, units)) Store(Obj(args, count), units);
}

// String(WString[, code page]): all units, embedded zero units included.
void StringFromWString(VarRegister&, VarRegister* args, int count, void*) {
  UINT page = count == 3 ? static_cast<UINT>(Long(args[1])) : CP_ACP;
  Units units;
  if (!ArgUnits(args[0], 0, units)) return;
  stringlib::SetText(Obj(args, count), Narrow(units, page));
}

// String::CopyString(WString[, code page]): the units up to the first zero
// unit; an object without text stays without one.
void StringCopyWString(VarRegister&, VarRegister* args, int count, void*) {
  UINT page = count == 3 ? static_cast<UINT>(Long(args[1])) : CP_ACP;
  Variable& object = Obj(args, count);
  Units units;
  if (!TextOf(object).has || !ArgUnits(args[0], 0, units)) return;
  stringlib::SetText(object, Narrow(UpToZero(units), page));
}

void CharToWChar(VarRegister& result, VarRegister* args, int, void*) {
  result = (int)UnitOfByte(ArgValue(args[0]).GetCharNumb());
}

void WCharToChar(VarRegister& result, VarRegister* args, int, void*) {
  char16_t unit = static_cast<char16_t>(ArgValue(args[0]).GetLongNumb() & 0xffff);
  std::string bytes = Narrow(&unit, 1, CP_ACP);
  result = bytes.empty() ? '?' : bytes[0];
}

// ------------------------------------------------------------------ length

void Len(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (Read(Obj(args, count), units)) result = (int)units.size();
}

void SetLen(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n) || !UnitsFit(n)) return;
  Variable& object = Obj(args, count);
  Units units;
  if (!Read(object, units)) return;
  units.resize(static_cast<size_t>(n), u'\0');
  Store(object, units);
}

void Fill(VarRegister* args, int count, char16_t unit) {
  Variable& object = Obj(args, count);
  Units units;
  if (!Read(object, units)) return;
  units.assign(units.size(), unit);
  Store(object, units);
}

void ClearString(VarRegister&, VarRegister* args, int count, void*) { Fill(args, count, 0); }
void SetString(VarRegister&, VarRegister* args, int count, void*) {
  Fill(args, count, static_cast<char16_t>(Long(args[0]) & 0xffff));
}

void IsZero(VarRegister& result, VarRegister* args, int count, void*) {
  Variable* data = DataOf(Obj(args, count));
  Text text = data ? TextOf(*data) : Text();
  if (!text.has) return;
  int32_t i = 0;
  while (i < text.len && text.data[i] == 0) ++i;
  result.SetBool(i == text.len);
}

void AppendNumbSubStr(VarRegister&, VarRegister* args, int count, void*) {
  int32_t n = Long(args[0]);
  if (!NotNegative(n)) return;
  Variable& object = Obj(args, count);
  Units units;
  Units piece;
  if (!Read(object, units)) return;
  ArgUnits(args[1], 0, piece);
  if (piece.empty() || n == 0) return;
  int64_t wanted = static_cast<int64_t>(units.size()) + static_cast<int64_t>(piece.size()) * n;
  if (!UnitsFit(wanted)) return;
  for (int32_t i = 0; i < n; ++i) units += piece;
  Store(object, units);
}

// ---------------------------------------------------------------- trimming

bool IsSpaceUnit(char16_t u) { return iswspace(static_cast<wint_t>(u)) != 0; }

// TrimTrail(): white space and zero units; TrimTrail(set): the set's units
// (up to its first zero unit) and zero units.
void TrimTrail(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units units;
  Units set;
  if (!Read(object, units)) return;
  if (count == 2) set = UpToZero(ArgUnits(args[0], 0, set) ? set : Units());
  size_t end = units.size();
  while (end > 0) {
    char16_t u = units[end - 1];
    bool drop = u == 0 || (count == 2 ? set.find(u) != Units::npos : IsSpaceUnit(u));
    if (!drop) break;
    --end;
  }
  if (end != units.size()) Store(object, units.substr(0, end));
}

// TrimLead(): white space units; TrimLead(set): the set's non-zero units.
// A zero unit stops both.
void TrimLead(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units units;
  Units set;
  if (!Read(object, units)) return;
  if (count == 2) set = UpToZero(ArgUnits(args[0], 0, set) ? set : Units());
  size_t first = 0;
  while (first < units.size()) {
    char16_t u = units[first];
    bool drop = u != 0 && (count == 2 ? set.find(u) != Units::npos : IsSpaceUnit(u));
    if (!drop) break;
    ++first;
  }
  if (first) Store(object, units.substr(first));
}

// -------------------------------------------------------------- substrings

// The answer is made before the checks, so that a failed call answers an
// empty WString.
void Mid(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  Variable* answer = NewWString(result);
  int64_t pos = Long(args[0]);
  int64_t n = Long(args[1]);
  if (n == 0) return;
  if (!textalgo::InsideText(pos, n, static_cast<int64_t>(units.size()))) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  if (answer) Store(*answer, units.substr(static_cast<size_t>(pos), static_cast<size_t>(n)));
}

void Tail(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  Variable* answer = NewWString(result);
  int64_t pos = Long(args[0]);
  if (!textalgo::InsideText(pos, 0, static_cast<int64_t>(units.size()))) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  if (answer) Store(*answer, units.substr(static_cast<size_t>(pos)));
}

void LeftOrRight(VarRegister& result, VarRegister* args, int count, bool left) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  Variable* answer = NewWString(result);
  int64_t n = Long(args[0]);
  if (!textalgo::InsideText(0, n, static_cast<int64_t>(units.size()))) {
    ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  size_t from = left ? 0 : units.size() - static_cast<size_t>(n);
  if (answer) Store(*answer, units.substr(from, static_cast<size_t>(n)));
}

void Left(VarRegister& result, VarRegister* args, int count, void*) { LeftOrRight(result, args, count, true); }
void Right(VarRegister& result, VarRegister* args, int count, void*) { LeftOrRight(result, args, count, false); }

// --------------------------------------------------------------- searching

// Find(s[, start]): the scan of String::Find over units (it never steps back
// after a partial match).
void FindText(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  Units pattern;
  if (!Read(Obj(args, count), units)) return;
  ArgUnits(args[0], 0, pattern);
  int64_t start = count == 3 ? Long(args[1]) : 0;
  result = (int)textalgo::FindRun(units.data(), units.size(), pattern.data(), pattern.size(), start);
}

int32_t FindUnit(VarRegister* args, int count, bool equal) {
  Units units;
  if (!Read(Obj(args, count), units)) return -1;
  char16_t unit = UnitArg(args[0]);
  int64_t start = count == 3 ? Long(args[1]) : 0;
  return textalgo::FindElement(units.data(), units.size(), unit, start, equal);
}

void FindChar(VarRegister& result, VarRegister* args, int count, void*) { result = (int)FindUnit(args, count, true); }
void FindNon(VarRegister& result, VarRegister* args, int count, void*) { result = (int)FindUnit(args, count, false); }

// ----------------------------------------------------------------- editing

// The object's units for an edit at pos; false when it has none, or after
// error 9 when pos lies beyond their end.
bool ReadToEditAt(Variable& object, int32_t pos, Units& units) {
  if (!Read(object, units)) return false;
  if (static_cast<size_t>(pos) <= units.size()) return true;
  ZelkError(ERR_OUT_OF_BUFFER);
  return false;
}

void Insert(VarRegister&, VarRegister* args, int count, void*) {
  int32_t pos = Long(args[1]);
  if (!NotNegative(pos)) return;
  Variable& object = Obj(args, count);
  Units units;
  if (!ReadToEditAt(object, pos, units)) return;
  Units piece;
  ArgUnits(args[0], 0, piece);
  if (piece.empty()) return;
  units.insert(static_cast<size_t>(pos), piece);
  Store(object, units);
}

// As String::Replace, but a position beyond the end is error 9: the text is
// not extended with zero units.
void Replace(VarRegister&, VarRegister* args, int count, void*) {
  int32_t pos = Long(args[0]);
  int32_t n = Long(args[2]);
  if (!NotNegative(pos, n)) return;
  Variable& object = Obj(args, count);
  Units units;
  if (!ReadToEditAt(object, pos, units)) return;
  Units piece;
  ArgUnits(args[1], 0, piece);
  size_t cut = units.size() - static_cast<size_t>(pos);
  if (static_cast<size_t>(n) < cut) cut = static_cast<size_t>(n);
  units.replace(static_cast<size_t>(pos), cut, piece);
  Store(object, units);
}

void ReplaceChar(VarRegister&, VarRegister* args, int count, void*) {
  int32_t start = Long(args[0]);
  if (!NotNegative(start)) return;
  char16_t from = UnitArg(args[1]);
  char16_t to = UnitArg(args[2]);
  Variable& object = Obj(args, count);
  Units units;
  if (!Read(object, units)) return;
  if (textalgo::ReplaceEach(&units[0], units.size(), start, from, to)) Store(object, units);
}

void Remove(VarRegister&, VarRegister* args, int count, void*) {
  int32_t pos = Long(args[0]);
  int32_t n = Long(args[1]);
  if (!NotNegative(pos, n)) return;
  Variable& object = Obj(args, count);
  Units units;
  if (!Read(object, units) || static_cast<size_t>(pos) >= units.size() || n == 0) return;
  units.erase(static_cast<size_t>(pos), static_cast<size_t>(n));
  Store(object, units);
}

// ------------------------------------------------------------ single units

// Whether the position is inside the text; error 9 when not.
bool Inside(const Units& units, int32_t pos) {
  if (pos >= 0 && static_cast<size_t>(pos) < units.size()) return true;
  ZelkError(ERR_OUT_OF_BUFFER);
  return false;
}

void GetByte(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  int32_t pos = Long(args[0]);
  if (Read(Obj(args, count), units) && Inside(units, pos)) result = (int)units[static_cast<size_t>(pos)];
}

void PutByte(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units units;
  int32_t pos = Long(args[0]);
  if (!Read(object, units) || !Inside(units, pos)) return;
  units[static_cast<size_t>(pos)] = UnitArg(args[1]);
  Store(object, units);
}

void GetLastByte(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (Read(Obj(args, count), units) && Inside(units, static_cast<int32_t>(units.size()) - 1))
    result = (int)units.back();
}

// ----------------------------------------------------------- line positions

void CharToLine(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  result = (int)textalgo::CharToLine(units.data(), units.size(), Long(args[0]));
}

void LineToChar(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  result = (int)textalgo::LineToChar(units.data(), units.size(), Long(args[0]));
}

// -------------------------------------------------------- words and tokens

// Both the text and the delimiters count up to their first zero unit.
void Tokenize(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  Units set;
  if (!Read(Obj(args, count), units)) return;
  ArgUnits(args[0], 0, set);
  Variable& list = result.GetTemp();
  list.Init(ZV_VECTOR, 0);
  textalgo::ForEachToken(units.data(), units.size(), set.data(), set.size(), [&](int64_t begin, int64_t n) {
    Variable token;
    if (!Services().MakeInstance(token, "WString", nullptr, 0)) return false;
    Store(token, units.substr(static_cast<size_t>(begin), static_cast<size_t>(n)));
    list.vMoveAppend(token);
    return true;
  });
}

bool IsWordUnit(char16_t u) { return u == '_' || iswalnum(static_cast<wint_t>(u)); }

void GetWord(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  int64_t first = 0;
  int64_t end = 0;
  if (!textalgo::WordAround(units.data(), units.size(), Long(args[0]), IsWordUnit, first, end)) return;
  AnswerUnits(result, units.substr(static_cast<size_t>(first), static_cast<size_t>(end - first)));
}

// ---------------------------------------------------- case and unit classes

template <wint_t (*Map)(wint_t)>
void MapCase(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  for (char16_t& u : units) u = static_cast<char16_t>(Map(static_cast<wint_t>(u)));
  AnswerUnits(result, units);
}

bool ClassAlpha(wint_t u) { return u == '_' || iswalpha(u); }
bool ClassDigit(wint_t u) { return iswdigit(u) != 0; }
bool ClassHexDigit(wint_t u) { return iswdigit(u) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F'); }
bool ClassSpace(wint_t u) { return iswspace(u) != 0; }
bool ClassAlNum(wint_t u) { return u == '_' || iswalnum(u); }
bool ClassPrint(wint_t u) { return iswprint(u) != 0; }

template <bool (*Holds)(wint_t)>
void UnitClass(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  int32_t pos = Long(args[0]);
  if (Read(Obj(args, count), units) && Inside(units, pos))
    result.SetBool(Holds(static_cast<wint_t>(units[static_cast<size_t>(pos)])));
}

void ToCString(VarRegister&, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units units;
  if (!Read(object, units)) return;
  Units cut = UpToZero(units);
  if (cut.size() != units.size()) Store(object, cut);
}

// ------------------------------------------- checks, hash and number test

// Runs a String handler on a String of the given bytes, the text standing
// as the handler's object.
void OnString(ZelkHandler handler, VarRegister& result, const char* bytes, size_t n, void* context) {
  Variable text;
  text.Init(ZV_STRING, static_cast<int32_t>(n));
  if (n && text.GetData() && text.GetLen() == static_cast<int32_t>(n)) memcpy(text.GetData(), bytes, n);
  VarRegister object(&text);
  handler(result, &object, 1, context);
}

// The check value and the hash cover the 2u + 1 bytes of Data.
void OnData(ZelkHandler handler, VarRegister& result, VarRegister* args, int count, void* context) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  std::string bytes(units.size() * 2 + 1, '\0');
  if (!units.empty()) memcpy(&bytes[0], units.data(), units.size() * 2);
  OnString(handler, result, bytes.data(), bytes.size(), context);
}

void GetCRC(VarRegister& result, VarRegister* args, int count, void* context) {
  OnData(stringlib::GetCRC, result, args, count, context);
}
void GetHash(VarRegister& result, VarRegister* args, int count, void* context) {
  OnData(stringlib::GetHash, result, args, count, context);
}

// The units in the ANSI code page, tested by String::IsNumber itself.
void IsNumber(VarRegister& result, VarRegister* args, int count, void* context) {
  Units units;
  if (!Read(Obj(args, count), units)) return;
  ZelkHandler test = nullptr;
  for (int i = 0; i < kStringMethodCount; ++i)
    if (strcmp(kStringMethods[i].Signature, "String::IsNumber(void)") == 0) test = kStringMethods[i].Handler;
  if (!test) return;
  std::string bytes = Narrow(units, CP_ACP);
  OnString(test, result, bytes.data(), bytes.size(), context);
}

// ----------------------------------------------------------- concatenation

// What an append adds: a text's units, or for a char or an int one unit, its
// low 16 bits, a value from 128 to 255 taken as a byte of the ANSI code page.
// False after error 78 for a value of any other type.
bool Appended(VarRegister& arg, Units& out) {
  Variable& value = *arg.GetVar().FollowIndirect();
  uint16_t type = value.GetType();
  if (type == ZV_CHAR || type == ZV_INT) {
    uint32_t v = static_cast<uint32_t>(value.GetLong()) & 0xffff;
    out.assign(1, v >= 128 && v <= 255 ? UnitOfByte(static_cast<unsigned char>(v)) : static_cast<char16_t>(v));
    return true;
  }
  if (IsTextType(type) || type == ZV_OBJECT) {
    ArgUnits(arg, 0, out);
    return true;
  }
  ZelkError(ERR_MUST_BE_STRING);
  return false;
}

void Concat(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  Units piece;
  if (!Read(Obj(args, count), units) || !Appended(args[0], piece)) return;
  AnswerUnits(result, units + piece);
}

void ConcatAs(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units units;
  Units piece;
  if (Read(object, units) && Appended(args[0], piece) && !piece.empty()) Store(object, units + piece);
  stringlib::SetReferenceResult(result, object);
}

// String::@(WString): the String converted from the ANSI code page, then the
// argument's units.
void StringConcat(VarRegister& result, VarRegister* args, int count, void*) {
  Units units;
  Units piece;
  if (!ArgUnits(args[count - 1], 0, units)) return;
  ArgUnits(args[0], 0, piece);
  AnswerUnits(result, units + piece);
}

// String::@=(WString): the argument's units up to the first zero unit, in
// the ANSI code page, appended to the String.
void StringConcatAs(VarRegister& result, VarRegister* args, int count, void*) {
  Variable& object = Obj(args, count);
  Units piece;
  Text text = TextOf(object);
  if (text.has && ArgUnits(args[0], 0, piece)) stringlib::AppendBytes(object, text.len, Narrow(UpToZero(piece), CP_ACP));
  stringlib::SetReferenceResult(result, object);
}

// -------------------------------------------------------------- comparison

// Both sides as UTF-16 (a String from the ANSI code page), compared as
// unsigned units up to the first zero unit of either; 0 when either gives no
// text.
int CompareUnits(VarRegister* args, int count) {
  Units a;
  Units b;
  if (!ArgUnits(args[count - 1], 0, a) || !ArgUnits(args[0], 0, b)) return 0;
  for (size_t i = 0;; ++i) {
    char16_t x = i < a.size() ? a[i] : 0;
    char16_t y = i < b.size() ? b[i] : 0;
    if (x != y) return x < y ? -1 : 1;
    if (x == 0) return 0;
  }
}

void Compare(VarRegister& result, VarRegister* args, int count, void*) { result = CompareUnits(args, count); }

template <bool (*Holds)(int)>
void Relation(VarRegister& result, VarRegister* args, int count, void*) {
  result.SetBool(Holds(CompareUnits(args, count)));
}

}  // namespace

char16_t* ConvertParamToWString(Variable& scratch, VarRegister& arg, int& length, int codePage) {
  Variable& value = *arg.GetVar().FollowIndirect();
  length = 0;
  if (IsStringLike(value)) {
    int32_t n = 0;
    const char* bytes = ArgText(value, n);
    if (!bytes) return nullptr;
    Units units = Widen(bytes, n, static_cast<UINT>(codePage));
    int32_t size = static_cast<int32_t>(2 * units.size() + 1);
    scratch.Init(ZV_STRING, size);
    char* out = scratch.GetData();
    if (!out || scratch.GetLen() != size) return nullptr;
    if (!units.empty()) memcpy(out, units.data(), units.size() * 2);
    out[size - 1] = 0;
    length = static_cast<int>(units.size());
    return reinterpret_cast<char16_t*>(out);
  }
  Variable* data = DataOf(value);
  Text text = data ? TextOf(*data) : Text();
  if (!text.has || !text.data) return nullptr;
  length = text.len / 2;
  return reinterpret_cast<char16_t*>(text.data);
}

// ------------------------------------------------------------ binding table

const CFuncDef kWStringMethods[] = {
    {ConstructVoid, "WString::WString(void)"},
    {ConstructLength, "WString::WString(number)"},
    {ConstructFrom, "WString::WString(refer object BaseString)"},
    {ConstructFrom, "WString::WString(copy)"},
    {ConstructFrom, "WString::WString(refer sfunc)"},
    {ConstructFrom, "WString::WString(refer rfunc)"},
    {ConstructFrom, "WString::WString(refer object String, int)"},
    {ConstructChar, "WString::WString(char)"},
    {CopyString, "WString::CopyString(refer object BaseString)"},
    {CopyString, "WString::CopyString(refer object String, int)"},
    {StringFromWString, "String::String(refer object WString)"},
    {StringFromWString, "String::String(refer object WString, int)"},
    {StringCopyWString, "String::CopyString(refer object WString)"},
    {StringCopyWString, "String::CopyString(refer object WString, int)"},
    {CharToWChar, "CharToWChar(char)"},
    {WCharToChar, "WCharToChar(int)"},
    {Len, "WString::Len(void)"},
    {SetLen, "WString::SetLen(number)"},
    {ClearString, "WString::ClearString(void)"},
    {SetString, "WString::SetString(number)"},
    {IsZero, "WString::IsZero(void)"},
    {AppendNumbSubStr, "WString::AppendNumbSubStr(number, refer object BaseString)"},
    {TrimTrail, "WString::TrimTrail(void)"},
    {TrimLead, "WString::TrimLead(void)"},
    {TrimTrail, "WString::TrimTrail(refer object BaseString)"},
    {TrimLead, "WString::TrimLead(refer object BaseString)"},
    {Mid, "WString::Mid(number, number)"},
    {Tail, "WString::Tail(number)"},
    {Left, "WString::Left(number)"},
    {Right, "WString::Right(number)"},
    {FindText, "WString::Find(refer object BaseString)"},
    {FindText, "WString::Find(refer object BaseString, number)"},
    {FindChar, "WString::Find(char)"},
    {FindChar, "WString::Find(char, number)"},
    {FindChar, "WString::Find(int)"},
    {FindChar, "WString::Find(int, number)"},
    {FindNon, "WString::FindNon(char)"},
    {FindNon, "WString::FindNon(char, number)"},
    {FindNon, "WString::FindNon(int)"},
    {FindNon, "WString::FindNon(int, number)"},
    {Insert, "WString::Insert(refer object BaseString, number)"},
    {Replace, "WString::Replace(number, refer object BaseString, number)"},
    {ReplaceChar, "WString::ReplaceChar(number, number, number)"},
    {Remove, "WString::Remove(int, int)"},
    {GetByte, "WString::GetByte(number)"},
    {PutByte, "WString::PutByte(number, number)"},
    {GetLastByte, "WString::GetLastByte(void)"},
    {CharToLine, "WString::CharToLine(number)"},
    {LineToChar, "WString::LineToChar(number)"},
    {Tokenize, "WString::Tokenize(refer object BaseString)"},
    {GetWord, "WString::GetWord(number)"},
    {MapCase<towupper>, "WString::ToUpper(void)"},
    {MapCase<towlower>, "WString::ToLower(void)"},
    {UnitClass<ClassAlpha>, "WString::IsAlpha(number)"},
    {UnitClass<ClassDigit>, "WString::IsDigit(number)"},
    {UnitClass<ClassHexDigit>, "WString::IsHexDigit(number)"},
    {UnitClass<ClassSpace>, "WString::IsSpace(number)"},
    {UnitClass<ClassAlNum>, "WString::IsAlNum(number)"},
    {UnitClass<ClassPrint>, "WString::IsPrint(number)"},
    {ToCString, "WString::ToCString(void)"},
    {GetCRC, "WString::GetCRC(void)"},
    {GetHash, "WString::GetHash(void)"},
    {IsNumber, "WString::IsNumber(void)"},
    {Concat, "WString::@(refer object BaseString)"},
    {Concat, "WString::@(char)"},
    {Concat, "WString::@(int)"},
    {ConcatAs, "WString::@=(refer object BaseString)"},
    {ConcatAs, "WString::@=(char)"},
    {ConcatAs, "WString::@=(int)"},
    {StringConcat, "String::@(refer object WString)"},
    {StringConcatAs, "String::@=(refer object WString)"},
    {Compare, "WString:: <> (refer object BaseString)"},
    {Compare, "String:: <> (refer object WString)"},
    {Relation<textalgo::Less>, "WString:: < (refer object BaseString)"},
    {Relation<textalgo::LessEq>, "WString:: <= (refer object BaseString)"},
    {Relation<textalgo::Greater>, "WString:: > (refer object BaseString)"},
    {Relation<textalgo::GreaterEq>, "WString:: >= (refer object BaseString)"},
    {Relation<textalgo::Equal>, "WString:: == (refer object BaseString)"},
    {Relation<textalgo::NotEqual>, "WString:: != (refer object BaseString)"},
    {Relation<textalgo::Less>, "String:: < (refer object WString)"},
    {Relation<textalgo::LessEq>, "String:: <= (refer object WString)"},
    {Relation<textalgo::Greater>, "String:: > (refer object WString)"},
    {Relation<textalgo::GreaterEq>, "String:: >= (refer object WString)"},
    {Relation<textalgo::Equal>, "String:: == (refer object WString)"},
    {Relation<textalgo::NotEqual>, "String:: != (refer object WString)"},
    {nullptr, nullptr},
};

const int kWStringMethodCount = static_cast<int>(sizeof kWStringMethods / sizeof kWStringMethods[0]) - 1;

// Declares the class from its module text, then binds the table record by
// record, each whatever became of the others.
void RegisterWStringClass(Engine* engine) {
  RunModuleText(engine, kModuleText);
  for (const CFuncDef* record = kWStringMethods; record->Handler; ++record)
    engine->SetCFunction(record->Handler, record->Signature);
}
