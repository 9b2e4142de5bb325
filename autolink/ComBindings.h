// The script handlers of the extension's binding table, in table order.
// Each has the run time's handler form: result register, argument
// registers (a method's object last), their count and the calling engine.
// The handlers of objects in a window are declared in ComObj.h.
#pragma once

#include "ComObj.h"
#include "VarRegister.h"

void ComObjConstructor(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjCopy(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjIsValid(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjInvoke(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjDestructor(VarRegister& result, VarRegister* args, int count, void* context);
// ProgID, then the optional class-name prefix and interface name.
void ComObjCreateComObject(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjQueryInterface(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjGetParentWnd(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjIsControl(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjGetID(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjDeclareOtherObjects(VarRegister& result, VarRegister* args, int count, void* context);
// The path of a server library; the entry's failure is a module error.
void ZelkDllRegisterServer(VarRegister& result, VarRegister* args, int count, void* context);
void ZelkDllUnregisterServer(VarRegister& result, VarRegister* args, int count, void* context);
