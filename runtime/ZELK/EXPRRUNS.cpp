// Expression runs in the main loop: a run of items that computes one
// expression (ExprScan.h) is computed whole, on ints or on doubles held in
// locals, and its result left in the accumulator as the run's last
// operation would have left it; a comparison's conditional jump is taken at
// once, and one joined by && or || to the boolean the accumulator holds
// (the push of that boolean, the push of the answer and the join are the
// run's) gives the joined answer. What follows the result (the push and
// store of `v = ...`, `v op= ...`) stays with its own items. The operations
// are the handlers' own (ZelkFast), so every result is theirs bit for bit.
//
// The run is taken only where the items one by one would do nothing else:
// no break point in the code, no step or stop asked for, no thread
// waiting for the lock, every variable an int (or every one a double), no
// divisor the handler refuses and no NaN in a comparison (whose rule is the
// handler's), and no heap value other than a double in the accumulator.
// Otherwise the items run as always.
#include <new>
#include <type_traits>

#include "BCODE.h"
#include "Engine.h"
#include "ExprRuns.h"
#include "OPDEF.h"
#include "ZelkOps.h"

using namespace Expression;

bool Engine::UseExprRuns = true;

namespace {

void FreeTable(void* table) { delete static_cast<ExprRunTable*>(table); }

ExprStep::Kind StepKind(uint32_t op) {
  switch (op) {
    case BC_ADD: return ExprStep::kAdd;
    case BC_SUB: return ExprStep::kSub;
    case BC_MUL: return ExprStep::kMul;
    case BC_DIV: return ExprStep::kDiv;
    case BC_REST: return ExprStep::kRest;
    case BC_BAND: return ExprStep::kBitAnd;
    case BC_BOR: return ExprStep::kBitOr;
    case BC_BXOR: return ExprStep::kBitXor;
    case BC_LW: return ExprStep::kLess;
    case BC_GR: return ExprStep::kGreater;
    case BC_LWEQ: return ExprStep::kLessEq;
    case BC_GREQ: return ExprStep::kGreaterEq;
    case BC_EQ: return ExprStep::kEqual;
    default: return ExprStep::kUnequal;
  }
}

// The run for a match, when the main loop has a use for it: at least one
// operation to compute, a tree small enough for the locals.
bool MakeRun(BCode& code, const Match& m, const uint8_t* targets, ExprRun& run) {
  if (m.End == kNone || m.Nodes.size() > ExprRun::kMostNodes) return false;
  const Node& root = m.Nodes[(size_t)m.Root];
  if (root.What != Node::kOperation && root.What != Node::kNegation) return false;
  run.After = root.Item + (m.Joined ? 3 : 1);
  run.Joined = m.Joined;
  run.Relation = root.What == Node::kOperation && IsRelation(root.Opcode);
  run.Ints = m.Ints;
  run.Doubles = m.Doubles;
  // Slots: the variables first, then the constants, then the steps'.
  int32_t slotOf[ExprRun::kMostNodes];
  for (size_t k = 0; k < m.Nodes.size(); k++) {
    const Node& n = m.Nodes[k];
    if (n.What != Node::kVariable) continue;
    int32_t home = -1;
    for (int32_t v = 0; v < run.VariableCount; v++)
      if (run.Variables[v] == n.Place) home = v;
    if (home < 0) {
      if (run.VariableCount == ExprRun::kMostVariables) return false;
      home = run.VariableCount++;
      run.Variables[home] = n.Place;
    }
    slotOf[k] = home;
  }
  for (size_t k = 0; k < m.Nodes.size(); k++)
    if (m.Nodes[k].What == Node::kConstant) {
      slotOf[k] = run.VariableCount + run.ConstantCount;
      run.Constants[run.ConstantCount++] = m.Nodes[k].Int;
    }
  int32_t next = run.VariableCount + run.ConstantCount;
  for (size_t k = 0; k < m.Nodes.size(); k++) {
    const Node& n = m.Nodes[k];
    if (n.What != Node::kOperation && n.What != Node::kNegation) continue;
    if (n.Left < 0 || (size_t)n.Left >= k || (n.What == Node::kOperation && (n.Right < 0 || (size_t)n.Right >= k)))
      return false;
    ExprStep& step = run.Steps[run.StepCount++];
    step.What = n.What == Node::kNegation ? ExprStep::kNegate : StepKind(n.Opcode);
    step.Left = (uint8_t)slotOf[n.Left];
    step.Right = (uint8_t)(n.What == Node::kOperation ? slotOf[n.Right] : 0);
    step.Into = (uint8_t)next;
    slotOf[k] = next++;
  }
  run.Result = slotOf[m.Root];
  const int32_t after = run.After;
  if ((m.End == kStore || m.End == kInPlace) && !IsParameter(m.Destination) && after + 2 < code.GetCodeLen()) {
    const CodeItem* items = code.GetCodeArray();
    if ((items[after].Word & kOpcodeMask) == BC_PUSH && (items[after + 1].Word & kOpcodeMask) == BC_LDVAR &&
        items[after + 1].Operand == m.Destination && (items[after + 2].Word & kOpcodeMask) == m.Store) {
      run.Store = m.Store;
      run.Destination = m.Destination;
      run.StoreEnd = after + 3;
    }
  }
  if (m.End == kRelation && after < code.GetCodeLen() && !targets[after]) {
    const CodeItem& item = code.GetCodeArray()[after];
    uint32_t op = item.Word & kOpcodeMask;
    if ((op == BC_TJMP || op == BC_FJMP) && item.Operand >= 0 && item.Operand < code.GetCodeLen()) {
      run.Jump = op;
      run.JumpTarget = item.Operand;
    }
  }
  return true;
}

ExprRunTable* BuildTable(BCode& code) {
  const int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  const std::vector<uint8_t> targets = JumpTargets(code);
  ExprRunTable* table = nullptr;
  for (int32_t i = 0; i < count; i++) {
    uint32_t op = items[i].Word & kOpcodeMask;
    if (op == BC_PUSHVAR || op == BC_PUSHPARVAR || op == BC_PUSHCONST || op == BC_LDVAR || op == BC_LDPARVAR ||
        op == BC_PUSH) {
      ExprRun run;
      if (MakeRun(code, Scan(code, i, targets.data()), targets.data(), run)) {
        if (!table) {
          table = new (std::nothrow) ExprRunTable;
          if (!table) return nullptr;
          table->At.assign((size_t)count, 0);
        }
        if (table->Runs.size() >= 0xFFFE) break;
        if (run.Joined) table->Joined = true;
        table->Runs.push_back(std::move(run));
        table->At[(size_t)i] = (uint16_t)table->Runs.size();
      }
    }
    if (IsTwoItemCode(op)) i++;
  }
  return table;
}

// The value of the run's result slot (or a comparison's answer in
// `answer`), the variables' values in the first slots; false for a divisor
// the handler refuses or a NaN compared. The operations are the handlers'.
template <class T>
__attribute__((always_inline)) inline bool Evaluate(const ExprRun& run, T* slots, T& value, int& answer) {
  constexpr bool kDouble = std::is_same<T, double>::value;
  for (int32_t c = 0; c < run.ConstantCount; c++) slots[run.VariableCount + c] = (T)run.Constants[c];
  const ExprStep* step = run.Steps;
  for (const ExprStep* const end = step + run.StepCount; step < end; step++) {
    const T a = slots[step->Left], b = slots[step->Right];
    T& into = slots[step->Into];
    switch (step->What) {
      case ExprStep::kAdd: into = ZelkFast::Plus()(a, b); break;
      case ExprStep::kSub: into = ZelkFast::Minus()(a, b); break;
      case ExprStep::kMul: into = ZelkFast::Times()(a, b); break;
      case ExprStep::kDiv:
        if (!ZelkFast::Quotient::Accepts(b)) return false;
        into = ZelkFast::Quotient()(a, b);
        break;
      case ExprStep::kNegate:
        if constexpr (kDouble) into = -a;
        else into = (int32_t)(0u - (uint32_t)a);
        break;
      case ExprStep::kRest:
      case ExprStep::kBitAnd:
      case ExprStep::kBitOr:
      case ExprStep::kBitXor:
        if constexpr (kDouble) {
          return false;  // int-only: a run with one has no double path
        } else {
          into = step->What == ExprStep::kRest     ? ZelkFast::Remainder()(a, b)
                 : step->What == ExprStep::kBitAnd ? ZelkFast::BitAnd()(a, b)
                 : step->What == ExprStep::kBitOr  ? ZelkFast::BitOr()(a, b)
                                                   : ZelkFast::BitXor()(a, b);
        }
        break;
      default:
        if constexpr (kDouble) {
          if (a != a || b != b) return false;
        }
        switch (step->What) {
          case ExprStep::kLess: answer = ZelkFast::IsLess()(a, b) != 0; break;
          case ExprStep::kGreater: answer = ZelkFast::IsGreater()(a, b) != 0; break;
          case ExprStep::kLessEq: answer = ZelkFast::IsLessEq()(a, b) != 0; break;
          case ExprStep::kGreaterEq: answer = ZelkFast::IsGreaterEq()(a, b) != 0; break;
          case ExprStep::kEqual: answer = ZelkFast::IsEqual()(a, b) != 0; break;
          default: answer = ZelkFast::IsUnequal()(a, b) != 0; break;
        }
        break;
    }
  }
  if (!run.Relation) value = slots[run.Result];
  return true;
}

// value op= other as the in-place handlers compute two values of one
// number type; false, with nothing changed, where they would do anything
// else (a divisor refused is their error).
template <class Op>
bool InPlaceOfOneType(Variable& value, const Variable& other, Op op) {
  if (value.GetType() != other.GetType() || (value.GetType() != ZV_INT && value.GetType() != ZV_DOUBLE))
    return false;
  if (ZelkFast::RefusesDivisor<Op>(other)) return false;
  return ZelkFast::InPlace(value, other, op);
}

}  // namespace

// Switched off, a code searched finds no run (the codes searched before keep
// theirs).
const ExprRunTable* Engine::ExprRunsOf(BCode& code) {
  BCode::RunCache& cache = code.GetRunCache();
  if (!cache.Built) {
    cache.Table = UseExprRuns ? BuildTable(code) : nullptr;
    cache.Free = FreeTable;
    cache.Built = true;
  }
  return static_cast<const ExprRunTable*>(cache.Table);
}

bool Engine::RunExpression(const ExprRunTable& table, int32_t& ip) { return RunExpressionFrom<false>(table, ip); }

bool Engine::RunJoinedExpression(const ExprRunTable& table, int32_t& ip) { return RunExpressionFrom<true>(table, ip); }

template <bool kJoined>
bool Engine::RunExpressionFrom(const ExprRunTable& table, int32_t& ip) {
  if (RunControl != 0 || RequestToCriticalSection.load(std::memory_order_relaxed) > 0 ||
      CurCode->GetRunCache().BreakPoints)
    return false;
  const ExprRun& run = table.Runs[table.At[(size_t)ip] - 1];
  // An own value of the accumulator with heap data other than a double is
  // released by the run's first operation: the items do that. A joined
  // comparison takes only the accumulator's own boolean (the join's rules
  // for anything else are the handler's).
  [[maybe_unused]] int32_t left = 0;
  if constexpr (kJoined) {
    if (Accumulator.GetType() != VarRegister::kOwnValue || Accumulator.GetVar().GetType() != ZV_BOOLEAN)
      return false;
    left = Accumulator.GetVar().GetLong() != 0;
  } else if (Accumulator.GetType() == VarRegister::kOwnValue) {
    uint16_t type = Accumulator.GetVar().GetType();
    if (type > ZV_FLOAT && type != ZV_DOUBLE) return false;
  }
  Variable* places[ExprRun::kMostVariables];
  for (int32_t v = 0; v < run.VariableCount; v++) {
    const int32_t place = run.Variables[v];
    places[v] = IsParameter(place) ? &FrameBase[SlotOf(place) - ExtraArgs].GetVar()
                                   : &FrameBase[kFrameHeader + place].GetVar();
  }
  const uint16_t type = places[0]->GetType();
  int answer = 0;
  const bool relation = run.Relation;
  if (type == ZV_INT && run.Ints) {
    int32_t values[ExprRun::kMostNodes], value = 0;
    for (int32_t v = 0; v < run.VariableCount; v++) {
      if (places[v]->GetType() != ZV_INT) return false;
      values[v] = places[v]->GetLong();
    }
    if (!Evaluate(run, values, value, answer)) return false;
    if (!relation) AccResult() = (int)value;
  } else if (type == ZV_DOUBLE && run.Doubles) {
    double values[ExprRun::kMostNodes], value = 0;
    for (int32_t v = 0; v < run.VariableCount; v++) {
      if (places[v]->GetType() != ZV_DOUBLE) return false;
      values[v] = places[v]->GetDouble();
    }
    if (!Evaluate(run, values, value, answer)) return false;
    if (!relation) {
      if (run.Store && StoreDoubleInPlace(run, value)) {
        ip = run.StoreEnd;
        return true;
      }
      AccNumberResult() = value;
    }
  } else {
    return false;
  }
  ip = run.After;
  if (run.Store && StoreRunResult(run)) ip = run.StoreEnd;
  if (relation) {
    if constexpr (kJoined) answer = run.Joined == BC_LAND ? left && answer : left || answer;
    AccResult().SetBool(answer);
    if (run.Jump) {
      if ((run.Jump == BC_TJMP) == (answer != 0)) ip = JumpIP(run.JumpTarget) + 1;
      else ip = run.After + 1;
    }
  }
  return true;
}

// The push of the result, the load of the destination and the store, as
// the three items leave the engine: the destination holds the value, the
// accumulator designates it and owns nothing. Only the stores that cannot
// fail are taken: into a simple value or a double, and op= on two ints or
// two doubles with a divisor the handler accepts; the rest is the items'.
// (A double stored by `=` over a double has gone into its block already,
// in StoreDoubleInPlace.)
bool Engine::StoreRunResult(const ExprRun& run) {
  Variable& result = Accumulator.GetTemp();
  Variable& destination = FrameBase[kFrameHeader + run.Destination].GetVar();
  const uint16_t type = destination.GetType();
  switch (run.Store) {
    case BC_ASSIGN:
      if (type > ZV_FLOAT && type != ZV_DOUBLE) return false;
      destination.Move(result);
      break;
    case BC_ADDAS:
      if (!InPlaceOfOneType(destination, result, ZelkFast::Plus())) return false;
      break;
    case BC_SUBAS:
      if (!InPlaceOfOneType(destination, result, ZelkFast::Minus())) return false;
      break;
    case BC_MULAS:
      if (!InPlaceOfOneType(destination, result, ZelkFast::Times())) return false;
      break;
    case BC_DIVAS:
      if (!InPlaceOfOneType(destination, result, ZelkFast::Quotient())) return false;
      break;
    default:
      return false;
  }
  LoadPlace(&destination);
  return true;
}

// A double result stored over a double goes into the destination's block
// without passing through a block of the accumulator's: the destination
// ends with the number the items would give it (and, for `=`, the class
// word the accumulator's value would have carried into it), the accumulator
// designates it and owns nothing. Every other destination is
// StoreRunResult's or the items'.
bool Engine::StoreDoubleInPlace(const ExprRun& run, double value) {
  Variable& destination = FrameBase[kFrameHeader + run.Destination].GetVar();
  if (destination.GetType() != ZV_DOUBLE) return false;
  double& into = *destination.GetDoubleRef();
  switch (run.Store) {
    case BC_ASSIGN:
      into = value;
      destination.SetClassID(Accumulator.GetTemp().GetStoredClassID());
      break;
    case BC_ADDAS: into = ZelkFast::Plus()(into, value); break;
    case BC_SUBAS: into = ZelkFast::Minus()(into, value); break;
    case BC_MULAS: into = ZelkFast::Times()(into, value); break;
    case BC_DIVAS:
      if (!ZelkFast::Quotient::Accepts(value)) return false;
      into = ZelkFast::Quotient()(into, value);
      break;
    default:
      return false;
  }
  Accumulator.GetTemp();
  LoadPlace(&destination);
  return true;
}
