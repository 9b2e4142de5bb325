// FrmWndBitmap: a bitmap resource turned into the pixel rows a script
// bitmap object is made from, with its greys taken over by a background
// colour.
//
// Bitmaps of buttons and other controls are drawn on a grey of 192, 192,
// 192; a control with another background recolours every pixel (or colour
// table entry) close to that grey. The rows handed on are 24-bit, bottom
// row first, each exactly width x 3 bytes: the 4-byte row padding of a
// device-independent bitmap is removed. Every routine here works on the
// bytes it is given and refuses sizes that do not add up, so a damaged
// resource gives no image instead of a read past its end.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

#include <windows.h>

namespace zk::gui {

// A component counts as grey when it lies within 7 of 192.
bool IsRecolouredGrey(uint8_t red, uint8_t green, uint8_t blue);

// Replaces the greys of 24-bit pixels (blue, green, red bytes) by the
// colour; nothing when the colour is exactly 0xC0C0C0.
void RecolourGreys24(uint8_t* pixels, size_t size, COLORREF colour);

// Recolours a packed device-independent bitmap in place: the colour table
// of a 1-, 4- or 8-bit image, the pixels of a 24-bit one. Compressed images
// and other depths are left alone. False when the bytes are too short for
// what the header promises (nothing is changed then).
bool RecolourDibGreys(uint8_t* dib, size_t size, COLORREF colour);

// Copies bottom-up 24-bit rows padded to 4 bytes into rows of exactly
// width x 3 bytes. False when width or height is not positive, the sizes
// overflow, or `size` is short.
bool UnpadRows24(const uint8_t* bits, size_t size, int width, int height, std::string& rows);

// A module's bitmap resource as unpadded 24-bit rows with its greys
// recoloured: false when there is no such bitmap or it cannot be read.
bool LoadBitmapRows(HMODULE module, LPCSTR name, COLORREF background, std::string& rows, int& width,
                    int& height);

}  // namespace zk::gui
