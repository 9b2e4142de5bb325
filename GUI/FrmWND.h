// GFrmWnd: a script window's description side. A window is built from an
// FrmWnd description found by name in the Frm object's WndList, or, with
// no description, from a dialog template resource of that name.
//
// The description is read when the window is made: its flags become the
// style of an in-memory template (FrmWndTemplate.h) whose class is the
// window's own ("ZELK_" or "NOOWNDC_ZELK_" + name, registered once over
// the dialog procedure). Creating the dialog gives up the run time's
// global lock for the duration of the system call, so that other script
// threads run while the dialog manager works; the window's messages take
// the lock again through the run time when they call scripts.
//
// The window keeps its foreground and background colours (the system's
// window text and button face at first) and a solid brush of the latter,
// with which it erases its client area.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "CustomControl.h"
#include "FrmWndTemplate.h"
#include "GlueLayout.h"
#include "Variable.h"
#include "platform/afxwin.h"

// Looks the name up in the Frm object's list (WndList, BmpList, ...)
// through the list's Find2 with the current locale and the library name;
// true with `out` the description found.
bool FindDescription(Variable& out, const char* listName, const std::string& name, const std::string& libName);

// A boolean member of a description: empty counts as FALSE (and is
// written back as FALSE when `writeBack`); a value that is no boolean
// reports core error 73 and counts as FALSE.
bool DescriptionFlag(Variable& description, const char* member, bool writeBack = false);

// The module of a library name: the run time's current resource module
// for an empty name, else the loaded module of that name, or 0.
HMODULE GetModuleFromName(const std::string& libName);

class GFrmWnd;
// A new FrmWnd description filled with the window's GetRsc; false after
// an error.
bool NewWndDescription(GFrmWnd& window, Variable& out);

class GFrmWnd : public CDialog {
 public:
  GFrmWnd();
  ~GFrmWnd() override;

  // Finds the description and settles the class name and the colours.
  void InitNames(const std::string& name, const std::string& libName);
  // Registers the window's class once; false after GUI error 6.
  bool RegisterWndClass();
  // The template of the description; false without a description or when
  // reading it reported an error.
  bool BuildTemplate(std::string& bytes);
  // TRUE made, FALSE not made (GUI error 2), -1 class not registered.
  int CreateModeless(const std::string& templateName, CWnd* parent);
  // The modal loop's result, -1 when the class is not registered or the
  // dialog was not made.
  int RunModal(const std::string& templateName, CWnd* parent);

  // The fields of the template the window was last made from.
  const zk::gui::WndTemplateFields& TemplateFields() const { return m_templateFields; }

  bool HasDescription() const { return m_description.GetType() != ZV_EMPTY; }
  Variable& Description() { return m_description; }
  const std::string& Name() const { return m_name; }
  const std::string& ClassName() const { return m_className; }
  const std::string& LibName() const { return m_libName; }
  const std::string& Locale() const { return m_locale; }
  bool IsWString() const { return m_wideStrings; }
  void EnableWString(bool wide) { m_wideStrings = wide; }

  COLORREF FgColor() const { return m_fgColor; }
  COLORREF BgColor() const { return m_bgColor; }
  HBRUSH BgBrush() const { return m_bgBrush; }
  // The colour is kept and given as text colour to every child control
  // whose description has no FgColor.
  void SetWndFgColor(COLORREF colour);
  // The colour is kept with a new solid brush of it.
  void SetWndBgColor(COLORREF colour);

  // The window's glue pairs; their window is set once the handle exists.
  gui::GlueLayout& Glue() { return m_glue; }

  BOOL OnEraseBkgnd(HDC hDC) override;

  // ---- items (WndItems.h): the custom controls, the window's font, the
  // colour requests of the children
  CustomControlSet& CustomControls() { return m_customControls; }
  // The font of the font value from the font table: the previous entry is
  // released and every child control that follows the window's font shows
  // the new one. Nothing changes when the table gives none.
  void SetWndFont(Variable& font);
  HFONT WndFont() const { return m_font; }
  // The items step of the initialisation: font, colours and caption of the
  // description, its items and glue pairs; without a description the
  // template's controls are subclassed; then the glue resources.
  void InitItems();
  // The script object of the window, which custom controls are made with
  // and filters are asked for; null when none.
  virtual Variable* ItemScriptObject() { return nullptr; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnDestroy() override;
  // ---- write-back (FrmWndGetRsc.cpp): the window's live state into a
  // FrmWnd description: placement, style flags, font, colours, names,
  // caption, and the item descriptions of the children in z-order.
  void GetRsc(Variable& description);

  // Asked before a description's dialog is made; false keeps it from
  // being made (the refusal is reported by the override).
  virtual bool CanCreateWithStyle(uint32_t style, CWnd* parent) { return true; }

 protected:
  // Runs `create` with the global lock given up.
  template <class F>
  auto WithoutLock(F create) -> decltype(create());

 private:
  Variable m_description;   // the FrmWnd found, empty for a template window
  std::string m_name;       // the template or description name
  std::string m_className;
  std::string m_locale;
  std::string m_libName;
  bool m_hasOwnDC = false;
  bool m_wideStrings = false;
  COLORREF m_fgColor;
  COLORREF m_bgColor;
  HBRUSH m_bgBrush = 0;
  std::string m_modalName;
  zk::gui::WndTemplateFields m_templateFields;
  gui::GlueLayout m_glue;
  // ---- items
  CustomControlSet m_customControls;
  HFONT m_font = 0;  // the window's font entry of the font table, 0 when none
  LRESULT OnCtlColor(UINT message, HDC dc, HWND child);
  void ReleaseWndFont();
  // Reads the fields of the template resource of the name.
  void ReadResourceFields(const std::string& templateName);  // keeps the resource template's name for the modal loop
};
