// Methods, messages and overload resolution: matching arguments against
// parameter descriptions, ordering overloads, the method and message tables,
// and the look-ups of a class through its cache and its ancestors.
#include "Method.h"

#include <inttypes.h>
#include <stdio.h>
#include <string.h>

#include "Buffer.h"
#include "Func.h"
#include "Object.h"
#include "TABLES.h"
#include "Token.h"
#include "ValueServices.h"
#include "VarClass.h"
#include "VarRegister.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

// Picks the overload that a call reaches and keeps the tables behind that choice. Parameter lists
// are arrays of 16-bit words, matched against arguments by MatchArguments and ordered against each
// other by Method::Compare. MethodTable::Insert uses that order to put narrower overloads ahead of
// wider ones of the same name, so a look-up can take the first one that accepts the arguments.
// VarClass searches its own table, then its parents, and caches results that no other overload
// could contest. Generation ties the two together: a table change moves it on, and a cache filled
// under another number is emptied before it is read.
uint32_t MethodTable::Generation = 1;

namespace {

const char kFile[] = "\\VARIABLE\\METHOD";
// An argument has a heap object, whose class counts for the match, when its
// type is a function, a String, an instance or a reference.
const uint16_t kHeapObjectKinds = 0x8BC0;
// sfunc | rfunc: the words that stand for the script function class.
const uint16_t kScriptFunctionBits = 0xC0;
// Depth of a look-up that found nothing yet: deeper than any hierarchy.
const int kNoDepth = 0x7FFF;

// Null for a value without a heap object, so callers can test a class without checking the type
// first.
VarClass* HeapClass(const Variable& value) {
  if (!(value.GetType() & kHeapObjectKinds)) return nullptr;
  Object* object = value.GetObject();
  return object ? object->GetClass() : nullptr;
}

bool HeapClassDerives(const Variable& value, uint16_t classID) {
  VarClass* cls = HeapClass(value);
  return cls && cls->IsInheritFrom(classID);
}

// A value against a class word: the class itself or a derived one.
bool MatchesClass(const Variable& value, uint16_t classID) {
  // The value's own class ID is compared first; only a mismatch needs the heap object and its
  // ancestors.
  return value.GetClassID() == classID || HeapClassDerives(value, classID);
}

// A value against one word that is not an object, pointer or "..." word.
bool MatchesWord(uint16_t word, const Variable& value) {
  uint16_t type = value.GetType();
  if (word & type) return true;
  // An empty value gets here when the bit test found nothing in common, so it is accepted by
  // equality, for `any` and `empty` alone.
  if ((word == kParamAny || word == ZV_EMPTY) && type == ZV_EMPTY) return true;
  // Besides the plain types caught by the bit test, `number` and `func` take instances of classes
  // derived from the built-in number and function classes.
  if (word == ZV_NUMBER) return HeapClassDerives(value, CID_NUMBER);
  if (word == kParamFunc) return HeapClassDerives(value, CID_FUNCTION);
  return false;
}

// Index of the word after the description that starts at words[i]: one word,
// two for an object, a pointer with what it points to.
int SkipDescription(const unsigned short* words, int count, int i) {
  while (i < count && words[i] == ZV_POINTER) ++i;
  // The result is capped at count, so a description cut off before its class word ends the list
  // instead of leading past it. From i = 0 in {ZV_POINTER, ZV_POINTER, ZV_OBJECT, class, ZV_INT}
  // the loop stops at 2 and the result is 4, the index of ZV_INT.
  if (i < count && words[i] == ZV_OBJECT) return i + 2 <= count ? i + 2 : count;
  return i < count ? i + 1 : count;
}

// ---- printing of descriptions

void PrintParamItem(Buffer& out, const unsigned short* words, int& i, int count) {
  // Leaves i on the last word of the description, not behind it, because the loop in
  // PrintParamWords adds the final step. An object at i = 0 ends with i = 1 on its class word.
  struct Named {
    uint16_t Word;
    const char* Text;
  };
  static const Named kNames[] = {
      {ZV_EMPTY, "empty"},   {ZV_BOOLEAN, "boolean"}, {ZV_CHAR, "char"},
      {ZV_INT, "int"},       {ZV_FLOAT, "float"},     {ZV_DOUBLE, "double"},
      {ZV_NUMBER, "number"}, {ZV_SFUNC, "sfunc"},     {ZV_RFUNC, "rfunc"},
      {ZV_CFUNC, "cfunc"},   {kParamFunc, "func"},    {ZV_STRING, "object String"},
      {ZV_VECTOR, "object Vector"}, {kParamEllipsis, "..."}, {kParamAny, "any"},
  };
  uint16_t word = words[i];
  for (const Named& named : kNames) {
    // Words are compared whole, not by bits, so a word that covers several types prints under its
    // own name and not as one of its parts.
    if (named.Word == word) {
      out.AddData(named.Text);
      return;
    }
  }
  if (word == ZV_OBJECT && i + 1 < count) {
    out.AddData("object ");
    out.AddData(Token::NameText(words[++i]));
    return;
  }
  if (word == ZV_POINTER && i + 1 < count) {
    out.AddData("pointer ");
    // The pointee is a full description of its own; the recursion moves the same i, so nested
    // pointers and class words are consumed as well.
    PrintParamItem(out, words, ++i, count);
    return;
  }
  // Reached by a word without a name and by an object or pointer word that ends the list with
  // nothing after it.
  ZelkError(ERR_INNER_ERROR, __LINE__, kFile, nullptr);
}

// "name(list)" of an overload for error texts.
void PrintSignature(Buffer& out, uint16_t name, const unsigned short* words, int count, const char* refer) {
  out.AddData(Token::NameText(name));
  out.AddData("(");
  PrintParamWords(out, words, count, refer);
  out.AddData(")");
}

}  // namespace

// ---------------------------------------------------------------- argument matching

int ComparePointerParams(int& index, const unsigned short* words, int count, Variable* target) {
  // Matches what a pointer refers to against the description at index. The index moves only onto a
  // class word, so it does not mark the end of the description; MatchArguments finds that with
  // SkipDescription. A pointer to a pointer matches on the type bit alone, without a look at what
  // lies beyond it.
  if (index >= count || !target) return 0;
  uint16_t word = words[index];
  if (word == ZV_OBJECT) {
    if (++index >= count) return 0;
    return MatchesClass(*target, words[index]) ? 1 : 0;
  }
  if (word == kParamEllipsis) {
    ZelkError(ERR_SYNTAX_ERROR, "pointer ...");
    return 0;
  }
  if (word & target->GetType()) return 1;
  if (word == ZV_NUMBER) return HeapClassDerives(*target, CID_NUMBER) ? 1 : 0;
  if (word == kParamFunc) return HeapClassDerives(*target, CID_FUNCTION) ? 1 : 0;
  return 0;
}

// Walks words and arguments side by side with separate indices, since one argument may use up
// several words. Returns 1 only if each argument is accepted and no parameter is left without one.
// A null list counts as empty, so it accepts a call without arguments.
int MatchArguments(const unsigned short* words, int count, VarRegister* args, int nargs) {
  if (!words) count = 0;
  if (!args) nargs = 0;
  int w = 0;
  int a = 0;
  while (a < nargs && w < count) {
    const Variable& value = args[a].GetVar();
    uint16_t word = words[w];
    // The ellipsis accepts the remaining arguments whatever they are, so nothing after it is
    // examined.
    if (word == kParamEllipsis) return 1;
    if (word == ZV_OBJECT) {
      if (w + 1 >= count || !MatchesClass(value, words[w + 1])) return 0;
      w += 2;
    } else if (word == ZV_POINTER) {
      if (!(value.GetType() & ZV_POINTER)) return 0;
      int index = w + 1;
      Object* object = value.GetObject();
      if (!object || !ComparePointerParams(index, words, count, object->GetSelf())) return 0;
      // Passes the pointer word and the whole pointee. With w = 0 in {ZV_POINTER, ZV_OBJECT,
      // class, ZV_INT} the skip starts at 1 and gives 3, where the next argument meets ZV_INT.
      w = SkipDescription(words, count, w + 1);
    } else {
      if (!MatchesWord(word, value)) return 0;
      ++w;
    }
    ++a;
  }
  if (a < nargs) return 0;
  // The arguments are used up here. An ellipsis may stand for none, so (int, ...) accepts a single
  // int. The steps above never carry w past count, so words[w] is read only inside the list.
  return (w == count || words[w] == kParamEllipsis) ? 1 : 0;
}

// The parameter words lie in Text as raw bytes, two to a word, hence the halving.
int CFunc::CompareParam(VarRegister* args, int count) {
  int32_t bytes = Text.GetLen();
  const unsigned short* words = reinterpret_cast<const unsigned short*>(Text.GetData());
  if (count == 0 && bytes < 2) return 1;
  int n = words ? bytes / 2 : 0;
  if (MatchArguments(words, n, args, count)) return 1;
  // A list that begins with kParamCopy accepts whatever arguments are passed, even when the
  // ordinary match has failed.
  return (n > 0 && words[0] == kParamCopy) ? 1 : 0;
}

// ---------------------------------------------------------------- printing

void PrintParamWords(Buffer& out, const unsigned short* words, int count, const char* refer) {
  if (!words || count <= 0) {
    out.AddData("void");
    return;
  }
  for (int i = 0; i < count; ++i) {
    // The refer string holds one character per parameter, not per word. It advances once per
    // printed item and stays on its terminator when shorter than the list, so the remaining
    // parameters print without the prefix.
    if (refer && *refer && (*refer & (kTransferRefer | kTransferRest))) out.AddData("refer ");
    PrintParamItem(out, words, i, count);
    // By now i is on the last word of the item, so the test also holds for an object or pointer
    // that closes the list.
    if (i + 1 != count) out.AddData(", ");
    if (refer && *refer) ++refer;
  }
}

// ---------------------------------------------------------------- Method

Method::Method() : Param(nullptr), NParam(0), Refer(nullptr), Overlaped(0) {}

// Param and Refer must be null before the body runs, because CopyParam passes both to HDELETE
// before it fills them.
Method::Method(const Method& other) : Param(nullptr), NParam(0), Refer(nullptr), Body(other.Body),
                                      Overlaped(other.Overlaped) {
  CopyParam(other);
}

Method& Method::operator=(const Method& other) {
  // Without this test CopyParam would release the very list it is about to copy, and the method
  // would lose its parameters.
  if (this == &other) return *this;
  Body = other.Body;
  Overlaped = other.Overlaped;
  CopyParam(other);
  return *this;
}

// The method owns both arrays, and each copy has its own, so releasing them here affects no other
// method.
Method::~Method() {
  HDELETE(Param);
  HDELETE(Refer);
  Body.Clear();
}

void Method::CopyParam(const Method& other) {
  HDELETE(Param);
  HDELETE(Refer);
  Param = nullptr;
  Refer = nullptr;
  // The method is a valid one without parameters from here on. NParam is set only once the words
  // are in place, so a failed allocation never leaves a count without an array behind it.
  NParam = 0;
  if (!other.Param || other.NParam <= 0) return;
  int bytes = 2 * other.NParam;
  Param = static_cast<unsigned short*>(HMALLOC(bytes < 4 ? 4 : bytes));
  if (!Param) return;
  memcpy(Param, other.Param, bytes);
  NParam = other.NParam;
  if (other.Refer) Refer = StrDup(other.Refer);
}

// The old list is released before the new one is read, so words and refer must not point into this
// method's own arrays. The count is in words: an object parameter adds two to it.
void Method::SetParam(const unsigned short* words, int count, const char* refer) {
  HDELETE(Param);
  HDELETE(Refer);
  Param = nullptr;
  Refer = nullptr;
  NParam = 0;
  if (!words || count <= 0) return;
  int bytes = 2 * count;
  Param = static_cast<unsigned short*>(HMALLOC(bytes < 4 ? 4 : bytes));
  if (!Param) return;
  memcpy(Param, words, bytes);
  NParam = count;
  if (refer) Refer = StrDup(refer);
}

int Method::Compare(VarRegister* args, int count) const { return MatchArguments(Param, NParam, args, count); }

// Tests whether two lists declare the same parameters, as needed to find or remove one particular
// overload; derived classes do not count as equal. {ZV_OBJECT, CID_NUMBER, ZV_INT} equals
// {ZV_NUMBER, ZV_INT}: the first step moves i to 2 and j to 1, the second brings both to their
// ends.
int Method::ComparePrecise(const unsigned short* words, int count) const {
  const unsigned short* mine = Param;
  int n = mine ? NParam : 0;
  if (!words) count = 0;
  int i = 0;
  int j = 0;
  // (2048, 42) and `number`, (2048, 40 or 53) and `func` are one parameter.
  auto objectOf = [](const unsigned short* w, int k, int len, uint16_t& cls) {
    if (w[k] != ZV_OBJECT || k + 1 >= len) return false;
    cls = w[k + 1];
    return true;
  };
  while (i < n && j < count) {
    uint16_t a = mine[i];
    uint16_t b = words[j];
    uint16_t cls = 0;
    if (a == b) {
      if (a == ZV_OBJECT) {
        // Equal object words say nothing yet; the class words behind them must agree too.
        if (i + 1 >= n || j + 1 >= count || mine[i + 1] != words[j + 1]) return 0;
        i += 2;
        j += 2;
      } else {
        ++i;
        ++j;
      }
    } else if (objectOf(mine, i, n, cls) &&
               ((b == ZV_NUMBER && cls == CID_NUMBER) ||
                (b == kParamFunc && (cls == CID_FUNCTION || cls == CID_SFUNCTION)))) {
      i += 2;
      ++j;
    } else if (objectOf(words, j, count, cls) &&
               ((a == ZV_NUMBER && cls == CID_NUMBER) ||
                (a == kParamFunc && (cls == CID_FUNCTION || cls == CID_SFUNCTION)))) {
      ++i;
      j += 2;
    } else {
      return 0;
    }
  }
  // Both lists must end together; a list that is only the beginning of the other is a different
  // overload.
  return (i == n && j == count) ? 1 : 0;
}

// Orders two classes from the new overload's side: a new class that is an ancestor of the existing
// one is wider, a descendant is narrower. Without a processor, or when the new class is not
// registered, no relation can be established and the answer is MTH_DISJOINT.
int Method::CheckInheritance(uint16_t existingClass, uint16_t newClass) {
  if (existingClass == newClass) return MTH_NO_ORDER;
  if (!Services().HasProcessor()) return MTH_DISJOINT;
  VarClass* existing = ClassRegistry::GetClass(existingClass);
  if (existing && existing->IsInheritFrom(newClass)) return MTH_NEW_WIDER;
  VarClass* fresh = ClassRegistry::GetClass(newClass);
  if (!fresh) return MTH_DISJOINT;
  if (fresh->IsInheritFrom(existingClass)) return MTH_NEW_NARROWER;
  return MTH_DISJOINT;
}

// A pointer parameter is one position together with the description of what
// it points to: where only one side has a pointer, the pointee's words are
// passed over with it, so the walk stays aligned on parameters.
int Method::Compare(const unsigned short* words, int count) const {
  // Each position adds its verdict to r by OR, so opposite verdicts add up to the ambiguous result
  // that Insert rejects. With Derived inheriting from Base, an existing (Derived, Base) against a
  // new (Base, Derived) is wider at the first position and narrower at the second.
  const unsigned short* E = Param;
  int ne = E ? NParam : 0;
  const unsigned short* N = words;
  int nn = N ? count : 0;
  if (ne == 0 && nn == 0) return MTH_NO_ORDER;
  int r = MTH_NO_ORDER;
  int j = 0;  // in the existing list
  int i = 0;  // in the new list
  auto classWord = [](const unsigned short* w, int k, int len) -> uint16_t { return k + 1 < len ? w[k + 1] : 0; };
  while (j < ne && i < nn) {
    uint16_t c = E[j];
    uint16_t d = N[i];
    if (c == d) {
      if (c == ZV_OBJECT) {
        r |= CheckInheritance(classWord(E, j, ne), classWord(N, i, nn));
        j += 2;
        i += 2;
      } else {
        ++j;
        ++i;
      }
    } else if (c == kParamEllipsis) {
      // The ellipsis covers whatever the other list still holds, so the rest need not be compared.
      return r | MTH_NEW_NARROWER;
    } else if (d == kParamEllipsis) {
      return r | MTH_NEW_WIDER;
    } else if (c == ZV_OBJECT) {
      uint16_t x = classWord(E, j, ne);
      j += 2;
      if (d == kParamAny) r |= MTH_NEW_WIDER;
      else if (d == ZV_NUMBER) r |= CheckInheritance(x, CID_NUMBER);
      else if (d & kScriptFunctionBits) r |= CheckInheritance(x, CID_SFUNCTION);
      else if (d & kParamFunc) r |= CheckInheritance(x, CID_FUNCTION);
      else return MTH_DISJOINT;
      ++i;
    } else if (c == ZV_POINTER && d == kParamAny) {
      r |= MTH_NEW_WIDER;
      j = SkipDescription(E, ne, j + 1);
      ++i;
    } else if (d == ZV_POINTER && c == kParamAny) {
      r |= MTH_NEW_NARROWER;
      i = SkipDescription(N, nn, i + 1);
      ++j;
    } else if ((c & d) || (c == kParamAny && d == ZV_EMPTY) || (d == kParamAny && c == ZV_EMPTY)) {
      // Of two words that share a type, the numerically greater one counts as the wider.
      r |= d < c ? MTH_NEW_NARROWER : MTH_NEW_WIDER;
      // An object word in the new list brings its class word along. The existing word cannot be an
      // object here, as that case was taken above, so one step is enough for it.
      i += d == ZV_OBJECT ? 2 : 1;
      ++j;
    } else if (d == ZV_OBJECT) {
      uint16_t y = classWord(N, i, nn);
      i += 2;
      if (c == ZV_NUMBER) r |= CheckInheritance(CID_NUMBER, y);
      else if (c & kScriptFunctionBits) r |= CheckInheritance(CID_SFUNCTION, y);
      else return MTH_DISJOINT;
      ++j;
    } else {
      // Words with nothing in common leave r as it is; each side passes its whole description so
      // that the next parameters face each other.
      j = c == ZV_POINTER ? SkipDescription(E, ne, j + 1) : j + 1;
      i = d == ZV_POINTER ? SkipDescription(N, nn, i + 1) : i + 1;
    }
    if (r == MTH_DISJOINT) return MTH_DISJOINT;
  }
  if (j >= ne && i >= nn) return r;
  // One list has words left. Only an ellipsis can stand for no argument, so (int) against a new
  // (int, ...) gives MTH_NEW_WIDER, while any other remainder means that the lists differ in
  // length and do not compete.
  if (j >= ne && N[i] == kParamEllipsis) return r | MTH_NEW_WIDER;
  if (i >= nn && E[j] == kParamEllipsis) return r | MTH_NEW_NARROWER;
  return MTH_DISJOINT;
}

// ---------------------------------------------------------------- MethodTable

HashTableUIDItem* MethodTable::CreateTableItem(uint16_t name) { return new MethodTableItem(name); }

// The order within a chain carries meaning for overloads, so copying and growing append here;
// linking at the head would reverse them and put wider overloads first.
void MethodTable::LinkAtTail(MethodTableItem* item) {
  uint32_t bucket = GetWordHash(item->Key);
  item->Next = nullptr;
  HashTableItem** link = &Buckets[bucket];
  while (*link) link = &(*link)->Next;
  *link = item;
  ++ItemCount;
}

// The chain is walked from its head because unlinking needs the predecessor.
void MethodTable::Delete(MethodTableItem* item) {
  uint32_t bucket = GetWordHash(item->Key);
  HashTableItem* previous = nullptr;
  for (HashTableItem* it = ChainHead(bucket); it; previous = it, it = it->Next) {
    if (it != item) continue;
    Unlink(bucket, previous, item);
    delete item;
    // Method caches point straight into table items, so a removal must make them stale before the
    // next look-up.
    Changed();
    return;
  }
}

// Places the overload before the first one of its name that is wider, or else behind the last of
// that name. Returns null, with the table unchanged, when the order is ambiguous. An identical
// list is not refused: it lands behind the existing one, so callers that want replacement must
// look for it first.
MethodTableItem* MethodTable::Insert(uint16_t name, const unsigned short* words, int count, const char* refer) {
  if (!HasBuckets()) return nullptr;
  if (!words) count = 0;
  uint32_t bucket = GetWordHash(name);
  MethodTableItem* before = nullptr;
  HashTableItem* beforePrevious = nullptr;
  MethodTableItem* last = nullptr;
  HashTableItem* previous = nullptr;
  for (HashTableItem* it = Buckets[bucket]; it; previous = it, it = it->Next) {
    MethodTableItem* existing = static_cast<MethodTableItem*>(it);
    if (existing->Key != name) continue;
    int cmp = existing->Meth.Compare(words, count);
    if (cmp == MTH_AMBIGUOUS) {
      Buffer text(128);
      PrintSignature(text, name, existing->Meth.GetParam(), existing->Meth.GetParamLen(),
                     existing->Meth.GetRefer());
      text.AddData(" and ");
      PrintSignature(text, name, words, count, refer);
      ZelkError(ERR_AMBIGIOUS_METHOD_DEFINE, text.GetData());
      return nullptr;
    }
    if (cmp == MTH_NEW_NARROWER) {
      before = existing;
      beforePrevious = previous;
      break;
    }
    last = existing;
  }
  MethodTableItem* item = new MethodTableItem(name);
  if (!item) return nullptr;
  if (before) {
    item->Next = before;
    if (beforePrevious) beforePrevious->Next = item;
    else Buckets[bucket] = item;
    ++ItemCount;
    // An overload with a narrower one ahead of it must stay out of the method cache: the cache is
    // asked first and would hand its wider method to arguments that belong to the narrower one.
    before->Meth.SetOverlaped();
    // The new overload may in turn be wider than one that stands further ahead, in which case it
    // must not be cached either.
    for (HashTableItem* it = Buckets[bucket]; it != item; it = it->Next) {
      MethodTableItem* earlier = static_cast<MethodTableItem*>(it);
      if (earlier->Key == name && earlier->Meth.Compare(words, count) == MTH_NEW_WIDER) {
        item->Meth.SetOverlaped();
        break;
      }
    }
  } else if (last) {
    item->Next = last->Next;
    last->Next = item;
    ++ItemCount;
    // Marked without checking whether the lists really overlap; the price is only a full search on
    // each call.
    item->Meth.SetOverlaped();
  } else {
    LinkAtHead(bucket, item);
  }
  item->Meth.SetParam(words, count, refer);
  // Grows at more than two items per bucket: with 16 buckets the 33rd item triggers it. The 64-bit
  // product keeps the doubling from wrapping.
  if (ItemCount > 2 * static_cast<int64_t>(BucketCount)) InreaseMethodTableSize();
  Changed();
  return item;
}

Method* MethodTable::Look(uint16_t name, const unsigned short* words, int count) {
  for (HashTableItem* it = ChainHead(GetWordHash(name)); it; it = it->Next) {
    MethodTableItem* item = static_cast<MethodTableItem*>(it);
    if (item->Key == name && item->Meth.ComparePrecise(words, count)) return &item->Meth;
  }
  return nullptr;
}

// Returns the first overload that accepts the arguments, which relies on the order kept by Insert.
// otherOverloads is set when the name exists here but no overload fits, and is never reset, so one
// variable can gather the answer over a whole hierarchy.
Method* MethodTable::Look(uint16_t name, VarRegister* args, int count, int& otherOverloads) {
  bool named = false;
  for (HashTableItem* it = ChainHead(GetWordHash(name)); it; it = it->Next) {
    MethodTableItem* item = static_cast<MethodTableItem*>(it);
    if (item->Key != name) continue;
    named = true;
    if (item->Meth.Compare(args, count)) return &item->Meth;
  }
  if (named) otherOverloads = 1;
  return nullptr;
}

// The body is recognised by its address, not its content, and no name narrows the search, so each
// bucket is visited.
MethodTableItem* MethodTable::Look(Variable* body) {
  if (!body) return nullptr;
  for (uint32_t b = 0; b < BucketCount; ++b) {
    for (HashTableItem* it = ChainHead(b); it; it = it->Next) {
      MethodTableItem* item = static_cast<MethodTableItem*>(it);
      if (&item->Meth.GetBody() == body) return item;
    }
  }
  return nullptr;
}

int MethodTable::Remove(uint16_t name, const unsigned short* words, int count) {
  for (HashTableItem* it = ChainHead(GetWordHash(name)); it; it = it->Next) {
    MethodTableItem* item = static_cast<MethodTableItem*>(it);
    if (item->Key == name && item->Meth.ComparePrecise(words, count)) {
      // The loop must end here, since the item it stands on has just been destroyed.
      Delete(item);
      return 0;
    }
  }
  return -1;
}

int MethodTable::Remove(Variable* body) {
  MethodTableItem* item = Look(body);
  if (!item) return -1;
  Delete(item);
  return 0;
}

int MethodTable::HasEntry(uint16_t name) { return LookWord(name) ? 1 : 0; }

// The source must itself be a MethodTable, as the cast is unchecked. Chains are read from the head
// and appended at the tail, so the overloads of a name keep their order.
void MethodTable::Copy(HashTable& source) {
  HashTable::Copy(source);
  Changed();
  MethodTable& from = static_cast<MethodTable&>(source);
  if (!HasBuckets()) return;
  for (uint32_t b = 0; b < from.BucketCount; ++b) {
    for (HashTableItem* it = from.ChainHead(b); it; it = it->Next) {
      MethodTableItem* original = static_cast<MethodTableItem*>(it);
      MethodTableItem* item = new MethodTableItem(original->Key);
      if (!item) continue;
      item->CopyValue(original);
      LinkAtTail(item);
    }
  }
}

void MethodTable::InreaseTableSize(HashTableItem** oldBuckets, uint32_t oldCount) {
  for (uint32_t b = 0; b < oldCount; ++b) {
    for (HashTableItem* it = oldBuckets[b]; it;) {
      // The successor is saved first because LinkAtTail resets the item's link. Overloads of one
      // name share an old chain and are moved in sequence, which preserves their order.
      HashTableItem* next = it->Next;
      LinkAtTail(static_cast<MethodTableItem*>(it));
      it = next;
    }
  }
}

// ---------------------------------------------------------------- look-ups of a class

void VarClass::ValidateMethodCache() {
  // The generation is common to all method tables, so a change in any class empties this cache at
  // its next use; that covers changed ancestors without tracking descendants.
  if (CacheGeneration == MethodTable::GetGeneration()) return;
  for (MethodCacheItem& entry : MethodCache) entry = MethodCacheItem{0, nullptr};
  CacheGeneration = MethodTable::GetGeneration();
}

void VarClass::FlashMethodCache() {
  for (MethodCacheItem& entry : MethodCache) entry = MethodCacheItem{0, nullptr};
  // Descendants may cache methods of this class.
  MethodTable::Changed();
  // The cache was emptied just now, so it takes over the new generation and is not cleared a
  // second time.
  CacheGeneration = MethodTable::GetGeneration();
}

Variable* VarClass::CachedMethod(unsigned short name, VarRegister* args, int count) {
  // Must come before the slot is read: after a table change the entry may point to a deleted
  // method.
  ValidateMethodCache();
  MethodCacheItem& entry = MethodCache[name % kCacheSlots];
  // Names share slots by remainder and the slot remembers no arguments, so both the name and the
  // fit of the arguments are checked on each hit.
  if (entry.Name == name && entry.Meth && entry.Meth->Compare(args, count)) return &entry.Meth->GetBody();
  return nullptr;
}

Variable* VarClass::SearchAndCache(unsigned short name, VarRegister* args, int count) {
  int depth = 0;
  int otherOverloads = 0;
  Method* method = FindMethod(name, args, count, depth, otherOverloads);
  if (!method) return nullptr;
  // Suppose this class has f(int) and a parent f(any). A call with a string finds the parent's;
  // once cached, it would also catch a later call with an int, which belongs to f(int). Such
  // results are therefore searched anew each time.
  if (!method->IsOverlaped() && !otherOverloads) {
    ValidateMethodCache();
    MethodCache[name % kCacheSlots] = MethodCacheItem{name, method};
  }
  return &method->GetBody();
}

// A fitting overload in the class itself ends the search, even if a parent has a narrower one.
// Otherwise each parent is asked and the nearest answer wins. Depth counts classes: a method found
// in the grandparent comes back as 1 there, 2 in the parent and 3 here.
Method* VarClass::FindMethod(unsigned short name, VarRegister* args, int count, int& depth, int& otherOverloads) {
  ++depth;
  if (Method* own = Methods.Look(name, args, count, otherOverloads)) return own;
  NearestAnswer<Method*> nearest;
  for (int i = 0; i < NParents; ++i) {
    int parentDepth = 0;
    Method* found = Parents[i]->FindMethod(name, args, count, parentDepth, otherOverloads);
    nearest.Offer(found, parentDepth);
  }
  if (nearest.Tie) {
    ZelkError(ERR_AMBIGIOUS_METHOD_CALL, Token::NameText(name));
    return nullptr;
  }
  if (nearest.Best) depth += nearest.Depth;
  return nearest.Best;
}

// The same walk as for arguments, but for one exact parameter list. Its results are not cached, so
// it has no need to report other overloads.
Method* VarClass::FindMethod(unsigned short name, const unsigned short* words, int count, int& depth) {
  ++depth;
  if (Method* own = Methods.Look(name, words, count)) return own;
  NearestAnswer<Method*> nearest;
  for (int i = 0; i < NParents; ++i) {
    int parentDepth = 0;
    Method* found = Parents[i]->FindMethod(name, words, count, parentDepth);
    nearest.Offer(found, parentDepth);
  }
  if (nearest.Tie) {
    ZelkError(ERR_AMBIGIOUS_METHOD_CALL, Token::NameText(name));
    return nullptr;
  }
  if (nearest.Best) depth += nearest.Depth;
  return nearest.Best;
}

Variable* VarClass::GetMethod(unsigned short name, VarRegister* args, int count) {
  if (Variable* body = CachedMethod(name, args, count)) return body;
  return SearchAndCache(name, args, count);
}

// Passes over the cache when reading, yet the search may still store its result there.
Variable* VarClass::GetNonCacheMethod(unsigned short name, VarRegister* args, int count) {
  return SearchAndCache(name, args, count);
}

Variable* VarClass::GetMethod(unsigned short classID, unsigned short name, VarRegister* args, int count) {
  if (classID == ClassID) {
    if (Variable* body = GetMethod(name, args, count)) return body;
  }
  // The search starts at the named ancestor and uses that class's cache, so overrides further down
  // are passed over. The first entry with that ID decides, even if it finds nothing.
  for (int i = 0; i < NFullParents; ++i)
    if (FullParents[i]->ClassID == classID) return FullParents[i]->GetMethod(name, args, count);
  return nullptr;
}

Variable* VarClass::GetNonCacheMethod(unsigned short classID, unsigned short name, VarRegister* args, int count) {
  if (classID == ClassID) {
    if (Variable* body = SearchAndCache(name, args, count)) return body;
  }
  for (int i = 0; i < NFullParents; ++i)
    if (FullParents[i]->ClassID == classID) return FullParents[i]->SearchAndCache(name, args, count);
  return nullptr;
}

Variable* VarClass::GetMethod(unsigned short name, const unsigned short* words, int count, int* depth) {
  int found = 0;
  Method* method = FindMethod(name, words, count, found);
  if (!method) return nullptr;
  // Adds to the caller's value instead of replacing it, so the caller must initialise it; it stays
  // untouched when nothing is found.
  if (depth) *depth += found;
  return &method->GetBody();
}

Variable* VarClass::GetMethod(unsigned short classID, unsigned short name, const unsigned short* words, int count) {
  if (classID == ClassID) return GetMethod(name, words, count, nullptr);
  // Parents are tried in order, depth first, and the first one with an answer wins; distance is
  // not weighed here.
  for (int i = 0; i < NParents; ++i)
    if (Variable* body = Parents[i]->GetMethod(classID, name, words, count)) return body;
  return nullptr;
}

uint16_t VarClass::GetMessageName(int32_t message, int& depth) {
  ++depth;
  if (MessageTableItem* own = static_cast<MessageTableItem*>(Messages.LookLong(message))) return own->Name;
  uint16_t best = 0;
  int bestDepth = kNoDepth;
  for (int i = 0; i < NParents; ++i) {
    int parentDepth = 0;
    uint16_t name = Parents[i]->GetMessageName(message, parentDepth);
    // Two parents that give the same name agree, so they raise no ambiguity even at equal depth.
    if (!name || name == best) continue;
    // Different names at the same distance cannot be ranked. Names at depths 2 and 1 can: the
    // second replaces the first, and 1 is added to depth.
    if (parentDepth == bestDepth) {
      char text[80];
      snprintf(text, sizeof text, "%s #%" PRId32, Token::NameText(ClassID), message);
      ZelkError(ERR_AMBIGIOUS_MESSAGE, text);
      return 0;
    }
    if (parentDepth < bestDepth) {
      best = name;
      bestDepth = parentDepth;
    }
  }
  if (best) depth += bestDepth;
  return best;
}

Variable* VarClass::GetMessage(int32_t message, VarRegister* args, int count) {
  int depth = 0;
  uint16_t name = GetMessageName(message, depth);
  if (!name) return nullptr;
  // The name may come from an ancestor, but the method is looked up from this class, so an
  // override here answers an inherited message.
  return GetMethod(name, args, count);
}

// Asks this class's own table only; inherited methods do not count.
int VarClass::HasMethod(unsigned short name) { return Methods.HasEntry(name); }

uint16_t VarClass::GetMethodName(Variable* body) {
  if (!body) return 0;
  if (MethodTableItem* item = Methods.Look(body)) return item->Key;
  // The copy constructor is held outside the method table and goes by the class's own ID as its
  // name.
  return body == CopyConstructor ? ClassID : 0;
}

// The string stays the property of the method. Null means either that the body is not in this
// class's table or that the method has no refer string.
const char* VarClass::GetMethodRefer(Variable* body) {
  MethodTableItem* item = Methods.Look(body);
  return item ? item->Meth.GetRefer() : nullptr;
}

// Empties the bodies but leaves the items, with their names and parameter lists, in the table. The
// destructor and the copy constructor are deleted separately at the end.
void VarClass::ClearMethodsCode() {
  FlashMethodCache();
  HashTableWalk walk(Methods);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    Variable& body = static_cast<MethodTableItem*>(it)->Meth.GetBody();
    VFunc* function = body.GetFunction();
    // A function with a nonzero busy count keeps its code.
    if (function && function->GetBusyCount() == 0) function->DeleteCode();
    else if (body.GetType() & ZV_OBJECT) body.Clear();
  }
  DeleteDestructor();
  DeleteCopyConstructor();
}
