// Script windows: the resources a window takes by its template name when
// it is made (menu and context-menu names, icon, cursor, background
// colour, accelerator table), the global accelerator table a window can
// own, and the translation of key messages through a window's tables.
#include <new>

#include "FrmWndResolvers.h"
#include "GUICORE.h"
#include "GZelkAss.h"
#include "MENU.h"
#include "TABLE.h"
#include "TaskbarIconHook.h"
#include "Interpreter.h"
#include "Token.h"
#include "WND.h"
#include "WndResources.h"
#include "ZVConnect.h"

namespace {

// The system's application icon, loaded once for every window that has
// none of its own; shared, so never destroyed.
HICON DefaultIcon() {
  static HICON icon = LoadIconA(0, IDI_APPLICATION);
  return icon;
}

// The fields of the dialog template resource of the name, when the
// library's module has one.
zk::gui::WndTemplateFields ResourceTemplateFields(const std::string& name, const std::string& libName) {
  zk::gui::WndTemplateFields fields;
  HMODULE module = GetModuleFromName(libName);
  if (!module || name.empty()) return fields;
  HRSRC found = FindResourceA(module, name.c_str(), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : HGLOBAL(0);
  if (!loaded) return fields;
  return zk::gui::ReadWndTemplateFields(static_cast<const uint8_t*>(LockResource(loaded)),
                                        SizeofResource(module, found));
}

HACCEL AsAccel(uint32_t word) { return static_cast<HACCEL>(word); }
uint32_t AsWord(HACCEL table) { return static_cast<uint32_t>(table); }
uint32_t AsWord(const CWnd* window) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)); }

// The script window that owns the global table, or null.
GWnd* GlobalAccelOwner(GUIData* data) {
  if (!data || !data->GetGlobalAccelWnd()) return nullptr;
  CWnd* owner = reinterpret_cast<CWnd*>(static_cast<uintptr_t>(data->GetGlobalAccelWnd()));
  return dynamic_cast<GWnd*>(owner);
}

}  // namespace

CWnd* GuiThreadMainWindow() {
  if (CWnd* main = AfxGetMainWnd()) return main;
  ZVConnect* registry = GetConnector();
  if (!registry || registry->GetMainThreadID() == GetCurrentThreadId()) return nullptr;
  Interpreter* interpreter = dynamic_cast<Interpreter*>(GetOwner());
  HWND thread = interpreter ? interpreter->GetZelkWnd() : HWND(0);
  return thread ? CWnd::FromHandle(thread) : nullptr;
}

void GWnd::TakeResources() {
  // A window built from a description names no menu in its template, so
  // its menu is the one of its name; a template resource may name one.
  m_menuName = HasDescription() ? m_templateName
                                : zk::gui::WndMenuName(ResourceTemplateFields(m_templateName, m_libraryName),
                                                       m_templateName);
  m_menuLibName = m_libraryName;
  m_contextMenuName = "CONTEXT_" + m_templateName;
  m_contextMenuLibName = m_libraryName;
  GMenu* context = nullptr;
  if (HMENU menu = GetMenuFromList(m_contextMenuName, m_libraryName)) {
    context = new (std::nothrow) GMenu;
    if (context) context->Adopt(menu, false);
    else DestroyMenu(menu);
  }
  ReplaceContextMenu(context);

  m_iconName = m_cursorName = m_accelName = m_templateName;
  m_iconLibName = m_cursorLibName = m_accelLibName = m_libraryName;
  m_icon = GetIconFromList(m_templateName, m_libraryName);
  if (!m_icon) m_icon = DefaultIcon();

  m_cursor = 0;
  m_cursorShared = true;
  if (LPCSTR system = zk::gui::SystemCursorForName(m_templateName)) {
    m_cursor = LoadCursorA(0, system);
  } else if (HCURSOR own = GetCursorFromList(m_templateName, m_libraryName)) {
    m_cursor = own;
    m_cursorShared = false;
  }
  if (!m_cursor) m_cursor = LoadCursorA(0, IDC_ARROW);

  HMODULE module = GetModuleFromName(m_libraryName);
  COLORREF colour;
  m_bgColorResource = m_templateName;
  if (module && !m_templateName.empty() && zk::gui::LoadBgColor(module, m_templateName, colour)) SetWndBgColor(colour);

  m_accel = GetAccelFromList(m_templateName, m_libraryName);
}

void GWnd::ApplyMenuAndIcon() {
  if (HMENU menu = GetMenuFromList(m_menuName, m_menuLibName, &m_menuWide)) AttachMenuBar(menu);
  SetClassIcon(m_icon);
}

void GWnd::ReleaseResources() {
  // A table left to a window object that goes must not stay in force.
  GUIData* data = GuiData();
  if (data && data->GetGlobalAccelWnd() == AsWord(static_cast<CWnd*>(this))) {
    data->SetGlobalAccelWnd(0);
    data->SetGlobalAccelTable(0);
  }
  if (m_icon && m_icon != DefaultIcon()) {
    LetGoOfClassIcon();
    DestroyIcon(m_icon);
  }
  m_icon = 0;
  if (m_cursor && !m_cursorShared) DestroyCursor(m_cursor);
  m_cursor = 0;
  ReleaseAccel(m_accel);
  m_accel = 0;
  ReplaceContextMenu(nullptr);
}

bool GWnd::SetGlobalAccelTable(const std::string& name, const std::string& libName) {
  HACCEL table = GetAccelFromList(name, libName);
  if (!table) return false;
  GUIData* data = GuiData();
  if (!data) {
    ReleaseAccel(table);
    return false;
  }
  const HACCEL previous = AsAccel(data->GetGlobalAccelTable());
  data->SetGlobalAccelWnd(AsWord(static_cast<CWnd*>(this)));
  if (previous && previous != table) ReleaseAccel(previous);
  data->SetGlobalAccelTable(AsWord(table));
  m_globalAccelName = name;
  m_globalAccelLib = libName;
  return true;
}

void GWnd::ReapplyGlobalAccel() {
  if (GWnd* owner = GlobalAccelOwner(GuiData())) {
    const std::string name = owner->m_globalAccelName, lib = owner->m_globalAccelLib;
    owner->SetGlobalAccelTable(name, lib);
  }
}

void GWnd::ClearGlobalAccel() {
  if (GUIData* data = GuiData()) data->SetGlobalAccelTable(0);
}

// When the window goes, so does the global table it owns: the table was
// built for it alone.
void GWnd::ForgetGlobalAccel() {
  GUIData* data = GuiData();
  if (!data || data->GetGlobalAccelWnd() != AsWord(static_cast<CWnd*>(this))) return;
  ReleaseAccel(AsAccel(data->GetGlobalAccelTable()));
  data->SetGlobalAccelTable(0);
  data->SetGlobalAccelWnd(0);
}

void GWnd::RedrawIconicFrame() {
  if (m_hWnd && ::IsIconic(m_hWnd)) ::RedrawWindow(m_hWnd, nullptr, 0, RDW_FRAME | RDW_INVALIDATE);
}

void GWnd::ForgetTaskbarIcons() {
  Variable icons;
  GZelkAss::GetObjectList(icons, GZA_TASKBAR_ICON);
  for (int32_t i = 0; i < icons.GetDim(); ++i) {
    ZObject* object = icons[i].GetZObject();
    auto* icon = dynamic_cast<GuiTaskbarIconHook*>(object ? ZkPartnerOfObject(object) : nullptr);
    if (icon && icon->TaskbarIconWindow() == m_hWnd) icon->ClearTaskbarScriptValue();
  }
}

void GWnd::SetClassIcon(HICON icon) {
  if (!m_hWnd) return;
  if (static_cast<HICON>(GetClassLongPtrA(m_hWnd, GCLP_HICON)) != icon)
    SetClassLongPtrA(m_hWnd, GCLP_HICON, static_cast<LONG_PTR>(icon));
}

bool GWnd::TranslateWndAccel(HACCEL table, MSG* message) {
  // The command may delete this window's object: it is held meanwhile and
  // not touched after the release.
  Retain();
  bool handled = false;
  // A table's tip holds the mouse while it is up; a command must not find it so.
  if (table && m_hWnd) GTable::CancelToolTipsOf(m_hWnd);
  if (table && m_hWnd) handled = TranslateAcceleratorA(m_hWnd, table, message) && HookLastEventResult() != -1;
  if (!handled && m_deletion == 0) {
    // A tab item's keys belong to the window that holds it.
    Variable* object = ScriptObject();
    const uint16_t tabItem = Token::GetNameID("GTabItem");
    if (object && (object->GetClassID() == tabItem || object->IsInheritFrom(tabItem))) {
      if (GWnd* parent = dynamic_cast<GWnd*>(GetParent())) handled = parent->TranslateWndAccel(table, message);
    }
  }
  Release();
  return handled;
}
