// The environment and connection objects by themselves on the rig's SQLite
// data sources: the handles, the error state a failing call leaves, the
// database kind and the driver's capabilities read once connected.
#include <gtest/gtest.h>

#include <string>

#include "OdbcConnection.h"
#include "OdbcEnvironment.h"
#include "OdbcRig.h"
#include "SqlStates.h"

namespace {

// An environment and one connection on it, freed in reverse order.
class NativeConnection : public ::testing::Test {
 protected:
  void SetUp() override {
    odbcrig::Rig();
    Env = OdbcEnvironment::Create();
    ASSERT_NE(Env, nullptr);
    Con = OdbcConnection::Create(Env);
    ASSERT_NE(Con, nullptr);
  }
  void TearDown() override {
    OdbcConnection::Destroy(Con);
    OdbcEnvironment::Destroy(Env);
  }
  std::string LastError() const { return Con->lastError.GetData() ? Con->lastError.GetData() : "<none>"; }

  OdbcEnvironment* Env = nullptr;
  OdbcConnection* Con = nullptr;
};

TEST_F(NativeConnection, MadeOnAValidEnvironment) {
  EXPECT_EQ(Env->valid, 1);
  EXPECT_NE(Env->henv, nullptr);
  EXPECT_EQ(Env->useCount, 1);
  EXPECT_EQ(Con->allocated, 1);
  EXPECT_NE(Con->hdbc, nullptr);
  EXPECT_EQ(Con->env, Env);
  // unixODBC answers "03.52"; the version reads 352.
  EXPECT_EQ(Con->odbcVersion, 352);
  EXPECT_EQ(Con->unSerializeFlag, 1);
  EXPECT_EQ(Con->dbmsKind, DBMS_OTHER);
  EXPECT_EQ(Con->connectString, nullptr);
}

TEST_F(NativeConnection, ConnectsToTheRigAndReadsTheDriversCapabilities) {
  ASSERT_EQ(Con->Connect(odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn).c_str(), nullptr), 1) << LastError();
  ASSERT_NE(Con->connectString, nullptr);
  EXPECT_NE(std::string(Con->connectString).find("DSN=ZelkRig"), std::string::npos) << Con->connectString;
  // Asked of the open connection, the driver's mask is the one it answers
  // directly (before a connection the driver manager could only refuse).
  SQLUINTEGER mask = 0;
  ASSERT_EQ(SQLGetInfo(Con->hdbc, SQL_GETDATA_EXTENSIONS, &mask, sizeof mask, nullptr), SQL_SUCCESS);
  EXPECT_NE(mask, 0u);
  EXPECT_EQ(Con->getDataExtensions, mask);
  Variable name;
  ASSERT_TRUE(Con->GetInfo(name, SQL_DBMS_NAME));
  EXPECT_STREQ(name.GetData(), "SQLite");
  name.Clear();
  EXPECT_EQ(Con->Disconnect(), 1);
}

TEST_F(NativeConnection, UnknownDataSourceLeavesTheDriverManagersMessage) {
  EXPECT_EQ(Con->Connect("DSN=NoSuchSource;", nullptr), 0);
  EXPECT_STREQ(Con->sqlState, "IM002");
  EXPECT_EQ(SQLStateIndex(Con->sqlState), 20);
  EXPECT_NE(LastError().find("Data source name not found"), std::string::npos) << LastError();
  EXPECT_EQ(Con->retCode, SQL_ERROR);
  // Not open: SQLDisconnect answers 08003, which counts as closed.
  EXPECT_EQ(Con->Disconnect(), 1);
  EXPECT_STREQ(Con->sqlState, "08003");
}

// A new connection asks the driver nothing it can only answer once
// connected, so its error state starts empty.
TEST_F(NativeConnection, NullTextConnectsNothing) {
  EXPECT_EQ(Con->Connect(nullptr, nullptr), 0);
  EXPECT_EQ(Con->retCode, 0);
  EXPECT_EQ(LastError(), "");
}

// The table of return codes: the answer and what lastError becomes.
TEST_F(NativeConnection, CheckRetCodeAnswersEveryCode) {
  const struct {
    SQLRETURN code;
    int answer;
    const char* lastError;  // null: unchanged
  } cases[] = {
      {SQL_INVALID_HANDLE, 0, "Invalid handle HDBC"},
      {SQL_SUCCESS, 1, nullptr},
      {SQL_STILL_EXECUTING, 0, nullptr},
      {SQL_NEED_DATA, 0, "Request Need Data"},
      {SQL_NO_DATA_FOUND, -1, nullptr},
      {7, 0, "Unknown RETCODE"},
      {-3, 0, "Unknown RETCODE"},
  };
  for (const auto& c : cases) {
    Con->lastError.Init(ZV_STRING, "before");
    EXPECT_EQ(Con->CheckRetCode(c.code), c.answer) << c.code;
    EXPECT_EQ(Con->retCode, c.code);
    EXPECT_EQ(LastError(), c.lastError ? c.lastError : "before") << c.code;
  }
}

TEST_F(NativeConnection, TheKindFollowsTheDatabaseNowConnected) {
  const struct {
    const char* name;
    int32_t kind;
  } cases[] = {{"Oracle8", DBMS_ORACLE}, {"ACCESS", DBMS_ACCESS}, {"Microsoft Access", DBMS_ACCESS},
               {"SQL Server", DBMS_OTHER}, {"SQLite", DBMS_OTHER},      {"", DBMS_OTHER}};
  for (const auto& c : cases) EXPECT_EQ(DbmsKindOf(c.name), c.kind) << c.name;
  EXPECT_EQ(DbmsKindOf(nullptr), DBMS_OTHER);
  // A connection that served an Oracle database before answers for SQLite.
  Con->dbmsKind = DBMS_ORACLE;
  ASSERT_EQ(Con->Connect(odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn).c_str(), nullptr), 1) << LastError();
  EXPECT_EQ(Con->dbmsKind, DBMS_OTHER);
}

TEST_F(NativeConnection, CopyReconnectsWithTheSourcesText) {
  ASSERT_EQ(Con->Connect(odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn).c_str(), nullptr), 1) << LastError();
  Con->unSerializeFlag = 0;
  Con->dbmsKind = DBMS_ACCESS;
  OdbcConnection* copy = OdbcConnection::CreateCopy(*Con);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(Env->useCount, 2);
  EXPECT_STREQ(copy->connectString, Con->connectString);
  EXPECT_EQ(copy->dbmsKind, DBMS_ACCESS);
  EXPECT_EQ(copy->unSerializeFlag, 1);
  Variable name;
  EXPECT_TRUE(copy->GetInfo(name, SQL_DBMS_NAME));
  EXPECT_STREQ(name.GetData(), "SQLite");
  name.Clear();
  OdbcConnection::Destroy(copy);
  EXPECT_EQ(Env->useCount, 1);
}

// The environment outlives its script object while a connection uses it.
TEST_F(NativeConnection, DeferredDeletes) {
  OdbcEnvironment* env = OdbcEnvironment::Create();
  OdbcConnection* con = OdbcConnection::Create(env);
  con->AddStatement();
  env->RequestDelete();
  EXPECT_EQ(env->deletePending, 1);
  con->RequestDelete();
  EXPECT_EQ(con->deletePending, 1);
  EXPECT_EQ(env->useCount, 1);
  con->Release();  // the last statement: the connection goes, then the environment
}

// A connection on an environment that could not be allocated has no
// handles: every call answers SQL_INVALID_HANDLE, and Disconnect counts it
// as closed.
TEST(NativeInvalidEnvironment, ConnectionWithoutHandles) {
  odbcrig::Rig();
  OdbcEnvironment* env = OdbcEnvironment::Create();
  ASSERT_NE(env, nullptr);
  env->valid = 0;  // as if SQLAllocEnv had failed
  OdbcConnection* con = OdbcConnection::Create(env);
  ASSERT_NE(con, nullptr);
  EXPECT_EQ(con->allocated, 0);
  EXPECT_EQ(con->hdbc, nullptr);
  EXPECT_EQ(con->env, nullptr);
  EXPECT_EQ(env->useCount, 0);
  EXPECT_EQ(con->Connect(odbcrig::OdbcRig::Dsn(odbcrig::kMainDsn).c_str(), nullptr), 0);
  EXPECT_STREQ(con->lastError.GetData(), "Invalid handle HDBC");
  EXPECT_EQ(con->retCode, SQL_INVALID_HANDLE);
  con->ClearLastError();
  EXPECT_EQ(con->Commit(), 0);
  EXPECT_STREQ(con->lastError.GetData(), "Invalid handle HDBC");
  EXPECT_EQ(con->Disconnect(), 1);
  OdbcConnection::Destroy(con);
  env->valid = 1;
  OdbcEnvironment::Destroy(env);
}

TEST(InfoKinds, EveryTypeUpTo115HasAKind) {
  const struct {
    int32_t type;
    int32_t kind;
  } cases[] = {{0, INFO_SHORT},  {1, INFO_SHORT}, {2, INFO_TEXT},   {3, INFO_LONG},    {17, INFO_TEXT},
               {48, INFO_LONG},  {72, INFO_LONG}, {73, INFO_TEXT},  {81, INFO_LONG},   {114, INFO_SHORT},
               {115, INFO_LONG}, {116, INFO_UNKNOWN}, {-1, INFO_UNKNOWN}, {10000, INFO_UNKNOWN}};
  for (const auto& c : cases) EXPECT_EQ(InfoKindOf(c.type), c.kind) << c.type;
  int shorts = 0, texts = 0, longs = 0;
  for (int32_t t = 0; t <= 115; ++t) {
    const int32_t kind = InfoKindOf(t);
    shorts += kind == INFO_SHORT;
    texts += kind == INFO_TEXT;
    longs += kind == INFO_LONG;
  }
  EXPECT_EQ(shorts, 29);
  EXPECT_EQ(texts, 34);
  EXPECT_EQ(longs, 116 - 29 - 34);
}

TEST(DriverManagerVersion, NumberOfTheVersionText) {
  const struct {
    const char* text;
    int32_t number;
  } cases[] = {{"03.52.0000", 352}, {"03.52", 352}, {"02.50", 250}, {"03.00", 300}, {"03", 300}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(OdbcVersionNumber(c.text, 100), c.number) << c.text;
  EXPECT_EQ(OdbcVersionNumber(nullptr, 100), 100);
}

}  // namespace
