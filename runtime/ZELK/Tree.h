// Tree: the node of the parse trees that the parsers build, that constant
// folding rewrites in place, that the code generator walks and that named
// constants keep as their definitions.
//
// A node is one of four kinds: empty (nothing parsed here yet), operator (an
// OPERATOR code whose operands are its children, in source order), value (a
// constant) or name (a name ID, kept as an int in the value). Every node
// owns its children through a growable array of child pointers and points
// back at its parent without owning it, so the parsers can climb up while
// they build and a subtree can be copied, compared or destroyed as a whole.
// Copies are deep. Nodes and child arrays live on the run-time heap, so a
// tree built by the compiler may be released by the built-in library or an
// extension that holds it.
//
// Allocation failures never leave a half-changed node: an operation that
// cannot get its memory leaves the tree as it was (the heap has reported
// error 1). Destroying a subtree does not recurse, so a degenerate tree of
// any depth (a long chain of binary operators) is released safely.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "OPERATOR.h"
#include "Variable.h"

enum TREE_TYPE : int32_t {
  TREE_EMPTY = 0,     // nothing parsed here
  TREE_OPERATOR = 1,  // an operator, statement or keyword node
  TREE_VALUE = 2,     // a constant
  TREE_NAME = 3,      // a name, by name ID
};

enum : int32_t {
  kTreeFirstChildSlots = 4,  // slots of a new child array
  kTreeChildSlotsStep = 4,   // slots added when the array is full
};

class Tree {
 public:
  // An empty node under the parent, line 0.
  explicit Tree(Tree* parent = nullptr);
  // An empty node with a source line.
  Tree(uint16_t line, Tree* parent);
  // Deep copies of the source subtree; the new root's parent is null or the
  // one given.
  Tree(const Tree& source);
  Tree(const Tree& source, Tree* parent);
  // Clears this node and takes a deep copy of the source, keeping this
  // node's parent. The source may lie inside this subtree (folding replaces
  // a node by one of its operands): it is copied before anything is
  // released.
  Tree& operator=(const Tree& source);
  ~Tree();

  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // ---- shape
  // Releases the value and the whole subtree; every field but the parent
  // becomes 0.
  void Clear();
  // Appends the child and makes this node its parent: 1. When the child
  // array cannot grow, or the child is null, the child is not added, stays
  // the caller's, and the answer is 0.
  int Add(Tree* child);
  // This node's content moves into a new only child; this node becomes an
  // empty node with the given line. Nothing changes when memory fails.
  void MoveDown(uint16_t line);
  // Destroys child i and closes the gap; an index outside the children does
  // nothing.
  void Remove(int32_t index);
  // Destroys every child and frees the array.
  void RemoveChilds();
  // Child i. Outside the children: error 15 when the node has none and i is
  // 0 (an operand the parser left out), error 2 otherwise; both answer the
  // node itself.
  Tree& operator[](int32_t index);
  // The last child, or null.
  Tree* Last() const { return Count ? Childs[Count - 1] : nullptr; }
  Tree** GetChilds() const { return Childs; }
  int32_t NumbChilds() const { return Count; }
  Tree* GetParent() const { return Parent; }

  // ---- content
  // A value node holding a copy of the value.
  void SetNode(const Variable& value);
  // An operator node with that code; the value is emptied.
  void SetNode(OPERATOR code);
  // A name node; the value is the ID as an int.
  void SetNode(uint16_t nameID);
  Variable& Node() { return Value; }
  const Variable& Node() const { return Value; }
  OPERATOR GetCode() const { return Code; }
  uint16_t GetType() const { return static_cast<uint16_t>(Type); }
  void SetNodeType(TREE_TYPE type) { Type = type; }
  uint16_t GetDebug() const { return Line; }
  void SetDebug(uint16_t line) { Line = line; }

  // Same kind, code, value and child count, and children equal pairwise.
  // Simple values compare by their bits (floats and doubles numerically, so
  // NaN is never equal), the rest by Variable::Equal.
  bool operator==(const Tree& other) const;
  bool operator!=(const Tree& other) const { return !(*this == other); }

 private:
  // Takes the deep copy of the source's content into this (cleared) node.
  void Copy(const Tree& source);
  // Takes over the content of the other node, which is left empty.
  void TakeContent(Tree& other);
  // Makes room for one more child; false when the heap refused.
  bool Reserve();

  TREE_TYPE Type;   // node kind
  OPERATOR Code;    // operator code of an operator node; 0 in new nodes
  Variable Value;   // the constant, the name ID as an int, or empty
  int32_t Count;    // children in use
  int32_t Capacity; // child slots allocated
  Tree* Parent;     // the node above; null at the root; not owned
  Tree** Childs;    // Capacity slots, the first Count in use; owns the children
  uint16_t Line;    // source line, counted from 0
};

// Writes the tree as the indented text dump (each line ended by a line
// feed) into the file, created anew; nothing happens when the file cannot
// be opened.
void SaveTreeToFile(Tree* tree, const char* fileName);
