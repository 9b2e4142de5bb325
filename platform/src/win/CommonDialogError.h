// The thread's last common-dialog error, the answer of CommDlgExtendedError.
// The file, font and colour dialogs and the print dialog (print/) set it,
// so all of them share this one word per thread.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

#include "ScriptedAnswers.h"

namespace zk {
namespace win {

DWORD& CommonDialogError();

// A chooser dialog of another part of the layer (the wave-format chooser)
// run like the font and colour dialogs: hidden, owned by `owner`, `hook`
// seeing WM_INITDIALOG with `param` and refusing OK by a nonzero answer,
// answers of `kind` taken until `take` accepts one (answers true) or a
// cancel or the end of the answers. 1 chosen, 0 cancelled, -1 when the
// dialog could not be made.
int RunScriptedChooser(HWND owner, const char16_t* title, LPARAM param, DLGPROC hook, ScriptedKind kind,
                       const std::function<bool(const ScriptedAnswer&, std::u16string*)>& take,
                       std::u16string* logged);

}  // namespace win
}  // namespace zk
