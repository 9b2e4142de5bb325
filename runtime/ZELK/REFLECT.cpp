// Reflection of declarations: lists of the process-wide tables (constants,
// globals, libraries, classes, modules) and, for one class, its methods,
// fields, class members and parents.
//
// The tables change only under the global lock, which the callers hold, so
// nothing here locks. Lists are Vectors of Strings in the tables' own walk
// order, except the module list, which is sorted.
#include <string.h>

#include <string>
#include <vector>

#include "Buffer.h"
#include "ComParser.h"
#include "Engine.h"
#include "FIELDTAB.h"
#include "Func.h"
#include "HASHTAB.h"
#include "Method.h"
#include "Processor.h"
#include "TABLES.h"
#include "Token.h"
#include "Tree.h"
#include "VarClass.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

// The copy-constructor word of a parameter description.
constexpr unsigned short kCopyWord = 8192;
// GetFieldIndex returns this index when a class has no such field; HasMember compares against it
// in both of its look-ups.
constexpr uint16_t kNoField = 0xFFFF;

// A member named as "Owner::name": true, with the IDs of both parts. The
// text is split in a copy of its own length, so a long text from a script
// cannot overrun a work area.
bool SplitOwnerName(const char* member, uint16_t& owner, uint16_t& name) {
  const std::string text = member;
  // The first "::" splits the text: "A::b" gives the IDs of "A" and "b", while "A::B::c" gives
  // those of "A" and "B::c". Without a "::" the function returns false and leaves owner and name
  // unset, so callers may read them only after true.
  const size_t colons = text.find("::");
  if (colons == std::string::npos) return false;
  owner = Token::GetNameID(text.substr(0, colons).c_str());
  name = Token::GetNameID(text.substr(colons + 2).c_str());
  return true;
}

// A function whose comment carries the mark "#private" is hidden from the
// lists that leave private entries out.
bool IsPrivateFunction(const Variable& value) {
  // Stays null for a value that is no function and for a function type without a body, and both
  // then count as not private. The type bits are tested first because they decide which accessor
  // fits the value.
  const GFunc* function = nullptr;
  if (value.GetType() & (ZV_SFUNC | ZV_RFUNC)) function = value.GetFunction();
  else if (value.GetType() & ZV_CFUNC) function = value.GetCFunction();
  const char* comment = function ? function->GetComment() : nullptr;
  return comment && strstr(comment, "#private");
}

// The result becomes a Vector of n empty elements.
Variable* MakeList(Variable& result, int32_t n) {
  // Replaces whatever result held. The array pointer may be null, so callers test it, or go
  // through SetText, before they write elements.
  result.Init(ZV_VECTOR, n);
  return result.GetArray();
}

void SetText(Variable* elements, int32_t index, const char* text) {
  if (elements) elements[index] = text;
}

// The member text of a class and its method name: the constructor is the
// method named as its class.
std::string MethodEntry(Processor& processor, MethodTableItem& item, Buffer& params) {
  // The caller lends one buffer for a whole list, so it has to be emptied here or each entry would
  // also carry the parameters of the entries before it.
  params.Clear();
  processor.PrintParams(item.Meth.GetParam(), item.Meth.GetParamLen(), (char*)item.Meth.GetRefer(), params);
  std::string text = Token::NameText((uint16_t)item.Key);
  text += "(";
  text += params.GetData() ? params.GetData() : "";
  text += ")";
  return text;
}

}  // namespace

VarClass* Processor::ReflectClass(const char* className) {
  // A null name is looked up as an empty one. The first look-up goes through _GetClass so that a
  // known class returns at once; only a miss takes the reporting path. Callers treat a null return
  // as an error already raised and just leave.
  const uint16_t id = Token::GetNameID(className ? className : "");
  if (VarClass* cls = ClassRegistry::_GetClass(id)) return cls;
  // GetClass reports error 30 and tries once more after a script handler
  // cleared it.
  return ClassRegistry::GetClass(id);
}

// ---------------------------------------------------------------- process-wide lists

void Processor::GetConstList(Variable& result) {
  // The Vector gets its full size before the walk, so n stays within it only while the table does
  // not change between the two steps.
  Variable* elements = MakeList(result, (int32_t)Token::Constants.GetnItems());
  int32_t n = 0;
  HashTableWalk walk(Token::Constants);
  for (HashTableItem* it = walk.GetFirst(); it && elements; it = walk.GetNext())
    SetText(elements, n++, Token::NameText((uint16_t) static_cast<HashTableUIDItem*>(it)->Key));
}

// Works in two passes, since Globals holds functions and variables together: the first counts the
// entries that are no functions, the second writes their names. Both passes must apply the same
// test, or the Vector would have empty elements at its end or miss names.
void Processor::GetGlobalVarList(Variable& result) {
  int32_t count = 0;
  {
    HashTableWalk walk(Globals);
    for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext())
      if (!IsFunctionType(static_cast<VarTableUIDItem*>(it)->Value.GetType())) count++;
  }
  Variable* elements = MakeList(result, count);
  int32_t n = 0;
  HashTableWalk walk(Globals);
  for (HashTableItem* it = walk.GetFirst(); it && elements && n < count; it = walk.GetNext()) {
    auto* item = static_cast<VarTableUIDItem*>(it);
    if (!IsFunctionType(item->Value.GetType())) SetText(elements, n++, Token::NameText((uint16_t)item->Key));
  }
}

// Lists global functions first, then function-valued class members as "Class::name(...)". The
// counting pass covers both tables with the same conditions as the filling pass, and n < count
// bounds the writes in each loop.
void Processor::GetGlobalFuncList(Variable& result) {
  int32_t count = 0;
  {
    HashTableWalk walk(Globals);
    for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext())
      if (IsFunctionType(static_cast<VarTableUIDItem*>(it)->Value.GetType())) count++;
    HashTableWalk classes(ClassRegistry::Class);
    for (HashTableItem* it = classes.GetFirst(); it; it = classes.GetNext()) {
      VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
      if (!cls) continue;
      HashTableWalk members(*cls->GetClassMembers());
      for (HashTableItem* m = members.GetFirst(); m; m = members.GetNext())
        if (IsFunctionType(static_cast<VarTableUIDItem*>(m)->Value.GetType())) count++;
    }
  }
  Variable* elements = MakeList(result, count);
  if (!elements) return;
  int32_t n = 0;
  Buffer params(128);
  HashTableWalk walk(Globals);
  for (HashTableItem* it = walk.GetFirst(); it && n < count; it = walk.GetNext()) {
    auto* item = static_cast<VarTableUIDItem*>(it);
    const Variable& value = item->Value;
    if (!IsFunctionType(value.GetType())) continue;
    std::string text = Token::NameText((uint16_t)item->Key);
    // Only a ZV_CFUNC value has its parameter words printed here; other function types get "(...)"
    // in place of a parameter list.
    if (value.GetType() & ZV_CFUNC) {
      text += "(";
      // The length is halved below because PrintParams takes a number of 16-bit words: a length of
      // 6 stands for 3 words. Clearing first matters even when the function pointer is null, as
      // the buffer may still hold the previous function's text.
      params.Clear();
      if (CFunc* function = value.GetCFunction())
        PrintParams((unsigned short*)function->GetData(), function->GetLen() / 2, (char*)function->GetReferList(),
                    params);
      text += params.GetData() ? params.GetData() : "";
      text += ")";
    } else {
      text += "(...)";
    }
    SetText(elements, n++, text.c_str());
  }
  HashTableWalk classes(ClassRegistry::Class);
  for (HashTableItem* it = classes.GetFirst(); it && n < count; it = classes.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    HashTableWalk members(*cls->GetClassMembers());
    for (HashTableItem* m = members.GetFirst(); m && n < count; m = members.GetNext()) {
      auto* item = static_cast<VarTableUIDItem*>(m);
      if (!IsFunctionType(item->Value.GetType())) continue;
      std::string text = Token::NameText(cls->GetClassName());
      text += "::";
      text += Token::NameText((uint16_t)item->Key);
      text += "(...)";
      SetText(elements, n++, text.c_str());
    }
  }
}

void Processor::GetDLLList(Variable& result) {
  Variable* elements = MakeList(result, (int32_t)DLL.GetnItems());
  int32_t n = 0;
  HashTableWalk walk(DLL);
  for (HashTableItem* it = walk.GetFirst(); it && elements; it = walk.GetNext()) {
    // This table is keyed by strings, not by name IDs, so the key itself is the text. A null key
    // still fills its slot, which keeps n in step with the item count.
    const char* key = static_cast<HashTableStrItem*>(it)->Key;
    SetText(elements, n++, key ? key : "");
  }
}

void Processor::GetClassList(Variable& result) { GetClassList(result, nullptr, 1); }

void Processor::GetClassList(Variable& result, int withPrivate) { GetClassList(result, nullptr, withPrivate); }

// A null module stands for every module.
void Processor::GetClassList(Variable& result, const char* module, int withPrivate) {
  // Sized for every registered class, as the filters below are applied only during the walk;
  // SetDim then cuts the Vector to the n names written. With 10 classes of which 3 are filtered
  // out, the result ends with 7 elements.
  Variable* elements = MakeList(result, (int32_t)ClassRegistry::Class.GetnItems());
  if (!elements) return;
  int32_t n = 0;
  HashTableWalk walk(ClassRegistry::Class);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    if (!withPrivate && cls->IsPrivate()) continue;
    if (module) {
      // A class without a module name compares as the empty text, so passing "" as module selects
      // those classes.
      const char* own = cls->GetModuleName();
      if (strcmp(own ? own : "", module) != 0) continue;
    }
    SetText(elements, n++, Token::NameText(cls->GetClassName()));
  }
  result.SetDim(n);
}

// Binary insertion by Variable::Compare keeps each name once, in the order
// in which the Vector class sorts texts.
void Processor::GetModuleList(Variable& result) {
  // Starts empty and grows by one element per new name, so the final size needs no counting
  // beforehand. Elements 0 to n-1 are sorted and distinct at the start of each round, which the
  // binary search relies on.
  MakeList(result, 0);
  int32_t n = 0;
  HashTableWalk walk(ClassRegistry::Class);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    VarClass* cls = static_cast<ClassTableItem*>(it)->Class;
    if (!cls) continue;
    const char* own = cls->GetModuleName();
    Variable key;
    key = own ? own : "";
    Variable* elements = result.GetArray();
    int32_t low = 0, high = n;
    bool found = false;
    while (low < high) {
      // Example with "A", "C" and the key "B": low 0 and high 2 give mid 1, "C" sorts after the
      // key, so high becomes 1; mid 0 is "A", which sorts before it, so low becomes 1. The search
      // ends with low at the insertion place.
      const int32_t mid = low + (high - low) / 2;
      const int order = elements[mid].Compare(key);
      if (order == 0) {
        found = true;
        break;
      }
      if (order < 0) low = mid + 1;
      else high = mid;
    }
    if (found) continue;
    result.SetDim(n + 1);
    // The array is fetched again because resizing may have moved it. If the Vector did not grow,
    // the list ends here with the names gathered so far.
    elements = result.GetArray();
    if (!elements || result.GetDim() != n + 1) return;
    // Shifts from the end downwards, so that each element is moved on before its slot is
    // overwritten. In the example above "C" goes from 1 to 2 and "B" then takes slot 1.
    for (int32_t i = n; i > low; i--) elements[i].Move(elements[i - 1]);
    elements[low].Move(key);
    n++;
  }
}

// ---------------------------------------------------------------- one class

int Processor::IsMethod(const char* className, const char* declaration, int withParents) {
  // Answers 1 if the class, or with withParents one of its ancestors, has the declared method. An
  // unknown class gives 0 without an error, because the table is searched directly and not through
  // ReflectClass.
  const uint16_t classID = Token::GetNameID(className ? className : "");
  ClassTableItem* entry = ClassRegistry::Class.Look(classID);
  VarClass* cls = entry ? entry->Class : nullptr;
  if (!cls || !declaration) return 0;

  // The text is parsed and its parameter words built with a clean error
  // state, so that an error pending for the caller neither stops the look-up
  // nor is lost, and an error in the text does not stay pending.
  const uint32_t savedStatus = ErrorStatus;
  const uint16_t savedLast = LastError;
  const int32_t savedPhase = GetPhase();
  ErrorStatus = 0;
  LastError = 0;
  SetPhase(0);
  // Points this processor's own scanner at the declaration. GetToken must then fetch the first
  // token before ParseS, which builds the tree from the current token on.
  Initialize(declaration, (int32_t)strlen(declaration));
  Tree tree((uint16_t)GetLineNumber(), nullptr);
  GetToken();
  ParseS(tree);
  // Requiring an operator with at least one child is what lets the code below take the first child
  // as head without a further test.
  const bool parsed = ErrorStatus == 0 && tree.GetType() == TREE_OPERATOR && tree.NumbChilds() > 0;
  IntBuffer words(32);
  IntBuffer inner(32);
  // For a destructor the root is the "~" operator and head is what it applies to, so the
  // parameters in "~Name(...)" belong to head and are collected separately in inner.
  const bool destructor = parsed && tree.GetCode() == OP_INVERS;
  Tree* head = parsed ? tree.GetChilds()[0] : nullptr;
  if (parsed) {
    TransferBuf.Clear();
    CreateParamDescription(tree, words, 1);
    CreateParamTransfer(tree, TransferBuf, 1);
    if (destructor && head->NumbChilds() > 0) CreateParamDescription(*head, inner, 1);
  }
  const bool described = parsed && ErrorStatus == 0;
  // Restored before anything below can report, so errors from the parse are dropped while the
  // syntax error raised for a destructor with parameters reaches the caller.
  ErrorStatus = savedStatus;
  LastError = savedLast;
  SetPhase(savedPhase);

  if (described && destructor) {
    if (inner.GetLen() > 0) {
      ZelkError(ERR_SYNTAX_ERROR, declaration);
      return 0;
    }
    // The class name is either head itself, as in "~Name", or the first child of head when
    // brackets follow. A name other than this class's falls through to the parents, where it may
    // match.
    Tree* name = head->GetType() == TREE_NAME ? head : head->NumbChilds() > 0 ? head->GetChilds()[0] : nullptr;
    if (name && name->GetType() == TREE_NAME && (uint16_t)name->Node().GetLong() == classID)
      return cls->GetDestructor() ? 1 : 0;
  } else if (described && head->GetType() == TREE_NAME) {
    const uint16_t name = (uint16_t)head->Node().GetLong();
    const unsigned short* data = (const unsigned short*)words.GetData();
    // The copy constructor is kept apart from the method table, so it has to be recognized here:
    // the class's own name with exactly one parameter word, the copy word. The length test comes
    // first so that data[0] is read only when a word exists.
    if (name == classID && words.GetLen() == 1 && data[0] == kCopyWord) return cls->GetCopyConstructor() ? 1 : 0;
    if (cls->GetMethodTable()->Look(name, data, words.GetLen())) return 1;
  }
  if (withParents) {
    // Each parent parses the same text again, since the constructor and destructor tests depend on
    // that parent's own ID. The first match ends the search.
    for (int i = 0; i < cls->GetNumberParents(); i++) {
      VarClass* parent = cls->GetParent(i);
      if (parent && IsMethod(Token::NameText(parent->GetClassName()), declaration, 1)) return 1;
    }
  }
  return 0;
}

void Processor::GetMethodList(Variable& result, const char* className) { GetMethodList(result, className, 1); }

void Processor::GetMethodList(Variable& result, const char* className, int withPrivate) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  MethodTable& methods = *cls->GetMethodTable();
  Variable* destructor = cls->GetDestructor();
  Variable* copy = cls->GetCopyConstructor();
  // An upper bound that counts private entries too; the final SetDim(n) drops the slots they leave
  // unused. A destructor, a copy constructor and 3 methods reserve 5 elements, and one hidden
  // method leaves 4.
  Variable* elements =
      MakeList(result, (destructor ? 1 : 0) + (copy ? 1 : 0) + (int32_t)methods.GetnItems());
  if (!elements) return;
  const std::string name = Token::NameText(cls->GetClassName());
  int32_t n = 0;
  if (destructor && (withPrivate || !IsPrivateFunction(*destructor)))
    SetText(elements, n++, ("~" + name + "(void)").c_str());
  if (copy && (withPrivate || !IsPrivateFunction(*copy))) SetText(elements, n++, (name + "(copy)").c_str());
  Buffer params(128);
  HashTableWalk walk(methods);
  for (HashTableItem* it = walk.GetFirst(); it; it = walk.GetNext()) {
    auto* item = static_cast<MethodTableItem*>(it);
    if (!withPrivate && IsPrivateFunction(item->Meth.GetBody())) continue;
    SetText(elements, n++, MethodEntry(*this, *item, params).c_str());
  }
  result.SetDim(n);
}

void Processor::GetMemberList(Variable& result, const char* className) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  const int32_t count = cls->GetNumbFields();
  Variable* elements = MakeList(result, count);
  for (int32_t i = 0; i < count && elements; i++) {
    FieldNameItem* field = cls->GetFieldName(i);
    // A skipped field leaves its element empty and the others in place, so an element's position
    // remains the field's index.
    if (!field) continue;
    std::string text = Token::NameText(field->GetOwnerName());
    text += "::";
    text += Token::NameText(field->GetName());
    SetText(elements, i, text.c_str());
  }
}

// All names are checked and turned into IDs before the class is touched, so one element that is
// empty or no string leaves the class unchanged. An empty Vector returns early and spares the
// rebinding of running code.
void Processor::AddMembers(const char* className, Variable& names) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  const Variable* list = names.FollowIndirect();
  if (!list->IsVector()) {
    ZelkError(ERR_MUST_BE_VECTOR);
    return;
  }
  std::vector<uint16_t> ids;
  for (int32_t i = 0; i < list->GetDim(); i++) {
    const Variable* element = list->GetArray()[i].FollowIndirect();
    const char* text = element->GetType() == ZV_STRING ? element->GetData() : nullptr;
    if (!text || !*text) {
      ZelkError(ERR_MUST_BE_STRING);
      return;
    }
    ids.push_back(Token::GetNameID(text));
  }
  if (ids.empty()) return;
  cls->AddOwnFields(ids.data(), (unsigned short)ids.size());
  // Frames that hold fields of the old layout are bound anew on every
  // thread, as after a redefinition.
  if (ZVConnect* registry = ZVConnect::GetConnector())
    registry->UpdateWorkingCode();
  else
    UpdateWorkingCode();
}

void Processor::GetClassMemberList(Variable& result, const char* className) {
  if (VarClass* cls = ReflectClass(className)) cls->GetClassMemberList(result);
}

int Processor::HasMember(const char* className, const char* member) {
  VarClass* cls = ReflectClass(className);
  if (!cls || !member) return 0;
  uint16_t owner, name;
  // A qualified name is searched with its owner, so the "Owner::name" texts that GetMemberList
  // produces can be passed back here.
  if (SplitOwnerName(member, owner, name)) return cls->GetFieldIndex(owner, name) != kNoField ? 1 : 0;
  return cls->GetFieldIndex(Token::GetNameID(member)) != kNoField ? 1 : 0;
}

int Processor::HasClassMember(const char* className, const char* member) {
  VarClass* cls = ReflectClass(className);
  if (!cls || !member) return 0;
  uint16_t owner, name;
  if (SplitOwnerName(member, owner, name)) return cls->GetClassMember(owner, name) ? 1 : 0;
  // Records whether an error was already pending, because only an error raised by the look-up
  // itself may be cleared below. The silent section covers just that look-up and must be closed
  // again before any return.
  const bool clean = ErrorStatus == 0;
  IncSilent();
  Variable* found = cls->GetClassMember(Token::GetNameID(member));
  DecSilent();
  if (found) return 1;
  // Reachable along two paths still means the class has the member; the
  // ambiguity this look-up raised is not the caller's error.
  if (clean && ErrorStatus && LastError == ERR_AMBIGIOUS_MEMBER_ACCESS) {
    ErrorStatus = 0;
    return 1;
  }
  return 0;
}

void Processor::GetParentName(Variable& result, const char* className, int index) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  // Parents are numbered from 0, so a class with 2 parents accepts 0 and 1. Any other index raises
  // the error and leaves result as it was.
  if (index < 0 || index >= cls->GetNumberParents()) {
    ZelkError(ERR_UNDEFINED_PARENT);
    return;
  }
  VarClass* parent = cls->GetParent(index);
  result = parent ? Token::NameText(parent->GetClassName()) : "";
}

void Processor::GetParentsList(Variable& result, const char* className) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  const int32_t count = cls->GetNumberParents();
  Variable* elements = MakeList(result, count);
  for (int32_t i = 0; i < count && elements; i++) {
    VarClass* parent = cls->GetParent(i);
    // A null parent still gets an empty text, which keeps positions equal to the indexes that
    // GetParentName takes.
    SetText(elements, i, parent ? Token::NameText(parent->GetClassName()) : "");
  }
}

void Processor::GetNumbParents(Variable& result, const char* className) {
  if (VarClass* cls = ReflectClass(className)) result = (int32_t)cls->GetNumberParents();
}

void Processor::GetModuleName(Variable& result, const char* className) {
  VarClass* cls = ReflectClass(className);
  if (!cls) return;
  const char* module = cls->GetModuleName();
  result = module ? module : "";
}

void Processor::SetModuleName(Variable&, const char* className, const char* module) {
  if (VarClass* cls = ReflectClass(className)) cls->SetModuleName(module);
}

const char* Processor::GetClassFileName(const char* className) {
  VarClass* cls = ReflectClass(className);
  // Null can mean an unknown class, for which ReflectClass has gone through its error path, so
  // callers must test the result before using it as text.
  return cls ? cls->GetFileName() : nullptr;
}

int Processor::GetClassLineNumber(const char* className) {
  VarClass* cls = ReflectClass(className);
  // -1 marks a class that was not found.
  return cls ? cls->GetLineNumb() : -1;
}
