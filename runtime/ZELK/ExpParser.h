// ExpParser: the expression link of the processor chain (Owner -> Token ->
// ExpParser -> ComParser -> ...). It turns the token stream into parse trees
// by operator precedence: one process-wide token table says, for every token
// kind, which operator it starts as the beginning of an operand, which it
// applies between two operands, and which statement or type keyword it is.
// Keeping that knowledge in data, not in code, lets the parse loop stay one
// small routine that the precedence classes of the operator table steer.
//
// Where an expression meets a keyword (a cast, "typeof", a type name) the
// parse goes to the virtual ParseC, which the statement parser fills in, so
// statement-level forms can stand inside expressions without this class
// knowing them. Errors are recorded through the Owner, the first one wins,
// and every step stops once an error is active; TryRecoverError skips to a
// point where the statement parser can go on and report the next fault.
//
// The table is written once, by the primary processor's constructor before
// any other processor exists, and only read afterwards.
#pragma once

#include <stdint.h>

#include "OPERATOR.h"
#include "Token.h"

class Tree;
class ZVConnect;

// One row of the token table: eight 32-bit fields in a fixed order, since
// other modules read rows through GetTokenSpec.
struct TokenSpec {
  uint32_t Kind;        // ZELK_TOKEN_TYPE of the row; 0 ends the table
  uint32_t Unary;       // OPERATOR begun as an operand; 0 none, OP_DELIMITER: empty operand
  uint32_t Binary;      // OPERATOR between two operands; 0 none, OP_DELIMITER: ends the expression
  uint32_t Command;     // CMD_ or KWD_ code the token begins (kCaseCommandCode for case/default); 0 none
  uint32_t Left;        // 1 left-associative, 0 right-associative (binary use)
  uint32_t Closing;     // kind that closes a bracket form; 0 for all others
  int32_t UnaryClass;   // precedence class of Unary; set when the table is built
  int32_t BinaryClass;  // precedence class of Binary; set when the table is built
};

enum : int32_t {
  kTokenKinds = 132,          // token kinds 0-131, one SpecIndex entry each
  kMaxExpressionDepth = 512,  // nested operands one expression may hold
  kErrorPositionLength = 256, // bytes of position text one report may add
  kMaxShownSourceLine = 255,  // characters of the faulty source line shown
};

class ExpParser : public Token {
 public:
  // Builds the token table when this is the primary processor.
  explicit ExpParser(ZVConnect* pvc);
  ExpParser(const ExpParser& other) = default;
  ExpParser& operator=(const ExpParser& other) = default;
  ~ExpParser() override = default;

  // ---- the token table, for other modules; a kind without a row answers
  // from the default row (all 0, left-associative)
  static OPERATOR GetUnary(uint32_t kind);
  static OPERATOR GetBinary(uint32_t kind);
  static OPERATOR GetCommand(uint32_t kind);
  static TokenSpec& GetTokenSpec(uint32_t kind);

  // An expression into the empty node, from the current token on, taking
  // operators whose class is above the minimum (or equal to it when
  // right-associative).
  void ParseE(Tree& tree, int32_t minimum);
  // After an error: back to the current token, recovery status, and tokens
  // skipped up to ")", ";", "}" or the end of the text (not consumed).
  void TryRecoverError();

  // ---- virtual operations, after the Token slots
  // A keyword inside an expression; here it is only skipped.
  virtual void ParseC(Tree& tree);
  void PrintErrorPosition() override;

  static TokenSpec Spec[];          // the rows; row 0 is the default row
  static int32_t SpecIndex[kTokenKinds];  // kind -> row, -1 for none
  static int32_t SpecLen;           // rows including row 0; 0 until built

 protected:
  void ParseT(Tree& tree);
  void DefaultParsing(Tree& tree);
  void ParseDefE(Tree& tree, const TokenSpec& row);
  void ParseQMARK(Tree& tree);
  void ParseDCOLUMN(Tree& tree, const TokenSpec& row);
  // 1 when the current token continues an expression at this minimum.
  int ComparePrec(int32_t minimum);
  static void InitTokenTable();

  bool ErrorActive() const { return (GetErrorStatus() & kErrorPending) != 0; }
  // A new child of the node, on the current line; null after error 1.
  Tree* AddChild(Tree& tree);
  // An expression into a new child of the node, then the separator, which
  // is read past; false after an error (error 16 with the text when
  // another token stands in the separator's place).
  bool ParseOperandThen(Tree& tree, uint32_t separator, const char* text);

 private:
  // Comma-separated operands up to the closing kind, which is read past;
  // an empty list is allowed.
  void ParseList(Tree& tree, uint32_t closing);
  void ExpectClosing(uint32_t closing);
  // Turns the token after "::" into the member's name token; false after
  // an error.
  bool TakeScopedName();

  // Operands nested in the expression being parsed; bounds the recursion
  // so that hostile input cannot exhaust the stack.
  int32_t Depth = 0;
};
