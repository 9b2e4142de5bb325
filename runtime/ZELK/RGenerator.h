// RGenerator: turns the byte code of an rfunc function into 32-bit x86
// machine code by template expansion.
//
// Every opcode has a template (RTEMPL.cpp): a prepared piece of machine code
// whose 32-bit patch slots the generator fills with the instruction's
// operands, jump displacements and the address of the error handler. No
// instruction selection or register allocation takes place: the generated
// function runs the same instructions in the same order as the main loop,
// inline or through small shared routines for loads, pushes, jumps and returns,
// through the operation shared routines (which do the int, boolean and simple-value
// cases themselves) and through typed calls of the instruction handlers for
// the rest (RROUTINES.cpp). Groups of instructions on frame variables and
// int constants get a fast path in front of their templates (RFuse.h). Because
// the code holds absolute addresses of its own instructions (the error
// target) and relative calls of the shared routines, it is generated straight into a
// block of the code arena, which VFunc::DownloadCode then seals
// read-execute and takes over; the code never moves.
#pragma once

#include <stdint.h>

class BCode;
class VFunc;

// One patch slot of a template: the 32-bit little-endian immediate at
// Position receives Base + (x + Addend) * Multiplier for an operand x.
struct RPatch {
  uint16_t Position;   // byte position of the immediate inside the template
  int32_t Addend;
  int32_t Multiplier;
  int32_t Base;
};

// The template of one opcode.
struct RTemplate {
  int32_t Opcode;         // the BINARY_CODE it implements; the sort key
  const uint8_t* Code;    // its machine code
  uint16_t Length;        // bytes of machine code
  int32_t PatchCount;     // -1 for templates without operand, else 1 to 3
  RPatch Patches[3];      // the patch slots, in order
};

// The 110 templates, one per opcode; sorted by opcode on the first
// construction of a generator, so that record k then describes opcode k.
enum : int32_t { kTemplateCount = 110 };
extern RTemplate RTemplates[kTemplateCount];
// Finds, per opcode, the rel32 fields of its template that reach out to a
// shared routine or routine; once, after the table is sorted.
void RLinkTemplates();
// Moves those fields of a copy of opcode op's template by the distance of
// the copy, so that they reach the same shared routines from where the copy lies.
void RRelocateTemplate(int32_t op, uint8_t* copy);
// How many such fields the template of op has, and where the i-th lies.
int32_t RTemplateReferenceCount(int32_t op);
uint16_t RTemplateReference(int32_t op, int32_t i);

// Native code may not exceed the 16-bit length a function value keeps.
enum : int32_t { kMaxNativeCodeSize = 0xFFFF };

class RGenerator {
 public:
  RGenerator();
  ~RGenerator();
  RGenerator(const RGenerator&) = delete;
  RGenerator& operator=(const RGenerator&) = delete;

  // Frees the code block and the offsets; everything zero again.
  void Clear();
  // 1 when code was generated for the byte code, 0 on failure.
  int CreateRealCode(BCode& code);

  uint8_t* GetCode() const { return Code; }
  int32_t* GetOffsets() const { return Offsets; }
  int32_t GetCodeLen() const { return Length; }
  int32_t GetCodeSize() const { return Size; }

 private:
  friend class VFunc;  // DownloadCode takes the code block over

  int32_t AddZeroOp(int32_t op);
  int AddOneOp(int32_t op, int32_t x);
  int AddTwoOp(int32_t op, int32_t a, int32_t b);
  int AddThreeOp(int32_t op, int32_t a, int32_t b, int32_t c);
  // Fills one patch slot of the template copied at start.
  void Patch(int32_t start, const RPatch& patch, int32_t value);
  void Put(int32_t start, const RPatch& patch, int32_t x);
  void InnerError(int32_t line);

  int32_t* Offsets = nullptr;  // count + 1 code positions, one per item; run-time heap
  uint8_t* Code = nullptr;     // the code block (read-write arena block until downloaded)
  int32_t Length = 0;          // bytes generated so far
  int32_t Size = 0;            // bytes allocated for the code
  int32_t ItemCount = 0;       // items of the byte code being generated
};

// Entered by a jump, not a call, with the native stack anywhere below the
// frame's fixed depth: enters the error handler or leaves the function.
extern "C" __attribute__((visibility("hidden"))) void RRoutineUnwind();
