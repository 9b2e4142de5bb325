// GlueLayout: the glue pairs of one resizable window and their layout.
//
// A script window keeps its controls in place by glue pairs (GlueRules.h):
// each pair has two sides, "this" (a child control) and "that" (another
// child, or the window's own client area), and each side remembers the
// rectangle it had when the pair was made beside the one it has now.
// Control sides read a child's restored rectangle in the window's client
// coordinates; client sides read (0, 0, width, height). When the window's
// size changes the pairs are applied in the order they were added, in
// passes, until a pass moves nothing; a layout that still moves something
// in its 10th pass stops there and reports that it did not settle.
//
// The window's minimum client size is the largest client size seen when a
// pair was added; it only grows while the layout lives. A top-level window
// restored below it is not laid out (state 1), and its minimum tracking
// size follows from it.
//
// The window class owns one GlueLayout and hands it its messages
// (OnSize, OnGetMinMaxInfo); pairs of windows that are gone are skipped.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "GlueRules.h"

namespace gui {

enum GlueState {
  kGlueSettled = 0,      // the last layout came to rest (or none was needed)
  kGlueBelowMinimum = 1, // the last restore was below the minimum; nothing laid out
  kGlueUnsettled = 2,    // the last layout still moved a control in its 10th pass
};

const int kGlueMaxPasses = 10;

class GlueLayout {
 public:
  explicit GlueLayout(HWND window = 0) : window_(window) {}

  // The window whose children the pairs tie (set once its handle exists).
  void SetWindow(HWND window) { window_ = window; }
  HWND Window() const { return window_; }

  // A pair between the children with these ids (this id taken as a signed
  // 16-bit value; that id -1 for the client area). FALSE, adding nothing,
  // when either child is missing or is no WS_CHILD window.
  bool AddPair(int thisId, int thatId, uint16_t relation, bool proportional);
  // The same by windows; `that` 0 stands for the client area.
  bool AddPairOfWindows(HWND thisWindow, HWND thatWindow, uint16_t relation, bool proportional);
  // Adds the pairs of a "GLUE" (fixed) or "GLUE_PROP" (proportional)
  // resource, in order, up to its first relation 0; answers how many were
  // added (records naming missing children add nothing).
  int AddRecords(const uint8_t* bytes, size_t length, bool proportional);

  // Removes the first pair whose sides have these windows (that 0: the
  // client area).
  bool RemovePair(HWND thisWindow, HWND thatWindow);
  void RemoveAllPairs() { pairs_.clear(); }
  // Every side of the old window takes the new one, whose rectangles stay
  // as they were; FALSE (nothing changed) unless the new window is an
  // existing child of the window.
  bool ReplaceWindow(HWND oldWindow, HWND newWindow);

  // The splitter frame being dragged, or 0: its pairs take its new place
  // as their baseline instead of moving it.
  void SetDraggedFrame(HWND frame) { dragged_ = frame; }

  // Runs passes until one moves nothing, at most kGlueMaxPasses; answers
  // the state (settled or unsettled) it leaves.
  GlueState Layout();
  // One pass over the pairs in order: whether any of them moved a window.
  bool LayoutPass();

  // WM_SIZE after the default processing: lays out unless there are no
  // pairs, the window was minimised, or a top-level window was restored
  // below its minimum client size; then invalidates the window and, with
  // WS_CLIPCHILDREN, has the children with scroll bars redraw their frames.
  void OnSize(UINT type, int width, int height);
  // WM_GETMINMAXINFO: the minimum tracking size from the minimum client
  // size, when there are pairs and the client area is not empty.
  void OnGetMinMaxInfo(MINMAXINFO* info) const;

  GlueState State() const { return state_; }
  int MinClientWidth() const { return minWidth_; }
  int MinClientHeight() const { return minHeight_; }
  size_t PairCount() const { return pairs_.size(); }

 private:
  struct Side {
    HWND window;      // the control, or the layout's window for a client side
    bool client;      // reads the client area instead of the window rectangle
    GlueRect initial; // where the side was when the pair was made
    GlueRect current; // where it was at the last read
  };
  struct Pair {
    Side self;
    Side other;
    uint16_t relation;
    bool proportional;
  };

  static GlueRect Read(const Side& side);
  static bool Write(const Side& side, const GlueRect& rect);
  bool Apply(Pair& pair);

  HWND window_;
  std::vector<Pair> pairs_;
  int minWidth_ = 0;
  int minHeight_ = 0;
  GlueState state_ = kGlueSettled;
  HWND dragged_ = 0;
};

// Moves the window with its width and height raised to the minimum
// tracking size its WM_GETMINMAXINFO gives.
BOOL MoveWindowClamped(HWND window, int x, int y, int width, int height, BOOL repaint);

// The bytes of the resource of that name and type in the module, or
// nothing (FALSE) when either name is missing or there is no such resource.
bool LoadResourceBytes(HMODULE module, const char* name, const char* type, std::string& out);

}  // namespace gui
