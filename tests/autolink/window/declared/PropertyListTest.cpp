// ComObj::GetPropertyList: the settable properties of an object's type,
// each once, as [name, type word] pairs; read-only, hidden, restricted and
// non-browsable members are left out.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "../../core/AutolinkSupport.h"
#include "ComModule.h"
#include "ComObj.h"
#include "DescribedType.h"

namespace {

using wintest::DescribedType;
using wintest::TypedDispatch;

using PropertyListTest = comtest::AutolinkFixture;

// Puts a ComObj over the fake server and its type, then flattens the returned vector into string
// pairs for a single comparison.
TEST_F(PropertyListTest, ListsEachSettablePropertyOnceWithItsTypeWord) {
  DescribedType type;
  type.members = {
      {"Count", true, INVOKE_FUNC, VT_I4, VARFLAG_FREADONLY},
      {"Enabled", true, INVOKE_FUNC, VT_BOOL, 0},
      {"Secret", true, INVOKE_FUNC, VT_I4, VARFLAG_FHIDDEN},
      {"Caption", false, INVOKE_PROPERTYGET, VT_BSTR, 0},
      {"Caption", false, INVOKE_PROPERTYPUT, VT_BSTR, 0},
      {"Caption", false, INVOKE_PROPERTYPUTREF, VT_BSTR, 0},
      {"Width", false, INVOKE_PROPERTYPUT, VT_I4, FUNCFLAG_FRESTRICTED},
      {"Height", false, INVOKE_PROPERTYPUT, VT_I4, FUNCFLAG_FNONBROWSABLE},
      {"Scale", false, INVOKE_PROPERTYPUT, VT_R8, 0},
      {"Refresh", false, INVOKE_FUNC, VT_EMPTY, 0},
  };
  // Must follow the assignment to members; without it both index lists are empty and the type
  // reports no members.
  type.Index();
  TypedDispatch server;
  server.type = &type;
  type.AddRef();
  ComObj object("", &server, P, &type);
  ASSERT_TRUE(object.IsValid());
  ASSERT_NE(object.Name(), nullptr);

  Variable list;
  object.GetPropertyList(P, list);
  std::vector<std::pair<std::string, std::string>> listed;
  ASSERT_TRUE(list.IsVector());
  for (int32_t i = 0; i < list.GetDim(); ++i) {
    Variable& pair = list.GetArray()[i];
    // The assertion guards the two reads below, which take the name from element 0 and the type
    // word from element 1.
    ASSERT_EQ(pair.GetDim(), 2);
    listed.emplace_back(pair.GetArray()[0].GetData(), pair.GetArray()[1].GetData());
  }
  // Count, Secret, Width and Height drop out by their flags, and Refresh because it is a plain
  // function. Caption has a get, a put and a putref but may appear once. Vectors compare in order,
  // so the sequence is checked as well.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Enabled", "boolean"}, {"Caption", "BaseString"}, {"Scale", "number"}};
  EXPECT_EQ(listed, expected);
  list.Clear();
  FreeComObjGlobalList();
}

}  // namespace
