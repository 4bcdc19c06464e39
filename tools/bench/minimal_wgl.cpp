// The floor for start-up and memory: the least a program does to put one OpenGL frame on the
// whole screen (a top-level window, the system's pixel format for the saver's request, a
// context, one clear, one swap). Then it waits for its end, so its resident memory can be read.
#include <windows.h>

#include <GL/gl.h>

namespace {

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

// The saver's request, spelled out here so that the floor links none of the saver's code.
PIXELFORMATDESCRIPTOR saverRequest() {
    PIXELFORMATDESCRIPTOR request = {};
    request.nSize = sizeof(request);
    request.nVersion = 1;
    request.dwFlags =
        PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER | PFD_GENERIC_ACCELERATED;
    request.iPixelType = PFD_TYPE_RGBA;
    request.cColorBits = 24;
    request.cDepthBits = 16;
    request.iLayerType = PFD_MAIN_PLANE;
    return request;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
    WNDCLASSA windowClass = {};
    windowClass.style = CS_OWNDC;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = "MinimalWGL";
    if (RegisterClassA(&windowClass) == 0)
        return 1;
    HWND window =
        CreateWindowExA(WS_EX_TOPMOST, "MinimalWGL", "Minimal WGL", WS_POPUP | WS_VISIBLE, 0, 0,
                        GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                        nullptr, instance, nullptr);
    if (window == nullptr)
        return 1;
    HDC deviceContext = GetDC(window);
    PIXELFORMATDESCRIPTOR request = saverRequest();
    if (!SetPixelFormat(deviceContext, ChoosePixelFormat(deviceContext, &request), &request))
        return 1;
    HGLRC context = wglCreateContext(deviceContext);
    if (context == nullptr || !wglMakeCurrent(deviceContext, context))
        return 1;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SwapBuffers(deviceContext);
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(context);
    ReleaseDC(window, deviceContext);
    return 0;
}
