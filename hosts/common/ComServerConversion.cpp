// Conversions between COM's VARIANTs and script values for the automation
// server: arguments into the registers a script method receives, by-reference
// arguments written back, and results, where a script object of an exported
// class becomes a dispatch object of the server.
#include <string.h>

#include <vector>

#include "ComServer.h"
#include "ComVariant.h"
#include "Processor.h"
#include "Token.h"

namespace zkhost {

namespace {

// Holds for the class itself and for classes derived from it. A name ID of zero makes the answer
// false before any class is compared.
bool IsWStringValue(Variable& value) {
  uint16_t id = Token::GetNameID("WString");
  Variable* target = value.FollowIndirect();
  return id && target->GetType() == ZV_OBJECT && (target->GetClassID() == id || target->IsInheritFrom(id));
}

}  // namespace

// Early returns leave the register as it was: a null source, a null by-reference pointer, a null
// or unlockable array, a null dispatch pointer.
void ArgumentToRegister(VarRegister& reg, VARIANT* source, Processor* processor) {
  for (int depth = 0; source && source->vt == (VT_BYREF | VT_VARIANT); depth++) {
    // A VARIANT that refers to itself would loop forever, and the depth limit ends longer cycles:
    // 65 wrappers are unwrapped, a 66th gives up.
    if (depth > 64 || source->pvarVal == source) return;
    source = source->pvarVal;
  }
  if (!source) return;
  Variable& dest = reg.GetVar();
  const bool byRef = (source->vt & VT_BYREF) != 0;
  if (byRef && !source->byref) return;
  // Stripping both flags leaves the element type, so VT_BYREF | VT_ARRAY | VT_UI1 is handled as
  // VT_UI1.
  const VARTYPE type = source->vt & ~(VT_BYREF | VT_ARRAY);
  if (source->vt & VT_ARRAY) {
    SAFEARRAY* array = byRef ? *source->pparray : source->parray;
    // The lock keeps pvData valid while elements are read; every path past this line must reach
    // SafeArrayUnlock.
    if (!array || FAILED(SafeArrayLock(array))) return;
    const int dims = static_cast<int>(SafeArrayGetDim(array));
    LONG lower = 0, upper = -1;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // Bounds are inclusive: 0 to 3 gives 4 elements. An empty array, or the initial 0 and -1,
    // gives 0.
    const int32_t count = upper >= lower ? upper - lower + 1 : 0;
    // A one-dimensional byte array becomes a string of the same length in one copy; the element
    // size check makes count equal to the byte length.
    if (dims == 1 && (type == VT_I1 || type == VT_UI1) && SafeArrayGetElemsize(array) == 1) {
      dest.Init(ZV_STRING, count);
      if (count > 0 && dest.GetData() && array->pvData) memcpy(dest.GetData(), array->pvData, static_cast<size_t>(count));
    } else if (dims > 0) {
      dest.Init(ZV_VECTOR, count);
      CreateVarVect(array, 1, dims, &dest);
      std::vector<LONG> indices(static_cast<size_t>(dims), 0);
      FillVarVect(array, indices.data(), 0, dims, dest, type, processor, "");
    }
    SafeArrayUnlock(array);
    return;
  }
  if (type == VT_DISPATCH) {
    IDispatch* dispatch = byRef ? *source->ppdispVal : source->pdispVal;
    if (!dispatch) return;
    // Looked up before the general conversions, so that an object this server handed out comes
    // back as its script object instead of being wrapped as a foreign one.
    int32_t index = ExposedObjects::IndexOfKey(processor, KeyOf(dispatch));
    if (index != -1) {
      // The method receives the listed object itself.
      if (Variable* object = ExposedObjects::ObjectAt(index)) {
        // The register refers to the list's object, so changes the method makes reach the object
        // that the client holds.
        reg.PointTo(object->FollowIndirect());
        reg.SetRef();
      }
      return;
    }
    if (!StdDisp2Variable(dispatch, &dest, processor)) VARIANT2Variable(dest, source, processor, "");
    return;
  }
  StandartTypeVARIANT2Variable(&dest, source, processor);
}

void WriteBack(VARIANT* target, Variable& value, Processor* processor) {
  if (!target) return;
  const VARTYPE vt = target->vt;
  if ((vt & VT_BYREF) && !target->byref) return;
  if (vt & VT_ARRAY) {
    UpdateArrayVARIANT(target, value, processor);
    return;
  }
  // The whole vt is compared, so a plain VT_I4 matches no case and goes to ResultToVariant, which
  // may change its type. VT_BYREF | VT_DATE goes there too and is left unchanged.
  switch (vt) {
    case VT_BYREF | VT_I2:
    case VT_BYREF | VT_I4:
    case VT_BYREF | VT_UI1:
    case VT_BYREF | VT_R4:
    case VT_BYREF | VT_R8:
    case VT_BYREF | VT_BOOL:
    case VT_BYREF | VT_BSTR:
      UpdateVARIANT(target, value, processor);
      return;
    case VT_BYREF | VT_VARIANT:
      if (target->pvarVal != target) WriteBack(target->pvarVal, value, processor);
      return;
  }
  ResultToVariant(target, value, processor, true);
}

void ResultToVariant(VARIANT* target, Variable& value, Processor* processor, bool byRef) {
  if (!target) return;
  // A typed by-reference place keeps its type: only a dispatch place can
  // receive an object; the others are left as they are.
  const bool place = (target->vt & VT_BYREF) != 0;
  if (place && (target->vt & ~VT_BYREF) != VT_DISPATCH) return;
  Variable* object = value.FollowIndirect();
  // Takes over one reference from the caller and adds none. What the target held before is
  // released first.
  auto store = [&](IDispatch* dispatch) {
    if (place) {
      if (*target->ppdispVal) (*target->ppdispVal)->Release();
      *target->ppdispVal = dispatch;
    } else {
      VariantClear(target);
      target->vt = VT_DISPATCH;
      target->pdispVal = dispatch;
    }
  };
  if (!place && value.GetType() == ZV_VECTOR) {
    VariantClear(target);
    const int32_t n = value.GetDim();
    SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(n > 0 ? n : 0));
    for (int32_t i = 0; array && i < n; i++) {
      VARIANT element;
      VariantInit(&element);
      // Elements are converted with byRef false, so an exported object inside a vector gets a new
      // dispatch object. Nested vectors recurse.
      ResultToVariant(&element, value.GetArray()[i], processor, false);
      LONG index = i;
      SafeArrayPutElement(array, &index, &element);
      // SafeArrayPutElement stores its own copy, so the local element must give up its string or
      // reference here.
      VariantClear(&element);
    }
    target->vt = VT_ARRAY | VT_VARIANT;
    target->parray = array;
    return;
  }
  if (object->GetType() != ZV_OBJECT) {
    if (place) return;
    VariantClear(target);
    StandartTypeVariable2VARIANT(target, object, processor);
    return;
  }
  // A WString is a script object too, so it is picked out before the dispatch conversions below.
  if (IsWStringValue(*object)) {
    if (place) return;
    VariantClear(target);
    Variable2VARIANT(target, *object, processor);
    return;
  }
  if (IDispatch* standard = CreateStdDisp(object, processor)) {
    store(standard);
    return;
  }
  ComServerObject* server = CurrentComServer();
  const char* className = object->GetClassName();
  if (!server || !className) return;
  if (byRef) {
    IDispatch* held = nullptr;
    if (place) held = *target->ppdispVal;
    else if (target->vt == VT_DISPATCH) held = target->pdispVal;
    if (held) {
      // A client that already holds a dispatch object gets the listed one for this script object,
      // if there is one, which keeps its identity across calls.
      int32_t index = ExposedObjects::IndexOfObject(processor, value);
      if (index != -1) {
        auto* listed = reinterpret_cast<IDispatch*>(
            static_cast<uintptr_t>(static_cast<uint32_t>(ExposedObjects::KeyAt(index))));
        // The client's pointer is already right, so its reference count stays untouched.
        if (listed == held) return;
        // The list supplies an address without a reference for the caller, while store consumes
        // one.
        listed->AddRef();
        store(listed);
        return;
      }
    }
    if (IDispatch* made = server->MakeDispatch(className, &value)) store(made);
    return;
  }
  // Makes the dispatch object over a new instance, whose list entry is then overwritten with the
  // returned value. The entry is found by key because the list is sorted by address.
  IDispatch* made = server->MakeDispatch(className, nullptr);
  if (!made) return;
  int32_t index = ExposedObjects::IndexOfKey(processor, KeyOf(made));
  if (Variable* entry = ExposedObjects::ObjectAt(index)) *entry = value;
  store(made);
}

}  // namespace zkhost
