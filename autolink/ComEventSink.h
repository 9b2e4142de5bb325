// ComEventSink: the IDispatch that the module advises on one outgoing
// dispatch interface of a COM object, turning each event into a call of the
// script method "e" (or "eg"/"ep") + event name on the owner's script
// object.
//
// The owner (a ComObj) creates its sinks and lets go of them when it frees
// its event list; the server may hold references of its own for longer (a
// call in flight, a copy it kept). The sink therefore counts references
// truly: the owner holds one, and Detach unadvises, cuts the sink loose
// from its owner and drops that reference. The sink is deleted by its last
// Release, and an event that reaches a detached sink runs nothing.
#pragma once

#include <stdint.h>

#include "platform/wincomauto.h"

class ComObj;
class ComDeclare;
class Processor;

class ComEventSink final : public IDispatch {
 public:
  ComEventSink(const char* eventName, ComObj* owner, Processor* processor, IConnectionPoint* point,
               ITypeInfo* eventTypeInfo, REFIID eventIid, const char* classPrefix);
  ComEventSink(const ComEventSink&) = delete;
  ComEventSink& operator=(const ComEventSink&) = delete;

  // The owner's end: unadvises, forgets the owner and releases the owner's
  // reference (which may delete the sink).
  void Detach();
  bool HoldsPoint(IConnectionPoint* point) const { return point == connectionPoint; }
  DWORD Cookie() const { return cookie; }

  STDMETHOD(QueryInterface)(REFIID riid, void** ppvObject) override;
  STDMETHOD_(ULONG, AddRef)() override;
  STDMETHOD_(ULONG, Release)() override;
  STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
  STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
  STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
  STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                    VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

 private:
  // Only the last Release deletes; interfaces have no virtual destructor.
  ~ComEventSink();

  ITypeInfo* eventTypeInfo;
  volatile LONG refCount = 0;
  IConnectionPoint* connectionPoint;
  IID eventIid;
  DWORD cookie = 0;
  ComObj* owner;
  const char* classPrefix;
  char* eventName;
  ComDeclare* eventDeclaration = nullptr;
  bool ownsDeclaration = false;
  bool detached = false;  // set by Detach: the owner's reference is the one the next Release may drop
};
