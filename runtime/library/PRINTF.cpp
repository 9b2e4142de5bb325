// Printf: formatted output into a new text.
//
// `Printf(object BaseString, refer ...)` formats its further arguments by
// the format and answers the result; it prints nothing. One formatter,
// written once over the unit type, serves both engines: the narrow one on
// the bytes of a String (answering a String, or a function text when the
// format was one) and the wide one on the UTF-16 units of a WString
// (answering a WString).
//
// The formatter reads a private copy of the format, never the caller's
// text: the `v` conversion runs script code (a class's `Print`), which may
// change or free the very string the format came from.
//
// The numeric conversions are handed to the C library with the
// conversion's own width and precision, with two corrections where this
// system's output differs from that library's: exponents have at least
// three digits ("1.5e+003"), and a conversion text that the library would
// take as undefined (a second point) is refused as a wrong format. Their
// text is formatted into a scratch area of kScratchSize bytes; a
// conversion that needs more (a width of 600, say) is formatted again into
// the output buffer, which grows to hold it, so no width overruns anything.
#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "Buffer.h"
#include "Engine.h"
#include "LibArgs.h"
#include "Object.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkBind.h"
#include "ZelkError.h"

namespace {

// The name ID of "Print", kept at registration.
uint16_t PrintNameID = 0;

constexpr int32_t kScratchSize = 532;
constexpr int32_t kInitialOutput = 128;
const char kNull[] = "(null)";

// A conversion's layout: the run of digits and points between `%` and the
// conversion character, with its width and precision read out.
struct Layout {
  const char* Run = nullptr;  // the digits and points, as narrow text
  int32_t RunLength = 0;
  int32_t Width = -1;         // -1: none
  int32_t Precision = -1;     // -1: none
  int32_t Points = 0;
  bool ZeroPad = false;       // the width began with 0
};

// The class ID of the script class WString: the name ID of its name.
uint16_t WStringClassID() { return Token::GetNameID("WString"); }

bool IsOfClass(const Variable& value, uint16_t classID) {
  if (!classID || value.GetType() != ZV_OBJECT) return false;
  return value.GetClassID() == classID || value.IsInheritFrom(classID);
}

bool IsNarrowFormat(const Variable& value) {
  if (IsTextType(value.GetType())) return true;
  return IsOfClass(value, CID_STRING);
}

// The UTF-16 units of a WString: its field Data, less the closing zero byte.
const uint16_t* WideUnits(Variable& value, int32_t& count) {
  count = 0;
  Object* object = value.GetObject();
  Variable* data = object ? (*object)("Data") : nullptr;
  int32_t bytes = 0;
  const char* text = data ? ArgText(*data, bytes) : nullptr;
  if (!text) return nullptr;
  count = bytes / 2;
  return reinterpret_cast<const uint16_t*>(text);
}

// After an `e` and its sign the C library writes at least two exponent
// digits, this system at least three: a 0 goes in front of a two-digit
// exponent.
void WidenExponent(Buffer& text) {
  const char* data = text.GetData();
  int32_t length = text.GetLen();
  int32_t e = -1;
  for (int32_t i = 0; i + 1 < length; ++i)
    if (data[i] == 'e' && (data[i + 1] == '+' || data[i + 1] == '-')) e = i;
  if (e < 0 || length - (e + 2) >= 3) return;
  Buffer widened(length + 2);
  widened.AddData(data, e + 2);
  widened.AddData('0');
  widened.AddData(data + e + 2, length - (e + 2));
  text.Clear();
  text.AddData(widened);
}

// Pads a number's text on the left to the width: with blanks, or with zeros
// after the sign when the width began with 0 and the number is finite.
void PadToWidth(Buffer& text, const Layout& layout, bool finite) {
  int32_t missing = layout.Width - text.GetLen();
  if (missing <= 0) return;
  Buffer padded(layout.Width + 1);
  const char* data = text.GetData();
  if (layout.ZeroPad && finite) {
    int32_t sign = (data[0] == '-' || data[0] == '+' || data[0] == ' ') ? 1 : 0;
    padded.AddData(data, sign);
    padded.AppendData('0', missing);
    padded.AddData(data + sign, text.GetLen() - sign);
  } else {
    padded.AppendData(' ', missing);
    padded.AddData(data, text.GetLen());
  }
  text.Clear();
  text.AddData(padded);
}

// The formatter over one unit type: char for the narrow engine, uint16_t
// for the wide one.
template <class Unit>
class Formatter {
 public:
  Formatter(Engine* engine, VarRegister* args, int count)
      : EngineRef(engine), Args(args), Count(count), Out(kInitialOutput) {}

  // Formats the units; false after an error (the output is then void).
  bool Run(const Unit* format, int32_t length);

  const Buffer& Output() const { return Out; }

 private:
  // The next argument, or null when the list is used up.
  VarRegister* TakeArgument() { return Next < Count ? &Args[Next++] : nullptr; }
  void GiveBackArgument() { --Next; }

  void AddUnits(const Unit* units, int32_t n) {
    if (n > 0) Out.AddData(reinterpret_cast<const char*>(units), n * (int32_t)sizeof(Unit));
  }
  // 8-bit text, widened to UTF-16 by the ANSI code page in the wide engine.
  void AddNarrow(const char* text, int32_t n);
  void AddNarrow(const char* text) { AddNarrow(text, (int32_t)strlen(text)); }
  void AddPadding(int32_t n) {
    static const Unit kBlank = (Unit)' ';
    for (int32_t i = 0; i < n; ++i) AddUnits(&kBlank, 1);
  }

  bool ReadLayout(int32_t& position, Layout& layout);
  // The conversions; false after an error.
  void Pointer(VarRegister& arg);
  bool ObjectPrint(VarRegister& arg);
  bool Numeric(Unit conversion, const Layout& layout, VarRegister& arg);
  bool Character(const Layout& layout, VarRegister& arg);
  void Text(const Layout& layout, VarRegister& arg);
  bool Dump(const Layout& layout, VarRegister& arg, int32_t conversionStart);
  // Error 52, with the rest of the format as text in the narrow engine.
  void WrongFormat(int32_t from);

  Engine* EngineRef;
  VarRegister* Args;
  int Count;
  int Next = 1;          // argument 0 is the format
  Buffer Out;
  const Unit* Format = nullptr;  // the private copy
  int32_t Length = 0;
  Buffer LayoutText;       // the layout's run as narrow text
};

template <>
void Formatter<char>::AddNarrow(const char* text, int32_t n) {
  if (n > 0) Out.AddData(text, n);
}

template <>
void Formatter<uint16_t>::AddNarrow(const char* text, int32_t n) {
  WCHAR chunk[256];
  while (n > 0) {
    int32_t piece = n < 256 ? n : 256;
    int made = ::MultiByteToWideChar(CP_ACP, 0, text, piece, chunk, 256);
    if (made > 0) Out.AddData(reinterpret_cast<const char*>(chunk), made * (int32_t)sizeof(WCHAR));
    text += piece;
    n -= piece;
  }
}

template <>
void Formatter<char>::WrongFormat(int32_t from) {
  EngineRef->ZelkError(ERR_WRONG_FORMAT, Format + from);
}

template <>
void Formatter<uint16_t>::WrongFormat(int32_t) {
  EngineRef->ZelkError(ERR_WRONG_FORMAT);
}

// Reads the run of digits and points after the `%` and an optional `l`;
// position ends on the conversion character.
template <class Unit>
bool Formatter<Unit>::ReadLayout(int32_t& position, Layout& layout) {
  LayoutText.Clear();
  int32_t* field = &layout.Width;
  while (position < Length && ((Format[position] >= '0' && Format[position] <= '9') || Format[position] == '.')) {
    Unit c = Format[position++];
    LayoutText.AddData((char)c);
    if (c == '.') {
      ++layout.Points;
      field = &layout.Precision;
      if (*field < 0) *field = 0;
      continue;
    }
    if (field == &layout.Width && *field < 0 && c == '0') layout.ZeroPad = true;
    if (*field < 0) *field = 0;
    // Beyond this the C library would give up anyway; the value stays
    // large, so the conversion is refused further on.
    if (*field < 100000000) *field = *field * 10 + (int32_t)(c - '0');
  }
  if (position < Length && Format[position] == 'l') ++position;
  layout.Run = LayoutText.GetData();
  layout.RunLength = LayoutText.GetLen();
  return true;
}

// %p: the address of the value's heap object (0 without one).
template <class Unit>
void Formatter<Unit>::Pointer(VarRegister& arg) {
  char text[16];
  Object* object = ArgValue(arg).GetObject();
  snprintf(text, sizeof text, "%08x", (unsigned)(uintptr_t)object);
  AddNarrow(text);
}

// %v: an object's own Print method, else the display text.
template <class Unit>
bool Formatter<Unit>::ObjectPrint(VarRegister& arg) {
  Variable& value = ArgValue(arg);
  Variable* target = value.FollowIndirect();
  if (target->GetType() == ZV_OBJECT && PrintNameID) {
    VarRegister answer;
    if (Services().RunOperator(PrintNameID, target->GetObject(), nullptr, 0, answer)) {
      bool failed = EngineRef->GetErrorStatus() & kErrorPending;
      if (!failed) {
        int32_t n = 0;
        const char* text = ArgText(answer.GetVar(), n);
        if (text) {
          AddNarrow(text, n);
        } else {
          Buffer shown(64);
          answer.GetVar().Print(shown);
          AddNarrow(shown.GetData(), shown.GetLen());
        }
      }
      answer.Clear();
      answer.ClearVar();
      return !failed;
    }
  }
  Buffer shown(64);
  value.Print(shown);
  AddNarrow(shown.GetData(), shown.GetLen());
  return true;
}

// %c, %d, %x, %e, %f, %g through the C library. The exponent forms are
// formatted without their width, corrected, and padded here, so that the
// width counts the exponent as this system writes it.
template <class Unit>
bool Formatter<Unit>::Numeric(Unit conversion, const Layout& layout, VarRegister& arg) {
  if (layout.RunLength > 20) return false;
  bool exponent = conversion == 'e' || conversion == 'g';
  bool real = exponent || conversion == 'f';
  char format[32];
  if (exponent && layout.Precision >= 0) snprintf(format, sizeof format, "%%.%d%c", (int)layout.Precision, (char)conversion);
  else if (exponent) snprintf(format, sizeof format, "%%%c", (char)conversion);
  else snprintf(format, sizeof format, "%%%s%c", layout.Run, (char)conversion);
  Variable& value = ArgValue(arg);
  double number = 0;
  int integer = 0;
  if (real) {
    const Variable* target = value.FollowIndirect();
    number = target->GetType() == ZV_DOUBLE ? target->GetDouble() : (double)value.GetFloatNumb();
  } else if (conversion == 'c') {
    integer = value.GetCharNumb();
  } else {
    integer = (int)value.GetLongNumb();
  }
  if (EngineRef->GetErrorStatus() & kErrorPending) return true;  // the value is no number
  char scratch[kScratchSize];
  int made = real ? snprintf(scratch, sizeof scratch, format, number) : snprintf(scratch, sizeof scratch, format, integer);
  if (made < 0) return false;
  Buffer text(made + 8);
  if (made < kScratchSize) text.AddData(scratch, made);
  else if (real) text.Printf(made + 1, format, number);
  else text.Printf(made + 1, format, integer);
  if (text.GetLen() != made) {
    EngineRef->ZelkError(ERR_OUT_OF_MEMORY);
    return true;
  }
  if (exponent) {
    bool finite = isfinite(number);
    if (finite) WidenExponent(text);
    PadToWidth(text, layout, finite);
  }
  AddNarrow(text.GetData(), text.GetLen());
  return true;
}

// %c in the wide engine: the low 16 bits as one unit, right-aligned.
template <>
bool Formatter<uint16_t>::Character(const Layout& layout, VarRegister& arg) {
  uint16_t unit = (uint16_t)ArgValue(arg).GetLongNumb();
  if (EngineRef->GetErrorStatus() & kErrorPending) return true;
  if (layout.Width > 1) AddPadding(layout.Width - 1);
  AddUnits(&unit, 1);
  return true;
}

template <>
bool Formatter<char>::Character(const Layout& layout, VarRegister& arg) {
  return Numeric('c', layout, arg);
}

// %s: the value's text, left-aligned in the width.
template <class Unit>
void Formatter<Unit>::Text(const Layout& layout, VarRegister& arg) {
  Variable& value = *ArgValue(arg).FollowIndirect();
  int32_t length = 0;
  const char* text = ArgText(value, length);
  Variable scratch;
  bool wide = false;
  const uint16_t* units = nullptr;
  int32_t unitCount = 0;
  if (!text && IsOfClass(value, WStringClassID())) {
    if (sizeof(Unit) == 2) {
      units = WideUnits(value, unitCount);
      wide = true;
      // The closing zero unit of the text is no part of it.
      while (units && unitCount > 0 && units[unitCount - 1] == 0) --unitCount;
    } else {
      int n = 0;
      text = ConvertParamToString(scratch, arg, n, CP_ACP);
      length = n;
    }
  }
  if (!text && !wide) {
    text = kNull;
    length = (int32_t)strlen(kNull);
  }
  bool plain = layout.Width < 0 && layout.Precision < 0;
  int32_t taken;
  if (wide) {
    taken = unitCount;
    if (plain) {
      for (taken = 0; taken < unitCount && units[taken]; ++taken) {
      }
    } else if (layout.Precision >= 0 && layout.Precision < taken) {
      taken = layout.Precision;
    }
    if (units) Out.AddData(reinterpret_cast<const char*>(units), taken * 2);
  } else {
    taken = length;
    if (plain) taken = (int32_t)strnlen(text, (size_t)length);
    else if (layout.Precision >= 0 && layout.Precision < taken) taken = layout.Precision;
    AddNarrow(text, taken);
  }
  if (layout.Width > taken) AddPadding(layout.Width - taken);
  scratch.Clear();
}

// %m: a dump of the value's first bytes; a value without data is error 52.
template <class Unit>
bool Formatter<Unit>::Dump(const Layout& layout, VarRegister& arg, int32_t conversionStart) {
  Variable& value = ArgValue(arg);
  if (!value.GetData()) {
    WrongFormat(conversionStart);
    return false;
  }
  Buffer dump(128);
  value.PrintDump(dump, layout.Precision >= 0 ? layout.Precision : -1);
  AddNarrow(dump.GetData(), dump.GetLen());
  return true;
}

template <class Unit>
bool Formatter<Unit>::Run(const Unit* format, int32_t length) {
  Format = format;
  Length = length;
  int32_t position = 0;
  for (;;) {
    VarRegister* arg = TakeArgument();
    int32_t percent = position;
    while (percent < Length && Format[percent] != '%') ++percent;
    if (percent >= Length) break;
    AddUnits(Format + position, percent - position);
    int32_t at = percent + 1;
    if (at >= Length) {
      AddNarrow(kNull);
      position = at;
      break;
    }
    Unit c = Format[at];
    if (c == '%') {
      AddNarrow("%");
      if (arg) GiveBackArgument();
      position = at + 1;
      continue;
    }
    if (c == 'p' || c == 'v') {
      position = at + 1;
      if (!arg) {
        AddNarrow(kNull);
        continue;
      }
      if (c == 'p') Pointer(*arg);
      else if (!ObjectPrint(*arg)) return false;
      continue;
    }
    Layout layout;
    ReadLayout(at, layout);
    if (!arg) {
      AddNarrow(kNull);
      position = at < Length ? at + 1 : at;
      continue;
    }
    Unit conversion = at < Length ? Format[at] : (Unit)0;
    bool ok = true;
    if (layout.Points > 1) {
      ok = false;
    } else {
      switch (conversion) {
        case 'c':
          ok = Character(layout, *arg);
          break;
        case 'd':
        case 'x':
        case 'e':
        case 'f':
        case 'g':
          ok = Numeric(conversion, layout, *arg);
          break;
        case 's':
          Text(layout, *arg);
          break;
        case 'm':
          if (!Dump(layout, *arg, percent)) return false;
          break;
        default:
          ok = false;
      }
    }
    if (!ok) {
      WrongFormat(percent);
      return false;
    }
    if (EngineRef->GetErrorStatus() & kErrorPending) return false;
    position = at + 1;
  }
  if (position < Length) AddUnits(Format + position, Length - position);
  return !(EngineRef->GetErrorStatus() & kErrorPending);
}

// The narrow engine: the answer is a String, or the function kind of the
// format.
void NarrowPrintf(VarRegister& result, VarRegister* args, int count, Engine* engine, Variable& format) {
  int32_t length = 0;
  const char* text = ArgText(format, length);
  if (!text) {
    engine->ZelkError(ERR_WRONG_PARAMETERS);
    return;
  }
  // The copy ends where the caller's text would end as a C string.
  length = (int32_t)strnlen(text, (size_t)length);
  Buffer copy(length + 1);
  copy.AddData(text, length);
  if (copy.GetLen() != length) {
    engine->ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  uint16_t kind = format.GetType();
  Formatter<char> formatter(engine, args, count);
  if (!formatter.Run(copy.GetData(), length)) return;
  const Buffer& out = formatter.Output();
  Variable& answer = result.GetTemp();
  answer.Init(ZV_STRING, out.GetLen());
  if (out.GetLen() > 0 && answer.GetData() && answer.GetLen() == out.GetLen())
    memcpy(answer.GetData(), out.GetData(), (size_t)out.GetLen());
  if (kind == ZV_SFUNC) answer.ToFunction();
  else if (kind == ZV_RFUNC) answer.ToRFunction();
}

// The wide engine: the answer is a new WString whose Data holds the units
// and one zero byte.
void WidePrintf(VarRegister& result, VarRegister* args, int count, Engine* engine, Variable& format) {
  int32_t units = 0;
  const uint16_t* text = WideUnits(format, units);
  // The copy ends at the first zero unit, as the text would as a C string.
  int32_t length = 0;
  while (text && length < units && text[length]) ++length;
  Buffer copy((length + 1) * 2);
  if (length > 0) copy.AddData(reinterpret_cast<const char*>(text), length * 2);
  if (copy.GetLen() != length * 2) {
    engine->ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  Formatter<uint16_t> formatter(engine, args, count);
  // The copy's bytes are those of the caller's units, two by two.
  if (!formatter.Run(reinterpret_cast<const uint16_t*>(copy.GetData()), length)) return;
  const Buffer& out = formatter.Output();
  Variable& answer = result.GetTemp();
  if (!Services().MakeInstance(answer, "WString", nullptr, 0)) return;
  Variable& data = answer("Data");
  data.Init(ZV_STRING, out.GetLen() + 1);
  if (data.GetData() && data.GetLen() == out.GetLen() + 1 && out.GetLen() > 0)
    memcpy(data.GetData(), out.GetData(), (size_t)out.GetLen());
}

// Printf(object BaseString, refer ...): the engine by the format's class;
// a format of another class has no answer.
void Printf(VarRegister& result, VarRegister* args, int count, void* context) {
  Engine* engine = static_cast<Engine*>(context);
  Variable& format = ArgTarget(args[0]);
  if (IsNarrowFormat(format)) NarrowPrintf(result, args, count, engine, format);
  else if (IsOfClass(format, WStringClassID())) WidePrintf(result, args, count, engine, format);
}

}  // namespace

void KeepPrintNameID() { PrintNameID = Token::GetNameID("Print"); }

extern const CFuncDef kPrintfFunctions[] = {
    {Printf, "Printf(object BaseString, refer ...)"},
    {nullptr, nullptr},
};
