// What every handler of render3d shares: the module handle behind its
// error base, the module error report, the look-up of a handler's scene
// (errors 40 and 43 "Scene3D"), argument readers and result writers.
//
// Handler pattern: the script object is the last argument register. An
// instance leads to its object, a pointer or reference to the object it
// designates; any other value is core error 40 and the handler does
// nothing. The native partner joined to the object is the handler's
// state; an object without one is core error 43 with the class name
// ("Scene3D", "OglColor", "OglMaterial") and the handler does nothing.
// Boolean arguments must hold booleans: anything else is core error 73
// and counts as false.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Processor.h"
#include "SceneContext.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkExtension.h"

class MaterialRecord;

// ---- the module

// The handle the loader gave render3d, the key of its error base.
HMODULE Render3dModule();

// The local codes of the module's error table.
enum : int32_t {
  OGL_WRONG_DC = 0,
  OGL_NO_DC = 1,
  OGL_CANTBIND_DC = 2,
  OGL_NAME_STACK_OVERFLOW = 3,   // registered; nothing raises it
  OGL_NAME_STACK_UNDERFLOW = 4,  // registered; nothing raises it
  OGL_NO_SELECTION_MODE = 5,
  OGL_NURBS_ERROR = 6,
};

// Reports the module's error base + code with the text (may be null);
// dropped while the run time gives the module no base (65535, or 0 for a
// module it registered no table for).
void Render3dError(int32_t code, const char* text = nullptr);

// Formats " System error #%d" with the calling thread's last error and
// reports it under the code.
void Render3dSystemError(int32_t code);

// ---- finding native objects

// The processor a handler was called on (its last parameter).
Processor* HandlerProcessor(void* context);

// The method's own object: the last argument register.
inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The script object of a register: an instance, or what a pointer or
// reference designates; null after error 40 for anything else.
ZObject* ObjectOfRegister(VarRegister& reg);

// The joined partner of the register's object as a T; null after error 40
// (no object) or error 43 with the class name (no partner of that class).
template <class T>
T* PartnerOf(VarRegister& reg, const char* className) {
  ZObject* object = ObjectOfRegister(reg);
  if (!object) return nullptr;
  T* partner = dynamic_cast<T*>(ZkPartnerOfObject(object));
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}

// The scene of a Scene3D handler (its last argument).
inline SceneContext* SceneOf(VarRegister* args, int count) {
  return PartnerOf<SceneContext>(Self(args, count), "Scene3D");
}

// The colour record of an OglColor argument; 43 "OglColor" when missing.
inline GlColor* ColorArgument(VarRegister& reg) { return PartnerOf<GlColor>(reg, "OglColor"); }

// Joins a new native partner to the object of a constructor call (the
// register holds the new object); a partner joined before is broken off
// and deleted. False, and the native deleted, when there is no object.
bool JoinPartner(VarRegister& self, ZelkAss* native, void* context);

// Breaks the join of the register's object and deletes its partner; no
// error when there is none.
void DestroyPartner(VarRegister& self);

// ---- arguments

inline float FloatArg(VarRegister& reg) { return reg.GetVar().GetFloatNumb(); }
inline double DoubleArg(VarRegister& reg) { return reg.GetVar().GetDoubleNumb(); }
inline int32_t IntArg(VarRegister& reg) { return reg.GetVar().GetLongNumb(); }
// A boolean argument: its flag, or error 73 and false for another type.
bool BoolArg(VarRegister& reg);

// x, y, z of a POINT3 (or any record with those members) as floats.
void Point3Of(Variable& object, float out[3]);

// ---- results

// The variable a result register stands for, followed to its target when
// it holds a pointer or a reference.
Variable& ResultTarget(VarRegister& result);
// A boolean 1 exactly when the flag is non-zero.
void SetBoolResult(VarRegister& result, int32_t flag);
// Cleared, then the number as a float.
void SetFloatResult(VarRegister& result, float value);
// A new POINT3 with x, y, z as floats.
void MakePoint3(void* context, Variable& target, const float xyz[3]);
// A new OglColor with the four components as float constructor arguments.
void MakeOglColor(void* context, Variable& target, const GlColor& color);
