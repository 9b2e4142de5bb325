// The frame of sqlconn as the loader sees it: the identification text, the
// error table record by record, the binding table's order, and the SQLSTATE
// table with its exact codes and texts.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "ExtensionLoader.h"
#include "SqlStates.h"
#include "ZelkExtension.h"

namespace {

// Two suites share the file. SqlconnExports takes the module through Extension, fetches its
// exports by ordinal or by name, and compares what they return with literals written here.
// SqlStateTable calls SQLStateIndex, SQLStateCode and SQLStateText directly, first on chosen rows,
// then on every row from 1 to kSqlStateCount as a round trip from number to code and back. The
// tests share no mutable state of their own.
constexpr char kModuleName[] = "sqlconn";
using Sqlconn = exttest::Extension<kModuleName>;

// An ordinal lookup carries no type, so this signature has to agree with the export at ordinal 4.
typedef const ZkErrorRecord* (*ErrorTableExport)();

// The length of this text, 45, is built into the rows of the next test, so a change of length
// means changing them too.
const char kIdentification[] = "ZELK Support DLL v3.7 |ZELK version:4.62.12.a";

// In each triple the text and the zeros add up to the buffer length: 45 is filled exactly and gets
// no terminator, 46 is the smallest length with one, and 64 leaves 64 - 45 = 19 zeros.
TEST(SqlconnExports, IdentificationIsCutAtTheBufferWithoutTerminator) {
  ASSERT_NE(Sqlconn::Library(), HMODULE(0));
  auto identify = Sqlconn::Ordinal<exttest::IdentificationExport>(2);
  ASSERT_NE(identify, nullptr);
  // 20: the first 20 characters and no terminator; 64: the whole text (45
  // characters) and zeros after it.
  exttest::ExpectBoundedCopies(identify, kIdentification, {{20, 20, 0}, {45, 45, 0}, {46, 45, 1}, {64, 45, 19}},
                               80);
}

// A row's position is its expected code, so a new record may only go at the end. Scripts see the
// same numbers as offsets from ERR_SQL_ALLOC_CONNECT: SQL_PARAMETERS is row 11, the "error 11" of
// the statement tests. The spellings SQL_SINTAX and SQL_FEE_STMT are part of the names that
// handlers use.
TEST(SqlconnExports, ErrorTableHoldsTheTwentyEightRecordsInOrder) {
  const struct {
    const char* name;
    const char* text;
  } expected[] = {
      {"SQL_ALLOC_CONNECT", "SQL Allocation of connection failed"},
      {"SQL_FREE_CONNECT", "SQL Free connection failed"},
      {"SQL_CONNECT", "SQL Connection failed"},
      {"SQL_DISCONNECT", "SQL Disconnection failed"},
      {"SQL_TRN", "SQL Transaction failed"},
      {"SQL_OPTION", "SQL Set option error"},
      {"SQL_GET_INFO", "SQL GetInfo failed"},
      {"SQL_CLOSE_STMT", "SQL 'Close Statement' failed"},
      {"SQL_OPEN_STMT", "SQL 'Open Statement' failed"},
      {"SQL_CANCEL_STMT", "SQL 'Cancel Statement' failed"},
      {"SQL_GETTABLE", "SQL GetTable failed"},
      {"SQL_PARAMETERS", "SQL Wrong Parameters"},
      {"SQL_EXECUTE", "SQL Execute Statement failed"},
      {"SQL_NUM_RES_COLUMNS", "SQL GetNumResColumns failed"},
      {"SQL_ROW_COUNT", "SQL RowCount failed"},
      {"SQL_DESCRIBE_COL", "SQL DescribeColumn failed"},
      {"SQL_INNER_ERROR", "SqlLink DLL Inner Error"},
      {"SQL_BIND_COL", "SQL BindColumn failed"},
      {"SQL_GET_DATA", "SQL GetData failed"},
      {"SQL_CONNECTION_BUSY", "SQL connection busy"},
      {"SQL_GET_TYPEINFO", "SQL GetTypeInfo failed"},
      {"SQL_SINTAX", "SQL Syntax Error"},
      {"SQL_SETPOS", "SQL SetPos failed"},
      {"SQL_CURSORNAME", "SQL Set/Get CursorName function failed"},
      {"SQL_FEE_STMT", "SQL Free Statement resources failed"},
      {"SQL_PREPARE", "SQL Prepare to exec statement failed"},
      {"SQL_SETPARAM", "SQL Transfer parameters failed"},
      {"SQL_LONGPARAM", "SQL Transfer long parameter failed"},
  };
  const ZkErrorRecord* table = Sqlconn::Ordinal<ErrorTableExport>(4)();
  ASSERT_NE(table, nullptr);
  for (int i = 0; i < 28; ++i) {
    EXPECT_EQ(table[i].Code, i);
    EXPECT_STREQ(table[i].Name, expected[i].name) << i;
    EXPECT_STREQ(table[i].Text, expected[i].text) << i;
  }
  // A null Text ends the table, so a 29th record would fail here until the count is raised.
  EXPECT_EQ(table[28].Text, nullptr);
}

TEST(SqlconnExports, InstanceHandleIsTheLibrary) {
  typedef HMODULE (*InstanceExport)();
  auto instance = reinterpret_cast<InstanceExport>(GetProcAddress(Sqlconn::Library(), "ZelkSystemGetLibInst"));
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(instance(), Sqlconn::Library());
}

// The classes' records stand in the fixed class order, each class's
// records together: Odbc's 14, then OdbcDs's connection records.
TEST(SqlconnExports, BindingTableKeepsTheClassOrder) {
  std::vector<std::string> signatures;
  // The record with a null Handler ends the table and is not collected.
  for (const CFuncDef* at = Sqlconn::Table(); at->Handler; ++at) signatures.push_back(at->Signature);
  auto position = [&](const char* signature) {
    for (size_t i = 0; i < signatures.size(); ++i)
      if (signatures[i] == signature) return static_cast<int>(i);
    // -1 marks a missing signature, which is why the first position is asserted before offsets are
    // added to it.
    return -1;
  };
  const int odbc = position("Odbc::Odbc(void)");
  ASSERT_GE(odbc, 0);
  EXPECT_EQ(position("Odbc::RemoveSysDataSource(object String, object String, refer ...)"), odbc + 13);
  EXPECT_EQ(position("OdbcDs::OdbcDs(void)"), odbc + 14);
  // Odbc takes offsets 0 to 13, so offset 34 is the 21st OdbcDs record (34 - 14 = 20, counted from
  // zero).
  EXPECT_EQ(position("OdbcDs::NativeSql(refer object String)"), odbc + 34);
  EXPECT_LT(position("OdbcDs::NativeSql(refer object String)"), position("OdbcDs::SetUnSerializeFlg(boolean)"));
  EXPECT_EQ(position("OdbcDs::IsAccess(void)"), position("OdbcDs::SetUnSerializeFlg(boolean)") + 3);
  // The copy constructor and its refer form share one handler.
  EXPECT_EQ(Sqlconn::Binding("OdbcDs::OdbcDs(copy)").Handler,
            Sqlconn::Binding("OdbcDs::OdbcDs(refer object OdbcDs)").Handler);
}

// Zero means not found. The match is exact in case and length: "s1105", "S110" and "S11050" all
// miss, though "S1105" is row 78.
TEST(SqlStateTable, NumbersOfCodes) {
  const struct {
    const char* code;
    int32_t number;
  } cases[] = {
      {"01000", 1}, {"08S01", 2}, {"08003", 6},  {"25000", 7},  {"IM001", 8},  {"IM002", 20}, {"42000", 49},
      {"37000", 68}, {"07S01", 77}, {"S1105", 78}, {"S1093", 79}, {"HY000", 0},  {"s1105", 0},  {"S110", 0},
      {"S11050", 0}, {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(SQLStateIndex(c.code), c.number) << c.code;
  EXPECT_EQ(SQLStateIndex(nullptr), 0);
}

// A hex escape takes in every hex digit after it. "\x92s" works because s is not one; before a
// letter from a to f the literal would have to be split.
TEST(SqlStateTable, TextsKeepTheirTabsAndCodePageApostrophes) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {
      {1, "General warning"},
      {4, "Function sequence error (DM)"},
      {6, "Connection not open\t(DM)"},
      {11, "Invalid transaction operation code\t(DM)"},
      {20, "Data source not found and no default driver specified (DM)"},
      {22, "Driver\x92s SQLAllocEnv failed (DM)"},
      {23, "Driver\x92s SQLAllocConnect failed (DM)"},
      {24, "Driver\x92s SQLSetConnectOption failed (DM)"},
      {31, "Invalid string or buffer length\t(DM)"},
      {49, "Syntax error or access violation"},
      {68, "Syntax error or access violation"},
      {79, "Invalid parameter number (DM)"},
      {0, "Unknown SQL State"},
      {80, "Unknown SQL State"},
      {-1, "Unknown SQL State"},
  };
  for (const auto& c : cases) EXPECT_STREQ(SQLStateText(c.number), c.text) << c.number;
}

// Every row's code finds its own row, each code once; the texts hold no
// byte of UTF-8 (0x92 stands alone) and TABs only in rows 6, 11 and 31.
TEST(SqlStateTable, EveryRowIsFoundByItsCode) {
  for (int32_t n = 1; n <= kSqlStateCount; ++n) {
    const char* code = SQLStateCode(n);
    ASSERT_NE(code, nullptr) << n;
    EXPECT_EQ(strlen(code), 5u) << n;
    // The lookup gives one number per code, so if two rows shared a code, one of them would fail
    // here.
    EXPECT_EQ(SQLStateIndex(code), n) << code;
    const std::string text = SQLStateText(n);
    EXPECT_EQ(text.find('\t') != std::string::npos, n == 6 || n == 11 || n == 31) << n;
    EXPECT_EQ(text.find('\x92') != std::string::npos, n >= 22 && n <= 24) << n;
    // 0xE2 is the lead byte of the typographic apostrophe in UTF-8, which would turn up if the
    // texts were converted from their code page.
    EXPECT_EQ(text.find('\xe2'), std::string::npos) << n;
  }
  // Outside 1 to 79 the code is null, while SQLStateText still gives "Unknown SQL State".
  EXPECT_EQ(SQLStateCode(0), nullptr);
  EXPECT_EQ(SQLStateCode(80), nullptr);
  // The loop above runs to kSqlStateCount, so without this check a shortened table would just be
  // tested on fewer rows.
  EXPECT_EQ(kSqlStateCount, 79);
}

}  // namespace
