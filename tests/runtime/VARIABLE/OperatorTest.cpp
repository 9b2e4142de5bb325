/*
 * Plays the engine's dispatch of operator methods for the tests. Def stores a handler and writes
 * its number into the body of a real overload; RunOperator, starting from the object's class, and
 * RunGlobalOperator, starting from the system class, both pass through Run, which finds the
 * overload by its operands, logs the call and invokes the handler. The numbers are positions in
 * Handlers, so entries may be appended but not removed one by one. The table at the top pairs each
 * operator's run-time functions with its inline ones.
 */
#include "OperatorTest.h"

#include "TABLES.h"

// ---------------------------------------------------------------- the forms

const OperatorForms kOperatorForms[8] = {
    {"+", _AddNumb, [](const Variable& a, const Variable& b) { return a + b; }, __AddNumb, Add,
     &Variable::operator+=},
    {"-", _SubNumb, [](const Variable& a, const Variable& b) { return a - b; }, __SubNumb, Sub,
     &Variable::operator-=},
    {"*", _MulNumb, [](const Variable& a, const Variable& b) { return a * b; }, __MulNumb, Mul,
     &Variable::operator*=},
    {"/", _DivNumb, [](const Variable& a, const Variable& b) { return a / b; }, __DivNumb, Div,
     &Variable::operator/=},
    {"%", _RestNumb, [](const Variable& a, const Variable& b) { return a % b; }, __RestNumb, Rest,
     &Variable::operator%=},
    {"|", _BitOrNumb, [](const Variable& a, const Variable& b) { return a | b; }, _OrNumb, Or,
     &Variable::operator|=},
    {"&", _BitAndNumb, [](const Variable& a, const Variable& b) { return a & b; }, _AndNumb, And,
     &Variable::operator&=},
    {"^", _BitXorNumb, [](const Variable& a, const Variable& b) { return a ^ b; }, _XorNumb, Xor,
     &Variable::operator^=},
};

// ---------------------------------------------------------------- OperatorServices

int OperatorServices::Run(VarClass* cls, uint16_t nameID, Variable* self, VarRegister* args, int count,
                          VarRegister& result) {
  Variable* body = cls->GetMethod(nameID, args, count);
  // Returning 0 tells the caller that no method ran. That covers a missing overload, a body that
  // is not an int tag and, below, a tag without a handler.
  if (!body || body->GetType() != ZV_INT) return 0;
  int32_t tag = body->GetLong();
  if (tag < 1 || tag > (int32_t)Handlers.size()) return 0;
  const char* className = Token::_GetIDName(cls->GetClassName());
  const char* method = Token::_GetIDName(nameID);
  Runs.push_back(std::string(className ? className : "?") + "::" + (method ? method : "?"));
  // Handlers may define further methods, which moves the vector.
  OperatorHandler handler = Handlers[tag - 1];
  handler(result, self, args, count);
  return 1;
}

int OperatorServices::RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count,
                                  VarRegister& result) {
  // A null object and an object whose class cannot be resolved end the same way, with 0 and an
  // untouched result.
  VarClass* cls = object ? object->GetClass() : nullptr;
  return cls ? Run(cls, nameID, object->GetSelf(), args, count, result) : 0;
}

int OperatorServices::RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) {
  VarClass* cls = ClassRegistry::_GetClass(CID_ZELK);
  return cls ? Run(cls, nameID, nullptr, args, count, result) : 0;
}

int OperatorServices::MakeInstance(Variable& result, const char* className, VarRegister* args, int count) {
  VarClass* cls = ClassRegistry::_GetClass(Token::GetNameID(className));
  if (!cls) return 0;
  // The instance is built in a local value first and then moved, so result changes only at the
  // end.
  Variable made(*cls, args, count);
  result.Move(made);
  return 1;
}

// ---------------------------------------------------------------- OperatorTest

void OperatorTest::SetUp() {
  ClassTest::SetUp();
  // Comes after the base set-up, so Ops is the last set of services installed.
  SetValueServices(&Ops);
}

void OperatorTest::TearDown() {
  Ops.Handlers.clear();
  ClassTest::TearDown();
}

void OperatorTest::Def(VarClass* cls, const char* name, Words words, OperatorHandler handler) {
  Ops.Handlers.push_back(std::move(handler));
  MethodTableItem* item =
      cls->GetMethodTable()->Insert(ID(name), words.empty() ? nullptr : words.data(), (int)words.size(), nullptr);
  ASSERT_NE(nullptr, item) << name;
  // The tag is the size after the push, so the first handler gets 1 and runs as Handlers[0].
  item->Meth.GetBody() = (int32_t)Ops.Handlers.size();
  // An earlier lookup may be cached and would hide the new overload.
  cls->FlashMethodCache();
}

VarClass* OperatorTest::System() {
  VarClass* cls = ClassRegistry::_GetClass(CID_ZELK);
  return cls ? cls : Define("Zelk");
}
