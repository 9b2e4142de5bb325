// The script class OdbcStmt: one statement on an OdbcDs connection. The
// handlers find the statement joined to the object (error 43 "OdbcStmt"
// without one) and, except for the destructor and the unserialize flag,
// start with an empty lastError on the connection.
#include <string.h>

#include "OdbcStatement.h"
#include "SqlBindings.h"
#include "SqlFrame.h"

namespace {

const char kClass[] = "OdbcStmt";

inline VarRegister& Self(VarRegister* args, int count) { return args[count - 1]; }

// The statement of a request handler, with the connection's lastError
// emptied; null after error 40 or 43.
OdbcStatement* RequestStatement(VarRegister* args, int count) {
  OdbcStatement* s = PartnerOf<OdbcStatement>(Self(args, count), kClass);
  if (s && s->connection) s->connection->ClearLastError();
  return s;
}

void Adopt(OdbcStatement* statement, VarRegister& self, void* context) {
  if (!statement) {
    ReportCoreError(1);
    return;
  }
  statement->Join(&self.GetVar(), context);
}

void NewOdbcStmt(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcConnection* connection = dynamic_cast<OdbcConnection*>(PartnerOfObject(ObjectOf(args[0])));
  if (!connection) {
    ReportCoreError(43, "OdbcDs");
    return;
  }
  connection->ClearLastError();
  Adopt(OdbcStatement::Create(connection), Self(args, count), context);
}

void CopyOdbcStmt(VarRegister&, VarRegister* args, int count, void* context) {
  OdbcStatement* source = dynamic_cast<OdbcStatement*>(PartnerOfObject(ObjectOf(args[0])));
  if (!source || !source->connection) {
    ReportCoreError(43, "OdbcDs");
    return;
  }
  source->connection->ClearLastError();
  Adopt(OdbcStatement::Create(source->connection), Self(args, count), context);
}

void DeleteOdbcStmt(VarRegister&, VarRegister* args, int count, void*) {
  ZObject* object = ObjectOf(Self(args, count));
  if (!object) {
    ReportCoreError(40);
    return;
  }
  OdbcStatement* statement = dynamic_cast<OdbcStatement*>(PartnerOfObject(object));
  if (!statement) return;
  statement->BreakJoint();
  OdbcStatement::Destroy(statement);
}

void Close(VarRegister& result, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = RequestStatement(args, count)) ReturnBool(result, s->Close() != 0);
}

void IsSync(VarRegister& result, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = RequestStatement(args, count)) ReturnBool(result, s->synchronous != 0);
}

void SetOption(VarRegister& result, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = RequestStatement(args, count))
    ReturnBool(result, s->SetOption(Arg(args, 0).GetLongNumb(), Arg(args, 1).GetLongNumb()) != 0);
}

void GetOption(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  s->GetOption(Arg(args, 0).GetLongNumb(), value);
  ResultValue(result).Move(value);
}

// The Vector argument at `i` of an Exec or Prepare form, followed; null when
// the form has none there.
Variable* VectorArg(VarRegister* args, int count, int i) { return i < count - 1 ? &Arg(args, i) : nullptr; }

int32_t ValueCount(Variable* values) { return values && values->IsVector() ? values->GetDim() : 0; }

void Exec(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  const char* text = TextArg(Arg(args, 0));
  Variable* values = VectorArg(args, count, 1);
  Variable answer;
  s->Execute(answer, text, values ? values->GetArray() : nullptr, ValueCount(values), VectorArg(args, count, 2),
             VectorArg(args, count, 3));
  ResultValue(result).Move(answer);
}

void Prepare(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable* values = VectorArg(args, count, 1);
  const int ok = s->ExecuteStatement(TextArg(Arg(args, 0)), values ? values->GetArray() : nullptr,
                                     ValueCount(values), VectorArg(args, count, 2));
  ReturnBool(result, ok != 0);
}

void BindColumn(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  const int32_t rowset = count > 1 ? Arg(args, 0).GetLongNumb() : 1;
  Variable answer;
  s->BindColumn(answer, rowset, count > 2 ? &Arg(args, 1) : nullptr);
  ResultValue(result).Move(answer);
}

// Appends the row to a Vector value or to the row Vector of an object; any
// other value first becomes an empty Vector.
void AppendRow(Variable& target, Variable& row) {
  Variable& v = Followed(target);
  if (!v.IsVector() && !(v.GetType() == ZV_OBJECT && v.GetArray() != nullptr)) v.Init(ZV_VECTOR, 0);
  v.vMoveAppend(row);
}

void FetchInto(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable row;
  const int answer = s->Fetch(row);
  if (answer == 1) {
    Variable& target = result.GetVar();
    AppendRow(target, row);
  }
}

void FetchToResult(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable row;
  const int answer = s->Fetch(row);
  if (answer == 1) AppendRow(Arg(args, 0), row);
  ReturnBool(result, answer == 1);
}

// The status flag of ExtendedFetch: a boolean, else error 73 and false.
bool StatusFlag(Variable& flag) {
  if (flag.GetType() == ZV_BOOLEAN) return flag.IsTrue() != 0;
  ReportCoreError(73);
  return false;
}

void ExtendedFetch(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  const bool status = StatusFlag(Arg(args, 2));
  Variable rows;
  s->ExtendedFetch(rows, Arg(args, 0).GetLongNumb(), Arg(args, 1).GetLongNumb(), status);
  if (rows.IsVector()) ResultValue(result).Move(rows);
}

void ExtendedFetchToResult(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  const bool status = StatusFlag(Arg(args, 3));
  Variable rows;
  const int answer = s->ExtendedFetch(rows, Arg(args, 1).GetLongNumb(), Arg(args, 2).GetLongNumb(), status);
  for (int32_t r = 0; rows.IsVector() && r < rows.GetDim(); ++r) AppendRow(Arg(args, 0), rows.GetArray()[r]);
  ReturnBool(result, answer == 1);
}

void GetData(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  s->GetData(value, Arg(args, 0).GetLongNumb());
  ResultValue(result).Move(value);
}

void RowCount(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  s->RowCount(value);
  ResultValue(result).Move(value);
}

void NumResultCols(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  s->NumResultCols(value);
  ResultValue(result).Move(value);
}

void DescribeCol(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  s->DescribeCol(value, Arg(args, 0).GetLongNumb());
  ResultValue(result).Move(value);
}

void GetColAttributes(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable value;
  if (count > 2) s->GetColAttribute(value, Arg(args, 0).GetLongNumb(), Arg(args, 1).GetLongNumb());
  else s->GetColAttributes(value, Arg(args, 0).GetLongNumb());
  ResultValue(result).Move(value);
}

void SetPos(VarRegister&, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = RequestStatement(args, count))
    s->SetPos(Arg(args, 0).GetLongNumb(), Arg(args, 1).GetLongNumb(), Arg(args, 2).GetLongNumb());
}

void SetCursorName(VarRegister&, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = RequestStatement(args, count)) s->SetCursorName(TextArg(Arg(args, 0)));
}

void GetCursorName(VarRegister& result, VarRegister* args, int count, void*) {
  OdbcStatement* s = RequestStatement(args, count);
  if (!s) return;
  Variable name;
  if (s->GetCursorName(name)) ResultValue(result).Move(name);
}

void SetUnSerializeFlg(VarRegister&, VarRegister* args, int count, void*) {
  OdbcStatement* s = PartnerOf<OdbcStatement>(Self(args, count), kClass);
  if (!s) return;
  Variable& flag = Arg(args, 0);
  if (flag.GetType() != ZV_BOOLEAN) {
    ReportCoreError(73);
    s->unSerializeFlag = 0;
    return;
  }
  s->unSerializeFlag = flag.IsTrue() ? 1 : 0;
}

void GetUnSerializeFlg(VarRegister& result, VarRegister* args, int count, void*) {
  if (OdbcStatement* s = PartnerOf<OdbcStatement>(Self(args, count), kClass))
    ReturnBool(result, s->unSerializeFlag != 0);
}

const CFuncDef kStatementBindings[] = {
    {NewOdbcStmt, "OdbcStmt::OdbcStmt(refer object OdbcDs)"},
    {CopyOdbcStmt, "OdbcStmt::OdbcStmt(copy)"},
    {DeleteOdbcStmt, "OdbcStmt::~OdbcStmt(void)"},
    {Close, "OdbcStmt::Close(void)"},
    {IsSync, "OdbcStmt::IsSync(void)"},
    {Close, "OdbcStmt::Cancel(void)"},
    {SetOption, "OdbcStmt::SetOption(int, int)"},
    {GetOption, "OdbcStmt::GetOption(int)"},
    {Exec, "OdbcStmt::Exec(refer object String)"},
    {Exec, "OdbcStmt::Exec(refer object String, refer object Vector)"},
    {Exec, "OdbcStmt::Exec(refer object String, refer object Vector, refer object Vector)"},
    {Exec, "OdbcStmt::Exec(refer object String, refer object Vector, refer object Vector, refer object Vector)"},
    {Prepare, "OdbcStmt::Prepare(refer object String)"},
    {Prepare, "OdbcStmt::Prepare(refer object String, refer object Vector)"},
    {Prepare, "OdbcStmt::Prepare(refer object String, refer object Vector, refer object Vector)"},
    {BindColumn, "OdbcStmt::BindColumn(void)"},
    {BindColumn, "OdbcStmt::BindColumn(int)"},
    {BindColumn, "OdbcStmt::BindColumn(int, refer object Vector)"},
    {FetchInto, "OdbcStmt::Fetch(void)"},
    {FetchToResult, "OdbcStmt::Fetch(refer object SQLResult)"},
    {ExtendedFetch, "OdbcStmt::ExtendedFetch(int, int, boolean)"},
    {ExtendedFetchToResult, "OdbcStmt::ExtendedFetch(refer object SQLResult, int, int, boolean)"},
    {GetData, "OdbcStmt::GetData(int)"},
    {GetData, "OdbcStmt::GetData(int, int)"},
    {RowCount, "OdbcStmt::RowCount(void)"},
    {NumResultCols, "OdbcStmt::NumResultCols(void)"},
    {DescribeCol, "OdbcStmt::DescribeCol(int)"},
    {GetColAttributes, "OdbcStmt::GetColAttributes(int)"},
    {GetColAttributes, "OdbcStmt::GetColAttributes(int, int)"},
    {SetPos, "OdbcStmt::SetPos(int, int, int)"},
    {SetCursorName, "OdbcStmt::SetCursorName(refer object String)"},
    {GetCursorName, "OdbcStmt::GetCursorName(void)"},
    {SetUnSerializeFlg, "OdbcStmt::SetUnSerializeFlg(boolean)"},
    {GetUnSerializeFlg, "OdbcStmt::GetUnSerializeFlg(void)"},
};

}  // namespace

SqlBindingGroup OdbcStmtBindings() {
  return {kStatementBindings, static_cast<int>(sizeof kStatementBindings / sizeof kStatementBindings[0])};
}

