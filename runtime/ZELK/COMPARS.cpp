// The statement parser: the whole text, one statement, the keyword forms
// that the expression parser hands over, type trees of method signatures,
// class declarations and named constants.
#include "ComParser.h"

#include "String.h"
#include "Tree.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// The name "to" of the cast statement, a fixed vocabulary ID.
enum : uint16_t { kToNameID = 65 };

// The last kind that Parse hands to ParseC: "{", "}", the statement and
// type keywords and "...".
enum : uint32_t { kLastCommandKind = 130 };

bool IsOperator(const Tree& tree, OPERATOR code) {
  return tree.GetType() == TREE_OPERATOR && tree.GetCode() == code;
}

// A type keyword that may follow "pointer" or "refer".
bool IsTypeCode(OPERATOR code) { return code > KWD_FIRST && code <= KWD_COPY; }

// Whether the tree has more than `limit` levels below its root, found
// without recursion. A named constant's tree is copied at every use and
// compared at every redefinition by recursive walks, so a deeper one (a
// long chain of binary operators that does not fold) is refused.
bool DeeperThan(const Tree& root, int32_t limit) {
  struct Frame {
    const Tree* Node;
    int32_t Next;
  };
  Frame* stack = static_cast<Frame*>(HMALLOC((limit + 1) * (int)sizeof(Frame)));
  if (!stack) return true;
  int32_t depth = 0;
  bool deeper = false;
  stack[depth++] = Frame{&root, 0};
  while (depth && !deeper) {
    Frame& top = stack[depth - 1];
    if (top.Next >= top.Node->NumbChilds()) {
      depth--;
      continue;
    }
    const Tree* child = top.Node->GetChilds()[top.Next++];
    if (!child->NumbChilds()) continue;
    if (depth > limit) {
      deeper = true;
      break;
    }
    stack[depth++] = Frame{child, 0};
  }
  HFREE(stack);
  return deeper;
}

}  // namespace

ComParser::ComParser(ZVConnect* pvc) : ExpParser(pvc) {}

// ------------------------------------------------------------- helpers

bool ComParser::Expect(uint32_t kind, const char* text, bool recover) {
  if (GetType() == kind) {
    GetToken();
    return true;
  }
  ZelkError(ERR_LOST_ERROR, text);
  if (recover) Recover();
  return false;
}

bool ComParser::ParseBody(Tree& tree) {
  Tree* body = AddChild(tree);
  if (!body) return false;
  Parse(*body);
  WrapBlock(*body);
  return true;
}

void ComParser::Recover() {
  if (!Abandoned) SetErrorStatus(kRecoveryMode);
}

void ComParser::TryRecover() {
  if (!Abandoned) TryRecoverError();
}

void ComParser::WrapBlock(Tree& tree) {
  if (IsOperator(tree, CMD_BLOCK)) return;
  tree.MoveDown(tree.GetDebug());
  // When memory failed the node is unchanged and keeps its statement.
  if (tree.GetType() == TREE_EMPTY && tree.NumbChilds() == 1) tree.SetNode(CMD_BLOCK);
}

void ComParser::AbandonParse() {
  ZelkError(ERR_STACK_OVERFLOW);
  Abandoned = true;
  // The error stays active and the rest of the text is not read, so every
  // enclosing parser ends at once without reporting anything more.
  SetPosition(SrcLen);
  GetToken();
}

void ComParser::ParseStatements(Tree& tree, bool cases) {
  int32_t previous = -1;
  for (;;) {
    if (ErrorActive() || Abandoned) return;
    const uint32_t kind = GetType();
    if (kind == TT_RBRACE || kind == TT_END) return;
    if (cases && (kind == TT_KW_CASE || kind == TT_KW_DEFAULT)) return;
    if (GetPosition() == previous) {
      // A recovery that stopped where the statement began.
      GetToken();
      continue;
    }
    previous = GetPosition();
    Tree* child = AddChild(tree);
    if (!child) return;
    Parse(*child);
  }
}

// ------------------------------------------------------------- the text

int32_t ComParser::GetCurLine() {
  if (ReportedLine != -1) return GetFirstLine() + ReportedLine;
  return ExpParser::GetCurLine();
}

void ComParser::Parse(const char* text, int32_t length, Tree& root, int evaluate) {
  const int32_t phase = Phase;
  const bool abandoned = Abandoned;
  // A text parsed while another is folded (a constructor that compiles
  // code) reports its own lines.
  ReportedLineScope lexerLines(*this, -1);
  Phase = kPhaseParse;
  Abandoned = false;
  ExpandFlag = evaluate ? 1 : 0;
  Initialize(text, length);
  root.SetDebug((uint16_t)GetLineNumber());
  root.SetNode(CMD_BLOCK);
  GetToken();
  if (!GetErrorStatus()) {
    int32_t previous = -1;
    while (GetType() != TT_END) {
      if (ErrorActive() || Abandoned) break;
      if (GetPosition() == previous) {
        // A recovery that did not move: one token is given up.
        GetToken();
        continue;
      }
      previous = GetPosition();
      Tree* child = AddChild(root);
      if (!child) break;
      if (GetType() == TT_SEMICOL) {
        GetToken();
        continue;
      }
      Parse(*child);
      if (ErrorActive()) TryRecover();
    }
  }
  if (GetErrorStatus())
    SetErrorStatus(kErrorPending);
  else if (evaluate)
    Execute(root);
  Abandoned = abandoned;
  Phase = phase;
}

void ComParser::Parse(Tree& tree) {
  if (Abandoned) return;
  if (StatementDepth >= kMaxStatementDepth) {
    AbandonParse();
    return;
  }
  StatementDepth++;
  const uint32_t kind = GetType();
  if (kind >= TT_LBRACE && kind <= kLastCommandKind) {
    ParseC(tree);
  } else {
    ParseS(tree);
    // "instance" and "handler" need no ";"; after an error the recovery
    // finds the end of the statement.
    if (!ErrorActive() && !IsOperator(tree, CMD_INSTANCE) && !IsOperator(tree, CMD_GLOBALHANDLER)) {
      switch (GetType()) {
        case TT_SEMICOL:
          GetToken();
          break;
        case TT_COLUMN:
          if (tree.GetType() == TREE_NAME) {
            tree.MoveDown(tree.GetDebug());
            tree.SetNode(OP_COLUMN);
            GetToken();
          } else {
            ZelkError(ERR_MUST_BE_NAME);
          }
          break;
        case TT_RPAREN:
        case TT_RBRACE:
          GetToken();
          ZelkError(ERR_LOST_ERROR, ";");
          break;
        default:
          ZelkError(ERR_LOST_ERROR, ";");
          break;
      }
    }
  }
  TryRecover();
  StatementDepth--;
}

void ComParser::ParseS(Tree& tree) {
  ParseE(tree, 0);
  if (ErrorActive() || GetType() != TT_COMA) return;
  tree.MoveDown((uint16_t)GetLineNumber());
  tree.SetNode(OP_COMA);
  while (!ErrorActive() && GetType() == TT_COMA) {
    GetToken();
    Tree* child = AddChild(tree);
    if (!child) return;
    ParseE(*child, 0);
  }
}

void ComParser::ParseC(Tree& tree) {
  if (Abandoned) return;
  const uint32_t kind = GetType();
  const OPERATOR code = GetCommand(kind);
  switch (code) {
    case CMD_BLOCK:
      ParseBlock(tree);
      break;
    case CMD_TRACE:
      ParseTRACE(tree);
      break;
    case CMD_CAST:
      ParseCAST(tree);
      break;
    case CMD_FOR:
      ParseFOR(tree);
      break;
    case CMD_BREAK:
    case CMD_STOP:
    case CMD_ENDPROCESS:
    case CMD_CONTINUE:
    case CMD_ROLLBACK:
      ParseUnaryCommand(tree, code);
      break;
    case CMD_WHILE:
      ParseWHILE(tree);
      break;
    case CMD_DO:
      ParseDO(tree);
      break;
    case CMD_IF:
      ParseIF(tree);
      break;
    case CMD_ELSE:
      ZelkError(ERR_WRONG_POSITION, "else");
      break;
    case CMD_SWITCH:
      ParseSWITCH(tree);
      break;
    case CMD_PARAM:
      ParsePARAM(tree);
      break;
    case CMD_PARAMREST:
      ParsePARAMREST(tree);
      break;
    case CMD_RETURN:
      ParseRETURN(tree);
      break;
    case CMD_GOTO:
      ParseGOTO(tree);
      break;
    case CMD_NEW:
    case CMD_GLOBAL:
      ParseNEW(tree, code);
      break;
    case CMD_DELETE:
      ParseDELETE(tree, code);
      break;
    case CMD_DEFINE:
      ParseDEFINE(tree);
      break;
    case CMD_UNDEFCLASS:
      ParseUNDEFCLASS(tree);
      break;
    case CMD_CLASS:
    case CMD_REDEFCLASS:
      ParseCLASS(tree, code);
      break;
    case CMD_UNDEF:
      ParseUNDEF(tree);
      break;
    case CMD_ONERROR:
      ParseONERROR(tree);
      break;
    case CMD_EVENT:
      ParseEVENT(tree);
      break;
    case CMD_GLOBALHANDLER:
      ParseGLOBALHANDLER(tree);
      break;
    case CMD_INSTANCE:
      ParseINSTANCE(tree);
      break;
    case CMD_TYPEOF:
      ParseTypeOf(tree);
      break;
    case CMD_SIMULATE:
      ParseSIMULATE(tree);
      break;
    case KWD_CHAR:
    case KWD_LONG:
    case KWD_FLOAT:
    case KWD_DOUBLE:
    case KWD_NUMBER:
    case KWD_FUNCTION:
    case KWD_RFUNC:
    case KWD_BOOLEAN:
      if (!ParseCasting(tree)) ParseMethod(tree);
      break;
    case KWD_THIS:
      tree.SetNode(KWD_THIS);
      GetToken();
      break;
    default:
      if (code > KWD_FIRST && code < KWD_THIS) {
        ParseMethod(tree);
      } else if (kind == TT_RPAREN || kind == TT_RBRACKET || kind == TT_CLOSEFUNC ||
                 kind == TT_CLOSERFUNC) {
        ZelkError(ERR_WRONG_POSITION, ClosingTokenText(kind));
      } else {
        ZelkError(ERR_SYNTAX_ERROR);
      }
      break;
  }
  // The recovery is the statement's (Parse), not made here: inside an
  // expression an error must stay active until the statement ends, or the
  // expression would go on from the recovery point and report again.
}

void ComParser::ExecuteInstance(Tree&) {}

// ------------------------------------------------------------- blocks and branches

void ComParser::ParseBlock(Tree& tree) {
  tree.SetNode(CMD_BLOCK);
  GetToken();
  ParseStatements(tree, false);
  Expect(TT_RBRACE, "}", true);
}

Tree* ComParser::ParseIfArm(Tree& tree) {
  tree.SetNode(CMD_IF);
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return nullptr;
  Tree* condition = AddChild(tree);
  if (!condition) return nullptr;
  ParseE(*condition, 0);
  if (!Expect(TT_RPAREN, ")", true)) return nullptr;
  if (!ParseBody(tree)) return nullptr;
  if (Abandoned) return nullptr;
  if (GetType() != TT_KW_ELSE) {
    AddChild(tree);
    return nullptr;
  }
  GetToken();
  Tree* other = AddChild(tree);
  if (!other) return nullptr;
  if (GetType() == TT_KW_IF) {
    // "else if": the inner if is parsed by the caller's loop, not by a
    // nested call, so a chain of any length takes no stack.
    Tree* arm = AddChild(*other);
    if (!arm) return nullptr;
    other->SetNode(CMD_BLOCK);
    return arm;
  }
  Parse(*other);
  const bool label = IsOperator(*other, OP_COLUMN);
  WrapBlock(*other);
  if (label && !Abandoned) {
    if (Tree* next = AddChild(*other)) Parse(*next);
  }
  return nullptr;
}

void ComParser::ParseIF(Tree& tree) {
  // The inner ifs of an "else if" chain count as nested statements: the
  // parser takes no stack for them, but the tree is that deep for every
  // walk that follows.
  const int32_t depth = StatementDepth;
  Tree* arm = ParseIfArm(tree);
  while (arm) {
    if (StatementDepth >= kMaxStatementDepth) {
      AbandonParse();
      break;
    }
    StatementDepth++;
    arm = ParseIfArm(*arm);
    // Each inner if recovers as its own statement would.
    TryRecover();
  }
  StatementDepth = depth;
}

void ComParser::ParseFOR(Tree& tree) {
  tree.SetNode(CMD_FOR);
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return;
  Tree* init = AddChild(tree);
  if (!init) return;
  DelimiterFailed = false;
  if (GetType() == TT_KW_NEW) {
    ParseNEW(*init, CMD_NEW);
  } else {
    ParseS(*init);
    CheckDelimiter();
  }
  if (ErrorActive() || DelimiterFailed) return;
  Tree* condition = AddChild(tree);
  if (!condition) return;
  ParseE(*condition, 0);
  CheckDelimiter();
  if (ErrorActive() || DelimiterFailed) return;
  Tree* step = AddChild(tree);
  if (!step) return;
  ParseS(*step);
  if (!Expect(TT_RPAREN, ")", true)) return;
  if (!ParseBody(tree)) return;
}

void ComParser::ParseWHILE(Tree& tree) {
  tree.SetNode(CMD_WHILE);
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return;
  Tree* condition = AddChild(tree);
  if (!condition) return;
  ParseS(*condition);
  if (!Expect(TT_RPAREN, ")", true)) return;
  if (!ParseBody(tree)) return;
}

void ComParser::ParseDO(Tree& tree) {
  tree.SetNode(CMD_DO);
  GetToken();
  if (!ParseBody(tree)) return;
  if (Abandoned) return;
  if (GetType() != TT_KW_WHILE) {
    ZelkError(ERR_LOST_ERROR, "while");
    return;
  }
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return;
  Tree* condition = AddChild(tree);
  if (!condition) return;
  ParseS(*condition);
  if (ErrorActive()) return;
  if (GetType() != TT_RPAREN) {
    // A condition without its ")" is reported, not taken silently.
    ZelkError(ERR_LOST_ERROR, ")");
    Recover();
    return;
  }
  if (GetToken() == TT_SEMICOL) {
    GetToken();
  } else {
    ZelkError(ERR_LOST_ERROR, ";");
    Recover();
  }
}

void ComParser::ParseSWITCH(Tree& tree) {
  tree.SetNode(CMD_SWITCH);
  if (GetToken() == TT_LPAREN) {
    GetToken();
    Tree* selector = AddChild(tree);
    if (!selector) return;
    ParseS(*selector);
    if (GetType() != TT_RPAREN) {
      ZelkError(ERR_LOST_ERROR, ")");
      Recover();
      GoBack();  // the token is read again as the one that must be "{"
    }
  }
  if (GetToken() != TT_LBRACE) {
    ZelkError(ERR_LOST_ERROR, "{");
    return;
  }
  GetToken();
  bool hadCase = false;
  while (!ErrorActive() && !Abandoned) {
    const uint32_t kind = GetType();
    if (kind == TT_RBRACE || kind == TT_END) break;
    if (kind == TT_KW_CASE) {
      Tree* child = AddChild(tree);
      if (!child) return;
      ParseCASE(*child);
      hadCase = true;
    } else if (kind == TT_KW_DEFAULT) {
      if (!hadCase) {
        ZelkError(ERR_LOST_ERROR, "case");
        Recover();
      }
      Tree* child = AddChild(tree);
      if (!child) return;
      ParseDEFAULT(*child);
      hadCase = true;
    } else {
      // Neither "case" nor "default": reported once, and everything up to
      // the next case, default or the end of the switch is given up
      // (nested braces included), so the loop always moves on.
      ZelkError(ERR_LOST_ERROR, "case");
      Recover();
      int32_t depth = 0;
      while (GetType() != TT_END && !ErrorActive()) {
        const uint32_t skipped = GetType();
        if (depth == 0 && (skipped == TT_RBRACE || skipped == TT_KW_CASE || skipped == TT_KW_DEFAULT))
          break;
        if (skipped == TT_LBRACE)
          depth++;
        else if (skipped == TT_RBRACE)
          depth--;
        GetToken();
      }
    }
  }
  Expect(TT_RBRACE, "}", true);
}

void ComParser::ParseCASE(Tree& tree) {
  tree.SetNode(CMD_CASE);
  Tree* value = AddChild(tree);
  if (!value) return;
  GetToken();
  ParseE(*value, 0);
  if (ErrorActive())
    TryRecover();
  else
    Expect(TT_COLUMN, ":", true);
  ParseStatements(tree, true);
  if (GetType() == TT_END) ZelkError(ERR_SYNTAX_ERROR);
}

void ComParser::ParseDEFAULT(Tree& tree) {
  tree.SetNode(CMD_DEFAULT);
  GetToken();
  Expect(TT_COLUMN, ":", true);
  ParseStatements(tree, true);
  if (GetType() != TT_RBRACE) {
    // "default" must be the last part of a switch. The current token stays
    // current, so a "case" after it is parsed normally.
    ZelkError(ERR_LOST_ERROR, "}");
    Recover();
  }
}

// ------------------------------------------------------------- simple statements

void ComParser::ParseUnaryCommand(Tree& tree, OPERATOR code) {
  tree.SetNode(code);
  GetToken();
  CheckDelimiter();
}

void ComParser::ParseNEW(Tree& tree, OPERATOR code) {
  tree.SetNode(code);
  if (GetToken() != TT_NAME) {
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  Tree* list = AddChild(tree);
  if (!list) return;
  ParseS(*list);
  CheckDelimiter();
}

void ComParser::ParseRETURN(Tree& tree) {
  tree.SetNode(CMD_RETURN);
  Tree* value = AddChild(tree);
  if (!value) return;
  GetToken();
  ParseE(*value, 0);
  CheckDelimiter();
}

void ComParser::ParseGOTO(Tree& tree) {
  tree.SetNode(CMD_GOTO);
  Tree* label = AddChild(tree);
  if (!label) return;
  if (GetToken() != TT_NAME) {
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  label->SetNode(GetName());
  GetToken();
  CheckDelimiter();
}

void ComParser::ParseNameList(Tree& tree) {
  while (!ErrorActive() && GetType() == TT_NAME) {
    Tree* name = AddChild(tree);
    if (!name) return;
    name->SetNode(GetName());
    if (GetToken() != TT_COMA) return;
    if (GetToken() != TT_NAME) ZelkError(ERR_MUST_BE_NAME);
  }
}

void ComParser::ParseDELETE(Tree& tree, OPERATOR code) {
  tree.SetNode(code);
  GetToken();
  Tree* target = AddChild(tree);
  if (!target) return;
  ParseE(*target, 0);
  if (!ErrorActive() && target->GetType() != TREE_NAME && !IsOperator(*target, CMD_METHOD) &&
      !IsOperator(*target, KWD_THIS))
    ZelkError(ERR_MUST_BE_NAME);
  CheckDelimiter();
}

void ComParser::ParseEVENT(Tree& tree) {
  ParseGLOBALHANDLER(tree);
  tree.SetNode(CMD_EVENT);
  CheckDelimiter();
}

void ComParser::ParseGLOBALHANDLER(Tree& tree) {
  tree.SetNode(CMD_GLOBALHANDLER);
  GetToken();
  Tree* first = AddChild(tree);
  if (!first) return;
  ParseE(*first, 0);
  if (ErrorActive()) return;
  if (GetType() != TT_COMA) {
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  GetToken();
  if (Tree* second = AddChild(tree)) ParseE(*second, 0);
}

void ComParser::ParsePARAM(Tree& tree) {
  tree.SetNode(CMD_PARAM);
  GetToken();
  ParseNameList(tree);
  CheckDelimiter();
}

void ComParser::ParsePARAMREST(Tree& tree) {
  tree.SetNode(CMD_PARAMREST);
  if (GetToken() != TT_NAME) {
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  Tree* name = AddChild(tree);
  if (!name) return;
  name->SetNode(GetName());
  GetToken();
  CheckDelimiter();
}

void ComParser::ParseTRACE(Tree& tree) {
  tree.SetNode(CMD_TRACE);
  do {
    GetToken();
    if (GetType() == TT_SEMICOL) {
      ZelkError(ERR_SYNTAX_ERROR);
      break;
    }
    if (GetBinary(GetType()) == OP_DELIMITER) break;
    Tree* item = AddChild(tree);
    if (!item) return;
    ParseE(*item, 0);
  } while (!ErrorActive() && GetType() == TT_COMA);
  CheckDelimiter();
}

void ComParser::ParseCAST(Tree& tree) {
  tree.SetNode(CMD_CAST);
  GetToken();
  Tree* value = AddChild(tree);
  if (!value) return;
  ParseE(*value, 0);
  if (!ErrorActive()) {
    if (GetType() != TT_NAME || GetName() != kToNameID) {
      ZelkError(ERR_SYNTAX_ERROR);
    } else {
      GetToken();
      if (Tree* type = AddChild(tree)) ParseE(*type, 0);
    }
  }
  CheckDelimiter();
}

bool ComParser::Delimited() {
  if (GetType() == TT_SEMICOL)
    GetToken();
  else
    ZelkError(ERR_LOST_ERROR, ";");
  DelimiterFailed = ErrorActive();
  if (DelimiterFailed) Recover();
  return !DelimiterFailed;
}

void ComParser::CheckDelimiter() { Delimited(); }

void ComParser::ParseUNDEFCLASS(Tree& tree) {
  tree.SetNode(CMD_UNDEFCLASS);
  if (GetToken() == TT_NAME) {
    if (Tree* name = AddChild(tree)) name->SetNode(GetName());
  }
  GetToken();
  CheckDelimiter();
}

void ComParser::ParseUNDEF(Tree&) {
  ZELK_TOKEN_TYPE kind;
  do {
    kind = GetAnyToken();
  } while ((kind == TT_COMMENT || kind == TT_FUNCCOMMENT) && !ErrorActive());
  if (ErrorActive()) return;
  if (kind == TT_NAME && GetName())
    Constants.RemoveWord(GetName());
  else
    ZelkError(ERR_SYNTAX_ERROR);
  GetToken();
}

void ComParser::ParseONERROR(Tree& tree) {
  tree.SetNode(CMD_ONERROR);
  if (GetToken() != TT_LBRACE) {
    ZelkError(ERR_LOST_ERROR, "{");
    return;
  }
  Tree* block = AddChild(tree);
  if (!block) return;
  block->SetNode(CMD_BLOCK);
  GetToken();
  ParseStatements(*block, false);
  Expect(TT_RBRACE, "}", true);
}

// ------------------------------------------------------------- keyword forms in expressions

void ComParser::ParseTypeOf(Tree& tree) {
  tree.SetNode(CMD_TYPEOF);
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return;
  Tree* list = AddChild(tree);
  if (!list) return;
  ParseS(*list);
  Expect(TT_RPAREN, ")", true);
}

void ComParser::ParseSIMULATE(Tree& tree) {
  tree.SetNode(CMD_SIMULATE);
  GetToken();
  if (!Expect(TT_LPAREN, "(", false)) return;
  if (!ParseOperandThen(tree, TT_COMA, ",")) return;
  Tree* second = AddChild(tree);
  if (!second) return;
  ParseE(*second, 0);
  if (ErrorActive()) return;
  if (GetType() != TT_RPAREN) {
    ZelkError(ERR_LOST_ERROR, ")");
    Recover();
    GoBack();  // the token is read again as the one that must be "("
  }
  if (GetToken() != TT_LPAREN) {
    ZelkError(ERR_LOST_ERROR, "(");
    return;
  }
  ParseArguments(tree);
}

// The arguments after a "(", each a child of the tree, up to the ")".
void ComParser::ParseArguments(Tree& tree) {
  if (GetToken() != TT_RPAREN) {
    for (;;) {
      Tree* argument = AddChild(tree);
      if (!argument) return;
      ParseE(*argument, 0);
      if (ErrorActive() || GetType() != TT_COMA) break;
      GetToken();
    }
  }
  if (ErrorActive()) return;
  Expect(TT_RPAREN, ")", true);
}

void ComParser::ParseINSTANCE(Tree& tree) {
  const uint32_t kind = GetToken();
  if (kind == TT_MUL) {
    // The expression keeps its "*": the class is the text it yields at run
    // time. The operands of a call become the operands of the instance;
    // any other expression is its only operand. The expression ends at a
    // "," so that the form may stand in an argument list.
    ParseE(tree, 0);
    if (!IsOperator(tree, OP_CALL)) tree.MoveDown(tree.GetDebug());
    tree.SetNode(CMD_INSTANCE);
    return;
  }
  tree.SetNode(CMD_INSTANCE);
  if (kind != TT_NAME) {
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  Tree* name = AddChild(tree);
  if (!name) return;
  name->SetNode(GetName());
  if (GetToken() != TT_LPAREN) return;
  ParseArguments(tree);
}

int ComParser::ParseCasting(Tree& tree) {
  const ZELK_TOKEN_TYPE kind = GetType();
  const uint16_t name = GetName();
  if (GetToken() != TT_LPAREN) {
    GoBack();
    SetType(kind);
    SetName(name);
    return 0;
  }
  tree.SetNode(GetCommand(kind));
  GetToken();
  Tree* value = AddChild(tree);
  if (!value) return 1;
  ParseE(*value, 0);
  Expect(TT_RPAREN, ")", true);
  return 1;
}

void ComParser::ParseMethod(Tree& tree) {
  Tree* parent = tree.GetParent();
  if (parent && IsOperator(*parent, OP_CALL)) {
    parent->SetNode(CMD_METHOD);
  } else if (!parent || !IsOperator(*parent, CMD_METHOD)) {
    const char* text = _GetIDName(GetName());
    if (!text) text = GetType() == TT_MANY ? "..." : "";
    ZelkError(ERR_WRONG_POSITION, text);
    return;
  }
  ParseType(tree);
}

Tree* ComParser::ParseType(Tree& tree) {
  Tree* node = &tree;
  for (;;) {
    const OPERATOR code = GetCommand(GetType());
    node->SetNode(code);
    if (code < KWD_POINTER) {
      GetToken();
      return node;
    }
    if (code == KWD_POINTER || code == KWD_REFERENCE) {
      if (!IsTypeCode(GetCommand(GetToken()))) return node;
      Tree* inner = AddChild(*node);
      if (!inner) return node;
      node = inner;
      continue;
    }
    if (code == KWD_OBJECT) {
      if (GetToken() != TT_NAME) return node;
      Tree* name = AddChild(*node);
      if (!name) return node;
      name->SetNode(GetName());
      GetToken();
      return name;
    }
    GetToken();
    return node;
  }
}

// ------------------------------------------------------------- constants and classes

void ComParser::ParseDEFINE(Tree& tree) {
  ZELK_TOKEN_TYPE kind;
  do {
    kind = GetAnyToken();
  } while ((kind == TT_COMMENT || kind == TT_FUNCCOMMENT) && !ErrorActive());
  if (ErrorActive()) return;
  if (kind != TT_NAME || !GetName()) {
    ZelkError(ERR_MUST_BE_NAME);
    return;
  }
  const uint16_t id = GetName();
  if (!ExpandFlag) {
    tree.SetNode(CMD_DEFINE);
    if (Tree* name = AddChild(tree)) name->SetNode(id);
    GetToken();
    if (Tree* value = AddChild(tree)) ParseE(*value, 0);
    return;
  }
  const int32_t line = GetLineNumber();
  GetToken();
  Tree value((uint16_t)line, nullptr);
  ParseE(value, 0);
  if (ErrorActive()) return;
  DEF_Execute(value);
  if (ErrorActive()) return;
  if (DeeperThan(value, kMaxConstantDepth)) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  // A redefinition warning names the line of the "#define".
  ReportedLineScope defineLine(*this, line);
  SetConstant(id, value);
}

void ComParser::ParseCLASS(Tree& tree, OPERATOR code) {
  tree.SetNode(code);
  Tree* name = AddChild(tree);
  Tree* comment = name ? AddChild(tree) : nullptr;
  if (!comment) return;
  if (CommentFlag) {
    Variable text(ZV_STRING, Comment.GetData());
    comment->SetNode(text);
    CommentFlag = 0;
  }
  if (GetToken() == TT_NAME) {
    name->SetNode(GetName());
    if (GetToken() == TT_COLUMN) {
      name->MoveDown(name->GetDebug());
      name->SetNode(OP_COLUMN);
      if (GetToken() != TT_NAME) {
        ZelkError(ERR_MUST_BE_NAME);
        return;
      }
      ParseNameList(*name);
    }
  }
  if (GetType() != TT_LBRACE) {
    ZelkError(ERR_LOST_ERROR, "{");
  } else {
    GetToken();
    Tree* members = &tree;
    bool global = false;
    while (!ErrorActive() && GetType() != TT_RBRACE) {
      if (GetType() == TT_NAME) {
        if (Tree* member = AddChild(*members)) member->SetNode(GetName());
        GetToken();
      } else if (GetType() == TT_KW_GLOBAL && !global) {
        if (GetToken() == TT_COLUMN) {
          Tree* shared = AddChild(tree);
          if (!shared) return;
          shared->SetNode(CMD_STATIC);
          members = shared;
          global = true;
          GetToken();
          continue;
        }
        ZelkError(ERR_SYNTAX_ERROR);
      } else {
        ZelkError(ERR_SYNTAX_ERROR);
        GetToken();
      }
      if (ErrorActive()) break;
      if (GetType() == TT_SEMICOL)
        GetToken();
      else
        ZelkError(ERR_LOST_ERROR, ";");
    }
    if (ErrorActive()) {
      // The rest of a faulty body is given up up to its "}", nested braces
      // included, so that the declaration ends where it was meant to.
      int32_t depth = 0;
      // The lexer does not move past a character that begins no token nor
      // past an unclosed literal or comment, so the skipping also ends when
      // the position stays.
      while (GetType() != TT_END && GetType() != TT_BAD && !Abandoned) {
        const uint32_t kind = GetType();
        if (kind == TT_RBRACE && depth-- == 0) break;
        if (kind == TT_LBRACE) depth++;
        const int32_t position = GetPosition();
        GetToken();
        if (GetPosition() <= position) break;
      }
    }
    if (GetType() == TT_RBRACE) GetToken();
  }
  CheckDelimiter();
}
