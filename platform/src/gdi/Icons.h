// Layer-internal: the record behind an HICON or HCURSOR, and the readers of
// icon and cursor bytes.
//
// An icon keeps its pixels itself, not in bitmaps of the handle table: a
// mask of 0/1 values (1 where the background shows through) and a colour
// image as 0x00RRGGBB words, both top row first. So an icon never shares
// pixels with a caller's bitmap, its bitmaps cannot be deleted or selected
// behind its back, and the record never changes after it is made (threads
// may draw the same icon at once without a lock of its own). Bitmaps are
// made from these pixels whenever a call hands bitmaps out or draws.
#ifndef ZELK_PLATFORM_SRC_GDI_ICONS_H
#define ZELK_PLATFORM_SRC_GDI_ICONS_H

#include <windows.h>

#include <memory>
#include <vector>

#include "../HandleTable.h"
#include "../res/ResourceTemplates.h"

namespace zk {
namespace gdi {

struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> mask;  // width x height values 0 or 1
  std::vector<uint32_t> rgb;  // width x height colours 0x00RRGGBB
};

class IconObject : public KernelObject {
 public:
  explicit IconObject(bool isIcon) : KernelObject(isIcon ? HandleKind::Icon : HandleKind::Cursor), icon(isIcon) {}
  bool ClosesWithCloseHandle() const override { return false; }  // DestroyIcon / DestroyCursor do

  bool icon;              // false: a cursor
  POINT hotSpot{0, 0};    // cursors: from the top left; icons: the centre
  bool shared = false;    // system images and LR_SHARED loads: never destroyed
  IconImage image;
};

// The record of an icon or cursor handle (either kind), else null with
// ERROR_INVALID_CURSOR_HANDLE.
std::shared_ptr<IconObject> LookupIcon(HANDLE handle);
// Enters a new record; 0 when the table is full.
HANDLE RegisterIcon(const std::shared_ptr<IconObject>& object);
// A record over the image (icons get the centre as hot spot).
std::shared_ptr<IconObject> MakeIcon(bool isIcon, IconImage image, POINT hotSpot);

// The image scaled to width x height, each pixel from the nearest source
// pixel to its centre.
IconImage StretchImage(const IconImage& image, int width, int height);

// Draws the image into width x height at (x, y) of the DC, stretched to the
// nearest pixel: parts DI_NORMAL ANDs the mask and then applies the image
// with imageRop (SRCINVERT for icons), DI_MASK copies the mask, DI_IMAGE
// copies the image (with imageRop unless that is SRCINVERT).
BOOL DrawIconImage(HDC hdc, int x, int y, int width, int height, const IconImage& image, UINT parts,
                   DWORD imageRop);

// Reads one RT_ICON / RT_CURSOR image (a cursor's hot spot first) from
// exactly `size` bytes. False with ERROR_INVALID_PARAMETER for anything
// damaged: a header, table, colour rows or mask that run past the bytes, an
// odd or zero doubled height, compression, a top-down image.
bool DecodeIconImage(const uint8_t* bytes, size_t size, bool isIcon, IconImage* out, POINT* hotSpot);

// The entry of a group directory that suits cx x cy best (the rule is in
// docs/platform.md); -1 for an empty group.
int PickGroupEntry(const GroupDirectory& group, int cx, int cy);

// The shared system image of that number (IDI_* for icons, IDC_* for
// cursors), 0 for a number that names none.
HANDLE SystemImage(uintptr_t id, bool isIcon);

}  // namespace gdi
}  // namespace zk

#endif
