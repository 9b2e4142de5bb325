// pwGraph: a graph of nodes joined by branches, each branch undirected or
// oriented from its first node to its second, with a breadth-first walk
// (Wave) and a longest shortest path search (GetMaxPath).
//
// Nodes and branches are intrusive list elements with object reference
// counts; users derive their own node and branch classes from the two heads.
// A node sits in the graph's ring of nodes and heads the ring of the links of
// every branch that touches it, in the order the branches were made. A
// branch sits in the graph's ring of branches and has one link in each of its
// nodes' rings. The holders of references:
//
//   node     1 for its creator, 1 per branch that touches it, 1 for the
//            graph, 1 more while it is the graph's first node
//   branch   2 for its two links, 1 for the graph, 1 more while it is the
//            graph's first branch
//
// and an object is deleted when its count falls to 0. Graph::Remove gives
// back the graph's and the creator's references, so an object added once and
// removed goes unless somebody else still holds it; destroying the graph
// removes every node and, with them, every branch.
//
// A node and a branch each have two pwUsingNew parts (one shared by their
// list links, one in pwRefCount); both answer the count operations from the
// pwRefCount part. Path labels and back pointers are scratch state of the
// last walk.
//
// A copy of a graph is a view: it refers to the same rings and holds
// references to the same first node and branch, but only the graph that
// built the rings dismantles them when it is destroyed, so the two may die
// in either order. A graph copied from an empty one shares nothing and owns
// what is added to it.
#pragma once

#include "pwBase.h"
#include "pwExport.h"
#include "pwList.h"

// A counted pointer: holds one reference to its target (or is null) and
// gives it back with pwUsingNew::Delete. T derives from pwRefCount.
template <class T>
class pwAutoDelPointer {
 public:
  pwAutoDelPointer() : Target(0) {}
  pwAutoDelPointer(T* p) : Target(p) {
    if (Target) Target->IncreaseRefCount();
  }
  pwAutoDelPointer(const pwAutoDelPointer& other) : Target(other.Target) {
    if (Target) Target->IncreaseRefCount();
  }
  ~pwAutoDelPointer() { SetPointer(0); }
  pwAutoDelPointer& operator=(const pwAutoDelPointer& other) {
    SetPointer(other.Target);
    return *this;
  }
  pwAutoDelPointer& operator=(T* p) {
    SetPointer(p);
    return *this;
  }
  // The new target's count is raised before the old one's is lowered (and
  // the old one deleted at 0); the target already held changes nothing.
  void SetPointer(T* p) {
    if (p == Target) return;
    if (p) p->IncreaseRefCount();
    T* old = Target;
    Target = p;
    if (old) pwUsingNew::Delete(static_cast<pwRefCount*>(old));
  }

  int IsNull() const { return Target == 0; }
  T* GetPointer() const { return Target; }
  T& operator*() const { return *Target; }
  T* operator->() const { return Target; }

 private:
  T* Target;  // null, or an object of which this pointer holds one reference
};

class pwSimpleGraphBranchHead;

class PW_EXPORT pwSimpleGraphNodeHead : public pwList2kHead, public pwRefCount {
 public:
  // Alone, no branches, count 1: the creator's reference.
  pwSimpleGraphNodeHead();
  // Alone, no branches, count 0; path label and back copied.
  pwSimpleGraphNodeHead(const pwSimpleGraphNodeHead& other);
  // For nodes that are alone: ring links alone; label, back and count copied.
  pwSimpleGraphNodeHead& operator=(const pwSimpleGraphNodeHead& other);
  // Leaves the node ring; every branch still touching the node is taken off
  // both its nodes and deleted unless somebody else holds it.
  ~pwSimpleGraphNodeHead() override;

  int IncreaseRefCount() const override { return pwRefCount::IncreaseRefCount(); }
  int DecreaseRefCount() const override { return pwRefCount::DecreaseRefCount(); }
  int GetRefCount() const override { return pwRefCount::GetRefCount(); }
  int IsAllowDelete() const override { return pwRefCount::IsAllowDelete(); }

  // Neighbours in the graph's node ring.
  pwSimpleGraphNodeHead* Next() const { return static_cast<pwSimpleGraphNodeHead*>(pwList2kHead::Next()); }
  pwSimpleGraphNodeHead* Prev() const { return static_cast<pwSimpleGraphNodeHead*>(pwList2kHead::Prev()); }
  // Head of the ring of branch links; each link's self is its branch.
  pwList2kHead* GetBranchList() { return &Branches; }
  // The branch by which the last walk reached this node, or null.
  pwSimpleGraphBranchHead* GetBack() const { return Back; }
  // The first branch of this node that joins it to other, or null.
  pwSimpleGraphBranchHead* GetBranch(pwSimpleGraphNodeHead* other) const;

 private:
  friend class pwSimpleGraph;
  friend class pwNodeBranchIter;

  pwList2kHead Branches;          // links of the branches touching this node, in order of making
  int PathLabel;                  // distance label of the last path search
  pwSimpleGraphBranchHead* Back;  // branch of the last walk's arrival; null for its start and the unreached
};

class PW_EXPORT pwSimpleGraphBranchHead : public pwList2kHead, public pwRefCount {
 public:
  // Joins two real nodes (references taken): the first link goes to the end
  // of node1's branch ring, the second to the end of node2's. Count 2, in no
  // graph yet.
  pwSimpleGraphBranchHead(pwSimpleGraphNodeHead* node1, pwSimpleGraphNodeHead* node2, int orient);
  // The same nodes, orient and back; count 0, in no ring.
  pwSimpleGraphBranchHead(const pwSimpleGraphBranchHead& other);
  // Takes the target off its old nodes' rings, then copies nodes, orient,
  // back and count; its links are alone afterwards.
  pwSimpleGraphBranchHead& operator=(const pwSimpleGraphBranchHead& other);
  // Remove, then the references to both nodes go back.
  ~pwSimpleGraphBranchHead() override;

  int IncreaseRefCount() const override { return pwRefCount::IncreaseRefCount(); }
  int DecreaseRefCount() const override { return pwRefCount::DecreaseRefCount(); }
  int GetRefCount() const override { return pwRefCount::GetRefCount(); }
  int IsAllowDelete() const override { return pwRefCount::IsAllowDelete(); }

  pwSimpleGraphNodeHead* GetNode1() const { return Node1.GetPointer(); }
  pwSimpleGraphNodeHead* GetNode2() const { return Node2.GetPointer(); }
  int IsOrient() const { return Orient; }
  // The node from which the last walk crossed this branch, or null.
  pwSimpleGraphNodeHead* GetBack() const { return Back; }
  // The second node for the first, the first for any other.
  pwSimpleGraphNodeHead* GetAnotherNode(pwSimpleGraphNodeHead* n) const {
    return n == Node1.GetPointer() ? Node2.GetPointer() : Node1.GetPointer();
  }
  // Whether the branch may be left from n (entered into n).
  int IsOut(pwSimpleGraphNodeHead* n) const { return (!Orient || n == Node1.GetPointer()) ? 1 : 0; }
  int IsIn(pwSimpleGraphNodeHead* n) const { return (!Orient || n == Node2.GetPointer()) ? 1 : 0; }

  // Neighbours in the graph's branch ring.
  pwSimpleGraphBranchHead* Next() const { return static_cast<pwSimpleGraphBranchHead*>(pwList2kHead::Next()); }
  pwSimpleGraphBranchHead* Prev() const { return static_cast<pwSimpleGraphBranchHead*>(pwList2kHead::Prev()); }

  // Off both nodes' rings (their two references go) and out of the graph's
  // branch ring; returns this.
  virtual pwSimpleGraphBranchHead* Remove();

 protected:
  pwInternalList2k* GetNodeLink1() { return &Link1; }
  pwInternalList2k* GetNodeLink2() { return &Link2; }

 private:
  friend class pwSimpleGraphNodeHead;
  friend class pwSimpleGraph;

  // Both links out of the nodes' rings, the count lowered twice.
  void RemoveFromNode();

  pwAutoDelPointer<pwSimpleGraphNodeHead> Node1;  // first node, referenced
  pwAutoDelPointer<pwSimpleGraphNodeHead> Node2;  // second node, referenced
  pwInternalList2k Link1;                         // this branch in Node1's ring
  pwInternalList2k Link2;                         // this branch in Node2's ring
  pwSimpleGraphNodeHead* Back;                    // node the last walk crossed from
  int Orient;                                     // not 0: oriented from Node1 to Node2
};

// Walks the branches of one node in ring order, holding a reference to the
// node and to the current branch while it looks at them; the references go
// back without deleting anything.
class PW_EXPORT pwNodeBranchIter {
 public:
  explicit pwNodeBranchIter(pwSimpleGraphNodeHead* node);
  ~pwNodeBranchIter();
  pwNodeBranchIter(const pwNodeBranchIter&) = delete;
  pwNodeBranchIter& operator=(const pwNodeBranchIter&) = delete;

  int IsEnd() const { return Current == 0; }
  // The current branch; past the end it throws.
  pwSimpleGraphBranchHead* GetBranch() const;
  void Next();

 private:
  void Hold(pwList2kHead* link);

  pwSimpleGraphNodeHead* Node;       // the node whose branches are walked
  pwList2kHead* Link;                // the current link in its ring
  pwSimpleGraphBranchHead* Current;  // its branch, or null past the end
};

// One element of a path that GetMaxPath appends to the caller's ring; the
// ring owns it.
class PW_EXPORT pwList2kNodeItem : public pwList2kHead {
 public:
  explicit pwList2kNodeItem(pwSimpleGraphNodeHead* node) : Node(node) {}
  ~pwList2kNodeItem() override;
  pwList2kNodeItem* Next() const { return static_cast<pwList2kNodeItem*>(pwList2kHead::Next()); }
  pwSimpleGraphNodeHead* GetNode() const { return Node; }

 private:
  pwSimpleGraphNodeHead* Node;  // the node on the path
};

class PW_EXPORT pwSimpleGraph : public pwRefCount {
 public:
  // Decides whether the walk goes on from `from` to `to` over branch b.
  typedef int (*AcceptFunction)(pwSimpleGraphNodeHead* from, pwSimpleGraphNodeHead* to, pwSimpleGraphBranchHead* b,
                                void* data);

  pwSimpleGraph() : Owner(1) {}
  // A view of the same rings.
  pwSimpleGraph(const pwSimpleGraph& other);
  // Dismantles what this graph owned, then views other's rings (nothing
  // happens when it views them already).
  pwSimpleGraph& operator=(const pwSimpleGraph& other);
  ~pwSimpleGraph() override;

  // Appends the object to its ring (out of any ring it was in) and takes the
  // graph's reference.
  void Add(pwSimpleGraphNodeHead* node);
  void Add(pwSimpleGraphBranchHead* branch);
  // Takes the branch out of the graph and off its nodes; the graph's
  // reference goes.
  void Remove(pwSimpleGraphBranchHead* branch);
  // Removes every branch of the node, then the node; the graph's and the
  // creator's references go.
  void Remove(pwSimpleGraphNodeHead* node);

  pwSimpleGraphNodeHead* GetNodeList() const { return FirstNode.GetPointer(); }
  pwSimpleGraphBranchHead* GetBranchList() const { return FirstBranch.GetPointer(); }

  // Breadth-first from start: clears every back pointer, then queues each
  // node m reached from a queued node n over a branch b that may be left
  // from n and that accept(n, m, b, data) takes, setting b's back to n and
  // m's back to b. The walk marks nothing visited; accept decides.
  void Wave(pwSimpleGraphNodeHead* start, AcceptFunction accept, void* data);
  // The number of nodes on a shortest path from start to a node farthest
  // from it (the first in ring order on a tie), 0 for an empty graph; when
  // path is not null the nodes are appended to it from start to that node.
  int GetMaxPath(pwSimpleGraphNodeHead* start, pwList2kHead* path);
  // The same from the node farthest from the first node.
  int GetMaxPath(pwList2kHead* path);

 private:
  // Labels `to` with the distance of `from` plus 1 unless it already has a
  // label no greater.
  static int PathLen(pwSimpleGraphNodeHead* from, pwSimpleGraphNodeHead* to, pwSimpleGraphBranchHead* b, void* data);
  // Labels every node 0 and start 1, then walks with PathLen; the node with
  // the greatest label.
  pwSimpleGraphNodeHead* Farthest(pwSimpleGraphNodeHead* start);
  // Removes every node (and so every branch), then lets go of the first ones.
  void Dismantle();
  int IsEmpty() const { return FirstNode.IsNull() && FirstBranch.IsNull(); }

  pwAutoDelPointer<pwSimpleGraphNodeHead> FirstNode;      // start of the node ring, or null
  pwAutoDelPointer<pwSimpleGraphBranchHead> FirstBranch;  // start of the branch ring, or null
  int Owner;  // 1: dismantles the rings at its end; 0: a view of another graph's rings
};
