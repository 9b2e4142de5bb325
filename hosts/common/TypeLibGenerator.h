// TypeLibGenerator: the type library of an application that serves COM
// clients, described by the application itself.
//
// The application's server object (the class member `Server` of
// `ZelkCOMServer`, or of `ZelkCOMControl` for a control) answers script
// methods that name the library, list the classes to expose with their
// comments, methods and events; a parser object of the library module
// `zelkcom` (`COMParseFunc`, `COMParseFuncControl`) turns each method's
// signature text into its name and the keyword lists of its parameters.
// One generation builds the library through the COM layer's builder and
// saves it at the path given.
//
// Registrations stay stable across generations: the library GUID and the
// GUID of every type whose name is found again in the previous library of
// the application are taken from that library; only new names get new
// GUIDs.
//
// Server variant: the interface `IZelkApplication`, the coclass
// `ZelkApplication` and one dispatch interface per exposed class. Control
// variant: per class a methods interface "_D" + name, an events interface
// name + "Events" and a coclass of the name that creates controls.
// Script methods run on the processor's thread under its own locking, so a
// generation belongs on the main thread.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <windows.h>

#include "platform/wincomtypes.h"

class Processor;

namespace zkhost {

enum class TypeLibVariant { Server, Control };

// What one exposed class became in the library.
struct GeneratedClass {
  std::string Name;
  GUID Interface = {};  // the dispatch interface of its methods
  GUID Events = {};     // control variant: its events interface
  GUID CoClass = {};    // control variant: its coclass
};

class TypeLibGenerator {
 public:
  // Generates and saves the library at `libraryPath`; `previousPath` (or
  // null) names the application's earlier library, whose GUIDs are kept.
  TypeLibGenerator(Processor* processor, const char* libraryPath, const char* previousPath,
                   TypeLibVariant variant = TypeLibVariant::Server);
  ~TypeLibGenerator();
  TypeLibGenerator(const TypeLibGenerator&) = delete;
  TypeLibGenerator& operator=(const TypeLibGenerator&) = delete;

  // Whether the library was written.
  bool Succeeded() const { return m_bSaved; }
  // The answer of `GetNamesSever`; empty when there was none.
  const std::string& ServerName() const { return m_ServerName; }
  const GUID& LibraryGuid() const { return m_LibraryGuid; }
  // Server variant: `ZelkApplication` and `IZelkApplication`.
  const GUID& CoClassGuid() const { return m_CoClassGuid; }
  const GUID& InterfaceGuid() const { return m_InterfaceGuid; }
  // The classes described, in the order of the class list, each once.
  const std::vector<GeneratedClass>& Classes() const { return m_Classes; }

 private:
  struct Build;
  void Generate(const char* libraryPath, const char* previousPath);

  Processor* m_pProcessor;
  TypeLibVariant m_Variant;
  bool m_bSaved = false;
  std::string m_ServerName;
  GUID m_LibraryGuid = {};
  GUID m_CoClassGuid = {};
  GUID m_InterfaceGuid = {};
  std::vector<GeneratedClass> m_Classes;
};

// The script class of the parser object and the class whose member
// `Server` is the server object, for each variant.
const char* ParserClassName(TypeLibVariant variant);
const char* ServerClassName(TypeLibVariant variant);

}  // namespace zkhost
