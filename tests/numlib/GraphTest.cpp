// The simple graph: who holds which reference, what Remove and the graph's
// end delete, the walk and the longest path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NumTestSupport.h"
#include "pwGraph.h"

namespace {

// Nodes and branches that log their deletion by name.
struct Node : public pwSimpleGraphNodeHead {
  // The log is only pointed at and is written to by the destructor, so it must outlive the node.
  Node(char name, std::string* log) : Name(name), Log(log) {}
  ~Node() override { *Log += Name; }
  char Name;
  std::string* Log;
};

struct Branch : public pwSimpleGraphBranchHead {
  // An orient of 0 makes an undirected branch; 1 lets it be crossed only from a to b.
  Branch(Node* a, Node* b, std::string* log, int orient = 0)
      : pwSimpleGraphBranchHead(a, b, orient), Name(std::string(1, a->Name) + b->Name), Log(log) {}
  ~Branch() override { *Log += "[" + Name + "]"; }
  std::string Name;
  std::string* Log;
};

// The cast is unchecked: it holds because these tests put nothing but Node objects into their
// graphs.
char NameOf(pwSimpleGraphNodeHead* n) { return static_cast<Node*>(n)->Name; }

// The head is only the ring's anchor and carries no node, so an empty path gives an empty string.
std::string PathNames(pwList2kHead* path) {
  std::string names;
  for (pwList2kHead* e = path->Next(); e != path; e = e->Next())
    names += NameOf(static_cast<pwList2kNodeItem*>(e)->GetNode());
  return names;
}

// A graph built from node names and undirected branches "ab" (or oriented
// ones ">ab"), in that order.
class GraphTest : public ::testing::Test {
 protected:
  Node* AddNode(char name) {
    Node* n = new Node(name, &Log);
    Graph.Add(n);
    // The table holds no reference. After a node is removed its entry still points at the old
    // address and must not be followed.
    At(name) = n;
    return n;
  }
  Branch* AddBranch(const char* description) {
    // The flag doubles as the number of characters to skip: ">ab" gives 1 and names "ab", while
    // "ab" gives 0. Both nodes must have been added before, which is why Build makes all nodes
    // first.
    int orient = description[0] == '>';
    const char* names = description + orient;
    Branch* b = new Branch(At(names[0]), At(names[1]), &Log, orient);
    Graph.Add(b);
    return b;
  }
  void Build(const char* nodes, std::vector<const char*> branches) {
    for (const char* n = nodes; *n; ++n) AddNode(*n);
    for (const char* b : branches) AddBranch(b);
  }

  // A plain char may be negative, so the cast keeps the index within 0 to 255. The reference
  // returned lets AddNode fill the entry.
  Node*& At(char name) { return Nodes[static_cast<unsigned char>(name)]; }

  std::string Log;
  Node* Nodes[256] = {};
  pwList2kHead Path;
  pwSimpleGraph Graph;  // declared last: dies first, before the path and the log
};

// Accepts every node not seen before and records each offer.
int AcceptUnseen(pwSimpleGraphNodeHead* from, pwSimpleGraphNodeHead* to, pwSimpleGraphBranchHead*, void* data) {
  // The string serves as both record and memory: an offer from a to b adds "ab ", and its
  // acceptance adds "^b ".
  std::string* seen = static_cast<std::string*>(data);
  *seen += std::string(1, NameOf(from)) + NameOf(to) + " ";
  // The comma expression writes the mark and then yields 1, so marking and accepting cannot come
  // apart.
  return to->GetBack() == nullptr && seen->find(std::string("^") + NameOf(to)) == std::string::npos
             ? (*seen += std::string("^") + NameOf(to) + " ", 1)
             : 0;
}

TEST_F(GraphTest, EmptyGraphHasNoPath) {
  std::string offers;
  // This node is never added to the graph. Without branches it gives the walk nothing to offer,
  // and a path from it counts 0 in an empty graph.
  Node lonely('z', &Log);
  Graph.Wave(&lonely, AcceptUnseen, &offers);
  EXPECT_EQ(offers, "");
  EXPECT_EQ(Graph.GetMaxPath(&Path), 0);
  EXPECT_EQ(Graph.GetMaxPath(&lonely, &Path), 0);
  EXPECT_EQ(Path.Next(), &Path);
  Log.clear();
}

TEST_F(GraphTest, SingleNodeIsAPathOfOne) {
  Build("a", {});
  EXPECT_EQ(Graph.GetMaxPath(&Path), 1);
  EXPECT_EQ(PathNames(&Path), "a");
}

TEST_F(GraphTest, LongestPathOfAChainRunsFromItsFarEnd) {
  Build("abcd", {"ab", "bc", "cd"});
  // The first search from a finds d, the second from d finds a.
  EXPECT_EQ(Graph.GetMaxPath(&Path), 4);
  EXPECT_EQ(PathNames(&Path), "dcba");
  pwList2kHead fromB;
  // Lengths count nodes, not branches: from b, a is one step away and d two, so b, c, d gives 3.
  EXPECT_EQ(Graph.GetMaxPath(At('b'), &fromB), 3);
  EXPECT_EQ(PathNames(&fromB), "bcd");
  // The path itself is optional; null asks for the length alone, here that of c, b, a.
  EXPECT_EQ(Graph.GetMaxPath(At('c'), nullptr), 3);
}

TEST_F(GraphTest, TieGoesToTheFirstNodeInRingOrder) {
  // The branch to y is made first, so the order of branches would favour y; the expected "sx"
  // shows that it does not decide the tie.
  Build("sxy", {"sy", "sx"});  // x and y both at distance 1; x comes first in the ring
  EXPECT_EQ(Graph.GetMaxPath(At('s'), &Path), 2);
  EXPECT_EQ(PathNames(&Path), "sx");
}

TEST_F(GraphTest, OrientedBranchIsCrossedOnlyForward) {
  Build("ab", {});
  Branch* ab = AddBranch(">ab");
  std::string offers;
  // The branch leads out of a, so from b the callback is not even asked.
  Graph.Wave(At('b'), AcceptUnseen, &offers);
  EXPECT_EQ(offers, "");
  EXPECT_EQ(At('a')->GetBack(), nullptr);

  Graph.Wave(At('a'), AcceptUnseen, &offers);
  EXPECT_EQ(offers, "ab ^b ");
  // The way back alternates: a node points to the branch it was reached by, and that branch to the
  // node it came from. The start has no back pointer, which ends the trace.
  EXPECT_EQ(At('b')->GetBack(), ab);
  EXPECT_EQ(ab->GetBack(), At('a'));
  EXPECT_EQ(At('a')->GetBack(), nullptr);
  EXPECT_EQ(ab->IsOut(At('a')), 1);
  EXPECT_EQ(ab->IsOut(At('b')), 0);
  EXPECT_EQ(ab->IsIn(At('b')), 1);
  EXPECT_EQ(ab->IsIn(At('a')), 0);
}

int AcceptThrice(pwSimpleGraphNodeHead*, pwSimpleGraphNodeHead*, pwSimpleGraphBranchHead*, void* data) {
  int* calls = static_cast<int*>(data);
  return ++*calls <= 3;
}

TEST_F(GraphTest, WaveQueuesANodeAgainWheneverItIsAccepted) {
  Build("ab", {"ab"});
  int calls = 0;
  // The walk keeps no record of visited nodes. Ending it is up to the callback, which must refuse
  // at some point.
  Graph.Wave(At('a'), AcceptThrice, &calls);
  EXPECT_EQ(calls, 4);  // a->b, b->a, a->b accepted; b->a refused
}

TEST_F(GraphTest, ReferenceCountsFollowTheHolders) {
  Node* a = AddNode('a');
  Node* b = AddNode('b');
  EXPECT_EQ(a->GetRefCount(), 3);  // creator, graph, first-node pointer
  EXPECT_EQ(b->GetRefCount(), 2);
  Branch* ab = new Branch(a, b, &Log);
  EXPECT_EQ(ab->GetRefCount(), 2);  // its two links
  EXPECT_EQ(b->GetRefCount(), 3);
  Graph.Add(ab);
  // The first branch added gains two references, just as the first node did: one for the graph and
  // one for the first-branch pointer.
  EXPECT_EQ(ab->GetRefCount(), 4);
  EXPECT_EQ(a->GetBranch(b), ab);
  EXPECT_EQ(b->GetBranch(a), ab);
  Node* c = AddNode('c');
  EXPECT_EQ(a->GetBranch(c), nullptr);
  EXPECT_EQ(ab->GetAnotherNode(a), b);
  EXPECT_EQ(ab->GetAnotherNode(b), a);
}

TEST_F(GraphTest, RemovedNodeIsDeletedUnlessSomebodyHoldsIt) {
  Node* a = AddNode('a');
  Node* b = AddNode('b');
  // Nobody but the creator and the graph holds a, so removal gives up the creator's reference too
  // and deletes the node. The first-node pointer moves on to b.
  Graph.Remove(a);
  EXPECT_EQ(Log, "a");
  EXPECT_EQ(Graph.GetNodeList(), b);

  // This extra reference is the one that survives the removal. The node then stands alone in its
  // ring, with no branches, until the Delete below gives up that last reference.
  b->IncreaseRefCount();
  Graph.Remove(b);
  EXPECT_EQ(Log, "a");
  EXPECT_EQ(Graph.GetNodeList(), nullptr);
  EXPECT_EQ(b->GetRefCount(), 1);
  EXPECT_EQ(b->Next(), b);
  EXPECT_EQ(b->GetBranchList()->Next(), b->GetBranchList());
  pwUsingNew::Delete(static_cast<pwRefCount*>(b));
  EXPECT_EQ(Log, "ab");
}

TEST_F(GraphTest, RemovingANodeTakesItsBranchesAlong) {
  Build("abc", {"ba", "bc", "ac"});
  // The counts are taken before the removal because each neighbour loses just one holder: a loses
  // ba and c loses bc, while ac goes on holding both.
  int aBefore = At('a')->GetRefCount(), cBefore = At('c')->GetRefCount();
  Graph.Remove(At('b'));
  // The branches must go before b, since each of them holds a reference to it.
  EXPECT_EQ(Log, "[ba][bc]b");
  EXPECT_EQ(At('a')->GetRefCount(), aBefore - 1);
  EXPECT_EQ(At('c')->GetRefCount(), cBefore - 1);
  // The first-branch pointer was on ba and has moved to the one branch left, now a ring of its
  // own.
  EXPECT_EQ(static_cast<Branch*>(Graph.GetBranchList())->Name, "ac");
  EXPECT_EQ(Graph.GetBranchList()->Next(), Graph.GetBranchList());
}

TEST_F(GraphTest, RemovedBranchLeavesBothNodes) {
  Build("ab", {});
  Branch* ab = AddBranch("ab");
  Graph.Remove(ab);
  // Only the branch is logged: both nodes stay in the graph.
  EXPECT_EQ(Log, "[ab]");
  EXPECT_EQ(At('a')->GetBranch(At('b')), nullptr);
  EXPECT_EQ(Graph.GetBranchList(), nullptr);
}

TEST(GraphEndTest, DestroyingTheGraphDeletesEverything) {
  std::string log;
  {
    pwSimpleGraph g;
    Node* n[3];
    // The assignment inside the call keeps the pointers for the branches below, which need their
    // end nodes to exist.
    for (int i = 0; i < 3; ++i) g.Add(n[i] = new Node("xyz"[i], &log));
    g.Add(new Branch(n[0], n[1], &log));
    g.Add(new Branch(n[1], n[2], &log));
  }
  // The successors of the first node in ring order, each with its branches
  // in order of making, then the first node.
  EXPECT_EQ(log, "[xy][yz]yzx");
}

TEST(GraphEndTest, CopiesViewTheRingsAndEitherMayDieFirst) {
  for (bool copyFirst : {true, false}) {
    std::string log;
    pwSimpleGraph* original = new pwSimpleGraph;
    Node* a = new Node('a', &log);
    Node* b = new Node('b', &log);
    original->Add(a);
    original->Add(b);
    original->Add(new Branch(a, b, &log));
    // The copy duplicates no node: its list starts at the same objects, so the graphs have to
    // agree on which of them deletes.
    pwSimpleGraph* copy = new pwSimpleGraph(*original);
    EXPECT_EQ(copy->GetNodeList(), a);
    EXPECT_EQ(copy->GetNodeList()->Next(), b);
    if (copyFirst) {
      delete copy;
      EXPECT_EQ(log, "");
      delete original;
    } else {
      delete original;
      delete copy;
    }
    // One letter for each node and four characters for "[ab]" make 6. A second deletion would
    // lengthen the log and a missed one would shorten it.
    EXPECT_EQ(log.size(), 6u) << "both nodes and the branch are deleted once: " << log;
  }
}

TEST(GraphEndTest, AssignmentDismantlesWhatTheTargetOwned) {
  std::string log;
  // Declared after the log, both graphs die before it. At that point they share s, which must
  // still be deleted only once.
  pwSimpleGraph source, target;
  target.Add(new Node('t', &log));
  Node* s = new Node('s', &log);
  source.Add(s);
  target = source;
  EXPECT_EQ(log, "t");
  EXPECT_EQ(target.GetNodeList(), s);
}

TEST(GraphEndTest, AssigningAnEmptyGraphClears) {
  std::string log;
  {
    pwSimpleGraph g;
    g.Add(new Node('t', &log));
    // The temporary dies at the end of this statement, so g must not depend on it afterwards.
    g = pwSimpleGraph();
    EXPECT_EQ(log, "t");
    g.Add(new Node('u', &log));  // still its own graph: taken down at its end
  }
  EXPECT_EQ(log, "tu");
}

TEST(BranchTest, AssignedBranchLeavesItsOldNodes) {
  std::string log;
  Node* n[4];
  for (int i = 0; i < 4; ++i) n[i] = new Node("abcd"[i], &log);
  Branch* ab = new Branch(n[0], n[1], &log);
  Branch* cd = new Branch(n[2], n[3], &log);
  // The cast picks the base class assignment, which relinks the ends but leaves Name alone. That
  // is why the log below still shows "[ab]" for a branch that now joins c and d.
  static_cast<pwSimpleGraphBranchHead&>(*ab) = *cd;
  EXPECT_EQ(n[0]->GetBranch(n[1]), nullptr);
  EXPECT_EQ(n[1]->GetBranchList()->Next(), n[1]->GetBranchList());
  EXPECT_EQ(ab->GetNode1(), n[2]);
  EXPECT_EQ(ab->GetNode2(), n[3]);
  EXPECT_EQ(n[0]->GetRefCount(), 1);  // the creator's alone
  EXPECT_EQ(n[2]->GetRefCount(), 3);  // creator, cd, ab
  // These branches were never added to a graph, so plain delete suits them. They go first, to
  // leave each node with its creator's reference only.
  delete ab;
  delete cd;
  for (Node* node : n) pwUsingNew::Delete(static_cast<pwRefCount*>(node));
  EXPECT_EQ(log, "[ab][cd]abcd");
}

TEST(NodeBranchIterTest, WalksInOrderOfMakingAndRefusesToGoPastTheEnd) {
  std::string log;
  Node* a = new Node('a', &log);
  Node* b = new Node('b', &log);
  Node* c = new Node('c', &log);
  Branch* ab = new Branch(a, b, &log);
  Branch* ca = new Branch(c, a, &log);
  {
    // The iterator holds a reference to the node and one to the current branch. Stepping on
    // releases the old branch, so ab goes from 3 back to 2.
    pwNodeBranchIter it(a);
    EXPECT_EQ(a->GetRefCount(), 4);  // creator, two branches, the iterator
    EXPECT_EQ(it.GetBranch(), ab);
    EXPECT_EQ(ab->GetRefCount(), 3);
    it.Next();
    // Branch ca was made with a as its second node, yet it is found from a as well.
    EXPECT_EQ(it.GetBranch(), ca);
    EXPECT_EQ(ab->GetRefCount(), 2);
    it.Next();
    EXPECT_EQ(it.IsEnd(), 1);
    // Past the end the iterator throws rather than returning a null branch.
    EXPECT_EQ(BadParametersText([&] { it.GetBranch(); }), Invalid("pwNodeBranchIter: out of range"));
  }
  EXPECT_EQ(a->GetRefCount(), 3);
  EXPECT_EQ(ca->GetRefCount(), 2);
  pwSimpleGraph g;  // lets the graph take them all down
  g.Add(a);
  g.Add(b);
  g.Add(c);
  // The order matters: had the creator's references been given up before the Add calls, the graph
  // would not yet be holding the nodes. The branches go down with their nodes.
  pwUsingNew::Delete(static_cast<pwRefCount*>(a));  // the graph now holds what the creator held
  pwUsingNew::Delete(static_cast<pwRefCount*>(b));
  pwUsingNew::Delete(static_cast<pwRefCount*>(c));
  (void)ab;
}

TEST(AutoDelPointerTest, HoldsOneReference) {
  std::string log;
  Node* a = new Node('a', &log);
  Node* b = new Node('b', &log);
  {
    pwAutoDelPointer<Node> p(a);
    EXPECT_EQ(a->GetRefCount(), 2);
    p = a;  // already held: nothing changes
    EXPECT_EQ(a->GetRefCount(), 2);
    pwAutoDelPointer<Node> q(p);
    EXPECT_EQ(a->GetRefCount(), 3);
    // The count of a falls from 3 to 2, for p and q. Switching q to b leaves 1, and the assignment
    // to p below takes the last.
    pwUsingNew::Delete(static_cast<pwRefCount*>(a));  // the creator leaves
    q.SetPointer(b);
    EXPECT_EQ(a->GetRefCount(), 1);
    p = q;  // a's last reference goes
    EXPECT_EQ(log, "a");
    EXPECT_EQ(p.GetPointer(), b);
    EXPECT_EQ(p->Name, 'b');
    EXPECT_EQ((*q).Name, 'b');
    EXPECT_EQ(pwAutoDelPointer<Node>().IsNull(), 1);
  }
  // Inside the block b had three holders: creator, p and q. The end of the block released two.
  EXPECT_EQ(b->GetRefCount(), 1);
  pwUsingNew::Delete(static_cast<pwRefCount*>(b));
  EXPECT_EQ(log, "ab");
}

}  // namespace
