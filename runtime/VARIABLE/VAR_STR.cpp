// The string operations of values: String values, script and native-code
// function values (whose object carries a text), script objects with a string
// part, and pointers and references to them; and the construction of values
// of the built-in class `String`.
//
// GetString is the one reader of a value's `String`: the `_VString` text of
// a text-bodied value, or the string part of a script object (ZObject); the
// edits, printing and the library all find texts through it. Lengths are
// set through the heap object's virtual SetString, so that a script object
// makes its string part when it has none.
#include "Variable.h"

#include <stdint.h>
#include <string.h>

#include "Object.h"
#include "String.h"
#include "ValueServices.h"
#include "VarRegister.h"
#include "ZObject.h"
#include "ZelkError.h"

namespace {

// The value that a pointer or reference designates (through chains), or the
// value itself; and the same for references only.
Variable& Designated(Variable& value) { return *value.FollowIndirect(); }
Variable& Referenced(Variable& value) { return *value.FollowRefs(); }

// Where ToCString and the trims find the text: the buffer and length of a
// text-bodied value or of a script object's string part, directly or
// through pointers and references. False after error 78 when there is none.
bool FindText(Variable& value, char*& data, int32_t& length) {
  Variable& target = Designated(value);
  Object* object = target.GetObject();
  uint16_t type = target.GetType();
  if (object && (IsTextType(type) || type == ZV_OBJECT)) {
    data = object->GetData();
    length = object->GetLen();
    if (data) return true;
  }
  ZelkError(ERR_MUST_BE_STRING);
  return false;
}

// The C locale's white space (blank, tab, line feed, vertical tab, form
// feed, carriage return), independent of the locale the host has set.
bool IsBlank(unsigned char byte) { return byte == ' ' || (byte >= '\t' && byte <= '\r'); }

const unsigned char kCtrlZ = 26;

bool InSet(unsigned char byte, const char* set) { return byte != 0 && set && strchr(set, byte) != nullptr; }

// A new String object owned by `self`; null when the object itself cannot be
// allocated.
template <class Arg>
VString* NewVString(const Arg& text, Variable* self) {
  void* place = Object::operator new(sizeof(VString));
  return place ? new (place) VString(text, self) : nullptr;
}

VString* NewEmptyVString(Variable* self) {
  void* place = Object::operator new(sizeof(VString));
  return place ? new (place) VString(self) : nullptr;
}

// Makes an empty record the owner of the String object.
void BecomeString(Variable& value, VString* object) {
  value.SetRaw(ZV_STRING, (uint32_t)(uintptr_t)object, CID_STRING);
  object->SetSelf(&value);
}

// Whether a value of one of the object kinds belongs to the class `String`
// or a class derived from it.
bool DerivesFromString(const Variable& value) {
  Object* object = value.GetObject();
  VarClass* cls = object ? object->GetClass() : nullptr;
  return cls && (Services().GetClassID(cls) == CID_STRING || Services().IsInheritFrom(cls, CID_STRING));
}

// Outcome of building the text of a String from one constructor argument.
enum class FromArgument {
  kMade,       // the object is made
  kRefused,    // a number that is no length (reported as such)
  kFailed,     // the argument gives a text, but the object could not be made
  kConstruct,  // the argument gives no text: the class's constructor decides
};

FromArgument StringFromArgument(Variable& argument, Variable* self, VString*& made) {
  const uint16_t kObjectKinds = 0x8BC0;  // sfunc, rfunc, cfunc, String, instance, reference
  uint16_t type = argument.GetType();
  made = nullptr;
  if (type == ZV_STRING) {
    made = NewVString(*argument.GetString(), self);
  } else if (type == ZV_CHAR) {
    made = NewVString(int32_t(1), self);
    if (made && made->_GetLen() == 1) made->_GetData()[0] = static_cast<char>(argument.GetChar());
  } else if (IsNumberType(type)) {
    int32_t n = argument.GetLongNumb();
    if (!String::AcceptLength(n)) return FromArgument::kRefused;
    made = NewVString(n, self);
  } else if (type == ZV_SFUNC || type == ZV_RFUNC) {
    made = NewVString(static_cast<const char*>(argument.GetObject()->GetData()), self);
  } else if ((type & kObjectKinds) && DerivesFromString(argument)) {
    String* part = argument.GetString();
    made = part ? NewVString(*part, self) : NewEmptyVString(self);
  } else {
    return FromArgument::kConstruct;
  }
  return made ? FromArgument::kMade : FromArgument::kFailed;
}

}  // namespace

// --------------------------------------------------------------- the text

String* Variable::GetString() const {
  const Variable& target = Designated(const_cast<Variable&>(*this));
  Object* object = target.GetObject();
  if (!object) return nullptr;
  if (IsTextType(target.Type)) return &static_cast<_VString*>(object)->GetText();
  // A script object keeps its string part (if any) in its parts record;
  // another kind of instance object has none.
  if (target.Type == ZV_OBJECT) {
    ZObject* instance = dynamic_cast<ZObject*>(object);
    return instance ? instance->GetString() : nullptr;
  }
  return nullptr;
}

// What a value contributes when appended: one byte for a char or an int,
// the text of a function or String, the string part of a script object.
int32_t String::sConcat(Variable& value) {
  Variable& v = Referenced(value);
  uint16_t type = v.GetType();
  if (type == ZV_CHAR || type == ZV_INT) {
    // An int adds the byte of its low eight bits, never its digits.
    char byte = static_cast<char>(v.GetRawPayload() & 0xff);
    int32_t old = Length;
    if (!GrowTo(static_cast<int64_t>(old) + 1)) return Length;
    Data[old] = byte;
    return Length;
  }
  // A cfunc is not text-bodied, but its text (the parameter words) is
  // appended all the same.
  if (type == ZV_CFUNC) return sConcat(static_cast<_VString*>(v.GetObject())->GetText());
  if (IsTextType(type) || type == ZV_OBJECT) {
    String* text = v.GetString();
    return text ? sConcat(*text) : 0;
  }
  ZelkError(ERR_MUST_BE_STRING);
  return Length;
}

// ------------------------------------------------------------------ edits

int32_t Variable::sConcat(Variable& other) {
  String* text = GetString();
  return text ? text->sConcat(other) : 0;
}

int32_t Variable::sConcat(const char* text) {
  String* target = GetString();
  if (target) return target->sConcat(text);
  ZelkError(ERR_MUST_BE_STRING);
  return 0;
}

int32_t Variable::sInsert(Variable& other, int32_t position) {
  String* insert = other.GetString();
  String* text = GetString();
  if (insert && insert->GetData() && text) return text->sInsert(*insert, position);
  ZelkError(ERR_MUST_BE_STRING);
  return 0;
}

int32_t Variable::sReplace(Variable& other, int32_t position, int32_t count) {
  String* replacement = other.GetString();
  Variable& target = Designated(*this);
  if (replacement && replacement->GetData() && IsTextType(target.Type)) {
    return target.GetString()->sReplace(*replacement, position, count);
  }
  ZelkError(ERR_MUST_BE_STRING);
  return 0;
}

int32_t Variable::sRemove(int32_t position, int32_t count) {
  String* text = GetString();
  if (text) return text->sRemove(position, count);
  ZelkError(ERR_MUST_BE_STRING);
  return 0;
}

int Variable::SetLen(int32_t n) {
  Variable& target = Designated(*this);
  Object* object = target.GetObject();
  uint16_t type = target.Type;
  if (!object || !(IsFunctionType(type) || type == ZV_STRING || type == ZV_OBJECT)) {
    ZelkError(ERR_MUST_BE_STRING);
    return 0;
  }
  if (!String::AcceptLength(n)) return 0;
  // Through the object, so that a script object makes its string part.
  object->SetString(n);
  return 1;
}

// ------------------------------------------------------ cuts and trimming

int32_t Variable::ToCString() {
  char* data;
  int32_t length;
  if (!FindText(*this, data, length)) return 0;
  int32_t cut = static_cast<int32_t>(strlen(data));
  if (cut == length) return length;
  SetLen(cut);
  return Designated(*this).GetObject()->GetLen();
}

namespace {

// Shortens the text from its end while `drop` accepts the last byte.
template <class Drop>
int32_t TrimEnd(Variable& value, Drop drop) {
  char* data;
  int32_t length;
  if (!FindText(value, data, length)) return 0;
  int32_t kept = length;
  while (kept > 0 && drop(static_cast<unsigned char>(data[kept - 1]))) --kept;
  if (kept != length) value.SetLen(kept);
  return kept;
}

// Drops the bytes from the start that `drop` accepts, moving the rest with
// its terminator down.
template <class Drop>
int32_t TrimStart(Variable& value, Drop drop) {
  char* data;
  int32_t length;
  if (!FindText(value, data, length)) return 0;
  int32_t count = 0;
  while (count < length && drop(static_cast<unsigned char>(data[count]))) ++count;
  if (count == 0) return length;
  memmove(data, data + count, length - count + 1);
  value.SetLen(length - count);
  return length - count;
}

}  // namespace

int32_t Variable::TrimTrail() {
  return TrimEnd(*this, [](unsigned char b) { return b == 0 || b == kCtrlZ || (b < 128 && IsBlank(b)); });
}

int32_t Variable::TrimTrail(const char* set) {
  return TrimEnd(*this, [set](unsigned char b) { return b == 0 || InSet(b, set); });
}

int32_t Variable::TrimLead() {
  return TrimStart(*this, [](unsigned char b) { return b == kCtrlZ || (b < 128 && IsBlank(b)); });
}

int32_t Variable::TrimLead(const char* set) {
  return TrimStart(*this, [set](unsigned char b) { return InSet(b, set); });
}

// ------------------------------------------------------------ construction

// Builds this value as a String of the built-in class: one argument gives
// the text where it carries one, anything else gives a one-byte text that
// the class's constructor then works on. 0 when the object was made.
int Variable::InitString(VarClass& cls, VarRegister* args, int count) {
  Variable& target = Referenced(*this);
  if (count == 1) {
    Variable& given = args[0].GetVar();
    Variable* argument = IsIndirectType(given.GetType()) ? given.GetPointer() : &given;
    VString* made;
    FromArgument outcome = StringFromArgument(*argument, &target, made);
    if (outcome == FromArgument::kMade) {
      BecomeString(target, made);
      return 0;
    }
    // A negative or oversized length is the script's error, not a missing
    // constructor.
    if (outcome == FromArgument::kRefused) return 1;
    if (outcome == FromArgument::kFailed) {
      Services().ConstructorAbsent(&cls, args, count, 1);
      return 1;
    }
  }
  if (count == 1 || count == 2) {
    VString* made = NewVString(int32_t(1), &target);
    if (made) {
      BecomeString(target, made);
      Services().RunConstructor(&cls, target, args, count);
      return 0;
    }
  }
  Services().ConstructorAbsent(&cls, args, count, 1);
  return 1;
}
