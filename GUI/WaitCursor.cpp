// The wait cursor over the shared GUI record's count and saved cursor.
#include "WaitCursor.h"

#include <stdint.h>

#include <windows.h>

#include "GUICORE.h"
#include "Interpreter.h"

namespace zk::gui {

// Nests wait-cursor requests by a counter in the shared GUI record: only the step from 0 to 1 and
// the step back to 0 change the system cursor, so each Begin needs its own End.
void BeginWaitCursor() {
  GUIData* data = GuiData();
  if (!data) return;
  const int32_t count = data->GetWaitCursorCount();
  if (count <= 0) {
    HCURSOR shown = ::SetCursor(::LoadCursorA(0, IDC_WAIT));
    // SetCursor returns the cursor it replaced, which the last End puts back.
    data->SetSavedCursor(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shown)));
    data->SetWaitCursorCount(1);
    return;
  }
  data->SetWaitCursorCount(count + 1);
}

void EndWaitCursor() {
  GUIData* data = GuiData();
  if (!data || data->GetWaitCursorCount() <= 0) return;
  const int32_t count = data->GetWaitCursorCount() - 1;
  data->SetWaitCursorCount(count);
  if (count == 0) {
    ::SetCursor(reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(data->GetSavedCursor())));
    data->SetSavedCursor(0);
  }
}

bool IsWaitCursorActive() {
  GUIData* data = GuiData();
  return data && data->GetWaitCursorCount() > 0;
}

}  // namespace zk::gui
