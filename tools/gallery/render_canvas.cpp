/*
 * Opens a window with an OpenGL context, draws pictures into its back buffer and copies the pixels
 * out as top-down RGB images. The constructor makes the window, then the pixel format, then the
 * context, and render works only while ok() holds. Each picture gets its own scene, while the
 * window and context are shared by all of them. Nothing here swaps buffers, so a frame is read
 * from where it was drawn.
 */
#include "tools/gallery/render_canvas.h"

#include <GL/gl.h>

#include <cstring>

#include "glwindow/pixel_format.h"
#include "scene/sphere_scene.h"

namespace {

const char* const canvasClassName = "QuellmaraGalleryCanvas";

void registerCanvasClass() {
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSA wc = {};
    wc.style = CS_OWNDC;
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = canvasClassName;
    registered = RegisterClassA(&wc) != 0;
}

// drawFrame reports screen rectangles to a collector; the gallery reads whole frames and has no
// use for them.
class IgnoredRects final : public RectCollector {
public:
    void addRect(const ScreenRect&) override {}
};

void applyChoice(SphereScene& scene, const SceneChoice& choice) {
    scene.setShapeIndex(choice.shapeIndex);
    scene.setCount(choice.count);
    scene.setDetail(choice.detail);
    scene.setConcentric(choice.concentric);
    scene.setCycleColors(choice.cycleColors);
    scene.setSize(choice.size);
    scene.setVelocity(choice.velocity);
}

// The lower-left width x height pixels of the back buffer, turned top row first.
RawImage readBackBuffer(int width, int height) {
    RawImage image;
    image.width = width;
    image.height = height;
    image.rgb.resize(static_cast<size_t>(width) * height * 3);
    std::vector<uint8_t> bottomUp(image.rgb.size());
    glFinish();
    // The default alignment of 4 would pad rows: at width 5 a row is 15 bytes but would take 16,
    // overrunning the tightly sized buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    // OpenGL returns the bottom row first, so with height 4 source row 0 goes to row 3 and row 3
    // to row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&image.rgb[(height - 1 - y) * rowBytes], &bottomUp[y * rowBytes], rowBytes);
    return image;
}

} // namespace

// Failure is not thrown for a missing window: context_ stays null and ok() returns false, so
// callers test ok() first.
RenderCanvas::RenderCanvas(int width, int height) : width_(width), height_(height) {
    registerCanvasClass();
    // A top-level window: under Wine, OpenGL drawn into a child window never reaches the screen.
    window_ = CreateWindowA(canvasClassName, "Quellmara gallery", WS_POPUP | WS_VISIBLE, 0, 0,
                            width, height, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window_)
        return;
    // The saver's own format, chosen as the saver chooses it.
    PIXELFORMATDESCRIPTOR request = windowFormatRequest();
    HDC deviceContext = GetDC(window_);
    const int format = chooseWindowFormat(deviceContext, request);
    ReleaseDC(window_, deviceContext);
    context_ = std::make_unique<WindowContext>(window_, format, request);
}

RenderCanvas::~RenderCanvas() {
    context_.reset(); // before its window goes
    if (window_)
        DestroyWindow(window_);
}

std::vector<RawImage> RenderCanvas::render(const GalleryPicture& picture) {
    std::vector<RawImage> frames;
    if (!ok() || picture.width > width_ || picture.height > height_)
        return frames;
    // A new scene per picture keeps settings and motion from carrying over; its choices and start
    // angles are set before init.
    SphereScene scene;
    applyChoice(scene, picture.scene);
    scene.setStartAngles(startAnglesFrom(seededStartAngleDraw(picture.seed)));
    if (!scene.init())
        return frames;
    scene.resize(picture.width, picture.height);
    IgnoredRects ignored;
    for (float frameTime : picture.frameTimes) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); // the saver's black
        scene.drawFrame(frameTime, ignored);
        frames.push_back(readBackBuffer(picture.width, picture.height));
    }
    scene.shutdown();
    return frames;
}
