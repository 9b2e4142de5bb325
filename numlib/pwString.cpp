/*
 * Works on the characters, length and block reference that the string inherits from pwArray<char>.
 * Searches and comparisons between strings go by length, not by a terminating 0. Joins and
 * substrings build a separate string, whereas Tokenize and GetToken yield views into the
 * characters of this one. GetToken is meant for repeated calls with one position variable: each
 * token found moves it to the token's end, where the next call resumes.
 */
#include "pwString.h"

#include <string.h>

namespace {

// The default (ASCII) classes by unsigned value; above 127 everything is
// "other", whatever the locale says.
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsNameChar(unsigned char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }

}  // namespace

pwString::pwString(int n) {
  if (n < 0) throw BadParameters("pwNewWithRef : n <= 0 ");
  if (n > 0) New(n);
}

// Null and "" skip SetDirectly, so strlen is not given a null pointer.
pwString::pwString(char* s) {
  if (s && s[0]) SetDirectly(s, static_cast<int>(strlen(s)));
}

pwString::pwString(char* s, int n) { SetDirectly(s, n); }

pwString::~pwString() {}

// Unequal lengths settle the answer before memcmp; two empty strings skip memcmp, since their Data
// may be null.
int pwString::operator==(const pwString& s) const {
  if (Length != s.Length) return 0;
  return (Length == 0 || memcmp(Data, s.Data, Length) == 0) ? 1 : 0;
}

int pwString::operator==(const char* s) const {
  if (!s) return Length == 0 ? 1 : 0;
  for (int i = 0; i < Length; ++i) {
    // Testing for the terminator first keeps the loop from reading past the end of s. A 0 inside
    // this string therefore makes it unequal to every s.
    if (s[i] == 0 || s[i] != Data[i]) return 0;
  }
  // All Length characters matched, so s is equal just when it ends here: "ab" against "abc" finds
  // 'c' and gives 0.
  return s[Length] == 0 ? 1 : 0;
}

int pwString::Compare(const pwString& s) const {
  int common = Length < s.Length ? Length : s.Length;
  for (int i = 0; i < common; ++i) {
    // The casts fix the order whether or not plain char is signed: byte 0xE9 counts as -23 and
    // sorts before 'a' (97).
    signed char a = static_cast<signed char>(Data[i]), b = static_cast<signed char>(s.Data[i]);
    if (a != b) return a < b ? -1 : 1;
  }
  return Length == s.Length ? 0 : (Length < s.Length ? -1 : 1);
}

pwString pwString::GetUnion(const pwString& s) const {
  // Added in 64 bits, because two int lengths can sum past INT32_MAX; such a sum throws before
  // anything is allocated.
  int64_t total = static_cast<int64_t>(Length) + s.Length;
  if (total > INT32_MAX) throw pwErrNoMemory(UINT32_MAX);
  pwString joined(static_cast<int>(total));
  if (Length > 0) memcpy(joined.Data, Data, Length);
  if (s.Length > 0) memcpy(joined.Data + Length, s.Data, s.Length);
  return joined;
}

pwString& pwString::operator+=(const pwString& s) {
  // Nothing to join: the storage is not even written again.
  if (s.Length > 0) *this = GetUnion(s);
  return *this;
}

int pwString::Find(char c, int k) const {
  if (k < 0) throw BadParameters("pwString::Find:char: k < 0 ");
  for (int i = k; i < Length; ++i) {
    if (Data[i] == c) return i;
  }
  return -1;
}

int pwString::Find(const pwString& s, int k) const {
  if (k < 0) throw BadParameters("pwString::Find:str: k < 0 ");
  // The last possible start is Length - s.Length, which is negative when s is longer, so the loop
  // is skipped. An empty s matches at k itself up to k == Length: in "abc", k = 3 gives 3 and k =
  // 4 gives -1.
  for (int i = k; i <= Length - s.Length; ++i) {
    if (s.Length == 0 || memcmp(Data + i, s.Data, s.Length) == 0) return i;
  }
  return -1;
}

pwString pwString::CopyOf(int i, int n) const {
  // The view only wraps the characters; the copy constructor on the return gives the result its
  // own block. Returning the view itself would tie the result to this string's storage.
  pwString view(Data + i, n);
  return pwString(view);
}

pwString pwString::Left(int n) const {
  if (n > Length || n <= 0) throw BadParameters("pwSimpleArray<T>::Left: Out of Range");
  return CopyOf(0, n);
}

pwString pwString::Right(int n) const {
  if (n > Length || n < 1) throw BadParameters("pwSimpleArray<T>::Right: Out of Range");
  return CopyOf(Length - n, n);
}

pwString pwString::Mid(int i, int n) const {
  // n > Length - i rather than i + n > Length: a large n must not wrap.
  if (i < 0 || n <= 0 || n > Length - i) throw BadParameters("pwSimpleArray<T>::Mid: Out of Range");
  return CopyOf(i, n);
}

char* pwString::GetCString() {
  void* block = GetMem();
  if (block && Data) {
    int64_t offset = Data - static_cast<char*>(block);
    // Data[Length] is read only once it is known to lie inside the block. With a block of 6
    // holding "hello" and a 0, 0 + 5 < 6 holds and Data is returned as it is; a 5-character view
    // in a block of 5 is copied.
    if (offset >= 0 && offset + Length < pwMemLength(block) && Data[Length] == 0) return Data;
  }
  char* text;
  pwNewWithRef(text, Length + 1);
  // The characters are copied before Free, which may release the block they lie in.
  if (Length > 0) memcpy(text, Data, Length);
  text[Length] = 0;
  Free();
  InitMem(text);
  Data = text;
  return text;
}

int pwString::GetNumberOfString() const {
  int lines = 0;
  for (int i = 0; i < Length; ++i) {
    if (Data[i] == '\n') ++lines;
  }
  return lines;
}

void pwString::Tokenize(pwSimpleArray<pwString>& target, const pwString& delimiters) const {
  // The first pass only counts the runs, so that the target is sized once; the second repeats the
  // same walk and fills it. "a,,b" split at "," gives 2 elements, as adjacent delimiters enclose
  // no run.
  int count = 0;
  for (int i = 0; i < Length;) {
    if (delimiters.Find(Data[i]) >= 0) {
      ++i;
      continue;
    }
    ++count;
    while (i < Length && delimiters.Find(Data[i]) < 0) ++i;
  }
  if (count == 0) {
    target.Clear();
    return;
  }
  target.Init(count);
  int k = 0;
  for (int i = 0; i < Length;) {
    if (delimiters.Find(Data[i]) >= 0) {
      ++i;
      continue;
    }
    int start = i;
    while (i < Length && delimiters.Find(Data[i]) < 0) ++i;
    target[k++].SetDirectly(Data + start, i - start);
  }
}

int pwString::ScanNumber(int start, bool& real) const {
  int e = start;
  while (e < Length && IsDigit(Data[e])) ++e;
  real = false;
  // A point counts only with a digit behind it: "12." ends after 12 as an integer and leaves the
  // point for the next token.
  if (e + 1 < Length && Data[e] == '.' && IsDigit(Data[e + 1])) {
    e += 2;
    while (e < Length && IsDigit(Data[e])) ++e;
    real = true;
  }
  if (e < Length && Data[e] == 'e') {
    // `digits` is where the first exponent digit must stand. Without one, e stays before the 'e',
    // so "3e" and "3e+5" both give the integer 3; "2e-4" is taken whole as a real.
    int digits = (e + 1 < Length && Data[e + 1] == '-') ? e + 2 : e + 1;
    if (digits < Length && IsDigit(Data[digits])) {
      e = digits + 1;
      while (e < Length && IsDigit(Data[e])) ++e;
      real = true;
    }
  }
  return e;
}

pwString::TOKEN pwString::GetToken(int& p, pwString& t) const {
  if (p < 0) throw BadParameters("pwString::GetToken: pos < 0");
  if (p >= Length) {
    t.Clear();
    return EndOfText;
  }
  while (p < Length && IsBlank(Data[p])) ++p;
  // The skipping moved p itself to Length, so a further call takes the branch above and clears t.
  if (p >= Length) return EndOfText;
  int start = p, end;
  TOKEN kind;
  unsigned char c = Data[start];
  if (IsLetter(c) || c == '_') {
    end = start + 1;
    while (end < Length && IsNameChar(Data[end])) ++end;
    kind = Identifier;
  } else if (IsDigit(c)) {
    bool real;
    end = ScanNumber(start, real);
    kind = real ? RealNumber : IntegerNumber;
  } else if (c == '"') {
    end = start + 1;
    while (end < Length && Data[end] != '"') ++end;
    // Thrown before t is touched; p then stands on the opening quote, past any white space.
    if (end >= Length) throw BadParameters("syntax error : expected '\"'");
    ++end;
    kind = QuotedString;
  } else {
    end = start + 1;
    kind = SingleChar;
  }
  // t may be this string itself: its new reference is taken before anything
  // of it is given back.
  char* token = Data + start;
  t.SetMem(GetMem());
  t.Data = token;
  t.Length = end - start;
  p = end;
  return kind;
}

int pwMemSize(const pwString& s) { return s.MemSize(); }

int pwToMem(unsigned char* buffer, const pwString& s) { return s.ToMem(buffer); }

int pwFromMem(unsigned char* buffer, pwString& s) { return s.FromMem(buffer); }
