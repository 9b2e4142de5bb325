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

#include "Buffer.h"
#include "Owner.h"
#include "TABLES.h"
#include "Variable.h"

class Tree;

// IDs 1 to 65 belong to the fixed vocabulary (NAMEID.cpp); new names start
// here.
enum : uint16_t { kFirstFreeNameID = 66 };

enum : uint32_t {
  kDictionaryBuckets = 8192,
  kMethodNameBuckets = 4096,
  kKeywordBuckets = 101,
};

// Kinds of the tokens the lexer gives. The spelled kinds are the exact
// source texts of the lexer's spelling table (TOKEN.cpp); 73, 75, 87 and 130
// are never produced. Keywords have the kinds of the keyword table.
enum ZELK_TOKEN_TYPE : uint32_t {
  TT_NONE = 0,
  TT_ASSIGN = 1,           // =
  TT_COPY = 2,             // :=
  TT_PLUS = 3,             // +
  TT_MINUS = 4,            // -
  TT_MUL = 5,              // *
  TT_DIV = 6,              // /
  TT_REST = 7,             // %
  TT_POWER = 8,            // **
  TT_INC = 9,              // ++
  TT_DEC = 10,             // --
  TT_ADDAS = 11,           // +=
  TT_SUBAS = 12,           // -=
  TT_MULAS = 13,           // *=
  TT_DIVAS = 14,           // /=
  TT_RESTAS = 15,          // %=
  TT_BAND = 16,            // &
  TT_BOR = 17,             // |
  TT_BXOR = 18,            // ^
  TT_BANDAS = 19,          // &=
  TT_BORAS = 20,           // |=
  TT_BXORAS = 21,          // ^=
  TT_LAND = 22,            // &&
  TT_LOR = 23,             // ||
  TT_LXOR = 24,            // ^^
  TT_LW = 25,              // <
  TT_GR = 26,              // >
  TT_LWEQ = 27,            // <=
  TT_GREQ = 28,            // >=
  TT_EQ = 29,              // ==
  TT_NEQ = 30,             // !=
  TT_CMP = 31,             // <>
  TT_POINT = 32,           // .
  TT_INDIRECT = 33,        // .*
  TT_INDIRECTCALL = 34,    // ->*
  TT_RARROW = 35,          // ->
  TT_LARROW = 36,          // <-
  TT_REPLACE = 37,         // <-<
  TT_LPAREN = 38,          // (
  TT_RPAREN = 39,          // )
  TT_LBRACKET = 40,        // [
  TT_RBRACKET = 41,        // ]
  TT_OPENFUNC = 42,        // <|
  TT_CLOSEFUNC = 43,       // |>
  TT_OPENRFUNC = 44,       // {|
  TT_CLOSERFUNC = 45,      // |}
  TT_COMA = 46,            // ,
  TT_COMAAS = 47,          // ,=
  TT_SEMICOL = 48,         // ;
  TT_COLUMN = 49,          // :
  TT_DCOLUMN = 50,         // ::
  TT_AT = 51,              // @
  TT_ATAS = 52,            // @=
  TT_OPENCOMMENT = 53,     // /*
  TT_CLOSECOMMENT = 54,    // */
  TT_LINECOMMENT = 55,     // //
  TT_OPENFUNCCOMMENT = 56, // /**
  TT_CLOSEFUNCCOMMENT = 57,// **/
  TT_QUOTE = 58,           // the double quote
  TT_APOSTROPHE = 59,      // the single quote
  TT_HASH = 60,            // #
  TT_NOT = 61,             // !
  TT_INVERS = 62,          // ~
  TT_OPENVECTOR = 63,      // <<
  TT_CLOSEVECTOR = 64,     // >>
  TT_CONSTANT = 65,        // a literal or a name defined as a value; the value is in GetValue
  TT_NAME = 66,            // a name; its ID is in GetName
  TT_CONSTTREE = 67,       // a name defined as a constant expression; GetTree gives it
  TT_HASHNAME = 68,        // "#" and name characters, resolved before it is returned
  TT_END = 69,             // end of the text
  TT_COMMENT = 70,         // a "/*" or "//" comment
  TT_FUNCCOMMENT = 71,     // a "/**" function comment
  TT_BAD = 72,             // a character that begins no token, a stray "*/" or "**/"
  TT_QMARK = 74,           // ?
  TT_KW_TYPEOF = 76,
  TT_KW_INSTANCE = 77,
  TT_KW_SIMULATE = 78,
  TT_KW_CHAR = 79,
  TT_KW_INT = 80,
  TT_KW_FLOAT = 81,
  TT_KW_DOUBLE = 82,
  TT_KW_NUMBER = 83,
  TT_KW_SFUNC = 84,
  TT_KW_RFUNC = 85,
  TT_KW_HANDLER = 86,
  TT_LBRACE = 88,          // {
  TT_RBRACE = 89,          // }
  TT_KW_TRACE = 90,
  TT_KW_CAST = 91,
  TT_KW_FOR = 92,
  TT_KW_BREAK = 93,
  TT_KW_CONTINUE = 94,
  TT_KW_WHILE = 95,
  TT_KW_DO = 96,
  TT_KW_IF = 97,
  TT_KW_ELSE = 98,
  TT_KW_SWITCH = 99,
  TT_KW_STOP = 100,
  TT_KW_END = 101,
  TT_KW_CASE = 102,
  TT_KW_DEFAULT = 103,
  TT_KW_PARAM = 104,
  TT_KW_PAREST = 105,
  TT_KW_RETURN = 106,
  TT_KW_GOTO = 107,
  TT_KW_NEW = 108,
  TT_KW_GLOBAL = 109,
  TT_KW_DELETE = 110,
  TT_KW_DEFINE = 111,
  TT_KW_CLASS = 112,
  TT_KW_EVENT = 113,
  TT_KW_UNDEF = 114,
  TT_KW_UCLASS = 115,
  TT_KW_RCLASS = 116,
  TT_KW_ONERROR = 117,
  TT_KW_ROLLBACK = 118,
  TT_KW_VOID = 119,
  TT_KW_EMPTY = 120,
  TT_KW_FUNC = 121,
  TT_KW_CFUNC = 122,
  TT_KW_POINTER = 123,
  TT_KW_REFER = 124,
  TT_KW_OBJECT = 125,
  TT_KW_COPY = 126,
  TT_KW_ANY = 127,
  TT_KW_BOOLEAN = 128,
  TT_MANY = 129,           // ...
  TT_KW_SELF = 131,
};

// The text that messages about a missing closing token name: ")", "]", ">>"
// or "}", and "" for every other kind.
const char* ClosingTokenText(uint32_t kind);

// The lexer reads a text it does not own, one token per call, and keeps the
// token's kind, value and name ID until the next call. Lines count from 0 at
// the start of the text; the first line places the text in its file and is
// added wherever a line is shown. Errors go to this processor's Owner part,
// where the first one wins; the lexer itself never stops on them.
class Token : public Owner {
 public:
  explicit Token(ZVConnect* pvc);
  // The copy has buffers of its own; the text is shared, not copied.
  Token(const Token& other);
  Token& operator=(const Token& other);
  ~Token() override;

  // ---- virtual operations, after the Owner slots in this order
  virtual const char* GetSrc() { return Src; }
  // The file of the text; none here, the engine knows the function's file.
  virtual const char* GetFileName() { return nullptr; }
  virtual int32_t GetSrcLen() { return SrcLen; }
  virtual int32_t GetFirstLine() { return FirstLine; }
  virtual int32_t GetCurLine() { return FirstLine + Line; }

  // ---- reading
  // A new text; the first line is kept.
  void Initialize(const char* text, int32_t length);
  // Clears the error and break status, the redefinition and pending-comment
  // flags, and every named constant.
  void Reset();
  // The next token, comments skipped.
  ZELK_TOKEN_TYPE GetToken();
  // The next token, comments included and names unresolved.
  ZELK_TOKEN_TYPE GetAnyToken();
  ZELK_TOKEN_TYPE GetType() const { return Type; }
  // Returns the previous kind.
  ZELK_TOKEN_TYPE SetType(ZELK_TOKEN_TYPE kind) {
    ZELK_TOKEN_TYPE previous = Type;
    Type = kind;
    return previous;
  }
  Variable& GetValue() { return Value; }
  uint16_t GetName() const { return NameID; }
  void SetName(uint16_t id) { NameID = id; }
  // The definition of a TT_CONSTTREE token.
  Tree* GetTree() const { return ConstTree; }
  // The current token is read again by the next call.
  void GoBack() {
    Position = OldPosition;
    Line = OldLine;
  }
  int32_t GetPosition() const { return Position; }
  int32_t GetOldPosition() const { return OldPosition; }
  void SetPosition(int32_t position) { Position = OldPosition = position; }
  int32_t GetLineNumber() const { return Line; }
  void SetLineNumber(int32_t line) { Line = line; }
  void SetFirstLine(int32_t line) { FirstLine = line; }
  // Reads one number, optionally signed, that must be the whole text, into
  // the target. 1 on success; 0 after error 75, the target unchanged.
  int ReadNumber(Variable& target, const char* text, int32_t length);

  // ---- named constants
  // Defines the constant as a value. An equal value of the same type changes
  // nothing; any other earlier definition is replaced after warning 34.
  void SetConstant(uint16_t id, const Variable& value);
  // Whether the text is a name the compiler reads as one identifier: a
  // letter or '_' first, letters, digits and '_' after it, at most 33
  // characters, and no keyword.
  static bool IsPlainName(const char* name);
  // Defines the constant as an expression; an equal earlier tree changes
  // nothing, a different one is replaced after warning 34.
  void SetConstant(uint16_t id, const Tree& tree);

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
  // The text of a name ID for an error report: "" for an ID that no name
  // has, and no report of its own, which would hide the one being made.
  static const char* NameText(uint16_t id) {
    const char* text = _GetIDName(id);
    return text ? text : "";
  }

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
  static ConstTable Constants;      // name ID -> definition of a named constant (CONSTTAB.cpp)

 private:
  friend struct VocabularyLifetime;

  // Enters the keywords right after the fixed vocabulary, so that their IDs
  // follow it in the order of the keyword table.
  static void InitCommandTable();
  void CopyState(const Token& other);
  void SkipSpace();
  void Clear();
  ZELK_TOKEN_TYPE Next(bool anyToken);
  ZELK_TOKEN_TYPE _GetToken(bool anyToken);
  ZELK_TOKEN_TYPE __GetToken();
  ZELK_TOKEN_TYPE TakeName(bool anyToken);
  ZELK_TOKEN_TYPE TakeHashName(bool anyToken);
  ZELK_TOKEN_TYPE CreateName(uint16_t id);
  ZELK_TOKEN_TYPE TakeNumber();
  ZELK_TOKEN_TYPE TakeDecNumber();
  ZELK_TOKEN_TYPE TakeHexNumber(int32_t maxDigits);
  // Up to two hexadecimal digits as one byte; no digit gives 0.
  int32_t TakeCharNumber();
  // One escape after its backslash: the byte, or -1 for a letter that is no
  // escape (the letter is left unread).
  int32_t TakeEscape();
  ZELK_TOKEN_TYPE TakeChar();
  ZELK_TOKEN_TYPE TakeString();
  ZELK_TOKEN_TYPE TakeBuffer();
  ZELK_TOKEN_TYPE TakeFunction();
  ZELK_TOKEN_TYPE TakeRFunction();
  ZELK_TOKEN_TYPE TakeFunctionLiteral(ZVARTYPE type, const char* opener, const char* closer);
  ZELK_TOKEN_TYPE TakeComment();
  ZELK_TOKEN_TYPE TakeLComment();
  ZELK_TOKEN_TYPE TakeFuncComment();
  // Back to the token start, so that the report names the line where the
  // unclosed literal or comment began.
  void ReportUnclosed(int32_t code);
  bool AtEnd() const { return Position >= SrcLen || !Src[Position]; }
  unsigned char Peek(int32_t ahead = 0) const {
    return Position + ahead < SrcLen ? (unsigned char)Src[Position + ahead] : 0;
  }
  bool Follows(const char* text) const;

 protected:
  // The later links of the chain (parsers, engine) read and steer this state.
  ZELK_TOKEN_TYPE Type = TT_NONE;  // kind of the current token
  const char* Src = nullptr;       // the text being read; not owned
  int32_t SrcLen = 0;              // characters of the text
  int32_t Position = 0;            // index of the next unread character
  int32_t OldPosition = 0;         // index where the current token began
  int32_t OldLine = 0;             // line at the token start
  int32_t Line = 0;                // current line, from 0 at the text's start
  int32_t FirstLine = 0;           // line that the text's first line has in its file
  Tree* ConstTree = nullptr;       // definition the current token came from; not owned
  Buffer Comment;                  // text of the pending function comment
  Buffer StrBuffer;                // bytes of a string or byte-list literal
  Variable Value;                  // value of a TT_CONSTANT token; empty otherwise
  uint16_t NameID = 0;             // ID of the current name, keyword or operator; 0 if none
  // Set by the engine while it loads files and libraries so that
  // redefinitions replace silently; the lexer only clears and copies it.
  int32_t RedefinitionFlag = 0;
  int32_t CommentFlag = 0;         // a function comment waits for its function
  int32_t ExpandFlag = 1;          // while set, names resolve through the constant table

 private:
  // Enters one name under a given ID; 0 when it cannot.
  static uint16_t AddVocabularyItem(const char* name, uint16_t id);
  // Builds the fixed vocabulary unless it exists.
  static void InitVocabulary();
  // Releases every entry and empties the name and method-name tables.
  static void FreeVocabulary();
  static uint16_t EnterName(const char* name);
};
