// Token: the lexer link of the processor chain (Owner -> Token -> ExpParser
// -> ...), and the keeper of the process-wide vocabulary.
//
// Every name of the system (variable, function, class, field, method,
// keyword, operator method) is known by a 16-bit name ID that never changes
// for the life of the process: a class ID is the name ID of the class name,
// and operator methods are named by the IDs of their operator texts. The
// vocabulary is kept in both directions, text to entry (IDTab) and ID to
// entry (NameTab), over one list of entries (Vocabulary) that owns the texts.
// A name is at most kMaxNameLength characters; longer texts are cut, so two
// names that agree in their first 33 characters are the same name.
//
// IDs 1 to 65 are fixed: the built-in class names and the operator method
// names are entered first, in a fixed order, and the rest of the run time
// uses those IDs as constants. New names get IDs from 66 on; the keywords of
// the lexer are the first of them. An ID is never given back, and once all
// 65535 IDs are used a new name is refused (error 1) and gets 0, which no
// name has.
//
// The vocabulary is built by the first Token of the process (the primary
// one) or by the first name look-up, whichever comes first, so native code
// and tests may ask for name IDs before any processor exists. The primary
// Token's destruction releases it all.
//
// The tables are process-wide and have no lock of their own: they are used
// under the global lock. A look-up made on a thread that has a processor
// takes that processor's (re-entrant) hold on the lock for its duration; a
// thread without a processor is trusted to be the only one running the run
// time. The tables are static objects of this library, so no static
// initializer of another module of the library may ask for names.
#pragma once

#include <stdint.h>

#include "Owner.h"
#include "TABLES.h"

class Variable;

// IDs 1 to 65 belong to the fixed vocabulary (NAMEID.cpp); new names start
// here.
enum : uint16_t { kFirstFreeNameID = 66 };

enum : uint32_t {
  kDictionaryBuckets = 8192,
  kMethodNameBuckets = 4096,
  kKeywordBuckets = 101,
};

class Token : public Owner {
 public:
  explicit Token(ZVConnect* pvc);
  Token(const Token& other) : Owner(other) {}
  ~Token() override;

  // The ID of a name (its first 33 characters), entered when new. 0 when
  // the name cannot be entered (no memory, or every ID is in use).
  static uint16_t GetNameID(const char* name);
  // The name is the first `length` characters (at most 33) of the text,
  // ending early at a NUL.
  static uint16_t GetNameID(const char* name, int32_t length);
  // The text of a name ID; for an ID that no name has, error 80 with the ID
  // in decimal, and "".
  static const char* GetIDName(uint16_t id);
  // The text of a name ID, or null; reports nothing (for error texts).
  static const char* _GetIDName(uint16_t id);

  // The full name of a method body, by the address of its Variable.
  static void SetMethodName(uint16_t name, uint16_t classID, Variable* body);
  // Null when the body is unknown.
  static FullName* GetMethodName(Variable* body);
  static void RemoveMethodName(Variable* body);

  static DictinaryItem* Vocabulary;  // first entry ever made; the others follow it, newest first
  static IDTable IDTab;              // name text -> entry
  static NameTable NameTab;          // name ID -> entry
  static uint16_t LastNameID;        // the next ID to give out; 0 once all are used
  static FullMethTable FMTab;        // method body -> {method name ID, class ID}
  static CommandTable ComTable;      // name ID -> keyword code, filled by the lexer

 private:
  friend struct VocabularyLifetime;

  // Enters one name under a given ID; 0 when it cannot.
  static uint16_t AddVocabularyItem(const char* name, uint16_t id);
  // Builds the fixed vocabulary unless it exists.
  static void InitVocabulary();
  // Releases every entry and empties the name and method-name tables.
  static void FreeVocabulary();
  static uint16_t EnterName(const char* name);
};
