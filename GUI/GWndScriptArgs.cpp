// Argument and result forms of the GWnd item and placement handlers.
#include "GWndScriptArgs.h"

#include "CONTROL.h"
#include "GUICORE.h"
#include "Processor.h"
#include "WND.h"
#include "ZelkError.h"

GWnd* QueuedGWndOf(VarRegister* args, int count, const char* name) {
  // The check has to precede the read of m_hWnd, since GWndOf may give no window. Callers cannot
  // tell an error from a queued call by the null, and need not: both mean stop.
  GWnd* wnd = GWndOf(args[count - 1]);
  if (!CheckGUIObject(wnd)) return nullptr;
  if (!wnd->m_hWnd) {
    wnd->QueueCall(name, args, count);
    return nullptr;
  }
  return wnd;
}

bool GWndBoolArg(VarRegister& reg) {
  const Variable& flag = GUIDesignated(reg.GetVar());
  if (flag.GetType() != ZV_BOOLEAN) {
    ZelkError(ERR_MUST_BE_BOOLEAN);
    return false;
  }
  return flag.IsTrue() != 0;
}

void SetPairResult(VarRegister& result, int32_t a, int32_t b) {
  Variable pair;
  // Starts with no elements; the two appends then set the order, so 10 and 20 give [10, 20].
  pair.Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable first, second;
  first = a;
  second = b;
  pair.vMoveAppend(first);
  pair.vMoveAppend(second);
  result.GetVar().Move(pair);
}

namespace {

// A new instance of the class with the integer fields.
void SetObjectResult(VarRegister& result, const char* className, const char* const* names, const LONG* values,
                     int n) {
  Processor* processor = GUIProcessor();
  if (!processor) return;
  Variable made;
  // Built in a local variable and moved to the result only once its fields are filled. Without a
  // processor, or when no object was made, the result is left untouched.
  processor->MakeInstance(made, className, nullptr, 0);
  if (made.GetType() != ZV_OBJECT) return;
  for (int i = 0; i < n; ++i) made(className, names[i]) = static_cast<int>(values[i]);
  result.GetVar().Move(made);
}

// The order must match the values arrays in SetRectResult and SetPointResult, because names and
// values are paired by index.
const char* const kRectFields[4] = {"left", "top", "right", "bottom"};
const char* const kPointFields[2] = {"x", "y"};

int32_t FieldOf(Variable& object, const char* name) {
  Variable* field = GUIMember(object, name);
  return field ? GUIDesignated(*field).GetLongNumb() : 0;
}

}  // namespace

void SetRectResult(VarRegister& result, const RECT& rect) {
  const LONG values[4] = {rect.left, rect.top, rect.right, rect.bottom};
  SetObjectResult(result, "RECT", kRectFields, values, 4);
}

void SetPointResult(VarRegister& result, POINT point) {
  const LONG values[2] = {point.x, point.y};
  SetObjectResult(result, "POINT", kPointFields, values, 2);
}

RECT RectArg(VarRegister& reg) {
  Variable& object = GUIDesignated(reg.GetVar());
  // The braces fill RECT by position, so the order left, top, right, bottom matters.
  return RECT{FieldOf(object, "left"), FieldOf(object, "top"), FieldOf(object, "right"), FieldOf(object, "bottom")};
}

POINT PointArg(VarRegister& reg) {
  Variable& object = GUIDesignated(reg.GetVar());
  return POINT{FieldOf(object, "x"), FieldOf(object, "y")};
}

void SetWindowObjectResult(VarRegister& result, GWnd* window) {
  Variable* joined = window ? window->GetZelkObject() : nullptr;
  Object* object = joined ? joined->GetObject() : nullptr;
  // A null window, a window without a script object and a variable without an object all end here
  // with the result unchanged.
  if (!object) return;
  Variable pointer(object);
  result.GetVar().Move(pointer);
}
