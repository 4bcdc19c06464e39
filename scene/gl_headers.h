// OpenGL 1.1 and GLU headers. On Windows the GL headers need <windows.h> first for
// APIENTRY/WINGDIAPI; this is the scene's only contact with the window system's headers.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>
