// ZEdit: the programmer's edit.
//
// A ZEdit is a GEdit that takes over the window of an edit item of an open
// script window and makes a small source-code editor of it. Only its
// script class builds one: the native object is not made by the item
// factory, and it lives as long as its script object wants it, not as long
// as its window (a window destroyed first leaves the object without one).
//
// Behind the GEdit fields it keeps, in this order:
//   lineHeight     the height of "W" in the edit's font, measured at every
//                  WM_SETFONT (1 when it cannot be measured, 0 before the
//                  first);
//   previousFont   the font the edit showed before SetFont, put back when
//   createdFont    the font SetFont made is deleted;
//   backBrush, textColor, backColor
//                  the colours the window answers the edit's colour
//                  requests with (it is in the window's custom-control
//                  list);
//   notify         1 while the script is told of editing events;
//   window         the script window the edit lies on, null once the edit's
//                  window is gone;
//   busy           the depth of the edit's own message processing;
//   deletePending  the script let go of the object while it was busy: it
//                  is deleted when its window is destroyed (or, when that
//                  happens inside its own processing, when the outermost
//                  message ends).
//
// The script is told through its message handlers: 0x10033 after a typed
// character (not Escape), 0x10034 for Escape, 0x10035 after a key or the
// left button was released and after Enter was processed, 0x10036 after
// painting.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "EDIT.h"
#include "WND.h"

class ZEdit : public GEdit, public GWndColouredItem {
 public:
  // The messages the script object is sent.
  static const int32_t kCharTyped = 0x10033;
  static const int32_t kEscapeTyped = 0x10034;
  static const int32_t kCaretMayMove = 0x10035;
  static const int32_t kPainted = 0x10036;

  // Builds the edit on item `id` of the window: GUI error 0 when the
  // window has no window, 11 ("ID = n") when it has no such item, 12
  // ("ID = n") when the item is no edit, core error 1 when the object
  // cannot be allocated; null after an error.
  static ZEdit* Build(int32_t id, GWnd& window);
  ~ZEdit() override;

  // Joins the script object that built the editor and owns it.
  void JoinOwner(Variable* object);
  // Deletes the object at once, or, while it is busy, marks it to be
  // deleted when its window is destroyed.
  void DeleteFromScript();

  // ---- what the script class does
  bool DeleteLine(int32_t line);
  void DeleteSubText(int32_t start, int32_t end);
  bool DeleteSelection();
  // The text from start to end; false (and nothing) when end < start.
  bool GetSubText(int32_t start, int32_t end, std::string& text) const;
  // The rectangle of a visible line; all zero for another line. False
  // when lineHeight is 0.
  bool GetRectOfLine(int32_t line, RECT& rect);
  void SetCaretNotify(bool on) { notify = on ? 1 : 0; }
  // Face (cut to 31 characters), point size, style bits (bold 1, italic 2,
  // underline 4, strike-out 8), text colour, character set; whether the
  // font was made.
  bool SetFont(const char* face, double size, int style, COLORREF color, int charSet);
  void SetBgColor(COLORREF color);

  int32_t LineHeight() const { return lineHeight; }
  COLORREF TextColor() const { return textColor; }
  COLORREF BackColor() const { return backColor; }
  int Notify() const { return notify; }
  int Busy() const { return busy; }
  bool DeletePending() const { return deletePending != 0; }
  GWnd* Window() const { return window; }

  // The window's colour request for the edit.
  HBRUSH SetItemColours(HDC dc) override;

  // The word-break procedure the edit is given: word characters are
  // letters, digits, '_' and bytes from 0x80.
  static int CALLBACK WordBreak(LPSTR text, int current, int count, int code);
  // Starts the procedure's offset again (1), as for a new process.
  static void ResetWordBreakOffset();
  static bool IsWordChar(unsigned char c);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void PostNcDestroy() override;

 private:
  ZEdit();
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The script object's handler of the message, the registers set aside.
  void Tell(int32_t message, bool withArguments = true);
  void PostToParent(UINT message, WPARAM wParam, LPARAM lParam);
  void NotifyChange();
  void IndentBlock(bool outdent);
  void Enter();
  void MeasureLineHeight(HFONT font);
  // Selects a range and replaces it, undoable, without notifications.
  void ReplaceRange(int start, int end, const std::string& text);
  std::string LineText(int line) const;
  void ReleaseWindow();
  // Whether the script object that built the editor still names it (a
  // GEdit object joined later takes the join, not the ownership).
  bool HeldByOwner() const;

  int32_t lineHeight;
  HFONT previousFont;
  HFONT createdFont;
  HBRUSH backBrush;  // a solid brush of backColor (the part's own bgBrush stays unused)
  COLORREF textColor;
  COLORREF backColor;
  int notify;
  GWnd* window;
  int busy;
  int deletePending;
  int deleteWhenIdle;  // the window went while busy and pending: delete at the end
  int32_t ownerID;     // the ID of the script object that built the editor
};
