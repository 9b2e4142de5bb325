// libFuzzer entry point for the glue resources: every input is read as a
// "GLUE" and as a "GLUE_PROP" resource of a window with four children (ids
// 1 to 4), whose pairs are then laid out at two sizes. The reader must stay
// inside the input and stop at the first relation 0; the arithmetic must
// neither overflow nor leave the layout unbounded.
#include <windows.h>

#include <stddef.h>
#include <stdint.h>

#include <cstdlib>
#include <vector>

#include "GlueLayout.h"

namespace {

LRESULT CALLBACK Plain(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

HWND Window() {
  static HWND window = [] {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "GlueFuzzWindow";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "GlueFuzzWindow", "", WS_POPUP, 0, 0, 200, 100, 0, 0, 0, nullptr);
    for (int id = 1; id <= 4; ++id)
      CreateWindowExA(0, "GlueFuzzWindow", "", WS_CHILD, id * 20, id * 10, 15, 8, w, (HMENU)(intptr_t)id, 0, nullptr);
    return w;
  }();
  return window;
}

void Check(const std::vector<uint8_t>& bytes, bool proportional) {
  const std::vector<gui::GlueRecord> records = gui::ReadGlueRecords(bytes.data(), bytes.size());
  if (records.size() * gui::kGlueRecordSize > bytes.size()) std::abort();
  for (const gui::GlueRecord& r : records)
    if (r.relation == 0) std::abort();
  HWND window = Window();
  // Every child back at its place, the window at its first size.
  SetWindowPos(window, 0, 0, 0, 200, 100, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (int id = 1; id <= 4; ++id) MoveWindow(GetDlgItem(window, id), id * 20, id * 10, 15, 8, FALSE);
  gui::GlueLayout layout(window);
  const int added = layout.AddRecords(bytes.data(), bytes.size(), proportional);
  if (added < 0 || static_cast<size_t>(added) > records.size() || layout.PairCount() != static_cast<size_t>(added))
    std::abort();
  SetWindowPos(window, 0, 0, 0, 333, 222, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  layout.OnSize(SIZE_RESTORED, 333, 222);
  layout.Layout();
  // The arithmetic alone, with the records' ids as extreme rectangles.
  // The sides wrap as 32-bit values do, so that every bit pattern occurs.
  auto wrap = [](int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); };
  for (const gui::GlueRecord& r : records) {
    const int32_t a = wrap(int64_t(r.thisId) * 65536 + r.thatId), b = wrap(int64_t(r.thatId) * -65536);
    const int32_t na = wrap(-int64_t(a)), nb = wrap(-int64_t(b));
    const gui::GlueSides sides = {{a, b, na, nb}, {b, a, a, b}, {0, a, b, 0}, {a, 0, 0, b}};
    gui::ApplyGlueRelation(r.relation, proportional, sides);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 12) return 0;
  // A copy of exactly the input's length, so that any read past it is seen.
  std::vector<uint8_t> bytes(data, data + size);
  Check(bytes, false);
  Check(bytes, true);
  return 0;
}
