// The host's record of the process and its role: written by the host's start-up steps
// (saver_host.cpp), read by the saver window's procedures (saver_window.cpp). Its own header, so
// that neither of the two files includes the other's.
#pragma once

#include <windows.h>

using VerifyScreenSavePwdFn = BOOL(WINAPI*)(HWND window);

// What the host knows of the process and its role; the saver window's own state (closing, the
// password check in progress, the cursor, the input context) lives with its procedure.
struct SaverHost {
    HINSTANCE instance = nullptr;
    BOOL isWin9x = FALSE;
    HWND saverWindow = nullptr;
    // The role the command line gave. The framework asks the window instead (isTimerDriven in
    // glwindow/basic_gl_window.h), since it knows no host; both mean a window with a parent.
    BOOL isPreview = FALSE;
    HMODULE passwordLibrary = nullptr;
    VerifyScreenSavePwdFn verifyPassword = nullptr; // null: no password in force
    UINT autoPlayMessage = 0;                       // 0 on the NT family
};

// The process's one host record, for reading; only the host's own steps change it.
const SaverHost& saverHost();
