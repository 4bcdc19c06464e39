// The installer's and the uninstaller's wizard windows, driven as a user drives them: find the
// window, read and click its check boxes, press its main button.
#pragma once

#include <windows.h>

// The visible wizard with this title, in any process, waited for; null if none appears.
HWND waitForWizard(const char* title);

// A visible control with this text on the wizard's current page, waited for; null if none.
HWND waitForControl(HWND wizard, const char* text);

bool isChecked(HWND box);

// Clicks the box if it is not as wanted yet; false if it did not take the new state.
bool setChecked(HWND box, bool checked);

// Presses the button that reads Next, Install, Uninstall, Finish or Close in turn, once it is
// enabled; false if it never is.
bool pressMainButton(HWND wizard);

// Waits until the main button reads `text` and is enabled (it is not while the work runs), then
// presses it until it reads otherwise (the wizard moved on or closed); false if it never does.
bool pressMainButtonWhenItReads(HWND wizard, const char* text);
