/*
 * Keeps a stack of script values in step with the parser's own state and builds the parse result
 * on it. A shift pushes a token object; a reduction takes values from the right side, makes one
 * value of them and puts it in their place. The plain partner builds tree nodes, while the engine
 * partner asks a script method for the value. Both rely on TakeRightSide running before
 * ReplaceRightSide, and on caller being set for creating objects, callbacks and trace output.
 */
#include "ShiftReducePartner.h"

#include <string.h>

#include <string>

#include "Owner.h"
#include "vector.h"

namespace {

// The container's range error for a leaf outside the right side.
[[noreturn]] void OutOfRightSide() { throw parsegen::vector<int32_t>::class_exception(1); }

const char kTraceNumber[] = "param p; trace \"Production number : \", p, CR;";
const char kTraceEnd[] = "trace CR;";
const char kStackHead[] = "trace \"Parser stack :\", CR;";
// The order of the param names must match the argument array DumpStack fills: the value first,
// then its depth.
const char kStackToken[] =
    "param obj, depth; trace \"*** \", depth, \" --> {\", obj.id, \"}\", \" --> \", obj.val, CR;";
const char kStackBareToken[] = "param obj, depth; trace \"*** \", depth, \" --> {\", obj.id, \"}\", CR;";
const char kStackValue[] = "param obj, depth; trace \"*** \", depth, \" --> \", obj, CR;";

void RunText(Processor* processor, const char* text, VarRegister* args, int count) {
  if (!processor) return;
  VarRegister result;
  processor->RunFunction(result, text, args, count);
  result.GetVar().Clear();
}

}  // namespace

ShiftReducePartner::ShiftReducePartner() { values.Init(ZV_VECTOR, 0); }

ShiftReducePartner::~ShiftReducePartner() { values.Clear(); }

int32_t ShiftReducePartner::Depth() const { return values.GetDim(); }

Variable* ShiftReducePartner::ValueAt(int32_t d) {
  int32_t n = Depth();
  if (d < 0 || d >= n) return nullptr;
  // Element 0 is the bottom, so with 4 values depth 0 gives element 3 and depth 3 gives element 0.
  return &values.GetArray()[n - 1 - d];
}

void ShiftReducePartner::TakeTop(Variable& target) {
  Variable* top = ValueAt(0);
  target.Clear();
  if (top) target.Move(*top);
}

void ShiftReducePartner::Reset() {
  // The base parser and the value stack have to restart together, or depths would no longer agree.
  CShiftReduce::Reset();
  values.Clear();
  values.Init(ZV_VECTOR, 0);
}

void ShiftReducePartner::OnShift(const CLexToken& token) {
  Variable value;
  if (MakeTokenObject(caller, value)) FillTokenObject(value, token);
  // Pushed even when no object could be made, so that the value count still matches the shifts.
  values.vMoveAppend(value);
}

void ShiftReducePartner::OnDrop(int32_t count) {
  int32_t n = Depth();
  // Dropping more than is there empties the stack: from 5 values, a count of 2 leaves 3 and a
  // count of 7 leaves 0.
  values.SetDim(count < n ? n - count : 0);
}

bool ShiftReducePartner::TakeRightSide(int32_t production, Variable& children, Variable& value) {
  const prod_action& action = Actions().At(production);
  const int32_t n = static_cast<int32_t>(action.length);
  // With 5 values and a right side of 3, base is 2 and leaf positions 1 to 3 mean elements 2 to 4.
  const int32_t base = Depth() - n;
  if (base < 0) OutOfRightSide();
  Variable* stack = values.GetArray();
  const int32_t leaves = action.leaves.Length();
  auto slot = [&](int32_t i) -> Variable& {
    // A stored 200 becomes -56 here and fails the range check.
    int32_t position = static_cast<signed char>(action.leaves.At(i));
    if (position < 1 || position > n) OutOfRightSide();
    return stack[base + position - 1];
  };
  if (action.kind & PA_NODE) {
    for (int32_t i = 0; i < leaves; ++i) slot(i);  // every position checked before anything moves
    children.Init(ZV_VECTOR, leaves);
    Variable* out = children.GetArray();
    for (int32_t i = 0; out && i < leaves; ++i) out[i].Move(slot(i));
    return true;
  }
  // Without a node, the first leaf's value passes through unchanged, and a production with no
  // leaves gives an empty value.
  if (leaves > 0) value.Move(slot(0));
  return false;
}

void ShiftReducePartner::ReplaceRightSide(int32_t production, Variable& value) {
  const int32_t n = static_cast<int32_t>(Actions().At(production).length);
  const int32_t base = Depth() - n;
  // The same line shrinks or grows the stack: 5 values and a length of 3 become 3 values, while an
  // empty right side makes them 6.
  values.SetDim(base + 1);
  values.GetArray()[base].Clear();
  values.GetArray()[base].Move(value);
}

void ShiftReducePartner::OnReduce(int32_t production) {
  if (trace) TraceProduction(production);
  Variable children, value;
  if (TakeRightSide(production, children, value)) {
    if (caller) caller->MakeInstance(value, "TreeNode", nullptr, 0);
    ZObject* node = value.GetType() == ZV_OBJECT ? value.GetZObject() : nullptr;
    if (node) {
      if (Variable* code = (*node)("code")) *code = (int)Actions().At(production).code;
      if (Variable* childs = (*node)("childs")) childs->Move(children);
    }
  }
  ReplaceRightSide(production, value);
}

void ShiftReduceEnginePartner::OnReduce(int32_t production) {
  if (trace) TraceProduction(production);
  Variable children, value;
  if (TakeRightSide(production, children, value)) {
    // An object let go of since the parse began answers to its ID no more.
    Variable* on = objectID ? (caller ? caller->GetObject(objectID) : nullptr) : GetZelkObject();
    int failed = 1;
    if (caller && on) {
      VarRegister args[3];
      args[0].GetVar() = (int)production;
      args[1].GetVar() = (int)Actions().At(production).code;
      args[2].GetVar().Move(children);
      VarRegister answer;
      failed = caller->RunMethodAsIs(answer, method.c_str(), args, 3, *on);
      if (!failed && GetErrorStatus()) failed = 1;
      if (!failed) value.Move(Designated(answer));
    }
    // A missing processor or object counts as failure too. Throwing here stops the reduction
    // before the stack is cut.
    if (failed) throw CShiftReduce::class_exception(CShiftReduce::kCallbackFailed);
  }
  ReplaceRightSide(production, value);
}

uint32_t ShiftReducePartner::ImageSize() {
  uint32_t size = 0;
  GrammarkitFrame(SHIFT_REDUCE_ERROR, [&] { size = CShiftReduce::ImageSize(); });
  return size;
}

void ShiftReducePartner::WriteImage(unsigned char*& cursor) {
  GrammarkitFrame(SHIFT_REDUCE_ERROR, [&] { CShiftReduce::WriteImage(cursor); });
}

void ShiftReducePartner::ReadImage(const unsigned char*& cursor, const unsigned char* end) {
  GrammarkitFrame(SHIFT_REDUCE_ERROR, [&] { CShiftReduce::ReadImage(cursor, end); });
}

void ShiftReducePartner::TraceProduction(int32_t production) {
  if (!caller) return;
  // Without grammar productions there are no symbols to list, so the number alone is printed.
  if (Grammar().ProductionCount() == 0) {
    VarRegister args[1];
    args[0].GetVar() = (int)production;
    RunText(caller, kTraceNumber, args, 1);
    return;
  }
  std::string line = "Production ";
  line += SymbolName(Actions().At(production).left);
  line += " : ";
  const production_t& right = Grammar().Production(production);
  for (int32_t i = 0; i < right.Length(); ++i) {
    line += SymbolName(right.At(i));
    line += " ";
  }
  caller->DataOutput(line.c_str());
  RunText(caller, kTraceEnd, nullptr, 0);
}

void ShiftReducePartner::DumpStack() {
  if (!caller) return;
  RunText(caller, kStackHead, nullptr, 0);
  const int32_t n = Depth();
  for (int32_t d = 0; d < n; ++d) {
    VarRegister args[2];
    Variable& copy = args[0].GetVar();
    copy = *ValueAt(d);
    args[1].GetVar() = (int)d;
    const char* text = kStackValue;
    ZObject* object = copy.GetType() == ZV_OBJECT ? copy.GetZObject() : nullptr;
    Variable* id = object ? (*object)("id") : nullptr;
    Variable* val = object ? (*object)("val") : nullptr;
    if (id && val && Processor::IsInstanceOf(copy, "LexToken")) {
      // The name is looked up before Clear wipes the number it depends on.
      const char* name = SymbolName(id->GetLongNumb());
      id->Clear();
      *id = name;
      text = val->GetType() == ZV_EMPTY ? kStackBareToken : kStackToken;
    }
    RunText(caller, text, args, 2);
  }
}
