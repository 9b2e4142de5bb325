// The property tables of IPictureDisp and IFontDisp and the small type
// description served from them.
#include "StdDispatch.h"

#include <string.h>

#include <atomic>
#include <new>

namespace zkcom {

namespace {

// Each entry pairs a member name with its dispatch ID. DispIdsOfNames searches by name, MemberOf
// by ID. Names must stay plain ASCII, since SameName rejects any other text.
const DispMember kPictureMembers[] = {
    {"Handle", DISPID_PICT_HANDLE}, {"hPal", DISPID_PICT_HPAL},     {"Type", DISPID_PICT_TYPE},
    {"Width", DISPID_PICT_WIDTH},   {"Height", DISPID_PICT_HEIGHT}, {"Render", DISPID_PICT_RENDER},
};

const DispMember kFontMembers[] = {
    {"Name", DISPID_FONT_NAME},     {"Size", DISPID_FONT_SIZE},           {"Bold", DISPID_FONT_BOLD},
    {"Italic", DISPID_FONT_ITALIC}, {"Underline", DISPID_FONT_UNDER},     {"Strikethrough", DISPID_FONT_STRIKE},
    {"Weight", DISPID_FONT_WEIGHT}, {"Charset", DISPID_FONT_CHARSET},
};

// ASCII names against UTF-16 text, without case; false for any unit
// outside ASCII.
bool SameName(const char* name, const OLECHAR* text) {
  if (!text) return false;
  for (;; ++name, ++text) {
    const OLECHAR unit = *text;
    // This test must come before the narrowing cast: U+0148 cut to eight bits is 0x48, the letter
    // H, and would wrongly match.
    if (unit >= 0x80) return false;
    char a = *name, b = static_cast<char>(unit);
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
    // Both strings end at the same unit here. If one were shorter, its null would already have
    // differed from the other's letter: "Bol" against "Bold" fails at the fourth step.
    if (!a) return true;
  }
}

BSTR AsciiToBstr(const char* text) {
  const UINT n = static_cast<UINT>(strlen(text));
  // With a null source, SysAllocStringLen reserves n units plus the terminating null but leaves
  // the n units unset, so the loop below must fill each one. The caller frees the result with
  // SysFreeString.
  BSTR out = SysAllocStringLen(nullptr, n);
  if (!out) return nullptr;
  for (UINT i = 0; i < n; ++i) out[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
  return out;
}

const DispMember* MemberOf(const DispTable& table, MEMBERID id) {
  for (UINT i = 0; i < table.count; ++i)
    if (table.members[i].id == id) return &table.members[i];
  return nullptr;
}

// A minimal type description backed by a DispTable. It answers for the interface's identity,
// member names and IDs, and refuses function and variable descriptions. It keeps a reference to
// the table rather than a copy, so the table must outlive it.
class DispTypeInfo final : public ITypeInfo {
 public:
  explicit DispTypeInfo(const DispTable& table) : table_(table) {}

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ITypeInfo) {
      *out = static_cast<ITypeInfo*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is taken into a local because refs_ cannot be read once the object is deleted.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetTypeAttr(TYPEATTR** out) override {
    if (!out) return E_POINTER;
    // The parentheses zero every field not set below. The caller gives the block back through
    // ReleaseTypeAttr, which deletes it.
    TYPEATTR* attr = new (std::nothrow) TYPEATTR();
    if (!attr) return E_OUTOFMEMORY;
    attr->guid = *table_.iid;
    attr->lcid = LOCALE_ENGLISH_US;
    attr->memidConstructor = DISPID_UNKNOWN;
    attr->memidDestructor = DISPID_UNKNOWN;
    attr->typekind = TKIND_DISPATCH;
    // Zero counts agree with GetFuncDesc and GetVarDesc, which refuse every index.
    attr->cFuncs = 0;
    attr->cVars = 0;
    // Three IUnknown slots and four more of IDispatch, at four bytes each, make 28.
    attr->cbSizeVft = 7 * 4;  // the IDispatch slots
    attr->cbAlignment = 4;
    attr->wTypeFlags = TYPEFLAG_FDISPATCHABLE;
    attr->wMajorVerNum = 1;
    *out = attr;
    return S_OK;
  }
  HRESULT GetTypeComp(ITypeComp** out) override { return Refuse(out); }
  HRESULT GetFuncDesc(UINT, FUNCDESC** out) override { return Refuse(out); }
  HRESULT GetVarDesc(UINT, VARDESC** out) override { return Refuse(out); }
  HRESULT GetNames(MEMBERID id, BSTR* names, UINT max, UINT* count) override {
    if (!names || !count) return E_POINTER;
    *count = 0;
    const DispMember* member = MemberOf(table_, id);
    if (!member) return TYPE_E_ELEMENTNOTFOUND;
    // With no room for a name, a known ID still succeeds, with a count of 0 and the array
    // untouched.
    if (max == 0) return S_OK;
    names[0] = AsciiToBstr(member->name);
    if (!names[0]) return E_OUTOFMEMORY;
    *count = 1;
    return S_OK;
  }
  HRESULT GetRefTypeOfImplType(UINT, HREFTYPE*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetImplTypeFlags(UINT, INT*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
    return DispIdsOfNames(table_, names, count, ids);
  }
  HRESULT Invoke(PVOID, MEMBERID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
  HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, DWORD* context, BSTR* helpFile) override {
    const char* text = nullptr;
    // DISPID_UNKNOWN has the value of MEMBERID_NIL, by which a caller asks about the type itself
    // rather than one of its members.
    if (id == DISPID_UNKNOWN) {
      text = table_.interfaceName;
    } else if (const DispMember* member = MemberOf(table_, id)) {
      text = member->name;
    } else {
      return TYPE_E_ELEMENTNOTFOUND;
    }
    // Each output is optional. The name is allocated first, so a failure here leaves the other
    // outputs unwritten.
    if (name && !(*name = AsciiToBstr(text))) return E_OUTOFMEMORY;
    if (doc) *doc = nullptr;
    if (context) *context = 0;
    if (helpFile) *helpFile = nullptr;
    return S_OK;
  }
  HRESULT GetDllEntry(MEMBERID, INVOKEKIND, BSTR*, BSTR*, WORD*) override { return TYPE_E_ELEMENTNOTFOUND; }
  HRESULT GetRefTypeInfo(HREFTYPE, ITypeInfo** out) override { return Refuse(out); }
  HRESULT AddressOfMember(MEMBERID, INVOKEKIND, PVOID* out) override { return Refuse(out); }
  HRESULT CreateInstance(IUnknown*, REFIID, PVOID* out) override { return Refuse(out); }
  HRESULT GetMops(MEMBERID, BSTR* out) override { return Refuse(out); }
  HRESULT GetContainingTypeLib(ITypeLib** out, UINT* index) override {
    if (index) *index = 0;
    return Refuse(out);
  }
  void ReleaseTypeAttr(TYPEATTR* attr) override { delete attr; }
  // Nothing to free, as GetFuncDesc never hands out a description; the same holds for variables
  // below.
  void ReleaseFuncDesc(FUNCDESC*) override {}
  void ReleaseVarDesc(VARDESC*) override {}

 private:
  // Clears the caller's pointer, if there is one, so that a refused call leaves no stale value
  // behind.
  template <class T>
  static HRESULT Refuse(T** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
  }

  const DispTable& table_;
  // Starts at one, the reference that belongs to whoever created the object.
  std::atomic<ULONG> refs_{1};
};

}  // namespace

// The count is derived from the array, so a member added to kPictureMembers is picked up without a
// change here.
const DispTable kPictureDispTable = {&IID_IPictureDisp, "IPictureDisp", kPictureMembers,
                                     sizeof(kPictureMembers) / sizeof(kPictureMembers[0])};
const DispTable kFontDispTable = {&IID_IFontDisp, "IFontDisp", kFontMembers,
                                  sizeof(kFontMembers) / sizeof(kFontMembers[0])};

// Only the first name is looked up as a member; later ones would be argument names, which the
// tables do not hold. Asking for "Render" and "x" gives DISPID_PICT_RENDER and DISPID_UNKNOWN,
// with DISP_E_UNKNOWNNAME as the result. The loop goes on after a miss so that every ID is filled
// in.
HRESULT DispIdsOfNames(const DispTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  HRESULT hr = S_OK;
  for (UINT n = 0; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    if (n == 0) {
      for (UINT i = 0; i < table.count; ++i)
        if (SameName(table.members[i].name, names[0])) ids[0] = table.members[i].id;
    }
    if (ids[n] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
  }
  return hr;
}

ITypeInfo* NewDispTypeInfo(const DispTable& table) {
  // The full description is the one of the picture and font library; the
  // table's own stands in only when that library cannot be had.
  ITypeLib* library = nullptr;
  if (SUCCEEDED(LoadTypeLib(u"olepro32.dll", &library)) && library) {
    ITypeInfo* info = nullptr;
    const HRESULT hr = library->GetTypeInfoOfGuid(*table.iid, &info);
    // The library is released before the look-up is judged, so both outcomes give its reference
    // back.
    library->Release();
    if (SUCCEEDED(hr) && info) return info;
  }
  return new (std::nothrow) DispTypeInfo(table);
}

// Converts the single value of a property put to the type the property wants. On success the
// caller owns the contents of out and must clear it.
HRESULT PutArgument(DISPPARAMS* params, VARTYPE vt, VARIANT* out, UINT* argErr) {
  if (!params || params->cArgs != 1 || !params->rgvarg) return DISP_E_BADPARAMCOUNT;
  // The value may come unnamed or under DISPID_PROPERTYPUT; any other named argument is refused.
  if (params->cNamedArgs > 1 ||
      (params->cNamedArgs == 1 && (!params->rgdispidNamedArgs || params->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)))
    return DISP_E_PARAMNOTFOUND;
  // VariantChangeType clears its destination first, so an uninitialised variant would have garbage
  // freed as if it were a value.
  VariantInit(out);
  const HRESULT hr = VariantChangeType(out, &params->rgvarg[0], 0, vt);
  // The only argument sits at index 0 of rgvarg. The index is written only when the conversion
  // fails.
  if (FAILED(hr) && argErr) *argErr = 0;
  return hr;
}

}  // namespace zkcom
