// The table control with many lines against few: SetAllLines of 100,000 x
// 10 texts and of 100 x 10, then a full repaint and a page scroll of the
// same 400 x 300 view (15 lines). Painting walks only the visible lines,
// so its two figures should stay alike whatever the line count; filling
// grows with it.
// Prints milliseconds per operation.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "GUICORE.h"
#include "Processor.h"
#include "TABLE.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "platform/afxwin.h"

namespace {

double Millis(const std::function<void()>& body) {
  auto start = std::chrono::steady_clock::now();
  body();
  std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count();
}

double MillisPerRun(int runs, const std::function<void()>& body) {
  body();  // warm up
  return Millis([&] {
           for (int i = 0; i < runs; ++i) body();
         }) /
         runs;
}

// A vector of `lines` lines of `columns` texts "l:c".
void MakeLines(Variable& out, int lines, int columns) {
  out.Init(ZV_VECTOR, 0);
  out.SetDim(lines);
  for (int l = 0; l < lines; ++l) {
    Variable& line = out.GetArray()[l];
    line.Init(ZV_VECTOR, 0);
    line.SetDim(columns);
    for (int c = 0; c < columns; ++c) line.GetArray()[c] = (std::to_string(l) + ":" + std::to_string(c)).c_str();
  }
}

void Measure(CWnd& parent, int lines, int columns) {
  GTable* table = static_cast<GTable*>(GTable::Make());
  table->CreateEx(0, GUIControlClassName(), "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 400, 300,
                  parent.m_hWnd, static_cast<HMENU>(5));
  Variable none;
  table->InitFromRsc(none);
  Variable content;
  MakeLines(content, lines, columns);
  const double fill = Millis([&] { table->SetAllLines(content); });
  const double paint = MillisPerRun(20, [&] {
    InvalidateRect(table->m_hWnd, nullptr, FALSE);
    UpdateWindow(table->m_hWnd);
  });
  // Down and up in turn, so that every run moves the view of either table.
  bool down = true;
  const double scroll = MillisPerRun(20, [&] {
    SendMessageA(table->m_hWnd, WM_VSCROLL, down ? SB_PAGEDOWN : SB_PAGEUP, 0);
    UpdateWindow(table->m_hWnd);
    down = !down;
  });
  std::printf("%7d x %d lines: SetAllLines %9.2f ms, repaint %6.3f ms, page scroll %6.3f ms (%d lines seen)\n", lines,
              columns, fill, paint, scroll, table->GetVisLineCount());
  table->DestroyWindow();  // deletes itself
}

}  // namespace

int main() {
  ZVConnect registry;
  Processor processor(&registry);
  CWnd parent;
  if (!parent.CreateEx(0, GUIControlClassName(), "", WS_POPUP | WS_VISIBLE, 0, 0, 420, 320, 0, 0)) {
    std::fprintf(stderr, "no window (set ZELK_DISPLAY=headless)\n");
    return 1;
  }
  Measure(parent, 100, 10);
  Measure(parent, 100000, 10);
  parent.DestroyWindow();
  return 0;
}
