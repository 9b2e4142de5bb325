// Window items: the controls of a script window and their control parts.
//
// A description window makes one control per item description of its
// vector part; a template window takes the controls of its dialog
// template and subclasses those of a known window class. Either way the
// window reaches each control through its control part (GControl), which
// for the extension's own control classes is the control object's second
// base and for custom controls lives in the window's custom-control set.
//
// Two tables say which control a description or a template control
// becomes: the item factory (description class -> maker of the control
// object) and the subclassing table (window class and button type ->
// maker). Their rows are fixed here; the control classes fill in their
// makers when they are linked in (RegisterItemMaker,
// RegisterTemplateControlMaker). A row without a maker counts as no
// control class: the item is refused with GUI error 12, the template
// control is left as it is.
//
// Predecessor ids of CreateItem: kAfterLastItem (-2) puts the control
// after the window's last child, kFirstItem (-1) first in the z-order; any
// other id names the child after which it goes.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "CONTROL.h"
#include "Variable.h"

class CWnd;
class GFrmWnd;

const int32_t kAfterLastItem = -2;
const int32_t kFirstItem = -1;

// A new control object (window object and control part in one), with no
// window yet; the maker answers its part. The window owns the controls it
// makes through their windows: a control object deletes itself when its
// window is gone (in its PostNcDestroy); one whose window was never made
// is deleted by the code that made it.
typedef GControl* (*ItemMaker)();

// Which buttons a row of the subclassing table takes, by the button type
// (the low four bits of the style).
enum class ButtonTypes {
  kAny,    // every control of the class
  kPush,   // push and default push buttons (types 0 and 1)
  kCheck,  // check boxes and radio buttons (types 2, 3, 4 and 9)
};

// ---- the tables
// Sets (or with null clears) the maker of a row of the item factory;
// false for a description class that has no row.
bool RegisterItemMaker(const char* descriptionClass, ItemMaker maker);
// The maker for a description class, null when none.
ItemMaker FindItemMaker(const char* descriptionClass);
// The control class name a description class becomes ("GStatic" ...),
// null for a class without a row. FrmCustomControl answers "".
const char* ItemControlClass(const char* descriptionClass);
// Sets (or clears) the maker of a row of the subclassing table; false
// when there is no row of that class and button types.
bool RegisterTemplateControlMaker(const char* windowClass, ButtonTypes types, ItemMaker maker);
// The maker for a template control of the window class and style, null
// when the control is not subclassed.
ItemMaker FindTemplateControlMaker(const char* windowClass, DWORD style);

// ---- making items
// A new control part of the class the factory gives for the description,
// or null.
GControl* MakeItemPart(Variable& description);
// Creates the control of an item description after the predecessor;
// the part, or null after the error reported.
GControl* CreateItem(GFrmWnd& window, Variable& description, int32_t predecessorId);
// Creates a standard control as a child of another control (the controls
// one control is made of), by the same steps; the window description is
// the one whose colours the child inherits.
GControl* CreateChildItem(CWnd& parent, Variable& windowDescription, Variable& description, int32_t predecessorId);
// CreateItem placed right after a child window (first with none), for
// callers that know the window rather than its id.
GControl* CreateItemAfter(GFrmWnd& window, Variable& description, CWnd* after);
// The description class the factory knows that the description's class
// is or derives from ("FrmButton", "FrmCustomControl", ...); empty when
// none.
std::string ItemDescriptionClass(Variable& description);
// Subclasses a template control of a known class; its part, or null.
GControl* SubclassTemplateControl(GFrmWnd& window, HWND child);

// ---- finding items
// The control part of a child window object, or null.
GControl* GetControlPart(GFrmWnd& window, CWnd* child);
// GetControlPart; null after GUI error 12 "ID = n" (the child's control
// id, no text for a child without a window).
GControl* GetControlPartChecked(GFrmWnd& window, CWnd* child);
// The item description of a child: a new description of its part's class
// filled from the control; false after an error.
bool GetItemDescription(GFrmWnd& window, Variable& out, CWnd* child);
// The ID member of the description of the child with the control id
// (its symbolic id); false when the child or its part is missing.
bool GetItemID(GFrmWnd& window, Variable& out, int32_t id);

// ---- once per opening
// Each item description's CreateFilter(window, empty); the non-empty
// answers are appended to the script object's ControlFilters.
void CreateControlFilters(GFrmWnd& window, Variable* scriptObject);

// ---- colour requests of the children
// The brush for a control without colours of its own: the first hook
// that answers one (the table and the expanding edit register theirs with
// their classes), else 0, which leaves the dialog's answer.
typedef HBRUSH (*CtlColorHook)(GControl& part, HDC dc);
void RegisterCtlColorHook(CtlColorHook hook);
HBRUSH CtlColorFallback(GControl& part, HDC dc);
