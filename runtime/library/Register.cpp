// The module-text runner shared by the register routines (Register.h).
#include "Register.h"

#include "Engine.h"
#include "ValueServices.h"
#include "ZelkError.h"

bool RunModuleText(Engine* engine, const char* text) {
  if (engine->GetErrorStatus() & kErrorPending) engine->ClearErrorStatus();
  Services().RunDeclaration(text);
  if (!(engine->GetErrorStatus() & kErrorPending)) return true;
  engine->ClearErrorStatus();
  return false;
}
