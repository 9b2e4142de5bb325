// The handlers the date and time pickers share, one template per binding,
// instantiated in each class's binding file with its picker class (which
// supplies WriteDefaults, Open, ToTime and FromTime).
//
// The handlers other than the constructor take the picker from the script
// object: a receiver that is no object is error 40; an object without a
// picker is left alone without an error.
#pragma once

#include <new>

#include "GUICORE.h"
#include "ZelkError.h"
#include "ZelkExtension.h"
#include "datepicker.h"

namespace pickers {

inline ZObject* ReceiverObject(VarRegister* args, int count) {
  if (count < 1) return nullptr;
  Variable& value = args[count - 1].GetVar();
  const uint16_t type = value.GetType();
  ZObject* object = nullptr;
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) object = value.GetZObject();
  if (!object) ZelkError(ERR_NON_OBJECT);
  return object;
}

template <class Picker>
Picker* Receiver(VarRegister* args, int count) {
  ZObject* object = ReceiverObject(args, count);
  return object ? dynamic_cast<Picker*>(ZkPartnerOfObject(object)) : nullptr;
}

// The script base's constructor with the same arguments, then a new
// picker joined to the object and the defaults of its fields.
template <class Picker>
void Construct(VarRegister&, VarRegister* args, int count, void*) {
  ZObject* object = ReceiverObject(args, count);
  if (!object) return;
  Variable& self = args[count - 1].GetVar();
  if (Processor* processor = GUIProcessor()) {
    // The window goes on by reference: a window object cannot be copied.
    VarRegister window;
    if (count > 1) {
      Variable& given = GUIDesignated(args[0].GetVar());
      if (Object* target = given.GetObject())
        window.GetVar().Init(ZV_REFER, target);
      else
        window.GetVar() = given;
    }
    VarRegister ignored;
    processor->RunMethod(ignored, "GCustomControl", &window, count > 1 ? 1 : 0, self);
  }
  // A constructor run again replaces the picker the object had.
  if (ZelkAss* before = ZkPartnerOfObject(object)) {
    before->BreakJoint();
    delete before;
  }
  Picker* picker = new (std::nothrow) Picker;
  if (!picker) {
    ZelkError(ERR_OUT_OF_MEMORY);
    return;
  }
  picker->Join(&self, nullptr);
  Picker::WriteDefaults(self);
}

// A picker that has its window keeps it: the fields are read once.
template <class Picker>
void Open(VarRegister&, VarRegister* args, int count, void*) {
  Picker* picker = Receiver<Picker>(args, count);
  if (!picker || (picker->m_hWnd && ::IsWindow(picker->m_hWnd))) return;
  picker->Open(args[count - 1].GetVar());
}

template <class Picker>
void SetRange(VarRegister&, VarRegister* args, int count, void*) {
  Picker* picker = Receiver<Picker>(args, count);
  if (!picker || count < 3) return;
  SYSTEMTIME low = {}, high = {};
  bool noLow = true, noHigh = true;
  if (!Picker::ToTime(args[0].GetVar(), low, noLow)) return;
  if (!Picker::ToTime(args[1].GetVar(), high, noHigh)) return;
  picker->SetRange(noLow ? nullptr : &low, noHigh ? nullptr : &high);
}

template <class Picker>
void Get(VarRegister& result, VarRegister* args, int count, void*) {
  Picker* picker = Receiver<Picker>(args, count);
  SYSTEMTIME value;
  if (!picker || !picker->GetValue(value)) return;
  Variable made;
  Picker::FromTime(value, made);
  result.GetTemp().Move(made);
}

template <class Picker>
void Set(VarRegister&, VarRegister* args, int count, void*) {
  Picker* picker = Receiver<Picker>(args, count);
  if (!picker || count < 2) return;
  SYSTEMTIME value = {};
  bool none = true;
  if (!Picker::ToTime(args[0].GetVar(), value, none)) return;
  picker->SetValue(none ? nullptr : &value);
}

}  // namespace pickers
