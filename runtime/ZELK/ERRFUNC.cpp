// The free error functions: each acts on the calling thread's processor and
// does nothing (or answers 0) when there is none, so native code may call
// them at any time.
#include <stdio.h>

#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// These five fill the hooks until others are installed, so that errors can be reported before any
// engine exists.
const char* NoIDName(uint16_t) { return ""; }
const char* NoClassName(const Variable&) { return "?"; }
const char* NoTypeName(uint16_t) { return "?"; }
Object* NoOperandObject(const Variable&) { return nullptr; }
Object* NoSetThis(Owner*, Object*) { return nullptr; }

// A missing hook and a null name both end as an empty text, so callers can append the answer
// without a test.
const char* IDName(uint16_t nameID) {
  const char* name = ZelkOwnerHooks.GetIDName ? ZelkOwnerHooks.GetIDName(nameID) : nullptr;
  return name ? name : "";
}

const char* ClassName(const Variable& value) {
  const char* name = ZelkOwnerHooks.ClassNameOf ? ZelkOwnerHooks.ClassNameOf(value) : nullptr;
  return name ? name : "?";
}

const char* TypeName(uint16_t type) {
  const char* name = ZelkOwnerHooks.TypeName ? ZelkOwnerHooks.TypeName(type) : nullptr;
  return name ? name : "?";
}

// Null is the answer both without a hook and when there was no current object before.
Object* SetThis(Owner* processor, Object* object) {
  return ZelkOwnerHooks.SetThis ? ZelkOwnerHooks.SetThis(processor, object) : nullptr;
}

// Builds the text in the form " from 'A' to 'B' ", where A is the class name of the value and B
// the target. A null target leaves the second pair of quotes empty.
void CastingError(const Variable& value, const char* target) {
  Owner* owner = GetOwner();
  if (!owner) return;
  Buffer text(128);
  text.AddData(" from '");
  text.AddData(ClassName(value));
  text.AddData("' to '");
  text.AddData(target ? target : "");
  text.AddData("' ");
  owner->ZelkError(ERR_CASTING_ERROR, text.GetData());
}

}  // namespace

// The initializers go by position, so their order has to follow the fields of OwnerHooks.
OwnerHooks ZelkOwnerHooks = {NoIDName, NoClassName, NoTypeName, NoOperandObject, NoSetThis};

void ZelkError(int32_t code) {
  if (Owner* owner = GetOwner()) owner->ZelkError(code);
}

void ZelkError(int32_t code, const char* text) {
  if (Owner* owner = GetOwner()) owner->ZelkError(code, text);
}

void ZelkError(int32_t code, int32_t line, const char* file, const char* text) {
  if (Owner* owner = GetOwner()) owner->ZelkError(code, line, file, text);
}

void ZelkError(int32_t code, const char* block, int32_t length) {
  if (Owner* owner = GetOwner()) owner->ZelkError(code, block, length);
}

void ZelkWarning(int32_t code) {
  if (Owner* owner = GetOwner()) owner->ZelkWarning(code);
}

void ZelkWarning(int32_t code, const char* text) {
  if (Owner* owner = GetOwner()) owner->ZelkWarning(code, text);
}

// The type is turned into its name first, so both versions report the same form of text.
void ZelkCastingError(const Variable& value, ZVARTYPE type) {
  CastingError(value, TypeName((uint16_t)type));
}

void ZelkCastingError(const Variable& value, const char* typeName) {
  CastingError(value, typeName);
}

// A class ID of 0 means that no class is known, and the "::" is then left out: "A::b" with a
// class, "b" without.
void ZelkNonMember(uint16_t classID, uint16_t memberID) {
  Owner* owner = GetOwner();
  if (!owner) return;
  Buffer text(128);
  if (classID) {
    text.AddData(IDName(classID));
    text.AddData("::");
  }
  text.AddData(IDName(memberID));
  owner->ZelkError(ERR_NON_MEMBER, text.GetData());
}

// Either operand may be null, as for an operator with one operand; its place in the text then
// stays empty and the spaces around the operator remain.
void OperatorNotFound(uint16_t operatorID, const Variable* left, const Variable* right) {
  Owner* owner = GetOwner();
  if (!owner) return;
  Buffer text(128);
  if (left) owner->PrintParamItem(text, *left);
  text.AddData(" ");
  text.AddData(IDName(operatorID));
  text.AddData(" ");
  if (right) owner->PrintParamItem(text, *right);

  // A script handler of error 31 receives the object whose operator was
  // missing as its current object.
  const Variable* operand = left ? left : right;
  // Stays null when the operand holds no object, and the report then runs with no current object.
  Object* object = nullptr;
  if (operand && ZelkOwnerHooks.OperandObject) object = ZelkOwnerHooks.OperandObject(*operand);
  Object* previous = SetThis(owner, object);
  owner->ZelkError(ERR_METHOD_NOT_FOUND, text.GetData());
  // Must follow the report: a handler may run inside ZelkError and needs the operand's object
  // until it returns.
  SetThis(owner, previous);
}

// Without a processor the status reads 0, the same as no error.
uint16_t GetErrorStatus() {
  Owner* owner = GetOwner();
  return owner ? (uint16_t)owner->GetErrorStatus() : 0;
}

uint32_t GetErrorCount() {
  Owner* owner = GetOwner();
  return owner ? owner->GetErrorCount() : 0;
}

void ClearErrorStatus() {
  if (Owner* owner = GetOwner()) owner->ClearErrorStatus();
}

uint16_t GetBreakStatus() {
  Owner* owner = GetOwner();
  return owner ? (uint16_t)owner->GetBreakStatus() : 0;
}

// Without a processor the name is made from the number, so code 31 gives "ERROR #31". That text is
// in a static buffer and holds until the next such call overwrites it.
const char* GetErrorName(uint16_t code) {
  if (Owner* owner = GetOwner()) return owner->GetErrorName(code);
  static char name[40];
  snprintf(name, sizeof name, "ERROR #%d", (int)code);
  return name;
}

uint16_t GetErrorNumber(const char* text) {
  Owner* owner = GetOwner();
  // The absence of a processor is answered with kNoErrorCode here, not with 0 as in the status
  // functions.
  return owner ? owner->GetErrorNumber(text) : kNoErrorCode;
}

HINSTANCE GetInstance() {
  Owner* owner = GetOwner();
  return owner ? owner->GetInstance() : 0;
}

const char* GetIDName(uint16_t nameID) { return IDName(nameID); }

void GetZelkVersion(char* buffer) {
  if (!buffer) return;
  // Minor and release numbers are padded to two digits: 1, 2 and 3 would give "1.02.03.a".
  sprintf(buffer, "%d.%02d.%02d.a", ZELK_VERSION_MAJOR, ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
}
