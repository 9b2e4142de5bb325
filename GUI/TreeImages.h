// The tree's double image list: every item image has an expanded twin.
//
// With n item images the list holds 2n images of the tree's item height
// (h x h): index i is the normal image of item image i, index n + i its
// twin, shown while the item is open. The twins are named by position;
// an image without a named twin is its own twin. Index kNoTreeImage
// stands for no image (the control draws nothing for an index outside the
// list).
//
// Building the list is kept apart from the control so that it can be
// driven by any icon source: the tree hands in the look-up of the window's
// icon list, tests hand in icons they make.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>

#include "platform/winimagelist.h"

const int kNoTreeImage = 1000;

// The 2n names of the list: the names, then for each name its twin when
// `twins` has one at that position, else the name again.
std::vector<std::string> TreeImageNames(const std::vector<std::string>& names,
                                        const std::vector<std::string>& twins);

// The list index of an item image: kNoTreeImage outside 0 .. count-1,
// else the image plus count when the item is open.
int TreeImageIndex(int image, bool expanded, int count);
// The item image of a list index: the index with a twin's count taken off
// (an index below count is a normal image); kNoTreeImage stays.
int TreeItemImage(int index, int count);

// An icon by name; the caller destroys what it answers. Null when there
// is none.
typedef std::function<HICON(const std::string& name)> TreeIconLoader;

// A new list of size x size images, one per name in order: stretched to
// the size, or drawn centred at their own size on `maskColor`, which is
// then the mask. Null when an icon cannot be loaded; `failed` then names
// it.
HIMAGELIST MakeTreeImageList(const std::vector<std::string>& names, int size, bool stretch, COLORREF maskColor,
                             const TreeIconLoader& load, std::string& failed);
