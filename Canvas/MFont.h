// MFont: a GDI font together with the fields it was made from (face name,
// size in points, attribute bits, escapement angle in degrees, character
// set), so that it can be re-made at another size convention or width.
//
// The owned flag says whether the handle was made by this object (and is
// deleted with it) or is borrowed (the stock system font of a default
// font). System mode 0 turns points into pixels at a fixed 96 pixels per
// inch, mode 1 at the screen's vertical resolution. Copies, by constructor
// or assignment, always make a font of their own from the source's fields,
// so a handle is never deleted by two objects.
#pragma once

#include <stdint.h>
#include <windows.h>

#include "FontMath.h"
#include "MHandle.h"

class MFont : public MHandle {
 public:
  // Every field 0, the stock system font, not owned.
  MFont();
  MFont(const char* name, int32_t size, int32_t attr, uint8_t charSet);
  MFont(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet);
  // A font of its own made from the handle's LOGFONT; the handle stays the
  // caller's.
  explicit MFont(HFONT font);
  // Made from the source's fields; system mode 0 whatever the source's.
  MFont(const MFont& other);
  // Re-made from the other's fields, as the copy constructor makes it.
  MFont& operator=(const MFont& other);
  ~MFont() override;

  const char* GetName() const { return FaceName; }
  int32_t GetSize() const { return Size; }
  int32_t GetAttr() const { return Attr; }
  int32_t GetCharSet() const { return CharSet; }
  int32_t GetAngle() const { return Angle; }
  int32_t GetSystemMode() const { return SystemMode; }
  bool IsOwned() const { return Owned != 0; }

  // size x 96 / the screen's vertical pixels per inch.
  float GetSizeForCurrentMode() const;
  // Re-made with the size GetSizeForCurrentMode rounds to, in mode 0.
  void ToCurrentMode();
  // Re-made from the fields in mode 1.
  void SetSystemMode();
  // Re-made with the average character width scaled by percent, measured
  // on dc (the screen when 0). The fields stay, so a later re-make drops it.
  void ScaleFont(int32_t percent, HDC dc = 0);

 private:
  void Make(const char* name, int32_t size, int32_t attr, int32_t angle, uint8_t charSet);
  void Make(HFONT font);
  void Delete();
  void CreateLogFont(LOGFONTA& font) const;

  char FaceName[LF_FACESIZE] = {};  // zero-terminated, at most 31 characters
  int32_t Size = 0;                 // points
  int32_t Attr = 0;                 // FT_ bits
  uint8_t CharSet = 0;              // GDI character-set code
  uint8_t Owned = 0;                // 1: the handle is this object's to delete
  int32_t Angle = 0;                // escapement in whole degrees
  int32_t SystemMode = 0;           // 0: 96 pixels per inch; 1: the screen's
};

// The screen's vertical pixels per inch.
int32_t ScreenPixelsPerInch();
