// CodeGenerator: the code link of the processor chain (ComParser ->
// CodeGenerator -> Engine -> ...). It turns the parse tree of one function
// into the byte code of one BCode: it walks the tree, emits instructions
// each with the source line of the node it was made for, records the
// variables and constants the code uses, resolves labels and loop exits,
// threads jumps, drops the filler instructions and computes how many value
// registers the function needs beyond its frame.
//
// Expressions compile for an accumulator machine: a node leaves its value
// in the accumulator and operands that an instruction takes from the value
// stack are pushed first. A load that is pushed at once becomes the matching
// push instruction (AddPush), so an operand costs one instruction. The
// default translation of an operator is driven by the shape of its opcode
// (NumbOp): how many children it needs and which of them are pushed.
//
// Locals are found through the scope vector, one element per block opened
// in the function (1 while open, 0 once closed), so a local of a closed
// block is no longer found and an inner block may shadow an outer one. A
// name that is neither a local of an open block nor a parameter is a global.
//
// Loop exits and gotos are emitted as BC_JMP with a marker operand (break,
// continue, case fall-through, or the complement of a label's index) that
// the loops and the code check replace by real targets.
//
// The same class builds the class and method descriptions that the
// class-definition instructions carry as constants, the parameter words of
// signatures that native binding and overload look-up use, and the printed
// parameter lists of error texts.
#pragma once

#include <stdint.h>

#include "BCODE.h"
#include "ComParser.h"
#include "LabTable.h"
#include "Method.h"
#include "OPDEF.h"
#include "TABLES.h"
#include "Tree.h"
#include "Variable.h"

class Buffer;
class IntBuffer;
class Tree;
class VarClass;
class VarRegister;
class ZVConnect;

// Jump operands that stand for targets not known yet.
enum : int32_t {
  kBreakMarker = -32766,        // the end of the innermost loop or switch
  kContinueMarker = -32767,     // the continuation of the innermost loop
  kFallThroughMarker = -32765,  // the next case body of a switch
};


// Parameter words of a signature, as overload matching reads them; the
// function, copy and any words and the value and refer transfer bytes are
// the method model's own (Method.h).
enum : uint16_t {
  kParamEmpty = 0,
  kParamBoolean = 1,
  kParamChar = 4,
  kParamLong = 8,
  kParamFloat = 16,
  kParamDouble = 32,
  kParamNumber = 60,
  kParamSFunc = 64,
  kParamRFunc = 128,
  kParamCFunc = 256,
  kParamString = 512,
  kParamVector = 1024,
  kParamObject = 2048,   // followed by the class ID
  kParamPointer = 4096,  // followed by the words of the designated type
  kParamMany = 0x4000,
};

// Transfer bytes: how each parameter is passed (kTransferValue and
// kTransferRefer are the method model's).
constexpr char kTransferReferMany = 4;

class CodeGenerator : public ComParser {
 public:
  explicit CodeGenerator(ZVConnect* pvc);
  CodeGenerator(const CodeGenerator& other);
  CodeGenerator& operator=(const CodeGenerator& other);
  ~CodeGenerator() override;

  // Compiles the tree of one function into the code. Errors are reported
  // on the processor; the caller reads the error status afterwards. The
  // phase is left at kPhaseGenerate.
  void Generate(char* text, int32_t length, int32_t firstLine, Tree& tree, BCode& code,
                uint16_t classContext);

  // ---- source positions: while generating, the function's text and the
  // line of the last instruction (or the line override)
  const char* GetSrc() override;
  int32_t GetSrcLen() override;
  int32_t GetFirstLine() override;
  int32_t GetCurLine() override;

  // ---- printed parameter lists
  // The text of a parameter description; refer may be null.
  void PrintParams(unsigned short* words, int32_t count, char* refer, Buffer& out);
  // The types of actual arguments.
  void PrintParams(VarRegister* args, int32_t count, Buffer& out);
  // "Class::name(types of the arguments)", for the report of a call that
  // found nothing to run; an ID without a name stands as "".
  void PrintCall(uint16_t classID, uint16_t nameID, VarRegister* args, int32_t count, Buffer& out);
  // The type of one value.
  void PrintParamItem(Buffer& out, const Variable& value) override;

  // ---- classes by ID: the reporting form (error 30 with the class name)
  // and the silent one
  static VarClass* GetClass(uint16_t classID) { return ClassRegistry::GetClass(classID); }
  static VarClass* _GetClass(uint16_t classID) { return ClassRegistry::_GetClass(classID); }

  static int32_t NumbOp[kBinaryCodeCount];  // shape of each opcode

 protected:
  static void InitNumbOpTable();

  // ---- expressions and declarations
  void Generate(Tree& tree);
  void Generate(OPERATOR code, Tree& tree);
  void GenerateCommand(OPERATOR code, Tree& tree);
  void GenerateDefault(OPERATOR code, Tree& tree);
  // The operator-to-opcode table of OPDEF.
  static BINARY_CODE Convert(OPERATOR code) { return ConvertOperator(code); }
  void AddPush(int32_t line);
  int32_t GetConstantIndex(Variable& value);
  void GenerateBlock(Tree& tree);
  void GenerateLOR(Tree& tree);
  void GenerateLAND(Tree& tree);
  // || and &&: the jump (on true or on false) leaves the left side alone as
  // the result; else both sides go to the operator.
  void GenerateShortCircuit(Tree& tree, BINARY_CODE jump, BINARY_CODE op);
  void GenerateLXOR(Tree& tree);
  void Call(OPERATOR code, Tree& tree);
  void TakeRef(Tree& tree);
  void MakeVect(Tree& tree);
  void QMarkCode(Tree& tree);
  void GlobalScope(Tree& tree);
  void GenerateSIMULATE(Tree& tree);
  void GenerateNew(Tree& tree);
  void GenerateGlobal(Tree& tree);
  void GenerateDeclaration(Tree& tree, int32_t kind, int32_t load);
  void GeneratePARAM(Tree& tree);
  void GeneratePARAMREST(Tree& tree);
  void GenerateMemberAccess(OPERATOR code, Tree& tree);
  void GenerateIndirectMemberAccess(OPERATOR code, Tree& tree);
  void GenerateThisMemberAccess(Tree& tree);
  void GenerateThisIndirectMemberAccess(Tree& tree);
  void GenerateClassMemberAccess(Tree& tree);

  // ---- control statements and the code check
  void GenerateIF(Tree& tree);
  void GenerateFOR(Tree& tree);
  void GenerateWHILE(Tree& tree);
  void GenerateDO(Tree& tree);
  void GenerateSWITCH(Tree& tree);
  void GenerateRETURN(Tree& tree);
  void AddLabel(Tree& tree);
  void GenerateGOTO(Tree& tree);
  void GenerateONERROR(Tree& tree);
  void GenerateROLLBACK(Tree& tree);
  void CheckBreakContinue(int32_t continueTarget, int32_t start);
  // The push count.
  int32_t CheckCode();

  // ---- classes, methods, deletion, events and handlers
  void GenerateClassDefinition(Tree& tree, BINARY_CODE code);
  // The name IDs of the node's children, as a vector of ints. False when a
  // child is no name (error 18, reported) or the vector cannot be made.
  bool ChildNameIDs(Tree& node, Variable& names);
  void GenerateMethodAccess(Tree& tree, int32_t define);
  void CreateParamDescription(Tree& tree, IntBuffer& words, int32_t first);
  void CreateParamTransfer(Tree& tree, Buffer& bytes, int32_t first);
  void GenerateDELETE(Tree& tree);
  void GenerateEVENT(Tree& tree);
  void GenerateGLOBALHANDLER(Tree& tree);
  void GenerateUNDEFCLASS(Tree& tree);
  // One parameter; advances index past the words it used.
  void PrintParamItem(Buffer& out, unsigned short* words, int32_t& index, int32_t count);

  // ---- helpers shared by the generator's source files
  bool ErrorActive() const { return (GetErrorStatus() & kErrorPending) != 0; }
  // The index the next instruction will get.
  int32_t Here() const { return CurCode ? CurCode->GetCodeLen() : 0; }
  // Appends an instruction; -1 when the code cannot grow (reported there).
  int32_t Emit(BINARY_CODE code, int32_t operand, uint16_t line);
  // Appends a two-item instruction: the first item, then {first, second}
  // as the second item's word and operand.
  int32_t Emit2(BINARY_CODE code, int32_t operand, int32_t first, int32_t second, uint16_t line);

  // ---- small helpers of the generator's source files
  // Child i of the node, or null after error 15 when the node lacks it
  // (Tree's own operator[] answers the node itself, which must not be
  // translated again).
  Tree* Child(Tree& tree, int32_t index);
  // The item of an index, or null outside the code.
  CodeItem* ItemAt(int32_t index) const;
  // The first item of the instruction after the one at index.
  int32_t NextInstruction(int32_t index) const;
  // The index of the last instruction's first item; -1 for empty code.
  int32_t LastInstruction();
  // Sets the operand of the instruction at index; nothing for index -1 (an
  // instruction that could not be emitted).
  void SetOperand(int32_t index, int32_t operand);
  // The loads of a name: local of an open block, parameter, else global.
  void LoadName(uint16_t name, uint16_t line);
  // The number of the innermost open block (0, the body, when none).
  int32_t InnermostBlock();
  // Every BC_JMP from start on whose operand is the marker gets the target.
  void ResolveMarker(int32_t start, int32_t marker, int32_t target);
  // The bottom of a loop: the condition and a jump back while it holds.
  void CloseLoop(Tree& condition, int32_t target, uint16_t line);
  // False after error 68 when the label table is as large as a function may
  // make it (label entries share the negative operands with the markers).
  bool RoomForLabel();
  // An instruction operand for a name node's ID.
  static uint16_t NameOf(const Tree& tree) { return (uint16_t)tree.Node().GetLong(); }
  static bool IsName(const Tree& tree) { return tree.GetType() == TREE_NAME; }
  static bool IsOperator(const Tree& tree, OPERATOR code) {
    return tree.GetType() == TREE_OPERATOR && tree.GetCode() == code;
  }

  Variable Scope;             // Vector of ints: 1 per open block, 0 per closed one
  LabTable Labels;            // labels of the current function
  BCode* CurCode = nullptr;   // code being filled; not owned
  uint16_t ClassContext = 0;  // class whose members a unary "." reaches; 0 none
  char* Text = nullptr;       // source of the function; not owned
  int32_t TextLength = 0;
  int32_t TextFirstLine = 0;
  int32_t LineOverride = -1;  // line that error positions report instead, or -1
  int32_t GenerateDepth = 0;  // nodes being translated, one inside the other
  int32_t KnownInstruction = 0;  // an index known to begin an instruction of the current code
};
