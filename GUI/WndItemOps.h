// Item operations of a script window: an item's description read back,
// its value got and set, and an item replaced by a control built from a
// new description.
//
// An item is a child window found by its control id. The ids 65537 and
// 65538 (kHorzScrollBarItem, kVertScrollBarItem) stand for the window's own
// scroll bars: for them a GWndScrollBar part is made for the one call. Any
// other item is reached through its control part (WndItems.h); a child
// without one is no GUI control.
//
// Replacing keeps what the window knows about the item: the new control
// takes the old one's place in the z-order (so in the tab order), its glue
// pairs, and, when both are of the same description class, the script
// objects joined to it. The old control goes with its window; script
// objects of a control of another class keep no control.
//
// Every operation needs the window to be open (GUI error 0 otherwise); the
// item errors are GUI 11 (no child with the id) and GUI 12 (a child that
// is no GUI control), both with "ID = n".
#pragma once

#include <stdint.h>

#include "Variable.h"

class GWnd;

// A new description of the item written from its live state: a
// FrmScrollBar for the window's own bars, else the item description of
// the child (a temporary custom-control part reads a child the GUI did not
// make). False after an error.
bool GetItemRsc(GWnd& window, Variable& out, int32_t id);

// The item's value as its control part makes it. False after an error.
bool GetItem(GWnd& window, Variable& out, int32_t id);

// Sets the value of the item named by element 0 of the vector from the
// whole vector. Core error 3 unless the value is a vector of at least two
// elements whose element 0 is an int. False after an error.
bool SetItem(GWnd& window, Variable& value);

// Removes the item's tool tip, then destroys its window. False after GUI
// error 11.
bool RemoveItem(GWnd& window, int32_t id);

// Replaces the item whose id the description names by a control built
// from the description, right after the window that preceded the old one.
// False when nothing was replaced, or after an error.
bool ReplaceItem(GWnd& window, Variable& description);
