// pwExport: the visibility mark of the numeric library's interface.
//
// numerix is one shared library that the big-number and memory-block
// extensions link. Its exception classes are thrown inside numerix and caught
// in those extensions, so their type information, like every other class and
// function of the interface, must be visible to the dynamic linker even when
// a build hides symbols by default.
#pragma once

#define PW_EXPORT __attribute__((visibility("default")))
