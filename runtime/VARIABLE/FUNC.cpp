// Function values: GFunc, VFunc and CFunc.
#include "Func.h"

#include <string.h>

#include <platform/codearena.h>

#include "RGenerator.h"
#include "ZelkHeap.h"

namespace {

// Shared by all VFunc objects and null until SetCodeDeleter is called.
VFunc::CodeDeleter g_codeDeleter = nullptr;

}  // namespace

// ---------------------------------------------------------------- GFunc

GFunc::GFunc(Variable* self) : _VString(self), ReferList(nullptr), ConstrID(0) {}

GFunc::GFunc(const char* text, Variable* self)
    : _VString(text ? text : "", self), ReferList(nullptr), ConstrID(0) {}

GFunc::GFunc(int32_t n, Variable* self) : _VString(n, self), ReferList(nullptr), ConstrID(0) {}

// The refer list is duplicated because each object frees its own in the destructor; sharing the
// pointer would free it twice.
GFunc::GFunc(const GFunc& other, Variable* self)
    : _VString(other, self),
      ReferList(other.ReferList ? StrDup(other.ReferList) : nullptr),
      ConstrID(0),
      Comment(other.Comment) {}

GFunc::~GFunc() { HDELETE(ReferList); }

void GFunc::SetReferList(const char* list) {
  HDELETE(ReferList);
  ReferList = list ? StrDup(list) : nullptr;
}

int GFunc::Compare(const GFunc& other) const {
  int result = Text.Compare(other.Text);
  return result ? result : Comment.Compare(other.Comment);
}

void GFunc::Copy(const GFunc& other) {
  // Copying onto itself would otherwise lose the refer list and the constructor ID.
  if (this == &other) return;
  Text.Copy(other.Text);
  SetReferList(nullptr);
  ConstrID = 0;
  // A comment without data is cleared here, so SetString is not handed a null pointer.
  if (other.Comment.GetData()) Comment.SetString(other.Comment.GetData());
  else Comment.Clear();
}

void GFunc::_Clear() {
  SetReferList(nullptr);
  Text.Clear();
}

// ---------------------------------------------------------------- VFunc

VFunc::VFunc(Variable* self)
    : GFunc(self), Code(nullptr), RCode(nullptr), RCodeLen(0), FileName(nullptr), StartLine(-1),
      SavedProtection(0) {
  memset(Reserve, 0, sizeof Reserve);
}

VFunc::VFunc(const char* text, Variable* self)
    : GFunc(text, self), Code(nullptr), RCode(nullptr), RCodeLen(0), FileName(nullptr),
      StartLine(-1), SavedProtection(0) {
  memset(Reserve, 0, sizeof Reserve);
}

VFunc::VFunc(int32_t n, Variable* self)
    : GFunc(n, self), Code(nullptr), RCode(nullptr), RCodeLen(0), FileName(nullptr), StartLine(-1),
      SavedProtection(0) {
  memset(Reserve, 0, sizeof Reserve);
}

// Both objects point to the same file name, which works because a VFunc never frees it. The new
// object starts without code and gets its own when it is compiled.
VFunc::VFunc(const VFunc& other, Variable* self)
    : GFunc(other, self), Code(nullptr), RCode(nullptr), RCodeLen(0), FileName(other.FileName),
      StartLine(other.StartLine), SavedProtection(0) {
  memset(Reserve, 0, sizeof Reserve);
}

// Releases only what VFunc adds; the refer list follows in GFunc's destructor.
VFunc::~VFunc() {
  FreeByteCode();
  DropNativeCode();
}

void VFunc::SetCodeDeleter(CodeDeleter deleter) { g_codeDeleter = deleter; }

VFunc::CodeDeleter VFunc::GetCodeDeleter() { return g_codeDeleter; }

void VFunc::FreeByteCode() {
  if (Code && g_codeDeleter) g_codeDeleter(Code);
  Code = nullptr;
}

// Native code lives in a block of the code arena of its own, so freeing it
// leaves the pages of every other function's code as they are.
void VFunc::DropNativeCode() {
  if (RCode) CodeArenaFree(reinterpret_cast<void*>(RCode));
  RCode = nullptr;
  RCodeLen = 0;
}

int VFunc::DownloadCode(RGenerator& generator) {
  uint8_t* code = generator.Code;
  int32_t size = generator.Size;
  // RCodeLen has 16 bits: 65535 bytes still fit, while 65536 would be stored as 0. On this return
  // the generator keeps its block.
  if (!code || generator.Length == 0 || size > 0xFFFF) return 0;
  // Ownership passes here, before sealing, so from now on each path must either free the block or
  // store it in RCode.
  generator.Code = nullptr;
  generator.Length = 0;
  // The old native code goes before the seal is tried, so a failed seal leaves a null entry rather
  // than the previous code.
  DropNativeCode();
  if (!CodeArenaSeal(code)) {
    CodeArenaFree(code);
    return 0;
  }
  RCode = reinterpret_cast<NativeCode>(code);
  RCodeLen = (uint16_t)size;
  return 1;
}

void VFunc::SetCode(BCode* code) {
  // Setting the same pointer again must do nothing, since FreeByteCode would destroy the code
  // being installed. It also keeps the native code, which still matches.
  if (code == Code) return;
  FreeByteCode();
  Code = code;
  DropNativeCode();
}

void VFunc::DeleteCode() {
  FreeByteCode();
  DropNativeCode();
}

void VFunc::Copy(const VFunc& other) {
  if (this == &other) return;
  // Both kinds of code were made from the old text, so they are dropped along with it. The other
  // function's code is not taken over, as each object owns its own.
  FreeByteCode();
  FileName = other.FileName;
  StartLine = other.StartLine;
  DropNativeCode();
  GFunc::Copy(other);
}

void VFunc::_Clear() {
  FreeByteCode();
  DropNativeCode();
  GFunc::_Clear();
  // Comes last because the object becomes a Dump in place: the code pointers, refer list and text
  // must be released while it is still a VFunc.
  RebuildAsDump();
}

// ---------------------------------------------------------------- CFunc

CFunc::CFunc(Variable* self) : GFunc(self), Handler(nullptr) { memset(Reserve, 0, sizeof Reserve); }

CFunc::CFunc(const CFunc& other, Variable* self) : GFunc(other, self), Handler(other.Handler) {
  memcpy(Reserve, other.Reserve, sizeof Reserve);
}

// Replaces just the text and the handler; the refer list, constructor ID and comment stay as they
// were.
void CFunc::SetCFunc(const char* text, void* handler) {
  Text.SetString(text);
  Handler = reinterpret_cast<ZelkHandler>(handler);
}

int CFunc::Compare(const CFunc& other) const {
  int result = GFunc::Compare(other);
  if (result) return result;
  // Compared as integers, because C++ does not define an order between unrelated function
  // pointers. Handlers at 0x1000 and 0x2000 give -1, and 1 the other way round.
  uintptr_t mine = reinterpret_cast<uintptr_t>(Handler);
  uintptr_t theirs = reinterpret_cast<uintptr_t>(other.Handler);
  return mine == theirs ? 0 : (mine < theirs ? -1 : 1);
}

// GFunc::Copy drops the refer list, so a copied handler that needs one must be given it again with
// SetReferList.
void CFunc::Copy(const CFunc& other) {
  if (this == &other) return;
  GFunc::Copy(other);
  Handler = other.Handler;
}

void CFunc::_Clear() {
  GFunc::_Clear();
  // As in VFunc, nothing of the CFunc may be used after the rebuild.
  RebuildAsDump();
}
