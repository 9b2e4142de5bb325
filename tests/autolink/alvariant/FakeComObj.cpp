// A ComObj and module error reporter of the tests' own: an object over a
// dispatch pointer is valid when the pointer answers IDispatch, and its
// class is the one the test names (FakeComObjClass). The conversions need
// nothing more of the real ones.
#include "FakeComObj.h"

#include <stdlib.h>
#include <string.h>

#include "ComModule.h"
#include "ComObj.h"

ComDeclareListDll* ComObj::GlobalList = nullptr;
int ComObj::RunConstructor = 0;

std::string FakeComObjClass = "FakeServer";
std::vector<int> FakeComErrors;
int FakeRunConstructorSeen = 0;

ComObj::ComObj(const char* prefix, IDispatch* source, Processor*, ITypeInfo* typeInfo) {
  classPrefix = prefix ? strdup(prefix) : nullptr;
  if (typeInfo) typeInfo->Release();
  if (source && SUCCEEDED(source->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))) && dispatch)
    valid = 1;
}

ComObj::~ComObj() {
  if (dispatch) dispatch->Release();
  free(classPrefix);
}

const char* ComObj::Name() const {
  FakeRunConstructorSeen = RunConstructor;
  return FakeComObjClass.c_str();
}

void ComError(int code, const char*) { FakeComErrors.push_back(code); }
