// The thread's last common-dialog error, the answer of CommDlgExtendedError.
// The file, font and colour dialogs and the print dialog (print/) set it,
// so all of them share this one word per thread.
#pragma once

#include <windows.h>

namespace zk {
namespace win {

DWORD& CommonDialogError();

}  // namespace win
}  // namespace zk
