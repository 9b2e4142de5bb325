// OperatorTest: the fixture of the tests whose values reach operator methods
// of script classes.
//
// It runs on the real class model (ClassTest) with OperatorServices
// installed in front of it: the class model's services plus a double of the
// engine's dispatch. A method of the double is a real overload in a class's
// method table, found with the operand registers by VarClass::GetMethod as
// the engine finds it; its body is an int tag that names a handler of the
// test, which plays the method's code and leaves its result in the result
// register.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "ClassTest.h"
#include "Method.h"

using Words = std::vector<unsigned short>;

// The code of a method: the result register, the owning value of `this`
// (null for the global operators of the system class), the arguments.
using OperatorHandler = std::function<void(VarRegister& result, Variable* self, VarRegister* args, int count)>;

class OperatorServices : public ClassServices {
 public:
  explicit OperatorServices(ValueServices* engine) : ClassServices(engine) {}

  int RunOperator(uint16_t nameID, Object* object, VarRegister* args, int count, VarRegister& result) override;
  int RunGlobalOperator(uint16_t nameID, VarRegister* args, int count, VarRegister& result) override;
  // Conversion methods run as the engine runs them: as unary operator
  // methods.
  bool NumberByMethod(const Variable& value, uint16_t methodID, Variable& result) override {
    return ValueServices::NumberByMethod(value, methodID, result);
  }
  // Builds the instance with the class model (its constructor played by
  // the engine double).
  int MakeInstance(Variable& result, const char* className, VarRegister* args, int count) override;
  int ReadNumber(const char* text, int32_t length, Variable& result) override {
    return Lexer ? Lexer(text, length, result) : 0;
  }

  std::vector<OperatorHandler> Handlers;  // body tag n runs Handlers[n - 1]
  std::vector<std::string> Runs;          // "<class>::<method>" of every method run
  // Plays the processor's number reader; unset: there is none.
  std::function<int(const char* text, int32_t length, Variable& result)> Lexer;

 private:
  int Run(VarClass* cls, uint16_t nameID, Variable* self, VarRegister* args, int count, VarRegister& result);
};

class OperatorTest : public ClassTest {
 protected:
  void SetUp() override;
  // Handlers may hold values; they go before the balance of heap objects
  // is checked.
  void TearDown() override;

  // Defines an overload of the operator (or conversion) method `name` in
  // the class, with the parameter description, played by the handler.
  void Def(VarClass* cls, const char* name, Words words, OperatorHandler handler);
  // The system class `Zelk`, whose methods are the global operators.
  VarClass* System();

  OperatorServices Ops{&Engine};
};

// The binary operators in each of their forms, in the order + - * / % | & ^:
// by value and into a result through the run time and through the operator
// set, and compound.
struct OperatorForms {
  const char* Name;
  Variable (*ByValue)(const Variable&, const Variable&);
  Variable (*Inline)(const Variable&, const Variable&);
  void (*Into)(Variable&, const Variable&, const Variable&);
  void (*InlineInto)(Variable&, const Variable&, const Variable&);
  Variable& (Variable::*Compound)(const Variable&);
};
extern const OperatorForms kOperatorForms[8];

// The private operations of values that the tests exercise directly.
struct VariablePeer {
  static Variable& oSQ(Variable& value, const Variable& index) { return value.oSQ(index); }
  static int _OverloadBOperator(const Variable& value, uint16_t nameID, VarRegister& result, const Variable& other) {
    return value._OverloadBOperator(nameID, result, other);
  }
  static int _Compare(const Variable& a, const Variable& b) { return a._Compare(b); }
  static int oLogXOR(const Variable& a, const Variable& b) { return a.oLogXOR(b); }
};
