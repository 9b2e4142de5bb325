// The machine-code templates of the native-code generator, one per opcode,
// as byte tables of 32-bit x86 code.
//
// The generated function keeps a fixed native frame (see the prologue):
//   [ebp+8]   the engine (argument)      [ebp-4]   the native error target, -1 none
//   [ebp-8]   saved ebx                  [ebp-12]  saved esi
//   [ebp-16]  saved edi                  [ebp-40]  esp: 24 bytes of outgoing arguments
// ebx holds the engine for the whole function. Because esp never moves
// between templates, every template writes the arguments of its routine into
// the outgoing area instead of pushing them, the stack stays 16-aligned at
// every call (the SSE code of the routines relies on it), and the unwinding
// routine can restore esp from ebp alone.
//
// Template shapes (byte positions of the filled immediates in brackets):
//   handler call   mov [esp+4],op; mov [esp],ebx; mov eax,routine; call eax; check
//   check          test eax,eax; jz +7; mov ecx,RRoutineUnwind; jmp ecx
//   return         as a handler call, then the epilogue instead of the check
//   jump           call the poll routine; check; jmp rel32
//   conditional    call the test routine; js error; jnz rel32; jmp +7; error: unwind
//   error target   mov dword [ebp-4], imm32
// Operand patch slots hold 0xABCD until the generator patches them; routine
// addresses are written into the tables once by RLinkTemplates, because the
// library's load address is known only at run time. Templates refer to the
// routines only by absolute address and jump inside themselves only relatively,
// so a copy runs wherever it is placed.
#include <stdint.h>

#include "OPDEF.h"
#include "RGenerator.h"

namespace {

#define IMM(v)                                                                            \
  (uint8_t)((uint32_t)(v)&0xFF), (uint8_t)(((uint32_t)(v) >> 8) & 0xFF),               \
      (uint8_t)(((uint32_t)(v) >> 16) & 0xFF), (uint8_t)(((uint32_t)(v) >> 24) & 0xFF)
#define HOLE IMM(0xABCD)  // an operand patch slot
#define ADDR IMM(0)       // a routine address, written by RLinkTemplates
// mov dword [esp+slot], imm32 (8 bytes, the immediate at +4)
#define ARG(slot, imm) 0xC7, 0x44, 0x24, (slot), imm
// mov [esp],ebx; mov eax,routine; call eax (10 bytes, the routine at +4)
#define CALL_ROUTINE 0x89, 0x1C, 0x24, 0xB8, ADDR, 0xFF, 0xD0
// test eax,eax; jz +7; mov ecx,RRoutineUnwind; jmp ecx (11 bytes, the address at +5)
#define CHECK 0x85, 0xC0, 0x74, 0x07, 0xB9, ADDR, 0xFF, 0xE1
// lea esp,[ebp-16]; pop edi; pop esi; pop ebx; leave; ret
#define LEAVE 0x8D, 0x65, 0xF0, 0x5F, 0x5E, 0x5B, 0xC9, 0xC3

// The shapes: the bytes of opcode op, the patch count, the routine and unwind
// positions (0: none).
#define FILL_BYTES(op) 0x90
#define FILL_COUNT -1
#define FILL_ROUTINE 0
#define FILL_UNWIND 0
// push ebp; mov ebp,esp; push -1; push ebx; push esi; push edi; sub esp,24;
// mov ebx,[ebp+8]
#define ENTER_BYTES(op) 0x55, 0x89, 0xE5, 0x6A, 0xFF, 0x53, 0x56, 0x57, 0x83, 0xEC, 0x18, 0x8B, 0x5D, 0x08
#define ENTER_COUNT -1
#define ENTER_ROUTINE 0
#define ENTER_UNWIND 0
#define H0_BYTES(op) ARG(4, IMM(op)), CALL_ROUTINE, CHECK
#define H0_COUNT -1
#define H0_ROUTINE 12
#define H0_UNWIND 23
#define RET_BYTES(op) ARG(4, IMM(op)), CALL_ROUTINE, LEAVE
#define RET_COUNT -1
#define RET_ROUTINE 12
#define RET_UNWIND 0
#define H1_BYTES(op) ARG(8, HOLE), ARG(4, IMM(op)), CALL_ROUTINE, CHECK
#define H1_COUNT 1
#define H1_ROUTINE 20
#define H1_UNWIND 31
#define S1_BYTES(op) ARG(4, HOLE), CALL_ROUTINE, CHECK
#define S1_COUNT 1
#define S1_ROUTINE 12
#define S1_UNWIND 23
#define S2_BYTES(op) ARG(8, HOLE), ARG(4, HOLE), CALL_ROUTINE, CHECK
#define S2_COUNT 2
#define S2_ROUTINE 20
#define S2_UNWIND 31
#define H2_BYTES(op) ARG(12, HOLE), ARG(8, HOLE), ARG(4, IMM(op)), CALL_ROUTINE, CHECK
#define H2_COUNT 2
#define H2_ROUTINE 28
#define H2_UNWIND 39
#define H3_BYTES(op) ARG(16, HOLE), ARG(12, HOLE), ARG(8, HOLE), ARG(4, IMM(op)), CALL_ROUTINE, CHECK
#define H3_COUNT 3
#define H3_ROUTINE 36
#define H3_UNWIND 47
// call the test routine; test eax,eax; js +8; jnz rel32; jmp +7; mov ecx,RRoutineUnwind; jmp ecx
#define CJ_BYTES(op) CALL_ROUTINE, 0x85, 0xC0, 0x78, 0x08, 0x0F, 0x85, HOLE, 0xEB, 0x07, 0xB9, ADDR, 0xFF, 0xE1
#define CJ_COUNT 1
#define CJ_ROUTINE 4
#define CJ_UNWIND 23
// the poll routine with its check, then jmp rel32: a loop without a condition
// still ends when the thread is told to end or break
#define JMP_BYTES(op) CALL_ROUTINE, CHECK, 0xE9, HOLE
#define JMP_COUNT 1
#define JMP_ROUTINE 4
#define JMP_UNWIND 15
// mov dword [ebp-4], imm32
#define ONERR_BYTES(op) 0xC7, 0x45, 0xFC, HOLE
#define ONERR_COUNT 1
#define ONERR_ROUTINE 0
#define ONERR_UNWIND 0

// Patch sets. The frame register r lies at r * 14 from the frame base; its
// value at +2 and its pointer field at +10 (VarRegister's packed layout).
#define NO_PATCH {}
#define PLAIN {{4, 0, 1, 0}}
#define FRAME_VALUE {{4, 5, 14, 2}}
#define FRAME_POINTER {{4, 5, 14, 10}}
#define CONSTANT {{4, 0, 8, 0}}
#define GLOBAL {{4, 5, 14, 0}, {12, 0, 1, 0}}
#define JUMP {{22, 0, 1, 0}}
#define COND {{16, 0, 1, 0}}
#define TARGET {{3, 0, 1, 0}}
#define TWO {{4, 0, 1, 0}, {12, 0, 1, 0}}
#define THREE {{4, 0, 1, 0}, {12, 0, 1, 0}, {20, 0, 1, 0}}

// Every template: name, shape, patch set, routine. The table lists them by
// kind; the generator sorts it by opcode.
#define TEMPLATES(X)                                       \
  X(ENTER, ENTER, NO_PATCH, nullptr)                       \
  X(NOP, FILL, NO_PATCH, nullptr)                          \
  X(ONEOPERAND, FILL, NO_PATCH, nullptr)                   \
  X(TWOOPERAND, FILL, NO_PATCH, nullptr)                   \
  X(THREEOPERAND, FILL, NO_PATCH, nullptr)                 \
  X(END, RET, NO_PATCH, RRoutineOp0)                          \
  X(TRETURN, RET, NO_PATCH, RRoutineOp0)                      \
  X(CRETURN, RET, NO_PATCH, RRoutineOp0)                      \
  X(JMP, JMP, JUMP, RRoutinePoll)                               \
  X(TJMP, CJ, COND, RRoutineTrueJump)                         \
  X(FJMP, CJ, COND, RRoutineFalseJump)                        \
  X(ONERROR, ONERR, TARGET, nullptr)                       \
  X(LDVAR, S1, FRAME_VALUE, RRoutineLdVar)                    \
  X(PUSHVAR, S1, FRAME_VALUE, RRoutinePushVar)                \
  X(LDTHISMEMBER, S1, FRAME_POINTER, RRoutineLdThisMember)    \
  X(PUSHTHISMEMBER, S1, FRAME_POINTER, RRoutinePushThisMember) \
  X(LDCONST, S1, CONSTANT, RRoutineLdConst)                   \
  X(PUSHCONST, S1, CONSTANT, RRoutinePushConst)               \
  X(LDPARVAR, S1, PLAIN, RRoutineLdParVar)                    \
  X(PUSHPARVAR, S1, PLAIN, RRoutinePushParVar)                \
  X(LDGLOBVAR, S2, GLOBAL, RRoutineLdGlobVar)                 \
  X(PUSHGLOBVAR, S2, GLOBAL, RRoutinePushGlobVar)             \
  X(PUSH, H0, NO_PATCH, RRoutineOp0)                          \
  X(PUSHTHIS, H0, NO_PATCH, RRoutineOp0)                      \
  X(LDTHIS, H0, NO_PATCH, RRoutineOp0)                        \
  X(STOP, H0, NO_PATCH, RRoutineOp0)                          \
  X(ASSIGN, H0, NO_PATCH, RRoutineOp0)                        \
  X(COPY, H0, NO_PATCH, RRoutineOp0)                          \
  X(ADDAS, H0, NO_PATCH, RRoutineOp0)                         \
  X(SUBAS, H0, NO_PATCH, RRoutineOp0)                         \
  X(MULAS, H0, NO_PATCH, RRoutineOp0)                         \
  X(DIVAS, H0, NO_PATCH, RRoutineOp0)                         \
  X(RESTAS, H0, NO_PATCH, RRoutineOp0)                        \
  X(BANDAS, H0, NO_PATCH, RRoutineOp0)                        \
  X(BORAS, H0, NO_PATCH, RRoutineOp0)                         \
  X(BXORAS, H0, NO_PATCH, RRoutineOp0)                        \
  X(CONNECTAS, H0, NO_PATCH, RRoutineOp0)                     \
  X(CONCATAS, H0, NO_PATCH, RRoutineOp0)                      \
  X(MOVE, H0, NO_PATCH, RRoutineOp0)                          \
  X(REPLACE, H0, NO_PATCH, RRoutineOp0)                       \
  X(SQ, H0, NO_PATCH, RRoutineOp0)                            \
  X(ADD, H0, NO_PATCH, RRoutineOp0)                           \
  X(SUB, H0, NO_PATCH, RRoutineOp0)                           \
  X(MUL, H0, NO_PATCH, RRoutineOp0)                           \
  X(DIV, H0, NO_PATCH, RRoutineOp0)                           \
  X(REST, H0, NO_PATCH, RRoutineOp0)                          \
  X(POWER, H0, NO_PATCH, RRoutineOp0)                         \
  X(BAND, H0, NO_PATCH, RRoutineOp0)                          \
  X(BOR, H0, NO_PATCH, RRoutineOp0)                           \
  X(BXOR, H0, NO_PATCH, RRoutineOp0)                          \
  X(LAND, H0, NO_PATCH, RRoutineOp0)                          \
  X(LOR, H0, NO_PATCH, RRoutineOp0)                           \
  X(LXOR, H0, NO_PATCH, RRoutineOp0)                          \
  X(LW, H0, NO_PATCH, RRoutineOp0)                            \
  X(GR, H0, NO_PATCH, RRoutineOp0)                            \
  X(LWEQ, H0, NO_PATCH, RRoutineOp0)                          \
  X(GREQ, H0, NO_PATCH, RRoutineOp0)                          \
  X(EQ, H0, NO_PATCH, RRoutineOp0)                            \
  X(CMP, H0, NO_PATCH, RRoutineOp0)                           \
  X(NEQ, H0, NO_PATCH, RRoutineOp0)                           \
  X(CONCAT, H0, NO_PATCH, RRoutineOp0)                        \
  X(INC, H0, NO_PATCH, RRoutineOp0)                           \
  X(DEC, H0, NO_PATCH, RRoutineOp0)                           \
  X(NOT, H0, NO_PATCH, RRoutineOp0)                           \
  X(REVERS, H0, NO_PATCH, RRoutineOp0)                        \
  X(TOCHAR, H0, NO_PATCH, RRoutineOp0)                        \
  X(TOLONG, H0, NO_PATCH, RRoutineOp0)                        \
  X(TOFLOAT, H0, NO_PATCH, RRoutineOp0)                       \
  X(TODOUBLE, H0, NO_PATCH, RRoutineOp0)                      \
  X(TOFUNCTION, H0, NO_PATCH, RRoutineOp0)                    \
  X(TORFUNC, H0, NO_PATCH, RRoutineOp0)                       \
  X(TONUMBER, H0, NO_PATCH, RRoutineOp0)                      \
  X(TOBOOLEAN, H0, NO_PATCH, RRoutineOp0)                     \
  X(PLUS, H0, NO_PATCH, RRoutineOp0)                          \
  X(MINUS, H0, NO_PATCH, RRoutineOp0)                         \
  X(BYADDR, H0, NO_PATCH, RRoutineOp0)                        \
  X(TAKEADDR, H0, NO_PATCH, RRoutineOp0)                      \
  X(TAKEREF, H0, NO_PATCH, RRoutineOp0)                       \
  X(TAKEMPOINTER, H0, NO_PATCH, RRoutineOp0)                  \
  X(TYPEOF, H0, NO_PATCH, RRoutineOp0)                        \
  X(THISDELETE, H0, NO_PATCH, RRoutineOp0)                    \
  X(ROLLBACK, H0, NO_PATCH, RRoutineOp0)                      \
  X(CAST, H0, NO_PATCH, RRoutineOp0)                          \
  X(VARDELETE, H1, PLAIN, RRoutineOp1)                        \
  X(DESTRDELETE, H1, PLAIN, RRoutineOp1)                      \
  X(CPYCNSTRDEL, H1, PLAIN, RRoutineOp1)                      \
  X(MAKEGLOBAL, H1, PLAIN, RRoutineOp1)                       \
  X(LDDESTRUCTOR, H1, PLAIN, RRoutineOp1)                     \
  X(MKDESTRUCTOR, H1, PLAIN, RRoutineOp1)                     \
  X(MKCOPYCONSTR, H1, PLAIN, RRoutineOp1)                     \
  X(LDCOPYCONSTR, H1, PLAIN, RRoutineOp1)                     \
  X(DEFCLASS, H1, PLAIN, RRoutineOp1)                         \
  X(UNDEFCLASS, H1, PLAIN, RRoutineOp1)                       \
  X(REDEFCLASS, H1, PLAIN, RRoutineOp1)                       \
  X(PARAMREST, H1, PLAIN, RRoutineOp1)                        \
  X(LDMETHOD, H1, PLAIN, RRoutineOp1)                         \
  X(MKMETHOD, H1, PLAIN, RRoutineOp1)                         \
  X(MAKEVECTOR, H1, PLAIN, RRoutineOp1)                       \
  X(SIMULATE, H1, PLAIN, RRoutineOp1)                         \
  X(TRACE, H1, PLAIN, RRoutineOp1)                            \
  X(METHDELETE, H1, PLAIN, RRoutineOp1)                       \
  X(CALL, H1, PLAIN, RRoutineOp1)                             \
  X(EVENT, H2, TWO, RRoutineOp2)                              \
  X(GLOBALHANDLER, H2, TWO, RRoutineOp2)                      \
  X(LDCLASSMEMBER, H2, TWO, RRoutineOp2)                      \
  X(LDMEMBER, H2, TWO, RRoutineOp2)                           \
  X(PUSHCLASSMEMBER, H2, TWO, RRoutineOp2)                    \
  X(PUSHMEMBER, H2, TWO, RRoutineOp2)                         \
  X(CREATE, H2, TWO, RRoutineOp2)                             \
  X(MESSAGE, H3, THREE, RRoutineOp3)

#define DECLARE_BYTES(name, kind, patches, routine) uint8_t T_##name[] = {kind##_BYTES(BC_##name)};
TEMPLATES(DECLARE_BYTES)

// Where RLinkTemplates writes the addresses into a template.
struct RLink {
  uint8_t* Code;
  uint16_t RoutinePosition;    // 0: no routine call
  uint16_t UnwindPosition;  // 0: no check
  void* Routine;
};

#define DECLARE_LINK(name, kind, patches, routine) {T_##name, kind##_ROUTINE, kind##_UNWIND, (void*)(routine)},
const RLink kLinks[] = {TEMPLATES(DECLARE_LINK)};

void WriteAddress(uint8_t* at, const void* address) {
  uint32_t value = (uint32_t)(uintptr_t)address;
  for (int i = 0; i < 4; i++) at[i] = (uint8_t)(value >> (8 * i));
}

}  // namespace

#define DECLARE_RECORD(name, kind, patches, routine) \
  {(int32_t)BC_##name, T_##name, (uint16_t)sizeof(T_##name), kind##_COUNT, patches},
RTemplate RTemplates[kTemplateCount] = {TEMPLATES(DECLARE_RECORD)};

static_assert(sizeof(kLinks) / sizeof(kLinks[0]) == kTemplateCount, "one template per opcode");

void RLinkTemplates() {
  for (const RLink& link : kLinks) {
    if (link.RoutinePosition) WriteAddress(link.Code + link.RoutinePosition, link.Routine);
    if (link.UnwindPosition) WriteAddress(link.Code + link.UnwindPosition, (const void*)&RRoutineUnwind);
  }
}
