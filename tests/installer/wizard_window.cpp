#include "tests/installer/wizard_window.h"

#include "tests/support/saver_process.h"

namespace {

const char* const kWizardClass = "#32770";
constexpr int kMainButtonId = 1;
constexpr DWORD kWizardMs = 20000;
// The work behind a page (copying, the registry) may take longer than a page change.
constexpr DWORD kWorkMs = 60000;
constexpr DWORD kPollMs = 20;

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

} // namespace

HWND waitForWizard(const char* title) {
    const DWORD begin = GetTickCount();
    do {
        HWND wizard = FindWindowA(kWizardClass, title);
        if (wizard && IsWindowVisible(wizard))
            return wizard;
        pumpFor(kPollMs);
    } while (GetTickCount() - begin < kWizardMs);
    return nullptr;
}

HWND waitForControl(HWND wizard, const char* text) {
    const DWORD begin = GetTickCount();
    do {
        ChildSearch search = {text, nullptr};
        EnumChildWindows(wizard, matchChildText, reinterpret_cast<LPARAM>(&search));
        if (search.found)
            return search.found;
        pumpFor(kPollMs);
    } while (GetTickCount() - begin < kWizardMs);
    return nullptr;
}

bool isChecked(HWND box) { return SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

bool setChecked(HWND box, bool checked) {
    if (isChecked(box) == checked)
        return true;
    PostMessageA(box, BM_CLICK, 0, 0);
    const DWORD begin = GetTickCount();
    while (isChecked(box) != checked && GetTickCount() - begin < kWizardMs)
        pumpFor(kPollMs);
    return isChecked(box) == checked;
}

void pressMainButton(HWND wizard) {
    PostMessageA(GetDlgItem(wizard, kMainButtonId), BM_CLICK, 0, 0);
}

bool pressMainButtonWhenItReads(HWND wizard, const char* text) {
    const DWORD begin = GetTickCount();
    do {
        HWND button = GetDlgItem(wizard, kMainButtonId);
        char label[64] = {};
        GetWindowTextA(button, label, sizeof(label));
        if (button && lstrcmpA(label, text) == 0 && IsWindowEnabled(button)) {
            pressMainButton(wizard);
            return true;
        }
        pumpFor(kPollMs);
    } while (GetTickCount() - begin < kWorkMs);
    return false;
}
