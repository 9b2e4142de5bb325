/*
 * Builds script lists of the ODBC data sources and drivers, and keeps the environment handle that
 * both lists are read through. Each listing makes a first fetch, then repeats with SQL_FETCH_NEXT
 * for as long as CheckEnvRetCode answers 1, turning each kept entry into a record appended to the
 * answer. The handle's owner goes away through RequestDelete and Release, which share useCount and
 * deletePending so that the later of the two destroys it.
 */
#include "OdbcEnvironment.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "SqlFrame.h"
#include "ZelkHeap.h"

namespace {

// Shared by the whole process: a forced version applies to every environment until it is set back
// to 0.
int32_t ForcedVersion = 0;

// Buffer sizes of the entries, in characters with the terminator.
constexpr SQLSMALLINT kNameBuffer = 32;
constexpr SQLSMALLINT kDescriptionBuffer = 255;
constexpr SQLSMALLINT kDriverBuffer = 512;
constexpr SQLSMALLINT kAttributeBuffer = 1024;

// The length the driver manager answered, cut to the buffer less its
// terminator (a negative answer counts as 0).
SQLSMALLINT CutLength(SQLSMALLINT length, SQLSMALLINT buffer) {
  if (length < 0) return 0;
  // The driver manager reports the full length even when it cut the text, so a 40-character name
  // in the 32-character buffer counts as 31.
  return length < buffer - 1 ? length : static_cast<SQLSMALLINT>(buffer - 1);
}

// A list entry's text: the first `length` characters up to the first
// terminator, without trailing blanks; an empty String when nothing is
// left. A driver's attribute list thus keeps only its first pair.
void SetEntryText(Variable& value, const char* text, SQLSMALLINT length) {
  // For "Driver=x", a zero and "Level=1", the scan stops at 8 and the second pair is dropped.
  int32_t n = 0;
  while (n < length && text[n]) ++n;
  while (n > 0 && text[n - 1] == ' ') --n;
  value.Clear();
  value.Init(ZV_STRING, n);
  // Length and storage are checked first, so nothing is copied unless Init made room for n
  // characters.
  if (n > 0 && value.GetData() && value.GetLen() == n) memcpy(value.GetData(), text, n);
}

}  // namespace

void ForceDriverManagerVersion(int32_t version) { ForcedVersion = version; }

bool OdbcIniKeyExists(bool, const char*) { return false; }

int32_t OdbcVersionNumber(const char* text, int32_t fallback) {
  if (!text) return fallback;
  const char* dot = strchr(text, '.');
  // Base 10 is given so that a leading zero does not mean octal; the parse stops at the dot.
  int32_t version = 100 * static_cast<int32_t>(strtol(text, nullptr, 10));
  // The minor part is a plain number, not a decimal fraction: "3.5" gives 305, "3.50" gives 350.
  if (dot) version += static_cast<int32_t>(strtol(dot + 1, nullptr, 10));
  return version;
}

OdbcEnvironment* OdbcEnvironment::Create() {
  void* block = HMALLOC(sizeof(OdbcEnvironment));
  if (!block) return nullptr;
  return new (block) OdbcEnvironment();
}

void OdbcEnvironment::Destroy(OdbcEnvironment* environment) {
  if (!environment) return;
  // The destructor needs henv, so it runs before the block goes back to the heap.
  environment->~OdbcEnvironment();
  HFREE(environment);
}

OdbcEnvironment::OdbcEnvironment() {
  SQLRETURN code = SQLAllocEnv(&henv);
  if (code == SQL_SUCCESS || code == SQL_SUCCESS_WITH_INFO) {
    valid = 1;
  } else {
    // Create still returns the object in this case, so valid has to be consulted to learn that
    // there is no handle.
    henv = SQL_NULL_HENV;
    valid = 0;
  }
}

OdbcEnvironment::~OdbcEnvironment() {
  if (henv && valid) SQLFreeEnv(henv);
  henv = SQL_NULL_HENV;
  valid = 0;
}

// The object may be gone when this returns, so the caller must not touch it afterwards.
void OdbcEnvironment::RequestDelete() {
  if (useCount == 0)
    Destroy(this);
  else
    deletePending = 1;
}

// With two connections and a pending delete, the first call leaves useCount at 1 and the second
// destroys the object.
void OdbcEnvironment::Release() {
  if (useCount > 0) --useCount;
  if (useCount == 0 && deletePending) Destroy(this);
}

int OdbcEnvironment::CheckEnvRetCode(SQLRETURN code) {
  if (code == SQL_SUCCESS) return 1;
  // SQL_NO_DATA_FOUND also gives 0 here, which is how the listing loops end.
  if (code != SQL_SUCCESS_WITH_INFO) return 0;
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR message[512] = {0};
  SQLSMALLINT length = 0;
  SQLRETURN got = SQLError(henv, SQL_NULL_HDBC, SQL_NULL_HSTMT, state, &native, message, sizeof message - 1, &length);
  if (got == SQL_SUCCESS || got == SQL_SUCCESS_WITH_INFO) {
    // Room for up to 511 message characters, the line end and the terminator.
    char line[520];
    snprintf(line, sizeof line, "%s\r\n", reinterpret_cast<char*>(message));
    ErrorOutputLine(line);
  }
  return 1;
}

void OdbcEnvironment::DataSources(Variable& answer, SQLUSMALLINT direction, void* context) {
  SQLHDBC hdbc = SQL_NULL_HDBC;
  if (!CheckEnvRetCode(SQLAllocConnect(henv, &hdbc))) {
    ReportModuleError(SQL_ERR_ALLOC_CONNECT);
    return;
  }
  // Stays in force when the version query fails, which selects the path for old driver managers.
  int32_t version = 100;
  SQLCHAR text[512] = {0};
  SQLSMALLINT textLength = 0;
  if (CheckEnvRetCode(SQLGetInfo(hdbc, SQL_ODBC_VER, text, 511, &textLength)))
    version = OdbcVersionNumber(reinterpret_cast<char*>(text), 100);
  if (ForcedVersion) version = ForcedVersion;
  // Driver managers below 3.00 do not know the user and system directions, so all sources are
  // fetched and filtered in the loop.
  const SQLUSMALLINT first = version < 300 ? SQL_FETCH_FIRST : direction;

  SQLCHAR name[kNameBuffer];
  SQLCHAR description[kDescriptionBuffer];
  SQLSMALLINT nameLength = 0, descriptionLength = 0;
  memset(name, 0, sizeof name);
  memset(description, 0, sizeof description);
  int ok = CheckEnvRetCode(SQLDataSources(henv, first, name, kNameBuffer, &nameLength, description,
                                          kDescriptionBuffer, &descriptionLength));
  answer.Clear();
  answer.Init(ZV_VECTOR, 0);
  while (ok == 1) {
    // At version 352 every entry is kept; at 250 with SQL_FETCH_FIRST_USER each name depends on
    // OdbcIniKeyExists, which answers false, so the Vector stays empty.
    bool keep = version >= 300 || direction == SQL_FETCH_FIRST;
    if (!keep) keep = OdbcIniKeyExists(direction == SQL_FETCH_FIRST_SYSTEM, reinterpret_cast<char*>(name));
    if (keep) {
      Variable record;
      if (MakeRecord(context, record, "DataSourceSpec")) {
        SetEntryText(record("Name"), reinterpret_cast<char*>(name), CutLength(nameLength, kNameBuffer));
        SetEntryText(record("Description"), reinterpret_cast<char*>(description),
                       CutLength(descriptionLength, kDescriptionBuffer));
        answer.vMoveAppend(record);
      }
      record.Clear();
    }
    // Cleared so that no text or length of the previous entry can show up in the next.
    nameLength = descriptionLength = 0;
    memset(name, 0, sizeof name);
    memset(description, 0, sizeof description);
    ok = CheckEnvRetCode(SQLDataSources(henv, SQL_FETCH_NEXT, name, kNameBuffer, &nameLength, description,
                                        kDescriptionBuffer, &descriptionLength));
  }
  if (!CheckEnvRetCode(SQLFreeConnect(hdbc))) ReportModuleError(SQL_ERR_FREE_CONNECT);
}

void OdbcEnvironment::Drivers(Variable& answer, void* context) {
  SQLCHAR description[kDriverBuffer];
  SQLCHAR attributes[kAttributeBuffer];
  SQLSMALLINT descriptionLength = 0, attributeLength = 0;
  memset(description, 0, sizeof description);
  memset(attributes, 0, sizeof attributes);
  int ok = CheckEnvRetCode(SQLDrivers(henv, SQL_FETCH_FIRST, description, kDriverBuffer - 1, &descriptionLength,
                                      attributes, kAttributeBuffer - 1, &attributeLength));
  // Set up after the first fetch whatever its outcome, so the caller gets an empty Vector when
  // there are no drivers.
  answer.Clear();
  answer.Init(ZV_VECTOR, 0);
  while (ok == 1) {
    Variable record;
    if (MakeRecord(context, record, "DriverSpec")) {
      SetEntryText(record("Descr"), reinterpret_cast<char*>(description),
                     CutLength(descriptionLength, kDriverBuffer));
      SetEntryText(record("Arttrib"), reinterpret_cast<char*>(attributes),
                     CutLength(attributeLength, kAttributeBuffer));
      answer.vMoveAppend(record);
    }
    record.Clear();
    descriptionLength = attributeLength = 0;
    memset(description, 0, sizeof description);
    memset(attributes, 0, sizeof attributes);
    ok = CheckEnvRetCode(SQLDrivers(henv, SQL_FETCH_NEXT, description, kDriverBuffer - 1, &descriptionLength,
                                    attributes, kAttributeBuffer - 1, &attributeLength));
  }
}
