// ComParser: the statement link of the processor chain (ExpParser ->
// ComParser -> CodeGenerator -> ...). It parses a whole source text, a
// sequence of statements, into one parse tree whose root is a CMD_BLOCK
// node with one child per statement, using the expression parser for every
// expression, and then folds constant sub-expressions in place.
//
// Statement keywords reach this class through the virtual ParseC that the
// expression parser calls for any keyword, so casts, "typeof", "instance",
// "simulate" and method signatures also stand inside expressions. Each
// statement parser first turns its node into the statement's operator node
// and adds the operands as children in source order; a statement that must
// be a block and is not one is wrapped into a CMD_BLOCK node. Errors go
// through the Owner, the first one wins, and parsing goes on after
// TryRecoverError so that several faults of one text are reported; a parser
// that misses a closing token sets the recovery status itself.
//
// The phase tells the position operations of the later links where line
// numbers come from: 0 while a text is parsed, 1 while code is generated, 2
// while the engine runs code. Parse saves and restores it, so nested parses
// (a compile on demand inside a running program) leave it as they found it.
//
// The reading position, the line included, belongs to the lexer alone.
// Folding runs while the text is still being read (a "#define" value is
// folded as soon as it is parsed), so it never moves the lexer: the line
// that its errors name, that of the node being folded, is the reported
// line, which the position operations answer instead of the lexer's while
// it is set.
#pragma once

#include <stdint.h>

#include "ExpParser.h"

class Tree;
class ZVConnect;

enum : int32_t {
  kPhaseParse = 0,     // a text is being parsed
  kPhaseGenerate = 1,  // code is being generated
  kPhaseRun = 2,       // the engine runs code
};

// Statements one text may nest (blocks, loop and branch bodies, cases, the
// inner ifs of an "else if" chain); deeper nesting is error 61, so hostile
// input can exhaust neither the parser's stack nor that of the walks over
// the tree that follow.
enum : int32_t { kMaxStatementDepth = 512 };

// Levels a named constant's tree may have; the tree is copied at every use
// by a recursive walk, so a deeper definition is error 61.
enum : int32_t { kMaxConstantDepth = 1024 };

class ComParser : public ExpParser {
 public:
  explicit ComParser(ZVConnect* pvc);
  ComParser(const ComParser& other) = default;
  ComParser& operator=(const ComParser& other) = default;
  ~ComParser() override = default;

  // Parses the whole text into the root, which becomes a CMD_BLOCK node.
  // With evaluate set names resolve through the constant table, "#define"
  // defines a constant and the tree is folded when no error occurred; with
  // it clear the tree keeps names and CMD_DEFINE nodes and is not folded.
  void Parse(const char* text, int32_t length, Tree& root, int evaluate);

  // ---- virtual operations, after the ExpParser slots
  // A keyword inside an expression or at the start of a statement.
  void ParseC(Tree& tree) override;
  // Called when a "#define" value is an instance; the engine creates the
  // instance at compile time. Nothing here.
  virtual void ExecuteInstance(Tree& tree);

  // The reported line while one is set, else the lexer's line; both count
  // the text's first line in.
  int32_t GetCurLine() override;

  int32_t GetPhase() const { return Phase; }
  void SetPhase(int32_t phase) { Phase = phase; }

 protected:
  // ---- statements
  void Parse(Tree& tree);
  void ParseS(Tree& tree);
  void ParseBlock(Tree& tree);
  void ParseIF(Tree& tree);
  void ParseFOR(Tree& tree);
  void ParseWHILE(Tree& tree);
  void ParseDO(Tree& tree);
  void ParseSWITCH(Tree& tree);
  void ParseCASE(Tree& tree);
  void ParseDEFAULT(Tree& tree);
  void ParseUnaryCommand(Tree& tree, OPERATOR code);
  void ParseNEW(Tree& tree, OPERATOR code);
  void ParseRETURN(Tree& tree);
  void ParseGOTO(Tree& tree);
  void ParseNameList(Tree& tree);
  void ParseDELETE(Tree& tree, OPERATOR code);
  void ParseEVENT(Tree& tree);
  void ParseGLOBALHANDLER(Tree& tree);
  void ParsePARAM(Tree& tree);
  void ParsePARAMREST(Tree& tree);
  // The innermost node created.
  Tree* ParseType(Tree& tree);
  void ParseDEFINE(Tree& tree);
  void ParseCLASS(Tree& tree, OPERATOR code);
  void ParseINSTANCE(Tree& tree);
  // 1 when it parsed a cast.
  int ParseCasting(Tree& tree);
  void ParseMethod(Tree& tree);
  void ParseTRACE(Tree& tree);
  void ParseCAST(Tree& tree);
  void CheckDelimiter();
  void ParseUNDEFCLASS(Tree& tree);
  void ParseUNDEF(Tree& tree);
  void ParseONERROR(Tree& tree);
  void ParseTypeOf(Tree& tree);
  void ParseSIMULATE(Tree& tree);
  void ParseArguments(Tree& tree);

  // ---- constant folding
  void Execute(Tree& tree);
  void DEF_Execute(Tree& tree);
  void ExecuteUnary(OPERATOR code, Tree& tree);
  void ExecuteBinary(OPERATOR code, Tree& tree);
  void ExecuteVector(Tree& tree);

  int32_t Phase = kPhaseParse;  // kPhaseParse, kPhaseGenerate or kPhaseRun

 private:
  // The current token must be the kind: it is read past (true); otherwise
  // error 16 with the text, and with recover set the recovery status.
  bool Expect(uint32_t kind, const char* text, bool recover);
  // The recovery status, unless the parse was abandoned.
  void Recover();
  // CheckDelimiter: false when an error was active afterwards.
  bool Delimited();
  // TryRecoverError, unless the parse was abandoned.
  void TryRecover();
  // A statement node that is not a block becomes the only child of a new
  // block node in its place.
  static void WrapBlock(Tree& tree);
  // A loop's or branch's body: one statement in a new child of the node,
  // in a block of its own; false when memory failed.
  bool ParseBody(Tree& tree);
  // Statements into new children of the node until "}", the end of the
  // text or an active error; with cases set also until "case" or
  // "default". A statement that did not move the reading position is
  // followed by one skipped token, so the loop always progresses.
  void ParseStatements(Tree& tree, bool cases);
  // One arm of an if statement; the node of the if of an "else if" that
  // follows it, or null.
  Tree* ParseIfArm(Tree& tree);
  // Error 61 for a statement nested too deeply: the rest of the text is
  // skipped and the error stays active, so every enclosing parser stops.
  void AbandonParse();
  // The truth of a logical operator's operand: 0 after the error when it is
  // not Boolean.
  int FoldedTruth(const Variable& operand);
  // Folds one operator node whose children are folded already.
  void FoldNode(Tree& tree);
  // Folds the subtree in post-order without recursion, so a tree of any
  // depth (a long chain of binary operators) is folded safely.
  void FoldTree(Tree& tree);

  // Errors and warnings name the line of a node (counted from the text's
  // start) for the duration of one step; the previous reported line comes
  // back when the step ends, so the steps may nest.
  class ReportedLineScope {
   public:
    ReportedLineScope(ComParser& parser, int32_t line) : Parser(parser), Saved(parser.ReportedLine) {
      parser.ReportedLine = line;
    }
    ~ReportedLineScope() { Parser.ReportedLine = Saved; }
    ReportedLineScope(const ReportedLineScope&) = delete;
    ReportedLineScope& operator=(const ReportedLineScope&) = delete;

   private:
    ComParser& Parser;
    int32_t Saved;
  };

  int32_t ReportedLine = -1;   // line that positions name instead of the lexer's, or -1
  int32_t StatementDepth = 0;  // statements being parsed, one inside the other
  bool Abandoned = false;      // error 61 ended the current parse
  bool DelimiterFailed = false;  // the last CheckDelimiter found an error
};
