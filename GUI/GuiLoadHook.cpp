/*
 * Fills the shared GUI record first, then measures the desktop's resolution and passes the two
 * factors, as one vector, to a one-line script that rescales FrmRectObj. Without the record only
 * the scaling step runs.
 */
#include "GuiLoadHook.h"

#include "GUICORE.h"

namespace {

// The single-precision value nearest 1/96: 96 dots per inch scale by 1.0,
// 120 by 1.25.
const float kPerDot = 1.0f / 96.0f;

const char kSetScale[] = "param v; FrmRectObj::RescaleFromDef = v;";

}  // namespace

void GUILoadHook(Processor* loading) {
  GUIData* data = GuiData();
  if (loading && data) {
    Variable frm;
    loading->MakeInstance(frm, "Frm", nullptr, 0);
    data->FrmObject() = frm;
    frm.Clear();
  }
  if (data) {
    data->FontTable().Clear();
    data->FontTable().Init(ZV_VECTOR, 0);
  }

  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  VarRegister factors;
  Variable& vector = factors.GetVar();
  vector.Init(ZV_VECTOR, 2);
  Variable* elements = vector.GetArray();
  if (!elements || vector.GetDim() < 2) {
    ZelkError(ERR_MUST_BE_VECTOR);
  } else {
    elements[0] = static_cast<float>(GetDeviceCaps(dc, LOGPIXELSX)) * kPerDot;
    elements[1] = static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) * kPerDot;
  }
  Processor* current = GUIProcessor();
  // The loading processor stands in only when no GUI processor is current; with neither, the
  // factors are dropped and the script class keeps its scale.
  if (!current) current = loading;
  if (current) {
    VarRegister result;
    current->RunFunction(result, kSetScale, &factors, 1);
    result.Clear();
  }
  if (dc) ReleaseDC(desktop, dc);
  factors.Clear();
}
