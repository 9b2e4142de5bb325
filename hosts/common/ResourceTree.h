// ResourceTree: the resource directory of an executable as a tree, read
// from and written into image files.
//
// Scripts package an application by rewriting the resource section of a
// copy of the packaged host. The tree here is the host's own form of what
// the scripts see as `ResDir` and `ResEntry` objects: a directory has a
// name, versions and two lists (text names first, then identifiers); a leaf
// has a name, a code page and its bytes. The readers and the writer work on
// bytes in memory and check every offset, count and size against the bytes
// they were given, since the files come from anywhere; the file routines
// below them read and write whole files.
//
// Two kinds of image are handled: Windows PE executables (the resource
// section `.rsrc`, optionally followed by `.reloc`, at the end of the file),
// and this system's own images, which carry the same directory format in a
// section behind the ELF image (platform/winresource.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace zkhost {

// One directory or leaf of a resource tree.
struct ResNode {
  bool IsDir = false;
  bool NameIsText = false;  // a text name (NameText) rather than an identifier (NameID)
  std::string NameText;     // 8-bit text in the run time's ANSI code page, as it is read and written
  uint32_t NameID = 0;
  // ---- directories
  uint16_t MajorVersion = 0;
  uint16_t MinorVersion = 0;
  std::vector<ResNode> Named;  // entries with text names, in order
  std::vector<ResNode> Ids;    // entries with identifiers, in order
  // ---- leaves
  uint32_t CodePage = 0;
  std::vector<uint8_t> Data;
};

// The failures, as the run time's error codes that the host functions raise.
enum ResError : int {
  kResOK = 0,
  kResNoMemory = 1,        // ERR_OUT_OF_MEMORY
  kResNotImage = 51,       // ERR_DISCARD_INPUT_DATA: no "MZ", or a damaged image
  kResReadError = 54,      // ERR_FILE_READ_ERROR: a compiled resource file that cannot be read
  kResWriteError = 55,     // ERR_FILE_WRITE_ERROR: an image that cannot be mapped, laid out or written
  kResOpenError = 65,      // ERR_FILE_OPEN_ERROR
};

// Deepest directory nesting read or written. Windows uses three levels
// (type, name, language); the bound stops a directory that points back at
// itself or nests without end.
enum : int { kMaxResourceDepth = 8 };

// Directories and leaves below the root.
struct ResCounts {
  uint32_t Dirs = 0;
  uint32_t Leaves = 0;
};
ResCounts CountBelowRoot(const ResNode& root);

// ---- the resource directory itself, over the bytes of its section
// Reads the directory that starts the section. Data addresses are taken
// relative to the section's virtual address. A directory holding exactly one
// entry that is no directory is folded into a leaf that carries the
// directory's name; without `fold` every directory stays one (the form a
// control library reads its own resources in). False for a directory whose
// offsets, counts or data lie outside the section, or that nests deeper
// than kMaxResourceDepth.
bool ParseResourceTree(const uint8_t* section, size_t size, uint32_t virtualAddress, ResNode& root,
                       bool fold = true);

// Lays out the section for the tree: the root, an area of directories
// reserved for (entries + dirs) x 24 bytes, an area of leaf blocks reserved
// for dirs x 24 + entries x 40 bytes, the name strings, then the data from
// the next multiple of 4. The counts are the caller's reservation; a count
// below what the tree holds is raised to it, so the areas always suffice.
// Every leaf gets language 0. The time stamp goes into every directory.
bool BuildResourceTree(const ResNode& root, uint32_t virtualAddress, uint32_t entries, uint32_t dirs,
                       uint32_t timeStamp, std::vector<uint8_t>& section);

// Where BuildResourceTree puts the 40-byte block of the first leaf; the
// blocks of the others follow in the order of the tree (depth first, named
// lists first).
uint32_t LeafAreaOffset(const ResNode& root, uint32_t entries, uint32_t dirs);

// ---- compiled resource files (the output of a resource compiler)
// Every record after the first becomes a leaf below a type directory of the
// root (types and names as identifiers or texts); the lists are sorted by
// name, identifiers ascending, texts in byte order. False for records that
// run past the file.
bool ParseCompiledResources(const uint8_t* bytes, size_t size, ResNode& root);

// ---- Windows PE images in memory
// The tree of the image's `.rsrc` section; `found` is false (and the result
// true) for an image without one or with "MZ" but no "PE\0\0" header.
// kResNotImage for bytes that are no image or whose headers lie outside them.
// `fold` as for ParseResourceTree.
ResError ReadPEResources(const std::vector<uint8_t>& image, ResNode& root, bool& found, bool fold = true);

// Replaces the `.rsrc` section by the tree: the section is written in place,
// `.reloc` is moved behind it and the headers are updated; the image grows
// by the zero bytes the new layout needs. The image must end with `.rsrc`,
// or with `.rsrc` followed by `.reloc`, both by file position and by
// address; any other layout is refused with kResWriteError and the image
// left as it was, since rewriting it would overwrite the sections behind.
ResError WritePEResources(std::vector<uint8_t>& image, const ResNode& root, uint32_t entries, uint32_t dirs,
                          uint32_t timeStamp);

// ---- image files
// Reads the tree of an image file of either kind; `found` and `fold` as above.
ResError ReadImageFileResources(const char* path, ResNode& root, bool& found, bool fold = true);
// Replaces the resources of an image file of either kind.
ResError WriteImageFileResources(const char* path, const ResNode& root, uint32_t entries, uint32_t dirs);
// Reads a compiled resource file into a tree.
ResError ReadCompiledResourceFile(const char* path, ResNode& root);

}  // namespace zkhost
