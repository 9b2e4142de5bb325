// The dispatch table of the byte-code instructions, and the two look-ups
// that many handlers share: classes by ID through the class cache, and names
// that running code hands over on the value stack instead of as operands.
//
// The table is data: one row per opcode, in opcode order, naming the handler
// of that instruction. A row is made by Row, which checks when it is compiled
// that the handler's shape (no, one, two or three operands) is the one of
// the opcode's operand class, and stores the handler's Slot. The class
// markers and the prologue template (BC_ENTER) have no row and their slots
// stay null: the main loop refuses a null slot as an internal error.
#include <string.h>

#include "Engine.h"
#include "Owner.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

// One row of the dispatch table.
struct OpTableRow {
  uint32_t Code;      // the BINARY_CODE opcode
  OpHandler Handler;  // the slot that calls its handler
};

// The number of operands that instructions of an opcode carry.
constexpr int OperandCountOf(uint32_t code) {
  return code < BC_ONEOPERAND ? 0 : code < BC_TWOOPERAND ? 1 : code < BC_THREEOPERAND ? 2 : 3;
}

// The number of operands a handler shape takes.
template <class Shape>
constexpr int OperandCountOfShape() {
  if constexpr (std::is_same_v<Shape, OpHandler0>) return 0;
  else if constexpr (std::is_same_v<Shape, OpHandler1>) return 1;
  else if constexpr (std::is_same_v<Shape, OpHandler2>) return 2;
  else return 3;
}

template <uint32_t Code, auto Handler>
constexpr OpTableRow Row() {
  static_assert(OperandCountOf(Code) == OperandCountOfShape<decltype(Handler)>(),
                "the handler takes the operands of its opcode's class");
  return {Code, &Engine::Slot<Handler>};
}

}  // namespace

OpHandler Engine::OP[kBinaryCodeCount];

void Engine::InitOPTab() {
  static const OpTableRow kRows[] = {
      Row<BC_NOP, &Engine::Nop>(),
      Row<BC_PUSH, &Engine::Push>(),
      Row<BC_PUSHTHIS, &Engine::PushThis>(),
      Row<BC_LDTHIS, &Engine::LoadThis>(),
      Row<BC_END, &Engine::End>(),
      Row<BC_STOP, &Engine::Stop>(),
      Row<BC_ASSIGN, &Engine::Assign>(),
      Row<BC_COPY, static_cast<OpHandler0>(&Engine::Copy)>(),
      Row<BC_ADDAS, &Engine::AddAs>(),
      Row<BC_SUBAS, &Engine::SubAs>(),
      Row<BC_MULAS, &Engine::MulAs>(),
      Row<BC_DIVAS, &Engine::DivAs>(),
      Row<BC_RESTAS, &Engine::RestAs>(),
      Row<BC_BANDAS, &Engine::bAndAs>(),
      Row<BC_BORAS, &Engine::bOrAs>(),
      Row<BC_BXORAS, &Engine::bXorAs>(),
      Row<BC_CONNECTAS, &Engine::ConnectAs>(),
      Row<BC_CONCATAS, &Engine::ConcatAs>(),
      Row<BC_MOVE, &Engine::Move>(),
      Row<BC_REPLACE, &Engine::ReplaceObject>(),
      Row<BC_SQ, &Engine::Sq>(),
      Row<BC_ADD, &Engine::Add>(),
      Row<BC_SUB, &Engine::Sub>(),
      Row<BC_MUL, &Engine::Mul>(),
      Row<BC_DIV, &Engine::Div>(),
      Row<BC_REST, &Engine::Rest>(),
      Row<BC_POWER, &Engine::CSPower>(),
      Row<BC_BAND, &Engine::BAnd>(),
      Row<BC_BOR, &Engine::BOr>(),
      Row<BC_BXOR, &Engine::BXor>(),
      Row<BC_LAND, &Engine::LAnd>(),
      Row<BC_LOR, &Engine::LOr>(),
      Row<BC_LXOR, &Engine::LXor>(),
      Row<BC_LW, &Engine::Lw>(),
      Row<BC_GR, &Engine::Gr>(),
      Row<BC_LWEQ, &Engine::Lweq>(),
      Row<BC_GREQ, &Engine::Greq>(),
      Row<BC_EQ, &Engine::Eq>(),
      Row<BC_CMP, &Engine::Cmp>(),
      Row<BC_NEQ, &Engine::Neq>(),
      Row<BC_CONCAT, &Engine::Concat>(),
      Row<BC_INC, &Engine::Inc>(),
      Row<BC_DEC, &Engine::Dec>(),
      Row<BC_NOT, &Engine::Not>(),
      Row<BC_REVERS, &Engine::Revers>(),
      Row<BC_TOCHAR, &Engine::ToChar>(),
      Row<BC_TOLONG, &Engine::ToLong>(),
      Row<BC_TOFLOAT, &Engine::ToFloat>(),
      Row<BC_TODOUBLE, &Engine::ToDouble>(),
      Row<BC_TOFUNCTION, &Engine::ToFunction>(),
      Row<BC_TORFUNC, &Engine::ToRFunc>(),
      Row<BC_TONUMBER, &Engine::ToNumber>(),
      Row<BC_TOBOOLEAN, &Engine::ToBoolean>(),
      Row<BC_PLUS, &Engine::Plus>(),
      Row<BC_MINUS, &Engine::Minus>(),
      Row<BC_BYADDR, &Engine::ByAddr>(),
      Row<BC_TAKEADDR, &Engine::TakeAddr>(),
      Row<BC_TAKEREF, &Engine::TakeRef>(),
      Row<BC_TAKEMPOINTER, &Engine::TakeMPointer>(),
      Row<BC_TYPEOF, &Engine::TypeOf>(),
      Row<BC_THISDELETE, &Engine::ThisDelete>(),
      Row<BC_ROLLBACK, &Engine::RollBack>(),
      Row<BC_TRETURN, &Engine::TReturn>(),
      Row<BC_CRETURN, &Engine::CReturn>(),
      Row<BC_CAST, &Engine::Cast>(),
      Row<BC_LDVAR, &Engine::LoadVar>(),
      Row<BC_LDCONST, &Engine::LoadConst>(),
      Row<BC_LDPARVAR, &Engine::LoadParam>(),
      Row<BC_LDGLOBVAR, &Engine::LoadGlobVar>(),
      Row<BC_PUSHVAR, &Engine::PushVar>(),
      Row<BC_PUSHCONST, &Engine::PushConst>(),
      Row<BC_PUSHPARVAR, &Engine::PushPar>(),
      Row<BC_PUSHGLOBVAR, &Engine::PushGlobVar>(),
      Row<BC_VARDELETE, &Engine::VarDelete>(),
      Row<BC_DESTRDELETE, &Engine::DestrDelete>(),
      Row<BC_CPYCNSTRDEL, &Engine::CpyCnstrDel>(),
      Row<BC_ONERROR, &Engine::OnError>(),
      Row<BC_MAKEGLOBAL, &Engine::MakeGlobal>(),
      Row<BC_LDDESTRUCTOR, &Engine::LdDestructor>(),
      Row<BC_MKDESTRUCTOR, &Engine::MkDestructor>(),
      Row<BC_MKCOPYCONSTR, &Engine::MkCopyConstr>(),
      Row<BC_LDCOPYCONSTR, &Engine::LdCopyConstr>(),
      Row<BC_DEFCLASS, &Engine::DefClass>(),
      Row<BC_UNDEFCLASS, &Engine::UnDefClass>(),
      Row<BC_REDEFCLASS, &Engine::ReDefClass>(),
      Row<BC_PARAMREST, &Engine::GetParamRest>(),
      Row<BC_LDMETHOD, &Engine::LdMethod>(),
      Row<BC_MKMETHOD, &Engine::MkMethod>(),
      Row<BC_MAKEVECTOR, &Engine::MakeVector>(),
      Row<BC_SIMULATE, &Engine::Simulate>(),
      Row<BC_TRACE, &Engine::Trace>(),
      Row<BC_JMP, &Engine::Jump>(),
      Row<BC_TJMP, &Engine::TrueJump>(),
      Row<BC_FJMP, &Engine::FalseJump>(),
      Row<BC_METHDELETE, &Engine::MethDelete>(),
      Row<BC_CALL, &Engine::Call>(),
      Row<BC_PUSHTHISMEMBER, &Engine::PushThisMember>(),
      Row<BC_LDTHISMEMBER, &Engine::LoadThisMember>(),
      Row<BC_EVENT, &Engine::Event>(),
      Row<BC_GLOBALHANDLER, &Engine::SetGlobalHandler>(),
      Row<BC_LDCLASSMEMBER, &Engine::LoadClassMember>(),
      Row<BC_LDMEMBER, &Engine::LoadMember>(),
      Row<BC_PUSHCLASSMEMBER, &Engine::PushClassMember>(),
      Row<BC_PUSHMEMBER, &Engine::PushMember>(),
      Row<BC_CREATE, &Engine::CreateInstance>(),
      Row<BC_MESSAGE, &Engine::Message>(),
  };
  for (uint32_t code = 0; code < kBinaryCodeCount; ++code) OP[code] = nullptr;
  for (const OpTableRow& row : kRows) OP[row.Code] = row.Handler;
}

void Engine::Nop() {}

// The cache slot is trusted only when it holds the ID; a miss goes to the
// class table and fills the slot. The error is raised on this processor, not
// on the thread's registered one, because the handler runs here.
VarClass* Engine::LookClass(uint16_t classID) {
  if (VarClass* found = _GetClass(classID)) return found;
  const char* name = Token::_GetIDName(classID);
  ZelkError(ERR_UNDEFINED_CLASS, name ? name : "");
  // A script handler for error 30 may have defined the class and cleared
  // the error; it then gets one more look.
  if (GetErrorStatus() != 0) return nullptr;
  return _GetClass(classID);
}

// Only a zero name operand is taken from the stack; a nonzero one is the
// name already. Instructions whose stacked name is a class (BC_CREATE,
// BC_CAST) pass that class operand as nameID with splitClass false and read
// the class ID back from it.
bool Engine::TakeNameFromStack(int32_t& classID, int32_t& nameID, bool splitClass) {
  if (nameID != 0) return true;
  const char* text = Top > StackBottom ? ValueOf(*Top).GetData() : nullptr;
  if (!text) {
    ZelkError(ERR_MUST_BE_NAME);
    return false;
  }
  const char* separator = splitClass ? strstr(text, "::") : nullptr;
  if (separator) {
    classID = Token::GetNameID(text, (int32_t)(separator - text));
    nameID = Token::GetNameID(separator + 2);
  } else {
    nameID = Token::GetNameID(text);
  }
  // The text belongs to the name register, so it is released only now.
  Top->Clear();
  --Top;
  return true;
}
