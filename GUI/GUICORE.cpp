// The module frame: identification, the error table, the error reporters,
// the checks every handler makes first, and the module-wide state.
#include "GUICORE.h"

#include <stdio.h>
#include <string.h>

#include <vector>

#include "Token.h"
#include "ZVConnect.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace {

// Each record joins a code to its message and its symbolic name. The null record closes the table
// and must stay last.
const ZkErrorRecord kErrors[] = {
    {GUI_WINDOW_MUST_BE_OPENED, "Window must be opened", "WINDOW_MUST_BE_OPENED"},
    {GUI_WINDOW_MUST_BE_CLOSED, "Window must be closed", "WINDOW_MUST_BE_CLOSED"},
    {GUI_CANT_OPEN_WINDOW, "Can't open window", "CANT_OPEN_WINDOW"},
    {GUI_CANT_CLOSE_WINDOW, "Can't close window", "CANT_CLOSE_WINDOW"},
    {GUI_UNKNOWN_EVENT, "Unknown event", "UNKNOWN_EVENT"},
    {GUI_EVENT_IS_TOO_BIG, "Event is too big", "EVENT_IS_TOO_BIG"},
    {GUI_CANT_REGISTER_WNDCLASS, "Can't register Windows class", "CANT_REGISTER_WNDCLASS"},
    {GUI_CANT_LOAD_RES, "Can't load resource", "CANT_LOAD_RES"},
    {GUI_CANT_ADD_GLUE_PAIR, "Can't add glue pair", "CANT_ADD_GLUE_PAIR"},
    {GUI_CANT_REMOVE_GLUE_PAIR, "Can't remove glue pair", "CANT_REMOVE_GLUE_PAIR"},
    {GUI_CANT_ADJUST_GLUE_ITEMS, "Can't adjust glue items", "CANT_ADJUST_GLUE_ITEMS"},
    {GUI_UNDEFINED_ITEM, "Undefined window item", "UNDEFINED_ITEM"},
    {GUI_WRONG_TYPE_OF_ITEM, "Wrong type of window item", "WRONG_TYPE_OF_ITEM"},
    {GUI_CANT_ADD_ITEM, "Can't add window item", "CANT_ADD_ITEM"},
    {GUI_MUST_BE_GROUP_START, "Window item must be group start", "MUST_BE_GROUP_START"},
    {GUI_OUT_OF_GROUP, "Out of group", "OUT_OF_GROUP"},
    {GUI_UNDEFINED_LBOX_ITEM, "Undefined listbox item", "UNDEFINED_LBOX_ITEM"},
    {GUI_OUT_OF_LBOX, "Out of listbox range", "OUT_OF_LBOX"},
    {GUI_LBOX_MUST_BE_MULTISEL, "Listbox must be multiple-selection", "LBOX_MUST_BE_MULTISEL"},
    {GUI_OUT_OF_EDIT, "Out of edit", "OUT_OF_EDIT"},
    {GUI_OUT_OF_TABLE, "Out of table", "OUT_OF_TABLE"},
    {GUI_TABLE_MUST_BE_MULTISEL, "Table must be multiple-selection", "TABLE_MUST_BE_MULTISEL"},
    {GUI_TOO_WIDE_COLUMNS, "Too wide columns listed on normalization", "TOO_WIDE_COLUMNS"},
    {GUI_OUT_OF_TREE, "Out of tree", "OUT_OF_TREE"},
    {GUI_UNDEFINED_MENU, "Undefined menu", "UNDEFINED_MENU"},
    {GUI_UNDEFINED_MENU_ITEM, "Undefined menu item", "UNDEFINED_MENU_ITEM"},
    {GUI_MENU_MAY_BE_INSERTED_ONCE, "Menu may be inserted once", "MENU_MAY_BE_INSERTED_ONCE"},
    {GUI_CARET_MAY_BE_ONLY_ONE, "Caret may be only one", "CARET_MAY_BE_ONLY_ONE"},
    {GUI_CANT_LOAD_RICHEDIT, "Can't load library supporting rich edit", "CANT_LOAD_RICHEDIT"},
    {GUI_TOOLTIP_WND_CLOSED, "Window that tool tip was created for is closed", "TOOLTIP_WND_CLOSED"},
    {GUI_UNDEFINED_TOOLTIP, "Undefined tool tip", "UNDEFINED_TOOLTIP"},
    {0, nullptr, nullptr},
};
// Adding an error code without its record, or a record without its code, stops the build here.
static_assert(sizeof kErrors / sizeof kErrors[0] == GUI_ERROR_COUNT + 1, "31 records and the null record");

// InstanceSet tells a handle that was set to 0 from one that was never set; the value of Instance
// alone could not show this.
HINSTANCE Instance = 0;
bool InstanceSet = false;

// The list is built on first use, so it is ready even if another file's static initialiser calls
// in before this file's own statics are set up.
std::vector<HACCEL>& OwnAccels() {
  static std::vector<HACCEL> tables;
  return tables;
}

// The error base the run time gave the module; 0xFFFF when it has none.
// The run time answers 0 for a module it registered no table for, and no
// registered module has base 0 (module codes follow the core's).
uint16_t ErrorBase() {
  // Without an owner there is nobody to ask, and both that case and an answer of 0 end as 0xFFFF,
  // so callers have one value to test.
  Owner* owner = GetOwner();
  const uint16_t base = owner ? owner->GetErrorOffset(GetGUIInstance()) : 0xFFFF;
  return base == 0 ? 0xFFFF : base;
}

void ItemError(int32_t code, int32_t line, const char* file, int32_t id) {
  // The item's number becomes the error text, for example "ID = 12". The longest 32-bit number
  // needs 17 bytes with the terminator, so 32 are enough.
  char text[32];
  snprintf(text, sizeof text, "ID = %d", static_cast<int>(id));
  GUIError(code, line, file, text);
}

}  // namespace

const ZkErrorRecord* GUIErrorTable() { return kErrors; }

char* GUICopyIdentification(char* buffer, int size) {
  char text[256];
  // Minor and release numbers are padded to two digits, so a minor number of 5 is printed as 05.
  snprintf(text, sizeof text, "ZELK Support DLL v3.7 |ZELK version:%d.%02d.%02d", ZELK_VERSION_MAJOR,
           ZELK_VERSION_MINOR, ZELK_VERSION_RELEASE);
  // The limit given to strncat is the free space less one byte, which keeps room for the
  // terminator.
  strncat(text, ".a", sizeof text - strlen(text) - 1);
  if (buffer && size > 0) strncpy(buffer, text, static_cast<size_t>(size));
  return buffer;
}

HINSTANCE GetGUIInstance() {
  // The lookup by module name is a fallback for when SetGUIInstance was not called. A handle it
  // finds is kept; a failed lookup is tried again on the next call.
  if (!InstanceSet && !Instance) Instance = GetModuleHandleA("winkit");
  return Instance;
}

void SetGUIInstance(HINSTANCE instance) {
  Instance = instance;
  InstanceSet = true;
}

const GUIDecorMetricsData& GUIDecorMetrics() {
  // The metrics are read once, at the first call; later changes to the system's settings are not
  // seen.
  static const GUIDecorMetricsData metrics = {
      GetSystemMetrics(SM_CXFRAME),    GetSystemMetrics(SM_CYFRAME),   GetSystemMetrics(SM_CYCAPTION),
      GetSystemMetrics(SM_CXVSCROLL), GetSystemMetrics(SM_CYHSCROLL),
  };
  return metrics;
}

// From here on the list owns the table, and it is destroyed through GUIReleaseOwnAccel or
// GUIDestroyOwnAccels. Null is ignored.
void GUIAddOwnAccel(HACCEL table) {
  if (table) OwnAccels().push_back(table);
}

// A table that is not in the list is left alone, so callers may pass one that the module does not
// own.
void GUIReleaseOwnAccel(HACCEL table) {
  std::vector<HACCEL>& tables = OwnAccels();
  for (size_t i = 0; i < tables.size(); ++i) {
    if (tables[i] == table) {
      DestroyAcceleratorTable(table);
      tables.erase(tables.begin() + static_cast<long>(i));
      // The loop must end here, as erasing has shifted the entries behind this one.
      return;
    }
  }
}

void GUIDestroyOwnAccels() {
  for (HACCEL table : OwnAccels()) DestroyAcceleratorTable(table);
  // Emptying the list keeps a later release from destroying the same tables again.
  OwnAccels().clear();
}

// Null when there is no connector, so callers have to test the result.
GUIData* GuiData() {
  ZVConnect* registry = GetConnector();
  return registry ? registry->GetGUIData() : nullptr;
}

// The cast gives null both when there is no owner and when the owner is not a Processor.
Processor* GUIProcessor() { return dynamic_cast<Processor*>(GetOwner()); }

// ---------------------------------------------------------------- errors

void GUIError(int32_t code, int32_t line, const char* file, const char* text) {
  // The module's codes are relative to its base: with a base of 200, code 11 is reported as 211.
  // Without a base there is no number the run time would understand, so the error goes to the
  // debugger output instead.
  const uint16_t base = ErrorBase();
  if (base == 0xFFFF) {
    char message[512];
    snprintf(message, sizeof message, "GUI Error: %d, at line %d in file %s\r\n", static_cast<int>(code),
             static_cast<int>(line), file ? file : "");
    OutputDebugStringA(message);
    return;
  }
  ZelkError(base + code, line, file, text);
}

// Follows the same path as GUIError, but the debugger message carries the code alone and leaves
// the text out.
void GUIWarning(int32_t code, const char* text) {
  const uint16_t base = ErrorBase();
  if (base == 0xFFFF) {
    char message[64];
    snprintf(message, sizeof message, "GUI Warning: %d\r\n", static_cast<int>(code));
    OutputDebugStringA(message);
    return;
  }
  ZelkWarning(base + code, text);
}

// This and the following reporters pass on the caller's line and file, so the report points to the
// place of the failure and not to this file.
void GUIErrorUndefinedItem(int32_t line, const char* file, int32_t id) { ItemError(GUI_UNDEFINED_ITEM, line, file, id); }
void GUIErrorWrongItemType(int32_t line, const char* file, int32_t id) {
  ItemError(GUI_WRONG_TYPE_OF_ITEM, line, file, id);
}
void GUIErrorCantAddItem(int32_t line, const char* file, int32_t id) { ItemError(GUI_CANT_ADD_ITEM, line, file, id); }
void GUIErrorMustBeGroupStart(int32_t line, const char* file, int32_t id) {
  ItemError(GUI_MUST_BE_GROUP_START, line, file, id);
}
void GUIErrorToolTipWndClosed(int32_t line, const char* file, int32_t id) {
  ItemError(GUI_TOOLTIP_WND_CLOSED, line, file, id);
}
void GUIErrorUndefinedToolTip(int32_t line, const char* file, int32_t id) {
  ItemError(GUI_UNDEFINED_TOOLTIP, line, file, id);
}

// ---------------------------------------------------------------- checks

bool CheckGUIObject(const void* native) {
  if (native) return true;
  ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, nullptr);
  return false;
}

bool CheckGUIWindow(const CWnd* window) {
  // A missing object is a core error and an unopened window a GUI error; the null test comes first
  // so that a single cause gives a single report.
  if (!CheckGUIObject(window)) return false;
  if (window->GetSafeHwnd()) return true;
  GUI_ERROR(GUI_WINDOW_MUST_BE_OPENED, nullptr);
  return false;
}

// ---------------------------------------------------------------- shared handlers

void GUICopyConstructorHandler(VarRegister&, VarRegister*, int, void*) { ZelkError(ERR_OBJECT_SEND_BY_VALUE); }

void GUIDetachControlHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  // The association ID names the control's window object, which its window
  // owns and deletes; the script object only forgets it.
  ZObject* object = ZkHandlerObject(args[count - 1], nullptr);
  if (object) object->SetAssID(0);
}

// Unlike GUIDetachControlHandler, this is for partners that the script object owns, such as the
// taskbar icon: they die with it. BreakJoint comes before the delete so that the object no longer
// names its partner.
void GUIDeleteJoinedHandler(VarRegister&, VarRegister* args, int count, void*) {
  if (count < 1) return;
  ZObject* object = ZkHandlerObject(args[count - 1], nullptr);
  if (!object) return;
  if (ZelkAss* partner = ZkPartnerOfObject(object)) {
    partner->BreakJoint();
    delete partner;
  }
}
