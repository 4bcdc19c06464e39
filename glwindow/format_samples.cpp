#include "glwindow/format_samples.h"

namespace {

// From the WGL_ARB_pixel_format and WGL_ARB_multisample extensions.
constexpr int sampleBuffersAttribute = 0x2041; // WGL_SAMPLE_BUFFERS_ARB
constexpr int samplesAttribute = 0x2042;       // WGL_SAMPLES_ARB
using GetPixelFormatAttribivFn = BOOL(WINAPI*)(HDC deviceContext, int format, int layer, UINT count,
                                               const int* attributes, int* values);

// The first format of the device that can carry an OpenGL context in a window; 0 when none.
// (Cheaper than ChoosePixelFormat, which weighs every format.)
int firstOpenGLFormat(HDC deviceContext, int formats) {
    constexpr DWORD needed = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
    for (int format = 1; format <= formats; ++format) {
        PIXELFORMATDESCRIPTOR descriptor = {};
        if (DescribePixelFormat(deviceContext, format, sizeof(descriptor), &descriptor) == 0)
            return 0;
        if ((descriptor.dwFlags & needed) == needed && descriptor.iPixelType == PFD_TYPE_RGBA)
            return format;
    }
    return 0;
}

// A hidden window with an OpenGL context of the given format current on it, for as long as the
// object lives.
class ShortLivedContext {
public:
    explicit ShortLivedContext(int format) {
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        deviceContext_ = window_ ? GetDC(window_) : nullptr;
        if (deviceContext_ == nullptr)
            return;
        PIXELFORMATDESCRIPTOR descriptor = {};
        DescribePixelFormat(deviceContext_, format, sizeof(descriptor), &descriptor);
        if (!SetPixelFormat(deviceContext_, format, &descriptor))
            return;
        context_ = wglCreateContext(deviceContext_);
        current_ = context_ != nullptr && wglMakeCurrent(deviceContext_, context_);
    }
    ~ShortLivedContext() {
        if (current_)
            wglMakeCurrent(nullptr, nullptr);
        if (context_)
            wglDeleteContext(context_);
        if (deviceContext_)
            ReleaseDC(window_, deviceContext_);
        if (window_)
            DestroyWindow(window_);
    }
    ShortLivedContext(const ShortLivedContext&) = delete;
    ShortLivedContext& operator=(const ShortLivedContext&) = delete;

    bool isCurrent() const { return current_; }

private:
    HWND window_ = nullptr;
    HDC deviceContext_ = nullptr;
    HGLRC context_ = nullptr;
    bool current_ = false;
};

} // namespace

std::vector<int> queryFormatSamples(HDC deviceContext) {
    std::vector<int> samples;
    const int formats = DescribePixelFormat(deviceContext, 1, 0, nullptr);
    if (formats <= 0)
        return samples;
    const int probeFormat = firstOpenGLFormat(deviceContext, formats);
    if (probeFormat == 0)
        return samples;
    const ShortLivedContext probe(probeFormat);
    if (!probe.isCurrent())
        return samples;
    const auto getAttributes = reinterpret_cast<GetPixelFormatAttribivFn>(
        reinterpret_cast<void*>(wglGetProcAddress("wglGetPixelFormatAttribivARB")));
    if (getAttributes == nullptr)
        return samples;
    const int attributes[2] = {sampleBuffersAttribute, samplesAttribute};
    samples.reserve(static_cast<size_t>(formats));
    for (int format = 1; format <= formats; ++format) {
        int values[2] = {0, 0};
        const bool told = getAttributes(deviceContext, format, 0, 2, attributes, values) != FALSE;
        samples.push_back(told && values[0] != 0 ? values[1] : 0);
    }
    return samples;
}
