// ComObj objects in a script's window: the handlers that place an ActiveX
// control (CAuxWnd) or an embedded OLE document (CDocSiteWnd) in a GWnd
// and answer it as a ComObj, the list of the machine's registered
// controls, the settable properties of an object, and the window parts of
// a ComObj's destruction.
//
// A control or document is created, its class declared and its events
// connected first; only then is a control activated in place, so the
// control's events reach the object's sinks from the start.
#pragma once

#include "VarRegister.h"

class ComObj;

void ComObjCreateComControl(VarRegister& result, VarRegister* args, int count, void* context);
// (ProgID, prefix, ID, RECT, GWnd): a new document.
void ComObjCreateComDocument(VarRegister& result, VarRegister* args, int count, void* context);
// (file name, ProgID, prefix, ID, RECT, GWnd): a document from a file.
void ComObjCreateComDocumentFromFile(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjCreateControlList(VarRegister& result, VarRegister* args, int count, void* context);
void ComObjGetPropertyList(VarRegister& result, VarRegister* args, int count, void* context);

// The window parts of ~ComObj, in its order. Before the event sinks are
// freed: a live document window is destroyed (closing its object).
void ComObjDestroyDocumentWindow(ComObj& object);
// After them: the document closed, the control released and destroyed by
// its site, the dispatch pointer released, both window objects deleted.
// Answers whether a dispatch pointer was held.
bool ComObjReleaseWindows(ComObj& object);
