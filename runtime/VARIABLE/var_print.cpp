// Printing of values: the display form, the quoted literal and the hex dump.
//
// The display form is what every viewer of values shows (variable displays,
// listings, traces), so it must end on any structure: every step checks the
// size of the output first and appends nothing once it holds more than
// kPrintLimit bytes. Only the quoted literal, which callers use to rebuild
// source text, is never cut.
#include <inttypes.h>

#include "Buffer.h"
#include "Func.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

const char kFile[] = "..\\..\\VARIABLE\\var_print";
const int32_t kUnknownTypeLine = 304;

// Output size beyond which the display forms append nothing more.
const int32_t kPrintLimit = 0x8000;
// Elements of a vector and bytes of a text that the display form shows.
const int32_t kShownElements = 25;
const int32_t kShownBytes = 512;
// Bytes per line of a dump.
const int32_t kDumpLine = 16;

bool Full(const Buffer& out) { return out.GetLen() > kPrintLimit; }

bool IsPrintable(unsigned char c) { return c >= 32 && c < 127; }

// Bytes that the display form and the literal pass through unchanged.
bool ShownAsIs(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c >= 128 || IsPrintable(c); }

void AppendSpaces(Buffer& out, int count) { out.AppendData(' ', count); }

// The text that printing shows: the value's String (GetString: that of a
// String or script function, a script object's string part, or that of the
// value a pointer or reference designates). False when the value has none;
// a script object's string part without a buffer shows none either.
bool ShownText(const Variable& value, const char*& data, int32_t& length) {
  String* text = value.GetString();
  if (!text) return false;
  data = text->GetData();
  length = data ? text->GetLen() : 0;
  return data != nullptr || value.FollowIndirect()->GetType() != ZV_OBJECT;
}

const char* NameOf(uint16_t nameID) {
  const char* name = Token::GetIDName(nameID);
  return name ? name : "";
}

}  // namespace

int Variable::Print(Buffer& out) const { return Print(out, 0); }

int Variable::Print(Buffer& out, int indent) const {
  if (Type == ZV_REFER) {
    const Variable* target = FollowRefs();
    if (target != this) return target->Print(out, indent);
  }
  if (Full(out)) return 1;
  switch (Type) {
    case ZV_EMPTY:
      out.AddData("EMPTY");
      break;
    case ZV_BOOLEAN:
      out.AddData(Payload.l ? "TRUE" : "FALSE");
      break;
    case ZV_CHAR: {
      unsigned char c = GetChar();
      if (ShownAsIs(c)) out.AddData((char)c);
      else out.Printf(16, "\\0x%x", c);
      break;
    }
    case ZV_INT:
      out.Printf(16, "%" PRId32, Payload.l);
      break;
    case ZV_FLOAT:
      out.Printf(100, "%g", (double)Payload.f);
      break;
    case ZV_DOUBLE:
      out.Printf(100, "%g", *Payload.d);
      break;
    case ZV_SFUNC:
    case ZV_RFUNC: {
      bool native = Type == ZV_RFUNC;
      out.AddData(native ? "{|" : "<|");
      out.AddData(GetData(), GetLen());
      out.AddData(native ? "|}" : "|>");
      break;
    }
    case ZV_CFUNC:
      out.Printf(32, "%p", (void*)static_cast<CFunc*>(Payload.o)->GetFunc());
      break;
    case ZV_STRING:
      _PrintBuffer(out);
      break;
    case ZV_VECTOR:
      PrintVector(out, indent);
      break;
    case ZV_OBJECT:
      PrintObject(out, indent + 2);
      break;
    case ZV_POINTER:
      out.Printf(32, "%p", (void*)Payload.o);
      break;
    default:
      ZelkError(ERR_INNER_ERROR, kUnknownTypeLine, kFile, nullptr);
      return 0;
  }
  return 1;
}

void Variable::PrintVector(Buffer& out, int indent) const {
  if (Full(out)) return;
  out.AddData("<< ");
  const Variable* elements = GetArray();
  int32_t dim = elements ? GetDim() : 0;
  int32_t count = dim < kShownElements ? dim : kShownElements;
  for (int32_t i = 0; i < count; i++) {
    elements[i].Print(out, indent + 4);
    if (i + 1 < count) out.AddData(", ");
    if (Full(out)) break;
  }
  out.AddData(count == dim ? " >>" : ", ... >>");
}

void Variable::PrintObject(Buffer& out, int indent) const {
  if (Full(out)) return;
  if (out.GetLen() > 0) out.AddData("\r\n");
  const ZObject* object = reinterpret_cast<const ZObject*>(Payload.o);
  // Looked up without a report: an object whose class has gone still prints.
  VarClass* cls = Payload.o->GetClassField();
  if (!cls) cls = Services().FindClass(ClassID);

  AppendSpaces(out, indent);
  out.AddData("object ");
  out.AddData(cls ? GetClassName() : "'UNKNOWN OBJECT'");
  out.AddData(" {");
  uint16_t fieldCount = object->GetNumbFields();
  if (fieldCount) out.AddData("\r\n");
  if (Payload.o->IsVector()) {
    AppendSpaces(out, indent + 4);
    PrintVector(out, indent + 4);
    out.AddData("\r\n");
  }
  if (Payload.o->IsString()) {
    AppendSpaces(out, indent + 4);
    _PrintBuffer(out);
    out.AddData("\r\n");
  }
  const Variable* fields = object->GetFieldsArr();
  for (uint16_t i = 0; i < fieldCount; i++) {
    AppendSpaces(out, indent + 4);
    const FieldNameItem* field = cls ? cls->GetFieldName(i) : nullptr;
    if (field) {
      out.AddData(NameOf(field->GetOwnerName()));
      out.AddData("::");
      out.AddData(NameOf(field->GetName()));
      out.AddData(" := ");
    } else {
      out.AddData("UNKNOWN FIELD := ");
    }
    fields[i].Print(out, indent + 4);
    out.AddData(";\r\n");
  }
  AppendSpaces(out, indent + 2);
  out.AddData("}");
}

void Variable::_PrintBuffer(Buffer& out) const {
  const char* data;
  int32_t length;
  if (!ShownText(*this, data, length)) return;
  int32_t count = length < kShownBytes ? length : kShownBytes;
  if (Full(out)) return;
  for (int32_t i = 0; i < count; i++) {
    unsigned char c = (unsigned char)data[i];
    if (ShownAsIs(c)) out.AddData((char)c);
    else out.Printf(16, "\\0x%02x", c);
  }
  if (length > count) out.AddData("... ");
}

void Variable::PrintBuffer(Buffer& out) const {
  const char* data;
  int32_t length;
  if (!ShownText(*this, data, length)) {
    ZelkError(ERR_MUST_BE_STRING);
    return;
  }
  out.AddData('"');
  for (int32_t i = 0; i < length; i++) {
    unsigned char c = (unsigned char)data[i];
    if (c == '"') out.AddData("\\\"");
    else if (c == '\\') out.AddData("\\\\");
    else if (ShownAsIs(c)) out.AddData((char)c);
    else if (c >= 1 && c <= 26) out.Printf(16, "\\%c", c + 64);
    else out.Printf(16, "\\x%02x", c);
  }
  out.AddData('"');
}

void Variable::PrintDump(Buffer& out, int32_t count) const {
  const char* data;
  int32_t length;
  bool hasText = ShownText(*this, data, length);
  if (Full(out)) return;
  if (!hasText) {
    ZelkError(ERR_CASTING_ERROR);
    return;
  }
  // A count beyond the text would read past its end.
  if (count < 0 || count > length) count = length;
  if (count == 0) {
    AppendSpaces(out, 3 * kDumpLine);
    out.AddData("    \r\n");
    return;
  }
  for (int32_t start = 0; start < count; start += kDumpLine) {
    int32_t bytes = count - start < kDumpLine ? count - start : kDumpLine;
    out.Printf(16, "%08x  ", (unsigned)start);
    for (int32_t i = 0; i < bytes; i++) out.Printf(8, "%02x ", (unsigned char)data[start + i]);
    AppendSpaces(out, 3 * (kDumpLine - bytes));
    out.AddData("    ");
    for (int32_t i = 0; i < bytes; i++) {
      unsigned char c = (unsigned char)data[start + i];
      out.AddData(c < 32 ? '.' : (char)c);
    }
    out.AddData("\r\n");
  }
}
