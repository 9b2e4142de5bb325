/*
 * Connects script registers with the native numbers behind them. A handler gets its operand by
 * going from the register to the script object and on to the association word, which is the native
 * pointer. It delivers a result by writing into the result variable or by having the processor
 * construct an instance there. Failed look-ups come back as null, so callers test the pointer
 * before using it. The module handle is shared state, kept once it is found.
 */
#include "BigintFrame.h"

#include <stdio.h>
#include <string.h>

#include "Owner.h"
#include "String.h"
#include "ZVConnect.h"
#include "ZelkExtension.h"
#include "pwMemory.h"

namespace {

// The handle the loader gave this library; looked up by the library's file
// name once the loader has it (there is no process-attach call here).
HMODULE ModuleHandle = 0;

}  // namespace

HMODULE BigintModule() {
  // A failed look-up leaves 0 here, so the next call tries again.
  if (!ModuleHandle) ModuleHandle = GetModuleHandleA("bigint");
  return ModuleHandle;
}

void QnumberError(int32_t code, int32_t line, const char* file, const char* text) {
  if (const uint16_t base = ZkErrorBase(BigintModule())) {
    ZelkError(base + code, line, file, text);
    return;
  }
  char message[512];
  snprintf(message, sizeof message, "Qnumber ERROR: %ld at line %d in file %s massage : %s\n", (long)code, (int)line,
           file ? file : "", text ? text : "");
  OutputDebugStringA(message);
}

ZObject* HandlerObject(VarRegister& reg) {
  Variable& value = reg.GetVar();
  uint16_t type = value.GetType();
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  ZelkError(ERR_NON_OBJECT);
  return nullptr;
}

void* NativeValue(VarRegister& reg, const char* className) {
  ZObject* object = HandlerObject(reg);
  if (!object) return nullptr;
  // The association word is widened through uint32_t so that a set top bit is not sign-extended
  // where pointers are 64 bits wide.
  void* native = reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
  if (!native) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return native;
}

Variable& ResultTarget(VarRegister& result) {
  Variable& value = result.GetVar();
  if (value.GetType() & (ZV_POINTER | ZV_REFER)) return *value.GetPointer();
  return value;
}

void* MakeResultObject(void* context, Variable& target, const char* className) {
  Processor* processor = HandlerProcessor(context);
  if (!processor) return nullptr;
  VarRegister argument;
  argument.GetVar() = 0;
  processor->MakeInstance(target, className, &argument, 1);
  // The target is read as an object only when no error is pending and it really holds one.
  if (GetErrorStatus() || target.GetType() != ZV_OBJECT) return nullptr;
  ZObject* object = target.GetZObject();
  if (!object) return nullptr;
  return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
}

void SetBoolean(VarRegister& result, bool value) {
  Variable& target = result.GetVar();
  target.Clear();
  target.SetBool(value ? 1 : 0);
}

void SetString(VarRegister& result, const char* text, int32_t length) {
  Variable& target = ResultTarget(result);
  target.Init(ZV_STRING, length);
  if (GetErrorStatus()) return;
  if (char* data = target.GetData()) memcpy(data, text, static_cast<size_t>(length));
}

namespace {

char* AllocateHexText(uint64_t size) {
  // The text without its terminating zero must fit a String.
  if (size > static_cast<uint64_t>(kMaxStringLength) + 1)
    throw pwErrNoMemory(size > UINT32_MAX ? UINT32_MAX : static_cast<unsigned int>(size));
  return static_cast<char*>(pwMalloc(static_cast<unsigned int>(size)));
}

}  // namespace

HexWorkArea::HexWorkArea(uint64_t size) : Text(AllocateHexText(size)) {}

HexWorkArea::~HexWorkArea() { pwFree(Text); }

bool StringArgument(VarRegister& reg, const unsigned char*& data, uint32_t& length) {
  Variable* value = &reg.GetVar();
  // At most eight links are followed, so a chain of references that leads back to itself still
  // ends.
  for (int i = 0; i < 8 && (value->GetType() & (ZV_POINTER | ZV_REFER)); ++i) value = value->GetPointer();
  data = reinterpret_cast<const unsigned char*>(value->GetData());
  int32_t n = value->GetLen();
  length = n > 0 ? static_cast<uint32_t>(n) : 0;
  // A null data pointer is accepted for length 0, so callers must look at length before they read
  // data.
  return data != nullptr || length == 0;
}

Processor* HandlerProcessor(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }
