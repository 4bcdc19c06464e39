// A real top-level window with a WGL context of the saver's kind, on which gallery pictures are
// drawn with the real scene exactly as the saver draws its frames, and read back.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "glwindow/window_context.h"
#include "tools/gallery/gallery_pictures.h"
#include "tools/gallery/raw_image.h"

class RenderCanvas {
public:
    // width and height: the largest picture it will draw.
    RenderCanvas(int width, int height);
    ~RenderCanvas();
    RenderCanvas(const RenderCanvas&) = delete;
    RenderCanvas& operator=(const RenderCanvas&) = delete;

    bool ok() const { return context_ != nullptr && context_->isCurrent(); }

    // One image per frame time: a new scene with the picture's settings and start angles,
    // init, resize, then for each moment a black clear, drawFrame and a read of the back
    // buffer. Empty when the canvas has no context, the picture is larger than the canvas, or
    // the scene cannot start.
    std::vector<RawImage> render(const GalleryPicture& picture);

private:
    HWND window_ = nullptr;
    std::unique_ptr<WindowContext> context_;
    int width_;
    int height_;
};
