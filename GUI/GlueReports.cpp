// Glue operations with the script windows' reports.
#include "GlueReports.h"

#include <stdio.h>

#include "GUICORE.h"

namespace gui {

namespace {

// Wraps the glue operations so that failures reach the GUI error and warning functions, while the
// caller still gets a plain bool.
const char kFile[] = "GlueLayout";

}  // namespace

bool AddGluePairReported(GlueLayout& layout, int thisId, int thatId, uint16_t relation, bool proportional) {
  if (layout.AddPair(thisId, thatId, relation, proportional)) return true;
  char text[64];
  // Shows the id as AddPair looks it up, cut to a signed 16-bit value: 65535 appears as -1.
  snprintf(text, sizeof text, "ID = %d", static_cast<int>(static_cast<int16_t>(thisId)));
  GUIError(GUI_CANT_ADD_GLUE_PAIR, __LINE__, kFile, text);
  return false;
}

bool RemoveGluePairReported(GlueLayout& layout, HWND thisWindow, HWND thatWindow) {
  if (layout.RemovePair(thisWindow, thatWindow)) return true;
  GUIError(GUI_CANT_REMOVE_GLUE_PAIR, __LINE__, kFile, nullptr);
  return false;
}

bool ReportGlueState(const GlueLayout& layout) {
  // A layout skipped for being below the minimum also answers true, without a warning.
  if (layout.State() != kGlueUnsettled) return true;
  GUIWarning(GUI_CANT_ADJUST_GLUE_ITEMS, nullptr);
  return false;
}

}  // namespace gui
