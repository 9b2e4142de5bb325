// GExpandEdit: a one-line text field with a small button at its right end
// that opens a larger editing window for the text.
//
// The control is a window the extension makes itself (a GUIControl) that
// holds two items of its own: an edit (child id 1) and a push button
// (child id 2). Both are built by the ordinary item steps from
// descriptions that the control's own description answers through its
// script method CreateComponents, a vector of three: the edit's
// description, the button's, and the description handed to the editing
// window. The field is the edit: the control's text is the edit's text,
// the focus goes to the edit, and the edit's notifications reach the
// parent window as the control's own, with the control's id. The editing
// window is the script class FrmExpandWnd of the Frm library; it is opened
// by the button, by F4 or by Alt+Up, and when it is accepted its text
// comes back into the edit with an EN_CHANGE of the control.
//
// Fields beyond the control part, in order: the editing window's width and
// height as the description gave them (any value, handed over as copies),
// the components answered by CreateComponents, the inner edit and the
// button. The two child pointers are the children's window objects; they
// delete themselves with their windows, so the control reaches a child
// only through its id and while the pointer still names the object there.
#pragma once

#include <windows.h>

#include "Variable.h"
#include "guictrl.h"

class GEdit;
class GButton;

class GExpandEdit : public GUIControl {
 public:
  GExpandEdit();

  // ---- the slots
  const char* GetFrmClassName() override;
  // The common part; ExpandWidth and ExpandHeight copied; the components
  // answered by the description's CreateComponents.
  void SetRsc(Variable& description) override;
  // The common style, WS_BORDER for HasBorder (error 73 when it is no
  // boolean).
  DWORD GetRscStyle(Variable& description) override;
  // Makes the edit (id 1) and the button (id 2, showing the arrow image),
  // gives the editing window's description the parent's font when it has
  // none, lays the children out and shows the description's text.
  void InitFromRsc(Variable& description) override;
  // The inner edit's write-back, then ExpandWidth and ExpandHeight, then
  // the common fields, which are the control's own.
  void GetRsc(Variable& description) override;
  // The text, narrow or wide by the control's mode.
  void GetValue(Variable& result) override;
  // [id, text] sets the text; anything else is error 3.
  void SetValue(Variable& value) override;

  // Opens the editing window and takes its text when it is accepted.
  void OpenExpandWindow();

  // The children while their windows exist, else null.
  GEdit* InnerEdit() const;
  GButton* Button() const;
  Variable& Components() { return components; }

  // The maker of the item factory.
  static GControl* Make();
  // The brush of the colour request of an expand edit without colours of
  // its own: the button face behind a read-only edit, else the window
  // colour; 0 for another control.
  static HBRUSH CtlColor(GControl& part, HDC dc);
  // The inner edit of the control of the window, or null when the window
  // is no expand edit.
  static GEdit* InnerEditOf(CWnd* window);

  // The child ids of the inner edit and the button.
  static const int kEditId = 1;
  static const int kButtonId = 2;
  // The name of the arrow image and the library it comes from.
  static const char kButtonImage[];
  static const char kImageLibrary[];

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

 protected:
  void PostNcDestroy() override;

 private:
  // The inner edit's fields that the description has too, as the edit
  // writes them back.
  void WriteInnerEditBack(Variable& description);
  // Places the edit and the button for the client size.
  void Layout(int cx, int cy);
  // Component i of the description's answer, null when it has none.
  Variable* Component(int i);
  // Whether the key message is one that opens the editing window.
  static bool IsOpeningKey(WPARAM key, LPARAM lParam);

  Variable expandWidth;
  Variable expandHeight;
  Variable components;
  GEdit* innerEdit;
  GButton* button;
};
