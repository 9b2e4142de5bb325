// TypeLibObjects.h: the COM objects that show a library model: one library
// object (ITypeLib, and ICreateTypeLib while it is being built) and one
// type object per type and view (ITypeInfo, and ICreateTypeInfo for the
// type as it was created).
//
// The library owns its type objects, and they share its reference count:
// a reference to any type keeps the whole library alive, and the last
// Release of any of them frees everything at once, so there is no cycle to
// break. A dual interface has two type objects: the view of its declared
// kind and the other one (a TKIND_DISPATCH view listing the inherited
// IUnknown/IDispatch functions too, and the TKIND_INTERFACE view that its
// GetRefTypeOfImplType(-1) leads to). One recursive mutex per library guards
// the model, since calls arrive on the threads of local-server connections.
#ifndef ZELK_PLATFORM_COM_TYPELIB_TYPELIBOBJECTS_H
#define ZELK_PLATFORM_COM_TYPELIB_TYPELIBOBJECTS_H

#include "com/typelib/TypeLibModel.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zk {
namespace typelib {

class TypeLib;

// The HREFTYPE a dual interface's dispatch view answers for impl type -1.
inline constexpr HREFTYPE kDualInterfaceRef = 0xFFFFFFFEu;

class TypeInfo final : public ITypeInfo, public ICreateTypeInfo {
 public:
  TypeInfo(TypeLib* lib, UINT index, bool asDispatch) : lib_(lib), index_(index), asDispatch_(asDispatch) {}

  UINT index() const { return index_; }
  // The TKIND_DISPATCH view (of a dual interface or a dispatch interface).
  bool asDispatch() const { return asDispatch_; }
  TypeLib* library() const { return lib_; }

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ITypeInfo
  HRESULT GetTypeAttr(TYPEATTR** ppTypeAttr) override;
  HRESULT GetTypeComp(ITypeComp** ppTComp) override;
  HRESULT GetFuncDesc(UINT index, FUNCDESC** ppFuncDesc) override;
  HRESULT GetVarDesc(UINT index, VARDESC** ppVarDesc) override;
  HRESULT GetNames(MEMBERID memid, BSTR* rgBstrNames, UINT cMaxNames, UINT* pcNames) override;
  HRESULT GetRefTypeOfImplType(UINT index, HREFTYPE* pRefType) override;
  HRESULT GetImplTypeFlags(UINT index, INT* pImplTypeFlags) override;
  HRESULT GetIDsOfNames(LPOLESTR* rgszNames, UINT cNames, MEMBERID* pMemId) override;
  HRESULT Invoke(PVOID pvInstance, MEMBERID memid, WORD wFlags, DISPPARAMS* pDispParams, VARIANT* pVarResult,
                 EXCEPINFO* pExcepInfo, UINT* puArgErr) override;
  HRESULT GetDocumentation(MEMBERID memid, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override;
  HRESULT GetDllEntry(MEMBERID memid, INVOKEKIND invKind, BSTR* pBstrDllName, BSTR* pBstrName,
                      WORD* pwOrdinal) override;
  HRESULT GetRefTypeInfo(HREFTYPE hRefType, ITypeInfo** ppTInfo) override;
  HRESULT AddressOfMember(MEMBERID memid, INVOKEKIND invKind, PVOID* ppv) override;
  HRESULT CreateInstance(IUnknown* pUnkOuter, REFIID riid, PVOID* ppvObj) override;
  HRESULT GetMops(MEMBERID memid, BSTR* pBstrMops) override;
  HRESULT GetContainingTypeLib(ITypeLib** ppTLib, UINT* pIndex) override;
  void ReleaseTypeAttr(TYPEATTR* pTypeAttr) override;
  void ReleaseFuncDesc(FUNCDESC* pFuncDesc) override;
  void ReleaseVarDesc(VARDESC* pVarDesc) override;

  // ICreateTypeInfo
  HRESULT SetGuid(REFGUID guid) override;
  HRESULT SetTypeFlags(UINT uTypeFlags) override;
  HRESULT SetDocString(LPOLESTR pStrDoc) override;
  HRESULT SetHelpContext(DWORD dwHelpContext) override;
  HRESULT SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) override;
  HRESULT AddRefTypeInfo(ITypeInfo* pTInfo, HREFTYPE* phRefType) override;
  HRESULT AddFuncDesc(UINT index, FUNCDESC* pFuncDesc) override;
  HRESULT AddImplType(UINT index, HREFTYPE hRefType) override;
  HRESULT SetImplTypeFlags(UINT index, INT implTypeFlags) override;
  HRESULT SetAlignment(WORD cbAlignment) override;
  HRESULT SetSchema(LPOLESTR pStrSchema) override;
  HRESULT AddVarDesc(UINT index, VARDESC* pVarDesc) override;
  HRESULT SetFuncAndParamNames(UINT index, LPOLESTR* rgszNames, UINT cNames) override;
  HRESULT SetVarName(UINT index, LPOLESTR szName) override;
  HRESULT SetTypeDescAlias(TYPEDESC* pTDescAlias) override;
  HRESULT DefineFuncAsDllEntry(UINT index, LPOLESTR szDllName, LPOLESTR szProcName) override;
  HRESULT SetFuncDocString(UINT index, LPOLESTR szDocString) override;
  HRESULT SetVarDocString(UINT index, LPOLESTR szDocString) override;
  HRESULT SetFuncHelpContext(UINT index, DWORD dwHelpContext) override;
  HRESULT SetVarHelpContext(UINT index, DWORD dwHelpContext) override;
  HRESULT SetMops(UINT index, BSTR bstrMops) override;
  HRESULT SetTypeIdldesc(IDLDESC* pIdlDesc) override;
  HRESULT LayOut() override;

  // The functions, kind and implemented types this view shows (a dual's
  // dispatch view lists the inherited functions first).
  std::vector<FuncModel> ShownFuncs();
  TYPEKIND ShownKind();
  std::vector<ImplType> ShownImpls();

 private:
  TypeModel& model();
  bool ShowsDualDispatch();
  HRESULT CheckRefs(const TypeSpec& levels);
  HRESULT CheckMemberName(const std::u16string& name, const FuncModel* self, const VarModel* selfVar);

  TypeLib* lib_;
  UINT index_;
  bool asDispatch_;
};

class TypeLib final : public ITypeLib, public ICreateTypeLib {
 public:
  // A library of the model; `savePath` is where SaveAllChanges writes (empty
  // for a library read from a file or made in memory).
  TypeLib(LibraryModel model, std::u16string savePath);

  std::recursive_mutex& mutex() { return mutex_; }
  LibraryModel& model() { return model_; }
  const std::u16string& savePath() const { return savePath_; }

  // The object of a type: its declared view, or the other one of a dual.
  TypeInfo* View(UINT index, bool asDispatch);
  // The object ITypeLib hands out for a type (the dispatch view of a dual).
  TypeInfo* Published(UINT index);
  // Resolves an HREFTYPE of the library to a type (a reference added).
  HRESULT Resolve(HREFTYPE href, ITypeInfo** out);
  // The HREFTYPE of a reference, adding it when new.
  HREFTYPE AddRef(const RefTarget& target, ITypeLib* library);
  // The HREFTYPE of a type given as an interface pointer (ours or another
  // library's), added when new.
  HRESULT RefOf(ITypeInfo* info, HREFTYPE* out);
  // The reference to the standard IDispatch (a dispatch view's base).
  HREFTYPE DispatchRef();
  // Lays out every type not yet laid out.
  HRESULT LayOutAll();
  // Takes the reference and keeps it for the library's life (the libraries
  // its references were resolved through).
  void Keep(ITypeLib* library);

  // IUnknown
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // ITypeLib
  UINT GetTypeInfoCount() override;
  HRESULT GetTypeInfo(UINT index, ITypeInfo** ppTInfo) override;
  HRESULT GetTypeInfoType(UINT index, TYPEKIND* pTKind) override;
  HRESULT GetTypeInfoOfGuid(REFGUID guid, ITypeInfo** ppTinfo) override;
  HRESULT GetLibAttr(TLIBATTR** ppTLibAttr) override;
  HRESULT GetTypeComp(ITypeComp** ppTComp) override;
  HRESULT GetDocumentation(INT index, BSTR* pBstrName, BSTR* pBstrDocString, DWORD* pdwHelpContext,
                           BSTR* pBstrHelpFile) override;
  HRESULT IsName(LPOLESTR szNameBuf, ULONG lHashVal, BOOL* pfName) override;
  HRESULT FindName(LPOLESTR szNameBuf, ULONG lHashVal, ITypeInfo** ppTInfo, MEMBERID* rgMemId,
                   USHORT* pcFound) override;
  void ReleaseTLibAttr(TLIBATTR* pTLibAttr) override;

  // ICreateTypeLib
  HRESULT CreateTypeInfo(LPOLESTR szName, TYPEKIND tkind, ICreateTypeInfo** ppCTInfo) override;
  HRESULT SetName(LPOLESTR szName) override;
  HRESULT SetVersion(WORD wMajorVerNum, WORD wMinorVerNum) override;
  HRESULT SetGuid(REFGUID guid) override;
  HRESULT SetDocString(LPOLESTR szDoc) override;
  HRESULT SetHelpFileName(LPOLESTR szHelpFileName) override;
  HRESULT SetHelpContext(DWORD dwHelpContext) override;
  HRESULT SetLcid(LCID lcid) override;
  HRESULT SetLibFlags(UINT uLibFlags) override;
  HRESULT SaveAllChanges() override;

 private:
  ~TypeLib();
  void EnsureObjects(UINT count);
  HRESULT ResolveExternal(const RefTarget& target, ITypeInfo** out);

  std::atomic<ULONG> refs_{1};
  std::recursive_mutex mutex_;
  LibraryModel model_;
  std::u16string savePath_;
  std::vector<std::unique_ptr<TypeInfo>> declared_;
  std::vector<std::unique_ptr<TypeInfo>> other_;
  std::vector<ITypeLib*> kept_;
};

// Our own objects among interface pointers (a reference added), or null.
TypeInfo* OwnTypeInfo(ITypeInfo* info);
TypeLib* OwnTypeLib(ITypeLib* lib);

// A new library object over the model (one reference).
TypeLib* NewTypeLib(LibraryModel model, std::u16string savePath);

// A library another one refers to, by GUID and version (the built-in
// standard library when it is not registered).
HRESULT LoadReferencedLibrary(REFGUID guid, WORD major, WORD minor, LCID lcid, ITypeLib** out);

// Lays out a type of the library: virtual-table offsets, sizes, member ids
// (TypeLayout.cpp).
HRESULT LayOutType(TypeLib* lib, UINT index, int depth);
// The functions a dual interface's dispatch view inherits (those of
// IUnknown and IDispatch, and of any interface between), with their
// references imported into the library.
std::vector<FuncModel> InheritedFuncs(TypeLib* lib, UINT index);

// The built-in standard library (IUnknown, IDispatch), a reference added,
// and the version it has.
inline constexpr WORD kStdOleMajor = 1;
inline constexpr WORD kStdOleMinor = 0;
HRESULT StandardLibrary(ITypeLib** out);

}  // namespace typelib
}  // namespace zk

#endif
