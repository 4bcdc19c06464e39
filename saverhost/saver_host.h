// The saver host: the process's roles, the saver window and the password handling of the
// Windows 95/98/Me family. Everything drawn comes from the application object.
#pragma once

#include <windows.h>

#include <cstdint>

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND window);
using ImmAssociateContextFn = HANDLE(WINAPI*)(HWND window, HANDLE inputContext);

struct SaverHost {
    HINSTANCE instance = nullptr;
    BOOL isWin9x = FALSE;
    HWND saverWindow = nullptr;
    BOOL isPreview = FALSE;
    BOOL closing = FALSE;
    BOOL checkingPassword = FALSE;
    HMODULE passwordLibrary = nullptr;
    VerifyScreenSavePwdFn verifyPassword = nullptr; // null: no password in force
    UINT autoPlayMessage = 0;
    HMODULE immLibrary = nullptr;
    ImmAssociateContextFn immAssociateContext = nullptr;
    HANDLE savedInputContext = nullptr;
    POINT lastCursorPos = {0, 0};
    DWORD lastCheckTick = noPasswordCheckYet;

    static constexpr DWORD noPasswordCheckYet = 0xFFFFFFFF;
};

// The process's one host record.
SaverHost& saverHost();

extern const char* const saverWindowClassName;
extern const char* const fullScreenTitle;
extern const char* const previewTitle;

// Exit codes the platform leaves to the saver.
constexpr int noSaverWindowExitCode = -1;
constexpr int faultExitCode = 3;

int saverMain(HINSTANCE instance, const char* arguments);
int runSaverWindow(HWND parent);
int runConfigDialog(HWND owner);
void changePassword(HWND window);
void loadPasswordCheck();
void releasePasswordCheck();
void setSaverRunning(BOOL running);

LRESULT CALLBACK saverWindowProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
LRESULT CALLBACK defaultSaverProc(HWND window, UINT message, WPARAM wordParam, LPARAM longParam);
bool verifyBeforeClose(HWND window);
