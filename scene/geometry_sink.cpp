#include "scene/geometry_sink.h"

void OpenGLSink::begin(GLenum mode) { glBegin(mode); }

void OpenGLSink::vertex(const float point[3]) {
    // Normal first: OpenGL takes the current normal when the vertex is issued.
    glNormal3fv(point);
    glVertex3fv(point);
}

void OpenGLSink::end() { glEnd(); }
