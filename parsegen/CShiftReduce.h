// CShiftReduce: a canonical LR(1) parser built at run time from a grammar
// text and a scanner, and the loop that runs it over the scanner's tokens.
//
// The automaton is built completely at once, or state by state while
// parsing (the lazy mode): a state is filled only when the parse first
// stands in it, so a parse that uses part of a large grammar never builds
// the rest. Conflicts are errors, never resolved, so a parser that exists
// accepts exactly its grammar's language.
//
// The parser builds no values: it tells a derived class of every shift and
// every reduction through virtual operations, in the order of the moves.
// Beside the state stack it keeps the input position reached by each entry
// (the end of a shifted token, or the end of the last symbol a reduction
// took), which lets the derived class locate what each symbol covered.
//
// The parser can be written to a flat image and rebuilt from it without its
// grammar: the image holds the states' gotos and actions, the production
// records and the terminal names, which is everything the loop reads.
//
// An image comes from outside, and a forged one can be consistent in every
// entry and still reduce without end: empty productions whose gotos keep
// pushing, or reductions that lead back to the stack they started from. A
// table built from a grammar never does. The loop refuses such a run of
// reductions only once it is certain never to end (code 9), never by a
// count of moves: between two shifts a sound table may reduce a number of
// times exponential in its size (nested empty productions).
#pragma once

#include <stdint.h>

#include "CGramSet.h"
#include "CLexScanner.h"
#include "CLexToken.h"
#include "CParseTable.h"
#include "ConstSymTable.h"
#include "prod_action.h"
#include "string_t.h"
#include "vector.h"

class CShiftReduce {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, const char* name = nullptr, int32_t number = 0, const char* text = nullptr,
                    int32_t length = -1);
    const char* GetMessageText() const override;
    int32_t number;  // a symbol code (codes 3, 4) or an input line (codes 5, 6, 9; 0 for 9 outside Parse)
    int32_t column;  // the column of the input position (codes 5, 6, 9)
    char name[symbol_exception::kNameMax + 1];  // the symbol's name
    char text[kErrorLineTextMax + 1];           // the input line (codes 5, 6, 9)
  };

  enum {
    kNotAccepted = 2,
    kGotoConflict = 3,
    kActionConflict = 4,
    kNoTransition = 5,
    kNoAction = 6,
    kEmptyParser = 7,
    kCallbackFailed = 8,
    kEndlessReductions = 9,
  };

  enum Mode { kNotConstructed = 0, kLazy = 1, kComplete = 2 };

  CShiftReduce();
  virtual ~CShiftReduce();

  // Empties both stacks, then pushes state 0 at position 0.
  virtual void Reset();
  // A token has been shifted.
  virtual void OnShift(const CLexToken& token);
  // The count top entries of the stacks have been given up (TryClose).
  virtual void OnDrop(int32_t count);
  // The stacks have been reduced by a production.
  virtual void OnReduce(int32_t production);
  // The image; a lazily built parser is completed first, one never built
  // is error 7.
  virtual uint32_t ImageSize();
  virtual void WriteImage(unsigned char*& cursor);
  // Reads an image from [cursor, end) and advances the cursor past it. A
  // damaged image is refused and leaves the parser as it was; a good one
  // replaces whatever the parser held (mode 2, no grammar).
  virtual void ReadImage(const unsigned char*& cursor, const unsigned char* end);

  // Builds the parser of a grammar text over the scanner's tokens. With
  // useExactRe, terminals may be written as the scanner's exact keywords;
  // with fullConstruct every state is built now, otherwise while parsing.
  void Construct(const string_t<char>& text, CLexScanner& scanner, bool useExactRe, bool fullConstruct);
  // The same from the scanner's tables: its constants (the token names) and
  // its exact keywords (null: terminals only by name).
  void Construct(const string_t<char>& text, const ConstSymTable& tokenNames, const CExactReTable* exact,
                 bool fullConstruct);
  void Clear();
  void BuildState(int32_t s);
  void BuildAll();

  // One move for a token not yet shifted, the scanner's read position being
  // readPosition: 1 when it was shifted, 0 after a reduction (the same
  // token is to be presented again). A reduction that the run since the
  // last shift proves endless is refused with code 9, the stacks unchanged.
  int32_t Step(const CLexToken& token, int32_t readPosition);
  // One move at the end of the input: 1 on acceptance, 0 after a reduction
  // (OnReduce only when notify); code 9 as for Step.
  int32_t EndStep(bool notify);
  // Parses the scanner's remaining input; returns on acceptance.
  void Parse(CLexScanner& scanner);
  // Brings an unfinished parse to acceptance by giving up the fewest top
  // stack entries; 1 when it could, 0 when not.
  int32_t TryClose();
  // The name of a symbol code, never null ("$" for the end of the input,
  // the empty text when the code has no name).
  const char* SymbolName(int32_t code) const;

  int32_t GetMode() const { return mode; }
  int32_t StateCount() const { return table.Count(); }
  const CParseTable& Table() const { return table; }
  const parsegen::vector<prod_action>& Actions() const { return actions; }
  const CGramSet& Grammar() const { return grammar; }
  const ConstSymTable& Constants() const { return constants; }
  const parsegen::vector<unsigned short>& StateStack() const { return stateStack; }
  const parsegen::vector<int32_t>& PositionStack() const { return positionStack; }

 private:
  CShiftReduce(const CShiftReduce&) = delete;
  CShiftReduce& operator=(const CShiftReduce&) = delete;

  // Records the gotos and actions of state s from its items.
  void FillState(int32_t s);
  // The state on top of the stack, built first in the lazy mode.
  parse_state& TopState();
  // Pops the right side of production p and pushes its goto, lookahead
  // being the terminal the reduction was chosen on.
  void Reduce(int32_t p, int32_t lookahead);
  // Ends the current run of reductions: the stacks changed by a shift or
  // from outside, so what the run has seen no longer predicts its future.
  void EndRun() { runLookahead = kNoRun; }
  // Refuses (code 9) pushing an entry at height under the entry at below
  // when that proves the run endless; otherwise counts the push.
  void GuardReduction(int32_t below, int32_t height, int32_t lookahead);
  void RequireTables();
  // The name of a terminal code, also of codes outside the terminals.
  const char* TerminalName(int32_t code) const;

  // What the current run of reductions (the moves since the last shift, on
  // one lookahead) has pushed above one stack entry, kept per stack height.
  // Only the current run's marks count; older ones are stale, so a run
  // starts without clearing anything.
  struct run_mark {
    uint32_t run;    // the run that wrote this mark (0: none)
    int32_t pushes;  // entries pushed right above this one during that run
  };
  enum : int32_t { kNoRun = -1 };

  parsegen::vector<unsigned short> stateStack{64};  // state numbers, state 0 at the bottom
  parsegen::vector<int32_t> positionStack{8};       // input position reached by each state-stack entry
  parsegen::vector<run_mark> runMarks{64};          // by stack height; at least as long as the stacks once a run pushed
  uint32_t run = 0;                                 // number of the current run, 0 before the first
  int32_t runLookahead = kNoRun;                    // terminal of the current run; kNoRun between runs
  int32_t runBase = 0;                              // state-stack height when the current run started
  int32_t mode;                                     // Mode
  CParseTable table;
  parsegen::vector<prod_action> actions;  // one record per production
  CGramSet grammar;
  ConstSymTable constants;      // token names, then the grammar's constants
};
