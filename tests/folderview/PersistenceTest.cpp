// Persistence: the exchange order as a property bag sees it, round trips
// through a stream and a bag, values missing or refused when loading, a
// damaged stream, and reset.
#include "FolderScoutTestSupport.h"

#include <map>

namespace fstest {
namespace {

// A property bag that keeps each value under its name and logs the writes.
class Bag final : public IPropertyBag {
 public:
  // VARIANT is a plain struct, so destroying the map would not free the strings its values own.
  // Binding by reference makes VariantClear act on the stored value and not on a copy.
  ~Bag() {
    for (auto& [name, value] : values_) VariantClear(&value);
  }
  // Hands out this without counting, because AddRef and Release keep no count. On a refused
  // interface ppv is left as it was.
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPropertyBag)) return E_NOINTERFACE;
    *ppv = this;
    return S_OK;
  }
  // The counts are fixed numbers because each test holds its bag as a local variable. Release
  // never deletes, so the bag has to outlive every use a control makes of it.
  STDMETHOD_(ULONG, AddRef)() override { return 2; }
  STDMETHOD_(ULONG, Release)() override { return 1; }
  // On entry value->vt is the type the caller wants, so it is saved before VariantInit resets it
  // to VT_EMPTY. VT_EMPTY accepts the stored type as it is, and any other type is converted: a
  // stored VT_I2 of 77 asked for as VT_BSTR comes back as the text 77. An unknown name returns
  // E_INVALIDARG and leaves value untouched.
  STDMETHOD(Read)(LPCOLESTR name, VARIANT* value, IErrorLog*) override {
    auto found = values_.find(name);
    if (found == values_.end()) return E_INVALIDARG;
    VARTYPE wanted = value->vt;
    VariantInit(value);
    return wanted == VT_EMPTY ? VariantCopy(value, &found->second)
                              : VariantChangeType(value, &found->second, 0, wanted);
  }
  // Every call is logged, but a repeated name overwrites its slot: two writes of DrawFullPath give
  // two log entries and one stored value. A new slot starts zeroed, that is VT_EMPTY, so clearing
  // it first is harmless. VariantCopy gives the bag its own copy of a string.
  STDMETHOD(Write)(LPCOLESTR name, VARIANT* value) override {
    written_.push_back(name);
    VARIANT& slot = values_[name];
    VariantClear(&slot);
    return VariantCopy(&slot, value);
  }
  // Plants a value without going through Write, so the log stays as it was.
  void SetShort(const std::u16string& name, SHORT v) {
    VARIANT& slot = values_[name];
    VariantClear(&slot);
    slot.vt = VT_I2;
    slot.iVal = v;
  }
  const std::vector<std::u16string>& Written() const { return written_; }

 private:
  std::map<std::u16string, VARIANT> values_;
  std::vector<std::u16string> written_;
};

// 32 entries, with DrawFullPath at index 21 and again at index 30. These are the storage names,
// and some differ from the type library's, such as PosSplitter here and PosSpliiter there. Tests
// compare them exactly, so a spelling such as ContolState has to stay.
const std::vector<std::u16string> kExchangeOrder = {
    u"_Version", u"_ExtentX", u"_ExtentY", u"DirPath", u"MaskPath", u"Width", u"Height", u"StringColumnName",
    u"StringColumnType", u"StringColumnSize", u"StringColumnDate", u"SizeColumnDate", u"SizeColumnType",
    u"SizeColumnSize", u"SizeColumnName", u"Execute", u"MenuItemForSelectedFiles", u"PosSplitter", u"ContolState",
    u"ListViewState", u"SizeLargeIcon", u"DrawFullPath", u"StringMenuView", u"StringMenuViewIcon",
    u"StringMenuViewSmallIcon", u"StringMenuViewList", u"StringMenuViewDetails", u"StringToolTipBack",
    u"StringToolTipCreateFolder", u"StringToolTipMenuView", u"DrawFullPath", u"MultiSelect"};

// Holds two controls so that one can save and the other load. A changed value seen in the second
// one can then only have come through the stream or the bag.
class Persistence : public ModuleTest {
 protected:
  // A failed assertion here skips the test body but still runs TearDown, which is why TearDown
  // checks both pointers for null.
  void SetUp() override {
    ModuleTest::SetUp();
    first_ = NewControl();
    second_ = NewControl();
    ASSERT_TRUE(first_ && second_);
  }
  void TearDown() override {
    if (first_) first_->Release();
    if (second_) second_->Release();
    ModuleTest::TearDown();
  }
  // The cast hides the type from the compiler, so iid must be the identifier of I. The caller owns
  // the returned reference and releases it. A failed query is reported without ending the test.
  template <class I>
  I* As(IDispatch* control, REFIID iid) {
    I* p = nullptr;
    EXPECT_EQ(control->QueryInterface(iid, reinterpret_cast<void**>(&p)), S_OK);
    return p;
  }
  // Values different from every initial one, Cyrillic and all.
  void Change(IDispatch* control) {
    // The numbers are DISPIDs, 1 being Width and 2 Height. A failed ASSERT leaves only this
    // helper, not the calling test. Each value put here has its counterpart in ExpectChanged, so
    // change the two together.
    Caller c(control);
    ASSERT_EQ(c.PutShort(1, 321), S_OK);
    ASSERT_EQ(c.PutShort(2, 123), S_OK);
    ASSERT_EQ(c.PutText(3, u"d:\\Папка\\"), S_OK);
    ASSERT_EQ(c.PutText(4, u"*.txt,*.doc"), S_OK);
    ASSERT_EQ(c.PutText(5, u"Имя"), S_OK);
    ASSERT_EQ(c.PutText(8, u"When"), S_OK);
    ASSERT_EQ(c.PutBool(10, true), S_OK);
    ASSERT_EQ(c.PutText(11, u"Print,Mail"), S_OK);
    ASSERT_EQ(c.PutDouble(15, 0.125), S_OK);
    // 0.3 has no exact binary form, so a detour through float would give about 0.300000012 and
    // fail EXPECT_DOUBLE_EQ. The 0.125 above would survive it unchanged.
    ASSERT_EQ(c.PutDouble(16, 0.3), S_OK);
    ASSERT_EQ(c.PutShort(17, 2), S_OK);
    ASSERT_EQ(c.PutShort(18, 3), S_OK);
    ASSERT_EQ(c.PutShort(19, 64), S_OK);
    ASSERT_EQ(c.PutBool(20, false), S_OK);
    ASSERT_EQ(c.PutText(22, u"Big"), S_OK);
    ASSERT_EQ(c.PutText(28, u"Views"), S_OK);
    ASSERT_EQ(c.PutBool(30, false), S_OK);
  }
  void ExpectChanged(IDispatch* control) {
    Caller c(control);
    EXPECT_EQ(c.GetShort(1), 321);
    EXPECT_EQ(c.GetShort(2), 123);
    EXPECT_EQ(c.GetText(3), u"d:\\Папка\\");
    EXPECT_EQ(c.GetText(4), u"*.txt,*.doc");
    EXPECT_EQ(c.GetText(5), u"Имя");
    EXPECT_EQ(c.GetText(8), u"When");
    EXPECT_TRUE(c.GetBool(10));
    EXPECT_EQ(c.GetText(11), u"Print,Mail");
    EXPECT_DOUBLE_EQ(c.GetDouble(15), 0.125);
    EXPECT_DOUBLE_EQ(c.GetDouble(16), 0.3);
    EXPECT_EQ(c.GetShort(17), 2);
    EXPECT_EQ(c.GetShort(18), 3);
    EXPECT_EQ(c.GetShort(19), 64);
    EXPECT_FALSE(c.GetBool(20));
    // Change puts only 20, DrawFullPath, yet 29, ShowFullPath, is expected to read false with it.
    EXPECT_FALSE(c.GetBool(29));
    EXPECT_EQ(c.GetText(22), u"Big");
    EXPECT_EQ(c.GetText(28), u"Views");
    EXPECT_FALSE(c.GetBool(30));
  }

  IDispatch* first_ = nullptr;
  IDispatch* second_ = nullptr;
};

TEST_F(Persistence, TheBagSeesTheExchangeOrderWithDrawFullPathTwice) {
  Bag bag;
  IPersistPropertyBag* persist = As<IPersistPropertyBag>(first_, IID_IPersistPropertyBag);
  // The last TRUE asks for all properties, so values still at their initial state are written too
  // and the whole order can be compared.
  ASSERT_EQ(persist->Save(&bag, TRUE, TRUE), S_OK);
  EXPECT_EQ(bag.Written(), kExchangeOrder);
  persist->Release();
}

TEST_F(Persistence, AStreamRoundTripKeepsEveryValue) {
  Change(first_);
  IStream* stream = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
  IPersistStreamInit* out = As<IPersistStreamInit>(first_, IID_IPersistStreamInit);
  // S_OK means changed and S_FALSE unchanged. Both are success codes, so SUCCEEDED could not tell
  // them apart. The TRUE passed to Save is what clears the mark.
  EXPECT_EQ(out->IsDirty(), S_OK);
  ASSERT_EQ(out->Save(stream, TRUE), S_OK);
  EXPECT_EQ(out->IsDirty(), S_FALSE);

  // The stream holds the entries in exchange order.
  STATSTG stat{};
  // STATFLAG_NONAME leaves out the name string, which would otherwise have to be freed. Only the
  // size is needed.
  ASSERT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
  std::vector<BYTE> bytes(size_t(stat.cbSize.QuadPart));
  LARGE_INTEGER start{};
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  ULONG read = 0;
  ASSERT_EQ(stream->Read(bytes.data(), ULONG(bytes.size()), &read), S_OK);
  std::vector<AfxPropStream::Entry> entries;
  ASSERT_TRUE(AfxPropStream::Parse(bytes.data(), bytes.size(), &entries));
  std::vector<std::u16string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, kExchangeOrder);
  AfxPropStream::Clear(&entries);

  // Reading the bytes moved the position to the end, so rewind before the second control loads.
  ASSERT_EQ(stream->Seek(start, STREAM_SEEK_SET, nullptr), S_OK);
  IPersistStreamInit* in = As<IPersistStreamInit>(second_, IID_IPersistStreamInit);
  ASSERT_EQ(in->Load(stream), S_OK);
  ExpectChanged(second_);
  in->Release();
  out->Release();
  stream->Release();
}

TEST_F(Persistence, ABagRoundTripKeepsEveryValue) {
  Change(first_);
  Bag bag;
  IPersistPropertyBag* out = As<IPersistPropertyBag>(first_, IID_IPersistPropertyBag);
  IPersistPropertyBag* in = As<IPersistPropertyBag>(second_, IID_IPersistPropertyBag);
  ASSERT_EQ(out->Save(&bag, TRUE, TRUE), S_OK);
  ASSERT_EQ(in->Load(&bag, nullptr), S_OK);
  ExpectChanged(second_);
  in->Release();
  out->Release();
}

TEST_F(Persistence, MissingAndRefusedValuesLeaveTheCurrentOnes) {
  Bag bag;
  bag.SetShort(u"Width", 77);
  bag.SetShort(u"ContolState", 3);
  bag.SetShort(u"ListViewState", 9);
  bag.SetShort(u"SizeLargeIcon", 48);
  IPersistPropertyBag* in = As<IPersistPropertyBag>(second_, IID_IPersistPropertyBag);
  // Load succeeds although most names are missing and two values are refused. Width becomes 77 and
  // Height stays 200. ContolState 3 lies outside 0 to 2 and stays 0, ListViewState 9 lies outside
  // 0 to 3 and stays 1, while 48 is a permitted icon size and is taken.
  ASSERT_EQ(in->Load(&bag, nullptr), S_OK);
  Caller c(second_);
  EXPECT_EQ(c.GetShort(1), 77);
  EXPECT_EQ(c.GetShort(2), 200);
  EXPECT_EQ(c.GetText(3), u"c:\\");
  EXPECT_EQ(c.GetShort(17), 0);
  EXPECT_EQ(c.GetShort(18), 1);
  EXPECT_EQ(c.GetShort(19), 48);
  in->Release();
}

TEST_F(Persistence, ADamagedStreamIsRefusedAndChangesNothing) {
  Caller c(second_);
  ASSERT_EQ(c.PutText(3, u"e:\\kept\\"), S_OK);
  // The lengths are given explicitly because the bytes contain zeros, at which a string built from
  // the bare literal would end.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"foreign magic", std::string("ZKCTLPY\x1a\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 18)},
      {"count beyond the bytes", std::string("ZKCTLPX\x1a\x01\x00\x05\x00\x00\x00\x00\x00\x00\x00", 18)},
      {"cut short", std::string("ZKCTLPX\x1a\x01\x00\x01\x00\x00\x00\x10\x00\x00\x00\x03\x00", 20)},
  };
  IPersistStreamInit* in = As<IPersistStreamInit>(second_, IID_IPersistStreamInit);
  // One control takes all the cases in turn, each from a fresh stream rewound to its start. Any
  // failure code will do.
  for (const auto& k : cases) {
    IStream* stream = nullptr;
    ASSERT_EQ(CreateStreamOnHGlobal(0, TRUE, &stream), S_OK);
    stream->Write(k.bytes.data(), ULONG(k.bytes.size()), nullptr);
    LARGE_INTEGER start{};
    stream->Seek(start, STREAM_SEEK_SET, nullptr);
    EXPECT_TRUE(FAILED(in->Load(stream))) << k.what;
    stream->Release();
  }
  EXPECT_EQ(c.GetText(3), u"e:\\kept\\");
  in->Release();
}

TEST_F(Persistence, ResetRestoresOnlyTheSize) {
  Caller c(first_);
  ASSERT_EQ(c.PutShort(1, 10), S_OK);
  ASSERT_EQ(c.PutShort(2, 20), S_OK);
  ASSERT_EQ(c.PutText(3, u"f:\\"), S_OK);
  IPersistStreamInit* persist = As<IPersistStreamInit>(first_, IID_IPersistStreamInit);
  // InitNew brings 10 and 20 back to 200 each, while the path put before it stays.
  ASSERT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(c.GetShort(1), 200);
  EXPECT_EQ(c.GetShort(2), 200);
  EXPECT_EQ(c.GetText(3), u"f:\\");
  persist->Release();
}

}  // namespace
}  // namespace fstest
