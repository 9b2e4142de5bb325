// GFontTable: the fonts that controls and windows share, counted.
//
// A font is described by value: a Vector of the constructor arguments of
// an MFont script object of the drawing extension. The table turns such a
// value into a font handle and shares one MFont among all users of an
// equal value, so that the object lives exactly as long as someone shows
// it. The table is one Vector in the run time's shared GUI record (so every
// GUI thread of the process shares it); each entry is a Vector of three
// elements:
//   [0] a copy of the font value that made the entry,
//   [1] the reference count (an int),
//   [2] the MFont script object.
// The handle of an entry is what its MFont answers to GetID; the table
// asks each time rather than storing it. Entries keep their creation order
// and a removed entry closes the gap. Look-ups are linear: an application
// has few distinct fonts.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "Variable.h"

class GFontTable {
 public:
  // The handle of a font equal to the value, counting one more reference;
  // a new MFont when there is none. 0 when no font could be made (the
  // table is unchanged then).
  static HFONT AddRefFont(Variable& value);
  // Drops one reference of the entry of the handle and removes the entry
  // when none is left; a handle not in the table is ignored.
  static void ReleaseFont(HFONT font);
  // Element `index` of the entry of the handle (0: the font value); null
  // when no entry has it.
  static Variable* FindFontDesc(HFONT font, int32_t index);
};
