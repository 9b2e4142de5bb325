// What the GWnd handlers of items and placement share: the window of a
// handler's object for a method that waits while the window is closed, and
// the argument and result forms of those methods (booleans, [x, y] pairs,
// RECT and POINT objects).
//
// A queued method's arguments are kept as they came (Q methods check them
// when they run, on the open window), so QueuedGWndOf queues before any
// argument is read.
#pragma once

#include <stdint.h>

#include <windows.h>

#include "VarRegister.h"
#include "Variable.h"

class GWnd;

// The open window of the handler's object (its last argument). Core error
// 40 or 43 without one; while the window is closed the call goes to its
// deferred-call queue under `name`. Null unless the method is to act now.
GWnd* QueuedGWndOf(VarRegister* args, int count, const char* name);

// A boolean argument; anything else is core error 73 and counts as false.
bool GWndBoolArg(VarRegister& reg);

// The result becomes the Vector [a, b].
void SetPairResult(VarRegister& result, int32_t a, int32_t b);

// The result becomes a new RECT / POINT object with the values.
void SetRectResult(VarRegister& result, const RECT& rect);
void SetPointResult(VarRegister& result, POINT point);

// A RECT or POINT argument read by its field names (missing fields read 0).
RECT RectArg(VarRegister& reg);
POINT PointArg(VarRegister& reg);

// The result becomes a pointer to the script object a window is joined
// to; nothing for a window without one.
void SetWindowObjectResult(VarRegister& result, GWnd* window);
