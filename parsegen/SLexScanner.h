// SLexScanner: a longest-match tokenizer that runs from fixed tables.
//
// It reads the shared input of its owner (the rules text readers run
// several tokenizers one after another over one text), so line numbers
// count from the start of the whole text. It owns only its exact-keyword
// table, filled from the record at construction; the tables themselves are
// constant data shared by every reader, which makes a tokenizer cheap to
// create per reading.
#pragma once

#include <stdint.h>

#include "CExactReTable.h"
#include "CHashTable.h"
#include "CLexToken.h"
#include "CReSet.h"
#include "SDFA_DATA.h"

class SLexScanner {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t line, int32_t column, const char* text = nullptr, int32_t length = -1);
    const char* GetMessageText() const override;
    int32_t line;    // from 1
    int32_t column;  // from 0
    char text[kErrorLineTextMax + 1];  // the current line (code 1)
  };

  enum { kSyntax = 1, kUnexpectedEnd = 2 };

  // symbols serves the id flag and may be null for tables without it.
  SLexScanner(const SDFA_DATA& record, CIndexedHashTable* symbols, text_input* input);

  void NextToken(CLexToken& token);
  // Returns to the start of the last token, so that it is read again.
  void Unget() { input->pos = input->secondMark; }
  bool ApplyAction(string_t<char>& lexeme, CLexToken& token);

  text_input& Reader() { return *input; }

 private:
  SLexScanner(const SLexScanner&) = delete;
  SLexScanner& operator=(const SLexScanner&) = delete;

  int32_t lastRule;
  unsigned char current;
  unsigned char stateCount;
  const TABLE_LINE* table;
  const int32_t* fare;
  const SDFA_DATA* record;
  CExactReTable exact;
  CIndexedHashTable* symbols;
  text_input* input;
};

// The text of the line holding the reading position (empty when the
// position lies behind a final line feed), cut to the error text size.
string_t<char> CurrentLineText(text_input& input);
