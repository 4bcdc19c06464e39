// Stands in for the display control panel during a soak of the preview: a small top-level window
// whose handle, printed in decimal on the first line, goes on the saver's "/p" command line. It
// stays until it is closed or its process is ended.
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

// About the size of the preview monitor in the system's display settings.
constexpr int previewWidth = 152;
constexpr int previewHeight = 112;
constexpr const char* parentClassName = "QuellmaraSoakPreviewParent";

LRESULT CALLBACK parentProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

HWND createParent(HINSTANCE instance) {
    WNDCLASSA wc = {};
    wc.lpfnWndProc = parentProc;
    wc.hInstance = instance;
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = parentClassName;
    if (!RegisterClassA(&wc))
        return nullptr;
    return CreateWindowA(parentClassName, "Soak preview parent", WS_POPUP | WS_VISIBLE, 0, 0,
                         previewWidth, previewHeight, nullptr, nullptr, instance, nullptr);
}

} // namespace

int main() {
    HWND parent = createParent(GetModuleHandleA(nullptr));
    if (parent == nullptr) {
        std::fprintf(stderr, "preview_parent: no window\n");
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)));
    std::fflush(stdout);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 0;
}
