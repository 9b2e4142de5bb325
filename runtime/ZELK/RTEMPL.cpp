// The machine-code templates of the native-code generator and the shared routines
// they call, written in assembler, and the table that describes them.
//
// The generated function keeps a fixed native frame (the prologue, ENTER):
//   [ebp+8]   the engine (argument)      [ebp-4]   the native error target, -1 none
//   [ebp-8]   saved ebx                  [ebp-12]  saved esi
//   [ebp-16]  saved edi                  [ebp-40]  esp: 24 bytes of outgoing arguments
// ebx holds the engine and esi the address of its accumulator for the whole
// function (the engine's fields next to the accumulator are addressed from
// esi, with one-byte displacements); edi points at the top register inside
// a template or shared routine. esp
// never moves between templates: a template writes the arguments of a
// routine into the outgoing area instead of pushing them, the stack is
// 16-aligned at every call of a C++ routine (the SSE code relies on it), and
// the unwinding shared routine restores esp from ebp alone.
//
// The assembler lays the templates out, so nothing here is counted by hand:
// each template lies between the labels zt_NAME and zt_NAME_end, each
// operand placeholder (an immediate of 0xABCD, or a jump displacement) ends
// at a label zt_NAME_pN, and each call or jump out of a template to a shared routine
// or routine is a rel32 whose address the XREF macro records in the list
// between zk_rel_begin and zk_rel_end. The generator copies a template and
// moves those rel32 fields by the distance of the copy, so a copy runs
// wherever it is placed. Field offsets come from the compiler (RNative.h).
//
// The templates are data (copied, never run in place); the shared routines are code.
#include <stddef.h>
#include <stdint.h>

#include "OPDEF.h"
#include "Owner.h"
#include "RGenerator.h"
#include "DoubleBlocks.h"
#include "RNative.h"
#include "ZelkError.h"

// ---------------------------------------------------------------- layout facts

static_assert(sizeof(Variable) == 8 && RNative::kType == 0 && RNative::kPayload == 2 && RNative::kClassID == 6,
              "a value is the packed 8-byte record the templates address");
// Field by field the 14 bytes are the mode word at 0, the 8-byte value at 2 and the target pointer
// at 10. The value's own fields therefore sit at 2 (type), 4 (payload) and 8 (class word) from the
// register's start. The offsets reach the assembler as symbols, but the operand widths (movw for
// mode, type and class, movl for payload and target) are written into the macros, so a field that
// changed its width would have to be changed there as well.
static_assert(RNative::kRegisterSize == 14 && RNative::kMode == 0 && RNative::kValue == 2 && RNative::kTarget == 10,
              "a register is the packed 14-byte record the templates address");
// Payloads that refer to heap data and the target field are moved with movl and then used as
// addresses, the reference list stores addresses with .long, and arguments lie four bytes apart in
// the outgoing area. All of that needs pointers of exactly one 32-bit word.
static_assert(sizeof(void*) == 4 && sizeof(int32_t) == 4, "the templates are 32-bit code");
// The poll before a jump loads this count with one movl and ors the break word into it, so a
// single test covers both. With no waiter and a break word of 1 the result is 1, RRoutineHandOver
// answers 1 and the function unwinds. With 3 waiters and no request the result is 3, the lock is
// handed over, and the jump goes on unless an end or break was requested meanwhile. A wrapper
// larger than the bare integer would make that load read something else.
static_assert(sizeof(std::atomic<int32_t>) == 4, "the lock's waiter count is read as one 32-bit word");
// The END template stores 1 into both flags with movl, and the polls read the break word with orl,
// without going through the wrapper class. The wrapper must therefore add nothing to the plain
// integer, or those instructions would touch only a part of it or a neighbouring field.
static_assert(sizeof(uint32_t) == sizeof(CrossThreadWord<uint32_t>), "the end and break flags are 32-bit words");

// The order matters beyond the offsets handed over as L_HEAD, L_COUNT and L_ARMED: the count is
// changed with incl and decl as a 32-bit word, and the armed flag is tested with cmpb, which is
// why bool must be one byte. DLIST reads flag and count before a block is given back and asks for
// room for the largest number the routine may return: 2 after double arithmetic (both operands), 3
// after a comparison (also the accumulator's old double), 1 for an in-place operation.
static_assert(offsetof(DoubleBlocks::ThreadList, Head) == 0 && offsetof(DoubleBlocks::ThreadList, Count) == 4 &&
                  offsetof(DoubleBlocks::ThreadList, CleanupArmed) == 8 && sizeof(bool) == 1,
              "the shared routines address the thread's list of double blocks field by field");
// Giving a block back writes the old head into the block's first four bytes and makes the block
// the new head; taking one reads that word back as the next head. The link overlays the first half
// of the 8-byte number, so a value must have given up its block before the block goes on the list,
// and a block taken off holds no usable number until movsd has written all eight bytes.
static_assert(sizeof(double*) == 4 && sizeof(DoubleBlocks::FreeBlock) == 4, "a free block links by its first word");

// The calling thread's list of double blocks as an offset from the thread
// pointer (gs:0 on i386 Linux). The list has the initial-exec model, so it
// lies in the static TLS block at the same offset in every thread, and the
// shared routines take and give blocks with %gs-relative moves.
namespace {
// Gives an ordinary address for what the gs segment starts at, so that it can be subtracted from
// the address of a thread-local variable. The result belongs to the calling thread alone and must
// not be kept for another one; only a difference taken from it carries over.
uintptr_t ThreadPointer() {
  uintptr_t pointer;
  // The word at gs:0 holds the thread control block's own linear address, so one load is enough
  // and the segment base itself need not be read. The percent signs are doubled because this asm
  // has an operand, which makes a single percent sign introduce an operand reference.
  asm("movl %%gs:0, %0" : "=r"(pointer));
  return pointer;
}
}  // namespace
// The assembler source names this variable directly, so it needs a C name and a symbol the linker
// can see. The separate declaration gives the definition below its linkage and its hidden
// visibility.
extern "C" RNATIVE_HIDDEN int32_t RDoubleList;
// Computed by a dynamic initializer in whichever thread runs it, and then used by all threads;
// until it has run the variable is 0, so generated code must not run before that. The unsigned
// subtraction wraps and the cast turns the result into a signed offset. For example, a list at
// 0xB7D00FC0 with the thread pointer at 0xB7D01000 gives 0xFFFFFFC0, that is -64, and the count
// four bytes into the list is then reached as gs:-60.
int32_t RDoubleList = (int32_t)((uintptr_t)&DoubleBlocks::tList - ThreadPointer());

// The shared routines and templates reach the lock's waiter count by its symbol.
extern "C" RNATIVE_HIDDEN std::atomic<int32_t>* const RLockWaiters;
// The assembler loads this pointer first and the count through it second, which is why each poll
// has two movl in a row. A const object at namespace scope would have internal linkage by default;
// the extern declaration before it is what gives the symbol external linkage. The address comes
// from a constexpr function, so the pointer is filled in before any dynamic initializer runs.
std::atomic<int32_t>* const RLockWaiters = RNative::LockWaiters();

// ---------------------------------------------------------------- the assembler source

// The handler-call templates and the operation shared routines of the lists, as lines
// of macro calls.
#define ASM_H0(name, handler) "H0 " #name "\n"
// The S0 template is a single call without a check of eax, because the shared routine itself jumps
// to RRoutineUnwind when its handler reports an error; unwinding takes esp from ebp, so the return
// address left behind does no harm. That routine is entered with esp four bytes below a 16-byte
// boundary plus the return address, so it subtracts 12 or 28 before it calls C++: 4 + 12 = 16 and
// 4 + 28 = 32 restore the alignment.
#define ASM_S0(name, handler) "S0 " #name "\n"
// The newline inside the string is needed: adjacent literals are joined, and each assembler macro
// call must end its own line. The list entry for TRACE becomes the line "H1 TRACE", which writes
// the operand at 4(%esp) and the engine at (%esp), calls RCall_TRACE and tests eax. The template
// itself calls C++, without a return address in between, so it needs no adjustment of esp.
#define ASM_H1(name, handler) "H1 " #name "\n"
// The macro writes the last argument first, at 8(%esp), then the one before it at 4(%esp). For the
// entry CREATE, placeholder 0 is therefore parameter b of RCall_CREATE and placeholder 1 is
// parameter a; the rows of the table below keep this numbering.
#define ASM_H2(name, handler) "H2 " #name "\n"
// The same scheme with three arguments: placeholder 0 goes to 12(%esp) as parameter c, placeholder
// 1 to 8(%esp) as b and placeholder 2 to 4(%esp) as a. With the engine at (%esp) this fills 16 of
// the 24 bytes that the prologue keeps for outgoing arguments, so a longer argument list has room
// for two more words before the frame depth must grow.
#define ASM_H3(name, handler) "H3 " #name "\n"

// Never called: its body only carries the assembler source, which needs the
// compiler's constants as operands.
extern "C" RNATIVE_HIDDEN void RTemplateSource();
// The attributes keep exactly one copy of the text: used has it emitted although nothing calls it,
// and noinline and noclone stop the compiler from duplicating a body whose global labels may be
// defined only once. The pushsection and popsection pairs send templates and fragments to data
// sections, the reference list to a section of its own and the shared routines to .text, so the
// function's own body gains no instructions from them. Operands are "i" constants printed with %c,
// which drops the dollar sign so that .set receives a bare number.
extern "C" __attribute__((used, noinline, noclone)) void RTemplateSource() {
  // The constants of doubles and of the thread's list of their blocks (an
  // asm statement takes at most 30 operands; the assembler keeps the
  // symbols for the statement below).
  asm volatile(
      ".set T_DOUBLE, %c[tdouble]\n"
      ".set L_HEAD, %c[lhead]\n"
      ".set L_COUNT, %c[lcount]\n"
      ".set L_ARMED, %c[larmed]\n"
      ".set D_KEPT, %c[dkept]\n"
      ".set E_STACK, %c[stack]\n"
      ".set STACK_BYTES, %c[stackbytes]\n"
      ".set T_CHAR, %c[tchar]\n"
      ".set G_DISPATCH, %c[gdispatch]\n"
      :
      : [stack] "i"(RNative::kStackBottom), [stackbytes] "i"(RNative::kStackBytes), [tdouble] "i"(ZV_DOUBLE), [lhead] "i"(offsetof(DoubleBlocks::ThreadList, Head)),
        [lcount] "i"(offsetof(DoubleBlocks::ThreadList, Count)),
        [larmed] "i"(offsetof(DoubleBlocks::ThreadList, CleanupArmed)), [dkept] "i"(DoubleBlocks::kDoubleBlocksKept),
        [tchar] "i"(ZV_CHAR), [gdispatch] "i"(ZVG_DISPATCH));
  // In the operation routines every jump to label 9, the handler call, comes before a value or the
  // block list is changed, so the handler finds the operands as they were; new fast paths must
  // keep that order. Types compared "above T_FLOAT" are treated as possibly owning heap data, so
  // the numeric order of the type codes matters. Example, SUB with 3 on top and 10 below it: ecx
  // points at the 10, edx at the 3, eax becomes 7, the accumulator takes it as an own int, and Top
  // falls by 2 * 14 = 28 bytes.
  asm volatile(
      // ---- constants
      ".set E_ACC, %c[acc]\n"
      ".set E_TOP, %c[top]\n"
      ".set E_FRAME, %c[frame]\n"
      ".set E_CODE, %c[code]\n"
      ".set E_EXTRA, %c[extra]\n"
      ".set E_THIS, %c[self]\n"
      ".set E_ERR, %c[err]\n"
      ".set E_END, %c[end]\n"
      ".set E_BRK, %c[brk]\n"
      ".set E_ATT, %c[brk] - 1\n"
      ".set R_MODE, %c[mode]\n"
      ".set R_VALUE, %c[value]\n"
      ".set R_TARGET, %c[target]\n"
      ".set R_SIZE, %c[rsize]\n"
      ".set V_TYPE, %c[vtype]\n"
      ".set V_PAY, %c[vpay]\n"
      ".set V_CLASS, %c[vclass]\n"
      ".set B_CONST, %c[consts]\n"
      ".set O_SELF, %c[oself]\n"
      ".set VV_DIM, %c[vdim]\n"
      ".set VV_ELEMENTS, %c[velements]\n"
      ".set T_VECTOR, %c[tvector]\n"
      ".set ERR_METHOD, %c[errmethod]\n"
      ".set ERR_POINTER, %c[errpointer]\n"
      ".set ERR_BOOLEAN, %c[errboolean]\n"
      ".set ERROR_PENDING, %c[pending]\n"
      ".set T_BOOLEAN, %c[tbool]\n"
      ".set T_INT, %c[tint]\n"
      ".set T_FLOAT, %c[tfloat]\n"
      ".set T_POINTER, %c[tpointer]\n"
      ".set G_OWNING, %c[gowning]\n"
      // the engine's fields near the accumulator, addressed from esi
      ".set S_TOP, E_TOP - E_ACC\n"
      ".set S_FRAME, E_FRAME - E_ACC\n"
      ".set S_CODE, E_CODE - E_ACC\n"
      ".set S_EXTRA, E_EXTRA - E_ACC\n"
      ".set S_THIS, E_THIS - E_ACC\n"
      // the frame: esp at FRAME_DEPTH below ebp, the saved registers end at
      // SAVED_DEPTH
      ".set FRAME_DEPTH, 40\n"
      ".set SAVED_DEPTH, 16\n"
      ".set TARGET_SLOT, -4\n"
      R"ASM(
      # ---- macros
      .macro TBEGIN name
        .globl zt_\name
        .hidden zt_\name
      zt_\name:
      .endm
      .macro TEND name
        .globl zt_\name\()_end
        .hidden zt_\name\()_end
      zt_\name\()_end:
      .endm
      # marks the 32-bit placeholder that ends here
      .macro HOLE name, n
        .globl zt_\name\()_p\n
        .hidden zt_\name\()_p\n
        .set zt_\name\()_p\n, . - 4
      .endm
      # records the rel32 that ends here
      .macro XREF
      771:
        .pushsection .data.zk_rel,"aw"
        .long 771b - 4
        .popsection
      .endm
      .macro XCALL target
        call \target
        XREF
      .endm
      .macro XJNZ target
        jnz \target
        XREF
      .endm
      .macro XJMP target
        jmp \target
        XREF
      .endm
      # a routine's answer: nonzero leaves or enters the error handler
      .macro CHECK
        testl %%eax, %%eax
        XJNZ RRoutineUnwind
      .endm
      .macro LEAVE_FN
        leal -SAVED_DEPTH(%%ebp), %%esp
        popl %%edi
        popl %%esi
        popl %%ebx
        leave
        ret
      .endm
      # out = the value the register at reg holds or designates (out != reg)
      .macro VALUEOF reg, out
        leal R_VALUE(\reg), \out
        cmpw $0, R_MODE(\reg)
        je 772f
        movl R_TARGET(\reg), \out
      772:
      .endm
      # the own value of register from into register to, field by field (so
      # that each read meets one earlier write whole)
      .macro COPY_VALUE from, to
        movw R_VALUE + V_TYPE(\from), %%ax
        movw %%ax, R_VALUE + V_TYPE(\to)
        movl R_VALUE + V_PAY(\from), %%eax
        movl %%eax, R_VALUE + V_PAY(\to)
        movw R_VALUE + V_CLASS(\from), %%ax
        movw %%ax, R_VALUE + V_CLASS(\to)
      .endm
      # the hand-over test of the main loop, with the end and break request
      .macro POLL
        movl RLockWaiters, %%eax
        movl (%%eax), %%eax
        orl E_BRK(%%ebx), %%eax
        jz 773f
        XCALL RStubPoll
      773:
      .endm
      .macro H0 name
      TBEGIN \name
        movl %%ebx, (%%esp)
        XCALL RCall_\name
        CHECK
      TEND \name
      .endm
      .macro H1 name
      TBEGIN \name
        movl $0xABCD, 4(%%esp)
        HOLE \name, 0
        movl %%ebx, (%%esp)
        XCALL RCall_\name
        CHECK
      TEND \name
      .endm
      # the arguments are written last first: the first placeholder is the
      # last argument
      .macro H2 name
      TBEGIN \name
        movl $0xABCD, 8(%%esp)
        HOLE \name, 0
        movl $0xABCD, 4(%%esp)
        HOLE \name, 1
        movl %%ebx, (%%esp)
        XCALL RCall_\name
        CHECK
      TEND \name
      .endm
      .macro H3 name
      TBEGIN \name
        movl $0xABCD, 12(%%esp)
        HOLE \name, 0
        movl $0xABCD, 8(%%esp)
        HOLE \name, 1
        movl $0xABCD, 4(%%esp)
        HOLE \name, 2
        movl %%ebx, (%%esp)
        XCALL RCall_\name
        CHECK
      TEND \name
      .endm
      .macro S0 name
      TBEGIN \name
        XCALL RStub_\name
      TEND \name
      .endm

      .pushsection .data.zk_rel,"aw"
      .globl zk_rel_begin
      .hidden zk_rel_begin
      zk_rel_begin:
      .popsection

      # ================================================================ templates
      .pushsection .data.zk_templates,"aw"

      TBEGIN ENTER
        pushl %%ebp
        movl %%esp, %%ebp
        pushl $-1
        pushl %%ebx
        pushl %%esi
        pushl %%edi
        subl $FRAME_DEPTH - SAVED_DEPTH, %%esp
        movl 8(%%ebp), %%ebx
        leal E_ACC(%%ebx), %%esi
      TEND ENTER

      TBEGIN NOP
        nop
      TEND NOP
      TBEGIN ONEOPERAND
        nop
      TEND ONEOPERAND
      TBEGIN TWOOPERAND
        nop
      TEND TWOOPERAND
      TBEGIN THREEOPERAND
        nop
      TEND THREEOPERAND

      # ---- loads: the accumulator designates the place
      TBEGIN LDVAR
        movl $0xABCD, %%edx
        HOLE LDVAR, 0
        XCALL RStubLoadVar
      TEND LDVAR

      TBEGIN LDTHISMEMBER
        movl $0xABCD, %%edx
        HOLE LDTHISMEMBER, 0
        XCALL RStubLoadMember
      TEND LDTHISMEMBER

      TBEGIN LDCONST
        movl $0xABCD, %%edx
        HOLE LDCONST, 0
        XCALL RStubLoadConstant
      TEND LDCONST

      # a parameter passed by reference (or a constant) keeps its mode
      TBEGIN LDPARVAR
        movl $0xABCD, %%eax
        HOLE LDPARVAR, 0
        XCALL RStubLoadParam
      TEND LDPARVAR

      # a slot bound to its global designates it; any other is resolved now
      TBEGIN LDGLOBVAR
        movl S_FRAME(%%esi), %%edx
        leal 0xABCD(%%edx), %%edx
        HOLE LDGLOBVAR, 0
        cmpw $1, R_MODE(%%edx)
        jne 1f
        movl R_TARGET(%%edx), %%edx
        XCALL RStubLoadPlace
        jmp 2f
      1:
        movl $0xABCD, %%eax
        HOLE LDGLOBVAR, 1
        XCALL RStubLoadGlobal
      2:
      TEND LDGLOBVAR

      TBEGIN LDTHIS
        movl S_THIS(%%esi), %%edx
        testl %%edx, %%edx
        jz 1f
        movl O_SELF(%%edx), %%edx
        XCALL RStubLoadPlace
        jmp 2f
      1:
        movl $ERR_METHOD, %%eax
        XCALL RStubError
      2:
      TEND LDTHIS

      # ---- pushes: a new top register designates the place
      TBEGIN PUSHVAR
        movl $0xABCD, %%edx
        HOLE PUSHVAR, 0
        XCALL RStubPushVar
      TEND PUSHVAR

      TBEGIN PUSHTHISMEMBER
        movl $0xABCD, %%edx
        HOLE PUSHTHISMEMBER, 0
        XCALL RStubPushMember
      TEND PUSHTHISMEMBER

      TBEGIN PUSHCONST
        movl $0xABCD, %%edx
        HOLE PUSHCONST, 0
        XCALL RStubPushConstant
      TEND PUSHCONST

      TBEGIN PUSHPARVAR
        movl $0xABCD, %%eax
        HOLE PUSHPARVAR, 0
        XCALL RStubPushParam
      TEND PUSHPARVAR

      TBEGIN PUSHGLOBVAR
        movl S_FRAME(%%esi), %%edx
        leal 0xABCD(%%edx), %%edx
        HOLE PUSHGLOBVAR, 0
        cmpw $1, R_MODE(%%edx)
        jne 1f
        movl R_TARGET(%%edx), %%edx
        XCALL RStubPushPlace
        jmp 2f
      1:
        movl $0xABCD, %%eax
        HOLE PUSHGLOBVAR, 1
        XCALL RStubPushGlobal
      2:
      TEND PUSHGLOBVAR

      TBEGIN PUSHTHIS
        movl S_THIS(%%esi), %%edx
        testl %%edx, %%edx
        jz 1f
        movl O_SELF(%%edx), %%edx
        XCALL RStubPushPlace
        jmp 2f
      1:
        movl $ERR_METHOD, %%eax
        XCALL RStubError
      2:
      TEND PUSHTHIS

      # the accumulator moves into a new top register
      TBEGIN PUSH
        XCALL RStubPushAccumulator
      TEND PUSH

      # ---- references
      TBEGIN TAKEREF
        cmpw $1, R_MODE(%%esi)
        jne 1f
        movw $2, R_MODE(%%esi)
      1:
      TEND TAKEREF

      # a pointer is followed inline; anything else goes to the handler
      TBEGIN BYADDR
        XCALL RStubByAddr
      TEND BYADDR

      # ---- jumps: each one passes the lock to waiting threads and sees an
      # end or break request, as the main loop does between instructions
      TBEGIN JMP
        XCALL RStubCheckPoll
        .byte 0xE9
        .long 0
        HOLE JMP, 0
      TEND JMP

      # only a boolean of exactly 1 (TJMP) or 0 (FJMP) jumps; a value that is
      # not a boolean is error 73
      TBEGIN TJMP
        XCALL RStubTrueJump
        testl %%eax, %%eax
        .byte 0x0F, 0x85
        .long 0
        HOLE TJMP, 0
      TEND TJMP

      TBEGIN FJMP
        XCALL RStubFalseJump
        testl %%eax, %%eax
        .byte 0x0F, 0x85
        .long 0
        HOLE FJMP, 0
      TEND FJMP

      # ---- end, error target, rollback, returns
      TBEGIN END
        movl $1, E_END(%%ebx)
        movl $1, E_BRK(%%ebx)
        movb $1, E_ATT(%%ebx)
        LEAVE_FN
      TEND END

      TBEGIN ONERROR
        movl $0xABCD, TARGET_SLOT(%%ebp)
        HOLE ONERROR, 0
      TEND ONERROR

      TBEGIN ROLLBACK
        orl $ERROR_PENDING, E_ERR(%%ebx)
        XJMP RRoutineUnwind
      TEND ROLLBACK

      TBEGIN TRETURN
        XJMP RStubTReturn
      TEND TRETURN

      TBEGIN CRETURN
        XJMP RStubCReturn
      TEND CRETURN

      # ---- handler calls and operation out-of-line routines
      )ASM" RNATIVE_CALLS0(ASM_H0) RNATIVE_STUBS0(ASM_S0) RNATIVE_CALLS1(ASM_H1) RNATIVE_CALLS2(ASM_H2)
          RNATIVE_CALLS3(ASM_H3) R"ASM(
      .popsection

      # ================================================================ out-of-line routines
      .pushsection .text

      # leaves through the C++ routine that decides: the error handler at
      # the native error target, or the abort exit with an empty accumulator
      .globl RRoutineUnwind
      .hidden RRoutineUnwind
      .type RRoutineUnwind, @function
      RRoutineUnwind:
        leal -FRAME_DEPTH(%%ebp), %%esp
        movl TARGET_SLOT(%%ebp), %%eax
        movl %%eax, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineDecide
        testl %%eax, %%eax
        jz 1f
        jmp *TARGET_SLOT(%%ebp)
      1:
        LEAVE_FN
      .size RRoutineUnwind, . - RRoutineUnwind

      # the error whose code is in eax, then unwind
      .globl RStubError
      .hidden RStubError
      .type RStubError, @function
      RStubError:
        subl $12, %%esp
        movl %%eax, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineRaise
        jmp RRoutineUnwind
      .size RStubError, . - RStubError

      # the place of a frame register (value offset in edx), of a member
      # slot (offset of its target field in edx), of a constant (its byte
      # offset in the pool in edx), for the loads and pushes below
      .macro FRAME_VALUE
        addl S_FRAME(%%esi), %%edx
        cmpw $0, R_MODE - R_VALUE(%%edx)
        je 1f
        movl R_TARGET - R_VALUE(%%edx), %%edx
      1:
      .endm
      .macro MEMBER_VALUE
        addl S_FRAME(%%esi), %%edx
        cmpw $0, R_MODE - R_TARGET(%%edx)
        jne 1f
        leal R_VALUE - R_TARGET(%%edx), %%edx
        jmp 2f
      1:
        movl (%%edx), %%edx
      2:
      .endm
      .macro CONSTANT_VALUE
        movl S_CODE(%%esi), %%eax
        addl B_CONST(%%eax), %%edx
      .endm
      .globl RStubLoadVar
      .hidden RStubLoadVar
      RStubLoadVar:
        FRAME_VALUE
        jmp RStubLoadPlace
      .globl RStubPushVar
      .hidden RStubPushVar
      RStubPushVar:
        FRAME_VALUE
        jmp RStubPushPlace
      .globl RStubLoadMember
      .hidden RStubLoadMember
      RStubLoadMember:
        MEMBER_VALUE
        jmp RStubLoadPlace
      .globl RStubPushMember
      .hidden RStubPushMember
      RStubPushMember:
        MEMBER_VALUE
        jmp RStubPushPlace
      .globl RStubLoadConstant
      .hidden RStubLoadConstant
      RStubLoadConstant:
        CONSTANT_VALUE
        jmp RStubLoadConst
      .globl RStubPushConstant
      .hidden RStubPushConstant
      RStubPushConstant:
        CONSTANT_VALUE
        jmp RStubPushConst

      # the place of parameter slot eax minus the extra arguments, in its
      # mode (a parameter passed by reference or a constant keeps it)
      .macro PARAM_VALUE
        subl S_EXTRA(%%esi), %%eax
        imull $R_SIZE, %%eax, %%eax
        addl S_FRAME(%%esi), %%eax
        movzwl R_MODE(%%eax), %%ecx
        testl %%ecx, %%ecx
        jnz 1f
        leal R_VALUE(%%eax), %%edx
        movl $1, %%ecx
        jmp 2f
      1:
        movl R_TARGET(%%eax), %%edx
      2:
      .endm
      .globl RStubLoadParam
      .hidden RStubLoadParam
      RStubLoadParam:
        PARAM_VALUE
        jmp RStubLoad
      .globl RStubPushParam
      .hidden RStubPushParam
      RStubPushParam:
        PARAM_VALUE
        jmp RStubPush

      # before a jump: the lock to a waiting thread, an end or break request
      .globl RStubCheckPoll
      .hidden RStubCheckPoll
      RStubCheckPoll:
        movl RLockWaiters, %%eax
        movl (%%eax), %%eax
        orl E_BRK(%%ebx), %%eax
        jnz RStubPoll
        ret
      # a conditional jump: eax 1 when it is taken (after the hand-over
      # test), 0 when not; error 73 for a value that is not a boolean
      .macro JUMP_TEST name, value
      .globl \name
      .hidden \name
      \name:
        VALUEOF %%esi, %%edx
        cmpw $T_BOOLEAN, V_TYPE(%%edx)
        jne 2f
        cmpl $\value, V_PAY(%%edx)
        jne 1f
        movl RLockWaiters, %%eax
        movl (%%eax), %%eax
        orl E_BRK(%%ebx), %%eax
        jz 3f
        subl $12, %%esp
        movl %%ebx, (%%esp)
        call RRoutineHandOver
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
      3:
        movl $1, %%eax
        ret
      1:
        xorl %%eax, %%eax
        ret
      2:
        movl $ERR_BOOLEAN, %%eax
        jmp RStubError
      .endm
      JUMP_TEST RStubTrueJump, 1
      JUMP_TEST RStubFalseJump, 0

      # the returns, entered by a jump: they leave the generated function
      .globl RStubTReturn
      .hidden RStubTReturn
      # a simple value the accumulator designates (not by reference) is
      # returned inline as the handler returns it: a register of this call
      # at or above its frame base is moved out (its class word with it, the
      # register left empty), anything else copied (type and payload, class
      # word 0); the frame is left at once, so its position register, which
      # the handler sets, is never read again
      RStubTReturn:
        movzwl R_MODE(%%esi), %%eax
        testl %%eax, %%eax
        je 1f
        cmpl $2, %%eax
        je 2f
        movl R_TARGET(%%esi), %%edx
        cmpw $T_FLOAT, V_TYPE(%%edx)
        ja 2f
        movw $0, R_MODE(%%esi)
        movw V_TYPE(%%edx), %%cx
        movw %%cx, R_VALUE + V_TYPE(%%esi)
        movl V_PAY(%%edx), %%ecx
        movl %%ecx, R_VALUE + V_PAY(%%esi)
        movw $0, R_VALUE + V_CLASS(%%esi)
        cmpl $1, %%eax
        jne 1f
        movl S_FRAME(%%esi), %%ecx
        testl %%ecx, %%ecx
        jz 1f
        cmpl %%ecx, %%edx
        jb 1f
        movl E_STACK(%%ebx), %%ecx
        testl %%ecx, %%ecx
        jz 1f
        addl $STACK_BYTES, %%ecx
        cmpl %%ecx, %%edx
        jae 1f
        movw V_CLASS(%%edx), %%cx
        movw %%cx, R_VALUE + V_CLASS(%%esi)
        movw $0, V_TYPE(%%edx)
        LEAVE_FN
      2:
        movl %%ebx, (%%esp)
        call RCall_TRETURN
      1:
        LEAVE_FN
      .globl RStubCReturn
      .hidden RStubCReturn
      RStubCReturn:
        movw $0, R_MODE(%%esi)
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 1f
        movw $0, R_VALUE + V_TYPE(%%esi)
        LEAVE_FN
      1:
        movl %%ebx, (%%esp)
        call RRoutineClearAccumulator
        LEAVE_FN

      # a pointer is followed; anything else goes to the handler
      .globl RStubByAddr
      .hidden RStubByAddr
      RStubByAddr:
        VALUEOF %%esi, %%edx
        cmpw $T_POINTER, V_TYPE(%%edx)
        jne 2f
        movl V_PAY(%%edx), %%edx
        movl O_SELF(%%edx), %%edx
        testl %%edx, %%edx
        jz 1f
        jmp RStubLoadPlace
      1:
        movl $ERR_POINTER, %%eax
        jmp RStubError
      2:
        subl $12, %%esp
        movl %%ebx, (%%esp)
        call RCall_BYADDR
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # the accumulator designates edx in the mode ecx (LoadPlace)
      .globl RStubLoadConst
      .hidden RStubLoadConst
      .globl RStubLoadPlace
      .hidden RStubLoadPlace
      .globl RStubLoad
      .hidden RStubLoad
      RStubLoadConst:
        movl $4, %%ecx
        jmp RStubLoad
      RStubLoadPlace:
        movl $1, %%ecx
      RStubLoad:
        cmpw $0, R_MODE(%%esi)
        jne 1f
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 2f
        movw $0, R_VALUE + V_TYPE(%%esi)
      1:
        movw %%cx, R_MODE(%%esi)
        movl %%edx, R_TARGET(%%esi)
        ret
      2:
        # an own value with heap data is released first
        subl $28, %%esp
        movl %%edx, 8(%%esp)
        movl %%ecx, 12(%%esp)
        movl %%esi, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineRelease
        movl 8(%%esp), %%edx
        movl 12(%%esp), %%ecx
        addl $28, %%esp
        movw %%cx, R_MODE(%%esi)
        movl %%edx, R_TARGET(%%esi)
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # a new top register designates edx in the mode ecx (PushRef)
      .globl RStubPushConst
      .hidden RStubPushConst
      .globl RStubPushPlace
      .hidden RStubPushPlace
      .globl RStubPush
      .hidden RStubPush
      RStubPushConst:
        movl $4, %%ecx
        jmp RStubPush
      RStubPushPlace:
        movl $1, %%ecx
      RStubPush:
        movl S_TOP(%%esi), %%edi
        addl $R_SIZE, %%edi
        movl %%edi, S_TOP(%%esi)
        cmpw $0, R_MODE(%%edi)
        jne 1f
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%edi)
        ja 2f
        movw $0, R_VALUE + V_TYPE(%%edi)
      1:
        movw %%cx, R_MODE(%%edi)
        movl %%edx, R_TARGET(%%edi)
        ret
      2:
        subl $28, %%esp
        movl %%edx, 8(%%esp)
        movl %%ecx, 12(%%esp)
        movl %%edi, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineRelease
        movl 8(%%esp), %%edx
        movl 12(%%esp), %%ecx
        addl $28, %%esp
        movw %%cx, R_MODE(%%edi)
        movl %%edx, R_TARGET(%%edi)
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # the accumulator moves into a new top register (Push): a simple own
      # value bit for bit, a designation handed over; the rest in C++
      .globl RStubPushAccumulator
      .hidden RStubPushAccumulator
      RStubPushAccumulator:
        movl S_TOP(%%esi), %%edi
        addl $R_SIZE, %%edi
        movl %%edi, S_TOP(%%esi)
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%edi)
        ja 9f
        movzwl R_MODE(%%esi), %%eax
        testl %%eax, %%eax
        jnz 1f
        testw $G_OWNING, R_VALUE + V_TYPE(%%esi)
        jnz 9f
        movw $0, R_MODE(%%edi)
        COPY_VALUE %%esi, %%edi
        movw $0, R_VALUE + V_TYPE(%%esi)
        ret
      1:
        cmpw $0, R_MODE(%%edi)
        jne 2f
        movw $0, R_VALUE + V_TYPE(%%edi)
      2:
        movw %%ax, R_MODE(%%edi)
        movl R_TARGET(%%esi), %%eax
        movl %%eax, R_TARGET(%%edi)
        movw $0, R_MODE(%%esi)
        ret
      9:
        subl $12, %%esp
        movl %%ebx, (%%esp)
        call RRoutineMoveAccumulator
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # a global that the frame did not bind, by its slot in eax
      .globl RStubLoadGlobal
      .hidden RStubLoadGlobal
      RStubLoadGlobal:
        subl $12, %%esp
        movl %%eax, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineLoadGlobal
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret
      .globl RStubPushGlobal
      .hidden RStubPushGlobal
      RStubPushGlobal:
        subl $12, %%esp
        movl %%eax, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutinePushGlobal
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # a thread waits for the lock, or this one is to end or break
      .globl RStubPoll
      .hidden RStubPoll
      RStubPoll:
        subl $12, %%esp
        movl %%ebx, (%%esp)
        call RRoutineHandOver
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret

      # ---- operation out-of-line routines: two int operands are done here, in the
      # handler's order (result into the accumulator, both operands
      # dropped), and so are an int or a double with a double; any other
      # pair goes to the handler
      .macro SLOW name
      9:
        subl $12, %%esp
        movl %%ebx, (%%esp)
        call RCall_\name
        addl $12, %%esp
        testl %%eax, %%eax
        jnz RRoutineUnwind
        ret
      .endm
      # ecx = the left value, edx = the right one, both of the type (ints
      # unless given), else to 9f
      .macro INT_OPERANDS type=T_INT
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        leal -R_SIZE(%%edi), %%eax
        VALUEOF %%eax, %%ecx
        cmpw $\type, V_TYPE(%%ecx)
        jne 9f
        cmpw $\type, V_TYPE(%%edx)
        jne 9f
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 9f
      .endm
      # ecx = the left value, edx = the right one (edi the top register):
      # two ints fall through, an int or a double with a double goes to 7f,
      # any other pair to 9f
      .macro NUMBER_OPERANDS
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        leal -R_SIZE(%%edi), %%eax
        VALUEOF %%eax, %%ecx
        movzwl V_TYPE(%%ecx), %%eax
        cmpl $T_INT, %%eax
        jne 1f
        cmpw $T_INT, V_TYPE(%%edx)
        je 3f
        jmp 2f
      1:
        cmpl $T_DOUBLE, %%eax
        jne 9f
      2:
        movzwl V_TYPE(%%edx), %%eax
        cmpl $T_INT, %%eax
        je 7f
        cmpl $T_DOUBLE, %%eax
        je 7f
        jmp 9f
      3:
      .endm
      # xmm0 = the left number (an int or a double at ecx), xmm1 = the right
      # one (at edx); an int converts exactly
      .macro LOAD_NUMBERS
        cmpw $T_INT, V_TYPE(%%ecx)
        jne 1f
        cvtsi2sdl V_PAY(%%ecx), %%xmm0
        jmp 2f
      1:
        movl V_PAY(%%ecx), %%eax
        movsd (%%eax), %%xmm0
      2:
        cmpw $T_INT, V_TYPE(%%edx)
        jne 1f
        cvtsi2sdl V_PAY(%%edx), %%xmm1
        jmp 2f
      1:
        movl V_PAY(%%edx), %%eax
        movsd (%%eax), %%xmm1
      2:
      .endm
      # eax = the calling thread's list of double blocks (an offset from
      # gs); to 9f unless it is armed and has room for n more blocks, so
      # that every block given back below stays on the list
      .macro DLIST n
        movl RDoubleList, %%eax
        cmpb $0, %%gs:L_ARMED(%%eax)
        je 9f
        cmpl $D_KEPT - \n, %%gs:L_COUNT(%%eax)
        jg 9f
      .endm
      # the register at off(edi), when it owns a double, gives its block to
      # the list (eax) and is left empty; ecx and edx are lost
      .macro GIVE_OWN off
        cmpw $0, R_MODE + \off(%%edi)
        jne 1f
        cmpw $T_DOUBLE, R_VALUE + V_TYPE + \off(%%edi)
        jne 1f
        movl R_VALUE + V_PAY + \off(%%edi), %%edx
        movl %%gs:L_HEAD(%%eax), %%ecx
        movl %%ecx, (%%edx)
        movl %%edx, %%gs:L_HEAD(%%eax)
        incl %%gs:L_COUNT(%%eax)
        movw $0, R_VALUE + V_TYPE + \off(%%edi)
      1:
      .endm
      # both operands (edi the top) dropped
      .macro DROP_OPERANDS
        movw $0, R_MODE(%%edi)
        movw $0, R_MODE - R_SIZE(%%edi)
        subl $2 * R_SIZE, S_TOP(%%esi)
      .endm
      # the double xmm0 becomes the accumulator's own value: in the block of
      # the double it holds, else in an operand's block or one from the
      # list; the operands' other blocks go back to the list. An own value
      # with other heap data, or an empty list, goes to 9f untouched.
      .macro DOUBLE_RESULT
        DLIST 2
        cmpw $0, R_MODE(%%esi)
        jne 1f
        movzwl R_VALUE + V_TYPE(%%esi), %%ecx
        cmpl $T_DOUBLE, %%ecx
        je 4f
        cmpl $T_FLOAT, %%ecx
        ja 9f
      1:
        cmpw $0, R_MODE - R_SIZE(%%edi)
        jne 2f
        cmpw $T_DOUBLE, R_VALUE + V_TYPE - R_SIZE(%%edi)
        jne 2f
        movl R_VALUE + V_PAY - R_SIZE(%%edi), %%edx
        movw $0, R_VALUE + V_TYPE - R_SIZE(%%edi)
        jmp 3f
      2:
        cmpw $0, R_MODE(%%edi)
        jne 5f
        cmpw $T_DOUBLE, R_VALUE + V_TYPE(%%edi)
        jne 5f
        movl R_VALUE + V_PAY(%%edi), %%edx
        movw $0, R_VALUE + V_TYPE(%%edi)
        jmp 3f
      5:
        movl %%gs:L_HEAD(%%eax), %%edx
        testl %%edx, %%edx
        jz 9f
        movl (%%edx), %%ecx
        movl %%ecx, %%gs:L_HEAD(%%eax)
        decl %%gs:L_COUNT(%%eax)
      3:
        movw $0, R_MODE(%%esi)
        movw $T_DOUBLE, R_VALUE + V_TYPE(%%esi)
        movl %%edx, R_VALUE + V_PAY(%%esi)
      4:
        movl R_VALUE + V_PAY(%%esi), %%edx
        movsd %%xmm0, (%%edx)
        GIVE_OWN -R_SIZE
        GIVE_OWN 0
        DROP_OPERANDS
        ret
      .endm
      # the flags of the comparison of two doubles become the accumulator's
      # boolean (an unordered pair, a NaN, goes to 9f for the handler's
      # rule); a double the accumulator held and the operands' go back to
      # the list
      .macro BOOL_RESULT setcc
        jp 9f
        \setcc %%cl
        movzbl %%cl, %%ecx
        DLIST 3
        cmpw $0, R_MODE(%%esi)
        jne 1f
        movzwl R_VALUE + V_TYPE(%%esi), %%edx
        cmpl $T_DOUBLE, %%edx
        je 2f
        cmpl $T_FLOAT, %%edx
        ja 9f
        jmp 1f
      2:
        movl R_VALUE + V_PAY(%%esi), %%edx
        pushl %%ecx
        movl %%gs:L_HEAD(%%eax), %%ecx
        movl %%ecx, (%%edx)
        movl %%edx, %%gs:L_HEAD(%%eax)
        incl %%gs:L_COUNT(%%eax)
        popl %%ecx
      1:
        movw $0, R_MODE(%%esi)
        movw $T_BOOLEAN, R_VALUE + V_TYPE(%%esi)
        movl %%ecx, R_VALUE + V_PAY(%%esi)
        GIVE_OWN -R_SIZE
        GIVE_OWN 0
        DROP_OPERANDS
        ret
      .endm
      # to 9f when the divisor xmm1 is a zero of either sign or a NaN,
      # which the handler refuses
      .macro REFUSE_ZERO
        xorpd %%xmm2, %%xmm2
        ucomisd %%xmm2, %%xmm1
        je 9f
      .endm
      # the accumulator's own value becomes eax of the type; the operands
      # (own ints or designations, neither holding heap data) are dropped
      .macro RESULT type
        movw $0, R_MODE(%%esi)
        movw $\type, R_VALUE + V_TYPE(%%esi)
        movl %%eax, R_VALUE + V_PAY(%%esi)
        movw $0, R_MODE(%%edi)
        movw $0, R_MODE - R_SIZE(%%edi)
        subl $2 * R_SIZE, S_TOP(%%esi)
        ret
      .endm
      .macro ARITH name, insn
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        INT_OPERANDS
        movl V_PAY(%%ecx), %%eax
        \insn V_PAY(%%edx), %%eax
        RESULT T_INT
        SLOW \name
      .endm
      # int and double arithmetic
      .macro NUMERIC name, insn, dinsn
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        NUMBER_OPERANDS
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 9f
        movl V_PAY(%%ecx), %%eax
        \insn V_PAY(%%edx), %%eax
        RESULT T_INT
      7:
        LOAD_NUMBERS
        \dinsn %%xmm1, %%xmm0
        DOUBLE_RESULT
        SLOW \name
      .endm
      # the comparison of two ints by their payloads (setcc), or of numbers
      # with a double as doubles (dsetcc on the flags of ucomisd)
      .macro RELATION name, setcc, dsetcc
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        NUMBER_OPERANDS
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 9f
        movl V_PAY(%%ecx), %%eax
        cmpl V_PAY(%%edx), %%eax
        \setcc %%al
        movzbl %%al, %%eax
        RESULT T_BOOLEAN
      7:
        LOAD_NUMBERS
        ucomisd %%xmm1, %%xmm0
        BOOL_RESULT \dsetcc
        SLOW \name
      .endm
      # a quotient of numbers with a double; the int one, with its rules for
      # 0 and -1, stays the handler's
      .globl RStub_DIV
      .hidden RStub_DIV
      RStub_DIV:
        NUMBER_OPERANDS
        jmp 9f
      7:
        LOAD_NUMBERS
        REFUSE_ZERO
        divsd %%xmm1, %%xmm0
        DOUBLE_RESULT
        SLOW DIV
      # destination (designated by the accumulator) op= top: both ints (the
      # int instruction on the destination's payload in eax, or none), or a
      # double destination with an int or a double, computed in its block
      .macro INPLACE name, dinsn, divides=0
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        testw $3, R_MODE(%%esi)
        jz 9f
        movl R_TARGET(%%esi), %%ecx
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        cmpw $T_INT, V_TYPE(%%ecx)
        jne 7f
        cmpw $T_INT, V_TYPE(%%edx)
        jne 9f
        INPLACE_INT_\name
        movw $0, R_MODE(%%edi)
        subl $R_SIZE, S_TOP(%%esi)
        ret
      7:
        cmpw $T_DOUBLE, V_TYPE(%%ecx)
        jne 9f
        cmpw $T_INT, V_TYPE(%%edx)
        jne 1f
        cvtsi2sdl V_PAY(%%edx), %%xmm1
        jmp 2f
      1:
        cmpw $T_DOUBLE, V_TYPE(%%edx)
        jne 9f
        movl V_PAY(%%edx), %%eax
        movsd (%%eax), %%xmm1
      2:
      .if \divides
        REFUSE_ZERO
      .endif
        DLIST 1
        movl V_PAY(%%ecx), %%edx
        movsd (%%edx), %%xmm0
        \dinsn %%xmm1, %%xmm0
        movsd %%xmm0, (%%edx)
        GIVE_OWN 0
        movw $0, R_MODE(%%edi)
        subl $R_SIZE, S_TOP(%%esi)
        ret
        SLOW \name
      .endm
      .macro INPLACE_INT_ADDAS
        movl V_PAY(%%edx), %%eax
        addl %%eax, V_PAY(%%ecx)
      .endm
      .macro INPLACE_INT_SUBAS
        movl V_PAY(%%edx), %%eax
        subl %%eax, V_PAY(%%ecx)
      .endm
      .macro INPLACE_INT_MULAS
        movl V_PAY(%%edx), %%eax
        imull V_PAY(%%ecx), %%eax
        movl %%eax, V_PAY(%%ecx)
      .endm
      # an int quotient (0, -1) stays the handler's
      .macro INPLACE_INT_DIVAS
        jmp 9f
      .endm
      # logic on two booleans: and, or of the payloads as truth values,
      # exclusive or as their difference
      .macro LOGIC name, combine
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        INT_OPERANDS T_BOOLEAN
        cmpl $0, V_PAY(%%ecx)
        setne %%al
        cmpl $0, V_PAY(%%edx)
        setne %%ah
        \combine %%ah, %%al
        movzbl %%al, %%eax
        RESULT T_BOOLEAN
        SLOW \name
      .endm
      LOGIC LAND, andb
      LOGIC LOR, orb
      .globl RStub_LXOR
      .hidden RStub_LXOR
      RStub_LXOR:
        INT_OPERANDS T_BOOLEAN
        movl V_PAY(%%ecx), %%eax
        cmpl V_PAY(%%edx), %%eax
        setne %%al
        movzbl %%al, %%eax
        RESULT T_BOOLEAN
        SLOW LXOR
      # destination = value for simple values on both sides: a temporary is
      # moved (its register left empty), a designated value copied without
      # its class word; then the value register is dropped
      .globl RStub_ASSIGN
      .hidden RStub_ASSIGN
      RStub_ASSIGN:
        testw $3, R_MODE(%%esi)
        jz 9f
        movl R_TARGET(%%esi), %%ecx
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        cmpw $T_FLOAT, V_TYPE(%%edx)
        ja 6f
        cmpw $T_FLOAT, V_TYPE(%%ecx)
        ja 9f
        cmpl %%ecx, %%edx
        je 8f
        movw V_TYPE(%%edx), %%ax
        movw %%ax, V_TYPE(%%ecx)
        movl V_PAY(%%edx), %%eax
        movl %%eax, V_PAY(%%ecx)
        cmpw $0, R_MODE(%%edi)
        jne 8f
        movw V_CLASS(%%edx), %%ax
        movw %%ax, V_CLASS(%%ecx)
        movw $0, V_TYPE(%%edx)
      8:
        movw $0, R_MODE(%%edi)
        subl $R_SIZE, S_TOP(%%esi)
        ret
        # a double value: a double destination keeps its block and takes
        # the number (and an own value's class word), the own value's block
        # going back to the list; a destination with a simple value takes an
        # own double over as it is
      6:
        cmpw $T_DOUBLE, V_TYPE(%%edx)
        jne 9f
        cmpl %%ecx, %%edx
        je 8b
        cmpw $T_DOUBLE, V_TYPE(%%ecx)
        jne 5f
        cmpw $0, R_MODE(%%edi)
        jne 4f
        DLIST 1
      4:
        movl V_PAY(%%edx), %%eax
        movsd (%%eax), %%xmm0
        movl V_PAY(%%ecx), %%eax
        movsd %%xmm0, (%%eax)
        cmpw $0, R_MODE(%%edi)
        jne 8b
        movw V_CLASS(%%edx), %%ax
        movw %%ax, V_CLASS(%%ecx)
        movl RDoubleList, %%eax
        GIVE_OWN 0
        jmp 8b
      5:
        cmpw $T_FLOAT, V_TYPE(%%ecx)
        ja 9f
        cmpw $0, R_MODE(%%edi)
        jne 9f
        movw V_TYPE(%%edx), %%ax
        movw %%ax, V_TYPE(%%ecx)
        movl V_PAY(%%edx), %%eax
        movl %%eax, V_PAY(%%ecx)
        movw V_CLASS(%%edx), %%ax
        movw %%ax, V_CLASS(%%ecx)
        movw $0, V_TYPE(%%edx)
        jmp 8b
        SLOW ASSIGN
      # an element of a Vector that the accumulator designates, by an int
      # index: the accumulator designates the element, the index is dropped
      .globl RStub_SQ
      .hidden RStub_SQ
      RStub_SQ:
        testw $3, R_MODE(%%esi)
        jz 9f
        movl R_TARGET(%%esi), %%ecx
        cmpw $T_VECTOR, V_TYPE(%%ecx)
        jne 9f
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        cmpw $T_INT, V_TYPE(%%edx)
        jne 9f
        movl V_PAY(%%ecx), %%eax
        testl %%eax, %%eax
        jz 9f
        movl V_PAY(%%edx), %%edx
        cmpl VV_DIM(%%eax), %%edx
        jae RStubIndexOut
        movl VV_ELEMENTS(%%eax), %%eax
        leal (%%eax, %%edx, 8), %%eax
        movw $1, R_MODE(%%esi)
        movl %%eax, R_TARGET(%%esi)
        movw $0, R_MODE(%%edi)
        subl $R_SIZE, S_TOP(%%esi)
        ret
        SLOW SQ
      # unary minus of an int (wrapping) or a double (its sign bit flipped,
      # in the accumulator's own block, else in one from the thread's list)
      .globl RStub_MINUS
      .hidden RStub_MINUS
      RStub_MINUS:
        VALUEOF %%esi, %%edx
        movzwl V_TYPE(%%edx), %%eax
        cmpl $T_INT, %%eax
        jne 1f
        movl V_PAY(%%edx), %%eax
        negl %%eax
        movw $0, R_MODE(%%esi)
        movw $T_INT, R_VALUE + V_TYPE(%%esi)
        movl %%eax, R_VALUE + V_PAY(%%esi)
        ret
      1:
        cmpl $T_DOUBLE, %%eax
        jne 9f
        movl V_PAY(%%edx), %%ecx
        cmpw $0, R_MODE(%%esi)
        jne 2f
        xorl $0x80000000, 4(%%ecx)
        ret
      2:
        movsd (%%ecx), %%xmm0
        movl RDoubleList, %%eax
        movl %%gs:L_HEAD(%%eax), %%edx
        testl %%edx, %%edx
        jz 9f
        movl (%%edx), %%ecx
        movl %%ecx, %%gs:L_HEAD(%%eax)
        decl %%gs:L_COUNT(%%eax)
        movsd %%xmm0, (%%edx)
        xorl $0x80000000, 4(%%edx)
        movw $0, R_MODE(%%esi)
        movw $T_DOUBLE, R_VALUE + V_TYPE(%%esi)
        movl %%edx, R_VALUE + V_PAY(%%esi)
        ret
        SLOW MINUS
      # error 8 for an index outside the vector at ecx, then unwind
      .globl RStubIndexOut
      .hidden RStubIndexOut
      RStubIndexOut:
        subl $12, %%esp
        movl %%ecx, 4(%%esp)
        movl %%ebx, (%%esp)
        call RRoutineOutOfVector
        jmp RRoutineUnwind
      # ++ and -- of an int or a double, in place, on the value the
      # accumulator designates or owns (a constant is the handler's, which
      # takes a copy first)
      .macro STEP name, insn, dinsn
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        movzwl R_MODE(%%esi), %%eax
        testl $3, %%eax
        jz 1f
        movl R_TARGET(%%esi), %%edx
        jmp 2f
      1:
        testl %%eax, %%eax
        jnz 9f
        leal R_VALUE(%%esi), %%edx
      2:
        movzwl V_TYPE(%%edx), %%eax
        cmpl $T_INT, %%eax
        jne 3f
        \insn V_PAY(%%edx)
        ret
      3:
        cmpl $T_DOUBLE, %%eax
        jne 9f
        movl V_PAY(%%edx), %%edx
        movsd (%%edx), %%xmm0
        movl $1, %%eax
        cvtsi2sdl %%eax, %%xmm1
        \dinsn %%xmm1, %%xmm0
        movsd %%xmm0, (%%edx)
        ret
        SLOW \name
      .endm
      STEP INC, incl, addsd
      STEP DEC, decl, subsd
      # edx = the value the accumulator holds or designates, when it is of
      # the type and the accumulator's own value holds no heap data (so it
      # may be overwritten); else to 9f
      .macro UNARY_OPERAND type
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        ja 9f
        VALUEOF %%esi, %%edx
        cmpw $\type, V_TYPE(%%edx)
        jne 9f
      .endm
      # the accumulator's own value becomes eax of the type
      .macro OWN_RESULT type
        movw $0, R_MODE(%%esi)
        movw $\type, R_VALUE + V_TYPE(%%esi)
        movl %%eax, R_VALUE + V_PAY(%%esi)
        ret
      .endm
      # ! of a boolean: true unless its payload is exactly 1
      .globl RStub_NOT
      .hidden RStub_NOT
      RStub_NOT:
        UNARY_OPERAND T_BOOLEAN
        xorl %%eax, %%eax
        cmpl $1, V_PAY(%%edx)
        setne %%al
        OWN_RESULT T_BOOLEAN
        SLOW NOT
      # ~ of an int
      .globl RStub_REVERS
      .hidden RStub_REVERS
      RStub_REVERS:
        UNARY_OPERAND T_INT
        movl V_PAY(%%edx), %%eax
        notl %%eax
        OWN_RESULT T_INT
        SLOW REVERS
      # the conversions of an int: to an int (the same number), to a char
      # (its low byte), to a float (rounded to nearest, as the compiler's
      # conversion under SSE2)
      .globl RStub_TOLONG
      .hidden RStub_TOLONG
      RStub_TOLONG:
        UNARY_OPERAND T_INT
        movl V_PAY(%%edx), %%eax
        OWN_RESULT T_INT
        SLOW TOLONG
      .globl RStub_TOCHAR
      .hidden RStub_TOCHAR
      RStub_TOCHAR:
        UNARY_OPERAND T_INT
        movzbl V_PAY(%%edx), %%eax
        OWN_RESULT T_CHAR
        SLOW TOCHAR
      .globl RStub_TOFLOAT
      .hidden RStub_TOFLOAT
      RStub_TOFLOAT:
        UNARY_OPERAND T_INT
        cvtsi2ssl V_PAY(%%edx), %%xmm0
        movd %%xmm0, %%eax
        OWN_RESULT T_FLOAT
        SLOW TOFLOAT
      # unary + changes no value that is not an instance, a pointer or a
      # reference (those may define it)
      .globl RStub_PLUS
      .hidden RStub_PLUS
      RStub_PLUS:
        VALUEOF %%esi, %%edx
        testw $G_DISPATCH, V_TYPE(%%edx)
        jnz 9f
        ret
        SLOW PLUS
      # the remainder of two ints; a divisor of 0 (error 10) or -1 is the
      # handler's
      .globl RStub_REST
      .hidden RStub_REST
      RStub_REST:
        INT_OPERANDS
        movl V_PAY(%%ecx), %%eax
        movl V_PAY(%%edx), %%ecx
        testl %%ecx, %%ecx
        jz 9f
        cmpl $-1, %%ecx
        je 9f
        cltd
        idivl %%ecx
        movl %%edx, %%eax
        RESULT T_INT
        SLOW REST
      # <> of two ints: -1, 0 or 1
      .globl RStub_CMP
      .hidden RStub_CMP
      RStub_CMP:
        INT_OPERANDS
        movl V_PAY(%%ecx), %%eax
        cmpl V_PAY(%%edx), %%eax
        setg %%al
        setl %%cl
        movzbl %%al, %%eax
        movzbl %%cl, %%ecx
        subl %%ecx, %%eax
        RESULT T_INT
        SLOW CMP
      # destination (designated by the accumulator) op= top for two ints; any
      # other pair is the handler's
      .macro INPLACE_INT name
      .globl RStub_\name
      .hidden RStub_\name
      RStub_\name:
        testw $3, R_MODE(%%esi)
        jz 9f
        movl R_TARGET(%%esi), %%ecx
        movl S_TOP(%%esi), %%edi
        VALUEOF %%edi, %%edx
        cmpw $T_INT, V_TYPE(%%ecx)
        jne 9f
        cmpw $T_INT, V_TYPE(%%edx)
        jne 9f
        INPLACE_INT_\name
        movw $0, R_MODE(%%edi)
        subl $R_SIZE, S_TOP(%%esi)
        ret
        SLOW \name
      .endm
      .macro INPLACE_INT_BANDAS
        movl V_PAY(%%edx), %%eax
        andl %%eax, V_PAY(%%ecx)
      .endm
      .macro INPLACE_INT_BORAS
        movl V_PAY(%%edx), %%eax
        orl %%eax, V_PAY(%%ecx)
      .endm
      .macro INPLACE_INT_BXORAS
        movl V_PAY(%%edx), %%eax
        xorl %%eax, V_PAY(%%ecx)
      .endm
      # a divisor of 0 or -1 is the handler's; edi is reloaded after the
      # division, which needs edx
      .macro INPLACE_INT_RESTAS
        movl V_PAY(%%edx), %%edi
        testl %%edi, %%edi
        jz 9f
        cmpl $-1, %%edi
        je 9f
        movl V_PAY(%%ecx), %%eax
        cltd
        idivl %%edi
        movl %%edx, V_PAY(%%ecx)
        movl S_TOP(%%esi), %%edi
      .endm
      INPLACE_INT BANDAS
      INPLACE_INT BORAS
      INPLACE_INT BXORAS
      INPLACE_INT RESTAS
      NUMERIC ADD, addl, addsd
      NUMERIC SUB, subl, subsd
      NUMERIC MUL, imull, mulsd
      ARITH BAND, andl
      ARITH BOR, orl
      ARITH BXOR, xorl
      RELATION LW, setl, setb
      RELATION GR, setg, seta
      RELATION LWEQ, setle, setbe
      RELATION GREQ, setge, setae
      RELATION EQ, sete, sete
      RELATION NEQ, setne, setne
      INPLACE ADDAS, addsd
      INPLACE SUBAS, subsd
      INPLACE MULAS, mulsd
      INPLACE DIVAS, divsd, 1

      .popsection

      # ================================================================ fragments
      # Pieces of the fast path of a fused instruction group (RFUSE.cpp):
      # the generator strings them together before the group's own
      # templates, which run when a check fails (a slow exit jumps to them).
      .pushsection .data.zk_fragments,"aw"
      .macro FBEGIN name
        .globl zf_\name
        .hidden zf_\name
      zf_\name:
      .endm
      .macro FEND name
        .globl zf_\name\()_end
        .hidden zf_\name\()_end
      zf_\name\()_end:
      .endm
      .macro FHOLE name, n
        .globl zf_\name\()_p\n
        .hidden zf_\name\()_p\n
        .set zf_\name\()_p\n, . - 4
      .endm
      # a conditional rel32 jump (condition byte cc) to the slow part
      .macro JSLOW name, n, cc
        .byte 0x0F, \cc
        .long 0
        FHOLE \name, \n
      .endm

      # the accumulator's own value holds no heap data
      FBEGIN ACC
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        JSLOW ACC, 0, 0x87
      FEND ACC
      # reg = the int value of a frame register (its value offset a hole)
      .macro FVAR name, reg
      FBEGIN \name
        movl S_FRAME(%%esi), \reg
        leal 0xABCD(\reg), \reg
        FHOLE \name, 0
        cmpw $0, R_MODE - R_VALUE(\reg)
        je 1f
        movl R_TARGET - R_VALUE(\reg), \reg
      1:
        cmpw $T_INT, V_TYPE(\reg)
        JSLOW \name, 1, 0x85
      FEND \name
      .endm
      # reg = the int value of a parameter (its slot a hole)
      .macro FPAR name, reg
      FBEGIN \name
        movl $0xABCD, %%eax
        FHOLE \name, 0
        subl S_EXTRA(%%esi), %%eax
        imull $R_SIZE, %%eax, %%eax
        addl S_FRAME(%%esi), %%eax
        leal R_VALUE(%%eax), \reg
        cmpw $0, R_MODE(%%eax)
        je 1f
        movl R_TARGET(%%eax), \reg
      1:
        cmpw $T_INT, V_TYPE(\reg)
        JSLOW \name, 1, 0x85
      FEND \name
      .endm
      FVAR LVAR, %%ecx
      FPAR LPAR, %%ecx
      FVAR RVAR, %%edx
      FPAR RPAR, %%edx
      # ecx = the accumulator's own int
      FBEGIN LACC
        cmpw $0, R_MODE(%%esi)
        JSLOW LACC, 0, 0x85
        cmpw $T_INT, R_VALUE + V_TYPE(%%esi)
        JSLOW LACC, 1, 0x85
        leal R_VALUE(%%esi), %%ecx
      FEND LACC
      # eax = left (at ecx) op right (an immediate hole, or at edx)
      .macro FARITH name, insn
      FBEGIN K_\name
        movl V_PAY(%%ecx), %%eax
        \insn $0xABCD, %%eax
        FHOLE K_\name, 0
      FEND K_\name
      FBEGIN M_\name
        movl V_PAY(%%ecx), %%eax
        \insn V_PAY(%%edx), %%eax
      FEND M_\name
      .endm
      .macro FREL name, setcc
      FBEGIN K_\name
        movl V_PAY(%%ecx), %%eax
        cmpl $0xABCD, %%eax
        FHOLE K_\name, 0
        \setcc %%al
        movzbl %%al, %%eax
      FEND K_\name
      FBEGIN M_\name
        movl V_PAY(%%ecx), %%eax
        cmpl V_PAY(%%edx), %%eax
        \setcc %%al
        movzbl %%al, %%eax
      FEND M_\name
      .endm
      FARITH ADD, addl
      FARITH SUB, subl
      FARITH MUL, imull
      FARITH BAND, andl
      FARITH BOR, orl
      FARITH BXOR, xorl
      FREL LW, setl
      FREL GR, setg
      FREL LWEQ, setle
      FREL GREQ, setge
      FREL EQ, sete
      FREL NEQ, setne
      # the remainder by a constant that is neither 0 nor -1
      FBEGIN K_REST
        movl V_PAY(%%ecx), %%eax
        movl $0xABCD, %%edi
        FHOLE K_REST, 0
        cltd
        idivl %%edi
        movl %%edx, %%eax
      FEND K_REST
      # the accumulator's own value becomes eax as an int or a boolean
      FBEGIN INT
        movw $0, R_MODE(%%esi)
        movw $T_INT, R_VALUE + V_TYPE(%%esi)
        movl %%eax, R_VALUE + V_PAY(%%esi)
      FEND INT
      FBEGIN BOOL
        movw $0, R_MODE(%%esi)
        movw $T_BOOLEAN, R_VALUE + V_TYPE(%%esi)
        movl %%eax, R_VALUE + V_PAY(%%esi)
      FEND BOOL
      # to the end of the group, or (the hand-over test first) to the target
      FBEGIN TJ
        testl %%eax, %%eax
        .byte 0x0F, 0x84
        .long 0
        FHOLE TJ, 0
        POLL
        .byte 0xE9
        .long 0
        FHOLE TJ, 1
      FEND TJ
      FBEGIN FJ
        testl %%eax, %%eax
        .byte 0x0F, 0x85
        .long 0
        FHOLE FJ, 0
        POLL
        .byte 0xE9
        .long 0
        FHOLE FJ, 1
      FEND FJ
      FBEGIN END
        .byte 0xE9
        .long 0
        FHOLE END, 0
      FEND END
      # a frame variable holding an int op= an int constant; the accumulator
      # then designates the variable
      .macro FINPLACE name, insn
      FBEGIN \name
        movl S_FRAME(%%esi), %%edx
        leal 0xABCD(%%edx), %%edx
        FHOLE \name, 0
        cmpw $0, R_MODE - R_VALUE(%%edx)
        je 1f
        movl R_TARGET - R_VALUE(%%edx), %%edx
      1:
        cmpw $T_INT, V_TYPE(%%edx)
        JSLOW \name, 1, 0x85
        \insn $0xABCD, V_PAY(%%edx)
        FHOLE \name, 2
        cmpw $0, R_MODE(%%esi)
        jne 2f
        movw $0, R_VALUE + V_TYPE(%%esi)
      2:
        movw $1, R_MODE(%%esi)
        movl %%edx, R_TARGET(%%esi)
      FEND \name
      .endm
      FINPLACE ADDAS, addl
      FINPLACE SUBAS, subl

      # ---- the double path of a group, tried when the int one fails:
      # xmm0 = the left operand and xmm1 = the right one as doubles (ints
      # convert exactly), ecx and edx their types
      .macro DNUMBER name, at, xmm, treg, n
        movzwl V_TYPE(\at), \treg
        cmpl $T_INT, \treg
        jne 2f
        cvtsi2sdl V_PAY(\at), \xmm
        jmp 3f
      2:
        cmpl $T_DOUBLE, \treg
        JSLOW \name, \n, 0x85
        movl V_PAY(\at), %%eax
        movsd (%%eax), \xmm
      3:
      .endm
      .macro DVAR name, xmm, treg
      FBEGIN \name
        movl S_FRAME(%%esi), %%eax
        leal 0xABCD(%%eax), %%eax
        FHOLE \name, 0
        cmpw $0, R_MODE - R_VALUE(%%eax)
        je 1f
        movl R_TARGET - R_VALUE(%%eax), %%eax
      1:
        DNUMBER \name, %%eax, \xmm, \treg, 1
      FEND \name
      .endm
      .macro DPAR name, xmm, treg
      FBEGIN \name
        movl $0xABCD, %%eax
        FHOLE \name, 0
        subl S_EXTRA(%%esi), %%eax
        imull $R_SIZE, %%eax, %%eax
        addl S_FRAME(%%esi), %%eax
        cmpw $0, R_MODE(%%eax)
        je 1f
        movl R_TARGET(%%eax), %%eax
        jmp 4f
      1:
        leal R_VALUE(%%eax), %%eax
      4:
        DNUMBER \name, %%eax, \xmm, \treg, 1
      FEND \name
      .endm
      DVAR DLVAR, %%xmm0, %%ecx
      DPAR DLPAR, %%xmm0, %%ecx
      DVAR DRVAR, %%xmm1, %%edx
      DPAR DRPAR, %%xmm1, %%edx
      # the left operand is the accumulator's own number
      FBEGIN DLACC
        cmpw $0, R_MODE(%%esi)
        JSLOW DLACC, 0, 0x85
        leal R_VALUE(%%esi), %%eax
        DNUMBER DLACC, %%eax, %%xmm0, %%ecx, 1
      FEND DLACC
      # the right operand is an int constant
      FBEGIN DK
        movl $0xABCD, %%eax
        FHOLE DK, 0
        cvtsi2sdl %%eax, %%xmm1
        movl $T_INT, %%edx
      FEND DK
      # at least one of them is a double (two ints are the int path's)
      FBEGIN DONE
        orl %%ecx, %%edx
        testl $T_DOUBLE, %%edx
        JSLOW DONE, 0, 0x84
      FEND DONE
      # the accumulator's own value is a double or holds no heap data
      FBEGIN DACC
        cmpw $0, R_MODE(%%esi)
        jne 1f
        cmpw $T_DOUBLE, R_VALUE + V_TYPE(%%esi)
        je 1f
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        JSLOW DACC, 0, 0x87
      1:
      FEND DACC
      .macro FDARITH name, insn
      FBEGIN D_\name
        \insn %%xmm1, %%xmm0
      FEND D_\name
      .endm
      FDARITH ADD, addsd
      FDARITH SUB, subsd
      FDARITH MUL, mulsd
      # a zero divisor of either sign or a NaN is the handler's error
      FBEGIN D_DIV
        xorpd %%xmm2, %%xmm2
        ucomisd %%xmm2, %%xmm1
        JSLOW D_DIV, 0, 0x84
        divsd %%xmm1, %%xmm0
      FEND D_DIV
      # eax = the comparison (a NaN takes the handler's rule)
      .macro FDREL name, setcc
      FBEGIN D_\name
        ucomisd %%xmm1, %%xmm0
        JSLOW D_\name, 0, 0x8A
        \setcc %%al
        movzbl %%al, %%eax
      FEND D_\name
      .endm
      FDREL LW, setb
      FDREL GR, seta
      FDREL LWEQ, setbe
      FDREL GREQ, setae
      FDREL EQ, sete
      FDREL NEQ, setne
      # the accumulator's own value becomes the double xmm0: in the block of
      # the double it holds, else in one from the thread's list
      FBEGIN DSTORE
        cmpw $0, R_MODE(%%esi)
        jne 1f
        cmpw $T_DOUBLE, R_VALUE + V_TYPE(%%esi)
        jne 1f
        movl R_VALUE + V_PAY(%%esi), %%edx
        jmp 2f
      1:
        movl RDoubleList, %%eax
        movl %%gs:L_HEAD(%%eax), %%edx
        testl %%edx, %%edx
        JSLOW DSTORE, 0, 0x84
        movl (%%edx), %%ecx
        movl %%ecx, %%gs:L_HEAD(%%eax)
        decl %%gs:L_COUNT(%%eax)
        movw $0, R_MODE(%%esi)
        movw $T_DOUBLE, R_VALUE + V_TYPE(%%esi)
        movl %%edx, R_VALUE + V_PAY(%%esi)
      2:
        movsd %%xmm0, (%%edx)
      FEND DSTORE
      # a simple own value of the accumulator moves into a frame variable
      # holding a simple value; the accumulator then designates it
      FBEGIN ASSIGN
        cmpw $0, R_MODE(%%esi)
        JSLOW ASSIGN, 0, 0x85
        cmpw $T_FLOAT, R_VALUE + V_TYPE(%%esi)
        JSLOW ASSIGN, 1, 0x87
        movl S_FRAME(%%esi), %%edx
        leal 0xABCD(%%edx), %%edx
        FHOLE ASSIGN, 2
        cmpw $0, R_MODE - R_VALUE(%%edx)
        je 1f
        movl R_TARGET - R_VALUE(%%edx), %%edx
      1:
        cmpw $T_FLOAT, V_TYPE(%%edx)
        JSLOW ASSIGN, 3, 0x87
        movw R_VALUE + V_TYPE(%%esi), %%ax
        movw %%ax, V_TYPE(%%edx)
        movl R_VALUE + V_PAY(%%esi), %%eax
        movl %%eax, V_PAY(%%edx)
        movw R_VALUE + V_CLASS(%%esi), %%ax
        movw %%ax, V_CLASS(%%edx)
        movw $0, R_VALUE + V_TYPE(%%esi)
        movw $1, R_MODE(%%esi)
        movl %%edx, R_TARGET(%%esi)
      FEND ASSIGN
      .popsection

      .pushsection .data.zk_rel,"aw"
      .globl zk_rel_end
      .hidden zk_rel_end
      zk_rel_end:
      .popsection
      )ASM"
      :
      : [acc] "i"(RNative::kAccumulator), [top] "i"(RNative::kTop), [frame] "i"(RNative::kFrameBase),
        [code] "i"(RNative::kCurCode), [extra] "i"(RNative::kExtraArgs), [self] "i"(RNative::kThisObject),
        [err] "i"(RNative::kErrorStatus), [end] "i"(RNative::kEndFlag), [brk] "i"(RNative::kBreakStatus),
        [mode] "i"(RNative::kMode), [value] "i"(RNative::kValue), [target] "i"(RNative::kTarget),
        [rsize] "i"(RNative::kRegisterSize), [vtype] "i"(RNative::kType), [vpay] "i"(RNative::kPayload),
        [vclass] "i"(RNative::kClassID),
        [consts] "i"(RNative::kConstants), [oself] "i"(RNative::kSelf),
        [vdim] "i"(RNative::kVectorDim), [velements] "i"(RNative::kVectorElements), [tvector] "i"(ZV_VECTOR), [errmethod] "i"(ERR_MUST_BE_METHOD),
        [errpointer] "i"(ERR_MUST_BE_POINTER), [errboolean] "i"(ERR_MUST_BE_BOOLEAN), [pending] "i"(kErrorPending),
        [tbool] "i"(ZV_BOOLEAN), [tint] "i"(ZV_INT), [tfloat] "i"(ZV_FLOAT), [tpointer] "i"(ZV_POINTER),
        [gowning] "i"(ZVG_OWNING));
}

// ---------------------------------------------------------------- the table

#define TEMPLATE_SYMBOLS(name) extern const uint8_t zt_##name[], zt_##name##_end[];
// HOLE sets this symbol to the address of the placeholder's first byte, four bytes before the
// point where the macro stands. Declaring it as an array of unknown size makes the bare name an
// address, with no load from the template. In LDVAR the instruction is one opcode byte followed by
// the 32-bit immediate, so zt_LDVAR_p0 lies one byte after zt_LDVAR.
#define TEMPLATE_HOLES1(name) extern const uint8_t zt_##name##_p0[];
// Numbers follow the order of the placeholders in the template, not the order of the C++
// parameters. The two global-variable templates use the pair differently from the handler calls:
// their p0 is an address displacement inside leal and their p1 an immediate loaded into eax on the
// slow branch.
#define TEMPLATE_HOLES2(name) extern const uint8_t zt_##name##_p0[], zt_##name##_p1[];
// Needed by the three-operand handler calls, whose placeholders all lie in movl instructions that
// store an immediate into the outgoing area.
#define TEMPLATE_HOLES3(name) extern const uint8_t zt_##name##_p0[], zt_##name##_p1[], zt_##name##_p2[];

// Every template: name, patch count and patch rules. The table lists them by
// kind; the generator sorts it by opcode.
#define NO_OPERAND(X) \
  X(ENTER) X(NOP) X(ONEOPERAND) X(TWOOPERAND) X(THREEOPERAND) X(END) X(TRETURN) X(CRETURN) X(ROLLBACK) \
  X(PUSH) X(PUSHTHIS) X(LDTHIS) X(TAKEREF) X(BYADDR)
// In this group the jump templates spell their opcodes as bytes (E9, or 0F 85) followed by a zero
// .long. Written as a mnemonic with a nearby target, the assembler could pick the two-byte short
// form, which has no 32-bit field to patch. ONERROR differs from them: its field ends up in the
// frame's target slot, and RRoutineUnwind jumps through that slot, so it must finally hold an
// absolute address and not a displacement, with -1 kept for "no handler".
#define ONE_OPERAND(X)                                                                                         \
  X(LDVAR) X(PUSHVAR) X(LDTHISMEMBER) X(PUSHTHISMEMBER) X(LDCONST) X(PUSHCONST) X(LDPARVAR) X(PUSHPARVAR) \
  X(JMP) X(TJMP) X(FJMP) X(ONERROR)
// Placeholder 0 locates a frame register. When that register's mode is 1, its target is used at
// once and placeholder 1 is not looked at; otherwise placeholder 1 is passed in eax as the slot
// number for RRoutineLoadGlobal or RRoutinePushGlobal. Both must therefore describe the same
// global, or the fast and the slow branch would reach different variables.
#define TWO_OPERAND(X) X(LDGLOBVAR) X(PUSHGLOBVAR)

// The handler lists pass two arguments per entry, so the macro has to accept the handler as well,
// although a declaration needs only the name. It serves the entries without an operand, both the
// direct handler calls and those with a shared routine.
#define NAME_ONLY(name, handler) TEMPLATE_SYMBOLS(name)
// The number at the end of these names is the number of operands of the list it is applied to.
// Moving an instruction to another list changes its declarations, its assembler macro and its
// table row together, because all three are generated from the same entry.
#define NAME_ONLY1(name, handler) TEMPLATE_SYMBOLS(name) TEMPLATE_HOLES1(name)
// Declares p0 and p1 for an entry of the two-operand list, matching the two HOLE lines in the
// assembler macro H2.
#define NAME_ONLY2(name, handler) TEMPLATE_SYMBOLS(name) TEMPLATE_HOLES2(name)
// Declares p0 to p2, matching the three HOLE lines in the assembler macro H3.
#define NAME_ONLY3(name, handler) TEMPLATE_SYMBOLS(name) TEMPLATE_HOLES3(name)
// The twin of NAME_ONLY1 for the lists in this file, which pass a name and no handler. The two
// shapes cannot share one macro because the preprocessor checks the number of arguments.
#define ONE_SYMBOLS(name) TEMPLATE_SYMBOLS(name) TEMPLATE_HOLES1(name)
// The twin of NAME_ONLY2 for the same reason, used for the two global-variable templates.
#define TWO_SYMBOLS(name) TEMPLATE_SYMBOLS(name) TEMPLATE_HOLES2(name)

extern "C" {
// These declarations and the labels that TBEGIN, TEND and HOLE make global meet only by spelling.
// A table row whose name has no declaration here fails to compile; a declared name that the table
// uses but the assembler source does not define fails at link time. A new hand-written template
// therefore needs its assembler text, an entry in one of the three lists above and a row in
// RTemplates.
NO_OPERAND(TEMPLATE_SYMBOLS)
ONE_OPERAND(ONE_SYMBOLS)
TWO_OPERAND(TWO_SYMBOLS)
RNATIVE_CALLS0(NAME_ONLY)
RNATIVE_STUBS0(NAME_ONLY)
RNATIVE_CALLS1(NAME_ONLY1)
RNATIVE_CALLS2(NAME_ONLY2)
RNATIVE_CALLS3(NAME_ONLY3)
extern const uint32_t zk_rel_begin[], zk_rel_end[];
}

namespace {

// Turns the address of a placeholder into its distance from the template's start, which is also
// its distance from the start of any copy. Both pointers must belong to the same template; the
// result then fits 16 bits as long as the template's length does. For LDVAR it is 1, for the first
// placeholder of a one-operand handler call 4, after the opcode, the two addressing bytes and the
// displacement.
uint16_t Position(const uint8_t* start, const uint8_t* hole) { return (uint16_t)(hole - start); }

// The patch rules: the value written for an operand x is
// Base + (x + Addend) * Multiplier.
RPatch Plain(const uint8_t* start, const uint8_t* hole) { return {Position(start, hole), 0, 1, 0}; }
// The byte offset from the frame base of a field of frame register 5 + x.
RPatch FrameField(const uint8_t* start, const uint8_t* hole, int32_t field) {
  // The initializer is position, addend, multiplier, base, so the patched number is field + (x +
  // kFrameHeader) * 14. With a header of 5 registers, x = 2 gives 7 * 14 = 98 for the register
  // itself (field 0, the global templates), 100 for its value (LDVAR) and 108 for its target
  // (LDTHISMEMBER). The shared routines then step back from the field they were given to reach the
  // mode word, by 2 from a value and by 10 from a target, so the field chosen here must suit the
  // routine the template calls.
  return {Position(start, hole), kFrameHeader, RNative::kRegisterSize, field};
}
// Scales a constant's index to its byte offset, since the pool is addressed as an array of 8-byte
// values: index 3 becomes 24. The shared routine adds the pool's address, read from the current
// code at run time, so the copied template does not depend on where the pool lies. The place is
// then designated in mode 4, which has neither of the bits the in-place operations test with 3, so
// an assignment, a compound assignment or an increment on a constant goes to its handler.
RPatch Constant(const uint8_t* start, const uint8_t* hole) {
  return {Position(start, hole), 0, (int32_t)sizeof(Variable), 0};
}

// Builds one row. Patches that are not passed are value-initialized to all zeros, and only the
// count tells a real patch from such a filler: a zero patch would otherwise look like a rule for
// position 0. The patches must be given in placeholder order, because nothing here checks a
// position against its number.
RTemplate Make(int32_t op, const uint8_t* start, const uint8_t* end, int32_t count, RPatch a = {}, RPatch b = {},
               RPatch c = {}) {
  // The length is the distance between the two labels. No alignment directive stands between them,
  // so a copy ends right behind its last instruction and a template that does not leave the
  // function simply runs on into whatever is placed after it; LDGLOBVAR even jumps to its own end
  // label for that. The cast is explicit because brace initialization refuses a narrowing
  // conversion, and it limits a template to 65535 bytes.
  return {op, start, (uint16_t)(end - start), count, {a, b, c}};
}

// One name is pasted into the opcode BC_name and the labels zt_name and zt_name_end, so the three
// spellings must agree. The count is -1 and not 0 for a template without patches, and a loop up to
// the count runs zero times only if it compares as signed.
#define T0(name) Make(BC_##name, zt_##name, zt_##name##_end, -1)
// The rule is a finished patch, so the caller chooses how the operand is scaled. The macro cannot
// derive the rule from the name: LDVAR, LDCONST and LDPARVAR each have a single placeholder but
// need a frame offset, a pool offset and the bare number.
#define T1(name, rule) Make(BC_##name, zt_##name, zt_##name##_end, 1, rule)
// The comma belongs to the row because the lists put nothing between their entries; the one left
// after the last row is allowed in an initializer list. The macro serves both lists of
// instructions without operands, since a call of a handler and a call of a shared routine look
// alike to the generator: no patches, only references to move.
#define ROW_H0(name, handler) T0(name),
// The placeholder is the immediate of the instruction that stores the argument at 4(%esp). That
// instruction has four bytes before the immediate, so the patch position is 4 for the whole list.
// The operand is handed to the handler unscaled.
#define ROW_H1(name, handler) T1(name, Plain(zt_##name, zt_##name##_p0)),
// The two stores are 8 bytes long each, with their immediates at 4 and 12. The first patch is the
// handler's last parameter: for Message-like reversed order think of the stack, where the store to
// 8(%esp) comes first in the code but is the later argument of the call.
#define ROW_H2(name, handler) \
  Make(BC_##name, zt_##name, zt_##name##_end, 2, Plain(zt_##name, zt_##name##_p0), Plain(zt_##name, zt_##name##_p1)),
// Three stores of 8 bytes each put the immediates at 4, 12 and 20, for the arguments at 12(%esp),
// 8(%esp) and 4(%esp). The patches are listed by placeholder number, so the first one again
// belongs to the handler's last parameter.
#define ROW_H3(name, handler)                                                                              \
  Make(BC_##name, zt_##name, zt_##name##_end, 3, Plain(zt_##name, zt_##name##_p0),                        \
       Plain(zt_##name, zt_##name##_p1), Plain(zt_##name, zt_##name##_p2)),

}  // namespace

// The rows stand here by kind, while RRelocateTemplate and the reference table take the opcode as
// an index. The table must therefore be sorted, which is why it is not const, before anything is
// looked up by opcode. The lengths and positions are differences between labels that only the
// linker knows, so the rows are filled by a dynamic initializer and must not be read earlier
// during start-up. LDPARVAR and PUSHPARVAR take the bare slot number because their shared routine
// subtracts the run-time count of extra arguments before it multiplies by the register size.
RTemplate RTemplates[kTemplateCount] = {
    T0(ENTER),
    T0(NOP),
    T0(ONEOPERAND),
    T0(TWOOPERAND),
    T0(THREEOPERAND),
    T0(END),
    T0(TRETURN),
    T0(CRETURN),
    T0(ROLLBACK),
    T1(JMP, Plain(zt_JMP, zt_JMP_p0)),
    T1(TJMP, Plain(zt_TJMP, zt_TJMP_p0)),
    T1(FJMP, Plain(zt_FJMP, zt_FJMP_p0)),
    T1(ONERROR, Plain(zt_ONERROR, zt_ONERROR_p0)),
    T1(LDVAR, FrameField(zt_LDVAR, zt_LDVAR_p0, RNative::kValue)),
    T1(PUSHVAR, FrameField(zt_PUSHVAR, zt_PUSHVAR_p0, RNative::kValue)),
    T1(LDTHISMEMBER, FrameField(zt_LDTHISMEMBER, zt_LDTHISMEMBER_p0, RNative::kTarget)),
    T1(PUSHTHISMEMBER, FrameField(zt_PUSHTHISMEMBER, zt_PUSHTHISMEMBER_p0, RNative::kTarget)),
    T1(LDCONST, Constant(zt_LDCONST, zt_LDCONST_p0)),
    T1(PUSHCONST, Constant(zt_PUSHCONST, zt_PUSHCONST_p0)),
    T1(LDPARVAR, Plain(zt_LDPARVAR, zt_LDPARVAR_p0)),
    T1(PUSHPARVAR, Plain(zt_PUSHPARVAR, zt_PUSHPARVAR_p0)),
    Make(BC_LDGLOBVAR, zt_LDGLOBVAR, zt_LDGLOBVAR_end, 2, FrameField(zt_LDGLOBVAR, zt_LDGLOBVAR_p0, 0),
         Plain(zt_LDGLOBVAR, zt_LDGLOBVAR_p1)),
    Make(BC_PUSHGLOBVAR, zt_PUSHGLOBVAR, zt_PUSHGLOBVAR_end, 2, FrameField(zt_PUSHGLOBVAR, zt_PUSHGLOBVAR_p0, 0),
         Plain(zt_PUSHGLOBVAR, zt_PUSHGLOBVAR_p1)),
    T0(PUSH),
    T0(PUSHTHIS),
    T0(LDTHIS),
    T0(TAKEREF),
    T0(BYADDR),
    RNATIVE_STUBS0(ROW_H0) RNATIVE_CALLS0(ROW_H0) RNATIVE_CALLS1(ROW_H1) RNATIVE_CALLS2(ROW_H2)
        RNATIVE_CALLS3(ROW_H3)};

// ---------------------------------------------------------------- the calls out of the templates

namespace {
// Per opcode, the positions of the rel32 fields that reach out of the
// template (calls and jumps to shared routines and routines).
enum { kMostReferences = 8 };
// One record per template. A template may hold at most kMostReferences calls and jumps that leave
// it; the present ones need far fewer, for example two in a handler call (the call itself and the
// jump to RRoutineUnwind) and one in an operation template.
struct RReferences {
  // The number of valid entries in Positions; the entries behind it carry no meaning.
  uint8_t Count;
  // Byte offsets from the template's start to the first byte of a rel32 field, behind its opcode.
  // Sixteen bits are enough because a template's length is itself kept in sixteen. Being offsets,
  // they apply to the template and to any copy of it alike.
  uint16_t Positions[kMostReferences];
};
// Runs parallel to RTemplates: entry k describes the template in row k at the moment of linking.
// Before RLinkTemplates has run all counts are zero, and a relocation would then leave the fields
// of a copy unchanged without any sign of it.
RReferences References[kTemplateCount];
}  // namespace

// Sorts the flat list of reference addresses, which the XREF macro collected, into one record per
// template. It has to run after RTemplates has been sorted, because the records are stored under
// the row number and read back by opcode, and before the first template is copied. Sorting the
// table afterwards would pair each template with the references of another one.
void RLinkTemplates() {
  // Takes the rows one after the other and scans the whole address list for each. The product of
  // the two lengths is small, and no order of the list entries or of the templates in memory has
  // to be assumed.
  for (int32_t k = 0; k < kTemplateCount; k++) {
    // Only the start address and the length of the row are used here; the patch rules play no
    // part, since operand placeholders are not in the reference list.
    const RTemplate& t = RTemplates[k];
    RReferences& refs = References[k];
    // Starting again from zero lets the function be repeated, for instance after the rows have
    // changed places, without adding the same positions twice.
    refs.Count = 0;
    // The two bounds are labels that the assembler source places in the list's section before the
    // first and after the last recorded reference. The range also covers the references of the
    // fragments: TJ and FJ contain a poll, and thus a recorded call. Those addresses lie in no
    // template and drop out at the range test below.
    for (const uint32_t* at = zk_rel_begin; at < zk_rel_end; at++) {
      // Each entry is the absolute address of a rel32 field, written as the position right behind
      // the instruction minus 4. It is a 32-bit number because the list was laid down with .long;
      // the step through uintptr_t makes it a pointer again.
      const uint8_t* field = reinterpret_cast<const uint8_t*>((uintptr_t)*at);
      // All four bytes of the field must lie inside the template, hence the + 4 in the upper test.
      // Templates do not overlap, so an address is taken by at most one row. The last condition
      // keeps the index inside Positions.
      if (field >= t.Code && field + 4 <= t.Code + t.Length && refs.Count < kMostReferences)
        refs.Positions[refs.Count++] = (uint16_t)(field - t.Code);
    }
  }
}

// Corrects the outgoing calls and jumps of a template copy. A rel32 counts from the end of its
// field, so when the field moves and its target stays, the number must change by the opposite of
// the move. The copy must still hold the template's original numbers: a second call would shift
// them again. The result is right for code that runs at this very address, and bytes moved later
// need another correction. Jumps inside the template and operand placeholders are left alone.
void RRelocateTemplate(int32_t op, uint8_t* copy) {
  // The row supplies the address for which the stored displacements were computed, so it must be
  // the template these bytes were copied from.
  const RTemplate& t = RTemplates[op];
  // The record under the same index as the row, which holds only if RLinkTemplates ran on the
  // table in its present order.
  const RReferences& refs = References[op];
  // Original address minus copy address, modulo 2^32. Example: a template at 0x1000 calls 0x5000
  // through a field at offset 4, so the field holds 0x5000 - 0x1008 = 0x3FF8. For a copy at 0x3000
  // the distance is 0xFFFFE000, the sum wraps to 0x1FF8, and 0x3008 + 0x1FF8 is 0x5000 again.
  uint32_t distance = (uint32_t)((uintptr_t)t.Code - (uintptr_t)copy);
  // Runs only over the recorded fields; a template without outgoing references, such as TAKEREF,
  // has a count of 0 and is left as copied.
  for (int i = 0; i < refs.Count; i++) {
    // The field may start at any byte, since instructions are not aligned, so it is read and
    // written bytewise and not through a 32-bit pointer.
    uint8_t* at = copy + refs.Positions[i];
    // Puts the little-endian field together with the lowest byte first. Each byte is widened to an
    // unsigned 32-bit number before the shift; a plain byte would be promoted to a signed int, and
    // shifting a high byte by 24 could run into its sign bit.
    uint32_t value = (uint32_t)at[0] | (uint32_t)at[1] << 8 | (uint32_t)at[2] << 16 | (uint32_t)at[3] << 24;
    // Unsigned addition wraps, which is what a displacement needs: a backward target is a large
    // unsigned number here and the same bits mean a negative distance to the processor.
    value += distance;
    // Writes the sum back in the same byte order; 0x1FF8 from the example above becomes F8 1F 00
    // 00. The loop shifts by 0, 8, 16 and 24, and the cast keeps the low byte of each result.
    for (int b = 0; b < 4; b++) at[b] = (uint8_t)(value >> (8 * b));
  }
}

// Gives code outside this file the number of outgoing references without exposing the record type.
// The opcode is used as an index without a check and must be below kTemplateCount.
int32_t RTemplateReferenceCount(int32_t op) { return References[op].Count; }
// The index must lie between 0 and the count above minus 1, since no range is tested. The answer
// is an offset from the template's start, so adding the address of a copy gives the field in that
// copy.
uint16_t RTemplateReference(int32_t op, int32_t i) { return References[op].Positions[i]; }

// The rows written out above, and one per entry of the handler lists.
#define COUNT_ROW(name, handler) +1
// COUNT_ROW turns each list entry into +1, so the lists can follow one another without an operator
// between them. The 28 are the hand-written rows: 14 without a placeholder, 12 with one and 2 with
// two. The lists add 37, 18, 19, 7 and 1, which makes 110. RNATIVE_SLOW0 is left out because PUSH,
// BYADDR and TRETURN already have hand-written rows. A row added by hand must raise the 28.
// Without this test a table that is too short would compile, its last rows filled with zeros; the
// test compares numbers only, not which opcodes they are.
static_assert(28 + RNATIVE_STUBS0(COUNT_ROW) RNATIVE_CALLS0(COUNT_ROW) RNATIVE_CALLS1(COUNT_ROW)
                      RNATIVE_CALLS2(COUNT_ROW) RNATIVE_CALLS3(COUNT_ROW) == kTemplateCount,
              "one template per opcode");
