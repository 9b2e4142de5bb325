// CReParser: the reader of one encoded expression, which computes first and
// follow positions while it parses.
//
// The automaton is built by the position method without a follow table:
// whenever a state needs the follow positions of a position, the position's
// expression is parsed once more with that position as the target, and the
// parse collects the follow positions on the way. Each parse routine fills
// a node record with the node's kind, whether it is nullable, and its first
// and last symbol indexes within the expression.
//
// Grammar of the symbols (concatenation binds loosest, "|" binds tighter):
//   sequence    := alternation [ sequence ]
//   alternation := postfix [ "|" alternation ]
//   postfix     := atom [ "*" | "+" | "?" ]
//   atom        := leaf | "(" sequence ")"
#pragma once

#include <stdint.h>

#include "CReSet.h"

class CReParser {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t expression) : exception_base(code), expression(expression) {}
    const char* GetMessageText() const override;
    int32_t expression;  // number of the expression that failed
  };

  enum { kSyntax = 1, kCloseExpected = 2, kUnaryOperators = 3 };

  // Adds e * 256 + i for every first index i of the whole expression.
  void FirstPositions(const re_symbols& expression, int32_t e, position_set& out);
  // Adds e * 256 + j for every j in follow(i).
  void FollowPositions(const re_symbols& expression, int32_t e, int32_t i, position_set& out);

 private:
  enum Kind { kSequence, kAlternation, kStar, kPlus, kQuestion, kLeaf, kEndLeaf };
  enum Mode { kFirstMode, kFollowMode };

  struct node {
    int32_t kind;
    bool nullable;
    position_set first;  // symbol indexes within the expression
    position_set last;
  };

  void Run(const re_symbols& expression, int32_t e, position_set& out);
  void ParseSequence(node& result);
  void ParseAlternation(node& result);
  void ParsePostfix(node& result);
  void ParseAtom(node& result);
  void AddPositions(const position_set& indexes);
  unsigned short Peek();
  static void Unite(position_set& into, const position_set& from);

  int32_t mode = kFirstMode;
  // Follow mode: the index whose follow positions are sought. First mode:
  // the index of the first leaf met, 0xFFFF before it.
  uint16_t target = 0xFFFF;
  re_input input;
  int32_t expressionNumber = 0;
  int32_t depth = 0;             // open groups
  position_set* out = nullptr;   // where positions are collected
};
