// Name IDs and the vocabulary: the fixed names, the look-ups in both
// directions and the full names of method bodies.
#include <stdio.h>
#include <string.h>

#include <windows.h>

#include "Token.h"
#include "ZVConnect.h"
#include "ZelkError.h"

namespace {

struct FixedName {
  uint16_t ID;
  const char* Name;
};

// The fixed vocabulary in the order it is entered; the order decides only the
// order of the vocabulary list, the IDs are what the rest of the run time
// relies on.
const FixedName kFixedVocabulary[] = {
    {1, "Vector"},           {2, "String"},
    {61, "BaseString"},      {54, ":="},
    {3, "+"},                {4, "+="},
    {5, "-"},                {6, "-="},
    {7, "*"},                {8, "*="},
    {9, "/"},                {10, "/="},
    {11, "%"},               {12, "%="},
    {14, "++"},              {15, "--"},
    {13, "**"},              {16, "Norm"},
    {63, "Conjugate"},       {17, "<>"},
    {18, "~"},               {19, "!"},
    {20, "[]"},              {21, "()"},
    {22, "@"},               {23, "@="},
    {24, ",="},              {25, "<"},
    {26, ">"},               {27, "<="},
    {28, ">="},              {29, "=="},
    {30, "!="},              {31, "&"},
    {32, "&="},              {33, "|"},
    {34, "|="},              {35, "^"},
    {36, "^="},              {38, "&&"},
    {37, "||"},              {39, "^^"},
    {40, "Function"},        {53, "SFunction"},
    {41, "Zelk"},            {42, "Number"},
    {43, "Char"},            {44, "Integer"},
    {45, "Float"},           {46, "Double"},
    {47, "IsZero"},          {48, "Pointer"},
    {57, "Silent"},          {49, "Dump"},
    {50, "GetCPPClassSize"}, {51, "UnSerializeCPPClass"},
    {52, "SerializeCPPClass"}, {55, "OnUnSerialize"},
    {56, "OnSerialize"},     {58, "GetSerializedSize"},
    {59, "Serialize"},       {60, "UnSerialize"},
    {62, "WString"},         {64, "cast"},
    {65, "to"},
};

static_assert(sizeof kFixedVocabulary / sizeof kFixedVocabulary[0] == kFirstFreeNameID - 1,
              "the fixed vocabulary holds IDs 1 to 65");

// Holds the global lock through the calling thread's own processor for the
// duration of a vocabulary operation; a thread without a processor runs
// alone by contract.
class VocabularyLock {
 public:
  VocabularyLock() : Holder(nullptr) {
    if (ZVConnect* registry = ZVConnect::GetConnector()) Holder = registry->FindZelk(::GetCurrentThreadId());
    if (Holder) Holder->EnterCriticalSection();
  }
  ~VocabularyLock() {
    if (Holder) Holder->LeaveCriticalSection();
  }
  VocabularyLock(const VocabularyLock&) = delete;
  VocabularyLock& operator=(const VocabularyLock&) = delete;

 private:
  Owner* Holder;
};

// A name is its first kMaxNameLength characters, up to a NUL.
void CutName(const char* text, int32_t length, char (&name)[kMaxNameLength + 1]) {
  int32_t n = 0;
  if (length > kMaxNameLength) length = kMaxNameLength;
  while (n < length && text[n]) {
    name[n] = text[n];
    ++n;
  }
  name[n] = 0;
}

}  // namespace

DictinaryItem* Token::Vocabulary = nullptr;
IDTable Token::IDTab(kDictionaryBuckets);
NameTable Token::NameTab(kDictionaryBuckets);
uint16_t Token::LastNameID = 0;
FullMethTable Token::FMTab(kMethodNameBuckets);
CommandTable Token::ComTable(kKeywordBuckets);

// The library's load and unload: error texts show names from the start, and
// the vocabulary is released at unload when no primary Token did it.
struct VocabularyLifetime {
  VocabularyLifetime() { ZelkOwnerHooks.GetIDName = &Token::_GetIDName; }
  ~VocabularyLifetime() {
    ZelkOwnerHooks.GetIDName = nullptr;
    Token::FreeVocabulary();
  }
};

namespace {
VocabularyLifetime g_vocabularyLifetime;
}  // namespace

// ---------------------------------------------------------------- life cycle

Token::Token(ZVConnect* pvc) : Owner(pvc) {
  if (!Primary) return;
  VocabularyLock lock;
  InitVocabulary();
}

Token::~Token() {
  if (!Primary) return;
  VocabularyLock lock;
  Constants.Clear();
  FreeVocabulary();
}

void Token::InitVocabulary() {
  if (Vocabulary) return;
  for (const FixedName& fixed : kFixedVocabulary) AddVocabularyItem(fixed.Name, fixed.ID);
  LastNameID = kFirstFreeNameID;
  InitCommandTable();
}

void Token::FreeVocabulary() {
  ComTable.Clear();
  IDTab.Clear();
  NameTab.Clear();
  FMTab.Clear();
  for (DictinaryItem* entry = Vocabulary; entry;) {
    DictinaryItem* next = entry->Next;
    delete entry;
    entry = next;
  }
  Vocabulary = nullptr;
  LastNameID = 0;
}

uint16_t Token::AddVocabularyItem(const char* name, uint16_t id) {
  DictinaryItem* entry = new DictinaryItem(name, id);
  if (!entry) return 0;
  if (!entry->Name) {
    delete entry;
    return 0;
  }
  // Linked first, so that the list owns the entry whatever happens next.
  if (Vocabulary) Vocabulary->Append(entry);
  else Vocabulary = entry;
  if (!IDTab.Insert(entry)) return 0;
  if (!NameTab.Insert(entry)) {
    IDTab.RemovePtr(entry);
    return 0;
  }
  return id;
}

uint16_t Token::EnterName(const char* name) {
  if (LastNameID == 0) {
    // IDs are 16 bits: giving out 0 and the fixed IDs again would make two
    // names one.
    ::ZelkError(ERR_OUT_OF_MEMORY, "all 65535 name IDs are in use");
    return 0;
  }
  const uint16_t id = AddVocabularyItem(name, LastNameID);
  if (id) ++LastNameID;
  return id;
}

// ---------------------------------------------------------------- look-ups

uint16_t Token::GetNameID(const char* name) {
  if (!name) return 0;
  char cut[kMaxNameLength + 1];
  CutName(name, kMaxNameLength, cut);
  VocabularyLock lock;
  InitVocabulary();
  if (DictinaryItem* entry = IDTab.Look(cut)) return entry->ID;
  return EnterName(cut);
}

uint16_t Token::GetNameID(const char* name, int32_t length) {
  if (!name) return 0;
  char cut[kMaxNameLength + 1];
  CutName(name, length < 0 ? 0 : length, cut);
  return GetNameID(cut);
}

const char* Token::_GetIDName(uint16_t id) {
  VocabularyLock lock;
  InitVocabulary();
  DictinaryItem* entry = NameTab.Look(id);
  return entry ? entry->Name : nullptr;
}

const char* Token::GetIDName(uint16_t id) {
  if (const char* name = _GetIDName(id)) return name;
  char text[8];
  snprintf(text, sizeof text, "%u", (unsigned)id);
  ::ZelkError(ERR_UNKNOWN_ID, text);
  return "";
}

// ---------------------------------------------------------------- method names

void Token::SetMethodName(uint16_t name, uint16_t classID, Variable* body) {
  VocabularyLock lock;
  if (HashTableIDItem* item = FMTab.InsertLong(FullMethTable::KeyOf(body)))
    static_cast<FullMethItem*>(item)->Name = FullName(name, classID);
}

FullName* Token::GetMethodName(Variable* body) {
  VocabularyLock lock;
  HashTableIDItem* item = FMTab.LookLong(FullMethTable::KeyOf(body));
  return item ? &static_cast<FullMethItem*>(item)->Name : nullptr;
}

void Token::RemoveMethodName(Variable* body) {
  VocabularyLock lock;
  FMTab.RemoveLong(FullMethTable::KeyOf(body));
}
