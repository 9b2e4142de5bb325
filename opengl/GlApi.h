// GlApi: the one table through which render3d calls OpenGL and GLU.
//
// Every GL and GLU call of the module goes through a struct of function
// pointers, one member per entry point, named and typed exactly as the
// entry point itself (decltype of the header's declaration), so a call
// reads `Gl().glViewport(x, y, w, h)`. The table is filled once per
// rendering backend of the platform layer: GL entries from the backend's
// own look-up (ZkGlGetProcAddress, which asks OSMesa or GLX), GLU entries
// from the GLU library the module links. An entry the backend cannot give
// is a do-nothing function of the same type, so a missing function is as
// harmless as a call without a current context.
//
// Tests put a table of their own in place (SetGlApiForTesting) to record
// the calls and their arguments in order; nothing else changes, since
// nothing in the module calls GL by symbol.
//
// To add an entry point, add one line to ZK_GL_ENTRIES (or ZK_GLU_ENTRIES);
// the table, the filling and the recorder of the tests follow from it.
#pragma once

// The platform's header first: its APIENTRY is the one GL's header keeps.
#include <windows.h>

#include <GL/gl.h>
#include <GL/glu.h>

#include <stddef.h>

#define ZK_GL_ENTRIES(X)  \
  X(glAccum)              \
  X(glBegin)              \
  X(glBindTexture)        \
  X(glBitmap)             \
  X(glBlendFunc)          \
  X(glCallList)           \
  X(glCallLists)          \
  X(glClear)              \
  X(glClearColor)         \
  X(glClearDepth)         \
  X(glColor3f)            \
  X(glColor3ub)           \
  X(glColor4f)            \
  X(glColor4fv)           \
  X(glColorMaterial)      \
  X(glCullFace)           \
  X(glDeleteLists)        \
  X(glDeleteTextures)     \
  X(glDepthFunc)          \
  X(glDepthMask)          \
  X(glDisable)            \
  X(glDrawPixels)         \
  X(glEnable)             \
  X(glEnd)                \
  X(glEndList)            \
  X(glEvalCoord1f)        \
  X(glEvalCoord2f)        \
  X(glFinish)             \
  X(glFlush)              \
  X(glFogf)               \
  X(glFogfv)              \
  X(glFogi)               \
  X(glFrontFace)          \
  X(glFrustum)            \
  X(glGenLists)           \
  X(glGenTextures)        \
  X(glGetDoublev)         \
  X(glGetError)           \
  X(glGetFloatv)          \
  X(glGetIntegerv)        \
  X(glGetString)          \
  X(glHint)               \
  X(glInitNames)          \
  X(glIsEnabled)          \
  X(glIsList)             \
  X(glLightModeli)        \
  X(glLightf)             \
  X(glLightfv)            \
  X(glLineWidth)          \
  X(glListBase)           \
  X(glLoadIdentity)       \
  X(glLoadMatrixd)        \
  X(glLoadName)           \
  X(glLogicOp)            \
  X(glMaterialf)          \
  X(glMaterialfv)         \
  X(glMatrixMode)         \
  X(glMultMatrixd)        \
  X(glNewList)            \
  X(glNormal3f)           \
  X(glNormal3d)           \
  X(glNormal3fv)          \
  X(glOrtho)              \
  X(glPixelStorei)        \
  X(glPixelZoom)          \
  X(glPointSize)          \
  X(glPolygonMode)        \
  X(glPopMatrix)          \
  X(glPopName)            \
  X(glPushMatrix)         \
  X(glPushName)           \
  X(glRasterPos2f)        \
  X(glRasterPos3f)        \
  X(glReadBuffer)         \
  X(glReadPixels)         \
  X(glRenderMode)         \
  X(glRotatef)            \
  X(glScalef)             \
  X(glSelectBuffer)       \
  X(glShadeModel)         \
  X(glTexCoord2f)         \
  X(glTexEnvi)            \
  X(glTexEnvf)            \
  X(glTexImage2D)         \
  X(glTexParameteri)      \
  X(glTexSubImage2D)      \
  X(glTranslatef)         \
  X(glVertex2f)           \
  X(glVertex3f)           \
  X(glVertex3d)           \
  X(glVertex3fv)          \
  X(glViewport)

#define ZK_GLU_ENTRIES(X)    \
  X(gluBeginCurve)           \
  X(gluBeginSurface)         \
  X(gluCylinder)             \
  X(gluDeleteNurbsRenderer)  \
  X(gluDeleteQuadric)        \
  X(gluDisk)                 \
  X(gluEndCurve)             \
  X(gluEndSurface)           \
  X(gluErrorString)          \
  X(gluLookAt)               \
  X(gluNewNurbsRenderer)     \
  X(gluNewQuadric)           \
  X(gluNurbsCallback)        \
  X(gluNurbsCurve)           \
  X(gluNurbsProperty)        \
  X(gluNurbsSurface)         \
  X(gluPartialDisk)          \
  X(gluPickMatrix)           \
  X(gluQuadricDrawStyle)     \
  X(gluQuadricNormals)       \
  X(gluQuadricOrientation)   \
  X(gluSphere)

struct GlApi {
#define ZK_GL_MEMBER(name) decltype(&::name) name;
  ZK_GL_ENTRIES(ZK_GL_MEMBER)
  ZK_GLU_ENTRIES(ZK_GL_MEMBER)
#undef ZK_GL_MEMBER
};

// The names of the entries in member order, GL first, then GLU; the
// tests' recorder labels its calls with them.
extern const char* const kGlApiNames[];
extern const size_t kGlApiCount;

// The table for the rendering backend current on the calling thread (the
// OSMesa one when no context is current), or the test's table while one
// is set.
const GlApi& Gl();

// Puts a table in place of the backend's for every later Gl() on any
// thread; null gives the backend's back. The table must outlive its use.
void SetGlApiForTesting(const GlApi* api);

// A table whose every entry does nothing and answers zero: the base of a
// test's table, and what a missing entry point becomes.
GlApi NullGlApi();
