// The scripted answers of boxes and menus, the UI script file and the log.
#include "ScriptedAnswers.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <atomic>
#include <deque>
#include <mutex>

#include "WindowSystem.h"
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

struct AnswerState {
  std::mutex Lock;
  std::deque<ScriptedAnswer> Queue;
  std::deque<InputStep> Steps;
  std::atomic<bool> HasSteps{false};
  std::string Log;
  std::atomic<bool> ScriptRead{false};
};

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

std::string Trim(const std::string& text) {
  size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// One step of a script line; an empty message means it was understood.
bool ParseInteger(const std::string& text, int* value) {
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
  return ParseInteger(Trim(text.substr(0, space)), x) && ParseInteger(Trim(text.substr(space)), y);
}

std::string ParseInput(const std::string& verb, const std::string& argument, InputStep* step, bool* isInput) {
  *isInput = true;
  if (strcasecmp(verb.c_str(), "key") == 0) {
    step->Kind = InputStep::Key;
    size_t space = argument.find_first_of(" \t");
    std::string key = argument.substr(0, space), state = space == std::string::npos ? "" : Trim(argument.substr(space));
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
    step->Prefix = argument;
    return std::string();
  }
  *isInput = false;
  return std::string();
}

std::string ParseStep(const std::string& line, ScriptedAnswer* answer, InputStep* step, bool* isInput,
                      bool* empty) {
  *isInput = false;
  std::string text = Trim(line);
  *empty = text.empty() || text[0] == '#';
  if (*empty) return std::string();
  size_t space = text.find_first_of(" \t");
  std::string verb = text.substr(0, space);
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
  return "unknown step \"" + verb + "\"";
}

void ReadEnvironmentScript() {
  AnswerState& state = Answers();
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    if (state.ScriptRead) return;
    state.ScriptRead = true;
  }
  const char* path = getenv("ZELK_UI_SCRIPT");
  if (path && *path && ZkLoadUiScript(path) < 0) fprintf(stderr, "%s: cannot read the UI script\n", path);
}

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
  EnumWindows(
      [](HWND hwnd, LPARAM param) -> BOOL {
        Search* s = (Search*)(uintptr_t)param;
        char name[256];
        int n = GetClassNameA(hwnd, name, sizeof name);
        if (n >= (int)s->Prefix->size() && strncasecmp(name, s->Prefix->c_str(), s->Prefix->size()) == 0) {
          s->Found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      (LPARAM)(uintptr_t)&search);
  return search.Found;
}

}  // namespace

bool RunIdleStep() {
  AnswerState& state = Answers();
  if (!state.ScriptRead) ReadEnvironmentScript();
  if (!state.HasSteps) return false;
  InputStep step;
  {
    std::lock_guard<std::mutex> hold(state.Lock);
    if (state.Steps.empty()) return false;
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
      ZkInjectMouseMove(step.A, step.B);
      ZkInjectMouseButton(VK_LBUTTON, TRUE);
      ZkInjectMouseButton(VK_LBUTTON, FALSE);
      break;
    case InputStep::Close:
      if (HWND target = CloseTarget(step.Prefix)) PostMessageA(target, WM_CLOSE, 0, 0);
      break;
  }
  return true;
}

bool TakeScriptedAnswer(ScriptedKind kind, ScriptedAnswer* answer) {
  ReadEnvironmentScript();
  AnswerState& state = Answers();
  std::lock_guard<std::mutex> hold(state.Lock);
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
  if (strcmp(kind, "box") == 0) {
    line += " caption=";
    Quote(&line, caption);
    line += " text=";
    Quote(&line, text);
  }
  char tail[64];
  snprintf(tail, sizeof tail, " style=0x%08X answer=%d\n", style, answer);
  line += tail;
  AnswerState& state = Answers();
  std::lock_guard<std::mutex> hold(state.Lock);
  state.Log += line;
  const char* path = getenv("ZELK_UI_LOG");
  if (path && *path) {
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
  Answers().Queue.push_back(ScriptedAnswer{ScriptedKind::Box, answer});
}

void ZkQueueMenuAnswer(UINT command) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Queue.push_back(ScriptedAnswer{ScriptedKind::Menu, (int)command});
}

void ZkClearAnswers(void) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Queue.clear();
  Answers().Steps.clear();
  Answers().HasSteps = false;
}

int ZkLoadUiScript(const char* path) {
  if (!path) return -1;
  FILE* file = fopen(path, "rb");
  if (!file) return -1;
  int bad = 0, number = 0;
  std::string line;
  std::deque<ScriptedAnswer> read;
  std::deque<InputStep> steps;
  int c;
  bool more = true;
  while (more) {
    line.clear();
    while ((c = fgetc(file)) != EOF && c != '\n') line.push_back((char)c);
    more = c != EOF;
    if (!more && line.empty()) break;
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
  for (const ScriptedAnswer& answer : read) Answers().Queue.push_back(answer);
  for (const InputStep& step : steps) Answers().Steps.push_back(step);
  Answers().HasSteps = !Answers().Steps.empty();
  return bad;
}

int ZkGetUiLog(char* buffer, int size) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  const std::string& log = Answers().Log;
  if (buffer && size > 0) {
    size_t n = std::min<size_t>(log.size(), (size_t)size - 1);
    memcpy(buffer, log.data(), n);
    buffer[n] = 0;
  }
  return (int)log.size();
}

void ZkClearUiLog(void) {
  std::lock_guard<std::mutex> hold(Answers().Lock);
  Answers().Log.clear();
}

}  // extern "C"
