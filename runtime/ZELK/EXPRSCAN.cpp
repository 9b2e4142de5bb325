// Expression runs: following the value stack and the accumulator of a run
// of items symbolically.
#include "ExprScan.h"

#include "BCODE.h"
#include "OPDEF.h"
#include "Variable.h"

namespace Expression {

namespace {

uint32_t OpOf(const CodeItem& item) { return item.Word & kOpcodeMask; }

bool IsArithmetic(uint32_t op) { return op == BC_ADD || op == BC_SUB || op == BC_MUL || op == BC_DIV; }
bool IsStore(uint32_t op) { return op == BC_ASSIGN || (op >= BC_ADDAS && op <= BC_DIVAS); }

// Sets the match's paths; false when it has none.
bool DecidePaths(Match& m) {
  m.Ints = m.Doubles = true;
  for (const Node& n : m.Nodes) {
    if (n.What != Node::kOperation) continue;
    if (n.Opcode == BC_DIV) m.Ints = false;
    if (IsIntOnly(n.Opcode)) m.Doubles = false;
    const Node& right = m.Nodes[(size_t)n.Right];
    if (n.Opcode == BC_REST && (right.What != Node::kConstant || right.Int == 0 || right.Int == -1)) m.Ints = false;
  }
  return m.Ints || m.Doubles;
}

}  // namespace

std::vector<uint8_t> JumpTargets(const BCode& code) {
  const int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  std::vector<uint8_t> targets((size_t)count + 1, 0);
  for (int32_t i = 0; i < count; i++) {
    uint32_t op = OpOf(items[i]);
    int32_t x = items[i].Operand;
    if ((op == BC_JMP || op == BC_TJMP || op == BC_FJMP) && x >= 0 && x <= count) targets[(size_t)x] = 1;
    if (op == BC_ONERROR && x >= 0 && x < count) targets[(size_t)x + 1] = 1;
    if (IsTwoItemCode(op)) i++;
  }
  return targets;
}

namespace {

// `bare`: a comparison of two operands is a run too (alone it is the
// pairs' and fused groups' work; joined to the boolean before it, the
// pushes and the join around it are not).
Match ScanFrom(BCode& code, int32_t i, const uint8_t* targets, bool bare) {
  const int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  Match m, best;
  std::vector<int32_t> stack;
  int32_t acc = -1;
  int32_t j = i;
  auto add = [&](Node n) {
    n.Item = j;
    m.Nodes.push_back(n);
    return (int32_t)m.Nodes.size() - 1;
  };
  // A result left in the accumulator ends a run of two operations or more.
  auto offerResult = [&] {
    if (!stack.empty() || m.Operations < 2) return;
    m.Root = acc;
    m.End = kResult;
    m.Items = j + 1 - i;
    best = m;
  };
  for (; j < count && (j == i || !targets[j]); j++) {
    const uint32_t op = OpOf(items[j]);
    const int32_t x = items[j].Operand;
    if (op == BC_PUSHVAR || op == BC_PUSHPARVAR) {
      if (!InRange(x) || (op == BC_PUSHVAR && x < 0)) break;
      Node n{Node::kVariable};
      n.Place = op == BC_PUSHVAR ? x : Parameter(x);
      n.HasVariable = true;
      stack.push_back(add(n));
    } else if (op == BC_PUSHCONST) {
      Variable* constant = code.GetConstant(x);
      if (!constant || constant->GetType() != ZV_INT) break;
      Node n{Node::kConstant};
      n.Int = constant->GetLong();
      n.Value = (double)n.Int;
      stack.push_back(add(n));
    } else if (op == BC_PUSH) {
      if (acc < 0) break;
      stack.push_back(acc);
    } else if (IsArithmetic(op) || IsIntOnly(op) || IsRelation(op)) {
      if (stack.size() < 2) break;
      Node n{Node::kOperation};
      n.Opcode = op;
      n.Right = stack.back();
      stack.pop_back();
      n.Left = stack.back();
      stack.pop_back();
      // Two ints make an int: such a pair is not this path's.
      n.HasVariable = m.Nodes[(size_t)n.Left].HasVariable || m.Nodes[(size_t)n.Right].HasVariable;
      if (!n.HasVariable) break;
      acc = add(n);
      if (IsRelation(op)) {
        // A comparison ends the run, and only one that takes the whole
        // expression (one inside a longer one stays with its own code).
        if (!stack.empty() || (m.Operations == 0 && !bare)) break;
        m.Root = acc;
        m.End = kRelation;
        m.Items = j + 1 - i;
        best = m;
        break;
      }
      m.Operations++;
      offerResult();
    } else if (op == BC_MINUS) {
      if (acc < 0) break;
      Node n{Node::kNegation};
      n.Left = acc;
      n.HasVariable = m.Nodes[(size_t)acc].HasVariable;
      if (!n.HasVariable) break;
      acc = add(n);
      m.Operations++;
      offerResult();
    } else if ((op == BC_LDVAR || op == BC_LDPARVAR) && j + 1 < count && !targets[j + 1] && InRange(x) &&
               (op == BC_LDPARVAR || x >= 0)) {
      const uint32_t next = OpOf(items[j + 1]);
      const int32_t place = op == BC_LDVAR ? x : Parameter(x);
      // An int constant stored as it is stays an int, and one added to a
      // variable is the fused group's (an int counter) or the operation's
      // routine: neither is this path's.
      if (IsStore(next) && stack.size() == 1 && m.Nodes[(size_t)stack.back()].HasVariable) {
        m.Root = stack.back();
        m.End = next == BC_ASSIGN ? kStore : kInPlace;
        m.Store = next;
        m.Destination = place;
        m.Items = j + 2 - i;
        best = m;
        break;
      }
      if (next != BC_MINUS) break;
      // the accumulator designates the variable that the minus negates
      Node n{Node::kVariable};
      n.Place = place;
      n.HasVariable = true;
      acc = add(n);
    } else {
      break;
    }
  }
  if (best.End != kNone && !DecidePaths(best)) best = Match();
  return best;
}

}  // namespace

// `l && r` is the left side, the jump that skips the rest when it is false,
// `PUSH` (of that answer), r, `PUSH` and `LAND 2`; `||` the same with the
// jump taken on true and `LOR 2`.
Match Scan(BCode& code, int32_t i, const uint8_t* targets) {
  const int32_t count = code.GetCodeLen();
  const CodeItem* items = code.GetCodeArray();
  if (OpOf(items[i]) != BC_PUSH) return ScanFrom(code, i, targets, false);
  if (i + 1 >= count || targets[i + 1]) return Match();
  Match m = ScanFrom(code, i + 1, targets, true);
  if (m.End != kRelation) return Match();
  const int32_t push = i + 1 + m.Items;
  if (push + 1 >= count || targets[push] || targets[push + 1]) return Match();
  const uint32_t join = OpOf(items[push + 1]);
  if (OpOf(items[push]) != BC_PUSH || (join != BC_LAND && join != BC_LOR)) return Match();
  m.Joined = join;
  m.Items += 3;
  return m;
}

}  // namespace Expression
