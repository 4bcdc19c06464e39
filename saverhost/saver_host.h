// The saver host: the process's roles, the saver window and the password handling of the
// Windows 95/98/Me family. Everything drawn comes from the application object.
#pragma once

#include <windows.h>

#include "saverhost/host_record.h"

extern const char* const saverWindowClassName;
extern const char* const fullScreenTitle;
extern const char* const previewTitle;

// Exit codes: a role that cannot run (an unknown argument, a preview without a window or into the
// desktop, the password change on the NT family), and the two the platform leaves to the saver.
constexpr int roleNotRunExitCode = -1;
constexpr int noSaverWindowExitCode = -1;
constexpr int faultExitCode = 3;

int saverMain(HINSTANCE instance, const char* arguments);
int runSaverWindow(HWND parent);
int runConfigDialog(HWND owner);
void changePassword(HWND window);
void loadPasswordCheck();
void releasePasswordCheck();
void setSaverRunning(BOOL running);
