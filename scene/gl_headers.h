// OpenGL 1.1 and GLU headers. On Windows the GL headers need <windows.h> first for
// APIENTRY/WINGDIAPI; this is the scene's only contact with the window system's headers.
#pragma once

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif
#include <GL/gl.h>
#include <GL/glu.h>
