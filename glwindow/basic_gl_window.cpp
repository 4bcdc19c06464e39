#include "glwindow/basic_gl_window.h"

#include <cmath>

#include "glwindow/current_context.h"

#include <GL/glu.h>

const char* const basicGLWindowClassName = "BASIC_OPENGL_WINDOW";

namespace {

constexpr unsigned cubeEdge = 1;
constexpr float cubeDegreesPerSecond = 30.0f;
// The base scene's view: 45 degrees of view from 1 to 5 units, the eye 3 units out on x with z
// up, looking at the cube's centre.
constexpr double cubeFieldOfView = 45.0;
// The cube's corners lie about 0.87 from its centre, so seen from 3 units away its depth stays
// between roughly 2.1 and 3.9. Neither plane cuts it at any angle; a larger cube or a nearer eye
// needs these checked again.
constexpr double cubeNearPlane = 1.0;
constexpr double cubeFarPlane = 5.0;
constexpr double cubeEyeDistance = 3.0;
constexpr UINT millisecondsPerSecond = 1000;

// Each face of the cube: its outward normal and its four corners.
void issueCubeFaces(float half) {
    struct Face {
        float normal[3];
        float corners[4][3];
    };
    const float h = half;
    // Corners run counter-clockwise seen from outside, in agreement with the normal; keep that
    // order if the faces are ever filled or culled.
    const Face faces[6] = {
        {{1, 0, 0}, {{h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}}},
        {{-1, 0, 0}, {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}}},
        {{0, 1, 0}, {{-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}}},
        {{0, -1, 0}, {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}},
        {{0, 0, 1}, {{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}}},
        {{0, 0, -1}, {{-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}}},
    };
    for (const Face& face : faces) {
        // The loop joins the last corner to the first, so four vertices give four sides.
        // Neighbouring faces share edges, so each of the 12 edges is drawn twice, once with each
        // face's normal.
        glBegin(GL_LINE_LOOP);
        for (const auto& corner : face.corners) {
            glNormal3fv(face.normal);
            glVertex3fv(corner);
        }
        glEnd();
    }
}

} // namespace

BasicGLWindow::BasicGLWindow()
    : renderContext_(nullptr), addSwapHintRect_(nullptr), timerId_(0), frameSeconds_(0.0),
      regionIndex_(0), swapLeaves_(SwapLeaves::Nothing), cpuUsage_(defaultCpuUsage),
      defaultSaverProc_(DefWindowProcA), cubeList_(0), cubeListContext_(nullptr),
      system_(systemFrameSystem()) {}

// ---- Base operations -----------------------------------------------------------------------

void BasicGLWindow::resize(int32_t width, int32_t height) {
    // Needs the context current, which handleSize sees to. The projection matrix stays selected
    // afterwards, so draw selects the modelview matrix itself.
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A zero height would divide by zero, so an empty client area counts as square; 1280 x 720
    // gives about 1.78.
    const double aspect = (width > 0 && height > 0) ? static_cast<double>(width) / height : 1.0;
    gluPerspective(cubeFieldOfView, aspect, cubeNearPlane, cubeFarPlane);
}

int BasicGLWindow::selectPixelFormat(HDC deviceContext, PIXELFORMATDESCRIPTOR* request) {
    return ChoosePixelFormat(deviceContext, request);
}

bool BasicGLWindow::init() { return true; }

bool BasicGLWindow::shutdown() { return true; }

// Adds no rectangles to the region, which therefore stays unset: renderFrame then clears the
// buffers whole and announces no swap hints.
void BasicGLWindow::draw(DirtyRegion&) {
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(cubeEyeDistance, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0);
    // Within one turn: the same rotation, at full precision however long the window has run.
    const float angle = static_cast<float>(std::fmod(frameTime() * cubeDegreesPerSecond, 360.0));
    // OpenGL applies the later rotation first: the cube spins about z, then that result turns
    // about y. At 30 degrees a second both come full circle after 12 seconds, so the wrap of the
    // angle doesn't show.
    glRotatef(angle, 0.0f, 1.0f, 0.0f);
    glRotatef(angle, 0.0f, 0.0f, 1.0f);
    drawWireCube();
}

void BasicGLWindow::drawWireCube() {
    // A display list belongs to the context that compiled it: compile again for a new one.
    if (cubeList_ != 0 && cubeListContext_ == renderContext_) {
        glCallList(cubeList_);
        return;
    }
    cubeList_ = glGenLists(1);
    cubeListContext_ = renderContext_;
    // No list to be had: draw directly. The zero kept in cubeList_ makes the next frame try again.
    if (cubeList_ == 0) {
        issueCubeFaces(cubeEdge * 0.5f);
        return;
    }
    // Executing while compiling lets the frame that builds the list show the cube too.
    glNewList(cubeList_, GL_COMPILE_AND_EXECUTE);
    issueCubeFaces(cubeEdge * 0.5f);
    glEndList();
}

BOOL BasicGLWindow::registerDialogClasses(HINSTANCE) { return TRUE; }

// The base has no settings to offer, so the dialog ends with result 0 during its initialisation,
// before it is shown.
INT_PTR BasicGLWindow::configDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG)
        EndDialog(dialog, 0);
    return -1;
}

// ---- Size changes --------------------------------------------------------------------------

void BasicGLWindow::handleSize(HWND window, WPARAM sizeType, unsigned width, unsigned height) {
    if (sizeType == SIZE_MINIMIZED)
        return;
    CurrentContext current(window, renderContext_);
    if (!current.isCurrent())
        return;
    // Every buffer must be cleared whole at its next frame.
    for (DirtyRegion& region : regions_)
        region.reset();
    resize(static_cast<int32_t>(width), static_cast<int32_t>(height));
}

// ---- Timer ---------------------------------------------------------------------------------

UINT timerPeriodMs(unsigned framesPerSecond) { return millisecondsPerSecond / framesPerSecond; }

void BasicGLWindow::startTimer(HWND window, unsigned framesPerSecond) {
    // A running timer keeps its period and time base, and a rate of 0 would divide by zero in
    // timerPeriodMs.
    if (timerId_ != 0 || framesPerSecond == 0)
        return;
    frameClock_.restart();
    // Without a callback the ticks arrive as WM_TIMER, which both window procedures answer with a
    // frame. A failed SetTimer leaves 0 here, so a later start can try again.
    timerId_ = SetTimer(window, frameTimerId, timerPeriodMs(framesPerSecond), nullptr);
}

void BasicGLWindow::stopTimer(HWND window) {
    if (timerId_ == 0)
        return;
    KillTimer(window, timerId_);
    // Clearing the id is what allows startTimer to work again.
    timerId_ = 0;
}

// ---- Windows and their procedures ----------------------------------------------------------

HWND BasicGLWindow::createWindow(DWORD exStyle, const char* title, DWORD style, int x, int y,
                                 int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                                 WORD iconId) {
    WNDCLASSEXA wc = {};
    wc.cbSize = sizeof(wc);
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = glWindowProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = sizeof(LONG_PTR); // the object's pointer, whole on 64-bit too
    wc.hInstance = instance;
    wc.hIcon = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : nullptr;
    wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    // No background brush: the system would otherwise paint over the picture before a redraw and
    // make it flicker.
    wc.hbrBackground = nullptr;
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = basicGLWindowClassName;
    wc.hIconSm = iconId ? LoadIconA(instance, MAKEINTRESOURCEA(iconId)) : nullptr;
    // A class this module registered before serves every later window as well.
    if (RegisterClassExA(&wc) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;
    // The object travels as the creation parameter to glWindowProc, which keeps the bare pointer;
    // it must outlive the window.
    return CreateWindowExA(exStyle, basicGLWindowClassName, title, style, x, y, width, height,
                           parent, menu, instance, this);
}

LRESULT CALLBACK BasicGLWindow::glWindowProc(HWND window, UINT message, WPARAM wordParam,
                                             LPARAM longParam) {
    if (message == WM_CREATE) {
        auto* self = static_cast<BasicGLWindow*>(
            reinterpret_cast<CREATESTRUCTA*>(longParam)->lpCreateParams);
        SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(self));
        // A result of -1 makes the system abandon the window, and createWindow then returns null.
        return self->createContext(window);
    }
    // Extra window bytes start as zero, so this is null until WM_CREATE has stored the object.
    auto* self = reinterpret_cast<BasicGLWindow*>(GetWindowLongPtrA(window, 0));
    if (self == nullptr) // messages before WM_CREATE
        return DefWindowProcA(window, message, wordParam, longParam);
    switch (message) {
    case WM_DESTROY:
        self->destroyContext(window);
        return 0;
    case WM_SIZE:
        self->handleSize(window, wordParam, LOWORD(longParam), HIWORD(longParam));
        // The new size shows a whole picture at once, not at the timer's next tick up to 41 ms
        // later; a minimised window draws too, which costs nothing it can show.
        self->renderFrame(window);
        return 0;
    case WM_TIMER:
        self->renderFrame(window);
        return 0;
    default:
        return DefWindowProcA(window, message, wordParam, longParam);
    }
}

LRESULT BasicGLWindow::saverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    switch (message) {
    case WM_CREATE:
        if (createContext(window) != 0)
            return -1;
        // Only a window with a parent or owner gets the timer; the full-screen one is driven by
        // its paint messages below.
        if (isTimerDriven(window))
            startTimer(window, previewFramesPerSecond);
        return 0;
    case WM_DESTROY:
        destroyContext(window);
        return 0;
    case WM_SIZE:
        handleSize(window, wordParam, LOWORD(longParam), HIWORD(longParam));
        return 0;
    case WM_PAINT:
        if (isTimerDriven(window))
            break;
        // Never validated: the system sends the next paint as soon as the queue is empty.
        renderFrame(window);
        return 0;
    case WM_TIMER:
        renderFrame(window);
        return 0;
    default:
        break;
    }
    return defaultSaverProc_(window, message, wordParam, longParam);
}

int BasicGLWindow::run(HINSTANCE instance, int showCommand, WORD iconId) {
    HWND window = createWindow(WS_EX_CLIENTEDGE, "OpenGL",
                               WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr,
                               nullptr, instance, iconId);
    if (window == nullptr)
        return -1;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    // glWindowProc draws nothing on WM_PAINT, so these ticks keep the cube turning.
    startTimer(window, previewFramesPerSecond);
    MSG message = {};
    // GetMessage gives -1 on an error: that ends the loop too instead of spinning.
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
