// CLexScanner: the scanner that scripts and the LR parser read tokens from.
//
// It holds an automaton built from a lexical rules text (or read from an
// image) and a private copy of the text being read. Tokens are taken by the
// longest-match rule: the automaton runs as far as it can, and the reading
// position goes back to the end of the longest accepted match (the input's
// first mark), so the characters beyond it are read again for the next
// token. Besides the position the reading state is small: one token that
// can be given back, and one saved frame for speculative reading.
//
// Derived classes hook into the stream through `OnSkip` (text that makes
// no token) and `OnToken` (every token before it is returned).
//
// The image is a flat copy of the complete tables (every state, the
// actions, the keywords and the constants) in 32-bit little-endian fields,
// so a scanner read from an image needs no construction and no
// rules text. Images come from outside (serialized values), so the
// reader checks every count and length against the bytes that remain and
// every state number against the states the image holds before it changes
// anything.
#pragma once

#include <stdint.h>

#include "CDFA.h"
#include "CHashTable.h"
#include "CLexToken.h"
#include "string_t.h"

class CLexScanner {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t first = 0, int32_t second = 0, const char* text = nullptr,
                    int32_t length = -1);
    const char* GetMessageText() const override;
    int32_t first;   // a line, or a position
    int32_t second;  // a column or a position
    char text[kErrorLineTextMax + 1];  // the current line (code 1)
  };

  enum {
    kUnrecognized = 1,
    kEndOfInput = 2,
    kNoSymbolTable = 3,
    kBadPosition = 4,
    kEmptyScanner = 5,
    kBadImage = 6,
    kDoubleUnget = 7,
    kPopWithoutPush = 8,
  };

  CLexScanner();
  virtual ~CLexScanner();

  // Text of a match whose action makes no token.
  virtual void OnSkip(const string_t<char>& text);
  // Every token that GetToken makes, just before it is returned.
  virtual void OnToken(CLexToken& token);
  virtual int32_t GetImageSize();
  virtual void WriteImage(unsigned char*& cursor);
  // Reads an image from the bytes [cursor, end) and advances the cursor
  // past it; a damaged image is error 6 and leaves the scanner unchanged.
  virtual void ReadImage(const unsigned char*& cursor, const unsigned char* end);

  // Starts reading a copy of text; drops the symbol table and the frame.
  void LoadBuffer(const string_t<char>& text);
  // The same with a symbol table for the id flag; the frame is kept.
  void LoadBuffer(const string_t<char>& text, CIndexedHashTable* symbols);

  void GetToken(CLexToken& out);
  void UngetToken();
  bool ApplyAction(string_t<char>& lexeme, CLexToken& token);

  void PushState();
  void PopState();

  int32_t GetPos() const { return input.pos; }
  void SetPos(int32_t n);

  // Whether text splits completely into matches (single: is one match).
  bool Check(const string_t<char>& text, bool single);
  // Whether text is a beginning of the language (single: of one match).
  bool CheckPrefix(const string_t<char>& text, bool single);
  // Extends a beginning of one match by every forced character.
  bool ContinuePrefix(string_t<char>& text);

  // The first constant defined with the value, or null.
  const char* ConstName(int32_t value) const { return dfa.Constants().NameOf(value); }
  int32_t Size() const { return dfa.States().Count(); }
  double FillRatio() const { return dfa.States().FillRatio(); }

  CDFA& Dfa() { return dfa; }
  const CDFA& Dfa() const { return dfa; }
  text_input& Reader() { return input; }
  const CLexToken& LastToken() const { return lastToken; }
  CIndexedHashTable* SymbolTable() const { return symbols; }

 private:
  CLexScanner(const CLexScanner&) = delete;
  CLexScanner& operator=(const CLexScanner&) = delete;

  // Runs the automaton from the position as far as it goes, setting the
  // first mark behind each accepting step; answers the last step's result.
  int Scan();
  // Completes a lazily built automaton for the image; error 5 when empty.
  void RequireTables();

  CDFA dfa;
  CIndexedHashTable* symbols;  // filled by the id flag; not owned, may be null
  text_input input;            // the text being read
  int32_t ungetFlag;           // 1 when the last token is to be returned again
  CLexToken lastToken;         // the last token returned
  int32_t pushed;              // 1 while a frame is saved
  // The saved frame.
  int32_t savedUnget;
  CLexToken savedToken;
  int32_t savedPos;
};
