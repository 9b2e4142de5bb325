// The command line of the hosts: words, switches and the log path.
#include "CommandLine.h"

#include "CommandSwitches.h"
#include "platform/winfile.h"

namespace zkhost {
namespace {

std::string Cut(const std::string& text, size_t limit) { return text.size() > limit ? text.substr(0, limit) : text; }

enum class Switch { Batch, Debug, Stop, Hide, Project, Log, Stack, NoSilent, TraceLoadTime, Locale, Word };

// The switches in the order the words are tested against them; the first
// that matches decides.
using zkswitch::ValueForm;
constexpr int Id(Switch kind) { return static_cast<int>(kind); }
const zkswitch::SwitchRule kSwitchTable[] = {
    {"BATCH", ValueForm::Whole, Id(Switch::Batch)},
    {"DEBUG", ValueForm::Whole, Id(Switch::Debug)},
    {"STOP", ValueForm::Whole, Id(Switch::Stop)},
    {"HIDE", ValueForm::Whole, Id(Switch::Hide)},
    {"p", ValueForm::Path, Id(Switch::Project)},
    {"l", ValueForm::Path, Id(Switch::Log)},
    {"STACK", ValueForm::Whole, Id(Switch::Stack)},
    {"NOSILENT", ValueForm::Whole, Id(Switch::NoSilent)},
    {"TRACELOADTIME", ValueForm::Whole, Id(Switch::TraceLoadTime)},
    {"t", ValueForm::Name, Id(Switch::Locale)},
};

Switch Classify(const std::string& word) {
  const zkswitch::SwitchRule* found = zkswitch::MatchSwitch(word, kSwitchTable);
  return found ? static_cast<Switch>(found->Id) : Switch::Word;
}

// The value of a /p or /l word. A quoted value that the word does not close
// runs to the next quote of the line (or its end); the index of the first
// word behind that value is returned through `next`.
std::string QuotedValue(const std::string& line, const std::vector<CommandWord>& words, size_t& next) {
  const CommandWord& word = words[next];
  const std::string& text = word.Text;
  next++;
  if (text.size() < 3 || text[2] != '"') return text.substr(2);
  if (text.size() > 3 && text.back() == '"') return text.substr(3, text.size() - 4);
  size_t from = word.Start + 3;
  size_t close = line.find('"', from);
  size_t end = close == std::string::npos ? line.size() : close;
  while (next < words.size() && words[next].Start < end) next++;
  return line.substr(from, end - from);
}

}  // namespace

HostCommandLine ParseCommandLine(const std::string& line, HostKind kind) {
  HostCommandLine result;
  std::vector<CommandWord> words = SplitCommandWords(line.c_str());
  size_t i = 0;
  while (i < words.size()) {
    const std::string& word = words[i].Text;
    if (zkswitch::EndsSwitches(word)) {
      for (i++; i < words.size(); i++) result.Words.push_back(words[i].Text);
      break;
    }
    Switch kindOfWord = Classify(word);
    // The packaged host has no load-time trace: the word is an argument.
    if (kindOfWord == Switch::TraceLoadTime && kind == HostKind::Packaged) kindOfWord = Switch::Word;
    switch (kindOfWord) {
      case Switch::Batch: result.Batch = true; break;
      case Switch::Debug: result.Debug = true; break;
      case Switch::Stop: result.Stop = true; break;
      case Switch::Hide: result.Hide = true; break;
      case Switch::Stack: result.Stack = true; break;
      case Switch::NoSilent: result.NoSilent = true; break;
      case Switch::TraceLoadTime: result.TraceLoadTime = true; break;
      case Switch::Project:
        result.HasProject = true;
        if (kind == HostKind::Packaged) {
          result.ProjectPath = Cut(word.substr(2), kMaxProjectPath);
          break;
        }
        result.ProjectPath = Cut(QuotedValue(line, words, i), kMaxProjectPath);
        continue;
      case Switch::Log:
        result.HasLog = true;
        result.LogName = Cut(QuotedValue(line, words, i), kMaxLogName);
        continue;
      case Switch::Locale:
        result.HasLocale = true;
        result.Locale = Cut(word.substr(2), kMaxLocale);
        break;
      case Switch::Word: result.Words.push_back(word); break;
    }
    i++;
  }
  // The main host hands the project path on in native form (it names the
  // project in messages and places the log file beside it).
  if (kind == HostKind::Main) result.ProjectPath = ZkNativePath(result.ProjectPath.c_str());
  return result;
}

std::string FolderOf(const std::string& path) {
  size_t last = path.find_last_of("\\/");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}

std::string DefaultLogName(const std::string& exePath) {
  std::string name = exePath.substr(FolderOf(exePath).size());
  if (name.empty()) return std::string();
  size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".log";
}

namespace {

std::string LogPathAsGiven(const std::string& name, const std::string& basePath) {
  if (name.size() >= 2 && name[1] == ':') return name;
  if (!name.empty() && name[0] == '/') return name;
  std::string folder = FolderOf(basePath);
  if (folder.empty()) return name;
  size_t skip = (!name.empty() && name[0] == '\\') ? 1 : 0;
  return folder + name.substr(skip);
}

}  // namespace

std::string ResolveLogPath(const std::string& name, const std::string& basePath) {
  return ZkNativePath(LogPathAsGiven(name, basePath).c_str());
}

}  // namespace zkhost
