// What the binding files of GListBox, GComboBox and GTree share: finding
// the control of a handler's object and joining a script object to an item.
//
// A script object's association names the control's window object. The
// control deletes itself with its window and then marks the association
// of its joined script object as gone (LBOX.cpp), so that a handler reports
// the item as undefined instead of reaching freed memory. Only the script
// object joined last keeps the association: the one joined before lets go
// of it, since it would not be told when the control goes.
#pragma once

#include <stdint.h>

#include "GUICORE.h"
#include "GWndBindingSupport.h"
#include "LBOX.h"
#include "WND.h"
#include "ZelkError.h"
#include "platform/afxwin.h"

namespace list_bindings {

inline Variable& ObjectVar(VarRegister* args, int count) { return args[count - 1].GetVar(); }

// The control of the method's object: core error 43 without one, GUI
// error 11 when its window has gone.
template <class Control>
Control* Self(VarRegister* args, int count, const char* className) {
  ZObject* object = count > 0 ? ZkHandlerObject(args[count - 1], className) : nullptr;
  if (!object) return nullptr;
  const int32_t id = object->GetAssID();
  if (!id) {
    ZelkError(ERR_ABSENT_ASSOCIATED_OBJECT, __LINE__, __FILE__, className);
    return nullptr;
  }
  Control* control = Control::FromAssociation(id);
  if (!control || !control->m_hWnd) {
    GUI_ERROR(GUI_UNDEFINED_ITEM, nullptr);
    return nullptr;
  }
  return control;
}

// Detaches the script object from the control it names, if that lives.
template <class Control>
void Detach(VarRegister* args, int count) {
  if (count < 1) return;
  ZObject* object = ZkHandlerObjectQuiet(ObjectVar(args, count));
  if (!object || !object->GetAssID()) return;
  if (Control* control = Control::FromAssociation(object->GetAssID())) {
    Variable* joined = control->GetZelkObject();
    if (joined && joined->GetZObject() == object) control->BreakJoint();
  }
  object->SetAssID(0);
}

// Joins the script object to the item of the id in the open window.
template <class Control>
void Join(VarRegister* args, int count) {
  if (count < 3) return;
  const int32_t id = args[0].GetVar().GetLongNumb();
  GWnd* wnd = OpenGWndOf(args[1]);
  if (!wnd) return;
  HWND child = ::GetDlgItem(wnd->m_hWnd, id);
  if (!child) {
    GUIErrorUndefinedItem(__LINE__, __FILE__, id);
    return;
  }
  Control* control = dynamic_cast<Control*>(CWnd::FromHandlePermanent(child));
  if (!control) {
    GUIErrorWrongItemType(__LINE__, __FILE__, id);
    return;
  }
  if (Variable* before = control->GetZelkObject())
    if (ZObject* object = before->GetZObject())
      if (object->GetAssID() == control->Association()) object->SetAssID(0);
  control->JoinScriptObject(&ObjectVar(args, count));
}

template <class Control>
void Construct(VarRegister&, VarRegister* args, int count, void*) {
  Join<Control>(args, count);
}

template <class Control>
void Reconstruct(VarRegister&, VarRegister* args, int count, void*) {
  Detach<Control>(args, count);
  Join<Control>(args, count);
}

template <class Control>
void Destroy(VarRegister&, VarRegister* args, int count, void*) {
  Detach<Control>(args, count);
}

inline int32_t NumberArg(VarRegister& arg) { return GUIDesignated(arg.GetVar()).GetLongNumb(); }

}  // namespace list_bindings
