// GFrame: a raised or sunken frame on a window, and the splitter.
//
// The control paints itself (a GUIControl window): four one-pixel lines in
// system colours, by the frame's type ("dip" sunken, "bump" raised, empty
// painted as "bump") and whether it is a rim (a thin two-tone edge) or a
// full three-dimensional frame, always at least 4 x 4 pixels. A frame that
// is not draggable takes no mouse input at all, so clicks reach the window
// below it. A draggable frame is a splitter: a press captures the mouse,
// an outline inverted with the checkerboard follows the mouse along one
// axis on the screen (vertical frames move left and right, horizontal ones
// up and down), kept DragIndent pixels inside the parent's client area;
// the release moves the frame there, has the parent lay its glued items
// out again with the frame's new place as its baseline, and notifies the
// parent with code 1.
//
// The type is kept as the word itself (empty after another value),
// because the write-back gives it out as it was taken. The outline shown
// is remembered in the parent's client coordinates, its left -1 when none
// is shown, so that drawing it a second time takes it away again.
#pragma once

#include <windows.h>

#include "guictrl.h"

class GFrame : public GUIControl {
 public:
  GFrame();

  const char* GetFrmClassName() override;
  // The common part; Type "dip" or "bump" (another value is error 3 and
  // the type stays empty; none is no error), empty IsRim and IsDrag first
  // written FALSE into the description, both read as booleans (else error
  // 73 and FALSE); a draggable frame's indent from DragIndent, else 10.
  void SetRsc(Variable& description) override;
  // A frame has no window text.
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  // A frame described 3 pixels or less wide or high is made 4; then the
  // axis it moves along follows from its shape.
  void InitFromRsc(Variable& description) override;
  // The common fields, Type, IsRim, IsDrag and, for a draggable frame,
  // DragIndent.
  void GetRsc(Variable& description) override;

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

  // Where a drag to the screen point puts the frame: its rectangle in the
  // parent's client coordinates shifted along its axis by the distance
  // from the press, kept DragIndent away from the edges of a client area
  // of the given size, its size unchanged.
  RECT TrackedRect(POINT screen, int parentWidth, int parentHeight) const;
  // Brings a draggable frame that lies closer than its indent to the
  // edges of a client area of that size back inside, as a drag of length
  // 0 would; whether it moved.
  bool DragBack(int parentWidth, int parentHeight);

  bool IsVertical() const { return isVertical != 0; }
  bool IsDrag() const { return isDrag; }
  bool IsRim() const { return isRim; }
  int DragIndent() const { return dragIndent; }
  bool IsDragging() const { return dragging != 0; }
  // The outline shown now, in the parent's client coordinates (left -1:
  // none).
  RECT DragRect() const { return dragRect; }
  Variable& Type() { return type; }


  // The indent a draggable frame keeps when its description gives none.
  static const int kDefaultDragIndent = 10;
  // The least width and height a frame is made and painted with.
  static const int kLeastSide = 4;

 protected:
  void PostNcDestroy() override;

 private:
  void Paint(HDC dc);
  // The frame's restored rectangle in its parent's client coordinates.
  RECT FrameRect() const;
  void ParentClientSize(int& width, int& height) const;
  // Inverts the outline on the screen (nothing when none is shown).
  void InvertOutline() const;
  void Track(POINT screen);
  void Finish(POINT screen);
  // Moves the frame and lets the parent lay its items out with the frame
  // known as moved, then notifies the parent.
  void MoveAndRelayout(const RECT& to);

  int dragging;       // 1 between a press and its release on a draggable frame, 2 while finishing
  Variable type;      // "dip", "bump" or empty
  bool isRim;
  bool isDrag;
  int dragIndent;     // least distance to the client edges while dragging
  int isVertical;     // 1: narrower than high, moves left and right
  POINT dragStart;    // the press, in screen coordinates
  RECT dragRect;      // the outline shown, parent client coordinates; left -1 none
};

GControl* MakeGFrame();
