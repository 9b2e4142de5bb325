// Tool tips of script windows.
//
// Every script window owns at most one tool-tip control (GToolTipCtrl),
// made with the window's first tool. A tool is an entry of that control:
// either a window (a control of the script window, registered with
// TTF_IDISHWND under the control's parent) or a numbered rectangle of the
// script window's client area. The native classes behind the script
// classes GToolTip, GWndToolTip and GControlToolTip name their tool by its
// window and id only; the control that holds it is found again at every
// call, through the nearest script window at or above the tool's window,
// so a tool-tip object never holds a window object that may be gone.
//
// A tool lives in the control from Create until Delete (or until Create
// replaces it), independent of the object that made it.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <stdint.h>

#include <string>
#include <vector>

#include "ZelkJoin.h"
#include "platform/afxwin.h"

class Variable;

// The longest text SetText stores.
const int kToolTipTextLimit = 255;

// The tool-tip control of one script window: styles TTS_ALWAYSTIP |
// TTS_NOPREFIX, owned by the window. Before a tip shows it takes the font
// of the tool's window (a window tool) or of the script window; it answers
// its own question for the window under a point with WindowFromPoint.
class GToolTipCtrl : public CWnd {
 public:
  // Creates the control's window for the owner when it has none yet; true
  // when the window exists afterwards.
  bool EnsureCreated(HWND owner);
  bool IsCreated() const { return m_hWnd != 0 && IsWindow(m_hWnd); }

  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  HWND owner_ = 0;
};

// What a script window offers the tool tips of its controls and client
// area; the script window class implements it beside its CWnd base.
class GuiToolTipHost {
 public:
  virtual ~GuiToolTipHost() = default;
  virtual GToolTipCtrl& ToolTipControl() = 0;
  // Whether texts are handed to scripts as WString.
  virtual bool UsesWideStrings() const = 0;
};

// The nearest script window at or above the window, or null.
GuiToolTipHost* ToolTipHostOf(HWND window);
HWND ToolTipHostWindowOf(HWND window);

class GToolTip : public ZelkAss {
 public:
  // ToolId 0: the window itself is the tool.
  GToolTip(HWND toolWnd, uint32_t toolId) : ToolWnd(toolWnd), ToolId(toolId) {}
  ~GToolTip() override = default;

  // The tool's window is live; else GUI error 29 with its id.
  virtual bool CheckWnd();
  // CheckWnd, then the control exists and holds the tool; else GUI error 30.
  virtual bool CheckTool();
  // The test of CheckTool without a report.
  virtual bool IsExist();
  // Adds the tool with the text, replacing one there was; the control is
  // made first when the window has none.
  virtual bool Create(const char* text);
  virtual bool Create(Variable& text);
  virtual void Delete();
  // The tool's text as the script window hands texts out.
  virtual void GetText(Variable& result);
  // The text cut to kToolTipTextLimit characters becomes the tool's text.
  virtual void SetText(const char* text);
  virtual void SetText(Variable& text);

  // The tool's text now, empty when there is none.
  std::string Text();

  HWND ToolWnd;     // the tool's window (the control, or the script window)
  uint32_t ToolId;  // 0: ToolWnd is the tool

 protected:
  // The number in the "ID = %d" texts.
  virtual int32_t ReportedId() const { return static_cast<int32_t>(ToolId); }
  // The control that holds the tool, or null while the window has none.
  GToolTipCtrl* Control() const;
  TOOLINFOA Info() const;
  // Adds the tool to an existing control.
  virtual bool AddTool(GToolTipCtrl& control, const char* text);
};

// A numbered rectangle of a script window's client area.
class GWndToolTip : public GToolTip {
 public:
  GWndToolTip(HWND window, uint32_t id) : GToolTip(window, id) {}
  bool GetRect(RECT& rect);
  void SetRect(const RECT& rect);

 protected:
  bool AddTool(GToolTipCtrl& control, const char* text) override;
};

// A control of a script window and its direct child windows at the time of
// each call (the edit field of a combo box shows the same tip).
class GControlToolTip : public GToolTip {
 public:
  GControlToolTip(HWND window, int32_t itemId)
      : GToolTip(window ? GetDlgItem(window, itemId) : 0, 0), ItemId(itemId) {}
  bool Create(const char* text) override;
  void Delete() override;
  void SetText(const char* text) override;

  int32_t ItemId;

 protected:
  int32_t ReportedId() const override { return ItemId; }

 private:
  std::vector<HWND> ChildWindows() const;
};
