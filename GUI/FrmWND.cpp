// Description windows: finding the description, the window class, the
// template and the creation of the dialog.
#include "FrmWND.h"

#include <string.h>

#include "CONTROL.h"
#include "DefaultFont.h"
#include "FONTTAB.h"
#include "FrmWndTemplate.h"
#include "GUICORE.h"
#include "Processor.h"
#include "ZVConnect.h"
#include "WndItems.h"
#include "WndClassNames.h"
#include "ZelkError.h"

namespace {

// The text of a text argument, empty for anything else.
std::string TextOf(Variable& value) {
  // GetStrArg may answer with a pointer into the local string, so the text is copied out before
  // that string goes; a null answer also reads as empty.
  if (!IsTextArg(value)) return std::string();
  string_t<char> text;
  const char* got = GetStrArg(text, value);
  return got ? std::string(got) : std::string();
}

// Runs a one-line script function; false when it failed.
bool RunSource(Processor* processor, const char* source, VarRegister& result) {
  return processor->RunFunction(result, source, nullptr, 0) == 0;
}

// The ini file the run time reads its own settings from; the default font
// is kept there too, so that one zelk.ini serves both.
std::string RunTimeIniFile() {
  // The plain name stays in the buffer when there is no processor. BuildTemplate hands this
  // function to the default font code as its source of the ini path.
  char path[MAX_PATH + 16] = "zelk.ini";
  if (Processor* processor = GUIProcessor()) processor->GetIniFileName(path);
  return path;
}

}  // namespace

// The result is emptied first, so every early return leaves it empty. InitNames relies on that: an
// empty description makes HasDescription false and the window is built from a template resource
// instead.
bool FindDescription(Variable& out, const char* listName, const std::string& name, const std::string& libName) {
  out.Clear();
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  // Without the Frm library's function there is no list to look in.
  if (!processor->GetGlobalVar("Frm")) return false;
  VarRegister frm;
  if (!RunSource(processor, "return @Frm();", frm) || frm.GetVar().GetType() == ZV_EMPTY) return false;
  VarRegister locale;
  if (processor->GetGlobalVar("CurLocale")) RunSource(processor, "return CurLocale.Code;", locale);
  // Find2 still gets a string for the locale when CurLocale is absent or its code could not be
  // read.
  if (locale.GetVar().GetType() == ZV_EMPTY) locale.GetVar().Init(ZV_STRING, "");
  Variable& members = frm.GetVar();
  if (!members.GetZObject()) return false;
  Variable& found = members(listName);
  if (found.GetType() == ZV_EMPTY) return false;
  // The lists are vectors of a script class: their Find2 is called the
  // way a script calls it.
  VarRegister args[4];
  // The four arguments stand in the order of the param list in the script source below; change
  // both together.
  args[0].GetVar() = found;
  args[1].GetVar().Init(ZV_STRING, name.c_str());
  args[2].GetVar() = locale.GetVar();
  args[3].GetVar().Init(ZV_STRING, libName.c_str());
  VarRegister index;
  if (processor->RunFunction(index, "param list, name, locale, lib; return list->Find2(name, locale, lib);", args,
                             4) != 0)
    return false;
  if (!index.GetVar().IsNumber()) return false;
  const int32_t at = index.GetVar().GetLongNumb();
  // An index outside the list counts as not found: with three descriptions 0 to 2 pass, while -1
  // and 3 are turned down before the element is touched.
  if (at < 0 || !found.IsVector() || at >= found.GetDim()) return false;
  // A reference, so that what the window writes back reaches the list's
  // own description.
  Variable& element = found[at];
  if (Object* object = element.GetObject()) {
    out.Init(ZV_REFER, object);
  } else {
    out = element;
  }
  return out.GetType() != ZV_EMPTY;
}

bool DescriptionFlag(Variable& description, const char* member, bool writeBack) {
  Variable& value = description(member);
  if (value.GetType() == ZV_EMPTY) {
    if (writeBack) value.SetFalse();
    return false;
  }
  // FALSE is also the answer for a wrong type, so a caller that must tell the two apart needs an
  // ErrorMark set before the call, as BuildTemplate has.
  if (value.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN, member);
    return false;
  }
  return value.IsTrue() != 0;
}

HMODULE GetModuleFromName(const std::string& libName) {
  if (libName.empty()) return GetResInstance();
  Processor* processor = GUIProcessor();
  return processor ? processor->GetDLLHandle(libName.c_str()) : 0;
}

GFrmWnd::GFrmWnd() : m_fgColor(GetSysColor(COLOR_WINDOWTEXT)), m_bgColor(GetSysColor(COLOR_BTNFACE)) {}

GFrmWnd::~GFrmWnd() {
  if (m_bgBrush) DeleteObject(m_bgBrush);
  // The custom controls' script objects go before the window's names.
  m_customControls.DeleteAll();
  // This is the only release for a template window, since OnDestroy lets the font go only when
  // there is a description. After OnDestroy has done it the call finds 0 and does nothing.
  ReleaseWndFont();
}

// The order matters: the description must be found before HasOwnDC can be read, and the class name
// depends on both. It has to run before RegisterWndClass and BuildTemplate, which use the class
// name settled here.
void GFrmWnd::InitNames(const std::string& name, const std::string& libName) {
  m_fgColor = GetSysColor(COLOR_WINDOWTEXT);
  SetWndBgColor(GetSysColor(COLOR_BTNFACE));
  m_libName = libName;
  FindDescription(m_description, "WndList", name, libName);
  m_name = name;
  m_hasOwnDC = HasDescription() && DescriptionFlag(m_description, "HasOwnDC");
  m_className = zk::gui::WndClassName(name, HasDescription(), m_hasOwnDC);
  m_locale = HasDescription() ? TextOf(m_description("Locale")) : std::string();
}

void GFrmWnd::SetWndBgColor(COLORREF colour) {
  m_bgColor = colour;
  // The new brush is made before the old one is deleted. Should the creation fail, the member
  // becomes 0 and OnEraseBkgnd paints with the system's button face.
  HBRUSH fresh = CreateSolidBrush(colour);
  if (m_bgBrush) DeleteObject(m_bgBrush);
  m_bgBrush = fresh;
}

namespace {

// Calls `each` with the part of every child control, in z-order.
template <class F>
void ForEachChildPart(GFrmWnd& window, F each) {
  // Without a handle there are no children to visit, so colours and fonts can be set before the
  // window exists. The next sibling is asked for after the call, so the function passed in must
  // not destroy the child it is given.
  if (!window.m_hWnd) return;
  for (HWND child = ::GetWindow(window.m_hWnd, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
    if (GControl* part = GetControlPart(window, CWnd::FromHandle(child))) each(*part);
}

}  // namespace

void GFrmWnd::SetWndFgColor(COLORREF colour) {
  m_fgColor = colour;
  ForEachChildPart(*this, [&](GControl& part) {
    // A control with a colour in its own description keeps it; one with no such member, or an
    // empty one, follows the window.
    Variable* own = GUIMember(part.GetRscValue(), "FgColor");
    if (!own || own->GetType() == ZV_EMPTY) part.SetFgColorRef(colour);
  });
}

void GFrmWnd::ReleaseWndFont() {
  if (m_font) GFontTable::ReleaseFont(m_font);
  // Clearing the handle makes a second call harmless, so the table entry is given back once
  // although both OnDestroy and the destructor come here.
  m_font = 0;
}

void GFrmWnd::SetWndFont(Variable& font) {
  // The new entry is taken before the old one is released, so a font the table cannot give leaves
  // the window with the font it had.
  const HFONT made = GFontTable::AddRefFont(font);
  if (!made) return;
  ReleaseWndFont();
  m_font = made;
  ForEachChildPart(*this, [&](GControl& part) {
    if (part.IsOwnFont()) part.SetFontHandle(m_font);
  });
}

// Needs the window handle, so it runs after the dialog is created. Font and colours are settled
// before the items are made, and one ErrorMark spans the whole step, so an error in either place
// keeps later items from being created.
void GFrmWnd::InitItems() {
  const ErrorMark mark;
  // Pairs and custom controls of an earlier opening belong to windows that
  // are gone: the custom controls' objects go now rather than piling up
  // with every opening.
  m_glue.RemoveAllPairs();
  m_customControls.DeleteAll();
  m_glue.SetWindow(m_hWnd);
  if (HasDescription()) {
    Variable& d = m_description;
    Variable& font = d("Font");
    if (font.GetType() != ZV_EMPTY) SetWndFont(font);
    COLORREF colour;
    if (GUIReadColor(d, "FgColor", colour)) SetWndFgColor(colour);
    if (GUIReadColor(d, "BgColor", colour)) SetWndBgColor(colour);
    Variable& caption = d("Caption");
    if (caption.GetType() != ZV_EMPTY) {
      string_t<char> text;
      if (const char* got = GetStrArg(text, caption)) SetWindowText(got);
    }
    // Items and glue pairs only when the window's own members read well;
    // an item that fails stops the items after it, not the pairs.
    if (!mark.Failed()) {
      const int32_t count = d.IsVector() ? d.GetDim() : 0;
      // The mark is tested before each item: with five items and a failure in item 2, items 3 and
      // 4 are not created, but the glue pairs below are still read.
      for (int32_t i = 0; i < count && !mark.Failed(); ++i) CreateItem(*this, d[i], kAfterLastItem);
      Variable& pairs = d("GluePairs");
      if (pairs.IsVector()) {
        for (int32_t i = 0; i < pairs.GetDim(); ++i) {
          Variable& pair = pairs[i];
          bool proportional = false;
          // A pair without this member is a fixed one. A value that is no boolean reports the
          // error, and the pair is still added as fixed.
          if (Variable* flag = GUIMember(pair, "IsProportional")) {
            if (flag->GetType() == ZV_BOOLEAN) {
              proportional = flag->IsTrue() != 0;
            } else {
              ZelkError(ERR_MUST_BE_BOOLEAN, "IsProportional");
            }
          }
          Variable* relation = GUIMember(pair, "Relation");
          Variable* that = GUIMember(pair, "ThatID");
          Variable* self = GUIMember(pair, "ThisID");
          const int32_t rel = relation ? GetNumberArg(*relation) : 0;
          const int32_t thatId = that ? GetIDArg(*that) : 0;
          const int32_t thisId = self ? GetIDArg(*self) : 0;
          // Missing members arrive here as 0. Only the low 16 bits of the relation are kept, so
          // 65537 would be passed as 1.
          m_glue.AddPair(thisId, thatId, static_cast<uint16_t>(rel), proportional);
        }
      }
    }
  } else {
    // The template's controls, in z-order; the next one is found before a
    // control is subclassed.
    for (HWND child = ::GetWindow(m_hWnd, GW_CHILD); child;) {
      HWND next = ::GetWindow(child, GW_HWNDNEXT);
      SubclassTemplateControl(*this, child);
      child = next;
    }
  }
  // The glue of the template's name, fixed pairs first.
  HMODULE module = AfxGetResourceHandle();
  const char* types[2] = {"GLUE", "GLUE_PROP"};
  // This runs for described windows too, so glue from resources adds to the pairs of the
  // description. Kind 0 reads the fixed records and kind 1 the proportional ones; a type with no
  // resource is skipped.
  for (int kind = 0; kind < 2 && !m_name.empty(); ++kind) {
    std::string bytes;
    if (gui::LoadResourceBytes(module, m_name.c_str(), types[kind], bytes))
      m_glue.AddRecords(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), kind == 1);
  }
}

LRESULT GFrmWnd::OnCtlColor(UINT message, HDC dc, HWND child) {
  // The base class answers first, so the colours set below replace what it put into the device
  // context, and its answer is at hand when the control has no brush of its own.
  LRESULT answer = CDialog::WindowProc(message, static_cast<WPARAM>(dc), static_cast<LPARAM>(child));
  GControl* part = child ? GetControlPart(*this, CWnd::FromHandle(child)) : nullptr;
  if (!part) return answer;
  HBRUSH brush = 0;
  if (part->GetFgColor() != kNoColor) SetTextColor(dc, part->GetFgColor());
  if (part->GetBgColor() != kNoColor) {
    SetBkColor(dc, part->GetBgColor());
    brush = part->GetBgBrush();
  } else {
    brush = CtlColorFallback(*part, dc);
  }
  if (!brush) return answer;
  UnrealizeObject(brush);
  // The origin is set to the corner of the control's device context, so a patterned brush starts
  // there; for a solid one it makes no difference.
  SetBrushOrgEx(dc, 0, 0, nullptr);
  return static_cast<LRESULT>(brush);
}

LRESULT GFrmWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return OnCtlColor(message, static_cast<HDC>(wParam), static_cast<HWND>(lParam));
    case WM_ICONERASEBKGND: {
      // Only a window object that already exists for the parent is wanted. A null parent passes
      // through the dynamic_cast as null, so the single test below covers a window that is no
      // child, an unknown parent and a parent of another class.
      CWnd* parent = (GetStyle() & WS_CHILD) ? CWnd::FromHandlePermanent(::GetParent(m_hWnd)) : nullptr;
      GFrmWnd* frame = dynamic_cast<GFrmWnd*>(parent);
      if (!frame || !frame->BgBrush()) break;
      RECT client;
      GetClientRect(&client);
      FillRect(static_cast<HDC>(wParam), &client, frame->BgBrush());
      return 1;
    }
    case WM_SYSCOLORCHANGE:
      SetWndFgColor(GetSysColor(COLOR_WINDOWTEXT));
      SetWndBgColor(GetSysColor(COLOR_BTNFACE));
      break;
    case WM_GETFONT:
      // With no font entry of its own the window leaves the answer to the dialog.
      if (m_font) return static_cast<LRESULT>(m_font);
      break;
    default:
      break;
  }
  return CDialog::WindowProc(message, wParam, lParam);
}

void GFrmWnd::OnDestroy() {
  if (HasDescription()) ReleaseWndFont();
  CDialog::OnDestroy();
}

BOOL GFrmWnd::OnEraseBkgnd(HDC hDC) {
  RECT client;
  GetClientRect(&client);
  // A system colour index plus one stands for a brush in FillRect, and such a brush needs no
  // deleting.
  FillRect(hDC, &client, m_bgBrush ? m_bgBrush : (HBRUSH)(COLOR_BTNFACE + 1));
  return TRUE;
}

bool GFrmWnd::RegisterWndClass() {
  HINSTANCE instance = GetGUIInstance();
  WNDCLASSA known{};
  // A class stays registered after its window is gone, so a second window of the same name finds
  // it here.
  if (GetClassInfoA(instance, m_className.c_str(), &known)) return true;
  WNDCLASSA wc{};
  wc.style = zk::gui::WndClassStyle(HasDescription(), m_hasOwnDC);
  wc.lpfnWndProc = DefDlgProcA;
  // The dialog procedure keeps its own data in these extra bytes and cannot work on a class
  // without them.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = instance;
  wc.lpszClassName = m_className.c_str();
  if (RegisterClassA(&wc)) {
    GUIRememberClassName(m_className.c_str());
    return true;
  }
  // Another thread may register the class between the query above and this point, which counts as
  // success. The name is remembered only by the call that did the registering.
  if (GetLastError() == ERROR_CLASS_ALREADY_EXISTS) return true;
  GUI_ERROR(GUI_CANT_REGISTER_WNDCLASS, m_className.c_str());
  return false;
}

bool GFrmWnd::BuildTemplate(std::string& bytes) {
  const ErrorMark mark;
  if (!HasDescription()) return false;
  Variable& d = m_description;
  zk::gui::WndTemplateFlags f;
  f.IsVisible = DescriptionFlag(d, "IsVisible");
  f.IsDisabled = DescriptionFlag(d, "IsDisabled");
  // Read into the window, not into the flags: it does not shape the template, but IsWString
  // answers with it later.
  m_wideStrings = DescriptionFlag(d, "IsWString", true);
  const bool clipSiblings = DescriptionFlag(d, "ToClipSiblings", true);
  const std::string type = TextOf(d("Type"));
  if (type == "child") {
    f.IsChild = true;
  } else if (type != "popup") {
    ZelkError(ERR_WRONG_PARAMETERS, "Type");
  }
  f.HasBorder = DescriptionFlag(d, "HasBorder");
  // Caption and resizing depend on the border. Without one, IsResizable is not even read, so a
  // wrong type there goes unreported.
  if (f.HasBorder) {
    f.HasCaption = !TextOf(d("Caption")).empty();
    f.IsResizable = DescriptionFlag(d, "IsResizable");
  }
  f.HasSysMenu = DescriptionFlag(d, "HasSysMenu");
  f.HasMinButton = DescriptionFlag(d, "HasMinButton");
  f.HasMaxButton = DescriptionFlag(d, "HasMaxButton");
  f.HasVScroll = DescriptionFlag(d, "HasVScroll");
  f.HasHScroll = DescriptionFlag(d, "HasHScroll");
  f.ToClipChildren = DescriptionFlag(d, "ToClipChildren");
  f.ToClipSiblings = clipSiblings;
  // Tested after all the flags, so each bad member is reported, a wrong Type included. The callers
  // take false as a sign to try the template resource.
  if (mark.Failed()) return false;
  // Must come before the two font reads below, which find their ini file through it.
  zk::gui::SetDefaultFontIniSource(RunTimeIniFile);
  // The size first: a file without the section gets it written in this
  // order.
  const int fontSize = zk::gui::GetDefaultFontSize();
  const std::string fontName = zk::gui::GetDefaultFontName();
  bytes = zk::gui::BuildWndTemplate(zk::gui::WndTemplateStyle(f), m_className, static_cast<uint16_t>(fontSize),
                                    fontName);
  return true;
}

template <class F>
auto GFrmWnd::WithoutLock(F create) -> decltype(create()) {
  Processor* processor = GUIProcessor();
  // The value returned by leaving is handed back on entering, so the lock is restored as it was
  // held. The function passed in runs without the lock.
  const int held = processor ? processor->SysLeaveCriticalSection() : 0;
  auto made = create();
  if (processor) processor->SysEnterCriticalSection(held);
  return made;
}

void GFrmWnd::ReadResourceFields(const std::string& templateName) {
  // Cleared first, so a missing resource leaves default fields and not those of an earlier
  // template.
  m_templateFields = zk::gui::WndTemplateFields();
  HMODULE module = AfxGetResourceHandle();
  HRSRC found = FindResourceA(module, templateName.c_str(), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : HGLOBAL(0);
  if (!loaded) return;
  m_templateFields = zk::gui::ReadWndTemplateFields(static_cast<const uint8_t*>(LockResource(loaded)),
                                                    SizeofResource(module, found));
}

int GFrmWnd::CreateModeless(const std::string& templateName, CWnd* parent) {
  // The template names this class, so it has to be registered before the dialog manager reads it.
  if (!RegisterWndClass()) return -1;
  std::string bytes;
  if (BuildTemplate(bytes)) {
    m_templateFields = zk::gui::ReadWndTemplateFields(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    // A refusal ends the attempt here, with no try at the resource and no GUI error 2, since the
    // override has already reported it.
    if (!CanCreateWithStyle(m_templateFields.Style, parent)) return FALSE;
    const BOOL made = WithoutLock([&] {
      return CreateIndirect(reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), parent);
    });
    if (made) return TRUE;
  }
  // A template resource of the name, in the current resource module.
  if (FindResourceA(AfxGetResourceHandle(), templateName.c_str(), RT_DIALOG)) {
    ReadResourceFields(templateName);
    if (WithoutLock([&] { return Create(templateName.c_str(), parent); })) return TRUE;
  }
  GUI_ERROR(GUI_CANT_OPEN_WINDOW, templateName.c_str());
  return FALSE;
}

int GFrmWnd::RunModal(const std::string& templateName, CWnd* parent) {
  if (!RegisterWndClass()) return -1;
  std::string bytes;
  m_pParentWnd = parent;
  if (BuildTemplate(bytes)) {
    m_templateFields = zk::gui::ReadWndTemplateFields(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!CanCreateWithStyle(m_templateFields.Style, parent)) return -1;
    // The dialog keeps a pointer to these bytes, so the string is declared at function level to
    // outlive DoModal, and the pointer is cleared after the loop.
    InitModalIndirect(reinterpret_cast<LPCDLGTEMPLATEA>(bytes.data()), parent);
  } else {
    ReadResourceFields(templateName);
    // Cleared so that DoModal goes by the template name. That name is a bare pointer too, hence
    // the copy kept in a member.
    m_lpDialogTemplate = nullptr;
    m_modalName = templateName;
    m_lpszTemplateName = m_modalName.c_str();
  }
  const INT_PTR result = WithoutLock([&] { return DoModal(); });
  m_lpDialogTemplate = nullptr;
  return static_cast<int>(result);
}
