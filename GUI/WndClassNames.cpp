// The registered window class names.
#include "WndClassNames.h"

#include "ZVConnect.h"

// Keeps names in one registry slot as a list without duplicates; without a registry nothing is
// remembered.
Variable* GUIRegisteredClassNames() {
  ZVConnect* registry = GetConnector();
  return registry ? &registry->GetValueSlot(1) : nullptr;
}

void GUIRememberClassName(const char* name) {
  Variable* list = GUIRegisteredClassNames();
  if (!list || !name || !*name) return;
  // The search and the append below both need a vector.
  if (!list->IsVector()) list->Init(ZV_VECTOR, static_cast<int32_t>(0));
  Variable text;
  text.Init(ZV_STRING, name);
  for (int32_t i = 0; i < list->GetDim(); ++i)
    if ((*list)[i].Equal(text)) return;
  list->vMoveAppend(text);
}
