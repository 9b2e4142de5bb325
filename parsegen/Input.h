// Input<T, S>: a reader over a private copy of a text, with line tracking.
//
// Five fields: the text (an S, copied whole, so the caller's text may change
// or die while it is read), its length at construction, the index of the
// next character, and two marks (-1 when unset) that the scanners use to
// remember and return to a position: the first mark holds the end of the
// longest match found so far, the second the start of the current token.
// Lines and columns are not kept up to date while reading; they are counted
// from the start when an error needs them, which keeps reading a plain index
// increment.
#pragma once

#include <stdint.h>

#include "exception_base.h"

template <class T, class S>
class Input {
 public:
  class class_exception : public exception_base {
   public:
    class_exception(int32_t code, int32_t value) : exception_base(code), value(value) {}
    const char* GetMessageText() const override {
      switch (code) {
        case 1: return FormatMessage("End of input (%d)", static_cast<int>(value));
        case 2: return FormatMessage("%s", "Buffer initialization fail.");
        case 3: return FormatMessage("%s", "Line delimiter not defined.");
        default: return UndefinedCode(code);
      }
    }
    int32_t value;  // the position, for code 1
  };

  enum : int { kLineFeed = 10, kCarriageReturn = 13 };

  Input() : end(0), pos(0), firstMark(-1), secondMark(-1) {}
  explicit Input(const S& source) : text(source), end(source.Length()), pos(0), firstMark(-1), secondMark(-1) {}

  // Starts over on a copy of another text.
  void Load(const S& source) {
    text = source;
    end = text.Length();
    pos = 0;
    firstMark = -1;
    secondMark = -1;
  }

  bool AtEnd() const { return pos >= end; }

  T GetChar() {
    if (pos >= end) throw class_exception(1, pos);
    return text.Data()[pos++];
  }

  // Appends line n (counted from 0) to out, or for n < 0 the line that holds
  // the reading position; a trailing carriage return is dropped. The
  // position is unchanged afterwards, also when the line does not exist.
  void GetLine(S& out, int32_t n) {
    int32_t saved = pos;
    try {
      if (n < 0) {
        bool onLineFeed = false;
        while (pos > 0) {
          --pos;
          if (text.Data()[pos] == kLineFeed) {
            onLineFeed = true;
            break;
          }
        }
        if (onLineFeed) ++pos;
      } else {
        pos = 0;
        for (int32_t k = 0; k < n; ++k) {
          while (pos < end && text.Data()[pos++] != kLineFeed) {
          }
        }
      }
      T ch = GetChar();
      while (ch != kLineFeed) {
        out.Append(1, ch);
        if (pos >= end) break;
        ch = GetChar();
      }
    } catch (...) {
      pos = saved;
      throw;
    }
    if (out.Length() > 0 && out.Data()[out.Length() - 1] == kCarriageReturn) out.SetLength(out.Length() - 1);
    pos = saved;
  }

  // Line (from 1) and column (from 0) of the reading position.
  void GetLineCol(int32_t& line, int32_t& column) const {
    line = 1;
    column = 0;
    int32_t upTo = pos < end ? pos : end;
    for (int32_t i = 0; i < upTo; ++i) {
      if (text.Data()[i] == kLineFeed) {
        ++line;
        column = 0;
      } else {
        ++column;
      }
    }
  }

  S text;              // private copy of the text
  int32_t end;         // length of the text when it was loaded
  int32_t pos;         // index of the next character, 0 <= pos <= end
  int32_t firstMark;   // end of the longest accepted match, -1 unset
  int32_t secondMark;  // start of the current token, -1 unset
};
