// The binding records of GDatePicker: a date field joined to its script
// object, built from the object's fields at Open.
#include "GuiBindings.h"
#include "PickerBindings.h"
#include "datepicker.h"

namespace {

const CFuncDef kRecords[] = {
    {pickers::Construct<GDatePicker>, "GDatePicker::GDatePicker(refer object GWnd)"},
    {GUIDeleteJoinedHandler, "GDatePicker::~GDatePicker(void)"},
    {pickers::Open<GDatePicker>, "GDatePicker::Open(void)"},
    {pickers::SetRange<GDatePicker>, "GDatePicker::SetRange(refer any, refer any)"},
    {pickers::Get<GDatePicker>, "GDatePicker::Get(void)"},
    {pickers::Set<GDatePicker>, "GDatePicker::Set(refer any)"},
};

}  // namespace

ZkBindingGroup GDatePickerBindings() { return {kRecords, static_cast<int>(sizeof kRecords / sizeof kRecords[0])}; }
