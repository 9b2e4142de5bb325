// BCode: the compiled form of one script function.
//
// A function compiles into a flat array of 8-byte instruction items
// (`CodeItem`), a parallel table with the source line of every item, the
// names of the variables it uses, grouped by kind, and a constant pool. The
// arrays grow in large fixed steps because the code generator appends item by
// item; they are trimmed to size once the function has compiled. The item
// and line counts are 16-bit, so a function holds at most kMaxCodeLength
// items, and appending beyond that is refused with error 68 instead of
// letting the counts wrap.
//
// An instruction names a variable by one signed number laid over the lists:
// locals from 0, then the globals, then the class members; parameters are
// negative, counted back from the frame, with the object of a method as -1.
// The offsets below turn list indexes into these numbers. Break points are
// two bits in the instruction words, so the engine pays nothing for them.
//
// A `BCode` belongs to the function value that runs it (`VFunc`), which frees
// it through the deleter this module installs. The container and its arrays
// live on the run-time heap, so any module may release them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "FIELDTAB.h"
#include "OPDEF.h"
#include "Variable.h"

class Buffer;

// Bits of an instruction word.
enum : uint32_t {
  kOpcodeMask = 0x3FFF,       // the instruction code
  kTempBreakPoint = 0x4000,   // removes itself when the engine stops on it
  kBreakPoint = 0x8000,       // set for both kinds of break point
};

// The most items (and line entries) a function can hold: the counts are
// 16-bit and 0xFFFF answers a failed AddDebug.
enum : uint16_t { kMaxCodeLength = 0xFFFF };

// One instruction item. All zero is BC_NOP with operand 0. In the second
// item of a two-item instruction the word is a plain operand.
struct CodeItem {
  uint32_t Word = 0;    // bits 0-13 the code, bit 14 one-shot break point, bit 15 break point
  int32_t Operand = 0;  // the instruction's operand
};

static_assert(sizeof(CodeItem) == 8, "a code item is 8 bytes");

// Kind of a variable of the byte code: the list that holds its name.
enum VAR_TYPE : int32_t {
  PARAM = 0,
  LOCAL = 1,
  GLOBAL = 2,
  MEMBER = 3,
};

// A variable named by its kind and its index in the list of that kind.
struct VarIndex {
  VarIndex() : Type(LOCAL), Index(-1) {}
  VarIndex(VAR_TYPE type, int32_t index) : Type(type), Index(index) {}

  VAR_TYPE Type;   // the list
  int32_t Index;   // entry in that list; -1 when there is none
};

class BCode {
 public:
  BCode();
  BCode(const BCode& other);
  BCode& operator=(const BCode& other);
  ~BCode();

  // Empties the lists, releases the constants, frees all arrays.
  void Clear();
  // Drops only the instructions and their lines.
  void ClearCode();

  // ---- building (the code generator)
  // Index of the new item, or -1 (heap failure, or the code is full).
  int32_t AddCode(BINARY_CODE code, int32_t operand, uint16_t line);
  int32_t AddCodeItem(const CodeItem& item);
  // Index of the new line entry, or 0xFFFF.
  uint16_t AddDebug(uint16_t line);
  // Always appends a copy; index, or -1.
  int32_t AddConstant(Variable& value);
  // Index of the first constant of the same type word and value, or -1.
  int32_t FindConstant(Variable& value);
  Variable* GetConstant(int32_t index);
  VarIndex AddVariable(VAR_TYPE kind, uint16_t nameID, int32_t block);
  VarIndex AddGlobalVariable(uint16_t nameID);
  VarIndex AddMember(uint16_t classID, uint16_t memberID);
  int32_t LookMember(uint16_t classID, uint16_t memberID);
  int32_t Look(VAR_TYPE kind, uint16_t nameID, int32_t block);
  // Locals (in the block), then parameters, then globals.
  int32_t Look(uint16_t nameID, int32_t block);
  // The parameter names from a vector of name IDs.
  void SetParam(Variable& names);
  void CheckNumbLocals() { NumbLocalsCount = Members.Length() + Locals.Length() + Globals.Length(); }
  // Drops the BC_NOP items and re-targets the jumps.
  void RemoveNOP();

  // ---- access
  uint16_t GetCodeLen() const { return CodeLen; }
  uint16_t GetDebugLen() const { return LinesLen; }
  // The line of an item, or -1 beyond the table.
  int32_t GetDebug(uint16_t index) const { return index < LinesLen ? Lines[index] : -1; }
  // Out of range: error 15 and a zero item of its own, so that a write
  // through the answer never reaches real code.
  CodeItem& GetCode(uint16_t index);
  CodeItem* GetCodeArray() const { return Code; }
  int32_t GetNumbConst() const { return NumbConst; }
  Variable* GetConstants() const { return Constants; }
  VarList& GetGlobal() { return Globals; }
  VarList& GetLocal() { return Locals; }
  VarList& GetParam() { return Params; }
  MemberList& GetMember() { return Members; }
  int32_t GetParamOffset() const { return -(Params.Length() + (Method ? 1 : 0)); }
  int32_t GetGlobalOffset() const { return Locals.Length(); }
  int32_t GetMemberOffset() const { return Locals.Length() + Globals.Length(); }
  int32_t IsMethod() const { return Method; }
  void SetMethod() { Method = 1; }
  void ResetMethod() { Method = 0; }
  int32_t NumbLocals() const { return NumbLocalsCount; }
  void SetnPush(int32_t count) { nPush = count; }
  int32_t GetnPush() const { return nPush; }

  // ---- break points; 1, or 0 for an index not below the code length
  int SetBreakPoint(uint16_t index);
  int SetTempBreakPoint(uint16_t index);
  int ToggleBreakPoint(uint16_t index);
  int IsBreakPoint(uint16_t index) const;
  void ClearBreakPoints();

  // ---- the listing, interleaved with the source text when one is given,
  // with native-code offsets per item when given
  void Print(Buffer& out, const char* source, int sourceLength, const int* nativeOffsets);
  // The variables, the constants and the listing, written to a new file.
  void Print(const char* fileName, const char* source, int sourceLength, const int* nativeOffsets);

  // The places of the globals as a call of this code found them, kept for
  // the next call while the global tables count no change since
  // (GlobalTable::Changes); a place is null for a global that did not exist.
  // Never copied, never stored: a copy or a changed code finds them again.
  struct GlobalBinding {
    uint32_t Changes;   // the change count the places were found at; 0: none found
    int32_t Count;      // entries of Places (the globals of the code then)
    Variable** Places;  // one per global of the code, in its order
  };
  GlobalBinding& GetGlobalBinding() { return Binding; }
  // Forgets the places (the code or its globals change).
  void ForgetGlobalBinding();

  // The field indexes of the code's members in the last class whose object
  // ran the code, kept while no class layout changes (VarClass::
  // LayoutChanges). Never copied, never stored, like the global places.
  struct MemberBinding {
    const void* Class;  // the class the indexes are of; null: none kept
    uint32_t Changes;   // the layout change count they were found at
    int32_t Count;      // entries of Indexes (the members of the code then)
    uint16_t* Indexes;  // one per member, as the class answers the name
  };
  MemberBinding& GetMemberBinding() { return Members_; }
  void ForgetMemberBinding();

  // The expression runs that the main loop computes whole, found on the
  // code's first run and freed by the function the run time gave with them.
  // Like the bindings a cache of the run time: never copied, never stored,
  // forgotten whenever items are added or removed.
  struct RunCache {
    void* Table;              // null when the code has none
    void (*Free)(void* table);
    bool Built;               // the code was searched
    // A break point was set since the break points were last cleared:
    // the runs stand aside, so that every item is reached.
    bool BreakPoints;
  };
  RunCache& GetRunCache() { return Runs; }
  void ForgetRunCache();

  // The container lives on the run-time heap, as its arrays do; `new`
  // answers null when the heap fails.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Generated native code reads the constant pool at its offset.
  friend class RNative;

 private:
  void CopyFrom(const BCode& other);
  void FreeConstants();
  // Points the heap objects of the constants back at their entries after the
  // array has moved.
  void UpdateConstantOwners();
  // Kind, list index and block of a variable number of an instruction.
  VarIndex Resolve(int32_t number, int32_t& block) const;
  void PrintOperand(Buffer& out, uint16_t index, const char* indent);
  void PrintVariable(Buffer& out, int32_t number, int32_t line);
  void PrintMember(Buffer& out, const char* prefix, uint16_t classID, uint16_t memberID, int32_t line);
  void PrintDefinition(Buffer& out, const Variable& value);
  int32_t LineOf(uint16_t index) const;
  CodeItem ItemAt(uint16_t index) const;

  VarList Globals;            // name IDs of the globals used
  VarList Locals;             // name IDs of the locals, each with its block
  VarList Params;             // name IDs of the parameters, in order
  MemberList Members;         // (class ID, member name ID) of the class members used
  Variable* Constants;        // the constant pool; owns its values
  int32_t NumbConst;          // constants in use
  int32_t ConstSize;          // allocated constant entries
  CodeItem* Code;             // the instructions
  uint16_t CodeLen;           // items in use
  uint16_t CodeSize;          // allocated items
  uint16_t* Lines;            // source line of each item, same index
  uint16_t LinesLen;          // line entries in use
  uint16_t LinesSize;         // allocated line entries
  int32_t Method;             // non-zero: the object is passed as an extra last argument
  int32_t NumbLocalsCount;    // frame slots: locals + globals + members
  int32_t nPush;              // value-stack registers needed beyond the frame
  GlobalBinding Binding = {0, 0, nullptr};  // a cache of the run time, see GetGlobalBinding
  MemberBinding Members_ = {nullptr, 0, 0, nullptr};  // a cache of the run time, see GetMemberBinding
  RunCache Runs = {nullptr, nullptr, false, false};           // a cache of the run time, see GetRunCache
};
