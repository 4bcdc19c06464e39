/*
 * Tells how many samples a pixel format has by asking the driver's wglGetPixelFormatAttribivARB.
 * That entry point can be fetched only while a context is current, so the first question opens a
 * hidden window with a context, and later questions reuse what it found. Wherever a step fails,
 * the answer is 0.
 */
#include "glwindow/format_samples.h"

#include <memory>

#include "glwindow/window_context.h"

namespace {

// From the WGL_ARB_pixel_format and WGL_ARB_multisample extensions.
constexpr int sampleBuffersAttribute = 0x2041; // WGL_SAMPLE_BUFFERS_ARB
constexpr int samplesAttribute = 0x2042;       // WGL_SAMPLES_ARB
using GetPixelFormatAttribivFn = BOOL(WINAPI*)(HDC deviceContext, int format, int layer, UINT count,
                                               const int* attributes, int* values);

// The first format of the device that can carry an OpenGL context in a window, with its
// descriptor; 0 when none. (Cheaper than ChoosePixelFormat, which weighs every format.)
int firstOpenGLFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR& descriptor) {
    constexpr DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    // The return value is the device's highest format index, whichever format is described; on
    // failure it is 0 and the loop never runs. Indexes start at 1.
    const int formats = DescribePixelFormat(deviceContext, 1, sizeof(descriptor), &descriptor);
    for (int format = 1; format <= formats; ++format) {
        if (DescribePixelFormat(deviceContext, format, sizeof(descriptor), &descriptor) == 0)
            return 0;
        if ((descriptor.dwFlags & needed) == needed && descriptor.iPixelType == PFD_TYPE_RGBA)
            return format;
    }
    return 0;
}

// The hidden window and its context, made at the first question.
class SampleProbe {
public:
    explicit SampleProbe(HDC deviceContext) : deviceContext_(deviceContext) {}
    ~SampleProbe() {
        context_.reset(); // before its window goes
        if (window_)
            DestroyWindow(window_);
    }
    SampleProbe(const SampleProbe&) = delete;
    SampleProbe& operator=(const SampleProbe&) = delete;

    int samplesOf(int format) {
        if (!opened_)
            open();
        if (getAttributes_ == nullptr)
            return 0;
        const int attributes[2] = {sampleBuffersAttribute, samplesAttribute};
        int values[2] = {0, 0};
        const bool told = getAttributes_(deviceContext_, format, 0, 2, attributes, values) != FALSE;
        // Values of {1, 4} give 4; a format without sample buffers gives 0, whatever its sample
        // count says.
        return told && values[0] != 0 ? values[1] : 0;
    }

private:
    void open() {
        // Set before any step can fail, so a failed opening is not tried again at each format.
        opened_ = true;
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        if (window_ == nullptr)
            return;
        PIXELFORMATDESCRIPTOR descriptor = {};
        const int probeFormat = firstOpenGLFormat(deviceContext_, descriptor);
        if (probeFormat == 0)
            return;
        context_ = std::make_unique<WindowContext>(window_, probeFormat, descriptor);
        if (!context_->isCurrent())
            return;
        getAttributes_ = reinterpret_cast<GetPixelFormatAttribivFn>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetPixelFormatAttribivARB")));
    }

    // Borrowed, never released here: it must stay valid as long as questions are asked.
    HDC deviceContext_;
    bool opened_ = false;
    HWND window_ = nullptr;
    std::unique_ptr<WindowContext> context_;
    GetPixelFormatAttribivFn getAttributes_ = nullptr;
};

} // namespace

SampleCount formatSamplesOf(HDC deviceContext) {
    // Copies of the returned function share this probe. The last one to go destroys the window,
    // which Windows allows only on the thread that created it, the one that asked first.
    auto probe = std::make_shared<SampleProbe>(deviceContext);
    return [probe](int format) { return probe->samplesOf(format); };
}
