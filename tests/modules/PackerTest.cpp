// zkpack's file commands and its embedding into a host's image: what each
// writes is read back the way the run time and the hosts read it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "MemBuffer.h"
#include "Packing.h"
#include "Processor.h"
#include "ProcessorHarness.h"
#include "TestFiles.h"
#include "VarRegister.h"
#include "Variable.h"
#include "ZVConnect.h"
#include "platform/winresource.h"

namespace {

class PackerTest : public ProcessorFixture<> {
 protected:
  void SetUp() override {
    ASSERT_FALSE(Folder.empty());
    ProcessorFixture::SetUp();
  }

  // Runs zkpack in the test's folder; its exit status.
  int Pack(const std::string& arguments) {
    std::string command = "cd '" + Folder + "' && '" + ProgramFolder() + "zkpack' " + arguments + " 2>/dev/null";
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  TempFolder Temp;
  const std::string Folder = Temp.Path();
};

TEST_F(PackerTest, ValueIsThePackedModuleOfOneSource) {
  const std::string source = ZK_MODULE_DATA "lower.zk";
  ASSERT_EQ(Pack("value module.bin '" + source + "'"), 0);
  const std::string bytes = ReadFile(Folder + "/module.bin");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), "ZKZ2");
  Variable packed(ZV_STRING, (int32_t)bytes.size());
  memcpy(packed.GetData(), bytes.data(), bytes.size());
  Variable module;
  ASSERT_EQ(VarPack::LZWDecomp(module, packed), 1);
  EXPECT_EQ(module.GetType(), ZV_SFUNC);
  EXPECT_EQ(std::string(module.GetData()), ReadFile(source));
}

// A container that does not exist yet is made from the blank container
// beside zkpack; one that exists is packed again in place.
TEST_F(PackerTest, ContainerIsMadeWhenItDoesNotExistYet) {
  std::ofstream(Folder + "/fresh.zk") << "trace \"fresh|\";";
  std::ofstream(Folder + "/again.zk") << "trace \"again|\";";
  ASSERT_EQ(Pack("container zkfresh.so fresh.zk"), 0);
  ASSERT_EQ(Pack("container zkagain.so fresh.zk"), 0);
  ASSERT_EQ(Pack("container zkagain.so again.zk"), 0);
  EXPECT_EQ(P->LoadDLL((Folder + "/zkfresh.so").c_str()), 1) << P->Err;
  EXPECT_EQ(P->LoadDLL((Folder + "/zkagain.so").c_str()), 1) << P->Err;
  EXPECT_EQ(P->Out, "fresh|again|");
  P->FreeDLL("zkfresh.so");
  P->FreeDLL("zkagain.so");
  EXPECT_NE(Pack("container nofolder/zknew.so fresh.zk"), 0) << "a folder that does not exist";
}

// The older containers' form: the own empty module is listed first, every
// listed name is in small letters, and there are no locale entries; the
// container still loads and runs its module once.
TEST_F(PackerTest, OlderFormListsTheOwnModuleFirstInSmallLetters) {
  std::ofstream(Folder + "/Old.zk") << "trace \"old|\";";
  ASSERT_EQ(Pack("container zkolder.so -older Old.zk"), 0);
  std::vector<uint8_t> section;
  std::vector<zk::ResourceItem> items;
  ASSERT_TRUE(zk::ReadImageResources((Folder + "/zkolder.so").c_str(), section));
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  std::vector<std::string> kinds;
  const zk::ResourceItem* list = nullptr;
  for (const zk::ResourceItem& item : items) {
    kinds.push_back(item.Type + "/" + item.Name);
    if (item.Type == "ZK_PROJECT") list = &item;
  }
  EXPECT_EQ(kinds, (std::vector<std::string>{"ZK_FILE/ZKOLD_ZK", "ZK_FILE/ZKZKOLDER_SO", "ZK_PROJECT/PROJECT"}));
  ASSERT_NE(list, nullptr);
  Variable packed(ZV_STRING, (int32_t)list->Data.size());
  memcpy(packed.GetData(), list->Data.data(), list->Data.size());
  Variable names;
  ASSERT_EQ(VarPack::LZWDecomp(names, packed), 1);
  ASSERT_EQ(names.GetDim(), 2);
  EXPECT_STREQ(names.GetArray()[0].GetData(), "zkzkolder_so");
  EXPECT_STREQ(names.GetArray()[1].GetData(), "zkold_zk");
  EXPECT_EQ(P->LoadDLL((Folder + "/zkolder.so").c_str()), 1) << P->Err;
  EXPECT_EQ(P->Out, "old|");
  P->FreeDLL("zkolder.so");
}

// The project file is what the host reads with /p: one serialized object
// whose FileList names the sources in order.
TEST_F(PackerTest, ProjectListsTheSourcesForTheHost) {
  ASSERT_EQ(Pack("project app.prj main.zlk 'lib/more.zlk'"), 0);
  Variable project;
  ASSERT_EQ(VarSerial::UnSerializeFromFile(project, (Folder + "/app.prj").c_str()), 1) << P->Err;
  VarRegister holder;
  holder.GetTemp() = project;
  Variable& files = holder("FileList");
  ASSERT_TRUE(files.IsVector());
  ASSERT_EQ(files.GetDim(), 2);
  EXPECT_STREQ(files.GetArray()[0].GetData(), "main.zlk");
  EXPECT_STREQ(files.GetArray()[1].GetData(), "lib/more.zlk");
  Variable& libraries = holder("DLLList");
  ASSERT_TRUE(libraries.IsVector());
  EXPECT_EQ(libraries.GetDim(), 0);
  holder.Clear();
}

TEST_F(PackerTest, EmbedPlacesTheModulesAndKeepsTheProgramRunnable) {
  const std::string host = Folder + "/host";
  {
    std::ofstream(host, std::ios::binary) << ReadFile(ProgramFolder() + "zkpack");
  }
  ASSERT_EQ(chmod(host.c_str(), 0755), 0);
  // A resource of the host's own survives packing, twice.
  std::vector<uint8_t> section;
  zk::ResourceItem icon;
  icon.TypeID = 3;
  icon.NameID = 1;
  icon.Data = {1, 2, 3};
  section = zk::BuildResourceSection({icon});
  ASSERT_TRUE(zk::WriteImageResources(host.c_str(), section.data(), section.size()));
  // Module names come from the paths as given.
  ASSERT_EQ(mkdir((Folder + "/m").c_str(), 0755), 0);
  for (const char* name : {"first.zk", "lower.zk"})
    std::ofstream(Folder + "/m/" + name, std::ios::binary) << ReadFile(std::string(ZK_MODULE_DATA) + name);
  ASSERT_EQ(Pack("embed host m/first.zk"), 0);
  ASSERT_EQ(Pack("embed host m/first.zk -l m/lower.zk"), 0);
  std::vector<zk::ResourceItem> items;
  ASSERT_TRUE(zk::ReadImageResources(host.c_str(), section));
  ASSERT_TRUE(zk::ParseResourceSection(section.data(), section.size(), items));
  std::vector<std::string> names;
  for (const zk::ResourceItem& item : items)
    names.push_back(item.Type.empty() ? "#" + std::to_string(item.TypeID) : item.Type + "/" + item.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"ZK_FILE/ZKHOST", "ZK_FILE/ZKM_FIRST_ZK", "ZK_FILE/ZKM_LOWER_ZK", "ZK_LOCALE/LOCALE",
                                             "ZK_PROJECT/PROJECT", "#3"}));
  Variable list;
  Variable packed(ZV_STRING, (int32_t)items[4].Data.size());
  memcpy(packed.GetData(), items[4].Data.data(), items[4].Data.size());
  ASSERT_EQ(VarPack::LZWDecomp(list, packed), 1);
  ASSERT_EQ(list.GetDim(), 2);
  EXPECT_STREQ(list.GetArray()[0].GetData(), "ZKM_FIRST_ZK");
  EXPECT_STREQ(list.GetArray()[1].GetData(), "zkm_lower_zk");
  // The program in front of the resources still runs (and answers its usage).
  std::string command = "'" + host + "' 2>/dev/null";
  int status = system(command.c_str());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2);
}

TEST_F(PackerTest, RefusedCommands) {
  const char* const refused[] = {
      "",
      "value out.bin",
      "value out.bin a.zk b.zk",
      "unknown out.bin a.zk",
      "container missing.so a.zk",
      "value out.bin absent.zk",
      "container older.so -older",
  };
  for (const char* arguments : refused) EXPECT_NE(Pack(arguments), 0) << arguments;
}

}  // namespace
