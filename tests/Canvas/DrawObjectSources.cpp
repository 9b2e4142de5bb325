// drawlib is a loadable module that no program links, so the tests of its
// colour, palette, font and region classes compile those sources here once
// for the test program.
#include "../../Canvas/ColorMath.cpp"
#include "../../Canvas/FontMath.cpp"
#include "../../Canvas/MFont.cpp"
#include "../../Canvas/MPalette.cpp"
#include "../../Canvas/MedianCut.cpp"
#include "../../Canvas/Region.cpp"
#include "../../Canvas/RegionRules.cpp"
