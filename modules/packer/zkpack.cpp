// zkpack: the build tool that turns Zelk sources into the packed forms the
// run time loads.
//
//   zkpack container OUT.so [-locale NAME | -older] [-l|-u] SRC...
//                                         the modules as resources of a container
//                                         (made from the blank container when absent)
//   zkpack embed IMAGE [-l|-u] SRC...        the same resources in a host's image
//   zkpack project OUT SRC...             a project file that lists the sources
//   zkpack value OUT SRC                  one packed module in a file
//   zkpack resources IMAGE SCRIPT.rc [-I DIR]...
//                                         the resources a resource script describes
//
// Every module is the packed serialized script function whose text is the
// source ("ZKZ2", or the stored "ZS21" for a very small one), kept as a
// "ZK_FILE" resource named "ZK" and the last 30 characters of the upper-cased
// source path, with every character other than a letter or a digit as '_'.
// The "ZK_PROJECT" resource "PROJECT" lists the names in load order; the
// "ZK_LOCALE" resource "LOCALE" carries two locale entries: empty, or with
// -locale NAME the String NAME and a Vector holding NAME. An image
// also carries an empty module named after the image itself, which the load
// list leaves out. A source written after -l is listed under its name in
// small letters (the resource names are found without regard to case, and
// older containers list them so); one written after -u is carried but not
// listed. A container packed with -older has the older containers' form:
// the image's own empty module is listed first, every name of the list is
// in small letters, and there are no locale entries. Packing again
// replaces the modules an image carried before; its other resources stay.
//
// The resources compiled from a script replace every resource the image
// carried before except the packed modules, their load list and the locale
// entries, so packing and compiling may run in either order. A bad script
// is reported as "FILE(LINE): message" and the image is left as it was.
//
// A new container starts as a copy of the blank container zkcontainer.so,
// which the build places beside zkpack.
//
// The values are made and serialized by a run time of its own, so that the
// bytes are exactly those the loader reads back.
#include <stdio.h>
#include <string.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Interpreter.h"
#include "MemBuffer.h"
#include "Packing.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ResourceScript.h"
#include "ZVConnect.h"
#include "platform/winmodule.h"
#include "platform/winresource.h"

namespace {

const char kModuleType[] = "ZK_FILE";
const char kProjectType[] = "ZK_PROJECT";
const char kProjectName[] = "PROJECT";
const char kLocaleType[] = "ZK_LOCALE";
const char kLocaleName[] = "LOCALE";
const size_t kNameTail = 30;  // characters of the path kept in a module name
const char kBlankContainer[] = "zkcontainer.so";  // beside zkpack

// The packer's run time: what it reports goes to the standard error stream.
class PackerInterpreter : public Interpreter {
 public:
  explicit PackerInterpreter(ZVConnect* registry) : Interpreter(registry) {}
  void ErrorOutput(const char* text) override {
    if (text) fputs(text, stderr);
  }
  void DataOutput(const char* text) override {
    if (text) fputs(text, stdout);
  }
};

struct Source {
  std::string Path;
  bool Lower = false;   // listed in small letters
  bool Listed = true;   // named in the load list
};

std::string ModuleName(const std::string& path) {
  std::string name;
  for (char c : path) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    name += keep ? c : '_';
  }
  if (name.size() > kNameTail) name = name.substr(name.size() - kNameTail);
  return "ZK" + name;
}

std::string Lowered(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  text = bytes.str();
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool written = bytes.empty() || fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return fclose(file) == 0 && written;
}

bool Exists(const std::string& path) {
  FILE* file = fopen(path.c_str(), "rb");
  if (file) fclose(file);
  return file != nullptr;
}

// The blank container beside this program.
std::string BlankContainerPath() {
  char self[MAX_PATH + 1] = {0};
  DWORD n = GetModuleFileNameA(0, self, MAX_PATH);
  std::string path(self, n < MAX_PATH ? n : 0);
  size_t slash = path.find_last_of("/\\");
  return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + kBlankContainer;
}

// A container that does not exist yet is made from the blank one; an
// existing one is packed again where it is.
bool EnsureContainer(const std::string& out) {
  if (Exists(out)) return true;
  const std::string blank = BlankContainerPath();
  std::string bytes;
  if (!ReadText(blank, bytes) || bytes.empty()) {
    fprintf(stderr, "zkpack: cannot read the blank container %s\n", blank.c_str());
    return false;
  }
  if (!WriteBytes(out, std::vector<uint8_t>(bytes.begin(), bytes.end()))) {
    fprintf(stderr, "zkpack: cannot write %s\n", out.c_str());
    return false;
  }
  return true;
}

std::vector<uint8_t> BytesOf(const Variable& value) {
  const uint8_t* data = reinterpret_cast<const uint8_t*>(value.GetData());
  return data ? std::vector<uint8_t>(data, data + value.GetLen()) : std::vector<uint8_t>();
}

// The packed serialized form of a value; false after the run time's report.
bool Packed(const Variable& value, std::vector<uint8_t>& bytes) {
  Variable packed;
  if (!VarPack::PackValue(value, packed) || packed.GetType() != ZV_STRING) return false;
  bytes = BytesOf(packed);
  return true;
}

// The packed module of a source: a script function whose text is the file.
bool PackedModule(const std::string& path, std::vector<uint8_t>& bytes) {
  std::string text;
  if (!ReadText(path, text)) {
    fprintf(stderr, "zkpack: cannot read %s\n", path.c_str());
    return false;
  }
  if (text.find('\0') != std::string::npos) {
    fprintf(stderr, "zkpack: %s holds a zero byte; a module is text\n", path.c_str());
    return false;
  }
  Variable module(ZV_SFUNC, text.c_str());
  if (!Packed(module, bytes)) {
    fprintf(stderr, "zkpack: cannot pack %s\n", path.c_str());
    return false;
  }
  return true;
}

zk::ResourceItem Item(const char* type, const std::string& name, std::vector<uint8_t> data) {
  zk::ResourceItem item;
  item.Type = type;
  item.Name = name;
  item.Data = std::move(data);
  return item;
}

std::string FileNamePart(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Writes the section of the items into the image.
int WriteSection(const std::string& image, const std::vector<zk::ResourceItem>& items) {
  const std::vector<uint8_t> section = zk::BuildResourceSection(items);
  if (!zk::WriteImageResources(image.c_str(), section.data(), section.size())) {
    fprintf(stderr, "zkpack: cannot write the resources of %s\n", image.c_str());
    return 1;
  }
  return 0;
}

// Places the modules, the load list and the locale entries (not for the
// older form) into the image, replacing the ones it carried.
int PackImage(const std::string& image, const std::vector<Source>& sources, const std::string& locale, bool older) {
  std::vector<uint8_t> section;
  std::vector<zk::ResourceItem> items;
  if (!zk::ReadImageResources(image.c_str(), section) ||
      (!section.empty() && !zk::ParseResourceSection(section.data(), section.size(), items))) {
    fprintf(stderr, "zkpack: cannot read the resources of %s\n", image.c_str());
    return 1;
  }
  std::vector<zk::ResourceItem> kept;
  for (zk::ResourceItem& item : items) {
    const bool ours = item.Type == kModuleType || item.Type == kProjectType || item.Type == kLocaleType;
    if (!ours) kept.push_back(std::move(item));
  }

  Variable list(ZV_VECTOR, static_cast<int32_t>(0));
  std::vector<uint8_t> bytes;
  // The image's own empty module comes first; a listed source of the same
  // name replaces it.
  Variable empty(ZV_SFUNC, "");
  if (!Packed(empty, bytes)) return 1;
  const std::string own = ModuleName(FileNamePart(image));
  kept.push_back(Item(kModuleType, own, bytes));
  if (older) {
    Variable entry(ZV_STRING, Lowered(own).c_str());
    list.vMoveAppend(entry);
  }
  for (const Source& source : sources) {
    if (!PackedModule(source.Path, bytes)) return 1;
    const std::string name = ModuleName(source.Path);
    kept.push_back(Item(kModuleType, name, bytes));
    if (!source.Listed) continue;
    Variable entry(ZV_STRING, (source.Lower || older ? Lowered(name) : name).c_str());
    list.vMoveAppend(entry);
  }
  if (!Packed(list, bytes)) return 1;
  kept.push_back(Item(kProjectType, kProjectName, bytes));
  if (older) return WriteSection(image, kept);
  Variable locales(ZV_VECTOR, static_cast<int32_t>(2));
  if (!locale.empty()) {
    Variable* entries = locales.GetArray();
    entries[0] = Variable(ZV_STRING, locale.c_str());
    entries[1].Init(ZV_VECTOR, static_cast<int32_t>(1));
    entries[1].GetArray()[0] = Variable(ZV_STRING, locale.c_str());
  }
  if (!Packed(locales, bytes)) return 1;
  kept.push_back(Item(kLocaleType, kLocaleName, bytes));
  return WriteSection(image, kept);
}

// The project file a host runs with /p: the serialized object whose
// FileList names the sources in order (and whose DLLList is empty).
int WriteProject(PackerInterpreter& run, const std::string& out, const std::vector<Source>& sources) {
  VarRegister args[2];
  args[0].GetVar().Init(ZV_VECTOR, static_cast<int32_t>(0));
  args[1].GetVar().Init(ZV_VECTOR, static_cast<int32_t>(0));
  for (const Source& source : sources) {
    Variable path(ZV_STRING, source.Path.c_str());
    args[1].GetVar().vMoveAppend(path);
  }
  VarRegister declared;
  VarRegister project;
  if (run.RunFunction(declared, "class ZelkProject {\r\n\tDLLList;\r\n\tFileList;\r\n};\r\n", nullptr, 0) ||
      run.RunFunction(project,
                      "param dlls, files; new p = instance ZelkProject(); p.DLLList = dlls; p.FileList = files;"
                      " return p;",
                      args, 2) ||
      !VarSerial::SerializeToFile(project.GetVar(), out.c_str())) {
    fprintf(stderr, "zkpack: cannot write the project %s\n", out.c_str());
    return 1;
  }
  return 0;
}

int WriteValue(const std::string& out, const std::string& source) {
  std::vector<uint8_t> bytes;
  if (!PackedModule(source, bytes)) return 1;
  if (!WriteBytes(out, bytes)) {
    fprintf(stderr, "zkpack: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

// Compiles the script into the image, keeping the packed modules.
int CompileResources(const std::string& image, const std::string& script, const std::vector<std::string>& folders) {
  zk::ResourceScriptOptions options;
  options.IncludeFolders = folders;
  std::vector<zk::ResourceItem> compiled;
  std::string error;
  if (!zk::CompileResourceScript(script, options, compiled, error)) {
    fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::vector<uint8_t> section;
  std::vector<zk::ResourceItem> items;
  if (!zk::ReadImageResources(image.c_str(), section) ||
      (!section.empty() && !zk::ParseResourceSection(section.data(), section.size(), items))) {
    fprintf(stderr, "zkpack: cannot read the resources of %s\n", image.c_str());
    return 1;
  }
  std::vector<zk::ResourceItem> kept;
  for (zk::ResourceItem& item : items) {
    const bool ours = item.Type == kModuleType || item.Type == kProjectType || item.Type == kLocaleType;
    if (ours) kept.push_back(std::move(item));
  }
  for (zk::ResourceItem& item : compiled) kept.push_back(std::move(item));
  section = zk::BuildResourceSection(kept);
  if (!zk::WriteImageResources(image.c_str(), section.data(), section.size())) {
    fprintf(stderr, "zkpack: cannot write the resources of %s\n", image.c_str());
    return 1;
  }
  return 0;
}

int Usage() {
  fputs(
      "usage: zkpack container OUT.so [-locale NAME | -older] [-l|-u] SRC...\n"
      "       zkpack embed IMAGE [-l|-u] SRC...\n"
      "       zkpack project OUT SRC...\n"
      "       zkpack value OUT SRC\n"
      "       zkpack resources IMAGE SCRIPT.rc [-I DIR]...\n"
      "-l lists the next source in small letters, -u carries it unlisted;\n"
      "-older packs the older containers' form (own module listed first, names\n"
      "in small letters, no locale entries).\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string command = argv[1];
  const std::string out = argv[2];
  if (command == "resources") {
    std::vector<std::string> folders;
    for (int i = 4; i < argc; i++) {
      if (std::string(argv[i]) != "-I" || ++i >= argc) return Usage();
      folders.push_back(argv[i]);
    }
    return CompileResources(out, argv[3], folders);
  }
  std::vector<Source> sources;
  const bool image = command == "container" || command == "embed";
  std::string locale;
  bool older = false;
  int first = 3;
  if (command == "container" && std::string(argv[3]) == "-locale") {
    if (argc < 6) return Usage();
    locale = argv[4];
    first = 5;
  } else if (command == "container" && std::string(argv[3]) == "-older") {
    if (argc < 5) return Usage();
    older = true;
    first = 4;
  }
  for (int i = first; i < argc; i++) {
    Source source;
    const std::string word = argv[i];
    if (image && (word == "-l" || word == "-u")) {
      if (++i >= argc) return Usage();
      source.Lower = word == "-l";
      source.Listed = word == "-l";
    }
    source.Path = argv[i];
    sources.push_back(source);
  }
  if (!image && command != "project" && command != "value") return Usage();
  if (command == "value" && sources.size() != 1) return Usage();

  ZVConnect* registry = new ZVConnect;
  PackerInterpreter* run = new PackerInterpreter(registry);
  int status;
  if (image)
    status = command == "container" && !EnsureContainer(out) ? 1 : PackImage(out, sources, locale, older);
  else if (command == "project")
    status = WriteProject(*run, out, sources);
  else
    status = WriteValue(out, sources[0].Path);
  delete run;
  delete registry;
  return status;
}
