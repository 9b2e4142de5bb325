// The byte-code container: building, trimming, break points and the listing.
#include "BCODE.h"

#include <ctype.h>
#include <string.h>

#include <windows.h>

#include "Buffer.h"
#include "Func.h"
#include "Object.h"
#include "Token.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// ZelkError gets this name together with __LINE__, so a report of an unexpected kind or number
// leads back to the check that raised it.
const char kFile[] = "\\VARIABLE\\BCODE";

// Growth steps: large, because the code generator appends one at a time.
const uint32_t kCodeStep = 1000;
// Equal to kCodeStep, so when instructions are added through AddCode alone the line table and the
// code grow at the same moments.
const uint32_t kLineStep = 1000;
const int32_t kConstStep = 100;

// Room asked of the listing buffer for one fixed format; a longer text still
// fits, since the buffer grows to whatever a format produces.
const int kPrintHint = 100;
// Longest piece of a source line that the listing prints at once.
const int kSourcePiece = 255;
// The file listing is written in pieces of at most this many bytes.
const int32_t kWriteChunk = 16384;

const char kRule[] = "-----------\r\n";
// Eighteen blanks, matching the %-18s that Print uses for the name. A change to one needs the same
// change to the other, or the second line of a two-item instruction no longer starts under its
// operand.
const char kNameColumn[] = "                  ";  // the width of an instruction name

// PrintVariable indexes this table with VarIndex::Type, so the order must follow the numeric
// values of PARAM, LOCAL, GLOBAL and MEMBER.
const char* const kKindNames[] = {"PARAM", "LOCAL", "GLOBAL", "MEMBER"};

void DeleteBCode(BCode* code) { delete code; }

// Function values free their byte code through this deleter; it is in place
// before any byte code exists.
struct CodeDeleterInstaller {
  CodeDeleterInstaller() { VFunc::SetCodeDeleter(DeleteBCode); }
} g_codeDeleterInstaller;

// The text of a name ID. ID 0 names nothing (the object slot of a method,
// an empty class operand), so it is not looked up.
const char* NameOf(uint32_t nameID) {
  // The test is made on the low 16 bits, the part that is looked up, so 0x10000 counts as 0 too.
  // The result is never null and can go straight to a %s format.
  if ((uint16_t)nameID == 0) return "";
  const char* name = Token::GetIDName((uint16_t)nameID);
  return name ? name : "";
}

// Grows a heap array of `size` elements of `width` bytes to `wanted`,
// zeroing the new part; null when the heap fails (the old array stays).
void* GrowArray(void* array, uint32_t size, uint32_t wanted, size_t width) {
  // The caller must store the returned pointer and the new size itself, and only on success. With
  // size 1000, wanted 2000 and width 2, bytes 2000 to 3999 are zeroed. The constant pool depends
  // on that: its slots are assigned to without a constructor having run, so zero bytes must form a
  // valid empty Variable.
  char* block = (char*)(array ? HREALLOC(array, (int)(wanted * width)) : HMALLOC((int)(wanted * width)));
  if (block) memset(block + size * width, 0, (wanted - size) * width);
  return block;
}

// A copy of `count` elements on the run-time heap; null for none.
void* DuplicateArray(const void* array, uint32_t count, size_t width) {
  if (!array || !count) return nullptr;
  // A byte-wise copy suits code items and line numbers only. Constants are Variables and are
  // copied one by one in CopyFrom.
  void* copy = HMALLOC((int)(count * width));
  if (copy) memcpy(copy, array, count * width);
  return copy;
}

bool HasVisibleText(const char* text) {
  // The cast matters because isspace is undefined for negative values, which a plain char above
  // 127 can become.
  for (; *text; text++)
    if (!isspace((unsigned char)*text)) return true;
  return false;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

BCode::BCode()
    : Constants(nullptr),
      NumbConst(0),
      ConstSize(0),
      Code(nullptr),
      CodeLen(0),
      CodeSize(0),
      Lines(nullptr),
      LinesLen(0),
      LinesSize(0),
      Method(0),
      NumbLocalsCount(0),
      nPush(0) {}

// Delegating to the default constructor sets the pointers and lengths to empty first. CopyFrom
// leaves them alone when an allocation fails, so they must already be valid.
BCode::BCode(const BCode& other) : BCode() { CopyFrom(other); }

BCode& BCode::operator=(const BCode& other) {
  // Without this test, Clear would destroy the source before it could be copied.
  if (this == &other) return *this;
  // CopyFrom overwrites the array pointers without freeing them, so the old contents have to go
  // first.
  Clear();
  CopyFrom(other);
  return *this;
}

BCode::~BCode() { Clear(); }

// Being noexcept, it may return null: the new expression then skips the constructor and yields
// null, which the caller has to check.
void* BCode::operator new(size_t size) noexcept { return HNEW(size); }

void BCode::operator delete(void* block) { HDELETE(block); }

// The method flag and the locals count travel with the copy, so that a copy
// runs exactly as its source does.
void BCode::CopyFrom(const BCode& other) {
  // Binding, Members_ and the run table are not copied. They are caches owned by the source, and
  // sharing their pointers would free them twice.
  nPush = other.nPush;
  Method = other.Method;
  NumbLocalsCount = other.NumbLocalsCount;
  Globals = other.Globals;
  Locals = other.Locals;
  Params = other.Params;
  Members = other.Members;

  if (other.NumbConst > 0) {
    // The pool cannot be duplicated byte by byte, so it starts as zeroed slots and each constant
    // is then assigned through Variable's own operator.
    Constants = (Variable*)GrowArray(nullptr, 0, (uint32_t)other.NumbConst, sizeof(Variable));
    if (Constants) {
      ConstSize = other.NumbConst;
      for (int32_t i = 0; i < other.NumbConst; i++) {
        Constants[i] = other.Constants[i];
        // Raised one step at a time, so that the count covers only slots already filled, whatever
        // an assignment may set off.
        NumbConst = i + 1;
      }
    }
  }
  Code = (CodeItem*)DuplicateArray(other.Code, other.CodeLen, sizeof(CodeItem));
  // The length is set only when the copy succeeded; otherwise it stays 0 and never describes a
  // missing array. Capacity equals length here, so the first append to a copy makes the array
  // grow.
  if (Code) CodeLen = CodeSize = other.CodeLen;
  Lines = (uint16_t*)DuplicateArray(other.Lines, other.LinesLen, sizeof(uint16_t));
  if (Lines) LinesLen = LinesSize = other.LinesLen;
  // The copy's words carry the break points of its source.
  Runs.BreakPoints = other.Runs.BreakPoints;
}

// Releasing a constant may run script code, so the pool is detached first.
void BCode::FreeConstants() {
  Variable* constants = Constants;
  int32_t count = NumbConst;
  Constants = nullptr;
  NumbConst = ConstSize = 0;
  // The pool is raw heap memory, and HFREE runs no destructors. Each constant must therefore
  // release what it holds before the block goes.
  for (int32_t i = 0; i < count; i++) constants[i].Clear();
  if (constants) HFREE(constants);
}

// Needed whenever the list of globals changes, as in AddVariable, AddGlobalVariable and RemoveNOP.
// The member binding is dropped along with it. Places is released with delete[], so it must come
// from new[], not from the run-time heap.
void BCode::ForgetGlobalBinding() {
  delete[] Binding.Places;
  Binding = {0, 0, nullptr};
  ForgetMemberBinding();
}

void BCode::ForgetMemberBinding() {
  delete[] Members_.Indexes;
  Members_ = {nullptr, 0, 0, nullptr};
}

void BCode::Clear() {
  // Method and NumbLocalsCount keep their values through Clear; in an assignment CopyFrom
  // overwrites them afterwards.
  ForgetGlobalBinding();
  Globals.Clear();
  Locals.Clear();
  Params.Clear();
  Members.Clear();
  FreeConstants();
  ClearCode();
  nPush = 0;
}

void BCode::ForgetRunCache() {
  // The table is released through the function stored beside it, so this class needs no knowledge
  // of how it was allocated.
  if (Runs.Table && Runs.Free) Runs.Free(Runs.Table);
  // BreakPoints is carried over because it describes the words of the code, not the cached table,
  // and those words may still hold their marks.
  Runs = {nullptr, nullptr, false, Runs.BreakPoints};
}

void BCode::ClearCode() {
  // The cached table belongs to the code about to be freed, so it goes first.
  ForgetRunCache();
  if (Code) HFREE(Code);
  if (Lines) HFREE(Lines);
  Code = nullptr;
  Lines = nullptr;
  CodeLen = CodeSize = LinesLen = LinesSize = 0;
}

void BCode::UpdateConstantOwners() {
  // Has to run each time the pool may have moved in memory, as after the reallocations in
  // AddConstant and RemoveNOP, since the Variables then sit at new addresses.
  for (int32_t i = 0; i < NumbConst; i++) Constants[i].UpdateSelf();
}

// ---------------------------------------------------------------- building

uint16_t BCode::AddDebug(uint16_t line) {
  // Returns the index of the new entry, or 0xFFFF on failure, so that value can never serve as a
  // real index.
  if (LinesLen >= LinesSize) {
    if (LinesSize >= kMaxCodeLength) {
      ZelkError(ERR_TOO_LENGTH_CODE);
      return 0xFFFF;
    }
    // Computed in 32 bits: from 65000, a step of 1000 gives 66000, which 16 bits would wrap to
    // 464. The limit is applied before the cast back, which relies on kMaxCodeLength fitting in 16
    // bits.
    uint32_t wanted = LinesSize + kLineStep;
    if (wanted > kMaxCodeLength) wanted = kMaxCodeLength;
    uint16_t* lines = (uint16_t*)GrowArray(Lines, LinesSize, wanted, sizeof(uint16_t));
    if (!lines) return 0xFFFF;
    Lines = lines;
    LinesSize = (uint16_t)wanted;
  }
  Lines[LinesLen] = line;
  return LinesLen++;
}

int32_t BCode::AddCodeItem(const CodeItem& item) {
  // Done before anything changes, because a table built for the shorter code no longer matches.
  // This method adds no line number; AddCode does that before calling it.
  ForgetRunCache();
  // An item can arrive with its mark already set, for instance when taken from other byte code, so
  // the flag is raised here as well as in SetBreakPoint.
  if (item.Word & kBreakPoint) Runs.BreakPoints = true;
  if (CodeLen >= CodeSize) {
    if (CodeSize >= kMaxCodeLength) {
      ZelkError(ERR_TOO_LENGTH_CODE);
      return -1;
    }
    uint32_t wanted = CodeSize + kCodeStep;
    if (wanted > kMaxCodeLength) wanted = kMaxCodeLength;
    CodeItem* code = (CodeItem*)GrowArray(Code, CodeSize, wanted, sizeof(CodeItem));
    // On failure the old array, its size and the length are all untouched, so the code built so
    // far stays usable.
    if (!code) return -1;
    Code = code;
    CodeSize = (uint16_t)wanted;
  }
  Code[CodeLen] = item;
  return CodeLen++;
}

int32_t BCode::AddCode(BINARY_CODE code, int32_t operand, uint16_t line) {
  // Refused before the line is added, so that the two tables stay in step.
  if (CodeLen >= kMaxCodeLength) {
    ZelkError(ERR_TOO_LENGTH_CODE);
    return -1;
  }
  // Remembered so that the line can be taken back if the item cannot be added.
  uint16_t lines = LinesLen;
  if (AddDebug(line) == 0xFFFF) return -1;
  CodeItem item;
  item.Word = code;
  item.Operand = operand;
  int32_t index = AddCodeItem(item);
  // Without this, the orphaned line would shift the table, and later instructions would report the
  // line of their predecessor.
  if (index < 0) LinesLen = lines;
  return index;
}

int32_t BCode::AddConstant(Variable& value) {
  if (NumbConst >= ConstSize) {
    // The value may be one of the constants, which move with the array.
    bool inPool = Constants && &value >= Constants && &value < Constants + NumbConst;
    // Taken before the array grows, since the reference may dangle afterwards. Say the pool is
    // full at 100 and value is Constants[3]: position is 3, the pool grows to 200, and the call is
    // repeated with the moved Constants[3], which lands in slot 100.
    ptrdiff_t position = inPool ? &value - Constants : 0;
    Variable* constants = (Variable*)GrowArray(Constants, ConstSize, ConstSize + kConstStep, sizeof(Variable));
    if (!constants) return -1;
    Constants = constants;
    ConstSize += kConstStep;
    UpdateConstantOwners();
    // The repeated call finds free room, so it goes no deeper than one level.
    if (inPool) return AddConstant(Constants[position]);
  }
  Constants[NumbConst] = value;
  return NumbConst++;
}

int32_t BCode::FindConstant(Variable& value) {
  uint16_t type = value.GetType();
  for (int32_t i = 0; i < NumbConst; i++) {
    const Variable& constant = Constants[i];
    // Types must match exactly: an int 1 and a double 1.0 are kept as two constants, because an
    // instruction loading one must not receive the other.
    if (constant.GetType() != type) continue;
    bool same;
    switch (type) {
      case ZV_BOOLEAN:
      case ZV_INT:
        same = constant.GetLong() == value.GetLong();
        break;
      case ZV_CHAR:
        same = constant.GetChar() == value.GetChar();
        break;
      case ZV_FLOAT:
        // A NaN is never equal to itself, so it is never found here.
        same = constant.GetFloat() == value.GetFloat();
        break;
      case ZV_DOUBLE:
        same = constant.GetDouble() == value.GetDouble();
        break;
      default:
        same = constant.Equal(value) != 0;
        break;
    }
    if (same) return i;
  }
  return -1;
}

Variable* BCode::GetConstant(int32_t index) {
  // The pointer is good only until the pool next grows or is trimmed, since either may move the
  // array.
  return (index >= 0 && index < NumbConst) ? &Constants[index] : nullptr;
}

VarIndex BCode::AddVariable(VAR_TYPE kind, uint16_t nameID, int32_t block) {
  switch (kind) {
    case PARAM:
      return VarIndex(PARAM, Params.AddName(nameID, -1));
    case LOCAL:
      // Only locals carry a block, so the same name can stand in several blocks as separate
      // variables. Parameters and globals are stored with block -1.
      return VarIndex(LOCAL, Locals.AddName(nameID, (short)block));
    case GLOBAL:
      ForgetGlobalBinding();
      return VarIndex(GLOBAL, Globals.AddName(nameID, -1));
    default:
      // MEMBER ends up here too: a member needs both a class ID and a member ID, and goes through
      // AddMember.
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return VarIndex();
  }
}

VarIndex BCode::AddGlobalVariable(uint16_t nameID) {
  ForgetGlobalBinding();
  return VarIndex(GLOBAL, Globals.AddName(nameID, -1));
}

VarIndex BCode::AddMember(uint16_t classID, uint16_t memberID) {
  return VarIndex(MEMBER, Members.AddName(classID, memberID));
}

int32_t BCode::LookMember(uint16_t classID, uint16_t memberID) { return Members.Find(classID, memberID); }

int32_t BCode::Look(VAR_TYPE kind, uint16_t nameID, int32_t block) {
  // The result is a position within the list of that kind, not the running number that
  // instructions hold and Resolve decodes.
  switch (kind) {
    case PARAM:
      return Params.Find(nameID, -1);
    case LOCAL:
      return Locals.Find(nameID, (short)block);
    case GLOBAL:
      return Globals.Find(nameID, -1);
    default:
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return -1;
  }
}

int32_t BCode::Look(uint16_t nameID, int32_t block) {
  // The order gives the scoping rule: a local hides a parameter of the same name, and a parameter
  // hides a global. The index counts within the list where the name was found.
  int32_t index = Locals.Find(nameID, (short)block);
  if (index < 0) index = Params.Find(nameID, -1);
  if (index < 0) index = Globals.Find(nameID, -1);
  return index;
}

void BCode::SetParam(Variable& names) {
  // Parameters can be set once only; a second call reports an error and leaves the first list in
  // place.
  if (Params.Length() > 0) {
    ZelkError(ERR_PARAMETER_REDEFINITION);
    return;
  }
  const Variable* list = names.FollowRefs();
  uint16_t type = list->GetType();
  // Any other type is passed over without an error and simply leaves the code without parameters.
  if (type != ZV_VECTOR && type != ZV_OBJECT) return;
  if (type == ZV_OBJECT && !list->IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  const Variable* elements = list->GetArray();
  int32_t count = elements ? list->GetDim() : 0;
  for (int32_t i = 0; i < count; i++) {
    if (elements[i].GetType() != ZV_INT) {
      ZelkError(ERR_SYNTAX_ERROR);
      // A wrong element is reported and skipped, while the names after it are still added.
      continue;
    }
    Params.AddName((uint16_t)elements[i].GetLong(), -1);
  }
}

// ---------------------------------------------------------------- trimming

void BCode::RemoveNOP() {
  ForgetRunCache();
  uint32_t oldLen = CodeLen;
  // map[i]: the new index of the first instruction at or after old item i;
  // one entry more for a jump to the end of the code.
  int32_t* map = (int32_t*)GrowArray(nullptr, 0, oldLen + 1, sizeof(int32_t));
  if (!map) return;
  uint32_t count = 0;
  for (uint32_t i = 0; i < oldLen;) {
    // For a jump to 3, two NOPs and a one-item instruction, the map reads 0, 1, 1, 1 with 2 as the
    // end entry, so the jump's target 3 becomes 1. A jump to a removed NOP lands on the next
    // instruction kept.
    map[i] = (int32_t)count;
    uint32_t word = Code[i].Word;
    // The whole word is compared, so a NOP that carries a break point is kept and the break point
    // stays where it was set.
    if (word == BC_NOP) {
      i++;
    } else if (IsTwoItemCode(word & kOpcodeMask)) {
      // The operand item is counted but gets no map entry of its own; it keeps the 0 from
      // GrowArray, so no jump may aim at it. A pair cut off by the end of the code counts as one.
      count += i + 1 < oldLen ? 2 : 1;
      i += 2;
    } else {
      count++;
      i++;
    }
  }
  map[oldLen] = (int32_t)count;

  bool withLines = LinesLen > 0;
  CodeItem* code = count ? (CodeItem*)HMALLOC((int)(count * sizeof(CodeItem))) : nullptr;
  uint16_t* lines = (count && withLines) ? (uint16_t*)HMALLOC((int)(count * sizeof(uint16_t))) : nullptr;
  // Both new arrays must exist before the old ones are touched. If either is missing, the code
  // stays as it was, NOPs included.
  if (count && (!code || (withLines && !lines))) {
    if (code) HFREE(code);
    if (lines) HFREE(lines);
    HFREE(map);
    return;
  }

  uint32_t k = 0;
  for (uint32_t i = 0; i < oldLen;) {
    CodeItem item = Code[i];
    if (item.Word == BC_NOP) {
      i++;
      continue;
    }
    // Masked so that a break point on a jump does not hide it and leave its target unadjusted.
    uint32_t op = item.Word & kOpcodeMask;
    // The range test needs the jump opcodes to stay contiguous in the enumeration from BC_JMP to
    // BC_FJMP. For BC_ONERROR, -1 is no target and is left as it is.
    bool jump = (op >= BC_JMP && op <= BC_FJMP) || (op == BC_ONERROR && item.Operand != -1);
    // A target equal to oldLen is valid and means the end of the code; map has its extra entry for
    // that case.
    if (jump && item.Operand >= 0 && (uint32_t)item.Operand <= oldLen) item.Operand = map[item.Operand];
    bool twoItems = IsTwoItemCode(op);
    code[k] = item;
    // Items beyond the end of a shorter line table get 0xFFFF, so that afterwards both tables have
    // the same length.
    if (lines) lines[k] = i < LinesLen ? Lines[i] : 0xFFFF;
    k++;
    // The second item is an operand, kept whatever its word holds.
    if (twoItems && i + 1 < oldLen) {
      code[k] = Code[i + 1];
      if (lines) lines[k] = i + 1 < LinesLen ? Lines[i + 1] : 0xFFFF;
      k++;
    }
    i += twoItems ? 2 : 1;
  }
  HFREE(map);

  if (Code) HFREE(Code);
  if (Lines) HFREE(Lines);
  Code = code;
  Lines = lines;
  CodeLen = CodeSize = (uint16_t)count;
  LinesLen = LinesSize = lines ? (uint16_t)count : 0;

  // Trimming may alter the list of globals, so bindings made against it are dropped first.
  ForgetGlobalBinding();
  Globals.TrimTrail();
  Locals.TrimTrail();
  Params.TrimTrail();
  Members.TrimTrail();
  if (ConstSize > NumbConst) {
    // An empty pool is freed outright rather than reallocated to zero bytes.
    if (NumbConst == 0) {
      HFREE(Constants);
      Constants = nullptr;
      ConstSize = 0;
    } else if (Variable* constants = (Variable*)HREALLOC(Constants, NumbConst * (int)sizeof(Variable))) {
      Constants = constants;
      ConstSize = NumbConst;
      // Even shrinking may move the block. If the reallocation fails, the pool simply keeps its
      // old array and spare room.
      UpdateConstantOwners();
    }
  }
}

// ---------------------------------------------------------------- access

CodeItem& BCode::GetCode(uint16_t index) {
  // The reference allows writing in place, but it must not be held across AddCodeItem or
  // RemoveNOP, which may replace the array.
  if (index < CodeLen) return Code[index];
  ZelkError(ERR_SYNTAX_ERROR, __LINE__, kFile, nullptr);
  static CodeItem sink;
  // Reset on each bad access, so that a value written through an earlier reference does not show
  // up as an instruction.
  sink = CodeItem();
  return sink;
}

// Unlike GetCode, it raises no error past the end. The listing needs this when it looks one item
// ahead from the last instruction.
CodeItem BCode::ItemAt(uint16_t index) const { return index < CodeLen ? Code[index] : CodeItem(); }

int32_t BCode::LineOf(uint16_t index) const { return LinesLen ? GetDebug(index) : 0; }

// ---------------------------------------------------------------- break points

int BCode::SetBreakPoint(uint16_t index) {
  if (index >= CodeLen) return 0;
  // Raised whenever a mark is placed; ClearBreakPoints, which strips every word, is what lowers it
  // again.
  Runs.BreakPoints = true;
  Code[index].Word = (Code[index].Word & 0xFFFF) | kBreakPoint;
  return 1;
}

int BCode::SetTempBreakPoint(uint16_t index) {
  if (index >= CodeLen) return 0;
  Runs.BreakPoints = true;
  // A temporary break point carries both marks, so IsBreakPoint reports it like an ordinary one.
  Code[index].Word = (Code[index].Word & 0xFFFF) | kBreakPoint | kTempBreakPoint;
  return 1;
}

int BCode::ToggleBreakPoint(uint16_t index) {
  if (index >= CodeLen) return 0;
  Runs.BreakPoints = true;
  Code[index].Word = (Code[index].Word & 0xFFFF) ^ kBreakPoint;
  return 1;
}

int BCode::IsBreakPoint(uint16_t index) const { return index < CodeLen && (Code[index].Word & kBreakPoint) ? 1 : 0; }

void BCode::ClearBreakPoints() {
  for (uint32_t i = 0; i < CodeLen; i++) Code[i].Word &= kOpcodeMask;
  Runs.BreakPoints = false;
}

// ---------------------------------------------------------------- the listing

// A number outside every list is an internal fault; it prints as a local
// without name or block.
VarIndex BCode::Resolve(int32_t number, int32_t& block) const {
  // Numbers from 0 up run through locals, then globals, then members. With 3 locals and 2 globals,
  // number 4 is global 1 and number 5 is member 0. The 64-bit types keep the sums and the negation
  // below from overflowing.
  int64_t locals = Locals.Length(), globals = Globals.Length(), members = Members.Length();
  int64_t params = Params.Length(), method = Method ? 1 : 0;
  block = -1;
  if (number < 0) {
    // Parameters count down from the last. With two and no method, -1 is index 1 and -2 is index
    // 0. In a method -1 is the object, giving index 2, equal to params, and the named ones shift
    // to -2 and -3.
    int64_t index = params - (-(int64_t)number - method);
    if (index >= 0 && index < params) {
      block = Params.GetVarBlock((int)index);
      return VarIndex(PARAM, (int32_t)index);
    }
    // The object of a method: a parameter slot without a name.
    if (method && index == params) return VarIndex(PARAM, (int32_t)index);
  } else if (number < locals) {
    block = Locals.GetVarBlock(number);
    return VarIndex(LOCAL, number);
  } else if (number < locals + globals) {
    block = Globals.GetVarBlock((int)(number - locals));
    return VarIndex(GLOBAL, (int32_t)(number - locals));
  } else if (number < locals + globals + members) {
    return VarIndex(MEMBER, (int32_t)(number - locals - globals));
  }
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
  return VarIndex();
}

void BCode::PrintMember(Buffer& out, const char* prefix, uint16_t classID, uint16_t memberID, int32_t line) {
  out.AddData(prefix);
  if (classID)
    out.Printf(kPrintHint, "%s::%s -> (%d::%d)\t\t#%d", NameOf(classID), NameOf(memberID), classID, memberID,
               (int)line);
  else
    out.Printf(kPrintHint, "%s -> (0::%d)\t\t#%d", NameOf(memberID), memberID, (int)line);
}

void BCode::PrintVariable(Buffer& out, int32_t number, int32_t line) {
  int32_t block;
  VarIndex variable = Resolve(number, block);
  // Members are handled first because they have two names, one for the class and one for the
  // member, and no block.
  if (variable.Type == MEMBER) {
    PrintMember(out, "MEMBER  ", Members.GetClassName(variable.Index), Members.GetMemberName(variable.Index), line);
    return;
  }
  uint16_t nameID = 0;
  if (variable.Type == PARAM) nameID = Params.GetVarName(variable.Index);
  else if (variable.Type == GLOBAL) nameID = Globals.GetVarName(variable.Index);
  else if (variable.Index >= 0) nameID = Locals.GetVarName(variable.Index);
  const char* kind = kKindNames[variable.Type];
  // Block -1 means that there is none to show. The number printed in brackets is the running
  // number from the instruction, not the index within the list.
  if (block == -1)
    out.Printf(kPrintHint, "%s  %s -> (%d)\t\t#%d", kind, NameOf(nameID), (int)number, (int)line);
  else
    out.Printf(kPrintHint, "%s  %s(%d) -> (%d)\t\t#%d", kind, NameOf(nameID), (int)block, (int)number, (int)line);
}

// A class, method or deletion description: vectors of name IDs, printed
// with the names.
void BCode::PrintDefinition(Buffer& out, const Variable& value) {
  if (value.GetType() == ZV_VECTOR) {
    out.AddData("<< ");
    const Variable* elements = value.GetArray();
    int32_t count = elements ? value.GetDim() : 0;
    // Nested vectors recurse, so a vector of ID 12 and a vector holding ID 7 prints as << name ->
    // (12), << name -> (7) >> >>.
    for (int32_t i = 0; i < count; i++) {
      if (i) out.AddData(", ");
      PrintDefinition(out, elements[i]);
    }
    out.AddData(" >>");
  } else if (value.GetType() == ZV_INT) {
    int32_t number = value.GetLong();
    // The range is checked before the cast, or 65537 would be printed with the name of ID 1. A
    // number without a name is printed plain.
    const char* name = (number > 0 && number <= 0xFFFF) ? Token::_GetIDName((uint16_t)number) : nullptr;
    if (name) out.Printf(kPrintHint, "%s -> (%d)", name, (int)number);
    else out.Printf(kPrintHint, "%d", (int)number);
  } else {
    value.Print(out);
  }
}

void BCode::PrintOperand(Buffer& out, uint16_t index, const char* indent) {
  // The index must lie below CodeLen, as it does in Print's loop; only the item after it is read
  // with a bounds check.
  CodeItem item = Code[index];
  int32_t line = LineOf(index);
  CodeItem second = ItemAt(index + 1);
  int32_t secondLine = LineOf(index + 1);
  // In a two-item member instruction, the second item holds the class ID in its word and the
  // member ID in its operand.
  uint16_t classID = (uint16_t)second.Word;
  uint16_t memberID = (uint16_t)second.Operand;
  switch (item.Word) {
    case BC_EVENT:
    case BC_GLOBALHANDLER:
    case BC_LDMEMBER:
    case BC_PUSHMEMBER:
    case BC_MESSAGE:
      out.Printf(kPrintHint, "%d\r\n%s%s", (int)item.Operand, indent, kNameColumn);
      if (classID)
        PrintMember(out, "", classID, memberID, secondLine);
      else if (memberID)
        PrintMember(out, "", 0, memberID, secondLine);
      else
        out.Printf(kPrintHint, "(0::%d)\t\t#%d", 0, (int)secondLine);
      break;
    case BC_LDCLASSMEMBER:
    case BC_PUSHCLASSMEMBER:
      out.AddData(indent);
      out.AddData(kNameColumn);
      PrintMember(out, "CLASSMEMBER  ", classID, memberID, secondLine);
      break;
    case BC_CREATE:
      out.Printf(kPrintHint, "%d", (int)item.Operand);
      if (item.Operand)
        out.Printf(kPrintHint, "\r\n%s%s%s -> (%d)\t\t#%d", indent, kNameColumn, NameOf(second.Operand),
                   (int)second.Operand, (int)secondLine);
      else
        out.Printf(kPrintHint, "%s \t\t#%d", kNameColumn, (int)secondLine);
      break;
    case BC_LDVAR:
    case BC_LDPARVAR:
    case BC_LDGLOBVAR:
    case BC_PUSHVAR:
    case BC_PUSHPARVAR:
    case BC_PUSHGLOBVAR:
    case BC_PARAMREST:
    case BC_PUSHTHISMEMBER:
    case BC_LDTHISMEMBER:
      // The operand of all these instructions is a running number, which Resolve turns into a list
      // and an index.
      PrintVariable(out, item.Operand, line);
      break;
    case BC_LDCONST:
    case BC_PUSHCONST:
    case BC_DEFCLASS:
    case BC_REDEFCLASS:
    case BC_LDMETHOD:
    case BC_MKMETHOD:
    case BC_METHDELETE: {
      // Printed to a buffer of its own first, because a constant can be of any length and its size
      // is needed for the hint below. An index outside the pool leaves the text empty.
      Buffer text;
      if (const Variable* constant = GetConstant(item.Operand)) {
        // Loaded constants are shown as values, while the integers inside definitions are name IDs
        // and need PrintDefinition to become readable.
        if (item.Word == BC_LDCONST || item.Word == BC_PUSHCONST) constant->Print(text);
        else PrintDefinition(text, *constant);
      }
      out.Printf(text.GetLen() + kPrintHint, "%s -> (%d)\t\t#%d", text.GetData(), (int)item.Operand, (int)line);
      break;
    }
    case BC_VARDELETE:
    case BC_MAKEGLOBAL:
    case BC_UNDEFCLASS:
      out.Printf(kPrintHint, "%s -> (%d)", NameOf(item.Operand), (int)item.Operand);
      break;
    case BC_DESTRDELETE:
    case BC_LDDESTRUCTOR:
    case BC_MKDESTRUCTOR:
      out.Printf(kPrintHint, "%s::~%s(void) -> (%d)", NameOf(item.Operand), NameOf(item.Operand), (int)item.Operand);
      break;
    case BC_CPYCNSTRDEL:
    case BC_MKCOPYCONSTR:
    case BC_LDCOPYCONSTR:
      out.Printf(kPrintHint, "%s::%s(copy) -> (%d)", NameOf(item.Operand), NameOf(item.Operand), (int)item.Operand);
      break;
    default:
      out.Printf(kPrintHint, "%d \t\t#%d", (int)item.Operand, (int)line);
      break;
  }
}

void BCode::Print(Buffer& out, const char* source, int sourceLength, const int* nativeOffsets) {
  const char* indent = nativeOffsets ? "             \t" : "     \t";
  // Without a line table LineOf gives 0 for every item, so the source could not be matched to the
  // instructions.
  bool withSource = source && LinesLen > 0;
  int position = 0;
  int32_t sourceLine = 0;
  for (uint32_t i = 0; i < CodeLen;) {
    if (withSource) {
      int32_t itemLine = LineOf((uint16_t)i);
      while (position < sourceLength && sourceLine <= itemLine) {
        char piece[kSourcePiece + 1];
        // A line of 600 characters comes out as pieces of 255, 255 and 90. sourceLine rises only
        // at the line end, so the loop goes on with the rest of the same line.
        int n = 0;
        while (position < sourceLength && source[position] != '\n' && n < kSourcePiece) piece[n++] = source[position++];
        if (position < sourceLength && source[position] == '\n') {
          // Both line ends are accepted; the listing writes its own.
          if (n > 0 && piece[n - 1] == '\r') n--;
          position++;
          sourceLine++;
        }
        piece[n] = 0;
        if (HasVisibleText(piece)) out.Printf(kPrintHint + n, "%s    %s%s", "\r\n", piece, "\r\n");
      }
    }
    uint32_t word = Code[i].Word;
    const char* name = GetOpcodeName(word);
    if (nativeOffsets)
      out.Printf(kPrintHint, "0x%04x %4d:  \t%-18s", (unsigned)nativeOffsets[i], (int)i, name);
    else
      out.Printf(kPrintHint, "%d:  \t%-18s", (int)i, name);
    PrintOperand(out, (uint16_t)i, indent);
    out.AddData("\r\n");
    // Masked so that a break point on a two-item instruction does not make the listing read its
    // operand item as an instruction.
    i += IsTwoItemCode(word & kOpcodeMask) ? 2 : 1;
  }
}

void BCode::Print(const char* fileName, const char* source, int sourceLength, const int* nativeOffsets) {
  Buffer text;
  text.AddData(kRule);
  text.AddData("Variables :\r\n");
  const struct {
    const char* Kind;
    // A reference, so that the lists are read in place and not copied into the table.
    VarList& List;
  } lists[] = {{"PARAM", Params}, {"LOCAL", Locals}, {"GLOBAL", Globals}};
  for (const auto& list : lists)
    for (int i = 0; i < list.List.Length(); i++)
      text.Printf(kPrintHint, "%s %s%s", list.Kind, NameOf(list.List.GetVarName(i)), "\r\n");
  for (int i = 0; i < Members.Length(); i++)
    text.Printf(kPrintHint, "MEMBER %s::%s%s", NameOf(Members.GetClassName(i)), NameOf(Members.GetMemberName(i)),
                "\r\n");
  text.AddData(kRule);
  text.AddData("Constants :\r\n");
  for (int32_t i = 0; i < NumbConst; i++) {
    Buffer value;
    Constants[i].Print(value);
    text.Printf(value.GetLen() + kPrintHint, "%d ---->\t%s", (int)i, value.GetData());
    text.AddData("\r\n");
  }
  text.AddData(kRule);
  Print(text, source, sourceLength, nativeOffsets);

  // Binary mode, because the text already holds its own carriage returns; text mode on Windows
  // would add another to each line.
  FILE* file = ZkFopen(fileName, "wb");
  if (!file) return;
  // A failed write ends the listing there; what was written stays.
  for (int32_t done = 0; done < text.GetLen();) {
    // A listing of 40000 bytes goes out as 16384, 16384 and 7232.
    int32_t chunk = text.GetLen() - done < kWriteChunk ? text.GetLen() - done : kWriteChunk;
    if (fwrite(text.GetData() + done, 1, (size_t)chunk, file) != (size_t)chunk) break;
    done += chunk;
  }
  fclose(file);
}
