// ComObj::CreateControlList: the registered controls as (description,
// ProgID) pairs, read from HKEY_CLASSES_ROOT of a private Windows folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "ComObj.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "platform/winreg.h"

namespace {

// Fills a private HKEY_CLASSES_ROOT with ProgID and CLSID keys and compares what the
// CreateControlList handler makes of them. Register() writes an Entry as the keys of a registered
// class, List() calls the handler directly and copies the answer into standard strings, and the
// main test compares whole vectors, so the order counts as well. The folder is a member of the
// fixture, so each test starts without the keys of another.
void SetDefault(const std::string& path, const std::string& text) {
  HKEY key = 0;
  ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, path.c_str(), &key), ERROR_SUCCESS) << path;
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// A ProgID key naming its class, and the class's keys below CLSID.
struct Entry {
  const char* progId;
  std::string description;
  const char* clsid;
  std::vector<const char*> classKeys;  // "Control", "InprocServer32", "LocalServer32"
};

class ControlListTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    setenv("ZELK_WINDIR", windows.Path().c_str(), 1);
    ProcessorFixture::SetUp();
  }
  void TearDown() override {
    ProcessorFixture::TearDown();
    unsetenv("ZELK_WINDIR");
  }
  void Register(const Entry& e) {
    SetDefault(e.progId, e.description);
    SetDefault(std::string(e.progId) + "\\CLSID", e.clsid);
    // The class's own ProgID is the first one registered for it.
    HKEY key = 0;
    const std::string classKey = std::string("CLSID\\") + e.clsid;
    // Opening the key is the test for an earlier entry. Alpha.Ctl.1 has the class of Alpha.Ctl,
    // finds the ProgID key written for that one and leaves it, so the class keeps the name
    // Alpha.Ctl.
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, (classKey + "\\ProgID").c_str(), &key) == ERROR_SUCCESS)
      RegCloseKey(key);
    else
      SetDefault(classKey + "\\ProgID", e.progId);
    // The data is filler; the entries differ in which of these keys exist.
    for (const char* sub : e.classKeys) SetDefault(classKey + "\\" + sub, "x");
  }
  std::vector<std::pair<std::string, std::string>> List() {
    VarRegister result;
    ComObjCreateControlList(result, nullptr, 0, P);
    std::vector<std::pair<std::string, std::string>> pairs;
    Variable& list = result.GetVar();
    EXPECT_TRUE(list.IsVector());
    // EXPECT does not stop the test, so the loop checks again that the answer is a vector, and
    // below it skips a pair of the wrong length rather than read past its end.
    for (int32_t i = 0; list.IsVector() && i < list.GetDim(); ++i) {
      Variable& pair = list.GetArray()[i];
      EXPECT_EQ(pair.GetDim(), 2);
      if (pair.GetDim() != 2) continue;
      pairs.emplace_back(pair.GetArray()[0].GetData(), pair.GetArray()[1].GetData());
    }
    // The strings in pairs are copies, so the list can go now.
    result.Clear();
    return pairs;
  }
  TempFolder windows;
};

const char kAlpha[] = "{11111111-0000-0000-0000-000000000001}";
const char kBeta[] = "{11111111-0000-0000-0000-000000000002}";
const char kGamma[] = "{11111111-0000-0000-0000-000000000003}";
const char kDelta[] = "{11111111-0000-0000-0000-000000000004}";
const char kLong[] = "{11111111-0000-0000-0000-000000000005}";

TEST_F(ControlListTest, ListsControlsWithAServerOnceAndSkipsTheRest) {
  const std::string longDescription(700, 'd');
  const Entry entries[] = {
      {"Alpha.Ctl", "Alpha Control", kAlpha, {"Control", "InprocServer32"}},
      // Enumerated right after Alpha.Ctl, same description and class: once.
      {"Alpha.Ctl.1", "Alpha Control", kAlpha, {}},
      {"Beta.Server", "Beta", kBeta, {"InprocServer32"}},       // no Control key
      {"Delta.Ctl", "Delta", kDelta, {"Control"}},              // no server
      {"Gamma.Ctl", "Gamma Control", kGamma, {"Control", "LocalServer32"}},
      {"Long.Ctl", longDescription, kLong, {"Control", "InprocServer32"}},
  };
  // The order matters, since the first entry of a class fixes its ProgID.
  for (const Entry& e : entries) Register(e);
  SetDefault("NoClass.Key", "a key without a CLSID");

  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Alpha Control", "Alpha.Ctl"},
      {"Gamma Control", "Gamma.Ctl"},
      // Wider than any fixed buffer: listed whole.
      {longDescription, "Long.Ctl"},
  };
  EXPECT_EQ(List(), expected);
}

// List() also expects a vector, so an answer of another type fails and does not pass as an empty
// list.
TEST_F(ControlListTest, AMachineWithoutControlsGivesAnEmptyVector) { EXPECT_TRUE(List().empty()); }

}  // namespace
