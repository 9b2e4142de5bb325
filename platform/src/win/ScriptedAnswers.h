// Layer-internal: the scripted answers of boxes and menus, and the log of
// what was shown.
//
// Without a user, a message box or a popup menu takes the next answer of
// its kind from a queue. Tests fill the queue through the hooks of
// platform/testhooks.h; a host run fills it from the file that
// ZELK_UI_SCRIPT names, read once when the first answer is wanted. Each box
// and menu is also written to an in-memory log (ZkGetUiLog) and, when
// ZELK_UI_LOG names a file, appended to it, one line each.
#ifndef ZELK_PLATFORM_SRC_WIN_SCRIPTEDANSWERS_H
#define ZELK_PLATFORM_SRC_WIN_SCRIPTEDANSWERS_H

#include <string>

namespace zk {
namespace win {

enum class ScriptedKind { Box, Menu, File, Font, Color, Dialog, Format };

// What a common dialog's answer does (its Value).
enum : int { kDialogChoose = 0, kDialogCancel = 1, kDialogHelp = 2, kDialogKeep = 3 };

struct ScriptedAnswer {
  ScriptedKind Kind;
  int Value;  // the button id of a box, the command of a menu (0 cancels), a kDialog... action
  std::string Text;  // a common dialog's choice: "PATH|PATH", "FACE,POINTS,...", "#RRGGBB",
                     // a wave format "pcm,CHANNELS,RATE,BITS" or "gsm"
};

// Reads one line of the UI script's answer forms into an answer; an empty
// message when it is one, else what is wrong with it ("unknown step" for a
// line of another verb).
std::string ParseAnswerLine(const std::string& line, ScriptedAnswer* answer);
// Queues an answer behind those already queued.
void QueueAnswer(const ScriptedAnswer& answer);

// Runs the next input step of the UI script (a key, a mouse move or click,
// closing a window), if there is one: a thread calls it when it is about to
// wait for messages, so that steps come one at a time, each after what the
// one before brought has been handled. Lock not held.
bool RunIdleStep();

// Whether a user may answer: a presenter shows the windows on a display
// that is still there, and the run is not unattended (the environment
// asking for a display is not enough: it may not be reached). Without one,
// loops that wait for a choice take scripted answers or their default when
// they run dry.
bool UserPresent();

// Takes the first queued answer of the kind; false when there is none.
bool TakeScriptedAnswer(ScriptedKind kind, ScriptedAnswer* answer);
// Notes a box, menu or common dialog: kind ("box", "menu", "dialog"),
// caption, text, style, answer.
void LogUi(const char* kind, const std::u16string& caption, const std::u16string& text, unsigned style,
           int answer);
// Appends one finished line (ending in '\n') to the log.
void LogUiLine(const std::string& line);

}  // namespace win
}  // namespace zk

#endif
