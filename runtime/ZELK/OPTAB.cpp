// The dispatch table of the byte-code instructions, and the two look-ups
// that many handlers share: classes by ID through the class cache, and names
// that running code hands over on the value stack instead of as operands.
//
// The table is data: one row per opcode, in opcode order, naming the handler
// of that instruction. The main loop casts a slot back to the shape of the
// opcode's operand class (no, one, two or three operands), so every row
// stores its handler as the common OpHandler type. The class markers and the
// prologue template (BC_ENTER) have no row and their slots stay null: the
// main loop refuses a null slot as an internal error.
#include <string.h>

#include "Engine.h"
#include "Owner.h"
#include "Token.h"
#include "ZelkError.h"

namespace {

// One row of the dispatch table.
struct OpTableRow {
  uint32_t Code;      // the BINARY_CODE opcode
  OpHandler Handler;  // its handler, stored in the common shape
};

template <class Handler>
constexpr OpHandler AsSlot(Handler handler) {
  return reinterpret_cast<OpHandler>(handler);
}

}  // namespace

OpHandler Engine::OP[kBinaryCodeCount];

void Engine::InitOPTab() {
  static const OpTableRow kRows[] = {
      {BC_NOP, AsSlot(&Engine::Nop)},
      {BC_PUSH, AsSlot(&Engine::Push)},
      {BC_PUSHTHIS, AsSlot(&Engine::PushThis)},
      {BC_LDTHIS, AsSlot(&Engine::LoadThis)},
      {BC_END, AsSlot(&Engine::End)},
      {BC_STOP, AsSlot(&Engine::Stop)},
      {BC_ASSIGN, AsSlot(&Engine::Assign)},
      {BC_COPY, AsSlot(static_cast<OpHandler0>(&Engine::Copy))},
      {BC_ADDAS, AsSlot(&Engine::AddAs)},
      {BC_SUBAS, AsSlot(&Engine::SubAs)},
      {BC_MULAS, AsSlot(&Engine::MulAs)},
      {BC_DIVAS, AsSlot(&Engine::DivAs)},
      {BC_RESTAS, AsSlot(&Engine::RestAs)},
      {BC_BANDAS, AsSlot(&Engine::bAndAs)},
      {BC_BORAS, AsSlot(&Engine::bOrAs)},
      {BC_BXORAS, AsSlot(&Engine::bXorAs)},
      {BC_CONNECTAS, AsSlot(&Engine::ConnectAs)},
      {BC_CONCATAS, AsSlot(&Engine::ConcatAs)},
      {BC_MOVE, AsSlot(&Engine::Move)},
      {BC_REPLACE, AsSlot(&Engine::ReplaceObject)},
      {BC_SQ, AsSlot(&Engine::Sq)},
      {BC_ADD, AsSlot(&Engine::Add)},
      {BC_SUB, AsSlot(&Engine::Sub)},
      {BC_MUL, AsSlot(&Engine::Mul)},
      {BC_DIV, AsSlot(&Engine::Div)},
      {BC_REST, AsSlot(&Engine::Rest)},
      {BC_POWER, AsSlot(&Engine::CSPower)},
      {BC_BAND, AsSlot(&Engine::BAnd)},
      {BC_BOR, AsSlot(&Engine::BOr)},
      {BC_BXOR, AsSlot(&Engine::BXor)},
      {BC_LAND, AsSlot(&Engine::LAnd)},
      {BC_LOR, AsSlot(&Engine::LOr)},
      {BC_LXOR, AsSlot(&Engine::LXor)},
      {BC_LW, AsSlot(&Engine::Lw)},
      {BC_GR, AsSlot(&Engine::Gr)},
      {BC_LWEQ, AsSlot(&Engine::Lweq)},
      {BC_GREQ, AsSlot(&Engine::Greq)},
      {BC_EQ, AsSlot(&Engine::Eq)},
      {BC_CMP, AsSlot(&Engine::Cmp)},
      {BC_NEQ, AsSlot(&Engine::Neq)},
      {BC_CONCAT, AsSlot(&Engine::Concat)},
      {BC_INC, AsSlot(&Engine::Inc)},
      {BC_DEC, AsSlot(&Engine::Dec)},
      {BC_NOT, AsSlot(&Engine::Not)},
      {BC_REVERS, AsSlot(&Engine::Revers)},
      {BC_TOCHAR, AsSlot(&Engine::ToChar)},
      {BC_TOLONG, AsSlot(&Engine::ToLong)},
      {BC_TOFLOAT, AsSlot(&Engine::ToFloat)},
      {BC_TODOUBLE, AsSlot(&Engine::ToDouble)},
      {BC_TOFUNCTION, AsSlot(&Engine::ToFunction)},
      {BC_TORFUNC, AsSlot(&Engine::ToRFunc)},
      {BC_TONUMBER, AsSlot(&Engine::ToNumber)},
      {BC_TOBOOLEAN, AsSlot(&Engine::ToBoolean)},
      {BC_PLUS, AsSlot(&Engine::Plus)},
      {BC_MINUS, AsSlot(&Engine::Minus)},
      {BC_BYADDR, AsSlot(&Engine::ByAddr)},
      {BC_TAKEADDR, AsSlot(&Engine::TakeAddr)},
      {BC_TAKEREF, AsSlot(&Engine::TakeRef)},
      {BC_TAKEMPOINTER, AsSlot(&Engine::TakeMPointer)},
      {BC_TYPEOF, AsSlot(&Engine::TypeOf)},
      {BC_THISDELETE, AsSlot(&Engine::ThisDelete)},
      {BC_ROLLBACK, AsSlot(&Engine::RollBack)},
      {BC_TRETURN, AsSlot(&Engine::TReturn)},
      {BC_CRETURN, AsSlot(&Engine::CReturn)},
      {BC_CAST, AsSlot(&Engine::Cast)},
      {BC_LDVAR, AsSlot(&Engine::LoadVar)},
      {BC_LDCONST, AsSlot(&Engine::LoadConst)},
      {BC_LDPARVAR, AsSlot(&Engine::LoadParam)},
      {BC_LDGLOBVAR, AsSlot(&Engine::LoadGlobVar)},
      {BC_PUSHVAR, AsSlot(&Engine::PushVar)},
      {BC_PUSHCONST, AsSlot(&Engine::PushConst)},
      {BC_PUSHPARVAR, AsSlot(&Engine::PushPar)},
      {BC_PUSHGLOBVAR, AsSlot(&Engine::PushGlobVar)},
      {BC_VARDELETE, AsSlot(&Engine::VarDelete)},
      {BC_DESTRDELETE, AsSlot(&Engine::DestrDelete)},
      {BC_CPYCNSTRDEL, AsSlot(&Engine::CpyCnstrDel)},
      {BC_ONERROR, AsSlot(&Engine::OnError)},
      {BC_MAKEGLOBAL, AsSlot(&Engine::MakeGlobal)},
      {BC_LDDESTRUCTOR, AsSlot(&Engine::LdDestructor)},
      {BC_MKDESTRUCTOR, AsSlot(&Engine::MkDestructor)},
      {BC_MKCOPYCONSTR, AsSlot(&Engine::MkCopyConstr)},
      {BC_LDCOPYCONSTR, AsSlot(&Engine::LdCopyConstr)},
      {BC_DEFCLASS, AsSlot(&Engine::DefClass)},
      {BC_UNDEFCLASS, AsSlot(&Engine::UnDefClass)},
      {BC_REDEFCLASS, AsSlot(&Engine::ReDefClass)},
      {BC_PARAMREST, AsSlot(&Engine::GetParamRest)},
      {BC_LDMETHOD, AsSlot(&Engine::LdMethod)},
      {BC_MKMETHOD, AsSlot(&Engine::MkMethod)},
      {BC_MAKEVECTOR, AsSlot(&Engine::MakeVector)},
      {BC_SIMULATE, AsSlot(&Engine::Simulate)},
      {BC_TRACE, AsSlot(&Engine::Trace)},
      {BC_JMP, AsSlot(&Engine::Jump)},
      {BC_TJMP, AsSlot(&Engine::TrueJump)},
      {BC_FJMP, AsSlot(&Engine::FalseJump)},
      {BC_METHDELETE, AsSlot(&Engine::MethDelete)},
      {BC_CALL, AsSlot(&Engine::Call)},
      {BC_PUSHTHISMEMBER, AsSlot(&Engine::PushThisMember)},
      {BC_LDTHISMEMBER, AsSlot(&Engine::LoadThisMember)},
      {BC_EVENT, AsSlot(&Engine::Event)},
      {BC_GLOBALHANDLER, AsSlot(&Engine::SetGlobalHandler)},
      {BC_LDCLASSMEMBER, AsSlot(&Engine::LoadClassMember)},
      {BC_LDMEMBER, AsSlot(&Engine::LoadMember)},
      {BC_PUSHCLASSMEMBER, AsSlot(&Engine::PushClassMember)},
      {BC_PUSHMEMBER, AsSlot(&Engine::PushMember)},
      {BC_CREATE, AsSlot(&Engine::CreateInstance)},
      {BC_MESSAGE, AsSlot(&Engine::Message)},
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
