// OLE services: the advise holder, the data cache, the OleReg* look-ups,
// and creating, loading and saving embedded objects with a small fake
// embeddable object.
#include <windows.h>

#include "platform/winclip.h"
#include "platform/wincomactivate.h"
#include "platform/wincomole.h"
#include "platform/winglobal.h"
#include "platform/winmeta.h"
#include "platform/winreg.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "TestFiles.h"

namespace {

// Tests pass kClass to the API and write registry keys under kClassKey, so both must spell the
// same id. In the last field, bytes 0x80, 0x00 print as the group 8000 and the other six as
// 00000000C0DE. OleCreateFromFileFindsTheClassByExtension holds a further copy of the text form.
const CLSID kClass = {0x5A1C0DE0, 0x0002, 0x4000, {0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0xDE}};
const char kClassKey[] = "CLSID\\{5A1C0DE0-0002-4000-8000-00000000C0DE}";

// Writes the key's unnamed value, creating the key first if needed. A failed ASSERT here returns
// from this helper alone; the calling test is marked failed but keeps running.
void SetText(const std::string& path, const std::string& text) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS) << path;
  // The size counts the terminating NUL, as REG_SZ data should: "Hide" is stored as 5 bytes.
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           DWORD(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

class RegistryFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must run before the test's first registry or storage call. The folder is a member, so it
    // outlives TearDown, which unsets both variables while the folder object still exists.
    setenv("ZELK_WINDIR", windows_.Path().c_str(), 1);
    setenv("TMPDIR", windows_.Path().c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZELK_WINDIR");
    unsetenv("TMPDIR");
  }
  TempFolder windows_;
};

// Counts what it is told; optionally unadvises itself when closed.
class CountingSink : public IAdviseSink {
 public:
  // Starts at 1 for the test's own reference. Release only counts and never deletes, because sinks
  // live on the stack; a count back at 1 shows that each borrowed reference was returned.
  ULONG refs = 1;
  int saves = 0, closes = 0, renames = 0, viewChanges = 0;
  DWORD lastAspect = 0;
  IOleAdviseHolder* holder = nullptr;  // set: unadvise `cookie` on close
  DWORD cookie = 0;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IAdviseSink) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  void OnDataChange(FORMATETC*, STGMEDIUM*) override {}
  void OnViewChange(DWORD aspect, LONG) override {
    ++viewChanges;
    lastAspect = aspect;
  }
  void OnRename(IMoniker*) override { ++renames; }
  void OnSave() override { ++saves; }
  void OnClose() override {
    ++closes;
    // Runs inside the holder's own SendOnClose, so the holder has to cope with losing an entry
    // during its walk. A second close notice would also fail here, since the cookie is no longer
    // connected.
    if (holder) EXPECT_EQ(holder->Unadvise(cookie), S_OK);
  }
};

TEST(AdviseHolder, TellsEverySinkUntilUnadvised) {
  IOleAdviseHolder* holder = nullptr;
  ASSERT_EQ(CreateOleAdviseHolder(&holder), S_OK);
  CountingSink a, b;
  DWORD ca = 0, cb = 0;
  ASSERT_EQ(holder->Advise(&a, &ca), S_OK);
  ASSERT_EQ(holder->Advise(&b, &cb), S_OK);
  EXPECT_NE(ca, cb);
  // One reference is the test's, the second was taken by Advise.
  EXPECT_EQ(a.refs, 2u);
  b.holder = holder;  // b leaves while the holder tells it
  b.cookie = cb;

  EXPECT_EQ(holder->SendOnSave(), S_OK);
  EXPECT_EQ(holder->SendOnRename(nullptr), S_OK);
  EXPECT_EQ(holder->SendOnClose(), S_OK);
  // The second round tells the two sinks apart: a is still connected and reaches 2 closes, while b
  // left during the first round and stays at 1.
  EXPECT_EQ(holder->SendOnClose(), S_OK);
  EXPECT_EQ(a.saves, 1);
  EXPECT_EQ(a.renames, 1);
  EXPECT_EQ(a.closes, 2);
  EXPECT_EQ(b.closes, 1);
  EXPECT_EQ(b.refs, 1u);
  EXPECT_EQ(holder->Unadvise(cb), OLE_E_NOCONNECTION);

  IEnumSTATDATA* list = nullptr;
  ASSERT_EQ(holder->EnumAdvise(&list), S_OK);
  STATDATA d[2];
  ULONG n = 0;
  // Two entries are asked for and only a is left, so Next fills one, sets n to 1 and answers
  // S_FALSE.
  EXPECT_EQ(list->Next(2, d, &n), S_FALSE);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ(d[0].dwConnection, ca);
  EXPECT_EQ(d[0].pAdvSink, &a);
  // Next hands out the sink with a reference of its own. Without this Release, a.refs would end at
  // 2 instead of 1 below.
  d[0].pAdvSink->Release();
  list->Release();
  EXPECT_EQ(holder->Advise(nullptr, &cb), E_INVALIDARG);

  holder->Release();  // the holder lets its sinks go
  EXPECT_EQ(a.refs, 1u);
}

// A picture of `w` x `h` pixels at 96 dpi, a black square on white.
HENHMETAFILE Picture(int w, int h) {
  // The frame of an enhanced metafile is in hundredths of a millimetre, 2540 to the inch. At 96
  // dpi a width of 40 pixels becomes 1058 and a height of 20 becomes 529.
  RECT frame{0, 0, MulDiv(w, 2540, 96), MulDiv(h, 2540, 96)};
  HDC rec = CreateEnhMetaFileA(0, nullptr, &frame, nullptr);
  RECT all{0, 0, w, h};
  FillRect(rec, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
  // The square covers the middle half each way: for 40 x 20 it runs from 10, 5 to 30, 15. The
  // pixel checks in the cache test depend on this.
  RECT square{w / 4, h / 4, w * 3 / 4, h * 3 / 4};
  FillRect(rec, &square, HBRUSH(GetStockObject(BLACK_BRUSH)));
  // Closing ends the recording and gives the metafile to the caller, who must delete it or pass on
  // its ownership.
  return CloseEnhMetaFile(rec);
}

// Takes one cache through its life: entries are added while empty, drawing fails as blank, a
// picture arrives and is measured and drawn, copies are read back, and entries and sink are
// removed. The steps build on each other, so their order matters.
TEST(DataCache, CachesAndDrawsThePresentation) {
  IOleCache* cache = nullptr;
  ASSERT_EQ(CreateDataCache(nullptr, kClass, IID_IOleCache, reinterpret_cast<void**>(&cache)), S_OK);
  IViewObject2* view = nullptr;
  IDataObject* data = nullptr;
  ASSERT_EQ(cache->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(&view)), S_OK);
  ASSERT_EQ(cache->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);

  // Format 0 with TYMED_NULL asks for something drawable without naming a format. The enhanced
  // metafile set later fills this entry.
  FORMATETC draw = {0, nullptr, DVASPECT_CONTENT, -1, TYMED_NULL};
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  DWORD first = 0, again = 0, textConnection = 0;
  EXPECT_EQ(cache->Cache(&draw, ADVF_PRIMEFIRST, &first), S_OK);
  // Asking again for the same format makes no second entry; it answers with a success code and the
  // first connection number.
  EXPECT_EQ(cache->Cache(&draw, ADVF_PRIMEFIRST, &again), CACHE_S_SAMECACHE);
  EXPECT_EQ(again, first);
  // A success code despite its name: the entry is made and textConnection is valid, which the
  // later text round trip and Uncache rely on.
  EXPECT_EQ(cache->Cache(&text, 0, &textConnection), CACHE_S_FORMATETC_NOTSUPPORTED);
  FORMATETC badIndex = draw;
  // The other requests use -1, meaning the whole object; an index of 3 is refused.
  badIndex.lindex = 3;
  EXPECT_EQ(cache->Cache(&badIndex, 0, &again), DV_E_LINDEX);

  HDC dc = CreateCompatibleDC(0);
  HBITMAP bitmap = CreateBitmap(40, 20, 1, 32, nullptr);
  HGDIOBJ old = SelectObject(dc, bitmap);
  // A bitmap created without bits has undefined contents, so it is painted white before pixels are
  // compared.
  PatBlt(dc, 0, 0, 40, 20, WHITENESS);
  RECTL bounds{0, 0, 40, 20};
  SIZEL extent{1, 1};
  // Entries exist by now but hold no data, which is reported as OLE_E_BLANK rather than as a
  // missing format.
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0), OLE_E_BLANK);
  EXPECT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent), OLE_E_BLANK);

  CountingSink sink;
  EXPECT_EQ(view->SetAdvise(DVASPECT_CONTENT, 0, &sink), S_OK);
  FORMATETC picture = {CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
  STGMEDIUM medium{};
  medium.tymed = TYMED_ENHMF;
  medium.hEnhMetaFile = Picture(40, 20);
  // TRUE passes the metafile to the cache, so the test must not delete it. From here on
  // medium.hEnhMetaFile serves only as a value to compare with.
  ASSERT_EQ(cache->SetData(&picture, &medium, TRUE), S_OK);  // the cache owns it now
  EXPECT_EQ(sink.viewChanges, 1);
  EXPECT_EQ(sink.lastAspect, DWORD(DVASPECT_CONTENT));

  ASSERT_EQ(view->GetExtent(DVASPECT_CONTENT, -1, nullptr, &extent), S_OK);
  // The extent comes back in the same hundredths of a millimetre as the metafile's frame: 1058 x
  // 529.
  EXPECT_EQ(extent.cx, MulDiv(40, 2540, 96));
  EXPECT_EQ(extent.cy, MulDiv(20, 2540, 96));
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0), S_OK);
  // Point 20, 10 lies inside the black square (10 to 30 across, 5 to 15 down); point 2, 2 lies in
  // the white margin.
  EXPECT_EQ(GetPixel(dc, 20, 10), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(255, 255, 255));
  // The cached picture is for the content aspect, so it does not stand in for the icon aspect.
  EXPECT_EQ(view->Draw(DVASPECT_ICON, -1, nullptr, nullptr, 0, dc, &bounds, nullptr, nullptr, 0), OLE_E_BLANK);

  // The data is handed out as copies; what is not cached is not there.
  STGMEDIUM out{};
  ASSERT_EQ(data->GetData(&picture, &out), S_OK);
  EXPECT_EQ(out.tymed, DWORD(TYMED_ENHMF));
  EXPECT_NE(out.hEnhMetaFile, medium.hEnhMetaFile);
  // Frees the copy and resets tymed to TYMED_NULL, which lets the same variable be reused for the
  // next GetData.
  ReleaseStgMedium(&out);
  EXPECT_EQ(out.tymed, DWORD(TYMED_NULL));
  // Text has an entry without data and so is blank, whereas CF_DIB below has no entry at all and
  // gets DV_E_FORMATETC, for setting as well as for getting.
  EXPECT_EQ(data->GetData(&text, &out), OLE_E_BLANK);
  FORMATETC dib = {CF_DIB, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  EXPECT_EQ(data->GetData(&dib, &out), DV_E_FORMATETC);
  EXPECT_EQ(data->SetData(&dib, &out, FALSE), DV_E_FORMATETC);

  // Six bytes: the five letters and the terminating NUL that EXPECT_STREQ needs.
  HGLOBAL words = GlobalAlloc(GMEM_MOVEABLE, 6);
  std::memcpy(GlobalLock(words), "words", 6);
  GlobalUnlock(words);
  STGMEDIUM textMedium{};
  textMedium.tymed = TYMED_HGLOBAL;
  textMedium.hGlobal = words;
  ASSERT_EQ(data->SetData(&text, &textMedium, FALSE), S_OK);  // copied: the block stays the caller's
  // Freed before the data is read back, so the text found below can only come from the cache's own
  // copy.
  GlobalFree(words);
  ASSERT_EQ(data->GetData(&text, &out), S_OK);
  EXPECT_STREQ(static_cast<char*>(GlobalLock(out.hGlobal)), "words");
  GlobalUnlock(out.hGlobal);
  ReleaseStgMedium(&out);

  EXPECT_EQ(cache->Uncache(textConnection), S_OK);
  EXPECT_EQ(cache->Uncache(textConnection), OLE_E_NOCONNECTION);
  EXPECT_EQ(data->DAdvise(&text, 0, &sink, &again), OLE_E_ADVISENOTSUPPORTED);

  // A null sink ends the view connection and returns the reference the cache held, bringing
  // sink.refs back to 1.
  view->SetAdvise(DVASPECT_CONTENT, 0, nullptr);
  EXPECT_EQ(sink.refs, 1u);
  // The bitmap has to leave the device context before DeleteObject, since GDI does not delete a
  // bitmap that is still selected.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  data->Release();
  view->Release();
  cache->Release();
}

// An outer object that aggregates a data cache.
class Outer : public IUnknown {
 public:
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // Aggregation gives the pair one identity: IUnknown is answered by the outer object itself,
    // and other interfaces are passed to the inner one.
    if (riid == IID_IUnknown) {
      *out = this;
      AddRef();
      return S_OK;
    }
    return inner ? inner->QueryInterface(riid, out) : E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  IUnknown* inner = nullptr;
};

TEST(DataCache, AggregatedAnswersForTheOuterObject) {
  Outer outer;
  void* out = nullptr;
  // An aggregated object may be asked only for IUnknown at creation, because the outer object
  // needs the inner one's private IUnknown to control its lifetime.
  EXPECT_EQ(CreateDataCache(&outer, GUID_NULL, IID_IOleCache, &out), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CreateDataCache(&outer, GUID_NULL, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)), S_OK);
  IOleCache* cache = nullptr;
  ASSERT_EQ(outer.QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache)), S_OK);
  // Asking for IOleCache raised the outer count from 1 to 2, although the pointer belongs to the
  // inner object.
  EXPECT_EQ(outer.refs, 2u);  // the cache's references are the outer object's
  IUnknown* identity = nullptr;
  // Goes from the inner interface back to the outer object: the cache must not reveal its private
  // IUnknown here.
  ASSERT_EQ(cache->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, &outer);
  identity->Release();
  cache->Release();
  EXPECT_EQ(outer.refs, 1u);
  // Released last, after the interfaces obtained through it. This reference is the inner object's
  // own and does not show in outer.refs.
  outer.inner->Release();
}

using OleRegistryTest = RegistryFixture;

// The registry grows in stages, and each stage is checked before the next is written: no class
// key, a key with names only, then status bits, then verbs. Moving a SetText upwards would spoil
// the earlier checks.
TEST_F(OleRegistryTest, UserTypesVerbsAndMiscStatusFromTheClassKey) {
  const std::string key = kClassKey;
  LPOLESTR name = nullptr;
  // Starts as a nonzero value, so the later 0 proves that the call wrote it.
  DWORD status = 7;
  IEnumOLEVERB* verbs = nullptr;
  EXPECT_EQ(OleRegGetUserType(kClass, USERCLASSTYPE_FULL, &name), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(OleRegGetMiscStatus(kClass, DVASPECT_CONTENT, &status), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(OleRegEnumVerbs(kClass, &verbs), REGDB_E_CLASSNOTREG);

  SetText(key, "Zelk Test Document");
  // The subkey number is the form asked for: 2 is USERCLASSTYPE_SHORT. The full name comes from
  // the class key's own value.
  SetText(key + "\\AuxUserType\\2", "Document");
  EXPECT_EQ(OleRegGetMiscStatus(kClass, DVASPECT_CONTENT, &status), S_OK);
  EXPECT_EQ(status, 0u);  // none registered
  EXPECT_EQ(OleRegEnumVerbs(kClass, &verbs), OLEOBJ_E_NOVERBS);
  struct UserType {
    DWORD form;
    const char16_t* text;
  } types[] = {
      {USERCLASSTYPE_FULL, u"Zelk Test Document"},
      {USERCLASSTYPE_SHORT, u"Document"},
      {USERCLASSTYPE_APPNAME, u"Zelk Test Document"},  // none of its own: the full name
  };
  for (const UserType& t : types) {
    ASSERT_EQ(OleRegGetUserType(kClass, t.form, &name), S_OK);
    EXPECT_EQ(std::u16string(name), t.text);
    CoTaskMemFree(name);
  }
  // The forms run from 1 to 3, so 4 is out of range.
  EXPECT_EQ(OleRegGetUserType(kClass, 4, &name), E_INVALIDARG);

  // The plain value is the default and subkey 1 overrides it for DVASPECT_CONTENT, which is 1. The
  // icon aspect has no subkey and falls back to 131473.
  SetText(key + "\\MiscStatus", "131473");
  SetText(key + "\\MiscStatus\\1", "132497");
  struct Misc {
    DWORD aspect;
    DWORD status;
  } misc[] = {{DVASPECT_CONTENT, 132497}, {DVASPECT_ICON, 131473}};
  for (const Misc& m : misc) {
    EXPECT_EQ(OleRegGetMiscStatus(kClass, m.aspect, &status), S_OK);
    EXPECT_EQ(status, m.status) << m.aspect;
  }

  // Written as 1, 0, -3 but expected as -3, 0, 1, so the enumeration must sort by number. The key
  // named x is not a number and is left out.
  SetText(key + "\\Verb\\1", "&Open,0,2");
  // The name itself holds a comma, so the two numbers must be split off from the right: name
  // "&Edit, with commas", flags 0, attributes 2. "Hide" has no numbers and gets attributes 0.
  SetText(key + "\\Verb\\0", "&Edit, with commas,0,2");
  SetText(key + "\\Verb\\-3", "Hide");
  SetText(key + "\\Verb\\x", "not a verb number");
  ASSERT_EQ(OleRegEnumVerbs(kClass, &verbs), S_OK);
  OLEVERB got[5];
  ULONG n = 0;
  EXPECT_EQ(verbs->Next(5, got, &n), S_FALSE);
  ASSERT_EQ(n, 3u);
  struct Verb {
    LONG number;
    const char16_t* name;
    DWORD attributes;
  } expected[] = {{-3, u"Hide", 0}, {0, u"&Edit, with commas", 2}, {1, u"&Open", 2}};
  for (ULONG i = 0; i < n; ++i) {
    EXPECT_EQ(got[i].lVerb, expected[i].number);
    EXPECT_EQ(std::u16string(got[i].lpszVerbName), expected[i].name);
    EXPECT_EQ(got[i].grfAttribs, expected[i].attributes);
    // Each verb name is a separate allocation that passes to the caller with the structure.
    CoTaskMemFree(got[i].lpszVerbName);
  }
  verbs->Release();
}

// An embeddable object that writes down what is done to it, in order.
class FakeEmbeddable : public IOleObject, public IPersistStorage, public IPersistFile, public IRunnableObject {
 public:
  // Static because OleCreate and OleLoad make the object through the factory, so a test has to set
  // the answers beforehand and may read the log after the object is gone. EmbeddingTest::SetUp
  // resets these, except the live count, which its TearDown expects to be 0.
  static inline std::vector<std::string> log;
  static inline DWORD miscStatus = 0;
  static inline HRESULT miscAnswer = S_OK;
  static inline HRESULT initAnswer = S_OK;
  static inline int live = 0;

  FakeEmbeddable() { ++live; }
  ULONG refs = 1;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    // IUnknown is reachable through several bases, so a cast must pick one, and it must be the
    // same one each time to keep the object's identity. IOleCache goes to the separate cache,
    // which exists only once InitNew has run.
    if (riid == IID_IUnknown || riid == IID_IOleObject) *out = static_cast<IOleObject*>(this);
    else if (riid == IID_IPersistStorage || riid == IID_IPersist) *out = static_cast<IPersistStorage*>(this);
    else if (riid == IID_IPersistFile) *out = static_cast<IPersistFile*>(this);
    else if (riid == IID_IRunnableObject) *out = static_cast<IRunnableObject*>(this);
    else if (riid == IID_IOleCache && cache_) return cache_->QueryInterface(riid, out);
    else return E_NOINTERFACE;
    // Reached only when the pointer is to this object; the cache's QueryInterface counts its own
    // reference.
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override {
    // The count is copied first because the member no longer exists after delete this.
    ULONG left = --refs;
    if (left == 0) {
      if (site_) site_->Release();
      if (cache_) cache_->Release();
      --live;
      delete this;
    }
    return left;
  }
  // IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    log.push_back(site ? "SetClientSite" : "SetClientSite(null)");
    // The new site is referenced before the old one is released, so setting the same site twice
    // cannot drop its last reference in between.
    if (site) site->AddRef();
    if (site_) site_->Release();
    site_ = site;
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT Close(DWORD how) override {
    // The save option becomes part of the entry: OLECLOSE_NOSAVE, which is 1, is logged as
    // "Close1".
    log.push_back("Close" + std::to_string(how));
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(IDataObject*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
  HRESULT DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override { return S_OK; }
  HRESULT EnumVerbs(IEnumOLEVERB**) override { return OLE_S_USEREG; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override { return GetClassID(clsid); }
  HRESULT GetUserType(DWORD, LPOLESTR*) override { return OLE_S_USEREG; }
  HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    *status = miscStatus;
    return miscAnswer;
  }
  HRESULT SetColorScheme(LOGPALETTE*) override { return S_OK; }
  // IPersistStorage and IPersistFile
  HRESULT GetClassID(CLSID* clsid) override {
    *clsid = kClass;
    return S_OK;
  }
  HRESULT IsDirty() override { return S_FALSE; }
  HRESULT InitNew(IStorage*) override {
    log.push_back("InitNew");
    // The object keeps its presentation in a data cache of its own.
    if (!cache_) CreateDataCache(nullptr, kClass, IID_IUnknown, reinterpret_cast<void**>(&cache_));
    // A failing answer is given after the cache was made, so undoing a failed creation also has to
    // reach the Release that frees it.
    return initAnswer;
  }
  HRESULT Load(IStorage*) override {
    // Unlike InitNew, neither Load makes a cache, so a loaded object answers E_NOINTERFACE for
    // IOleCache.
    log.push_back("LoadStorage");
    return S_OK;
  }
  HRESULT Save(IStorage*, BOOL same) override {
    log.push_back(same ? "Save(same)" : "Save");
    return S_OK;
  }
  HRESULT SaveCompleted(IStorage*) override { return S_OK; }
  HRESULT HandsOffStorage() override { return S_OK; }
  HRESULT Load(LPCOLESTR file, DWORD) override {
    std::u16string name(file);
    // Keeps only what follows the last slash, because the temporary folder's path differs between
    // runs. With no slash, rfind gives npos, adding 1 wraps to 0, and the whole name is kept.
    log.push_back("LoadFile " + std::string(name.begin() + name.rfind(u'/') + 1, name.end()));
    return S_OK;
  }
  HRESULT Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
  HRESULT SaveCompleted(LPCOLESTR) override { return S_OK; }
  HRESULT GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
  // IRunnableObject
  HRESULT GetRunningClass(LPCLSID clsid) override { return GetClassID(clsid); }
  HRESULT Run(IBindCtx*) override { return S_OK; }
  BOOL IsRunning() override { return TRUE; }
  HRESULT LockRunning(BOOL, BOOL) override { return S_OK; }
  HRESULT SetContainedObject(BOOL contained) override {
    log.push_back(contained ? "Contained" : "NotContained");
    return S_OK;
  }

  IUnknown* cache_ = nullptr;

 private:
  IOleClientSite* site_ = nullptr;
};

class FakeFactory : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** out) override {
    *out = nullptr;
    if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
    *out = this;
    // No AddRef is needed: the factory is a fixture member and its counts are constants.
    return S_OK;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeEmbeddable;
    HRESULT hr = object->QueryInterface(riid, out);
    // Drops the creation reference. After a successful QueryInterface the count goes from 2 to 1,
    // the caller's; after a failed one it reaches 0 and the object is destroyed.
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class NullSite : public IOleClientSite {
 public:
  ULONG refs = 1;
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  HRESULT SaveObject() override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_FAIL; }
  HRESULT GetContainer(IOleContainer**) override { return E_NOTIMPL; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return S_OK; }
};

class EmbeddingTest : public RegistryFixture {
 protected:
  void SetUp() override {
    // The base sets the environment first, so the class registration and storage creation below
    // already run with the temporary folder in place.
    RegistryFixture::SetUp();
    // Registering the factory in the process lets kClass be created without a class key in the
    // registry.
    ASSERT_EQ(CoRegisterClassObject(kClass, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    FakeEmbeddable::log.clear();
    FakeEmbeddable::miscStatus = 0;
    FakeEmbeddable::miscAnswer = S_OK;
    FakeEmbeddable::initAnswer = S_OK;
    ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011012, 0, &storage_), S_OK);
  }
  void TearDown() override {
    storage_->Release();
    CoRevokeClassObject(cookie_);
    // Checked after each test: a leaked object keeps the count above 0, and a site still held
    // shows as more than the one reference it started with.
    EXPECT_EQ(FakeEmbeddable::live, 0);
    EXPECT_EQ(site_.refs, 1u);
    RegistryFixture::TearDown();
  }
  CLSID StorageClass() {
    // STATFLAG_NONAME leaves the name out, so there is no string to free.
    STATSTG stat;
    EXPECT_EQ(storage_->Stat(&stat, STATFLAG_NONAME), S_OK);
    return stat.clsid;
  }

  FakeFactory factory_;
  DWORD cookie_ = 0;
  IStorage* storage_ = nullptr;
  NullSite site_;
};

TEST_F(EmbeddingTest, OleCreateSitesTheObjectWhenItWantsIt) {
  // The registry asks for the site first throughout. The second case still expects InitNew first,
  // which shows that an object answering S_OK overrules the registry; only OLE_S_USEREG in the
  // third brings the registered bits in.
  SetText(std::string(kClassKey) + "\\MiscStatus", "131072");  // OLEMISC_SETCLIENTSITEFIRST
  struct Case {
    DWORD misc;
    HRESULT miscAnswer;
    DWORD render;
    std::vector<std::string> log;
  } cases[] = {
      {OLEMISC_SETCLIENTSITEFIRST, S_OK, OLERENDER_DRAW, {"SetClientSite", "InitNew"}},
      {0, S_OK, OLERENDER_DRAW, {"InitNew", "SetClientSite"}},
      {0, OLE_S_USEREG, OLERENDER_NONE, {"SetClientSite", "InitNew"}},  // the registry's bits
  };
  for (const Case& c : cases) {
    FakeEmbeddable::log.clear();
    FakeEmbeddable::miscStatus = c.misc;
    FakeEmbeddable::miscAnswer = c.miscAnswer;
    IUnknown* object = nullptr;
    ASSERT_EQ(OleCreate(kClass, IID_IUnknown, c.render, nullptr, &site_, storage_, reinterpret_cast<void**>(&object)),
              S_OK);
    EXPECT_EQ(FakeEmbeddable::log, c.log);
    EXPECT_TRUE(StorageClass() == kClass);

    // OLERENDER_DRAW asked the object's cache for what it draws.
    IOleCache* cache = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IOleCache, reinterpret_cast<void**>(&cache)), S_OK);
    IEnumSTATDATA* entries = nullptr;
    ASSERT_EQ(cache->EnumCache(&entries), S_OK);
    STATDATA entry;
    ULONG n = 0;
    entries->Next(1, &entry, &n);
    // OLERENDER_DRAW adds one entry, with format 0 for the content aspect; OLERENDER_NONE adds
    // none.
    EXPECT_EQ(n, c.render == OLERENDER_DRAW ? 1u : 0u);
    if (n) {
      EXPECT_EQ(entry.formatetc.cfFormat, 0);
      EXPECT_EQ(entry.formatetc.dwAspect, DWORD(DVASPECT_CONTENT));
    }
    entries->Release();
    cache->Release();

    EXPECT_EQ(OleSetContainedObject(object, TRUE), S_OK);
    EXPECT_EQ(FakeEmbeddable::log.back(), "Contained");
    IOleObject* ole = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
    // Returns the site's reference before the object is let go, so each case leaves the shared
    // site as it found it.
    ole->SetClientSite(nullptr);
    ole->Release();
    object->Release();
  }
}

TEST_F(EmbeddingTest, OleCreateFailuresLeaveNothing) {
  void* object = nullptr;
  FORMATETC text = {CF_TEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // An interface id used as a class id, for which no factory is registered.
  const CLSID unknown = IID_IDispatch;
  EXPECT_EQ(OleCreate(kClass, IID_IUnknown, OLERENDER_FORMAT, nullptr, &site_, storage_, &object), E_INVALIDARG);
  EXPECT_EQ(OleCreate(kClass, IID_IUnknown, 9, nullptr, &site_, storage_, &object), E_INVALIDARG);
  EXPECT_EQ(OleCreate(kClass, IID_IUnknown, OLERENDER_DRAW, nullptr, &site_, nullptr, &object), E_INVALIDARG);
  EXPECT_EQ(OleCreate(unknown, IID_IUnknown, OLERENDER_DRAW, nullptr, &site_, storage_, &object), REGDB_E_CLASSNOTREG);
  // Here the object is created and sited before the interface turns out to be missing. The log
  // shows the undoing: the site is taken away and the object closed without saving. The four
  // earlier calls added nothing to it.
  EXPECT_EQ(OleCreate(kClass, IID_IDispatch, OLERENDER_FORMAT, &text, &site_, storage_, &object), E_NOINTERFACE);
  EXPECT_EQ(FakeEmbeddable::log, (std::vector<std::string>{"InitNew", "SetClientSite", "SetClientSite(null)", "Close1"}));
  FakeEmbeddable::log.clear();
  FakeEmbeddable::initAnswer = E_OUTOFMEMORY;
  EXPECT_EQ(OleCreate(kClass, IID_IUnknown, OLERENDER_NONE, nullptr, &site_, storage_, &object), E_OUTOFMEMORY);
  // Initialising fails before a site is set, yet the undoing still clears the site and closes the
  // object.
  EXPECT_EQ(FakeEmbeddable::log, (std::vector<std::string>{"InitNew", "SetClientSite(null)", "Close1"}));
  EXPECT_EQ(object, nullptr);
}

TEST_F(EmbeddingTest, OleCreateFromFileFindsTheClassByExtension) {
  windows_.Write("report.zkdoc", "the document's own bytes");
  windows_.Write("report.unknown", "x");
  // The look-up takes two steps: the extension names a program id, whose CLSID subkey gives the
  // class. The .dangling entry below breaks at the second step.
  SetText(".zkdoc", "Zelk.Document");
  SetText("Zelk.Document\\CLSID", "{5A1C0DE0-0002-4000-8000-00000000C0DE}");
  SetText(".dangling", "Zelk.NotRegistered");
  windows_.Write("report.dangling", "x");
  auto path = [this](const char* name) {
    std::string p = windows_ / name;
    return std::u16string(p.begin(), p.end());
  };
  struct Case {
    const char* file;
    CLSID clsid;
    HRESULT answer;
  } cases[] = {
      {"report.zkdoc", GUID_NULL, S_OK},
      {"report.unknown", kClass, S_OK},  // a class given is not looked up
      {"report.unknown", GUID_NULL, MK_E_INVALIDEXTENSION},
      {"report.dangling", GUID_NULL, MK_E_INVALIDEXTENSION},
      {"missing.zkdoc", GUID_NULL, STG_E_FILENOTFOUND},
  };
  for (const Case& c : cases) {
    FakeEmbeddable::log.clear();
    IUnknown* object = nullptr;
    std::u16string file = path(c.file);
    // OLERENDER_DRAW succeeds even though an object loaded from a file offers no IOleCache here.
    EXPECT_EQ(OleCreateFromFile(c.clsid, file.c_str(), IID_IUnknown, OLERENDER_DRAW, nullptr, &site_, storage_,
                                reinterpret_cast<void**>(&object)),
              c.answer)
        << c.file;
    if (c.answer != S_OK) {
      EXPECT_EQ(object, nullptr);
      EXPECT_TRUE(FakeEmbeddable::log.empty());
      continue;
    }
    // The object loads straight from the file, so InitNew is not called, and the site comes second
    // because miscStatus is 0.
    EXPECT_EQ(FakeEmbeddable::log, (std::vector<std::string>{"LoadFile " + std::string(c.file), "SetClientSite"}));
    EXPECT_TRUE(StorageClass() == kClass);
    IOleObject* ole = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&ole)), S_OK);
    ole->SetClientSite(nullptr);
    ole->Release();
    object->Release();
  }
}

TEST_F(EmbeddingTest, SavedObjectsLoadByTheirStoragesClass) {
  IUnknown* object = nullptr;
  void* loaded = nullptr;
  // A new storage carries the null class id, for which no factory is registered.
  EXPECT_EQ(OleLoad(storage_, IID_IUnknown, nullptr, &loaded), REGDB_E_CLASSNOTREG);  // no class written yet

  ASSERT_EQ(OleCreate(kClass, IID_IUnknown, OLERENDER_NONE, nullptr, nullptr, storage_,
                      reinterpret_cast<void**>(&object)),
            S_OK);
  IPersistStorage* persist = nullptr;
  ASSERT_EQ(object->QueryInterface(IID_IPersistStorage, reinterpret_cast<void**>(&persist)), S_OK);
  IStorage* saved = nullptr;
  // A second storage, so that the class id OleLoad finds in it can only have been written by
  // OleSave; OleCreate marked storage_ only.
  ASSERT_EQ(StgCreateDocfile(nullptr, 0x04011012, 0, &saved), S_OK);
  EXPECT_EQ(OleSave(persist, saved, FALSE), S_OK);
  persist->Release();
  object->Release();

  FakeEmbeddable::log.clear();
  ASSERT_EQ(OleLoad(saved, IID_IOleObject, &site_, &loaded), S_OK);
  EXPECT_EQ(FakeEmbeddable::log, (std::vector<std::string>{"LoadStorage", "SetClientSite"}));
  // Casting the void pointer directly is valid because IID_IOleObject was the interface asked for;
  // after another interface id it would point at a different base.
  static_cast<IOleObject*>(loaded)->SetClientSite(nullptr);
  static_cast<IOleObject*>(loaded)->Release();
  saved->Release();
  EXPECT_EQ(OleSetContainedObject(nullptr, TRUE), E_INVALIDARG);
  EXPECT_EQ(OleSave(nullptr, storage_, TRUE), E_INVALIDARG);
}

}  // namespace
