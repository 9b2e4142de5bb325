// Events through the connection point: each event's DISPID and arguments,
// the values by-reference arguments come in with, what a sink gives back,
// and frozen events.
#include "FolderScoutTestSupport.h"

#include "FolderScoutCtrl.h"

namespace fstest {
namespace {

// A sink that records every call and answers the by-reference arguments
// of the three events that ask the container something.
class Sink final : public IDispatch {
 public:
  // One recorded event. The types and texts have an entry for every argument, so the same index in
  // both means the same argument.
  struct Call {
    DISPID id;
    std::vector<VARTYPE> types;        // in declared order
    std::vector<std::u16string> texts; // the BSTR arguments (by value or by reference), "" for others
    bool nullIn = false;               // a by-reference BSTR or dispatch argument came in null
    LONG numberIn = -99;               // the by-reference long
  };
  STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    *ppv = this;
    ++refs;
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++refs; }
  // The count is kept but never deletes the sink, which is a member of the fixture. It starts at 1
  // for that owner.
  STDMETHOD_(ULONG, Release)() override { return --refs; }
  STDMETHOD(GetTypeInfoCount)(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  STDMETHOD(GetTypeInfo)(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  STDMETHOD(GetIDsOfNames)(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  STDMETHOD(Invoke)(DISPID id, REFIID, LCID, WORD, DISPPARAMS* dp, VARIANT*, EXCEPINFO*, UINT*) override {
    Call call{id, {}, {}};
    // DISPPARAMS holds the arguments last to first, so counting down yields declared order. The
    // decrement inside the condition lets the unsigned index stop cleanly at 0.
    for (UINT i = dp->cArgs; i-- > 0;) {
      VARIANT& a = dp->rgvarg[i];
      call.types.push_back(a.vt);
      if (a.vt == VT_BSTR) call.texts.push_back(Text(a.bstrVal));
      else if (a.vt == (VT_BYREF | VT_BSTR)) {
        call.texts.push_back(Text(*a.pbstrVal));
        // A null string and an empty one both record as "", so null is noted separately.
        if (!*a.pbstrVal) call.nullIn = true;
      } else {
        call.texts.push_back(u"");
      }
      if (a.vt == (VT_BYREF | VT_DISPATCH) && !*a.ppdispVal) call.nullIn = true;
      if (a.vt == (VT_BYREF | VT_I4)) call.numberIn = *a.plVal;
    }
    // The last declared argument is the one through which the three asking events take their
    // answer. It is overwritten only after the loop, so the record keeps the values as they came
    // in.
    VARIANT& last = dp->rgvarg[0];
    if (id == kGetTextForColumn || id == kGetToolTip) {
      // The old string is released before the slot gets a new one; the code that fired the event
      // then owns the answer.
      SysFreeString(*last.pbstrVal);
      *last.pbstrVal = Bstr(id == kGetToolTip ? u"tip" : u"shown");
    } else if (id == kCompareForColumn) {
      *last.plVal = -1;
    }
    calls.push_back(call);
    return S_OK;
  }
  std::vector<Call> calls;
  ULONG refs = 1;
};

// Connects the sink to a control that is never activated: firing events needs only the connection
// point, not a window.
class Events : public ::testing::Test {
 protected:
  void SetUp() override {
    control_ = new CFolderScoutCtrl();
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(control_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    ASSERT_EQ(container->FindConnectionPoint(DIID_DFolderScoutEvents, &point_), S_OK);
    container->Release();
    ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
  }
  void TearDown() override {
    // The control must let go of the sink first, because the sink's memory goes with the fixture
    // regardless of its reference count.
    point_->Unadvise(cookie_);
    point_->Release();
    control_->Release();
  }
  CFolderScoutCtrl* control_ = nullptr;
  IConnectionPoint* point_ = nullptr;
  DWORD cookie_ = 0;
  Sink sink_;
};

// Fires all eight events in DISPID order, so the call at index i is the event with DISPID i + 1.
// Return values show what the sink wrote back; the table shows what it was given.
TEST_F(Events, EachEventCarriesItsArgumentsAndInValues) {
  control_->FireOnSelectedFiles(u"/a/x.txt,/a/y.txt");
  control_->FireOnLDblclkList(u"/a/x.txt");
  control_->FireOnExecUserAction(u"Print", u"/a/x.txt");
  EXPECT_EQ(control_->FireGetTextForColumn(u"Owner", u"/a/x.txt"), u"shown");
  EXPECT_EQ(control_->FireCompareForColumn(u"Owner", u"x.txt", u"y.txt"), -1);
  control_->FireOnSelectedDir(u"/a/");
  // The sink does not fill in the dispatch argument, so the null that went in comes back.
  EXPECT_EQ(control_->FireSetLargeIconFromFile(u"/a/x.txt", 48, 48), nullptr);
  std::u16string tip;
  EXPECT_TRUE(control_->FireGetToolTip(u"/a/x.txt", &tip));
  EXPECT_EQ(tip, u"tip");

  const VARTYPE ref = VT_BYREF | VT_BSTR;
  // The expected calls. The column text goes in as a single space, while the tool tip goes in as
  // null and so records as an empty text.
  const struct {
    DISPID id;
    std::vector<VARTYPE> types;
    std::vector<std::u16string> texts;
  } expected[] = {
      {1, {ref}, {u"/a/x.txt,/a/y.txt"}},
      {2, {ref}, {u"/a/x.txt"}},
      {3, {ref, ref}, {u"Print", u"/a/x.txt"}},
      {4, {VT_BSTR, VT_BSTR, ref}, {u"Owner", u"/a/x.txt", u" "}},
      {5, {VT_BSTR, VT_BSTR, VT_BSTR, VT_BYREF | VT_I4}, {u"Owner", u"x.txt", u"y.txt", u""}},
      {6, {VT_BSTR}, {u"/a/"}},
      {7, {VT_BYREF | VT_DISPATCH, VT_BSTR, VT_I2, VT_I2}, {u"", u"/a/x.txt", u"", u""}},
      {8, {VT_BSTR, ref}, {u"/a/x.txt", u""}},
  };
  // Fatal on purpose: the loop and the lines after it index eight calls.
  ASSERT_EQ(sink_.calls.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(sink_.calls[i].id, expected[i].id);
    EXPECT_EQ(sink_.calls[i].types, expected[i].types) << expected[i].id;
    EXPECT_EQ(sink_.calls[i].texts, expected[i].texts) << expected[i].id;
  }
  EXPECT_EQ(sink_.calls[4].numberIn, 0);  // iRetValue comes in as 0
  EXPECT_TRUE(sink_.calls[6].nullIn);     // dispIcon comes in NULL
  EXPECT_TRUE(sink_.calls[7].nullIn);     // pbstrText comes in NULL
}

// With no sink connected, the tool tip call returns false and leaves the caller's string alone,
// while the column text falls back to the single space it was sent out with.
TEST_F(Events, AToolTipNobodyGivesIsNone) {
  point_->Unadvise(cookie_);
  std::u16string tip = u"unchanged";
  EXPECT_FALSE(control_->FireGetToolTip(u"/a/x.txt", &tip));
  EXPECT_EQ(tip, u"unchanged");
  EXPECT_EQ(control_->FireGetTextForColumn(u"Owner", u"/a/x.txt"), u" ");
  // Connects again so that cookie_ is valid when TearDown disconnects it.
  ASSERT_EQ(point_->Advise(&sink_, &cookie_), S_OK);
}

// Events fired while frozen are dropped, not kept for later: after thawing, the sink sees only
// "/b/".
TEST_F(Events, FrozenEventsReachNoSink) {
  control_->FreezeEvents(TRUE);
  control_->FireOnSelectedDir(u"/a/");
  control_->FreezeEvents(FALSE);
  EXPECT_TRUE(sink_.calls.empty());
  control_->FireOnSelectedDir(u"/b/");
  ASSERT_EQ(sink_.calls.size(), 1u);
  EXPECT_EQ(sink_.calls[0].texts[0], u"/b/");
}

}  // namespace
}  // namespace fstest
