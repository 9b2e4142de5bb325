// VarRegister: the slot through which values travel between running code.
//
// A slot of the engine's value stack, the accumulator, a call's result and
// each of its arguments is a register. A register either holds a value of
// its own (a temporary) or designates a `Variable` that lives elsewhere (a
// variable, a field, an element, a constant), so that arguments pass by
// value or by reference without being copied until by-value semantics ask
// for it (ToTransfer, ToTemp, Load). The record is packed to 14 bytes — mode,
// own value, target — because the value stack is a dense array of them and
// hosts and extensions compile against the layout.
//
// Invariant: while the mode is not 0 the own value owns no heap data (a small
// value of type 16 or below may be left in it and is ignored). A register
// owns heap data only through its own value; the target is never owned, so
// a designating register must not outlive what it designates.
#pragma once

#include <stdint.h>

#include "Variable.h"

class BCode;

#pragma pack(push, 1)
class VarRegister {
 public:
  // Modes.
  enum : uint16_t {
    kOwnValue = 0,  // holds its own value; the target is not used
    kPlace = 1,     // designates an assignable place
    kByRef = 2,     // designates the target, passed by reference
    kConstant = 4,  // designates a constant; read only
  };

  VarRegister() : Mode(kOwnValue), Target(nullptr) {}
  // Same mode and target; the own value copied deep.
  VarRegister(const VarRegister& other);
  // Takes over the other's contents (the int only selects this form): its
  // designation, or else its own value; the other is left in mode 0 without
  // a value of its own.
  VarRegister(VarRegister& other, int);
  VarRegister(const Variable& value);
  VarRegister(Variable* place) : Mode(kPlace), Target(place) {}
  ~VarRegister() {}

  // ---- the mode and the value
  uint16_t GetType() const { return Mode; }
  // The own value in mode 0, the target otherwise.
  Variable& GetVar() { return Mode ? *Target : Value; }
  const Variable& GetVar() const { return Mode ? *Target : Value; }
  // The register's value, or what a pointer or reference in it designates.
  operator Variable&();
  operator Variable*();
  operator Object*();
  operator ZObject*();
  operator VFunc*();
  operator BCode*();
  operator char*();
  operator unsigned char*();
  operator char();
  operator unsigned char();
  operator int();
  operator unsigned int();
  operator unsigned short();
  operator float();
  operator double();
  int IsTrue();
  int32_t GetAssID();
  // A field of the script object the register's value is or designates,
  // with the rules of Variable's member access (error 6 and a sink value
  // for a missing member).
  Variable& operator()(unsigned short nameID);
  Variable& operator()(unsigned short classID, unsigned short nameID);
  Variable& operator()(const char* name);
  Variable& operator()(const char* className, const char* name);

  // ---- writing: the scalar forms always write the own value (mode 0), never
  // through a designated target
  VarRegister& operator=(char c);
  VarRegister& operator=(unsigned char c);
  VarRegister& operator=(unsigned short n);
  // Always taken in: the frame header is five of these, and a call should
  // not pay a call for each.
  __attribute__((always_inline)) VarRegister& operator=(int n) {
    BecomeOwnValue();
    Value = n;
    return *this;
  }
  VarRegister& operator=(unsigned int n);
  VarRegister& operator=(float f);
  VarRegister& operator=(double d);
  VarRegister& operator=(const char* text);
  // These write the register's value, the target included.
  void SetTrue() { SetBool(1); }
  void SetFalse() { SetBool(0); }
  void SetBool(int flag);
  void SetAssID(int32_t id);
  // Mode 0; the own value for the caller to fill (nothing is released).
  Variable& GetTemp() {
    Mode = kOwnValue;
    return Value;
  }
  VarRegister& Load(const Variable& value);
  VarRegister& PointTo(Variable* place) {
    if (Mode == kOwnValue) Value.Clear();
    Mode = kPlace;
    Target = place;
    return *this;
  }
  void SetConst() {
    if (Mode == kPlace) Mode = kConstant;
  }
  void SetRef() {
    if (Mode == kPlace || Mode == kConstant) Mode = kByRef;
  }
  void ToTemp();
  void ToTransfer();
  // ToTransfer, with a designated simple value copied here (the common
  // argument of a call); everything else goes to ToTransfer.
  void ToTransferInline() {
    if ((Mode == kPlace || Mode == kConstant) && Target->Type <= ZV_FLOAT) {
      Mode = kOwnValue;
      Value.Type = Target->Type;
      Value.Payload.u = Target->Payload.u;
      return;
    }
    if (Mode != kOwnValue) ToTransfer();
  }
  // Designates what the other holds or designates; copies no value. This
  // register must not outlive the other's own value when it designates it.
  VarRegister& operator=(VarRegister& other) {
    if (this == &other) return *this;
    if (Mode == kOwnValue) Value.Clear();
    switch (other.Mode) {
      case kOwnValue:
        Mode = kPlace;
        Target = &other.Value;
        break;
      case kPlace:
      case kConstant:
        Mode = other.Mode;
        Target = other.Target;
        break;
      case kByRef:
        Mode = kPlace;
        Target = other.Target;
        break;
      default:
        break;
    }
    return *this;
  }
  void Move(VarRegister& other) {
    if (this == &other) return;
    if (other.Mode == kOwnValue) {
      Mode = kOwnValue;
      Value.Move(other.Value);
      return;
    }
    if (Mode == kOwnValue) Value.Clear();
    Mode = other.Mode;
    Target = other.Target;
    other.Mode = kOwnValue;
  }
  // Releases heap data of the own value; otherwise just stops designating
  // (a small own value stays).
  void Clear() {
    if (Mode == kOwnValue && Value.Type > ZV_FLOAT) {
      Value._Clear();
      return;
    }
    Mode = kOwnValue;
  }
  // Mode 0 with an empty own value.
  void ClearVar() {
    Mode = kOwnValue;
    Value.Clear();
  }

 protected:
  void SetInt(int32_t n) {
    Mode = kOwnValue;
    Value.Type = ZV_INT;
    Value.Payload.l = n;
  }
  void _PointTo(Variable* place) {
    Mode = kPlace;
    Target = place;
  }
  void SetEmptyTemp() {
    Mode = kOwnValue;
    Value.Type = ZV_EMPTY;
  }
  void _Clear() {
    if (Value.Type > ZV_FLOAT) Value._Clear();
  }

  // Generated native code addresses the fields at their offsets.
  friend class RNative;

 private:
  // Copies a value into the own value (the step shared by Load and ToTemp).
  void CopyIn(const Variable& source);
  // Mode 0 with the heap data of the own value released, ready for a scalar.
  void BecomeOwnValue() {
    if (Mode == kOwnValue) return;
    Mode = kOwnValue;
    Value.SetEmptyType();
  }

  uint16_t Mode;     // kOwnValue, kPlace, kByRef or kConstant
  Variable Value;    // the own value in mode 0; owns no heap data otherwise
  Variable* Target;  // the designated value in the other modes; never owned
};
#pragma pack(pop)

static_assert(sizeof(VarRegister) == 14, "VarRegister is a packed 14-byte record");
