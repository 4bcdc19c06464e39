// Where the shape generators send their geometry. The production sink issues immediate-mode
// OpenGL into the display list being compiled; tests record the stream instead.
#pragma once

#include "scene/gl_headers.h"

class GeometrySink {
public:
    virtual ~GeometrySink() = default;
    virtual void begin(GLenum mode) = 0;
    // One vertex whose normal is the same three floats as its position.
    virtual void vertex(const float point[3]) = 0;
    virtual void end() = 0;
};

// glBegin / glNormal3fv + glVertex3fv / glEnd on the current context.
class OpenGLSink final : public GeometrySink {
public:
    void begin(GLenum mode) override;
    void vertex(const float point[3]) override;
    void end() override;
};
