#include "tests/installer/wizard_window.h"

#include "tests/support/external_names.h"
#include "tests/support/waiting.h"

namespace {

constexpr int kMainButtonId = 1;
constexpr DWORD kWizardMs = 20000;
// The work behind a page (copying, the registry) may take longer than a page change.
constexpr DWORD kWorkMs = 60000;
// How long a pressed main button may keep its text before it is pressed again, and how often.
constexpr DWORD kPressAgainMs = 3000;
constexpr int kMostPresses = 5;

struct ChildSearch {
    const char* text;
    HWND found;
};

// EnumChildWindows also visits the children of children, so a control inside a page nested in the
// wizard is found. Hidden controls are passed over even when their text fits.
BOOL CALLBACK matchChildText(HWND child, LPARAM param) {
    auto* search = reinterpret_cast<ChildSearch*>(param);
    char text[256] = {};
    GetWindowTextA(child, text, sizeof(text));
    if (IsWindowVisible(child) && lstrcmpA(text, search->text) == 0) {
        search->found = child;
        return FALSE;
    }
    return TRUE;
}

HWND shownWizard(const char* title) {
    HWND wizard = FindWindowA(external::dialogClass, title);
    return wizard && IsWindowVisible(wizard) ? wizard : nullptr;
}

} // namespace

HWND waitForWizard(const char* title) {
    return waitForWindow([&] { return shownWizard(title); }, kWizardMs);
}

HWND waitForControl(HWND wizard, const char* text) {
    const auto find = [&] {
        ChildSearch search = {text, nullptr};
        EnumChildWindows(wizard, matchChildText, reinterpret_cast<LPARAM>(&search));
        return search.found;
    };
    return waitForWindow(find, kWizardMs);
}

bool isChecked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool setChecked(HWND box, bool checked) {
    // A click toggles the box, so clicking one that is already as wanted would undo it.
    if (isChecked(box) == checked)
        return true;
    PostMessageA(box, BM_CLICK, 0, 0);
    return waitUntil([&] { return isChecked(box) == checked; }, kWizardMs);
}

bool pressMainButton(HWND wizard) {
    HWND button = GetDlgItem(wizard, kMainButtonId);
    if (!waitUntil([&] { return button != nullptr && IsWindowEnabled(button); }, kWizardMs))
        return false;
    PostMessageA(button, BM_CLICK, 0, 0);
    return true;
}

bool pressMainButtonWhenItReads(HWND wizard, const char* text) {
    // The button is looked up on every call; once the wizard is gone the lookup gives null and the
    // result is false.
    const auto reads = [&](bool wantEnabled) {
        HWND button = GetDlgItem(wizard, kMainButtonId);
        char label[64] = {};
        GetWindowTextA(button, label, sizeof(label));
        return button && lstrcmpA(label, text) == 0 && (!wantEnabled || IsWindowEnabled(button));
    };
    const auto readsAndIsEnabled = [&] { return reads(true); };
    // A button that is merely disabled but keeps its text has not moved on.
    const auto movedOn = [&] { return !IsWindow(wizard) || !reads(false); };
    if (!waitUntil(readsAndIsEnabled, kWorkMs))
        return false;
    // One press as soon as the button reads so was sometimes not acted on: about once in 15
    // uninstalls on a loaded machine the wizard stayed in its message loop, still reading
    // Close. A user then presses again, and so does this.
    for (int press = 0; press < kMostPresses; ++press) {
        PostMessageA(GetDlgItem(wizard, kMainButtonId), BM_CLICK, 0, 0);
        if (waitUntil(movedOn, kPressAgainMs))
            return true;
        // A button still disabled from the last press is not pressed again. If this wait runs out,
        // the wizard either moved on late, which counts as success, or still shows the same text.
        if (!waitUntil(readsAndIsEnabled, kWizardMs))
            return movedOn();
    }
    return false;
}
