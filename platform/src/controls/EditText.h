// The text model of the edit control: the text, the selection, the lines as
// they are shown and one step of undo, without any window.
//
// The text is Windows-1252 bytes; CR LF is the only line break. The lines
// are recomputed by Layout from the metrics of the edit's font, which is
// monospaced: every character but a tab advances CharWidth pixels, a tab
// advances to the next tab stop. With a wrap width a paragraph is broken
// after the last blank that fits (blanks stay at the end of their line), or
// inside a word that is wider than the whole line. A position at the join
// of two wrapped lines belongs to the second.
//
// The selection is an anchor and a caret; Start/End answer them in order.
// Undo keeps the text and selection before the last change; Undo swaps them
// with the current ones, so a second Undo redoes.
#ifndef ZELK_PLATFORM_CONTROLS_EDITTEXT_H
#define ZELK_PLATFORM_CONTROLS_EDITTEXT_H

#include <string>
#include <vector>

namespace zk::controls {

struct EditLine {
  int Start;        // position of the line's first character
  int Length;       // characters shown, without the line break
  int BreakLength;  // 2 after a CR LF, 0 after a wrap or at the end
};

struct EditMetrics {
  int CharWidth = 6;              // pixels of every character but a tab
  int WrapWidth = 0;              // pixels a line may take; 0: no wrapping
  std::vector<int> TabStops;      // pixels, ascending; the last spacing repeats
  int DefaultTab = 48;            // spacing of tab stops when none are given
  bool Multiline = false;         // a single-line text is one line whatever it holds
};

class EditText {
 public:
  EditText() { Layout(Metrics_); }

  const std::string& Text() const { return Text_; }
  int Length() const { return (int)Text_.size(); }
  int Anchor() const { return Anchor_; }
  int Caret() const { return Caret_; }
  int Start() const { return Anchor_ < Caret_ ? Anchor_ : Caret_; }
  int End() const { return Anchor_ < Caret_ ? Caret_ : Anchor_; }
  bool HasSelection() const { return Anchor_ != Caret_; }

  // Replaces the whole text; the selection goes to the start and undo is
  // forgotten.
  void SetText(const std::string& text);
  // Clamps both ends to the text and moves them off the middle of a CR LF.
  void Select(int anchor, int caret);
  // Replaces the selection with `insert`; the caret ends after it. With
  // `undoable` the state before becomes the undo step, unless `typing` and
  // the last change was typing that ended where this one starts (a run of
  // typed characters is one step).
  void ReplaceSelection(const std::string& insert, bool undoable, bool typing = false);
  bool CanUndo() const { return CanUndo_; }
  void EmptyUndo() { CanUndo_ = false; Typing_ = false; }
  // Swaps the current text and selection with the undo step; false when
  // there is none.
  bool Undo();
  // Ends a run of typing (the caret moved, or another change came).
  void BreakTyping() { Typing_ = false; }

  // Lines.
  void Layout(const EditMetrics& metrics);
  const EditMetrics& Metrics() const { return Metrics_; }
  int LineCount() const { return (int)Lines_.size(); }
  const EditLine& Line(int index) const { return Lines_[index]; }
  int LineOf(int position) const;
  // Pixels from the line's start to the position (which lies in the line).
  int XOf(int line, int position) const;
  // The position in the line nearest to x pixels from its start.
  int PositionAt(int line, int x) const;
  // Pixels the whole line takes.
  int LineWidth(int line) const { return XOf(line, Lines_[line].Start + Lines_[line].Length); }

  // Word moves without a word-break procedure: blanks separate words.
  int WordLeft(int position) const;
  int WordRight(int position) const;

 private:
  int Advance(int x, char c) const;
  int Clamp(int position) const;

  std::string Text_;
  int Anchor_ = 0;
  int Caret_ = 0;
  std::vector<EditLine> Lines_;
  EditMetrics Metrics_;
  // The undo step.
  bool CanUndo_ = false;
  bool Typing_ = false;  // the last change was typing that ended at the caret
  std::string UndoText_;
  int UndoAnchor_ = 0;
  int UndoCaret_ = 0;
};

}  // namespace zk::controls

#endif
