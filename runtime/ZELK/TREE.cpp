// The parse tree: construction, deep copies, shape changes, comparison and
// the text dump.
#include "Tree.h"

#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "Buffer.h"
#include "Token.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Builds, copies, reshapes, compares and prints parse trees whose nodes own their children through
// a growable pointer array. A new node only records its parent; Add is what puts it into the
// parent's array and hands over ownership. Deep copying recurses through the copy constructor,
// while TakeContent moves a whole subtree by passing on its array, which is how assignment and
// MoveDown work. Release goes through Clear, which the destructor also calls.
const char kFile[] = "TREE";

// Constants of simple kinds compare by their bits, so folding can tell
// 1 from 1.0 and true from 1; everything else as the language compares it.
bool SameValue(const Variable& a, const Variable& b) {
  if (a.GetType() != b.GetType()) return a.Equal(b) != 0;
  switch (a.GetType()) {
    case ZV_BOOLEAN:
    case ZV_INT: return a.GetLong() == b.GetLong();
    case ZV_CHAR: return a.GetChar() == b.GetChar();
    // Numeric comparison: 0.0 and -0.0 count as the same constant, and a tree holding a NaN is not
    // equal even to itself.
    case ZV_FLOAT: return a.GetFloat() == b.GetFloat();
    case ZV_DOUBLE: return a.GetDouble() == b.GetDouble();
    default: return a.Equal(b) != 0;
  }
}

const char kChildPrefix[] = "   |";
// The terminating NUL is left out, so each level adds exactly 4 characters.
enum : int32_t { kChildPrefixLength = sizeof kChildPrefix - 1 };

// The prefix grows with the depth instead of living in a fixed buffer, so a
// tree of any depth is dumped whole.
void DumpNode(FILE* file, const Tree& node, Buffer& prefix, bool lastChild) {
  fprintf(file, "%s\n", prefix.GetData());
  switch (node.GetType()) {
    case TREE_EMPTY:
      fprintf(file, "%s--> EMPTY_NODE", prefix.GetData());
      break;
    case TREE_OPERATOR:
      fprintf(file, "%s--> %s", prefix.GetData(), GetOperatorName(node.GetCode()));
      break;
    case TREE_VALUE: {
      Buffer text;
      node.Node().Print(text);
      fprintf(file, "%s--> %s : Value", prefix.GetData(), text.GetData());
      break;
    }
    case TREE_NAME:
      fprintf(file, "%s--> %s : Name", prefix.GetData(),
              Token::GetIDName(static_cast<uint16_t>(node.Node().GetLong())));
      break;
    default:
      ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
      return;
  }
  fprintf(file, "   #%d\n", node.GetDebug());
  const int32_t count = node.NumbChilds();
  if (!count) return;
  const int32_t length = prefix.GetLen();
  // Below the last child of a node no sibling follows, so its column of the
  // prefix is no longer a branch line.
  if (lastChild && length) prefix.GetData()[length - 1] = ' ';
  prefix.AddData(kChildPrefix, kChildPrefixLength);
  fprintf(file, "%s\n", prefix.GetData());
  Tree** childs = node.GetChilds();
  for (int32_t i = 0; i < count; i++) DumpNode(file, *childs[i], prefix, i == count - 1);
  // Only the length is restored. A bar blanked above stays blank, which does no harm because the
  // caller has no further child to print with it.
  prefix.SetLen(length);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

void* Tree::operator new(size_t size) noexcept { return HNEW(size); }

void Tree::operator delete(void* block) { HDELETE(block); }

Tree::Tree(Tree* parent)
    : Type(TREE_EMPTY), Code(OP_EMPTY), Count(0), Capacity(0), Parent(parent), Childs(nullptr), Line(0) {}

Tree::Tree(uint16_t line, Tree* parent)
    : Type(TREE_EMPTY), Code(OP_EMPTY), Count(0), Capacity(0), Parent(parent), Childs(nullptr), Line(line) {}

// Delegating first gives Copy a node with no array and a zero Count, which it relies on.
Tree::Tree(const Tree& source) : Tree(static_cast<Tree*>(nullptr)) { Copy(source); }

Tree::Tree(const Tree& source, Tree* parent) : Tree(parent) { Copy(source); }

Tree& Tree::operator=(const Tree& source) {
  if (this == &source) return *this;
  // The copy is complete before Clear runs, because the source may be a descendant that Clear
  // destroys. TakeContent then empties the local copy, so its destructor releases none of the
  // moved children.
  Tree copy(source);
  Clear();
  TakeContent(copy);
  return *this;
}

Tree::~Tree() { Clear(); }

void Tree::Copy(const Tree& source) {
  Type = source.Type;
  Code = source.Code;
  Value = source.Value;
  Line = source.Line;
  if (source.Capacity <= 0) return;
  Childs = static_cast<Tree**>(HMALLOC(source.Capacity * static_cast<int>(sizeof(Tree*))));
  if (!Childs) return;
  Capacity = source.Capacity;
  for (int32_t i = 0; i < source.Count; i++) {
    Tree* child = new Tree(*source.Childs[i], this);
    if (!child) return;
    // Count rises only once the child exists, so the destructor never meets an unset slot.
    Childs[Count++] = child;
  }
}

// This node must hold no children beforehand, since its array pointer is overwritten without being
// released. Parent is left alone on both sides.
void Tree::TakeContent(Tree& other) {
  Type = other.Type;
  Code = other.Code;
  Value.Move(other.Value);
  Count = other.Count;
  Capacity = other.Capacity;
  Childs = other.Childs;
  Line = other.Line;
  // The moved children still point at the other node and would climb to the wrong parent without
  // this.
  for (int32_t i = 0; i < Count; i++) Childs[i]->Parent = this;
  other.Type = TREE_EMPTY;
  other.Code = OP_EMPTY;
  other.Count = 0;
  other.Capacity = 0;
  other.Childs = nullptr;
  other.Line = 0;
}

// ---------------------------------------------------------------- shape

void Tree::Clear() {
  Value.Clear();
  // The nodes still to be destroyed are chained through their parent
  // pointers, which they no longer need, so releasing a subtree takes no
  // stack and no memory whatever its depth.
  Tree* pending = nullptr;
  // With children A and B, A's parent becomes null and B's becomes A, so B is taken next and its
  // own children are chained in front of A.
  Tree* node = this;
  for (;;) {
    for (int32_t i = 0; i < node->Count; i++) {
      node->Childs[i]->Parent = pending;
      pending = node->Childs[i];
    }
    HDELETE(node->Childs);
    node->Childs = nullptr;
    node->Count = 0;
    node->Capacity = 0;
    // The node has already lost its children, so the Clear inside its destructor ends after one
    // pass and nesting stays at one level.
    if (node != this) delete node;
    if (!pending) break;
    node = pending;
    pending = node->Parent;
  }
  Type = TREE_EMPTY;
  Code = OP_EMPTY;
  Line = 0;
}

// Capacity goes 0, 4, 8, 12: the fifth Add finds Count and Capacity both 4 and asks for 8 slots.
// The fields change only after the heap has answered.
bool Tree::Reserve() {
  if (Count < Capacity) return true;
  const int32_t slots = Childs ? Capacity + kTreeChildSlotsStep : kTreeFirstChildSlots;
  const int bytes = slots * static_cast<int>(sizeof(Tree*));
  Tree** grown = static_cast<Tree**>(Childs ? HREALLOC(Childs, bytes) : HMALLOC(bytes));
  if (!grown) return false;
  Childs = grown;
  Capacity = slots;
  return true;
}

// The child must come from new and sit in no other node's array, because this node will delete it
// and nothing here detaches it from a former parent.
int Tree::Add(Tree* child) {
  if (!child || !Reserve()) return 0;
  Childs[Count++] = child;
  child->Parent = this;
  return 1;
}

// Lets a parsed operand become the first child of an operator read after it: a node holding 5
// turns into an empty node whose only child holds 5. Both allocations come before the first
// change.
void Tree::MoveDown(uint16_t line) {
  Tree** slots = static_cast<Tree**>(HMALLOC(kTreeFirstChildSlots * static_cast<int>(sizeof(Tree*))));
  if (!slots) return;
  Tree* moved = new Tree(this);
  if (!moved) {
    HFREE(slots);
    return;
  }
  moved->TakeContent(*this);
  Childs = slots;
  Capacity = kTreeFirstChildSlots;
  Childs[Count++] = moved;
  Line = line;
}

void Tree::Remove(int32_t index) {
  if (index < 0 || index >= Count) return;
  Tree* child = Childs[index];
  // Removing index 0 of 3 shifts two pointers; removing the last shifts none. Capacity is kept for
  // later additions.
  memmove(Childs + index, Childs + index + 1, (Count - index - 1) * sizeof(Tree*));
  Count--;
  delete child;
}

// Unlike Clear, this keeps the node's kind, code, value and line.
void Tree::RemoveChilds() {
  for (int32_t i = 0; i < Count; i++) delete Childs[i];
  HDELETE(Childs);
  Childs = nullptr;
  Count = 0;
  Capacity = 0;
}

Tree& Tree::operator[](int32_t index) {
  if (index >= 0 && index < Count) return *Childs[index];
  ZelkError(Count == 0 && index == 0 ? ERR_SYNTAX_ERROR : ERR_INNER_ERROR, __LINE__, kFile, nullptr);
  return *this;
}

// ---------------------------------------------------------------- content

void Tree::SetNode(const Variable& value) {
  Type = TREE_VALUE;
  Value = value;
}

void Tree::SetNode(OPERATOR code) {
  Type = TREE_OPERATOR;
  Code = code;
  Value.Clear();
}

void Tree::SetNode(uint16_t nameID) {
  Type = TREE_NAME;
  // Stored as an int because DumpNode reads the ID back with GetLong.
  Value = static_cast<int>(nameID);
}

// Source lines and parents are ignored, so equal expressions from different places match. Equal
// counts are established first, which lets the loop index both arrays.
bool Tree::operator==(const Tree& other) const {
  if (Type != other.Type || Code != other.Code || Count != other.Count) return false;
  if (!SameValue(Value, other.Value)) return false;
  for (int32_t i = 0; i < Count; i++)
    if (!(*Childs[i] == *other.Childs[i])) return false;
  return true;
}

// ---------------------------------------------------------------- dump

void SaveTreeToFile(Tree* tree, const char* fileName) {
  if (!tree || !fileName) return;
  FILE* file = ZkFopen(fileName, "wt");
  if (!file) return;
  Buffer prefix;
  DumpNode(file, *tree, prefix, false);
  fclose(file);
}
