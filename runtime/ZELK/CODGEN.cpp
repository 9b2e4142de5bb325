// The code generator: the compilation of one function as a whole, the
// translation of expressions, declarations, member access and calls, and
// the helpers that the control statements (CODGENCTL) and the class and
// method descriptions (CODGENCLS) share.
#include "CodeGenerator.h"

#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "ZelkError.h"

// Translates the parse tree of one function into a flat array of code items. The long Generate
// sets up the shared state (CurCode, Scope, Labels, KnownInstruction), walks the tree by
// recursion, adds a closing return where needed and runs the final checks. Each expression node
// leaves its value in the accumulator, and AddPush, called straight after, turns that into a stack
// push. Operators without a routine of their own go through GenerateDefault, which reads the
// NumbOp table, so InitNumbOpTable must have run first.
int32_t CodeGenerator::NumbOp[kBinaryCodeCount];

namespace {

// Nodes translated one inside the other. The parsers bound the nesting of
// statements and brackets (512 each, two nodes a level at most) but not a
// chain of binary operators, which parses as a left-deep tree of any depth;
// beyond this depth the translation stops with error 61 instead of
// exhausting the native stack (a few hundred bytes a level).
const int32_t kMaxGenerateDepth = 4096;

// The shapes of the default translation: what is emitted before the
// instruction.
enum : int32_t {
  kShapeNothing = 0,   // no child
  kShapeUnary = 1,     // child 0 into the accumulator
  // The value goes to the stack first and the target stays in the accumulator, so the target's
  // load is the instruction right before the assignment.
  kShapeAssign = 2,    // child 1 pushed, then child 0 into the accumulator
  kShapeBinary = 3,    // child 0 pushed, child 1 pushed
  kShapeList = 4,      // every child pushed
};

// Children a node of each shape must have; -1 for any number.
const int32_t kShapeChildren[] = {0, 1, 2, 2, -1};

// One run of opcodes sharing a shape, both ends included. Opcodes in no run keep the kShapeNothing
// that InitNumbOpTable writes first.
struct ShapeRange {
  uint32_t First;
  uint32_t Last;
  int32_t Shape;
};

// The opcodes of each shape; every other opcode has shape 0.
const ShapeRange kShapes[] = {
    {BC_INC, BC_TYPEOF, kShapeUnary},                // 41-59
    {BC_MAKEGLOBAL, BC_PARAMREST, kShapeUnary},      // 79-87
    {BC_GLOBALHANDLER, BC_GLOBALHANDLER, kShapeUnary},
    {BC_ASSIGN, BC_SQ, kShapeAssign},                // 6-20
    {BC_CAST, BC_CAST, kShapeAssign},
    {BC_EVENT, BC_EVENT, kShapeAssign},
    {BC_ADD, BC_CONCAT, kShapeBinary},               // 21-40
    {BC_LDMETHOD, BC_MKMETHOD, kShapeBinary},        // 88-89
    {BC_SIMULATE, BC_SIMULATE, kShapeBinary},
    {BC_LDMEMBER, BC_LDMEMBER, kShapeBinary},
    {BC_PUSHMEMBER, BC_PUSHMEMBER, kShapeBinary},
    {BC_MESSAGE, BC_MESSAGE, kShapeBinary},
    {BC_MAKEVECTOR, BC_MAKEVECTOR, kShapeList},
    {BC_TRACE, BC_TRACE, kShapeList},
    {BC_CALL, BC_CALL, kShapeList},
    {BC_CREATE, BC_CREATE, kShapeList},
};

// A load that is pushed at once becomes the matching push.
struct LoadPush {
  BINARY_CODE Load;
  BINARY_CODE Push;
};

// AddPush swaps the opcode and leaves the operand, so both opcodes of a pair must read the operand
// alike: BC_LDVAR 3 becomes BC_PUSHVAR 3.
const LoadPush kLoadPushes[] = {
    {BC_LDTHIS, BC_PUSHTHIS},
    {BC_LDVAR, BC_PUSHVAR},
    {BC_LDCONST, BC_PUSHCONST},
    {BC_LDPARVAR, BC_PUSHPARVAR},
    {BC_LDGLOBVAR, BC_PUSHGLOBVAR},
    {BC_LDTHISMEMBER, BC_PUSHTHISMEMBER},
};

// The most items a function may hold. Jump operands from -32765 down are
// markers and label complements, and a return ends the dispatch loop by
// moving the instruction pointer to 32767, so a longer function could not
// be told apart from those.
const int32_t kMaxFunctionItems = -kFallThroughMarker - 1;

// The instruction line that stands for "no line".
const uint16_t kNoLine = 0xFFFF;

// Compare opcodes through this mask, not the raw word. It means nothing on the second item of a
// two-item instruction, whose word is a plain number.
uint32_t OpcodeOf(const CodeItem& item) { return item.Word & kOpcodeMask; }

}  // namespace

// ---------------------------------------------------------------- life cycle

CodeGenerator::CodeGenerator(ZVConnect* pvc) : ComParser(pvc) {
  // The opcode table and the class registry are static and shared by all generators, so a
  // generator that is not primary leaves them as they are.
  if (Primary) {
    InitNumbOpTable();
    ClassRegistry::ClearClassCache();
    ClassRegistry::Class.Clear();
  }
  Phase = kPhaseParse;
}

// The copy points at the same code object and text as the original. Its depth starts at 0 because
// none of the original's nested Generate calls run on the copy.
CodeGenerator::CodeGenerator(const CodeGenerator& other)
    : ComParser(other),
      Scope(other.Scope),
      Labels(other.Labels),
      CurCode(other.CurCode),
      ClassContext(other.ClassContext),
      Text(other.Text),
      TextLength(other.TextLength),
      TextFirstLine(other.TextFirstLine),
      LineOverride(other.LineOverride),
      GenerateDepth(0),
      KnownInstruction(other.KnownInstruction) {}

// GenerateDepth is left alone: it counts the Generate calls now active on this object, and each of
// them will still subtract its own level.
CodeGenerator& CodeGenerator::operator=(const CodeGenerator& other) {
  if (this == &other) return *this;
  ComParser::operator=(other);
  Scope = other.Scope;
  Labels = other.Labels;
  CurCode = other.CurCode;
  ClassContext = other.ClassContext;
  Text = other.Text;
  TextLength = other.TextLength;
  TextFirstLine = other.TextFirstLine;
  LineOverride = other.LineOverride;
  KnownInstruction = other.KnownInstruction;
  return *this;
}

CodeGenerator::~CodeGenerator() { Scope.Clear(); }

// Clears the whole table before filling the ranges, so running it again gives the same result.
void CodeGenerator::InitNumbOpTable() {
  for (uint32_t i = 0; i < kBinaryCodeCount; i++) NumbOp[i] = kShapeNothing;
  for (const ShapeRange& range : kShapes)
    for (uint32_t code = range.First; code <= range.Last; code++) NumbOp[code] = range.Shape;
}

// ---------------------------------------------------------------- source positions

const char* CodeGenerator::GetSrc() { return Phase == kPhaseGenerate ? Text : Token::GetSrc(); }

// While code is generated the source is the text handed to Generate, not the one the lexer holds;
// GetSrc and GetFirstLine switch on the phase in the same way.
int32_t CodeGenerator::GetSrcLen() { return Phase == kPhaseGenerate ? TextLength : Token::GetSrcLen(); }

int32_t CodeGenerator::GetFirstLine() { return Phase == kPhaseGenerate ? TextFirstLine : Token::GetFirstLine(); }

// Instruction lines count from the text's first line, as the lexer's do;
// the answer counts the first line in, as Token's does.
int32_t CodeGenerator::GetCurLine() {
  if (Phase != kPhaseGenerate) return ComParser::GetCurLine();
  // An override of -1 means none. Any other value replaces the line of the last item and, like it,
  // counts from TextFirstLine.
  if (LineOverride != -1) return TextFirstLine + LineOverride;
  if (!CurCode || !CurCode->GetCodeLen()) return -1;
  // The current position is the line stored with the last item emitted: a stored line of 3 in a
  // text whose first line is 10 gives 13. Without code or a stored line the answer is -1.
  int32_t line = CurCode->GetDebug((uint16_t)(CurCode->GetCodeLen() - 1));
  if (line < 0 || line == kNoLine) return -1;
  return TextFirstLine + line;
}

// ---------------------------------------------------------------- emitting

int32_t CodeGenerator::Emit(BINARY_CODE code, int32_t operand, uint16_t line) {
  // Returns the index of the new item, which callers keep to patch a jump later, or -1 when
  // nothing was added. SetOperand ignores -1, so callers need not test for it.
  if (!CurCode) return -1;
  if (Here() >= kMaxFunctionItems) {
    ZelkError(ERR_TOO_LENGTH_CODE);
    return -1;
  }
  return CurCode->AddCode(code, operand, line);
}

// Adds an instruction of two items and returns the index of the first. The second item carries
// first in its word and second in its operand, so a member load holds the class name there and
// then the member name.
int32_t CodeGenerator::Emit2(BINARY_CODE code, int32_t operand, int32_t first, int32_t second, uint16_t line) {
  if (!CurCode) return -1;
  // Room for both items is checked before either is added, so the length limit cannot cut an
  // instruction in half.
  if (Here() + 1 >= kMaxFunctionItems) {
    ZelkError(ERR_TOO_LENGTH_CODE);
    return -1;
  }
  int32_t index = CurCode->AddCode(code, operand, line);
  if (index < 0) return -1;
  // The second item's word is a plain number (a count may be negative).
  if (CurCode->AddCode((BINARY_CODE)(uint32_t)first, second, line) < 0) return -1;
  return index;
}

// Gives null for an index outside the current code, including the -1 of a failed Emit.
CodeItem* CodeGenerator::ItemAt(int32_t index) const {
  if (!CurCode || index < 0 || index >= CurCode->GetCodeLen()) return nullptr;
  return CurCode->GetCodeArray() + index;
}

// The index must be the beginning of an instruction. From the second item of a pair the word would
// be misread as an opcode and the walk would lose its step.
int32_t CodeGenerator::NextInstruction(int32_t index) const {
  const CodeItem* item = ItemAt(index);
  return index + (item && IsTwoItemCode(OpcodeOf(*item)) ? 2 : 1);
}

// Code only grows at its end while it is generated, so the instructions
// from a known beginning on are walked once each, whatever the second item
// of a two-item instruction holds.
int32_t CodeGenerator::LastInstruction() {
  int32_t length = Here();
  if (length == 0) return -1;
  // A remembered index past the end belongs to longer code than this, so the walk restarts at 0,
  // which is the beginning of an instruction in any code.
  if (KnownInstruction >= length) KnownInstruction = 0;
  int32_t last = KnownInstruction;
  // Steps forward rather than looking at the final item, which may be the second half of a pair.
  // With a single item at 0 and a pair at 1 and 2, the length is 3 and the answer is 1.
  for (int32_t i = NextInstruction(last); i < length; i = NextInstruction(i)) last = i;
  KnownInstruction = last;
  return last;
}

// Fills in the target of a forward jump once it is known: the jump is emitted with operand 0 and
// patched with Here() when the code in between is complete.
void CodeGenerator::SetOperand(int32_t index, int32_t operand) {
  if (CodeItem* item = ItemAt(index)) item->Operand = operand;
}

// A missing child is reported here as a syntax error, so callers just stop on null without
// reporting again.
Tree* CodeGenerator::Child(Tree& tree, int32_t index) {
  if (index >= 0 && index < tree.NumbChilds()) return tree.GetChilds()[index];
  ZelkError(ERR_SYNTAX_ERROR);
  return nullptr;
}

// ---------------------------------------------------------------- the function

void CodeGenerator::Generate(char* text, int32_t length, int32_t firstLine, Tree& tree, BCode& code,
                             uint16_t classContext) {
  // The class whose method is being compiled, or 0 for a plain function. GenerateThisMemberAccess
  // needs it to resolve an unqualified member name.
  ClassContext = classContext;
  if (classContext) code.SetMethod();

  // These three are put back at the end, so a compilation started on this object while another is
  // under way leaves the outer one its code, walk position and depth.
  BCode* outerCode = CurCode;
  int32_t outerKnown = KnownInstruction;
  int32_t outerDepth = GenerateDepth;
  SetPhase(kPhaseGenerate);
  Text = text;
  TextLength = length;
  TextFirstLine = firstLine;
  CurCode = &code;
  // The remembered index belongs to the previous code; 0 is a valid beginning for the new one.
  KnownInstruction = 0;
  GenerateDepth = 0;
  Scope.Clear();
  Labels.Clear();

  Generate(tree);

  int32_t last = LastInstruction();
  // Execution must not run off the end, so a return is added unless the last instruction already
  // is one. It takes the line of that instruction; a function without any code gets a lone
  // BC_CRETURN with no line.
  uint32_t lastCode = last >= 0 ? OpcodeOf(*ItemAt(last)) : BC_NOP;
  if (lastCode != BC_TRETURN && lastCode != BC_CRETURN) {
    int32_t line = last >= 0 ? code.GetDebug((uint16_t)last) : -1;
    Emit(BC_CRETURN, 0, line < 0 ? kNoLine : (uint16_t)line);
  }

  int32_t pushes = CheckCode();
  code.CheckNumbLocals();
  // The stored count is the result of CheckCode plus the number of locals: 3 pushes and 2 locals
  // give 5. CheckNumbLocals runs before that number is read.
  code.SetnPush(pushes + code.NumbLocals());
  // The NOPs go last, because until then they keep AddPush from changing a load in front of them
  // and carry lines for error reports.
  if (!ErrorActive()) code.RemoveNOP();

  // Errors of this compilation have been reported with the override; the
  // next compilation starts without it.
  LineOverride = -1;
  CurCode = outerCode;
  KnownInstruction = outerKnown;
  GenerateDepth = outerDepth;
}

// ---------------------------------------------------------------- nodes

void CodeGenerator::Generate(Tree& tree) {
  // The test comes before the increment, so leaving here keeps the counter balanced with the
  // decrement at the end.
  if (GenerateDepth >= kMaxGenerateDepth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  GenerateDepth++;
  switch (tree.GetType()) {
    case TREE_VALUE:
      Emit(BC_LDCONST, GetConstantIndex(tree.Node()), tree.GetDebug());
      break;
    case TREE_NAME:
      LoadName(NameOf(tree), tree.GetDebug());
      break;
    case TREE_OPERATOR:
      Generate(tree.GetCode(), tree);
      break;
    // Other node types, such as an omitted argument, produce no code.
    default:
      break;
  }
  GenerateDepth--;
}

// Resolves a name from the inside out: locals of the open blocks, then parameters, then globals. A
// name found nowhere is entered as a global without an error.
void CodeGenerator::LoadName(uint16_t name, uint16_t line) {
  const Variable* blocks = Scope.GetType() == ZV_VECTOR ? Scope.GetArray() : nullptr;
  for (int32_t block = blocks ? Scope.GetDim() - 1 : -1; block >= 0; block--) {
    // Closed blocks stay in the array as 0 and are skipped, so their locals are out of reach. With
    // Scope holding 1, 0, 1 the search tries block 2 and then block 0.
    if (blocks[block].GetLong() != 1) continue;
    int32_t index = CurCode->Look(LOCAL, name, block);
    if (index >= 0) {
      Emit(BC_LDVAR, index, line);
      return;
    }
  }
  int32_t index = CurCode->Look(PARAM, name, -1);
  if (index >= 0) {
    Emit(BC_LDPARVAR, index, line);
    return;
  }
  Emit(BC_LDGLOBVAR, CurCode->AddVariable(GLOBAL, name, -1).Index, line);
}

// Gives the highest block number still open: 2 for a Scope of 1, 0, 1, 0. With no block open it
// gives 0, so function level and the first block share that number.
int32_t CodeGenerator::InnermostBlock() {
  const Variable* blocks = Scope.GetType() == ZV_VECTOR ? Scope.GetArray() : nullptr;
  for (int32_t block = blocks ? Scope.GetDim() - 1 : -1; block >= 0; block--)
    if (blocks[block].GetLong() == 1) return block;
  return 0;
}

void CodeGenerator::Generate(OPERATOR code, Tree& tree) {
  switch (code) {
    case OP_LAND:
      GenerateLAND(tree);
      return;
    case OP_LOR:
      GenerateLOR(tree);
      return;
    case OP_LXOR:
      GenerateLXOR(tree);
      return;
    case OP_UPOINT:
      // The child is handed over untranslated, because a name here is a member; Generate would
      // load it as a variable.
      if (Tree* member = Child(tree, 0)) GenerateThisMemberAccess(*member);
      return;
    case OP_BPOINT:
    case OP_RARROW:
      GenerateMemberAccess(code, tree);
      return;
    case OP_UINDIRECT:
      if (Tree* name = Child(tree, 0)) GenerateThisIndirectMemberAccess(*name);
      return;
    case OP_BINDIRECT:
    case OP_INDIRECTCALL:
      GenerateIndirectMemberAccess(code, tree);
      return;
    case OP_PARENTHESIS:
      if (tree.NumbChilds() == 1) Generate(*tree.GetChilds()[0]);
      else ZelkError(ERR_SYNTAX_ERROR);
      return;
    case OP_CALL:
    case CMD_INSTANCE:
      Call(code, tree);
      return;
    case OP_PUSHSET:
      // The NOP gives the code a last item with this node's line, which is where GetCurLine looks
      // while the error is reported. The same pair of steps is used at the other errors below.
      // Call handles a spread last argument itself, so one that arrives here is misplaced.
      Emit(BC_NOP, 0, tree.GetDebug());
      ZelkError(ERR_SYNTAX_ERROR);
      return;
    case OP_COMA:
      // Each part overwrites the accumulator, so the value of the list is that of its last part.
      for (int32_t i = 0; i < tree.NumbChilds() && !ErrorActive(); i++) Generate(*tree.GetChilds()[i]);
      return;
    case OP_SEMICOL:
    case OP_DELIMITER:
      return;
    case OP_COLUMN:
      AddLabel(tree);
      return;
    case OP_DCOLUMN:
      GenerateClassMemberAccess(tree);
      return;
    case OP_GLOBSCOPE:
      GlobalScope(tree);
      return;
    case OP_TAKEREF:
      TakeRef(tree);
      return;
    case OP_MAKEVECTOR:
      MakeVect(tree);
      return;
    case OP_QMARK:
      QMarkCode(tree);
      return;
    case CMD_BLOCK:
      GenerateBlock(tree);
      return;
    default:
      if (code < CMD_FIRST || code == KWD_THIS) GenerateDefault(code, tree);
      else GenerateCommand(code, tree);
      return;
  }
}

void CodeGenerator::GenerateCommand(OPERATOR code, Tree& tree) {
  switch (code) {
    case CMD_FOR:
      GenerateFOR(tree);
      break;
    case CMD_WHILE:
      GenerateWHILE(tree);
      break;
    case CMD_DO:
      GenerateDO(tree);
      break;
    case CMD_IF:
      GenerateIF(tree);
      break;
    case CMD_SWITCH:
      GenerateSWITCH(tree);
      break;
    case CMD_BREAK:
      // The target is not known yet, so the jump carries a marker in place of an item index;
      // continue does the same with a marker of its own.
      Emit(BC_JMP, kBreakMarker, tree.GetDebug());
      break;
    case CMD_CONTINUE:
      Emit(BC_JMP, kContinueMarker, tree.GetDebug());
      break;
    case CMD_PARAM:
      GeneratePARAM(tree);
      break;
    case CMD_PARAMREST:
      GeneratePARAMREST(tree);
      break;
    case CMD_RETURN:
      GenerateRETURN(tree);
      break;
    case CMD_GOTO:
      GenerateGOTO(tree);
      break;
    case CMD_NEW:
      GenerateNew(tree);
      break;
    case CMD_GLOBAL:
      GenerateGlobal(tree);
      break;
    case CMD_DELETE:
      GenerateDELETE(tree);
      break;
    case CMD_UNDEFCLASS:
      GenerateUNDEFCLASS(tree);
      break;
    case CMD_EVENT:
      GenerateEVENT(tree);
      break;
    case CMD_GLOBALHANDLER:
      GenerateGLOBALHANDLER(tree);
      break;
    case CMD_CLASS:
      GenerateClassDefinition(tree, BC_DEFCLASS);
      break;
    case CMD_REDEFCLASS:
      GenerateClassDefinition(tree, BC_REDEFCLASS);
      break;
    case CMD_METHOD:
      GenerateMethodAccess(tree, 0);
      break;
    case CMD_DEFINE:
      break;  // defined while the text was parsed
    case CMD_ONERROR:
      GenerateONERROR(tree);
      break;
    case CMD_ROLLBACK:
      GenerateROLLBACK(tree);
      break;
    case CMD_SIMULATE:
      GenerateSIMULATE(tree);
      break;
    default:
      GenerateDefault(code, tree);
      break;
  }
}

// Translates an operator by the shape of its opcode: children first, then the instruction, whose
// operand tells how many values were pushed. For locals 0 and 1, a + b becomes BC_PUSHVAR 0,
// BC_PUSHVAR 1, BC_ADD 2.
void CodeGenerator::GenerateDefault(OPERATOR code, Tree& tree) {
  BINARY_CODE opcode = Convert(code);
  int32_t shape = NumbOp[opcode];
  int32_t count = tree.NumbChilds();
  int32_t operand = 0;
  switch (shape) {
    case kShapeUnary:
      if (Tree* operandTree = Child(tree, 0)) Generate(*operandTree);
      break;
    case kShapeAssign:
      if (Tree* value = Child(tree, 1)) {
        Generate(*value);
        AddPush(value->GetDebug());
      }
      // The target is translated after the value and not pushed. With local 0 as a and local 1 as
      // b, a = b becomes BC_PUSHVAR 1, BC_LDVAR 0, BC_ASSIGN 1.
      if (Tree* target = Child(tree, 0)) Generate(*target);
      operand = 1;
      break;
    case kShapeBinary:
      for (int32_t i = 0; i < 2; i++) {
        if (Tree* side = Child(tree, i)) {
          Generate(*side);
          AddPush(side->GetDebug());
        }
      }
      operand = 2;
      break;
    case kShapeList:
      for (int32_t i = 0; i < count; i++) {
        Tree& item = *tree.GetChilds()[i];
        Generate(item);
        AddPush(item.GetDebug());
      }
      operand = count;
      break;
    default:
      break;
  }
  // An operator whose opcode takes two items never reaches this point
  // through the dispatch; should one, it still gets both items.
  if (IsTwoItemCode(opcode)) Emit2(opcode, 0, 0, 0, tree.GetDebug());
  else Emit(opcode, operand, tree.GetDebug());
  // Too few or too many children is an error for every shape but the list. Testing after the emit
  // means the node's line is already in the code when the error is raised.
  if (shape != kShapeList && count != kShapeChildren[shape]) ZelkError(ERR_SYNTAX_ERROR);
}

// Must follow directly on the translation of the value to push, since it acts on whatever
// instruction is last. A plain load is rewritten in place, which saves an item; after anything
// else a BC_PUSH stores the accumulator.
void CodeGenerator::AddPush(int32_t line) {
  int32_t last = LastInstruction();
  if (last >= 0) {
    CodeItem& item = *ItemAt(last);
    uint32_t code = OpcodeOf(item);
    if (IsTwoItemCode(code)) {
      // Changing the word of the first item is enough: the class and member names in the second
      // item serve the push as they served the load.
      if (code == BC_LDCLASSMEMBER) item.Word = BC_PUSHCLASSMEMBER;
      else if (code == BC_LDMEMBER) item.Word = BC_PUSHMEMBER;
      else Emit(BC_PUSH, 0, (uint16_t)line);
      return;
    }
    for (const LoadPush& pair : kLoadPushes) {
      if (code == pair.Load) {
        item.Word = pair.Push;
        return;
      }
    }
  }
  Emit(BC_PUSH, 0, (uint16_t)line);
}

// Equal constants share one entry of the function's table, so a literal used twice is stored once.
int32_t CodeGenerator::GetConstantIndex(Variable& value) {
  int32_t index = CurCode->FindConstant(value);
  return index >= 0 ? index : CurCode->AddConstant(value);
}

// ---------------------------------------------------------------- blocks

void CodeGenerator::GenerateBlock(Tree& tree) {
  // The new block takes the next free slot as its number, and numbers are not reused after
  // closing. Two sibling blocks inside block 0 become 1 and 2, so locals of the same name in them
  // stay apart.
  int32_t number = Scope.GetType() == ZV_VECTOR ? Scope.GetDim() : 0;
  // Block numbers are kept as 16-bit numbers with the locals; more blocks
  // than that would make two blocks one.
  if (number >= kMaxFunctionItems) {
    ZelkError(ERR_TOO_LENGTH_CODE);
    return;
  }
  Variable open(1);
  Scope.vAppend(open);
  if ((Scope.GetType() == ZV_VECTOR ? Scope.GetDim() : 0) != number + 1) return;  // no memory (reported)
  for (int32_t i = 0; i < tree.NumbChilds() && !ErrorActive(); i++) Generate(*tree.GetChilds()[i]);
  // The array may have moved while inner blocks were opened.
  Scope.GetArray()[number] = Variable(0);
}

// ---------------------------------------------------------------- declarations

void CodeGenerator::GenerateNew(Tree& tree) {
  Tree* parent = tree.GetParent();
  // A declaration may stand alone, directly in a block or a for, or as the first child of any
  // other node. Elsewhere it would sit inside an expression.
  bool allowed = !parent || IsOperator(*parent, CMD_BLOCK) || IsOperator(*parent, CMD_FOR) ||
                 (parent->NumbChilds() && parent->GetChilds()[0] == &tree);
  if (!allowed) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_CANT_DEFINE_HERE);
    return;
  }
  // Several declarations come wrapped in one comma node and a single one hangs directly under the
  // statement; both end up as a list of children.
  Tree* list = tree.NumbChilds() && IsOperator(*tree.GetChilds()[0], OP_COMA) ? tree.GetChilds()[0] : &tree;
  for (int32_t i = 0; i < list->NumbChilds() && !ErrorActive(); i++)
    GenerateDeclaration(*list->GetChilds()[i], LOCAL, 0);
}

void CodeGenerator::GenerateGlobal(Tree& tree) {
  Tree* parent = tree.GetParent();
  // A grandparent means the statement is nested deeper than the top level of the function, where
  // global is refused.
  if (parent && parent->GetParent()) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_CANT_DEFINE_HERE);
    return;
  }
  Tree* list = tree.NumbChilds() && IsOperator(*tree.GetChilds()[0], OP_COMA) ? tree.GetChilds()[0] : &tree;
  for (int32_t i = 0; i < list->NumbChilds() && !ErrorActive(); i++)
    GenerateDeclaration(*list->GetChilds()[i], GLOBAL, 0);
}

// Declares a name, with or without an initial value. A set load flag asks for the new variable in
// the accumulator, as the target of the assignment that follows.
void CodeGenerator::GenerateDeclaration(Tree& tree, int32_t kind, int32_t load) {
  uint16_t line = tree.GetDebug();
  if (IsOperator(tree, OP_ASSIGN) || IsOperator(tree, OP_LARROW)) {
    Tree* target = Child(tree, 0);
    Tree* value = Child(tree, 1);
    if (!target || !value) return;
    // The value is translated before the name is declared, so in new x = x the right-hand x still
    // refers to an outer variable, a parameter or a global.
    Generate(*value);
    AddPush(value->GetDebug());
    GenerateDeclaration(*target, kind, 1);
    Emit(tree.GetCode() == OP_ASSIGN ? BC_ASSIGN : BC_MOVE, 1, line);
    return;
  }
  if (IsOperator(tree, CMD_METHOD)) {
    GenerateMethodAccess(tree, 1);
    return;
  }
  if (!IsName(tree)) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  uint16_t name = NameOf(tree);
  if (kind == GLOBAL) {
    // This operand is the name itself, while the load after it takes an index into the function's
    // variable table.
    Emit(BC_MAKEGLOBAL, name, line);
    if (load) Emit(BC_LDGLOBVAR, CurCode->AddGlobalVariable(name).Index, line);
    return;
  }
  int32_t block = InnermostBlock();
  // A local clashes with another in the same block, and at block 0 also with a parameter. In an
  // inner block it may hide a parameter, which LoadName allows by searching the blocks first.
  if ((block == 0 && CurCode->Look(PARAM, name, -1) >= 0) || CurCode->Look(LOCAL, name, block) >= 0) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_REDEFINE_VARIABLE, Token::GetIDName(name));
    return;
  }
  int32_t index = CurCode->AddVariable(LOCAL, name, block).Index;
  // Without the load flag a local leaves no code behind, just its entry in the variable table.
  if (load) Emit(BC_LDVAR, index, line);
}

void CodeGenerator::GeneratePARAM(Tree& tree) {
  if (Here() != 0) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_MUST_BE_FIRST, "param");
    return;
  }
  Variable names;
  for (int32_t i = 0; i < tree.NumbChilds(); i++) {
    Tree& item = *tree.GetChilds()[i];
    if (!IsName(item)) {
      ZelkError(ERR_MUST_BE_NAME);
      return;
    }
    Variable name((int32_t)NameOf(item));
    names.vAppend(name);
  }
  // The names go to the code object and no instruction is emitted, so Here() is still 0 and a
  // parest statement may follow.
  CurCode->SetParam(names);
}

void CodeGenerator::GeneratePARAMREST(Tree& tree) {
  uint16_t line = tree.GetDebug();
  if (Here() != 0) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_FIRST, "parest");
    return;
  }
  Tree* item = Child(tree, 0);
  if (!item) return;
  if (!IsName(*item)) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  uint16_t name = NameOf(*item);
  // Locals are checked as well as parameters, because a plain local declaration emits no code and
  // so can come before this statement unnoticed by the test on Here().
  if (CurCode->Look(PARAM, name, -1) >= 0 || CurCode->Look(LOCAL, name, 0) >= 0) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_REDEFINE_VARIABLE, Token::GetIDName(name));
    return;
  }
  Emit(BC_PARAMREST, CurCode->AddVariable(LOCAL, name, 0).Index, line);
}

// ---------------------------------------------------------------- member and scope access

void CodeGenerator::GenerateMemberAccess(OPERATOR code, Tree& tree) {
  Tree* object = Child(tree, 0);
  if (!object) return;
  Generate(*object);
  uint16_t line = object->GetDebug();
  // A message takes its object from the stack, whereas a member load takes it from the
  // accumulator.
  if (code == OP_RARROW) AddPush(line);
  Tree* member = Child(tree, 1);
  if (!member) return;
  // A class of 0 means the member was written without one. For a.C::m the second item holds C and
  // m, for a.m it holds 0 and m.
  uint16_t classID = 0;
  uint16_t memberID = 0;
  if (IsName(*member)) {
    memberID = NameOf(*member);
  } else if (IsOperator(*member, OP_DCOLUMN) && member->NumbChilds() == 2 && IsName(*member->GetChilds()[0]) &&
             IsName(*member->GetChilds()[1])) {
    classID = NameOf(*member->GetChilds()[0]);
    memberID = NameOf(*member->GetChilds()[1]);
  } else {
    Emit(BC_NOP, 0, member->GetDebug());
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  // The operand of a message is 0 for now; Call sets the real count when this node is the callee.
  if (!ErrorActive()) Emit2(code == OP_RARROW ? BC_MESSAGE : BC_LDMEMBER, 0, classID, memberID, line);
}

void CodeGenerator::GenerateIndirectMemberAccess(OPERATOR code, Tree& tree) {
  Tree* object = Child(tree, 0);
  Tree* name = Child(tree, 1);
  if (!object || !name) return;
  // A load wants the name on the stack and the object in the accumulator, a message wants both on
  // the stack with the name on top. Swapping the order would swap the roles of the two values.
  if (code == OP_BINDIRECT) {
    Generate(*name);
    AddPush(name->GetDebug());
    Generate(*object);
  } else {
    Generate(*object);
    AddPush(object->GetDebug());
    Generate(*name);
    AddPush(name->GetDebug());
  }
  // Both names are 0 because the member is found at run time from the pushed value.
  if (!ErrorActive()) Emit2(code == OP_INDIRECTCALL ? BC_MESSAGE : BC_LDMEMBER, 0, 0, 0, object->GetDebug());
}

void CodeGenerator::GenerateThisMemberAccess(Tree& tree) {
  uint16_t line = tree.GetDebug();
  if (IsOperator(tree, OP_DCOLUMN) && tree.NumbChilds() == 2 && IsName(*tree.GetChilds()[0]) &&
      IsName(*tree.GetChilds()[1])) {
    // A qualified name is recorded as written, with no lookup, so it also works outside a method.
    VarIndex member = CurCode->AddMember(NameOf(*tree.GetChilds()[0]), NameOf(*tree.GetChilds()[1]));
    Emit(BC_LDTHISMEMBER, member.Index, line);
    return;
  }
  if (!IsName(tree)) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  if (!ClassContext) {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_METHOD);
    return;
  }
  VarClass* cls = GetClass(ClassContext);
  if (!cls) {
    Emit(BC_NOP, 0, line);
    return;
  }
  uint16_t name = NameOf(tree);
  // The search with the current class as owner comes first, and the search by name alone is the
  // fallback.
  uint16_t field = cls->GetFieldIndex(ClassContext, name);
  if (field == kNoFieldIndex) field = cls->GetFieldIndex(name);
  if (ErrorActive()) return;
  uint16_t declaring;
  if (field != kNoFieldIndex) {
    // The member is recorded under the class that declares it rather than the one being compiled,
    // so an inherited field keeps its owner's name.
    FieldNameItem* identity = cls->GetFieldName(field);
    declaring = identity ? identity->GetOwnerName() : ClassContext;
  } else {
    // Not a field of the object, so the name may still be a class member. If no class declares it
    // either, the name is reported as no member.
    declaring = cls->GetClassMemberClass(name);
    if (ErrorActive()) return;
    if (!declaring) {
      Emit(BC_NOP, 0, line);
      ZelkNonMember(0, name);
      return;
    }
  }
  Emit(BC_LDTHISMEMBER, CurCode->AddMember(declaring, name).Index, line);
}

void CodeGenerator::GenerateThisIndirectMemberAccess(Tree& tree) {
  uint16_t line = tree.GetDebug();
  // Builds the layout of an indirect load by hand: the name on the stack, this in the accumulator
  // and zeros in the second item.
  Generate(tree);
  AddPush(line);
  Emit(BC_LDTHIS, 0, line);
  Emit2(BC_LDMEMBER, 0, 0, 0, line);
}

void CodeGenerator::GenerateClassMemberAccess(Tree& tree) {
  if (tree.NumbChilds() != 2 || !IsName(*tree.GetChilds()[0]) || !IsName(*tree.GetChilds()[1])) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  // The two names are operands and are never translated as variables. AddPush can later turn this
  // load into its push form.
  Emit2(BC_LDCLASSMEMBER, 0, NameOf(*tree.GetChilds()[0]), NameOf(*tree.GetChilds()[1]), tree.GetDebug());
}

void CodeGenerator::GlobalScope(Tree& tree) {
  if (tree.NumbChilds() < 1 || !IsName(*tree.GetChilds()[0])) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  // Goes straight to the global entry instead of through LoadName, so it reaches a global hidden
  // by a local or a parameter of the same name.
  Emit(BC_LDGLOBVAR, CurCode->AddGlobalVariable(NameOf(*tree.GetChilds()[0])).Index, tree.GetDebug());
}

// ---------------------------------------------------------------- calls and values

void CodeGenerator::Call(OPERATOR code, Tree& tree) {
  // Pushes the arguments from left to right and translates the callee after them. With locals a
  // and b and a global f, f(a, b) becomes two BC_PUSHVAR, BC_LDGLOBVAR and BC_CALL 2.
  int32_t count = tree.NumbChilds();
  int32_t pushed = 0;
  bool spread = false;
  for (int32_t i = 1; i < count && !ErrorActive(); i++) {
    Tree& argument = *tree.GetChilds()[i];
    // An omitted argument is neither pushed nor counted, so the operand matches what is really on
    // the stack.
    if (argument.GetType() == TREE_EMPTY) continue;
    if (i == count - 1 && IsOperator(argument, OP_PUSHSET)) {
      // "[" v "]" as the last argument: v's elements become the arguments.
      if (argument.NumbChilds() != 1) {
        Emit(BC_NOP, 0, argument.GetDebug());
        ZelkError(ERR_SYNTAX_ERROR);
        return;
      }
      Tree& vector = *argument.GetChilds()[0];
      Generate(vector);
      AddPush(vector.GetDebug());
      spread = true;
    } else {
      Generate(argument);
      AddPush(argument.GetDebug());
    }
    pushed++;
  }
  // A negative count tells that the last pushed value is a Vector to be spread: f(a, [v]) gives
  // -2. The Vector itself is counted, so the count is at least 1 and the sign cannot be lost on a
  // zero.
  int32_t sign = spread ? -1 : 1;
  Tree* callee = Child(tree, 0);
  if (!callee) return;
  uint16_t line = tree.GetDebug();

  if (code == OP_CALL) {
    Generate(*callee);
    // The callee has just emitted its two-item message, which therefore begins two items before
    // the end. For o->m(1, 2) its operand becomes 3, or -3 if the second argument is spread, and
    // no BC_CALL follows.
    if (Here() > 2 && (IsOperator(*callee, OP_RARROW) || IsOperator(*callee, OP_INDIRECTCALL))) {
      // The message takes the arguments and the object pushed after them.
      CodeItem* message = ItemAt(Here() - 2);
      if (message && OpcodeOf(*message) == BC_MESSAGE) message->Operand = (pushed + 1) * sign;
      return;
    }
    Emit(BC_CALL, pushed * sign, line);
    return;
  }

  if (IsName(*callee)) {
    // The count covers the arguments alone. A class known by name goes into the second item;
    // otherwise its value is pushed on top of the arguments and the name there is 0.
    Emit2(BC_CREATE, 0, pushed * sign, NameOf(*callee), line);
  } else if (IsOperator(*callee, OP_BYADDR) && callee->NumbChilds() == 1) {
    Tree& className = *callee->GetChilds()[0];
    Generate(className);
    AddPush(className.GetDebug());
    Emit2(BC_CREATE, 0, pushed * sign, 0, line);
  } else {
    Emit(BC_NOP, 0, line);
    ZelkError(ERR_MUST_BE_NAME);
  }
}

// "@" passes by reference where the value is handed to a callee (an
// argument, a spread argument, a returned value), and makes a reference
// value everywhere else.
void CodeGenerator::TakeRef(Tree& tree) {
  if (Tree* operand = Child(tree, 0)) Generate(*operand);
  Tree* parent = tree.GetParent();
  // Child 0 of a call is the callee, so a reference taken there is not an argument.
  auto isArgumentOf = [](const Tree& node, const Tree* call) {
    return call && (IsOperator(*call, OP_CALL) || IsOperator(*call, CMD_INSTANCE)) && call->NumbChilds() > 0 &&
           call->GetChilds()[0] != &node;
  };
  bool passed = false;
  if (parent) {
    // So f(@x) and return @x emit BC_TAKEREF, while y = @x emits BC_TAKEMPOINTER. A spread counts
    // only as the last argument, the same condition Call uses.
    passed = isArgumentOf(tree, parent) || IsOperator(*parent, CMD_RETURN);
    Tree* call = parent->GetParent();
    if (!passed && IsOperator(*parent, OP_PUSHSET) && call && isArgumentOf(*parent, call) &&
        call->Last() == parent)
      passed = true;
  }
  Emit(passed ? BC_TAKEREF : BC_TAKEMPOINTER, 0, tree.GetDebug());
}

void CodeGenerator::MakeVect(Tree& tree) {
  if (tree.NumbChilds() == 0 || tree.GetChilds()[0]->GetType() == TREE_EMPTY) {
    Emit(BC_NOP, 0, tree.GetDebug());
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  int32_t count = tree.NumbChilds();
  for (int32_t i = 0; i < count && !ErrorActive(); i++) {
    Tree& element = *tree.GetChilds()[i];
    Generate(element);
    AddPush(element.GetDebug());
  }
  // The operand is the number of pushed elements, so three elements end in BC_MAKEVECTOR 3.
  Emit(BC_MAKEVECTOR, count, tree.GetDebug());
}

// ---------------------------------------------------------------- logical operators

// A true left side of || (a false one of &&) stays in the accumulator as
// the result.
void CodeGenerator::GenerateLOR(Tree& tree) { GenerateShortCircuit(tree, BC_TJMP, BC_LOR); }

void CodeGenerator::GenerateLAND(Tree& tree) { GenerateShortCircuit(tree, BC_FJMP, BC_LAND); }

// For locals a and b, a || b becomes 0 BC_LDVAR a, 1 BC_TJMP 5, 2 BC_PUSH, 3 BC_PUSHVAR b, 4
// BC_LOR 2. When a is true the jump skips the push, so the stack is the same on both paths.
void CodeGenerator::GenerateShortCircuit(Tree& tree, BINARY_CODE jump, BINARY_CODE op) {
  Tree* left = Child(tree, 0);
  Tree* right = Child(tree, 1);
  if (!left || !right) return;
  uint16_t line = tree.GetDebug();
  Generate(*left);
  int32_t exit = Emit(jump, 0, line);
  Emit(BC_PUSH, 0, left->GetDebug());
  Generate(*right);
  AddPush(right->GetDebug());
  Emit(op, 2, line);
  // The target is the item after the operator. A push of the whole result lands there as a
  // separate BC_PUSH, because the operator is no load that AddPush could rewrite, and so both
  // paths reach it.
  SetOperand(exit, Here());
}

// The result depends on both sides whatever the left one is, so there is no jump and both are
// pushed.
void CodeGenerator::GenerateLXOR(Tree& tree) {
  Tree* left = Child(tree, 0);
  Tree* right = Child(tree, 1);
  if (!left || !right) return;
  Generate(*left);
  AddPush(left->GetDebug());
  Generate(*right);
  AddPush(right->GetDebug());
  Emit(BC_LXOR, 2, tree.GetDebug());
}

void CodeGenerator::QMarkCode(Tree& tree) {
  Tree* condition = Child(tree, 0);
  Tree* whenTrue = Child(tree, 1);
  Tree* whenFalse = Child(tree, 2);
  if (!condition || !whenTrue || !whenFalse) return;
  uint16_t line = tree.GetDebug();
  // The false branch comes first and the true one is jumped to. With one item for each part: 0
  // condition, 1 BC_TJMP 4, 2 false value, 3 BC_JMP 5, 4 true value, 5 BC_NOP. Without the NOP,
  // AddPush would rewrite item 4 and the false path would arrive at 5 with nothing pushed.
  Generate(*condition);
  int32_t toTrue = Emit(BC_TJMP, 0, line);
  Generate(*whenFalse);
  int32_t toEnd = Emit(BC_JMP, 0, line);
  SetOperand(toTrue, Here());
  Generate(*whenTrue);
  SetOperand(toEnd, Here());
  // Both branches end here, so a push after the whole expression pushes
  // whichever value they left.
  Emit(BC_NOP, 0, line);
}

void CodeGenerator::GenerateSIMULATE(Tree& tree) {
  int32_t count = tree.NumbChilds();
  Tree* message = Child(tree, 0);
  Tree* object = Child(tree, 1);
  if (!message || !object) return;
  // The arguments start at child 2 but are pushed before the object, which gives the order that
  // Call produces for a message.
  for (int32_t i = 2; i < count && !ErrorActive(); i++) {
    Tree& argument = *tree.GetChilds()[i];
    Generate(argument);
    AddPush(argument.GetDebug());
  }
  Generate(*object);
  AddPush(object->GetDebug());
  Generate(*message);
  // The message stays in the accumulator and is not counted. Four children mean two arguments and
  // the object, so the operand is 3.
  Emit(BC_SIMULATE, count - 1, tree.GetDebug());
}
