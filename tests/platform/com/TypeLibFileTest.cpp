// The type-library file: saved and loaded back unchanged (texts included),
// replaced whole, and refused when damaged, truncated or hostile.
#include "TypeLibSupport.h"

#include "com/typelib/TypeLibFile.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace {

using namespace tlbtest;
using zk::typelib::LibraryModel;
using zk::typelib::ReadLibrary;
using zk::typelib::WriteLibrary;

// Binary mode keeps the CR, LF and 0x1A bytes of the file signature as they are. A file that
// cannot be opened gives an empty vector, which the size check of a caller has to catch.
std::vector<BYTE> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Drops any earlier content, so an empty vector leaves a file of zero bytes, as one of the tests
// below needs.
void WriteAll(const std::string& path, const std::vector<BYTE>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The 32-bit FNV-1a hash: xor with the byte first, then multiply, wrapping at 32 bits. It must
// agree with the reader's checksum, or each resealed file would be refused for its checksum and
// not for the defect under test.
uint32_t Fnv(const BYTE* data, size_t size) {
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
  return h;
}

// Writes the low byte first: 0x11223344 becomes 44 33 22 11. The four bytes from at onwards must
// already exist, as the vector is not grown.
void Put32(std::vector<BYTE>* bytes, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*bytes)[at + i] = BYTE(v >> (8 * i));
}

// Makes the checksum right again after a change to the body.
void Reseal(std::vector<BYTE>* bytes) {
  // The length at offset 12 must follow the body as well, because one test appends a byte. The
  // checksum at offset 16 covers only the bytes behind the header.
  Put32(bytes, 12, uint32_t(bytes->size() - zk::typelib::kTypeLibHeaderSize));
  Put32(bytes, 16, Fnv(bytes->data() + zk::typelib::kTypeLibHeaderSize,
                       bytes->size() - zk::typelib::kTypeLibHeaderSize));
}

// Texts a script declaration must receive unchanged.
const char16_t kHostileDoc[] = u"ends a comment **/ here; \"quoted\" and 'single'\r\nsecond line\n\x00e9\x4e2d";

// Leaves the library saved under path_, which is test.tlb in folder_. The tests then open that
// file afresh or read its bytes, so what they check has been through the writer. The types keep
// the order of creation: IApp, AppEvents, Greeting, App.
class TypeLibFile : public BuilderTest {
 protected:
  // A dual interface (with a reference to the standard IDispatch), a
  // dispatch interface, an enumeration with a text constant, a coclass.
  void BuildAndSave() {
    ITypeInfo* dispatch = StandardDispatch();
    ICreateTypeInfo* app = NewType(u"IApp", TKIND_INTERFACE, 0x700);
    HREFTYPE href = 0;
    ASSERT_EQ(app->AddRefTypeInfo(dispatch, &href), S_OK);
    ASSERT_EQ(app->AddImplType(0, href), S_OK);
    ASSERT_EQ(app->SetTypeFlags(TYPEFLAG_FDUAL), S_OK);
    ASSERT_EQ(app->SetDocString(W(kHostileDoc)), S_OK);
    // Covers the three forms of parameter the file has to keep: a plain one, an optional one, and
    // a pointer with its inner type and the retval flag.
    ASSERT_EQ(AddFunction(app, 0, 1, FUNC_PUREVIRTUAL, INVOKE_FUNC, u"Add", VT_HRESULT,
                          {{u"a", VT_I4}, {u"b", VT_R8, PARAMFLAG_FIN | PARAMFLAG_FOPT},
                           {u"sum", VT_PTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, VT_R8}}),
              S_OK);
    ASSERT_EQ(app->SetFuncDocString(0, W(u"\"q\" **/ x")), S_OK);
    // Addresses the function by index 0; the loaded library is later asked for the same context by
    // member id 1.
    ASSERT_EQ(app->SetFuncHelpContext(0, 42), S_OK);
    ASSERT_EQ(app->LayOut(), S_OK);

    ICreateTypeInfo* events = NewType(u"AppEvents", TKIND_DISPATCH, 0x701);
    ASSERT_EQ(AddFunction(events, 0, 1, FUNC_DISPATCH, INVOKE_FUNC, u"Changed", VT_VOID,
                          {{u"cancel", VT_PTR, PARAMFLAG_FIN | PARAMFLAG_FOUT, VT_BOOL}}),
              S_OK);
    ASSERT_EQ(events->LayOut(), S_OK);

    ICreateTypeInfo* constants = NewType(u"Greeting", TKIND_ENUM, 0x702);
    VARIANT text;
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"say \"hi\"\r\n**/");
    VARDESC d{};
    d.memid = MEMBERID_NIL;
    d.varkind = VAR_CONST;
    d.lpvarValue = &text;
    d.elemdescVar.tdesc.vt = VT_BSTR;
    ASSERT_EQ(constants->AddVarDesc(0, &d), S_OK);
    // The builder must have copied the value in AddVarDesc, for the string is freed here, long
    // before the library is saved.
    VariantClear(&text);
    ASSERT_EQ(constants->SetVarName(0, W(u"Hello")), S_OK);

    ICreateTypeInfo* coclass = NewType(u"App", TKIND_COCLASS, 0x703);
    ICreateTypeInfo* parts[] = {app, events};
    const INT flags[] = {IMPLTYPEFLAG_FDEFAULT, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE};
    for (UINT i = 0; i < 2; ++i) {
      ITypeInfo* part = AsTypeInfo(parts[i]);
      ASSERT_EQ(coclass->AddRefTypeInfo(part, &href), S_OK);
      part->Release();
      ASSERT_EQ(coclass->AddImplType(i, href), S_OK);
      ASSERT_EQ(coclass->SetImplTypeFlags(i, flags[i]), S_OK);
    }
    // From here the library alone keeps its types alive. The enumeration and the coclass have not
    // been laid out yet and rely on the save to do it.
    for (ICreateTypeInfo* c : {app, events, constants, coclass}) c->Release();
    dispatch->Release();
    ASSERT_EQ(create_->SaveAllChanges(), S_OK);  // lays out what was not laid out
  }
};

// Walks the loaded library type by type. It checks what could be lost on the way through the file:
// texts with quotes, line breaks and comment ends, parameter flags, pointer levels, constants, and
// references inside and outside the library.
TEST_F(TypeLibFile, SavedLibraryLoadsBackWithTheSameTypesAndTexts) {
  BuildAndSave();
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadTypeLib(path_.c_str(), &lib), S_OK);
  ASSERT_EQ(lib->GetTypeInfoCount(), 4u);
  // ICreateTypeLib belongs to the library being built, not to a loaded one.
  ICreateTypeLib* create = nullptr;
  EXPECT_EQ(lib->QueryInterface(IID_ICreateTypeLib, reinterpret_cast<void**>(&create)), E_NOINTERFACE);

  BSTR name = nullptr, doc = nullptr, help = nullptr;
  DWORD context = 0;
  ASSERT_EQ(lib->GetDocumentation(-1, &name, &doc, &context, &help), S_OK);
  EXPECT_EQ(Text(name), u"ZelkTest");
  EXPECT_EQ(Text(doc), u"Zelk test Type Library");
  EXPECT_EQ(Text(help), u"ztest.hlp");
  EXPECT_EQ(context, 77u);

  // The first entry was created as an interface but is dual, so the loaded library must still
  // publish its dispatch view.
  const TYPEKIND kinds[] = {TKIND_DISPATCH, TKIND_DISPATCH, TKIND_ENUM, TKIND_COCLASS};
  for (UINT i = 0; i < 4; ++i) {
    TYPEKIND kind = TKIND_MAX;
    EXPECT_EQ(lib->GetTypeInfoType(i, &kind), S_OK);
    EXPECT_EQ(kind, kinds[i]) << i;
  }

  ITypeInfo* app = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(0, &app), S_OK);
  ASSERT_EQ(app->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"IApp");
  // The length is passed explicitly, less one for the terminating zero, so the whole text is
  // compared.
  EXPECT_EQ(Text(doc), std::u16string(kHostileDoc, std::size(kHostileDoc) - 1));
  ASSERT_EQ(app->GetDocumentation(1, &name, &doc, &context, nullptr), S_OK);
  EXPECT_EQ(Text(name), u"Add");
  EXPECT_EQ(Text(doc), u"\"q\" **/ x");
  EXPECT_EQ(context, 42u);
  EXPECT_EQ(Names(app, 1), (std::vector<std::u16string>{u"Add", u"a", u"b", u"sum"}));
  // The reference to the standard library's IDispatch resolves after loading.
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(app->GetTypeAttr(&attr), S_OK);
  // Seven functions inherited from IDispatch plus Add. The inherited ones can be counted only if
  // the reference to the standard library was resolved.
  EXPECT_EQ(attr->cFuncs, 8);
  app->ReleaseTypeAttr(attr);
  HREFTYPE href = 0;
  ITypeInfo* vtable = nullptr;
  ASSERT_EQ(app->GetRefTypeOfImplType(UINT(-1), &href), S_OK);
  ASSERT_EQ(app->GetRefTypeInfo(href, &vtable), S_OK);
  FUNCDESC* add = nullptr;
  ASSERT_EQ(vtable->GetFuncDesc(0, &add), S_OK);
  // The first slot after the seven of IDispatch, 7 * 4.
  EXPECT_EQ(add->oVft, 28);
  ASSERT_EQ(add->cParams, 3);
  EXPECT_EQ(add->lprgelemdescParam[1].paramdesc.wParamFlags, PARAMFLAG_FIN | PARAMFLAG_FOPT);
  EXPECT_EQ(add->lprgelemdescParam[2].tdesc.lptdesc->vt, VT_R8);
  vtable->ReleaseFuncDesc(add);
  ITypeInfo* base = nullptr;
  // Index 0 of the vtable view is its real base, unlike the -1 used above to change views.
  ASSERT_EQ(vtable->GetRefTypeOfImplType(0, &href), S_OK);
  ASSERT_EQ(vtable->GetRefTypeInfo(href, &base), S_OK);
  EXPECT_EQ(TypeName(base), u"IDispatch");
  base->Release();
  vtable->Release();
  app->Release();

  ITypeInfo* greeting = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(2, &greeting), S_OK);
  VARDESC* hello = nullptr;
  ASSERT_EQ(greeting->GetVarDesc(0, &hello), S_OK);
  // Must hold before bstrVal is read, since the VARIANT is a union.
  ASSERT_EQ(hello->lpvarValue->vt, VT_BSTR);
  EXPECT_EQ(std::u16string(hello->lpvarValue->bstrVal), u"say \"hi\"\r\n**/");
  greeting->ReleaseVarDesc(hello);
  greeting->Release();

  ITypeInfo* coclass = nullptr;
  ASSERT_EQ(lib->GetTypeInfo(3, &coclass), S_OK);
  INT flags = 0;
  EXPECT_EQ(coclass->GetImplTypeFlags(1, &flags), S_OK);
  EXPECT_EQ(flags, IMPLTYPEFLAG_FDEFAULT | IMPLTYPEFLAG_FSOURCE);
  ITypeInfo* source = nullptr;
  ASSERT_EQ(coclass->GetRefTypeOfImplType(1, &href), S_OK);
  ASSERT_EQ(coclass->GetRefTypeInfo(href, &source), S_OK);
  EXPECT_EQ(TypeName(source), u"AppEvents");
  source->Release();
  coclass->Release();
  lib->Release();
}

TEST_F(TypeLibFile, SavingReplacesTheWholeFileAndLeavesNoScratchFile) {
  // The old file is much longer than the new one. A save that only overwrote its beginning would
  // leave the size at 100000 and the 0xEE bytes at the end.
  WriteAll(folder_ / "test.tlb", std::vector<BYTE>(100000, 0xEE));
  BuildAndSave();
  std::vector<BYTE> saved = ReadAll(folder_ / "test.tlb");
  ASSERT_GT(saved.size(), zk::typelib::kTypeLibHeaderSize);
  EXPECT_LT(saved.size(), 100000u);
  // The length 8 is given for both strings, so the control bytes CR, LF and 0x1A of the signature
  // take part in the comparison.
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 8), std::string("ZKTLB\r\n\x1a", 8));
  struct stat st;
  EXPECT_NE(stat((folder_ / "test.tlb.new").c_str(), &st), 0);
  // Saving into a folder that does not exist fails and says so.
  ICreateTypeLib* lost = nullptr;
  std::u16string nowhere = Wide(folder_ / "missing/x.tlb");
  // Creating the library succeeds although the folder is missing; the path matters only when the
  // library is saved.
  ASSERT_EQ(CreateTypeLib(SYS_WIN32, nowhere.c_str(), &lost), S_OK);
  EXPECT_EQ(lost->SaveAllChanges(), TYPE_E_IOERROR);
  lost->Release();
}

TEST_F(TypeLibFile, EveryTruncationAndDamagedHeaderIsRefused) {
  BuildAndSave();
  const std::vector<BYTE> good = ReadAll(folder_ / "test.tlb");
  LibraryModel model;
  ASSERT_EQ(ReadLibrary(good.data(), good.size(), &model), S_OK);
  // Tries each length from 0 to one byte short of the whole. A prefix with an intact signature
  // still counts as damaged data, not as an unknown format.
  for (size_t size = 0; size < good.size(); ++size)
    ASSERT_EQ(ReadLibrary(good.data(), size, &model), TYPE_E_INVDATAREAD) << size;

  struct Case {
    const char* what;
    size_t at;
    // A mask for xor, not the new byte. Being nonzero, it changes the byte whatever it was: 'X' on
    // the 'Z' of the signature gives 0x58 ^ 0x5A = 0x02.
    BYTE value;
    HRESULT expected;
  };
  const Case cases[] = {
      {"magic", 0, 'X', TYPE_E_UNSUPFORMAT},
      {"version", 8, 2, TYPE_E_UNSUPFORMAT},
      {"flags", 10, 1, TYPE_E_UNSUPFORMAT},
      {"length", 12, 0xFF, TYPE_E_INVDATAREAD},
      {"checksum", 16, 0x5A, TYPE_E_INVDATAREAD},
      {"body", good.size() / 2, 0xA5, TYPE_E_INVDATAREAD},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> bad = good;
    bad[c.at] ^= c.value;
    EXPECT_EQ(ReadLibrary(bad.data(), bad.size(), &model), c.expected) << c.what;
  }
  // Through LoadTypeLib: a damaged file, an empty file and a text file.
  std::vector<BYTE> bad = good;
  // Flips one bit in the last byte of the body and does not reseal, so the checksum no longer
  // fits.
  bad.back() ^= 1;
  WriteAll(folder_ / "bad.tlb", bad);
  WriteAll(folder_ / "empty.tlb", {});
  WriteAll(folder_ / "text.tlb", {'h', 'e', 'l', 'l', 'o', '\n'});
  const std::pair<const char*, HRESULT> files[] = {
      {"bad.tlb", TYPE_E_INVDATAREAD}, {"empty.tlb", TYPE_E_UNSUPFORMAT}, {"text.tlb", TYPE_E_UNSUPFORMAT}};
  for (const auto& f : files) {
    // Starts from a pointer that is not null and is never followed, to prove that a failed load
    // sets the result to null.
    ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
    std::u16string path = Wide(folder_ / f.first);
    EXPECT_EQ(LoadTypeLib(path.c_str(), &lib), f.second) << f.first;
    EXPECT_EQ(lib, nullptr);
  }
  ITypeLib* lib = nullptr;
  std::u16string missing = Wide(folder_ / "missing.tlb");
  // A file that is not there has its own error code, apart from the two for unusable content.
  EXPECT_EQ(LoadTypeLib(missing.c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
}

// The defects here sit behind a correct length and checksum, so the reader gets past the header
// and has to refuse them by checking each count, index and kind in the body.
TEST_F(TypeLibFile, HostileCountsAndReferencesAreRefusedWithoutAllocating) {
  BuildAndSave();
  LibraryModel good;
  std::vector<BYTE> bytes = ReadAll(folder_ / "test.tlb");
  ASSERT_EQ(ReadLibrary(bytes.data(), bytes.size(), &good), S_OK);

  // The first body field is the library name's length: 4 billion units.
  std::vector<BYTE> huge = bytes;
  // Without the Reseal that follows, the checksum would already refuse the file and the length
  // would not be tested at all.
  Put32(&huge, zk::typelib::kTypeLibHeaderSize, 0xFFFFFFFFu);
  Reseal(&huge);
  LibraryModel model;
  EXPECT_EQ(ReadLibrary(huge.data(), huge.size(), &model), TYPE_E_INVDATAREAD);
  // Bytes behind the last type.
  std::vector<BYTE> longer = bytes;
  longer.push_back(0);
  Reseal(&longer);
  EXPECT_EQ(ReadLibrary(longer.data(), longer.size(), &model), TYPE_E_INVDATAREAD);

  // Models the builder never makes, written and read back.
  struct Case {
    const char* what;
    // A plain function pointer is enough, as the lambdas below capture nothing and change only the
    // model they are given.
    void (*spoil)(LibraryModel*);
  };
  // types[0] is IApp and types[2] the enumeration. Its function Add has three parameters and so at
  // most four names, its own included; nine names or nine optional parameters are therefore too
  // many.
  const Case cases[] = {
      {"reference beyond the table",
       [](LibraryModel* m) {
         m->types[0].funcs[0].params[0].type = {zk::typelib::TypeLevel{VT_USERDEFINED, 999, {}}};
       }},
      {"local reference beyond the types", [](LibraryModel* m) { m->refs[0].local = true, m->refs[0].index = 50; }},
      {"unknown type kind", [](LibraryModel* m) { m->types[0].kind = TYPEKIND(9); }},
      {"optional count beyond the parameters", [](LibraryModel* m) { m->types[0].funcs[0].cParamsOpt = 9; }},
      {"more names than parameters",
       [](LibraryModel* m) { m->types[0].funcs[0].names.resize(9, u"x"); }},
      {"pointer to nothing",
       [](LibraryModel* m) { m->types[0].funcs[0].params[0].type = {zk::typelib::TypeLevel{VT_PTR, 0, {}}}; }},
      {"two bases of an interface", [](LibraryModel* m) { m->types[0].impls.push_back(m->types[0].impls[0]); }},
      {"alignment of three", [](LibraryModel* m) { m->types[2].alignment = 3; }},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy of the good model, so that exactly one defect is present
    // and the refusal can be put down to it.
    LibraryModel spoilt = good;
    c.spoil(&spoilt);
    // The writer does not object to a spoilt model; it is the reader that has to find the defect.
    std::vector<BYTE> written = WriteLibrary(spoilt);
    EXPECT_EQ(ReadLibrary(written.data(), written.size(), &model), TYPE_E_INVDATAREAD) << c.what;
  }
  std::vector<BYTE> again = WriteLibrary(good);
  EXPECT_EQ(again, bytes);  // what was read writes back byte for byte
}

}  // namespace
