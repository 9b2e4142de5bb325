// The statements of a resource script, compiled into resource items.
//
// Each statement is parsed into the structures the platform layer's readers
// give back (DialogTemplate, MenuTemplate, ...) and written by the layer's
// writers, so what the compiler means and what the window layer reads are
// the same by construction.
#include "ResourceScript.h"

#include <windows.h>

#include <map>
#include <set>
#include <tuple>

#include "ScriptTokens.h"
#include "res/ResourceTemplates.h"

namespace zk {
namespace rc {
namespace {

// These are the numbers Windows gives the standard resource types (RT_CURSOR, RT_BITMAP and so
// on). A group type is its image type plus 11: 1 gives 12 for cursors, 3 gives 14 for icons.
enum : uint32_t {
  kTypeCursor = 1,
  kTypeBitmap = 2,
  kTypeIcon = 3,
  kTypeMenu = 4,
  kTypeDialog = 5,
  kTypeString = 6,
  kTypeAccelerator = 9,
  kTypeRCData = 10,
  kTypeGroupCursor = 12,
  kTypeGroupIcon = 14,
  kTypeVersion = 16,
  kTypeToolBar = 241,
};

// The style that both control forms start from. The script's style is laid over it with
// Value::Over, so a control is visible unless the script says NOT WS_VISIBLE.
constexpr uint32_t kChildVisible = 0x50000000;  // WS_CHILD | WS_VISIBLE
constexpr uint32_t kDefaultDialogStyle = 0x80880000;  // WS_POPUP | WS_BORDER | WS_SYSMENU
constexpr uint32_t kCaption = 0x00C00000;
// US English, packed as LanguageValue packs it: sublanguage 1 shifted left by 10, or primary
// language 9, gives 0x409.
constexpr uint16_t kDefaultLanguage = 0x409;

// A value of an expression: the bits it sets, the bits NOT takes away, and
// whether a number in it was written with L (32 bits in data).
struct Value {
  uint32_t Set = 0;
  uint32_t Clear = 0;
  bool Long = false;
  // Set is applied after Clear, so a bit that is both cleared and set ends up set. For a push
  // button the base is 0x50010000; NOT WS_TABSTOP has Clear 0x00010000 and Set 0, which leaves
  // 0x50000000.
  uint32_t Over(uint32_t base) const { return (base & ~Clear) | Set; }
};

// How each control statement is written and what it implies.
enum class ControlForm { Text, NoText, Icon };
struct ControlKind {
  const char* Word;
  uint16_t Class;
  uint32_t Style;  // besides WS_CHILD | WS_VISIBLE
  // Decides which parts Control reads: Text takes a string or number first, NoText goes straight
  // to the id, and Icon also takes a bare name as its text and may leave out the size.
  ControlForm Form;
};
const ControlKind kControls[] = {
    {"LTEXT", kClassStatic, 0x00020000 | 0x0, ControlForm::Text},        // SS_LEFT | WS_GROUP
    {"CTEXT", kClassStatic, 0x00020000 | 0x1, ControlForm::Text},        // SS_CENTER | WS_GROUP
    {"RTEXT", kClassStatic, 0x00020000 | 0x2, ControlForm::Text},        // SS_RIGHT | WS_GROUP
    {"PUSHBUTTON", kClassButton, 0x00010000 | 0x0, ControlForm::Text},   // WS_TABSTOP
    {"DEFPUSHBUTTON", kClassButton, 0x00010000 | 0x1, ControlForm::Text},
    {"CHECKBOX", kClassButton, 0x00010000 | 0x2, ControlForm::Text},
    {"AUTOCHECKBOX", kClassButton, 0x00010000 | 0x3, ControlForm::Text},
    {"RADIOBUTTON", kClassButton, 0x4, ControlForm::Text},
    {"STATE3", kClassButton, 0x00010000 | 0x5, ControlForm::Text},
    {"AUTO3STATE", kClassButton, 0x00010000 | 0x6, ControlForm::Text},
    {"GROUPBOX", kClassButton, 0x7, ControlForm::Text},
    {"AUTORADIOBUTTON", kClassButton, 0x9, ControlForm::Text},
    {"PUSHBOX", kClassButton, 0x00010000 | 0xA, ControlForm::Text},
    {"EDITTEXT", kClassEdit, 0x00810000, ControlForm::NoText},           // ES_LEFT | WS_BORDER | WS_TABSTOP
    {"LISTBOX", kClassListBox, 0x00800001, ControlForm::NoText},         // LBS_NOTIFY | WS_BORDER
    {"COMBOBOX", kClassComboBox, 0x00010001, ControlForm::NoText},       // CBS_SIMPLE | WS_TABSTOP
    {"SCROLLBAR", kClassScrollBar, 0x0, ControlForm::NoText},            // SBS_HORZ
    {"ICON", kClassStatic, 0x3, ControlForm::Icon},                      // SS_ICON
};

struct ClassName {
  const char* Name;
  uint16_t Ordinal;
};
// ControlClass compares these with the upper-cased class text, so the entries must stay in
// capitals to match.
const ClassName kClassNames[] = {{"BUTTON", kClassButton},       {"EDIT", kClassEdit},
                                 {"STATIC", kClassStatic},       {"LISTBOX", kClassListBox},
                                 {"SCROLLBAR", kClassScrollBar}, {"COMBOBOX", kClassComboBox}};

// These words are accepted and dropped: nothing of them reaches a ResourceItem. Statement and
// StringTable loop over the list, so the words may come in any order and number.
const char* const kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                      "PURE",    "IMPURE",     "SHARED", "NONSHARED"};

std::string Upper(const std::u16string& text) {
  std::string s;
  // Folds a to z alone, without regard to locale. Characters up to 0xFF keep their value in one
  // byte; anything above does not fit a char and becomes '?'.
  for (char16_t c : text) s += (c >= 'a' && c <= 'z') ? char(c - 32) : (c < 0x100 ? char(c) : '?');
  return s;
}

std::u16string Widen(const std::string& text) {
  std::u16string s;
  // The step through uint8_t keeps a signed char from being sign-extended: byte 0xE9 becomes
  // 0x00E9 and not 0xFFE9.
  for (char c : text) s += char16_t(uint8_t(c));
  return s;
}

// Low byte first whatever the host's byte order, as resource data needs: 0x0409 is written as 09
// 04. Put32 builds on this and writes the low word first.
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, uint16_t(v));
  Put16(out, uint16_t(v >> 16));
}
// Reads little-endian with no bounds check, so callers must compare the size first. The casts to
// uint8_t stop bytes from 0x80 up from spreading sign bits into the result.
uint16_t Get16(const std::string& b, size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); }
uint32_t Get32(const std::string& b, size_t at) { return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16; }

// A resource's type or name: a text or an identifier.
struct Key {
  // An empty Text means that ID holds the value. Name and Statement refuse empty texts, so the two
  // cases cannot be confused.
  std::string Text;
  uint32_t ID = 0;
};

class Compiler {
 public:
  // The tokens must not be empty and must finish with an End token, since Peek falls back to the
  // last token and Run stops at End. The options are kept by reference and have to outlive the
  // compiler.
  Compiler(std::vector<Token> tokens, const ResourceScriptOptions& options)
      : T(std::move(tokens)), Options(options), NextImage(options.FirstImageID) {}

  std::vector<ResourceItem> Run() {
    while (Peek().Kind != TokenKind::End) Statement();
    // String blocks are written after the whole script is read, because several STRINGTABLE
    // statements may add to one block. The map gives them in order of block number, then language.
    for (auto& block : Blocks) {
      ResourceItem item;
      item.TypeID = kTypeString;
      // Block names count from 1, as Windows looks strings up under id / 16 + 1; block 0 therefore
      // becomes resource 1.
      item.NameID = std::get<0>(block.first) + 1;
      item.Language = std::get<1>(block.first);
      item.Data = BuildStringBlock(block.second);
      Items.push_back(std::move(item));
    }
    // Items is a member, so without the move it would be copied. It also leaves the compiler
    // drained, so Run is meant to be called once.
    return std::move(Items);
  }

 private:
  // ------------------------------------------------ tokens

  const Token& Peek(size_t ahead = 0) const {
    const size_t at = Pos + ahead;
    // Reading past the end gives the last token again, so lookahead needs no check by the caller.
    return at < T.size() ? T[at] : T.back();
  }
  const Token& Next() {
    const Token& t = Peek();
    // The position stops at the last token instead of leaving the vector. T is not changed after
    // construction, so the returned reference stays valid while parsing goes on, and callers rely
    // on that when they report errors at earlier tokens.
    if (Pos < T.size() - 1) Pos++;
    return t;
  }
  bool Accept(const char* punct) {
    if (!Peek().Is(punct)) return false;
    Next();
    return true;
  }
  bool AcceptWord(const char* word) {
    if (!Peek().IsWord(word)) return false;
    Next();
    return true;
  }
  void Expect(const char* punct) {
    // A failed Accept takes nothing, so both the error position and the text from Found refer to
    // the offending token.
    if (!Accept(punct)) Fail(Peek(), std::string("expected '") + punct + "'" + Found());
  }
  std::string Found() const {
    const Token& t = Peek();
    switch (t.Kind) {
      case TokenKind::End: return ", found the end of the script";
      case TokenKind::String: return ", found a string";
      default: return ", found '" + t.Text + "'";
    }
  }
  bool AtBegin() const { return Peek().IsWord("BEGIN") || Peek().Is("{"); }
  bool AtEnd() const { return Peek().IsWord("END") || Peek().Is("}"); }
  void ExpectBegin() {
    if (!AtBegin()) Fail(Peek(), "expected BEGIN" + Found());
    Next();
  }
  // True (and the END taken) at the end of a block; fails at the script's end.
  bool BlockEnds() {
    // This check is what ends the block loops of the callers: Next does not move beyond End, so a
    // missing END would otherwise keep them running.
    if (Peek().Kind == TokenKind::End) Fail(Peek(), "expected END" + Found());
    if (!AtEnd()) return false;
    Next();
    return true;
  }
  std::u16string String(const char* what) {
    if (Peek().Kind != TokenKind::String) Fail(Peek(), std::string("expected ") + what + Found());
    return Next().Str;
  }
  bool NextIsExpression() const {
    const Token& t = Peek();
    // Accepts the tokens Unary can start with, without taking any; keep the two in step. A name
    // counts if it is NOT or a built-in constant, so other words remain free to be resource names,
    // texts or classes.
    if (t.Kind == TokenKind::Number) return true;
    if (t.Is("(") || t.Is("-") || t.Is("~") || t.Is("+")) return true;
    return t.Kind == TokenKind::Name && (t.IsWord("NOT") || IsConstant(t));
  }
  static bool IsConstant(const Token& t) {
    uint32_t v;
    return BuiltinConstant(t.Text, v);
  }

  // ------------------------------------------------ expressions

  Value Expression() {
    // Depth restarts for each whole expression. Parentheses go back to Or and not to here, as that
    // would reset the count in the middle of a nested expression.
    Depth = 0;
    return Or();
  }
  Value Or() {
    Value v = AndTerm();
    while (Accept("|")) {
      const Value r = AndTerm();
      // Terms work from left to right. A | NOT A ends with A not in Set, while NOT A | A has it in
      // Set again. Clear gathers the bits taken away so that Over can later remove them from a
      // default style as well.
      v.Set = (v.Set & ~r.Clear) | r.Set;
      v.Clear |= r.Clear;
      v.Long |= r.Long;
    }
    return v;
  }
  Value AndTerm() {
    // & binds tighter than | but looser than + and -, so 1 + 2 & 3 is (1 + 2) & 3, which is 3.
    Value v = Sum();
    while (Accept("&")) {
      const Value r = Sum();
      v.Set &= r.Set;
      v.Long |= r.Long;
    }
    return v;
  }
  Value Sum() {
    Value v = Product();
    for (;;) {
      if (Accept("+")) {
        const Value r = Product();
        // Arithmetic is done on unsigned 32-bit values and wraps: 0 - 1 gives 0xFFFFFFFF, which
        // Word16 and Coordinate then read as -1. One operand written with L makes the whole result
        // long.
        v.Set += r.Set;
        v.Long |= r.Long;
      } else if (Accept("-")) {
        const Value r = Product();
        v.Set -= r.Set;
        v.Long |= r.Long;
      } else {
        return v;
      }
    }
  }
  Value Product() {
    Value v = Unary();
    for (;;) {
      if (Accept("*")) {
        const Value r = Unary();
        v.Set *= r.Set;
        v.Long |= r.Long;
      } else if (Peek().Is("/")) {
        const Token& at = Next();
        const Value r = Unary();
        if (r.Set == 0) Fail(at, "division by zero");
        // Division is signed, unlike the other operators: -6 / 2 must give -3 (0xFFFFFFFD), where
        // an unsigned division of 0xFFFFFFFA would give 0x7FFFFFFD. INT32_MIN / -1 has no 32-bit
        // result and would overflow, so the dividend is kept as it is.
        v.Set = uint32_t(int32_t(v.Set) == INT32_MIN && int32_t(r.Set) == -1 ? v.Set
                                                                              : uint32_t(int32_t(v.Set) / int32_t(r.Set)));
        v.Long |= r.Long;
      } else {
        return v;
      }
    }
  }
  Value Unary() {
    // Counts the Unary calls now active, whether from signs, NOT or parentheses. The limit keeps a
    // script with endless nesting from using up the stack; the matching decrement is at the end of
    // the method.
    if (++Depth > 200) Fail(Peek(), "expression nested too deeply");
    Value v;
    const Token& t = Peek();
    if (Accept("-")) {
      v = Unary();
      v.Set = 0 - v.Set;
    } else if (Accept("+")) {
      v = Unary();
    } else if (Accept("~")) {
      v = Unary();
      v.Set = ~v.Set;
    } else if (AcceptWord("NOT")) {
      // NOT sets nothing itself: its operand moves to Clear. Where a caller uses Set alone, as
      // Number does, NOT X therefore counts as 0.
      const Value r = Unary();
      v.Clear = r.Set;
      v.Long = r.Long;
    } else if (Accept("(")) {
      v = Or();
      Expect(")");
    } else if (t.Kind == TokenKind::Number) {
      Next();
      v.Set = t.Value;
      v.Long = t.Long;
    } else if (t.Kind == TokenKind::Name) {
      // A constant does not set Long, so in a data block it takes 16 bits unless a number with L
      // is part of the same expression.
      if (!BuiltinConstant(t.Text, v.Set)) Fail(t, "undefined symbol " + t.Text);
      Next();
    } else {
      Fail(t, "expected a number" + Found());
    }
    Depth--;
    return v;
  }
  uint32_t Number() { return Expression().Set; }
  uint16_t Word16(const char* what) {
    const Token& at = Peek();
    const uint32_t v = Number();
    // Accepts 0 to 0xFFFF and also -32768 to -1, which arrive as 0xFFFF8000 to 0xFFFFFFFF. So -1
    // passes and becomes 0xFFFF, while 0x10000 fails.
    if (v > 0xFFFF && v < 0xFFFF8000u) Fail(at, std::string(what) + " does not fit in 16 bits");
    return uint16_t(v);
  }
  int16_t Coordinate() {
    const Token& at = Peek();
    const int32_t v = int32_t(Number());
    // The value is read as signed, so unlike Word16 this refuses 32768 to 65535 instead of letting
    // them turn negative.
    if (v < -32768 || v > 32767) Fail(at, "coordinate out of range");
    return int16_t(v);
  }

  // ------------------------------------------------ statements

  void Statement() {
    if (AcceptWord("LANGUAGE")) {
      // Changes the member, so it holds for the resources that follow. A LANGUAGE inside a
      // statement changes a local copy and ends with that resource.
      Language = LanguageValue();
      return;
    }
    if (Peek().IsWord("STRINGTABLE")) {
      Next();
      StringTable();
      return;
    }
    const Token& nameToken = Peek();
    // The name is read before the type is known, which is why LANGUAGE and STRINGTABLE, the
    // statements without a name, are tested first.
    const Key name = Name();
    const Token& typeToken = Next();
    if (typeToken.Kind == TokenKind::End) Fail(typeToken, "expected a resource type after the name");
    while (true) {
      bool skipped = false;
      // The short circuit takes at most one word per pass, and the outer loop repeats until a pass
      // finds none.
      for (const char* option : kMemoryOptions) skipped = skipped || AcceptWord(option);
      if (!skipped) break;
    }
    uint16_t language = Language;
    if (typeToken.IsWord("DIALOG") || typeToken.IsWord("DIALOGEX")) {
      // Dialog reads its own LANGUAGE among the dialog's options and calls Add itself, so the
      // local language here plays no part in it.
      Dialog(name, typeToken.IsWord("DIALOGEX"), nameToken);
    } else if (typeToken.IsWord("MENU") || typeToken.IsWord("MENUEX")) {
      CommonOptions(language);
      MenuTemplate menu;
      menu.Extended = typeToken.IsWord("MENUEX");
      MenuItems(menu.Extended, menu.Items, 1, typeToken);
      Add(Key{"", kTypeMenu}, name, language, BuildMenuTemplate(menu), nameToken);
    } else if (typeToken.IsWord("ACCELERATORS")) {
      CommonOptions(language);
      Add(Key{"", kTypeAccelerator}, name, language, Accelerators(typeToken), nameToken);
    } else if (typeToken.IsWord("VERSIONINFO")) {
      Add(Key{"", kTypeVersion}, name, language, VersionInfo(), nameToken);
    } else if (typeToken.IsWord("ICON") || typeToken.IsWord("CURSOR")) {
      IconFile(name, typeToken.IsWord("CURSOR"), nameToken);
    } else if (typeToken.IsWord("BITMAP")) {
      Add(Key{"", kTypeBitmap}, name, language, BitmapFile(), nameToken);
    } else if (typeToken.IsWord("TOOLBAR")) {
      Add(Key{"", kTypeToolBar}, name, language, ToolBar(language), nameToken);
    } else if (typeToken.Kind == TokenKind::Name || typeToken.Kind == TokenKind::String ||
               typeToken.Kind == TokenKind::Number) {
      Key type;
      if (typeToken.IsWord("RCDATA")) {
        type.ID = kTypeRCData;
      } else if (typeToken.Kind == TokenKind::Number) {
        if (typeToken.Value == 0 || typeToken.Value > 0xFFFF) Fail(typeToken, "resource type out of range");
        type.ID = typeToken.Value;
      } else {
        // Type texts are stored in capitals, so the same type written in another case meets the
        // same key in Add.
        type.Text = typeToken.Kind == TokenKind::String ? Upper(typeToken.Str) : Upper(Widen(typeToken.Text));
        if (type.Text.empty()) Fail(typeToken, "empty resource type");
      }
      CommonOptions(language);
      std::vector<uint8_t> data;
      // A string here is the name of a file whose bytes become the data; otherwise DataBlock
      // demands a BEGIN. A lone string is thus never taken as the data itself.
      if (Peek().Kind == TokenKind::String)
        data = FileBytes(Next());
      else
        data = DataBlock();
      Add(type, name, language, data, nameToken);
    } else {
      Fail(typeToken, "expected a resource type");
    }
  }

  // A resource name: a number, or a word or string (a text).
  Key Name() {
    const Token& t = Peek();
    Key key;
    // Constants are tried before words, so a name that is a built-in constant gives a numbered
    // resource. 0 is refused, since an ID of 0 with no text would name nothing.
    if (NextIsExpression()) {
      const uint32_t v = Number();
      if (v == 0 || v > 0xFFFF) Fail(t, "resource identifier out of range");
      key.ID = v;
    } else if (t.Kind == TokenKind::Name || t.Kind == TokenKind::String) {
      Next();
      key.Text = t.Kind == TokenKind::String ? Upper(t.Str) : Upper(Widen(t.Text));
      if (key.Text.empty()) Fail(t, "empty resource name");
    } else {
      Fail(t, "expected a resource name or statement" + Found());
    }
    return key;
  }

  uint16_t LanguageValue() {
    const Token& at = Peek();
    const uint32_t primary = Number();
    Expect(",");
    const uint32_t sub = Number();
    // The primary language has 10 bits and the sublanguage 6. Checking both keeps either from
    // running into the other's bits or out of the 16.
    if (primary > 0x3FF || sub > 0x3F) Fail(at, "language out of range");
    return uint16_t(sub << 10 | primary);
  }

  // LANGUAGE, CHARACTERISTICS and VERSION before a resource's BEGIN.
  void CommonOptions(uint16_t& language) {
    for (;;) {
      if (AcceptWord("LANGUAGE")) {
        language = LanguageValue();
      } else if (AcceptWord("CHARACTERISTICS") || AcceptWord("VERSION")) {
        // The value must parse as an expression but is then dropped.
        Number();
      } else {
        return;
      }
    }
  }

  void Add(const Key& type, const Key& name, uint16_t language, std::vector<uint8_t> data, const Token& at) {
    // The language is part of the key, so one type and name may be defined once per language.
    // Unused halves of a Key are empty or 0, which keeps a numbered name apart from a text.
    auto key = std::make_tuple(type.Text, type.ID, name.Text, name.ID, language);
    if (!Defined.insert(key).second) Fail(at, "resource defined twice");
    ResourceItem item;
    item.Type = type.Text;
    item.TypeID = type.ID;
    item.Name = name.Text;
    item.NameID = name.ID;
    item.Language = language;
    item.Data = std::move(data);
    Items.push_back(std::move(item));
  }

  // ------------------------------------------------ dialogs

  void Dialog(const Key& name, bool extended, const Token& at) {
    DialogTemplate d;
    d.Extended = extended;
    d.X = Coordinate();
    Expect(",");
    d.Y = Coordinate();
    Expect(",");
    d.Width = Coordinate();
    Expect(",");
    d.Height = Coordinate();
    // The classic form has no help id, so a comma here is left in place and makes ExpectBegin
    // fail.
    if (extended && Accept(",")) d.HelpID = Number();
    uint16_t language = Language;
    bool styled = false, captioned = false;
    Value style;
    for (;;) {
      if (AcceptWord("STYLE")) {
        // The options may come in any order and a repeated one replaces the earlier. The style is
        // therefore kept aside until the loop ends, when it is known whether CAPTION and FONT were
        // given.
        style = Expression();
        styled = true;
      } else if (AcceptWord("EXSTYLE")) {
        d.ExStyle = Number();
      } else if (AcceptWord("CAPTION")) {
        d.Title = String("a caption");
        captioned = true;
      } else if (AcceptWord("CLASS")) {
        d.Class = Peek().Kind == TokenKind::String ? NameOrOrdinal::Of(String("a class"))
                                                    : NameOrOrdinal::Of(Word16("a class"));
      } else if (AcceptWord("MENU")) {
        const Key menu = Name();
        // Name has already held a numeric ID to 1 to 0xFFFF, so the cast loses nothing.
        d.Menu = menu.Text.empty() ? NameOrOrdinal::Of(uint16_t(menu.ID)) : NameOrOrdinal::Of(Widen(menu.Text));
      } else if (AcceptWord("FONT")) {
        d.HasFont = true;
        d.PointSize = Word16("a point size");
        Expect(",");
        d.FaceName = String("a font name");
        // Weight, italic and character set: kept by the extended form only.
        if (Accept(",")) {
          d.Weight = Word16("a weight");
          if (Accept(",")) {
            d.Italic = uint8_t(Number() != 0);
            if (Accept(",")) d.CharSet = uint8_t(Number());
          }
        }
      } else if (AcceptWord("LANGUAGE")) {
        language = LanguageValue();
      } else if (AcceptWord("CHARACTERISTICS") || AcceptWord("VERSION")) {
        Number();
      } else {
        break;
      }
    }
    // STYLE replaces the default style.
    d.Style = styled ? style.Set : kDefaultDialogStyle;
    // A caption needs the title bar bits even if STYLE left them out. With the default style,
    // 0x80880000 becomes 0x80C80000.
    if (captioned) d.Style |= kCaption;
    if (!extended) d.Weight = d.Italic = d.CharSet = 0;
    // In a dialog template DS_SETFONT tells the reader that font fields follow the title. The bit
    // must agree with HasFont, whatever STYLE said, or the reader would take font data for
    // controls or the reverse.
    if (d.HasFont) d.Style |= DS_SETFONT;
    else d.Style &= ~uint32_t(DS_SETFONT);
    ExpectBegin();
    while (!BlockEnds()) {
      // The template's control count is a 16-bit field, so 65535 is the most it can state.
      if (d.Items.size() >= 0xFFFF) Fail(Peek(), "too many controls");
      d.Items.push_back(Control(extended));
    }
    Add(Key{"", kTypeDialog}, name, language, BuildDialogTemplate(d), at);
  }

  // A control's text: a string, or a number or name (an icon or bitmap).
  NameOrOrdinal ControlText(bool nameAllowed) {
    const Token& t = Peek();
    if (t.Kind == TokenKind::String) {
      Next();
      // An empty string gives the default NameOrOrdinal rather than a name of length 0.
      return t.Str.empty() ? NameOrOrdinal() : NameOrOrdinal::Of(t.Str);
    }
    // Tested before the bare name, so a built-in constant is used as a number even where names are
    // allowed.
    if (NextIsExpression()) return NameOrOrdinal::Of(Word16("a control text"));
    if (nameAllowed && t.Kind == TokenKind::Name) {
      Next();
      return NameOrOrdinal::Of(Widen(t.Text));
    }
    Fail(t, "expected a control text" + Found());
  }

  NameOrOrdinal ControlClass() {
    const Token& t = Peek();
    std::string name;
    if (t.Kind == TokenKind::String) {
      name = Upper(t.Str);
    } else if (t.Kind == TokenKind::Name && !IsConstant(t)) {
      name = Upper(Widen(t.Text));
    } else {
      return NameOrOrdinal::Of(Word16("a class"));
    }
    Next();
    for (const ClassName& c : kClassNames)
      if (name == c.Name) return NameOrOrdinal::Of(c.Ordinal);
    if (name.empty()) Fail(t, "empty class name");
    // Names outside the table keep the script's spelling; the upper-cased copy serves the
    // comparison alone.
    return t.Kind == TokenKind::String ? NameOrOrdinal::Of(t.Str) : NameOrOrdinal::Of(Widen(t.Text));
  }

  uint32_t ControlID(bool extended) {
    const Token& at = Peek();
    const uint32_t id = Number();
    // The classic form stores 16 bits, so -1, the usual id of a static control, becomes 0xFFFF.
    // The extended form keeps all 32 bits: 0xFFFFFFFF.
    if (!extended && id > 0xFFFF && id < 0xFFFF8000u) Fail(at, "control id does not fit in 16 bits");
    return extended ? id : (id & 0xFFFF);
  }

  void Rectangle(DialogItem& item, bool sizeOptional) {
    item.X = Coordinate();
    Expect(",");
    item.Y = Coordinate();
    // An ICON statement may stop after y. The size then keeps the defaults of DialogItem.
    if (sizeOptional && !Peek().Is(",")) return;
    Expect(",");
    // The size may also be left blank before a style. In "10, 20, , WS_BORDER" the first comma
    // after 20 is taken here, and the second is left for Control, which reads the style after it.
    if (sizeOptional && !NextIsExpression()) return;
    item.Width = Coordinate();
    Expect(",");
    item.Height = Coordinate();
  }

  DialogItem Control(bool extended) {
    const Token& word = Next();
    DialogItem item;
    if (word.IsWord("CONTROL")) {
      item.Title = ControlText(true);
      Expect(",");
      item.ID = ControlID(extended);
      Expect(",");
      item.Class = ControlClass();
      Expect(",");
      // CONTROL puts the style before the rectangle and gets no class defaults, just WS_CHILD |
      // WS_VISIBLE. NOT WS_VISIBLE turns 0x50000000 into 0x40000000.
      item.Style = Expression().Over(kChildVisible);
      Expect(",");
      Rectangle(item, false);
      if (Accept(",")) {
        item.ExStyle = Number();
        if (extended && Accept(",")) item.HelpID = Number();
      }
    } else {
      const ControlKind* kind = nullptr;
      for (const ControlKind& k : kControls)
        if (word.IsWord(k.Word)) kind = &k;
      if (!kind) Fail(word, "unknown control statement" + std::string(word.Kind == TokenKind::Name ? " " + word.Text : ""));
      item.Class = NameOrOrdinal::Of(kind->Class);
      if (kind->Form != ControlForm::NoText) {
        // A bare word as text is allowed for ICON, where it names a resource; the Text statements
        // demand a string or number.
        item.Title = ControlText(kind->Form == ControlForm::Icon);
        Expect(",");
      }
      item.ID = ControlID(extended);
      Expect(",");
      Rectangle(item, kind->Form == ControlForm::Icon);
      Value style;
      if (Accept(",")) {
        style = Expression();
        if (Accept(",")) {
          item.ExStyle = Number();
          if (extended && Accept(",")) item.HelpID = Number();
        }
      }
      // With no style given, Value is empty and the defaults pass through unchanged. For a
      // PUSHBUTTON, WS_GROUP | NOT WS_TABSTOP turns 0x50010000 into 0x50020000.
      item.Style = style.Over(kChildVisible | kind->Style);
    }
    // After an extended control, a BEGIN opens its creation data. In the classic form the same
    // BEGIN would be read as the next control and fail.
    if (extended && AtBegin()) item.CreationData = DataBlock();
    if (item.CreationData.size() > 0xFFFF) Fail(word, "creation data too long");
    return item;
  }

  // ------------------------------------------------ menus

  uint32_t MenuOptions() {
    uint32_t flags = 0;
    for (;;) {
      // The comma is optional, so options may be parted by commas or blanks. The loop ends at the
      // first word that is no option, which is left for MenuItems.
      Accept(",");
      if (AcceptWord("CHECKED")) flags |= MF_CHECKED;
      else if (AcceptWord("GRAYED")) flags |= MF_GRAYED;
      else if (AcceptWord("INACTIVE")) flags |= MF_DISABLED;
      else if (AcceptWord("HELP")) flags |= MF_HELP;
      else if (AcceptWord("MENUBARBREAK")) flags |= MF_MENUBARBREAK;
      else if (AcceptWord("MENUBREAK")) flags |= MF_MENUBREAK;
      else return flags;
    }
  }

  // Called for the menu itself with depth 1 and then once per popup, so the depth limit and the
  // rule against empty menus hold at each level.
  void MenuItems(bool extended, std::vector<MenuItem>& items, int depth, const Token& at) {
    if (depth > kMaxMenuDepth) Fail(at, "menu nested too deeply");
    const Token& begin = Peek();
    ExpectBegin();
    while (!BlockEnds()) {
      const Token& word = Next();
      MenuItem item;
      if (word.IsWord("MENUITEM")) {
        if (AcceptWord("SEPARATOR")) {
          // The classic format has no separator type: an item with no text, id 0 and no flags is
          // the separator, so the untouched item is already right.
          if (extended) item.Type = MFT_SEPARATOR;
        } else {
          item.Text = String("a menu text");
          if (extended) {
            ExtendedFields(item, false);
          } else {
            Expect(",");
            item.ID = Word16("a command id");
            item.Flags = MenuOptions();
          }
        }
      } else if (word.IsWord("POPUP")) {
        item.IsPopup = true;
        item.Text = String("a menu text");
        if (extended)
          ExtendedFields(item, true);
        else
          item.Flags = MenuOptions();
        MenuItems(extended, item.Items, depth + 1, word);
      } else {
        Fail(word, "expected MENUITEM or POPUP");
      }
      items.push_back(std::move(item));
    }
    if (items.empty()) Fail(begin, "a menu needs at least one item");
  }

  // id, type, state (and a popup's help id), each optional from the right.
  void ExtendedFields(MenuItem& item, bool popup) {
    if (!Accept(",")) return;
    // A field may be blank between its commas. "MENUITEM "x", 5, , 8" sets ID to 5, leaves Type at
    // its default and sets State to 8.
    if (NextIsExpression()) item.ID = Number();
    if (!Accept(",")) return;
    if (NextIsExpression()) item.Type = Number();
    if (!Accept(",")) return;
    if (NextIsExpression()) item.State = Number();
    if (popup && Accept(",")) item.HelpID = Number();
  }

  // ------------------------------------------------ accelerators

  std::vector<uint8_t> Accelerators(const Token& at) {
    std::vector<Accelerator> entries;
    ExpectBegin();
    while (!BlockEnds()) {
      const Token& event = Peek();
      Accelerator entry;
      bool control = false;
      if (event.Kind == TokenKind::String) {
        Next();
        const std::u16string& s = event.Str;
        // A caret and one character stand for a control character: "^A" and "^a" both give 'A' -
        // '@' = 1. The range '@' to '_' maps to 0 to 31. A lone "^" has size 1 and stays an
        // ordinary key.
        if (s.size() == 2 && s[0] == u'^') {
          const char16_t c = (s[1] >= 'a' && s[1] <= 'z') ? char16_t(s[1] - 32) : s[1];
          if (c < '@' || c > '_') Fail(event, "bad control character");
          entry.Key = uint16_t(c - '@');
          control = true;
        } else if (s.size() == 1) {
          entry.Key = uint16_t(s[0]);
        } else {
          Fail(event, "an accelerator key is one character");
        }
      } else {
        entry.Key = Word16("a key");
      }
      Expect(",");
      entry.Command = Word16("a command id");
      // The flags may come in any order, so the key is adjusted after the loop. Without VIRTKEY a
      // key is a character, and of VIRTKEY and ASCII the last one written counts.
      bool virtualKey = false;
      for (;;) {
        Accept(",");
        if (AcceptWord("VIRTKEY")) virtualKey = true;
        else if (AcceptWord("ASCII")) virtualKey = false;
        else if (AcceptWord("NOINVERT")) entry.Flags |= FNOINVERT;
        else if (AcceptWord("ALT")) entry.Flags |= FALT;
        else if (AcceptWord("SHIFT")) entry.Flags |= FSHIFT;
        else if (AcceptWord("CONTROL")) entry.Flags |= FCONTROL;
        else break;
      }
      if (virtualKey) {
        if (control) Fail(event, "a control character cannot be a virtual key");
        entry.Flags |= FVIRTKEY;
        // Letters are virtual keys as capitals.
        if (event.Kind == TokenKind::String && entry.Key >= 'a' && entry.Key <= 'z') entry.Key = uint16_t(entry.Key - 32);
      }
      entries.push_back(entry);
    }
    if (entries.empty()) Fail(at, "an accelerator table needs at least one entry");
    return BuildAcceleratorResource(entries);
  }

  // ------------------------------------------------ tool bars

  // WORD version 1, the button width and height, the count, then one WORD
  // per entry: the button's command id, 0 for a separator.
  std::vector<uint8_t> ToolBar(uint16_t& language) {
    const uint16_t width = Word16("a button width");
    Expect(",");
    const uint16_t height = Word16("a button height");
    CommonOptions(language);
    std::vector<uint16_t> ids;
    ExpectBegin();
    while (!BlockEnds()) {
      if (AcceptWord("SEPARATOR")) {
        ids.push_back(0);
      } else if (AcceptWord("BUTTON")) {
        const Token& at = Peek();
        const uint16_t id = Word16("a command id");
        // 0 marks a separator in the data, so a button with that id could not be told from one.
        if (id == 0) Fail(at, "a tool-bar button needs a command id other than 0");
        ids.push_back(id);
      } else {
        Fail(Peek(), "expected BUTTON or SEPARATOR" + Found());
      }
    }
    // With size 16, 15 and the entries BUTTON 100 and SEPARATOR, the words are 1, 16, 15, 2, 100,
    // 0.
    std::vector<uint8_t> out;
    Put16(out, 1);
    Put16(out, width);
    Put16(out, height);
    Put16(out, uint16_t(ids.size()));
    for (uint16_t id : ids) Put16(out, id);
    return out;
  }

  // ------------------------------------------------ string tables

  void StringTable() {
    const Token& at = Peek();
    // The options before BEGIN change this copy, so they apply to this table and not to later
    // statements.
    uint16_t language = Language;
    while (!AtBegin()) {
      bool skipped = false;
      for (const char* option : kMemoryOptions) skipped = skipped || AcceptWord(option);
      if (skipped) continue;
      if (AcceptWord("LANGUAGE")) language = LanguageValue();
      else if (AcceptWord("CHARACTERISTICS") || AcceptWord("VERSION")) Number();
      else break;
    }
    ExpectBegin();
    bool any = false;
    while (!BlockEnds()) {
      const Token& idToken = Peek();
      const uint32_t id = Number();
      if (id > 0xFFFF) Fail(idToken, "string id out of range");
      Accept(",");
      const std::u16string text = String("a string");
      // A string block stores each length as a 16-bit word in front of the text.
      if (text.size() > 0xFFFF) Fail(idToken, "string too long");
      auto key = std::make_tuple(uint16_t(id / kStringsPerBlock), language);
      // Checked before the text is stored, so a repeated id cannot replace an earlier string, even
      // one from another table. The same id in another language is a separate string.
      if (!StringIDs.insert(std::make_pair(id, language)).second)
        Fail(idToken, "string id " + std::to_string(id) + " defined twice");
      // With the 16 strings of a Windows block, id 20 goes to slot 4 of block 1, which Run names
      // resource 2. Slots without a string stay at their default.
      Blocks[key].Strings[id % kStringsPerBlock] = text;
      any = true;
    }
    if (!any) Fail(at, "a string table needs at least one string");
  }

  // ------------------------------------------------ version information

  struct VersionNode {
    std::u16string Key;
    // Becomes the type word of the node: 1 for text, 0 for binary. A BLOCK keeps the default and
    // has no value of its own.
    bool Text = true;
    std::vector<uint8_t> Value;
    uint16_t ValueLength = 0;  // units for a text, bytes otherwise
    std::vector<VersionNode> Children;
  };

  static void Align4(std::vector<uint8_t>& out) {
    while (out.size() % 4) out.push_back(0);
  }

  static void WriteNode(std::vector<uint8_t>& out, const VersionNode& node) {
    // Padding goes in before start is noted, so the gap between two siblings counts in the
    // parent's length but not in that of either child.
    Align4(out);
    const size_t start = out.size();
    // A placeholder: the length covers the children, so it is filled in after they are written.
    Put16(out, 0);
    Put16(out, node.ValueLength);
    Put16(out, node.Text ? 1 : 0);
    for (char16_t c : node.Key) Put16(out, uint16_t(c));
    Put16(out, 0);
    // The value must start on a 4-byte boundary. For the root, 6 bytes of header, 30 of key and 2
    // of terminator make 38, padded to 40.
    Align4(out);
    out.insert(out.end(), node.Value.begin(), node.Value.end());
    for (const VersionNode& child : node.Children) WriteNode(out, child);
    const size_t length = out.size() - start;
    // Just 16 bits are stored. VersionInfo refuses a result over 0xFFFF bytes, and no node is
    // longer than the whole, so no cut length gets out.
    out[start] = uint8_t(length);
    out[start + 1] = uint8_t(length >> 8);
  }

  void VersionBlock(std::vector<VersionNode>& children, int depth) {
    // The root's block has depth 1, so eight levels are allowed; the limit bounds the recursion
    // here and in WriteNode.
    if (depth > 8) Fail(Peek(), "version blocks nested too deeply");
    ExpectBegin();
    while (!BlockEnds()) {
      const Token& word = Next();
      VersionNode node;
      if (word.IsWord("BLOCK")) {
        node.Key = String("a block name");
        VersionBlock(node.Children, depth + 1);
      } else if (word.IsWord("VALUE")) {
        node.Key = String("a value name");
        bool texts = false, numbers = false;
        std::u16string text;
        while (Accept(",")) {
          if (Peek().Kind == TokenKind::String) {
            // Strings after one another are joined with nothing between them, and one terminator
            // follows the whole.
            text += Next().Str;
            texts = true;
          } else {
            const Value v = Expression();
            // The L suffix decides the width. 0x409, 1200 gives the bytes 09 04 B0 04 and a
            // ValueLength of 4.
            if (v.Long) Put32(node.Value, v.Set);
            else Put16(node.Value, uint16_t(v.Set));
            numbers = true;
          }
        }
        if (texts && numbers) Fail(word, "a VALUE holds either texts or numbers");
        // Also taken by a VALUE with no data at all, which becomes an empty text: one terminator
        // and a ValueLength of 1.
        if (!numbers) {
          node.Value.clear();
          for (char16_t c : text) Put16(node.Value, uint16_t(c));
          Put16(node.Value, 0);
          node.ValueLength = uint16_t(text.size() + 1);
        } else {
          node.Text = false;
          node.ValueLength = uint16_t(node.Value.size());
        }
      } else {
        Fail(word, "expected BLOCK or VALUE");
      }
      children.push_back(std::move(node));
    }
  }

  std::vector<uint8_t> VersionInfo() {
    // The 13 words of a VS_FIXEDFILEINFO, starting with its signature and structure version. Those
    // the script does not set stay 0, among them the date in the last two.
    uint32_t fixed[13] = {0xFEEF04BD, 0x00010000};
    auto version = [&](int at) {
      uint32_t parts[4] = {};
      for (int i = 0; i < 4; i++) {
        // Parts may be left out from the right and count as 0: 1,2,3,4 gives 0x00010002 and
        // 0x00030004, and 5 alone gives 0x00050000 and 0.
        if (i > 0 && !Accept(",")) break;
        parts[i] = Word16("a version part");
      }
      fixed[at] = parts[0] << 16 | parts[1];
      fixed[at + 1] = parts[2] << 16 | parts[3];
    };
    for (;;) {
      if (AcceptWord("FILEVERSION")) version(2);
      else if (AcceptWord("PRODUCTVERSION")) version(4);
      else if (AcceptWord("FILEFLAGSMASK")) fixed[6] = Number();
      else if (AcceptWord("FILEFLAGS")) fixed[7] = Number();
      else if (AcceptWord("FILEOS")) fixed[8] = Number();
      else if (AcceptWord("FILETYPE")) fixed[9] = Number();
      else if (AcceptWord("FILESUBTYPE")) fixed[10] = Number();
      else break;
    }
    VersionNode root;
    root.Key = u"VS_VERSION_INFO";
    root.Text = false;
    for (uint32_t v : fixed) Put32(root.Value, v);
    root.ValueLength = uint16_t(root.Value.size());
    VersionBlock(root.Children, 1);
    std::vector<uint8_t> out;
    WriteNode(out, root);
    if (out.size() > 0xFFFF) Fail(Peek(), "version information too long");
    return out;
  }

  // ------------------------------------------------ data and files

  std::vector<uint8_t> DataBlock() {
    std::vector<uint8_t> out;
    ExpectBegin();
    while (!BlockEnds()) {
      // Commas are skipped wherever they stand and are not required. Without one, a sign joins two
      // numbers: 1 -2 is a single expression and gives one word, 0xFFFF.
      if (Accept(",")) continue;
      const Token& t = Peek();
      if (t.Kind == TokenKind::String) {
        Next();
        if (t.Wide) {
          // No terminator is added to either kind of string; a script that needs one has to write
          // it.
          for (char16_t c : t.Str) Put16(out, uint16_t(c));
        } else {
          AppendNarrow(out, t);
        }
      } else {
        const Value v = Expression();
        // Without L the low 16 bits are kept, so 0x12345 is stored as 0x2345.
        if (v.Long) Put32(out, v.Set);
        else Put16(out, uint16_t(v.Set));
      }
    }
    return out;
  }

  static void AppendNarrow(std::vector<uint8_t>& out, const Token& t) {
    // WideCharToMultiByte treats a length of 0 as an error, so an empty string ends here.
    if (t.Str.empty()) return;
    // The first call asks for the size and the second fills the buffer. The length is passed
    // explicitly, so no terminator is counted or written. CP_ACP makes the bytes depend on the
    // code page of the machine that compiles the script.
    const int n = WideCharToMultiByte(CP_ACP, 0, t.Str.data(), int(t.Str.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, t.Str.data(), int(t.Str.size()), &bytes[0], n, nullptr, nullptr);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }

  // The bytes of a file named by a string token, relative to its script.
  std::string ReadNamed(const Token& t) {
    std::string name;
    for (char16_t c : t.Str) {
      if (c >= 0x100) Fail(t, "file name outside the ANSI code page");
      name += char(c);
    }
    if (name.empty()) Fail(t, "empty file name");
    // A leading slash or backslash, or a colon as second character as in C:, marks a full path.
    const bool absolute = name[0] == '/' || name[0] == '\\' || (name.size() > 1 && name[1] == ':');
    // The folder is that of the file the token came from, so a name in an included script is
    // looked up beside that script and not beside the main one.
    const std::string path = absolute ? name : FolderOf(t.File ? *t.File : std::string()) + name;
    std::string bytes;
    if (!ReadScriptFile(Options, path, bytes)) Fail(t, "cannot open file " + name);
    return bytes;
  }

  std::vector<uint8_t> FileBytes(const Token& t) {
    const std::string bytes = ReadNamed(t);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }

  // A bitmap resource is its file without the 14-byte file header.
  std::vector<uint8_t> BitmapFile() {
    const Token& t = Peek();
    if (t.Kind != TokenKind::String) Fail(t, "expected a file name" + Found());
    Next();
    const std::string bytes = ReadNamed(t);
    // 14 bytes of file header and 12 for the smallest bitmap header. The check comes first, so
    // Get32 below stays in bounds and size() - 14 cannot wrap.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M') Fail(t, "not a bitmap file");
    const uint32_t header = Get32(bytes, 14);
    // The first field of the bitmap header is its own size, so it must fit in what follows the
    // file header.
    if (header < 12 || header > bytes.size() - 14) Fail(t, "damaged bitmap file");
    return std::vector<uint8_t>(bytes.begin() + 14, bytes.end());
  }

  // An icon or cursor file: each image becomes an RT_ICON or RT_CURSOR
  // resource of its own number, and the group names them.
  void IconFile(const Key& name, bool cursor, const Token& at) {
    uint16_t language = Language;
    CommonOptions(language);
    const Token& t = Peek();
    if (t.Kind != TokenKind::String) Fail(t, "expected a file name" + Found());
    Next();
    const std::string bytes = ReadNamed(t);
    const uint16_t type = cursor ? kGroupCursor : kGroupIcon;
    if (bytes.size() < 6 || Get16(bytes, 0) != 0 || Get16(bytes, 2) != type)
      Fail(t, cursor ? "not a cursor file" : "not an icon file");
    const uint16_t count = Get16(bytes, 4);
    // Each directory entry takes 16 bytes after the 6-byte header. Once this holds, the reads of
    // the entries in the loop stay inside the file.
    if (count == 0 || size_t(count) * 16 > bytes.size() - 6) Fail(t, "damaged image file");
    GroupDirectory group;
    group.Type = type;
    for (uint16_t i = 0; i < count; i++) {
      const size_t e = 6 + size_t(i) * 16;
      const uint8_t width = uint8_t(bytes[e]), height = uint8_t(bytes[e + 1]);
      const uint32_t size = Get32(bytes, e + 8), offset = Get32(bytes, e + 12);
      // The offset is tested first so that the subtraction cannot wrap; adding offset and size
      // instead could overflow 32 bits and let a bad entry pass.
      if (offset > bytes.size() || size > bytes.size() - offset || size == 0) Fail(t, "damaged image file");
      const std::string image = bytes.substr(offset, size);
      // A DIB image tells its planes and depth; PNG images keep the entry's.
      uint16_t planes = Get16(bytes, e + 4), bits = Get16(bytes, e + 6);
      // A BITMAPINFOHEADER starts with its size, 40, and holds planes at byte 12 and depth at byte
      // 14. A PNG starts with its signature, so it does not match.
      const bool dib = size >= 40 && Get32(image, 0) == 40;
      if (cursor) {
        // In a cursor file the entry holds the hot spot where an icon has planes and depth, so
        // these have to come from the image, or be 1 and 32 for one that is not a DIB.
        planes = dib ? Get16(image, 12) : 1;
        bits = dib ? Get16(image, 14) : 32;
      } else if (dib && (planes == 0 || bits == 0)) {
        planes = Get16(image, 12);
        bits = Get16(image, 14);
      }
      // The counter is 16 bits and wraps: 0xFFFF is still given out, then it becomes 0 and the
      // next image fails here. Icons and cursors share the counter.
      if (NextImage == 0) Fail(t, "too many images");
      const uint16_t id = NextImage++;
      std::vector<uint8_t> data;
      if (cursor) {
        // An RT_CURSOR resource starts with its hot spot, since the group directory has no field
        // for it. BytesInRes is taken from data and so includes these 4 bytes.
        Put16(data, Get16(bytes, e + 4));  // hot spot x
        Put16(data, Get16(bytes, e + 6));  // hot spot y
      }
      data.insert(data.end(), image.begin(), image.end());
      GroupEntry entry;
      // The file stores sizes in one byte, so 256 is written as 0.
      entry.Width = width ? width : 256;
      // A cursor's group entry counts the height of image and mask together, so 32 becomes 64.
      entry.Height = uint16_t((height ? height : 256) * (cursor ? 2 : 1));
      entry.ColorCount = cursor ? 0 : uint8_t(bytes[e + 2]);
      entry.Planes = planes;
      entry.BitCount = bits;
      entry.BytesInRes = uint32_t(data.size());
      entry.ID = id;
      group.Entries.push_back(entry);
      Add(Key{"", cursor ? kTypeCursor : kTypeIcon}, Key{"", id}, language, std::move(data), at);
    }
    Add(Key{"", cursor ? kTypeGroupCursor : kTypeGroupIcon}, name, language, BuildGroupDirectory(group), at);
  }

  std::vector<Token> T;
  size_t Pos = 0;
  int Depth = 0;
  const ResourceScriptOptions& Options;
  uint16_t Language = kDefaultLanguage;
  // The number the next icon or cursor image gets. It runs on through the whole script, so the
  // images of different files do not meet in Add.
  uint16_t NextImage;
  std::vector<ResourceItem> Items;
  // Type text and number, name text and number, and language of the resources that went through
  // Add. Strings are tracked by StringIDs instead.
  std::set<std::tuple<std::string, uint32_t, std::string, uint32_t, uint16_t>> Defined;
  std::map<std::tuple<uint16_t, uint16_t>, StringBlock> Blocks;  // by block number and language
  std::set<std::pair<uint32_t, uint16_t>> StringIDs;
};

}  // namespace
}  // namespace rc

bool CompileResourceScriptText(const std::string& path, const std::string& text, const ResourceScriptOptions& options,
                               std::vector<ResourceItem>& items, std::string& error) {
  items.clear();
  error.clear();
  try {
    // Preprocessing runs inside the try block, so its ScriptErrors are reported in the same form
    // as the compiler's.
    rc::Compiler compiler(rc::PreprocessScript(path, text, options), options);
    items = compiler.Run();
    return true;
  } catch (const rc::ScriptError& e) {
    // Gives the form file(line): message. The file is the one named by the error, which may be an
    // included script.
    error = e.File + "(" + std::to_string(e.Line) + "): " + e.Message;
  } catch (const std::bad_alloc&) {
    error = path + "(1): out of memory";
  }
  // Items and error do not both carry a result: on failure the caller gets an empty list and a
  // message, on success an empty message.
  items.clear();
  return false;
}

bool CompileResourceScript(const std::string& path, const ResourceScriptOptions& options,
                           std::vector<ResourceItem>& items, std::string& error) {
  std::string text;
  if (!rc::ReadScriptFile(options, path, text)) {
    items.clear();
    // No line is given, as no script text was read. The list is cleared here because
    // CompileResourceScriptText, which otherwise does it, is not reached.
    error = path + ": cannot be read";
    return false;
  }
  return CompileResourceScriptText(path, text, options, items, error);
}

}  // namespace zk
