// The common dialogs of scripts: open and save a file, choose a font, choose
// a colour.
//
// Each script object owns a dialog part (list type 2) that holds the
// system dialog's record and the buffers the record points into, so a
// dialog run again starts from what the last run left (the file and filter
// chosen, the font, the colour). A part whose owner check failed has no
// system dialog: its setters change nothing and Open answers nothing.
//
// One hook serves every kind. It finds the part by the window it is called
// for (the part notes that window when the dialog starts, from the record's
// custom data), gives the dialog the caption a script set, and calls the
// script's HelpFunc for the help command. File dialogs report their help
// button as a notification to the hook's window, so the hook replaces that
// window's procedure while the dialog runs (one file dialog at a time) to
// turn the notification into the same help command.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "GZelkAss.h"

class Variable;

class GCommonDialog : public GZelkAss {
 public:
  // The class library's help command, which the hook answers with HelpFunc.
  static const WORD kHelpCommand = 57670;

  ~GCommonDialog() override;
  GCommonDialog(const GCommonDialog&) = delete;
  GCommonDialog& operator=(const GCommonDialog&) = delete;

  // False when the owner check failed.
  bool HasDialog() const { return Owner != 0; }
  void SetCaption(const char* text);

  // The owner of a new dialog: the script window's when one is given (null:
  // none given), else the thread's main window; 0 after GUI error 0 when
  // there is none or it has no window handle.
  static HWND OwnerWindow(bool given, HWND window);

  // The hook of every kind.
  static UINT_PTR CALLBACK Hook(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  explicit GCommonDialog(HWND owner);
  // Whether the script object's HelpFunc holds a function.
  bool WantsHelp();
  // The dialog starts in `window`: kinds do what they need there.
  virtual void Started(HWND window);
  // The caption goes to the dialog whose hook runs in `window`.
  virtual HWND CaptionWindow(HWND window) const { return window; }

  HWND Owner;
  std::string Caption;
  bool HasCaption = false;

 private:
  void CallHelp();
  // The part whose dialog runs in the window; null when none.
  static GCommonDialog* Running(HWND window);

  HWND Window = 0;  // where the hook runs while the dialog does
};

class GFileDialog : public GCommonDialog {
 public:
  // The buffer a dialog allowing several files gets.
  static const size_t kMultiBufferSize = 32768;
  // Flags: prompt before overwriting, no read-only box, the hook.
  static const DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK;

  // The filter as the script gives it ("name|pattern|..."), without the
  // end mark: trailing bars cut, "(*.*)|*.*" when empty, "||" appended.
  static std::string ScriptFilter(const std::string& filter);
  // The name with every "/" made "\".
  static std::string ShownName(const std::string& name);

  GFileDialog(bool save, HWND owner, const std::string& extension, const std::string& name,
              const std::string& filter);

  void AllowMultiSelect();
  void SelectFilter(int32_t index);
  void EnableWString(bool wide) { Wide = wide; }
  // Runs the dialog; on OK `result` becomes the path (a Vector of paths
  // when several are allowed) and true is answered.
  bool Open(Variable& result);
  DWORD FilterIndex() const { return Record.nFilterIndex; }
  // What the dialog starts with.
  const char* FileBuffer() const { return File.data(); }
  size_t FileBufferSize() const { return File.size(); }
  const OPENFILENAMEA& SystemRecord() const { return Record; }

 protected:
  void Started(HWND window) override;
  HWND CaptionWindow(HWND window) const override { return ::GetParent(window); }

 private:
  // The chosen paths as the buffer holds them.
  std::vector<std::string> Chosen() const;

  bool Save;
  bool Wide = false;
  std::string Extension;
  std::string InitialName;
  std::string Filter;  // the system's form: texts ended by zeros
  std::string Directory;
  std::vector<char> File;
  OPENFILENAMEA Record;

};

class GFontDialog : public GCommonDialog {
 public:
  // Flags: screen fonts, effects, start from the font record, the hook.
  static const DWORD kFlags = CF_SCREENFONTS | CF_EFFECTS | CF_INITTOLOGFONTSTRUCT | CF_ENABLEHOOK;
  // Style bits.
  enum Style { kBold = 1, kItalic = 2, kUnderline = 4, kStrikeOut = 8 };

  GFontDialog(HWND owner, const std::string& face, double points, int32_t style);

  void SelectColor(COLORREF color);
  void SelectCharSet(int32_t charSet);
  // Runs the dialog; on OK true with the choice.
  bool Open();

  const LOGFONTA& Font() const { return Logical; }
  const CHOOSEFONTA& SystemRecord() const { return Record; }
  // Points: the system's tenths times 0.1.
  float Points() const { return static_cast<float>(Record.iPointSize * 0.1); }
  int32_t StyleBits() const;
  COLORREF Color() const { return Record.rgbColors; }

 private:
  LOGFONTA Logical;
  CHOOSEFONTA Record;
};

class GColorDialog : public GCommonDialog {
 public:
  // Flags: start from the colour, the hook.
  static const DWORD kFlags = CC_RGBINIT | CC_ENABLEHOOK;

  explicit GColorDialog(HWND owner);

  void SelectColor(COLORREF color) { Record.rgbResult = color; }
  bool Open();
  COLORREF Color() const { return Record.rgbResult; }
  const CHOOSECOLORA& SystemRecord() const { return Record; }

 private:
  COLORREF Custom[16];
  CHOOSECOLORA Record;
};

// ---- what the constructors of the script classes share

class VarRegister;

// The owner of a constructor whose window argument is `window` (null when
// the constructor has none): see GCommonDialog::OwnerWindow.
HWND DialogOwnerArgument(VarRegister* window);
// Joins the part to the handler's object (`object`, the constructor's last
// argument), deleting a part the object had before.
void JoinDialogPart(GCommonDialog* part, VarRegister& object);
// The text of a text argument, empty when it has none.
std::string DialogTextArgument(VarRegister& argument);
// The constructors of GOpenDialog and GSaveDialog: default extension,
// initial file name and filter in args[0..2], the owner in `window` (null
// when the constructor has none), the object last; core error 1 when the
// part cannot be made.
void ConstructFileDialog(bool save, VarRegister* args, int count, VarRegister* window);
