// The resource script's preprocessor and tokenizer.
#include "ScriptTokens.h"

#include <stdio.h>
#include <string.h>
#include <windows.h>

#include <climits>

#include <set>

namespace zk {
namespace rc {

namespace {

// Limits that keep a hostile script from running away: include nesting,
// and the number of tokens macro expansion may produce in all.
constexpr int kMaxIncludeDepth = 16;
// Emit checks this on entry against the size of Tokens, so the 1000000th token still goes in and
// the next one fails. Expansion inside #if counts too, since it runs through the same list.
constexpr size_t kMaxTokens = 1000000;

// One name and its value in the table that BuiltinConstant searches from top to bottom. Names
// compare with their exact case.
struct Constant {
  const char* Name;
  uint32_t Value;
};

// The Win32 constants resource scripts use, as their headers define them.
const Constant kConstants[] = {
    // window styles
    {"WS_OVERLAPPED", 0x00000000}, {"WS_POPUP", 0x80000000}, {"WS_CHILD", 0x40000000},
    {"WS_MINIMIZE", 0x20000000}, {"WS_VISIBLE", 0x10000000}, {"WS_DISABLED", 0x08000000},
    {"WS_CLIPSIBLINGS", 0x04000000}, {"WS_CLIPCHILDREN", 0x02000000}, {"WS_MAXIMIZE", 0x01000000},
    {"WS_CAPTION", 0x00C00000}, {"WS_BORDER", 0x00800000}, {"WS_DLGFRAME", 0x00400000},
    {"WS_VSCROLL", 0x00200000}, {"WS_HSCROLL", 0x00100000}, {"WS_SYSMENU", 0x00080000},
    {"WS_THICKFRAME", 0x00040000}, {"WS_GROUP", 0x00020000}, {"WS_TABSTOP", 0x00010000},
    {"WS_MINIMIZEBOX", 0x00020000}, {"WS_MAXIMIZEBOX", 0x00010000}, {"WS_TILED", 0x00000000},
    {"WS_ICONIC", 0x20000000}, {"WS_SIZEBOX", 0x00040000}, {"WS_CHILDWINDOW", 0x40000000},
    {"WS_OVERLAPPEDWINDOW", 0x00CF0000}, {"WS_TILEDWINDOW", 0x00CF0000}, {"WS_POPUPWINDOW", 0x80880000},
    // extended window styles
    {"WS_EX_DLGMODALFRAME", 0x1}, {"WS_EX_NOPARENTNOTIFY", 0x4}, {"WS_EX_TOPMOST", 0x8},
    {"WS_EX_ACCEPTFILES", 0x10}, {"WS_EX_TRANSPARENT", 0x20}, {"WS_EX_MDICHILD", 0x40},
    {"WS_EX_TOOLWINDOW", 0x80}, {"WS_EX_WINDOWEDGE", 0x100}, {"WS_EX_CLIENTEDGE", 0x200},
    {"WS_EX_CONTEXTHELP", 0x400}, {"WS_EX_RIGHT", 0x1000}, {"WS_EX_LEFT", 0x0},
    {"WS_EX_RTLREADING", 0x2000}, {"WS_EX_LTRREADING", 0x0}, {"WS_EX_LEFTSCROLLBAR", 0x4000},
    {"WS_EX_RIGHTSCROLLBAR", 0x0}, {"WS_EX_CONTROLPARENT", 0x10000}, {"WS_EX_STATICEDGE", 0x20000},
    {"WS_EX_APPWINDOW", 0x40000}, {"WS_EX_OVERLAPPEDWINDOW", 0x300}, {"WS_EX_PALETTEWINDOW", 0x188},
    {"WS_EX_LAYERED", 0x80000}, {"WS_EX_NOACTIVATE", 0x08000000},
    // dialog styles
    {"DS_ABSALIGN", 0x01}, {"DS_SYSMODAL", 0x02}, {"DS_3DLOOK", 0x04}, {"DS_FIXEDSYS", 0x08},
    {"DS_NOFAILCREATE", 0x10}, {"DS_LOCALEDIT", 0x20}, {"DS_SETFONT", 0x40}, {"DS_MODALFRAME", 0x80},
    {"DS_NOIDLEMSG", 0x100}, {"DS_SETFOREGROUND", 0x200}, {"DS_CONTROL", 0x400}, {"DS_CENTER", 0x800},
    {"DS_CENTERMOUSE", 0x1000}, {"DS_CONTEXTHELP", 0x2000}, {"DS_SHELLFONT", 0x48},
    // static controls
    {"SS_LEFT", 0x0}, {"SS_CENTER", 0x1}, {"SS_RIGHT", 0x2}, {"SS_ICON", 0x3}, {"SS_BLACKRECT", 0x4},
    {"SS_GRAYRECT", 0x5}, {"SS_WHITERECT", 0x6}, {"SS_BLACKFRAME", 0x7}, {"SS_GRAYFRAME", 0x8},
    {"SS_WHITEFRAME", 0x9}, {"SS_USERITEM", 0xA}, {"SS_SIMPLE", 0xB}, {"SS_LEFTNOWORDWRAP", 0xC},
    {"SS_OWNERDRAW", 0xD}, {"SS_BITMAP", 0xE}, {"SS_ENHMETAFILE", 0xF}, {"SS_ETCHEDHORZ", 0x10},
    {"SS_ETCHEDVERT", 0x11}, {"SS_ETCHEDFRAME", 0x12}, {"SS_TYPEMASK", 0x1F}, {"SS_NOPREFIX", 0x80},
    {"SS_NOTIFY", 0x100}, {"SS_CENTERIMAGE", 0x200}, {"SS_RIGHTJUST", 0x400}, {"SS_REALSIZEIMAGE", 0x800},
    {"SS_SUNKEN", 0x1000}, {"SS_ENDELLIPSIS", 0x4000}, {"SS_PATHELLIPSIS", 0x8000},
    {"SS_WORDELLIPSIS", 0xC000},
    // buttons
    {"BS_PUSHBUTTON", 0x0}, {"BS_DEFPUSHBUTTON", 0x1}, {"BS_CHECKBOX", 0x2}, {"BS_AUTOCHECKBOX", 0x3},
    {"BS_RADIOBUTTON", 0x4}, {"BS_3STATE", 0x5}, {"BS_AUTO3STATE", 0x6}, {"BS_GROUPBOX", 0x7},
    {"BS_USERBUTTON", 0x8}, {"BS_AUTORADIOBUTTON", 0x9}, {"BS_PUSHBOX", 0xA}, {"BS_OWNERDRAW", 0xB},
    {"BS_TYPEMASK", 0xF}, {"BS_LEFTTEXT", 0x20}, {"BS_RIGHTBUTTON", 0x20}, {"BS_TEXT", 0x0},
    {"BS_ICON", 0x40}, {"BS_BITMAP", 0x80}, {"BS_LEFT", 0x100}, {"BS_RIGHT", 0x200}, {"BS_CENTER", 0x300},
    {"BS_TOP", 0x400}, {"BS_BOTTOM", 0x800}, {"BS_VCENTER", 0xC00}, {"BS_PUSHLIKE", 0x1000},
    {"BS_MULTILINE", 0x2000}, {"BS_NOTIFY", 0x4000}, {"BS_FLAT", 0x8000},
    // edit controls
    {"ES_LEFT", 0x0}, {"ES_CENTER", 0x1}, {"ES_RIGHT", 0x2}, {"ES_MULTILINE", 0x4}, {"ES_UPPERCASE", 0x8},
    {"ES_LOWERCASE", 0x10}, {"ES_PASSWORD", 0x20}, {"ES_AUTOVSCROLL", 0x40}, {"ES_AUTOHSCROLL", 0x80},
    {"ES_NOHIDESEL", 0x100}, {"ES_OEMCONVERT", 0x400}, {"ES_READONLY", 0x800}, {"ES_WANTRETURN", 0x1000},
    {"ES_NUMBER", 0x2000},
    // list boxes
    {"LBS_NOTIFY", 0x1}, {"LBS_SORT", 0x2}, {"LBS_NOREDRAW", 0x4}, {"LBS_MULTIPLESEL", 0x8},
    {"LBS_OWNERDRAWFIXED", 0x10}, {"LBS_OWNERDRAWVARIABLE", 0x20}, {"LBS_HASSTRINGS", 0x40},
    {"LBS_USETABSTOPS", 0x80}, {"LBS_NOINTEGRALHEIGHT", 0x100}, {"LBS_MULTICOLUMN", 0x200},
    {"LBS_WANTKEYBOARDINPUT", 0x400}, {"LBS_EXTENDEDSEL", 0x800}, {"LBS_DISABLENOSCROLL", 0x1000},
    {"LBS_NODATA", 0x2000}, {"LBS_NOSEL", 0x4000}, {"LBS_STANDARD", 0x00A00003},
    // combo boxes
    {"CBS_SIMPLE", 0x1}, {"CBS_DROPDOWN", 0x2}, {"CBS_DROPDOWNLIST", 0x3}, {"CBS_OWNERDRAWFIXED", 0x10},
    {"CBS_OWNERDRAWVARIABLE", 0x20}, {"CBS_AUTOHSCROLL", 0x40}, {"CBS_OEMCONVERT", 0x80},
    {"CBS_SORT", 0x100}, {"CBS_HASSTRINGS", 0x200}, {"CBS_NOINTEGRALHEIGHT", 0x400},
    {"CBS_DISABLENOSCROLL", 0x800}, {"CBS_UPPERCASE", 0x2000}, {"CBS_LOWERCASE", 0x4000},
    // scroll bars
    {"SBS_HORZ", 0x0}, {"SBS_VERT", 0x1}, {"SBS_TOPALIGN", 0x2}, {"SBS_LEFTALIGN", 0x2},
    {"SBS_BOTTOMALIGN", 0x4}, {"SBS_RIGHTALIGN", 0x4}, {"SBS_SIZEBOX", 0x8}, {"SBS_SIZEGRIP", 0x10},
    // dialog answers
    {"IDOK", 1}, {"IDCANCEL", 2}, {"IDABORT", 3}, {"IDRETRY", 4}, {"IDIGNORE", 5}, {"IDYES", 6},
    {"IDNO", 7}, {"IDCLOSE", 8}, {"IDHELP", 9}, {"IDC_STATIC", 0xFFFFFFFF}, {"VS_VERSION_INFO", 1},
    // virtual keys
    {"VK_LBUTTON", 0x01}, {"VK_RBUTTON", 0x02}, {"VK_CANCEL", 0x03}, {"VK_MBUTTON", 0x04},
    {"VK_BACK", 0x08}, {"VK_TAB", 0x09}, {"VK_CLEAR", 0x0C}, {"VK_RETURN", 0x0D}, {"VK_SHIFT", 0x10},
    {"VK_CONTROL", 0x11}, {"VK_MENU", 0x12}, {"VK_PAUSE", 0x13}, {"VK_CAPITAL", 0x14},
    {"VK_ESCAPE", 0x1B}, {"VK_SPACE", 0x20}, {"VK_PRIOR", 0x21}, {"VK_NEXT", 0x22}, {"VK_END", 0x23},
    {"VK_HOME", 0x24}, {"VK_LEFT", 0x25}, {"VK_UP", 0x26}, {"VK_RIGHT", 0x27}, {"VK_DOWN", 0x28},
    {"VK_SELECT", 0x29}, {"VK_PRINT", 0x2A}, {"VK_EXECUTE", 0x2B}, {"VK_SNAPSHOT", 0x2C},
    {"VK_INSERT", 0x2D}, {"VK_DELETE", 0x2E}, {"VK_HELP", 0x2F}, {"VK_LWIN", 0x5B}, {"VK_RWIN", 0x5C},
    {"VK_APPS", 0x5D}, {"VK_NUMPAD0", 0x60}, {"VK_NUMPAD1", 0x61}, {"VK_NUMPAD2", 0x62},
    {"VK_NUMPAD3", 0x63}, {"VK_NUMPAD4", 0x64}, {"VK_NUMPAD5", 0x65}, {"VK_NUMPAD6", 0x66},
    {"VK_NUMPAD7", 0x67}, {"VK_NUMPAD8", 0x68}, {"VK_NUMPAD9", 0x69}, {"VK_MULTIPLY", 0x6A},
    {"VK_ADD", 0x6B}, {"VK_SEPARATOR", 0x6C}, {"VK_SUBTRACT", 0x6D}, {"VK_DECIMAL", 0x6E},
    {"VK_DIVIDE", 0x6F}, {"VK_F1", 0x70}, {"VK_F2", 0x71}, {"VK_F3", 0x72}, {"VK_F4", 0x73},
    {"VK_F5", 0x74}, {"VK_F6", 0x75}, {"VK_F7", 0x76}, {"VK_F8", 0x77}, {"VK_F9", 0x78},
    {"VK_F10", 0x79}, {"VK_F11", 0x7A}, {"VK_F12", 0x7B}, {"VK_NUMLOCK", 0x90}, {"VK_SCROLL", 0x91},
    // version information
    {"VS_FF_DEBUG", 0x1}, {"VS_FF_PRERELEASE", 0x2}, {"VS_FF_PATCHED", 0x4}, {"VS_FF_PRIVATEBUILD", 0x8},
    {"VS_FF_INFOINFERRED", 0x10}, {"VS_FF_SPECIALBUILD", 0x20}, {"VS_FFI_FILEFLAGSMASK", 0x3F},
    {"VOS_UNKNOWN", 0x0}, {"VOS_DOS", 0x10000}, {"VOS_NT", 0x40000}, {"VOS__WINDOWS32", 0x4},
    {"VOS_NT_WINDOWS32", 0x40004}, {"VOS_DOS_WINDOWS32", 0x10004}, {"VFT_UNKNOWN", 0x0},
    {"VFT_APP", 0x1}, {"VFT_DLL", 0x2}, {"VFT_DRV", 0x3}, {"VFT_FONT", 0x4}, {"VFT_VXD", 0x5},
    {"VFT_STATIC_LIB", 0x7}, {"VFT2_UNKNOWN", 0x0},
    // languages
    {"LANG_NEUTRAL", 0x00}, {"LANG_ENGLISH", 0x09}, {"LANG_GERMAN", 0x07}, {"LANG_FRENCH", 0x0C},
    {"LANG_ITALIAN", 0x10}, {"LANG_SPANISH", 0x0A}, {"LANG_RUSSIAN", 0x19}, {"SUBLANG_NEUTRAL", 0x00},
    {"SUBLANG_DEFAULT", 0x01}, {"SUBLANG_SYS_DEFAULT", 0x02}, {"SUBLANG_ENGLISH_US", 0x01},
    {"SUBLANG_ENGLISH_UK", 0x02}, {"SUBLANG_GERMAN", 0x01}, {"SUBLANG_FRENCH", 0x01},
    // menu flags
    {"MF_STRING", 0x0}, {"MF_GRAYED", 0x1}, {"MF_DISABLED", 0x2}, {"MF_CHECKED", 0x8},
    {"MF_POPUP", 0x10}, {"MF_MENUBARBREAK", 0x20}, {"MF_MENUBREAK", 0x40}, {"MF_HELP", 0x4000},
    {"MF_SEPARATOR", 0x800}, {"MFT_STRING", 0x0}, {"MFT_BITMAP", 0x4}, {"MFT_MENUBARBREAK", 0x20},
    {"MFT_MENUBREAK", 0x40}, {"MFT_OWNERDRAW", 0x100}, {"MFT_RADIOCHECK", 0x200},
    {"MFT_SEPARATOR", 0x800}, {"MFT_RIGHTORDER", 0x2000}, {"MFT_RIGHTJUSTIFY", 0x4000},
    {"MFS_ENABLED", 0x0}, {"MFS_UNCHECKED", 0x0}, {"MFS_GRAYED", 0x3}, {"MFS_DISABLED", 0x3},
    {"MFS_CHECKED", 0x8}, {"MFS_HILITE", 0x80}, {"MFS_DEFAULT", 0x1000},
};

// Plain ASCII ranges keep the result independent of the C locale; a byte of 0x80 or more is not
// part of a name.
bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
// Also used behind a number, where a name character directly after the digits makes the number
// bad, as in 12ab.
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Gives 0 to 15, or -1 for a character that is no hex digit, so callers test and convert with one
// function.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One source file being read.
struct Source {
  // Tokens share this pointer instead of copying the name, and it keeps the name alive after Run
  // has returned and its Source is gone.
  std::shared_ptr<const std::string> File;  // its name in messages
  std::string Folder;                       // where its "includes" are looked for
  UINT CodePage = CP_ACP;
};

// A pending conditional: whether its current branch is taken, whether any
// branch was, and whether #else was seen.
struct Condition {
  bool Taken;
  bool AnyTaken;
  bool SeenElse;
  bool Outer;  // whether the enclosing lines are active
};

// Turns a script into one flat token list. Run cuts a file into logical lines, Line sends each to
// Directive or to Tokenize, and Emit expands macros while appending to Tokens. Include calls Run
// again on the same object, so macros and the token list are shared across files, while
// conditionals, comment state and code page belong to a single Run. Errors leave through Fail,
// which throws.
class Preprocessor {
 public:
  // Options is kept as a reference, so the caller's object must outlive this one.
  explicit Preprocessor(const ResourceScriptOptions& options) : Options(options) {}

  // Reads one file; the number of its lines.
  int Run(const std::string& path, const std::string& text, int depth) {
    Source source;
    source.File = std::make_shared<const std::string>(path);
    source.Folder = FolderOf(path);
    // Set for the outermost file alone; nested runs need it as the second place to look for a
    // "file".
    if (depth == 0) MainFolder = source.Folder;
    size_t start = 0;
    // A UTF-8 byte-order mark makes the file UTF-8.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) {
      source.CodePage = CP_UTF8;
      start = 3;
    }
    // Local to this run, so a conditional must be closed in the file that opened it, and an #endif
    // in an included file cannot close one of the includer's.
    std::vector<Condition> conditions;
    int line = 0;
    // Carries an open block comment from one logical line to the next.
    bool inComment = false;
    while (start < text.size()) {
      // A logical line: physical lines joined by a closing backslash.
      std::string logical;
      const int firstLine = line + 1;
      for (;;) {
        size_t end = text.find('\n', start);
        // The last line may lack a newline. Then start becomes one past the size, which the tests
        // with < below and in the outer loop accept.
        if (end == std::string::npos) end = text.size();
        std::string physical = text.substr(start, end - start);
        start = end + 1;
        line++;
        // The carriage return has to go before the backslash test, or a continuation in a file
        // with CRLF line ends would not be seen.
        if (!physical.empty() && physical.back() == '\r') physical.pop_back();
        // A backslash on the very last line has nothing to join and stays in the text.
        if (!physical.empty() && physical.back() == '\\' && start < text.size()) {
          physical.pop_back();
          logical += physical;
          continue;
        }
        logical += physical;
        break;
      }
      Line(source, firstLine, logical, inComment, conditions, depth);
    }
    // Reported at the file's last line, since a Condition does not record where it was opened.
    if (!conditions.empty()) {
      Token at = At(source, line);
      Fail(at, "#if without #endif");
    }
    return line;
  }

  // The result, in script order. Evaluate also borrows its tail as scratch space and cuts it back
  // afterwards.
  std::vector<Token> Tokens;

 private:
  // Makes a token that carries a position and nothing else, for messages about a directive as a
  // whole.
  Token At(const Source& source, int line) const {
    Token t;
    t.File = source.File;
    t.Line = line;
    return t;
  }

  bool Active(const std::vector<Condition>& conditions) const {
    // The innermost entry is enough: Outer holds what this function returned when the entry was
    // pushed, and the enclosing entries cannot change until it is popped.
    return conditions.empty() || (conditions.back().Outer && conditions.back().Taken);
  }

  void Line(Source& source, int line, const std::string& text, bool& inComment, std::vector<Condition>& conditions,
            int depth) {
    // A '#' inside a block comment is text. Outside one, directives are handled even on left-out
    // lines, because nested #if and #endif must still be paired there.
    if (!inComment) {
      size_t i = 0;
      while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) i++;
      if (i < text.size() && text[i] == '#') {
        Directive(source, line, text.substr(i + 1), inComment, conditions, depth);
        return;
      }
    }
    // Lines that conditions leave out are not tokenized: they need not be
    // sound; only their comments are followed.
    if (!Active(conditions)) {
      FollowComments(text, 0, inComment);
      return;
    }
    // The line is tokenized in full before its first token is emitted, as Tokenize knows nothing
    // of macros.
    std::vector<Token> tokens;
    Tokenize(source, line, text, inComment, tokens);
    for (const Token& t : tokens) Emit(t, 0);
  }

  // Follows the block comments of a line that is not tokenized.
  static void FollowComments(const std::string& text, size_t from, bool& inComment) {
    size_t i = from;
    while (i < text.size()) {
      if (inComment) {
        const size_t end = text.find("*/", i);
        if (end == std::string::npos) return;
        inComment = false;
        i = end + 2;
        continue;
      }
      const size_t line = text.find("//", i), block = text.find("/*", i);
      if (block == std::string::npos || (line != std::string::npos && line < block)) return;
      inComment = true;
      i = block + 2;
    }
  }

  // Appends a token, expanding a macro name.
  void Emit(const Token& t, int level) {
    // Tested before the macro lookup, so names that expand are checked as well as tokens that are
    // appended.
    if (Tokens.size() >= kMaxTokens) Fail(t, "the script expands to too many tokens");
    if (t.Kind == TokenKind::Name) {
      auto macro = Macros.find(t.Text);
      // A name already being expanded is appended as it stands, which ends cycles: with A defined
      // as B and B as A, the text A becomes B, then A, and stops there.
      if (macro != Macros.end() && !Expanding.count(t.Text)) {
        Expanding.insert(t.Text);
        // Bodies are stored unexpanded and expanded here, at the use. With A defined as B, a later
        // #define of B still decides what A gives.
        for (Token body : macro->second) {
          // The copy takes the position of the use, so an error points at the line that used the
          // macro and not at its #define.
          body.File = t.File;
          body.Line = t.Line;
          Emit(body, level + 1);
        }
        // Released once the body is done, so the same macro expands again at its next use, even on
        // the same line.
        Expanding.erase(t.Text);
        return;
      }
    }
    Tokens.push_back(t);
  }

  static std::string Trimmed(const std::string& text) {
    size_t from = 0, to = text.size();
    while (from < to && (text[from] == ' ' || text[from] == '\t')) from++;
    while (to > from && (text[to - 1] == ' ' || text[to - 1] == '\t')) to--;
    return text.substr(from, to - from);
  }

  // A directive line, `body` being what follows its '#'. Its tokens are
  // read only when the directive is looked at: a directive of left-out
  // lines need not be sound.
  void Directive(Source& source, int line, const std::string& body, bool& inComment,
                 std::vector<Condition>& conditions, int depth) {
    Token at = At(source, line);
    size_t i = 0;
    while (i < body.size() && (body[i] == ' ' || body[i] == '\t')) i++;
    // From here i moves to the end of the directive's name; the last line of this method needs it
    // there.
    const size_t from = i;
    while (i < body.size() && IsNameChar(body[i])) i++;
    const std::string name = body.substr(from, i - from);
    const std::string raw = body.substr(i);  // behind the directive's name
    // Records whether Tokenize has already carried inComment across this line.
    bool tokenized = false;
    auto tokens = [&]() {
      std::vector<Token> rest;
      // Reads the whole body, so rest[0] is the directive's own name and its operands begin at
      // rest[1]. The tokens are not macro-expanded, which lets #ifdef and #undef see the name as
      // written.
      Tokenize(source, line, body, inComment, rest);
      tokenized = true;
      return rest;
    };
    // Taken before the directive changes the stack: for #if this is the state of the enclosing
    // lines, which becomes Outer.
    const bool active = Active(conditions);
    if (name.empty()) {
      // A lone '#', or one followed by just a comment, is accepted as an empty directive.
      if (active && !Trimmed(raw).empty() && Trimmed(raw).compare(0, 2, "//") != 0 &&
          Trimmed(raw).compare(0, 2, "/*") != 0)
        Fail(at, "unknown preprocessor directive");
    } else if (name == "if" || name == "ifdef" || name == "ifndef") {
      bool taken = false;
      // Inside left-out lines the operand is not read, but the entry is still pushed below so that
      // the matching #endif has something to pop.
      if (active) {
        const std::vector<Token> rest = tokens();
        if (name == "if") {
          taken = Evaluate(at, rest, 1) != 0;
        } else {
          // An #ifdef needs two tokens, the directive and the name; further ones are ignored.
          if (rest.size() < 2 || rest[1].Kind != TokenKind::Name) Fail(at, "#" + name + " needs a name");
          taken = Defined(rest[1].Text) == (name == "ifdef");
        }
      }
      conditions.push_back(Condition{taken, taken, false, active});
    } else if (name == "elif") {
      if (conditions.empty() || conditions.back().SeenElse) Fail(at, "#elif without #if");
      Condition& c = conditions.back();
      // The previous branch ends here whatever the new expression says.
      c.Taken = false;
      // The expression is read only if it can matter. After a taken #if 1, a following #elif is
      // skipped without evaluation, so it need not be sound.
      if (c.Outer && !c.AnyTaken) {
        c.Taken = Evaluate(at, tokens(), 1) != 0;
        c.AnyTaken = c.Taken;
      }
    } else if (name == "else") {
      if (conditions.empty() || conditions.back().SeenElse) Fail(at, "#else without #if");
      Condition& c = conditions.back();
      c.SeenElse = true;
      // Outer is not consulted here because Active tests it as well: an #else in a left-out region
      // may set Taken and its lines still stay out.
      c.Taken = !c.AnyTaken;
      // With SeenElse set too, a later #elif or #else of this conditional fails instead of opening
      // another branch.
      c.AnyTaken = true;
    } else if (name == "endif") {
      if (conditions.empty()) Fail(at, "#endif without #if");
      conditions.pop_back();
    } else if (!active) {
      // other directives of left-out lines are not looked at
    } else if (name == "define") {
      const std::vector<Token> rest = tokens();
      if (rest.size() < 2 || rest[1].Kind != TokenKind::Name) Fail(at, "#define needs a name");
      // AdjacentParen comes from the Tokenize call just made. "#define A(x) x" is refused, while
      // "#define A (1)" defines a plain macro of three tokens.
      if (rest.size() > 2 && rest[2].Is("(") && AdjacentParen) Fail(at, "macros with parameters are not supported");
      // A second #define of a name replaces the first without a message. With nothing behind the
      // name the body is empty, and uses of the name vanish from the output. Strings in the body
      // were already decoded in the code page of this line.
      Macros[rest[1].Text] = std::vector<Token>(rest.begin() + 2, rest.end());
    } else if (name == "undef") {
      const std::vector<Token> rest = tokens();
      if (rest.size() < 2 || rest[1].Kind != TokenKind::Name) Fail(at, "#undef needs a name");
      // Erasing a name that is not a macro does nothing. The built-in constants are not stored in
      // Macros and stay as they are.
      Macros.erase(rest[1].Text);
    } else if (name == "include") {
      // Gets the raw text instead of tokens, since Tokenize would treat backslashes in the name as
      // escapes.
      Include(source, at, raw, depth);
    } else if (name == "pragma") {
      const std::vector<Token> rest = tokens();
      if (rest.size() >= 5 && rest[1].Kind == TokenKind::Name && rest[1].Text == "code_page" && rest[2].Is("(") &&
          rest[4].Is(")")) {
        if (rest[3].Kind == TokenKind::Number && (rest[3].Value == 1252 || rest[3].Value == 65001))
          source.CodePage = rest[3].Value == 65001 ? CP_UTF8 : CP_ACP;
        else
          Fail(at, "code page must be 1252 or 65001");
      }
    } else if (name == "error") {
      Fail(at, "#error" + (Trimmed(raw).empty() ? std::string() : " " + Trimmed(raw)));
    } else {
      Fail(at, "unknown preprocessor directive #" + name);
    }
    // Directives that were not tokenized still may open or close a block comment. Running this
    // after Tokenize would follow the same text twice, the second time from the state at its end.
    if (!tokenized) FollowComments(body, i, inComment);
  }

  bool Defined(const std::string& name) const {
    // Needed for the call's signature alone; the constant's value is dropped.
    uint32_t value;
    // Built-in constants count as defined, so the lines under "#ifndef WS_CHILD" are left out even
    // if no header was read.
    return Macros.count(name) || BuiltinConstant(name, value) || name == "RC_INVOKED";
  }

  // The file name of an #include is taken as written, backslashes and all.
  void Include(const Source& source, const Token& at, const std::string& raw, int depth) {
    const std::string written = Trimmed(raw);
    std::string name;
    bool system = false;
    // Zero stands for a missing or unquoted name and leads to the failure below.
    const char close = written.empty() ? 0 : written[0] == '"' ? '"' : written[0] == '<' ? '>' : 0;
    const size_t end = close ? written.find(close, 1) : std::string::npos;
    // An end of 1 means an empty name. For "a.h" in quotes the closing quote is at 4, and the
    // three characters from 1 are the name; what follows the quote is not looked at here.
    if (end == std::string::npos || end == 1) Fail(at, "#include needs a file name");
    system = close == '>';
    name = written.substr(1, end - 1);
    // The script itself has depth 0, so sixteen nested includes pass and the seventeenth fails.
    // This also ends a file that includes itself.
    if (depth + 1 > kMaxIncludeDepth) Fail(at, "#include nested too deeply");
    std::vector<std::string> candidates;
    // A name that starts at the root is tried exactly as written, without the folders.
    const bool absolute = !name.empty() && (name[0] == '/' || name[0] == '\\');
    if (absolute) {
      candidates.push_back(name);
    } else {
      // A "file" is looked for beside the file that includes it, then
      // beside the script, then in the include folders.
      if (!system) {
        // FolderOf keeps the closing slash, or gives an empty text, so the two parts can be joined
        // directly.
        candidates.push_back(source.Folder + name);
        // Skipped when both folders are the same, which avoids trying one path twice.
        if (MainFolder != source.Folder) candidates.push_back(MainFolder + name);
      }
      for (const std::string& folder : Options.IncludeFolders)
        candidates.push_back(folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name);
    }
    for (const std::string& candidate : candidates) {
      std::string bytes;
      // The first candidate that can be read wins; the others are not tried.
      if (ReadScriptFile(Options, candidate, bytes)) {
        // The path that was found becomes the name in messages and the base for the file's own
        // includes. Its tokens land in Tokens at this point, between those before and after the
        // #include.
        Run(candidate, bytes, depth + 1);
        return;
      }
    }
    if (!system) Fail(at, "cannot open include file " + name);
  }

  // ------------------------------------------------ #if expressions

  int64_t Evaluate(const Token& at, const std::vector<Token>& rest, size_t from) {
    // Macros expand first; defined NAME and defined(NAME) are read before.
    std::vector<Token> expanded;
    // Starts behind the directive's name; both callers pass 1.
    for (size_t i = from; i < rest.size(); i++) {
      if (rest[i].Kind == TokenKind::Name && rest[i].Text == "defined") {
        size_t n = i + 1;
        const bool paren = n < rest.size() && rest[n].Is("(");
        if (paren) n++;
        if (n >= rest.size() || rest[n].Kind != TokenKind::Name) Fail(at, "defined needs a name");
        // Copying the name's token keeps its file and line; kind and value are then replaced with
        // a number, 1 or 0.
        Token value = rest[n];
        value.Kind = TokenKind::Number;
        value.Value = Defined(rest[n].Text) ? 1 : 0;
        expanded.push_back(value);
        if (paren) {
          n++;
          if (n >= rest.size() || !rest[n].Is(")")) Fail(at, "defined needs a closing parenthesis");
        }
        // Points at the last token used, and the loop steps past it. In "#if defined(A) && B", i
        // goes from 1 to 4 and the next token read is the && at 5.
        i = n;
        continue;
      }
      // Emit can append only to Tokens, so the expansion is made at its end, copied out and cut
      // off again. Without the cut, the words of an #if would turn up in the script.
      const size_t before = Tokens.size();
      Emit(rest[i], 0);
      expanded.insert(expanded.end(), Tokens.begin() + before, Tokens.end());
      Tokens.resize(before);
    }
    // Holds references to expanded and at, both of which outlive it.
    Expression e{expanded, 0, at};
    const int64_t value = Or(e);
    // Leftover tokens are an error: "#if 1 2" evaluates to 1 with one token still unread.
    if (e.Pos != expanded.size()) Fail(at, "bad expression in #if");
    return value;
  }

  // The reading position shared by the functions below, one per precedence level. Each parses its
  // operands with the next tighter level, from Or down to Unary, which returns to Or for
  // parentheses.
  struct Expression {
    const std::vector<Token>& T;
    size_t Pos;
    const Token& At;
    // Moves on only when the token matches, so callers can try one operator after another.
    // Tokenize makes || a single token, hence asking for | does not take half of it.
    bool Next(const char* punct) {
      if (Pos < T.size() && T[Pos].Is(punct)) {
        Pos++;
        return true;
      }
      return false;
    }
  };

  int64_t Or(Expression& e) {
    // The loop below joins with a bitwise | on truth values, not ||, because the right operand has
    // to be parsed even when the left one already decides; otherwise its tokens would be left
    // unread.
    int64_t v = And(e);
    while (e.Next("||")) v = (And(e) != 0) | (v != 0);
    return v;
  }
  int64_t And(Expression& e) {
    // As in Or, the right operand is parsed in either case, here through a bitwise & of truth
    // values.
    int64_t v = Compare(e);
    while (e.Next("&&")) v = (Compare(e) != 0) & (v != 0);
    return v;
  }
  int64_t Compare(Expression& e) {
    // Operands come from BitOr, so here | and & bind tighter than the comparisons: "A & 4 == 4"
    // reads as (A & 4) == 4.
    int64_t v = BitOr(e);
    for (;;) {
      // A comparison gives 1 or 0 and the loop goes on from the left, so 3 > 2 > 1 becomes 1 > 1,
      // which is 0.
      if (e.Next("==")) v = v == BitOr(e);
      else if (e.Next("!=")) v = v != BitOr(e);
      else if (e.Next("<=")) v = v <= BitOr(e);
      else if (e.Next(">=")) v = v >= BitOr(e);
      else if (e.Next("<")) v = v < BitOr(e);
      else if (e.Next(">")) v = v > BitOr(e);
      else return v;
    }
  }
  int64_t BitOr(Expression& e) {
    int64_t v = BitAnd(e);
    while (e.Next("|")) v |= BitAnd(e);
    return v;
  }
  int64_t BitAnd(Expression& e) {
    int64_t v = Sum(e);
    while (e.Next("&")) v &= Sum(e);
    return v;
  }
  int64_t Sum(Expression& e) {
    int64_t v = Product(e);
    for (;;) {
      // Computed on unsigned values, where overflow wraps; on int64_t it would be undefined
      // behaviour.
      if (e.Next("+")) v = int64_t(uint64_t(v) + uint64_t(Product(e)));
      else if (e.Next("-")) v = int64_t(uint64_t(v) - uint64_t(Product(e)));
      else return v;
    }
  }
  int64_t Product(Expression& e) {
    int64_t v = Unary(e);
    for (;;) {
      if (e.Next("*")) {
        // Unsigned for the same reason as in Sum.
        v = int64_t(uint64_t(v) * uint64_t(Unary(e)));
      } else if (e.Next("/")) {
        const int64_t d = Unary(e);
        if (d == 0) Fail(e.At, "division by zero in #if");
        // The smallest int64_t divided by -1 has no representable result and can trap, so that one
        // case keeps v. Other quotients drop the fraction: 7 / 2 is 3.
        v = (v == INT64_MIN && d == -1) ? v : v / d;
      } else {
        return v;
      }
    }
  }
  int64_t Unary(Expression& e) {
    // Prefix operators and parentheses both recurse through here, so this one counter bounds the
    // stack an expression can use. It returns to 0 after each complete expression, as every normal
    // return passes the decrement below.
    if (++UnaryDepth > 200) Fail(e.At, "expression nested too deeply");
    int64_t v;
    if (e.Next("!")) v = !Unary(e);
    else if (e.Next("-")) v = int64_t(0 - uint64_t(Unary(e)));
    else if (e.Next("+")) v = Unary(e);
    else if (e.Next("~")) v = ~Unary(e);
    else if (e.Next("(")) {
      // Starts again at the loosest level, so parentheses may hold a full expression.
      v = Or(e);
      if (!e.Next(")")) Fail(e.At, "missing ) in #if");
    } else if (e.Pos < e.T.size() && e.T[e.Pos].Kind == TokenKind::Number) {
      v = e.T[e.Pos++].Value;
    } else if (e.Pos < e.T.size() && e.T[e.Pos].Kind == TokenKind::Name) {
      uint32_t value = 0;
      // Widened from an unsigned value, so constants do not turn negative: IDC_STATIC is
      // 4294967295 here, not -1.
      v = BuiltinConstant(e.T[e.Pos].Text, value) ? int64_t(value) : 0;  // unknown names are 0
      e.Pos++;
    } else {
      // Also reached when the tokens run out, as for an #if without an expression.
      Fail(e.At, "bad expression in #if");
    }
    UnaryDepth--;
    return v;
  }

  // ------------------------------------------------ tokens

  void Tokenize(const Source& source, int line, const std::string& text, bool& inComment, std::vector<Token>& out) {
    // Reset for each line, so the flag describes the latest call; #define reads it right after its
    // own.
    AdjacentParen = false;
    size_t i = 0;
    const size_t n = text.size();
    auto make = [&](TokenKind kind) {
      Token t;
      t.Kind = kind;
      t.File = source.File;
      t.Line = line;
      return t;
    };
    while (i < n) {
      if (inComment) {
        const size_t end = text.find("*/", i);
        // The comment goes on past this line; inComment stays set for the next one.
        if (end == std::string::npos) return;
        inComment = false;
        i = end + 2;
        continue;
      }
      const char c = text[i];
      // The byte 0x1A, the old DOS end-of-file mark, counts as a blank.
      if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == '\x1a') {
        i++;
        continue;
      }
      if (c == '/' && i + 1 < n && text[i + 1] == '/') return;
      if (c == '/' && i + 1 < n && text[i + 1] == '*') {
        inComment = true;
        i += 2;
        continue;
      }
      // Has to come before the test for names, since L also starts one. LTEXT is still a name,
      // because no quote follows its L.
      if (c == '"' || ((c == 'L' || c == 'l') && i + 1 < n && text[i + 1] == '"')) {
        Token t = make(TokenKind::String);
        t.Wide = c != '"';
        i += t.Wide ? 2 : 1;
        // StringBody moves i past the closing quote and reads t.Wide, which therefore must be set
        // first.
        t.Str = StringBody(source, t, text, i);
        out.push_back(t);
        continue;
      }
      if (IsNameStart(c)) {
        Token t = make(TokenKind::Name);
        const size_t from = i;
        while (i < n && IsNameChar(text[i])) i++;
        t.Text = text.substr(from, i - from);
        // "NAME(" right after a #define's name makes a macro with parameters.
        if (out.size() == 1 && out[0].Kind == TokenKind::Name && out[0].Text == "define" && i < n && text[i] == '(')
          AdjacentParen = true;
        out.push_back(t);
        continue;
      }
      if (IsDigit(c)) {
        Token t = make(TokenKind::Number);
        const size_t from = i;
        uint64_t value = 0;
        // Without 0x the digits are decimal even after a leading zero, so 010 is 10.
        if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
          i += 2;
          // The prefix alone, as in 0x followed by a blank, is not a number.
          if (i >= n || HexValue(text[i]) < 0) Fail(t, "bad number");
          while (i < n && HexValue(text[i]) >= 0) value = ((value << 4) | uint64_t(HexValue(text[i++]))) & 0xFFFFFFFFull;
        } else {
          while (i < n && IsDigit(text[i])) value = (value * 10 + uint64_t(text[i++] - '0')) & 0xFFFFFFFFull;
        }
        // Suffix letters are taken in any order and number; just the L has an effect, through
        // Long.
        while (i < n && (text[i] == 'L' || text[i] == 'l' || text[i] == 'U' || text[i] == 'u')) {
          if (text[i] == 'L' || text[i] == 'l') t.Long = true;
          i++;
        }
        if (i < n && IsNameChar(text[i])) Fail(t, "bad number");
        t.Text = text.substr(from, i - from);
        t.Value = uint32_t(value);
        out.push_back(t);
        continue;
      }
      // Tried before single characters, so <= becomes one token and not < followed by =.
      static const char* const kPairs[] = {"||", "&&", "==", "!=", "<=", ">=", "<<", ">>"};
      Token t = make(TokenKind::Punct);
      bool pair = false;
      for (const char* p : kPairs)
        if (i + 1 < n && text[i] == p[0] && text[i + 1] == p[1]) {
          t.Text = p;
          i += 2;
          pair = true;
          break;
        }
      if (!pair) {
        // strchr also finds the zero that ends its list, so a zero byte has to be refused
        // separately.
        if (!strchr(",|&+-~()!*/<>{}=.:;[]\\", c) || c == 0) {
          char shown[8];
          // Printable characters are shown as they are and others as hex. Going through uint8_t
          // avoids sign extension: the byte 0x80 is shown as 0x80.
          snprintf(shown, sizeof shown, (c >= 0x20 && c < 0x7f) ? "%c" : "0x%02X", (unsigned)(uint8_t)c);
          Fail(t, std::string("unexpected character ") + shown);
        }
        t.Text = std::string(1, c);
        i++;
      }
      out.push_back(t);
    }
  }

  // A string's text up to its closing quote; `i` is past the opening one.
  std::u16string StringBody(const Source& source, const Token& t, const std::string& text, size_t& i) {
    std::u16string result;
    // Collected and decoded together, so the bytes of one multi-byte UTF-8 character are not split
    // between calls.
    std::string run;  // bytes of the script still to be decoded
    auto flush = [&]() {
      // MultiByteToWideChar fails for a length of 0, which would be mistaken for bad text, as
      // after two escapes in a row.
      if (run.empty()) return;
      // The first call measures and the second fills. The count can differ from the bytes: a
      // two-byte UTF-8 character gives one unit.
      const int count = MultiByteToWideChar(source.CodePage, 0, run.data(), int(run.size()), nullptr, 0);
      if (count <= 0) Fail(t, "text not in the script's code page");
      std::u16string units(size_t(count), u'\0');
      MultiByteToWideChar(source.CodePage, 0, run.data(), int(run.size()), &units[0], count);
      result += units;
      run.clear();
    };
    // An escaped byte of a narrow string is a Windows-1252 character.
    auto escaped = [&](uint32_t value) {
      // Plain text before the escape must be decoded first, or the two would change places.
      flush();
      if (t.Wide) {
        // In a wide string the value is the UTF-16 unit itself, with no code page involved.
        result += char16_t(value & 0xFFFF);
      } else {
        const char byte = char(value & 0xFF);
        WCHAR unit = 0;
        MultiByteToWideChar(CP_ACP, 0, &byte, 1, &unit, 1);
        result += unit;
      }
    };
    const size_t n = text.size();
    for (;;) {
      // The text is one logical line, so a string must close on it; a longer one needs a backslash
      // at the line's end.
      if (i >= n) Fail(t, "string not closed");
      const char c = text[i++];
      if (c == '"') {
        if (i < n && text[i] == '"') {  // "" stands for one quote
          run += '"';
          i++;
          continue;
        }
        break;
      }
      if (c != '\\') {
        run += c;
        continue;
      }
      if (i >= n) Fail(t, "string not closed");
      const char e = text[i++];
      switch (e) {
        case 'n': escaped('\n'); break;
        case 'r': escaped('\r'); break;
        case 't': escaped('\t'); break;
        case 'a': escaped('\a'); break;
        case 'b': escaped('\b'); break;
        case 'f': escaped('\f'); break;
        case 'v': escaped('\v'); break;
        case '\\': escaped('\\'); break;
        case '"': escaped('"'); break;
        case '\'': escaped('\''); break;
        case 'x':
        case 'X': {
          uint32_t value = 0;
          int digits = 0;
          // The limit decides where the escape ends: "\x414" is the byte 0x41 followed by the
          // character 4, while L"\x414" is the single unit 0x0414.
          const int most = t.Wide ? 4 : 2;
          while (digits < most && i < n && HexValue(text[i]) >= 0) {
            value = value * 16 + uint32_t(HexValue(text[i++]));
            digits++;
          }
          if (digits == 0) Fail(t, "bad escape in string");
          escaped(value);
          break;
        }
        default:
          if (e >= '0' && e <= '7') {
            // Up to three octal digits in all, this one and two more: \101 gives 1, 8, then 65,
            // the letter A. \0 puts a zero unit into the text.
            uint32_t value = uint32_t(e - '0');
            for (int k = 0; k < 2 && i < n && text[i] >= '0' && text[i] <= '7'; k++)
              value = value * 8 + uint32_t(text[i++] - '0');
            escaped(value);
          } else {
            // An unknown escape keeps its backslash, as file names written
            // with single backslashes expect.
            run += '\\';
            run += e;
          }
      }
    }
    // Decodes what followed the last escape, or the whole string if it had none.
    flush();
    return result;
  }

  const ResourceScriptOptions& Options;
  std::string MainFolder;  // of the script itself
  // Maps a name to its unexpanded body. Shared by the script and its includes, so a header's
  // definitions hold for the lines after the #include.
  std::map<std::string, std::vector<Token>> Macros;
  std::set<std::string> Expanding;  // macros being expanded, which do not expand again
  bool AdjacentParen = false;       // the line is "#define NAME(" without a blank
  int UnaryDepth = 0;
};

}  // namespace

// Only the token's letters are raised to upper case, so `word` must be given in capitals: begin,
// Begin and BEGIN match "BEGIN".
bool Token::IsWord(const char* word) const {
  if (Kind != TokenKind::Name || Text.size() != strlen(word)) return false;
  for (size_t i = 0; i < Text.size(); i++) {
    char c = Text[i];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c != word[i]) return false;
  }
  return true;
}

// Does not return: it throws a ScriptError, and callers rely on that by going on as if the tested
// condition held. A token without a file gives an empty name.
void Fail(const Token& at, const std::string& message) {
  ScriptError error;
  error.File = at.File ? *at.File : std::string();
  error.Line = at.Line;
  error.Message = message;
  throw error;
}

// Leaves `value` untouched when the name is not found, so callers must look at the result first or
// set a default.
bool BuiltinConstant(const std::string& name, uint32_t& value) {
  for (const Constant& c : kConstants)
    if (name == c.Name) {
      value = c.Value;
      return true;
    }
  return false;
}

std::string FolderOf(const std::string& path) {
  // Accepts both separators and keeps the last one: "res/app.rc" gives "res/", and "app.rc" gives
  // an empty text.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool ReadScriptFile(const ResourceScriptOptions& options, const std::string& path, std::string& bytes) {
  bytes.clear();
  // A reader given in the options replaces the file system completely; there is no fallback when
  // it returns false.
  if (options.ReadFile) return options.ReadFile(path, bytes);
  FILE* file = ZkFopen(path.c_str(), "rb");
  if (!file) return false;
  char block[65536];
  size_t n;
  while ((n = fread(block, 1, sizeof block, file)) > 0) bytes.append(block, n);
  // Must be asked before fclose. fread returns 0 at the end of the file and on an error alike, and
  // this tells them apart; after an error `bytes` may hold a part of the file.
  const bool sound = !ferror(file);
  fclose(file);
  return sound;
}

std::vector<Token> PreprocessScript(const std::string& path, const std::string& text,
                                    const ResourceScriptOptions& options) {
  // Lives for this one call. A ScriptError thrown inside passes through to the caller, and the
  // tokens gathered so far are lost.
  Preprocessor pre(options);
  const int lines = pre.Run(path, text, 0);
  Token end;
  end.Kind = TokenKind::End;
  end.File = std::make_shared<const std::string>(path);
  // An empty script has no lines, yet messages at its end should name a line that exists in an
  // editor, so 1 is the least.
  end.Line = lines > 0 ? lines : 1;
  // Added directly, not through Emit, so it is neither expanded nor counted against the token
  // limit.
  pre.Tokens.push_back(end);
  // A member of a local object is not moved implicitly on return; without std::move the whole list
  // would be copied.
  return std::move(pre.Tokens);
}

}  // namespace rc
}  // namespace zk
