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
    const int formats = DescribePixelFormat(deviceContext, 1, sizeof(descriptor), &descriptor);
    for (int format = 1; format <= formats; ++format) {
        if (DescribePixelFormat(deviceContext, format, sizeof(descriptor), &descriptor) == 0)
            return 0;
        if ((descriptor.dwFlags & needed) == needed && descriptor.iPixelType == PFD_TYPE_RGBA)
            return format;
    }
    return 0;
}

// The hidden window and its context, made at the first question. Without a device context of
// the caller's, the formats asked about are those of the probe window's own.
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
        return told && values[0] != 0 ? values[1] : 0;
    }

    // The counts of formats 1 to the last the device describes.
    std::vector<int> everyFormatsSamples() {
        if (!opened_)
            open();
        std::vector<int> counts;
        if (deviceContext_ == nullptr)
            return counts;
        const int formats = DescribePixelFormat(deviceContext_, 1, 0, nullptr);
        for (int format = 1; format <= formats; ++format)
            counts.push_back(samplesOf(format));
        return counts;
    }

private:
    void open() {
        opened_ = true;
        window_ = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
        if (window_ == nullptr)
            return;
        PIXELFORMATDESCRIPTOR descriptor = {};
        const HDC windowDC = GetDC(window_);
        const int probeFormat =
            firstOpenGLFormat(deviceContext_ ? deviceContext_ : windowDC, descriptor);
        ReleaseDC(window_, windowDC);
        if (probeFormat == 0)
            return;
        context_ = std::make_unique<WindowContext>(window_, probeFormat, descriptor);
        if (!context_->isCurrent())
            return;
        if (deviceContext_ == nullptr)
            deviceContext_ = context_->deviceContext();
        getAttributes_ = reinterpret_cast<GetPixelFormatAttribivFn>(
            reinterpret_cast<void*>(wglGetProcAddress("wglGetPixelFormatAttribivARB")));
    }

    HDC deviceContext_;
    bool opened_ = false;
    HWND window_ = nullptr;
    std::unique_ptr<WindowContext> context_;
    GetPixelFormatAttribivFn getAttributes_ = nullptr;
};

} // namespace

SampleCount formatSamplesOf(HDC deviceContext) {
    auto probe = std::make_shared<SampleProbe>(deviceContext);
    return [probe](int format) { return probe->samplesOf(format); };
}

SampleSurvey::SampleSurvey() {
    thread_ = CreateThread(nullptr, 0, &SampleSurvey::surveyOnThread, this, 0, nullptr);
}

SampleSurvey::~SampleSurvey() { finish(); }

std::vector<int> SampleSurvey::counts() {
    finish();
    return counts_;
}

DWORD WINAPI SampleSurvey::surveyOnThread(void* survey) {
    static_cast<SampleSurvey*>(survey)->survey();
    return 0;
}

// The probe's window and context are this thread's, and go before it ends.
void SampleSurvey::survey() { counts_ = SampleProbe(nullptr).everyFormatsSamples(); }

void SampleSurvey::finish() {
    if (finished_)
        return;
    finished_ = true;
    if (thread_ == nullptr) {
        survey();
        return;
    }
    WaitForSingleObject(thread_, INFINITE);
    CloseHandle(thread_);
    thread_ = nullptr;
}
