// Layer-internal: the built-in rendering backend, OSMesa, loaded on first
// use from the system's library (libosmesa6:i386).
#ifndef ZELK_PLATFORM_SRC_GL_OSMESABACKEND_H
#define ZELK_PLATFORM_SRC_GL_OSMESABACKEND_H

#include <windows.h>

#include "platform/wingl.h"

namespace zk {
namespace gl {

const ZkGlBackend* OsMesaBackend();

}  // namespace gl
}  // namespace zk

#endif
