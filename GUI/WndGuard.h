// WndGuard: the boundary between the window library and the GUI's message
// handlers. The GUI's string and set templates report failures by
// exceptions; a bound method lets them reach the run time's guard, but a
// window message arrives from the window library, where no guard stands,
// and an exception would unwind through it. Every window procedure of the
// GUI runs its handling through GuardWindowMessage, which reports such an
// exception as the run time's guard does (error 81 with its message) and
// answers 0.
#pragma once

#include <functional>

#include <windows.h>

LRESULT GuardWindowMessage(const std::function<LRESULT()>& handle);
