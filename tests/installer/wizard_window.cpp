#include "tests/installer/wizard_window.h"

#include "tests/support/external_names.h"
#include "tests/support/waiting.h"

namespace {

constexpr int kMainButtonId = 1;
constexpr DWORD kWizardMs = 20000;
// The work behind a page (copying, the registry) may take longer than a page change.
constexpr DWORD kWorkMs = 60000;

struct ChildSearch {
    const char* text;
    HWND found;
};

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
    if (isChecked(box) == checked)
        return true;
    PostMessageA(box, BM_CLICK, 0, 0);
    return waitUntil([&] { return isChecked(box) == checked; }, kWizardMs);
}

void pressMainButton(HWND wizard) {
    PostMessageA(GetDlgItem(wizard, kMainButtonId), BM_CLICK, 0, 0);
}

bool pressMainButtonWhenItReads(HWND wizard, const char* text) {
    const auto readsAndIsEnabled = [&] {
        HWND button = GetDlgItem(wizard, kMainButtonId);
        char label[64] = {};
        GetWindowTextA(button, label, sizeof(label));
        return button && lstrcmpA(label, text) == 0 && IsWindowEnabled(button);
    };
    if (!waitUntil(readsAndIsEnabled, kWorkMs))
        return false;
    pressMainButton(wizard);
    return true;
}
