#include "pwComplex.h"

#include <string.h>

// The machine is little-endian, so a double's memory is its image.
int pwToMem(unsigned char* buffer, const pwComplex& c) {
  memcpy(buffer, &c.re, 8);
  memcpy(buffer + 8, &c.im, 8);
  return 16;
}

int pwFromMem(unsigned char* buffer, pwComplex& c) {
  memcpy(&c.re, buffer, 8);
  memcpy(&c.im, buffer + 8, 8);
  return 16;
}
