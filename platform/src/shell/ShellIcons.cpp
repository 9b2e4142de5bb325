// The shell's own icons: one small picture per kind of item, drawn on a
// 16 x 16 grid and scaled to the asked size by whole pixels.
#include <windows.h>

#include <string.h>

#include <vector>

#include "platform/winicon.h"
#include "shell/ShellItems.h"

namespace zk::shell {

namespace {

// '.' shows the background; the other letters are colours.
typedef const char* Picture[16];

// Each row must hold 16 characters and each picture 16 rows, because KindIcon indexes both from 0
// to 15 without checking. The compiler rejects a seventeenth row but says nothing about a row of
// the wrong length.
const Picture kFolder = {
    "................", "................", ".#####..........", "#yyyyy#.........", "#yyyyyy#######..",
    "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.",
    "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "#yyyyyyyyyyyyy#.", "###############.", "................",
    "................"};
const Picture kOpenFolder = {
    "................", "................", ".#####..........", "#yyyyy#.........", "#yyyyyy#######..",
    "#yyyyyyyyyyyyy#.", "#yy#############", "#y#wwwwwwwwwwww#", "#y#wwwwwwwwwww#.", "##wwwwwwwwwwww#.",
    "##wwwwwwwwwwww#.", "#wwwwwwwwwwww#..", "#wwwwwwwwwwww#..", "##############..", "................",
    "................"};
const Picture kDocument = {
    "..#########.....", "..#wwwwwww##....", "..#wwwwwww#w#...", "..#wwwwwww####..", "..#wwwwwwwwww#..",
    "..#wggggggggw#..", "..#wwwwwwwwww#..", "..#wggggggggw#..", "..#wwwwwwwwww#..", "..#wggggggggw#..",
    "..#wwwwwwwwww#..", "..#wggggggggw#..", "..#wwwwwwwwww#..", "..#wwwwwwwwww#..", "..############..",
    "................"};
const Picture kProgram = {
    "................", "................", "################", "#bbbbbbbbbbbb#w#", "################",
    "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#",
    "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "#wwwwwwwwwwwwww#", "################", "................",
    "................"};
const Picture kFixedDrive = {
    "................", "................", "................", "................", "................",
    "..############..", ".#llllllllllll#.", "#llllllllllllll#", "################", "#ssssssssssssss#",
    "#ssssssssssssss#", "#ssssssssssssGs#", "#ssssssssssssss#", "################", "................",
    "................"};
// Matches the fixed drive except for the slot in row 10 and the red light in place of the green
// one, so a change to the casing belongs in both.
const Picture kRemovableDrive = {
    "................", "................", "................", "................", "................",
    "..############..", ".#llllllllllll#.", "#llllllllllllll#", "################", "#ssssssssssssss#",
    "#ss########ssss#", "#ssssssssssssRs#", "#ssssssssssssss#", "################", "................",
    "................"};
const Picture kCdDrive = {
    "................", ".....######.....", "...##llllll##...", "..#llllllllll#..", ".#lllllbbllllll#",
    ".#llllbbbblllll#", "#lllllb##blllll#", "#lllll#..#lllll#", "#lllll#..#lllll#", "#lllllb##blllll#",
    ".#llllbbbblllll#", ".#lllllbbllllll#", "..#llllllllll#..", "...##llllll##...", ".....######.....",
    "................"};
const Picture kRemoteDrive = {
    "................", "................", "................", "..############..", ".#llllllllllll#.",
    "#llllllllllllll#", "################", "#ssssssssssssss#", "#ssssssssssssGs#", "################",
    ".......##.......", ".......##.......", "################", "................", "................",
    "................"};
const Picture kRamDrive = {
    "................", "................", "..#.#.#.#.#.#...", "..#.#.#.#.#.#...", ".##############.",
    ".#gggggggggggg#.", ".#gGGGGGGGGGGg#.", ".#gGGGGGGGGGGg#.", ".#gGGGGGGGGGGg#.", ".#gggggggggggg#.",
    ".##############.", "..#.#.#.#.#.#...", "..#.#.#.#.#.#...", "................", "................",
    "................"};

// Blue, green, red in the byte order of 32-bit bitmaps.
COLORREF ColourOf(char c) {
  switch (c) {
    case '#': return RGB(64, 64, 64);
    case 'y': return RGB(240, 200, 80);
    case 'w': return RGB(255, 255, 255);
    case 'g': return RGB(128, 128, 128);
    case 'l': return RGB(208, 208, 208);
    case 's': return RGB(160, 160, 160);
    case 'b': return RGB(40, 80, 200);
    case 'G': return RGB(40, 180, 60);
    case 'R': return RGB(200, 40, 40);
    // KindIcon skips '.' before asking for a colour, so only a letter without a case lands here
    // and is drawn as opaque black.
    default: return RGB(0, 0, 0);
  }
}

const Picture& PictureOf(IconKind kind) {
  switch (kind) {
    case IconKind::Folder: return kFolder;
    case IconKind::OpenFolder: return kOpenFolder;
    case IconKind::Program: return kProgram;
    case IconKind::FixedDrive: return kFixedDrive;
    case IconKind::RemovableDrive: return kRemovableDrive;
    case IconKind::CdDrive: return kCdDrive;
    case IconKind::RemoteDrive: return kRemoteDrive;
    case IconKind::RamDrive: return kRamDrive;
    // Document has no case of its own and arrives here, as would a value outside the enumeration,
    // so the result always refers to a full picture.
    default: return kDocument;
  }
}

}  // namespace

// Returns a new icon that the caller owns and releases with DestroyIcon, or 0 when the size is out
// of range or CreateIcon fails.
HICON KindIcon(IconKind kind, int size) {
  // Must come before the buffers are sized, since a negative size would turn into a huge size_t.
  if (size < 1 || size > 256) return 0;
  const Picture& picture = PictureOf(kind);
  // Rows of the mask are whole 16-bit words, as CreateBitmap takes them.
  const int maskRow = (size + 15) / 16 * 2;
  // Zero means opaque, so only background pixels need a bit set. For size 20 a row takes 35 / 16 *
  // 2 = 4 bytes, although 20 bits would fit in 3.
  std::vector<BYTE> mask(static_cast<size_t>(maskRow) * size, 0);
  // Background pixels keep these zeros, which leave the screen unchanged where the mask bit is
  // set. The fourth byte of a pixel is never written, so transparency is expressed by the mask
  // alone.
  std::vector<BYTE> colour(static_cast<size_t>(size) * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Takes the nearest cell, rounding down. At size 24, x = 0, 1, 2, 3 reads columns 0, 0, 1,
      // 2, so cells differ in width; at size 8 every second cell is dropped. The last pixel never
      // reads beyond column 15.
      const char c = picture[y * 16 / size][x * 16 / size];
      if (c == '.') {
        // The leftmost pixel is the highest bit of its byte: x = 10 sets 0x20 in byte 1 of the
        // row.
        mask[static_cast<size_t>(y) * maskRow + x / 8] |= static_cast<BYTE>(0x80 >> (x % 8));
        continue;
      }
      const COLORREF rgb = ColourOf(c);
      // Rows of 32-bit pixels need no padding, unlike the mask's. At size 16, y = 2 and x = 3 give
      // byte (32 + 3) * 4 = 140.
      BYTE* pixel = &colour[(static_cast<size_t>(y) * size + x) * 4];
      // A COLORREF keeps red in its lowest byte while the bitmap wants blue first, so the channels
      // are stored one by one instead of copying the value whole.
      pixel[0] = GetBValue(rgb);
      pixel[1] = GetGValue(rgb);
      pixel[2] = GetRValue(rgb);
    }
  }
  // The mask goes before the colours, and 1 and 32 are the planes and bits per pixel that the
  // colour buffer was laid out for. Both buffers are freed on return; the icon keeps its own copy.
  return CreateIcon(0, size, size, 1, 32, mask.data(), colour.data());
}

}  // namespace zk::shell
