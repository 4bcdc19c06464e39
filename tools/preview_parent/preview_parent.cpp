// Stands in for the display control panel, whose preview monitor a saver draws into with "/p":
// a small top-level window whose handle, printed in decimal on the first line of the output, goes
// on the saver's command line. Used by the soak, the tests and the run command. It stays until it
// is closed or its process is ended.
#include <windows.h>

#include <cstdint>
#include <cstdio>

#include "tools/preview_parent/preview_parent_window.h"

namespace {

// About the size of the preview monitor in the system's display settings.
constexpr int previewWidth = 152;
constexpr int previewHeight = 112;
constexpr DWORD windowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;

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
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    wc.lpszClassName = preview_parent::windowClass;
    if (!RegisterClassA(&wc))
        return nullptr;
    RECT frame = {0, 0, previewWidth, previewHeight};
    AdjustWindowRect(&frame, windowStyle, FALSE);
    return CreateWindowA(preview_parent::windowClass, preview_parent::windowTitle, windowStyle,
                         CW_USEDEFAULT, CW_USEDEFAULT, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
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
