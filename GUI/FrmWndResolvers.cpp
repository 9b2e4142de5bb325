// Named bitmaps, icons, cursors and accelerator tables: descriptions
// first, then the library's resource module.
#include "FrmWndResolvers.h"

#include <string.h>

#include "FrmWND.h"
#include "FrmWndBitmap.h"
#include "GUICORE.h"
#include "Processor.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace {

// Runs a method of a description with the registers set aside; true
// when it ran without error.
bool RunDescriptionMethod(Variable& object, const char* name, VarRegister* args, int count, VarRegister& result) {
  const ErrorMark mark;
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  // The save and the restore enclose the call and must stay paired; no return may come between
  // them.
  processor->SaveRegister();
  const int answer = processor->RunMethod(result, name, args, count, object);
  processor->RestoreRegister();
  return answer == 0 && !mark.Failed();
}

// The handle a description answers through `method` and then GetID; 0
// when either fails.
HANDLE HandleOfDescription(Variable& description, const char* method) {
  // Two calls in a row: the method gives an object, and GetID on that object gives the handle as a
  // number. An answer that is not a number counts as no handle.
  VarRegister made;
  if (!RunDescriptionMethod(description, method, nullptr, 0, made)) return 0;
  VarRegister id;
  if (!RunDescriptionMethod(made.GetVar(), "GetID", nullptr, 0, id)) return 0;
  const Variable& value = id.GetVar();
  return value.IsNumber() ? static_cast<HANDLE>(value.GetLongNumb()) : HANDLE(0);
}

// A String value holding the bytes as they are.
void BytesValue(Variable& out, const std::string& bytes) {
  // Pixel rows can contain zero bytes, which would end a C string early, so the value gets a
  // buffer with an explicit length. That length includes the terminator: 12 bytes of pixels are
  // passed on as 13.
  const int32_t length = static_cast<int32_t>(bytes.size());
  char* data = static_cast<char*>(HMALLOC(length + 1));
  if (!data) {
    out.Clear();
    return;
  }
  if (length) memcpy(data, bytes.data(), bytes.size());
  data[length] = 0;
  out.Init(ZV_STRING, "");
  out.Use(data, length + 1);
}

}  // namespace

bool BuildAccelEntries(Variable& description, std::vector<ACCEL>& entries) {
  const ErrorMark mark;
  entries.clear();
  Variable& list = *description.FollowIndirect();
  // A description that is no Vector gives an empty list and still succeeds if no error is pending,
  // so callers must also check for an empty list.
  if (!list.IsVector()) return !mark.Failed();
  for (int32_t i = 0; i < list.GetDim() && !mark.Failed(); ++i) {
    Variable& item = list[i];
    ACCEL entry{};
    entry.key = static_cast<WORD>(GetNumberArg(item("Key")));
    // FVIRTKEY makes key a virtual-key code instead of a character. Key 83 with the modifiers 16
    // and 17 gives fVirt 1 + 4 + 8 = 13.
    entry.fVirt = FVIRTKEY;
    Variable& modifiers = *item("Modifiers").FollowIndirect();
    if (modifiers.IsVector()) {
      for (int32_t m = 0; m < modifiers.GetDim(); ++m) {
        switch (GetNumberArg(modifiers[m])) {
          case VK_SHIFT: entry.fVirt |= FSHIFT; break;
          case VK_CONTROL: entry.fVirt |= FCONTROL; break;
          case VK_MENU: entry.fVirt |= FALT; break;
          default: break;
        }
      }
    }
    entry.cmd = static_cast<WORD>(GetIDArg(item("ID")));
    // An item whose members raised an error is not added, though the entries before it stay in the
    // list.
    if (mark.Failed()) break;
    entries.push_back(entry);
  }
  return !mark.Failed();
}

bool GetBmpFromList(Variable& out, const std::string& name, const std::string& libName, COLORREF background) {
  const ErrorMark mark;
  out.Clear();
  Processor* processor = GUIProcessor();
  if (!processor) return false;
  Variable description;
  // A description found under the name decides the result: if its GetBmp fails, the module is not
  // tried.
  if (FindDescription(description, "BmpList", name, libName)) {
    VarRegister colour;
    colour = static_cast<int>(background);
    VarRegister argument;
    // GetBmp takes the background as a ColorRef object, so the number is wrapped first.
    processor->MakeInstance(argument.GetVar(), "ColorRef", &colour, 1);
    VarRegister made;
    if (!RunDescriptionMethod(description, "GetBmp", &argument, 1, made)) return false;
    out.Move(made.GetVar());
    return true;
  }
  HMODULE module = GetModuleFromName(libName);
  if (!module) return false;
  std::string rows;
  int width = 0, height = 0;
  if (!zk::gui::LoadBitmapRows(module, name.c_str(), background, rows, width, height)) return false;
  VarRegister args[3];
  // The order of the arguments is fixed by the MBmp constructor: rows, width, height.
  BytesValue(args[0].GetVar(), rows);
  args[1] = width;
  args[2] = height;
  processor->MakeInstance(out, "MBmp", args, 3);
  return !mark.Failed();
}

HICON GetIconFromList(const std::string& name, const std::string& libName) {
  Variable description;
  if (FindDescription(description, "IconList", name, libName)) {
    HICON icon = static_cast<HICON>(HandleOfDescription(description, "GetIcon"));
    // The description's own handle stays with it, and the caller gets a separate icon to destroy.
    // An icon from LoadIconA below is shared and must not be destroyed.
    return icon ? CopyIcon(icon) : HICON(0);
  }
  HMODULE module = GetModuleFromName(libName);
  return module && !name.empty() ? LoadIconA(module, name.c_str()) : HICON(0);
}

HCURSOR GetCursorFromList(const std::string& name, const std::string& libName) {
  Variable description;
  if (FindDescription(description, "CursorList", name, libName)) {
    HCURSOR cursor = static_cast<HCURSOR>(HandleOfDescription(description, "GetCursor"));
    // Windows treats cursors and icons alike for copying, so CopyIcon serves here too.
    return cursor ? static_cast<HCURSOR>(CopyIcon(static_cast<HICON>(cursor))) : HCURSOR(0);
  }
  HMODULE module = GetModuleFromName(libName);
  return module && !name.empty() ? LoadCursorA(module, name.c_str()) : HCURSOR(0);
}

HACCEL GetAccelFromList(const std::string& name, const std::string& libName) {
  Variable description;
  if (FindDescription(description, "AccelList", name, libName)) {
    std::vector<ACCEL> entries;
    // An empty or faulty description ends the search with null, even if the module has a table of
    // that name.
    if (!BuildAccelEntries(description, entries) || entries.empty()) return 0;
    HACCEL table = CreateAcceleratorTableA(entries.data(), static_cast<int>(entries.size()));
    // Enters the table in the library's own list, which is what ReleaseAccel goes by.
    GUIAddOwnAccel(table);
    return table;
  }
  HMODULE module = GetModuleFromName(libName);
  return module && !name.empty() ? LoadAcceleratorsA(module, name.c_str()) : HACCEL(0);
}

void ReleaseAccel(HACCEL table) {
  if (table) GUIReleaseOwnAccel(table);
}
