/*
 * Edits a byte string, keeps a caret and an anchor in it, and cuts it into lines for display.
 * SetText, ReplaceSelection and Undo change the text and each ends in Layout, because the lines
 * hold offsets into the text and go stale as soon as it changes. LineOf, XOf and PositionAt
 * translate between offsets, lines and pixels from those lines; the last two index them unchecked,
 * so the line must be below LineCount. Advance is the one measure of width behind wrapping, XOf
 * and PositionAt, which keeps the three in agreement.
 */
#include "controls/EditText.h"

#include <algorithm>

namespace zk::controls {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
}  // namespace

// A negative position means the end of the text, not its start, so Select(0, -1) selects
// everything.
int EditText::Clamp(int position) const {
  if (position < 0 || position > Length()) position = Length();
  // Never between the CR and the LF of a line break.
  if (position > 0 && position < Length() && Text_[position - 1] == '\r' && Text_[position] == '\n') --position;
  return position;
}

void EditText::SetText(const std::string& text) {
  Text_ = text;
  Anchor_ = Caret_ = 0;
  // Clearing the flag is enough to forget the step: Undo tests CanUndo_ before it touches the
  // saved text.
  CanUndo_ = Typing_ = false;
  Layout(Metrics_);
}

void EditText::Select(int anchor, int caret) {
  int a = Clamp(anchor), c = Clamp(caret);
  // Selecting what is already selected leaves a run of typing open; a real move ends it, so the
  // next typed character saves a new undo step.
  if (a != Anchor_ || c != Caret_) Typing_ = false;
  Anchor_ = a;
  Caret_ = c;
}

void EditText::ReplaceSelection(const std::string& insert, bool undoable, bool typing) {
  int start = Start(), end = End();
  if (undoable) {
    // Within a run the snapshot from its first character stays: after typing a, b and c one Undo
    // removes all three.
    if (!(typing && Typing_ && CanUndo_)) {
      UndoText_ = Text_;
      UndoAnchor_ = Anchor_;
      UndoCaret_ = Caret_;
      CanUndo_ = true;
    }
    // Typing over a selection does not open a run, so the character after it takes its own
    // snapshot.
    Typing_ = typing && start == end;
  } else {
    Typing_ = false;
  }
  Text_.replace((size_t)start, (size_t)(end - start), insert);
  Anchor_ = Caret_ = start + (int)insert.size();
  Layout(Metrics_);
}

bool EditText::Undo() {
  if (!CanUndo_) return false;
  // Text, anchor and caret must be swapped together, since the offsets are only valid in the text
  // they were saved with.
  std::swap(Text_, UndoText_);
  std::swap(Anchor_, UndoAnchor_);
  std::swap(Caret_, UndoCaret_);
  Typing_ = false;
  Layout(Metrics_);
  return true;
}

// Returns the x after c when c starts at x. For a tab beyond the last stop the final gap repeats:
// with stops 20 and 50 and x at 60 the spacing is 30, giving 50 + (10 / 30 + 1) * 30 = 80. A tab
// exactly on a stop moves on to the next one.
int EditText::Advance(int x, char c) const {
  if (c != '\t') return x + Metrics_.CharWidth;
  int previous = 0;
  for (int stop : Metrics_.TabStops) {
    if (stop > x) return stop;
    previous = stop;
  }
  int spacing = Metrics_.DefaultTab;
  if (Metrics_.TabStops.size() >= 2)
    spacing = Metrics_.TabStops.back() - Metrics_.TabStops[Metrics_.TabStops.size() - 2];
  else if (Metrics_.TabStops.size() == 1)
    spacing = Metrics_.TabStops[0];
  // Equal or descending stops would give a zero or negative spacing, which the division below
  // can't take.
  if (spacing <= 0) spacing = Metrics_.CharWidth;
  return previous + ((x - previous) / spacing + 1) * spacing;
}

void EditText::Layout(const EditMetrics& metrics) {
  Metrics_ = metrics;
  Lines_.clear();
  const int length = Length();
  if (!Metrics_.Multiline) {
    // Any CR LF in the text counts as ordinary characters of this one line.
    Lines_.push_back({0, length, 0});
    return;
  }
  int start = 0;
  while (true) {
    size_t found = Text_.find("\r\n", (size_t)start);
    int paragraphEnd = found == std::string::npos ? length : (int)found;
    // Break the paragraph [start, paragraphEnd) into shown lines.
    int lineStart = start;
    while (Metrics_.WrapWidth > 0 && lineStart < paragraphEnd) {
      int x = 0, fit = lineStart;
      while (fit < paragraphEnd) {
        int next = Advance(x, Text_[fit]);
        // Only a non-blank can overflow the line; blanks are taken in even past the wrap width.
        // With width 30 and 6 pixels a character, "abc defg" overflows at the e, the cut goes back
        // to just after the blank, and the lines are "abc " and "defg".
        if (next > Metrics_.WrapWidth && !IsBlank(Text_[fit])) break;
        x = next;
        ++fit;
      }
      if (fit >= paragraphEnd) break;
      int cut = fit;
      // Back to just after the last blank of the line, if there is one.
      int back = fit;
      while (back > lineStart && !IsBlank(Text_[back - 1])) --back;
      if (back > lineStart) cut = back;
      // Without this a character wider than the wrap width would leave lineStart where it is and
      // the loop would never end.
      if (cut == lineStart) cut = lineStart + 1;  // a line shows at least one character
      Lines_.push_back({lineStart, cut - lineStart, 0});
      lineStart = cut;
    }
    if (found == std::string::npos) {
      // Reached for an empty text too, and after a final CR LF, so there is at least one line and
      // the caret has a line to stand on.
      Lines_.push_back({lineStart, paragraphEnd - lineStart, 0});
      break;
    }
    Lines_.push_back({lineStart, paragraphEnd - lineStart, 2});
    start = paragraphEnd + 2;
  }
}

int EditText::LineOf(int position) const {
  if (position < 0) position = 0;
  if (position > Length()) position = Length();
  // The last line starting at or before the position.
  auto it = std::upper_bound(Lines_.begin(), Lines_.end(), position,
                             [](int p, const EditLine& line) { return p < line.Start; });
  // upper_bound finds the first line that starts after the position, so the one before it holds
  // it. This relies on Layout adding lines in ascending order of Start.
  return it == Lines_.begin() ? 0 : (int)(it - Lines_.begin()) - 1;
}

int EditText::XOf(int line, int position) const {
  const EditLine& l = Lines_[line];
  int x = 0;
  // A position past the shown characters, such as one after the line break, gives the width of the
  // whole line.
  int end = std::min(position, l.Start + l.Length);
  for (int i = l.Start; i < end; ++i) x = Advance(x, Text_[i]);
  return x;
}

int EditText::PositionAt(int line, int x) const {
  const EditLine& l = Lines_[line];
  int left = 0;
  for (int i = l.Start; i < l.Start + l.Length; ++i) {
    int right = Advance(left, Text_[i]);
    // The left half of a character answers the position before it, the right half the one after:
    // from 0 to 6 the middle is 3, so x = 2 gives i and x = 3 goes on to the next character.
    if (x < (left + right + 1) / 2) return i;
    left = right;
  }
  // A wrapped line ends before its last character's right edge: the caret
  // there would belong to the next line.
  int last = l.Start + l.Length;
  // BreakLength is 0 for the final line as well; the test for a following line tells a wrap from
  // the end of the text.
  if (l.BreakLength == 0 && line + 1 < LineCount() && last > l.Start) return last - 1;
  return last;
}

// Goes back over blanks and line breaks, then over the word before them: in "foo  bar" from 8 to
// 5, then from 5 to 0.
int EditText::WordLeft(int position) const {
  int p = std::min(std::max(position, 0), Length());
  while (p > 0 && (IsBlank(Text_[p - 1]) || Text_[p - 1] == '\r' || Text_[p - 1] == '\n')) --p;
  while (p > 0 && !IsBlank(Text_[p - 1]) && Text_[p - 1] != '\r' && Text_[p - 1] != '\n') --p;
  return p;
}

int EditText::WordRight(int position) const {
  int p = std::min(std::max(position, 0), Length());
  const int n = Length();
  // Standing on a line break, the move crosses it and any breaks right behind it, then stops at
  // the start of that line, even if the line begins with blanks.
  if (p < n && (Text_[p] == '\r' || Text_[p] == '\n')) {
    while (p < n && (Text_[p] == '\r' || Text_[p] == '\n')) ++p;
    return p;
  }
  while (p < n && !IsBlank(Text_[p]) && Text_[p] != '\r') ++p;
  while (p < n && IsBlank(Text_[p])) ++p;
  // The word and the blanks after it were passed in one move, from 0 to 5 in "foo  bar"; a CR
  // stops it, so the end of a line is a stop of its own.
  return p;
}

}  // namespace zk::controls
