// Window placements kept in the ini file, and centring a window.
#include "WndStoredPlacement.h"

#include <stdio.h>
#include <stdlib.h>

namespace zk::gui {

// Carries a window's placement to and from one line of text in an ini file. To save,
// ReadWindowPlacement fills a StoredPlacement and SavePlacementLine formats and writes it; to
// restore, LoadPlacementLine parses the line and ApplyStoredPlacement puts the wanted part on the
// window. Both directions build the key with PlacementKey, so they meet on the same line.
// CenterWindowInParent stands apart and uses nothing stored.
const char kPlacementSection[] = "WindowPlacement";

namespace {

constexpr long kLimit = 32767;

bool IsKeyCharacter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// One decimal number of the line at `at`, with an optional sign; false
// when there is none or it lies beyond the limit.
bool ReadNumber(const char*& at, long& value) {
  const char* start = at;
  if (*at == '-' || *at == '+') ++at;
  // strtol would skip leading blanks by itself; asking for a digit first refuses them and ensures
  // that there is a number to read.
  if (*at < '0' || *at > '9') return false;
  char* end = nullptr;
  value = strtol(start, &end, 10);
  // strtol returns the largest or smallest long when the digits overflow, so this test refuses
  // those as well.
  if (value < -kLimit || value > kLimit) return false;
  at = end;
  return true;
}

// Whatever is neither minimised nor maximised counts as normal, a hidden window included.
int32_t StateOf(const WINDOWPLACEMENT& placement) {
  if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE ||
      placement.showCmd == SW_SHOWMINNOACTIVE)
    return 2;
  if (placement.showCmd == SW_SHOWMAXIMIZED) return 3;
  return 1;
}

}  // namespace

// An empty name gets a lone "%", which no other name can produce, since an escape always has two
// hex digits after the sign.
std::string PlacementKey(const std::string& templateName) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string key;
  for (unsigned char c : templateName) {
    if (IsKeyCharacter(c)) {
      key += static_cast<char>(c);
    } else {
      // A blank, 0x20, becomes %20; c is unsigned, so both halves index kHex within 0 to 15.
      key += '%';
      key += kHex[c >> 4];
      key += kHex[c & 15];
    }
  }
  // An empty name is the library's default window.
  return key.empty() ? std::string("%") : key;
}

std::string FormatPlacement(const StoredPlacement& p) {
  // Five 32-bit numbers of at most 11 characters, four commas and the end mark need 60 bytes.
  char text[96];
  snprintf(text, sizeof text, "%ld,%ld,%ld,%ld,%d", static_cast<long>(p.Restored.left),
           static_cast<long>(p.Restored.top), static_cast<long>(p.Restored.right),
           static_cast<long>(p.Restored.bottom), static_cast<int>(p.State));
  return text;
}

// The caller's placement is written only after every check has passed, so a refused line leaves it
// as it was.
bool ParsePlacement(const std::string& text, StoredPlacement& placement) {
  long values[5];
  const char* at = text.c_str();
  for (int i = 0; i < 5; ++i) {
    if (i > 0) {
      if (*at != ',') return false;
      ++at;
    }
    if (!ReadNumber(at, values[i])) return false;
  }
  // Nothing may follow the fifth number, not even a blank.
  if (*at != 0) return false;
  if (values[2] <= values[0] || values[3] <= values[1]) return false;
  if (values[4] < 1 || values[4] > 3) return false;
  placement.Restored = {static_cast<LONG>(values[0]), static_cast<LONG>(values[1]), static_cast<LONG>(values[2]),
                        static_cast<LONG>(values[3])};
  placement.State = static_cast<int32_t>(values[4]);
  return true;
}

bool ReadWindowPlacement(HWND window, StoredPlacement& placement) {
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  if (!IsWindow(window) || !GetWindowPlacement(window, &now)) return false;
  // This is the rectangle the window returns to, also while it is minimised or maximised.
  placement.Restored = now.rcNormalPosition;
  placement.State = StateOf(now);
  return true;
}

void ApplyStoredPlacement(HWND window, const StoredPlacement& stored, int32_t mode, bool show) {
  if (mode <= kPlacementNone || !IsWindow(window)) return;
  WINDOWPLACEMENT now{};
  now.length = sizeof now;
  if (!GetWindowPlacement(window, &now)) return;
  RECT r = now.rcNormalPosition;
  const LONG width = r.right - r.left, height = r.bottom - r.top;
  r.left = stored.Restored.left;
  r.top = stored.Restored.top;
  // Only the corner is taken: a 300 x 200 window with the stored rectangle 100,100,500,400 goes to
  // 100,100,400,300.
  if (mode == kPlacementPosition) {
    r.right = r.left + width;
    r.bottom = r.top + height;
  } else {
    r.right = stored.Restored.right;
    r.bottom = stored.Restored.bottom;
  }
  now.rcNormalPosition = r;
  const bool visibleNow = IsWindowVisible(window) != 0;
  // State 3 is the only one that counts here; a window saved minimised comes back normal.
  const bool maximise = (show || visibleNow) && mode >= kPlacementFull && stored.State == 3;
  // Any other command than SW_HIDE would show a window that is still hidden.
  now.showCmd = visibleNow ? (maximise ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL) : SW_HIDE;
  now.flags = 0;
  SetWindowPlacement(window, &now);
  // A window still being made is shown in its normal state by the dialog
  // manager once it is initialised: the maximised state follows that.
  if (maximise && !visibleNow) PostMessageA(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
}

bool LoadPlacementLine(const std::string& iniFile, const std::string& templateName, StoredPlacement& placement) {
  char text[128] = "";
  GetPrivateProfileStringA(kPlacementSection, PlacementKey(templateName).c_str(), "", text, sizeof text,
                           iniFile.c_str());
  return ParsePlacement(text, placement);
}

void SavePlacementLine(const std::string& iniFile, const std::string& templateName,
                       const StoredPlacement& placement) {
  WritePrivateProfileStringA(kPlacementSection, PlacementKey(templateName).c_str(),
                             FormatPlacement(placement).c_str(), iniFile.c_str());
}

void CenterWindowInParent(HWND window) {
  if (!IsWindow(window)) return;
  RECT own;
  GetWindowRect(window, &own);
  const LONG width = own.right - own.left, height = own.bottom - own.top;
  const bool child = (GetWindowLongA(window, GWL_STYLE) & WS_CHILD) != 0;
  HWND parent = GetParent(window);
  RECT area;
  if (parent) {
    GetClientRect(parent, &area);
    // SetWindowPos takes parent client coordinates for a child but screen coordinates for a popup,
    // so only the popup's area is shifted to the screen.
    if (!child) {
      POINT origin = {0, 0};
      ClientToScreen(parent, &origin);
      OffsetRect(&area, origin.x, origin.y);
    }
  } else if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0)) {
    area = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  // An 800 wide window in an area from 0 to 1920 goes to 560. One wider than its area sticks out
  // equally on both sides: 800 in 600 gives -100.
  const LONG x = area.left + (area.right - area.left - width) / 2;
  const LONG y = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(window, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace zk::gui
