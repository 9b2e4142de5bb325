// The scanner image: every state with its 256 transitions and its rule, the
// actions, the exact keywords and the constants, as 32-bit and 16-bit
// little-endian fields without padding.
#include <string.h>

#include "CLexScanner.h"
#include "image_io.h"

namespace {

// These are the field sizes WriteImage emits per record, and GetImageSize adds them up, so a
// changed field needs a change here too. A state takes 4 + 256 * 2 + 4 = 520 bytes.
enum : int32_t {
  kStateImageBytes = 4 + kTransitionCount * 2 + 4,
  kActionImageBytes = 8,
  kKeywordImageBytes = 12,   // without the key
  kConstantImageBytes = 8,   // without the name
};

// A damaged scanner image raises the scanner's exception.
[[noreturn]] void DamagedScannerImage() { throw CLexScanner::class_exception(CLexScanner::kBadImage); }

// A name or key of the image as the tables hold it: its bytes up to the
// first zero, followed by a zero.
string_t<char> ImageText(const char* bytes, uint32_t n) {
  string_t<char> text;
  text.Alloc(0, 8);
  // The scan stops at the first zero or after n bytes, so bytes needs no terminator: "ab\0c" with
  // n = 4 gives "ab", and n = 0 gives an empty text.
  uint32_t used = 0;
  while (used < n && bytes[used]) ++used;
  text.Append(bytes, static_cast<int32_t>(used));
  return text;
}

}  // namespace

// A lazy automaton is built in full here, because the image stores whole transition rows and no
// expressions to build missing ones from. GetImageSize and WriteImage both call this, so either
// may come first.
void CLexScanner::RequireTables() {
  if (dfa.Status() == CDFA::kEmpty) throw class_exception(kEmptyScanner);
  if (dfa.Status() == CDFA::kLazy) dfa.BuildAll();
}

// Mirrors WriteImage field by field; each bare 4 is a count. One state, one action and no keywords
// or constants make 524 + 12 + 4 + 4 = 544 bytes.
int32_t CLexScanner::GetImageSize() {
  RequireTables();
  int32_t size = 4 + kStateImageBytes * dfa.States().Count();
  size += 4 + kActionImageBytes * dfa.Actions().Length();
  size += 4;
  for (int32_t i = 0; i < dfa.Exact().ItemCount(); ++i) {
    // KeyLength is one more than the bytes stored, so a KeyLength of 6 adds 12 + 5 = 17.
    size += kKeywordImageBytes + dfa.Exact().ItemAt(i)->KeyLength - 1;
  }
  size += 4;
  for (int32_t i = 0; i < dfa.Constants().ItemCount(); ++i) {
    size += kConstantImageBytes + dfa.Constants().ItemAt(i)->KeyLength - 1;
  }
  return size;
}

// No end is passed, so the caller must provide at least GetImageSize() bytes at cursor. The order
// of the fields is the format, and both passes of ReadImage depend on it.
void CLexScanner::WriteImage(unsigned char*& cursor) {
  RequireTables();
  image_writer out(cursor);
  const CStateTable& states = dfa.States();
  out.U32(static_cast<uint32_t>(states.Count()));
  for (int32_t s = 0; s < states.Count(); ++s) {
    const state& st = states.At(s);
    out.U32(kTransitionCount);
    for (int32_t c = 0; c < kTransitionCount; ++c) out.U16(st.transitions.Data()[c]);
    out.U32(static_cast<uint32_t>(st.rule));
  }
  const parsegen::vector<re_action>& actions = dfa.Actions();
  out.U32(static_cast<uint32_t>(actions.Length()));
  for (int32_t a = 0; a < actions.Length(); ++a) {
    out.U32(actions.Data()[a].flags);
    out.U32(static_cast<uint32_t>(actions.Data()[a].value));
  }
  const CExactReTable& exact = dfa.Exact();
  out.U32(static_cast<uint32_t>(exact.ItemCount()));
  for (int32_t i = 0; i < exact.ItemCount(); ++i) {
    const CExactReTableItem* item = exact.ItemAt(i);
    out.U32(static_cast<uint32_t>(item->KeyLength - 1));
    out.Bytes(item->Key, item->KeyLength - 1);
    out.U32(static_cast<uint32_t>(item->value));
    out.U32(item->flags);
  }
  const ConstSymTable& constants = dfa.Constants();
  out.U32(static_cast<uint32_t>(constants.ItemCount()));
  for (int32_t i = 0; i < constants.ItemCount(); ++i) {
    const CHashTableItem* item = constants.ItemAt(i);
    // Here the value precedes the length, unlike a keyword, whose length and key come first.
    out.U32(static_cast<uint32_t>(item->value));
    out.U32(static_cast<uint32_t>(item->KeyLength - 1));
    out.Bytes(item->Key, item->KeyLength - 1);
  }
}

void CLexScanner::ReadImage(const unsigned char*& cursor, const unsigned char* end) {
  // First pass: every count, length and state number is checked, and the
  // keys and names are checked for repeats, before anything is changed.
  image_reader check(cursor, end, DamagedScannerImage);
  uint32_t stateCount = check.Count(kStateImageBytes);
  if (stateCount == 0 || stateCount > static_cast<uint32_t>(kMaxStates)) throw class_exception(kBadImage);
  int32_t highestRule = -1;
  for (uint32_t s = 0; s < stateCount; ++s) {
    if (check.U32() != static_cast<uint32_t>(kTransitionCount)) throw class_exception(kBadImage);
    for (int32_t c = 0; c < kTransitionCount; ++c) {
      uint16_t target = check.U16();
      // Targets become indexes into the state list, so with 3 states only 0 to 2 and the marker
      // kNoTransition pass.
      if (target != kNoTransition && target >= stateCount) throw class_exception(kBadImage);
    }
    int32_t rule = check.I32();
    if (rule < -1) throw class_exception(kBadImage);
    // The action count follows the states in the image, so the largest rule is kept until it can
    // be compared: with 2 actions a highest rule of 1 passes and 2 is refused.
    if (rule > highestRule) highestRule = rule;
  }
  uint32_t actionCount = check.Count(kActionImageBytes);
  if (highestRule >= 0 && static_cast<uint32_t>(highestRule) >= actionCount) throw class_exception(kBadImage);
  check.Chars(actionCount * kActionImageBytes);
  {
    // These tables live only for this block and serve to find repeats, so values and flags are
    // passed as 0.
    CExactReTable keys;
    uint32_t keywordCount = check.Count(kKeywordImageBytes);
    for (uint32_t i = 0; i < keywordCount; ++i) {
      uint32_t length = check.U32();
      const char* key = check.Chars(length);
      check.Chars(8);
      keys.Add(key, static_cast<int32_t>(length), 0, 0);
    }
    ConstSymTable names;
    uint32_t constantCount = check.Count(kConstantImageBytes);
    for (uint32_t i = 0; i < constantCount; ++i) {
      check.Chars(4);
      uint32_t length = check.U32();
      // ImageText cuts the name just as the second pass does, so "ab" and "ab\0x" already meet as
      // repeats here, while the old tables still stand.
      names.Add(ImageText(check.Chars(length), length).CStr(), 0);
    }
  }

  // Second pass: the image is sound; it replaces the automaton.
  image_reader in(cursor, end, DamagedScannerImage);
  dfa.Clear();
  CStateTable& states = dfa.States();
  states.Resize(static_cast<int32_t>(in.U32()));
  for (int32_t s = 0; s < states.Count(); ++s) {
    state& st = states.At(s);
    in.U32();
    for (int32_t c = 0; c < kTransitionCount; ++c) st.transitions.Data()[c] = in.U16();
    st.rule = in.I32();
    st.built = 1;
  }
  parsegen::vector<re_action>& actions = dfa.Actions();
  uint32_t actionTotal = in.U32();
  for (uint32_t a = 0; a < actionTotal; ++a) {
    uint32_t flags = in.U32();
    int32_t value = in.I32();
    actions.Add(re_action{flags, value});
  }
  uint32_t keywordTotal = in.U32();
  for (uint32_t i = 0; i < keywordTotal; ++i) {
    uint32_t length = in.U32();
    const char* key = in.Chars(length);
    int32_t code = in.I32();
    uint32_t flags = in.U32();
    dfa.Exact().Add(key, static_cast<int32_t>(length), code, flags);
  }
  uint32_t constantTotal = in.U32();
  for (uint32_t i = 0; i < constantTotal; ++i) {
    int32_t value = in.I32();
    uint32_t length = in.U32();
    dfa.Constants().Add(ImageText(in.Chars(length), length).CStr(), value);
  }
  // The caller's cursor moves only now, so an image refused in the first pass leaves it where it
  // was.
  cursor = in.Position();

  dfa.MarkComplete();
  ungetFlag = 0;
  lastToken.text.SetLength(0);
  dfa.Reset();
}
