// The shared system icons (IDI_*) and cursors (IDC_*): 32 x 32 pictures of
// the layer's own drawing, made from a few filled shapes each, so every
// machine draws the same pixels. Each is made at its first load and stays.
#include <map>
#include <mutex>

#include "Icons.h"

namespace zk {
namespace gdi {
namespace {

// Turns a table of simple shapes into icon and cursor records on demand. SystemImage looks for the
// number and kind in its map of handles; on a miss it finds the row in Pictures, has Paint
// rasterize the shapes through Covers, and registers the record MakeIcon builds. One lock spans
// the lookup and the making, so two threads asking for the same picture get one handle.
constexpr int kSize = 32;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;

// Box, Disc and Poly fill this by position, so the order of the fields matters.
struct Shape {
  enum Kind { Rect, Circle, Polygon } kind;
  std::vector<POINT> points;  // Rect: two corners (right and bottom out); Circle: centre x2 and radius
  uint32_t rgb;
  bool outlined;  // a one-pixel black border inside the shape's edge
};

// Whether the centre of pixel (x, y) lies inside the shape.
bool Covers(const Shape& s, int x, int y) {
  switch (s.kind) {
    case Shape::Rect:
      return x >= s.points[0].x && x < s.points[1].x && y >= s.points[0].y && y < s.points[1].y;
    case Shape::Circle: {
      // Centre given in half pixels, so 31 is the middle of a 32-pixel box.
      int dx = 2 * x + 1 - s.points[0].x, dy = 2 * y + 1 - s.points[0].y, r = 2 * s.points[1].x;
      // Both sides are in half pixels. With radius 14, r is 28: pixel (1, 15) has dx -28 and dy 0
      // and is just inside, pixel (0, 15) has dx -30 and is out.
      return dx * dx + dy * dy <= r * r;
    }
    case Shape::Polygon: {
      bool in = false;
      const std::vector<POINT>& p = s.points;
      double px = x + 0.5, py = y + 0.5;
      // Even-odd rule: each edge crossed to the right of the pixel's centre flips the answer. j
      // trails i and starts at the last point, which closes the outline.
      for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // Only an edge with ends on opposite sides of the row passes, so level edges never reach
        // the division below.
        if ((p[i].y > py) != (p[j].y > py)) {
          double cross = p[j].x + (py - p[j].y) * double(p[i].x - p[j].x) / double(p[i].y - p[j].y);
          // In row 5 of Arrow the edges cross at x 0 and 5.5: columns 0 to 4 flip once and are
          // inside, column 5 has its centre on 5.5 and stays out.
          if (px < cross) in = !in;
        }
      }
      return in;
    }
  }
  return false;
}

IconImage Paint(const std::vector<Shape>& shapes) {
  IconImage image;
  image.width = image.height = kSize;
  // Black under a mask of 1 leaves the background unchanged when the image is applied with
  // SRCINVERT.
  image.mask.assign(kSize * kSize, 1);
  image.rgb.assign(kSize * kSize, kBlack);
  for (const Shape& s : shapes) {
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        // Uncovered pixels keep what earlier shapes painted, so list order is stacking order.
        if (!Covers(s, x, y)) continue;
        // The picture's border counts as an edge. Neighbours are tested against this shape alone,
        // so overlapping shapes keep their own outlines.
        bool edge = s.outlined && (x == 0 || y == 0 || x == kSize - 1 || y == kSize - 1 || !Covers(s, x - 1, y) ||
                                   !Covers(s, x + 1, y) || !Covers(s, x, y - 1) || !Covers(s, x, y + 1));
        image.mask[y * kSize + x] = 0;
        image.rgb[y * kSize + x] = edge ? kBlack : s.rgb;
      }
  }
  return image;
}

// Box(1, 3, 31, 29) covers columns 1 to 30 and rows 3 to 28.
Shape Box(int l, int t, int r, int b, uint32_t rgb, bool outlined = false) {
  return Shape{Shape::Rect, {{l, t}, {r, b}}, rgb, outlined};
}
// Covers reads only x of the second point, the radius.
Shape Disc(int r, uint32_t rgb) { return Shape{Shape::Circle, {{31, 31}, {r, 0}}, rgb, true}; }
Shape Poly(std::vector<POINT> points, uint32_t rgb = kWhite) { return Shape{Shape::Polygon, std::move(points), rgb, true}; }

std::vector<POINT> Arrow() { return {{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}}; }
std::vector<POINT> Horizontal() {
  return {{2, 16}, {8, 10}, {8, 14}, {24, 14}, {24, 10}, {30, 16}, {24, 22}, {24, 18}, {8, 18}, {8, 22}};
}
std::vector<POINT> Diagonal() {
  return {{4, 4}, {12, 4}, {9, 7}, {25, 23}, {28, 20}, {28, 28}, {20, 28}, {23, 25}, {7, 9}, {4, 12}};
}
// Swapping x and y turns the left-right arrow into an up-down one: (2, 16) becomes (16, 2).
std::vector<POINT> Transposed(std::vector<POINT> p) {
  for (POINT& q : p) std::swap(q.x, q.y);
  return p;
}
std::vector<POINT> Mirrored(std::vector<POINT> p) {
  // Points are pixel corners, so x maps to 32 - x, not 31 - x: 4 becomes 28.
  for (POINT& q : p) q.x = kSize - q.x;
  return p;
}

// A number may name both an icon and a cursor, as 32512 does, so only id and icon together
// identify a row.
struct SystemPicture {
  uintptr_t id;
  bool icon;
  POINT hotSpot;
  std::vector<Shape> shapes;
};

const std::vector<SystemPicture>& Pictures() {
  static const auto* pictures = new std::vector<SystemPicture>{
      // Icons.
      {32512, true, {0, 0}, {Box(1, 3, 31, 29, kWhite, true), Box(2, 4, 30, 9, 0x000080)}},  // application
      {32513, true, {0, 0}, {Disc(14, 0xFF0000), Poly({{9, 11}, {11, 9}, {22, 20}, {20, 22}}),
                             Poly({{20, 9}, {22, 11}, {11, 22}, {9, 20}})}},  // error
      {32514, true, {0, 0}, {Disc(14, 0x0000FF), Box(12, 7, 20, 10, kWhite), Box(18, 9, 21, 16, kWhite),
                             Box(14, 15, 19, 18, kWhite), Box(14, 17, 17, 21, kWhite), Box(14, 23, 17, 26, kWhite)}},
      {32515, true, {0, 0}, {Poly({{16, 1}, {31, 29}, {1, 29}}, 0xFFFF00), Box(14, 9, 18, 21, kBlack),
                             Box(14, 23, 18, 26, kBlack)}},  // warning
      {32516, true, {0, 0}, {Disc(14, 0x0000FF), Box(14, 7, 18, 11, kWhite), Box(14, 13, 18, 25, kWhite)}},
      {32517, true, {0, 0}, {Box(4, 4, 15, 15, 0xFF0000), Box(17, 4, 28, 15, 0x008000), Box(4, 17, 15, 28, 0x0000FF),
                             Box(17, 17, 28, 28, 0xFFFF00)}},
      // Cursors.
      {32512, false, {0, 0}, {Poly(Arrow())}},
      {32513, false, {16, 16}, {Box(12, 4, 20, 6, kBlack), Box(15, 6, 17, 26, kBlack), Box(12, 26, 20, 28, kBlack)}},
      {32514, false, {16, 16}, {Poly({{8, 2}, {24, 2}, {24, 5}, {18, 16}, {24, 27}, {24, 30}, {8, 30}, {8, 27},
                                      {14, 16}, {8, 5}})}},
      {32515, false, {16, 16}, {Box(15, 4, 17, 29, kBlack), Box(4, 15, 29, 17, kBlack)}},
      {32516, false, {16, 2}, {Poly({{16, 2}, {24, 10}, {19, 10}, {19, 28}, {13, 28}, {13, 10}, {8, 10}})}},
      {32640, false, {16, 16}, {Poly(Horizontal()), Poly(Transposed(Horizontal()))}},
      {32641, false, {16, 16}, {Box(8, 8, 24, 24, kWhite, true)}},
      {32642, false, {16, 16}, {Poly(Diagonal())}},
      {32643, false, {16, 16}, {Poly(Mirrored(Diagonal()))}},
      {32644, false, {16, 16}, {Poly(Horizontal())}},
      {32645, false, {16, 16}, {Poly(Transposed(Horizontal()))}},
      {32646, false, {16, 16}, {Poly(Horizontal()), Poly(Transposed(Horizontal()))}},
      {32648, false, {16, 16}, {Disc(12, kWhite), Poly({{9, 11}, {11, 9}, {22, 20}, {20, 22}}, kBlack)}},
      {32649, false, {10, 0}, {Poly({{8, 0}, {12, 0}, {12, 10}, {22, 10}, {22, 24}, {8, 24}, {4, 16}, {8, 14}})}},
      {32650, false, {0, 0}, {Poly(Arrow()), Poly({{16, 18}, {26, 18}, {21, 24}}), Poly({{21, 24}, {26, 30}, {16, 30}})}},
      {32651, false, {0, 0}, {Poly(Arrow()), Box(16, 14, 24, 17, kBlack), Box(22, 16, 25, 22, kBlack),
                              Box(18, 21, 23, 24, kBlack), Box(18, 26, 21, 29, kBlack)}},
  };
  return *pictures;
}

std::mutex& SystemLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

}  // namespace

HANDLE SystemImage(uintptr_t id, bool isIcon) {
  static auto* made = new std::map<std::pair<uintptr_t, bool>, HANDLE>;
  // Held until return, so nothing called below may come back into SystemImage.
  std::lock_guard<std::mutex> guard(SystemLock());
  auto found = made->find({id, isIcon});
  if (found != made->end()) return found->second;
  for (const SystemPicture& picture : Pictures()) {
    if (picture.id != id || picture.icon != isIcon) continue;
    auto object = MakeIcon(isIcon, Paint(picture.shapes), picture.hotSpot);
    // Set before registering, so the record is already marked when its handle exists.
    object->shared = true;
    HANDLE handle = RegisterIcon(object);
    // A failed registration is not remembered, so a later call tries again.
    if (handle) (*made)[{id, isIcon}] = handle;
    return handle;
  }
  return 0;
}

}  // namespace gdi
}  // namespace zk
