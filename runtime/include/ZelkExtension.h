// ZelkExtension: what the frame of every extension library repeats.
//
// An extension answers the loader's numbered calls with three pieces of
// data: its identification text, a table of 10-byte error records and a
// table of binding records ended by {null, null}. Its handlers then find the
// native partner joined to the script object they are called on. These
// pieces are the same in every extension, so they live here once, header
// only, so that an extension needs nothing beyond the run time it links:
//
//   - ZkErrorRecord: the packed record the loader reads ({u16 local code,
//     text, symbolic name}); a table ends with a record whose text is null.
//   - ZkCopyIdentification: the identification text with the run-time
//     version, copied into the caller's buffer as strncpy copies (a buffer
//     no longer than the text gets no terminating zero, a longer one is
//     zero-filled to its end).
//   - ZkBindingGroup / ZkAssembleBindings: a table made of groups of records
//     kept in the files of their classes, concatenated in a fixed order and
//     ended by the null record.
//   - ZkHandlerObject / ZkJoinedPartner / ZkPartnerOf: the look-up of a
//     handler's script object and native partner: a value that is no object
//     reports error 40 and then error 43 naming the class, an object without
//     a partner reports error 43 naming the class.
//   - ZkErrorBase: the base the run time gave the module's error table.
#pragma once

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "VarRegister.h"
#include "Variable.h"
#include "ZObject.h"
#include "ZelkBind.h"
#include "ZelkError.h"
#include "Owner.h"
#include "ZVConnect.h"
#include "ZelkJoin.h"

#pragma pack(push, 1)
// One record of an extension's error table, as the loader reads it.
struct ZkErrorRecord {
  uint16_t Code;     // local code; the run time adds the module's error base
  const char* Text;  // the message; null ends the table
  const char* Name;  // becomes the script constant ERR_<Name>
};
#pragma pack(pop)
static_assert(sizeof(ZkErrorRecord) == 10, "error records are 10 bytes");

// Formats "ZELK Support DLL v3.7 |ZELK version:4.62.12" (the run-time
// version) and copies it into the buffer like strncpy: at most `size`
// bytes, the rest of the buffer zero-filled. Answers the buffer.
inline char* ZkCopyIdentification(char* buffer, int size) {
  char text[256];
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

// The base the run time gave the error table of `module`, or 0 when there is
// none to report under: no run time on the thread, the answer 0xFFFF, or 0
// for a module it registered no table for (no registered table starts at 0,
// module codes follow the core's). Frames then write their report to the
// debugger output instead.
inline uint16_t ZkErrorBase(HMODULE module) {
  Owner* owner = GetOwner();
  const uint16_t base = owner ? owner->GetErrorOffset(module) : 0xFFFF;
  return base == 0xFFFF ? 0 : base;
}

// A run of binding records that belongs to one class or family of
// functions; an empty group has no records.
struct ZkBindingGroup {
  const CFuncDef* Records;  // Count records; may be null when Count is 0
  int Count;                // number of records, never the terminator
};

// The number of records of the groups together.
inline int ZkBindingCount(std::initializer_list<ZkBindingGroup> groups) {
  int n = 0;
  for (const ZkBindingGroup& g : groups) n += g.Count;
  return n;
}

// Writes the groups' records one after the other into `table` (room for
// ZkBindingCount + 1 records) and ends it with {null, null}. Answers table.
inline CFuncDef* ZkAssembleBindings(CFuncDef* table, std::initializer_list<ZkBindingGroup> groups) {
  CFuncDef* at = table;
  for (const ZkBindingGroup& g : groups)
    for (int i = 0; i < g.Count; ++i) *at++ = g.Records[i];
  at->Handler = nullptr;
  at->Signature = nullptr;
  return table;
}

// The script object of a value: an instance, or the object a pointer or
// reference designates; null for anything else.
inline ZObject* ZkObjectOf(Variable& value) {
  const uint16_t type = value.GetType();
  if (type == ZV_OBJECT || (type & (ZV_POINTER | ZV_REFER))) return value.GetZObject();
  return nullptr;
}

// The script object of a register, as ZkObjectOf. Anything else reports
// error 40, then error 43 with the class name, and gives null.
inline ZObject* ZkHandlerObject(VarRegister& reg, const char* className) {
  ZObject* object = ZkObjectOf(reg.GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  }
  return object;
}

// The native partner an object's association ID names, or null.
inline ZelkAss* ZkPartnerOfObject(const ZObject* object) {
  if (!object) return nullptr;
  return reinterpret_cast<ZelkAss*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
}

// The joined partner of the register's object, or null after error 43 with
// the class name (error 40 first for a value that is no object).
inline ZelkAss* ZkJoinedPartner(VarRegister& reg, const char* className) {
  ZObject* object = ZkHandlerObject(reg, className);
  if (!object) return nullptr;
  ZelkAss* partner = ZkPartnerOfObject(object);
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}

// As ZkJoinedPartner, but error 43 carries the handler's source position and
// no text: the form of the extensions whose errors point into their sources.
inline ZelkAss* ZkJoinedPartnerAt(VarRegister& reg, int32_t line, const char* file) {
  ZObject* object = ZkObjectOf(reg.GetVar());
  if (!object) {
    ZelkError(ERR_NON_OBJECT);
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, file, nullptr);
    return nullptr;
  }
  ZelkAss* partner = ZkPartnerOfObject(object);
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, file, nullptr);
  return partner;
}

// ZkJoinedPartnerAt as a T; a partner of another class counts as missing.
template <class T>
T* ZkPartnerAt(VarRegister& reg, int32_t line, const char* file) {
  ZelkAss* joined = ZkJoinedPartnerAt(reg, line, file);
  T* partner = joined ? dynamic_cast<T*>(joined) : nullptr;
  if (joined && !partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, line, file, nullptr);
  return partner;
}
#define ZK_PARTNER_AT(T, reg) ZkPartnerAt<T>((reg), __LINE__, __FILE__)

// The joined partner as a T; a partner of another class counts as missing
// (error 43 with the class name).
template <class T>
T* ZkPartnerOf(VarRegister& reg, const char* className) {
  ZelkAss* joined = ZkJoinedPartner(reg, className);
  if (!joined) return nullptr;
  T* partner = dynamic_cast<T*>(joined);
  if (!partner) ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, className);
  return partner;
}
