// zkfolderscout_art FOLDER: draws the control's pictures and writes them as
// the files its resource script names: the icons (control, folder up,
// document, closed and open folder, each 32 x 32 and 16 x 16), the toolbox
// bitmap (16 x 15), the strip of three 16 x 15 tool buttons, the two
// splitter cursors and the busy animation (an AVI clip of uncompressed
// frames). Everything is drawn here from simple shapes, so the pictures are
// the project's own.
#include <windows.h>

#include "platform/winvfw.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef DWORD Color;  // 0xAARRGGBB; alpha 0 is transparent
constexpr Color kClear = 0x00000000, kBlack = 0xFF000000, kWhite = 0xFFFFFFFF, kYellow = 0xFFF0C040,
                kDarkYellow = 0xFFB08820, kGreen = 0xFF208020, kBlue = 0xFF2050C0, kGrey = 0xFF808080,
                kFace = 0xFFC0C0C0;

// A picture of size x size pixels, top row first.
struct Picture {
  int width, height;
  std::vector<Color> pixels;
  Picture(int w, int h, Color fill = kClear) : width(w), height(h), pixels(size_t(w * h), fill) {}
  void Set(int x, int y, Color c) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y * width + x)] = c;
  }
  Color At(int x, int y) const { return pixels[size_t(y * width + x)]; }
  void Box(int x0, int y0, int x1, int y1, Color fill, Color frame) {
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) Set(x, y, (x == x0 || x == x1 || y == y0 || y == y1) ? frame : fill);
  }
};

// The shapes are drawn on a 16-unit grid and scaled to the picture.
typedef std::function<void(Picture&, int scale)> Drawing;

void Folder(Picture& p, int s, bool open) {
  p.Box(1 * s, 3 * s, 6 * s, 5 * s, kYellow, kDarkYellow);
  p.Box(1 * s, 4 * s, 14 * s, 13 * s, kYellow, kDarkYellow);
  if (open)
    for (int y = 7 * s; y <= 13 * s; ++y)
      for (int x = 3 * s + (y - 7 * s) / 3; x <= 15 * s - 1; ++x) p.Set(x, y, x == 15 * s - 1 ? kDarkYellow : kWhite);
}

void Arrow(Picture& p, int s, int cx, int top, Color c) {
  for (int y = 0; y < 4 * s; ++y)
    for (int x = -y; x <= y; ++x) p.Set(cx + x, top + y, c);
  for (int y = 4 * s; y < 8 * s; ++y)
    for (int x = -s; x <= s; ++x) p.Set(cx + x, top + y, c);
}

void Document(Picture& p, int s) {
  p.Box(3 * s, 1 * s, 12 * s, 14 * s, kWhite, kBlack);
  for (int line = 4; line <= 11; line += 2)
    for (int x = 5 * s; x <= 10 * s; ++x) p.Set(x, line * s, kGrey);
}

const Drawing kControl = [](Picture& p, int s) {
  Folder(p, s, false);
  p.Box(8 * s, 8 * s, 15 * s - 1, 15 * s - 1, kWhite, kBlue);
};
const Drawing kFolderUp = [](Picture& p, int s) {
  Folder(p, s, false);
  Arrow(p, s, 8 * s, 5 * s, kGreen);
};
const Drawing kDocument = [](Picture& p, int s) { Document(p, s); };
const Drawing kFolderClosed = [](Picture& p, int s) { Folder(p, s, false); };
const Drawing kFolderOpen = [](Picture& p, int s) { Folder(p, s, true); };

void PutWord(std::string* out, WORD v) { out->append(reinterpret_cast<const char*>(&v), 2); }
void PutDword(std::string* out, DWORD v) { out->append(reinterpret_cast<const char*>(&v), 4); }

// A BITMAPINFOHEADER image of an icon or cursor at 32 bits: the colours
// bottom row first, then the AND mask (1 for transparent).
std::string IconImage(const Picture& p) {
  std::string out;
  PutDword(&out, 40);
  PutDword(&out, DWORD(p.width));
  PutDword(&out, DWORD(p.height * 2));
  PutWord(&out, 1);
  PutWord(&out, 32);
  for (int i = 0; i < 6; ++i) PutDword(&out, 0);
  for (int y = p.height - 1; y >= 0; --y)
    for (int x = 0; x < p.width; ++x) PutDword(&out, p.At(x, y));
  const int maskStride = ((p.width + 31) / 32) * 4;
  for (int y = p.height - 1; y >= 0; --y) {
    std::string row(size_t(maskStride), '\0');
    for (int x = 0; x < p.width; ++x)
      if ((p.At(x, y) >> 24) == 0) row[size_t(x / 8)] = char(row[size_t(x / 8)] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

// An icon file (type 1) or cursor file (type 2, with its hot spot).
std::string IconFile(const std::vector<Picture>& images, WORD type, int hotX = 0, int hotY = 0) {
  std::string head, body;
  PutWord(&head, 0);
  PutWord(&head, type);
  PutWord(&head, WORD(images.size()));
  DWORD offset = DWORD(6 + 16 * images.size());
  for (const Picture& p : images) {
    const std::string image = IconImage(p);
    head.push_back(char(p.width));
    head.push_back(char(p.height));
    head.push_back(0);
    head.push_back(0);
    PutWord(&head, type == 1 ? 1 : WORD(hotX));
    PutWord(&head, type == 1 ? 32 : WORD(hotY));
    PutDword(&head, DWORD(image.size()));
    PutDword(&head, offset);
    offset += DWORD(image.size());
    body += image;
  }
  return head + body;
}

// A 24-bit bitmap file; transparent pixels take the button face colour.
std::string BitmapFile(const Picture& p) {
  const int stride = ((p.width * 3) + 3) & ~3;
  std::string bits;
  for (int y = p.height - 1; y >= 0; --y) {
    std::string row(size_t(stride), '\0');
    for (int x = 0; x < p.width; ++x) {
      Color c = p.At(x, y);
      if ((c >> 24) == 0) c = kFace;
      row[size_t(x * 3)] = char(c & 0xFF);
      row[size_t(x * 3 + 1)] = char((c >> 8) & 0xFF);
      row[size_t(x * 3 + 2)] = char((c >> 16) & 0xFF);
    }
    bits += row;
  }
  std::string out = "BM";
  PutDword(&out, DWORD(14 + 40 + bits.size()));
  PutDword(&out, 0);
  PutDword(&out, 14 + 40);
  PutDword(&out, 40);
  PutDword(&out, DWORD(p.width));
  PutDword(&out, DWORD(p.height));
  PutWord(&out, 1);
  PutWord(&out, 24);
  for (int i = 0; i < 6; ++i) PutDword(&out, 0);
  return out + bits;
}

Picture Draw(const Drawing& d, int size) {
  Picture p(size, size);
  d(p, size / 16);
  return p;
}

// A splitter cursor: a bar with arrows on both sides, vertical or not.
Picture SplitCursor(bool vertical) {
  Picture p(32, 32);
  for (int a = 6; a <= 25; ++a)
    for (int b = 15; b <= 16; ++b) vertical ? p.Set(b, a, kBlack) : p.Set(a, b, kBlack);
  for (int i = 0; i < 4; ++i)
    for (int j = -i; j <= i; ++j) {
      if (vertical) {
        p.Set(10 - 4 + i, 16 + j, kBlack);
        p.Set(21 + 4 - i, 16 + j, kBlack);
      } else {
        p.Set(16 + j, 10 - 4 + i, kBlack);
        p.Set(16 + j, 21 + 4 - i, kBlack);
      }
    }
  for (int a = 6; a <= 25; ++a) vertical ? p.Set(14, a, kWhite) : p.Set(a, 14, kWhite);
  return p;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

// The busy clip: a folder with a page that moves across it, 8 frames of
// 48 x 48 at 10 frames a second.
bool WriteAnimation(const std::string& path) {
  constexpr int kSize = 48, kFrames = 8;
  AVIFileInit();
  PAVIFILE file = nullptr;
  bool ok = SUCCEEDED(AVIFileOpenA(&file, path.c_str(), OF_WRITE | OF_CREATE, nullptr));
  PAVISTREAM stream = nullptr;
  if (ok) {
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 10;
    info.dwSuggestedBufferSize = kSize * kSize * 3;
    info.rcFrame = RECT{0, 0, kSize, kSize};
    ok = SUCCEEDED(AVIFileCreateStreamA(file, &stream, &info));
  }
  BITMAPINFOHEADER format{};
  format.biSize = sizeof format;
  format.biWidth = kSize;
  format.biHeight = kSize;
  format.biPlanes = 1;
  format.biBitCount = 24;
  format.biCompression = BI_RGB;
  format.biSizeImage = kSize * kSize * 3;
  if (ok) ok = SUCCEEDED(AVIStreamSetFormat(stream, 0, &format, sizeof format));
  for (int frame = 0; ok && frame < kFrames; ++frame) {
    Picture p(kSize, kSize, kWhite);
    Folder(p, 3, false);
    Picture page(16, 16);
    Document(page, 1);
    const int left = 4 + frame * 4;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x)
        if (page.At(x, y) >> 24) p.Set(left + x, 4 + y, page.At(x, y));
    const std::string bmp = BitmapFile(p);
    std::string bits = bmp.substr(14 + 40);
    ok = SUCCEEDED(AVIStreamWrite(stream, frame, 1, &bits[0], LONG(bits.size()), AVIIF_KEYFRAME, nullptr, nullptr));
  }
  if (stream) AVIStreamRelease(stream);
  if (file) AVIFileRelease(file);
  AVIFileExit();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: zkfolderscout_art FOLDER\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const struct {
    const char* name;
    const Drawing* drawing;
  } icons[] = {{"folderscout.ico", &kControl},      {"folderup.ico", &kFolderUp},
               {"document.ico", &kDocument},        {"folderclosed.ico", &kFolderClosed},
               {"folderopen.ico", &kFolderOpen}};
  bool ok = true;
  for (const auto& icon : icons)
    ok = ok && WriteFile(folder + icon.name, IconFile({Draw(*icon.drawing, 32), Draw(*icon.drawing, 16)}, 1));

  Picture toolbox(16, 15);
  kControl(toolbox, 1);
  ok = ok && WriteFile(folder + "folderscout.bmp", BitmapFile(toolbox));
  // Up one level, new folder, view menu.
  Picture strip(48, 15);
  Picture up(16, 16), fresh(16, 16), view(16, 16);
  kFolderUp(up, 1);
  kFolderClosed(fresh, 1);
  Arrow(fresh, 1, 12, 1, kBlue);
  for (int row = 0; row < 4; ++row) view.Box(2, 2 + row * 3, 13, 3 + row * 3, kWhite, kBlack);
  const Picture* buttons[] = {&up, &fresh, &view};
  for (int b = 0; b < 3; ++b)
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) strip.Set(b * 16 + x, y, buttons[b]->At(x, y));
  ok = ok && WriteFile(folder + "toolbuttons.bmp", BitmapFile(strip));

  ok = ok && WriteFile(folder + "splitv.cur", IconFile({SplitCursor(true)}, 2, 16, 16));
  ok = ok && WriteFile(folder + "splith.cur", IconFile({SplitCursor(false)}, 2, 16, 16));
  ok = ok && WriteAnimation(folder + "busy.avi");
  if (!ok) {
    std::fprintf(stderr, "zkfolderscout_art: %s: the pictures cannot be written\n", argv[1]);
    return 1;
  }
  return 0;
}
