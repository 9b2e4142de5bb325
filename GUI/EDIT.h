// GEdit: the text field of the extension.
//
// A GEdit is the window system's "Edit" control with the control part:
// the window object comes first, the part second, as for every control the
// window layer makes. It is made from an FrmEdit (one line) or an
// FrmMultiEdit description, or wraps an edit of a dialog template. Beyond
// the standard edit it keeps four things, in this order:
//   defaultLimit  the limit the edit had right after its limit was removed
//                 at creation, so that a write-back can tell whether a
//                 description asked for a limit;
//   settingText   1 while the extension itself changes the text; the
//                 edit's change notifications are then kept from the
//                 parent, so a text set by a script is not reported back
//                 as typing;
//   isOverride    overwrite mode: a typed character replaces the one after
//                 the caret;
//   isInputTab    a multi-line edit takes Tab as a character instead of
//                 moving the focus.
// Texts set by scripts have every bare line feed turned into a carriage
// return and line feed, the edit's own line break.
#pragma once

#include <stdint.h>

#include <string>

#include <windows.h>

#include "CONTROL.h"
#include "Variable.h"
#include "platform/afxctledit.h"

class GEdit : public CEdit, public GControl {
 public:
  GEdit();
  ~GEdit() override;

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

  // ---- what scripts change
  // The text of a script value (a text, a WString or a text id),
  // normalised, set with settingText raised.
  void SetScriptText(Variable& value);
  // Replaces the selection with the text of a script value, normalised,
  // undoable, with settingText raised.
  void InsertScriptText(Variable& value);
  // The whole window text.
  std::string WindowText() const;

  int32_t DefaultLimit() const { return defaultLimit; }
  int SettingText() const { return settingText; }
  int IsOverride() const { return isOverride; }
  void SetOverride(int on) { isOverride = on ? 1 : 0; }
  int IsInputTab() const { return isInputTab; }
  // Takes the settings the description gave another edit of the same
  // window (its limit, overwrite mode, Tab rule and the bars it asked
  // for), for a control that takes that edit's place, so that what it
  // writes back into a description is what the description said.
  void TakeSettingsOf(const GEdit& other) {
    defaultLimit = other.defaultLimit;
    isOverride = other.isOverride;
    isInputTab = other.isInputTab;
    rscStyle = other.rscStyle;
  }

  // Every line feed not after a carriage return becomes CR LF.
  static std::string NormaliseLineBreaks(const char* text);

  // The maker of the item factory and the subclassing table.
  static GControl* Make();
  // A script object's association: its edit's window object, 0 when it
  // was never joined, kGoneEdit once its edit has gone with its window.
  static const int32_t kGoneEdit = GControl::kGoneControl;
  static int32_t AssociationOf(const GEdit* edit);
  // The edit an association names; null for 0 and kGoneEdit.
  static GEdit* FromAssociation(int32_t association);

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  void PostNcDestroy() override;

  // Runs a change of the text with settingText raised (nested changes keep
  // it raised until the outermost ends).
  template <typename Change>
  void ChangeText(Change change) {
    const int before = settingText;
    settingText = 1;
    change();
    settingText = before;
  }

  // The overwrite step of a typed character: selects and deletes the
  // character it replaces.
  void OverwriteBeforeChar(UINT character);

  int32_t defaultLimit;
  int settingText;
  int isOverride;
  int isInputTab;
  DWORD rscStyle;  // the style the description asked for, 0 for a template edit
};

// Whether the description is an FrmMultiEdit or derives from one.
bool IsMultiEditDescription(Variable& description);
