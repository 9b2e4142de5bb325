// CGramSet: a grammar read from its text, and the FIRST sets, closures and
// GOTO that the canonical LR(1) construction computes over it.
//
// Productions are numbered in reading order, production 0 being the
// augmented start [first rule's left side]; the two productions generated
// for each optional name X? (X? -> X and X? -> empty) follow all written
// ones. A production is its right side only, as a `string_t`<short> of
// symbol codes: its left side, length and reduction are kept in the
// parser's `prod_action` vector at the same index (the parser owns it, since
// it outlives the grammar in a parser read from an image). Each nonterminal
// that has been a left side owns a `nonterm_link`: the numbers of its
// productions and its FIRST set, so that closure walks a nonterminal's
// productions without a search.
//
// FIRST sets are computed once for the whole grammar, by iterating to the
// fixed point, the first time they are needed; a FIRST set computed
// nonterminal by nonterminal while recursion is cut off by a visited set
// comes out incomplete for mutually recursive nonterminals and depends on
// which one is asked first. The FIRST of each production suffix (a
// production from a dot position) is then kept in a flat table, one entry
// per dot position of every production, because closure asks for the same
// suffix once per look-ahead.
#pragma once

#include <stdint.h>

#include "CExactReTable.h"
#include "CNontermTable.h"
#include "ConstSymTable.h"
#include "CReSet.h"
#include "lr_item.h"
#include "prod_action.h"
#include "set.h"
#include "string_t.h"
#include "vector.h"

class SLexScanner;

typedef string_t<short> production_t;

// The productions of one nonterminal and its FIRST set.
struct nonterm_link {
  parsegen::vector<int32_t> productions{8};  // production numbers with this left side, in reading order
  symbol_set first{64};                      // FIRST of the nonterminal; holds kEmptyMarker when it derives nothing
};

class CGramSet {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t line = 0, int32_t column = 0, const char* text = nullptr,
                    int32_t length = -1);
    const char* GetMessageText() const override;
    int32_t line;    // from 1 (code 13: the number of the refused nonterminal)
    int32_t column;  // from 0
    char text[kErrorLineTextMax + 1];  // the line concerned, or a name
  };

  enum {
    kConstantsSyntax = 1,
    kRuleSyntax = 2,
    kTooLong = 4,
    kTooManyProductions = 5,
    kConstantDefinition = 6,
    kActionSyntax = 7,
    kEnumDefinition = 8,
    kValueRange = 9,
    kNotNonterminal = 10,
    kLeafRange = 11,
    kUndefinedNonterminal = 12,
    kTooManyNonterminals = 13,
    kAmbiguousLeaf = 15,
    kActionLost = 16,
  };

  // Lines of the two productions generated for an optional name.
  enum : unsigned short { kOptionalLine = 65535, kOptionalEmptyLine = 65534 };

  CGramSet();

  // Reads a grammar text: appends one record per production to actions
  // (empty before, so that a record stands at its production's number) and
  // the grammar's constants to constants (which already holds the scanner's
  // token names); exact is the scanner's exact-match table, or null when
  // terminals may not be written through it. Throws on the first error,
  // leaving the tables as far as they were filled.
  void Read(const string_t<char>& text, parsegen::vector<prod_action>& actions, ConstSymTable& constants,
            const CExactReTable* exact);
  void Clear();

  int32_t ProductionCount() const { return productions.Length(); }
  const production_t& Production(int32_t p) const { return productions.At(p); }
  unsigned short Line(int32_t p) const { return lines.At(p); }
  int32_t NonterminalCount() const { return nonterminals.ItemCount(); }
  // The name of a nonterminal code, or null when there is none.
  const char* NonterminalName(int32_t code) const;
  const nonterm_link& Link(int32_t code) const { return links.At(-code - 1); }

  // Adds to out the terminals that can begin production p from the dot d
  // followed by the look-ahead a; a = kEmptyMarker keeps the marker in out
  // when the suffix can derive nothing.
  void First(int32_t p, int32_t d, int32_t a, symbol_set& out);
  // Completes c with the closure of the kernel k; when again is true the
  // kernel's items are taken to be in c already.
  void Closure(const item_set& k, item_set& c, bool again = false);
  // j := closure of the items of i with the dot moved over symbol x.
  void Goto(const item_set& i, int32_t x, item_set& j);

 private:
  CGramSet(const CGramSet&) = delete;
  CGramSet& operator=(const CGramSet&) = delete;

  struct Reading;  // the state of one Read

  void ReadConstants(text_input& input, ConstSymTable& constants);
  void ReadEnum(SLexScanner& tokenizer, text_input& input, ConstSymTable& constants);
  // Reads one alternative into symbols; true when it ended with {| (an
  // action block follows), false when with the vertical bar.
  bool ReadAlternative(Reading& r, production_t& symbols);
  int32_t AddSymbol(Reading& r, const char* name);
  int32_t LiteralSymbol(Reading& r, const char* text, int32_t length);
  CNontermTableItem* GetNonterminal(const char* name, int32_t defined);
  prod_action ReadAction(Reading& r, int32_t left, int32_t length);
  void ReadLeafList(Reading& r, prod_action& record);
  // Appends one production with its record and line to the three lists
  // and to the list of its left side.
  void AddProduction(parsegen::vector<prod_action>& actions, const prod_action& record,
                     const production_t& symbols, unsigned short line);
  void GrowLinks(int32_t code);
  void ExpandOptionals(Reading& r);
  void ResolveActions(parsegen::vector<prod_action>& actions);
  void Check(const parsegen::vector<prod_action>& actions);
  void CheckLeafList(const prod_action& record, int32_t p);

  // The error that shows the line being read: its number, the column of
  // the reading position and the line's text.
  static class_exception LineError(int32_t code, text_input& input);
  // The same without the line's text.
  static class_exception PositionError(int32_t code, const text_input& input);

  void ComputeFirstSets();
  const symbol_set& SuffixFirst(int32_t p, int32_t d);

  parsegen::vector<production_t> productions;  // right side of production i
  parsegen::vector<unsigned short> lines;      // line where production i ended; kOptionalLine / kOptionalEmptyLine
  CNontermTable nonterminals;                  // item k is the nonterminal -(k + 1)
  parsegen::vector<nonterm_link> links;        // entry -code - 1 of every nonterminal that has been a left side
  parsegen::vector<int32_t> suffixBase;        // entry of production p's dot 0 in the two tables below
  parsegen::vector<symbol_set> suffixFirst;    // FIRST of each production suffix, with kEmptyMarker when it
                                               // derives nothing
  parsegen::vector<char> suffixReady;          // 1 once the suffix's entry is computed
  CNontermTable optionals;                     // names written X?, in order of first use
  bool firstReady;                             // the links' FIRST sets are complete
};
