// The checkerboard brush of the extension: one pattern brush made from the
// module's "HATCH" bitmap, shared by everything that paints a disabled
// image (buttons, bitmap controls) or inverts a drag outline (splitters).
// It is made at the first use and lives until the module goes, so that
// painting never builds it again nor fails half-way for want of it.
#pragma once

#include <windows.h>

// The brush; 0 when the module has no "HATCH" bitmap.
HBRUSH GUIHatchBrush();
// Deletes the brush (the module is unloaded); the next use makes it again.
void GUIReleaseHatchBrush();

// The dither of a table's selected entries over their own background: one
// pattern brush made from the module's "HATCH2" bitmap (rows AA DD AA 77
// twice), made at the first dithered selection and kept until the module
// goes, like the checkerboard.
HBRUSH GUIDitherBrush();
void GUIReleaseDitherBrush();
