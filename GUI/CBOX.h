// GComboBox: the combo box of the extension.
//
// A GComboBox is the window layer's "ComboBox" with the list-control part
// (LBOX.h), window object first. Its kind is the low four bits of the
// style: 1 simple (the list always shown), 2 drop-down, 3 drop-down list
// (no edit field). Beyond the standard combo box it keeps two things:
//   override   overwrite mode: a character typed into the edit field
//              replaces the one after the caret (at the limit, the one
//              before it);
//   textLimit  the last limit LimitText set, 0 for none; the overwrite
//              step needs it, since the edit field itself cannot say.
// Characters typed into the edit field reach the combo box first through
// the GUI's message hook, which is where the overwrite step runs; the
// edit field then inserts the character as usual. The colour requests of
// the edit field and the list are made the combo box's own towards its
// parent, so the colours the description gives the combo box paint them.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "LBOX.h"
#include "Variable.h"
#include "platform/afxctledit.h"

class GComboBox : public CComboBox, public GListControl {
 public:
  GComboBox();
  ~GComboBox() override;

  // ---- the slots
  const char* GetWndClassName() override;
  const char* GetFrmClassName() override;
  void SetRsc(Variable& description) override;
  const char* GetRscText(string_t<char>& text, Variable& description) override;
  DWORD GetRscStyle(Variable& description) override;
  void InitFromRsc(Variable& description) override;
  void GetRsc(Variable& description) override;
  void GetValue(Variable& result) override;
  void SetValue(Variable& value) override;
  void SetHorzExtent(int32_t pixels) override;

  // ---- the script operations; errors are reported, results left empty
  void GetText(Variable& result);
  void SetText(Variable& text);
  void GetTextSel(Variable& result);
  void SetTextSel(int32_t start, int32_t end);
  void SetOverrideState(bool on) { override_ = on ? 1 : 0; }
  void LimitText(int32_t limit);
  using GListControl::Add;
  using GListControl::GetCount;
  using GListControl::GetStr;
  using GListControl::Insert;
  using GListControl::Remove;
  using GListControl::Reset;
  void SetStr(Variable& text, int32_t index);
  void RemoveStr(Variable& text);
  // The first empty item for an empty text, else the item whose whole text
  // is the text, case ignored; -1 for none.
  int32_t Find(Variable& text);
  void GetSel(Variable& result);
  void SetSel(int32_t index);
  void GetStrSel(Variable& result);
  void SetStrSel(Variable& text);
  void DropDown(bool show);

  // 1 simple, 2 drop-down, 3 drop-down list.
  int Kind() const;
  int IsOverride() const { return override_; }
  int32_t TextLimit() const { return textLimit; }
  std::string WindowText() const;

  // The maker of the item factory and the subclassing table.
  static GControl* Make();
  // The combo box an association names; null for 0 and a gone control.
  static GComboBox* FromAssociation(int32_t association);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;

 private:
  // The overwrite step before a typed character reaches the edit field.
  void OverwriteBeforeChar(UINT character);

  int override_;      // overwrite mode, 0 when created
  int32_t textLimit;  // the limit LimitText accepted last, 0: none
};
