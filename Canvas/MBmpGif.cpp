// MBmp's GIF files, through the library's own codec GifImage.
#include "GifImage.h"
#include "MBmp.h"
#include "Variable.h"

int MBmp::LoadGIF(Variable& name) {
  (void)name;
  return 0;
}

int MBmp::SaveGIF(Variable& name) {
  (void)name;
  return 0;
}
