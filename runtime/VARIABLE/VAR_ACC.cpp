// Access to the inside of values and conversion between kinds: the bytes of
// a text, the elements of a vector, the fields of a script object, number
// casts in place, the kind changes between strings and function values, and
// values read from text.
//
// Every access completes: one that fails reports its error and hands out a
// sink the caller may read and write. A failed byte access gives one of the
// process-wide sink bytes (String::NoBuffer, Object::NoBuffer). A failed
// element or field access gives the access sink below, never the value it
// reached: code that assigns through the answer (the engine's stores run
// before it looks at the error state) would otherwise overwrite the very
// object or variable that lacked the member. The sink is emptied at each
// failed access, so a read after the error sees an empty value.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "BCODE.h"
#include "DoubleBlocks.h"
#include "Func.h"
#include "Object.h"
#include "Owner.h"
#include "String.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "Variable.h"
#include "Vector.h"
#include "ZObject.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

enum : uint16_t { kOpIndex = 20 };  // name ID of `[]`

const char kLValueText[] = "Operator [] must return l-value";

bool ErrorPending() { return (GetErrorStatus() & kErrorPending) != 0; }

// The value a failed element or field access answers. Under the global lock
// one is enough; it lives as long as the library.
Variable& AccessSink() {
  static Variable sink;
  sink.Clear();
  return sink;
}

// The script object a value is or designates (through pointers and
// references), or null.
ZObject* ScriptObject(const Variable& value) {
  const Variable* target = value.FollowIndirect();
  return target->GetType() == ZV_OBJECT ? static_cast<ZObject*>(target->GetObject()) : nullptr;
}

VarClass* ClassOf(ZObject* object) { return object ? object->GetClass() : nullptr; }

// The place of byte n: the heap object's own (a text checks its bounds, a
// script object asks its string part); a value without heap object has no
// bytes.
char& ByteOf(const Variable& value, int32_t position) {
  if (Object* object = value.GetObject()) return object->Byte(position);
  ZelkError(ERR_MUST_BE_STRING);
  return Object::NoBuffer;
}

// Asks the script object reached from the value for a member, twice when
// the first answer was nothing and no error is pending (a script handler
// that cleared the report may have supplied it); else reports the missing
// member on the value reached and answers the sink.
template <class Ask, class Report>
Variable& FindMember(Variable& value, Ask ask, Report report) {
  Variable* reached = value.FollowIndirect();
  Object* object = reached->GetObject();
  if (object && (reached->GetType() == ZV_OBJECT || IsIndirectType(value.GetType()))) {
    if (Variable* member = ask(object)) return *member;
    if (!ErrorPending()) {
      if (Variable* member = ask(object)) return *member;
    }
  }
  report(*reached);
  return AccessSink();
}

// Error 6 "<class>::<member>", at most 79 characters, with the value's heap
// object as the processor's current object while it is reported, so that
// a script handler learns which object lacked the member.
void ReportNonMember(const Variable& value, const char* className, const char* member) {
  char text[80];
  snprintf(text, sizeof text, "%s::%s", className ? className : "", member ? member : "");
  Owner* processor = GetOwner();
  bool setsThis = processor && ZelkOwnerHooks.SetThis;
  Object* object = IsObjRefType(value.GetType()) ? value.GetObject() : nullptr;
  Object* previous = setsThis ? ZelkOwnerHooks.SetThis(processor, object) : nullptr;
  ZelkError(ERR_NON_MEMBER, text);
  if (setsThis) ZelkOwnerHooks.SetThis(processor, previous);
}

double* NewDouble(double d) {
  double* block = DoubleBlocks::Take();
  if (block) *block = d;
  return block;
}

const uint16_t kNoType = 0xFFFF;

// The text a value gives to ToNumber and ToBoolean: a text-bodied value's
// own, else that of the heap object of an instance, pointer or reference.
bool SourceText(const Variable& source, const char*& text, int32_t& length) {
  uint16_t type = source.GetType();
  if (IsTextType(type)) {
    text = source.GetData();
    length = source.GetLen();
  } else if (type == ZV_OBJECT || IsIndirectType(type)) {
    Object* object = source.GetObject();
    text = object ? object->GetData() : nullptr;
    length = object ? object->GetLen() : 0;
  } else {
    return false;
  }
  return text != nullptr;
}

// White space around a boolean word: the ASCII blanks and code 26 (the old
// end-of-file mark of text files).
bool IsBlank(char c) {
  unsigned char u = (unsigned char)c;
  return u == 26 || (u >= 1 && u <= 127 && isspace(u));
}

int32_t SkipBlanks(const char* text, int32_t i, int32_t length) {
  while (i < length && IsBlank(text[i])) ++i;
  return i;
}

bool StartsWith(const char* text, int32_t i, int32_t length, const char* word) {
  int32_t n = (int32_t)strlen(word);
  return length - i >= n && memcmp(text + i, word, n) == 0;
}

// A new heap object of a text-bodied kind owned by `self`, with a copy of
// the text when one is given.
_VString* NewTextObject(ZVARTYPE kind, const String* text, Variable* self) {
  _VString* made;
  if (kind == ZV_STRING) made = new VString(self);
  else made = new VFunc(self);
  if (made && text) made->GetText() = *text;
  return made;
}

const char* KindName(ZVARTYPE kind) {
  switch (kind) {
    case ZV_STRING: return "String";
    case ZV_SFUNC: return "sfunc";
    default: return "rfunc";
  }
}

}  // namespace

// ---------------------------------------------------------------- bytes

char Variable::GetByte(int32_t position) const { return ByteOf(*this, position); }

char Variable::PutByte(int32_t position, char byte) {
  ByteOf(*this, position) = byte;
  return byte;
}

// ---------------------------------------------------------------- elements

Variable& Variable::oSQ(const Variable& index) {
  Variable* target = FollowIndirect();
  if (target->Type == ZV_OBJECT) {
    VarRegister reply;
    if (target->_OverloadBOperator(kOpIndex, reply, index)) {
      if (reply.GetType() != VarRegister::kOwnValue) return reply.GetVar();
      reply.Clear();
      ZelkError(ERR_MUST_BE_LVALUE, kLValueText);
      return AccessSink();
    }
    reply.Clear();
    // The look-up has reported the missing `[]`; an object without a vector
    // part has no element either. The one failure is not reported twice,
    // and what a handler lets go on writes into the sink, not the object.
    if (!target->Payload.o->IsVector()) return AccessSink();
  }
  int32_t n = index.GetLongNumb();
  if (target->Type == ZV_VECTOR) return static_cast<VVector*>(target->Payload.o)->GetVector()[n];
  if (target->Type == ZV_OBJECT) return (*target->Payload.o)[n];
  ZelkError(ERR_MUST_BE_VECTOR);
  return AccessSink();
}

// ---------------------------------------------------------------- fields

Variable& Variable::operator()(unsigned short nameID) {
  return FindMember(*this, [&](Object* object) { return (*object)(nameID); },
                    [&](const Variable& reached) { reached.NonMember(nameID); });
}

Variable& Variable::operator()(unsigned short classID, unsigned short nameID) {
  return FindMember(*this, [&](Object* object) { return (*object)(classID, nameID); },
                    [&](const Variable& reached) { reached.NonMember(classID, nameID); });
}

Variable& Variable::operator()(const char* name) {
  return FindMember(*this, [&](Object* object) { return (*object)(name); },
                    [&](const Variable& reached) { reached.NonMember(name); });
}

Variable& Variable::operator()(const char* className, const char* name) {
  return FindMember(*this, [&](Object* object) { return (*object)(className, name); },
                    [&](const Variable& reached) { reached.NonMember(className, name); });
}

void Variable::NonMember(unsigned short classID, unsigned short nameID) const {
  ReportNonMember(*this, classID ? Token::NameText(classID) : GetClassName(), Token::NameText(nameID));
}

void Variable::NonMember(unsigned short nameID) const {
  ReportNonMember(*this, GetClassName(), Token::NameText(nameID));
}

void Variable::NonMember(const char* name) const { ReportNonMember(*this, GetClassName(), name); }

void Variable::NonMember(const char* className, const char* name) const {
  ReportNonMember(*this, className, name);
}

Variable& Variable::GetFieldByIndex(unsigned short n) {
  ZObject* object = ScriptObject(*this);
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    return AccessSink();
  }
  if (n < object->GetNumbFields()) return object->GetFieldsArr()[n];
  ZelkError(ERR_OUT_OF_VECTOR);
  return AccessSink();
}

Variable* Variable::GetFieldsArray() const {
  ZObject* object = ScriptObject(*this);
  return object ? object->GetFieldsArr() : nullptr;
}

uint16_t Variable::GetNumbFields() const {
  ZObject* object = ScriptObject(*this);
  return object ? object->GetNumbFields() : 0;
}

FieldNameItem* Variable::GetFieldName(unsigned short n) const {
  VarClass* cls = ClassOf(ScriptObject(*this));
  return cls && n < cls->GetNumbFields() ? cls->GetFieldName(n) : nullptr;
}

uint16_t Variable::GetFieldIndex(unsigned short nameID) const {
  VarClass* cls = ClassOf(ScriptObject(*this));
  return cls ? cls->GetFieldIndex(nameID) : kNoFieldIndex;
}

uint16_t Variable::GetFieldIndex(unsigned short classID, unsigned short nameID) const {
  VarClass* cls = ClassOf(ScriptObject(*this));
  return cls ? cls->GetFieldIndex(classID, nameID) : kNoFieldIndex;
}

// ---------------------------------------------------------------- number casts

// Every number type converts to every other by reading the value as the
// target type reads any number: a char and an int take the whole number (a
// char made from an int keeps all 32 bits and shows their low byte), a
// float and a double the real one. A double's own block goes once the new
// value stands.
uint16_t Variable::CastTo(ZVARTYPE type) {
  if (Type == type) return type;
  if (type < ZV_CHAR || type > ZV_DOUBLE) {
    ZelkCastingError(*this, type);
    return kNoType;
  }
  if (Type != ZV_CHAR && Type != ZV_INT && Type != ZV_FLOAT && Type != ZV_DOUBLE) return kNoType;
  double* held = Type == ZV_DOUBLE ? Payload.d : nullptr;
  switch (type) {
    case ZV_CHAR:
    case ZV_INT:
      Payload.l = GetLongNumb();
      break;
    case ZV_FLOAT:
      Payload.f = GetFloatNumb();
      break;
    case ZV_DOUBLE: {
      double* block = NewDouble(GetDoubleNumb());
      if (!block) return kNoType;
      Payload.d = block;
      break;
    }
    default:
      ZelkCastingError(*this, type);
      return kNoType;
  }
  if (held) DoubleBlocks::Give(held);
  Type = type;
  return type;
}

uint16_t CastTo(ZVARTYPE type, VarRegister& value) {
  value.ToTemp();
  return value.GetVar().CastTo(type);
}

// ---------------------------------------------------------------- kinds of text

Variable& Variable::ToString() { return ToTextKind(ZV_STRING); }
Variable& Variable::ToFunction() { return ToTextKind(ZV_SFUNC); }
Variable& Variable::ToRFunction() { return ToTextKind(ZV_RFUNC); }

// Between the two script function kinds only the type word changes. Between
// a String and a script function the value gets a new object of the other
// kind: it takes over the text buffer of an object nobody else uses; a busy
// or pointed-to object goes to deferred deletion instead (its pointers keep
// designating it) and the new object gets a copy of its text.
Variable& Variable::ToTextKind(ZVARTYPE kind) {
  if (Type == kind) return *this;
  bool function = Type == ZV_SFUNC || Type == ZV_RFUNC;
  if (!function && Type != ZV_STRING) {
    ZelkCastingError(*this, KindName(kind));
    return *this;
  }
  if (Payload.o->IsRemoved()) return *this;
  if (function && kind != ZV_STRING) {
    Type = kind;
    return *this;
  }
  // Without a new object the value stays as it was.
  _VString* old = static_cast<_VString*>(Payload.o);
  bool shared = old->IsBusy();
  _VString* made = NewTextObject(kind, shared ? &old->GetText() : nullptr, this);
  if (!made) return *this;
  if (shared) {
    _Clear();
  } else {
    made->GetText().Move(old->GetText());
    old->Destroy();
  }
  SetRaw(kind, (uint32_t)(uintptr_t)made, kind == ZV_STRING ? CID_STRING : CID_SFUNCTION);
  made->SetSelf(this);
  return *this;
}

// ---------------------------------------------------------------- values from text

Variable& Variable::ToNumber(Variable& source) {
  const char* text = nullptr;
  int32_t length = 0;
  if (!SourceText(source, text, length)) {
    ZelkCastingError(source, "number");
    return *this;
  }
  Variable number;
  ValueServices& services = Services();
  if (!(services.HasProcessor() && services.ReadNumber(text, length, number))) number = atof(text);
  if (number.GetType() != ZV_EMPTY) Move(number);
  return *this;
}

Variable& Variable::ToBoolean(Variable& source) {
  const char* text = nullptr;
  int32_t length = 0;
  if (SourceText(source, text, length)) {
    int32_t i = SkipBlanks(text, 0, length);
    int flag;
    if (StartsWith(text, i, length, "TRUE")) {
      flag = 1;
      i += 4;
    } else if (StartsWith(text, i, length, "FALSE")) {
      flag = 0;
      i += 5;
    } else {
      ZelkCastingError(source, "boolean");
      return *this;
    }
    // Trailing text is reported, yet the word it follows still counts.
    if (SkipBlanks(text, i, length) < length) ZelkCastingError(source, "boolean");
    SetBool(flag);
    return *this;
  }
  if (source.IsNumber()) {
    SetBool(source.GetFloatNumb() != 0);
    return *this;
  }
  ZelkCastingError(source, "boolean");
  return *this;
}

// The instance's constructor gives its field Data a String of 2 x count + 1
// bytes; the text fills it as far as both reach.
Variable& Variable::MakeWString(unsigned short* text) {
  Clear();
  int32_t count = 0;
  if (text)
    while (text[count]) ++count;
  VarRegister argument;
  argument = (int)count;
  if (Services().MakeInstance(*this, "WString", &argument, 1)) {
    ZObject* object = ScriptObject(*this);
    Variable* data = object ? (*object)("Data") : nullptr;
    if (data && text && IsTextType(data->Type) && data->GetData()) {
      int32_t room = data->GetLen();
      int32_t bytes = 2 * (count + 1);
      memcpy(data->GetData(), text, room < bytes ? room : bytes);
    }
  }
  argument.Clear();
  return *this;
}

// ---------------------------------------------------------------- break points

// Pointers are not followed: what they designate belongs to another value.
void Variable::ClearBreakPoints() {
  switch (Type) {
    case ZV_SFUNC:
    case ZV_RFUNC:
      if (BCode* code = GetFunction()->GetCode()) code->ClearBreakPoints();
      break;
    case ZV_VECTOR:
      for (int32_t i = 0; i < GetDim(); ++i) GetArray()[i].ClearBreakPoints();
      break;
    case ZV_OBJECT: {
      ZObject* object = static_cast<ZObject*>(Payload.o);
      for (int32_t i = 0; i < object->GetDim(); ++i) object->GetArray()[i].ClearBreakPoints();
      for (uint16_t i = 0; i < object->GetNumbFields(); ++i) object->GetFieldsArr()[i].ClearBreakPoints();
      break;
    }
    default:
      break;
  }
}
