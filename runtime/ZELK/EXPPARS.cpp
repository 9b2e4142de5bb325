// The expression parser: the token table, the precedence loop, the scoped
// names, the error position and the recovery after a syntax error.
#include "ExpParser.h"

#include <stdio.h>
#include <string.h>

#include "String.h"
#include "Tree.h"
#include "Variable.h"
#include "ZelkError.h"

namespace {

// Values of the Left column. With L an equal precedence ends the operand, so "a - b - c" groups as
// (a - b) - c; with R it continues, so "a = b = c" groups as a = (b = c).
enum : uint32_t { L = 1, R = 0 };

// Vocabulary IDs of the operator method names "[]" and "()", which the
// lexer cannot give as one token.
enum : uint16_t { kIndexOperatorID = 20, kCallOperatorID = 21 };

// Every node of the subtree gets the line. A constant's tree is bounded in
// depth when it is defined, so the walk may recurse.
void TakeLine(Tree& node, uint16_t line) {
  // Called after a constant's tree has been copied into place, so it changes the copy and not the
  // stored definition.
  node.SetDebug(line);
  for (int32_t i = 0; i < node.NumbChilds(); i++) TakeLine(*node.GetChilds()[i], line);
}

}  // namespace

// kind, unary, binary, command, left, closing; the classes are filled by
// InitTokenTable. The order follows the system's own table so that row
// numbers match it.
TokenSpec ExpParser::Spec[] = {
    {TT_NONE, 0, 0, 0, L, 0, 0, 0},  // default row
    {TT_ASSIGN, 0, OP_ASSIGN, 0, R, 0, 0, 0},
    {TT_COPY, 0, OP_COPY, 0, R, 0, 0, 0},
    {TT_PLUS, OP_PLUS, OP_ADD, 0, L, 0, 0, 0},
    {TT_MINUS, OP_MINUS, OP_SUB, 0, L, 0, 0, 0},
    {TT_MUL, OP_BYADDR, OP_MUL, 0, L, 0, 0, 0},
    {TT_DIV, 0, OP_DIV, 0, L, 0, 0, 0},
    {TT_REST, 0, OP_REST, 0, L, 0, 0, 0},
    {TT_POWER, 0, OP_POWER, 0, R, 0, 0, 0},
    {TT_INC, OP_INC, 0, 0, L, 0, 0, 0},
    {TT_DEC, OP_DEC, 0, 0, L, 0, 0, 0},
    {TT_ADDAS, 0, OP_ADDAS, 0, R, 0, 0, 0},
    {TT_SUBAS, 0, OP_SUBAS, 0, R, 0, 0, 0},
    {TT_MULAS, 0, OP_MULAS, 0, R, 0, 0, 0},
    {TT_DIVAS, 0, OP_DIVAS, 0, R, 0, 0, 0},
    {TT_RESTAS, 0, OP_RESTAS, 0, R, 0, 0, 0},
    {TT_BAND, OP_TAKEADDR, OP_BAND, 0, L, 0, 0, 0},
    {TT_BOR, 0, OP_BOR, 0, L, 0, 0, 0},
    {TT_BXOR, 0, OP_BXOR, 0, L, 0, 0, 0},
    {TT_BANDAS, 0, OP_BANDAS, 0, R, 0, 0, 0},
    {TT_BORAS, 0, OP_BORAS, 0, R, 0, 0, 0},
    {TT_BXORAS, 0, OP_BXORAS, 0, R, 0, 0, 0},
    {TT_LAND, 0, OP_LAND, 0, L, 0, 0, 0},
    {TT_LOR, 0, OP_LOR, 0, L, 0, 0, 0},
    {TT_LXOR, 0, OP_LXOR, 0, L, 0, 0, 0},
    {TT_LW, 0, OP_LW, 0, L, 0, 0, 0},
    {TT_GR, 0, OP_GR, 0, L, 0, 0, 0},
    {TT_LWEQ, 0, OP_LWEQ, 0, L, 0, 0, 0},
    {TT_GREQ, 0, OP_GREQ, 0, L, 0, 0, 0},
    {TT_EQ, 0, OP_EQ, 0, L, 0, 0, 0},
    {TT_CMP, 0, OP_CMP, 0, L, 0, 0, 0},
    {TT_NEQ, 0, OP_NEQ, 0, L, 0, 0, 0},
    {TT_POINT, OP_UPOINT, OP_BPOINT, 0, L, 0, 0, 0},
    {TT_INDIRECT, OP_UINDIRECT, OP_BINDIRECT, 0, L, 0, 0, 0},
    {TT_INDIRECTCALL, 0, OP_INDIRECTCALL, 0, L, 0, 0, 0},
    {TT_RARROW, 0, OP_RARROW, 0, L, 0, 0, 0},
    {TT_LARROW, 0, OP_LARROW, 0, L, 0, 0, 0},
    {TT_REPLACE, 0, OP_REPLACE, 0, L, 0, 0, 0},
    {TT_LPAREN, OP_PARENTHESIS, OP_CALL, 0, L, TT_RPAREN, 0, 0},
    {TT_RPAREN, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_LBRACKET, OP_PUSHSET, OP_SQ, 0, L, TT_RBRACKET, 0, 0},
    {TT_RBRACKET, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_OPENFUNC, 0, 0, 0, L, 0, 0, 0},
    {TT_CLOSEFUNC, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_OPENRFUNC, 0, 0, 0, L, 0, 0, 0},
    {TT_CLOSERFUNC, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_COMA, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_COMAAS, 0, OP_COMAAS, 0, R, 0, 0, 0},
    {TT_SEMICOL, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_COLUMN, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_DCOLUMN, OP_GLOBSCOPE, OP_DCOLUMN, 0, L, 0, 0, 0},
    {TT_AT, OP_TAKEREF, OP_CONCAT, 0, L, 0, 0, 0},
    {TT_ATAS, 0, OP_CONCATAS, 0, L, 0, 0, 0},
    {TT_OPENCOMMENT, 0, 0, 0, L, 0, 0, 0},
    {TT_CLOSECOMMENT, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_OPENFUNCCOMMENT, 0, 0, 0, L, 0, 0, 0},
    {TT_CLOSEFUNCCOMMENT, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_LINECOMMENT, 0, 0, 0, L, 0, 0, 0},
    {TT_QUOTE, 0, 0, 0, L, 0, 0, 0},
    {TT_APOSTROPHE, 0, 0, 0, L, 0, 0, 0},
    {TT_HASH, 0, 0, 0, L, 0, 0, 0},
    {TT_QMARK, 0, OP_QMARK, 0, L, 0, 0, 0},
    {TT_NOT, OP_NOT, 0, 0, L, 0, 0, 0},
    {TT_INVERS, OP_INVERS, 0, 0, L, 0, 0, 0},
    {TT_OPENVECTOR, OP_MAKEVECTOR, 0, 0, L, TT_CLOSEVECTOR, 0, 0},
    {TT_CLOSEVECTOR, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_LBRACE, 0, 0, CMD_BLOCK, L, TT_RBRACE, 0, 0},
    {TT_RBRACE, OP_DELIMITER, OP_DELIMITER, 0, L, 0, 0, 0},
    {TT_KW_TRACE, 0, 0, CMD_TRACE, L, 0, 0, 0},
    {TT_KW_CAST, 0, 0, CMD_CAST, L, 0, 0, 0},
    {TT_KW_FOR, 0, 0, CMD_FOR, L, 0, 0, 0},
    {TT_KW_BREAK, 0, 0, CMD_BREAK, L, 0, 0, 0},
    {TT_KW_CONTINUE, 0, 0, CMD_CONTINUE, L, 0, 0, 0},
    {TT_KW_WHILE, 0, 0, CMD_WHILE, L, 0, 0, 0},
    {TT_KW_DO, 0, 0, CMD_DO, L, 0, 0, 0},
    {TT_KW_IF, 0, 0, CMD_IF, L, 0, 0, 0},
    {TT_KW_ELSE, 0, 0, CMD_ELSE, L, 0, 0, 0},
    {TT_KW_SWITCH, 0, 0, CMD_SWITCH, L, 0, 0, 0},
    {TT_KW_CASE, CMD_CASE, 0, kCaseCommandCode, L, 0, 0, 0},
    {TT_KW_DEFAULT, CMD_DEFAULT, 0, kCaseCommandCode, L, 0, 0, 0},
    {TT_KW_STOP, 0, 0, CMD_STOP, L, 0, 0, 0},
    {TT_KW_END, 0, 0, CMD_ENDPROCESS, L, 0, 0, 0},
    {TT_KW_PARAM, 0, 0, CMD_PARAM, L, 0, 0, 0},
    {TT_KW_PAREST, 0, 0, CMD_PARAMREST, L, 0, 0, 0},
    {TT_KW_RETURN, 0, 0, CMD_RETURN, L, 0, 0, 0},
    {TT_KW_GOTO, 0, 0, CMD_GOTO, L, 0, 0, 0},
    {TT_KW_NEW, 0, 0, CMD_NEW, L, 0, 0, 0},
    {TT_KW_GLOBAL, 0, 0, CMD_GLOBAL, L, 0, 0, 0},
    {TT_KW_DELETE, 0, 0, CMD_DELETE, L, 0, 0, 0},
    {TT_KW_DEFINE, 0, 0, CMD_DEFINE, L, 0, 0, 0},
    {TT_KW_CLASS, 0, 0, CMD_CLASS, L, 0, 0, 0},
    {TT_KW_TYPEOF, 0, 0, CMD_TYPEOF, L, 0, 0, 0},
    {TT_KW_SIMULATE, 0, 0, CMD_SIMULATE, L, 0, 0, 0},
    {TT_KW_INSTANCE, 0, 0, CMD_INSTANCE, L, 0, 0, 0},
    {TT_KW_EVENT, 0, 0, CMD_EVENT, L, 0, 0, 0},
    {TT_KW_HANDLER, 0, 0, CMD_GLOBALHANDLER, L, 0, 0, 0},
    {TT_KW_UCLASS, 0, 0, CMD_UNDEFCLASS, L, 0, 0, 0},
    {TT_KW_UNDEF, 0, 0, CMD_UNDEF, L, 0, 0, 0},
    {TT_KW_RCLASS, 0, 0, CMD_REDEFCLASS, L, 0, 0, 0},
    {TT_KW_ONERROR, 0, 0, CMD_ONERROR, L, 0, 0, 0},
    {TT_KW_ROLLBACK, 0, 0, CMD_ROLLBACK, L, 0, 0, 0},
    {TT_KW_VOID, 0, 0, KWD_VOID, L, 0, 0, 0},
    {TT_KW_EMPTY, 0, 0, KWD_EMPTY, L, 0, 0, 0},
    {TT_KW_CHAR, 0, 0, KWD_CHAR, L, 0, 0, 0},
    {TT_KW_INT, 0, 0, KWD_LONG, L, 0, 0, 0},
    {TT_KW_FLOAT, 0, 0, KWD_FLOAT, L, 0, 0, 0},
    {TT_KW_DOUBLE, 0, 0, KWD_DOUBLE, L, 0, 0, 0},
    {TT_KW_NUMBER, 0, 0, KWD_NUMBER, L, 0, 0, 0},
    {TT_KW_SFUNC, 0, 0, KWD_FUNCTION, L, 0, 0, 0},
    {TT_KW_RFUNC, 0, 0, KWD_RFUNC, L, 0, 0, 0},
    {TT_KW_FUNC, 0, 0, KWD_ANYFUNC, L, 0, 0, 0},
    {TT_KW_CFUNC, 0, 0, KWD_CFUNC, L, 0, 0, 0},
    {TT_KW_POINTER, 0, 0, KWD_POINTER, L, 0, 0, 0},
    {TT_KW_REFER, 0, 0, KWD_REFERENCE, L, 0, 0, 0},
    {TT_KW_OBJECT, 0, 0, KWD_OBJECT, L, 0, 0, 0},
    {TT_KW_COPY, 0, 0, KWD_COPY, L, 0, 0, 0},
    {TT_KW_ANY, 0, 0, KWD_ANY, L, 0, 0, 0},
    {TT_KW_BOOLEAN, 0, 0, KWD_BOOLEAN, L, 0, 0, 0},
    {TT_MANY, 0, 0, KWD_MANY, L, 0, 0, 0},
    {TT_KW_SELF, 0, 0, KWD_THIS, L, 0, 0, 0},
    {TT_NONE, 0, 0, 0, L, 0, 0, 0},  // end of the table
};

// Maps a token kind to its row in Spec; -1 marks a kind without a row.
int32_t ExpParser::SpecIndex[kTokenKinds];
// Doubles as the sign that the table is built: 0 means not yet.
int32_t ExpParser::SpecLen = 0;

// ------------------------------------------------------------- the table

ExpParser::ExpParser(ZVConnect* pvc) : Token(pvc) {
  // The table is static and shared by all parsers, so one Primary parser fills it and later ones
  // find SpecLen set.
  if (Primary && !SpecLen) InitTokenTable();
}

// The walk starts at row 1 because the default row has the same kind, TT_NONE, as the row that
// ends the table. A new row therefore has to go between those two, and its kind must be below
// kTokenKinds, the size of SpecIndex.
void ExpParser::InitTokenTable() {
  for (int32_t i = 0; i < kTokenKinds; i++) SpecIndex[i] = -1;
  int32_t row = 1;
  for (; Spec[row].Kind; row++) {
    TokenSpec& entry = Spec[row];
    SpecIndex[entry.Kind] = row;
    // A row without the operator keeps class 0. An operand parsed with minimum 0 therefore stops
    // at such a token if the row is marked L.
    if (entry.Unary) entry.UnaryClass = GetOperatorPrecedence(entry.Unary);
    if (entry.Binary) entry.BinaryClass = GetOperatorPrecedence(entry.Binary);
  }
  // Set last, because GetTokenSpec answers with the default row as long as this is 0.
  SpecLen = row;  // the rows read plus the default row
}

// A kind without a row gets row 0, whose operator fields are all 0, so callers can read the answer
// without testing for failure. The reference is to the shared table itself, not to a copy.
TokenSpec& ExpParser::GetTokenSpec(uint32_t kind) {
  // Before the table is built every index would read as row 0 anyway.
  if (!SpecLen || kind >= (uint32_t)kTokenKinds || SpecIndex[kind] < 0) return Spec[0];
  return Spec[SpecIndex[kind]];
}

// For these three, 0 means that the token has no such role.
OPERATOR ExpParser::GetUnary(uint32_t kind) { return (OPERATOR)GetTokenSpec(kind).Unary; }
OPERATOR ExpParser::GetBinary(uint32_t kind) { return (OPERATOR)GetTokenSpec(kind).Binary; }
OPERATOR ExpParser::GetCommand(uint32_t kind) { return (OPERATOR)GetTokenSpec(kind).Command; }

// ---------------------------------------------------------- expressions

int ExpParser::ComparePrec(int32_t minimum) {
  const TokenSpec& row = GetTokenSpec(GetType());
  // Decides whether the operator at the current token still belongs to the operand being parsed. A
  // higher class always does; an equal one does just for rows marked R, which is what groups them
  // from the right.
  if (row.BinaryClass > minimum) return 1;
  return row.BinaryClass == minimum && row.Left == 0;
}

// Reads one operand with ParseT, then lets each following operator that passes ComparePrec wrap
// what the tree holds so far. The recursion for a right operand passes that operator's class as
// the minimum, so weaker operators are left to the loop of an outer call. Callers that want a
// whole expression pass 0.
void ExpParser::ParseE(Tree& tree, int32_t minimum) {
  if (ErrorActive()) return;
  // Nested brackets and operands recurse through here, so this bounds the use of the native stack.
  // It is tested before Depth is raised, and the early return has nothing to undo.
  if (Depth >= kMaxExpressionDepth) {
    ZelkError(ERR_STACK_OVERFLOW);
    return;
  }
  Depth++;
  ParseT(tree);
  while (!ErrorActive() && ComparePrec(minimum)) {
    const TokenSpec& row = GetTokenSpec(GetType());
    switch (row.Binary) {
      case 0:
        ZelkError(ERR_SYNTAX_ERROR);
        break;
      case OP_DCOLUMN:
        // The left side of "::" must still be a bare name, because ParseDCOLUMN reads the class ID
        // straight from the node.
        if (tree.GetType() == TREE_NAME)
          ParseDCOLUMN(tree, row);
        else
          ZelkError(ERR_MUST_BE_NAME);
        break;
      case OP_DELIMITER:
        // This return skips the end of the function, so Depth is lowered here as well. The
        // delimiter stays the current token, and the caller decides whether it is the one
        // expected.
        Depth--;
        return;
      case OP_QMARK:
        ParseQMARK(tree);
        break;
      default:
        ParseDefE(tree, row);
        break;
    }
  }
  Depth--;
}

// A constant or a name becomes a leaf and is stepped over at the end. DefaultParsing moves through
// the tokens itself, so that case returns instead of reaching the last GetToken.
void ExpParser::ParseT(Tree& tree) {
  if (ErrorActive()) return;
  switch (GetType()) {
    case TT_CONSTANT:
      tree.SetNode(GetValue());
      break;
    case TT_NAME:
      tree.SetNode(GetName());
      break;
    case TT_CONSTTREE:
      if (GetTree()) {
        // The copy is code of the line it is used on, not of the "#define".
        const uint16_t line = tree.GetDebug();
        // The line was read before this assignment because the assignment replaces the node. The
        // stored tree is copied, so the same constant can be used again elsewhere.
        tree = *GetTree();
        TakeLine(tree, line);
      }
      break;
    default:
      DefaultParsing(tree);
      return;
  }
  GetToken();
}

// The new node gets the current line and its parent. When the tree refuses it, it is deleted here
// and the answer is null, so callers have nothing to free and simply stop.
Tree* ExpParser::AddChild(Tree& tree) {
  Tree* child = new Tree((uint16_t)GetLineNumber(), &tree);
  if (!child) return nullptr;
  if (!tree.Add(child)) {
    delete child;
    return nullptr;
  }
  return child;
}

void ExpParser::ExpectClosing(uint32_t closing) {
  // After an earlier error a missing bracket is just a consequence, so it is not reported again.
  if (ErrorActive()) return;
  if (GetType() == closing)
    GetToken();
  else
    ZelkError(ERR_LOST_ERROR, ClosingTokenText(closing));
}

// Starts with the opening bracket as the current token. "(a, b)" gives two children and "()" none.
// Each child is parsed with minimum 0, and the comma, being a delimiter, ends it.
void ExpParser::ParseList(Tree& tree, uint32_t closing) {
  GetToken();
  if (GetType() != closing) {
    for (;;) {
      Tree* child = AddChild(tree);
      if (!child) return;
      ParseE(*child, 0);
      // Anything but a comma leaves the loop; ExpectClosing then tells a proper end from a missing
      // bracket.
      if (ErrorActive() || GetType() != TT_COMA) break;
      GetToken();
      // A comma promises another element, so "(a,)" is an error and does not add an empty child.
      if (GetType() == closing || GetType() == TT_END) {
        ZelkError(ERR_SYNTAX_ERROR);
        return;
      }
    }
  }
  ExpectClosing(closing);
}

// Handles a token that starts an operand but is not a plain leaf. The order of the tests matters:
// keywords go first, then tokens that cannot start an operand, then delimiters, and what remains
// is a prefix operator or an opening bracket.
void ExpParser::DefaultParsing(Tree& tree) {
  const uint32_t kind = GetType();
  const TokenSpec& row = GetTokenSpec(kind);
  // Both tests are ranges, so they depend on the order of the token kinds and of the command
  // codes. KWD_FIRST itself is outside, KWD_THIS inside.
  if ((kind >= TT_KW_TYPEOF && kind <= TT_KW_HANDLER) ||
      (row.Command > KWD_FIRST && row.Command <= KWD_THIS)) {
    ParseC(tree);
    return;
  }
  if (row.Command) {
    ZelkError(ERR_SYNTAX_ERROR);
    // Steps over the misplaced keyword, so that parsing does not meet the same token again.
    GetToken();
    return;
  }
  if (!row.Unary) {
    ZelkError(ERR_SYNTAX_ERROR);
    return;
  }
  // The tree stays empty and the delimiter is not consumed. This is not an error here, since an
  // empty expression may be allowed; ParseDefE rejects it where an operand is required.
  if (row.Unary == OP_DELIMITER) return;
  tree.SetNode((OPERATOR)row.Unary);
  // An opening bracket in this position takes a whole list up to its closing partner.
  if (row.Closing) {
    ParseList(tree, row.Closing);
    return;
  }
  GetToken();
  // The operand takes in operators that bind tighter than the prefix operator; weaker ones remain
  // for the loop that called ParseT, and they then apply to the finished prefix expression.
  if (Tree* child = AddChild(tree)) ParseE(*child, row.UnaryClass);
}

void ExpParser::ParseDefE(Tree& tree, const TokenSpec& row) {
  // What was parsed so far becomes the first child and this node becomes the operator. For "a + b"
  // the tree holds a, a moves down, the node turns into OP_ADD, and b is added as the second
  // child.
  tree.MoveDown((uint16_t)GetLineNumber());
  tree.SetNode((OPERATOR)row.Binary);
  if (row.Closing) {
    // An index takes exactly one expression, so in "a[b, c]" the comma stops ParseE and
    // ExpectClosing reports the missing bracket. A call takes a list.
    if (row.Binary == OP_SQ) {
      GetToken();
      if (Tree* child = AddChild(tree)) ParseE(*child, 0);
      ExpectClosing(row.Closing);
    } else {
      ParseList(tree, row.Closing);
    }
    return;
  }
  GetToken();
  Tree* child = AddChild(tree);
  if (!child) return;
  // The operator's own class is the minimum, which together with ComparePrec gives the grouping:
  // in "a - b - c" the child ends after b, and the second minus is taken by the caller's loop.
  ParseE(*child, row.BinaryClass);
  // For "a + ;" ParseT meets a delimiter and leaves the child empty without complaint, so the
  // missing operand has to be caught here.
  if (child->GetType() == TREE_EMPTY) ZelkError(ERR_SYNTAX_ERROR);
}

// The finished node has three children: the condition moved down from the tree, then the two
// choices.
void ExpParser::ParseQMARK(Tree& tree) {
  tree.MoveDown((uint16_t)GetLineNumber());
  tree.SetNode(OP_QMARK);
  GetToken();
  if (!ParseOperandThen(tree, TT_COLUMN, ":")) return;
  // Minimum 0 lets the last choice reach to the next delimiter, so in "a ? b : c ? d : e" the
  // second choice expression lies inside the third child of the first.
  if (Tree* child = AddChild(tree)) ParseE(*child, 0);
}

// True means that the operand was parsed and the separator stepped over, so the next operand
// starts at the current token. The text serves the error message alone.
bool ExpParser::ParseOperandThen(Tree& tree, uint32_t separator, const char* text) {
  Tree* child = AddChild(tree);
  if (!child) return false;
  ParseE(*child, 0);
  if (ErrorActive()) return false;
  if (GetType() != separator) {
    ZelkError(ERR_LOST_ERROR, text);
    return false;
  }
  GetToken();
  return true;
}

// Turns what follows "::" into a plain name token, so that ParseT can later read it like any other
// name. Accepted are a name, a string constant and an operator that names a method. On false the
// error has been reported.
bool ExpParser::TakeScopedName() {
  const uint32_t kind = GetType();
  if (kind == TT_NAME) return true;
  if (kind == TT_CONSTANT) {
    Variable& value = GetValue();
    String* text = value.GetType() == ZV_STRING ? value.GetString() : nullptr;
    if (!text) {
      ZelkError(ERR_SYNTAX_ERROR);
      return false;
    }
    // The string is entered by its length, and a string without data is read as an empty name.
    SetName(GetNameID(text->GetData() ? text->GetData() : "", text->GetLen()));
    SetType(TT_NAME);
    return true;
  }
  const TokenSpec& row = GetTokenSpec(kind);
  // A token with neither a prefix nor an infix role cannot name an operator method.
  if (!row.Unary && !row.Binary) {
    ZelkError(ERR_MUST_BE_NAME);
    return false;
  }
  // "()" and "[]" are two tokens; the pair names one operator method.
  if (kind == TT_LPAREN || kind == TT_LBRACKET) {
    const uint32_t closing = kind == TT_LPAREN ? TT_RPAREN : TT_RBRACKET;
    if (GetToken() != closing) {
      ZelkError(ERR_SYNTAX_ERROR);
      return false;
    }
    // The current token is now the closing bracket. It is turned into the name, so stepping over
    // it later leaves the whole pair behind.
    SetName(kind == TT_LPAREN ? kCallOperatorID : kIndexOperatorID);
  }
  // Other operator tokens must bring their own name ID; 0 means that there is none to look up.
  if (!GetName()) {
    ZelkError(ERR_SYNTAX_ERROR);
    return false;
  }
  SetType(TT_NAME);
  return true;
}

void ExpParser::ParseDCOLUMN(Tree& tree, const TokenSpec& row) {
  // Read before the tree is changed, because MoveDown takes this node away to a child.
  const uint16_t className = (uint16_t)tree.Node().GetLong();
  if (GetToken() == TT_INVERS) {
    if (GetToken() != TT_NAME) {
      ZelkError(ERR_MUST_BE_NAME);
      return;
    }
    // The name after "~" has to repeat the class, so "A::~A" passes and "A::~B" does not. The
    // resulting node has the class name as its one child.
    if (GetName() != className) {
      ZelkError(ERR_SYNTAX_ERROR);
      return;
    }
    tree.MoveDown((uint16_t)GetLineNumber());
    tree.SetNode(OP_DESTRUCTOR);
    GetToken();
    return;
  }
  // Done before MoveDown, so a name that is refused leaves the tree as it was.
  if (!TakeScopedName()) return;
  tree.MoveDown((uint16_t)GetLineNumber());
  Tree* member = AddChild(tree);
  if (!member) return;
  tree.SetNode(OP_DCOLUMN);
  // TakeScopedName has set the token to TT_NAME, so this reads the member as a leaf. Operators no
  // tighter than "::" stay for the caller.
  ParseE(*member, row.BinaryClass);
}

// ------------------------------------------------------ errors, keywords

void ExpParser::ParseC(Tree&) { GetToken(); }

void ExpParser::TryRecoverError() {
  if (!ErrorActive()) return;
  GoBack();
  // The status must change before the loop: with the old error still active, the test at its end
  // would stop it after one token.
  SetErrorStatus(kRecoveryMode);
  for (;;) {
    const ZELK_TOKEN_TYPE kind = GetToken();
    // The token that ends the search stays current for the caller. TT_END is in the list so that
    // text without any of the others still ends the loop.
    if (kind == TT_RPAREN || kind == TT_SEMICOL || kind == TT_RBRACE || kind == TT_END) break;
    if (ErrorActive()) break;
  }
}

void ExpParser::PrintErrorPosition() {
  // Names are cut so that the whole position fits the work area of one
  // report, whatever a host passes as file or function name.
  char area[kErrorPositionLength];
  // Counts the characters written, without the terminator, so it stays at most one below the size
  // of the area.
  int used = 0;
  auto add = [&](const char* format, const char* text) {
    if (used >= (int)sizeof area - 1) return;
    int n = snprintf(area + used, sizeof area - used, format, text);
    // snprintf answers with the length the text needed, not what it wrote. With 10 bytes left and
    // 15 characters to write, 9 are stored and used grows by 9.
    if (n > 0) used += n < (int)sizeof area - used ? n : (int)sizeof area - 1 - used;
  };
  const char* file = GetFileName();
  if (file && *file) add("Zelk File: '%.96s',  ", file);
  // The line of the Token contract already counts the text's first line;
  // the source is searched by the line within the text.
  const int32_t current = GetCurLine();
  // The function name stands in for a missing file, and is added as well when there is no line. A
  // line of -1 means that no position is known, so the report ends after the name.
  if (current == -1 || !file || !*file) {
    const char* function = _GetCurrentFunctionName();
    add("Zelk Function: '%.96s',  ", function ? function : "UNKNOWN");
    if (current == -1) {
      ErrorEx.AddData(area, used);
      return;
    }
  }
  char number[16];
  // Lines are counted from 0 inside and shown from 1. The number is printed to text first because
  // add takes strings.
  snprintf(number, sizeof number, "%d", (int)(current + 1));
  add("Line: %s,  ", number);
  ErrorEx.AddData(area, used);

  const char* src = GetSrc();
  const int32_t length = GetSrcLen();
  const int32_t line = current - GetFirstLine();
  if (!src || line < 0) return;
  int32_t start = 0;
  for (int32_t feeds = 0; feeds < line; start++) {
    if (start >= length || !src[start]) return;
    if (src[start] == '\n') feeds++;
  }
  int32_t end = start;
  // Either kind of line break ends the shown part, as do the end of the text and the limit on its
  // length.
  while (end < length && end - start < kMaxShownSourceLine && src[end] && src[end] != '\r' &&
         src[end] != '\n')
    end++;
  ErrorEx.AddData(src + start, end - start);
}
