// The script class OdbcDs: one connection on the process's ODBC
// environment (the Odbc object in the class member OdbcDs::ODBC), its
// error state, transactions, options and information.
#include <string.h>

#include "OdbcConnection.h"
#include "OdbcEnvironment.h"
#include "SqlBindings.h"
#include "SqlFrame.h"
#include "SqlStates.h"

namespace {

const char kClass[] = "OdbcDs";
const char kWrongParameterType[] = "Wrong Parameter Type";

// The kinds of the connection options SetOption and GetOption know.
enum OptionKind { OPTION_UNKNOWN, OPTION_INT, OPTION_TEXT };

// The kind decides how a value crosses the driver call: a number goes by value, a text as a
// pointer. An option listed under the wrong kind would make the driver take a number for an
// address, or the reverse.
OptionKind OptionKindOf(int32_t option) {
  switch (option) {
    case SQL_ACCESS_MODE:
    case SQL_AUTOCOMMIT:
    case SQL_LOGIN_TIMEOUT:
    case SQL_OPT_TRACE:
    case SQL_TRANSLATE_OPTION:
    case SQL_TXN_ISOLATION:
    case SQL_ODBC_CURSORS:
    case SQL_QUIET_MODE:
    case SQL_PACKET_SIZE:
    case 1203:  // one server driver's integrated-security switch
      return OPTION_INT;
    case SQL_OPT_TRACEFILE:
    case SQL_TRANSLATE_DLL:
    case SQL_CURRENT_QUALIFIER:
      return OPTION_TEXT;
    default:
      return OPTION_UNKNOWN;
  }
}

inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// On null the handlers return without setting their result.
OdbcConnection* ConnectionOf(VarRegister* args, int count) {
  return PartnerOf<OdbcConnection>(Self(args, count), kClass);
}

// The environment of the Odbc object in OdbcDs::ODBC, as the object being
// constructed sees its class member; null after error 43 "Odbc".
OdbcEnvironment* SharedEnvironment(VarRegister& self) {
  Variable& object = Followed(self.GetVar());
  Variable& member = Followed(object("ODBC"));
  // The class name is asked for just when the member holds an object, and the null test must stay
  // ahead of strcmp. A member that is unset or of another class ends in error 43.
  const char* name = member.GetType() == ZV_OBJECT ? member.GetClassName() : nullptr;
  if (!name || strcmp(name, "Odbc") != 0) {
    ReportCoreError(43, "Odbc");
    return nullptr;
  }
  // PartnerOf works on a register, so a temporary one is pointed at the member for the lookup and
  // cleared again before returning.
  VarRegister reg;
  reg.GetVar() = &member;
  OdbcEnvironment* environment = PartnerOf<OdbcEnvironment>(reg, "Odbc");
  reg.Clear();
  return environment;
}

// Accepts null so that handlers can pass on the result of Create or CreateCopy unchecked; the
// script object then stays without a partner.
void Join(OdbcConnection* connection, VarRegister& self, void* context) {
  if (connection) connection->Join(&self.GetVar(), context);
}

void NewOdbcDs(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcEnvironment* environment = SharedEnvironment(Self(args, count));
  if (!environment) return;
  Join(OdbcConnection::Create(environment), Self(args, count), context);
}

void NewConnectedOdbcDs(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcEnvironment* environment = SharedEnvironment(Self(args, count));
  if (!environment) return;
  OdbcConnection* connection = OdbcConnection::Create(environment);
  if (!connection) return;
  // Joined before connecting, so a failed logon still leaves the script an object whose
  // GetLastError and GetRetCode tell what happened and on which ConnectTo can be tried again.
  Join(connection, Self(args, count), context);
  connection->Connect(TextArg(args[0].GetVar()), nullptr);
}

// Serves both the copy constructor and the one that takes a reference. OdbcDs::ODBC is not
// consulted: the copy uses the environment of its source.
void CopyOdbcDs(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcConnection* source = PartnerOf<OdbcConnection>(args[0], kClass);
  if (!source) return;
  Join(OdbcConnection::CreateCopy(*source), Self(args, count), context);
}

void DeleteOdbcDs(VarRegister&, VarRegister* args, int count, void*) {
  ZObject* object = ObjectOf(Self(args, count));
  if (!object) {
    ReportCoreError(40);
    return;
  }
  OdbcConnection* connection = dynamic_cast<OdbcConnection*>(PartnerOfObject(object));
  if (!connection) return;
  // The joint is broken first because statements may keep the connection alive after its script
  // object is gone; RequestDelete then just marks it for the last Release.
  connection->BreakJoint();
  connection->RequestDelete();
}

// ---- the error state (lastError is left as it is)

void GetLastError(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (!c) return;
  ReturnBytes(result, c->lastError.GetData(), c->lastError.GetLen());
}

// This is the code of whichever driver call was checked last, including follow-up queries made
// inside a request, such as those Connect sends after logging on.
void GetRetCode(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnInt(result, c->retCode);
}

// Answers the descriptive text of the state; the five characters themselves come from
// GetSQLStateText. A successful call does not reset sqlState, so the answer may belong to an
// earlier failure.
void CSQLState(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnText(result, SQLStateText(SQLStateIndex(c->sqlState)));
}

// The number is the state's index in the module's own table, the one Disconnect switches on: 08S01
// answers 2 and 25000 answers 7.
void SQLState(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnInt(result, SQLStateIndex(c->sqlState));
}

void GetSQLStateText(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnText(result, c->sqlState);
}

// ---- transactions and the connection

void RollBack(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  // Looked up without emptying lastError, unlike Commit, so messages of the failure that led to
  // the rollback can still be read after it succeeds.
  if (c) ReturnBool(result, c->Rollback() != 0);
}

// The handlers from here on start a new request: lastError is emptied.
OdbcConnection* RequestConnection(VarRegister* args, int count) {
  OdbcConnection* c = ConnectionOf(args, count);
  // Empties the messages but keeps sqlState and retCode, which hold their old values until a
  // driver call replaces them.
  if (c) c->ClearLastError();
  return c;
}

void Commit(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (c) ReturnBool(result, c->Commit() != 0);
}

void ConnectTo(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  uint32_t window = 0;
  // Count includes the object itself: 2 means the text alone, 3 means text and window. Without a
  // window the handle stays null, and Connect then forbids the driver to prompt.
  if (count > 2) {
    if (!ObjectOf(args[1])) {
      ReportCoreError(40);
      ReportCoreError(43, "GWnd");
      return;
    }
    if (!WindowHandleOf(args[1].GetVar(), &window)) {
      ReportCoreError(43, "GWnd");
      return;
    }
  }
  // The window handle is held in 32 bits; going through uintptr_t widens it to pointer size before
  // it becomes a handle.
  SQLHWND handle = reinterpret_cast<SQLHWND>(static_cast<uintptr_t>(window));
  ReturnBool(result, c->Connect(TextArg(args[0].GetVar()), handle) != 0);
}

// Replaces the partner instead of reopening the old handle. Statements made earlier keep the old
// connection, which lives until the last of them lets go; new work on the script object goes to
// the fresh one.
void ReConnect(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcConnection* old = RequestConnection(args, count);
  if (!old) return;
  old->BreakJoint();
  // The copy reads the old connection's string, environment and dbmsKind, so it has to be made
  // before RequestDelete, which may destroy the old one at once. Its unSerializeFlag starts at 1
  // again, whatever the script had set.
  OdbcConnection* fresh = OdbcConnection::CreateCopy(*old);
  Join(fresh, Self(args, count), context);
  old->RequestDelete();
}

void Disconnect(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  // The connection handle stays allocated and joined, so the same object can be connected again
  // with ConnectTo.
  if (c) ReturnBool(result, c->Disconnect() != 0);
}

// ---- options and information

void SetOption(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  const int32_t option = args[0].GetVar().GetLongNumb();
  SQLULEN value = 0;
  switch (OptionKindOf(option)) {
    case OPTION_INT:
      // The step through uint32_t prevents sign extension where SQLULEN has 64 bits: -1 is passed
      // as 4294967295, not as 64 set bits.
      value = static_cast<SQLULEN>(static_cast<uint32_t>(Arg(args, 1).GetLongNumb()));
      break;
    case OPTION_TEXT: {
      const char* text = TextArg(args[1].GetVar());
      if (!text) {
        ReportModuleError(SQL_ERR_OPTION);
        return;
      }
      // The driver receives the address of the argument's own text, so the argument has to stay
      // unchanged until SQLSetConnectOption returns.
      value = reinterpret_cast<SQLULEN>(text);
      break;
    }
    default:
      // No driver call has failed here, so the message is put into lastError by hand; ReportError
      // then raises it and GetLastError can repeat it.
      c->lastError.Init(ZV_STRING, kWrongParameterType);
      c->ReportError(SQL_ERR_OPTION);
      return;
  }
  // A driver's refusal raises the error and also answers false, while an unknown option or a
  // missing text leaves the result unset.
  if (!c->CheckRetCode(SQLSetConnectOption(c->hdbc, static_cast<SQLUSMALLINT>(option), value))) {
    c->ReportError(SQL_ERR_OPTION);
    ReturnBool(result, false);
    return;
  }
  ReturnBool(result, true);
}

void GetOption(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  const int32_t option = args[0].GetVar().GetLongNumb();
  // Room beyond the 256 bytes that an option's text may take, so that no
  // driver answer reaches past the area; only a text's first 255 count.
  char area[1024];
  memset(area, 0, sizeof area);
  // The driver is asked before the kind is looked up, so even an option the module does not know
  // reaches it and retCode holds its answer.
  if (!c->CheckRetCode(SQLGetConnectOption(c->hdbc, static_cast<SQLUSMALLINT>(option), area))) {
    c->ReportError(SQL_ERR_OPTION);
    return;
  }
  switch (OptionKindOf(option)) {
    case OPTION_INT: {
      int32_t number;
      memcpy(&number, area, sizeof number);
      ReturnInt(result, number);
      return;
    }
    case OPTION_TEXT:
      // Cuts the text to 255 characters and makes sure ReturnText finds a terminator.
      area[255] = 0;
      ReturnText(result, area);
      return;
    default:
      c->lastError.Init(ZV_STRING, kWrongParameterType);
      c->ReportError(SQL_ERR_OPTION);
      return;
  }
}

void GetODBCVersion(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  char text[256];
  memset(text, 0, sizeof text);
  SQLSMALLINT length = 0;
  // Needs the connection handle but no logon, since the driver manager answers this type itself.
  if (!c->CheckRetCode(SQLGetInfo(c->hdbc, SQL_ODBC_VER, text, 255, &length))) {
    c->ReportError(SQL_ERR_GET_INFO);
    return;
  }
  ReturnText(result, text);
}

void GetInfo(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  const int32_t type = args[0].GetVar().GetLongNumb();
  Variable answer;
  // The answer is built aside and moved just on success, so a failed query leaves the result
  // unset.
  if (c->GetInfo(answer, static_cast<SQLUSMALLINT>(type))) ResultValue(result).Move(answer);
  answer.Clear();
}

// The words SQLGetFunctions may write: the bit map of every function.
constexpr int kFunctionWords = SQL_API_ODBC3_ALL_FUNCTIONS_SIZE;
// Length of the array that SQL_API_ALL_FUNCTIONS fills, one word per function number from 0 to 99.
// It must not exceed kFunctionWords, the size of the area read in GetFunctions.
constexpr int kAllOdbc2Functions = 100;

void GetFunctions(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  const int32_t function = args[0].GetVar().GetLongNumb();
  SQLUSMALLINT area[kFunctionWords];
  memset(area, 0, sizeof area);
  if (!c->CheckRetCode(SQLGetFunctions(c->hdbc, static_cast<SQLUSMALLINT>(function), area))) {
    c->ReportError(SQL_ERR_GET_INFO);
    return;
  }
  // For a single function the driver writes one word, area[0], answered as a boolean. The request
  // for all of them gives a vector in which element i tells whether function number i is
  // supported.
  if (function != SQL_API_ALL_FUNCTIONS) {
    ReturnBool(result, area[0] != 0);
    return;
  }
  Variable& list = ResultValue(result);
  list.Init(ZV_VECTOR, kAllOdbc2Functions);
  Variable* at = list.GetArray();
  // No array means the vector could not be set up, so there is nothing to fill.
  if (!at) return;
  for (int i = 0; i < kAllOdbc2Functions; ++i) at[i].SetBool(area[i] != 0);
}

void NativeSql(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = RequestConnection(args, count);
  if (!c) return;
  const char* text = TextArg(args[0].GetVar());
  const int32_t length = text ? static_cast<int32_t>(strlen(text)) : 0;
  Variable& answer = ResultValue(result);
  // Translation may lengthen the statement, so five times its length is reserved: 20 characters
  // get room for 100. A null text is sent as an empty statement with length 0.
  answer.Init(ZV_STRING, 5 * length);
  SQLINTEGER outLength = 0;
  SQLRETURN code = SQLNativeSql(c->hdbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text ? text : "")), SQL_NTS,
                                reinterpret_cast<SQLCHAR*>(answer.GetData()), 5 * length, &outLength);
  if (!c->CheckRetCode(code)) {
    // Drops the buffer so that the script does not receive a half-written text. The driver's
    // messages are not part of this error but stay readable through GetLastError.
    answer.Clear();
    ReportModuleError(SQL_ERR_SINTAX);
    return;
  }
  if (outLength < 0) outLength = 0;
  // SQLNativeSql reports the full length of the translation even when it had to cut it, so the
  // length is held to the reserved size.
  answer.SetLen(outLength < 5 * length ? outLength : 5 * length);
}

// ---- flags

void SetUnSerializeFlg(VarRegister&, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (!c) return;
  Variable& flag = Arg(args, 0);
  if (flag.GetType() != ZV_BOOLEAN) {
    ReportCoreError(73);
    // An argument that is not a boolean raises error 73 and also switches the flag off, whatever
    // it was before.
    c->unSerializeFlag = 0;
    return;
  }
  c->unSerializeFlag = flag.IsTrue() ? 1 : 0;
}

void GetUnSerializeFlg(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnBool(result, c->unSerializeFlag != 0);
}

// Tells what the last completed Connect found, or what a copy took over from its source; before
// that the kind is DBMS_OTHER, so IsOracle and IsAccess both answer false.
void IsOracle(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnBool(result, c->dbmsKind == DBMS_ORACLE);
}

void IsAccess(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcConnection* c = ConnectionOf(args, count);
  if (c) ReturnBool(result, c->dbmsKind == DBMS_ACCESS);
}

// CopyOdbcDs stands here twice because both signatures put the source in args[0]. ConnectTo's
// "refer ..." admits the optional window that its handler detects by count.
const CFuncDef kConnectionBindings[] = {
    {NewOdbcDs, "OdbcDs::OdbcDs(void)"},
    {NewConnectedOdbcDs, "OdbcDs::OdbcDs(object String)"},
    {CopyOdbcDs, "OdbcDs::OdbcDs(copy)"},
    {CopyOdbcDs, "OdbcDs::OdbcDs(refer object OdbcDs)"},
    {DeleteOdbcDs, "OdbcDs::~OdbcDs(void)"},
    {GetLastError, "OdbcDs::GetLastError(void)"},
    {GetRetCode, "OdbcDs::GetRetCode(void)"},
    {CSQLState, "OdbcDs::CSQLState(void)"},
    {SQLState, "OdbcDs::SQLState(void)"},
    {GetSQLStateText, "OdbcDs::GetSQLStateText(void)"},
    {RollBack, "OdbcDs::RollBack(void)"},
    {Commit, "OdbcDs::Commit(void)"},
    {ConnectTo, "OdbcDs::ConnectTo(object String, refer ...)"},
    {ReConnect, "OdbcDs::ReConnect(void)"},
    {Disconnect, "OdbcDs::Disconnect(void)"},
    {SetOption, "OdbcDs::SetOption(int, refer any)"},
    {GetOption, "OdbcDs::GetOption(int)"},
    {GetODBCVersion, "OdbcDs::GetODBCVersion(void)"},
    {GetInfo, "OdbcDs::GetInfo(int)"},
    {GetFunctions, "OdbcDs::GetFunctions(int)"},
    {NativeSql, "OdbcDs::NativeSql(refer object String)"},
};
// The literal 21 is repeated in OdbcDsBindings, so both must change together with the table.
static_assert(sizeof kConnectionBindings / sizeof kConnectionBindings[0] == 21, "21 connection records");

const CFuncDef kFlagBindings[] = {
    {SetUnSerializeFlg, "OdbcDs::SetUnSerializeFlg(boolean)"},
    {GetUnSerializeFlg, "OdbcDs::GetUnSerializeFlg(void)"},
    {IsOracle, "OdbcDs::IsOracle(void)"},
    {IsAccess, "OdbcDs::IsAccess(void)"},
};

}  // namespace

// The class is handed out as two groups, so whoever registers OdbcDs needs both functions; with
// this one alone the flag handlers would have no binding.
SqlBindingGroup OdbcDsBindings() { return {kConnectionBindings, 21}; }
SqlBindingGroup OdbcDsFlagBindings() { return {kFlagBindings, 4}; }
