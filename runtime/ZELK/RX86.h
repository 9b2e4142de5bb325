// A small encoder of the x86-32 instructions that the native-code
// generator writes itself rather than copies from templates (the fast paths
// of expression runs and of loops), and the record of such a piece of code.
//
// The code is written into a byte vector before its place in the function
// is known, so every jump out of it is a rel32 field that is filled when the
// code is copied to its place; jumps inside it go to labels, resolved by
// Finish. Memory operands always take a 32-bit displacement and jumps
// always a 32-bit distance, so the length of a piece never depends on where
// it lies or where it jumps: the generator lays the function out once.
#pragma once

#include <stdint.h>
#include <string.h>

#include <utility>
#include <vector>

#include "RNative.h"

// A piece of generated code, its exits and addresses unfilled.
struct RMachineCode {
  std::vector<uint8_t> Code;
  // The rel32 fields to fill: the slow exit (the covered items' own code)
  // and the end (the code of the item after them).
  std::vector<int32_t> SlowFields, EndFields;
  // The 32-bit fields that hold the absolute address of a position of the
  // piece itself (its doubles kept after the code): field, position.
  std::vector<int32_t> SelfFields, SelfPositions;
  int32_t Length() const { return (int32_t)((Code.size() + 1) & ~(size_t)1); }
};

namespace RX86 {

// A 32-bit little-endian field of code written in place (a filled rel32 or
// address).
inline void Put32(uint8_t* at, uint32_t value) {
  for (int b = 0; b < 4; b++) at[b] = (uint8_t)(value >> (8 * b));
}

enum Reg : uint8_t { EAX = 0, ECX = 1, EDX = 2, EBX = 3, ESP = 4, EBP = 5, ESI = 6, EDI = 7 };
// Condition codes of jcc and setcc.
enum Cond : uint8_t { kB = 2, kAE = 3, kE = 4, kNE = 5, kBE = 6, kA = 7, kP = 0xA, kL = 0xC, kGE = 0xD, kLE = 0xE, kG = 0xF };
// The condition that holds when cc does not.
inline Cond Negated(Cond cc) { return (Cond)(cc ^ 1); }

// The engine's fields near the accumulator, from esi; a register's fields.
constexpr int32_t kFrame = RNative::kFrameBase - RNative::kAccumulator;
constexpr int32_t kExtra = RNative::kExtraArgs - RNative::kAccumulator;
constexpr int32_t kMode = RNative::kMode, kValue = RNative::kValue, kTargetField = RNative::kTarget;
constexpr int32_t kType = RNative::kType, kPay = RNative::kPayload, kClass = RNative::kClassID;

class Encoder {
 public:
  explicit Encoder(RMachineCode& code) : R(code), B(code.Code) {}

  int32_t NewLabel() {
    Labels.push_back(-1);
    return (int32_t)Labels.size() - 1;
  }
  void Bind(int32_t label) { Labels[(size_t)label] = (int32_t)B.size(); }
  // Jumps: to a label of the path, to the slow exit, to the end.
  void Jcc(Cond cc, int32_t label) {
    Byte(0x0F);
    Byte(0x80 + cc);
    LabelField(label);
  }
  void Jmp(int32_t label) {
    Byte(0xE9);
    LabelField(label);
  }
  void JccSlow(Cond cc) {
    Byte(0x0F);
    Byte(0x80 + cc);
    R.SlowFields.push_back(Field());
  }
  void JmpSlow() {
    Byte(0xE9);
    R.SlowFields.push_back(Field());
  }
  void JmpEnd() {
    Byte(0xE9);
    R.EndFields.push_back(Field());
  }

  // ---- integer moves and tests; memory operands are [base + disp32]
  void MovLoad(Reg r, Reg base, int32_t disp) { Op(0x8B, r, base, disp); }
  void MovStore(Reg base, int32_t disp, Reg r) { Op(0x89, r, base, disp); }
  void Lea(Reg r, Reg base, int32_t disp) { Op(0x8D, r, base, disp); }
  void MovImm(Reg r, int32_t imm) {
    Byte(0xB8 + r);
    Word((uint32_t)imm);
  }
  void SubLoad(Reg r, Reg base, int32_t disp) { Op(0x2B, r, base, disp); }
  void AddLoad(Reg r, Reg base, int32_t disp) { Op(0x03, r, base, disp); }
  // ---- ints in eax and the outgoing-argument area at esp (free between
  // templates): op eax, [esp + disp] with op one of 0x03 add, 0x2B sub,
  // 0x23 and, 0x0B or, 0x33 xor, 0x3B cmp; the same with an immediate
  // (/0 add, /5 sub, /4 and, /1 or, /6 xor, /7 cmp)
  void EaxSlot(uint8_t op, int32_t disp) { Slot(op, EAX, disp); }
  void EaxImm(int ext, int32_t imm) {
    Byte(0x81);
    Byte(0xC0 | ext << 3 | EAX);
    Word((uint32_t)imm);
  }
  void LoadSlot(Reg r, int32_t disp) { Slot(0x8B, r, disp); }
  void StoreSlot(int32_t disp, Reg r) { Slot(0x89, r, disp); }
  void ImulSlot(int32_t disp) {
    Byte(0x0F);
    Slot(0xAF, EAX, disp);
  }
  void ImulEaxImm(int32_t imm) {
    Byte(0x69);
    Byte(0xC0);
    Word((uint32_t)imm);
  }
  // eax = eax % imm (imm neither 0 nor -1), as idiv leaves it
  void RemainderImm(int32_t imm) {
    MovImm(ECX, imm);
    Byte(0x99);  // cdq
    Byte(0xF7);
    Byte(0xF9);  // idiv ecx
    Byte(0x89);
    Byte(0xD0);  // mov eax, edx
  }
  void NegEax() {
    Byte(0xF7);
    Byte(0xD8);
  }
  void MovEaxToEcx() {
    Byte(0x89);
    Byte(0xC1);
  }
  // [base + disp] += r, -= r; r *= [base + disp]
  void AddStore(Reg base, int32_t disp, Reg r) { Op(0x01, r, base, disp); }
  void SubStore(Reg base, int32_t disp, Reg r) { Op(0x29, r, base, disp); }
  void ImulLoad(Reg r, Reg base, int32_t disp) {
    Byte(0x0F);
    Op(0xAF, r, base, disp);
  }
  void ImulImm(Reg r, int32_t imm) {
    Byte(0x69);
    Byte(0xC0 | r << 3 | r);
    Word((uint32_t)imm);
  }
  void MovwImm(Reg base, int32_t disp, uint16_t imm) {
    Byte(0x66);
    Op(0xC7, 0, base, disp);
    Half(imm);
  }
  void MovwStore(Reg base, int32_t disp, Reg r) {
    Byte(0x66);
    Op(0x89, r, base, disp);
  }
  void Movzxw(Reg r, Reg base, int32_t disp) {
    Byte(0x0F);
    Op(0xB7, r, base, disp);
  }
  void CmpwImm(Reg base, int32_t disp, uint8_t imm) {
    Byte(0x66);
    Op(0x83, 7, base, disp);
    Byte(imm);
  }
  void CmpImm(Reg r, uint8_t imm) {
    Byte(0x83);
    Byte(0xC0 | 7 << 3 | r);
    Byte(imm);
  }
  void Test(Reg r) {
    Byte(0x85);
    Byte(0xC0 | r << 3 | r);
  }
  // r = the 32-bit word at an absolute address
  void MovAbs(Reg r, const void* address) {
    Byte(0x8B);
    Byte(r << 3 | 5);
    Word((uint32_t)(uintptr_t)address);
  }
  // ---- the calling thread's list of double blocks, gs-relative
  void GsMovLoad(Reg r, Reg base, int32_t disp) {
    Byte(0x65);
    MovLoad(r, base, disp);
  }
  void GsMovStore(Reg base, int32_t disp, Reg r) {
    Byte(0x65);
    MovStore(base, disp, r);
  }
  void GsCmpbZero(Reg base, int32_t disp) {
    Byte(0x65);
    Op(0x80, 7, base, disp);
    Byte(0);
  }
  void GsCmpImm32(Reg base, int32_t disp, int32_t imm) {
    Byte(0x65);
    Op(0x81, 7, base, disp);
    Word((uint32_t)imm);
  }
  void GsInc(Reg base, int32_t disp) {
    Byte(0x65);
    Op(0xFF, 0, base, disp);
  }
  void GsDec(Reg base, int32_t disp) {
    Byte(0x65);
    Op(0xFF, 1, base, disp);
  }
  // setcc al; movzx edi, al
  void SetToEdi(Cond cc) {
    Byte(0x0F);
    Byte(0x90 + cc);
    Byte(0xC0);
    Byte(0x0F);
    Byte(0xB6);
    Byte(0xF8);
  }

  // ---- SSE2 on doubles
  void MovsdLoad(int x, Reg base, int32_t disp) { Sse(0xF2, 0x10, x, base, disp); }
  void MovsdStore(Reg base, int32_t disp, int x) { Sse(0xF2, 0x11, x, base, disp); }
  // op xd, xs with op one of 0x58 add, 0x59 mul, 0x5C sub, 0x5E div
  void Arith(uint8_t op, int xd, int xs) { SseReg(0xF2, op, xd, xs); }
  void ArithConst(uint8_t op, int xd, int32_t constant) { SseConst(0xF2, op, xd, constant); }
  void MovsdConst(int x, int32_t constant) { SseConst(0xF2, 0x10, x, constant); }
  void Movapd(int xd, int xs) { SseReg(0x66, 0x28, xd, xs); }
  void Xorpd(int xd, int xs) { SseReg(0x66, 0x57, xd, xs); }
  void Ucomisd(int xa, int xb) { SseReg(0x66, 0x2E, xa, xb); }
  void UcomisdConst(int xa, int32_t constant) { SseConst(0x66, 0x2E, xa, constant); }

  // The doubles the path reads by their address, kept after its code.
  int32_t Constant(double value) {
    for (size_t k = 0; k < Doubles.size(); k++)
      if (memcmp(&Doubles[k], &value, sizeof value) == 0) return (int32_t)k;
    Doubles.push_back(value);
    return (int32_t)Doubles.size() - 1;
  }
  int32_t SignBit() {
    uint64_t bits = 0x8000000000000000ull;
    double value;
    memcpy(&value, &bits, sizeof value);
    return Constant(value);
  }

  // Resolves the labels and lays the doubles out after the code.
  void Finish() {
    for (const auto& use : LabelUses) {
      int32_t to = Labels[(size_t)use.second];
      Put(use.first, (uint32_t)(to - (use.first + 4)));
    }
    int32_t pool = (int32_t)B.size();
    for (double value : Doubles) {
      uint8_t bytes[8];
      memcpy(bytes, &value, sizeof bytes);
      B.insert(B.end(), bytes, bytes + 8);
    }
    for (const auto& use : ConstantUses) {
      R.SelfFields.push_back(use.first);
      R.SelfPositions.push_back(pool + 8 * use.second);
    }
  }

  // ---- register forms, and the native stack (pushes below esp, which
  // nothing between two templates uses)
  void MovReg(Reg to, Reg from) {
    Byte(0x89);
    Byte(0xC0 | from << 3 | to);
  }
  // op to, from with op one of the one-byte forms of EaxSlot
  void ArithReg(uint8_t op, Reg to, Reg from) {
    Byte(op);
    Byte(0xC0 | to << 3 | from);
  }
  void ArithImm(int ext, Reg r, int32_t imm) {
    Byte(0x81);
    Byte(0xC0 | ext << 3 | r);
    Word((uint32_t)imm);
  }
  void RegSlot(uint8_t op, Reg r, int32_t disp) { Slot(op, r, disp); }
  void ImulReg(Reg to, Reg from) {
    Byte(0x0F);
    Byte(0xAF);
    Byte(0xC0 | to << 3 | from);
  }
  void ImulRegSlot(Reg r, int32_t disp) {
    Byte(0x0F);
    Slot(0xAF, r, disp);
  }
  void Push(Reg r) { Byte(0x50 + r); }
  void Pop(Reg r) { Byte(0x58 + r); }
  void PushImm(int32_t imm) {
    Byte(0x68);
    Word((uint32_t)imm);
  }
  // esp += bytes, leaving the flags alone
  void DropSlots(int32_t bytes) { Slot(0x8D, ESP, bytes); }
  // eax = eax % [esp], as idiv leaves it
  void RemainderSlot() {
    Byte(0x99);  // cdq
    Slot(0xF7, 7, 0);
    Byte(0x89);
    Byte(0xD0);  // mov eax, edx
  }
  // setcc al; movzx eax, al
  void SetToEax(Cond cc) {
    Byte(0x0F);
    Byte(0x90 + cc);
    Byte(0xC0);
    Byte(0x0F);
    Byte(0xB6);
    Byte(0xC0);
  }
  // [base + disp] = imm
  void MovImmStore(Reg base, int32_t disp, int32_t imm) {
    Op(0xC7, 0, base, disp);
    Word((uint32_t)imm);
  }
  // r |= [base + disp]
  void OrLoad(Reg r, Reg base, int32_t disp) { Op(0x0B, r, base, disp); }
  // Jumps whose rel32 field the caller fills: the field's position.
  int32_t JccField(Cond cc) {
    Byte(0x0F);
    Byte(0x80 + cc);
    return Field();
  }
  int32_t JmpField() {
    Byte(0xE9);
    return Field();
  }
  int32_t CallField() {
    Byte(0xE8);
    return Field();
  }
  int32_t Size() const { return (int32_t)B.size(); }
  // 16-bit compare with an immediate that needs all 16 bits
  void CmpwImm16(Reg base, int32_t disp, uint16_t imm) {
    Byte(0x66);
    Op(0x81, 7, base, disp);
    Half(imm);
  }
  // cmp dword [base + disp], imm8 (sign-extended)
  void CmpImmMem(Reg base, int32_t disp, int8_t imm) {
    Op(0x83, 7, base, disp);
    Byte((uint8_t)imm);
  }
  // ---- the 8-byte element index of a vector: [base + index * 8 + disp]
  void Element(uint8_t opcode, int reg, Reg base, Reg index, int32_t disp) {
    Byte(opcode);
    Byte(0x84 | (reg & 7) << 3);
    Byte(0xC0 | index << 3 | base);
    Word((uint32_t)disp);
  }
  void CmpwElement(Reg base, Reg index, int32_t disp, uint8_t imm) {
    Byte(0x66);
    Element(0x83, 7, base, index, disp);
    Byte(imm);
  }
  // cmp r, [base + disp]
  void CmpLoad(Reg r, Reg base, int32_t disp) { Op(0x3B, r, base, disp); }
  // op r, [base + disp] with op one of the one-byte forms of EaxSlot
  void ArithLoad(uint8_t op, Reg r, Reg base, int32_t disp) { Op(op, r, base, disp); }
  // [base + disp] op= imm with /ext as for EaxImm
  void ArithImmStore(int ext, Reg base, int32_t disp, int32_t imm) {
    Op(0x81, ext, base, disp);
    Word((uint32_t)imm);
  }

 private:
  void Byte(uint32_t b) { B.push_back((uint8_t)b); }
  void Half(uint16_t h) {
    Byte(h & 0xFF);
    Byte(h >> 8);
  }
  void Word(uint32_t w) {
    for (int k = 0; k < 4; k++) Byte(w >> (8 * k));
  }
  int32_t Field() {
    int32_t at = (int32_t)B.size();
    Word(0);
    return at;
  }
  void LabelField(int32_t label) { LabelUses.push_back({Field(), label}); }
  void Put(int32_t at, uint32_t w) {
    for (int k = 0; k < 4; k++) B[(size_t)at + k] = (uint8_t)(w >> (8 * k));
  }
  // opcode, ModRM with mod 10 (a 32-bit displacement), displacement
  void Op(uint8_t opcode, int reg, Reg base, int32_t disp) {
    Byte(opcode);
    Byte(0x80 | (reg & 7) << 3 | base);
    Word((uint32_t)disp);
  }
  // opcode, ModRM and SIB of [esp + disp32]
  void Slot(uint8_t opcode, int reg, int32_t disp) {
    Byte(opcode);
    Byte(0x84 | (reg & 7) << 3);
    Byte(0x24);
    Word((uint32_t)disp);
  }
  void Sse(uint8_t prefix, uint8_t op, int x, Reg base, int32_t disp) {
    Byte(prefix);
    Byte(0x0F);
    Op(op, x, base, disp);
  }
  void SseReg(uint8_t prefix, uint8_t op, int xd, int xs) {
    Byte(prefix);
    Byte(0x0F);
    Byte(op);
    Byte(0xC0 | (xd & 7) << 3 | (xs & 7));
  }
  void SseConst(uint8_t prefix, uint8_t op, int x, int32_t constant) {
    Byte(prefix);
    Byte(0x0F);
    Byte(op);
    Byte((x & 7) << 3 | 5);
    ConstantUses.push_back({Field(), constant});
  }

  RMachineCode& R;
  std::vector<uint8_t>& B;
  std::vector<int32_t> Labels;
  std::vector<std::pair<int32_t, int32_t>> LabelUses, ConstantUses;
  std::vector<double> Doubles;
};

}  // namespace RX86
