// The binding records of GTimePicker: a time field joined to its script
// object, built from the object's fields at Open.
#include "GuiBindings.h"
#include "PickerBindings.h"
#include "timepicker.h"

namespace {

const CFuncDef kRecords[] = {
    {pickers::Construct<GTimePicker>, "GTimePicker::GTimePicker(refer object GWnd)"},
    {GUIDeleteJoinedHandler, "GTimePicker::~GTimePicker(void)"},
    {pickers::Open<GTimePicker>, "GTimePicker::Open(void)"},
    {pickers::SetRange<GTimePicker>, "GTimePicker::SetRange(refer any, refer any)"},
    {pickers::Get<GTimePicker>, "GTimePicker::Get(void)"},
    {pickers::Set<GTimePicker>, "GTimePicker::Set(refer any)"},
};

}  // namespace

ZkBindingGroup GTimePickerBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
