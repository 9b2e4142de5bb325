// Expression runs in the main loop: a run of items that computes one
// expression (ExprScan.h) is computed whole, on ints or on doubles held in
// locals, and its result left in the accumulator as the run's last
// operation would have left it; a comparison's conditional jump is taken at
// once. What follows the result (the push and store of `v = ...`, `v op=
// ...`) stays with its own items. The operations are the handlers' own
// (ZelkFast), so every result is theirs bit for bit.
//
// The run is taken only where the items one by one would do nothing else:
// no break point in the code, no step or stop asked for, no thread
// waiting for the lock, every variable an int (or every one a double), no
// divisor the handler refuses and no NaN in a comparison (whose rule is the
// handler's), and no heap value other than a double in the accumulator.
// Otherwise the items run as always.
#include <new>

#include "BCODE.h"
#include "Engine.h"
#include "ExprRuns.h"
#include "OPDEF.h"
#include "ZelkOps.h"

using namespace Expression;

bool Engine::UseExprRuns = true;

namespace {

void FreeTable(void* table) { delete static_cast<ExprRunTable*>(table); }

// The run for a match, when the main loop has a use for it: at least one
// operation to compute, a tree small enough for the locals.
bool MakeRun(BCode& code, const Match& m, const uint8_t* targets, ExprRun& run) {
  if (m.End == kNone || m.Nodes.size() > ExprRun::kMostNodes) return false;
  const Node& root = m.Nodes[(size_t)m.Root];
  if (root.What != Node::kOperation && root.What != Node::kNegation) return false;
  run.Nodes = m.Nodes;
  run.Root = m.Root;
  run.Last = root.Item;
  run.Relation = root.What == Node::kOperation && IsRelation(root.Opcode);
  run.Ints = m.Ints;
  run.Doubles = m.Doubles;
  for (size_t k = 0; k < m.Nodes.size(); k++) {
    const Node& n = m.Nodes[k];
    run.HomeOf[k] = -1;
    if (n.What == Node::kVariable) {
      int32_t home = -1;
      for (int32_t v = 0; v < run.VariableCount; v++)
        if (run.Variables[v] == n.Place) home = v;
      if (home < 0) {
        if (run.VariableCount == ExprRun::kMostVariables) return false;
        home = run.VariableCount++;
        run.Variables[home] = n.Place;
      }
      run.HomeOf[k] = home;
    }
  }
  const int32_t next = run.Last + 1;
  if (m.End == kRelation && next < code.GetCodeLen() && !targets[next]) {
    const CodeItem& item = code.GetCodeArray()[next];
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
    if (op == BC_PUSHVAR || op == BC_PUSHPARVAR || op == BC_PUSHCONST || op == BC_LDVAR || op == BC_LDPARVAR) {
      ExprRun run;
      if (MakeRun(code, Scan(code, i, targets.data()), targets.data(), run)) {
        if (!table) {
          table = new (std::nothrow) ExprRunTable;
          if (!table) return nullptr;
          table->At.assign((size_t)count, 0);
        }
        if (table->Runs.size() >= 0xFFFE) break;
        table->Runs.push_back(std::move(run));
        table->At[(size_t)i] = (uint16_t)table->Runs.size();
      }
    }
    if (IsTwoItemCode(op)) i++;
  }
  return table;
}

template <class T>
T Operate(uint32_t op, T a, T b) {
  switch (op) {
    case BC_ADD: return ZelkFast::Plus()(a, b);
    case BC_SUB: return ZelkFast::Minus()(a, b);
    case BC_MUL: return ZelkFast::Times()(a, b);
    default: break;
  }
  if constexpr (std::is_same<T, double>::value) {
    return ZelkFast::Quotient()(a, b);
  } else {
    switch (op) {
      case BC_REST: return ZelkFast::Remainder()(a, b);
      case BC_BAND: return ZelkFast::BitAnd()(a, b);
      case BC_BOR: return ZelkFast::BitOr()(a, b);
      default: return ZelkFast::BitXor()(a, b);
    }
  }
}

template <class T>
int Compare(uint32_t op, T a, T b) {
  switch (op) {
    case BC_LW: return ZelkFast::IsLess()(a, b);
    case BC_GR: return ZelkFast::IsGreater()(a, b);
    case BC_LWEQ: return ZelkFast::IsLessEq()(a, b);
    case BC_GREQ: return ZelkFast::IsGreaterEq()(a, b);
    case BC_EQ: return ZelkFast::IsEqual()(a, b);
    default: return ZelkFast::IsUnequal()(a, b);
  }
}

// The tree's value (or a comparison's answer in `answer`) from the
// variables' values; false for a divisor the handler refuses or a NaN
// compared.
template <class T>
bool Evaluate(const ExprRun& run, const T* variables, T& value, int& answer) {
  T values[ExprRun::kMostNodes];
  const size_t count = run.Nodes.size();
  for (size_t k = 0; k < count; k++) {
    const Node& n = run.Nodes[k];
    switch (n.What) {
      case Node::kVariable: values[k] = variables[run.HomeOf[k]]; break;
      case Node::kConstant: values[k] = (T)n.Int; break;
      case Node::kNegation:
        if constexpr (std::is_same<T, double>::value) values[k] = -values[n.Left];
        else values[k] = (int32_t)(0u - (uint32_t)values[n.Left]);
        break;
      case Node::kOperation: {
        const T a = values[n.Left], b = values[n.Right];
        if (IsRelation(n.Opcode)) {
          if constexpr (std::is_same<T, double>::value) {
            if (a != a || b != b) return false;
          }
          answer = Compare(n.Opcode, a, b) != 0;
          break;
        }
        if (n.Opcode == BC_DIV && !ZelkFast::Quotient::Accepts(b)) return false;
        values[k] = Operate(n.Opcode, a, b);
        break;
      }
    }
  }
  value = values[run.Root];
  return true;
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

bool Engine::RunExpression(const ExprRunTable& table, int32_t& ip) {
  if (RunControl != 0 || RequestToCriticalSection.load(std::memory_order_relaxed) > 0 ||
      CurCode->GetRunCache().BreakPoints)
    return false;
  const ExprRun& run = table.Runs[table.At[(size_t)ip] - 1];
  // An own value of the accumulator with heap data other than a double is
  // released by the run's first operation: the items do that.
  if (Accumulator.GetType() == VarRegister::kOwnValue) {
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
    int32_t values[ExprRun::kMostVariables], value = 0;
    for (int32_t v = 0; v < run.VariableCount; v++) {
      if (places[v]->GetType() != ZV_INT) return false;
      values[v] = places[v]->GetLong();
    }
    if (!Evaluate(run, values, value, answer)) return false;
    if (!relation) AccResult() = (int)value;
  } else if (type == ZV_DOUBLE && run.Doubles) {
    double values[ExprRun::kMostVariables], value = 0;
    for (int32_t v = 0; v < run.VariableCount; v++) {
      if (places[v]->GetType() != ZV_DOUBLE) return false;
      values[v] = places[v]->GetDouble();
    }
    if (!Evaluate(run, values, value, answer)) return false;
    if (!relation) AccNumberResult() = value;
  } else {
    return false;
  }
  ip = run.Last + 1;
  if (relation) {
    AccResult().SetBool(answer);
    if (run.Jump) {
      if ((run.Jump == BC_TJMP) == (answer != 0)) ip = JumpIP(run.JumpTarget) + 1;
      else ip = run.Last + 2;
    }
  }
  return true;
}
