// The handlers of the script class BitArray: one UnsignedInteger per object,
// used as a set of bits whose width (its limb count) the bitwise operations
// and the shifts decide. RShift moves bits up (multiplies by a power of two)
// and LShift moves them down; the names are the class's own.
#include <new>
#include <utility>

#include "BigImages.h"
#include "BigintBindings.h"
#include "BigintFrame.h"
#include "UnsignedInteger.h"
#include "pwMemory.h"

namespace {

const char kFile[] = "..\\..\\Qnumber\\ZK_bitarray";
const char kClass[] = "BitArray";

UnsignedInteger* NodeOf(VarRegister& reg) { return NativeOf<UnsignedInteger>(reg, kClass); }
// The object comes after the operands in the argument array. With a count of 2, args[0] is the
// operand and args[1] the object; with a count of 1, args[0] is the object itself.
VarRegister& This(VarRegister* args, int count) { return args[count - 1]; }

// Placement new does not own its block, so a copy constructor that throws would leave the memory
// behind; the catch returns it and passes the exception on. A node made here must be released
// through DeleteNode, never with a plain delete.
UnsignedInteger* NewNode(const UnsignedInteger& value) {
  void* block = pwMalloc(sizeof(UnsignedInteger));
  try {
    return new (block) UnsignedInteger(value);
  } catch (...) {
    pwFree(block);
    throw;
  }
}

// Undoes NewNode in order: the number's own storage, then the destructor, then the block. The node
// must not be reachable from an object any more when this runs.
void DeleteNode(UnsignedInteger* node) {
  node->Free();
  node->~UnsignedInteger();
  pwFree(node);
}

// The object keeps the node's address as a 32-bit integer, so the address must fit in 32 bits. It
// overwrites the handle without looking at it; a handler that may find a node already attached has
// to check first.
void Attach(ZObject* object, UnsignedInteger* node) {
  object->SetAssID(static_cast<int32_t>(reinterpret_cast<uintptr_t>(node)));
}

// The AND of two arrays: one word wide when either is, else a's width.
UnsignedInteger Intersection(const UnsignedInteger& a, const UnsignedInteger& b) {
  // A one-word array has nothing above word 0, so the AND can have nothing there either. With a =
  // {0xF0F0, 1} and b = 0xFF the answer is the single word 0xF0.
  if (b.IsInline()) return UnsignedInteger(a.Limb(0) & b.Word);
  if (a.IsInline()) return UnsignedInteger(b.Limb(0) & a.Word);
  UnsignedInteger r(a);
  r.AndWith(b);
  return r;
}

void BitsFromInt(VarRegister&, VarRegister* args, int count, void*) {
  // The argument is converted before anything is allocated, so a failed conversion attaches no
  // node. The bits are taken as they stand: -1 gives an array with all 32 bits set.
  int32_t v = args[0].GetVar().GetLongNumb();
  if (GetErrorStatus()) return;
  IntegerFrame(18, kFile, [&] {
    ZObject* object = HandlerObject(This(args, count));
    if (object) Attach(object, NewNode(UnsignedInteger(static_cast<uint32_t>(v))));
  });
}

void BitsCopy(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(30, kFile, [&] {
    UnsignedInteger* source = NodeOf(args[0]);
    // The object is looked up only when the source has a node, so the one test below covers both.
    ZObject* object = source ? HandlerObject(This(args, count)) : nullptr;
    if (object) Attach(object, NewNode(*source));
  });
}

void BitsDestroy(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(45, kFile, [&] {
    ZObject* object = HandlerObject(This(args, count));
    if (!object) return;
    // The signed handle goes through uint32_t so that it is widened with zeros: an address such as
    // 0x80000010 is stored as a negative number and must not be sign-extended on the way back.
    auto* node = reinterpret_cast<UnsignedInteger*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
    if (!node) return;
    // The handle is cleared before the release, so a second destroy of the same object finds 0 and
    // returns.
    object->SetAssID(0);
    DeleteNode(node);
  });
}

void BitsSize(VarRegister& result, VarRegister* args, int count, void*) {
  UnsignedInteger* node = NodeOf(This(args, count));
  if (node) result.GetVar() = static_cast<unsigned int>(node->ImageSize());
}

void BitsSerialize(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(228, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    if (!node) return;
    Variable& target = ResultTarget(result);
    // The string is sized before the bytes are written. ImageSize and WriteImage must therefore
    // agree on the length, and the error test must come before GetData.
    target.Init(ZV_STRING, static_cast<int32_t>(node->ImageSize()));
    if (GetErrorStatus()) return;
    if (char* bytes = target.GetData()) node->WriteImage(reinterpret_cast<unsigned char*>(bytes));
  });
}

// A cut image is refused with the library's error 1 and the object keeps its
// node; a node it held is replaced (released, not leaked). Zero top words
// are kept: they are the array's width.
void BitsUnSerialize(VarRegister&, VarRegister* args, int count, void*) {
  const unsigned char* bytes;
  uint32_t length;
  // Only StringArgument fills bytes and length, so nothing may read them until it has succeeded.
  if (!StringArgument(args[0], bytes, length) || GetErrorStatus()) return;
  ZObject* object = HandlerObject(This(args, count));
  if (!object) return;
  IntegerFrame(__LINE__, kFile, [&] {
    // The image is read into a local value, so a refusal is thrown before the held node is
    // touched.
    UnsignedInteger value = ReadBitArrayImage(bytes, length);
    auto* held = reinterpret_cast<UnsignedInteger*>(static_cast<uintptr_t>(static_cast<uint32_t>(object->GetAssID())));
    // Moving into the existing node keeps its address, and the object's handle stays valid without
    // a new Attach.
    if (held)
      *held = std::move(value);
    else
      Attach(object, NewNode(value));
  });
}

void BitsAnd(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(57, kFile, [&] {
    UnsignedInteger* a = NodeOf(This(args, count));
    UnsignedInteger* b = a ? NodeOf(args[0]) : nullptr;
    if (!b) return;
    // When either side is one word wide the result shrinks to one word: {0xFF, 1, 2} &= 0x0F
    // leaves just 0x0F. The new value is complete before it is assigned, so an array may be ANDed
    // with itself.
    if (a->IsInline() || b->IsInline()) {
      *a = UnsignedInteger(a->Limb(0) & b->Limb(0));
    } else {
      a->AndWith(*b);
    }
  });
}

void BitsOr(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(69, kFile, [&] {
    UnsignedInteger* a = NodeOf(This(args, count));
    UnsignedInteger* b = a ? NodeOf(args[0]) : nullptr;
    if (b) a->OrWith(*b);
  });
}

// One body serves both == and !=: the outcome of the comparison is itself compared with Equal. For
// two different arrays the != form evaluates false == false and answers true.
template <bool Equal, int Line>
void BitsEqual(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(Line, kFile, [&] {
    UnsignedInteger* a = NodeOf(This(args, count));
    UnsignedInteger* b = a ? NodeOf(args[0]) : nullptr;
    if (b) SetBoolean(result, (*a == *b) == Equal);
  });
}

void BitsComp(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(121, kFile, [&] {
    UnsignedInteger* a = NodeOf(This(args, count));
    UnsignedInteger* b = a ? NodeOf(args[0]) : nullptr;
    if (!b) return;
    int answer;
    // The answer tells how the two sets relate: 0 equal, -1 a lies within b, 1 b lies within a, -2
    // nothing in common, -3 a partial overlap. For a = 0110 and b = 0011 the common part is 0010,
    // which is neither operand nor zero, so the answer is -3.
    if (*a == *b) {
      answer = 0;
    } else {
      UnsignedInteger common = Intersection(*a, *b);
      // The subset tests come before the zero test, and the order decides the answer for an empty
      // set: a one-word zero compared with 0101 gives -1, not -2.
      if (common == *a)
        answer = -1;
      else if (common == *b)
        answer = 1;
      else if (common.IsZero())
        answer = -2;
      else
        answer = -3;
    }
    result.GetVar() = answer;
  });
}

void BitsPrint16(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(137, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    if (!node) return;
    SetHexText(result, *node);
  });
}

void BitsAndInt(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(149, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    if (node) node->AndWord(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()));
  });
}

void BitsOrInt(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(161, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    // Only word 0 is changed, so the upper words and the width stay as they were.
    if (node) node->Data()[0] |= static_cast<uint32_t>(args[0].GetVar().GetLongNumb());
  });
}

void BitsRShift(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(173, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    // The script's RShift is the kernel's ShiftLeft: 5 moved by 3 becomes 40.
    if (node) node->ShiftLeft(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()));
  });
}

void BitsLShift(VarRegister&, VarRegister* args, int count, void*) {
  IntegerFrame(185, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    // The reverse of RShift; bits moved below position 0 are lost, so 43 moved by 3 becomes 5.
    if (node) node->ShiftRight(static_cast<uint32_t>(args[0].GetVar().GetLongNumb()));
  });
}

template <bool Equal, int Line>
void BitsEqualInt(VarRegister& result, VarRegister* args, int count, void*) {
  IntegerFrame(Line, kFile, [&] {
    UnsignedInteger* node = NodeOf(This(args, count));
    if (!node) return;
    uint32_t w = static_cast<uint32_t>(args[0].GetVar().GetLongNumb());
    // An array wider than one word never equals an int, even if its upper words are all zero. The
    // int is compared as an unsigned pattern, so -1 matches 0xFFFFFFFF.
    SetBoolean(result, (node->IsInline() && node->Word == w) == Equal);
  });
}

}  // namespace

// Each handler is paired with the script signature it serves; &=, |=, == and != appear twice, once
// for an array operand and once for an int. The count is declared elsewhere and must change with
// the table: too many rows do not compile, too few leave empty rows at the end.
const CFuncDef kBitArrayBindings[kBitArrayBindingCount] = {
    {BitsFromInt, "BitArray::BitArray( int )"},
    {BitsCopy, "BitArray::BitArray( copy )"},
    {BitsDestroy, "BitArray::~BitArray( void )"},
    {BitsSize, "BitArray::GetCPPClassSize(void)"},
    {BitsSerialize, "BitArray::SerializeCPPClass(void)"},
    {BitsUnSerialize, "BitArray::UnSerializeCPPClass( refer object String )"},
    {BitsAnd, "BitArray :: &=( refer object BitArray )"},
    {BitsOr, "BitArray :: |=( refer object BitArray )"},
    {BitsEqual<true, 81>, "BitArray :: ==( refer object BitArray )"},
    {BitsEqual<false, 93>, "BitArray :: !=( refer object BitArray )"},
    {BitsComp, "BitArray :: Comp( refer object BitArray )"},
    {BitsPrint16, "BitArray :: Print16( void )"},
    {BitsAndInt, "BitArray :: &=( int )"},
    {BitsOrInt, "BitArray :: |=( int )"},
    {BitsRShift, "BitArray :: RShift( int )"},
    {BitsLShift, "BitArray :: LShift( int )"},
    {BitsEqualInt<true, 197>, "BitArray :: ==( int )"},
    {BitsEqualInt<false, 209>, "BitArray :: !=( int )"},
};
