// The scripted answers of boxes and menus, the UI script file and the log.
#include "ScriptedAnswers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "Presenter.h"
#include "WindowSystem.h"
#include "win/ProcessWindows.h"
#include "platform/testhooks.h"
#include "platform/winmenu.h"

namespace zk {
namespace win {

namespace {

// An input step of the UI script.
struct InputStep {
  enum { Key, Move, Click, Close } Kind;
  int A = 0, B = 0;    // key and down, or the point
  std::string Prefix;  // Close: the start of the window's class name
};

// Lock guards Queue, Steps and Log. The two flags are written under Lock too, but are atomic so
// that RunIdleStep can test them without taking it.
struct AnswerState {
  std::mutex Lock;
  std::deque<ScriptedAnswer> Queue;
  std::deque<InputStep> Steps;
  // Mirrors !Steps.empty(): code that changes Steps must set it again before letting Lock go, or
  // RunIdleStep passes over waiting steps.
  std::atomic<bool> HasSteps{false};
  std::string Log;
  std::atomic<bool> ScriptRead{false};
};

// Made on first use and never deleted, so threads that still run while the process exits find it
// valid.
AnswerState& Answers() {
  static auto* state = new AnswerState;
  return *state;
}

struct NamedAnswer {
  const char* Name;
  int Value;
};

const NamedAnswer kAnswers[] = {{"OK", IDOK},         {"CANCEL", IDCANCEL}, {"ABORT", IDABORT},
                                {"RETRY", IDRETRY},   {"IGNORE", IDIGNORE}, {"YES", IDYES},
                                {"NO", IDNO},         {"CLOSE", IDCLOSE},   {"HELP", IDHELP},
                                {"TRYAGAIN", IDTRYAGAIN}, {"CONTINUE", IDCONTINUE}};

// Digits only, without sign or blanks. The limit of nine digits keeps the result at or below
// 999999999, so the multiplication cannot overflow an int. On failure *value stays as it was.
bool ParseNumber(const std::string& text, int* value) {
  if (text.empty() || text.size() > 9) return false;
  int result = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    result = result * 10 + (c - '0');
  }
  *value = result;
  return true;
}

// Also strips '\r', so lines of a script with CRLF endings parse like the others. Text of blanks
// alone becomes empty.
std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// One step of a script line; an empty message means it was understood.
bool ParseInteger(const std::string& text, int* value) {
  // "-12" is read as 12 and then negated. A lone "-" leaves empty text, which ParseNumber refuses.
  if (!text.empty() && text[0] == '-') {
    if (!ParseNumber(text.substr(1), value)) return false;
    *value = -*value;
    return true;
  }
  return ParseNumber(text, value);
}

// "X Y" as two integers.
bool ParsePoint(const std::string& text, int* x, int* y) {
  size_t space = text.find_first_of(" \t");
  if (space == std::string::npos) return false;
  // The second part keeps its leading blanks until Trim, so "10   -20" works. "10 20 30" fails,
  // because "20 30" is not a number. *x may already be written when Y turns out bad.
  return ParseInteger(Trim(text.substr(0, space)), x) && ParseInteger(Trim(text.substr(space)), y);
}

// isInput says whether the verb is an input verb, even when its argument is wrong; the message
// then tells the error. With isInput false the message is empty and ParseStep goes on to the
// answer verbs.
std::string ParseInput(const std::string& verb, const std::string& argument, InputStep* step, bool* isInput) {
  *isInput = true;
  if (strcasecmp(verb.c_str(), "key") == 0) {
    step->Kind = InputStep::Key;
    size_t space = argument.find_first_of(" \t");
    std::string key = argument.substr(0, space), state = space == std::string::npos ? "" : Trim(argument.substr(space));
    // One upper-case letter or digit stands for its own character code, so "5" gives 53, while
    // "05" is read as the number 5. A single lower-case letter is refused.
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9')))
      step->A = key[0];
    else if (!ParseNumber(key, &step->A) || step->A < 1 || step->A > 254)
      return "unknown key \"" + key + "\"";
    if (strcasecmp(state.c_str(), "down") == 0) step->B = 1;
    else if (strcasecmp(state.c_str(), "up") == 0) step->B = 0;
    else return "a key step needs down or up";
    return std::string();
  }
  if (strcasecmp(verb.c_str(), "move") == 0 || strcasecmp(verb.c_str(), "click") == 0) {
    step->Kind = verb[0] == 'm' || verb[0] == 'M' ? InputStep::Move : InputStep::Click;
    if (!ParsePoint(argument, &step->A, &step->B)) return "a " + verb + " step needs a point X Y";
    return std::string();
  }
  if (strcasecmp(verb.c_str(), "close") == 0) {
    step->Kind = InputStep::Close;
    // The argument may be empty: CloseTarget then picks the foreground window.
    step->Prefix = argument;
    return std::string();
  }
  *isInput = false;
  return std::string();
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A font choice: "FACE,POINTS" and any of ",bold", ",italic", ",underline",
// ",strikeout", ",#RRGGBB"; points with at most one decimal.
std::string CheckFont(const std::string& text) {
  // The comma must exist and must not come first, so the face name cannot be empty.
  size_t comma = text.find(',');
  if (comma == 0 || comma == std::string::npos) return "a font step needs FACE,POINTS";
  std::string rest = text.substr(comma + 1);
  std::string points = Trim(rest.substr(0, rest.find(',')));
  size_t dot = points.find('.');
  int whole, tenth = 0;
  // With "10.5" dot is 2 and the size 4, so exactly one digit follows the dot. "10." and "10.25"
  // are refused by that size test, "0.5" by the lower limit on whole. The tenth is only checked
  // here; the answer keeps the text itself.
  if (!ParseNumber(points.substr(0, dot), &whole) ||
      (dot != std::string::npos && (points.size() != dot + 2 || !ParseNumber(points.substr(dot + 1), &tenth))) ||
      whole < 1 || whole > 1638)
    return "bad font size \"" + points + "\"";
  size_t at = rest.find(',');
  // Each turn takes the word between the comma at `at` and the next one. For "12,bold,#FF0000" the
  // words are "bold" (at 2, next 7) and "#FF0000" (at 7, no next). A trailing comma gives an empty
  // word, which is refused as an unknown style.
  while (at != std::string::npos) {
    size_t next = rest.find(',', at + 1);
    std::string word = Trim(rest.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    bool colour = word.size() == 7 && word[0] == '#';
    for (size_t i = 1; colour && i < 7; ++i) colour = IsHexDigit(word[i]);
    if (!colour && strcasecmp(word.c_str(), "bold") != 0 && strcasecmp(word.c_str(), "italic") != 0 &&
        strcasecmp(word.c_str(), "underline") != 0 && strcasecmp(word.c_str(), "strikeout") != 0)
      return "unknown font style \"" + word + "\"";
    at = next;
  }
  return std::string();
}

// "gsm", or "pcm,CHANNELS,RATE,BITS" with 1 or 2 channels and 8 or 16 bits;
// the compression manager checks the rate.
std::string CheckWaveFormat(const std::string& text) {
  if (strcasecmp(text.c_str(), "gsm") == 0) return std::string();
  unsigned channels = 0, rate = 0, bits = 0;
  char tag[4] = {0}, rest = 0;
  // The final %c catches anything left after the bits: "pcm,1,8000,8" converts four fields and
  // passes, "pcm,1,8000,8x" converts five and fails. %3 leaves room for the terminator in tag.
  if (sscanf(text.c_str(), "%3[A-Za-z],%u,%u,%u%c", tag, &channels, &rate, &bits, &rest) == 4 &&
      strcasecmp(tag, "pcm") == 0 && (channels == 1 || channels == 2) && (bits == 8 || bits == 16) && rate > 0)
    return std::string();
  return "a format step needs gsm or pcm,CHANNELS,RATE,BITS";
}

std::string CheckDialogChoice(ScriptedKind kind, const std::string& text) {
  if (kind == ScriptedKind::File) {
    // These tests together mean that no path of the list is empty: "A|B" passes, while "|A", "A|"
    // and "A||B" do not.
    if (text.empty() || text.find("||") != std::string::npos || text.front() == '|' || text.back() == '|')
      return "a file step needs PATH, several separated by |";
    return std::string();
  }
  if (kind == ScriptedKind::Font) return CheckFont(text);
  if (kind == ScriptedKind::Format) return CheckWaveFormat(text);
  // Reached for Color, the one kind left of the four that ParseStep passes in.
  bool ok = text.size() == 7 && text[0] == '#';
  for (size_t i = 1; ok && i < 7; ++i) ok = IsHexDigit(text[i]);
  return ok ? std::string() : "a color step needs #RRGGBB";
}

// Sorts a line into three cases: empty (blank or comment), isInput (step is filled) or an answer.
// Both flags are set on every path. When a message comes back, answer or step may be half filled
// and must not be queued.
std::string ParseStep(const std::string& line, ScriptedAnswer* answer, InputStep* step, bool* isInput,
                      bool* empty) {
  *isInput = false;
  std::string text = Trim(line);
  *empty = text.empty() || text[0] == '#';
  if (*empty) return std::string();
  size_t space = text.find_first_of(" \t");
  std::string verb = text.substr(0, space);
  // The argument keeps its inner blanks, so a file path may contain spaces.
  std::string argument = space == std::string::npos ? std::string() : Trim(text.substr(space));
  std::string inputError = ParseInput(verb, argument, step, isInput);
  if (*isInput) return inputError;
  if (strcasecmp(verb.c_str(), "answer") == 0) {
    answer->Kind = ScriptedKind::Box;
    if (ParseNumber(argument, &answer->Value)) return std::string();
    for (const NamedAnswer& named : kAnswers)
      if (strcasecmp(named.Name, argument.c_str()) == 0) {
        answer->Value = named.Value;
        return std::string();
      }
    return "unknown answer \"" + argument + "\"";
  }
  if (strcasecmp(verb.c_str(), "menu") == 0) {
    answer->Kind = ScriptedKind::Menu;
    if (ParseNumber(argument, &answer->Value)) return std::string();
    return "a menu step needs a command number";
  }
  if (strcasecmp(verb.c_str(), "dialog") == 0) {
    answer->Kind = ScriptedKind::Dialog;
    // A number above 65535 fails here, matches none of the names below and so ends in the error
    // message.
    if (ParseNumber(argument, &answer->Value) && answer->Value <= 0xFFFF) return std::string();
    for (const NamedAnswer& named : kAnswers)
      if (strcasecmp(named.Name, argument.c_str()) == 0) {
        answer->Value = named.Value;
        return std::string();
      }
    return "a dialog step needs a command id";
  }
  struct DialogVerb {
    const char* Name;
    ScriptedKind Kind;
  } const verbs[] = {{"file", ScriptedKind::File}, {"font", ScriptedKind::Font}, {"color", ScriptedKind::Color},
                     {"format", ScriptedKind::Format}};
  for (const DialogVerb& dialog : verbs) {
    if (strcasecmp(verb.c_str(), dialog.Name) != 0) continue;
    answer->Kind = dialog.Kind;
    // Text left from an earlier use of the same answer must not survive into cancel, help or ok,
    // which carry none.
    answer->Text.clear();
    if (strcasecmp(argument.c_str(), "cancel") == 0) {
      answer->Value = kDialogCancel;
    } else if (strcasecmp(argument.c_str(), "help") == 0) {
      answer->Value = kDialogHelp;
    } else if (strcasecmp(argument.c_str(), "ok") == 0 && dialog.Kind != ScriptedKind::File) {
      answer->Value = kDialogKeep;
    } else {
      answer->Value = kDialogChoose;
      answer->Text = argument;
      std::string problem = CheckDialogChoice(dialog.Kind, argument);
      if (!problem.empty()) return problem;
    }
    return std::string();
  }
  return "unknown step \"" + verb + "\"";
}

void ReadEnvironmentScript() {
  AnswerState& state = Answers();
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    if (state.ScriptRead) return;
    // Marked before the file is read, so the script is tried once, whether or not it can be
    // opened. The hold ends before ZkLoadUiScript, which takes the same non-recursive Lock and
    // would deadlock otherwise.
    state.ScriptRead = true;
  }
  const char* path = getenv("ZELK_UI_SCRIPT");
  // Only a file that cannot be opened gives a negative result; bad lines are reported by
  // ZkLoadUiScript itself.
  if (path && *path && ZkLoadUiScript(path) < 0) fprintf(stderr, "%s: cannot read the UI script\n", path);
}

// Escapes quotes, backslashes and line ends, so that a text of several lines still makes one log
// line and its closing quote can be told from quotes inside it.
void Quote(std::string* out, const std::u16string& text) {
  out->push_back('"');
  for (char c : Narrow(text)) {
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (c == '\n') {
      out->append("\\n");
    } else if (c == '\r') {
      out->append("\\r");
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

}  // namespace

namespace {

// The first top-level window whose class name starts with the prefix (the
// foreground window for an empty prefix).
HWND CloseTarget(const std::string& prefix) {
  if (prefix.empty()) return GetForegroundWindow();
  struct Search {
    const std::string* Prefix;
    HWND Found;
  } search = {&prefix, 0};
  // A scripted answer acts on its own process only.
  EnumProcessWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        Search* s = (Search*)(uintptr_t)param;
        char name[256];
        int n = GetClassNameA(hwnd, name, sizeof name);
        // The prefix has at least one character here, so a failed GetClassNameA (0) is turned away
        // by the length test before name is looked at. The comparison ignores case.
        if (n >= (int)s->Prefix->size() && strncasecmp(name, s->Prefix->c_str(), s->Prefix->size()) == 0) {
          s->Found = hwnd;
          // Ends the enumeration, so the first match wins.
          return FALSE;
        }
        return TRUE;
      },
      (LPARAM)(uintptr_t)&search);
  return search.Found;
}

}  // namespace

// True means a step was used up, even a close that found no window. TrackPress relies on this: it
// looks for messages again after true and gives up after false.
bool RunIdleStep() {
  AnswerState& state = Answers();
  if (!state.ScriptRead) ReadEnvironmentScript();
  // Leaves without taking Lock when no steps wait, which keeps idle calls cheap.
  if (!state.HasSteps) return false;
  InputStep step;
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    // Another thread may have taken the last step since HasSteps was tested.
    if (state.Steps.empty()) return false;
    // The step is copied out and Lock let go before it runs, so window code reached from the
    // switch may log or take answers, which need Lock.
    step = state.Steps.front();
    state.Steps.pop_front();
    state.HasSteps = !state.Steps.empty();
  }
  switch (step.Kind) {
    case InputStep::Key:
      ZkInjectKey((UINT)step.A, step.B ? TRUE : FALSE);
      break;
    case InputStep::Move:
      ZkInjectMouseMove(step.A, step.B);
      break;
    case InputStep::Click:
      // The move comes first so that the press lands on the point. Press and release belong to one
      // step, with no messages handled by this function between them.
      ZkInjectMouseMove(step.A, step.B);
      ZkInjectMouseButton(VK_LBUTTON, TRUE);
      ZkInjectMouseButton(VK_LBUTTON, FALSE);
      break;
    case InputStep::Close:
      // Posted, not sent: the window handles it when its thread next fetches messages, and this
      // call does not wait for it.
      if (HWND target = CloseTarget(step.Prefix)) PostMessageA(target, WM_CLOSE, 0, 0);
      break;
  }
  return true;
}

std::string ParseAnswerLine(const std::string& line, ScriptedAnswer* answer) {
  InputStep step;
  bool isInput = false, empty = false;
  std::string message = ParseStep(line, answer, &step, &isInput, &empty);
  // Input verbs end here even when their argument is bad, so their own error message is not passed
  // on.
  if (empty || isInput) return "not an answer";
  return message;
}

void QueueAnswer(const ScriptedAnswer& answer) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Queue.push_back(answer);
}

bool UserPresent() {
  // The environment may ask for a display that cannot be reached, or that
  // went away: only a running presenter means a user can answer.
  return PresenterShowsWindows();
}

bool TakeScriptedAnswer(ScriptedKind kind, ScriptedAnswer* answer) {
  // Must come before the hold below, since loading the script takes Lock.
  ReadEnvironmentScript();
  AnswerState& state = Answers();
  std::lock_guard<std::mutex> hold(state.Lock);
  // Answers of other kinds are passed over and keep their order: with box 6, menu 40, box 7
  // queued, a menu takes 40 and the boxes still get 6, then 7. *answer is untouched when none
  // fits.
  for (auto it = state.Queue.begin(); it != state.Queue.end(); ++it)
    if (it->Kind == kind) {
      *answer = *it;
      state.Queue.erase(it);
      return true;
    }
  return false;
}

void LogUi(const char* kind, const std::u16string& caption, const std::u16string& text, unsigned style,
           int answer) {
  std::string line = kind;
  // Other kinds get no caption or text, for example "menu style=0x00000002 answer=40".
  if (strcmp(kind, "box") == 0 || strcmp(kind, "dialog") == 0) {
    line += " caption=";
    Quote(&line, caption);
    line += " text=";
    Quote(&line, text);
  }
  char tail[64];
  snprintf(tail, sizeof tail, " style=0x%08X answer=%d\n", style, answer);
  line += tail;
  LogUiLine(line);
}

// Takes Lock, so it must not be called with it held.
void LogUiLine(const std::string& line) {
  AnswerState& state = Answers();
  std::lock_guard<std::mutex> hold(state.Lock);
  state.Log += line;
  const char* path = getenv("ZELK_UI_LOG");
  if (path && *path) {
    // Opened and closed for each line while Lock is held, so lines of several threads do not mix
    // and the file keeps the order of the in-memory log. When it cannot be opened, the line still
    // stands in memory.
    if (FILE* file = fopen(path, "ab")) {
      fwrite(line.data(), 1, line.size(), file);
      fclose(file);
    }
  }
}

}  // namespace win
}  // namespace zk

using namespace zk::win;

extern "C" {

void ZkQueueBoxAnswer(int answer) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  // Does not read the environment's script first, so an answer queued before that script is loaded
  // stands ahead of the script's answers.
  Answers().Queue.push_back(ScriptedAnswer{ScriptedKind::Box, answer});
}

void ZkQueueMenuAnswer(UINT command) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Queue.push_back(ScriptedAnswer{ScriptedKind::Menu, (int)command});
}

// The command is taken as given, without the limit of 65535 that a script's dialog step has.
void ZkQueueDialogCommand(UINT command) { QueueAnswer(ScriptedAnswer{ScriptedKind::Dialog, (int)command, std::string()}); }

int ZkQueueDialogAnswer(const char* line) {
  ScriptedAnswer answer{ScriptedKind::File, 0, std::string()};
  if (!line || !ParseAnswerLine(line, &answer).empty()) return FALSE;
  // Box, menu and command lines parse well but are refused here: "answer OK" gives FALSE and
  // queues nothing.
  if (answer.Kind != ScriptedKind::File && answer.Kind != ScriptedKind::Font && answer.Kind != ScriptedKind::Color &&
      answer.Kind != ScriptedKind::Format)
    return FALSE;
  QueueAnswer(answer);
  return TRUE;
}

// Leaves ScriptRead and the log alone: a script already read is not read again, and one not yet
// read is still loaded when first wanted.
void ZkClearAnswers(void) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Queue.clear();
  Answers().Steps.clear();
  Answers().HasSteps = false;
}

// Returns -1 when the file cannot be opened, else the number of bad lines. Good lines are queued
// even when others are bad. Answers and input steps go to separate queues, so their order relative
// to each other is not kept.
int ZkLoadUiScript(const char* path) {
  if (!path) return -1;
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  int bad = 0, number = 0;
  std::string line;
  // Lines are gathered here first, so reading and error output run without Lock and other threads
  // see the whole script or none of it.
  std::deque<ScriptedAnswer> read;
  std::deque<InputStep> steps;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = fgetc(file)) != EOF && c != '\n') line.push_back((char)c);
    // A last line without '\n' is still parsed, while the empty rest after a final '\n' ends the
    // loop uncounted.
    more = c != EOF;
    if (!more && line.empty()) break;
    // Counts blank and comment lines too, so that the number in a message matches the file.
    ++number;
    ScriptedAnswer answer;
    InputStep step;
    bool empty, isInput;
    std::string message = ParseStep(line, &answer, &step, &isInput, &empty);
    if (empty) continue;
    if (!message.empty()) {
      fprintf(stderr, "%s(%d): %s\n", path, number, message.c_str());
      ++bad;
      continue;
    }
    if (isInput)
      steps.push_back(step);
    else
      read.push_back(answer);
  }
  fclose(file);
  std::lock_guard<std::mutex> hold(Answers().Lock);
  // Appends behind what is already queued, so loading the same file twice queues its answers
  // twice.
  for (const ScriptedAnswer& answer : read) Answers().Queue.push_back(answer);
  for (const InputStep& step : steps) Answers().Steps.push_back(step);
  Answers().HasSteps = !Answers().Steps.empty();
  return bad;
}

int ZkGetUiLog(char* buffer, int size) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  const std::string& log = Answers().Log;
  if (buffer && size > 0) {
    // One byte is kept for the terminator: a log of 40 bytes with size 16 gives 15 bytes and a
    // zero.
    size_t n = std::min<size_t>(log.size(), (size_t)size - 1);
    memcpy(buffer, log.data(), n);
    buffer[n] = 0;
  }
  // The full length without terminator, even when less was copied, so a call with a null buffer
  // tells the size needed, less one.
  return (int)log.size();
}

void ZkClearUiLog(void) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  // Clears the log in memory only; a file named by ZELK_UI_LOG keeps its lines.
  Answers().Log.clear();
}

}  // extern "C"
