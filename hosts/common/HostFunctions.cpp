// The host's script functions: where the host lives, which project and
// resource library it runs with, the main window's visibility, and the
// resource-directory editor that packages applications.
#include "HostFunctions.h"

#include <string.h>

#include <string>
#include <vector>

#include <windows.h>

#include "HostApp.h"
#include "Processor.h"
#include "Token.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZelkError.h"
#include "ZelkHeap.h"

namespace zkhost {
namespace {

// The context arrives as an untyped pointer, so it is cast back to Engine first; the checked cast
// then gives null when that engine is not a Processor. Callers must test for null.
Processor* ProcessorOf(void* context) { return dynamic_cast<Processor*>(static_cast<Engine*>(context)); }

// The text of a String argument (following pointers and references), or null.
const char* TextOf(VarRegister& arg) {
  // The pointer returned belongs to the argument's variable and is not a copy, so it serves only
  // while the argument is alive and unchanged.
  Variable* value = arg.GetVar().FollowIndirect();
  return value && value->IsString() ? value->GetData() : nullptr;
}

// ---------------------------------------------------------------- script trees

// Whether the value is an instance of the class or of a class derived from it.
bool IsOfClass(const Variable& value, uint16_t classID) {
  // A class ID of 0 matches nothing, even when the value's own class ID is 0 too.
  return classID && (value.GetClassID() == classID || value.IsInheritFrom(classID));
}

// A binary String of the bytes.
void SetBytes(Variable& target, const std::vector<uint8_t>& bytes) {
  // Starting from an empty String means that a leaf without data still gets a String. The length
  // is set before the copy, so zero bytes inside the data count as data and do not end it.
  target.Init(ZV_STRING, "");
  if (bytes.empty()) return;
  if (!target.SetLen((int32_t)bytes.size()) || !target.GetData()) return;
  memcpy(target.GetData(), bytes.data(), bytes.size());
}

void SetName(Variable& object, const ResNode& node) {
  Variable& name = object("Name");
  if (!node.NameIsText) {
    name = (int)node.NameID;
    return;
  }
  // Text names come from UTF-16 and go back to scripts as WString values.
  std::vector<unsigned short> units(node.NameText.size() + 1);
  // The buffer has one unit per byte of the name plus one for the terminator: "ICON" gets five
  // units.
  _B2U(node.NameText.c_str(), units.data());
  Variable wide;
  wide.MakeWString(units.data());
  name = wide;
}

bool NodeToScript(Processor* processor, const ResNode& node, Variable& out) {
  // Builds the script object for one node and, for a directory, calls itself for the children.
  // When no instance could be made, out is not an object; the false then passes up through every
  // level and ends the conversion.
  processor->MakeInstance(out, node.IsDir ? "ResDir" : "ResEntry", nullptr, 0);
  if (out.GetType() != ZV_OBJECT) return false;
  SetName(out, node);
  if (!node.IsDir) {
    out("CodePage") = (int)node.CodePage;
    SetBytes(out("Data"), node.Data);
    out("DataLen") = (int)node.Data.size();
    return true;
  }
  out("MajorVersion") = (int)node.MajorVersion;
  out("MinorVersion") = (int)node.MinorVersion;
  const std::pair<const char*, const std::vector<ResNode>*> lists[] = {{"NamedEntries", &node.Named},
                                                                       {"IdEntries", &node.Ids}};
  for (const auto& list : lists) {
    // The vector is created at its full size, so child i of the node lands in element i and the
    // order of the directory is kept.
    Variable entries(ZV_VECTOR, (int32_t)list.second->size());
    Variable* elements = entries.GetArray();
    for (size_t i = 0; i < list.second->size(); i++)
      if (!NodeToScript(processor, (*list.second)[i], elements[i])) return false;
    // The list is attached only after each of its children was converted; a failure above returns
    // before this step.
    out(list.first).Move(entries);
  }
  return true;
}

// The text of a WString (its UTF-16 units up to the first zero) in ANSI.
std::string WideText(Variable& wide) {
  Variable& data = wide("Data");
  std::vector<unsigned short> units;
  if (data.IsString() && data.GetData()) {
    const uint8_t* bytes = (const uint8_t*)data.GetData();
    // Two bytes make one unit, so an odd last byte is dropped: 7 bytes give 3 units.
    int32_t n = data.GetLen() / 2;
    for (int32_t i = 0; i < n; i++) {
      // The low byte comes first: the bytes 0x41 0x00 give the unit 0x0041.
      unsigned short unit = (unsigned short)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      if (!unit) break;
      units.push_back(unit);
    }
  }
  units.push_back(0);
  std::vector<char> out(2 * units.size() + 1);
  _U2B(units.data(), out.data());
  return out.data();
}

void GetName(Variable& object, ResNode& node, uint16_t wideClass) {
  // The name's type decides its kind: a String or a WString makes a text name, a number makes an
  // ID. Anything else leaves the ID 0 set below.
  Variable* name = object("Name").FollowIndirect();
  node.NameIsText = false;
  node.NameID = 0;
  if (name->IsString()) {
    node.NameIsText = true;
    node.NameText.assign(name->GetData() ? name->GetData() : "", (size_t)name->GetLen());
    // Assigning the text through its C string cuts it at the first zero byte, the same rule
    // WideText applies to wide names.
    node.NameText = node.NameText.c_str();
  } else if (IsOfClass(*name, wideClass)) {
    node.NameIsText = true;
    node.NameText = WideText(*name);
  } else if (name->IsNumber()) {
    node.NameID = (uint32_t)name->GetLongNumb();
  }
}

// The class IDs are looked up once by the caller and passed down, so the recursion does not look
// the names up again at every node.
struct TreeClasses {
  uint16_t Dir;
  uint16_t Wide;
};

bool NodeFromScript(Variable& value, ResNode& node, const TreeClasses& classes, int depth) {
  // The root is depth 0. The limit also ends the walk when script objects refer back to one
  // another, and the false it returns refuses the whole tree, not just the deep branch.
  if (depth > kMaxResourceDepth) return false;
  Variable& object = *value.FollowIndirect();
  GetName(object, node, classes.Wide);
  // Whatever is not a ResDir, or derived from it, is read as a leaf.
  node.IsDir = IsOfClass(object, classes.Dir);
  if (!node.IsDir) {
    Variable& codePage = object("CodePage");
    node.CodePage = codePage.IsNumber() ? (uint32_t)codePage.GetLongNumb() : 0;
    Variable* data = object("Data").FollowIndirect();
    int32_t available = data->IsString() && data->GetData() ? data->GetLen() : 0;
    Variable& lengthField = object("DataLen");
    int32_t length = lengthField.IsNumber() ? lengthField.GetLongNumb() : available;
    // A length beyond the bytes the entry holds would copy memory that is
    // not the resource's; only the bytes that are there are written.
    if (length < 0) length = 0;
    // With 60 bytes in Data, a DataLen of 100 gives 60, a DataLen of 20 gives the first 20, and a
    // DataLen that is no number gives all 60.
    if (length > available) length = available;
    const uint8_t* bytes = (const uint8_t*)(length ? data->GetData() : nullptr);
    node.Data.assign(bytes, bytes + length);
    return true;
  }
  Variable& major = object("MajorVersion");
  Variable& minor = object("MinorVersion");
  // Only the low 16 bits of a version number are kept: 65537 becomes 1.
  node.MajorVersion = major.IsNumber() ? (uint16_t)major.GetLongNumb() : 0;
  node.MinorVersion = minor.IsNumber() ? (uint16_t)minor.GetLongNumb() : 0;
  for (auto list : {std::make_pair("NamedEntries", &node.Named), std::make_pair("IdEntries", &node.Ids)}) {
    Variable* entries = object(list.first).FollowIndirect();
    // A list that is not a vector counts as empty and is no error.
    if (!entries->IsVector()) continue;
    int32_t n = entries->GetDim();
    Variable* elements = entries->GetArray();
    // All children are created before the recursion fills them, so the references passed down stay
    // valid; growing the list inside the loop could move them.
    list.second->resize((size_t)(n > 0 ? n : 0));
    for (int32_t i = 0; i < n; i++)
      if (!NodeFromScript(elements[i], (*list.second)[i], classes, depth + 1)) return false;
  }
  return true;
}

// Notes in every leaf object its data entry's place in the section, in the
// order the writer laid the leaf blocks out.
void NoteDataEntries(Variable& value, uint16_t dirClass, uint32_t& block, int depth) {
  if (depth > kMaxResourceDepth) return;
  Variable& object = *value.FollowIndirect();
  if (!IsOfClass(object, dirClass)) {
    // The running offset is shared by reference across the whole walk, so it carries on from one
    // directory to the next. Starting at 200, three leaves get 200, 240 and 280.
    object("DataEntry") = (int)block;
    block += 40;
    return;
  }
  // Named entries go before ID entries, as in NodeFromScript. Changing the order in one place only
  // would give leaves the offsets of others.
  for (const char* list : {"NamedEntries", "IdEntries"}) {
    Variable* entries = object(list).FollowIndirect();
    if (!entries->IsVector()) continue;
    int32_t n = entries->GetDim();
    for (int32_t i = 0; i < n; i++) NoteDataEntries(entries->GetArray()[i], dirClass, block, depth + 1);
  }
}

// The count a script method of the root answers, 0 when it gives none.
uint32_t CountFromScript(Processor* processor, Variable& root, const char* method) {
  VarRegister result;
  if (processor->RunMethod(result, method, nullptr, 0, root) != 0) return 0;
  Variable& answer = result.GetVar();
  int32_t n = answer.IsNumber() ? answer.GetLongNumb() : 0;
  // The number is read out before this, because answer refers to the variable inside result.
  result.Clear();
  return n > 0 ? (uint32_t)n : 0;
}

void RaiseResError(ResError error, const char* path) {
  // These two errors are raised without the path; the others take it as their argument.
  if (error == kResNotImage || error == kResNoMemory) ZelkError(error);
  else ZelkError(error, path);
}

// ---------------------------------------------------------------- handlers

// Zelk::GetResDLLName(void)
void GetResDLLNameHandler(VarRegister& result, VarRegister*, int, void*) {
  HostApp* app = GetHostApp();
  result = app ? app->ResDLLName() : "";
}

// Zelk::GetHomePath(void): the host's folder, its last separator kept.
void GetHomePathHandler(VarRegister& result, VarRegister*, int, void*) {
  HostApp* app = GetHostApp();
  char path[MAX_PATH + 1] = {0};
  // The buffer is zeroed and one byte longer than the size passed, so the path ends in a zero even
  // when it fills the whole size.
  GetModuleFileNameA(app ? app->Instance() : 0, path, MAX_PATH);
  result = FolderOf(path).c_str();
}

// Zelk::GetProjectName(void): untouched without a project.
void GetProjectNameHandler(VarRegister& result, VarRegister*, int, void*) {
  HostApp* app = GetHostApp();
  if (app && app->ProjectFile()[0]) result = app->ProjectFile();
}

void WriteTree(const char* target, const ResNode& tree, uint32_t entries, uint32_t dirs) {
  ResError error = WriteImageFileResources(target, tree, entries, dirs);
  if (error) RaiseResError(error, target);
}

// Zelk::CopyResource(object String, object String): the resources of a
// compiled resource file into the executable.
void CopyResourceFromFile(VarRegister&, VarRegister* args, int, void*) {
  const char* target = TextOf(args[0]);
  const char* source = TextOf(args[1]);
  ResNode tree;
  // The source is read in full before the target is opened for writing, so an unreadable source
  // ends the call with the target untouched.
  ResError error = ReadCompiledResourceFile(source ? source : "", tree);
  if (error) {
    RaiseResError(error, source ? source : "");
    return;
  }
  WriteTree(target ? target : "", tree, 0, 0);
}

// Zelk::CopyResource(object String, refer object ResDir): the script's tree
// into the executable; each leaf object learns where its data entry lies.
void CopyResourceFromTree(VarRegister&, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  const char* target = TextOf(args[0]);
  Variable& root = *args[1].GetVar().FollowIndirect();
  TreeClasses classes = {Token::GetNameID("ResDir"), Token::GetNameID("WString")};
  ResNode tree;
  if (!processor || !NodeFromScript(root, tree, classes, 0)) {
    ZelkError(ERR_DISCARD_INPUT_DATA);
    return;
  }
  tree.IsDir = true;
  // The same two counts go to the writer and to LeafAreaOffset. They must stay equal in both
  // calls, or the offsets noted in the leaves would not match the section written.
  uint32_t entries = CountFromScript(processor, root, "GetNumberEntries");
  uint32_t dirs = CountFromScript(processor, root, "GetNumberDirs");
  ResError error = WriteImageFileResources(target ? target : "", tree, entries, dirs);
  if (error) {
    RaiseResError(error, target ? target : "");
    return;
  }
  // Reached only after a successful write, so a failed one leaves the DataEntry members of the
  // script's objects as they were.
  uint32_t block = LeafAreaOffset(tree, entries, dirs);
  for (const char* list : {"NamedEntries", "IdEntries"}) {
    Variable* values = root(list).FollowIndirect();
    if (!values->IsVector()) continue;
    // The root's lists are opened here, so its children start at depth 1, the depth NodeFromScript
    // gave them.
    for (int32_t i = 0; i < values->GetDim(); i++) NoteDataEntries(values->GetArray()[i], classes.Dir, block, 1);
  }
}

// Read at each LoadResDir call, so a change affects later loads and not trees already handed to
// scripts.
bool foldResDirs = true;

// Zelk::LoadResDir(object String): the executable's resources as a tree.
void LoadResDirHandler(VarRegister& result, VarRegister* args, int, void* context) {
  Processor* processor = ProcessorOf(context);
  const char* path = TextOf(args[0]);
  ResNode tree;
  bool found = false;
  ResError error = ReadImageFileResources(path ? path : "", tree, found, foldResDirs);
  if (error) {
    RaiseResError(error, path ? path : "");
    return;
  }
  // An image without resources is no error: the result is left as it was.
  if (!found || !processor) return;
  Variable& out = result.GetTemp();
  TreeToScript(processor, tree, out);
}

// Zelk::HideMainWindow(boolean)
void HideMainWindowHandler(VarRegister&, VarRegister* args, int, void*) {
  HostApp* app = GetHostApp();
  Variable& flag = args[0].GetVar();
  // False is the starting value, so an argument that is not a boolean raises the error and, if
  // control returns here, shows the window.
  bool hide = false;
  if (flag.GetType() == ZV_BOOLEAN) hide = flag.IsTrue() != 0;
  else ZelkError(ERR_MUST_BE_BOOLEAN);
  if (app) app->ShowMainWindow(hide ? SW_HIDE : SW_SHOW);
}

}  // namespace

void SetResDirFolding(bool fold) { foldResDirs = fold; }

bool TreeToScript(Processor* processor, const ResNode& root, Variable& out) {
  return NodeToScript(processor, root, out);
}

// The same conversion as in CopyResource, without the writing. It raises the script error itself,
// so a caller only needs to stop on false; the tree may then be partly filled.
bool ScriptToTree(Variable& root, ResNode& tree) {
  TreeClasses classes = {Token::GetNameID("ResDir"), Token::GetNameID("WString")};
  if (!NodeFromScript(root, tree, classes, 0)) {
    ZelkError(ERR_DISCARD_INPUT_DATA);
    return false;
  }
  tree.IsDir = true;
  return true;
}

// A constant at namespace scope is local to its source file unless declared extern. CopyResource
// has two rows told apart by their argument types, and the null row marks the end of the table.
extern const CFuncDef kHostFunctions[] = {
    {GetResDLLNameHandler, "Zelk::GetResDLLName(void)"},
    {GetHomePathHandler, "Zelk::GetHomePath(void)"},
    {GetProjectNameHandler, "Zelk::GetProjectName(void)"},
    {CopyResourceFromFile, "Zelk::CopyResource(object String, object String)"},
    {CopyResourceFromTree, "Zelk::CopyResource(object String, refer object ResDir)"},
    {LoadResDirHandler, "Zelk::LoadResDir(object String)"},
    {HideMainWindowHandler, "Zelk::HideMainWindow(boolean)"},
    {nullptr, nullptr},
};

}  // namespace zkhost

// C linkage keeps the plain name for callers. Without an application object the call does nothing
// and the name is not kept for later.
extern "C" void SetResDLLName(const char* name) {
  if (zkhost::HostApp* app = zkhost::GetHostApp()) app->SetResDLLName(name);
}
