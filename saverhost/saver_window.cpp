// The saver window's procedure and the host's default procedure behind the application's:
// every rule that ends a full-screen saver on user input, and the 95/98/Me password request.
#include "app/saver_app.h"
#include "saverhost/input_rules.h"
#include "saverhost/saver_host.h"

namespace {

constexpr UINT verifyRequest = WM_APP; // answered by defaultSaverProc with the password result
constexpr DWORD passwordPauseMs = 200;
constexpr UINT helpForwardTimeoutMs = 1000;

void postClose(HWND window) { PostMessageA(window, WM_CLOSE, 0, 0); }

void hideCursor() { SetCursor(nullptr); }

void takeInputContextAway(HWND window) {
    SaverHost& host = saverHost();
    host.immLibrary = GetModuleHandleA("IMM32.DLL"); // not loaded if the process lacks it
    if (host.immLibrary == nullptr)
        return;
    host.immAssociateContext = reinterpret_cast<ImmAssociateContextFn>(
        reinterpret_cast<void*>(GetProcAddress(host.immLibrary, "ImmAssociateContext")));
    if (host.immAssociateContext != nullptr)
        host.savedInputContext = host.immAssociateContext(window, nullptr);
}

void giveInputContextBack(HWND window) {
    const SaverHost& host = saverHost();
    if (host.immLibrary && host.immAssociateContext && host.savedInputContext)
        host.immAssociateContext(window, host.savedInputContext);
}

// A help or context-menu request of the preview goes to the control panel that holds it.
LRESULT forwardToParent(HWND window, UINT message, LPARAM longParam) {
    HWND parent = GetParent(window);
    if (parent == nullptr || !IsWindow(parent))
        return 1;
    WPARAM parentHandle = reinterpret_cast<WPARAM>(parent);
    if (message == WM_HELP) {
        // The help record lives only while this message is handled: sent, not posted, so the
        // parent reads it while it still exists; a hung parent cannot hold the preview.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(parent, message, parentHandle, longParam,
                            SMTO_ABORTIFHUNG | SMTO_NORMAL, helpForwardTimeoutMs, &ignored);
    } else {
        PostMessageA(parent, message, parentHandle, longParam);
    }
    return 1;
}

void closeWhenMovedFar(HWND window) {
    SaverHost& host = saverHost();
    POINT p;
    GetCursorPos(&p);
    if (movedTooFar(host.lastCursorPos, p)) {
        postClose(window);
        host.lastCursorPos = p;
    }
}

// The close-on-input rules of a running full-screen saver. True when the message is answered.
bool applyInputRules(HWND window, UINT message, WPARAM wordParam, LRESULT& result) {
    switch (message) {
    case WM_SHOWWINDOW:
        if (wordParam != 0)
            hideCursor();
        break;
    case WM_ACTIVATEAPP:
        if (wordParam == 0) // another application becomes active
            postClose(window);
        break;
    case WM_SETCURSOR:
        hideCursor();
        result = 1;
        return true;
    case WM_POWER:
        if (wordParam == PWR_CRITICALRESUME)
            postClose(window);
        break;
    case WM_POWERBROADCAST:
        postClose(window);
        break;
    case WM_MOUSEMOVE:
        closeWhenMovedFar(window);
        break;
    default:
        if (isKeyOrButtonPress(message))
            postClose(window);
        break;
    }
    return false;
}

} // namespace

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    SaverHost& host = saverHost();
    switch (message) {
    case WM_CREATE:
        takeInputContextAway(window);
        GetCursorPos(&host.lastCursorPos);
        if (!host.isPreview)
            hideCursor();
        break;
    case WM_DESTROY:
        giveInputContextBack(window);
        PostQuitMessage(0);
        break;
    case WM_SETTEXT:
        return 0; // the title stays, so a second start still finds this window
    case WM_PAINT:
        if (host.closing)
            return DefWindowProcA(window, message, wordParam, longParam);
        if (!host.isPreview)
            hideCursor();
        break;
    case WM_HELP:
    case WM_CONTEXTMENU:
        if (host.isPreview)
            return forwardToParent(window, message, longParam);
        break;
    case WM_SYSCOMMAND:
        if (!host.isPreview && isDroppedSystemCommand(wordParam))
            return 0;
        break;
    case WM_TIMER:
        if (host.closing)
            return 0;
        Sleep(0);
        break;
    default:
        if (host.closing && isCloseOnInputMessage(message))
            return DefWindowProcA(window, message, wordParam, longParam);
        break;
    }
    return appSaverProc(window, message, wordParam, longParam);
}

LRESULT CALLBACK defaultSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam) {
    SaverHost& host = saverHost();
    if (!host.isPreview && !host.closing) {
        if (message == WM_CLOSE) {
            if (host.isWin9x && !verifyBeforeClose(window)) {
                GetCursorPos(&host.lastCursorPos); // movement counts afresh from here
                return 0;
            }
        } else if (message == verifyRequest && host.isWin9x) {
            return host.verifyPassword ? host.verifyPassword(window) : 1;
        } else if (message != verifyRequest && !host.checkingPassword) {
            LRESULT result = 0;
            if (applyInputRules(window, message, wordParam, result))
                return result;
        }
    }
    if (host.autoPlayMessage != 0 && message == host.autoPlayMessage) {
        postClose(window);
        return host.verifyPassword ? 1 : 0; // 1 cancels AutoPlay while a password guards
    }
    return DefWindowProcA(window, message, wordParam, longParam);
}

bool verifyBeforeClose(HWND window) {
    SaverHost& host = saverHost();
    if (host.checkingPassword || host.closing)
        return false;
    if (host.verifyPassword == nullptr) {
        host.closing = TRUE;
        return true;
    }
    const DWORD now = GetTickCount();
    if (host.lastCheckTick != SaverHost::noPasswordCheckYet &&
        now - host.lastCheckTick < passwordPauseMs)
        return false;
    host.checkingPassword = TRUE;
    MSG pending;
    for (int i = 0; i < 2; ++i)
        PeekMessageA(&pending, window, WM_TIMER, WM_TIMER, PM_REMOVE | PM_NOYIELD);
    host.closing = SendMessageA(window, verifyRequest, 0, 0) != 0;
    host.checkingPassword = FALSE;
    if (!host.closing)
        hideCursor();
    host.lastCheckTick = GetTickCount();
    return host.closing != FALSE;
}
