// Compile-time constant folding: operators whose operands are constants
// become the constant they compute, by the same operations the running code
// would use, so the code generator sees values instead of expressions.
#include <math.h>

#include "ComParser.h"
#include "Tree.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// A char or an int: the types whose remainder is a number operation.
bool IsWholeNumber(const Variable& value) { return value.GetType() == ZV_CHAR || value.GetType() == ZV_INT; }

bool IsValue(const Tree* tree) { return tree && tree->GetType() == TREE_VALUE; }

// The node becomes a value node holding the value, which is moved in; its
// children are destroyed.
void MakeValue(Tree& tree, Variable& value) {
  tree.RemoveChilds();
  tree.SetNode(OP_EMPTY);  // a value node has no operator code
  tree.SetNode(Variable());
  tree.Node().Move(value);
}

// One step of the walk: a node and the next of its children to visit.
struct FoldFrame {
  Tree* Node;
  int32_t Next;
};

// The relations of two values of one type the folding compares itself:
// booleans and ints as signed numbers, chars as bytes, floats and doubles
// numerically with every relation of a NaN false except "!=". False when
// the pair is not such a pair.
template <class T>
int Relation(OPERATOR code, T a, T b) {
  switch (code) {
    case OP_LW: return a < b;
    case OP_GR: return a > b;
    case OP_LWEQ: return a <= b;
    case OP_GREQ: return a >= b;
    case OP_EQ: return a == b;
    default: return !(a == b);  // OP_NEQ
  }
}

bool SameTypeRelation(OPERATOR code, const Variable& a, const Variable& b, int& answer) {
  if (a.GetType() != b.GetType()) return false;
  switch (a.GetType()) {
    case ZV_BOOLEAN:
    case ZV_INT:
      answer = Relation(code, a.GetLong(), b.GetLong());
      return true;
    case ZV_CHAR:
      answer = Relation(code, a.GetChar(), b.GetChar());
      return true;
    case ZV_FLOAT:
      answer = Relation(code, a.GetFloat(), b.GetFloat());
      return true;
    case ZV_DOUBLE:
      answer = Relation(code, a.GetDouble(), b.GetDouble());
      return true;
    default:
      return false;
  }
}

int GeneralRelation(OPERATOR code, const Variable& a, const Variable& b) {
  switch (code) {
    case OP_LW: return a.Low(b);
    case OP_GR: return a.Greate(b);
    case OP_LWEQ: return a.LowEq(b);
    case OP_GREQ: return a.GreateEq(b);
    case OP_EQ: return a.Equal(b);
    default: return a.NotEqual(b);  // OP_NEQ
  }
}

bool IsUnaryFold(OPERATOR code) {
  return code == OP_PLUS || code == OP_MINUS || code == OP_NOT || code == OP_INVERS;
}

bool IsBinaryFold(OPERATOR code) {
  switch (code) {
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_REST:
    case OP_POWER:
    case OP_BAND:
    case OP_BOR:
    case OP_BXOR:
    case OP_LAND:
    case OP_LOR:
    case OP_LXOR:
    case OP_LW:
    case OP_GR:
    case OP_LWEQ:
    case OP_GREQ:
    case OP_EQ:
    case OP_CMP:
    case OP_NEQ:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ------------------------------------------------------------- the walk

void ComParser::FoldTree(Tree& root) {
  // An explicit stack instead of recursion: a left chain of 100000 binary
  // operators is a tree that deep.
  int32_t capacity = 64;
  int32_t depth = 0;
  FoldFrame* stack = static_cast<FoldFrame*>(HMALLOC(capacity * (int)sizeof(FoldFrame)));
  if (!stack) return;
  stack[depth++] = FoldFrame{&root, 0};
  while (depth) {
    FoldFrame& top = stack[depth - 1];
    if (top.Next < top.Node->NumbChilds()) {
      Tree* child = top.Node->GetChilds()[top.Next++];
      if (!child->NumbChilds()) {
        FoldNode(*child);
        continue;
      }
      if (depth == capacity) {
        FoldFrame* grown =
            static_cast<FoldFrame*>(HREALLOC(stack, 2 * capacity * (int)sizeof(FoldFrame)));
        if (!grown) break;  // the heap reported error 1; the rest stays unfolded
        stack = grown;
        capacity *= 2;
      }
      stack[depth++] = FoldFrame{child, 0};
      continue;
    }
    Tree* node = top.Node;
    depth--;
    FoldNode(*node);
  }
  HFREE(stack);
}

int ComParser::FoldedTruth(const Variable& operand) {
  if (operand.GetType() == ZV_BOOLEAN) return operand.GetLong() != 0;
  ZelkError(ERR_MUST_BE_BOOLEAN);
  return 0;
}

void ComParser::FoldNode(Tree& tree) {
  if (tree.GetType() != TREE_OPERATOR) return;
  const OPERATOR code = tree.GetCode();
  if (!IsUnaryFold(code) && !IsBinaryFold(code) && code != OP_MAKEVECTOR) return;
  // Errors of the operations name the line of the node; the lexer stays
  // where it is, for folding may run while the text is read.
  ReportedLineScope nodeLine(*this, tree.GetDebug());
  Tree** childs = tree.GetChilds();
  const int32_t count = tree.NumbChilds();
  Variable result;

  if (code == OP_MAKEVECTOR) {
    for (int32_t i = 0; i < count; i++)
      if (!IsValue(childs[i])) return;
    Variable vector(ZV_VECTOR, count);
    if (vector.GetType() != ZV_VECTOR) return;  // the vector could not be made
    Variable* items = vector.GetArray();
    if (count && !items) return;
    for (int32_t i = 0; i < count; i++) items[i].Move(childs[i]->Node());
    MakeValue(tree, vector);
    return;
  }

  if (IsUnaryFold(code)) {
    if (count < 1 || !IsValue(childs[0])) return;
    Variable& value = childs[0]->Node();
    switch (code) {
      case OP_PLUS:
        result.Move(value);
        break;
      case OP_MINUS: {
        // A char has no sign and stays as it is; other kinds not numbers
        // take the run-time unary minus.
        Variable negated = -value;
        result.Move(negated);
        break;
      }
      case OP_NOT: {
        int flag = 0;
        if (value.GetType() == ZV_BOOLEAN)
          flag = value.GetLong() != 0;
        else
          ZelkError(ERR_MUST_BE_BOOLEAN);
        result.SetBool(!flag);
        break;
      }
      default: {  // OP_INVERS
        Variable inverted = ~value;
        result.Move(inverted);
        break;
      }
    }
    MakeValue(tree, result);
    return;
  }

  if (count < 2 || !IsValue(childs[0]) || !IsValue(childs[1])) return;
  Variable& left = childs[0]->Node();
  const Variable& right = childs[1]->Node();
  // A remainder of a float or double has no number operation: the
  // compound form would leave the left value (or report a division by
  // zero) where the running code reports the missing operator. Such a
  // remainder is left to run time, so that folding never changes what the
  // program does.
  if (code == OP_REST && (!IsWholeNumber(left) || !IsWholeNumber(right))) return;
  switch (code) {
    // The compound operators take the same-type operation for two values of
    // one number type (chars and ints only for %, & and |) and the
    // promoting one for every other pair.
    case OP_ADD:
      result.Move(left);
      result += right;
      break;
    case OP_SUB:
      result.Move(left);
      result -= right;
      break;
    case OP_MUL:
      result.Move(left);
      result *= right;
      break;
    case OP_DIV:
      result.Move(left);
      result /= right;
      break;
    case OP_REST:
      result.Move(left);
      result %= right;
      break;
    case OP_BAND:
      result.Move(left);
      result &= right;
      break;
    case OP_BOR:
      result.Move(left);
      result |= right;
      break;
    case OP_BXOR:
      result.Move(left);
      result ^= right;
      break;
    case OP_POWER:
      Power(result, left, right);
      break;
    case OP_LAND: {
      int flag = 0;
      if (left.GetType() != ZV_BOOLEAN)
        ZelkError(ERR_MUST_BE_BOOLEAN);
      else if (left.GetLong())
        flag = FoldedTruth(right);
      result.SetBool(flag);
      break;
    }
    case OP_LOR: {
      int flag = 0;
      if (left.GetType() == ZV_BOOLEAN && left.GetLong()) {
        flag = 1;
      } else {
        if (left.GetType() != ZV_BOOLEAN) ZelkError(ERR_MUST_BE_BOOLEAN);
        flag = FoldedTruth(right);
      }
      result.SetBool(flag);
      break;
    }
    case OP_LXOR: {
      const int a = FoldedTruth(left);
      const int b = FoldedTruth(right);
      result.SetBool(a != b);
      break;
    }
    case OP_CMP:
      result = (int32_t)left.Compare(right);
      break;
    default: {  // the relations
      int answer = 0;
      if (!SameTypeRelation(code, left, right, answer)) answer = GeneralRelation(code, left, right);
      result.SetBool(answer != 0);
      break;
    }
  }
  MakeValue(tree, result);
}

// ------------------------------------------------------------- the operations

void ComParser::Execute(Tree& tree) { FoldTree(tree); }

void ComParser::DEF_Execute(Tree& tree) {
  if (tree.GetType() == TREE_OPERATOR && tree.GetCode() == CMD_INSTANCE) {
    // The arguments are folded; the instance itself is the engine's.
    for (int32_t i = 0; i < tree.NumbChilds(); i++) FoldTree(*tree.GetChilds()[i]);
    ReportedLineScope nodeLine(*this, tree.GetDebug());
    ExecuteInstance(tree);
    return;
  }
  FoldTree(tree);
}

void ComParser::ExecuteUnary(OPERATOR code, Tree& tree) {
  if (tree.NumbChilds()) FoldTree(*tree.GetChilds()[0]);
  if (tree.GetType() == TREE_OPERATOR && tree.GetCode() == code) FoldNode(tree);
}

void ComParser::ExecuteBinary(OPERATOR code, Tree& tree) {
  for (int32_t i = 0; i < tree.NumbChilds() && i < 2; i++) FoldTree(*tree.GetChilds()[i]);
  if (tree.GetType() == TREE_OPERATOR && tree.GetCode() == code) FoldNode(tree);
}

void ComParser::ExecuteVector(Tree& tree) {
  for (int32_t i = 0; i < tree.NumbChilds(); i++) FoldTree(*tree.GetChilds()[i]);
  FoldNode(tree);
}
