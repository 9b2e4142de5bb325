#include "pwGraph.h"

namespace {

// The count parts of nodes and branches: each has two pwUsingNew bases, and
// pwUsingNew::Delete is reached through the counted one.
int Release(pwRefCount* object) { return pwUsingNew::Delete(object); }

pwSimpleGraphBranchHead* BranchOf(pwList2kHead* link) {
  return static_cast<pwSimpleGraphBranchHead*>(static_cast<pwInternalList2k*>(link)->GetSelf());
}

// The walk's first-in first-out queue of nodes: a ring of items behind a
// sentinel, with the tail kept so that appending costs nothing. The items
// hold no references.
class NodeQueue {
 public:
  NodeQueue() : Tail(&Head), Count(0) {}

  void Append(pwSimpleGraphNodeHead* node) {
    Tail = Tail->Add(new Item(node));
    ++Count;
  }
  bool IsEmpty() const { return Count == 0; }
  pwSimpleGraphNodeHead* Take() {
    Item* item = static_cast<Item*>(Head.Remove());
    if (--Count == 0) Tail = &Head;
    pwSimpleGraphNodeHead* node = item->Node;
    delete item;
    return node;
  }

 private:
  struct Item : public pwList1kHead {
    explicit Item(pwSimpleGraphNodeHead* node) : Node(node) {}
    pwSimpleGraphNodeHead* Node;
  };

  pwList1kHead Head;   // sentinel; deletes what is left should the walk be left by a throw
  pwList1kHead* Tail;  // the last item, or the sentinel
  int Count;           // items queued
};

}  // namespace

// ---- nodes

pwSimpleGraphNodeHead::pwSimpleGraphNodeHead() : PathLabel(0), Back(0) { IncreaseRefCount(); }

pwSimpleGraphNodeHead::pwSimpleGraphNodeHead(const pwSimpleGraphNodeHead& other)
    : pwUsingNew(), pwList2kHead(), pwRefCount(), PathLabel(other.PathLabel), Back(other.Back) {}

pwSimpleGraphNodeHead& pwSimpleGraphNodeHead::operator=(const pwSimpleGraphNodeHead& other) {
  pwList2kHead::operator=(other);
  pwRefCount::operator=(other);
  PathLabel = other.PathLabel;
  Back = other.Back;
  return *this;
}

pwSimpleGraphNodeHead::~pwSimpleGraphNodeHead() {
  pwList2kHead::Remove();
  while (Branches.Next() != &Branches) {
    pwSimpleGraphBranchHead* branch = BranchOf(Branches.Next());
    branch->RemoveFromNode();
    if (branch->IsAllowDelete()) delete branch;
  }
}

pwSimpleGraphBranchHead* pwSimpleGraphNodeHead::GetBranch(pwSimpleGraphNodeHead* other) const {
  for (pwList2kHead* link = Branches.Next(); link != &Branches; link = link->Next()) {
    pwSimpleGraphBranchHead* branch = BranchOf(link);
    if (branch->GetNode1() == other || branch->GetNode2() == other) return branch;
  }
  return 0;
}

// ---- branches

pwSimpleGraphBranchHead::pwSimpleGraphBranchHead(pwSimpleGraphNodeHead* node1, pwSimpleGraphNodeHead* node2, int orient)
    : Node1(node1), Node2(node2), Link1(this), Link2(this), Back(0), Orient(orient) {
  node1->GetBranchList()->AddBefore(&Link1);
  node2->GetBranchList()->AddBefore(&Link2);
  IncreaseRefCount();
  IncreaseRefCount();
}

pwSimpleGraphBranchHead::pwSimpleGraphBranchHead(const pwSimpleGraphBranchHead& other)
    : pwUsingNew(),
      pwList2kHead(),
      pwRefCount(),
      Node1(other.Node1),
      Node2(other.Node2),
      Link1(this),
      Link2(this),
      Back(other.Back),
      Orient(other.Orient) {}

pwSimpleGraphBranchHead& pwSimpleGraphBranchHead::operator=(const pwSimpleGraphBranchHead& other) {
  if (this == &other) return *this;
  // Made alone by unlinking: links merely reset would leave the old nodes'
  // rings pointing at them.
  Link1.Remove();
  Link2.Remove();
  Node1 = other.Node1;
  Node2 = other.Node2;
  Orient = other.Orient;
  Back = other.Back;
  pwRefCount::operator=(other);
  return *this;
}

pwSimpleGraphBranchHead::~pwSimpleGraphBranchHead() {
  Remove();
  Node1.SetPointer(0);
  Node2.SetPointer(0);
}

void pwSimpleGraphBranchHead::RemoveFromNode() {
  Link1.Remove();
  Link2.Remove();
  DecreaseRefCount();
  DecreaseRefCount();
}

pwSimpleGraphBranchHead* pwSimpleGraphBranchHead::Remove() {
  RemoveFromNode();
  pwList2kHead::Remove();
  return this;
}

// ---- the node-branch iterator and path items

pwNodeBranchIter::pwNodeBranchIter(pwSimpleGraphNodeHead* node) : Node(node), Link(0), Current(0) {
  Node->IncreaseRefCount();
  Hold(Node->Branches.Next());
}

pwNodeBranchIter::~pwNodeBranchIter() {
  if (Current) Current->DecreaseRefCount();
  Node->DecreaseRefCount();
}

void pwNodeBranchIter::Hold(pwList2kHead* link) {
  Link = link;
  Current = link == &Node->Branches ? 0 : BranchOf(link);
  if (Current) Current->IncreaseRefCount();
}

pwSimpleGraphBranchHead* pwNodeBranchIter::GetBranch() const {
  if (!Current) throw BadParameters("pwNodeBranchIter: out of range");
  return Current;
}

void pwNodeBranchIter::Next() {
  if (!Current) return;
  pwSimpleGraphBranchHead* left = Current;
  Hold(Link->Next());
  left->DecreaseRefCount();
}

pwList2kNodeItem::~pwList2kNodeItem() {}

// ---- the graph

pwSimpleGraph::pwSimpleGraph(const pwSimpleGraph& other)
    : pwRefCount(), FirstNode(other.FirstNode), FirstBranch(other.FirstBranch), Owner(other.IsEmpty()) {}

pwSimpleGraph& pwSimpleGraph::operator=(const pwSimpleGraph& other) {
  if (this == &other) return *this;
  if (!other.FirstNode.IsNull() && FirstNode.GetPointer() == other.FirstNode.GetPointer()) return *this;
  if (Owner) Dismantle();
  FirstNode = other.FirstNode;
  FirstBranch = other.FirstBranch;
  Owner = other.IsEmpty();
  return *this;
}

pwSimpleGraph::~pwSimpleGraph() {
  if (Owner) Dismantle();
}

void pwSimpleGraph::Dismantle() {
  while (!FirstNode.IsNull() && FirstNode->Next() != FirstNode.GetPointer()) Remove(FirstNode->Next());
  if (!FirstNode.IsNull()) Remove(FirstNode.GetPointer());
  FirstNode = 0;
  FirstBranch = 0;
}

void pwSimpleGraph::Add(pwSimpleGraphNodeHead* node) {
  if (FirstNode.IsNull())
    FirstNode = node;
  else
    FirstNode->AddBefore(node);
  node->IncreaseRefCount();
}

void pwSimpleGraph::Add(pwSimpleGraphBranchHead* branch) {
  if (FirstBranch.IsNull())
    FirstBranch = branch;
  else
    FirstBranch->AddBefore(branch);
  branch->IncreaseRefCount();
}

// Both removals hold a reference of their own throughout and give it back
// last, so that the first pointer moving on cannot delete the object while
// it is still being taken apart; the counts end as if it were not taken.
void pwSimpleGraph::Remove(pwSimpleGraphBranchHead* branch) {
  branch->IncreaseRefCount();
  if (FirstBranch.GetPointer() == branch) FirstBranch = branch->Next() == branch ? 0 : branch->Next();
  branch->Remove();
  branch->DecreaseRefCount();  // the graph's reference
  Release(branch);
}

void pwSimpleGraph::Remove(pwSimpleGraphNodeHead* node) {
  node->IncreaseRefCount();
  pwList2kHead* branches = node->GetBranchList();
  while (branches->Next() != branches) Remove(BranchOf(branches->Next()));
  if (FirstNode.GetPointer() == node) FirstNode = node->Next() == node ? 0 : node->Next();
  node->pwList2kHead::Remove();
  node->DecreaseRefCount();  // the graph's reference
  node->DecreaseRefCount();  // the creator's reference
  Release(node);
}

void pwSimpleGraph::Wave(pwSimpleGraphNodeHead* start, AcceptFunction accept, void* data) {
  pwSimpleGraphNodeHead* first = FirstNode.GetPointer();
  if (!first) return;
  pwSimpleGraphNodeHead* node = first;
  do {
    node->Back = 0;
    for (pwList2kHead* link = node->Branches.Next(); link != &node->Branches; link = link->Next())
      BranchOf(link)->Back = 0;
    node = node->Next();
  } while (node != first);
  start->Back = 0;  // also when the start lies outside the graph

  NodeQueue queue;
  queue.Append(start);
  while (!queue.IsEmpty()) {
    pwSimpleGraphNodeHead* from = queue.Take();
    for (pwNodeBranchIter it(from); !it.IsEnd(); it.Next()) {
      pwSimpleGraphBranchHead* branch = it.GetBranch();
      if (!branch->IsOut(from)) continue;
      pwSimpleGraphNodeHead* to = branch->GetAnotherNode(from);
      if (accept(from, to, branch, data)) {
        branch->Back = from;
        to->Back = branch;
        queue.Append(to);
      }
    }
  }
}

int pwSimpleGraph::PathLen(pwSimpleGraphNodeHead* from, pwSimpleGraphNodeHead* to, pwSimpleGraphBranchHead*, void*) {
  int label = from->PathLabel + 1;
  if (to->PathLabel != 0 && label >= to->PathLabel) return 0;
  to->PathLabel = label;
  return 1;
}

pwSimpleGraphNodeHead* pwSimpleGraph::Farthest(pwSimpleGraphNodeHead* start) {
  pwSimpleGraphNodeHead* first = FirstNode.GetPointer();
  pwSimpleGraphNodeHead* node = first;
  do {
    node->PathLabel = 0;
    node = node->Next();
  } while (node != first);
  start->PathLabel = 1;
  Wave(start, PathLen, 0);
  pwSimpleGraphNodeHead* farthest = first;
  for (node = first->Next(); node != first; node = node->Next()) {
    if (node->PathLabel > farthest->PathLabel) farthest = node;
  }
  return farthest;
}

int pwSimpleGraph::GetMaxPath(pwSimpleGraphNodeHead* start, pwList2kHead* path) {
  if (FirstNode.IsNull()) return 0;
  int count = 0;
  for (pwSimpleGraphNodeHead* node = Farthest(start); node;) {
    // Walking back from the far end, each node goes right behind the head,
    // so that the ring runs from start outward.
    if (path) path->AddAfter(new pwList2kNodeItem(node));
    ++count;
    pwSimpleGraphBranchHead* back = node->Back;
    node = back ? back->Back : 0;
  }
  return count;
}

int pwSimpleGraph::GetMaxPath(pwList2kHead* path) {
  if (FirstNode.IsNull()) return 0;
  return GetMaxPath(Farthest(FirstNode.GetPointer()), path);
}
