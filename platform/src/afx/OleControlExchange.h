// OleControlExchange.h: the property exchanges COleControl runs. Saving to
// a stream collects the entries of the stream form (afxctl.h) in exchange
// order; loading from one works on the parsed entries, each exchange taking
// the first entry of its name not taken yet, so a name saved twice loads
// twice in the same order. The bag exchange reads and writes each value by
// name; the reset exchange finds nothing, so every value stays.
#pragma once

#include <string>
#include <vector>

#include "platform/afxctl.h"

class CStreamSaveExchange : public CPropExchange {
 public:
  explicit CStreamSaveExchange(DWORD version);
  BOOL ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) override;
  // The whole stream form.
  std::string Bytes() const;

 private:
  std::string body_;  // the entries so far
  DWORD count_ = 0;
};

class CStreamLoadExchange : public CPropExchange {
 public:
  explicit CStreamLoadExchange(std::vector<AfxPropStream::Entry>* entries);
  BOOL ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) override;

 private:
  std::vector<AfxPropStream::Entry>* entries_;
  std::vector<bool> taken_;  // per entry: an exchange took it
};

class CBagExchange : public CPropExchange {
 public:
  CBagExchange(IPropertyBag* bag, IErrorLog* log, BOOL loading, DWORD version);
  BOOL ExchangeProp(LPCOLESTR name, VARTYPE vt, void* value) override;

 private:
  IPropertyBag* bag_;
  IErrorLog* log_;
};

class CResetExchange : public CPropExchange {
 public:
  explicit CResetExchange(DWORD version);
  BOOL ExchangeProp(LPCOLESTR, VARTYPE, void*) override { return FALSE; }
};
